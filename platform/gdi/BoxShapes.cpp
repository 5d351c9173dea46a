// Shapes in a bounding box: Rectangle, RoundRect, Ellipse, Arc and Pie.

#include "platform/gdi/ShapeRaster.h"

using namespace gf::gdi;

namespace
{
// Rectangle, RoundRect and Ellipse: the box is put in order and moved to device space;
// in a path its outline is recorded, otherwise fill(s, l, t, r, b, limit) lays the
// shape's outer and pen-less spans and the shape is drawn.
template <typename Outline, typename Fill>
BOOL BoxShape(HDC hdc, int l, int t, int r, int b, Outline outline, Fill fill)
{
    Ctx c;
    if (!c.Begin(hdc))
        return FALSE;
    // NormRect runs before the offset and before both callbacks, so the outline and fill callbacks
    // always get the box in its normalised order.
    NormRect(l, t, r, b);
    l += OffX(c.dc), r += OffX(c.dc), t += OffY(c.dc), b += OffY(c.dc);
    if (c.dc->inPath)
    {
        // Inside a path only the outline figure is stored, nothing is rasterised, and the call
        // still reports success.
        c.dc->path.push_back(outline(l, t, r, b));
        return TRUE;
    }
    // When nothing can be drawn the call counts as done and returns TRUE, not FALSE.
    if (!c.CanDraw())
        return TRUE;
    const RECT lim = c.Limit();
    Shape s;
    fill(s, l, t, r, b, lim);
    s.outline.push_back(outline(l, t, r, b));
    DrawShape(c, s);
    return TRUE;
}
} // namespace

BOOL Rectangle(HDC hdc, int l, int t, int r, int b)
{
    const RECT box{l, t, r, b};
    // When KeepCall returns true the raster path below is skipped. The lambda copies every
    // argument, so it stays valid after this call returns.
    if (KeepCall(hdc, &box, [=](HDC d) { Rectangle(d, l, t, r, b); }))
        return TRUE;
    return BoxShape(hdc, l, t, r, b, RectOutline,
                    [](Shape& s, int l, int t, int r, int b, const RECT& lim)
                    {
                        // Rows are clipped to the limit's vertical range. The pen-less fill covers
                        // one row and one column fewer: for box 0,0,4,3 with a wide limit, outer
                        // gets rows 0 to 2 and noPenFill gets rows 0 and 1, each ending at 3
                        // instead of 4.
                        for (int y = std::max(t, int(lim.top)); y < std::min(b, int(lim.bottom)); ++y)
                            s.outer.Add(y, l, r);
                        for (int y = std::max(t, int(lim.top)); y < std::min(b - 1, int(lim.bottom)); ++y)
                            s.noPenFill.Add(y, l, r - 1);
                    });
}

BOOL RoundRect(HDC hdc, int l, int t, int r, int b, int w, int h)
{
    const RECT box{l, t, r, b};
    if (KeepCall(hdc, &box, [=](HDC d) { RoundRect(d, l, t, r, b, w, h); }))
        return TRUE;
    // w and h give the full corner ellipse size, and their sign is ignored: w = -7 gives rx = 3.5.
    const double rx = std::abs(w) / 2.0, ry = std::abs(h) / 2.0;
    // The callbacks capture rx and ry by reference, which works because BoxShape calls them before
    // this function returns.
    return BoxShape(
        hdc, l, t, r, b, [&](int l, int t, int r, int b) { return RoundRectOutline(l, t, r, b, rx, ry); },
        [&](Shape& s, int l, int t, int r, int b, const RECT& lim)
        {
            s.outer = RoundRectSpans(l, t, r, b, rx, ry, &lim);
            s.noPenFill = RoundRectSpans(l, t, r - 1, b - 1, rx, ry, &lim);
        });
}

BOOL Ellipse(HDC hdc, int l, int t, int r, int b)
{
    const RECT box{l, t, r, b};
    if (KeepCall(hdc, &box, [=](HDC d) { Ellipse(d, l, t, r, b); }))
        return TRUE;
    return BoxShape(hdc, l, t, r, b, EllipseOutline,
                    [](Shape& s, int l, int t, int r, int b, const RECT& lim)
                    {
                        // For l = 0 and r = 10, outer uses centre 5 and radius 5, and noPenFill
                        // uses 4.5 and 4.5, the same box shrunk by one on the right and bottom.
                        s.outer =
                            EllipseSpans((l + r) / 2.0, (t + b) / 2.0, (r - l) / 2.0, (b - t) / 2.0, &lim);
                        s.noPenFill = EllipseSpans((l + r - 1) / 2.0, (t + b - 1) / 2.0, (r - l - 1) / 2.0,
                                                   (b - t - 1) / 2.0, &lim);
                    });
}

BOOL Arc(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    Ctx c;
    if (!c.Begin(hdc))
        return FALSE;
    NormRect(l, t, r, b);
    double a0, sweep;
    ArcAngles(l, t, r, b, xs, ys, xe, ye, a0, sweep);
    std::vector<PathFigure> figs(1);
    // The arc follows the shrunk ellipse that Ellipse uses for its pen-less fill.
    ArcPoints(figs[0], (l + r - 1) / 2.0, (t + b - 1) / 2.0, (r - l - 1) / 2.0, (b - t - 1) / 2.0, a0, sweep);
    // Unlike BoxShape, the device offset is applied to the generated points rather than to the
    // box.
    Offset(figs, OffX(c.dc), OffY(c.dc));
    if (c.dc->inPath)
    {
        c.dc->path.push_back(figs[0]);
        return TRUE;
    }
    // An arc is only stroked, and there is no CanDraw check before drawing.
    DrawLines(c, figs);
    return TRUE;
}

BOOL Pie(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    Ctx c;
    if (!c.Begin(hdc))
        return FALSE;
    NormRect(l, t, r, b);
    double a0, sweep;
    ArcAngles(l, t, r, b, xs, ys, xe, ye, a0, sweep);
    std::vector<PathFigure> figs(1);
    const double cx = (l + r - 1) / 2.0, cy = (t + b - 1) / 2.0;
    ArcPoints(figs[0], cx, cy, (r - l - 1) / 2.0, (b - t - 1) / 2.0, a0, sweep);
    // Ending at the centre and closing the figure turns the arc into a wedge.
    AddPoint(figs[0], cx, cy);
    figs[0].closed = true;
    Offset(figs, OffX(c.dc), OffY(c.dc));
    if (c.dc->inPath)
    {
        c.dc->path.push_back(figs[0]);
        return TRUE;
    }
    Shape s;
    std::vector<PathFigure> fill = figs;
    Offset(fill, 0, 0);
    // Only the fill copy is shifted by half a unit on both axes, and the outline keeps the
    // unshifted points.
    for (PathFigure& f : fill)
        for (double& v : f.xy)
            v += 0.5;
    s.noPenFill = FillPolygons(fill, ALTERNATE, nullptr);
    // The outer spans are the same as the pen-less fill, with no separate band for the pen.
    s.outer = s.noPenFill;
    s.outline = figs;
    s.polygonPen = true;
    DrawShape(c, s);
    return TRUE;
}
