// Regions drawn: filled, painted, inverted and framed.

#include "platform/gdi/ShapeRaster.h"

using namespace gf::gdi;

namespace
{
// The region's rectangles are in logical coordinates and are moved by the DC offset. Each row is
// then painted as a span with the given raster operation, in the brush colour when useBrush is
// set. A null brush succeeds without painting.
BOOL PaintRegion(HDC hdc, HRGN hrgn, COLORREF color, int rop, bool useBrush, const Brush* brush)
{
    Ctx c;
    auto rgn = AsRegion(hrgn);
    if (!c.Begin(hdc) || !rgn)
        return FALSE;
    if (!c.CanDraw() || (useBrush && IsNullBrush(brush)))
        return TRUE;
    Painter p(c.t, c.clip, rop);
    const int n = cairo_region_num_rectangles(rgn->rgn);
    for (int i = 0; i < n; ++i)
    {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(rgn->rgn, i, &r);
        for (int y = r.y; y < r.y + r.height; ++y)
            p.Span(y + OffY(c.dc), r.x + OffX(c.dc), r.x + r.width + OffX(c.dc),
                   useBrush ? brush->color : color);
    }
    MarkDirty(c.t);
    return TRUE;
}
} // namespace

BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush)
{
    auto b = AsBrush(brush);
    return b ? PaintRegion(hdc, rgn, 0, R2_COPYPEN, true, b) : FALSE;
}

BOOL PaintRgn(HDC hdc, HRGN rgn)
{
    auto dc = AsDC(hdc);
    // PaintRgn paints with the DC's own raster operation and brush, while FillRgn always copies.
    return dc ? PaintRegion(hdc, rgn, 0, dc->st.rop2, true, dc->st.brush) : FALSE;
}

BOOL InvertRgn(HDC hdc, HRGN rgn)
{
    return PaintRegion(hdc, rgn, 0, R2_NOT, false, nullptr);
}

BOOL FrameRgn(HDC hdc, HRGN hrgn, HBRUSH brush, int w, int h)
{
    auto rgn = AsRegion(hrgn);
    if (!rgn || w < 0 || h < 0)
        return FALSE;
    // The frame is the region minus the region shrunk by w and h.
    cairo_region_t* inner = cairo_region_copy(rgn->rgn);
    // A pixel stays in the inner region only when the pixels w to its left and right and h above
    // and below it are also in the region. For example, the rectangle 0..10 with w = 2 keeps 2..8
    // and frames 0..2 and 8..10; w = h = 0 leaves an empty frame.
    const int dxs[] = {-w, w, 0, 0}, dys[] = {0, 0, -h, h};
    for (int k = 0; k < 4; ++k)
    {
        cairo_region_t* shifted = cairo_region_copy(rgn->rgn);
        cairo_region_translate(shifted, dxs[k], dys[k]);
        cairo_region_intersect(inner, shifted);
        cairo_region_destroy(shifted);
    }
    // A temporary region handle lets FillRgn do the painting; it is deleted once the fill is done.
    HRGN frame = CreateRectRgn(0, 0, 0, 0);
    auto f = AsRegion(frame);
    // The empty region that CreateRectRgn made is replaced by a copy of the source.
    cairo_region_destroy(f->rgn);
    f->rgn = cairo_region_copy(rgn->rgn);
    cairo_region_subtract(f->rgn, inner);
    cairo_region_destroy(inner);
    const BOOL ok = FillRgn(hdc, frame, brush);
    DeleteObject(frame);
    return ok;
}
