#pragma once
// "Welcome": the modeless, single-instance start page (Examples/welcome.htm)
// with links to example flows, the tutorial and the manual, and the check box
// that decides whether the main frame shows it at start-up (Settings
// "WelcomeStart"). Following an example link closes it after 200 ms. The
// object deletes itself when its window is destroyed.

#include "app/HtmlWnd.h"
#include "resources/DialogItems.h"
#include "ui/controls/BlackDlg.h"

class CWelcomeDlg;
// The open welcome page; null when none is open.
extern CWelcomeDlg* g_pWelcomeDlg;

class CWelcomeDlg : public CBlackDlg
{
public:
    static constexpr UINT IDD = 332;
    static constexpr UINT kHtmlId = 102;
    static constexpr int kShowOnStartCheck = IDC_WELCOME_SHOW_ON_START;

    // Opens the welcome page owned by `parent`, or shows the open one again.
    static void ShowWelcome(CWnd* parent);

    // Shows Examples/<name>.
    void ShowPage(const CString& name);

    CHtmlWnd m_wndHtml;
    int m_bShowOnStart = 1;
    BOOL m_bClosing = FALSE; // an example was opened: links are ignored until the window goes
    CString m_strPage;

    // The keys of a modeless dialog: Tab, Enter and Esc work as in a modal one.
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    explicit CWelcomeDlg(CWnd* parent);
    ~CWelcomeDlg() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override;
    void PostNcDestroy() override;
    void OnClose();
    void OnTimer(UINT_PTR id);
    void OnShowOnStart();
    void OnLinkClicked(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()
};
