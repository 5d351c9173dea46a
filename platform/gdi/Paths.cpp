// Paths: recording figures, then filling, stroking or clipping with them.

#include "platform/gdi/ShapeRaster.h"

using namespace gf::gdi;

// Any earlier figures are discarded, even a finished path that was never used. From here on,
// drawing calls such as PolyPolygon append their figures to dc->path and do not paint, for as long
// as inPath is set.
BOOL BeginPath(HDC hdc)
{
    auto dc = AsDC(hdc);
    if (!dc)
        return FALSE;
    dc->path.clear();
    dc->inPath = true;
    dc->pathDone = false;
    return TRUE;
}

// Only the state flags change; the recorded figures stay in dc->path until FillPath, StrokePath,
// StrokeAndFillPath or PathToRegion takes them.
BOOL EndPath(HDC hdc)
{
    auto dc = AsDC(hdc);
    if (!dc || !dc->inPath)
        return FALSE;
    dc->inPath = false;
    dc->pathDone = true;
    return TRUE;
}

BOOL AbortPath(HDC hdc)
{
    auto dc = AsDC(hdc);
    if (!dc)
        return FALSE;
    dc->path.clear();
    dc->inPath = false;
    dc->pathDone = false;
    return TRUE;
}

BOOL CloseFigure(HDC hdc)
{
    auto dc = AsDC(hdc);
    // Only the last recorded figure is marked closed, so the call fails while recording has not
    // started or no figure exists yet.
    if (!dc || !dc->inPath || dc->path.empty())
        return FALSE;
    dc->path.back().closed = true;
    return TRUE;
}

namespace
{
// A finished path is required. Its figures are moved out and pathDone is cleared before the
// CanDraw check, so the path is used up even when nothing can be painted (TRUE is still returned).
BOOL UsePath(HDC hdc, bool fill, bool stroke)
{
    Ctx c;
    if (!c.Begin(hdc) || !c.dc->pathDone)
        return FALSE;
    std::vector<PathFigure> figs;
    figs.swap(c.dc->path);
    c.dc->pathDone = false;
    if (!c.CanDraw())
        return TRUE;
    if (fill)
    {
        Painter p(c.t, c.clip, c.dc->st.rop2);
        // Filling is limited to the painter's bounds grown by one pixel on each side; parts of
        // figures outside that are not rasterised.
        const RECT lim = Inflate(p.Bounds(), 1);
        Shape s;
        s.noPenFill = FillPolygons(figs, c.dc->st.polyFillMode, &lim);
        if (!stroke)
        {
            // Fill only: the brush alone.
            Pen* saved = c.dc->st.pen;
            // The stock null pen is put in place only for this DrawShape, so the brush paints with
            // no outline; the DC's own pen is restored straight after.
            c.dc->st.pen = static_cast<Pen*>(Stock(NULL_PEN));
            DrawShape(c, s);
            c.dc->st.pen = saved;
            return TRUE;
        }
        // When stroking too, the same figures become the outline, drawn with the current pen as a
        // polygon edge.
        s.outline = figs;
        s.polygonPen = true;
        DrawShape(c, s);
        return TRUE;
    }
    if (stroke)
        DrawLines(c, figs);
    return TRUE;
}
} // namespace

BOOL FillPath(HDC hdc)
{
    return UsePath(hdc, true, false);
}
BOOL StrokePath(HDC hdc)
{
    return UsePath(hdc, false, true);
}
BOOL StrokeAndFillPath(HDC hdc)
{
    return UsePath(hdc, true, true);
}

HRGN PathToRegion(HDC hdc)
{
    auto dc = AsDC(hdc);
    if (!dc || !dc->pathDone)
        return nullptr;
    // No limit rectangle is passed, so the whole path is rasterised whatever the clip is; the path
    // is then used up, as it is in UsePath.
    Spans s = FillPolygons(dc->path, dc->st.polyFillMode, nullptr);
    dc->path.clear();
    dc->pathDone = false;
    // An empty rectangle region supplies the handle, and its cairo region is swapped for the one
    // built from the spans.
    HRGN h = CreateRectRgn(0, 0, 0, 0);
    auto r = AsRegion(h);
    cairo_region_destroy(r->rgn);
    r->rgn = RegionFromSpans(s);
    // Regions are handed out in logical coordinates.
    cairo_region_translate(r->rgn, -OffX(dc), -OffY(dc));
    return h;
}

BOOL SelectClipPath(HDC hdc, int mode)
{
    auto dc = AsDC(hdc);
    if (!dc)
        return FALSE;
    HRGN rgn = PathToRegion(hdc);
    if (!rgn)
        return FALSE;
    // This undoes the -OffX/-OffY shift that PathToRegion applied, which puts the region back in
    // the coordinates the figures were recorded in. The temporary region is deleted once it has
    // been selected.
    OffsetRgn(rgn, OffX(dc), OffY(dc));
    const int r = ExtSelectClipRgn(hdc, rgn, mode);
    DeleteObject(rgn);
    return r != ERROR;
}
