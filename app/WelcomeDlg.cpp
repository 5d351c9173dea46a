// The welcome page.

#include "app/WelcomeDlg.h"

#include "platform/ui/CmdUI.h"

#include "app/PageHost.h"
#include "platform/files/Profile.h"
#include "resources/CommandIds.h"
#include "resources/DialogItems.h"

// The open welcome dialog, or null when none is open. The constructor sets it and the destructor
// clears it only if it still points at that object.
CWelcomeDlg* g_pWelcomeDlg = nullptr;

namespace
{
constexpr int kWelcomePlaceholder = IDC_WELCOME_PAGE_FRAME;
constexpr UINT_PTR kWelcomeCloseTimer = 1;
// Every close waits this many milliseconds on a timer and then happens in OnTimer.
constexpr UINT kWelcomeCloseDelay = 200;

BOOL WelcomeLinkStarts(const CString& link, const char16_t* prefix)
{
    return link.Left(static_cast<int>(std::char_traits<char16_t>::length(prefix))) == prefix;
}

HWND WelcomeMainWindow()
{
    CPageHost* host = CPageHost::Get();
    // This is null when there is no page host or when the main window has already been destroyed.
    HWND main = host ? host->GetMainWindow() : nullptr;
    return main && ::IsWindow(main) ? main : nullptr;
}
} // namespace

BEGIN_MESSAGE_MAP(CWelcomeDlg, CBlackDlg)
ON_WM_CLOSE()
ON_WM_TIMER()
ON_COMMAND(CWelcomeDlg::kShowOnStartCheck, OnShowOnStart)
ON_NOTIFY(gf::html::kHtmlLinkClicked, CWelcomeDlg::kHtmlId, OnLinkClicked)
END_MESSAGE_MAP()

CWelcomeDlg::CWelcomeDlg(CWnd* parent) : CBlackDlg(IDD, parent)
{
    g_pWelcomeDlg = this;
}

CWelcomeDlg::~CWelcomeDlg()
{
    if (g_pWelcomeDlg == this)
        g_pWelcomeDlg = nullptr;
}

void CWelcomeDlg::ShowWelcome(CWnd* parent)
{
    // A failed Create is undone by delete, which clears the global again. An open dialog is shown
    // again, since it may have been hidden.
    if (!g_pWelcomeDlg)
    {
        auto* dlg = new CWelcomeDlg(parent);
        if (!dlg->Create(IDD, parent))
        {
            delete dlg;
            return;
        }
        dlg->ShowWindow(SW_SHOW);
        dlg->UpdateWindow();
    }
    else if (g_pWelcomeDlg->m_hWnd && ::IsWindow(g_pWelcomeDlg->m_hWnd))
        g_pWelcomeDlg->ShowWindow(SW_SHOW);
}

void CWelcomeDlg::DoDataExchange(CDataExchange* dx)
{
    CBlackDlg::DoDataExchange(dx);
    // Binds the check box to m_bShowOnStart; OnShowOnStart reads it back through UpdateData(TRUE).
    DDX_Check(dx, kShowOnStartCheck, m_bShowOnStart);
}

BOOL CWelcomeDlg::OnInitDialog()
{
    // The setting defaults to 1, so the page is shown when it has never been saved. It is read
    // before the base initialisation runs.
    m_bShowOnStart = static_cast<int>(GetProfileInt(u"Settings", u"WelcomeStart", 1));
    const auto before = CPageHost::ChildRects(m_hWnd);
    CBlackDlg::OnInitDialog();
    m_bDestroyOnClose = 1;
    CPageHost::KeepAboveButtonRow(m_hWnd, {kWelcomePlaceholder}, before);
    RECT page{};
    HWND placeholder = ::GetDlgItem(m_hWnd, kWelcomePlaceholder);
    if (placeholder)
    {
        ::GetWindowRect(placeholder, &page);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&page), 2);
    }
    // The control takes the placeholder's client rectangle, or an empty one without a placeholder.
    // The placeholder is hidden afterwards so it does not show beside the page.
    m_wndHtml.CreateControl(this, page, kHtmlId);
    m_wndHtml.SetFocus();
    if (placeholder)
        ::ShowWindow(placeholder, SW_HIDE);
    ShowPage(CString(u"welcome.htm"));
    ::CenterWindow(m_hWnd, m_parent ? m_parent->m_hWnd : nullptr);
    // FALSE keeps the dialog from moving the focus away from the page control set above.
    return FALSE; // the focus is on the page
}

void CWelcomeDlg::ShowPage(const CString& name)
{
    // The name is recorded even when ConfinePage rejects the path and nothing is loaded.
    m_strPage = name;
    const CString folder = CPageHost::ProgramFolder();
    const CString page = CPageHost::ConfinePage(folder, folder + u"/Examples/" + name);
    if (!page.IsEmpty())
        m_wndHtml.LoadFile(page);
}

void CWelcomeDlg::OnShowOnStart()
{
    UpdateData(TRUE);
    // The check box state is written as 1 or 0 at once on every click.
    WriteProfileInt(u"Settings", u"WelcomeStart", m_bShowOnStart ? 1 : 0);
}

void CWelcomeDlg::OnLinkClicked(NMHDR* header, LRESULT*)
{
    auto* notify = reinterpret_cast<HtmlLinkNotify*>(header);
    // Once a flow has been opened, every later link gets result 0 and is ignored while the close
    // timer runs.
    if (m_bClosing)
    {
        notify->result = 0;
        return;
    }
    if (!notify->linkText)
        return;
    notify->result = 0;
    const CString link(notify->linkText);
    const CString folder = CPageHost::ProgramFolder();
    // Only links starting with http: or mailto: get result 1; every other link gets 0.
    if (WelcomeLinkStarts(link, u"http:") || WelcomeLinkStarts(link, u"mailto:"))
        notify->result = 1;
    else if (link.Find(u".flow") >= 0)
    {
        // Only a flow of the Examples folder is opened.
        if (!CPageHost::IsInFolder(folder, u"Examples", folder + u"/Examples/" + link))
            return;
        // Without a live main window the flow is not opened, but the close timer below still
        // closes the dialog.
        if (WelcomeMainWindow())
        {
            m_bClosing = TRUE;
            if (CPageHost* host = CPageHost::Get())
                host->OpenExample(link);
        }
        SetTimer(kWelcomeCloseTimer, kWelcomeCloseDelay, nullptr);
    }
    else if (link.Find(u"tutorial:") >= 0)
    {
        // The tutorial is asked for through a posted command to the main window, and then this
        // dialog closes itself.
        if (HWND main = WelcomeMainWindow())
            ::PostMessage(main, WM_COMMAND, cmd::kShowTutorial, 0);
        SetTimer(kWelcomeCloseTimer, kWelcomeCloseDelay, nullptr);
    }
    else if (link == u"manual")
    {
        if (CPageHost* host = CPageHost::Get())
            host->OpenManual();
    }
    else if (WelcomeLinkStarts(link, u"close:"))
        SetTimer(kWelcomeCloseTimer, kWelcomeCloseDelay, nullptr);
    else
    {
        // Any other link is loaded only when it resolves inside the program folder; otherwise the
        // current page stays.
        const CString page = CPageHost::ConfinePage(folder, folder + u"/Examples/" + link);
        if (!page.IsEmpty())
            m_wndHtml.LoadFile(page);
    }
}

void CWelcomeDlg::OnTimer(UINT_PTR id)
{
    // Timers other than the close timer go to the default window procedure.
    if (id != kWelcomeCloseTimer)
    {
        DefWindowProc(WM_TIMER, id, 0);
        return;
    }
    // The timer is killed before DestroyWindow deletes the object, and nothing runs after it.
    KillTimer(kWelcomeCloseTimer);
    Invalidate(TRUE);
    DestroyWindow(); // deletes this
}

// Esc, the Close button and the title strip's close box: the window goes. The
// close box destroys the window right after this call, so this only asks.
void CWelcomeDlg::OnCancel()
{
    PostMessage(WM_CLOSE);
}

// Enter where no button has the focus: the dialog has no default button to press,
// and ending it would only hide the window while it lives on.
void CWelcomeDlg::OnOK() {}

BOOL CWelcomeDlg::PreTranslateMessage(MSG* msg)
{
    // Only keyboard messages go through IsDialogMessage, so Tab, Enter and Esc reach the controls.
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && m_hWnd)
        return ::IsDialogMessage(m_hWnd, msg);
    return FALSE;
}

void CWelcomeDlg::OnClose()
{
    DestroyWindow(); // deletes this
}

void CWelcomeDlg::PostNcDestroy()
{
    // The object deletes itself after its window is destroyed, and the destructor clears
    // g_pWelcomeDlg.
    delete this;
}
