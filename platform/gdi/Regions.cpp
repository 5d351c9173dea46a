// Regions: creation, combination and queries.

#include "platform/gdi/GdiInternal.h"

#include <cstdlib>
#include <utility>

using namespace gf::gdi;

namespace
{
// Takes ownership of r. The region that the new Region already holds is destroyed first so that it
// is not leaked, and Register gives the handle.
HRGN NewRegion(cairo_region_t* r)
{
    auto* rgn = new Region;
    cairo_region_destroy(rgn->rgn);
    rgn->rgn = r;
    return static_cast<HRGN>(Register(rgn));
}
// The corners are put in order; equal edges give an empty rectangle.
cairo_region_t* RectRegion(int l, int t, int r, int b)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    const cairo_rectangle_int_t rc{l, t, r - l, b - t};
    return cairo_region_create_rectangle(&rc);
}
} // namespace

HRGN CreateRectRgn(int l, int t, int r, int b)
{
    return NewRegion(RectRegion(l, t, r, b));
}
HRGN CreateRectRgnIndirect(LPCRECT rc)
{
    return rc ? CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom) : nullptr;
}
HRGN CreateEllipticRgn(int l, int t, int r, int b)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    // The centre is the box's midpoint and the radii are half its sides; for example, 0,0,10,6
    // gives centre (5, 3) and radii 5 and 3.
    return NewRegion(
        RegionFromSpans(EllipseSpans((l + r) / 2.0, (t + b) / 2.0, (r - l) / 2.0, (b - t) / 2.0)));
}
HRGN CreateEllipticRgnIndirect(LPCRECT rc)
{
    return rc ? CreateEllipticRgn(rc->left, rc->top, rc->right, rc->bottom) : nullptr;
}
HRGN CreateRoundRectRgn(int l, int t, int r, int b, int w, int h)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    // w and h are the corner ellipse's full sizes, so their absolute values are halved into radii,
    // and RoundRectSpans caps those radii to the box.
    return NewRegion(RegionFromSpans(RoundRectSpans(l, t, r, b, std::abs(w) / 2.0, std::abs(h) / 2.0)));
}
HRGN CreatePolygonRgn(const POINT* pts, int count, int mode)
{
    // A null array or fewer than two points gives an empty region, still with a valid handle.
    if (!pts || count < 2)
        return NewRegion(cairo_region_create());
    PathFigure f;
    for (int i = 0; i < count; ++i)
    {
        f.xy.push_back(pts[i].x);
        f.xy.push_back(pts[i].y);
    }
    f.closed = true;
    // The points form one closed figure, and mode is used as the fill rule: WINDING, or crossing
    // parity for any other value.
    return NewRegion(RegionFromSpans(FillPolygons({f}, mode, nullptr)));
}

// The result is built in a copy of a, so dest may be the same handle as a or b. dest is replaced
// only on success, so an unknown mode leaves it unchanged. RGN_COPY does not need b.
int CombineRgn(HRGN hdest, HRGN ha, HRGN hb, int mode)
{
    auto dest = AsRegion(hdest);
    auto a = AsRegion(ha);
    auto b = AsRegion(hb);
    if (!dest || !a || (mode != RGN_COPY && !b))
        return ERROR;
    cairo_region_t* r = cairo_region_copy(a->rgn);
    switch (mode)
    {
    case RGN_COPY:
        break;
    case RGN_AND:
        cairo_region_intersect(r, b->rgn);
        break;
    case RGN_OR:
        cairo_region_union(r, b->rgn);
        break;
    case RGN_XOR:
        cairo_region_xor(r, b->rgn);
        break;
    case RGN_DIFF:
        cairo_region_subtract(r, b->rgn);
        break;
    default:
        cairo_region_destroy(r);
        return ERROR;
    }
    cairo_region_destroy(dest->rgn);
    dest->rgn = r;
    return RegionType(r);
}

BOOL SetRectRgn(HRGN h, int l, int t, int r, int b)
{
    auto rgn = AsRegion(h);
    if (!rgn)
        return FALSE;
    cairo_region_destroy(rgn->rgn);
    rgn->rgn = RectRegion(l, t, r, b);
    return TRUE;
}

int OffsetRgn(HRGN h, int dx, int dy)
{
    auto rgn = AsRegion(h);
    if (!rgn)
        return ERROR;
    cairo_region_translate(rgn->rgn, dx, dy);
    return RegionType(rgn->rgn);
}

int GetRgnBox(HRGN h, LPRECT rect)
{
    auto rgn = AsRegion(h);
    if (!rgn || !rect)
        return ERROR;
    cairo_rectangle_int_t e;
    cairo_region_get_extents(rgn->rgn, &e);
    *rect = RECT{e.x, e.y, e.x + e.width, e.y + e.height};
    return RegionType(rgn->rgn);
}

BOOL PtInRegion(HRGN h, int x, int y)
{
    auto rgn = AsRegion(h);
    return rgn && cairo_region_contains_point(rgn->rgn, x, y);
}

BOOL RectInRegion(HRGN h, LPCRECT rect)
{
    auto rgn = AsRegion(h);
    if (!rgn || !rect)
        return FALSE;
    // The rectangle is put in order first; an empty one never counts as being in the region.
    CRect r(*rect);
    r.NormalizeRect();
    if (r.IsRectEmpty())
        return FALSE;
    const cairo_rectangle_int_t rc{r.left, r.top, r.Width(), r.Height()};
    // Partial overlap counts as TRUE, not only full containment.
    return cairo_region_contains_rectangle(rgn->rgn, &rc) != CAIRO_REGION_OVERLAP_OUT;
}

BOOL EqualRgn(HRGN ha, HRGN hb)
{
    auto a = AsRegion(ha);
    auto b = AsRegion(hb);
    return a && b && cairo_region_equal(a->rgn, b->rgn);
}
