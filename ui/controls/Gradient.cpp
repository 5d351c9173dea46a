#include "ui/controls/Gradient.h"

#include "flow/WorkspaceServices.h"
#include "platform/base/Geometry.h"

#include <algorithm>
#include <cmath>

namespace
{
// The workspace drawing paints its discs (pin marks, the pointer) with this one,
// so every disc of the program has the same pixels.
const bool kWorkspaceDiscSet = (SetDiscPainter(&DrawDisc), true);
} // namespace

COLORREF MixColor(COLORREF a, COLORREF b, float weight)
{
    auto mix = [&](int ca, int cb) {
        const float v = static_cast<float>(cb) * (1.0f - weight) + static_cast<float>(ca) * weight;
        return std::min(255, static_cast<int>(v));
    };
    return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b)));
}

void DrawGradient(CDC* dc, const RECT& rect, COLORREF from, COLORREF to, int horizontal)
{
    if (!dc)
        return;
    CRect area(rect);
    RECT clip{};
    dc->GetClipBox(&clip);
    if (clip.right > clip.left && clip.bottom > clip.top && !area.IntersectRect(&clip, &rect))
        return;
    const int span = std::max(1, static_cast<int>(horizontal ? rect.right - rect.left : rect.bottom - rect.top));
    if (horizontal)
    {
        for (int x = area.left; x < area.right; ++x)
        {
            const float weight = 1.0f - static_cast<float>(x - rect.left) / static_cast<float>(span);
            dc->FillSolidRect(x, area.top, 1, area.bottom - area.top, MixColor(from, to, weight));
        }
    }
    else
    {
        for (int y = area.top; y < area.bottom; ++y)
        {
            const float weight = 1.0f - static_cast<float>(y - rect.top) / static_cast<float>(span);
            dc->FillSolidRect(area.left, y, area.right - area.left, 1, MixColor(from, to, weight));
        }
    }
}

void OutlineRect(CDC* dc, const RECT& r, COLORREF c)
{
    CBrush brush;
    brush.Attach(CreateSolidBrush(c));
    dc->FrameRect(&r, &brush);
}

void DrawDisc(CDC* dc, int d, int x, int y, COLORREF c)
{
    if (!dc || d <= 0)
        return;
    const int left = x - d / 2, top = y - d / 2;
    const double r = d / 2.0;
    for (int row = 0; row < d; ++row)
    {
        // The row's centre line against the circle; the span is rounded the same way
        // on both sides, so the disc is symmetric whatever d is.
        const double dy = row + 0.5 - r;
        const double half = std::sqrt(std::max(0.0, r * r - dy * dy));
        const int inset = static_cast<int>(std::floor(r - half + 0.5));
        if (d - 2 * inset > 0)
            dc->FillSolidRect(left + inset, top + row, d - 2 * inset, 1, c);
    }
}
