/*
 * Draws a flat themed look over a standard combo box and adds optional auto-completion from its
 * list. Paint and print-client messages let the default procedure draw first, then paint the
 * frame, field and drop button through an off-screen DC, leaving the edit area untouched. The
 * hover look comes from WM_SETCURSOR starting a 10 ms timer whose ticks call HoverCheck until the
 * pointer leaves, and reflected focus and close-up notifications also repaint. m_nLastState holds
 * the last drawn state so hover changes repaint only when the look would differ. m_bDeleting, set
 * while Backspace or Delete is down, keeps auto-completion from re-completing text the user is
 * erasing.
 */
#include "ui/controls/BlackComboBox.h"

#include "ui/controls/Gradient.h"
#include "ui/controls/MemDC2.h"
#include "ui/controls/Palette.h"

#include "platform/ui/ControlsInternal.h"

namespace
{
// Timer id used only for hover polling; OnTimerMessage hands any other id to the default
// procedure.
constexpr UINT_PTR kHoverTimer = 1000;
// States passed to DrawCombo: kNormal when neither focused nor hovered, kRaised when focused or
// hovered, kPressed when that holds and the list is also dropped down.
constexpr int kNormal = 1;
constexpr int kRaised = 2;
constexpr int kPressed = 3;

} // namespace

BEGIN_MESSAGE_MAP(CBlackComboBox, CComboBox)
ON_MESSAGE(WM_CREATE, OnCreateMessage)
ON_MESSAGE(WM_PAINT, OnPaintMessage)
ON_MESSAGE(WM_PRINTCLIENT, OnPrintClientMessage)
ON_MESSAGE(WM_ERASEBKGND, OnErase)
ON_MESSAGE(WM_SETCURSOR, OnSetCursorMessage)
ON_MESSAGE(WM_TIMER, OnTimerMessage)
ON_MESSAGE(WM_CTLCOLOREDIT, OnChildColour)
ON_MESSAGE(WM_CTLCOLORLISTBOX, OnChildColour)
ON_WM_CTLCOLOR_REFLECT()
ON_CONTROL_REFLECT(CBN_SETFOCUS, OnFocusGained)
ON_CONTROL_REFLECT(CBN_KILLFOCUS, OnFocusLost)
ON_CONTROL_REFLECT(CBN_EDITUPDATE, OnEditUpdate)
ON_CONTROL_REFLECT(CBN_CLOSEUP, OnCloseUp)
END_MESSAGE_MAP()

CBlackComboBox::CBlackComboBox() : m_nButtonWidth(GetSystemMetrics(SM_CXVSCROLL) + 1) {}

// The child edit and list get the same field brush and DC colours as the reflected CtlColor, so
// all parts of the box match.
LRESULT CBlackComboBox::OnChildColour(WPARAM wParam, LPARAM)
{
    return reinterpret_cast<LRESULT>(CtlColor(reinterpret_cast<HDC>(wParam), 0));
}

LRESULT CBlackComboBox::OnCreateMessage(WPARAM wParam, LPARAM lParam)
{
    // Only the creation failure result -1 is passed on; any other default result becomes 0 so
    // creation continues.
    return DefWindowProc(WM_CREATE, wParam, lParam) == -1 ? -1 : 0;
}

BOOL CBlackComboBox::PointerInWindow()
{
    POINT pt;
    ::GetCursorPos(&pt);
    RECT r;
    GetWindowRect(&r);
    // Cursor and window rectangle are both in screen coordinates; the right and bottom edges are
    // exclusive.
    return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}

void CBlackComboBox::GetEditRect(RECT* rect)
{
    const int dx = GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXBORDER);
    const int dy = GetSystemMetrics(SM_CYEDGE) + GetSystemMetrics(SM_CYBORDER);
    rect->left += dx;
    rect->right -= dx;
    rect->top += dy;
    rect->bottom -= dy;
    // The thumb of a horizontal scroll bar is as wide as its arrows.
    rect->right -= GetSystemMetrics(SM_CXHSCROLL);
}

void CBlackComboBox::DrawCombo(CDC* dc, int state)
{
    // Recorded before drawing so HoverCheck can skip a repaint when the state it wants is already
    // showing.
    m_nLastState = state;
    RECT client;
    GetClientRect(&client);
    RECT inner = client;
    const int bx = GetSystemMetrics(SM_CXBORDER);
    const int by = GetSystemMetrics(SM_CYBORDER);
    inner.left += bx;
    inner.right -= bx;
    inner.top += by;
    inner.bottom -= by;
    const bool enabled = IsWindowEnabled();
    if (enabled)
    {
        dc->FillSolidRect(&inner, m_back.Colour());
        // Enabled boxes get the theme frame in kNormal and black when raised or pressed; disabled
        // ones are grey whatever the state.
        OutlineRect(dc, client, state == kNormal ? gf::theme::kComboFrame : RGB(0, 0, 0));
    }
    else
    {
        dc->FillSolidRect(&inner, RGB(240, 240, 240));
        OutlineRect(dc, client, RGB(160, 160, 160));
    }
    // The button spans the rightmost m_nButtonWidth - 2 pixels of the inner rectangle, where
    // m_nButtonWidth is the vertical scroll bar width plus one.
    RECT button{inner.right - m_nButtonWidth + 2, inner.top, inner.right, inner.bottom};
    if (state == kRaised || state == kPressed)
    {
        dc->FillSolidRect(&button, state == kRaised ? gf::theme::kAccent : gf::theme::kDropPressed);
        dc->FillSolidRect(button.left - 1, button.top, 1, button.bottom - button.top, gf::theme::kComboFrame);
    }
    else
    {
        RECT b{button.left + 1, button.top + 1, button.right - 1, button.bottom - 1};
        dc->FillSolidRect(&b, gf::theme::kFrame);
    }
    const COLORREF arrow = !enabled ? RGB(190, 192, 199) : state == kNormal ? RGB(255, 255, 255) : RGB(0, 0, 0);
    // x0 is the button centre less 2 and y0 the centre less 1, so the rows of 5, 3 and 1 pixels
    // form a down arrow centred on the button.
    const int x0 = (button.left + button.right - 4) / 2;
    const int y0 = (button.top + button.bottom - 2) / 2;
    dc->FillSolidRect(x0, y0, 5, 1, arrow);
    dc->FillSolidRect(x0 + 1, y0 + 1, 3, 1, arrow);
    dc->FillSolidRect(x0 + 2, y0 + 2, 1, 1, arrow);
}

void CBlackComboBox::DrawFlat(CDC* target)
{
    RECT client;
    GetClientRect(&client);
    RECT edit = client;
    GetEditRect(&edit);
    const int saved = target->SaveDC();
    // Excluding the edit rectangle keeps the text the default procedure drew; only the frame and
    // button area are repainted.
    target->ExcludeClipRect(&edit);
    {
        // The inner scope ends the CMemDC2 before RestoreDC brings back the clip region saved
        // above.
        CMemDC2 dc(target, client);
        dc.FillSolidRect(&client, m_back.Colour());
        int state = kNormal;
        if (m_bHasFocus || PointerInWindow())
            state = GetDroppedState() ? kPressed : kRaised;
        DrawCombo(&dc, state);
    }
    target->RestoreDC(saved);
}

void CBlackComboBox::RedrawFlat()
{
    // Draws into a window DC outside WM_PAINT so hover and focus changes show at once; does
    // nothing when flat drawing is off or no window exists.
    if (!m_bFlat || !m_hWnd)
        return;
    HDC hdc = ::GetDC(m_hWnd);
    DrawFlat(CDC::FromHandle(hdc));
    ::ReleaseDC(m_hWnd, hdc);
}

LRESULT CBlackComboBox::OnPaintMessage(WPARAM wParam, LPARAM lParam)
{
    // Default paint first, so the native box and its edit text are there before the flat look is
    // laid over them.
    const LRESULT r = DefWindowProc(WM_PAINT, wParam, lParam);
    RedrawFlat();
    return r;
}

LRESULT CBlackComboBox::OnPrintClientMessage(WPARAM wParam, LPARAM lParam)
{
    const LRESULT r = DefWindowProc(WM_PRINTCLIENT, wParam, lParam);
    if (m_bFlat)
        DrawFlat(CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
    return r;
}

void CBlackComboBox::HoverCheck()
{
    if (PointerInWindow())
    {
        if (!m_bHovered)
        {
            if (m_nLastState != kRaised)
                RedrawFlat();
            m_bHovered = 1;
        }
        return;
    }
    // Outside the box: stop polling, and repaint only if hover had been recorded and the wanted
    // state differs from the last drawn one.
    const int wanted = m_bHasFocus ? kRaised : kNormal;
    KillTimer(kHoverTimer);
    if (m_bHovered && wanted != m_nLastState)
        RedrawFlat();
    m_bHovered = 0;
}

LRESULT CBlackComboBox::OnSetCursorMessage(WPARAM wParam, LPARAM lParam)
{
    // The high word is the mouse message that caused WM_SETCURSOR; the box gets no message when
    // the pointer leaves, hence the polling timer.
    if (HIWORD(lParam) == WM_MOUSEMOVE && m_bFlat && PointerInWindow())
    {
        SetTimer(kHoverTimer, 10, nullptr);
        HoverCheck();
    }
    return DefWindowProc(WM_SETCURSOR, wParam, lParam);
}

LRESULT CBlackComboBox::OnTimerMessage(WPARAM wParam, LPARAM lParam)
{
    if (wParam != kHoverTimer)
        return DefWindowProc(WM_TIMER, wParam, lParam);
    HoverCheck();
    return 0;
}

void CBlackComboBox::OnFocusGained()
{
    m_bHasFocus = 1;
    RedrawFlat();
}

void CBlackComboBox::OnFocusLost()
{
    m_bHasFocus = 0;
    RedrawFlat();
}

void CBlackComboBox::OnCloseUp()
{
    if (m_bFlat)
        Invalidate(TRUE);
}

void CBlackComboBox::OnEditUpdate()
{
    // Skipped while Backspace or Delete is held so removed text is not completed again.
    if (!m_bAutoComplete || m_bDeleting)
        return;
    const std::u16string text = gf::ui::detail::TextOf(m_hWnd);
    const int n = static_cast<int>(text.size());
    if (n == 0)
        return;
    const DWORD sel = GetEditSel();
    const int selStart = LOWORD(sel);
    const int selEnd = HIWORD(sel);
    // Searches the whole list for an item starting with the typed text; a match replaces the edit
    // text with that item.
    if (SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())) == CB_ERR)
    {
        // Nothing matches: the typed text stays as it was.
        ::SetWindowText(m_hWnd, text.c_str());
        if (sel != static_cast<DWORD>(CB_ERR))
            SetEditSel(selStart, selEnd);
        return;
    }
    // Example: "ab" typed with the caret at 2 matches "abcde"; selEnd 2 is not below 2, so 2 to
    // the end is selected and "cde" is highlighted for the next keystroke to replace.
    if (sel != static_cast<DWORD>(CB_ERR) && selEnd < n)
        SetEditSel(selStart, selEnd);
    else
        SetEditSel(n, -1);
}

BOOL CBlackComboBox::PreTranslateMessage(MSG* msg)
{
    if (msg->message != WM_KEYDOWN && msg->message != WM_KEYUP)
        return CComboBox::PreTranslateMessage(msg);
    const WPARAM vk = msg->wParam;
    if ((vk == VK_BACK || vk == VK_DELETE) && m_bAutoComplete)
        m_bDeleting = msg->message == WM_KEYDOWN;
    // Tab, Enter and Escape keep normal pre-translation so dialog navigation and default or cancel
    // buttons still work.
    if (vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE)
        return CComboBox::PreTranslateMessage(msg);
    // CB_GETEDITSEL fails when the box has no edit part; its keys are then left to normal
    // processing.
    if (SendMessage(CB_GETEDITSEL) == CB_ERR)
        return CComboBox::PreTranslateMessage(msg);
    // Typing in the edit part never reaches the dialog.
    ::TranslateMessage(msg);
    ::DispatchMessage(msg);
    return TRUE;
}
