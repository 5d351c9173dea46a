// Pixel rules of lines, rectangles, polygons, ellipses, raster operations and paths.

#include "GdiTestSupport.h"

namespace
{
TEST(GdiLines, OnePixelLineLeavesOutItsEndPoint)
{
    Canvas c(8, 2);
    c.dc().MoveTo(0, 0);
    c.dc().LineTo(5, 0);
    EXPECT_EQ(c.Map(kBlack), (std::vector<std::string>{"#####...", "........"}));
    EXPECT_EQ(c.dc().GetCurrentPosition(), CPoint(5, 0));
    // Backwards the same pixels less the other end.
    c.dc().MoveTo(5, 1);
    c.dc().LineTo(0, 1);
    EXPECT_EQ(c.Map(kBlack)[1], ".#####..");
}

TEST(GdiLines, DiagonalAndVerticalLines)
{
    Canvas c(5, 5);
    c.dc().MoveTo(0, 0);
    c.dc().LineTo(4, 4);
    c.dc().MoveTo(4, 0);
    c.dc().LineTo(4, 3);
    // The diagonal inks (0,0) to (3,3) without (4,4); the vertical inks rows 0 to 2 of column 4.
    EXPECT_EQ(c.Map(kBlack), (std::vector<std::string>{"#...#", ".#..#", "..#.#", "...#.", "....."}));
}

TEST(GdiLines, PolylineJoinsSegmentsWithoutTheLastPoint)
{
    Canvas c(5, 4);
    const POINT pts[] = {{0, 0}, {3, 0}, {3, 3}};
    c.dc().Polyline(pts, 3);
    // Each segment drops its end, but the next one starts there, so only the final point (3,3)
    // stays blank.
    EXPECT_EQ(c.Map(kBlack), (std::vector<std::string>{"####.", "...#.", "...#.", "....."}));
}

TEST(GdiLines, DottedPenDrawsGapsInTheBackgroundColourOnlyWhenOpaque)
{
    Canvas c(12, 2, kBlue);
    CPen dot(PS_DOT, 1, kBlack);
    c.dc().SelectObject(&dot);
    c.dc().SetBkColor(kRed);
    c.dc().MoveTo(0, 0);
    c.dc().LineTo(12, 0);
    c.dc().SetBkMode(TRANSPARENT);
    c.dc().MoveTo(0, 1);
    c.dc().LineTo(12, 1);
    const gf::Pixels px = c.Pixels();
    std::string opaque, transparent;
    for (int x = 0; x < 12; ++x)
    {
        opaque += px.At(x, 0) == kBlack ? '#' : px.At(x, 0) == kRed ? 'r' : '?';
        transparent += px.At(x, 1) == kBlack ? '#' : px.At(x, 1) == kBlue ? '.' : '?';
    }
    // The dot pattern here is 3 on, 3 off. In the default opaque mode the gaps take the background
    // colour red; in TRANSPARENT mode they keep the blue canvas.
    EXPECT_EQ(opaque, "###rrr###rrr");
    EXPECT_EQ(transparent, "###...###...");
    // The stock pen is put back before the CPen leaves scope.
    c.dc().SelectStockObject(BLACK_PEN);
}

TEST(GdiLines, WideDashedPenStaysDashed)
{
    Canvas c(40, 9);
    CPen dash(PS_DASH, 3, kBlack);
    c.dc().SelectObject(&dash);
    c.dc().MoveTo(0, 4);
    c.dc().LineTo(39, 4);
    c.dc().SelectStockObject(BLACK_PEN);
    // 3 pixels thick, with gaps along the row.
    int ink = 0, gaps = 0;
    for (int x = 0; x < 39; ++x)
        (c.At(x, 4) == kBlack ? ink : gaps)++;
    EXPECT_GT(ink, 15);
    EXPECT_GT(gaps, 5);
    // A width of 3 centred on row 4 covers rows 3 to 5; row 1 stays white.
    EXPECT_EQ(c.At(1, 3), kBlack);
    EXPECT_EQ(c.At(1, 5), kBlack);
    EXPECT_EQ(c.At(1, 1), kWhite);
}

TEST(GdiLines, LinesReachingFarOutsideAreCutExactly)
{
    // The same steep and shallow lines drawn whole on a big canvas and cut on a small one.
    const POINT lines[][2] = {
        {{-1000, -300}, {1500, 700}}, {{37, -900}, {-20, 1200}}, {{1400, 5}, {-900, 9}}};
    Canvas big(2600, 2200);
    Canvas small(40, 30);
    for (const auto& l : lines)
    {
        big.dc().SetViewportOrg(1000, 1000);
        big.dc().MoveTo(l[0]);
        big.dc().LineTo(l[1]);
        small.dc().MoveTo(l[0]);
        small.dc().LineTo(l[1]);
    }
    const gf::Pixels b = big.Pixels(), s = small.Pixels();
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(s.At(x, y), b.At(x + 1000, y + 1000)) << x << "," << y;
    EXPECT_NE(small.InkBox(kWhite), CRect());
    // A line two billion pixels long costs only its visible part, and keeps its pattern.
    Canvas dots(8, 2, kBlue);
    CPen dot(PS_DOT, 1, kBlack);
    dots.dc().SelectObject(&dot);
    dots.dc().SetBkMode(TRANSPARENT);
    dots.dc().MoveTo(-1000, 0);
    dots.dc().LineTo(8, 0);
    dots.dc().MoveTo(-1000000000, 1);
    dots.dc().LineTo(1000000000, 1);
    dots.dc().SelectStockObject(BLACK_PEN);
    const auto map = dots.Map(kBlack);
    // The first line reaches x = 0 after 1000 steps. 1000 mod 6 = 4, so steps 1000 and 1001 are
    // off and x 2..4 fall on steps 1002..1004, which are on.
    EXPECT_EQ(map[0], "..###..."); // steps 1000..1007 of a 3-on, 3-off pattern
    // 1000000000 mod 6 is also 4, so the same phase gives the same three pixels.
    EXPECT_EQ(map[1], "..###..."); // step 1000000000 has the same phase
}

TEST(GdiShapes, RectangleWithPenAndBrushHitsItsRowsAndColumns)
{
    Canvas c(7, 6);
    CBrush red(kRed);
    c.dc().SelectObject(&red);
    c.dc().Rectangle(1, 1, 6, 5);
    c.dc().SelectStockObject(WHITE_BRUSH);
    EXPECT_EQ(c.Map(kBlack),
              (std::vector<std::string>{".......", ".#####.", ".#...#.", ".#...#.", ".#####.", "......."}));
    EXPECT_EQ(c.Map(kRed),
              (std::vector<std::string>{".......", ".......", "..###..", "..###..", ".......", "......."}));
}

TEST(GdiShapes, RectangleWithoutPenFillsOnePixelLess)
{
    Canvas c(6, 5);
    CBrush red(kRed);
    c.dc().SelectObject(&red);
    c.dc().SelectStockObject(NULL_PEN);
    c.dc().Rectangle(1, 1, 5, 4);
    // With no pen, the fill stops one column and one row short of the right and bottom edges:
    // columns 1..3 and rows 1..2.
    EXPECT_EQ(c.Map(kRed), (std::vector<std::string>{"......", ".###..", ".###..", "......", "......"}));
    c.dc().SelectStockObject(WHITE_BRUSH);
    c.dc().SelectStockObject(BLACK_PEN);
}

TEST(GdiShapes, HugeShapesCostOnlyTheirVisiblePart)
{
    Canvas c(6, 7);
    CBrush red(kRed);
    c.dc().SelectObject(&red);
    c.dc().Rectangle(-1000000000, 1, 1000000000, 4);
    c.dc().Ellipse(-1000000000, 4, 1000000000, 2000000000);
    c.dc().SelectStockObject(WHITE_BRUSH);
    // The rectangle's outline takes rows 1 and 3 and its fill row 2. The ellipse's top outline is
    // row 4, with fill below it.
    EXPECT_EQ(c.Map(kBlack)[1], "######");
    EXPECT_EQ(c.Map(kRed)[2], "######");
    EXPECT_EQ(c.Map(kBlack)[3], "######");
    EXPECT_EQ(c.Map(kBlack)[4], "######"); // the top of the ellipse
    EXPECT_EQ(c.Map(kRed)[6], "######");
}

TEST(GdiShapes, FillSolidFrameAnd3dRectangles)
{
    Canvas c(6, 5);
    c.dc().FillSolidRect(CRect(1, 1, 3, 3), kRed);
    EXPECT_EQ(c.Map(kRed), (std::vector<std::string>{"......", ".##...", ".##...", "......", "......"}));

    Canvas f(6, 5);
    CBrush blue(kBlue);
    f.dc().FrameRect(CRect(0, 0, 5, 4), &blue);
    EXPECT_EQ(f.Map(kBlue), (std::vector<std::string>{"#####.", "#...#.", "#...#.", "#####.", "......"}));

    Canvas d(6, 5);
    d.dc().Draw3dRect(CRect(1, 0, 6, 4), kRed, kBlue);
    // The top-left colour inks the top row and left column. The bottom-right colour takes the
    // right column from the top and the bottom row from the left edge, so both far corners are
    // blue.
    EXPECT_EQ(d.Map(kRed), (std::vector<std::string>{".####.", ".#....", ".#....", "......", "......"}));
    EXPECT_EQ(d.Map(kBlue), (std::vector<std::string>{".....#", ".....#", ".....#", ".#####", "......"}));
}

TEST(GdiShapes, DottedOutlineOfAFilledRectangleLeavesItsGapsAlone)
{
    Canvas c(12, 6, kBlue);
    CPen dot(PS_DOT, 1, kBlack);
    CBrush red(kRed);
    c.dc().SelectObject(&dot);
    c.dc().SelectObject(&red);
    c.dc().SetBkMode(TRANSPARENT);
    c.dc().Rectangle(0, 0, 12, 6);
    c.dc().SelectStockObject(BLACK_PEN);
    c.dc().SelectStockObject(WHITE_BRUSH);
    // In transparent mode the outline's gaps keep the blue canvas, not the red brush, which fills
    // only the inset interior.
    EXPECT_EQ(c.Map(kBlack)[0], "###...###...");
    EXPECT_EQ(c.Map(kBlue)[0], "...###...###");
    EXPECT_EQ(c.Map(kRed)[2], ".##########.");
}

TEST(GdiShapes, SelfCrossingPolygonFillsByTheChosenRule)
{
    // A five-pointed star: its centre lies inside two windings.
    const POINT star[] = {{20, 2}, {32, 38}, {1, 15}, {39, 15}, {8, 38}};
    struct Case
    {
        int mode;
        COLORREF centre;
    } cases[] = {{ALTERNATE, kWhite}, {WINDING, kRed}};
    for (const Case& k : cases)
    {
        Canvas c(41, 41);
        CBrush red(kRed);
        c.dc().SelectObject(&red);
        c.dc().SelectStockObject(NULL_PEN);
        c.dc().SetPolyFillMode(k.mode);
        c.dc().Polygon(star, 5);
        EXPECT_EQ(c.At(20, 20), k.centre) << "mode " << k.mode;
        EXPECT_EQ(c.At(20, 8), kRed) << "a point of the star, mode " << k.mode;
        EXPECT_EQ(c.At(2, 35), kWhite);
        c.dc().SelectStockObject(WHITE_BRUSH);
        c.dc().SelectStockObject(BLACK_PEN);
    }
}

TEST(GdiShapes, PolygonOutlineIncludesEveryVertex)
{
    Canvas c(6, 6);
    c.dc().SelectStockObject(NULL_BRUSH);
    const POINT sq[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    // Unlike Polyline, the closed outline inks every vertex, including (4,4).
    c.dc().Polygon(sq, 4);
    EXPECT_EQ(c.Map(kBlack),
              (std::vector<std::string>{"#####.", "#...#.", "#...#.", "#...#.", "#####.", "......"}));
    c.dc().SelectStockObject(WHITE_BRUSH);
}

TEST(GdiShapes, EllipseStaysInsideItsRectangleAndIsSymmetric)
{
    Canvas c(12, 10);
    CBrush red(kRed);
    c.dc().SelectObject(&red);
    c.dc().Ellipse(1, 1, 11, 9);
    c.dc().SelectStockObject(WHITE_BRUSH);
    EXPECT_EQ(c.InkBox(kWhite), CRect(1, 1, 11, 9));
    const auto map = c.Map(kBlack);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(map[y][x], map[y][11 - x]) << x << "," << y;
    EXPECT_EQ(c.At(6, 5), kRed);
    EXPECT_EQ(c.At(1, 1), kWhite); // corners stay outside
}

TEST(GdiShapes, RoundRectCutsItsCorners)
{
    Canvas c(12, 10);
    c.dc().RoundRect(0, 0, 12, 10, 6, 6);
    EXPECT_EQ(c.InkBox(kWhite), CRect(0, 0, 12, 10));
    EXPECT_EQ(c.At(0, 0), kWhite);
    // Corners are cut away, while the middles of the top and left edges are inked.
    EXPECT_EQ(c.At(6, 0), kBlack);
    EXPECT_EQ(c.At(0, 5), kBlack);
    EXPECT_EQ(c.At(11, 9), kWhite);
}

TEST(GdiRop, RasterOperationsCombinePenAndScreen)
{
    struct Case
    {
        int rop;
        COLORREF before, pen, after;
    } cases[] = {
        {R2_COPYPEN, RGB(10, 20, 30), RGB(1, 2, 3), RGB(1, 2, 3)},
        {R2_NOT, RGB(10, 20, 30), RGB(1, 2, 3), RGB(245, 235, 225)},
        {R2_XORPEN, RGB(0xF0, 0x0F, 0xFF), RGB(0xFF, 0xFF, 0x0F), RGB(0x0F, 0xF0, 0xF0)},
        {R2_NOTXORPEN, RGB(0xF0, 0x0F, 0xFF), RGB(0xFF, 0xFF, 0x0F), RGB(0xF0, 0x0F, 0x0F)},
        {R2_MERGEPENNOT, RGB(0, 0, 0), RGB(255, 255, 255), RGB(255, 255, 255)},
        {R2_MERGEPENNOT, RGB(0xF0, 0, 0xFF), RGB(0x01, 0, 0), RGB(0x0F, 0xFF, 0x00)},
        {R2_MASKPEN, RGB(0xF0, 0x0F, 0xFF), RGB(0x3C, 0xFF, 0x00), RGB(0x30, 0x0F, 0x00)},
    };
    for (const Case& k : cases)
    {
        Canvas c(4, 1, k.before);
        CPen pen(PS_SOLID, 1, k.pen);
        c.dc().SelectObject(&pen);
        c.dc().SetROP2(k.rop);
        c.dc().MoveTo(0, 0);
        c.dc().LineTo(2, 0);
        EXPECT_EQ(c.At(0, 0), k.after) << "rop " << k.rop;
        // The end point of the line is never drawn, so pixel 2 shows the screen unchanged.
        EXPECT_EQ(c.At(2, 0), k.before) << "rop " << k.rop;
        c.dc().SelectStockObject(BLACK_PEN);
    }
}

TEST(GdiRop, NotTwiceRestoresTheScreen)
{
    Canvas c(6, 6, RGB(12, 34, 56));
    c.dc().SetROP2(R2_NOT);
    c.dc().Rectangle(0, 0, 5, 5);
    // 255-12 = 243, 255-34 = 221, 255-56 = 199. A second pass inverts back, leaving no changed
    // pixel.
    EXPECT_EQ(c.At(0, 0), RGB(243, 221, 199));
    c.dc().Rectangle(0, 0, 5, 5);
    EXPECT_EQ(c.InkBox(RGB(12, 34, 56)), CRect());
}

TEST(GdiPaths, FillPathUsesTheEvenOddRuleAndIgnoresThePen)
{
    Canvas c(12, 12, kBlack);
    CDC& dc = c.dc();
    dc.BeginPath();
    dc.MoveTo(1, 1);
    dc.LineTo(11, 1);
    dc.LineTo(11, 11);
    dc.LineTo(1, 11);
    dc.CloseFigure();
    dc.MoveTo(4, 4);
    dc.LineTo(8, 4);
    dc.LineTo(8, 8);
    dc.LineTo(4, 8);
    dc.CloseFigure();
    dc.EndPath();
    dc.SetPolyFillMode(ALTERNATE);
    dc.SelectStockObject(WHITE_BRUSH);
    dc.FillPath();
    // ALTERNATE makes the inner square a hole. No outline is drawn, and the right and bottom edges
    // stay out, so the ink box ends at 11.
    EXPECT_EQ(c.At(2, 2), kWhite);
    EXPECT_EQ(c.At(5, 5), kBlack); // the hole
    EXPECT_EQ(c.At(0, 0), kBlack);
    EXPECT_EQ(c.At(11, 11), kBlack);
    EXPECT_EQ(c.InkBox(kBlack), CRect(1, 1, 11, 11));
    // The path is used up.
    EXPECT_FALSE(dc.FillPath());
}

TEST(GdiPaths, StrokePathDrawsTheFiguresWithThePen)
{
    Canvas c(6, 6);
    CDC& dc = c.dc();
    dc.BeginPath();
    dc.MoveTo(0, 0);
    dc.LineTo(4, 0);
    dc.LineTo(4, 4);
    dc.CloseFigure();
    dc.EndPath();
    // Nothing is drawn while recording.
    EXPECT_EQ(c.InkBox(kWhite), CRect());
    dc.StrokePath();
    EXPECT_EQ(c.At(2, 0), kBlack);
    EXPECT_EQ(c.At(4, 2), kBlack);
    // The closing figure adds the diagonal from (4,4) back to (0,0), which passes through (2,2).
    EXPECT_EQ(c.At(2, 2), kBlack); // the closing diagonal
    EXPECT_EQ(c.At(0, 3), kWhite);
}

TEST(GdiState, SaveAndRestoreBringBackPenClipAndOrigin)
{
    Canvas c(8, 8);
    CDC& dc = c.dc();
    const int saved = dc.SaveDC();
    CPen red(PS_SOLID, 1, kRed);
    dc.SelectObject(&red);
    dc.IntersectClipRect(0, 0, 2, 2);
    dc.SetViewportOrg(3, 3);
    // Restoring pops the red pen, the clip and the viewport origin, so the line below is black
    // across the full clip.
    ASSERT_TRUE(dc.RestoreDC(saved));
    EXPECT_EQ(dc.GetViewportOrg(), CPoint(0, 0));
    CRect box;
    dc.GetClipBox(&box);
    EXPECT_EQ(box, CRect(0, 0, 8, 8));
    dc.MoveTo(0, 5);
    dc.LineTo(8, 5);
    EXPECT_EQ(c.At(6, 5), kBlack);
    // The restore above removed that level, so asking for it again fails.
    EXPECT_FALSE(dc.RestoreDC(saved)); // that level is gone
}

TEST(GdiState, DeletingASelectedPenKeepsItUsableUntilDeselected)
{
    Canvas c(4, 1);
    HPEN pen = ::CreatePen(PS_SOLID, 1, kRed);
    HGDIOBJ old = ::SelectObject(c.dc(), pen);
    // Deleting a selected pen succeeds but leaves it drawing until it is deselected; deleting a
    // stock pen also returns TRUE yet keeps it.
    EXPECT_TRUE(::DeleteObject(pen));
    c.dc().MoveTo(0, 0);
    c.dc().LineTo(2, 0);
    EXPECT_EQ(c.At(0, 0), kRed);
    ::SelectObject(c.dc(), old);
    EXPECT_EQ(::GetObjectType(pen), 0u);                      // gone now
    EXPECT_TRUE(::DeleteObject(::GetStockObject(BLACK_PEN))); // stock objects stay
    EXPECT_EQ(::GetObjectType(::GetStockObject(BLACK_PEN)), DWORD(OBJ_PEN));
}

TEST(GdiState, WindowAndViewportOriginsShiftDrawing)
{
    Canvas c(10, 10);
    CDC& dc = c.dc();
    dc.SetWindowOrg(5, 5);
    // Device = logical - window origin + viewport origin: (6,6) - (5,5) = (1,1). Later (0,0) +
    // (2,3) + (1,1) = (3,4).
    dc.SetPixel(6, 6, kRed); // device (1, 1)
    dc.SetWindowOrg(0, 0);
    dc.SetViewportOrg(2, 3);
    dc.OffsetViewportOrg(1, 1);
    dc.SetPixel(0, 0, kBlue); // device (3, 4)
    EXPECT_EQ(c.At(1, 1), kRed);
    EXPECT_EQ(c.At(3, 4), kBlue);
    EXPECT_EQ(dc.GetPixel(0, 0), kBlue);
    CRect box;
    dc.GetClipBox(&box);
    // The device box [0,10) shifted by -(3,4) gives (-3,-4,7,6).
    EXPECT_EQ(box, CRect(-3, -4, 7, 6)); // logical coordinates
}
TEST(GdiShapes, ShapesWithoutAPenLeaveOutTheirRightColumnAndBottomRow)
{
    const POINT square[] = {{1, 1}, {6, 1}, {6, 6}, {1, 6}};
    for (int shape = 0; shape < 3; ++shape)
    {
        Canvas c(8, 8);
        CBrush red(kRed);
        c.dc().SelectObject(&red);
        c.dc().SelectStockObject(NULL_PEN);
        if (shape == 0)
            c.dc().Rectangle(1, 1, 6, 6);
        else if (shape == 1)
            c.dc().Ellipse(1, 1, 6, 6);
        else
            c.dc().Polygon(square, 4);
        c.dc().SelectStockObject(WHITE_BRUSH);
        c.dc().SelectStockObject(BLACK_PEN);
        // Without a pen, Rectangle and Ellipse ink columns and rows 1..4 of their (1,1,6,6) box,
        // while the polygon with vertices at 1 and 6 inks 1..5.
        const CRect expect = shape == 2 ? CRect(1, 1, 6, 6) : CRect(1, 1, 5, 5);
        EXPECT_EQ(c.InkBox(kWhite), expect) << "shape " << shape;
        EXPECT_EQ(c.At(3, 3), kRed) << "shape " << shape;
    }
    // A pen adds the outline on the far edges: the ellipse then fills its whole box.
    Canvas c(8, 8);
    c.dc().Ellipse(1, 1, 6, 6);
    // With the default pen, the outline reaches the far edges, so the ellipse's ink covers columns
    // and rows 1..5.
    EXPECT_EQ(c.InkBox(kWhite), CRect(1, 1, 6, 6));
}
TEST(GdiShapes, SolidFillsIgnoreTheMixModeAndLeaveTheBackgroundColourSet)
{
    Canvas c(12, 3, kBlue);
    c.dc().SetROP2(R2_NOT);
    // The R2_NOT mix is set, but both solid fills paint their colour unchanged.
    c.dc().FillSolidRect(0, 0, 12, 1, kRed);
    CBrush black(kBlack);
    c.dc().FillRect(CRect(0, 2, 3, 3), &black);
    c.dc().SetROP2(R2_COPYPEN);
    EXPECT_EQ(c.At(5, 0), kRed);
    EXPECT_EQ(c.At(1, 2), kBlack);
    // The gaps of an opaque dotted line then take the fill's colour.
    EXPECT_EQ(c.dc().GetBkColor(), kRed);
    CPen dot(PS_DOT, 1, kBlack);
    c.dc().SelectObject(&dot);
    c.dc().MoveTo(0, 1);
    c.dc().LineTo(12, 1);
    c.dc().SelectStockObject(BLACK_PEN);
    EXPECT_EQ(c.At(1, 1), kBlack);
    // FillSolidRect left the background colour red, so the dotted line's gap at x = 4 (pattern
    // step 4) is red.
    EXPECT_EQ(c.At(4, 1), kRed);
}
} // namespace
