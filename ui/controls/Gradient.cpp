#include "ui/controls/Gradient.h"

#include "platform/base/Geometry.h"

#include <algorithm>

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
