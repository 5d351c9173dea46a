#pragma once
// "Quick Tutorial": a modeless, single-instance dialog of numbered HTML pages
// (tutorial/<topic><n>.htm) with an optional picture per page (the same name
// ending in ".jpg"), Home, Previous and Next buttons, and a Minimize button that
// shrinks it to a strip. A second request while it is open blinks its title.
// The object deletes itself when its window is destroyed.

#include "app/HtmlWnd.h"
#include "app/PageHost.h"
#include "ui/controls/BlackDlg.h"

#include <memory>

class CTutorialDlg;
// The open tutorial; null when none is open.
extern CTutorialDlg* g_pTutorialDlg;

class CTutorialDlg : public CBlackDlg
{
public:
    static constexpr UINT IDD = 241;
    static constexpr UINT kHtmlId = 102;

    // Opens the tutorial owned by `parent`, or calls attention to the open one.
    static void ShowTutorial(CWnd* parent);

    // Shows page 0 of the topic.
    void ShowTopic(const CString& topic);
    // Restores the dialog when minimised and blinks its title three times.
    void CallAttention();
    // Minimises to a strip, or restores.
    void OnMinimize();

    CHtmlWnd m_wndHtml;
    std::unique_ptr<CPagePicture> m_wndPicture; // from the page host; may be null
    CString m_strTopic;
    int m_nPage = 0;
    BOOL m_bMinimized = FALSE;
    int m_nSavedWidth = 0;
    int m_nSavedHeight = 0;
    int m_nBlink = 0;

    // The keys of a modeless dialog: Tab, Enter and Esc work as in a modal one.
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    explicit CTutorialDlg(CWnd* parent);
    ~CTutorialDlg() override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override;
    void PostNcDestroy() override;
    void OnClose();
    void OnTimer(UINT_PTR id);
    void OnHome();
    void OnPrevious();
    void OnNext();
    void OnLinkClicked(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    // The current page's path; on the way shows Next when the following page
    // exists, Previous past page 0, and the page's picture when there is one.
    CString BuildPage();
    // Home always, Previous and Next where the page has one; none while minimised, as the
    // strip cuts them off.
    void ShowPageButtons();
    void PlaceAtFrameCorner();
};
