// Halftone and Screen Mask: identity, rows, a run in a flow and their records, and
// what each computes.
#include "FilterTestImages.h"
#include "ObjectHarness.h"
#include "PrintCString.h"
#include "objects/adjust/stylise/GraphHalftone.h"
#include "objects/adjust/stylise/GraphLinescreen.h"
#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

using namespace objtest;
using namespace filtertest;

namespace
{
// Each entry pairs a node type with a check that the object made for it has the expected class.
// CheckObjects runs the shared harness over both entries.
const ObjectEntry kHalftoneObjects[] = {
    {.type = NODE_HALFTONE, .isClass = IsA<CGraphHalftone>},
    {.type = NODE_LINESCREEN, .isClass = IsA<CGraphLinescreen>},
};

TEST(HalftoneObjects, PassTheHarness)
{
    CheckObjects(kHalftoneObjects);
}

TEST(HalftoneObject, WhiteGivesWhiteAndInvertGivesBlack)
{
    CQuickBitmap white;
    // An all-white 23 x 17 image whose alpha is 40 rather than opaque, so the test can tell that
    // alpha is copied through unchanged.
    Fill(white, 23, 17, 255, 255, 255, 40);
    auto halftone = Make<CGraphHalftone>(NODE_HALFTONE);
    // All four mono and invert combinations must give uniform 255 in each colour channel, or
    // uniform 0 when inverted.
    for (int mono : {0, 1})
        for (int invert : {0, 1})
        {
            SCOPED_TRACE(testing::Message() << "mono " << mono << " invert " << invert);
            // The parameters are set again on every pass. The dot size does not matter for pure
            // white.
            halftone->SetParamValue(CGraphHalftone::kRowDotSize, 7);
            halftone->SetParamValue(CGraphHalftone::kRowMono, mono);
            halftone->SetParamValue(CGraphHalftone::kRowInvert, invert);
            ASSERT_EQ(halftone->Process(&white), 1);
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(Channel(halftone->m_bmpOutput, c), std::vector<BYTE>(23 * 17, invert ? 0 : 255));
            EXPECT_EQ(Channel(halftone->m_bmpOutput, 3), Channel(white, 3));
        }
}

TEST(HalftoneObject, DarkImagesGiveDarkDotsPerChannel)
{
    // Red dark, green and blue white: only the red grid draws dots.
    CQuickBitmap image;
    // Fill takes blue, green, red and alpha in that order. Channel 2 (red) is therefore 20 and the
    // other two channels are 255.
    Fill(image, 40, 30, 255, 255, 20, 255);
    auto halftone = Make<CGraphHalftone>(NODE_HALFTONE);
    halftone->SetParamValue(CGraphHalftone::kRowDotSize, 4);
    ASSERT_EQ(halftone->Process(&image), 1);
    EXPECT_EQ(Channel(halftone->m_bmpOutput, 0), std::vector<BYTE>(1200, 255));
    EXPECT_EQ(Channel(halftone->m_bmpOutput, 1), std::vector<BYTE>(1200, 255));
    // A mean red below 60 out of 255 shows that the dots for a value of 20 are large enough to
    // cover most of the image.
    long sum = 0;
    for (BYTE v : Channel(halftone->m_bmpOutput, 2))
        sum += v;
    EXPECT_LT(sum / 1200, 60) << "large overlapping dots";

    // Monochromatic writes one grey grid into all three channels; invert mirrors it.
    halftone->SetParamValue(CGraphHalftone::kRowMono, 1);
    ASSERT_EQ(halftone->Process(&image), 1);
    // In mono mode, channels 1 and 2 must match channel 0 byte for byte.
    const std::vector<BYTE> grey = Channel(halftone->m_bmpOutput, 0);
    EXPECT_EQ(Channel(halftone->m_bmpOutput, 1), grey);
    EXPECT_EQ(Channel(halftone->m_bmpOutput, 2), grey);
    halftone->SetParamValue(CGraphHalftone::kRowInvert, 1);
    ASSERT_EQ(halftone->Process(&image), 1);
    // Inverting the mono result gives 255 minus each grey value.
    for (size_t i = 0; i < grey.size(); ++i)
        ASSERT_EQ(Channel(halftone->m_bmpOutput, 0)[i], 255 - grey[i]);
}

TEST(HalftoneObject, DotSizeFollowsTheZoomOnlyWhenAsked)
{
    CQuickBitmap image;
    Noise(image, 30, 22, 101);
    auto halftone = Make<CGraphHalftone>(NODE_HALFTONE);
    halftone->SetParamValue(CGraphHalftone::kRowDotSize, 10);
    halftone->SetParamValue(CGraphHalftone::kRowAngle, 20);
    ASSERT_EQ(halftone->Process(&image), 1);
    const std::vector<BYTE> dot10 = Pixels(halftone->m_bmpOutput);
    // At scale 0.5, dot size 20 differs from dot size 10 at scale 1 while kRowScaleWithZoom is
    // off. Once it is on, 20 × 0.5 = 10, and the output matches dot10 exactly.
    SetScale(*halftone, 0.5);
    halftone->SetParamValue(CGraphHalftone::kRowDotSize, 20);
    ASSERT_EQ(halftone->Process(&image), 1);
    EXPECT_NE(Pixels(halftone->m_bmpOutput), dot10);
    halftone->SetParamValue(CGraphHalftone::kRowScaleWithZoom, 1);
    ASSERT_EQ(halftone->Process(&image), 1);
    EXPECT_EQ(Pixels(halftone->m_bmpOutput), dot10);
    // ResetParams restores the dot size to 36.875 but leaves the angle at 20.
    halftone->ResetParams();
    EXPECT_EQ(halftone->GetParamValue(CGraphHalftone::kRowDotSize), 36.875);
    EXPECT_EQ(halftone->GetParamValue(CGraphHalftone::kRowAngle), 20);
}

TEST(ScreenMaskObject, HardThresholdAgainstTheTiledBlueOfTheScreen)
{
    CQuickBitmap image;
    Noise(image, 13, 9, 102);
    CQuickBitmap screen;
    Noise(screen, 5, 4, 103);
    auto mask = Make<CGraphLinescreen>(NODE_LINESCREEN);
    mask->SetParamValue(CGraphLinescreen::kRowSoftness, 0);
    ASSERT_EQ(mask->ProcessTwo(&image, &screen), 1);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x)
        {
            // The screen tiles, so image pixel (7, 5) reads screen pixel (2, 1).
            const int o = At(screen, x % 5, y % 4)[0];
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(At(mask->m_bmpOutput, x, y)[c], o < At(image, x, y)[c] ? 255 : 0) << x << "," << y;
            ASSERT_EQ(At(mask->m_bmpOutput, x, y)[3], At(image, x, y)[3]);
        }
    // The screen's green, red and alpha do not count.
    const std::vector<BYTE> hard = Pixels(mask->m_bmpOutput);
    // XOR-ing the screen's channels 1 to 3 changes every one of those bytes. The hard result must
    // stay the same.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            for (int c = 1; c < 4; ++c)
                At(screen, x, y)[c] ^= 0x5A;
    ASSERT_EQ(mask->ProcessTwo(&image, &screen), 1);
    EXPECT_EQ(Pixels(mask->m_bmpOutput), hard);
    // A screen larger than the image is read from its first row and column.
    CQuickBitmap big;
    Fill(big, 30, 20, 0, 0, 0, 0);
    // Repeating the small screen's channel 0 every 5 columns and 4 rows of a 30 x 20 bitmap makes
    // big hold, at each pixel the 13 x 9 image reads, the same value the small screen gives by
    // wrapping.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            for (int yy = y; yy < 20; yy += 4)
                for (int xx = x; xx < 30; xx += 5)
                    At(big, xx, yy)[0] = At(screen, x, y)[0];
    ASSERT_EQ(mask->ProcessTwo(&image, &big), 1);
    EXPECT_EQ(Pixels(mask->m_bmpOutput), hard);
}

TEST(ScreenMaskObject, SoftEdgeAndMonochromatic)
{
    CQuickBitmap image;
    Fill(image, 4, 3, 100, 130, 200, 9);
    CQuickBitmap screen;
    Fill(screen, 1, 1, 120, 0, 0, 0);
    auto mask = Make<CGraphLinescreen>(NODE_LINESCREEN);
    mask->SetParamValue(CGraphLinescreen::kRowSoftness, 0.2); // h = 51
    ASSERT_EQ(mask->ProcessTwo(&image, &screen), 1);
    // Expected smoothstep: the band runs from c − h to c + h. Below the band gives 255, at or
    // above it gives 0, and between gives 255 × (1 − smoothstep(t)). For c = 100 and o = 120: lo =
    // 49, hi = 151, t ≈ 0.696 and smoothstep ≈ 0.779, giving 56.
    auto soft = [](int c, int o)
    {
        const float h = float(0.2 * 255), lo = c - h, hi = c + h;
        if (o < lo)
            return 255;
        if (o >= hi)
            return 0;
        const float t = (o - lo) / (hi - lo);
        return int((1 - (3 - 2 * t) * t * t) * 255);
    };
    EXPECT_EQ(At(mask->m_bmpOutput, 2, 1)[0], soft(100, 120));
    EXPECT_EQ(At(mask->m_bmpOutput, 2, 1)[1], soft(130, 120));
    EXPECT_EQ(At(mask->m_bmpOutput, 2, 1)[2], soft(200, 120));
    // Mono uses the integer mean (100 + 130 + 200) / 3 = 143 for all three colour channels. The 1
    // x 1 screen gives 120 everywhere.
    mask->SetParamValue(CGraphLinescreen::kRowMono, 1);
    ASSERT_EQ(mask->ProcessTwo(&image, &screen), 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(At(mask->m_bmpOutput, 3, 2)[c], soft((100 + 130 + 200) / 3, 120));
}

TEST(ScreenMaskObject, DrawsItsOwnTwoInputFace)
{
    auto mask = Make<CGraphLinescreen>(NODE_LINESCREEN);
    mask->m_nX = 20;
    mask->m_nY = 30;
    mask->m_nID = 9;
    // Selection -1 matches no node, while 9 equals m_nID. The selected box is expected in
    // LightenColor of the plain fill.
    for (int selected : {-1, 9})
    {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap bitmap;
        bitmap.CreateCompatibleBitmap(&dc, 200, 200);
        CBitmap* old = dc.SelectObject(&bitmap);
        dc.FillSolidRect(CRect(0, 0, 200, 200), 0xFFFFFF);
        mask->Draw(&dc, 0, 0, selected, 1.0f);
        const COLORREF fill = selected == 9 ? CGraphNode::LightenColor(0x483D38) : 0x483D38;
        EXPECT_EQ(dc.GetPixel(95, 40), fill) << "the box above the line";
        EXPECT_EQ(dc.GetPixel(95, 55), 0x000000) << "the line at half height";
        EXPECT_EQ(dc.GetPixel(95, 70), fill) << "the box below the line";
        dc.SelectObject(old);
    }
    // Checks the name the object carries after Draw.
    EXPECT_EQ(mask->m_strName, u"Screen Mask");
}
} // namespace
