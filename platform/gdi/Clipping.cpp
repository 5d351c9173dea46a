// Clip regions of device contexts and what is visible through them.

#include "platform/gdi/GdiInternal.h"

#include <algorithm>

namespace gf::gdi
{
// Classifies a region by how many rectangles cairo splits it into: none gives NULLREGION, one
// SIMPLEREGION, two or more (an L shape, say) COMPLEXREGION.
int RegionType(const cairo_region_t* r)
{
    const int n = cairo_region_num_rectangles(r);
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

namespace
{
// The visible region in device coordinates; the caller destroys it.
cairo_region_t* VisibleRegion(DC* dc)
{
    // Starts from everything the DC can draw on, then narrows it by the base clip and then by the
    // state's clip; either may be null, which narrows nothing.
    const cairo_rectangle_int_t b = DeviceBounds(dc);
    cairo_region_t* r = cairo_region_create_rectangle(&b);
    if (dc->baseClip)
        cairo_region_intersect(r, dc->baseClip);
    if (dc->st.clip)
        cairo_region_intersect(r, dc->st.clip);
    return r;
}

// Gives the state's clip, first setting it to the device bounds when none is set, so rectangle and
// region combinations always have a region to change; the DC keeps owning it.
cairo_region_t* ClipOrBounds(DC* dc)
{
    if (!dc->st.clip)
    {
        const cairo_rectangle_int_t b = DeviceBounds(dc);
        dc->st.clip = cairo_region_create_rectangle(&b);
    }
    return dc->st.clip;
}
} // namespace

std::vector<RECT> ClipRects(DC* dc, const Target& t)
{
    std::vector<RECT> out;
    if (!t.Valid())
        return out;
    // The target's whole extent in device coordinates: a 100 by 50 target with origin (10, 5)
    // gives left -10, top -5, right 90, bottom 45.
    const RECT bounds{-t.ox, -t.oy, t.width - t.ox, t.height - t.oy};
    if (!dc->baseClip && !dc->st.clip)
    {
        out.push_back(bounds);
        return out;
    }
    cairo_region_t* r = VisibleRegion(dc);
    const int n = cairo_region_num_rectangles(r);
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
    {
        cairo_rectangle_int_t c;
        cairo_region_get_rectangle(r, i, &c);
        // Cairo rectangles hold a size and RECT holds far edges: x 5, y 7, width 10, height 3
        // becomes {5, 7, 15, 10}.
        out.push_back(RECT{c.x, c.y, c.x + c.width, c.y + c.height});
    }
    cairo_region_destroy(r);
    return out;
}
} // namespace gf::gdi

using namespace gf::gdi;

// Reports the extents of the visible region in logical coordinates by taking the DC offsets back
// off, and returns its region type; an empty region reports an all-zero rectangle.
int GetClipBox(HDC hdc, LPRECT rect)
{
    auto dc = AsDC(hdc);
    if (!dc || !rect)
        return ERROR;
    cairo_region_t* r = VisibleRegion(dc);
    cairo_rectangle_int_t e;
    cairo_region_get_extents(r, &e);
    const int type = RegionType(r);
    cairo_region_destroy(r);
    if (type == NULLREGION)
        *rect = RECT{0, 0, 0, 0};
    else
        *rect = RECT{e.x - OffX(dc), e.y - OffY(dc), e.x + e.width - OffX(dc), e.y + e.height - OffY(dc)};
    return type;
}

int IntersectClipRect(HDC hdc, int l, int t, int r, int b)
{
    auto dc = AsDC(hdc);
    if (!dc)
        return ERROR;
    cairo_region_t* clip = ClipOrBounds(dc);
    // Logical edges move into device space; reversed edges clamp the size to 0, so l 10 and r 5
    // empties the clip and gives NULLREGION, the type of the clip alone, without the base clip.
    const cairo_rectangle_int_t rc{l + OffX(dc), t + OffY(dc), std::max(r - l, 0), std::max(b - t, 0)};
    cairo_region_intersect_rectangle(clip, &rc);
    return RegionType(clip);
}

int ExcludeClipRect(HDC hdc, int l, int t, int r, int b)
{
    auto dc = AsDC(hdc);
    if (!dc)
        return ERROR;
    cairo_region_t* clip = ClipOrBounds(dc);
    // An empty or reversed rectangle removes nothing, though the clip has still been set to the
    // bounds above.
    if (r > l && b > t)
    {
        const cairo_rectangle_int_t rc{l + OffX(dc), t + OffY(dc), r - l, b - t};
        cairo_region_subtract_rectangle(clip, &rc);
    }
    return RegionType(clip);
}

int SelectClipRgn(HDC hdc, HRGN rgn)
{
    return ExtSelectClipRgn(hdc, rgn, RGN_COPY);
}

int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode)
{
    auto dc = AsDC(hdc);
    if (!dc)
        return ERROR;
    auto rgn = AsRegion(hrgn);
    // RGN_COPY replaces the clip with a private copy, so the caller may change or delete its
    // region afterwards; a null region removes the clip.
    if (mode == RGN_COPY)
    {
        if (dc->st.clip)
            cairo_region_destroy(dc->st.clip);
        dc->st.clip = rgn ? cairo_region_copy(rgn->rgn) : nullptr;
    }
    else
    {
        if (!rgn)
            return ERROR;
        cairo_region_t* clip = ClipOrBounds(dc);
        switch (mode)
        {
        case RGN_AND:
            cairo_region_intersect(clip, rgn->rgn);
            break;
        case RGN_OR:
            cairo_region_union(clip, rgn->rgn);
            break;
        case RGN_XOR:
            cairo_region_xor(clip, rgn->rgn);
            break;
        case RGN_DIFF:
            cairo_region_subtract(clip, rgn->rgn);
            break;
        default:
            return ERROR;
        }
    }
    // Unlike the rectangle functions, the result describes the visible region, base clip and
    // bounds included.
    cairo_region_t* v = VisibleRegion(dc);
    const int type = RegionType(v);
    cairo_region_destroy(v);
    return type;
}

BOOL PtVisible(HDC hdc, int x, int y)
{
    auto dc = AsDC(hdc);
    if (!dc)
        return FALSE;
    cairo_region_t* v = VisibleRegion(dc);
    const BOOL in = cairo_region_contains_point(v, x + OffX(dc), y + OffY(dc)) ? TRUE : FALSE;
    cairo_region_destroy(v);
    return in;
}

BOOL RectVisible(HDC hdc, LPCRECT rect)
{
    auto dc = AsDC(hdc);
    if (!dc || !rect)
        return FALSE;
    cairo_region_t* v = VisibleRegion(dc);
    CRect r(*rect);
    // Normalizing lets reversed corners count, so {20, 10, 0, 0} is tested as {0, 0, 20, 10}.
    r.NormalizeRect();
    const cairo_rectangle_int_t rc{r.left + OffX(dc), r.top + OffY(dc), r.Width(), r.Height()};
    // An empty rectangle is never visible; otherwise any overlap, full or partial, makes it
    // visible.
    const BOOL in = !r.IsRectEmpty() && cairo_region_contains_rectangle(v, &rc) != CAIRO_REGION_OVERLAP_OUT;
    cairo_region_destroy(v);
    return in;
}
