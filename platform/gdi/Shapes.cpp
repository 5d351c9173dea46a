// Lines, shapes, paths, rectangle fills and pixels.
//
// Conventions: a filled shape covers the pixels whose centres lie inside it; an
// outline drawn with a 1-pixel pen covers the outermost pixels of the shape
// (Rectangle (0, 0, 4, 4) with a pen covers columns 0 to 3, without a pen its fill
// covers columns 0 to 2); lines leave out their last point. Wider and styled pens
// are stroked along the centres of the outline pixels.

#include "platform/gdi/GdiInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gf::gdi
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

struct Ctx : DrawContext
{
    // Rows and columns that can matter to a shape: the visible area and a margin for
    // the outline test at its edge.
    RECT Limit() const
    {
        // With no clip rectangles the limit is the empty rectangle at the origin, so nothing can
        // be laid out or painted.
        if (clip.empty())
            return RECT{0, 0, 0, 0};
        // The union starts from the first clip rectangle rather than from an empty one, so it
        // never takes in a stray (0, 0) corner.
        RECT b = clip.front();
        for (const RECT& r : clip)
            b = RECT{std::min(b.left, r.left), std::min(b.top, r.top), std::max(b.right, r.right),
                     std::max(b.bottom, r.bottom)};
        // For example, clip rectangles {10, 10, 20, 20} and {30, 5, 40, 15} give the bounding box
        // {10, 5, 40, 20}, and then {8, 3, 42, 22} after the margin.
        return RECT{b.left - 2, b.top - 2, b.right + 2, b.bottom + 2};
    }
};

// Dash lengths of 1-pixel styled pens, in pixels.
struct Pattern
{
    // Points into one of the static tables below, or stays null for any other style; a null table
    // makes Next report every pixel as drawn.
    const int* seg = nullptr;
    // Number of entries in `seg`, always even, so even entries are dashes and odd entries gaps.
    int n = 0;
    // Entry of `seg` the pattern is in; an even index means the pixel is drawn.
    int idx = 0;
    // Pixels still to go in the current entry before the pattern moves to the next one.
    int left = 0;
    explicit Pattern(int style)
    {
        // The tables are static so `seg` stays valid after the constructor returns. The dash
        // pattern repeats every 24 pixels.
        static const int dash[] = {18, 6};
        static const int dot[] = {3, 3};
        static const int dashDot[] = {9, 6, 3, 6};
        static const int dashDotDot[] = {9, 3, 3, 3, 3, 3};
        switch (style)
        {
        case PS_DASH:
            seg = dash, n = 2;
            break;
        case PS_DOT:
            seg = dot, n = 2;
            break;
        case PS_DASHDOT:
            seg = dashDot, n = 4;
            break;
        case PS_DASHDOTDOT:
            seg = dashDotDot, n = 6;
            break;
        default:
            break;
        }
        // Starting with the whole first dash means the first pixel of a styled line is drawn.
        if (seg)
            left = seg[0];
    }
    // Advances by n pixels.
    void Skip(int64_t steps)
    {
        if (!seg || steps <= 0)
            return;
        // The period is the sum of all entries, for example 9+6+3+6 = 24 for dash-dot.
        int period = 0;
        for (int i = 0; i < n; ++i)
            period += seg[i];
        // After one full period the pattern is back in the same state, so only the remainder is
        // walked: Skip(100) on a dashed pen calls Next 100 % 24 = 4 times.
        for (int64_t i = steps % period; i > 0; --i)
            Next();
    }
    // Whether the next pixel is drawn (true) or a gap; advances.
    bool Next()
    {
        if (!seg)
            return true;
        // The state is read before it advances, so the call that uses up the last pixel of an
        // entry still reports that entry.
        const bool on = (idx & 1) == 0;
        // For the dot pattern, calls 1 to 3 return true, calls 4 to 6 return false, and then the
        // cycle starts again.
        if (--left <= 0)
        {
            // After the last gap the index wraps to entry 0.
            idx = (idx + 1) % n;
            left = seg[idx];
        }
        return on;
    }
};

// Bresenham from (x0, y0) towards (x1, y1); the end point is not plotted. Only the
// steps that can land inside `lim` are walked (the pattern still advances over the
// others), so lines far longer than the surface cost what their visible part costs.
// plot(x, y, on): `on` is false in the gaps of a styled pen.
template <typename Plot>
void LinePixels(int x0, int y0, int x1, int y1, const RECT& lim, Pattern& pat, Plot plot)
{
    // The differences are taken in 64 bits, so endpoints anywhere in the int range cannot
    // overflow.
    const int64_t dx = std::abs(int64_t(x1) - x0), dy = std::abs(int64_t(y1) - y0);
    // When the endpoints share an axis the step on that axis is -1, but it is then never used,
    // because that axis never advances.
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // Ties count as x-major, so exact diagonals step in x.
    const bool xMajor = dx >= dy;
    const int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    // A zero-length segment plots nothing and leaves the pattern where it is.
    if (major == 0)
        return;
    const int smaj = xMajor ? sx : sy, smin = xMajor ? sy : sx;
    // `a` names the major-axis coordinate and `b` the minor one; the limit is split the same way.
    const int64_t a0 = xMajor ? x0 : y0, b0 = xMajor ? y0 : x0;
    const int64_t aLo = xMajor ? lim.left : lim.top, aHi = xMajor ? lim.right : lim.bottom;
    const int64_t bLo = xMajor ? lim.top : lim.left, bHi = xMajor ? lim.bottom : lim.right;
    // Starting the error at half the major length puts minor steps at midpoints. For major 4 and
    // minor 1, err goes 2, 1, 0, -1, so the pixels are at minor offsets 0, 0, 0, 1, and the
    // endpoint (offset 4) is left out.
    const int64_t e0 = major / 2;
    // Step i plots the pixel at major coordinate a0 + smaj*i. The range [0, major) is what leaves
    // out the endpoint.
    int64_t iLo = 0, iHi = major;
    if (smaj > 0)
    {
        // Moving forward, a0 + i lies in [aLo, aHi) exactly when i lies in [aLo - a0, aHi - a0).
        iLo = std::max(iLo, aLo - a0);
        iHi = std::min(iHi, aHi - a0);
    }
    else
    {
        // Moving backward, a0 - i lies in [aLo, aHi) when i lies in [a0 - aHi + 1, a0 - aLo + 1).
        iLo = std::max(iLo, a0 - aHi + 1);
        iHi = std::min(iHi, a0 - aLo + 1);
    }
    // Minor steps k wanted, then the major steps that reach them (one step of margin).
    const int64_t kLo = smin > 0 ? bLo - b0 : b0 - bHi + 1;
    const int64_t kHi = smin > 0 ? bHi - b0 : b0 - bLo + 1;
    // A line parallel to an axis never changes its minor coordinate. So if b0 lies outside [bLo,
    // bHi), every step is invisible and the range is emptied.
    if (minor == 0)
    {
        if (kLo > 0 || kHi <= 0)
            iHi = iLo;
    }
    else
    {
        // These bounds invert the closed form used below for the minor steps taken by step i. The
        // -1 and +2 allow for integer division, which truncates toward zero, including for
        // negative numerators. The steps this widening adds can fall just outside `lim`.
        iLo = std::max(iLo, (kLo * major + e0 - major) / minor - 1);
        iHi = std::min(iHi, (kHi * major + e0) / minor + 2);
    }
    // When no step can be visible, the pattern still advances over the whole segment, so the
    // dashes of the next segment keep their phase.
    if (iHi <= iLo)
    {
        pat.Skip(major);
        return;
    }
    // The pattern catches up to the first step that is walked.
    pat.Skip(iLo);
    // This is the number of minor steps the loop would have taken by step iLo. A step happens each
    // time iLo*minor exceeds e0 + k*major. For major 4, minor 1 and iLo 3, this gives k =
    // (3-2+3)/4 = 1.
    int64_t k = iLo * minor > e0 ? (iLo * minor - e0 + major - 1) / major : 0;
    // The error as a walk from step 0 would leave it. In the example it is 2 - 3 + 4 = 3, so step
    // 3 plots the same pixel the full walk would.
    int64_t err = e0 - iLo * minor + k * major;
    int64_t a = a0 + smaj * iLo, bb = b0 + smin * k;
    for (int64_t i = iLo; i < iHi; ++i)
    {
        // The pattern advances once for every walked step, in step with i.
        const bool on = pat.Next();
        if (xMajor)
            plot(int(a), int(bb), on);
        else
            plot(int(bb), int(a), on);
        err -= minor;
        if (err < 0)
        {
            bb += smin;
            err += major;
        }
        a += smaj;
    }
    // Advancing over the steps after iHi makes the total advance equal `major` for every segment,
    // so styled outlines stay in phase at joints.
    pat.Skip(major - iHi);
}

// Device coordinates of path points, kept where integer arithmetic stays exact.
int ToInt(double v)
{
    // Clamping to ±1e9 keeps lround and the int conversion in range. It also keeps differences in
    // LinePixels below 2e9, so their products, up to 4e18, fit in 64 bits. Halves round away from
    // zero: 2.5 becomes 3 and -2.5 becomes -3.
    return int(std::lround(std::clamp(v, -1e9, 1e9)));
}

bool IsCosmetic(const Pen* pen)
{
    // Widths 0 and 1 both count as 1-pixel pens.
    return pen->width <= 1;
}
bool IsNullPen(const Pen* pen)
{
    // A missing pen is treated like PS_NULL, so callers need not test for null first.
    return !pen || pen->Style() == PS_NULL;
}
bool IsNullBrush(const Brush* b)
{
    return !b || b->style == BS_NULL;
}

// A byte per pixel over a rectangle of device pixels: 0 nothing, 1 brush, 2 pen,
// 3 the background colour in the gaps of a styled pen.
struct Mask
{
    // Top-left device pixel and size of the mask; `v` holds h rows of w bytes.
    int x0 = 0, y0 = 0, w = 0, h = 0;
    std::vector<uint8_t> v;
    // The mask becomes box ∩ limit. For example, box {0, 0, 100, 50} and limit {-1, -1, 40, 40}
    // give x0 0, y0 0, w 40, h 40. On an empty intersection it returns false and leaves `v` as it
    // was.
    bool Init(RECT box, RECT limit)
    {
        x0 = std::max(box.left, limit.left);
        y0 = std::max(box.top, limit.top);
        const int x1 = std::min(box.right, limit.right);
        const int y1 = std::min(box.bottom, limit.bottom);
        w = x1 - x0;
        h = y1 - y0;
        if (w <= 0 || h <= 0)
            return false;
        v.assign(size_t(w) * h, 0);
        return true;
    }
    // No bounds check: y must lie in [y0, y0 + h).
    uint8_t* Row(int y) { return v.data() + size_t(y - y0) * w; }
    // Writes outside the mask are dropped, so line plotting can overrun it safely.
    void Set(int x, int y, uint8_t val)
    {
        if (x >= x0 && x < x0 + w && y >= y0 && y < y0 + h)
            v[size_t(y - y0) * w + size_t(x - x0)] = val;
    }
    // Spans are half-open [first, second) and row i of the set is device row s.top + i. Rows and
    // columns outside the mask are cut off, so a span {-5, 3} on a mask with x0 0 fills columns 0
    // to 2.
    void SetSpans(const Spans& s, uint8_t val)
    {
        for (size_t i = 0; i < s.rows.size(); ++i)
        {
            const int y = s.top + int(i);
            if (y < y0 || y >= y0 + h)
                continue;
            uint8_t* row = Row(y);
            for (const auto& sp : s.rows[i])
            {
                const int a = std::max(sp.first, x0), b = std::min(sp.second, x0 + w);
                if (a < b)
                    std::memset(row + (a - x0), val, size_t(b - a));
            }
        }
    }
};

RECT Inflate(RECT r, int d)
{
    return RECT{r.left - d, r.top - d, r.right + d, r.bottom + d};
}

// Each row is split into runs of equal value, and each non-zero run becomes one Span call with
// colors[value]. A row [0, 1, 1, 2, 0] paints columns x0+1 to x0+3 in the brush colour and column
// x0+3 in the pen colour.
void PaintMask(Painter& p, Mask& m, const COLORREF colors[4])
{
    for (int y = m.y0; y < m.y0 + m.h; ++y)
    {
        const uint8_t* row = m.Row(y);
        int x = 0;
        while (x < m.w)
        {
            const uint8_t val = row[x];
            int e = x + 1;
            while (e < m.w && row[e] == val)
                ++e;
            if (val)
                p.Span(y, m.x0 + x, m.x0 + e, colors[val]);
            x = e;
        }
    }
}

// Outer pixels of a span set become pen pixels; the rest of the set brush pixels
// when `fillInside`.
void MarkBoundary(Mask& m, const Spans& outer, bool fillInside)
{
    // The scratch mask is one pixel larger on every side than `m`, so the four neighbour reads
    // below stay inside its buffer even at m's border.
    Mask o;
    o.x0 = m.x0 - 1;
    o.y0 = m.y0 - 1;
    o.w = m.w + 2;
    o.h = m.h + 2;
    o.v.assign(size_t(o.w) * o.h, 0);
    // In the scratch mask, 1 only means the pixel belongs to `outer`.
    o.SetSpans(outer, 1);
    for (int y = m.y0; y < m.y0 + m.h; ++y)
    {
        // The +1 lines up index i of the scratch row with device column m.x0 + i.
        const uint8_t* up = o.Row(y - 1) + 1;
        const uint8_t* mid = o.Row(y) + 1;
        const uint8_t* down = o.Row(y + 1) + 1;
        uint8_t* out = m.Row(y);
        for (int i = 0; i < m.w; ++i)
        {
            // Pixels outside `outer` keep whatever `m` already held.
            if (!mid[i])
                continue;
            // A pixel is an edge when any of its four neighbours is outside the set. A 4×4 block
            // gives a 12-pixel ring and a 2×2 interior.
            const bool edge = !mid[i - 1] || !mid[i + 1] || !up[i] || !down[i];
            // Pixels at the mask's own border may have unseen neighbours: the mask
            // covers the visible area plus one pixel, so those are never visible.
            if (edge)
                out[i] = 2;
            else if (fillInside)
                out[i] = 1;
        }
    }
}

// Stroke figures (pixel-index coordinates: (x, y) is the centre of pixel x, y) with
// a wide or styled pen into the mask.
void StrokeIntoMask(Mask& m, const std::vector<PathFigure>& figs, const Pen* pen)
{
    // The A8 buffer is owned by the vector and outlives the cairo surface, which is destroyed
    // before the copy-out loop.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, m.w);
    std::vector<uint8_t> buf(size_t(stride) * m.h, 0);
    cairo_surface_t* s = cairo_image_surface_create_for_data(buf.data(), CAIRO_FORMAT_A8, m.w, m.h, stride);
    cairo_t* cr = cairo_create(s);
    // Without antialiasing, coverage is all or nothing, which the threshold of 128 below turns
    // into mask values.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // Pixel-index coordinate x maps to buffer column x - x0, with the extra 0.5 putting the path
    // through the pixel centre.
    cairo_translate(cr, -m.x0 + 0.5, -m.y0 + 0.5);
    // Width 0 is stroked as 1.
    const double w = std::max(pen->width, 1);
    cairo_set_line_width(cr, w);
    const int style = pen->Style();
    // Only these four styles get dashes; every other style is stroked solid.
    const bool dashed = style == PS_DASH || style == PS_DOT || style == PS_DASHDOT || style == PS_DASHDOTDOT;
    switch (pen->style & PS_ENDCAP_MASK)
    {
    case PS_ENDCAP_SQUARE:
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
        break;
    case PS_ENDCAP_FLAT:
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        break;
    default:
        // Without an explicit cap, solid pens get round ends. Dashed pens get butt ends, so round
        // caps do not lengthen each dash by half the width at both ends.
        cairo_set_line_cap(cr, dashed ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND);
        break;
    }
    switch (pen->style & PS_JOIN_MASK)
    {
    case PS_JOIN_BEVEL:
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
        break;
    case PS_JOIN_MITER:
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        break;
    default:
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        break;
    }
    if (dashed)
    {
        // Wide styled pens keep their dashes, scaled by the width.
        const double d = 3 * w, g = w, o = w;
        // For width 4: dashes are 12 on and 4 off, and dots are 4 on and 4 off.
        const double dash[] = {d, g};
        const double dot[] = {o, g};
        const double dashDot[] = {d, g, o, g};
        const double dashDotDot[] = {d, g, o, g, o, g};
        if (style == PS_DASH)
            cairo_set_dash(cr, dash, 2, 0);
        else if (style == PS_DOT)
            cairo_set_dash(cr, dot, 2, 0);
        else if (style == PS_DASHDOT)
            cairo_set_dash(cr, dashDot, 4, 0);
        else
            cairo_set_dash(cr, dashDotDot, 6, 0);
    }
    // Every figure goes into one cairo path, which a single stroke call draws.
    for (const PathFigure& f : figs)
    {
        const size_t n = f.xy.size() / 2;
        if (n == 0)
            continue;
        cairo_move_to(cr, f.xy[0], f.xy[1]);
        // A lone point becomes a zero-length segment, which cairo draws as a dot with round or
        // square caps.
        if (n == 1)
            cairo_line_to(cr, f.xy[0], f.xy[1]);
        for (size_t i = 1; i < n; ++i)
            cairo_line_to(cr, f.xy[2 * i], f.xy[2 * i + 1]);
        // Closing joins the last point to the first with a line join instead of two caps.
        if (f.closed)
            cairo_close_path(cr);
    }
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_stroke(cr);
    cairo_destroy(cr);
    // The surface is flushed before its pixels are read straight from the vector.
    cairo_surface_flush(s);
    cairo_surface_destroy(s);
    // Covered pixels become pen pixels. Uncovered ones are never cleared, so brush pixels already
    // in the mask survive around the stroke.
    for (int y = 0; y < m.h; ++y)
    {
        const uint8_t* src = buf.data() + size_t(y) * stride;
        uint8_t* out = m.Row(m.y0 + y);
        for (int x = 0; x < m.w; ++x)
            if (src[x] >= 128)
                out[x] = 2;
    }
}

// 1-pixel styled outline along figures (pixel-index coordinates, rounded).
void PatternIntoMask(Mask& m, const std::vector<PathFigure>& figs, const Pen* pen, bool opaqueGaps)
{
    // One pattern runs over every segment and figure, so dashes continue round corners instead of
    // restarting.
    Pattern pat(pen->Style());
    // Line walking is limited to the mask itself.
    const RECT lim{m.x0, m.y0, m.x0 + m.w, m.y0 + m.h};
    for (const PathFigure& f : figs)
    {
        const size_t n = f.xy.size() / 2;
        // A closed figure of n points has n segments, the last one back to the start; an open one
        // has n - 1, and an empty one none. A closed single point gives a zero-length segment,
        // which plots nothing.
        const size_t segs = f.closed ? n : (n ? n - 1 : 0);
        for (size_t i = 0; i < segs; ++i)
        {
            const size_t j = (i + 1) % n;
            LinePixels(ToInt(f.xy[2 * i]), ToInt(f.xy[2 * i + 1]), ToInt(f.xy[2 * j]), ToInt(f.xy[2 * j + 1]),
                       lim, pat,
                       [&](int x, int y, bool on)
                       {
                           // Gap pixels get the background value only when opaque; otherwise they
                           // keep what is below, such as the brush.
                           if (on)
                               m.Set(x, y, 2);
                           else if (opaqueGaps)
                               m.Set(x, y, 3);
                       });
        }
    }
}

RECT FigureBounds(const std::vector<PathFigure>& figs)
{
    // The sentinels stay in place only when there are no points, which the l > r test catches.
    double l = 1e18, t = 1e18, r = -1e18, b = -1e18;
    for (const PathFigure& f : figs)
        for (size_t i = 0; i + 1 < f.xy.size(); i += 2)
        {
            l = std::min(l, f.xy[i]);
            r = std::max(r, f.xy[i]);
            t = std::min(t, f.xy[i + 1]);
            b = std::max(b, f.xy[i + 1]);
        }
    if (l > r)
        return RECT{0, 0, 0, 0};
    auto clampi = [](double v) { return int(std::clamp(v, -1e9, 1e9)); };
    // Right and bottom are exclusive, so the pixel holding the maximum is included. Points with x
    // from 2.5 to 7.2 give left 2 and right ceil(7.2) + 1 = 9.
    return RECT{clampi(std::floor(l)), clampi(std::floor(t)), clampi(std::ceil(r)) + 1,
                clampi(std::ceil(b)) + 1};
}

// Bounding box of every span; an empty set gives {0, 0, 0, 0}.
RECT SpansBounds(const Spans& s)
{
    RECT r{0, 0, 0, 0};
    bool any = false;
    for (size_t i = 0; i < s.rows.size(); ++i)
        for (const auto& sp : s.rows[i])
        {
            const int y = s.top + int(i);
            // The first span sets the box, so the origin is never pulled in.
            if (!any)
                r = RECT{sp.first, y, sp.second, y + 1};
            r.left = std::min(r.left, LONG(sp.first));
            r.right = std::max(r.right, LONG(sp.second));
            r.top = std::min(r.top, LONG(y));
            r.bottom = std::max(r.bottom, LONG(y + 1));
            any = true;
        }
    return r;
}

// An empty rectangle on either side is ignored; when both are empty, `b` is returned.
RECT Union(RECT a, RECT b)
{
    if (a.right <= a.left || a.bottom <= a.top)
        return b;
    if (b.right <= b.left || b.bottom <= b.top)
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// A closed shape: `outer` is what the shape covers with a pen, `noPenFill` the fill
// without one, `outline` the pen path in pixel-index coordinates. `polygonPen`
// draws 1-pixel solid pens along the outline instead of on the outer pixels.
struct Shape
{
    Spans outer;
    Spans noPenFill;
    std::vector<PathFigure> outline;
    bool polygonPen = false;
};

void DrawShape(Ctx& c, Shape& s)
{
    // When the context cannot draw, nothing is painted or marked dirty.
    if (!c.CanDraw())
        return;
    const Pen* pen = c.dc->st.pen;
    const Brush* brush = c.dc->st.brush;
    const bool hasPen = !IsNullPen(pen);
    const bool hasBrush = !IsNullBrush(brush);
    if (!hasPen && !hasBrush)
        return;
    // The painter applies the clip and the DC's raster operation to every span and pixel.
    Painter p(c.t, c.clip, c.dc->st.rop2);
    const int pw = hasPen ? std::max(pen->width, 1) : 0;
    // The box takes in the spans plus the outline grown by half the pen width and two pixels, so a
    // wide stroke centred on the outline fits. With a 5-pixel pen the outline bounds grow by 4.
    RECT box =
        Union(SpansBounds(hasPen ? s.outer : s.noPenFill), Inflate(FigureBounds(s.outline), pw / 2 + 2));
    // Without a pen, only the pen-less fill matters, and the box is just its bounds.
    if (!hasPen)
        box = SpansBounds(s.noPenFill);
    Mask m;
    // When the box misses the visible area, nothing is painted or marked dirty.
    if (!m.Init(box, Inflate(p.Bounds(), 1)))
        return;
    // A 1-pixel solid pen, with PS_INSIDEFRAME counted as solid.
    const bool solid1 =
        hasPen && IsCosmetic(pen) && (pen->Style() == PS_SOLID || pen->Style() == PS_INSIDEFRAME);
    // Without a pen, the shape is filled with its pen-less spans only.
    if (!hasPen)
        m.SetSpans(s.noPenFill, 1);
    else if (solid1 && !s.polygonPen)
        MarkBoundary(m, s.outer, hasBrush);
    else
    {
        // Polygon shapes are filled from their pen-less spans and wide pens fill the outer spans;
        // the pen is then drawn over the fill.
        if (hasBrush && (s.polygonPen || !IsCosmetic(pen)))
            m.SetSpans(s.polygonPen ? s.noPenFill : s.outer, 1);
        else if (hasBrush)
        {
            // The brush fills inside the outline; the pen's gaps show what lies below.
            MarkBoundary(m, s.outer, true);
            // Dropping the ring leaves the interior as brush and clears the outer pixels for the
            // pattern to draw.
            std::replace(m.v.begin(), m.v.end(), uint8_t(2), uint8_t(0));
        }
        // Polygon shapes with a 1-pixel solid pen trace their outline pixel by pixel.
        if (solid1)
            PatternIntoMask(m, s.outline, pen, false);
        else if (IsCosmetic(pen))
            PatternIntoMask(m, s.outline, pen, c.dc->st.bkMode == OPAQUE);
        else
            StrokeIntoMask(m, s.outline, pen);
    }
    // Indexed by mask value: 0 is never painted, 1 is the brush, 2 the pen, 3 the background
    // colour.
    const COLORREF colors[4] = {0, hasBrush ? brush->color : 0, hasPen ? pen->color : 0, c.dc->st.bkColor};
    PaintMask(p, m, colors);
    MarkDirty(c.t);
}

// Open or closed lines with the current pen.
void DrawLines(Ctx& c, const std::vector<PathFigure>& figs)
{
    if (!c.CanDraw())
        return;
    const Pen* pen = c.dc->st.pen;
    if (IsNullPen(pen))
        return;
    Painter p(c.t, c.clip, c.dc->st.rop2);
    if (IsCosmetic(pen))
    {
        // One pattern serves every segment of every figure, so dashes run on across joints and
        // between figures.
        Pattern pat(pen->Style() == PS_INSIDEFRAME ? PS_SOLID : pen->Style());
        const bool opaque = c.dc->st.bkMode == OPAQUE;
        const COLORREF pc = pen->color, bc = c.dc->st.bkColor;
        // Lines are plotted straight onto the surface, so the limit is the painter's bounds with
        // no margin.
        const RECT lim = p.Bounds();
        for (const PathFigure& f : figs)
        {
            const size_t n = f.xy.size() / 2;
            const size_t segs = f.closed ? n : (n ? n - 1 : 0);
            for (size_t i = 0; i < segs; ++i)
            {
                const size_t j = (i + 1) % n;
                LinePixels(ToInt(f.xy[2 * i]), ToInt(f.xy[2 * i + 1]), ToInt(f.xy[2 * j]),
                           ToInt(f.xy[2 * j + 1]), lim, pat,
                           [&](int x, int y, bool on)
                           {
                               if (on)
                                   p.Pixel(x, y, pc);
                               else if (opaque)
                                   p.Pixel(x, y, bc);
                           });
            }
        }
    }
    else
    {
        Mask m;
        // The mask is the figures' bounds grown by half the pen width plus two pixels, for example
        // by 5 pixels for a 6-pixel pen.
        if (!m.Init(Inflate(FigureBounds(figs), pen->width / 2 + 2), Inflate(p.Bounds(), 1)))
            return;
        StrokeIntoMask(m, figs, pen);
        // Only pen pixels can appear in this mask, so the brush plays no part in lines.
        const COLORREF colors[4] = {0, 0, pen->color, 0};
        PaintMask(p, m, colors);
    }
    MarkDirty(c.t);
}

void AddPoint(PathFigure& f, double x, double y)
{
    f.xy.push_back(x);
    f.xy.push_back(y);
}

// Points of an elliptic arc in pixel-index coordinates, from angle a0 sweeping by
// `sweep` (radians, counter-clockwise on screen).
void ArcPoints(PathFigure& f, double cx, double cy, double rx, double ry, double a0, double sweep)
{
    // The arc length is bounded using the larger radius.
    const double perimeter = std::fabs(sweep) * std::max(rx, ry);
    // There is about one point every 2 pixels, between 4 and 720 segments. A full circle of radius
    // 50 gives 2π·50/2 ≈ 157 segments. The loop below adds n + 1 points, so the arc ends exactly
    // at a0 + sweep.
    const int n = std::clamp(int(perimeter / 2), 4, 720);
    for (int i = 0; i <= n; ++i)
    {
        const double a = a0 + sweep * i / n;
        // Subtracting the sine makes angles run counter-clockwise on a screen whose y grows
        // downward.
        AddPoint(f, cx + rx * std::cos(a), cy - ry * std::sin(a));
    }
}

// Sorts the corners so that left ≤ right and top ≤ bottom.
void NormRect(int& l, int& t, int& r, int& b)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
}

// The corners are the centres of the outermost pixels, so Rectangle (2, 1, 6, 4) gives the square
// path (2, 1) to (5, 3).
PathFigure RectOutline(int l, int t, int r, int b)
{
    PathFigure f;
    AddPoint(f, l, t);
    AddPoint(f, r - 1, t);
    AddPoint(f, r - 1, b - 1);
    AddPoint(f, l, b - 1);
    f.closed = true;
    return f;
}

PathFigure RoundRectOutline(int l, int t, int r, int b, double rx, double ry)
{
    // Corner radii in pixel-index space: the outline runs through pixel centres.
    const double w = r - l - 1, h = b - t - 1;
    // Radii are halved to pixel-index space and capped at half the box. RoundRect (0, 0, 10, 10)
    // with corner width 4 gives rx 2 - 0.5 = 1.5, with a cap of 4.5.
    rx = std::clamp(rx - 0.5, 0.0, w / 2);
    ry = std::clamp(ry - 0.5, 0.0, h / 2);
    PathFigure f;
    // R and B are the last pixel column and row.
    const double L = l, T = t, R = r - 1, B = b - 1;
    // Quarter arcs go top-right, top-left, bottom-left, bottom-right. The jumps between one arc's
    // end and the next arc's start become the straight sides.
    ArcPoints(f, R - rx, T + ry, rx, ry, 0, kPi / 2);
    ArcPoints(f, L + rx, T + ry, rx, ry, kPi / 2, kPi / 2);
    ArcPoints(f, L + rx, B - ry, rx, ry, kPi, kPi / 2);
    ArcPoints(f, R - rx, B - ry, rx, ry, 1.5 * kPi, kPi / 2);
    f.closed = true;
    return f;
}

PathFigure EllipseOutline(int l, int t, int r, int b)
{
    PathFigure f;
    // Ellipse (0, 0, 10, 6) gives centre (4.5, 2.5) and radii 4.5 and 2.5, through the centres of
    // its outermost pixels.
    ArcPoints(f, (l + r - 1) / 2.0, (t + b - 1) / 2.0, (r - l - 1) / 2.0, (b - t - 1) / 2.0, 0, 2 * kPi);
    f.closed = true;
    return f;
}

// Path recording: figures in device coordinates.
PathFigure& CurrentFigure(DC* dc)
{
    // When no figure is open, a new one starts at the current position, so drawing after
    // CloseFigure begins a fresh figure there.
    if (dc->path.empty() || dc->path.back().closed)
    {
        dc->path.emplace_back();
        AddPoint(dc->path.back(), dc->st.curPos.x + OffX(dc), dc->st.curPos.y + OffY(dc));
    }
    return dc->path.back();
}

void Offset(std::vector<PathFigure>& figs, int dx, int dy)
{
    for (PathFigure& f : figs)
        for (size_t i = 0; i + 1 < f.xy.size(); i += 2)
        {
            f.xy[i] += dx;
            f.xy[i + 1] += dy;
        }
}

// Arc angles of the radials through two points.
void ArcAngles(int l, int t, int r, int b, int xs, int ys, int xe, int ye, double& a0, double& sweep)
{
    // Angles are measured from the box centre, with y negated so they grow counter-clockwise on
    // screen.
    const double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
    a0 = std::atan2(-(ys - cy), xs - cx);
    double a1 = std::atan2(-(ye - cy), xe - cx);
    sweep = a1 - a0;
    // The sweep always lies in (0, 2π]. A start at π/2 and an end at 0 give 3π/2, and equal points
    // give a full ellipse.
    if (sweep <= 0)
        sweep += 2 * kPi;
}
} // namespace
} // namespace gf::gdi

using namespace gf::gdi;

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old)
{
    auto dc = AsDC(hdc);
    if (!dc)
        return FALSE;
    // The old position is reported before it is replaced.
    if (old)
        *old = dc->st.curPos;
    dc->st.curPos = POINT{x, y};
    // In a path, every MoveToEx starts a new one-point figure and leaves the previous figure open.
    if (dc->inPath)
    {
        dc->path.emplace_back();
        AddPoint(dc->path.back(), x + OffX(dc), y + OffY(dc));
    }
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT out)
{
    auto dc = AsDC(hdc);
    if (!dc || !out)
        return FALSE;
    *out = dc->st.curPos;
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y)
{
    Ctx c;
    if (!c.Begin(hdc))
        return FALSE;
    DC* dc = c.dc;
    // In a path, the point joins the current figure and nothing is drawn.
    if (dc->inPath)
    {
        AddPoint(CurrentFigure(dc), x + OffX(dc), y + OffY(dc));
        dc->st.curPos = POINT{x, y};
        return TRUE;
    }
    // Two-point figure; its endpoint is left out when drawn, so chained LineTo calls do not paint
    // the shared point twice.
    PathFigure f;
    AddPoint(f, dc->st.curPos.x + OffX(dc), dc->st.curPos.y + OffY(dc));
    AddPoint(f, x + OffX(dc), y + OffY(dc));
    dc->st.curPos = POINT{x, y};
    DrawLines(c, {f});
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* pts, int count)
{
    Ctx c;
    // Fewer than two points fail without drawing, and the current position is never changed.
    if (!c.Begin(hdc) || !pts || count < 2)
        return FALSE;
    DC* dc = c.dc;
    PathFigure f;
    for (int i = 0; i < count; ++i)
        AddPoint(f, pts[i].x + OffX(dc), pts[i].y + OffY(dc));
    if (dc->inPath)
    {
        // Each call records its own open figure.
        dc->path.push_back(f);
        return TRUE;
    }
    DrawLines(c, {f});
    return TRUE;
}

BOOL PolylineTo(HDC hdc, const POINT* pts, DWORD count)
{
    auto dc = AsDC(hdc);
    if (!dc || !pts || count == 0)
        return FALSE;
    // The current position is put first, so the first segment starts there.
    std::vector<POINT> all;
    all.push_back(dc->st.curPos);
    all.insert(all.end(), pts, pts + count);
    if (dc->inPath)
    {
        for (DWORD i = 0; i < count; ++i)
            AddPoint(CurrentFigure(dc), pts[i].x + OffX(dc), pts[i].y + OffY(dc));
    }
    else
        Polyline(hdc, all.data(), int(all.size()));
    dc->st.curPos = pts[count - 1];
    return TRUE;
}

BOOL PolyPolygon(HDC hdc, const POINT* pts, const INT* counts, int polygons)
{
    Ctx c;
    if (!c.Begin(hdc) || !pts || !counts || polygons <= 0)
        return FALSE;
    DC* dc = c.dc;
    std::vector<PathFigure> figs;
    // `at` is the offset of polygon k's first point in `pts`. Each polygon becomes a closed figure
    // in device coordinates.
    for (int k = 0, at = 0; k < polygons; at += counts[k], ++k)
    {
        PathFigure f;
        for (int i = 0; i < counts[k]; ++i)
            AddPoint(f, pts[at + i].x + OffX(dc), pts[at + i].y + OffY(dc));
        f.closed = true;
        figs.push_back(std::move(f));
    }
    if (dc->inPath)
    {
        dc->path.insert(dc->path.end(), figs.begin(), figs.end());
        return TRUE;
    }
    // Recording in a path does not need a drawable surface, but painting does.
    if (!c.CanDraw())
        return TRUE;
    Shape s;
    Painter p(c.t, c.clip, dc->st.rop2);
    // The fill is laid out only one pixel beyond what is visible.
    const RECT lim = Inflate(p.Bounds(), 1);
    s.noPenFill = FillPolygons(figs, dc->st.polyFillMode, &lim);
    s.outline = figs;
    // `outer` stays empty; polygon pens are drawn along the outline instead.
    s.polygonPen = true;
    DrawShape(c, s);
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* pts, int count)
{
    // Polygon with fewer than two points fails; otherwise it is PolyPolygon with one polygon.
    if (count < 2)
        return FALSE;
    const INT n = count;
    return PolyPolygon(hdc, pts, &n, 1);
}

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
    // The box is put in order before the device offset is added, so reversed corners draw the same
    // shape.
    NormRect(l, t, r, b);
    l += OffX(c.dc), r += OffX(c.dc), t += OffY(c.dc), b += OffY(c.dc);
    if (c.dc->inPath)
    {
        // Recording in a path keeps only the outline.
        c.dc->path.push_back(outline(l, t, r, b));
        return TRUE;
    }
    if (!c.CanDraw())
        return TRUE;
    // The spans are laid out only over the clip bounds plus their margin.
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
    return BoxShape(hdc, l, t, r, b, RectOutline,
                    [](Shape& s, int l, int t, int r, int b, const RECT& lim)
                    {
                        // The outer spans cover rows t to b-1 and columns l to r-1; the pen-less
                        // fill loses the last row and column. Rectangle (2, 1, 6, 4) gives outer
                        // rows 1 to 3 by columns 2 to 5, and fill rows 1 to 2 by columns 2 to 4.
                        for (int y = std::max(t, int(lim.top)); y < std::min(b, int(lim.bottom)); ++y)
                            s.outer.Add(y, l, r);
                        for (int y = std::max(t, int(lim.top)); y < std::min(b - 1, int(lim.bottom)); ++y)
                            s.noPenFill.Add(y, l, r - 1);
                    });
}

BOOL RoundRect(HDC hdc, int l, int t, int r, int b, int w, int h)
{
    // Corner radii are half the given width and height, and their sign is ignored.
    const double rx = std::abs(w) / 2.0, ry = std::abs(h) / 2.0;
    return BoxShape(
        hdc, l, t, r, b, [&](int l, int t, int r, int b) { return RoundRectOutline(l, t, r, b, rx, ry); },
        [&](Shape& s, int l, int t, int r, int b, const RECT& lim)
        {
            s.outer = RoundRectSpans(l, t, r, b, rx, ry, &lim);
            // The pen-less fill is the same rounded rectangle with one column and row less.
            s.noPenFill = RoundRectSpans(l, t, r - 1, b - 1, rx, ry, &lim);
        });
}

BOOL Ellipse(HDC hdc, int l, int t, int r, int b)
{
    return BoxShape(hdc, l, t, r, b, EllipseOutline,
                    [](Shape& s, int l, int t, int r, int b, const RECT& lim)
                    {
                        // The outer spans use the box as given, while the pen-less spans use the
                        // box shrunk by one pixel on the right and bottom.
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
    // The arc runs through pixel centres, as EllipseOutline does, and is drawn as an open line.
    ArcPoints(figs[0], (l + r - 1) / 2.0, (t + b - 1) / 2.0, (r - l - 1) / 2.0, (b - t - 1) / 2.0, a0, sweep);
    Offset(figs, OffX(c.dc), OffY(c.dc));
    if (c.dc->inPath)
    {
        c.dc->path.push_back(figs[0]);
        return TRUE;
    }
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
    // Ending at the centre and closing adds both radii to the arc.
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
    // The fill uses a copy moved half a pixel in x and y; the outline for the pen keeps the
    // unshifted points.
    for (PathFigure& f : fill)
        for (double& v : f.xy)
            v += 0.5;
    // The fill is always laid out with the ALTERNATE rule and no limit.
    s.noPenFill = FillPolygons(fill, ALTERNATE, nullptr);
    // The outer spans are the same as the fill.
    s.outer = s.noPenFill;
    s.outline = figs;
    s.polygonPen = true;
    DrawShape(c, s);
    return TRUE;
}

// ---- rectangles and pixels ----------------------------------------------------------

namespace
{
void FillDeviceRect(Ctx& c, RECT r, COLORREF color, int rop2)
{
    // Empty rectangles and undrawable contexts paint nothing and are not marked dirty.
    if (!c.CanDraw() || r.right <= r.left || r.bottom <= r.top)
        return;
    Painter p(c.t, c.clip, rop2);
    const RECT b = p.Bounds();
    // Rows are limited to the painter's bounds; each row is handed to Span at its full width.
    for (int y = std::max(r.top, b.top); y < std::min(r.bottom, b.bottom); ++y)
        p.Span(y, r.left, r.right, color);
    MarkDirty(c.t);
}
// Adds the DC's device offset to each side of the rectangle.
RECT ToDevice(const DC* dc, LPCRECT rc)
{
    return RECT{rc->left + OffX(dc), rc->top + OffY(dc), rc->right + OffX(dc), rc->bottom + OffY(dc)};
}
} // namespace

int FillRect(HDC hdc, LPCRECT rect, HBRUSH hbrush)
{
    Ctx c;
    auto brush = AsBrush(hbrush);
    if (!c.Begin(hdc) || !rect || !brush)
        return 0;
    // A null brush still counts as success, with nothing drawn.
    if (brush->style != BS_NULL)
        FillDeviceRect(c, ToDevice(c.dc, rect), brush->color, R2_COPYPEN);
    return 1;
}

int FrameRect(HDC hdc, LPCRECT rect, HBRUSH hbrush)
{
    Ctx c;
    auto brush = AsBrush(hbrush);
    if (!c.Begin(hdc) || !rect || !brush)
        return 0;
    const RECT r = ToDevice(c.dc, rect);
    if (brush->style == BS_NULL || r.right <= r.left || r.bottom <= r.top)
        return 1;
    // Four 1-pixel strips. For rect (0, 0, 5, 3): row 0, row 2, column 0 and column 4. Corners are
    // painted twice with the same colour.
    FillDeviceRect(c, RECT{r.left, r.top, r.right, r.top + 1}, brush->color, R2_COPYPEN);
    FillDeviceRect(c, RECT{r.left, r.bottom - 1, r.right, r.bottom}, brush->color, R2_COPYPEN);
    FillDeviceRect(c, RECT{r.left, r.top, r.left + 1, r.bottom}, brush->color, R2_COPYPEN);
    FillDeviceRect(c, RECT{r.right - 1, r.top, r.right, r.bottom}, brush->color, R2_COPYPEN);
    return 1;
}

BOOL InvertRect(HDC hdc, LPCRECT rect)
{
    Ctx c;
    if (!c.Begin(hdc) || !rect)
        return FALSE;
    // R2_NOT inverts the pixels, so the colour passed has no effect.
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
    Painter p(c.t, c.clip, R2_XORPEN);
    // Every other pixel of the frame inverted, so that drawing twice removes it.
    for (int x = r.left; x < r.right; ++x)
        if (((x - r.left) & 1) == 0)
        {
            p.Pixel(x, r.top, 0xFFFFFF);
            // Skipped for a one-row frame, so the same pixels are not XORed twice and cancelled.
            if (r.bottom - 1 > r.top)
                p.Pixel(x, r.bottom - 1, 0xFFFFFF);
        }
    // The side loops leave out the top and bottom rows, which the loop above already handled. For
    // a 5-wide frame, columns 0, 2 and 4 are inverted.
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
    // Points outside the painter's bounds return CLR_INVALID without drawing.
    if (dx < b.left || dx >= b.right || dy < b.top || dy >= b.bottom)
        return CLR_INVALID;
    p.Pixel(dx, dy, color);
    MarkDirty(c.t);
    // Only the low 24 bits of the colour are returned.
    return color & 0xFFFFFF;
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color)
{
    return SetPixel(hdc, x, y, color) != CLR_INVALID;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    Ctx c;
    if (!c.Begin(hdc) || !c.CanDraw())
        return CLR_INVALID;
    const int dx = x + OffX(c.dc), dy = y + OffY(c.dc);
    // Only points inside a clip rectangle are read; the row and column include the target's own
    // offsets.
    for (const RECT& r : c.clip)
        if (dx >= r.left && dx < r.right && dy >= r.top && dy < r.bottom)
        {
            const uint32_t* row =
                reinterpret_cast<const uint32_t*>(c.t.data + size_t(dy + c.t.oy) * c.t.stride);
            return FromPixel(row[dx + c.t.ox]);
        }
    return CLR_INVALID;
}

BOOL GradientFill(HDC hdc, TRIVERTEX* v, ULONG nv, void* mesh, ULONG nm, ULONG mode)
{
    Ctx c;
    // Only the two rectangle modes are handled; any other mode fails.
    if (!c.Begin(hdc) || !v || !mesh || (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V))
        return FALSE;
    if (!c.CanDraw())
        return TRUE;
    Painter p(c.t, c.clip, R2_COPYPEN);
    const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
    for (ULONG k = 0; k < nm; ++k)
    {
        // Rectangles that name a vertex outside the array are skipped.
        if (rects[k].UpperLeft >= nv || rects[k].LowerRight >= nv)
            continue;
        const TRIVERTEX& a = v[rects[k].UpperLeft];
        const TRIVERTEX& b = v[rects[k].LowerRight];
        // The two vertices may be in either order.
        const int l = std::min(a.x, b.x) + OffX(c.dc), r = std::max(a.x, b.x) + OffX(c.dc);
        const int t = std::min(a.y, b.y) + OffY(c.dc), bo = std::max(a.y, b.y) + OffY(c.dc);
        const bool horz = mode == GRADIENT_FILL_RECT_H;
        // n is the number of pixels the gradient runs across; it is raised to 1 in the division so
        // zero-width rectangles do not divide by zero.
        const int n = horz ? r - l : bo - t;
        auto color = [&](int i)
        {
            // TRIVERTEX channels are 16-bit: they are interpolated and then shifted down to 8
            // bits. Red from 0 to 0xFF00 at i = 2 of n = 4 gives 65280·2/4 = 32640, then 127.
            auto mix = [&](int ca, int cb) { return (ca + (cb - ca) * i / std::max(n, 1)) >> 8; };
            return RGB(mix(a.Red, b.Red), mix(a.Green, b.Green), mix(a.Blue, b.Blue));
        };
        for (int y = t; y < bo; ++y)
        {
            // Horizontal gradients set each pixel; vertical ones paint a whole row in one colour
            // with a single span.
            if (horz)
                for (int x = l; x < r; ++x)
                    p.Pixel(x, y, color(x - l));
            else
                p.Span(y, l, r, color(y - t));
        }
    }
    // The target is marked dirty even when no rectangle was drawn.
    MarkDirty(c.t);
    return TRUE;
}

// ---- regions drawn ----------------------------------------------------------------

namespace
{
BOOL PaintRegion(HDC hdc, HRGN hrgn, COLORREF color, int rop, bool useBrush, const Brush* brush)
{
    Ctx c;
    auto rgn = AsRegion(hrgn);
    if (!c.Begin(hdc) || !rgn)
        return FALSE;
    // A null brush succeeds with nothing drawn.
    if (!c.CanDraw() || (useBrush && IsNullBrush(brush)))
        return TRUE;
    Painter p(c.t, c.clip, rop);
    const int n = cairo_region_num_rectangles(rgn->rgn);
    for (int i = 0; i < n; ++i)
    {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(rgn->rgn, i, &r);
        // Region rectangles are logical, so each row is moved by the DC offset as it is painted.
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
    // FillRgn always copies the brush colour, whatever the DC's raster operation.
    return b ? PaintRegion(hdc, rgn, 0, R2_COPYPEN, true, b) : FALSE;
}

BOOL PaintRgn(HDC hdc, HRGN rgn)
{
    auto dc = AsDC(hdc);
    // PaintRgn uses the DC's own brush and raster operation.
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
    // Intersecting with copies shifted left, right, up and down keeps pixels at least w or h away
    // from the edge. For a 10-wide rectangle and w = 2, the inner part is columns 2 to 7, so the
    // frame is columns 0, 1, 8 and 9.
    const int dxs[] = {-w, w, 0, 0}, dys[] = {0, 0, -h, h};
    for (int k = 0; k < 4; ++k)
    {
        cairo_region_t* shifted = cairo_region_copy(rgn->rgn);
        cairo_region_translate(shifted, dxs[k], dys[k]);
        cairo_region_intersect(inner, shifted);
        cairo_region_destroy(shifted);
    }
    // The empty region's cairo region is replaced by a copy of the source.
    HRGN frame = CreateRectRgn(0, 0, 0, 0);
    auto f = AsRegion(frame);
    cairo_region_destroy(f->rgn);
    f->rgn = cairo_region_copy(rgn->rgn);
    cairo_region_subtract(f->rgn, inner);
    cairo_region_destroy(inner);
    // The temporary frame region is deleted after filling, and the fill's result is returned.
    const BOOL ok = FillRgn(hdc, frame, brush);
    DeleteObject(frame);
    return ok;
}

// ---- paths ----------------------------------------------------------------------

BOOL BeginPath(HDC hdc)
{
    auto dc = AsDC(hdc);
    if (!dc)
        return FALSE;
    // Starting a path throws away any unused earlier one.
    dc->path.clear();
    dc->inPath = true;
    dc->pathDone = false;
    return TRUE;
}

BOOL EndPath(HDC hdc)
{
    auto dc = AsDC(hdc);
    if (!dc || !dc->inPath)
        return FALSE;
    // pathDone lets the fill, stroke and region calls consume the path exactly once.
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
    if (!dc || !dc->inPath || dc->path.empty())
        return FALSE;
    // Only the last figure is closed. The next point added through CurrentFigure then starts a new
    // figure.
    dc->path.back().closed = true;
    return TRUE;
}

namespace
{
BOOL UsePath(HDC hdc, bool fill, bool stroke)
{
    Ctx c;
    if (!c.Begin(hdc) || !c.dc->pathDone)
        return FALSE;
    std::vector<PathFigure> figs;
    // The path is taken out of the DC before the drawability test, so it is used up even when
    // nothing can be drawn.
    figs.swap(c.dc->path);
    c.dc->pathDone = false;
    if (!c.CanDraw())
        return TRUE;
    if (fill)
    {
        Painter p(c.t, c.clip, c.dc->st.rop2);
        const RECT lim = Inflate(p.Bounds(), 1);
        Shape s;
        s.noPenFill = FillPolygons(figs, c.dc->st.polyFillMode, &lim);
        if (!stroke)
        {
            // Fill only: the brush alone.
            Pen* saved = c.dc->st.pen;
            // A stock null pen is put in temporarily so DrawShape paints the brush alone; the DC's
            // own pen is put back before returning.
            c.dc->st.pen = static_cast<Pen*>(Stock(NULL_PEN));
            DrawShape(c, s);
            c.dc->st.pen = saved;
            return TRUE;
        }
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
    // The path is consumed, and the spans are built without a limit.
    Spans s = FillPolygons(dc->path, dc->st.polyFillMode, nullptr);
    dc->path.clear();
    dc->pathDone = false;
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
    // Moves the region back to the device coordinates the path was recorded in before passing it
    // to ExtSelectClipRgn.
    OffsetRgn(rgn, OffX(dc), OffY(dc));
    const int r = ExtSelectClipRgn(hdc, rgn, mode);
    // The temporary region is deleted once ExtSelectClipRgn returns.
    DeleteObject(rgn);
    return r != ERROR;
}
