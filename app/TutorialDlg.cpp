// The quick tutorial.

#include "app/TutorialDlg.h"

#include "platform/ui/CmdUI.h"

#include "app/HelpPaneDlg.h"
#include "resources/DialogItems.h"

#include <algorithm>

// This is set by the constructor and cleared by the destructor, and only while it still points at
// the object being destroyed.
CTutorialDlg* g_pTutorialDlg = nullptr;

namespace
{
constexpr int kPicturePlaceholder = IDC_TUTORIAL_PICTURE_FRAME;
constexpr int kPagePlaceholder = IDC_TUTORIAL_PAGE_FRAME;
constexpr int kHomeButton = IDC_TUTORIAL_HOME;
constexpr int kPreviousButton = IDC_TUTORIAL_PREVIOUS;
constexpr int kNextButton = IDC_TUTORIAL_NEXT;
constexpr int kMinimizeButton = IDC_TUTORIAL_MINIMIZE;
// Both timers tick every kTutorialTick milliseconds. The blink timer stops after kBlinkTicks
// ticks: six toggles, which make three blinks and end with the highlight off, since 6 % 2 is 0.
constexpr UINT_PTR kBlinkTimer = 0;
constexpr UINT_PTR kCloseTimer = 1;
constexpr UINT kTutorialTick = 200;
constexpr int kBlinkTicks = 6;
constexpr int kStripHeight = 72;
const char16_t kStartTopic[] = u"tutorialindex";

BOOL TutorialLinkStarts(const CString& link, const char16_t* prefix)
{
    // The link is compared on its first prefix-length characters. "http:" takes Left(5), and a
    // link shorter than the prefix never matches.
    return link.Left(static_cast<int>(std::char_traits<char16_t>::length(prefix))) == prefix;
}

// Moves a child to `y` in the dialog's client area, keeping its x and size.
void TutorialMoveChildTo(HWND dlg, HWND child, int y)
{
    // The child's screen rectangle is mapped into the dialog's client coordinates so that only y
    // changes.
    if (!child)
        return;
    RECT r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    ::MoveWindow(child, r.left, y, r.right - r.left, r.bottom - r.top, TRUE);
}
} // namespace

BEGIN_MESSAGE_MAP(CTutorialDlg, CBlackDlg)
ON_WM_CLOSE()
ON_WM_TIMER()
ON_COMMAND(kHomeButton, OnHome)
ON_COMMAND(kPreviousButton, OnPrevious)
ON_COMMAND(kNextButton, OnNext)
ON_COMMAND(kMinimizeButton, OnMinimize)
ON_NOTIFY(gf::html::kHtmlLinkClicked, CTutorialDlg::kHtmlId, OnLinkClicked)
END_MESSAGE_MAP()

CTutorialDlg::CTutorialDlg(CWnd* parent) : CBlackDlg(IDD, parent)
{
    g_pTutorialDlg = this;
}

CTutorialDlg::~CTutorialDlg()
{
    if (g_pTutorialDlg == this)
        g_pTutorialDlg = nullptr;
}

void CTutorialDlg::ShowTutorial(CWnd* parent)
{
    // The constructor sets the global, so a failed Create is undone by delete, whose destructor
    // clears the global again. An open dialog whose window is gone is left alone.
    if (!g_pTutorialDlg)
    {
        auto* dlg = new CTutorialDlg(parent);
        if (!dlg->Create(IDD, parent))
        {
            delete dlg;
            return;
        }
        dlg->ShowWindow(SW_SHOW);
        dlg->UpdateWindow();
    }
    else if (g_pTutorialDlg->m_hWnd && ::IsWindow(g_pTutorialDlg->m_hWnd))
        g_pTutorialDlg->CallAttention();
}

BOOL CTutorialDlg::OnInitDialog()
{
    // The child rectangles are captured before the base initialisation runs and handed to
    // KeepAboveButtonRow for the two placeholders.
    const auto before = CPageHost::ChildRects(m_hWnd);
    CBlackDlg::OnInitDialog();
    m_bDestroyOnClose = 1;
    CPageHost::KeepAboveButtonRow(m_hWnd, {kPicturePlaceholder, kPagePlaceholder}, before);
    RECT page{};
    // The HTML control takes the page placeholder's rectangle in client coordinates. Without the
    // placeholder it gets an empty rectangle.
    if (HWND placeholder = ::GetDlgItem(m_hWnd, kPagePlaceholder))
    {
        ::GetWindowRect(placeholder, &page);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&page), 2);
    }
    m_wndHtml.CreateControl(this, page, kHtmlId);
    // Without a page host there is no picture window, and BuildPage then skips pictures.
    if (CPageHost* host = CPageHost::Get())
        m_wndPicture = host->CreatePicture(this, ::GetDlgItem(m_hWnd, kPicturePlaceholder), RGB(101, 107, 121));
    ShowTopic(CString(kStartTopic));
    PlaceAtFrameCorner();
    return TRUE;
}

void CTutorialDlg::PlaceAtFrameCorner()
{
    HWND parent = m_parent ? m_parent->m_hWnd : ::GetParent(m_hWnd);
    if (!parent)
        return;
    RECT me, frame;
    GetWindowRect(&me);
    ::GetWindowRect(parent, &frame);
    const int width = me.right - me.left;
    const int height = me.bottom - me.top;
    // With a frame right edge of 1200 and a 400-pixel-wide dialog, x is 575, but never left of the
    // frame's left edge. Likewise y sits 40 pixels above the frame's bottom, but never above its
    // top.
    const int x = std::max(frame.right - width - 225, static_cast<int>(frame.left));
    const int y = std::max(frame.bottom - height - 40, static_cast<int>(frame.top));
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
}

void CTutorialDlg::ShowTopic(const CString& topic)
{
    // A topic that leads out of the page folders is not followed.
    const CString folder = CPageHost::ProgramFolder();
    // Only the topic's page 0 is checked. On rejection, the current topic, page and view all stay
    // as they were.
    if (CPageHost::ConfinePage(folder, folder + u"/tutorial/" + topic + u"0.htm").IsEmpty())
        return;
    m_strTopic = topic;
    m_nPage = 0;
    m_wndHtml.LoadFile(BuildPage());
}

CString CTutorialDlg::BuildPage()
{
    // For the topic tutorialindex at page 2, this gives <folder>/tutorial/tutorialindex2.htm and
    // tutorialindex2.jpg.
    const CString base = CPageHost::ProgramFolder() + u"/tutorial/" + m_strTopic;
    CString picture, page;
    picture.Format(u"%s%d.jpg", base.GetString(), m_nPage);
    page.Format(u"%s%d.htm", base.GetString(), m_nPage);
    // The buttons are set from m_nPage, so callers change the page number before calling this.
    ShowPageButtons();
    if (m_wndPicture && CHelpPaneDlg::FileExists(picture))
        m_wndPicture->LoadPicture(picture);
    return page;
}

void CTutorialDlg::ShowPageButtons()
{
    CString next;
    next.Format(u"%s/tutorial/%s%d.htm", CPageHost::ProgramFolder().GetString(), m_strTopic.GetString(),
                m_nPage + 1);
    const bool shown = !m_bMinimized;
    ShowItem(kHomeButton, shown ? SW_SHOW : SW_HIDE);
    // Next shows only when the file for page m_nPage + 1 exists.
    ShowItem(kNextButton, shown && CHelpPaneDlg::FileExists(next) ? SW_SHOW : SW_HIDE);
    ShowItem(kPreviousButton, shown && m_nPage != 0 ? SW_SHOW : SW_HIDE);
}

void CTutorialDlg::OnHome()
{
    ShowTopic(CString(kStartTopic));
}

void CTutorialDlg::OnPrevious()
{
    // Previous already hides on page 0; this check keeps the page number from going negative.
    if (m_nPage <= 0)
        return;
    --m_nPage;
    m_wndHtml.LoadFile(BuildPage());
}

void CTutorialDlg::OnNext()
{
    // There is no upper bound here; Next is hidden when the following page's file is missing.
    ++m_nPage;
    m_wndHtml.LoadFile(BuildPage());
}

void CTutorialDlg::OnMinimize()
{
    RECT window;
    GetWindowRect(&window);
    HWND minimize = GetItem(kMinimizeButton);
    HWND close = GetItem(IDCANCEL);
    HWND picture = m_wndPicture ? m_wndPicture->GetSafeHwnd() : nullptr;
    if (!m_bMinimized)
    {
        // Minimising keeps the window's bottom edge and width and shrinks it to kStripHeight
        // pixels tall. Minimise and Close move to y 40 inside the strip, and the saved size is
        // kept for restoring.
        m_nSavedWidth = window.right - window.left;
        m_nSavedHeight = window.bottom - window.top;
        SetItemText(kMinimizeButton, u"Restore");
        TutorialMoveChildTo(m_hWnd, minimize, 40);
        TutorialMoveChildTo(m_hWnd, close, 40);
        m_wndHtml.ShowWindow(SW_HIDE);
        ShowItem(kPagePlaceholder, SW_HIDE);
        if (picture)
            ::ShowWindow(picture, SW_HIDE);
        ::SetWindowPos(m_hWnd, nullptr, window.left, window.bottom - kStripHeight, m_nSavedWidth, kStripHeight,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        m_bMinimized = TRUE;
        ShowPageButtons();
    }
    else
    {
        ::SetWindowPos(m_hWnd, nullptr, window.left, window.bottom - m_nSavedHeight, m_nSavedWidth, m_nSavedHeight,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        SetItemText(kMinimizeButton, u"Minimize");
        m_wndHtml.ShowWindow(SW_SHOW);
        if (picture)
            ::ShowWindow(picture, SW_SHOW);
        // Restoring brings back the saved size, again keeping the bottom edge. For a saved height
        // of 500, the buttons go to y 468.
        TutorialMoveChildTo(m_hWnd, minimize, m_nSavedHeight - 32);
        TutorialMoveChildTo(m_hWnd, close, m_nSavedHeight - 32);
        m_bMinimized = FALSE;
        ShowPageButtons();
    }
    Invalidate(TRUE);
}

void CTutorialDlg::CallAttention()
{
    if (m_bMinimized)
        OnMinimize();
    // A minimised dialog is restored first, then the blink count starts over at 0.
    m_nBlink = 0;
    SetTimer(kBlinkTimer, kTutorialTick, nullptr);
}

void CTutorialDlg::OnTimer(UINT_PTR id)
{
    if (id == kBlinkTimer)
    {
        ++m_nBlink;
        SetTitleHighlight(m_nBlink % 2);
        if (m_nBlink >= kBlinkTicks)
            KillTimer(kBlinkTimer);
        return;
    }
    if (id == kCloseTimer)
    {
        // The timer is killed before DestroyWindow, which deletes the object, so nothing may touch
        // members after it.
        KillTimer(kCloseTimer);
        Invalidate(TRUE);
        DestroyWindow(); // deletes this
        return;
    }
    CBlackDlg::OnTimer(id);
}

void CTutorialDlg::OnLinkClicked(NMHDR* header, LRESULT*)
{
    auto* notify = reinterpret_cast<HtmlLinkNotify*>(header);
    if (!notify->linkText)
        return;
    notify->result = 0;
    // Links starting with http: or mailto: get result 1 and every other link gets 0. For
    // tutorial:, the text after its first 9 characters is the topic, so tutorial:basics shows
    // basics. close: destroys the dialog later, from OnTimer, rather than inside this
    // notification. Any other link is opened as a page under tutorial/, and only if ConfinePage
    // accepts it.
    const CString link(notify->linkText);
    if (TutorialLinkStarts(link, u"http:") || TutorialLinkStarts(link, u"mailto:"))
        notify->result = 1;
    else if (link.Find(u"tutorial:") >= 0)
        ShowTopic(link.Mid(9));
    else if (link == u"manual")
    {
        if (CPageHost* host = CPageHost::Get())
            host->OpenManual();
    }
    else if (TutorialLinkStarts(link, u"close:"))
        SetTimer(kCloseTimer, kTutorialTick, nullptr);
    else
    {
        const CString folder = CPageHost::ProgramFolder();
        const CString page = CPageHost::ConfinePage(folder, folder + u"/tutorial/" + link);
        if (!page.IsEmpty())
            m_wndHtml.LoadFile(page);
    }
}

// Esc, the Close button and the title strip's close box: the window goes. The
// close box destroys the window right after this call, so this only asks.
void CTutorialDlg::OnCancel()
{
    PostMessage(WM_CLOSE);
}

// Enter where no button has the focus: the dialog has no default button to press.
// Ending it would only hide the window, which showing the tutorial again does not undo.
void CTutorialDlg::OnOK() {}

BOOL CTutorialDlg::PreTranslateMessage(MSG* msg)
{
    // Only keyboard messages go through IsDialogMessage; every other message continues through
    // normal dispatch.
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && m_hWnd)
        return ::IsDialogMessage(m_hWnd, msg);
    return FALSE;
}

void CTutorialDlg::OnClose()
{
    DestroyWindow(); // deletes this
}

void CTutorialDlg::PostNcDestroy()
{
    // The object deletes itself once its window is gone, and the destructor clears g_pTutorialDlg.
    delete this;
}
