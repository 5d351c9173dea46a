/*
 * Checks the rectangle, point and size types and the colour and word macros against the Win32
 * rules: right and bottom edges lie outside, a rectangle of zero or negative width or height is
 * empty, and failed intersections and unions leave all zeros. Is compares a rectangle with four
 * edges and, on failure, prints the actual ones.
 */
#include "platform/base/Geometry.h"

#include <gtest/gtest.h>

#include <iterator>

namespace
{
::testing::AssertionResult Is(const CRect& r, int l, int t, int rr, int b)
{
    if (r == CRect(l, t, rr, b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}
} // namespace

TEST(CRect, SizeAndEmptiness)
{
    const CRect r(10, 20, 40, 25);
    EXPECT_EQ(r.Width(), 30);
    EXPECT_EQ(r.Height(), 5);
    EXPECT_EQ(r.Size(), CSize(30, 5));
    // The centre is ((10 + 40) / 2, (20 + 25) / 2) = (25, 22), the half rounded down.
    EXPECT_EQ(r.CenterPoint(), CPoint(25, 22));
    EXPECT_FALSE(r.IsRectEmpty());
    EXPECT_TRUE(CRect(5, 5, 5, 9).IsRectEmpty());
    // Zero width and a bottom above the top both count as empty.
    EXPECT_TRUE(CRect(5, 5, 9, 4).IsRectEmpty());
    EXPECT_TRUE(CRect().IsRectNull());
    // Null means all four edges are zero; a zero-size rectangle away from the origin is empty but
    // not null.
    EXPECT_FALSE(CRect(5, 5, 5, 5).IsRectNull());
    // From a corner and a size: right = 1 + 3, bottom = 2 + 4.
    EXPECT_EQ(CRect(CPoint(1, 2), CSize(3, 4)), CRect(1, 2, 4, 6));
}

TEST(CRect, PtInRectExcludesRightAndBottom)
{
    const CRect r(0, 0, 3, 2);
    struct Case
    {
        int x, y;
        bool in;
    } cases[] = {
        {0, 0, true},   {2, 1, true},   {3, 0, false}, {0, 2, false},
        {-1, 0, false}, {0, -1, false}, {3, 2, false}, {2, 2, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(r.PtInRect(CPoint(c.x, c.y)) != 0, c.in) << c.x << "," << c.y;
        // The free function gives the same answers as the member.
        EXPECT_EQ(PtInRect(&r, CPoint(c.x, c.y)) != 0, c.in);
    }
    // An empty rectangle holds no point, not even its corner.
    EXPECT_FALSE(CRect(4, 4, 4, 8).PtInRect(CPoint(4, 4)));
}

TEST(CRect, IntersectRect)
{
    CRect r;
    EXPECT_TRUE(r.IntersectRect(CRect(0, 0, 10, 10), CRect(5, -5, 20, 6)));
    EXPECT_TRUE(Is(r, 5, 0, 10, 6));
    // Touching edges share no pixel: the result is all zeros.
    r.SetRect(1, 1, 2, 2);
    EXPECT_FALSE(r.IntersectRect(CRect(0, 0, 10, 10), CRect(10, 0, 20, 10)));
    EXPECT_TRUE(Is(r, 0, 0, 0, 0));
    // Intersection with an empty rectangle is empty.
    EXPECT_FALSE(r.IntersectRect(CRect(0, 0, 10, 10), CRect(3, 3, 3, 8)));
    EXPECT_TRUE(r.IsRectNull());
    // In place.
    r.SetRect(0, 0, 4, 4);
    r &= CRect(2, 2, 9, 9);
    EXPECT_TRUE(Is(r, 2, 2, 4, 4));
}

TEST(CRect, UnionRectIgnoresEmptyRectangles)
{
    CRect r;
    EXPECT_TRUE(r.UnionRect(CRect(0, 0, 2, 2), CRect(5, 5, 6, 7)));
    EXPECT_TRUE(Is(r, 0, 0, 6, 7));
    // The empty first rectangle at (100, 100) is dropped, so the union is the second alone.
    EXPECT_TRUE(r.UnionRect(CRect(100, 100, 100, 100), CRect(5, 5, 6, 7)));
    EXPECT_TRUE(Is(r, 5, 5, 6, 7));
    EXPECT_TRUE(r.UnionRect(CRect(5, 5, 6, 7), CRect(-50, 0, -40, 0)));
    EXPECT_TRUE(Is(r, 5, 5, 6, 7));
    // Both are empty, so the result is false and all zeros.
    EXPECT_FALSE(r.UnionRect(CRect(1, 1, 1, 5), CRect(9, 9, 3, 3)));
    EXPECT_TRUE(Is(r, 0, 0, 0, 0));
    RECT out;
    const RECT a{0, 0, 1, 1}, b{2, 2, 3, 3};
    EXPECT_TRUE(UnionRect(&out, &a, &b));
    EXPECT_TRUE(Is(out, 0, 0, 3, 3));
}

TEST(CRect, NormalizeInflateOffset)
{
    CRect r(10, 8, 2, 4);
    // A left edge right of the right edge gives a negative width: 2 - 10 = -8.
    EXPECT_EQ(r.Width(), -8);
    r.NormalizeRect();
    EXPECT_TRUE(Is(r, 2, 4, 10, 8));
    r.InflateRect(1, 2);
    EXPECT_TRUE(Is(r, 1, 2, 11, 10));
    r.InflateRect(-1, -2);
    EXPECT_TRUE(Is(r, 2, 4, 10, 8));
    // Each side moves by its own amount: left 2 - 1, top 4 - 2, right 10 + 3, bottom 8 + 4.
    r.InflateRect(1, 2, 3, 4);
    EXPECT_TRUE(Is(r, 1, 2, 13, 12));
    r.DeflateRect(1, 2, 3, 4);
    // Deflating restores (2, 4, 10, 8), and the offset moves it to (7, 0, 15, 4).
    r.OffsetRect(5, -4);
    EXPECT_TRUE(Is(r, 7, 0, 15, 4));
    // MoveToXY keeps the 8 by 4 size.
    r.MoveToXY(0, 0);
    EXPECT_TRUE(Is(r, 0, 0, 8, 4));
    EXPECT_TRUE(Is(r + CPoint(1, 1), 1, 1, 9, 5));
}

TEST(CPoint, Arithmetic)
{
    CPoint p(3, 4);
    p += CSize(1, 1);
    EXPECT_EQ(p, CPoint(4, 5));
    // Subtracting two points gives a size, not a point.
    EXPECT_EQ(p - CPoint(1, 2), CSize(3, 3));
    EXPECT_EQ(p + CSize(-4, -5), CPoint(0, 0));
    EXPECT_EQ(-p, CPoint(-4, -5));
}

TEST(Types, ColourAndWordMacros)
{
    const COLORREF c = RGB(0x12, 0x34, 0x56);
    // Red sits in the low byte, then green, then blue.
    EXPECT_EQ(c, 0x00563412u);
    EXPECT_EQ(GetRValue(c), 0x12);
    EXPECT_EQ(GetGValue(c), 0x34);
    EXPECT_EQ(GetBValue(c), 0x56);
    // Mouse coordinates left of or above a window are negative.
    const LPARAM lp = MAKELPARAM(-5, -300);
    // GET_X_LPARAM and GET_Y_LPARAM read each 16-bit half as signed, which LOWORD and HIWORD would
    // not.
    EXPECT_EQ(GET_X_LPARAM(lp), -5);
    EXPECT_EQ(GET_Y_LPARAM(lp), -300);
    EXPECT_EQ(LOWORD(0x12345678u), 0x5678);
    EXPECT_EQ(HIWORD(0x12345678u), 0x1234);
    EXPECT_EQ(LOBYTE(0x1234), 0x34);
    EXPECT_EQ(HIBYTE(0x1234), 0x12);
}
