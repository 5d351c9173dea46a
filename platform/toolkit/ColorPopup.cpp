// The colour pop-up.

#include "platform/toolkit/ColorPopup.h"

#include "platform/toolkit/CommandBars.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"

#include <algorithm>
#include <string>

namespace
{
// Forty colours, row by row, eight to a row. Index i sits at column i % 8 and row i / 8.
constexpr COLORREF kSwatches[CColorPopup::kColumns * CColorPopup::kRows] = {
    RGB(0, 0, 0),       RGB(153, 51, 0),    RGB(51, 51, 0),     RGB(0, 51, 0),      RGB(0, 51, 102),
    RGB(0, 0, 128),     RGB(51, 51, 153),   RGB(51, 51, 51),    RGB(128, 0, 0),     RGB(255, 102, 0),
    RGB(128, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 128),   RGB(0, 0, 255),     RGB(102, 102, 153),
    RGB(128, 128, 128), RGB(255, 0, 0),     RGB(255, 153, 0),   RGB(153, 204, 0),   RGB(51, 153, 102),
    RGB(51, 204, 204),  RGB(51, 102, 255),  RGB(128, 0, 128),   RGB(153, 153, 153), RGB(255, 0, 255),
    RGB(255, 204, 0),   RGB(255, 255, 0),   RGB(0, 255, 0),     RGB(0, 255, 255),   RGB(0, 204, 255),
    RGB(153, 51, 102),  RGB(192, 192, 192), RGB(255, 153, 204), RGB(255, 204, 153), RGB(255, 255, 153),
    RGB(204, 255, 204), RGB(204, 255, 255), RGB(153, 204, 255), RGB(204, 153, 255), RGB(255, 255, 255)};
constexpr int kMargin = 4;
constexpr int kButtonHeight = 22;

// The picker's template: three numbers and the two buttons.
constexpr int kRedEdit = 1001, kGreenEdit = 1002, kBlueEdit = 1003;
// The dialog is 150 by 90 dialog units. PickerProc fills and reads the three edits by their ids;
// IDOK and IDCANCEL end the dialog.
const DialogTemplate kPicker{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                             0,
                             0,
                             0,
                             150,
                             90,
                             u"More Colours",
                             u"MS Sans Serif",
                             8,
                             {{u"Static", -1, u"Red:", 0, 0, 7, 9, 40, 8},
                              {u"Edit", kRedEdit, u"", WS_TABSTOP | WS_BORDER, 0, 50, 7, 40, 12},
                              {u"Static", -1, u"Green:", 0, 0, 7, 25, 40, 8},
                              {u"Edit", kGreenEdit, u"", WS_TABSTOP | WS_BORDER, 0, 50, 23, 40, 12},
                              {u"Static", -1, u"Blue:", 0, 0, 7, 41, 40, 8},
                              {u"Edit", kBlueEdit, u"", WS_TABSTOP | WS_BORDER, 0, 50, 39, 40, 12},
                              {u"Button", IDOK, u"OK", WS_TABSTOP | 1 /* BS_DEFPUSHBUTTON */, 0, 95, 7, 48, 14},
                              {u"Button", IDCANCEL, u"Cancel", WS_TABSTOP, 0, 95, 25, 48, 14}}};

// Lives on PickMore's stack for as long as the modal dialog runs. It reaches the dialog through
// WM_INITDIALOG's lParam.
struct PickerState
{
    COLORREF colour;
};

INT_PTR PickerProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The state is read back from a window property on every message. It is null until
    // WM_INITDIALOG stores it, which is why IDOK also checks it.
    auto* state = reinterpret_cast<PickerState*>(GetProp(dlg, u"state"));
    switch (message)
    {
    case WM_INITDIALOG:
        state = reinterpret_cast<PickerState*>(lParam);
        SetProp(dlg, u"state", state);
        SetDlgItemInt(dlg, kRedEdit, GetRValue(state->colour), FALSE);
        SetDlgItemInt(dlg, kGreenEdit, GetGValue(state->colour), FALSE);
        SetDlgItemInt(dlg, kBlueEdit, GetBValue(state->colour), FALSE);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK && state)
        {
            // Each value is clamped to 0..255, so typing 300 gives 255. GetDlgItemInt yields 0 for
            // text that is not a number.
            auto value = [&](int id) { return static_cast<int>(std::min<UINT>(255, GetDlgItemInt(dlg, id, nullptr, FALSE))); };
            state->colour = RGB(value(kRedEdit), value(kGreenEdit), value(kBlueEdit));
            // IDOK here is the result PickMore tests before taking state->colour.
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL)
        {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}
} // namespace

const GfMessageMap* CColorPopup::GetMessageMap() const
{
    return StaticMessageMap();
}

const GfMessageMap* CColorPopup::StaticMessageMap()
{
    using ThisClass = CColorPopup;
    // The list ends with the {0, nullptr} entry. Messages not listed fall through to CWnd's map.
    static const GfMessageMapEntry entries[] = {
        ON_WM_PAINT() ON_WM_LBUTTONDOWN()
        ON_MESSAGE(WM_KEYDOWN, OnKeyDown)
        ON_MESSAGE(WM_KILLFOCUS, OnKillFocus){0, nullptr}};
    static const GfMessageMap map{&CWnd::StaticMessageMap, entries};
    return &map;
}

COLORREF CColorPopup::SwatchColour(int index)
{
    // Indices outside 0..39, such as 40 or -1, give CLR_INVALID.
    return index >= 0 && index < kColumns * kRows ? kSwatches[index] : CLR_INVALID;
}

RECT CColorPopup::DefaultRect() const
{
    if (!(m_style & CPS_XTP_DEFAULT))
        return RECT{};
    // As wide as the swatch grid: 8 * 18 = 144 px, from x 4 to 148, and 22 px tall.
    return RECT{kMargin, kMargin, kMargin + kColumns * kCell, kMargin + kButtonHeight};
}

RECT CColorPopup::SwatchRect(int index) const
{
    const int top = kMargin + ((m_style & CPS_XTP_DEFAULT) ? kButtonHeight + kMargin : 0);
    // With the default button, the grid starts at y = 4 + 22 + 4 = 30. Index 9 is column 1, row 1,
    // so its cell is x 22..40, y 48..66.
    const int x = kMargin + (index % kColumns) * kCell, y = top + (index / kColumns) * kCell;
    return RECT{x, y, x + kCell, y + kCell};
}

RECT CColorPopup::MoreRect() const
{
    if (!(m_style & CPS_XTP_MORECOLORS))
        return RECT{};
    // Placed below the last swatch (index 39). With the default button that swatch ends at 30 + 4
    // * 18 + 18 = 120, so this button spans y 124..146.
    const int top = SwatchRect(kColumns * kRows - 1).bottom + kMargin;
    return RECT{kMargin, top, kMargin + kColumns * kCell, top + kButtonHeight};
}

BOOL CColorPopup::Create(const RECT& rect, CWnd* parent, DWORD style, COLORREF current, COLORREF defaultColour)
{
    // The style is stored before any sizing, because SwatchRect and MoreRect depend on m_style.
    m_parent = parent ? parent->GetSafeHwnd() : nullptr;
    m_style = style;
    m_current = current;
    m_default = defaultColour;
    const RECT more = MoreRect();
    const int width = 2 * kMargin + kColumns * kCell;
    // Width is 2 * 4 + 144 = 152. With both buttons, height is 146 + 4 = 150. Without "More
    // colours", height is the last swatch's bottom plus the margin.
    const int height = (more.bottom > more.top ? more.bottom : SwatchRect(kColumns * kRows - 1).bottom) + kMargin;
    // Below the anchor, kept on the screen: moved left when it would pass the right edge,
    // and above the anchor when there is no room below.
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    // For example, an anchor at left 1900 on a 1920 px screen gives x = min(1900, 1920 - 152) =
    // 1768.
    const int x = std::max(0, std::min(static_cast<int>(rect.left), screenW - width));
    int y = rect.bottom;
    // The pop-up moves above the anchor only when it fits there. Otherwise the clamp below pins it
    // to the screen.
    if (y + height > screenH && rect.top - height >= 0)
        y = rect.top - height;
    y = std::max(0, std::min(y, screenH - height));
    if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, nullptr, u"", WS_POPUP | WS_VISIBLE,
                  RECT{x, y, x + width, y + height}, parent, 0))
        return FALSE;
    return TRUE;
}

void CColorPopup::PostNcDestroy()
{
    // Without this style, whoever created the object still owns it after its window is gone.
    if (m_style & CPS_XTP_SELFDELETE)
        delete this;
}

void CColorPopup::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    CPaintManager* pm = CCommandBars::GetPaintManager();
    RECT client;
    GetClientRect(&client);
    CPaintManager::FillSolid(dc, client, pm->GetColor(COLOR_MENUBAR_FACE));
    CPaintManager::Frame(dc, client, pm->GetColor(COLOR_FRAME));
    HGDIOBJ old = SelectObject(dc, pm->GetRegularFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, pm->GetColor(COLOR_TEXT));
    // Absent buttons come back as empty rectangles, so they draw nothing. A swatch, when given, is
    // a 14 px wide block at the button's left.
    auto button = [&](RECT r, LPCTSTR text, COLORREF swatch) {
        if (r.right <= r.left)
            return;
        CPaintManager::Frame(dc, r, pm->GetColor(COLOR_SEPARATOR));
        if (swatch != CLR_INVALID)
            CPaintManager::FillSolid(dc, RECT{r.left + 3, r.top + 4, r.left + 17, r.bottom - 4}, swatch);
        DrawText(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    };
    // The default button shows the default colour as its swatch.
    button(DefaultRect(), u"Automatic", m_default);
    for (int i = 0; i < kColumns * kRows; ++i)
    {
        const RECT r = SwatchRect(i);
        // Only a swatch whose COLORREF equals the current colour exactly gets the highlight frame.
        if (kSwatches[i] == m_current)
            CPaintManager::Frame(dc, r, pm->GetColor(COLOR_HIGHLIGHT_BORDER));
        CPaintManager::Frame(dc, RECT{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2}, pm->GetColor(COLOR_SEPARATOR));
        CPaintManager::FillSolid(dc, RECT{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3}, kSwatches[i]);
    }
    button(MoreRect(), u"More colours...", CLR_INVALID);
    SelectObject(dc, old);
    EndPaint(m_hWnd, &ps);
}

void CColorPopup::Choose(COLORREF colour)
{
    // m_done makes sure at most one answer is posted, even if another click arrives during
    // teardown.
    if (m_done)
        return;
    m_done = true;
    // The parent handle is copied first, because DestroyWindow may delete this object. Only locals
    // are used after it.
    HWND parent = m_parent;
    ::DestroyWindow(m_hWnd); // may delete this
    if (parent && ::IsWindow(parent))
        ::PostMessage(parent, WM_XTP_COLORSELECT, static_cast<WPARAM>(colour), 0);
}

void CColorPopup::OnLButtonDown(UINT, CPoint pt)
{
    RECT client;
    GetClientRect(&client);
    // A point outside the client area closes the pop-up without posting a colour.
    if (!PtInRect(&client, pt))
    {
        m_done = true;
        ::DestroyWindow(m_hWnd);
        return;
    }
    const RECT def = DefaultRect();
    // The default button, then the swatches, then "More colours" are tested. Their rectangles do
    // not overlap.
    if (PtInRect(&def, pt))
    {
        Choose(m_default);
        return;
    }
    for (int i = 0; i < kColumns * kRows; ++i)
    {
        const RECT r = SwatchRect(i);
        if (PtInRect(&r, pt))
        {
            Choose(kSwatches[i]);
            return;
        }
    }
    const RECT more = MoreRect();
    if (PtInRect(&more, pt))
    {
        COLORREF picked = m_current;
        ShowWindow(SW_HIDE);
        // The modal picker takes the focus. Without m_done set, OnKillFocus would post WM_CLOSE
        // while the dialog is open.
        m_done = true; // losing the focus to the picker does not close us first
        const bool ok = PickMore(&picked);
        // m_done is cleared again so that Choose is not skipped on OK.
        m_done = false;
        if (ok)
            Choose(picked);
        else
        {
            // Cancelling the picker closes the pop-up without an answer.
            m_done = true;
            ::DestroyWindow(m_hWnd);
        }
    }
}

bool CColorPopup::PickMore(COLORREF* colour)
{
    PickerState state{*colour};
    // The dialog is modal and owned by the parent window, so this call blocks until OK or Cancel.
    const INT_PTR r = DialogBoxIndirectParam(nullptr, &kPicker, m_parent, &PickerProc, reinterpret_cast<LPARAM>(&state));
    if (r != IDOK)
        return false;
    *colour = state.colour;
    return true;
}

LRESULT CColorPopup::OnKeyDown(WPARAM wParam, LPARAM)
{
    // Esc closes the pop-up unanswered. m_done stops the kill-focus handler from closing it a
    // second time.
    if (wParam == VK_ESCAPE)
    {
        m_done = true;
        ::DestroyWindow(m_hWnd);
    }
    return 0;
}

LRESULT CColorPopup::OnKillFocus(WPARAM wParam, LPARAM)
{
    // Losing the focus to anything outside closes the pop-up unanswered.
    HWND to = reinterpret_cast<HWND>(wParam);
    if (!m_done && to != m_hWnd)
    {
        m_done = true;
        // Posting WM_CLOSE defers the close until the focus change is over. m_done blocks any
        // later answer.
        PostMessage(WM_CLOSE);
    }
    return 0;
}
