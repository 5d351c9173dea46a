// The standard control "ScrollBar": a range, a page and a position. It tells
// its parent what the user asks for and moves only when told to, except for
// the thumb, which follows a drag.

#include "platform/ui/Controls.h"
#include "platform/ui/ControlsInternal.h"

#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace
{
using gf::ui::detail::NotifyParent;
using gf::ui::detail::StyleOf;
// Passed to StateProc with WM_NCCREATE and the callbacks in BarProc.
const char16_t kBar[] = u"GfScrollBar";

// The parts in order along the bar, from the min end (top or left) to the max end.
enum class Part
{
    None,
    LineUp,
    PageUp,
    Thumb,
    PageDown,
    LineDown
};

// A new bar has the range 0..100, no page and the position 0. trackPos only has meaning while
// pressed is Thumb.
struct BarState
{
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    Part pressed = Part::None;
    int grabOffset = 0; // from the thumb's start to where it was grabbed
};

bool Vertical(HWND h)
{
    return GetWindowLong(h, GWL_STYLE) & SBS_VERT;
}

int MaxPos(const BarState& s)
{
    // This is the highest position that still shows a full page. For example, min 0, max 99 and
    // page 10 give 90. A page of 0 gives max, and the result is never below min.
    return std::max(s.min, s.max - std::max(0, static_cast<int>(s.page) - 1));
}

int Clamp(const BarState& s, int pos)
{
    return std::clamp(pos, s.min, MaxPos(s));
}

// Lengths along the bar: the arrows, the thumb's start and size.
struct Layout
{
    int length;
    int arrow;
    int thumbStart;
    int thumbSize;
};

Layout Measure(HWND h, const BarState& s, int pos)
{
    RECT r;
    GetClientRect(h, &r);
    const bool vertical = Vertical(h);
    const int length = vertical ? r.bottom : r.right;
    const int thickness = vertical ? r.right : r.bottom;
    // The arrows are as long as the bar is thick, but never more than half the length, so both
    // arrows always fit.
    Layout l{length, std::min<int>(thickness, length / 2), 0, 0};
    const int track = length - 2 * l.arrow;
    const int range = s.max - s.min + 1;
    // When there is no track, or the range has a single value, thumbSize stays 0. PartAt and Paint
    // take that as having no thumb.
    if (track <= 0 || range <= 1)
        return l;
    // The thumb is as long as page/range of the track, or as long as an arrow when there is no
    // page, and never shorter than 8 px unless the track is. For example, a track of 200 with page
    // 10 and range 100 gives 20.
    int thumb = s.page ? static_cast<int>(static_cast<long long>(track) * s.page / range) : l.arrow;
    thumb = std::clamp(thumb, std::min(8, track), track);
    const int span = MaxPos(s) - s.min;
    l.thumbSize = thumb;
    // pos - min over span is mapped onto the free track. Continuing the example, pos 45 with span
    // 90 puts the start at arrow + 180·45/90 = arrow + 90.
    l.thumbStart = l.arrow + (span > 0 ? static_cast<int>(static_cast<long long>(track - thumb) * (pos - s.min) / span)
                                       : 0);
    return l;
}

Part PartAt(HWND h, const BarState& s, int at)
{
    // Hit testing uses the committed pos, not trackPos.
    const Layout l = Measure(h, s, s.pos);
    if (at < 0 || at >= l.length)
        return Part::None;
    if (at < l.arrow)
        return Part::LineUp;
    if (at >= l.length - l.arrow)
        return Part::LineDown;
    // Without a thumb, a click in the track hits nothing.
    if (l.thumbSize == 0)
        return Part::None;
    if (at < l.thumbStart)
        return Part::PageUp;
    if (at < l.thumbStart + l.thumbSize)
        return Part::Thumb;
    return Part::PageDown;
}

void Tell(HWND h, int code, int pos = 0)
{
    HWND parent = GetParent(h);
    if (!parent)
        return;
    // The position is cut to 16 bits in the high word of wParam. lParam names the bar, so the
    // parent can tell it from its own scroll bars and ReflectToChild can find it.
    SendMessage(parent, Vertical(h) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
                reinterpret_cast<LPARAM>(h));
}

int Along(HWND h, LPARAM lParam)
{
    // This is the mouse coordinate along the bar's axis.
    return Vertical(h) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
}

// The position a thumb dragged to `at` stands for.
int PosAt(HWND h, const BarState& s, int at)
{
    const Layout l = Measure(h, s, s.pos);
    const int travel = l.length - 2 * l.arrow - l.thumbSize;
    if (travel <= 0)
        return s.pos;
    // The grab offset keeps the point where the thumb was grabbed under the cursor, and the result
    // is clamped to the thumb's travel.
    const int offset = std::clamp(at - s.grabOffset - l.arrow, 0, travel);
    const int span = MaxPos(s) - s.min;
    // The division rounds to the nearest position. For example, travel 180, span 90 and offset 91
    // give (8190 + 90) / 180 = 46.
    return s.min + static_cast<int>((static_cast<long long>(offset) * span + travel / 2) / travel);
}

void Paint(HWND h, const BarState& s, HDC dc)
{
    RECT r;
    GetClientRect(h, &r);
    gf::ui::detail::ParentColours colours(h, dc, WM_CTLCOLORSCROLLBAR, RGB(0, 0, 0), RGB(240, 240, 240));
    colours.Fill(dc, r);
    const bool vertical = Vertical(h);
    // While the thumb is dragged it is drawn at trackPos, not at the committed pos.
    const Layout l = Measure(h, s, s.pressed == Part::Thumb ? s.trackPos : s.pos);
    auto span = [&](int a, int b) { return vertical ? RECT{0, a, r.right, b} : RECT{a, 0, b, r.bottom}; };
    HBRUSH arrow = CreateSolidBrush(RGB(205, 205, 205));
    const RECT up = span(0, l.arrow);
    const RECT down = span(l.length - l.arrow, l.length);
    FillRect(dc, &up, arrow);
    FillRect(dc, &down, arrow);
    DeleteObject(arrow);
    // A disabled bar shows its arrows but no thumb.
    if (l.thumbSize > 0 && IsWindowEnabled(h))
    {
        HBRUSH thumb = CreateSolidBrush(RGB(166, 166, 166));
        const RECT t = span(l.thumbStart, l.thumbStart + l.thumbSize);
        FillRect(dc, &t, thumb);
        DeleteObject(thumb);
    }
}

LRESULT BarMessage(HWND h, BarState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case SBM_GETPOS:
        return s.pos;
    case SBM_SETPOS:
    {
        const int old = s.pos;
        // The new position is clamped into the range, and the bar is repainted only when lParam is
        // nonzero. The old position is returned.
        s.pos = Clamp(s, static_cast<int>(static_cast<INT_PTR>(wParam)));
        if (lParam)
            InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    case SBM_GETRANGE:
        // Either pointer may be null; only the ones given are filled.
        if (wParam)
            *reinterpret_cast<int*>(wParam) = s.min;
        if (lParam)
            *reinterpret_cast<int*>(lParam) = s.max;
        return 0;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW:
    {
        const int old = s.pos;
        s.min = static_cast<int>(static_cast<INT_PTR>(wParam));
        // A max below min is raised to min. The page is not re-capped here, but MaxPos still keeps
        // the result at or above min.
        s.max = std::max(s.min, static_cast<int>(lParam));
        s.pos = Clamp(s, s.pos);
        if (message == SBM_SETRANGEREDRAW)
            InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    case SBM_SETSCROLLINFO:
    {
        const auto* si = reinterpret_cast<const SCROLLINFO*>(lParam);
        if (!si)
            return s.pos;
        if (si->fMask & SIF_RANGE)
        {
            s.min = si->nMin;
            s.max = std::max(si->nMin, si->nMax);
        }
        if (si->fMask & SIF_PAGE)
            s.page = std::min<UINT>(si->nPage, static_cast<UINT>(s.max - s.min + 1));
        if (si->fMask & SIF_POS)
            s.pos = si->nPos;
        // The position is clamped even when only the range or the page changed, and the clamped
        // position is returned.
        s.pos = Clamp(s, s.pos);
        if (wParam)
            InvalidateRect(h, nullptr, TRUE);
        return s.pos;
    }
    case SBM_GETSCROLLINFO:
    {
        auto* si = reinterpret_cast<SCROLLINFO*>(lParam);
        if (!si)
            return FALSE;
        if (si->fMask & SIF_RANGE)
        {
            si->nMin = s.min;
            si->nMax = s.max;
        }
        if (si->fMask & SIF_PAGE)
            si->nPage = s.page;
        if (si->fMask & SIF_POS)
            si->nPos = s.pos;
        if (si->fMask & SIF_TRACKPOS)
            si->nTrackPos = s.pressed == Part::Thumb ? s.trackPos : s.pos;
        return TRUE;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    {
        const int at = Along(h, lParam);
        const Part part = PartAt(h, s, at);
        if (part == Part::None)
            return 0;
        s.pressed = part;
        // The mouse is captured so that moves and the button release still arrive when the pointer
        // leaves the bar.
        SetCapture(h);
        switch (part)
        {
        case Part::LineUp:
            // The arrows and the track only notify the parent. The bar moves only when the parent
            // sends SBM_SETPOS or SBM_SETSCROLLINFO.
            Tell(h, SB_LINEUP);
            break;
        case Part::LineDown:
            Tell(h, SB_LINEDOWN);
            break;
        case Part::PageUp:
            Tell(h, SB_PAGEUP);
            break;
        case Part::PageDown:
            Tell(h, SB_PAGEDOWN);
            break;
        case Part::Thumb:
            // This keeps the distance from the thumb's start to the click, which PosAt uses so the
            // thumb does not jump under the cursor.
            s.grabOffset = at - Measure(h, s, s.pos).thumbStart;
            s.trackPos = s.pos;
            break;
        case Part::None:
            break;
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (GetCapture() == h && s.pressed == Part::Thumb)
        {
            const int pos = PosAt(h, s, Along(h, lParam));
            // SB_THUMBTRACK is sent only when the dragged position changes.
            if (pos != s.trackPos)
            {
                s.trackPos = pos;
                InvalidateRect(h, nullptr, TRUE);
                Tell(h, SB_THUMBTRACK, pos);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == h)
        {
            const Part pressed = s.pressed;
            s.pressed = Part::None;
            ReleaseCapture();
            // Releasing the thumb reports its final position; every press then ends with
            // SB_ENDSCROLL.
            if (pressed == Part::Thumb)
                Tell(h, SB_THUMBPOSITION, s.trackPos);
            Tell(h, SB_ENDSCROLL);
            // The repaint puts the thumb back at pos until the parent sets the new one.
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // When capture is lost the press is dropped without any notification.
        s.pressed = Part::None;
        return 0;
    case WM_GETDLGCODE:
        // This asks a dialog to pass the arrow keys through to the bar.
        return DLGC_WANTARROWS;
    case WM_KEYDOWN:
    {
        int code = -1;
        switch (wParam)
        {
        case VK_UP:
        case VK_LEFT:
            code = SB_LINEUP;
            break;
        case VK_DOWN:
        case VK_RIGHT:
            code = SB_LINEDOWN;
            break;
        case VK_PRIOR:
            code = SB_PAGEUP;
            break;
        case VK_NEXT:
            code = SB_PAGEDOWN;
            break;
        case VK_HOME:
            code = SB_TOP;
            break;
        case VK_END:
            code = SB_BOTTOM;
            break;
        default:
            return 0;
        }
        // Each key sends its code and then SB_ENDSCROLL; other keys are ignored.
        Tell(h, code);
        Tell(h, SB_ENDSCROLL);
        return 0;
    }
    default:
        return gf::ui::detail::PaintOrDefault(h, message, wParam, lParam, [&](HDC dc) { Paint(h, s, dc); });
    }
}

LRESULT BarProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    return gf::ui::detail::StateProc<BarState>(
        kBar, WM_NCCREATE, h, message, wParam, lParam,
        [](HWND, BarState&, LPARAM) -> LRESULT { return TRUE; }, BarMessage);
}
} // namespace

namespace gf::ui
{
void RegisterScrollBarClass()
{
    // The class is registered under the standard name "ScrollBar".
    detail::RegisterControlClass(u"ScrollBar", BarProc);
}
} // namespace gf::ui
