// Masks, strokes, outlines and path figures of the shape calls.

#include "platform/gdi/ShapeRaster.h"

#include "platform/base/Parallel.h"

#include <bit>

namespace gf::gdi
{
namespace
{
// Mask bytes kept per thread from one shape to the next, so that large shapes do not
// fault in fresh pages on every call; buffers beyond this are let go.
constexpr size_t kKeptScratch = size_t(16) << 20;

// Lends a thread's kept buffer to a vector for its lifetime.
class Borrowed
{
public:
    explicit Borrowed(std::vector<uint8_t>& v, int slot) : m_v(v), m_kept(Kept(slot)) { m_v.swap(m_kept); }
    ~Borrowed()
    {
        m_v.swap(m_kept);
        if (m_kept.capacity() > kKeptScratch)
            std::vector<uint8_t>().swap(m_kept);
    }
    Borrowed(const Borrowed&) = delete;
    Borrowed& operator=(const Borrowed&) = delete;

private:
    static std::vector<uint8_t>& Kept(int slot)
    {
        thread_local std::vector<uint8_t> kept[2];
        return kept[slot];
    }
    std::vector<uint8_t>& m_v;
    std::vector<uint8_t>& m_kept;
};

// Length of the run of `val` starting at row[x], at most up to `w`; eight bytes at a time.
int RunEnd(const uint8_t* row, int x, int w, uint8_t val)
{
    static_assert(std::endian::native == std::endian::little);
    const uint64_t pattern = 0x0101010101010101ull * val;
    int e = x + 1;
    while (e + 8 <= w)
    {
        uint64_t word;
        std::memcpy(&word, row + e, 8);
        const uint64_t diff = word ^ pattern;
        if (diff)
            return e + __builtin_ctzll(diff) / 8;
        e += 8;
    }
    while (e < w && row[e] == val)
        ++e;
    return e;
}
} // namespace

void PaintMask(Painter& p, Mask& m, const COLORREF colors[4])
{
    // Rows are independent: large masks go over the pool in bands.
    const int threads = gf::BandsFor(m.h, 16, double(m.w) * m.h, kParallelPaintPixels);
    gf::ParallelFor(m.h, threads,
                    [&](long long a, long long e)
                    {
                        for (int y = m.y0 + int(a); y < m.y0 + int(e); ++y)
                        {
                            const uint8_t* row = m.Row(y);
                            int x = 0;
                            while (x < m.w)
                            {
                                const uint8_t val = row[x];
                                const int end = RunEnd(row, x, m.w, val);
                                if (val)
                                    p.Span(y, m.x0 + x, m.x0 + end, colors[val]);
                                x = end;
                            }
                        }
                    });
}

void MarkBoundary(Mask& m, const Spans& outer, bool fillInside, uint8_t edgeValue)
{
    // Three rows of the span set at a time, one pixel wider on each side than the
    // mask, holding 0 or 1.
    const int w = m.w, ow = w + 2;
    auto load = [&](int y, uint8_t* row)
    {
        std::memset(row, 0, size_t(ow));
        const int i = y - outer.top;
        if (i < 0 || i >= int(outer.rows.size()))
            return;
        for (const auto& sp : outer.rows[size_t(i)])
        {
            const int a = std::max(sp.first, m.x0 - 1), b = std::min(sp.second, m.x0 + w + 1);
            if (a < b)
                std::memset(row + (a - (m.x0 - 1)), 1, size_t(b - a));
        }
    };
    // Rows are independent: large masks are marked over the pool in bands.
    const int threads = gf::BandsFor(m.h, 16, double(w) * m.h, kParallelPaintPixels);
    gf::ParallelFor(m.h, threads,
                    [&](long long first, long long end)
                    {
                        // Copies that the byte stores below cannot alias.
                        const int width = w;
                        const bool fill = fillInside;
                        const uint8_t edge = edgeValue;
                        std::vector<uint8_t> rows(size_t(ow) * 3);
                        uint8_t* up = rows.data();
                        uint8_t* mid = up + ow;
                        uint8_t* down = mid + ow;
                        load(m.y0 + int(first) - 1, up);
                        load(m.y0 + int(first), mid);
                        for (int y = m.y0 + int(first); y < m.y0 + int(end); ++y)
                        {
                            load(y + 1, down);
                            uint8_t* out = m.Row(y);
                            // Pixels at the mask's own border may have unseen neighbours:
                            // the mask covers the visible area plus one pixel, so those
                            // are never visible. Branch-free so that the loop runs on
                            // whole vectors.
                            for (int i = 0; i < width; ++i)
                            {
                                const uint8_t inner = mid[i] & mid[i + 2] & up[i + 1] & down[i + 1];
                                const uint8_t keep = out[i];
                                const uint8_t inside = fill ? uint8_t(1) : keep;
                                out[i] = mid[i + 1] ? (inner ? inside : edge) : keep;
                            }
                            std::swap(up, mid);
                            std::swap(mid, down);
                        }
                    });
}

std::atomic<bool> g_keepStrokes{true};

namespace
{
// A coordinate as Cairo takes it: on its 1/256-pixel grid already, so that moving a
// figure by whole pixels (another mask origin, another band of rows) moves every
// point Cairo sees by exactly that much, and its strokes with it.
inline double OnGrid(double v)
{
    return std::nearbyint(v * 256.0) / 256.0;
}

// Strokes figures with the pen into an A8 buffer (zeroed by the caller) whose first
// byte is device pixel (x0, y0).
void StrokeA8(uint8_t* buf, int stride, int w, int h, int x0, int y0, const std::vector<PathFigure>& figs,
              const Pen* pen)
{
    cairo_surface_t* s = cairo_image_surface_create_for_data(buf, CAIRO_FORMAT_A8, w, h, stride);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    const double lw = std::max(pen->width, 1);
    cairo_set_line_width(cr, lw);
    const int style = pen->Style();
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
        const double d = 3 * lw, g = lw, o = lw;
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
    // Pixel-index coordinates: (x, y) is the centre of pixel x, y.
    const double dx = 0.5 - x0, dy = 0.5 - y0;
    for (const PathFigure& f : figs)
    {
        const size_t n = f.xy.size() / 2;
        if (n == 0)
            continue;
        cairo_move_to(cr, OnGrid(f.xy[0]) + dx, OnGrid(f.xy[1]) + dy);
        if (n == 1)
            cairo_line_to(cr, OnGrid(f.xy[0]) + dx, OnGrid(f.xy[1]) + dy);
        for (size_t i = 1; i < n; ++i)
            cairo_line_to(cr, OnGrid(f.xy[2 * i]) + dx, OnGrid(f.xy[2 * i + 1]) + dy);
        if (f.closed)
            cairo_close_path(cr);
    }
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    cairo_surface_destroy(s);
}

// Pen pixels (2) of a mask row where the stroke's coverage reaches `least`, sixteen
// bytes at a time.
void MarkPen(const uint8_t* cover, uint8_t least, uint8_t* out, int w)
{
    using Bytes = uint8_t __attribute__((vector_size(16)));
    const Bytes floor = Bytes{} + least, pen = Bytes{} + 2;
    int x = 0;
    for (; x + 16 <= w; x += 16)
    {
        Bytes c, o;
        std::memcpy(&c, cover + x, 16);
        std::memcpy(&o, out + x, 16);
        const Bytes hit = Bytes(c >= floor);
        o = (hit & pen) | (~hit & o);
        std::memcpy(out + x, &o, 16);
    }
    for (; x < w; ++x)
        out[x] = cover[x] >= least ? uint8_t(2) : out[x];
}

// Whole strokes of small figures, kept per thread and reused for the same figure
// moved by whole pixels (object boxes and sockets repeat across the workspace):
// one byte per pixel of the figure's box, 1 where the pen covers it.
struct KeptStroke
{
    int style = 0, width = 0;
    RECT box{};                 // device pixels at the time it was made
    std::vector<double> shape;  // per figure: point count, closed flag, points from box's corner
    std::vector<uint8_t> cover; // box-sized
};
constexpr long long kKeptStrokeArea = 1 << 18;
constexpr size_t kKeptStrokePoints = 4096;
constexpr size_t kKeptStrokes = 16;

// The figures relative to (x0, y0) on Cairo's grid, with their sizes and closings.
void ShapeOf(const std::vector<PathFigure>& figs, int x0, int y0, std::vector<double>& out)
{
    out.clear();
    for (const PathFigure& f : figs)
    {
        out.push_back(double(f.xy.size()));
        out.push_back(f.closed ? 1.0 : 0.0);
        for (size_t i = 0; i + 1 < f.xy.size(); i += 2)
        {
            out.push_back(OnGrid(f.xy[i]) - x0);
            out.push_back(OnGrid(f.xy[i + 1]) - y0);
        }
    }
}

// The kept stroke of the figures when they are small enough, made on first use;
// null otherwise or when the mask reaches beyond the stroke's box.
const KeptStroke* FindKeptStroke(const Mask& m, const std::vector<PathFigure>& figs, const Pen* pen)
{
    if (!g_keepStrokes.load(std::memory_order_relaxed))
        return nullptr;
    size_t points = 0;
    for (const PathFigure& f : figs)
        points += f.xy.size() / 2;
    if (points == 0 || points > kKeptStrokePoints)
        return nullptr;
    const RECT box = Inflate(FigureBounds(figs), std::max(pen->width, 1) / 2 + 2);
    const long long bw = box.right - box.left, bh = box.bottom - box.top;
    if (bw <= 0 || bh <= 0 || bw * bh > kKeptStrokeArea || m.x0 < box.left || m.y0 < box.top ||
        m.x0 + m.w > box.right || m.y0 + m.h > box.bottom)
        return nullptr;
    thread_local std::vector<KeptStroke> kept;
    thread_local size_t next = 0;
    thread_local std::vector<double> shape;
    ShapeOf(figs, box.left, box.top, shape);
    for (const KeptStroke& k : kept)
        if (k.style == pen->style && k.width == pen->width && k.box.right - k.box.left == bw &&
            k.box.bottom - k.box.top == bh && k.shape == shape)
            return &k;
    if (kept.size() < kKeptStrokes)
        kept.emplace_back();
    KeptStroke& k = kept[next];
    next = (next + 1) % kKeptStrokes;
    k.style = pen->style;
    k.width = pen->width;
    k.box = box;
    k.shape = shape;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, int(bw));
    std::vector<uint8_t> buf(size_t(stride) * size_t(bh), 0);
    StrokeA8(buf.data(), stride, int(bw), int(bh), box.left, box.top, figs, pen);
    k.cover.resize(size_t(bw) * size_t(bh));
    for (long long y = 0; y < bh; ++y)
    {
        const uint8_t* src = buf.data() + size_t(y) * stride;
        uint8_t* out = k.cover.data() + size_t(y) * size_t(bw);
        for (long long x = 0; x < bw; ++x)
            out[x] = src[x] >= 128 ? 1 : 0;
    }
    return &k;
}
} // namespace

void StrokeIntoMask(Mask& m, const std::vector<PathFigure>& figs, const Pen* pen)
{
    if (const KeptStroke* k = FindKeptStroke(m, figs, pen))
    {
        // The same figure stood elsewhere when its stroke was made: read it at the
        // figure's present box.
        const RECT box = Inflate(FigureBounds(figs), std::max(pen->width, 1) / 2 + 2);
        const int bw = int(box.right - box.left);
        for (int y = 0; y < m.h; ++y)
            MarkPen(k->cover.data() + size_t(m.y0 + y - box.top) * bw + (m.x0 - box.left), 1, m.Row(m.y0 + y), m.w);
        return;
    }
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, m.w);
    std::vector<uint8_t> buf;
    Borrowed lent(buf, 1);
    buf.assign(size_t(stride) * m.h, 0);
    StrokeA8(buf.data(), stride, m.w, m.h, m.x0, m.y0, figs, pen);
    for (int y = 0; y < m.h; ++y)
        MarkPen(buf.data() + size_t(y) * stride, 128, m.Row(m.y0 + y), m.w);
}

void PatternIntoMask(Mask& m, const std::vector<PathFigure>& figs, const Pen* pen, bool opaqueGaps)
{
    Pattern pat(pen->Style());
    const RECT lim{m.x0, m.y0, m.x0 + m.w, m.y0 + m.h};
    for (const PathFigure& f : figs)
    {
        const size_t n = f.xy.size() / 2;
        const size_t segs = f.closed ? n : (n ? n - 1 : 0);
        for (size_t i = 0; i < segs; ++i)
        {
            const size_t j = (i + 1) % n;
            LinePixels(ToInt(f.xy[2 * i]), ToInt(f.xy[2 * i + 1]), ToInt(f.xy[2 * j]), ToInt(f.xy[2 * j + 1]),
                       lim, pat,
                       [&](int x, int y, bool on)
                       {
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
    return RECT{clampi(std::floor(l)), clampi(std::floor(t)), clampi(std::ceil(r)) + 1,
                clampi(std::ceil(b)) + 1};
}

RECT SpansBounds(const Spans& s)
{
    RECT r{0, 0, 0, 0};
    bool any = false;
    for (size_t i = 0; i < s.rows.size(); ++i)
        for (const auto& sp : s.rows[i])
        {
            const int y = s.top + int(i);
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

RECT Union(RECT a, RECT b)
{
    if (a.right <= a.left || a.bottom <= a.top)
        return b;
    if (b.right <= b.left || b.bottom <= b.top)
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

namespace
{
// Paints a shape whose rows hold one run each straight from its spans: the fill
// alone, or (ring) a solid 1-pixel pen on the outermost pixels with the fill inside
// when `fill`. The pixels of the mask painting, whose outline marking asks the same
// of the neighbours above, below and beside. False, painting nothing, when some row
// holds several runs.
bool PaintRuns(Painter& p, const Spans& s, bool ring, bool fill, COLORREF pen, COLORREF brush)
{
    if (!g_paintRuns.load(std::memory_order_relaxed))
        return false;
    const long long n = static_cast<long long>(s.rows.size());
    double area = 0;
    for (const auto& r : s.rows)
    {
        if (r.size() > 1)
            return false;
        if (!r.empty())
            area += r.front().second - r.front().first;
    }
    auto run = [&](long long i, int& a, int& b)
    {
        if (i < 0 || i >= n || s.rows[size_t(i)].empty())
            return false;
        a = s.rows[size_t(i)].front().first;
        b = s.rows[size_t(i)].front().second;
        return true;
    };
    const int threads = gf::BandsFor(n, 16, area, kParallelPaintPixels);
    gf::ParallelFor(n, threads,
                    [&](long long first, long long end)
                    {
                        for (long long i = first; i < end; ++i)
                        {
                            int a, b;
                            if (!run(i, a, b))
                                continue;
                            const int y = s.top + int(i);
                            if (!ring)
                            {
                                p.Span(y, a, b, brush);
                                continue;
                            }
                            int inner0 = a + 1, inner1 = b - 1, na, nb;
                            for (long long j : {i - 1, i + 1})
                                if (run(j, na, nb))
                                {
                                    inner0 = std::max(inner0, na);
                                    inner1 = std::min(inner1, nb);
                                }
                                else
                                    inner1 = inner0;
                            if (inner1 <= inner0)
                            {
                                p.Span(y, a, b, pen);
                                continue;
                            }
                            p.Span(y, a, inner0, pen);
                            if (fill)
                                p.Span(y, inner0, inner1, brush);
                            p.Span(y, inner1, b, pen);
                        }
                    });
    return true;
}
} // namespace

std::atomic<bool> g_paintRuns{true};

void DrawShape(Ctx& c, Shape& s)
{
    if (!c.CanDraw())
        return;
    const Pen* pen = c.dc->st.pen;
    const Brush* brush = c.dc->st.brush;
    const bool hasPen = !IsNullPen(pen);
    const bool hasBrush = !IsNullBrush(brush);
    if (!hasPen && !hasBrush)
        return;
    Painter p(c.t, c.clip, c.dc->st.rop2);
    const bool solid1 =
        hasPen && IsCosmetic(pen) && (pen->Style() == PS_SOLID || pen->Style() == PS_INSIDEFRAME);
    if (!hasPen ? PaintRuns(p, s.noPenFill, false, true, 0, brush->color)
                : solid1 && !s.polygonPen &&
                      PaintRuns(p, s.outer, true, hasBrush, pen->color, hasBrush ? brush->color : 0))
    {
        MarkDirty(c.t);
        return;
    }
    const int pw = hasPen ? std::max(pen->width, 1) : 0;
    RECT box =
        Union(SpansBounds(hasPen ? s.outer : s.noPenFill), Inflate(FigureBounds(s.outline), pw / 2 + 2));
    if (!hasPen)
        box = SpansBounds(s.noPenFill);
    Mask m;
    Borrowed lent(m.v, 0);
    if (!m.Init(box, Inflate(p.Bounds(), 1)))
        return;
    if (!hasPen)
        m.SetSpans(s.noPenFill, 1);
    else if (solid1 && !s.polygonPen)
        MarkBoundary(m, s.outer, hasBrush);
    else
    {
        if (hasBrush && (s.polygonPen || !IsCosmetic(pen)))
            m.SetSpans(s.polygonPen ? s.noPenFill : s.outer, 1);
        else if (hasBrush)
            MarkBoundary(m, s.outer, true, 0); // the pen's gaps show what lies below
        if (solid1)
            PatternIntoMask(m, s.outline, pen, false);
        else if (IsCosmetic(pen))
            PatternIntoMask(m, s.outline, pen, c.dc->st.bkMode == OPAQUE);
        else
            StrokeIntoMask(m, s.outline, pen);
    }
    const COLORREF colors[4] = {0, hasBrush ? brush->color : 0, hasPen ? pen->color : 0, c.dc->st.bkColor};
    PaintMask(p, m, colors);
    MarkDirty(c.t);
}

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
        Pattern pat(pen->Style() == PS_INSIDEFRAME ? PS_SOLID : pen->Style());
        const bool opaque = c.dc->st.bkMode == OPAQUE;
        const COLORREF pc = pen->color, bc = c.dc->st.bkColor;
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
        Borrowed lent(m.v, 0);
        if (!m.Init(Inflate(FigureBounds(figs), pen->width / 2 + 2), Inflate(p.Bounds(), 1)))
            return;
        StrokeIntoMask(m, figs, pen);
        const COLORREF colors[4] = {0, 0, pen->color, 0};
        PaintMask(p, m, colors);
    }
    MarkDirty(c.t);
}

void ArcPoints(PathFigure& f, double cx, double cy, double rx, double ry, double a0, double sweep)
{
    const double perimeter = std::fabs(sweep) * std::max(rx, ry);
    const int n = std::clamp(int(perimeter / 2), 4, 720);
    for (int i = 0; i <= n; ++i)
    {
        const double a = a0 + sweep * i / n;
        AddPoint(f, cx + rx * std::cos(a), cy - ry * std::sin(a));
    }
}

void NormRect(int& l, int& t, int& r, int& b)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
}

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
    rx = std::clamp(rx - 0.5, 0.0, w / 2);
    ry = std::clamp(ry - 0.5, 0.0, h / 2);
    PathFigure f;
    const double L = l, T = t, R = r - 1, B = b - 1;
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
    ArcPoints(f, (l + r - 1) / 2.0, (t + b - 1) / 2.0, (r - l - 1) / 2.0, (b - t - 1) / 2.0, 0, 2 * kPi);
    f.closed = true;
    return f;
}

PathFigure& CurrentFigure(DC* dc)
{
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

void ArcAngles(int l, int t, int r, int b, int xs, int ys, int xe, int ye, double& a0, double& sweep)
{
    const double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
    a0 = std::atan2(-(ys - cy), xs - cx);
    double a1 = std::atan2(-(ye - cy), xe - cx);
    sweep = a1 - a0;
    if (sweep <= 0)
        sweep += 2 * kPi;
}
} // namespace gf::gdi
