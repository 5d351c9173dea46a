// The parameter editor's paint: where each row goes and what each row type
// looks like, pixel by pixel where the look is fixed.
#include "flow/GraphConstants.h"
#include "imaging/ColorModel.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Testing.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Window.h"
#include "ui/controls/Gradient.h"
#include "ui/controls/MultiControl.h"
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// The 15 columns right of the rows hold the scroll bar, whose thumb spans 188..200 in the
// scroll-bar test.
constexpr int kMcWide = 200; // rows end at 185, or 165 when marked
// The colour expected wherever nothing is drawn. It must equal the editor's default m_clrBack,
// because Paint fills with that colour first.
constexpr COLORREF kMcBack = 0x968984;

struct McPx
{
    int x, y;
    COLORREF colour;
    const char* what;
};

// One row as passed to SetRow. The type is cast to BYTE in Rows, so a type plus kDisabledOffset
// must stay within a byte.
struct McRowSpec
{
    int type;
    double value, min, max, special;
    const char16_t* text;
    BYTE marked;
};

class MultiControlDraw : public ::testing::Test
{
protected:
    // Sets the row count to zero, sets each row's mark and contents by index, and then sets the
    // final count. Rows left from an earlier call therefore do not remain counted.
    void Rows(std::initializer_list<McRowSpec> rows)
    {
        ed.SetRowCount(0);
        int i = 0;
        for (const McRowSpec& r : rows)
        {
            ed.SetRowMarked(i, r.marked);
            ed.SetRow(i++, r.text, r.value, r.min, r.max, static_cast<BYTE>(r.type), r.special);
        }
        ed.SetRowCount(i);
    }
    // Draws the rows over the background into a fresh w x h surface.
    gf::Pixels Paint(int w = kMcWide, int h = 300)
    {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap bitmap;
        bitmap.CreateCompatibleBitmap(&dc, w, h);
        CBitmap* old = dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, w, h, ed.m_clrBack);
        ed.DrawRows(&dc, RECT{0, 0, w, h});
        gf::Pixels px = gf::ReadPixels(dc.m_hDC);
        dc.SelectObject(old);
        return px;
    }
    void Expect(const gf::Pixels& px, std::initializer_list<McPx> table)
    {
        for (const McPx& p : table)
            EXPECT_EQ(px.At(p.x, p.y), p.colour) << p.what << " at (" << p.x << ", " << p.y << ")";
        // HasFailure also counts failures from earlier checks in the same test. Once anything has
        // failed, each later Expect saves its picture under the test's name.
        if (HasFailure())
            ADD_FAILURE() << "picture kept in "
                          << gf::SaveFailureImage(
                                 px, ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    static RECT R(int l, int t, int r, int b) { return RECT{l, t, r, b}; }
    CMultiControl ed;
};

// RECT has no equality operator, so its four fields are compared directly.
bool McSameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string McShow(const RECT& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
           ", " + std::to_string(r.bottom) + ")";
}

// The mix the themed gradients give at distance d of span.
COLORREF McAlong(COLORREF from, COLORREF to, int d, int span)
{
    return MixColor(from, to, 1.0f - static_cast<float>(d) / static_cast<float>(span));
}
} // namespace

// ---------------------------------------------------------------------------
// Layout

TEST_F(MultiControlDraw, RowsAreLaidOutByTypeFromTheTop)
{
    Rows({
        {TYPE_CHECKBOX, 0, 0, 1, 0, u"box", 0},                         // 0: next is a box: advance 20
        {TYPE_CHECKBOX, 0, 0, 1, 0, u"box", 0},                         // 1: next is a disable-next box: 25
        {TYPE_CHECKBOXDISABLENEXT, 0, 0, 1, 0, u"all", 0},              // 2
        {CMultiControl::kPlaceholder, 0, 0, 1, 0, u"", 0},              // 3: placeholder, no room
        {TYPE_SLIDER, 50, 0, 100, 0, u"s", 0},                          // 4
        {TYPE_SLIDER, 50, 0, 100, 10, u"compact", 0},                   // 5
        {TYPE_SLIDER, 50, 0, 100, 0, u"marked", 1},                     // 6: 20 px narrower
        {TYPE_LABEL, 0, 0, 1, 0, u"label", 0},                          // 7
        {TYPE_ONEOFMANY, 0, 0, 2, 0, u"a|b|c", 0},                      // 8: three items
        {TYPE_EDIT, 0, 0, 1, 0, u"edit", 0},                            // 9: caption area
        {TYPE_EDIT, 0, 0, 1, 10, u"edit", 0},                           // 10: none
        {TYPE_COMBO, 0, 0, 2, 0, u"a|b|c", 0},                          // 11
        {TYPE_PUSHBUTTON, 0, 0, 2, 0, u"A|B&", 0},                      // 12: tall buttons
        {TYPE_PUSHBUTTON, 0, 0, 2, 0, u"A|B", 0},                       // 13
        {TYPE_INTEGER, 3, 0, 10, 0, u"n", 0},                           // 14
        {TYPE_SPACE, 0, 0, 12, 0, u"", 0},                              // 15: 12 px of space
        {ZV_POSITIONCLOSED, 0, 0, 1, 0, u"p", 0},                       // 16
        {CMultiControl::kHorizontalOneOfMany, 0, 0, 2, 0, u"x|y|z", 0}, // 17
        {TYPE_POSITION, 0.5, 0, 1, 0.5, u"pad", 0},                     // 18: square
        {TYPE_IMGFILEBROWSER, 0, 0, 0, 2, u"", 0},                      // 19: two entries of 40
        {TYPE_IMGFILE, 0, 0, 1, 0, u"", 0},                             // 20
        {TYPE_COLOR, 0, 0, 0xFFFFFF, 0, u"c", 0},                       // 21
        {TYPE_FONTCOMBO, 0, 0, 1, 0, u"Arial", 0},                      // 22
        {TYPE_EXPSLIDER, 50, 0, 100, 0, u"exp", 0},                     // 23
    });
    // Paints only 300 px of a taller content. Layout still gives every row a rectangle, including
    // those below the view, and the placeholder gets an empty one.
    Paint(kMcWide, 300);
    const RECT want[] = {
        R(0, 2, 185, 22),    R(0, 22, 185, 42),    R(0, 47, 185, 67),     R(0, 0, 0, 0),
        R(0, 84, 185, 99),   R(0, 123, 185, 134),  R(0, 156, 165, 171),   R(0, 184, 185, 199),
        R(0, 209, 185, 260), R(60, 270, 185, 285), R(0, 295, 185, 310),   R(0, 320, 185, 340),
        R(0, 346, 185, 386), R(0, 396, 185, 416),  R(100, 426, 185, 441), R(0, 451, 185, 463),
        R(0, 463, 185, 483), R(0, 493, 185, 510),  R(0, 520, 185, 705),   R(0, 715, 185, 815),
        R(0, 825, 185, 840), R(0, 850, 185, 865),  R(0, 875, 185, 895),   R(0, 912, 185, 927),
    };
    for (int i = 0; i < static_cast<int>(std::size(want)); ++i)
        EXPECT_TRUE(McSameRect(ed.m_rcRow[i], want[i]))
            << "row " << i << ": " << McShow(ed.m_rcRow[i]) << " wanted " << McShow(want[i]);
    // The scroll minimum is the view height minus the content height: 300 - 938 = -638, so the
    // content can move up by 638 px.
    EXPECT_EQ(ed.m_nScrollMin, 300 - 938) << "the content is 938 pixels tall";
}

TEST_F(MultiControlDraw, TextRowsGrowWithTheirLines)
{
    Rows({{TYPE_TEXT, 0, 0, 1, 0, u"one", 0},
          {TYPE_TEXT, 0, 0, 1, 0, u"one|two|three", 0},
          {TYPE_MULTIEDIT, 0, 0, 1, 0, u"x", 0},
          {TYPE_SLIDER, 0, 0, 1, 0, u"after", 0}});
    Paint();
    // A text row's height is its lines times the line height, plus 15. Subtracting 15 leaves the
    // height of the text alone.
    const int one = ed.m_rcRow[0].bottom - ed.m_rcRow[0].top - 15;
    const int three = ed.m_rcRow[1].bottom - ed.m_rcRow[1].top - 15;
    EXPECT_GT(one, 8) << "a line of Arial 11";
    EXPECT_EQ(three, 3 * one) << "'|' starts a new line";
    // The next row starts 25 px below the text block, so each row's top moves down by its text
    // height plus 25.
    EXPECT_EQ(ed.m_rcRow[1].top, ed.m_rcRow[0].top + one + 25);
    EXPECT_EQ(ed.m_rcRow[2].top, ed.m_rcRow[1].top + three + 25);
    EXPECT_EQ(ed.m_rcRow[2].bottom - ed.m_rcRow[2].top, 40) << "a multi-line box is at least 40 high";
    EXPECT_EQ(ed.m_rcRow[3].top, ed.m_rcRow[2].top + 50 + 12) << "then a slider's track 12 below its line";
}

TEST_F(MultiControlDraw, TheGroupButtonRowIsNarrowerAndHasItsButton)
{
    Rows({{TYPE_SLIDER, 50, 0, 100, 0, u"s", 0}, {TYPE_SLIDER, 50, 0, 100, 0, u"t", 0}});
    // Row 1 carries the group button, so its right edge moves in by 20 to leave room for the
    // button.
    ed.m_nButtonRow = 1;
    Paint();
    EXPECT_EQ(ed.m_rcRow[0].right, 185);
    EXPECT_EQ(ed.m_rcRow[1].right, 165);
    // The button sits in the 20 px taken from row 1, spanning 7..22 below the line position 47.
    EXPECT_TRUE(McSameRect(ed.m_rcGroupButton, R(165, 47 + 7, 185, 47 + 22))) << McShow(ed.m_rcGroupButton);
}

TEST_F(MultiControlDraw, ScrollingMovesTheRowsAndIsKeptInRange)
{
    Rows({{TYPE_SLIDER, 50, 0, 100, 0, u"a", 0},
          {TYPE_SLIDER, 50, 0, 100, 0, u"b", 0},
          {TYPE_SLIDER, 50, 0, 100, 0, u"c", 0}});
    // Three sliders of 40 px need 120 px in a 100-px view, so the range is -20..0.
    Paint(kMcWide, 100);
    EXPECT_EQ(ed.m_nScrollMin, -20);
    ed.m_nScroll = -15;
    // Scrolling by -15 moves row 0's track from 14 up to -1.
    Paint(kMcWide, 100);
    EXPECT_EQ(ed.m_rcRow[0].top, 14 - 15);
    ed.m_nScroll = -500;
    Paint(kMcWide, 100);
    // Values outside -20..0 are pulled back on the next paint: -500 becomes -20 and 30 becomes 0.
    EXPECT_EQ(ed.m_nScroll, -20) << "clamped to the last paint's range";
    EXPECT_EQ(ed.m_rcRow[0].top, 14 - 20);
    ed.m_nScroll = 30;
    Paint(kMcWide, 100);
    EXPECT_EQ(ed.m_nScroll, 0);
}

// ---------------------------------------------------------------------------
// Sliders: the track of row 0 lies at y 14..28 (frame at 13 and 29), x 0..184.

TEST_F(MultiControlDraw, PlainSliderTrack)
{
    // The body left of the centre column 92 runs from the edge colour toward the centre colour
    // over 92 columns. The right half runs back over the 93 columns from 92 to 185, so x = 150 is
    // mixed at d = 58.
    Rows({{TYPE_SLIDER, 0.3, 0, 1, 0, u"", 0}});
    const gf::Pixels px = Paint();
    // Knob at 1 + trunc(183 * 0.3) = 55; grooves at 100 (k = 85) and 83 (k = 95), grey 127.
    Expect(px, {
                   {0, 20, 0x19191C, "frame left"},
                   {184, 20, 0x19191C, "frame right"},
                   {92, 13, 0x19191C, "frame top, a pixel above the track"},
                   {92, 29, 0x19191C, "frame bottom, a pixel below"},
                   {92, 14, 0xDCD0CD, "top band centre"},
                   {92, 15, 0xDCD0CD, "top band is two rows"},
                   {92, 16, 0xC8BCB9, "body centre"},
                   {92, 28, 0xA09491, "bottom row centre"},
                   {20, 16, McAlong(0x65554E, 0xC8BCB9, 20, 92), "body left half"},
                   {150, 16, McAlong(0xC8BCB9, 0x65554E, 150 - 92, 93), "body right half"},
                   {55, 14, McAlong(0x8D7D76, 0xDCD0CD, 55, 92), "knob starts below the top row"},
                   {55, 15, 0x0000FF, "knob"},
                   {55, 28, 0x0000FF, "knob down to the bottom"},
                   {100, 15, RGB(127, 127, 127), "groove at k = 85"},
                   {100, 27, RGB(127, 127, 127), "groove ends a row above the bottom"},
                   {100, 28, McAlong(0xA09491, 0x51413A, 100 - 92, 93), "bottom row under the groove"},
                   {83, 20, RGB(127, 127, 127), "groove at k = 95"},
                   {2, 20, RGB(33, 33, 33), "groove at k = 165"},
                   {92, 10, kMcBack, "no centre bar for 0..1"},
               });
}

TEST_F(MultiControlDraw, DraggingRollsTheGrooves)
{
    Rows({{TYPE_SLIDER, 0.3, 0, 1, 0, u"", 0}});
    // A drag counts only when m_nPressedRow names this row and m_bDragging is set. The roll
    // follows the horizontal distance from m_ptPress to m_ptDrag, here 3 px to the left.
    ed.m_nPressedRow = 0;
    ed.m_bDragging = TRUE;
    ed.m_ptPress[0] = POINT{100, 20};
    ed.m_ptDrag[0] = POINT{97, 20}; // phase 3
    const gf::Pixels px = Paint();
    Expect(px, {
                   {95, 20, RGB(127, 127, 127), "k = 85 now at 88 degrees"},
                   {100, 20, McAlong(0xC8BCB9, 0x65554E, 100 - 92, 93), "no groove where it was"},
                   {55, 20, 0x0000FF, "the knob stays"},
               });
    ed.m_bDragging = FALSE;
    // With the row still pressed but no drag, the groove is back at x = 100.
    EXPECT_EQ(Paint().At(100, 20), RGB(127, 127, 127)) << "pressed without a drag: no roll";
}

TEST_F(MultiControlDraw, CompactAndTintedSliders)
{
    // The comments below give special 10 the compact look and 30 the tinted one.
    Rows({{TYPE_SLIDER, 0.3, 0, 1, 10, u"", 0}, {TYPE_SLIDER, 0.3, 0, 1, 30, u"", 0}});
    const gf::Pixels px = Paint();
    // Compact: height 11 from y 13 (frame 12 and 24); tinted: row 1 at Y 39, track 46..60.
    Expect(px, {
                   {92, 12, 0x19191C, "compact frame top"},
                   {92, 24, 0x19191C, "compact frame bottom"},
                   {92, 13, 0xDCD0CD, "compact top band"},
                   {92, 16, 0xDCBCB9, "tinted body centre"},
                   {92, 23, 0xA09491, "compact bottom row"},
                   {55, 23, 0x0000FF, "compact knob"},
                   {92, 48, 0xDCBCB9, "tinted body centre"},
                   {20, 48, McAlong(0xB18764, 0xDCBCB9, 20, 92), "tinted edge half"},
                   {100, 48, RGB(127, 127, 127), "tinted sliders have grooves"},
               });
    EXPECT_EQ(ed.m_rcRow[1].top, 46) << "a compact row advances 32";
}

TEST_F(MultiControlDraw, HueStripsPlainAndShifted)
{
    // The comments below name row 0 (special 20) style 2 and row 1 (special 40) style 4.
    Rows({{TYPE_SLIDER, 0.3, 0, 1, 20, u"", 0}, {TYPE_SLIDER, 90, -180, 180, 40, u"", 0}});
    const gf::Pixels px = Paint();
    ASSERT_EQ(ed.m_nHueStripWidth, 185);
    // The strip stores 3 bytes per entry, read here as red, green and blue for entry i.
    const auto strip = [&](int i)
    {
        const BYTE* p = &ed.m_HueStrip[static_cast<size_t>(i) * 3];
        return RGB(p[0], p[1], p[2]);
    };
    float r, g, b;
    HSLToRGB(0, 300, 220, r, g, b);
    // Entry 0 is the HSL colour scaled by 0.6 with a fixed offset added to each channel. The BYTE
    // cast truncates the result.
    EXPECT_EQ(strip(0), RGB(BYTE(r * 0.6 + 52.8), BYTE(g * 0.6 + 54.8), BYTE(b * 0.6 + 60.0)));
    // Style 2 (row 0, track 14..28): every row the strip, no grooves.
    // Style 4 (row 1, track 54..68): shift trunc(90 / -180 * 92) = -46 in rows 54..60,
    // row 61 the divider, the strip itself below; centre bar from 93 to the knob at 138.
    Expect(px, {
                   {10, 14, strip(10), "strip, top row"},
                   {10, 28, strip(10), "strip, bottom row"},
                   {100, 20, strip(100), "no groove on a hue strip"},
                   {55, 20, 0x0000FF, "knob on the strip"},
                   {10, 54, strip(149), "shifted: entry (185 + 10 - 46) mod 185"},
                   {60, 58, strip(14), "shifted upper half"},
                   {60, 61, RGB(80, 85, 100), "divider row"},
                   {60, 64, strip(60), "lower half unshifted"},
                   {138, 64, 0x0000FF, "knob of +90 in -180..180"},
                   {93, 50, 0x527464, "centre bar, knob to the right"},
                   {137, 51, 0x527464, "centre bar reaches the knob"},
                   {138, 50, kMcBack, "and stops there"},
                   {92, 49, 0x55453E, "centre tick"},
                   {92, 51, 0x55453E, "centre tick bottom"},
               });
}

TEST_F(MultiControlDraw, CentreBarColoursBySide)
{
    // Knob left of centre: 1 + trunc(183 / 200 * 50) = 46; the centre c is 92.
    Rows({{TYPE_SLIDER, -50, -100, 100, 0, u"", 0}});
    gf::Pixels px = Paint();
    Expect(px, {{46, 10, 0x616174, "bar from the knob"},
                {91, 11, 0x616174, "to the centre"},
                {92, 11, 0x55453E, "under the tick"},
                {93, 10, kMcBack, "not beyond c + 1"}});
    // Knob at the centre (value 0: 1 + 91 = 92): the one-pixel bar lies under the tick.
    Rows({{TYPE_SLIDER, -0.005, -100, 100, 0, u"", 0}});
    px = Paint();
    // -0.005 lies close enough to 0 on a -100..100 range that the stored value becomes exactly 0.
    EXPECT_EQ(ed.GetValue(0), 0) << "a symmetric slider near 0 snaps to 0";
    Expect(px,
           {{92, 10, 0x55453E, "tick"}, {91, 10, kMcBack, "no bar left"}, {93, 10, kMcBack, "no bar right"}});
    // Knob at c + 1 (value 1: 1 + trunc(92.415) = 93) counts as c + 2: one pixel at 93.
    Rows({{TYPE_SLIDER, 1, -100, 100, 0, u"", 0}});
    px = Paint();
    Expect(px, {{93, 10, 0x527464, "right of the centre"}, {94, 10, kMcBack, "one pixel"}});
    // Disabled: the bar in the disabled colour.
    Rows({{TYPE_SLIDER + CMultiControl::kDisabledOffset, -50, -100, 100, 0, u"", 0}});
    px = Paint();
    Expect(px, {{60, 10, 0x796962, "disabled bar"}});
}

TEST_F(MultiControlDraw, DisabledSliderIsFlatAndGrey)
{
    Rows({{TYPE_SLIDER + CMultiControl::kDisabledOffset, 0.3, 0, 1, 0, u"Label", 0}});
    const gf::Pixels px = Paint();
    // Disabled, the frame covers the track's own first and last rows, and the fill equals the
    // background colour.
    Expect(px, {
                   {0, 20, 0xAA9E9B, "frame on the track itself"},
                   {92, 14, 0xAA9E9B, "frame top"},
                   {92, 28, 0xAA9E9B, "frame bottom"},
                   {92, 13, kMcBack, "nothing above"},
                   {92, 20, 0x968984, "flat fill"},
                   {100, 20, 0x968984, "no grooves"},
                   {55, 20, 0x796962, "grey knob"},
               });
    // The label is grey on the background: nothing darker than both.
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 60; ++x)
        {
            const COLORREF c = px.At(x, y);
            // The minimums are the channels of kMcBack, so any pixel darker than the background on
            // any channel would be ink darker than the background.
            ASSERT_GE(GetRValue(c), 0x84) << x << ", " << y;
            ASSERT_GE(GetGValue(c), 0x89) << x << ", " << y;
            ASSERT_GE(GetBValue(c), 0x96) << x << ", " << y;
        }
}

TEST_F(MultiControlDraw, SliderTextsSitAtBothEnds)
{
    Rows({{TYPE_SLIDER, 42, 0, 100, 0, u"Brightness", 0}});
    const gf::Pixels px = Paint();
    // Counts the pixels in the text rows 0..12 of a column range whose red channel is below 0x60,
    // taking them as text ink.
    const auto inked = [&](int x0, int x1)
    {
        int n = 0;
        for (int y = 0; y < 13; ++y)
            for (int x = x0; x < x1; ++x)
                n += GetRValue(px.At(x, y)) < 0x60 ? 1 : 0;
        return n;
    };
    EXPECT_GT(inked(0, 40), 5) << "the label at the left";
    EXPECT_GT(inked(170, 185), 5) << "the value at the right";
    EXPECT_EQ(inked(80, 160), 0);
    EXPECT_EQ(inked(185, 200), 0) << "nothing in the margin";
}

// ---------------------------------------------------------------------------
// Switches, choices and buttons

TEST_F(MultiControlDraw, CheckBoxTickOnAndOff)
{
    // The 21 tick pixels, as offsets from the box interior corner (1, 5).
    static constexpr POINT tick[] = {{2, 3}, {2, 4}, {2, 5}, {3, 4}, {3, 5}, {3, 6}, {4, 5},
                                     {4, 6}, {4, 7}, {5, 4}, {5, 5}, {5, 6}, {6, 3}, {6, 4},
                                     {6, 5}, {7, 2}, {7, 3}, {7, 4}, {8, 1}, {8, 2}, {8, 3}};
    for (const bool ticked : {true, false})
    {
        Rows({{TYPE_CHECKBOX, ticked ? 1.0 : 0.0, 0, 1, 0, u"", 0}});
        const gf::Pixels px = Paint();
        // Box (0, 4, 12, 16): frame in the ink, gradient inside, the tick at (1 + dx, 5 + dy).
        const COLORREF top = ticked ? 0xF3CAA9 : 0xBFB6B3, bottom = ticked ? 0xB77944 : 0x948884;
        Expect(px, {{0, 4, 0x201F1E, "frame corner"},
                    {11, 15, 0x201F1E, "frame far corner"},
                    {12, 10, kMcBack, "box is 12 wide"},
                    {1, 5, McAlong(top, bottom, 1, 12), "gradient"},
                    {10, 14, McAlong(top, bottom, 10, 12), "gradient bottom"}});
        int ink = 0;
        for (int y = 5; y < 15; ++y)
            for (int x = 1; x < 11; ++x)
            {
                bool onTick = false;
                for (const POINT& p : tick)
                    onTick = onTick || (x == 1 + p.x && y == 5 + p.y);
                const COLORREF c = px.At(x, y);
                if (c == 0x201F1E)
                    ++ink;
                if (ticked && onTick)
                    EXPECT_EQ(c, 0x201F1E) << x << ", " << y;
                else
                    EXPECT_EQ(c, McAlong(top, bottom, y - 4, 12)) << x << ", " << y;
            }
        // Exactly 21 ink pixels when ticked, and none when not, so no ink appears anywhere else in
        // the box.
        EXPECT_EQ(ink, ticked ? 21 : 0);
    }
}

TEST_F(MultiControlDraw, GreyedCheckBoxHasNoGradient)
{
    Rows({{TYPE_CHECKBOXDISABLENEXT, 0, 0, 1, 0, u"", 0},
          {TYPE_CHECKBOX, 1, 0, 1, 0, u"", 0}}); // row 1 disabled by row 0
    const gf::Pixels px = Paint();
    // Row 1 at Y 27 (a box before a box advances 20): box (0, 24, 12, 36).
    Expect(px, {{0, 24, 0xB4A7A2, "grey frame"},
                {2, 26, kMcBack, "no fill"},
                {1 + 2, 25 + 3, 0xB4A7A2, "grey tick"}});
}

TEST_F(MultiControlDraw, RadioItemsAndBoxedList)
{
    Rows({{TYPE_ONEOFMANY, 1, 0, 2, 0, u"a|b|c", 0}, {TYPE_ONEOFMANY, 2, 0, 2, 10, u"a|b|c", 0}});
    const gf::Pixels px = Paint();
    // Radio list: item k at y 2 + 17k; box (1, top + 3, 11, top + 13) without corners;
    // the selected item's dot (4, top + 6, 8, top + 10) without corners.
    const int t1 = 2 + 17;
    Expect(px, {
                   {1, 2 + 3, kMcBack, "corner left out"},
                   {2, 2 + 3, 0x201F1E, "frame beside the corner"},
                   {1, 2 + 4, 0x201F1E, "frame below the corner"},
                   {5, 2 + 8, McAlong(0xBFB6B3, 0x948884, 5, 10), "unselected gradient"},
                   {5, t1 + 7, 0x201F1E, "dot"},
                   {4, t1 + 6, McAlong(0xF3CAA9, 0xB77944, 3, 10), "dot corner left out"},
                   {7, t1 + 8, 0x201F1E, "dot far side"},
               });
    // Boxed list: row 1 at Y 7 + 61 = 68; items from 63, 17 high, framed 0x5A5A5A around all.
    Expect(px, {
                   {150, 63 + 8, 0xE6D9D4, "plain item"},
                   {150, 63 + 34 + 8, 0xB27B4B, "selected item"},
                   {0, 63 + 20, 0x5A5A5A, "list frame"},
                   {184, 63 + 20, 0x5A5A5A, "list frame right"},
               });
}

TEST_F(MultiControlDraw, HorizontalChoiceColumns)
{
    Rows({{CMultiControl::kHorizontalOneOfMany, 1, 0, 2, 0, u"x|y|z", 0}});
    const gf::Pixels px = Paint();
    // Three columns of 61: the second's dot at (65..68, 8..11).
    Expect(px, {{62 + 1, 2 + 3, 0x201F1E, "second box frame"},
                {66, 9, 0x201F1E, "second column selected"},
                {5, 9, McAlong(0xBFB6B3, 0x948884, 4, 10), "first not selected"}});
}

TEST_F(MultiControlDraw, PushButtonsTallWithTheLastBlue)
{
    // The test name calls these buttons tall; the row table at the top gives "A|B&" tall buttons
    // and "A|B" ordinary ones.
    Rows({{TYPE_PUSHBUTTON, 0, 0, 2, 0, u"A|B&", 0}});
    gf::Pixels px = Paint();
    // Two buttons 92 apart, 89 wide (gap 3), 40 high from y 2.
    Expect(px, {
                   {0, 20, 0x201F1E, "first outer frame"},
                   {88, 20, 0x201F1E, "first right edge"},
                   {89, 20, kMcBack, "gap"},
                   {91, 20, kMcBack, "gap"},
                   {92, 20, 0x201F1E, "second outer frame"},
                   {180, 41, 0x201F1E, "40 high"},
                   {180, 42, kMcBack, "not more"},
                   {1, 20, 0xB0A39F, "first plain inner frame"},
                   {93, 20, 0xE6BC8C, "second blue inner frame"},
                   {10, 12, McAlong(0xD5CFCD, 0x8B817D, 10, 40), "plain gradient"},
                   {100, 12, McAlong(0xEFD8C0, 0xB08C62, 10, 40), "blue gradient"},
               });
    // With the row pressed, the value chooses the button drawn pressed: 2 presses the second
    // button and 1 the first.
    ed.m_nPressedRow = 0;
    ed.m_dValue[0] = 2;
    px = Paint();
    Expect(px, {{93, 20, 0xECA56A, "second pressed, blue"},
                {100, 12, McAlong(0xE0CDAE, 0xB77844, 10, 40), "pressed blue gradient"},
                {1, 20, 0xB0A39F, "first still up"}});
    ed.m_dValue[0] = 1;
    px = Paint();
    Expect(px, {{1, 20, McAlong(0xEFD8C0, 0xB08C62, 18, 40), "plain pressed: no inner frame"}});
}

TEST_F(MultiControlDraw, ButtonLooksByFinalMark)
{
    // The inner frame colour depends on the last character of the text only: '*' and '~' each
    // change it, while a '*' inside the text does not. A disabled row changes the outer frame as
    // well.
    struct
    {
        const char16_t* text;
        int type;
        COLORREF inner;
    } const cases[] = {
        {u"Go", TYPE_PUSHBUTTON, 0xB0A39F},
        {u"Go*", TYPE_PUSHBUTTON, 0x8C8FE7},
        {u"Go~", TYPE_PUSHBUTTON, 0xE6BC8C},
        {u"G*o", TYPE_PUSHBUTTON, 0xB0A39F},
        {u"Go", TYPE_PUSHBUTTON + CMultiControl::kDisabledOffset, 0x948580},
    };
    for (const auto& c : cases)
    {
        Rows({{c.type, 0, 0, 1, 0, c.text, 0}});
        const gf::Pixels px = Paint();
        EXPECT_EQ(px.At(1, 10), c.inner) << "case " << (&c - cases);
        EXPECT_EQ(px.At(0, 10),
                  c.type == TYPE_PUSHBUTTON + CMultiControl::kDisabledOffset ? 0x4C433F : 0x201F1E);
        EXPECT_EQ(px.At(184, 10),
                  c.type == TYPE_PUSHBUTTON + CMultiControl::kDisabledOffset ? 0x4C433F : 0x201F1E)
            << "one button spans the row";
        EXPECT_EQ(px.At(0, 22), kMcBack) << "20 high";
    }
}

TEST_F(MultiControlDraw, LabelsByValue)
{
    // Values 0, 1 and 2 each select a label fill. Disabled, the fill turns grey whatever the
    // value, and it covers rows 2..16 across the whole 185 px.
    struct
    {
        int type;
        double value;
        COLORREF fill;
    } const cases[] = {{TYPE_LABEL, 0, 0x645550},
                       {TYPE_LABEL, 1, 0xDF9856},
                       {TYPE_LABEL, 2, 0x4F67D3},
                       {TYPE_LABEL + CMultiControl::kDisabledOffset, 2, 0xB4A7A2}};
    for (const auto& c : cases)
    {
        Rows({{c.type, c.value, 0, 2, 0, u"", 0}});
        const gf::Pixels px = Paint();
        EXPECT_EQ(px.At(0, 2), c.fill);
        EXPECT_EQ(px.At(184, 16), c.fill);
        EXPECT_EQ(px.At(184, 17), kMcBack);
    }
}

TEST_F(MultiControlDraw, BoxesOfEditNumberDropDownAndColour)
{
    Rows({{TYPE_EDIT, 0, 0, 1, 0, u"", 0},
          {TYPE_INTEGER, 5, 0, 10, 0, u"", 0},
          {TYPE_COMBO, 0, 0, 2, 1, u"", 0},
          {TYPE_COLOR, 0x00FF00, 0, 0xFFFFFF, 0, u"c", 0}});
    const gf::Pixels px = Paint();
    // The drop-down button's width follows the system scroll-bar width, so the points below are
    // computed from it.
    const int sb = ::GetSystemMetrics(SM_CXVSCROLL);
    // Edit (Y 7): box (60, 0, 185, 19). Number (Y 32): box (100, 25, 185, 44).
    // Drop-down (Y 57): box (0, 52, 185 - sb, 72), button (189 - sb, 52, 185, 72).
    // Colour (Y 83): swatch 115..169 with discs of 15 centred on its ends, around y 85.
    const int bl = 185 - sb + 4;
    const int cx = (bl + 185 - 4) / 2, cy = (52 + 72 - 2) / 2;
    Expect(px, {
                   {60, 10, 0x404040, "edit frame"},
                   {60, 0, 0x404040, "edit box 2 above"},
                   {120, 10, 0xDACFCB, "edit field"},
                   {100, 35, 0x404040, "number frame"},
                   {170, 35, 0xDACFCB, "number field"},
                   {0, 60, 0x404040, "drop-down frame"},
                   {40, 55, 0xDACFCB, "drop-down field"},
                   {bl + 1, 55, 0xE99856, "drop button"},
                   {cx, cy, RGB(0, 0, 0), "arrow, wide row"},
                   {cx + 4, cy, RGB(0, 0, 0), "arrow is 5 wide"},
                   {cx, cy + 1, 0xE99856, "narrower below"},
                   {cx + 2, cy + 2, RGB(0, 0, 0), "arrow tip"},
                   {bl - (185 - bl) - 11 + 1, 55, 0xB6AEAC, "stepper"},
                   {130, 85, 0x00FF00, "colour swatch"},
                   {108, 85, 0x00FF00, "left disc"},
                   {107, 85, kMcBack, "left disc edge"},
                   {177, 85, 0x00FF00, "right disc"},
                   {178, 85, kMcBack, "right disc edge"},
               });
}

TEST_F(MultiControlDraw, PositionPad)
{
    Rows({{TYPE_POSITION, 0.5, 0, 1, 0.25, u"", 0}});
    gf::Pixels px = Paint();
    // Pad (0, 2, 185, 187); marker centre (10 + 165 / 2, 12 + 165 / 4) = (92, 53).
    Expect(px, {
                   {50, 2, 0x462C12, "border"},
                   {30, 120, 0x9C8268, "pad"},
                   {90, 55, 0x9C82BD, "marker"},
               });
    // A pressed pad lightens its fill.
    ed.m_nPressedRow = 0;
    px = Paint();
    EXPECT_EQ(px.At(30, 120), 0xA68C72) << "pressed pad";
    // The press is cleared first so the disabled look is checked on its own: a grey fill and no
    // marker.
    ed.m_nPressedRow = -1;
    ed.m_nType[0] = TYPE_POSITION + CMultiControl::kDisabledOffset;
    px = Paint();
    EXPECT_EQ(px.At(30, 120), 0xB4A7A2) << "greyed pad";
    EXPECT_EQ(px.At(90, 55), 0xB4A7A2) << "no marker";
}

TEST_F(MultiControlDraw, BallPadsAreTheXYPad)
{
    Rows({{TYPE_POSITIONBALL, 0.5, 0, 1, 0.5, u"", 0}});
    const gf::Pixels ball = Paint();
    Rows({{ZV_POSITIONBALLFLAT, 0.5, 0, 1, 0.5, u"", 0}});
    const gf::Pixels flat = Paint();
    EXPECT_EQ(ball.At(0, 50), RGB(0, 0, 0)) << "the pad's frame on the square";
    EXPECT_EQ(ball.At(184, 50), RGB(0, 0, 0));
    int differing = 0;
    // Compares every third pixel in about 57 by 55 sample points of the square. More than 100 must
    // differ between the lit ball and the flat pad.
    for (int y = 10; y < 180; y += 3)
        for (int x = 10; x < 175; x += 3)
            differing += ball.At(x, y) != flat.At(x, y) ? 1 : 0;
    EXPECT_GT(differing, 100) << "a lit ball and a flat pad";
}

// ---------------------------------------------------------------------------
// Marks, tints, the scroll bar and the link arrow

TEST_F(MultiControlDraw, MarksAndTheGroupButton)
{
    Rows({{TYPE_SLIDER, 50, 0, 100, 0, u"", 1},
          {TYPE_SLIDER, 50, 0, 100, 0, u"", 0},
          {TYPE_SLIDER, 50, 0, 100, 0, u"", 1}});
    ed.m_nButtonRow = 1;
    // m_nGroupButton 1 draws the button with both bars. 2 draws only the minus bar, and marking
    // the button row colours its disc like a mark.
    ed.m_nGroupButton = 1;
    gf::Pixels px = Paint();
    // Row centres: 21, 61, 101; the mark and the button at x 177.
    Expect(px, {
                   {177, 21, 0x525CE7, "mark"},
                   {172, 21, kMcBack, "mark is 8 across"},
                   {170, 61, 0x645550, "button disc"},
                   {173, 61, 0xC8C8C8, "minus bar"},
                   {177, 57, 0xC8C8C8, "plus bar"},
                   {177, 101, 0x525CE7, "second mark"},
               });
    ed.m_nGroupButton = 2;
    ed.m_bMarked[1] = 1;
    px = Paint();
    Expect(px, {{173, 61, 0xC8C8C8, "minus bar"}, {177, 57, 0x525CE7, "no plus; marked disc"}});
}

TEST_F(MultiControlDraw, CurrentAndFlashTints)
{
    Rows({{TYPE_IMGFILE, 0, 0, 1, 0, u"", 0}, {TYPE_IMGFILE, 0, 0, 1, 0, u"", 0}});
    ed.m_bHighlightCurrent = TRUE;
    ed.SetCurrentRow(0);
    ed.m_nFlashRow = 1;
    ed.m_nFlashTicks = 2;
    const gf::Pixels px = Paint();
    // Background 0x968984 is R 132, G 137, B 150.
    const COLORREF current =
        RGB((200 * 132 + 55 * 255) >> 8, (220 * 137 + 35 * 255) >> 8, (220 * 150 + 35 * 255) >> 8);
    const COLORREF flash = RGB((231 * 132 + 24 * 255) >> 8, 137, 150);
    // Both tints reach 2 px past the row. The current row's right edge 185 becomes 187, so column
    // 186 is tinted. The flash rectangle 27..42 becomes 25..44, so row 44 is not.
    Expect(px, {
                   {186, 0, current, "current row inflated by 2"},
                   {187, 0, kMcBack, "not more"},
                   {50, 28, flash, "flash row (0, 27, 185, 42) inflated"},
                   {50, 44, kMcBack, "below it"},
               });
}

TEST_F(MultiControlDraw, ScrollBarWhenTheContentIsTaller)
{
    ed.SetRowCount(0);
    for (int i = 0; i < 29; ++i)
        ed.SetRow(i, u"", 50, 0, 100, TYPE_SLIDER, 0);
    ed.SetRowCount(29);
    gf::Pixels px = Paint(kMcWide, 300);
    // 29 sliders of 40 px make 1160 px in a 300-px view, so the minimum is 300 - 1160 = -860.
    ASSERT_EQ(ed.m_nScrollMin, 300 - 29 * 40);
    // Thumb length max(16, 300 - 860) = 16 at the top: body (191, 2, 197, 14), discs of 6.
    Expect(px, {
                   {189, 150, 0x6E615C, "track"},
                   {194, 4, 0xB4A7A2, "thumb"},
                   {194, 12, 0xB4A7A2, "thumb lower end"},
                   {194, 15, 0x6E615C, "thumb ends at 14"},
                   {191, 2, 0x6E615C, "rounded corner"},
               });
    EXPECT_TRUE(McSameRect(ed.m_rcThumb, R(188, 0, 200, 16))) << McShow(ed.m_rcThumb);
    // At the scroll minimum, the thumb sits at the bottom, 284..300. Hover and drag each change
    // the colours.
    ed.m_nScroll = ed.m_nScrollMin;
    ed.m_bScrollHover = TRUE;
    px = Paint(kMcWide, 300);
    EXPECT_TRUE(McSameRect(ed.m_rcThumb, R(188, 284, 200, 300))) << McShow(ed.m_rcThumb);
    Expect(px, {{189, 150, 0x5A4D48, "hovered track"}, {194, 292, 0xD2C5C0, "hovered thumb"}});
    ed.m_bScrollDrag = TRUE;
    EXPECT_EQ(Paint(kMcWide, 300).At(194, 292), 0xE6D9D4) << "dragged thumb";
}

TEST_F(MultiControlDraw, ShortContentHasNoScrollBar)
{
    Rows({{TYPE_SLIDER, 50, 0, 100, 0, u"", 0}});
    const gf::Pixels px = Paint(kMcWide, 300);
    // One 40-px slider fits in 300 px, so there is no scroll range, no bar and an empty thumb
    // rectangle.
    EXPECT_EQ(ed.m_nScrollMin, 0);
    EXPECT_EQ(px.At(194, 5), kMcBack);
    EXPECT_TRUE(McSameRect(ed.m_rcThumb, R(0, 0, 0, 0)));
}

TEST_F(MultiControlDraw, PressedHorizontalChoicePointsAtItsRow)
{
    Rows({{CMultiControl::kHorizontalOneOfMany, 0, 0, 1, 52, u"a|b", 0},
          {TYPE_IMGFILE, 0, 0, 1, 0, u"", 0},
          {TYPE_IMGFILE, 0, 0, 1, 0, u"", 0}});
    ed.m_nPressedRow = 0;
    const gf::Pixels px = Paint();
    // Row 0 (2..19) centre 10; row 2 (54..69) centre 61; right edge 200.
    const COLORREF tinted = RGB(132, 137, (180 * 150 + 75 * 255) >> 8);
    Expect(px, {
                   {186, 10, 0xC8221F, "from the pressed row"},
                   {194, 30, 0xC8221F, "down the right"},
                   {190, 61, 0xC8221F, "into the target row"},
                   {188, 60, 0xC8221F, "arrow head"},
                   {189, 59, 0xC8221F, "arrow head"},
                   {50, 53, tinted, "target row tinted blue"},
                   {50, 51, kMcBack, "only the target row"},
               });
    ed.m_nPressedRow = -1;
    EXPECT_EQ(Paint().At(194, 30), kMcBack) << "only while pressed";
}

// ---------------------------------------------------------------------------
// The window

TEST_F(MultiControlDraw, TheChildWindowPaintsItsRows)
{
    CWnd parent;
    ASSERT_TRUE(
        parent.CreateEx(0, nullptr, u"owner", WS_POPUP | WS_VISIBLE, RECT{0, 0, 240, 200}, nullptr, 0));
    // CreateChild gives the editor control id 123456 and records the parent in m_pParent.
    ASSERT_TRUE(ed.CreateChild(RECT{10, 10, 10 + kMcWide, 10 + 150}, &parent));
    EXPECT_EQ(::GetDlgCtrlID(ed.m_hWnd), 123456);
    EXPECT_EQ(ed.m_pParent, &parent);
    Rows({{TYPE_SLIDER, 0.3, 0, 1, 0, u"", 0}, {TYPE_CHECKBOX, 1, 0, 1, 0, u"", 0}});
    ed.Redraw();
    gf::testing::RunUntilIdle();
    gf::Pixels px = gf::testing::WindowPixels(ed.m_hWnd);
    ASSERT_EQ(px.width, kMcWide);
    Expect(px,
           {{55, 20, 0x0000FF, "knob"}, {0, 44, 0x201F1E, "check box"}, {150, 140, kMcBack, "background"}});
    // A disabled window greys every row.
    ed.EnableWindow(FALSE);
    ed.Redraw();
    gf::testing::RunUntilIdle();
    px = gf::testing::WindowPixels(ed.m_hWnd);
    Expect(px, {{55, 20, 0x796962, "grey knob"}, {0, 44, 0xB4A7A2, "grey box"}});
    ed.DestroyWindow();
    parent.DestroyWindow();
}

TEST_F(MultiControlDraw, EnsureCurrentRowVisibleScrollsItUp)
{
    CWnd parent;
    ASSERT_TRUE(
        parent.CreateEx(0, nullptr, u"owner", WS_POPUP | WS_VISIBLE, RECT{0, 0, 240, 200}, nullptr, 0));
    ASSERT_TRUE(ed.CreateChild(RECT{0, 0, kMcWide, 150}, &parent));
    ed.SetRowCount(0);
    for (int i = 0; i < 10; ++i)
        ed.SetRow(i, u"", 50, 0, 100, TYPE_SLIDER, 0);
    ed.SetRowCount(10);
    ed.SetCurrentRow(5); // track 214..229 unscrolled
    ed.EnsureCurrentRowVisible();
    // Row 5's track ends at 229, and the view is 150 high. The row is lifted until its track ends
    // 10 px above the bottom: 150 - 229 - 10 = -89.
    EXPECT_EQ(ed.m_nScroll, 150 - 229 - 10);
    // Already scrolled: row 9's track ends at 389 - 89 = 300 on screen, so the
    // content moves up by 160 more, to -249 (the range ends at 150 - 400).
    ed.SetCurrentRow(9);
    ed.EnsureCurrentRowVisible();
    // -249 is still inside the range, whose minimum is 150 - 400 = -250, so no clamping happens.
    EXPECT_EQ(ed.m_nScroll, -249);
    ed.Redraw();
    gf::testing::RunUntilIdle();
    EXPECT_LE(ed.m_rcRow[9].bottom, 150) << "the row is in view";
    // A row above the view leaves the scroll unchanged at -249.
    ed.SetCurrentRow(0); // above the view: this call only scrolls down the page
    ed.EnsureCurrentRowVisible();
    EXPECT_EQ(ed.m_nScroll, -249);
    ed.DestroyWindow();
    parent.DestroyWindow();
}

TEST_F(MultiControlDraw, EditRowCaptionUnlessSpecialTen)
{
    // Counts dark pixels left of where the edit box would start with a caption, in columns 1..54
    // of the text rows.
    const auto inkLeftOfBox = [&](double special)
    {
        Rows({{TYPE_EDIT, 0, 0, 1, special, u"", 0}});
        const gf::Pixels px = Paint();
        int n = 0;
        for (int y = 2; y < 17; ++y)
            for (int x = 1; x < 55; ++x)
                n += GetRValue(px.At(x, y)) < 0x60 ? 1 : 0;
        return n;
    };
    EXPECT_GT(inkLeftOfBox(0), 10) << "the word Label";
    EXPECT_EQ(inkLeftOfBox(10), 0) << "the box starts at 0";
}

// The tracks of every slider look, drawn without text, against a stored picture.
TEST_F(MultiControlDraw, SliderTracksMatchTheirGoldenImage)
{
    struct
    {
        double value, min, max;
        BOOL enabled;
        int style, phase;
    } const tracks[] = {
        {0.3, 0, 1, TRUE, 0, 0},  {0.3, 0, 1, TRUE, 1, 0},       {0.3, 0, 1, TRUE, 2, 0},
        {0.3, 0, 1, TRUE, 3, 0},  {0.3, 0, 1, TRUE, 4, 0},       {0.3, 0, 1, TRUE, 0, 3},
        {0.3, 0, 1, TRUE, 3, -7}, {90, -180, 180, TRUE, 4, 0},   {-30, -100, 100, TRUE, 0, 0},
        {0.3, 0, 1, FALSE, 0, 0}, {-30, -100, 100, FALSE, 4, 0},
    };
    // Eleven tracks, one every 24 px, each 156 wide, starting 2 px in and 6 px down on a 160 x 264
    // surface.
    constexpr int w = 160, pitch = 24;
    const int h = pitch * static_cast<int>(std::size(tracks));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, w, h);
    CBitmap* old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, w, h, kMcBack);
    for (int i = 0; i < static_cast<int>(std::size(tracks)); ++i)
    {
        const auto& t = tracks[i];
        // Style and phase go to DrawSliderTrack directly, so phases 3 and -7 roll the grooves as a
        // drag would, without any row or drag state.
        ed.DrawSliderTrack(&dc, 2, pitch * i + 6, w - 4, t.value, t.min, t.max, t.enabled, t.style, t.phase);
    }
    const gf::Pixels px = gf::ReadPixels(dc.m_hDC);
    dc.SelectObject(old);

    // The picture is compared with the stored image slider-tracks.ppm under the test data folder.
    gf::testing::ExpectMatchesGolden(
        px, std::filesystem::path(GF_TEST_DATA) / "multicontrol" / "slider-tracks.ppm", "SliderTracks");
}
