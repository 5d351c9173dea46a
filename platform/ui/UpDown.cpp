// The standard control "msctls_updown32".

#include "platform/ui/UpDown.h"

#include "platform/ui/Controls.h"
#include "platform/ui/ControlsInternal.h"
#include "platform/ui/Dialog.h"

#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <string>

namespace
{
using gf::ui::detail::StyleOf;
// The name handed to StateProc along with WM_NCCREATE; the class is registered under UPDOWN_CLASS.
const char16_t kUpDown[] = u"GfUpDown";

// Per-control state; low may exceed high, and every reader orders the two with min and max, so a
// reversed range works.
struct UpDownState
{
    HWND buddy = nullptr;
    int low = 0;
    int high = 100;
    int pos = 0;
};

// Clamps into the range whichever way round it was given: low 10, high 0 and pos 15 give max(0,
// min(15, 10)) = 10.
int UpDownClamped(const UpDownState& s, int pos)
{
    return std::max(std::min(s.low, s.high), std::min(pos, std::max(s.low, s.high)));
}

void ShowInBuddy(HWND h, const UpDownState& s)
{
    // Writes the position as a signed number through the buddy's parent and control ID; nothing
    // happens without a buddy or without UDS_SETBUDDYINT.
    if (s.buddy && (StyleOf(h) & UDS_SETBUDDYINT))
        SetDlgItemInt(GetParent(s.buddy), GetDlgCtrlID(s.buddy), static_cast<UINT>(s.pos), TRUE);
}

// The number the buddy shows, as a step starts from it.
void ReadBuddy(HWND h, UpDownState& s)
{
    if (!s.buddy || !(StyleOf(h) & UDS_SETBUDDYINT))
        return;
    BOOL ok = FALSE;
    const int n = static_cast<int>(GetDlgItemInt(GetParent(s.buddy), GetDlgCtrlID(s.buddy), &ok, TRUE));
    // Only text that parses as a number replaces the position, clamped; otherwise the last
    // position stands.
    if (ok)
        s.pos = UpDownClamped(s, n);
}

void Step(HWND h, UpDownState& s, int delta)
{
    ReadBuddy(h, s);
    int next = s.pos + delta;
    // Out of range, UDS_WRAP jumps to the other end, and otherwise the step stops at the edge:
    // with 0..100 and pos 100, +1 gives 0 when wrapping and 100 when not.
    if (next > std::max(s.low, s.high) || next < std::min(s.low, s.high))
        next = (StyleOf(h) & UDS_WRAP) ? (delta > 0 ? std::min(s.low, s.high) : std::max(s.low, s.high))
                                       : UpDownClamped(s, next);
    s.pos = next;
    ShowInBuddy(h, s);
    // The parent hears every step, even one that left the position at its edge.
    if (HWND parent = GetParent(h))
        SendMessage(parent, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(s.pos)),
                    reinterpret_cast<LPARAM>(h));
}

void PaintUpDown(HWND h, HDC dc)
{
    RECT r;
    GetClientRect(h, &r);
    gf::ui::detail::ParentColours colours(h, dc, WM_CTLCOLORSTATIC, RGB(0, 0, 0), RGB(230, 230, 230));
    colours.Fill(dc, r);
    HBRUSH edge = CreateSolidBrush(RGB(150, 150, 150));
    const int mid = (r.top + r.bottom) / 2;
    // The halves overlap by one row, so their frames share the middle line.
    const RECT upper{r.left, r.top, r.right, mid + 1}, lower{r.left, mid, r.right, r.bottom};
    FrameRect(dc, &upper, edge);
    FrameRect(dc, &lower, edge);
    DeleteObject(edge);
    // One small triangle in each half.
    HBRUSH ink = CreateSolidBrush(IsWindowEnabled(h) ? RGB(40, 40, 40) : RGB(150, 150, 150));
    const int cx = (r.left + r.right) / 2;
    // Rows of width 1, 3 and 5 around cx: the upper triangle widens downward and the lower one
    // upward. With r from 0 to 20, mid is 10, the up rows are 4, 5, 6 and the down rows 16, 15,
    // 14.
    for (int i = 0; i < 3; ++i)
    {
        const RECT up{cx - i, r.top + (mid - r.top) / 2 - 1 + i, cx + i + 1, r.top + (mid - r.top) / 2 + i};
        const RECT down{cx - i, mid + (r.bottom - mid) / 2 + 1 - i, cx + i + 1, mid + (r.bottom - mid) / 2 + 2 - i};
        FillRect(dc, &up, ink);
        FillRect(dc, &down, ink);
    }
    DeleteObject(ink);
}

LRESULT UpDownMessage(HWND h, UpDownState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case UDM_SETBUDDY:
    {
        HWND old = s.buddy;
        s.buddy = reinterpret_cast<HWND>(wParam);
        ShowInBuddy(h, s);
        return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(s.buddy);
    case UDM_SETRANGE32:
        s.low = static_cast<int>(wParam);
        s.high = static_cast<int>(lParam);
        // A new range pulls the current position into it; the buddy is not rewritten here.
        s.pos = UpDownClamped(s, s.pos);
        return 0;
    case UDM_GETRANGE32:
        if (wParam)
            *reinterpret_cast<int*>(wParam) = s.low;
        if (lParam)
            *reinterpret_cast<int*>(lParam) = s.high;
        return 0;
    case UDM_SETPOS32:
    {
        const int old = s.pos;
        s.pos = UpDownClamped(s, static_cast<int>(lParam));
        ShowInBuddy(h, s);
        return old;
    }
    case UDM_GETPOS32:
        // The buddy's number is taken first, so a value typed into it is what the caller gets.
        ReadBuddy(h, s);
        return s.pos;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: // quick clicks are steps each
    {
        if (!IsWindowEnabled(h))
            return 0;
        RECT r;
        GetClientRect(h, &r);
        // The y coordinate is read as signed; the upper half steps up: with a client height of 20,
        // y 9 gives +1 and y 10 gives -1.
        const int y = static_cast<short>(HIWORD(lParam));
        Step(h, s, y < (r.top + r.bottom) / 2 ? 1 : -1);
        return 0;
    }
    case WM_ENABLE:
        // Repaints because the colour of the arrows follows the enabled state.
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    default:
        return gf::ui::detail::PaintOrDefault(h, message, wParam, lParam, [&](HDC dc) { PaintUpDown(h, dc); });
    }
}

LRESULT UpDownProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The creation callback accepts every window by returning TRUE; other messages go to
    // UpDownMessage.
    return gf::ui::detail::StateProc<UpDownState>(
        kUpDown, WM_NCCREATE, h, message, wParam, lParam, [](HWND, UpDownState&, LPARAM) -> LRESULT { return TRUE; },
        UpDownMessage);
}
} // namespace

namespace gf::ui
{
void RegisterUpDownClass()
{
    detail::RegisterControlClass(UPDOWN_CLASS, UpDownProc);
}
} // namespace gf::ui
