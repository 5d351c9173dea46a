// Filled polygons.

#include "platform/gdi/ShapeRaster.h"

using namespace gf::gdi;

BOOL PolyPolygon(HDC hdc, const POINT* pts, const INT* counts, int polygons)
{
    // While recordings are active, the points and counts are copied; negative counts add nothing
    // to the total. They are offered to KeepCall with their bounding box, and if KeepCall takes
    // them, the lambda replays this call later and TRUE is returned at once.
    if (pts && counts && polygons > 0 && g_recordings.load(std::memory_order_relaxed))
    {
        std::vector<INT> n(counts, counts + polygons);
        size_t total = 0;
        for (INT k : n)
            total += size_t(std::max(k, 0));
        std::vector<POINT> kept(pts, pts + total);
        const RECT reach = PointBounds(pts, int(total));
        if (KeepCall(hdc, &reach,
                     [kept = std::move(kept), n = std::move(n)](HDC d)
                     { PolyPolygon(d, kept.data(), n.data(), int(n.size())); }))
            return TRUE;
    }
    Ctx c;
    if (!c.Begin(hdc) || !pts || !counts || polygons <= 0)
        return FALSE;
    DC* dc = c.dc;
    std::vector<PathFigure> figs;
    // at advances by each polygon's count, so the points are read back to back. Each figure gets
    // the DC offset added and is closed.
    for (int k = 0, at = 0; k < polygons; at += counts[k], ++k)
    {
        PathFigure f;
        for (int i = 0; i < counts[k]; ++i)
            AddPoint(f, pts[at + i].x + OffX(dc), pts[at + i].y + OffY(dc));
        f.closed = true;
        figs.push_back(std::move(f));
    }
    // Inside BeginPath/EndPath the figures join the path instead of being drawn.
    if (dc->inPath)
    {
        dc->path.insert(dc->path.end(), figs.begin(), figs.end());
        return TRUE;
    }
    if (!c.CanDraw())
        return TRUE;
    Shape s;
    Painter p(c.t, c.clip, dc->st.rop2);
    const RECT lim = Inflate(p.Bounds(), 1);
    // The fill is limited to the painter's bounds plus one pixel, and the same figures are stroked
    // as a polygon outline on top.
    s.noPenFill = FillPolygons(figs, dc->st.polyFillMode, &lim);
    s.outline = figs;
    s.polygonPen = true;
    DrawShape(c, s);
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* pts, int count)
{
    // Fewer than two points are refused; a single count is passed on as a one-polygon array.
    if (count < 2)
        return FALSE;
    const INT n = count;
    return PolyPolygon(hdc, pts, &n, 1);
}
