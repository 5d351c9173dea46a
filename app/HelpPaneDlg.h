#pragma once
// The content of the "Quick Help" pane: help pages from the program's help
// folder (or a plug-in's page beside the plug-ins) and object help pages made
// from the template help/empty.htm. Links open web and mail addresses, other
// help pages, or a few program commands.

#include "app/HtmlWnd.h"
#include "ui/controls/BlackDlg.h"

class CHelpPaneDlg : public CBlackPaneDlg
{
public:
    static constexpr UINT IDD = 228;
    static constexpr UINT kHtmlId = 102;

    explicit CHelpPaneDlg(CWnd* parent = nullptr);

    // objectHelp 0: shows the help page named by `text` (title and info unused);
    // objectHelp 1: shows the object help of title, text and info. Nothing
    // happens while the pane window does not exist.
    void Show(const CString& text, const CString& title, const CString& info, BOOL objectHelp);
    // Opens a file or an address with the desktop's opener; needs no window.
    static void OpenExternal(const CString& pathOrAddress);
    // TRUE when the file's status can be read.
    static BOOL FileExists(const CString& path);

    CHtmlWnd m_wndHtml;
    // The page last loaded by a page request, or the title of the last object help.
    CString m_strCurrentPage;

protected:
    BOOL OnInitDialog() override;
    void OnSize(UINT type, int cx, int cy);
    void OnLinkClicked(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    // The shown page came from the program's own help folder: only such pages
    // may run the program's commands.
    BOOL m_bOwnHelpPage = FALSE;
};
