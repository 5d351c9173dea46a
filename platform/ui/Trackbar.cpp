// The standard control "msctls_trackbar32": a thumb on a channel that the user
// drags or steps with the keys. Unlike a scroll bar it moves itself and then
// tells its parent what happened.

#include "platform/ui/Controls.h"
#include "platform/ui/ControlsInternal.h"

#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <utility>

namespace
{
using gf::ui::detail::StyleOf;
const char16_t kTrack[] = u"GfTrackbar";
constexpr int kThumbLength = 11; // along the channel
constexpr int kMargin = 8;       // from the client edge to the channel's ends

// Holds the range min..max, with pos kept inside it, and the steps for keys and presses; grab is
// in pixels along the channel.
struct TrackState
{
    int min = 0;
    int max = 100;
    int pos = 0;
    int line = 1;
    int page = 20;
    bool pageSet = false; // an explicit page size survives range changes
    bool dragging = false;
    bool paging = false; // pressed on the channel beside the thumb
    int grab = 0;        // from the thumb's centre to where it was grabbed
};

bool TrackVertical(HWND h)
{
    return StyleOf(h) & TBS_VERT;
}

int Length(HWND h)
{
    RECT r;
    GetClientRect(h, &r);
    return TrackVertical(h) ? r.bottom : r.right;
}

int Thickness(HWND h)
{
    RECT r;
    GetClientRect(h, &r);
    return TrackVertical(h) ? r.right : r.bottom;
}

// At least 1, so PosAt never divides by zero on a tiny control.
int Travel(HWND h)
{
    return std::max(1, Length(h) - 2 * kMargin);
}

// The centre of the thumb along the channel for a position.
int CentreOf(HWND h, const TrackState& s, int pos)
{
    // An empty range puts the thumb's centre at the channel's start.
    const int span = s.max - s.min;
    if (span <= 0)
        return kMargin;
    // 64-bit product against overflow; example: width 116 gives travel 100, so range 0..100 at pos
    // 50 centres at 8 + 50 = 58.
    return kMargin + static_cast<int>(static_cast<long long>(pos - s.min) * Travel(h) / span);
}

int PosAt(HWND h, const TrackState& s, int along)
{
    const int span = s.max - s.min;
    const int travel = Travel(h);
    // Points beyond the channel's ends clamp to min or max.
    const long long offset = std::clamp(along - kMargin, 0, travel);
    // Rounds to the nearest position; example: travel 100, span 10, along 63 gives offset 55, and
    // (550 + 50) / 100 = 6.
    return s.min + static_cast<int>((offset * span + travel / 2) / travel);
}

RECT Oriented(HWND h, int a0, int b0, int a1, int b1)
{
    return TrackVertical(h) ? RECT{b0, a0, b1, a1} : RECT{a0, b0, a1, b1};
}

RECT ThumbRect(HWND h, const TrackState& s)
{
    const int c = CentreOf(h, s, s.pos);
    const int half = kThumbLength / 2;
    // An 11-pixel thumb from centre - 5 to centre + 6, inset 2 pixels from both sides across the
    // channel.
    return Oriented(h, c - half, 2, c - half + kThumbLength, Thickness(h) - 2);
}

RECT ChannelRect(HWND h)
{
    const int mid = Thickness(h) / 2;
    // A 4-pixel-thick channel centred across the control, inset kMargin at both ends.
    return Oriented(h, kMargin, mid - 2, Length(h) - kMargin, mid + 2);
}

void TellParent(HWND h, int code, int pos = 0)
{
    if (HWND parent = GetParent(h))
        SendMessage(parent, TrackVertical(h) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
                    reinterpret_cast<LPARAM>(h));
}

bool SetPos(HWND h, TrackState& s, int pos)
{
    // The upper bound never falls below min; false on no change lets callers notify only real
    // moves.
    pos = std::clamp(pos, s.min, std::max(s.min, s.max));
    if (pos == s.pos)
        return false;
    s.pos = pos;
    InvalidateRect(h, nullptr, TRUE);
    return true;
}

void SetRange(HWND h, TrackState& s, int min, int max, bool redraw)
{
    s.min = min;
    // A max below min is raised to min.
    s.max = std::max(min, max);
    if (!s.pageSet)
        s.page = std::max(1, (s.max - s.min) / 5);
    s.pos = std::clamp(s.pos, s.min, s.max);
    if (redraw)
        InvalidateRect(h, nullptr, TRUE);
}

void Paint(HWND h, const TrackState& s, HDC dc)
{
    RECT r;
    GetClientRect(h, &r);
    // The background comes from the parent's WM_CTLCOLORSTATIC answer, otherwise black on light
    // grey.
    gf::ui::detail::ParentColours colours(h, dc, WM_CTLCOLORSTATIC, RGB(0, 0, 0), RGB(240, 240, 240));
    colours.Fill(dc, r);
    const RECT channel = ChannelRect(h);
    HBRUSH groove = CreateSolidBrush(RGB(231, 234, 234));
    FillRect(dc, &channel, groove);
    DeleteObject(groove);
    HBRUSH edge = CreateSolidBrush(RGB(214, 214, 214));
    FrameRect(dc, &channel, edge);
    DeleteObject(edge);
    if (!(StyleOf(h) & TBS_NOTHUMB))
    {
        const RECT thumb = ThumbRect(h, s);
        // The thumb's colour follows the enabled state, which is why WM_ENABLE repaints.
        HBRUSH b = CreateSolidBrush(IsWindowEnabled(h) ? RGB(0, 120, 215) : RGB(204, 204, 204));
        FillRect(dc, &thumb, b);
        DeleteObject(b);
    }
}

int AlongChannel(HWND h, LPARAM lParam)
{
    return TrackVertical(h) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
}

bool Inside(const RECT& r, LPARAM lParam)
{
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// A key's step and its code; false for keys the trackbar does not take.
bool KeyStep(const TrackState& s, WPARAM vk, int* target, int* code)
{
    switch (vk)
    {
    case VK_LEFT:
    case VK_UP:
        *target = s.pos - s.line;
        *code = TB_LINEUP;
        return true;
    case VK_RIGHT:
    case VK_DOWN:
        *target = s.pos + s.line;
        *code = TB_LINEDOWN;
        return true;
    case VK_PRIOR:
        *target = s.pos - s.page;
        *code = TB_PAGEUP;
        return true;
    case VK_NEXT:
        *target = s.pos + s.page;
        *code = TB_PAGEDOWN;
        return true;
    case VK_HOME:
        *target = s.min;
        *code = TB_TOP;
        return true;
    case VK_END:
        *target = s.max;
        *code = TB_BOTTOM;
        return true;
    default:
        return false;
    }
}

LRESULT TrackMessage(HWND h, TrackState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case TBM_GETPOS:
        return s.pos;
    case TBM_SETPOS:
        SetPos(h, s, static_cast<int>(lParam));
        return 0;
    case TBM_GETRANGEMIN:
        return s.min;
    case TBM_GETRANGEMAX:
        return s.max;
    case TBM_SETRANGE:
        // Both ends are signed 16-bit halves of lParam.
        SetRange(h, s, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)), wParam != 0);
        return 0;
    case TBM_SETRANGEMIN:
        SetRange(h, s, static_cast<int>(lParam), s.max, wParam != 0);
        return 0;
    case TBM_SETRANGEMAX:
        SetRange(h, s, s.min, static_cast<int>(lParam), wParam != 0);
        return 0;
    case TBM_GETLINESIZE:
        return s.line;
    case TBM_SETLINESIZE:
        return std::exchange(s.line, static_cast<int>(lParam));
    case TBM_GETPAGESIZE:
        return s.page;
    case TBM_SETPAGESIZE:
        // From now on range changes no longer recompute the page.
        s.pageSet = true;
        return std::exchange(s.page, static_cast<int>(lParam));
    case TBM_GETTHUMBRECT:
        if (lParam)
            *reinterpret_cast<RECT*>(lParam) = ThumbRect(h, s);
        return 0;
    case TBM_GETCHANNELRECT:
        if (lParam)
            *reinterpret_cast<RECT*>(lParam) = ChannelRect(h);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    {
        SetFocus(h);
        // Capture keeps moves and the button's release coming when the pointer leaves the control.
        SetCapture(h);
        const RECT thumb = ThumbRect(h, s);
        if (Inside(thumb, lParam))
        {
            s.dragging = true;
            // Keeps the grab offset, so the thumb follows the pointer without jumping its centre
            // onto it.
            s.grab = AlongChannel(h, lParam) - CentreOf(h, s, s.pos);
            return 0;
        }
        s.paging = true;
        // A press beside the thumb moves one page towards the press, only once per press; the
        // parent is told even when clamping leaves pos unchanged.
        const bool before = AlongChannel(h, lParam) < CentreOf(h, s, s.pos);
        SetPos(h, s, s.pos + (before ? -s.page : s.page));
        TellParent(h, before ? TB_PAGEUP : TB_PAGEDOWN);
        return 0;
    }
    case WM_MOUSEMOVE:
        // Only moves that change the position send TB_THUMBTRACK.
        if (GetCapture() == h && s.dragging && SetPos(h, s, PosAt(h, s, AlongChannel(h, lParam) - s.grab)))
            TellParent(h, TB_THUMBTRACK, s.pos);
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == h)
        {
            // Read before the flags are cleared, so only a drag ends with TB_THUMBPOSITION.
            const bool dragged = s.dragging;
            s.dragging = s.paging = false;
            ReleaseCapture();
            if (dragged)
                TellParent(h, TB_THUMBPOSITION, s.pos);
            // Both drags and page presses end with TB_ENDTRACK.
            TellParent(h, TB_ENDTRACK);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // When capture is lost another way, the drag ends without telling the parent.
        s.dragging = s.paging = false;
        return 0;
    case WM_KEYDOWN:
    {
        int target = 0;
        int code = 0;
        if (KeyStep(s, wParam, &target, &code))
        {
            // The parent hears the key's code even when pos is already at the limit.
            SetPos(h, s, target);
            TellParent(h, code);
        }
        return 0;
    }
    case WM_KEYUP:
    {
        int target = 0;
        int code = 0;
        // The key-up of a step key closes the step with TB_ENDTRACK.
        if (KeyStep(s, wParam, &target, &code))
            TellParent(h, TB_ENDTRACK);
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    default:
        return gf::ui::detail::PaintOrDefault(h, message, wParam, lParam, [&](HDC dc) { Paint(h, s, dc); });
    }
}

LRESULT TrackProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The trackbar needs no setup at creation; the state's defaults give range 0..100.
    return gf::ui::detail::StateProc<TrackState>(
        kTrack, WM_NCCREATE, h, message, wParam, lParam,
        [](HWND, TrackState&, LPARAM) -> LRESULT { return TRUE; }, TrackMessage);
}
} // namespace

namespace gf::ui
{
void RegisterTrackbarClass()
{
    detail::RegisterControlClass(TRACKBAR_CLASS, TrackProc);
}
} // namespace gf::ui
