// Span painting with raster operations, and scan conversion of polygons,
// ellipses and rounded rectangles at pixel centres.

#include "platform/gdi/GdiInternal.h"

#include <algorithm>
#include <cmath>

namespace gf::gdi
{

// m_bounds becomes the box around every clip rectangle, so Span can reject a whole row before
// searching the list; with an empty clip list it is not computed here, which is why Span tests for
// an empty clip before it reads m_bounds.
Painter::Painter(const Target& t, const std::vector<RECT>& clip, int rop2) : m_t(t), m_clip(clip), m_rop(rop2)
{
    if (!clip.empty())
    {
        m_bounds = clip.front();
        for (const RECT& r : clip)
        {
            m_bounds.left = std::min(m_bounds.left, r.left);
            m_bounds.top = std::min(m_bounds.top, r.top);
            m_bounds.right = std::max(m_bounds.right, r.right);
            m_bounds.bottom = std::max(m_bounds.bottom, r.bottom);
        }
    }
}

// Applies the raster operation to n pixels, using only the low 24 bits of the pen and the
// destination and making every written pixel opaque; an unknown operation leaves the pixels as
// they are. For example, R2_XORPEN with pen 0x00FF00 on 0xFF123456 gives 0xFF12CB56.
void Painter::Fill(uint32_t* p, int n, uint32_t c)
{
    const uint32_t rgb = c & 0xFFFFFF;
    // Each operation sees the destination without its alpha byte; its result is cut back to 24
    // bits and made opaque, so operations such as R2_NOT cannot leave stray bits in the alpha
    // byte.
    auto apply = [&](auto op)
    {
        for (int i = 0; i < n; ++i)
            p[i] = 0xFF000000u | (op(p[i] & 0xFFFFFF) & 0xFFFFFF);
    };
    switch (m_rop)
    {
    case R2_COPYPEN:
        std::fill(p, p + n, c | 0xFF000000u);
        break;
    case R2_BLACK:
        std::fill(p, p + n, 0xFF000000u);
        break;
    case R2_WHITE:
        std::fill(p, p + n, 0xFFFFFFFFu);
        break;
    case R2_NOP:
        break;
    case R2_NOTCOPYPEN:
        // Like the three fills above it, this does not depend on the destination, so it writes
        // directly and skips the per-pixel lambda.
        std::fill(p, p + n, 0xFF000000u | (~rgb & 0xFFFFFF));
        break;
    case R2_NOTMERGEPEN:
        apply([&](uint32_t d) { return ~(d | rgb); });
        break;
    case R2_MASKNOTPEN:
        apply([&](uint32_t d) { return d & ~rgb; });
        break;
    case R2_MASKPENNOT:
        apply([&](uint32_t d) { return rgb & ~d; });
        break;
    case R2_NOT:
        apply([&](uint32_t d) { return ~d; });
        break;
    case R2_XORPEN:
        apply([&](uint32_t d) { return d ^ rgb; });
        break;
    case R2_NOTMASKPEN:
        apply([&](uint32_t d) { return ~(d & rgb); });
        break;
    case R2_MASKPEN:
        apply([&](uint32_t d) { return d & rgb; });
        break;
    case R2_NOTXORPEN:
        apply([&](uint32_t d) { return ~(d ^ rgb); });
        break;
    case R2_MERGENOTPEN:
        apply([&](uint32_t d) { return d | ~rgb; });
        break;
    case R2_MERGEPENNOT:
        apply([&](uint32_t d) { return rgb | ~d; });
        break;
    case R2_MERGEPEN:
        apply([&](uint32_t d) { return d | rgb; });
        break;
    default:
        break;
    }
}

// Paints device columns [x0, x1) of row y through every clip rectangle that covers the row.
// partition_point finds the first rectangle whose bottom lies below y, and the loop stops at the
// first one that starts below y. For example, with clip {0,0,100,10} and {0,10,50,20}, a span from
// 40 to 80 on row 12 skips the first rectangle and is cut to 40..50.
void Painter::Span(int y, int x0, int x1, COLORREF color)
{
    if (x1 <= x0 || m_clip.empty() || y < m_bounds.top || y >= m_bounds.bottom)
        return;
    const uint32_t c = ToPixel(color);
    // Clip rectangles come in bands: bottoms never decrease.
    auto it =
        std::partition_point(m_clip.begin(), m_clip.end(), [y](const RECT& r) { return r.bottom <= y; });
    for (; it != m_clip.end() && it->top <= y; ++it)
    {
        if (y >= it->bottom)
            continue;
        const int a = std::max(x0, int(it->left));
        const int b = std::min(x1, int(it->right));
        if (a >= b)
            continue;
        // The target's ox and oy turn device coordinates into positions in the pixel buffer.
        uint32_t* row = reinterpret_cast<uint32_t*>(m_t.data + size_t(y + m_t.oy) * m_t.stride);
        Fill(row + a + m_t.ox, b - a, c);
    }
}

// Rows are stored from top downwards: a row above top prepends empty rows and moves top, and a row
// below the end pads with empty rows. For example, with top 5, Add(3, ...) inserts two rows and
// sets top to 3. Runs are appended in call order, with no sorting or merging. Empty runs are
// dropped before they can create a row.
void Spans::Add(int y, int x0, int x1)
{
    if (x1 <= x0)
        return;
    // The first run sets the origin row.
    if (rows.empty())
        top = y;
    if (y < top)
    {
        rows.insert(rows.begin(), size_t(top - y), {});
        top = y;
    }
    if (size_t(y - top) >= rows.size())
        rows.resize(size_t(y - top) + 1);
    rows[size_t(y - top)].emplace_back(x0, x1);
}

// Runs are half-open, so x equal to a run's end lies outside it.
bool Spans::Contains(int x, int y) const
{
    if (y < top || size_t(y - top) >= rows.size())
        return false;
    for (const auto& s : rows[size_t(y - top)])
        if (x >= s.first && x < s.second)
            return true;
    return false;
}

namespace
{
// The ends are stored top first (y0 < y1); dir keeps the original direction, +1 when the edge ran
// downwards, for the winding count.
struct Edge
{
    double x0, y0, x1, y1;
    int dir;
    int rowFirst, rowEnd; // rows whose centre lies in [ymin, ymax)
};
} // namespace

// Scan-converts the figures at pixel centres: row y is hit where y + 0.5 crosses an edge, and
// every figure is closed back to its first point. Horizontal edges are dropped because they cross
// no row centre. rowFirst is the first row whose centre is at or below the upper end. For example,
// ay = 2.3 and by = 5.5 give rows 2 to 4, because the centre of row 5 is not below 5.5. limit,
// when given, cuts both the rows and the columns.
Spans FillPolygons(const std::vector<PathFigure>& figures, int fillMode, const RECT* limit)
{
    Spans out;
    std::vector<Edge> edges;
    for (const PathFigure& f : figures)
    {
        const size_t n = f.xy.size() / 2;
        // A figure with fewer than two points has no edges.
        if (n < 2)
            continue;
        for (size_t i = 0; i < n; ++i)
        {
            const size_t j = (i + 1) % n;
            double ax = f.xy[2 * i], ay = f.xy[2 * i + 1], bx = f.xy[2 * j], by = f.xy[2 * j + 1];
            if (ay == by)
                continue;
            Edge e;
            e.dir = by > ay ? 1 : -1;
            if (ay > by)
            {
                std::swap(ax, bx);
                std::swap(ay, by);
            }
            e.x0 = ax;
            e.y0 = ay;
            e.x1 = bx;
            e.y1 = by;
            e.rowFirst = int(std::ceil(ay - 0.5));
            e.rowEnd = int(std::ceil(by - 0.5));
            if (limit)
            {
                e.rowFirst = std::max(e.rowFirst, int(limit->top));
                e.rowEnd = std::min(e.rowEnd, int(limit->bottom));
            }
            if (e.rowEnd > e.rowFirst)
                edges.push_back(e);
        }
    }
    if (edges.empty())
        return out;
    // Sorting by first row lets `next` add edges to the active list in order as the scan goes
    // down.
    std::sort(edges.begin(), edges.end(),
              [](const Edge& a, const Edge& b) { return a.rowFirst < b.rowFirst; });
    int rowFirst = edges.front().rowFirst, rowEnd = rowFirst;
    for (const Edge& e : edges)
        rowEnd = std::max(rowEnd, e.rowEnd);
    std::vector<const Edge*> active;
    std::vector<std::pair<double, int>> xs;
    size_t next = 0;
    for (int y = rowFirst; y < rowEnd; ++y)
    {
        while (next < edges.size() && edges[next].rowFirst <= y)
            active.push_back(&edges[next++]);
        // An edge leaves the active list once its last row is past.
        active.erase(
            std::remove_if(active.begin(), active.end(), [y](const Edge* e) { return e->rowEnd <= y; }),
            active.end());
        if (active.empty())
            continue;
        const double yc = y + 0.5;
        xs.clear();
        for (const Edge* e : active)
            if (e->rowFirst <= y)
                xs.emplace_back(e->x0 + (yc - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0), e->dir);
        std::sort(xs.begin(), xs.end());
        int winding = 0;
        // The sorted crossings bound runs between neighbours. WINDING adds each edge's direction,
        // and any other mode counts crossings and fills the odd ones. A run covers the pixels
        // whose centres lie in [xi, xi+1): crossings at 1.2 and 4.7 give columns 1 to 4.
        for (size_t i = 0; i + 1 < xs.size(); ++i)
        {
            winding += fillMode == WINDING ? xs[i].second : 1;
            const bool inside = fillMode == WINDING ? winding != 0 : (winding & 1) != 0;
            if (!inside)
                continue;
            int x0 = int(std::ceil(xs[i].first - 0.5));
            int x1 = int(std::ceil(xs[i + 1].first - 0.5));
            if (limit)
            {
                x0 = std::max(x0, int(limit->left));
                x1 = std::min(x1, int(limit->right));
            }
            // Neighbouring runs of the winding rule join up.
            auto& row = out.rows;
            if (x1 > x0)
            {
                // The last run of this row is extended when the new one touches or overlaps it, so
                // the row keeps one run where two inside stretches meet.
                if (!row.empty() && y == out.top + int(row.size()) - 1 && !row.back().empty() &&
                    row.back().back().second >= x0)
                    row.back().back().second = std::max(row.back().back().second, x1);
                else
                    out.Add(y, x0, x1);
            }
        }
    }
    return out;
}

// Each row whose centre lies inside the ellipse gets one run of the pixels whose centres lie
// within its half-width. For example, with centre (5, 5) and radii 5, row 0 has dy = -0.9 and half
// = 2.18, giving columns 3 to 6. limit cuts only the rows. A zero or negative radius gives no
// spans.
Spans EllipseSpans(double cx, double cy, double rx, double ry, const RECT* limit)
{
    Spans out;
    if (rx <= 0 || ry <= 0)
        return out;
    double top = std::floor(cy - ry - 0.5), bottom = std::ceil(cy + ry + 0.5);
    if (limit)
    {
        top = std::max(top, double(limit->top));
        // bottom is an inclusive row here, while limit->bottom is exclusive.
        bottom = std::min(bottom, double(limit->bottom) - 1);
    }
    if (bottom < top)
        return out;
    const int y0 = int(top);
    const int y1 = int(bottom);
    for (int y = y0; y <= y1; ++y)
    {
        const double dy = (y + 0.5 - cy) / ry;
        if (std::fabs(dy) > 1.0)
            continue;
        const double half = rx * std::sqrt(1.0 - dy * dy);
        const int a = int(std::ceil(cx - half - 0.5));
        const int b = int(std::floor(cx + half - 0.5)) + 1;
        out.Add(y, a, b);
    }
    return out;
}

// Radii are capped at half the width and height. Rows in a corner band are inset by the corner
// ellipse at the row centre, and other rows run the full width. With no radius, the run is exactly
// l to r: ceil(l - 0.5) is l and floor(r - 0.5) + 1 is r. limit cuts only the rows.
Spans RoundRectSpans(int l, int t, int r, int b, double rx, double ry, const RECT* limit)
{
    Spans out;
    if (r <= l || b <= t)
        return out;
    rx = std::min(rx, (r - l) / 2.0);
    ry = std::min(ry, (b - t) / 2.0);
    const int y0 = limit ? std::max(t, int(limit->top)) : t;
    const int y1 = limit ? std::min(b, int(limit->bottom)) : b;
    for (int y = y0; y < y1; ++y)
    {
        const double yc = y + 0.5;
        double inset = 0;
        if (ry > 0 && rx > 0)
        {
            double dy = 0;
            if (yc < t + ry)
                dy = t + ry - yc;
            else if (yc > b - ry)
                dy = yc - (b - ry);
            if (dy > ry)
                continue;
            if (dy > 0)
                inset = rx - rx * std::sqrt(1.0 - (dy / ry) * (dy / ry));
        }
        const int a = int(std::ceil(l + inset - 0.5));
        const int e = int(std::floor(r - inset - 0.5)) + 1;
        out.Add(y, a, e);
    }
    return out;
}

// Each run becomes a rectangle one pixel high, and Cairo joins them into a region; spans with no
// runs give an empty region.
cairo_region_t* RegionFromSpans(const Spans& s)
{
    std::vector<cairo_rectangle_int_t> rects;
    for (size_t i = 0; i < s.rows.size(); ++i)
        for (const auto& sp : s.rows[i])
            rects.push_back({sp.first, s.top + int(i), sp.second - sp.first, 1});
    return cairo_region_create_rectangles(rects.data(), int(rects.size()));
}

} // namespace gf::gdi
