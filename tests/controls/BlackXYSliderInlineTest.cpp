/*
 * Checks the two-axis pad control through its own fields and pixels: at most ten markers are kept,
 * values are held inside the axis range, the shaded sphere moves its highlight with the value, and
 * a drawing area of twelve pixels or less on either side makes no picture. Marker colours mix by
 * distance, and the flat pad draws a cross-hair and a knob. PadBrightness and BrightestCentre read
 * the pad's own pixel buffer after SetBitmapSize and SetValue. PadCanvas gives Render a white
 * memory DC whose pixels are then read back.
 */
#include "platform/gdi/Testing.h"
#include "ui/controls/BlackXYSliderInline.h"

#include <gtest/gtest.h>

namespace
{
// B, G, R of the rendered picture, rows counted from the top.
int PadBrightness(const CBlackXYSliderInline& pad, int x, int yFromTop)
{
    // Rows are stored bottom-up with four bytes per pixel, so a row counted from the top is
    // mirrored: with h 100, yFromTop 0 reads stored row 99.
    const int w = pad.m_bmiHeader.biWidth;
    const int h = pad.m_bmiHeader.biHeight;
    const BYTE* p = pad.m_pPixels + (static_cast<size_t>(h - 1 - yFromTop) * w + x) * 4;
    return p[0] + p[1] + p[2];
}

// The centre of the brightest pixels.
void BrightestCentre(const CBlackXYSliderInline& pad, double* cx, double* cy)
{
    const int w = pad.m_bmiHeader.biWidth;
    const int h = pad.m_bmiHeader.biHeight;
    // Starting below any possible brightness makes the first pixel always reset the sums.
    int best = -1;
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int b = PadBrightness(pad, x, y);
            // A new maximum throws away the sums gathered so far, and ties add to them, so the
            // result is the mean position of every pixel sharing the top brightness.
            if (b > best)
            {
                best = b;
                sx = sy = 0;
                n = 0;
            }
            if (b == best)
            {
                sx += x;
                sy += y;
                ++n;
            }
        }
    *cx = sx / n;
    *cy = sy / n;
}

// The destructor puts back the DC's previous object, so the test bitmap is no longer selected when
// its own destructor runs after the body.
struct PadCanvas
{
    PadCanvas(int w, int h)
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.Attach(CreateCompatibleBitmap(dc.m_hDC, w, h));
        old = dc.SelectObject(static_cast<HGDIOBJ>(bitmap.m_hObject));
        dc.FillSolidRect(0, 0, w, h, RGB(255, 255, 255));
    }
    ~PadCanvas() { dc.SelectObject(old); }
    CDC dc;
    CBitmap bitmap;
    HGDIOBJ old;
};

// Eleven calls add markers 0 to 10. Slot 9 still holding the tenth call's x 9 and colour RGB(9, 0,
// 0) shows the eleventh was dropped rather than written over the last slot.
TEST(BlackXYSliderInline, AnEleventhMarkerIsIgnored)
{
    CBlackXYSliderInline pad;
    for (int i = 0; i < 11; ++i)
        pad.AddMarker(i, 2 * i, RGB(i, 0, 0));
    EXPECT_EQ(pad.m_nMarkers, 10);
    EXPECT_EQ(pad.m_Markers[9].x, 9);
    EXPECT_EQ(pad.m_Markers[9].colour, RGB(9, 0, 0));
}

TEST(BlackXYSliderInline, ValuesBeyondTheRangeAreHeldAtItsEnds)
{
    struct Case
    {
        int minimum, maximum, x, y, wantX, wantY;
    };
    // First case: 300 is above 255 and −5 is below 0. Second: 5 rises to the minimum 10 and 99
    // falls to the maximum 20. Third: both values lie inside and stay.
    const Case cases[] = {
        {0, 255, 300, -5, 255, 0},
        {10, 20, 5, 99, 10, 20},
        {10, 20, 15, 11, 15, 11},
    };
    for (const Case& c : cases)
    {
        CBlackXYSliderInline pad;
        pad.m_nMinX = pad.m_nMinY = c.minimum;
        pad.m_nMaxX = pad.m_nMaxY = c.maximum;
        pad.SetBitmapSize(40, 40);
        pad.SetValue(c.x, c.y);
        EXPECT_EQ(pad.m_nX, c.wantX);
        EXPECT_EQ(pad.m_nY, c.wantY);
    }
}

TEST(BlackXYSliderInline, TheMiddleValueLightsTheSphereStraightAhead)
{
    CBlackXYSliderInline pad;
    // With the maximum at 254, 127 is exactly half the range. The 112-pixel size gives a 100-pixel
    // picture, twelve less, the same margin that turns 13 into 1 below.
    pad.m_nMaxX = pad.m_nMaxY = 254;
    pad.SetBitmapSize(112, 112);
    pad.SetValue(127, 127);
    ASSERT_NE(pad.m_pPixels, nullptr);
    ASSERT_EQ(pad.m_bmiHeader.biWidth, 100);
    double cx, cy;
    BrightestCentre(pad, &cx, &cy);
    EXPECT_NEAR(cx, 50, 1.5);
    EXPECT_NEAR(cy, 50, 1.5);
    // The centre pixel must be brighter than one 20 pixels to its left on the same row.
    EXPECT_GT(PadBrightness(pad, 50, 50), PadBrightness(pad, 30, 50));
    // The value grows rightwards and downwards, as the flat pad shows it: light
    // from the right moves the highlight right, from the bottom down.
    pad.SetValue(254, 127);
    BrightestCentre(pad, &cx, &cy);
    // 58 is eight pixels past the centre found for the middle value.
    EXPECT_GT(cx, 58);
    pad.SetValue(127, 254);
    BrightestCentre(pad, &cx, &cy);
    EXPECT_GT(cy, 58);
}

TEST(BlackXYSliderInline, TwelvePixelsOrLessDrawNoPicture)
{
    for (SIZE size : {SIZE{12, 40}, SIZE{40, 12}, SIZE{5, 5}})
    {
        CBlackXYSliderInline pad;
        PadCanvas canvas(60, 60);
        pad.Render(&canvas.dc, RECT{0, 0, size.cx, size.cy});
        EXPECT_EQ(pad.m_pPixels, nullptr);
        const gf::Pixels px = gf::ReadPixels(canvas.dc.m_hDC);
        // The outer ring of the rectangle is skipped; every pixel inside it must be the pad's
        // background colour even though no picture was made.
        for (int y = 1; y < size.cy - 1; ++y)
            for (int x = 1; x < size.cx - 1; ++x)
                ASSERT_EQ(px.At(x, y), RGB(132, 137, 150)) << x << " " << y;
    }
    CBlackXYSliderInline pad;
    pad.SetBitmapSize(13, 13);
    pad.SetValue(0, 0);
    ASSERT_NE(pad.m_pPixels, nullptr) << "one pixel is a picture";
    EXPECT_EQ(pad.m_bmiHeader.biWidth, 1);
}

TEST(BlackXYSliderInline, MarkerColoursMixByDistance)
{
    CBlackXYSliderInline pad;
    // Marker (0, 255) is at distance 0 and adds 255 × 284 / 539 = 134 to red; the blue marker at
    // distance 255 adds 255 × 29 / 539 = 13 to blue; the green one at 284 adds nothing.
    EXPECT_EQ(pad.MarkerColour(10, 10), RGB(16, 17, 20)) << "the base colour without markers";
    pad.AddMarker(0, 255, RGB(255, 0, 0));
    pad.AddMarker(255, 255, RGB(0, 0, 255));
    pad.AddMarker(127, 0, RGB(0, 255, 0));
    // Distances 0, 255 and 284: base + 255 × (284 − d) / 539 per marker.
    EXPECT_EQ(pad.MarkerColour(0, 255), RGB(16 + 134, 17, 20 + 13));
    // PositionColour takes no markers: the position itself picks the colour, and out-of-range
    // coordinates are first held to 255.
    EXPECT_EQ(CBlackXYSliderInline::PositionColour(0, 255), RGB(255, 0, 0));
    EXPECT_EQ(CBlackXYSliderInline::PositionColour(127, 0), RGB(0, 255, 0));
    EXPECT_EQ(CBlackXYSliderInline::PositionColour(300, 300), RGB(0, 0, 255)) << "held to 0..255";
}

TEST(BlackXYSliderInline, TheFlatPadDrawsACrossHairAndAKnobAtTheValue)
{
    CBlackXYSliderInline pad;
    pad.m_bSphere = 0;
    pad.m_bCrossHair = 1;
    PadCanvas canvas(120, 60);
    pad.SetValue(51, 204);
    pad.Render(&canvas.dc, RECT{10, 5, 110, 55});
    const gf::Pixels px = gf::ReadPixels(canvas.dc.m_hDC);
    // Area (13, 8)-(107, 52): x 51 / 255 × 94 + 13 = 31, y 204 / 255 × 44 + 8 = 43.
    EXPECT_EQ(px.At(31, 43), RGB(214, 112, 112));
    // Four pixels up and left of the knob centre (31, 43) lies the knob's black frame.
    EXPECT_EQ(px.At(27, 39), RGB(0, 0, 0)) << "the knob's frame";
    EXPECT_EQ(px.At(31, 12), RGB(136, 35, 35)) << "the vertical line";
    EXPECT_EQ(px.At(90, 43), RGB(136, 35, 35)) << "the horizontal line";
    // The rectangle's corner is the black frame, and the band just inside it, before the
    // three-pixel inset, shows the background colour.
    EXPECT_EQ(px.At(10, 5), RGB(0, 0, 0)) << "the frame";
    EXPECT_EQ(px.At(12, 7), RGB(132, 137, 150));
}
} // namespace
