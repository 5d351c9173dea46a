// Clip rectangles, clip regions and region arithmetic.

#include "GdiTestSupport.h"

namespace
{
TEST(GdiClip, ClipBoxFollowsIntersectAndExclude)
{
    Canvas c(20, 10);
    CRect box;
    // A new DC clips to the whole canvas.
    EXPECT_EQ(c.dc().GetClipBox(&box), SIMPLEREGION);
    EXPECT_EQ(box, CRect(0, 0, 20, 10));
    // The rectangle is cut to the canvas: its right edge of 30 becomes 20.
    EXPECT_EQ(c.dc().IntersectClipRect(2, 3, 30, 8), SIMPLEREGION);
    c.dc().GetClipBox(&box);
    EXPECT_EQ(box, CRect(2, 3, 20, 8));
    // Removing interior column 5 splits the clip in two, so the bounding box stays the same.
    EXPECT_EQ(c.dc().ExcludeClipRect(5, 0, 6, 10), COMPLEXREGION);
    c.dc().GetClipBox(&box);
    EXPECT_EQ(box, CRect(2, 3, 20, 8));
    c.dc().FillSolidRect(0, 0, 20, 10, kRed);
    EXPECT_EQ(c.InkBox(kWhite), CRect(2, 3, 20, 8));
    EXPECT_EQ(c.At(5, 4), kWhite); // excluded column
    EXPECT_EQ(c.At(4, 4), kRed);
    EXPECT_FALSE(c.dc().PtVisible(5, 4));
    EXPECT_TRUE(c.dc().PtVisible(6, 4));
    // (0, 0, 1, 1) misses the clip, which starts at (2, 3), so nothing is left.
    EXPECT_EQ(c.dc().IntersectClipRect(0, 0, 1, 1), NULLREGION);
    EXPECT_EQ(c.dc().GetClipBox(&box), NULLREGION);
}

TEST(GdiClip, ClipRegionsAreInDeviceCoordinates)
{
    Canvas c(10, 10);
    CRgn rgn;
    rgn.CreateRectRgn(0, 0, 4, 4);
    // After this, logical = device - 2, so the device region (0,0,4,4) reads as (-2,-2,2,2).
    c.dc().SetViewportOrg(2, 2);
    c.dc().SelectClipRgn(&rgn);
    CRect box;
    c.dc().GetClipBox(&box);
    EXPECT_EQ(box, CRect(-2, -2, 2, 2)); // logical
    c.dc().FillSolidRect(-5, -5, 20, 20, kRed);
    EXPECT_EQ(c.InkBox(kWhite), CRect(0, 0, 4, 4));
    c.dc().SelectClipRgn(nullptr);
    c.dc().GetClipBox(&box);
    // With no clip region the box is the whole canvas, 0..10 in device units, shifted by -2.
    EXPECT_EQ(box, CRect(-2, -2, 8, 8));
}

TEST(GdiClip, PolygonRegionClipsDrawingToATriangle)
{
    Canvas c(10, 10);
    const POINT tri[] = {{0, 0}, {10, 0}, {0, 10}};
    CRgn rgn;
    rgn.CreatePolygonRgn(tri, 3, ALTERNATE);
    EXPECT_TRUE(rgn.PtInRegion(1, 1));
    // 8 + 8 > 10 puts (8, 8) past the hypotenuse.
    EXPECT_FALSE(rgn.PtInRegion(8, 8));
    c.dc().SelectClipRgn(&rgn);
    c.dc().FillSolidRect(0, 0, 10, 10, kRed);
    EXPECT_EQ(c.At(1, 1), kRed);
    EXPECT_EQ(c.At(8, 8), kWhite);
    EXPECT_EQ(c.At(8, 0), kRed);
    EXPECT_EQ(c.At(0, 8), kRed);
    CRect box;
    rgn.GetRgnBox(&box);
    EXPECT_EQ(box, CRect(0, 0, 9, 9)); // pixels whose centres lie inside
}

TEST(GdiRegion, CombineTable)
{
    struct Case
    {
        int mode;
        POINT in[3];
        POINT out[3];
        int type;
    } cases[] = {
        {RGN_AND, {{3, 3}, {4, 4}, {5, 5}}, {{1, 1}, {7, 7}, {2, 7}}, SIMPLEREGION},
        {RGN_OR, {{1, 1}, {7, 7}, {4, 4}}, {{1, 7}, {7, 1}, {9, 9}}, COMPLEXREGION},
        {RGN_XOR, {{1, 1}, {7, 7}, {1, 5}}, {{4, 4}, {1, 7}, {7, 1}}, COMPLEXREGION},
        {RGN_DIFF, {{1, 1}, {2, 5}, {5, 2}}, {{4, 4}, {7, 7}, {3, 3}}, COMPLEXREGION},
    };
    for (const Case& k : cases)
    {
        CRgn a, b, r;
        // a and b overlap in (3, 3, 6, 6), which is pixels 3..5.
        a.CreateRectRgn(0, 0, 6, 6);
        b.CreateRectRgn(3, 3, 9, 9);
        r.CreateRectRgn(0, 0, 0, 0);
        // AND leaves the overlap as one rectangle; OR, XOR and DIFF leave L shapes or holes, so
        // they report complex regions.
        EXPECT_EQ(r.CombineRgn(&a, &b, k.mode), k.type) << k.mode;
        for (const POINT& p : k.in)
            EXPECT_TRUE(r.PtInRegion(p)) << k.mode << " " << p.x << "," << p.y;
        for (const POINT& p : k.out)
            EXPECT_FALSE(r.PtInRegion(p)) << k.mode << " " << p.x << "," << p.y;
    }
}

TEST(GdiRegion, OffsetEqualAndRectInRegion)
{
    CRgn a, b;
    a.CreateRectRgn(0, 0, 2, 2);
    b.CreateRectRgn(5, 5, 7, 7);
    EXPECT_FALSE(a.EqualRgn(&b));
    // Moving (0,0,2,2) by 5 gives (5,5,7,7), which equals b.
    EXPECT_EQ(a.OffsetRgn(5, 5), SIMPLEREGION);
    EXPECT_TRUE(a.EqualRgn(&b));
    const CRect touching(6, 6, 10, 10), apart(7, 7, 10, 10);
    // touching shares pixel (6, 6) with a.
    EXPECT_TRUE(a.RectInRegion(&touching));
    EXPECT_FALSE(a.RectInRegion(&apart)); // right and bottom edges are outside
}

TEST(GdiRegion, EllipticRegionIsRound)
{
    CRgn e;
    e.CreateEllipticRgn(0, 0, 10, 10);
    EXPECT_TRUE(e.PtInRegion(5, 5));
    EXPECT_TRUE(e.PtInRegion(0, 5));
    EXPECT_TRUE(e.PtInRegion(9, 4));
    EXPECT_FALSE(e.PtInRegion(0, 0));
    EXPECT_FALSE(e.PtInRegion(9, 9));
    // The right edge 10 lies outside; (9, 4) near the right middle is inside, and the corners are
    // not.
    EXPECT_FALSE(e.PtInRegion(10, 5));
}
} // namespace
