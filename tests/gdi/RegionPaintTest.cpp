// Regions painted, clip paths and path regions.

#include "GdiTestSupport.h"

namespace
{
TEST(GdiRegionPaint, FillFrameAndInvertFollowTheRegion)
{
    Canvas c(8, 6);
    CRgn rgn;
    rgn.CreateRectRgn(1, 1, 7, 5);
    CBrush red(kRed), black(kBlack);
    c.dc().FillRgn(&rgn, &red);
    EXPECT_EQ(c.InkBox(kWhite), CRect(1, 1, 7, 5));
    // A 1x1 frame inks the region's outermost pixels, the ring columns 1..6 and rows 1..4, over
    // the red fill.
    c.dc().FrameRgn(&rgn, &black, 1, 1);
    EXPECT_EQ(c.Map(kBlack), (std::vector<std::string>{"........", ".######.", ".#....#.", ".#....#.",
                                                       ".######.", "........"}));
    // Inverting flips each channel: red inside becomes (0,255,255) and the black frame becomes
    // white. Pixels outside the region stay as they were.
    c.dc().InvertRgn(&rgn);
    EXPECT_EQ(c.At(2, 2), RGB(0, 255, 255));
    EXPECT_EQ(c.At(1, 1), kWhite);
    EXPECT_EQ(c.At(0, 0), kWhite);
}

TEST(GdiRegionPaint, ClipPathAndPathToRegion)
{
    Canvas c(10, 10);
    CDC& dc = c.dc();
    // The logical point (0,0) lands on device (1,1). The region below is checked in logical
    // coordinates, and the clip must follow the same shift.
    dc.SetViewportOrg(1, 1);
    dc.BeginPath();
    const POINT tri[] = {{0, 0}, {8, 0}, {0, 8}};
    dc.Polygon(tri, 3);
    dc.EndPath();
    HRGN rgn = ::PathToRegion(dc);
    ASSERT_NE(rgn, nullptr);
    EXPECT_TRUE(::PtInRegion(rgn, 0, 0)); // logical coordinates
    EXPECT_FALSE(::PtInRegion(rgn, 7, 7));
    ::DeleteObject(rgn);
    // PathToRegion uses up the path, so the triangle is recorded again for the clip.
    dc.BeginPath();
    dc.Polygon(tri, 3);
    dc.EndPath();
    ASSERT_TRUE(dc.SelectClipPath(RGN_COPY));
    // The fill covers the whole canvas in logical terms; only the triangle's pixels take it.
    dc.FillSolidRect(-1, -1, 10, 10, kRed);
    EXPECT_EQ(c.At(1, 1), kRed);
    EXPECT_EQ(c.At(8, 8), kWhite);
    EXPECT_EQ(c.At(7, 1), kRed);
}

TEST(GdiRegionPaint, TextUpdatesTheCurrentPosition)
{
    Canvas c(100, 30);
    CFont f;
    f.CreatePointFont(90, _T("Arial"));
    c.dc().SelectObject(&f);
    // With TA_UPDATECP, TextOut ignores its (0,0) and draws at the current position, then advances
    // it by the text's width.
    c.dc().SetTextAlign(TA_UPDATECP);
    c.dc().MoveTo(5, 5);
    c.dc().TextOut(0, 0, CString(_T("ab")));
    const int w = c.dc().GetTextExtent(CString(_T("ab"))).cx;
    EXPECT_EQ(c.dc().GetCurrentPosition(), CPoint(5 + w, 5));
    TCHAR face[LF_FACESIZE] = {};
    EXPECT_EQ(c.dc().GetTextFace(LF_FACESIZE, face), 5);
    EXPECT_EQ(CString(face), _T("Arial"));
    // The stock font is selected again so that f is no longer selected when it is destroyed.
    c.dc().SelectStockObject(SYSTEM_FONT);
}
} // namespace
