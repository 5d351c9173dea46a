// Rectangle fills and frames, pixels and gradient fills.

#include "platform/base/Parallel.h"
#include "platform/gdi/ShapeRaster.h"

using namespace gf::gdi;

namespace
{
// Works in device coordinates. Rows are first cut to the clip's bounding box and then split into
// bands over the pool. Each band writes only its own rows, so the shared Painter's Span calls do
// not overlap, and Span cuts the columns to the clip.
void FillDeviceRect(Ctx& c, RECT r, COLORREF color, int rop2)
{
    if (!c.CanDraw() || r.right <= r.left || r.bottom <= r.top)
        return;
    Painter p(c.t, c.clip, rop2);
    const RECT b = p.Bounds();
    const int y0 = std::max(r.top, b.top), y1 = std::min(r.bottom, b.bottom);
    // Rows are independent: large fills go over the pool in bands.
    const long long w = std::min(r.right, b.right) - std::max(r.left, b.left);
    const int threads = gf::BandsFor(y1 - y0, 16, double(w) * (y1 - y0), kParallelPaintPixels);
    gf::ParallelFor(y1 - y0, threads,
                    [&](long long a, long long e)
                    {
                        for (long long y = y0 + a; y < y0 + e; ++y)
                            p.Span(int(y), r.left, r.right, color);
                    });
    MarkDirty(c.t);
}
// Shifts each side by the DC's offset without putting the corners in order.
RECT ToDevice(const DC* dc, LPCRECT rc)
{
    return RECT{rc->left + OffX(dc), rc->top + OffY(dc), rc->right + OffX(dc), rc->bottom + OffY(dc)};
}

// Fills (or frames) a logical rectangle in a solid colour.
void FillLogicalRect(Ctx& c, const RECT& rect, COLORREF color, bool frame)
{
    const RECT r = ToDevice(c.dc, &rect);
    if (!frame)
    {
        FillDeviceRect(c, r, color, R2_COPYPEN);
        return;
    }
    // A frame is four one-pixel bars inside the rectangle: the top and bottom bars span the full
    // width and the side bars overlap them at the corners, which are repainted harmlessly under
    // R2_COPYPEN. For a 1 by 1 rectangle, all four bars are the same pixel.
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    FillDeviceRect(c, RECT{r.left, r.top, r.right, r.top + 1}, color, R2_COPYPEN);
    FillDeviceRect(c, RECT{r.left, r.bottom - 1, r.right, r.bottom}, color, R2_COPYPEN);
    FillDeviceRect(c, RECT{r.left, r.top, r.left + 1, r.bottom}, color, R2_COPYPEN);
    FillDeviceRect(c, RECT{r.right - 1, r.top, r.right, r.bottom}, color, R2_COPYPEN);
}

// Returns 0 for a missing rectangle or brush. When KeepCall takes the call, it gets a lambda that
// holds the rectangle, colour and flags by value, so that it can run later on whatever DC it is
// given, and 1 is returned at once. A BS_NULL brush succeeds but paints nothing.
int BrushRect(HDC hdc, LPCRECT rect, HBRUSH hbrush, bool frame)
{
    auto brush = AsBrush(hbrush);
    if (!rect || !brush)
        return 0;
    const RECT r = *rect;
    const COLORREF color = brush->color;
    const bool none = brush->style == BS_NULL;
    if (KeepCall(hdc, &r,
                 [r, color, none, frame](HDC d)
                 {
                     Ctx c;
                     if (!none && c.Begin(d))
                         FillLogicalRect(c, r, color, frame);
                 }))
        return 1;
    Ctx c;
    if (!c.Begin(hdc))
        return 0;
    if (!none)
        FillLogicalRect(c, r, color, frame);
    return 1;
}
} // namespace

int FillRect(HDC hdc, LPCRECT rect, HBRUSH hbrush)
{
    return BrushRect(hdc, rect, hbrush, false);
}

int FrameRect(HDC hdc, LPCRECT rect, HBRUSH hbrush)
{
    return BrushRect(hdc, rect, hbrush, true);
}

BOOL InvertRect(HDC hdc, LPCRECT rect)
{
    Ctx c;
    if (!c.Begin(hdc) || !rect)
        return FALSE;
    // R2_NOT ignores the colour, so 0 is passed.
    FillDeviceRect(c, ToDevice(c.dc, rect), 0, R2_NOT);
    return TRUE;
}

BOOL DrawFocusRect(HDC hdc, LPCRECT rect)
{
    Ctx c;
    if (!c.Begin(hdc) || !rect)
        return FALSE;
    if (!c.CanDraw())
        return TRUE;
    const RECT r = ToDevice(c.dc, rect);
    // Pixels at even offsets from the top-left corner are inverted. For a width of 5, that is
    // columns 0, 2 and 4. The side loops skip the first and last rows, which the top and bottom
    // already cover.
    Painter p(c.t, c.clip, R2_XORPEN);
    // Every other pixel of the frame inverted, so that drawing twice removes it.
    for (int x = r.left; x < r.right; ++x)
        if (((x - r.left) & 1) == 0)
        {
            p.Pixel(x, r.top, 0xFFFFFF);
            if (r.bottom - 1 > r.top)
                p.Pixel(x, r.bottom - 1, 0xFFFFFF);
        }
    for (int y = r.top + 1; y < r.bottom - 1; ++y)
        if (((y - r.top) & 1) == 0)
        {
            p.Pixel(r.left, y, 0xFFFFFF);
            if (r.right - 1 > r.left)
                p.Pixel(r.right - 1, y, 0xFFFFFF);
        }
    MarkDirty(c.t);
    return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    Ctx c;
    if (!c.Begin(hdc) || !c.CanDraw())
        return CLR_INVALID;
    Painter p(c.t, c.clip, R2_COPYPEN);
    const int dx = x + OffX(c.dc), dy = y + OffY(c.dc);
    const RECT b = p.Bounds();
    // A point outside the clip's bounding box fails before anything is painted.
    if (dx < b.left || dx >= b.right || dy < b.top || dy >= b.bottom)
        return CLR_INVALID;
    p.Pixel(dx, dy, color);
    MarkDirty(c.t);
    // The alpha byte is stripped from the returned colour.
    return color & 0xFFFFFF;
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color)
{
    return SetPixel(hdc, x, y, color) != CLR_INVALID;
}

// A pixel is read only when it lies inside one of the clip rectangles; a point outside them, or a
// DC that cannot draw, gives CLR_INVALID.
COLORREF GetPixel(HDC hdc, int x, int y)
{
    Ctx c;
    if (!c.Begin(hdc) || !c.CanDraw())
        return CLR_INVALID;
    const int dx = x + OffX(c.dc), dy = y + OffY(c.dc);
    for (const RECT& r : c.clip)
        if (dx >= r.left && dx < r.right && dy >= r.top && dy < r.bottom)
        {
            const uint32_t* row =
                reinterpret_cast<const uint32_t*>(c.t.data + size_t(dy + c.t.oy) * c.t.stride);
            return FromPixel(row[dx + c.t.ox]);
        }
    return CLR_INVALID;
}

// Only the two rectangle modes are handled, and mesh is read as GRADIENT_RECT entries. Entries
// naming a vertex beyond nv are skipped. Each vertex pair is put in order and moved by the DC
// offset. The horizontal mode paints pixel by pixel, and the vertical mode paints one span per
// row.
BOOL GradientFill(HDC hdc, TRIVERTEX* v, ULONG nv, void* mesh, ULONG nm, ULONG mode)
{
    Ctx c;
    if (!c.Begin(hdc) || !v || !mesh || (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V))
        return FALSE;
    if (!c.CanDraw())
        return TRUE;
    Painter p(c.t, c.clip, R2_COPYPEN);
    const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
    for (ULONG k = 0; k < nm; ++k)
    {
        if (rects[k].UpperLeft >= nv || rects[k].LowerRight >= nv)
            continue;
        const TRIVERTEX& a = v[rects[k].UpperLeft];
        const TRIVERTEX& b = v[rects[k].LowerRight];
        const int l = std::min(a.x, b.x) + OffX(c.dc), r = std::max(a.x, b.x) + OffX(c.dc);
        const int t = std::min(a.y, b.y) + OffY(c.dc), bo = std::max(a.y, b.y) + OffY(c.dc);
        const bool horz = mode == GRADIENT_FILL_RECT_H;
        const int n = horz ? r - l : bo - t;
        auto color = [&](int i)
        {
            // Channels are 16-bit, and the blend at step i of n is shifted down to 8 bits. For
            // example, Red from 0 to 0xFF00 at i = 50 of n = 100 gives (65280 * 50 / 100) >> 8 =
            // 127.
            auto mix = [&](int ca, int cb) { return (ca + (cb - ca) * i / std::max(n, 1)) >> 8; };
            return RGB(mix(a.Red, b.Red), mix(a.Green, b.Green), mix(a.Blue, b.Blue));
        };
        for (int y = t; y < bo; ++y)
        {
            if (horz)
                for (int x = l; x < r; ++x)
                    p.Pixel(x, y, color(x - l));
            else
                p.Span(y, l, r, color(y - t));
        }
    }
    MarkDirty(c.t);
    return TRUE;
}
