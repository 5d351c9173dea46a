// Painting a shape mask run by run: the word-at-a-time run search against a plain
// byte-by-byte walk over masks of many widths and run patterns.

#include "GdiTestSupport.h"
#include "platform/gdi/ShapeRaster.h"
#include "tests/support/ThreadCounts.h"

#include <cmath>
#include <random>

namespace
{
using namespace gf::gdi;

// Reference painter for the run search. For each row it finds the maximal run of equal bytes
// starting at x and paints one span in colors[val] when val is nonzero; runs of 0 are skipped.
// Example: row {0,2,2,0,1} with x0 = 3 gives a span [4,6) in colors[2] and a span [7,8) in
// colors[1].
void PaintMaskBytewise(Painter& p, Mask& m, const COLORREF colors[4])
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

// Reference boundary marker. The span set is copied into a mask one pixel larger on every side, so
// every pixel of m has its four neighbours in bounds. A covered pixel with any uncovered
// 4-neighbour becomes 2. A fully surrounded one becomes 1, but only when fillInside is set.
// Uncovered pixels keep their old value.
void MarkBoundaryByBranches(Mask& m, const Spans& outer, bool fillInside)
{
    Mask o;
    o.x0 = m.x0 - 1;
    o.y0 = m.y0 - 1;
    o.w = m.w + 2;
    o.h = m.h + 2;
    // Zero-filled, so any pixel the spans leave uncovered reads as outside.
    o.v.assign(size_t(o.w) * o.h, 0);
    o.SetSpans(outer, 1);
    for (int y = m.y0; y < m.y0 + m.h; ++y)
    {
        // The +1 skips the left border column, so index i lines up with column i of m, while i-1
        // at i = 0 and i+1 at i = w-1 land in the border.
        const uint8_t* up = o.Row(y - 1) + 1;
        const uint8_t* mid = o.Row(y) + 1;
        const uint8_t* down = o.Row(y + 1) + 1;
        uint8_t* out = m.Row(y);
        for (int i = 0; i < m.w; ++i)
        {
            if (!mid[i])
                continue;
            if (!mid[i - 1] || !mid[i + 1] || !up[i] || !down[i])
                out[i] = 2;
            else if (fillInside)
                out[i] = 1;
        }
    }
}

// Rows of runs whose lengths are drawn from `maxRun`, values 0 to 3.
Mask MakeMask(int x0, int y0, int w, int h, int maxRun, std::mt19937& rng)
{
    Mask m;
    // The second rectangle reaches far past every test case. The fill below writes v row-major, w
    // bytes per row, indexed from 0 rather than from x0 or y0.
    m.Init(RECT{x0, y0, x0 + w, y0 + h}, RECT{-1000, -1000, 1000, 1000});
    for (int y = 0; y < h; ++y)
    {
        int x = 0;
        while (x < w)
        {
            // Run lengths run from 1 to maxRun, so maxRun 1 gives every pixel its own random
            // value.
            const int len = 1 + int(rng() % unsigned(maxRun));
            const uint8_t val = uint8_t(rng() % 4);
            // The last run of a row is cut at w, so it never spills into the next row.
            for (int i = x; i < std::min(w, x + len); ++i)
                m.v[size_t(y) * w + i] = val;
            x += len;
        }
    }
    return m;
}

gf::Pixels Paint(Mask& m, bool fast, int rop2)
{
    // Each call paints on a fresh canvas with the same background, so the fast and the plain
    // result start from identical pixels.
    Canvas canvas(96, 40, RGB(20, 200, 90));
    DrawContext c;
    EXPECT_TRUE(c.Begin(canvas.dc().m_hDC));
    Painter p(c.t, c.clip, rop2);
    const COLORREF colors[4] = {0, RGB(10, 20, 30), RGB(200, 0, 100), RGB(255, 255, 0)};
    if (fast)
        PaintMask(p, m, colors);
    else
        PaintMaskBytewise(p, m, colors);
    MarkDirty(c.t);
    return canvas.Pixels();
}

TEST(GdiMaskPaint, RunSearchPaintsWhatTheByteWalkPaints)
{
    struct Case
    {
        int x0, y0, w, h, maxRun, rop2;
    };
    // Cases range from a single column to masks wider than the 96-pixel canvas at negative
    // origins, so clipping is exercised, and they include the XOR mixes, where a span painted
    // twice or missed would show.
    const Case cases[] = {
        {0, 0, 1, 3, 1, R2_COPYPEN},        {2, 1, 7, 5, 3, R2_COPYPEN},
        {0, 0, 8, 4, 8, R2_COPYPEN},        {3, 2, 9, 6, 20, R2_COPYPEN},
        {0, 0, 17, 9, 16, R2_XORPEN},       {5, 5, 64, 20, 40, R2_COPYPEN},
        {-7, -3, 96, 30, 200, R2_COPYPEN},  {10, 10, 95, 35, 2, R2_NOTXORPEN},
        {-20, 30, 130, 20, 90, R2_COPYPEN},
    };
    // One generator is shared by all cases, so every mask differs, yet a run always repeats the
    // same sequence.
    std::mt19937 rng(7);
    for (const Case& k : cases)
    {
        Mask m = MakeMask(k.x0, k.y0, k.w, k.h, k.maxRun, rng);
        const gf::Pixels fast = Paint(m, true, k.rop2), plain = Paint(m, false, k.rop2);
        // Counting pixels that changed from the background keeps a case that paints nothing from
        // passing.
        int diff = 0, painted = 0;
        for (int y = 0; y < fast.height; ++y)
            for (int x = 0; x < fast.width; ++x)
            {
                diff += fast.At(x, y) != plain.At(x, y);
                painted += fast.At(x, y) != RGB(20, 200, 90);
            }
        EXPECT_GT(painted, 0);
        EXPECT_EQ(diff, 0) << "mask at " << k.x0 << "," << k.y0 << " size " << k.w << "x" << k.h;
    }
}
// The boundary from three rolling rows of the span set, branch-free, against a
// whole-mask copy of the set walked with branches.
TEST(GdiMaskPaint, BranchFreeBoundaryMarksWhatTheBranchingOneMarks)
{
    std::mt19937 rng(11);
    const struct
    {
        int w, h, maxRun;
    } sizes[] = {{1, 1, 1}, {5, 4, 2}, {33, 17, 6}, {70, 40, 30}};
    for (const auto& k : sizes)
        for (bool fillInside : {false, true})
        {
            // Spans reaching past the mask on every side, with holes.
            Spans outer;
            // With the +6 and +4 offsets, spans start two rows above and end two rows below the
            // mask at (4,6). They begin 1 to 3 columns left of it and end past its right edge,
            // with gaps of 1 to 3 pixels between them as holes.
            for (int y = -2; y < k.h + 2; ++y)
            {
                int x = -3 + int(rng() % 3);
                while (x < k.w + 3)
                {
                    const int len = 1 + int(rng() % unsigned(k.maxRun));
                    outer.Add(6 + y, 4 + x, 4 + x + len);
                    x += len + 1 + int(rng() % 3);
                }
            }
            Mask a = MakeMask(4, 6, k.w, k.h, 5, rng);
            Mask b = a;
            MarkBoundary(a, outer, fillInside);
            MarkBoundaryByBranches(b, outer, fillInside);
            EXPECT_EQ(a.v, b.v) << k.w << "x" << k.h << (fillInside ? " filled" : "");
            // The one-pixel mask may fall in a hole, so it is left out of this check.
            if (k.w > 1)
            {
                EXPECT_NE(std::count(a.v.begin(), a.v.end(), uint8_t(2)), 0);
            }
            // Inside only, the outer pixels left as they were.
            Mask c = MakeMask(4, 6, k.w, k.h, 5, rng);
            std::fill(c.v.begin(), c.v.end(), 0);
            Mask d = c;
            // The trailing 0 is matched by turning every 2 of the reference into 0. Boundary
            // pixels end up 0 and only the inside gets 1 on the zeroed mask.
            MarkBoundary(c, outer, true, 0);
            MarkBoundaryByBranches(d, outer, true);
            std::replace(d.v.begin(), d.v.end(), uint8_t(2), uint8_t(0));
            EXPECT_EQ(c.v, d.v) << k.w << "x" << k.h << " inside only";
        }
}
// Large shapes, whose rows are painted over the pool.
std::vector<uint8_t> DrawLargeShapes()
{
    Canvas canvas(1100, 800, RGB(30, 60, 90));
    CDC& dc = canvas.dc();
    dc.FillSolidRect(20, 10, 1050, 700, RGB(200, 190, 180));
    CBrush brush(RGB(40, 140, 40));
    dc.SelectObject(&brush);
    const struct
    {
        int style, width;
    } pens[] = {{PS_SOLID, 1}, {PS_DOT, 1}, {PS_SOLID, 7}, {PS_DASH, 4}};
    int i = 0;
    for (const auto& k : pens)
    {
        CPen pen(k.style, k.width, RGB(250, 20, 20 + 50 * i));
        // The old pen is put back at the end of each pass, before the CPen is destroyed.
        CPen* old = dc.SelectObject(&pen);
        dc.RoundRect(CRect(5 + 9 * i, 7 + 11 * i, 1090 - 13 * i, 790 - 7 * i), CPoint(60 + 20 * i, 40));
        dc.Ellipse(CRect(100 + 30 * i, 50, 1000 - 20 * i, 760 - 40 * i));
        std::vector<CPoint> wave;
        for (int x = 0; x <= 1000; x += 10)
            wave.emplace_back(50 + x, 400 + int(300 * std::sin(x / (90.0 + 10 * i))));
        dc.Polyline(wave.data(), int(wave.size()));
        dc.SelectObject(old);
        ++i;
    }
    // The centre must have changed, proving the shapes reached the canvas.
    EXPECT_NE(canvas.At(550, 400), RGB(30, 60, 90));
    return canvas.Pixels().bgra;
}

TEST(GdiMaskPaint, LargeShapesPaintTheSameOnAnyThreadCount)
{
    ExpectSameBytesForEveryThreadCount("large shapes", DrawLargeShapes);
}
} // namespace
