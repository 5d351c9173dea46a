// The cardinal-spline shape: points, hit tests, arrows and rendering into alpha.

#include "imaging/CardinalCurve.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Testing.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Adds the corners clockwise on screen (y down) from the top left, or in the reverse order, then
// closes the shape. Close appends a copy of the first point, so a square holds five points.
void Square(CCardinalCurve& c, double l, double t, double r, double b, bool clockwise = true)
{
    if (clockwise)
    {
        c.AddPoint(l, t);
        c.AddPoint(r, t);
        c.AddPoint(r, b);
        c.AddPoint(l, b);
    }
    else
    {
        c.AddPoint(l, t);
        c.AddPoint(l, b);
        c.AddPoint(r, b);
        c.AddPoint(r, t);
    }
    c.Close();
}

// Alpha of a bottom-up B, G, R, A buffer at (x, y from the top).
int AlphaAt(const std::vector<BYTE>& px, int w, int h, int x, int y)
{
    // Rows are stored bottom-up, so the row counted from the top is h - 1 - y; each pixel is 4
    // bytes with alpha last.
    return px[(size_t(h - 1 - y) * w + x) * 4 + 3];
}

std::vector<std::string> AlphaMap(const std::vector<BYTE>& px, int w, int h)
{
    std::vector<std::string> rows;
    for (int y = 0; y < h; ++y)
    {
        std::string r;
        for (int x = 0; x < w; ++x)
        {
            const int a = AlphaAt(px, w, h, x, y);
            // Partial alpha shows as ? so a map exposes any antialiasing as well as the covered
            // cells.
            r += a == 255 ? '#' : a == 0 ? '.' : '?';
        }
        rows.push_back(r);
    }
    return rows;
}

TEST(CardinalCurve, PointsCloseAndMove)
{
    CCardinalCurve c;
    EXPECT_EQ(c.m_dTension, 1.0);
    EXPECT_FALSE(c.HasPoints());
    c.AddPoint(1, 2);
    // A point equal to the last one is ignored, so the count stays 1.
    c.AddPoint(1, 2);
    EXPECT_EQ(c.GetCount(), 1);
    c.AddPoint(5, 2);
    c.AddPoint(5, 6);
    // Close appends a copy of point 0, taking the count from 3 to 4.
    c.Close();
    EXPECT_EQ(c.m_bClosed, 1);
    EXPECT_EQ(c.GetCount(), 4);
    // Moving point 0 of a closed shape also moves its closing copy, point 3.
    c.MovePoint(0, 0, 0);
    EXPECT_EQ(c.GetPoint(3).x, 0);
    EXPECT_EQ(c.GetPoint(3).y, 0);
    c.MovePoint(4, 9, 9); // out of range: nothing
    c.MovePoint(-1, 9, 9);
    EXPECT_EQ(c.GetPoint(2).x, 5);
    // RemoveLastPoint returns the count that remains: 3 here, and 0 on an empty curve.
    EXPECT_EQ(c.RemoveLastPoint(), 3);
    c.m_dTension = 0.5;
    c.RemoveAll();
    EXPECT_FALSE(c.HasPoints());
    EXPECT_EQ(c.m_bClosed, 1); // callers reset the flag themselves
    EXPECT_EQ(c.m_dTension, 0.5);
    EXPECT_EQ(c.RemoveLastPoint(), 0);
}

TEST(CardinalCurve, CloseOnAShapeEndingAtItsFirstPointAddsNothing)
{
    CCardinalCurve c;
    c.AddPoint(1, 1);
    c.AddPoint(4, 1);
    c.AddPoint(1, 1);
    c.Close();
    EXPECT_EQ(c.GetCount(), 3);
    EXPECT_EQ(c.m_bClosed, 1);
    CCardinalCurve empty;
    empty.Close();
    EXPECT_EQ(empty.m_bClosed, 0);
}

TEST(CardinalCurve, PickDistanceDependsOnTheScale)
{
    CCardinalCurve c;
    c.AddPoint(10.7, 10.2); // tested as (10, 10)
    c.AddPoint(40, 40);
    struct Case
    {
        double scale, x, y;
        int hit;
    } cases[] = {
        {4.0, 12.9, 10, 0},  {4.0, 13.0, 10, -1}, // int(8 / 4) = 2 is raised to 3
        {1.0, 17.9, 10, 0},  {1.0, 18.0, 10, -1},  {0.5, 25.9, 10, 0},
        {0.5, 26.0, 10, -1}, {0.5, 30, 30, 1},    // nearer to the second point
        {0.0, 12.9, 10, 0},  {0.0, 13.0, 10, -1}, // no zoom to divide by: the least distance
        {-2.0, 12.9, 10, 0}, {-2.0, 13.0, 10, -1},
    };
    // The pick distance is int(8 / scale), raised to at least 3. A point is hit only when strictly
    // closer than that to its truncated coordinates. At scale 0.5 the distance is 16, so x = 25.9
    // hits (10, 10) and 26.0 misses. Scales of zero or below use 3.
    for (const Case& k : cases)
        EXPECT_EQ(c.HitTestPoint(k.x, k.y, k.scale), k.hit) << k.scale << " " << k.x << "," << k.y;
    // IsNearFirstPoint measures from the unrounded 10.7, so 13.6 is 2.9 away and near, while 13.7
    // is exactly 3 away and not.
    EXPECT_TRUE(c.IsNearFirstPoint(13.6, 10.2, 0.0)); // 10.7 + 3, open interval
    EXPECT_FALSE(c.IsNearFirstPoint(13.7, 10.2, 0.0));
}

TEST(CardinalCurve, HitTestSkipsTheClosingCopyAndPrefersTheFirstOnATie)
{
    CCardinalCurve c;
    // Points (0, 0), (4, 0), (4, 4), (0, 4), then the closing copy of (0, 0) at index 4.
    Square(c, 0, 0, 4, 4);
    // (0, 0) returns 0 rather than the closing copy at index 4.
    EXPECT_EQ(c.HitTestPoint(0, 0, 1.0), 0);
    EXPECT_EQ(c.HitTestPoint(2, 0, 1.0), 0); // equally near points 0 and 1
    // At scale 1 the first-point distance is 8, again as an open interval.
    EXPECT_TRUE(c.IsNearFirstPoint(7.9, 0, 1.0));
    EXPECT_FALSE(c.IsNearFirstPoint(8.0, 0, 1.0));
    int x = 0, y = 0;
    // GetFirstPoint maps point 0 by scale and offset, 0 · 2 + 10 and 0 · 2 + 20, and returns 1. An
    // empty curve returns 0.
    EXPECT_EQ(c.GetFirstPoint(&x, &y, 10, 20, 2.0), 1);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    CCardinalCurve empty;
    EXPECT_EQ(empty.GetFirstPoint(&x, &y, 0, 0, 1), 0);
    EXPECT_FALSE(empty.IsNearFirstPoint(0, 0, 1));
}

TEST(CardinalCurve, TurnSignFollowsTheWinding)
{
    CCardinalCurve a, b, line;
    Square(a, 0, 0, 4, 4, true);
    Square(b, 0, 0, 4, 4, false);
    // Reversing the point order flips the result, and an open two-point line counts as not
    // positive.
    EXPECT_NE(a.IsPositiveTurn(), b.IsPositiveTurn());
    line.AddPoint(0, 0);
    line.AddPoint(3, 3);
    EXPECT_FALSE(line.IsPositiveTurn());
}

TEST(CardinalCurve, RenderIntoAlphaOfASquareIsExact)
{
    const int w = 8, h = 7;
    CCardinalCurve c;
    // The filled cells are columns 1 to 4 and rows 1 to 3, because the right and bottom edges are
    // exclusive.
    Square(c, 1, 1, 5, 4);
    std::vector<BYTE> px(w * h * 4, 0);
    c.RenderIntoAlpha(px.data(), w, h, 0, FALSE, FALSE, TRUE);
    EXPECT_EQ(AlphaMap(px, w, h), (std::vector<std::string>{"........", ".####...", ".####...", ".####...",
                                                            "........", "........", "........"}));
    // Colour bytes are left alone.
    for (size_t i = 0; i < px.size(); i += 4)
        EXPECT_EQ(px[i] | px[i + 1] | px[i + 2], 0);
}

TEST(CardinalCurve, RenderIntoAlphaAddsSubtractsAndInverts)
{
    const int w = 6, h = 5;
    CCardinalCurve c;
    Square(c, 1, 1, 4, 3);
    struct Case
    {
        BYTE start;
        BOOL subtract, invert;
        int inside, outside;
    } cases[] = {
        {100, FALSE, FALSE, 255, 100},
        {100, TRUE, FALSE, 0, 100},
        {100, FALSE, TRUE, 100, 255},
        {255, TRUE, TRUE, 255, 0}, // subtract and invert on an opaque image: the shape itself
    };
    // Adding raises the inside to 255 and subtracting clears it. Inverting applies the operation
    // to the outside instead, so subtract with invert on an opaque image clears everything but the
    // shape.
    for (const Case& k : cases)
    {
        std::vector<BYTE> px(w * h * 4, k.start);
        // (2, 1) lies inside columns 1 to 3 and rows 1 to 2, while (0, 0) and (5, 4) lie outside.
        c.RenderIntoAlpha(px.data(), w, h, 0, k.subtract, k.invert, TRUE);
        EXPECT_EQ(AlphaAt(px, w, h, 2, 1), k.inside) << int(k.start) << k.subtract << k.invert;
        EXPECT_EQ(AlphaAt(px, w, h, 0, 0), k.outside) << int(k.start) << k.subtract << k.invert;
        EXPECT_EQ(AlphaAt(px, w, h, 5, 4), k.outside);
    }
}

TEST(CardinalCurve, ShapePartlyOutsideTheBufferIsClipped)
{
    const int w = 5, h = 4;
    CCardinalCurve c;
    // The square spans x 2 to 20 and y -3 to 2, so only columns 2 to 4 of rows 0 and 1 fall inside
    // the 5 x 4 buffer.
    Square(c, 2, -3, 20, 2);
    std::vector<BYTE> px(w * h * 4, 0);
    c.RenderIntoAlpha(px.data(), w, h, 0, FALSE, FALSE, TRUE);
    EXPECT_EQ(AlphaMap(px, w, h), (std::vector<std::string>{"..###", "..###", ".....", "....."}));
}

TEST(CardinalCurve, FeatheringSoftensTheEdge)
{
    const int w = 40, h = 40;
    CCardinalCurve c;
    Square(c, 10, 10, 30, 30);
    std::vector<BYTE> px(w * h * 4, 0);
    // A feather of 4 leaves the centre nearly opaque and the far corner clear. It gives the edge
    // column a partial value and spreads alpha beyond the edge.
    c.RenderIntoAlpha(px.data(), w, h, 4.0, FALSE, FALSE, TRUE);
    EXPECT_GT(AlphaAt(px, w, h, 20, 20), 240);
    EXPECT_EQ(AlphaAt(px, w, h, 0, 0), 0);
    const int edge = AlphaAt(px, w, h, 10, 20);
    EXPECT_GT(edge, 40);
    EXPECT_LT(edge, 220);
    EXPECT_GT(AlphaAt(px, w, h, 8, 20), 0); // spread outwards
}

TEST(CardinalCurve, SplineFillCoversTheInsideOfAClosedShape)
{
    const int w = 20, h = 20;
    CCardinalCurve c;
    // Below tension 1 the sides bend, so the checks keep well clear of the corners.
    c.m_dTension = 0.5;
    Square(c, 4, 4, 16, 16);
    std::vector<BYTE> px(w * h * 4, 0);
    c.RenderIntoAlpha(px.data(), w, h, 0, FALSE, FALSE, FALSE);
    EXPECT_EQ(AlphaAt(px, w, h, 10, 10), 255);
    EXPECT_EQ(AlphaAt(px, w, h, 1, 1), 0);
    EXPECT_EQ(AlphaAt(px, w, h, 18, 18), 0);
    // A self-crossing star fills by the even-odd rule: its centre stays empty.
    CCardinalCurve star;
    // Taken in this order the five points trace a pentagram whose sides cross.
    const double pts[5][2] = {{10, 1}, {16, 19}, {1, 7}, {19, 7}, {4, 19}};
    for (const auto& p : pts)
        star.AddPoint(p[0], p[1]);
    star.Close();
    std::vector<BYTE> e(w * h * 4, 0);
    star.RenderIntoAlpha(e.data(), w, h, 0, FALSE, FALSE, TRUE);
    // (10, 11) lies in the central pentagon, which is enclosed twice and so stays empty; (10, 4)
    // and (3, 7) lie in points of the star.
    EXPECT_EQ(AlphaAt(e, w, h, 10, 11), 0);
    EXPECT_EQ(AlphaAt(e, w, h, 10, 4), 255);
    EXPECT_EQ(AlphaAt(e, w, h, 3, 7), 255);
}

struct Canvas
{
    // A memory DC whose bitmap is filled white, so anything drawn shows as non-white pixels.
    Canvas(int w, int h)
    {
        dc.CreateCompatibleDC(nullptr);
        bmp.CreateCompatibleBitmap(&dc, w, h);
        old = dc.SelectObject(&bmp);
        dc.FillSolidRect(0, 0, w, h, RGB(255, 255, 255));
    }
    // The original bitmap is selected back before the members go. bmp is destroyed before dc, so
    // it must not still be selected.
    ~Canvas() { dc.SelectObject(old); }
    CDC dc;
    CBitmap bmp;
    CBitmap* old;
};

TEST(CardinalCurve, NormalsPointToTheSameSideForBothWindings)
{
    CCardinalCurve open;
    open.AddPoint(5, 5);
    open.AddPoint(30, 5);
    open.AddPoint(30, 30);
    Canvas o(60, 60);
    // An open three-point curve draws no normals at all.
    open.DrawNormals(&o.dc, 0, 0, 1.0, TRUE, 0, 15, FALSE);
    const gf::Pixels blank = gf::ReadPixels(o.dc.m_hDC);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ(blank.At(x, y), RGB(255, 255, 255));

    // The arrow colour the checks look for.
    const COLORREF blue = 0x733C0F;
    gf::Pixels images[2];
    for (int k = 0; k < 2; ++k)
    {
        CCardinalCurve sq;
        // k == 0 is the clockwise square and k == 1 the reverse winding.
        Square(sq, 30, 30, 70, 70, k == 0);
        Canvas c(100, 100);
        sq.DrawNormals(&c.dc, 0, 0, 1.0, TRUE, 0, 20, FALSE);
        images[k] = gf::ReadPixels(c.dc.m_hDC);
        // One arrow per corner, each 10 to 20 pixels away from its corner.
        int corners = 0;
        const POINT cs[] = {{30, 30}, {70, 30}, {70, 70}, {30, 70}};
        for (const POINT& cp : cs)
        {
            bool found = false;
            for (int y = 0; y < 100 && !found; ++y)
                for (int x = 0; x < 100 && !found; ++x)
                    if (images[k].At(x, y) == blue && std::abs(x - cp.x) <= 20 && std::abs(y - cp.y) <= 20)
                        found = true;
            corners += found;
        }
        EXPECT_EQ(corners, 4) << "winding " << k;
        // The pen is restored afterwards.
        EXPECT_EQ(c.dc.GetCurrentPen()->GetSafeHandle(), ::GetStockObject(BLACK_PEN));
    }
    // Both windings give identical pixels, so the arrows' side does not depend on the point order.
    EXPECT_EQ(images[0].bgra, images[1].bgra);
    // Arrows all lie on one side: none inside the square (or none outside).
    int inside = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (images[0].At(x, y) == blue)
                (x > 30 && x < 70 && y > 30 && y < 70 ? inside : outside)++;
    // Every arrow pixel lies on one side of the outline. More than 20 such pixels rule out an
    // empty image passing.
    EXPECT_TRUE(inside == 0 || outside == 0) << inside << " inside, " << outside << " outside";
    EXPECT_GT(inside + outside, 20);
}

TEST(CardinalCurve, DrawHandlesReturnsTheScreenBoundsAndRestoresTheDC)
{
    CCardinalCurve c;
    Square(c, 2, 3, 10, 8);
    Canvas cv(40, 40);
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    cv.dc.SelectObject(&red);
    CRect box;
    // Offset (1, 1) and scale 2 map the corners (2, 3) and (10, 8) to (5, 7) and (21, 17), which
    // bound the returned box.
    c.DrawHandles(&cv.dc, 1, 1, 2.0, 1, &box);
    EXPECT_EQ(box, CRect(5, 7, 21, 17));
    EXPECT_EQ(cv.dc.GetCurrentPen()->GetSafeHandle(), red.GetSafeHandle());
    const gf::Pixels px = gf::ReadPixels(cv.dc.m_hDC);
    // Each handle reaches 4 pixels from its point, outlined in black with a white inside.
    EXPECT_EQ(px.At(5, 3), RGB(0, 0, 0));       // top of the handle around (5, 7)
    EXPECT_EQ(px.At(5, 7), RGB(255, 255, 255)); // its white inside
    // The stock pen goes back in before red is destroyed, since red was declared after the canvas.
    cv.dc.SelectStockObject(BLACK_PEN);
}

TEST(CardinalCurve, SplineSamplesRoundTowardTheOffsetEdges)
{
    // Tension 1: a straight segment. Each sample's truncated coordinate is rounded up when
    // at or left of the offset and rounded down when at or right of offset + scale.
    struct Case
    {
        double offsetX, x0;
        int firstBlack, lastBlack;
    } cases[] = {
        {0, 2, 1, 6},    // screen x 2..8, all right of 0 + 1: (v - 0.5) truncated
        {20, -18, 2, 7}, // screen x 2..8, all left of 20: (v + 0.5) truncated
    };
    for (const Case& k : cases)
    {
        CCardinalCurve c;
        // Case 1: screen x 2 to 8 minus 0.5, truncated, gives 1 to 7, and the last pixel of a line
        // is not drawn, leaving 1 to 6. Case 2: offset 20 moves -18 to 2, and plus 0.5 truncated
        // gives 2 to 8, drawn as 2 to 7.
        c.AddPoint(k.x0, 5);
        c.AddPoint(k.x0 + 6, 5);
        Canvas cv(12, 8);
        c.Draw(&cv.dc, k.offsetX, 0, 1.0, 1.0, FALSE, FALSE);
        const gf::Pixels px = gf::ReadPixels(cv.dc.m_hDC);
        // y = 5 lies right of 0 + 1, so the samples run along row 4.
        for (int x = 0; x < 12; ++x)
        {
            const bool black = x >= k.firstBlack && x <= k.lastBlack;
            EXPECT_EQ(px.At(x, 4) == RGB(0, 0, 0), black) << "offset " << k.offsetX << " x " << x;
        }
        EXPECT_EQ(px.At(4, 5), RGB(255, 255, 255));
    }
}

TEST(CardinalCurve, PolylineDrawPassesThroughTheStoredPoints)
{
    CCardinalCurve c;
    c.AddPoint(2, 2);
    c.AddPoint(12, 2);
    c.AddPoint(12, 9);
    Canvas cv(20, 12);
    c.Draw(&cv.dc, 0, 0, 1.0, 1.0, FALSE, TRUE);
    const gf::Pixels px = gf::ReadPixels(cv.dc.m_hDC);
    // The path runs (2, 2) to (12, 2) to (12, 9), and every pixel on it but the very last is
    // black.
    EXPECT_EQ(px.At(2, 2), RGB(0, 0, 0));
    EXPECT_EQ(px.At(11, 2), RGB(0, 0, 0));
    EXPECT_EQ(px.At(12, 8), RGB(0, 0, 0));
    EXPECT_EQ(px.At(12, 9), RGB(255, 255, 255)); // the last point itself is not drawn
    EXPECT_EQ(px.At(5, 5), RGB(255, 255, 255));
}
TEST(CardinalCurve, DrawCurveRedrawsTheOutlineOnePixelWide)
{
    // Tension 1 draws straight segments: the top and bottom edges cross column 20.
    CCardinalCurve square;
    Square(square, 10, 10, 30, 30);
    Canvas cv(40, 40);
    CPen thick(PS_SOLID, 5, RGB(255, 0, 0));
    cv.dc.SelectObject(&thick);
    // The outline is drawn one pixel wide in the selected pen's colour, and the 5-wide pen is
    // selected again afterwards.
    square.DrawCurve(&cv.dc, 0, 0, 1.0, 2);
    EXPECT_EQ(cv.dc.GetCurrentPen()->GetSafeHandle(), thick.GetSafeHandle());
    const gf::Pixels px = gf::ReadPixels(cv.dc.m_hDC);
    std::vector<int> redRows;
    for (int y = 0; y < 40; ++y)
        if (px.At(20, y) == RGB(255, 0, 0))
            redRows.push_back(y);
    ASSERT_EQ(redRows.size(), 2u) << "one pixel per edge, in the selected pen's colour";
    EXPECT_NEAR(redRows[0], 10, 1);
    EXPECT_NEAR(redRows[1], 30, 1);

    // Fewer than 4 stored points (an open triangle): nothing.
    CCardinalCurve triangle;
    triangle.AddPoint(5, 5);
    triangle.AddPoint(35, 5);
    triangle.AddPoint(20, 35);
    Canvas empty(40, 40);
    empty.dc.SelectObject(&thick);
    triangle.DrawCurve(&empty.dc, 0, 0, 1.0);
    const gf::Pixels blank = gf::ReadPixels(empty.dc.m_hDC);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(blank.At(x, y), RGB(255, 255, 255)) << x << "," << y;
    // Stock pens go back in before thick is destroyed at the end of the test.
    cv.dc.SelectStockObject(BLACK_PEN);
    empty.dc.SelectStockObject(BLACK_PEN);
}
} // namespace
