/*
 * Builds a cellular mosaic in which the image is divided into square cells of d pixels and each
 * cell holds feature points placed by the chosen shape. Each pixel finds the three nearest points
 * among its own cell and the neighbours it needs. It takes the image colour at the nearest point,
 * blended towards an edge colour (fixed, or the mean of the two nearest points' colours) by the
 * gap between the two nearest distances. A cell's points depend only on its coordinates and the
 * settings, because every cell reseeds a local generator, so each row band rebuilds its rows
 * independently.
 */
#include "objects/adjust/stylise/GraphMosaic.h"

#include "objects/common/PixelLoop.h"
#include "platform/base/Parallel.h"
#include "platform/base/Rand.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

GF_REGISTER_NODE(NODE_MOSAIC, CGraphMosaic)

namespace
{
// Listed in the combo's order; any value past kSquare45 takes the random-points case.
enum
{
    kSquares,
    kHexagons,
    kTriangles,
    kOctagons,
    kWedge,
    kSquare45,
    kRandom,
};

constexpr double kFarAway = 3.4028234663852886e38;
constexpr double kInv32767 = 3.051850947599719e-05;
// The count table never exceeds 9, and the fixed shapes add at most two points.
constexpr int kMaxPoints = 9;

// The C runtime's generator on a local state, as GfSrand/GfRand on the thread's.
struct Lcg
{
    uint32_t state;
    // Counts the calls so the global generator can later be advanced by the same number.
    int draws = 0;
    int operator()()
    {
        ++draws;
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
};

struct Point
{
    // f and g are the point's offset within its cell in cell units. e scales both distance
    // components, so a larger e shrinks the area the point wins.
    double f, g, e;
};

struct Settings
{
    int shape;
    double randomize;
    const BYTE* counts;
    const CPerlinTables* perlin;
};

// Equal coordinates always give the same seed, so a cell's points come out alike in every band and
// in the replay after the pass.
inline unsigned CellSeed(int i, int j)
{
    return static_cast<unsigned>(571 * i + 23 * j);
}

// The feature points of cell (i, j) into pts; returns their number and leaves the
// generator as the cell's draws leave it.
int CellPoints(const Settings& s, int i, int j, Lcg& rng, Point* pts)
{
    rng.state = CellSeed(i, j);
    int n = 0;
    auto add = [&](double f, double g, double e = 1.0) { pts[n++] = {f, g, e}; };
    switch (s.shape)
    {
    case kSquares:
        if (s.randomize != 0)
        {
            // Places the single point uniformly within 0.5 ± randomize / 2; with randomize 1, a
            // draw of 0 gives 0 and a draw of 32767 gives 1. Squares returns before the Perlin
            // displacement.
            const double f = (rng() * kInv32767 - 0.5) * s.randomize + 0.5;
            const double g = (rng() * kInv32767 - 0.5) * s.randomize + 0.5;
            add(f, g);
        }
        else
            add(0.5, 0.5);
        return n;
    case kHexagons:
        // Odd columns move their point by half a cell, offsetting alternate columns.
        add(0.75, (i & 1) ? 0.5 : 0.0);
        break;
    case kTriangles:
        if ((j & 1) == 0)
        {
            add(0.25, double(0.35f));
            add(0.75, double(0.65f));
        }
        else
        {
            add(0.75, double(0.35f));
            add(0.25, double(0.65f));
        }
        break;
    case kOctagons:
        add(double(0.207f), double(0.207f));
        add(double(0.707f), double(0.707f), double(1.6f));
        break;
    case kWedge:
        add(0.5, 0.5);
        add(double(0.1f), double(0.1f));
        break;
    case kSquare45:
        add(double(0.207f), double(0.207f));
        add(double(0.707f), double(0.707f));
        break;
    default:
    {
        // A count is drawn from the Poisson table, then that many uniform points, with no Perlin
        // displacement.
        const int count = s.counts[rng() & 0x1FFF];
        for (int k = 0; k < count; ++k)
        {
            const double f = rng() * kInv32767;
            const double g = rng() * kInv32767;
            add(f, g);
        }
        return n;
    }
    }
    if (s.randomize != 0)
        for (int k = 0; k < n; ++k)
        {
            Point& pt = pts[k];
            const double p = s.perlin->Noise2((i + pt.f) * 271, (j + pt.g) * 271);
            pt.f += p * s.randomize;
            const double q = s.perlin->Noise2((i + pt.f) * 271 + 89, (j + pt.g) * 271 + 137);
            pt.g += q * s.randomize;
        }
    return n;
}

// The feature points of one row j of cells, columns iMin..iMax.
struct CellRow
{
    // INT_MIN lies below every cy - 1, so an unbuilt slot always counts as free.
    int j = INT_MIN;
    std::vector<Point> pts;
    std::vector<BYTE> counts;

    void Build(const Settings& s, int row, int iMin, int iMax)
    {
        j = row;
        const int n = iMax - iMin + 1;
        pts.resize(static_cast<size_t>(n) * kMaxPoints);
        counts.resize(n);
        // CellPoints overwrites this seed for each cell; cell k's points start at index k *
        // kMaxPoints.
        Lcg rng{0};
        for (int i = iMin; i <= iMax; ++i)
            counts[i - iMin] =
                static_cast<BYTE>(CellPoints(s, i, row, rng, &pts[size_t(i - iMin) * kMaxPoints]));
    }
};

// The three nearest feature points found so far.
struct Neighbours
{
    double dist[3] = {kFarAway, kFarAway, kFarAway};
    double px[3] = {}, py[3] = {};

    // Adds the points of cell (i, j) seen from the relative sample (a, b); returns
    // the third distance.
    double Visit(const Point* pts, int n, int i, int j, double a, double b)
    {
        for (int k = 0; k < n; ++k)
        {
            const double dx = std::fabs(a - pts[k].f) * pts[k].e;
            const double dy = std::fabs(b - pts[k].g) * pts[k].e;
            const double r = std::sqrt(dx * dx + dy * dy);
            // Inserts into the sorted three and shifts the farther entries down, so {2, 5, 9} with
            // r = 3 becomes {2, 3, 5}. Positions are stored in cell-grid coordinates.
            if (r < dist[2])
            {
                const double x = i + pts[k].f, y = j + pts[k].g;
                int slot = 2;
                if (r < dist[0])
                    slot = 0;
                else if (r < dist[1])
                    slot = 1;
                for (int m = 2; m > slot; --m)
                {
                    dist[m] = dist[m - 1];
                    px[m] = px[m - 1];
                    py[m] = py[m - 1];
                }
                dist[slot] = r;
                px[slot] = x;
                py[slot] = y;
            }
        }
        return dist[2];
    }
};

// Visits the cells around the sample in the search order; visit(di, dj, a, b)
// returns the third distance. Returns the offsets of the last cell visited.
template <class VisitFn> std::pair<int, int> SearchCells(double fx, double fy, VisitFn&& visit)
{
    std::pair<int, int> last{0, 0};
    auto go = [&](int di, int dj, double a, double b)
    {
        last = {di, dj};
        return visit(di, dj, a, b);
    };
    // The own cell is visited first. A neighbour is visited only when the current third distance
    // reaches past the side it shares, with a and b re-expressed in that neighbour's frame (fy + 1
    // as seen from the cell above).
    double d = go(0, 0, fx, fy);
    if (fy < d)
        d = go(0, -1, fx, fy + 1);
    if (d > 1 - fy)
        d = go(0, 1, fx, fy - 1);
    if (d > fx)
    {
        go(-1, 0, fx + 1, fy);
        if (d > fy)
            d = go(-1, -1, fx + 1, fy + 1);
        if (d > 1 - fy)
            d = go(-1, 1, fx + 1, fy - 1);
    }
    if (d > 1 - fx)
    {
        d = go(1, 0, fx - 1, fy);
        if (d > fy)
            d = go(1, -1, fx - 1, fy + 1);
        if (d > 1 - fy)
            d = go(1, 1, fx - 1, fy - 1);
    }
    return last;
}

inline float SmoothStep(float t)
{
    return (3 - 2 * t) * t * t;
}
} // namespace

namespace
{
constexpr NodeFrame kMosaicFrame{
    .category = CATEGORY_PROCESSING, .width = 70, .box = 0x0000B9, .text = 0x000000};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kMosaicRows[] = {
    {u"Squares|Hexagons|Triangles|Octagons|Wedge|Square 45|Random", TYPE_COMBO, 1, 0, 6},
    {u"Cell Settings", TYPE_LABEL, 40, 0, 0},
    {u"Size", TYPE_SLIDER, 50, 0, 100},
    {u"Randomize Shape", TYPE_SLIDER, 0, 0, 100},
    {u"Edge Thickness", TYPE_SLIDER, 50, 0, 100},
    {u"Solid Edge", TYPE_CHECKBOX, 1, 0, 1, 7},
    {u"Edge Color", TYPE_COLOR, 0, 0, 16777215, 9868167},
    {u"Smooth Edges|Normal Edges|Sharp Edges", TYPE_ONEOFMANY, 1, 0, 2},
};
} // namespace

CGraphMosaic::CGraphMosaic() : CGraphNode(u"Mosaic", u"Generate Mosaic", u"Mosaic")
{
    ApplyFrame(*this, kMosaicFrame);
    AddRows(*this, kMosaicRows);

    // Cumulative Poisson probabilities of mean 2.5, counts 0 to 9.
    double cumulative = 0, term = std::exp(-2.5);
    int start = 0;
    for (int i = 0; i <= 9; ++i)
    {
        if (i > 0)
            term *= 2.5 / i;
        cumulative = std::min(1.0, cumulative + term);
        // Each count i fills the entries from the previous end up to cumulative × 8192; for i = 0
        // the term is about 0.0821, so entries 0 to 671 hold 0.
        const int end = static_cast<int>(cumulative * 8192);
        for (int n = start; n < end; ++n)
            m_PointCount[n] = static_cast<BYTE>(i);
        start = end;
    }
    // The rule stops short of the end: the rest take the last count.
    for (int n = start; n < 8192; ++n)
        m_PointCount[n] = 9;
    m_Perlin.Init();
}

void CGraphMosaic::ResetParams()
{
    ResetToDefaults(*this, kMosaicRows, {kRowRandomize, kRowSolidEdge, kRowEdgeColor});
    // Not the declared defaults:
    ResetRows(*this, {{kRowShape, 0}, {kRowSize, 12.5}, {kRowThickness, 0}});
}

int CGraphMosaic::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const int w = input->GetWidth(), h = input->GetHeight();
    const Settings s{static_cast<int>(GetParamValue(kRowShape)), GetParamValue(kRowRandomize) * 0.01,
                     m_PointCount, &m_Perlin};
    const double thickness = GetParamValue(kRowThickness) * 0.01;
    const bool solid = GetParamIsTRUE(kRowSolidEdge) != 0;
    const COLORREF edge = static_cast<COLORREF>(static_cast<int>(GetParamValue(kRowEdgeColor)));
    const int style = static_cast<int>(GetParamValue(kRowEdgeStyle));
    // Gives the cell size in pixels, at least 1; Size 12.5 at scale 1 gives 37.5.
    const double d = std::max(1.0, GetParamValue(kRowSize) * 0.01 * 300 * m_Size.m_dScale);
    const float tf = static_cast<float>(thickness);

    // Cell columns count from 1000 at the left edge, with one extra column on each side for the
    // search, so w = 100 and d = 37.5 give iMin 999 and iMax 1003.
    const int iMin = static_cast<int>(0 / d + 1000) - 1;
    const int iMax = static_cast<int>((w - 1) / d + 1000) + 1;
    const BYTE* src = input->GetBits();
    BYTE* out = m_bmpOutput.GetBits();
    // COLORREF holds red in its low byte, so shifting by 16 first lists the bytes in the pixel's
    // blue, green, red order.
    const BYTE edgeBgr[3] = {static_cast<BYTE>(edge >> 16), static_cast<BYTE>(edge >> 8),
                             static_cast<BYTE>(edge)};

    auto colourAt = [&](double px, double py)
    {
        // Feature points can lie outside the image, so positions are mapped back to pixels and
        // clamped.
        const int x = std::clamp(static_cast<int>((px - 1000) * d), 0, w - 1);
        const int y = std::clamp(static_cast<int>((py - 1000) * d), 0, h - 1);
        return src + (static_cast<size_t>(y) * w + x) * 4;
    };
    auto edgeFactor = [&](double nearest, double second) -> float
    {
        // Smooth Edges uses the raw ratio of the gap to the thickness, which is not limited to 1.
        // With zero thickness the ratio is replaced by 1, which gives the plain cell colour.
        double u = (second - nearest) / thickness;
        if (style == 0)
            return thickness == 0 ? 1.0f : static_cast<float>(u); // zero thickness: no edge
        const float uf = static_cast<float>(u);
        // Normal Edges ramps by smoothstep from 0 until the ratio reaches tf; Sharp Edges, and any
        // other style, starts its ramp at 0.3.
        if (style == 1)
        {
            if (uf < 0)
                return 0;
            if (uf >= tf || tf == 0)
                return 1;
            return SmoothStep(uf / tf);
        }
        if (uf < 0.3f)
            return 0;
        if (uf >= tf || tf == 0.3f)
            return 1;
        return SmoothStep((uf - 0.3f) / (tf - 0.3f));
    };

    const int bands = gf::BandsFor(h, 8, double(w) * h, 1e4);
    gf::ParallelFor(h, bands,
                    [&](int y0, int y1)
                    {
                        // Since d is at least 1, cy rises by at most one per row. Such a step
                        // rebuilds one slot, and the range test never takes a slot that holds cy -
                        // 1 to cy + 1.
                        CellRow rows[3];
                        // The rows cy - 1 .. cy + 1, building those not held yet in
                        // the slots of rows no longer needed.
                        auto row = [&](int j, int cy) -> const CellRow&
                        {
                            for (CellRow& r : rows)
                                if (r.j == j)
                                    return r;
                            for (CellRow& r : rows)
                                if (r.j < cy - 1 || r.j > cy + 1)
                                {
                                    r.Build(s, j, iMin, iMax);
                                    return r;
                                }
                            return rows[0]; // not reached: three slots for three rows
                        };
                        for (int y = y0; y < y1; ++y)
                        {
                            const double sy = y / d + 1000;
                            const int cy = static_cast<int>(sy);
                            const double fy = sy - cy;
                            const CellRow* near[3] = {&row(cy - 1, cy), &row(cy, cy), &row(cy + 1, cy)};
                            BYTE* p = out + static_cast<size_t>(y) * w * 4;
                            for (int x = 0; x < w; ++x, p += 4)
                            {
                                const double sx = x / d + 1000;
                                const int cx = static_cast<int>(sx);
                                const double fx = sx - cx;
                                Neighbours nb;
                                SearchCells(fx, fy,
                                            [&](int di, int dj, double a, double b)
                                            {
                                                const CellRow& r = *near[dj + 1];
                                                // iMin and iMax span cx - 1 to cx + 1 for every x,
                                                // so k stays inside the row.
                                                const size_t k = static_cast<size_t>(cx + di - iMin);
                                                return nb.Visit(&r.pts[k * kMaxPoints], r.counts[k], cx + di,
                                                                cy + dj, a, b);
                                            });
                                const BYTE* c1 = colourAt(nb.px[0], nb.py[0]);
                                BYTE mixed[3];
                                const BYTE* e = edgeBgr;
                                // Without Solid Edge the edge colour is the midpoint of the two
                                // nearest points' colours.
                                if (!solid)
                                {
                                    const BYTE* c2 = colourAt(nb.px[1], nb.py[1]);
                                    for (int c = 0; c < 3; ++c)
                                        mixed[c] = static_cast<BYTE>(
                                            static_cast<int>(c2[c] + (c1[c] - c2[c]) * 0.5));
                                    e = mixed;
                                }
                                const float u = edgeFactor(nb.dist[0], nb.dist[1]);
                                // u = 1 gives the cell colour and u = 0 the edge colour; u = 0.25
                                // with c1 = 200 and an edge of 0 gives 50.
                                for (int c = 0; c < 3; ++c)
                                    p[c] = tone::TruncToByte(e[c] + (c1[c] - e[c]) * static_cast<double>(u));
                            }
                        }
                    });

    // The thread's generator ends as after the last pixel's last cell visit.
    const double sx = (w - 1) / d + 1000, sy = (h - 1) / d + 1000;
    const int cx = static_cast<int>(sx), cy = static_cast<int>(sy);
    Neighbours nb;
    Point pts[kMaxPoints];
    // The band rows no longer exist, so each visited cell is regenerated from its seed to find
    // which cell the last pixel visited last.
    const auto [di, dj] = SearchCells(sx - cx, sy - cy,
                                      [&](int di, int dj, double a, double b)
                                      {
                                          Lcg rng{0};
                                          const int n = CellPoints(s, cx + di, cy + dj, rng, pts);
                                          return nb.Visit(pts, n, cx + di, cy + dj, a, b);
                                      });
    // Regenerates that cell to count its draws, then reseeds the global generator with the same
    // seed and draws that many times.
    Lcg rng{0};
    CellPoints(s, cx + di, cy + dj, rng, pts);
    GfSrand(CellSeed(cx + di, cy + dj));
    for (int k = 0; k < rng.draws; ++k)
        GfRand();
    return 1;
}
