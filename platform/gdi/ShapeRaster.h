#pragma once
// Rasterising lines and shapes with a device context's pen and brush, shared by the
// line, polygon, box-shape, fill and path calls.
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
#include <vector>

namespace gf::gdi
{
constexpr double kPi = 3.14159265358979323846;
// Pixels a fill or mask must cover before its rows are painted over the pool.
constexpr double kParallelPaintPixels = 1 << 19;

struct Ctx : DrawContext
{
    // Rows and columns that can matter to a shape: the visible area and a margin for
    // the outline test at its edge.
    RECT Limit() const
    {
        if (clip.empty())
            return RECT{0, 0, 0, 0};
        RECT b = clip.front();
        for (const RECT& r : clip)
            b = RECT{std::min(b.left, r.left), std::min(b.top, r.top), std::max(b.right, r.right),
                     std::max(b.bottom, r.bottom)};
        return RECT{b.left - 2, b.top - 2, b.right + 2, b.bottom + 2};
    }
};

// Dash lengths of 1-pixel styled pens, in pixels.
struct Pattern
{
    const int* seg = nullptr;
    int n = 0;
    int idx = 0;
    int left = 0;
    explicit Pattern(int style)
    {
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
        if (seg)
            left = seg[0];
    }
    // Advances by n pixels.
    void Skip(int64_t steps)
    {
        if (!seg || steps <= 0)
            return;
        int period = 0;
        for (int i = 0; i < n; ++i)
            period += seg[i];
        for (int64_t i = steps % period; i > 0; --i)
            Next();
    }
    // Whether the next pixel is drawn (true) or a gap; advances.
    bool Next()
    {
        if (!seg)
            return true;
        const bool on = (idx & 1) == 0;
        if (--left <= 0)
        {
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
    const int64_t dx = std::abs(int64_t(x1) - x0), dy = std::abs(int64_t(y1) - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    const bool xMajor = dx >= dy;
    const int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    if (major == 0)
        return;
    const int smaj = xMajor ? sx : sy, smin = xMajor ? sy : sx;
    const int64_t a0 = xMajor ? x0 : y0, b0 = xMajor ? y0 : x0;
    const int64_t aLo = xMajor ? lim.left : lim.top, aHi = xMajor ? lim.right : lim.bottom;
    const int64_t bLo = xMajor ? lim.top : lim.left, bHi = xMajor ? lim.bottom : lim.right;
    const int64_t e0 = major / 2;
    int64_t iLo = 0, iHi = major;
    if (smaj > 0)
    {
        iLo = std::max(iLo, aLo - a0);
        iHi = std::min(iHi, aHi - a0);
    }
    else
    {
        iLo = std::max(iLo, a0 - aHi + 1);
        iHi = std::min(iHi, a0 - aLo + 1);
    }
    // Minor steps k wanted, then the major steps that reach them (one step of margin).
    const int64_t kLo = smin > 0 ? bLo - b0 : b0 - bHi + 1;
    const int64_t kHi = smin > 0 ? bHi - b0 : b0 - bLo + 1;
    if (minor == 0)
    {
        if (kLo > 0 || kHi <= 0)
            iHi = iLo;
    }
    else
    {
        iLo = std::max(iLo, (kLo * major + e0 - major) / minor - 1);
        iHi = std::min(iHi, (kHi * major + e0) / minor + 2);
    }
    if (iHi <= iLo)
    {
        pat.Skip(major);
        return;
    }
    pat.Skip(iLo);
    int64_t k = iLo * minor > e0 ? (iLo * minor - e0 + major - 1) / major : 0;
    int64_t err = e0 - iLo * minor + k * major;
    int64_t a = a0 + smaj * iLo, bb = b0 + smin * k;
    for (int64_t i = iLo; i < iHi; ++i)
    {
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
    pat.Skip(major - iHi);
}

// Device coordinates of path points, kept where integer arithmetic stays exact.
inline int ToInt(double v)
{
    return int(std::lround(std::clamp(v, -1e9, 1e9)));
}

inline bool IsCosmetic(const Pen* pen)
{
    return pen->width <= 1;
}

inline bool IsNullPen(const Pen* pen)
{
    return !pen || pen->Style() == PS_NULL;
}

inline bool IsNullBrush(const Brush* b)
{
    return !b || b->style == BS_NULL;
}

// A byte per pixel over a rectangle of device pixels: 0 nothing, 1 brush, 2 pen,
// 3 the background colour in the gaps of a styled pen.
struct Mask
{
    int x0 = 0, y0 = 0, w = 0, h = 0;
    std::vector<uint8_t> v;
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
    uint8_t* Row(int y) { return v.data() + size_t(y - y0) * w; }
    void Set(int x, int y, uint8_t val)
    {
        if (x >= x0 && x < x0 + w && y >= y0 && y < y0 + h)
            v[size_t(y - y0) * w + size_t(x - x0)] = val;
    }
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

inline RECT Inflate(RECT r, int d)
{
    return RECT{r.left - d, r.top - d, r.right + d, r.bottom + d};
}

void PaintMask(Painter& p, Mask& m, const COLORREF colors[4]);
// Outer pixels of a span set are set to `edgeValue` (pen pixels unless told); the
// rest of the set become brush pixels when `fillInside`.
void MarkBoundary(Mask& m, const Spans& outer, bool fillInside, uint8_t edgeValue = 2);
// Stroke figures (pixel-index coordinates: (x, y) is the centre of pixel x, y) with
// a wide or styled pen into the mask. Strokes of small figures are kept per thread
// and reused where the same figure stands elsewhere, unless tests turn that off.
void StrokeIntoMask(Mask& m, const std::vector<PathFigure>& figs, const Pen* pen);
extern std::atomic<bool> g_keepStrokes;
// 1-pixel styled outline along figures (pixel-index coordinates, rounded).
void PatternIntoMask(Mask& m, const std::vector<PathFigure>& figs, const Pen* pen, bool opaqueGaps);
RECT FigureBounds(const std::vector<PathFigure>& figs);
RECT SpansBounds(const Spans& s);
RECT Union(RECT a, RECT b);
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

// Shapes whose rows are single runs, filled or with a solid 1-pixel pen, are painted
// from their spans rather than through a mask, unless tests turn that off.
void DrawShape(Ctx& c, Shape& s);
extern std::atomic<bool> g_paintRuns;
// Open or closed lines with the current pen.
void DrawLines(Ctx& c, const std::vector<PathFigure>& figs);
inline void AddPoint(PathFigure& f, double x, double y)
{
    f.xy.push_back(x);
    f.xy.push_back(y);
}

// The logical rectangle spanned by points (right and bottom included).
inline RECT PointBounds(const POINT* pts, int count)
{
    RECT r{0, 0, 0, 0};
    for (int i = 0; i < count; ++i)
        r = i == 0 ? RECT{pts[i].x, pts[i].y, pts[i].x + 1, pts[i].y + 1}
                   : RECT{std::min(r.left, pts[i].x), std::min(r.top, pts[i].y), std::max(r.right, pts[i].x + 1),
                          std::max(r.bottom, pts[i].y + 1)};
    return r;
}
// Points of an elliptic arc in pixel-index coordinates, from angle a0 sweeping by
// `sweep` (radians, counter-clockwise on screen).
void ArcPoints(PathFigure& f, double cx, double cy, double rx, double ry, double a0, double sweep);
void NormRect(int& l, int& t, int& r, int& b);
PathFigure RectOutline(int l, int t, int r, int b);
PathFigure RoundRectOutline(int l, int t, int r, int b, double rx, double ry);
PathFigure EllipseOutline(int l, int t, int r, int b);
// Path recording: figures in device coordinates.
PathFigure& CurrentFigure(DC* dc);
void Offset(std::vector<PathFigure>& figs, int dx, int dy);
// Arc angles of the radials through two points.
void ArcAngles(int l, int t, int r, int b, int xs, int ys, int xe, int ye, double& a0, double& sweep);
} // namespace gf::gdi
