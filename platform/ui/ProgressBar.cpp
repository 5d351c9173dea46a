// The standard control "msctls_progress32". The position always lies in the
// range; a range whose high limit is below its low one is taken as it is given
// and keeps every position at the low limit.

#include "platform/ui/ProgressBar.h"

#include "platform/ui/Controls.h"
#include "platform/ui/ControlsInternal.h"

#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace
{
using gf::ui::detail::StyleOf;
// Passed to StateProc with WM_NCCREATE and the two callbacks below; ProgressProc is the only user.
const char16_t kProgress[] = u"GfProgress";

// A new bar starts with the range 0..100 and the position 0.
struct ProgressState
{
    int low = 0;
    int high = 100;
    int pos = 0;
};

// std::min is applied before std::max, so an inverted range always gives the low limit: low 10,
// high 5, pos 7 gives min(7, 5) = 5, then max(10, 5) = 10.
int ProgressClamped(const ProgressState& s, int pos)
{
    return std::max(s.low, std::min(pos, s.high));
}

// The old range in PBM_SETRANGE's form.
LRESULT SetProgressRange(HWND h, ProgressState& s, int low, int high)
{
    // Each limit is cut to its low 16 bits, so a PBM_SETRANGE32 range beyond 0..65535 comes back
    // truncated.
    const LRESULT old = MAKELONG(static_cast<WORD>(s.low), static_cast<WORD>(s.high));
    s.low = low;
    s.high = high;
    // The position is clamped again into the new range, and the bar is repainted even when nothing
    // changed.
    s.pos = ProgressClamped(s, s.pos);
    InvalidateRect(h, nullptr, TRUE);
    return old;
}

LRESULT SetProgressPos(HWND h, ProgressState& s, int pos)
{
    const int old = s.pos;
    s.pos = ProgressClamped(s, pos);
    // A repaint is needed only when the clamped position really moved.
    if (s.pos != old)
        InvalidateRect(h, nullptr, TRUE);
    return old;
}

void PaintProgress(HWND h, const ProgressState& s, HDC dc)
{
    RECT r;
    GetClientRect(h, &r);
    gf::ui::detail::ParentColours colours(h, dc, WM_CTLCOLORSTATIC, RGB(0, 0, 0), RGB(230, 230, 230));
    colours.Fill(dc, r);
    HBRUSH edge = CreateSolidBrush(RGB(188, 188, 188));
    FrameRect(dc, &r, edge);
    DeleteObject(edge);
    // The span is taken in 64 bits so that a range such as INT_MIN..INT_MAX cannot overflow. An
    // empty or inverted range draws only the frame.
    const long long span = static_cast<long long>(s.high) - s.low;
    if (span <= 0)
        return;
    RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    const long long done = static_cast<long long>(s.pos) - s.low;
    // The bar's length is done/span of the inner rectangle. For example, with range 0..100, pos 25
    // and an inner width of 200, right = left + 50. A vertical bar moves its top up from the
    // bottom instead.
    if (StyleOf(h) & PBS_VERTICAL)
        inner.top = inner.bottom - static_cast<int>(done * (inner.bottom - inner.top) / span);
    else
        inner.right = inner.left + static_cast<int>(done * (inner.right - inner.left) / span);
    HBRUSH bar = CreateSolidBrush(RGB(6, 176, 37));
    FillRect(dc, &inner, bar);
    DeleteObject(bar);
}

LRESULT ProgressMessage(HWND h, ProgressState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case PBM_SETRANGE:
        // LOWORD and HIWORD are unsigned, so this form never sets a negative limit.
        return SetProgressRange(h, s, LOWORD(lParam), HIWORD(lParam));
    case PBM_SETRANGE32:
        return SetProgressRange(h, s, static_cast<int>(wParam), static_cast<int>(lParam));
    case PBM_GETRANGE:
        // The PBRANGE is filled only when one is given. The return value is one limit, chosen by
        // wParam.
        if (lParam)
            *reinterpret_cast<PPBRANGE>(lParam) = PBRANGE{s.low, s.high};
        return wParam ? s.low : s.high;
    case PBM_SETPOS:
        return SetProgressPos(h, s, static_cast<int>(wParam));
    case PBM_DELTAPOS:
        // The signed delta is added to the current position, and SetProgressPos then clamps the
        // sum.
        return SetProgressPos(h, s, s.pos + static_cast<int>(wParam));
    case PBM_GETPOS:
        return s.pos;
    case WM_ENABLE:
        // The bar is repainted on WM_ENABLE so that it follows the new state.
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    default:
        // Any other message goes to PaintOrDefault, which is handed PaintProgress for drawing.
        return gf::ui::detail::PaintOrDefault(h, message, wParam, lParam, [&](HDC dc) { PaintProgress(h, s, dc); });
    }
}

LRESULT ProgressProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The creation callback always returns TRUE, so each bar is created with the default
    // ProgressState.
    return gf::ui::detail::StateProc<ProgressState>(
        kProgress, WM_NCCREATE, h, message, wParam, lParam,
        [](HWND, ProgressState&, LPARAM) -> LRESULT { return TRUE; }, ProgressMessage);
}
} // namespace

namespace gf::ui
{
void RegisterProgressClass()
{
    // The class is registered under PROGRESS_CLASS, the standard "msctls_progress32" name.
    detail::RegisterControlClass(PROGRESS_CLASS, ProgressProc);
}
} // namespace gf::ui
