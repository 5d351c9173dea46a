// Wires between sockets: the curve with its arrowhead and start circle, and the
// beam style.
#include "WorkspaceFakes.h"
#include "flow/BezierArrow.h"

#include <gtest/gtest.h>

using namespace flowtest;

namespace
{
// Pure red is not the canvas's white, so the wire's pixels can be told apart from the background.
constexpr COLORREF kRed = RGB(255, 0, 0);

// Rows of one colour in a column.
int ColumnExtent(const gf::Pixels& px, int x, COLORREF color)
{
    // Both bounds stay -1 until the first match, and top is set only once.
    int top = -1, bottom = -1;
    for (int y = 0; y < px.height; ++y)
        if (px.At(x, y) == color)
        {
            if (top < 0)
                top = y;
            bottom = y;
        }
    // The span runs from the first to the last matching row, gaps included: red at rows 45 and 54
    // gives 10, and no red gives 0.
    return top < 0 ? 0 : bottom - top + 1;
}
} // namespace

TEST(WireDraw, EndsCloserThanTwoScaledPixelsDrawNothingInEitherStyle)
{
    // The wire always starts at (10,10). An end offset of (1,1) must stay blank even at scale 1.5.
    // An offset of 2 at scale 1, or of 1 at scale 2, must draw.
    struct Case
    {
        int x2, y2;
        float scale;
        bool drawn;
    } cases[] = {
        {11, 11, 1.0f, false}, {11, 11, 1.5f, false}, {12, 10, 1.0f, true}, {11, 10, 2.0f, true},
    };
    for (const Case& c : cases)
    {
        // Both the plain wire (0) and the beam (1) run through every case, so the two styles share
        // one cut-off.
        for (int beam : {0, 1})
        {
            SCOPED_TRACE(testing::Message() << c.x2 << "," << c.y2 << " x" << c.scale << " beam " << beam);
            Canvas canvas(200, 200);
            BezierArrow arrow;
            if (beam)
                arrow.DrawLinkBeam(&canvas.dc, 10, 10, c.x2, c.y2, kRed, c.scale, 1.0f, 0, 0, 3, 0);
            else
                arrow.DrawLink(&canvas.dc, 10, 10, c.x2, c.y2, kRed, c.scale, 1.0f, 0, 0);
            const gf::Pixels px = canvas.Read();
            // "Drawn" means at least one pixel of the 200 x 200 canvas is no longer white.
            EXPECT_EQ(CountColor(px, 0xFFFFFF) < 200 * 200, c.drawn);
        }
    }
}

TEST(WireDraw, StartCircleKeepsFivePixelsWhileTheArrowheadGrows)
{
    for (int scale : {1, 2, 3})
    {
        SCOPED_TRACE(scale);
        Canvas canvas(400, 300);
        BezierArrow arrow;
        // Fixing the head width makes the arrowhead's expected height 7 x scale: 7, 14 and 21
        // pixels.
        arrow.m_fHeadWidth = 7.0f;
        // A pen width that stays one pixel at every scale.
        arrow.DrawLink(&canvas.dc, 20, 50, 120, 50, kRed, float(scale), 0.3f, 0, 0);
        const gf::Pixels px = canvas.Read();
        // The start x of 20 is multiplied by the scale, so at scale 3 the circle's column is x =
        // 60.
        EXPECT_EQ(ColumnExtent(px, 20 * scale, kRed), 10) << "circle from y - 5 to y + 4";
        int head = 0;
        // Only the last 20 x scale columns before the end point are scanned, and the tallest red
        // column there is taken as the head's base.
        for (int x = 120 * scale - 20 * scale; x < 120 * scale; ++x)
            head = std::max(head, ColumnExtent(px, x, kRed));
        EXPECT_NEAR(head, 7 * scale, 2) << "the base is the head width at the scale";
        EXPECT_EQ(ColumnExtent(px, 70 * scale, kRed), 1) << "the straight wire between";
        KeepOnFailure(px, "wire_scale");
    }
}

TEST(WireDraw, DashedWireKeepsItsHeadAndCircle)
{
    Canvas canvas(300, 200);
    BezierArrow arrow;
    // Same geometry as the scale test at scale 1; only the ninth argument changes, to 1.
    arrow.DrawLink(&canvas.dc, 20, 50, 120, 50, kRed, 1.0f, 1.0f, 1, 0);
    const gf::Pixels px = canvas.Read();
    EXPECT_GE(ColumnExtent(px, 20, kRed), 8) << "the circle, its outline dashed";
    EXPECT_GE(ColumnExtent(px, 115, kRed), 5);
    int gaps = 0;
    // Along the wire's row, every pixel from x = 30 to 99 that is not red counts as a gap; a solid
    // wire would give none.
    for (int x = 30; x < 100; ++x)
        gaps += px.At(x, 50) == kRed ? 0 : 1;
    EXPECT_GT(gaps, 10) << "the wire itself is dashed";
}

TEST(WireDraw, BeamColoursAndLabels)
{
    // 26 gives "1A", its hexadecimal form, while 7 stays "7".
    EXPECT_EQ(BezierArrow::GetBeamLabel(26), u"1A");
    EXPECT_EQ(BezierArrow::GetBeamLabel(7), u"7");
    EXPECT_EQ(BezierArrow::GetWireColor(1), RGB(110, 134, 182));
    // Indices 0 and 15 give the same colour as 1, while 2 gives a different one.
    EXPECT_EQ(BezierArrow::GetWireColor(0), BezierArrow::GetWireColor(1));
    EXPECT_EQ(BezierArrow::GetWireColor(15), BezierArrow::GetWireColor(1));
    EXPECT_NE(BezierArrow::GetWireColor(2), BezierArrow::GetWireColor(1));

    // The beam is drawn in the source's colour whatever colour is passed.
    Canvas canvas(600, 300);
    BezierArrow arrow;
    // Red is passed together with index 26; the checks expect only index 26's colour, over more
    // than 500 pixels.
    arrow.DrawLinkBeam(&canvas.dc, 20, 40, 150, 60, kRed, 3.0f, 1.5f, 0, 0, 26, 0);
    const gf::Pixels px = canvas.Read();
    EXPECT_GT(CountColor(px, BezierArrow::GetWireColor(26)), 500);
    EXPECT_EQ(CountColor(px, kRed), 0);
    KeepOnFailure(px, "beam");
}
