// Harmonics and Harmonic Blend: identity, rows, runs, records, the level shift of
// previews and the band-by-band mixing.
#include "FilterTestImages.h"
#include "ObjectHarness.h"
#include "PrintCString.h"
#include "imaging/LaplacePyramid.h"
#include "objects/adjust/filters/GraphHarmonicSharp.h"
#include "objects/compose/compositing/GraphPyramidBlend.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace objtest;
using namespace filtertest;

namespace
{

TEST(HarmonicObjects, PassTheHarness)
{
    const ObjectEntry entries[] = {
        {.type = NODE_HARMONICSHARP, .isClass = IsA<CGraphHarmonicSharp>},
        {.type = NODE_PYRAMIDBLEND, .isClass = IsA<CGraphPyramidBlend>},
    };
    // Runs the shared object harness over both harmonic node types.
    CheckObjects(entries);
}

TEST(HarmonicObjects, LevelShiftFollowsThePreviewScale)
{
    // The table matches the ceiling of log2(1 / z) for scales from 1/512 up to 1. For example, 0.3
    // gives log2 3.33 ≈ 1.74, so 2, and 0.126 gives 2.99, so 3. Scales of 1 or more, 1/513 and 0
    // all expect 0.
    const struct
    {
        double z;
        int shift;
    } cases[] = {{1, 0},   {2, 0},     {0.5, 1},       {0.25, 2},      {0.3, 2}, {0.75, 1},
                 {0.1, 4}, {0.126, 3}, {1.0 / 512, 9}, {1.0 / 513, 0}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(HarmonicLevelShift(c.z), c.shift) << "z " << c.z;
}

TEST(HarmonicsObject, GainsRunFromZeroThroughOneToThree)
{
    // The table is linear on each side of zero: 1 + v / 100 below (−50 gives 0.5) and 1 + v / 50
    // above (50 gives 2).
    const double cases[][2] = {{-100, 0}, {-50, 0.5}, {0, 1}, {50, 2}, {100, 3}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(HarmonicGain(c[0]), c[1]) << c[0];
}

TEST(HarmonicObjects, SizeInfoGreysTheRowsAPreviewCannotShow)
{
    auto harmonics = Make<CGraphHarmonicSharp>(NODE_HARMONICSHARP);
    auto blend = Make<CGraphPyramidBlend>(NODE_PYRAMIDBLEND);
    for (CGraphNode* node :
         {static_cast<CGraphNode*>(harmonics.get()), static_cast<CGraphNode*>(blend.get())})
    {
        // The arguments are the full size, the preview size, the region (left, top, right, bottom)
        // and the scale. At 0.25 the shift is 2, so rows 0 and 1 are greyed and rows 2 to 7 stay
        // enabled.
        EXPECT_EQ(node->OnSizeInfo(1000, 800, 250, 200, 0, 0, 1, 1, 0.25), 1);
        for (int j = 0; j < 8; ++j)
            EXPECT_EQ(node->m_Params.IsEnabled(j) != 0, j >= 2) << "row " << j;
        // A zero preview width returns 0 and leaves the states from the previous call untouched,
        // so row 0 stays disabled.
        EXPECT_EQ(node->OnSizeInfo(1000, 800, 0, 200, 0, 0, 1, 1, 1), 0);
        EXPECT_EQ(node->m_Params.IsEnabled(CGraphHarmonicSharp::kRowHarmonic1), 0)
            << "a broadcast without a size changes nothing";
        // Scale 1.5 gives shift 0, so all eight rows are enabled again.
        EXPECT_EQ(node->OnSizeInfo(1000, 800, 1000, 800, 0, 0, 1, 1, 1.5), 1);
        for (int j = 0; j < 8; ++j)
            EXPECT_NE(node->m_Params.IsEnabled(j), 0) << "row " << j;
        // Even the coarsest shift leaves row 7.
        EXPECT_EQ(node->OnSizeInfo(1000, 800, 4, 3, 0, 0, 1, 1, 0.004), 1);
        // At 0.004 the ceiling rule would give 8. The test expects only the first seven rows to be
        // greyed and the last one to stay enabled.
        EXPECT_EQ(node->m_Params.IsEnabled(CGraphHarmonicSharp::kRowHarmonic7), 0);
        EXPECT_NE(node->m_Params.IsEnabled(CGraphHarmonicSharp::kRowHarmonic8), 0);
    }
    // The object keeps the last broadcast's scale and full width in m_Size.
    EXPECT_EQ(harmonics->m_Size.m_dScale, 0.004);
    EXPECT_EQ(harmonics->m_Size.m_nFullWidth, 1000);
}

// A detailed image: noise over a ramp.
void Detailed(CQuickBitmap& image, int w, int h, uint32_t seed)
{
    // The noise is quartered, then a ramp of 2 per column and an offset of 20 per channel are
    // added, wrapping at 256. Alpha rises from 100 across the row, so the input is not opaque.
    Noise(image, w, h, seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            BYTE* p = At(image, x, y);
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<BYTE>(p[c] / 4 + x * 2 + c * 20);
            p[3] = static_cast<BYTE>(100 + x);
        }
}

// The pyramid result of an image with every level's samples multiplied by gain[l].
std::vector<BYTE> PyramidWithGains(const CQuickBitmap& image, const std::vector<double>& gains)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    CLaplacePyramid p;
    p.Build(image.GetBits(), w, h, 9);
    // The loop stops before the last level, so the coarsest residual is never scaled. Levels past
    // the end of gains keep gain 1. Each level holds three shorts per sample, and the int cast
    // truncates the products toward zero.
    for (int l = 0; l + 1 < p.GetLevelCount() && l < static_cast<int>(gains.size()); ++l)
    {
        short* d = p.GetLevelData(l);
        const CSize s = p.GetLevelSize(l);
        for (long long i = 0; i < 3LL * s.cx * s.cy; ++i)
            d[i] = static_cast<short>(static_cast<int>(d[i] * gains[l]));
    }
    p.Collapse();
    std::vector<BYTE> out(static_cast<size_t>(w) * h * 4);
    p.GetResult(out.data(), w, h);
    return out;
}

TEST(HarmonicsObject, NeutralRowsReproduceTheColoursWithOpaqueAlpha)
{
    CQuickBitmap input;
    Detailed(input, 45, 31, 3);
    auto harmonics = Make<CGraphHarmonicSharp>(NODE_HARMONICSHARP);
    // All rows default to 0, which is gain 1. The colours come back within 1, and alpha becomes
    // 255 even though Detailed's alpha is not.
    ASSERT_EQ(harmonics->Process(&input), 1);
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 45; ++x)
        {
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(At(harmonics->m_bmpOutput, x, y)[c], At(input, x, y)[c], 1) << x << "," << y;
            EXPECT_EQ(At(harmonics->m_bmpOutput, x, y)[3], 255);
        }
}

TEST(HarmonicsObject, RowsActOnTheLevelsShiftedByThePreviewScale)
{
    CQuickBitmap input;
    Detailed(input, 40, 36, 9);
    auto harmonics = Make<CGraphHarmonicSharp>(NODE_HARMONICSHARP);
    harmonics->SetParamValue(CGraphHarmonicSharp::kRowHarmonic1, -100); // gain 0
    harmonics->SetParamValue(CGraphHarmonicSharp::kRowHarmonic2, 50);   // gain 2
    harmonics->SetParamValue(CGraphHarmonicSharp::kRowHarmonic3, 25);   // gain 1.5
    struct Case
    {
        double z;
        std::vector<double> gains;
    } cases[] = {{1, {0, 2, 1.5}}, {0.5, {2, 1.5}}, {0.25, {1.5}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.z);
        SetScale(*harmonics, c.z);
        ASSERT_EQ(harmonics->Process(&input), 1);
        EXPECT_EQ(Pixels(harmonics->m_bmpOutput), PyramidWithGains(input, c.gains));
    }
    // The coarsest level is never scaled: a tiny image has only it and one more.
    CQuickBitmap tiny;
    Detailed(tiny, 3, 3, 4);
    SetScale(*harmonics, 1);
    // Every row at 100 means gain 3. The 3 x 3 pyramid has a single level above its residual, so
    // only one gain applies.
    for (int j = 0; j < 8; ++j)
        harmonics->SetParamValue(j, 100);
    ASSERT_EQ(harmonics->Process(&tiny), 1);
    EXPECT_EQ(Pixels(harmonics->m_bmpOutput), PyramidWithGains(tiny, {3}));
}

TEST(HarmonicsObject, ResetAllButtonAndTitles)
{
    auto harmonics = Make<CGraphHarmonicSharp>(NODE_HARMONICSHARP);
    for (int j = 0; j < 8; ++j)
        harmonics->SetParamValue(j, 10 * j + 5);
    // This button returns 1 but changes no value: row 3 still holds 10 × 3 + 5 = 35.
    EXPECT_EQ(harmonics->OnButton(CGraphHarmonicSharp::kRowYouHaveToZoom, 1), 1);
    EXPECT_EQ(harmonics->GetParamValue(CGraphHarmonicSharp::kRowHarmonic4), 35);
    // Reset All sets all eight rows back to 0.
    EXPECT_EQ(harmonics->OnButton(CGraphHarmonicSharp::kRowResetAll, 1), 1);
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(harmonics->GetParamValue(j), 0);
    DrawOnCanvas(*harmonics);
    EXPECT_EQ(harmonics->m_strName, CString(u"Adjust Harmonics"));
}

// Returns the largest byte difference over the colour channels, and over alpha when asked. It
// reads b at a's size, so b must be at least that large.
int MaxDifference(const CQuickBitmap& a, const CQuickBitmap& b, bool alphaToo)
{
    int worst = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            for (int c = 0; c < (alphaToo ? 4 : 3); ++c)
                worst = std::max(worst, std::abs(At(a, x, y)[c] - At(b, x, y)[c]));
    return worst;
}

TEST(HarmonicBlendObject, PresetsAGiveInputOneAndBInputTwo)
{
    CQuickBitmap one, two;
    Detailed(one, 41, 29, 1);
    Detailed(two, 41, 29, 2);
    // Input one is made opaque so that its alpha can be compared too. opaqueTwo is input two with
    // alpha 255, because the B preset's output is expected to be opaque.
    for (int y = 0; y < 29; ++y)
        for (int x = 0; x < 41; ++x)
            At(one, x, y)[3] = 255;
    auto blend = Make<CGraphPyramidBlend>(NODE_PYRAMIDBLEND);
    CQuickBitmap opaqueTwo;
    opaqueTwo.CopyFrom(&two);
    for (int y = 0; y < 29; ++y)
        for (int x = 0; x < 41; ++x)
            At(opaqueTwo, x, y)[3] = 255;

    // Preset 1 ("A") must reproduce input one within 1, alpha included.
    EXPECT_EQ(blend->OnButton(CGraphPyramidBlend::kRowPresets, 1), 1); // "A"
    ASSERT_EQ(blend->ProcessTwo(&one, &two), 1);
    EXPECT_LE(MaxDifference(blend->m_bmpOutput, one, true), 1);

    EXPECT_EQ(blend->OnButton(CGraphPyramidBlend::kRowPresets, 2), 1); // "B"
    ASSERT_EQ(blend->ProcessTwo(&one, &two), 1);
    EXPECT_LE(MaxDifference(blend->m_bmpOutput, opaqueTwo, true), 1);

    // Half and half lies between them.
    EXPECT_EQ(blend->OnButton(CGraphPyramidBlend::kRowReset, 1), 1);
    ASSERT_EQ(blend->ProcessTwo(&one, &two), 1);
    // Half and half must differ by more than 3 from each input.
    EXPECT_GT(MaxDifference(blend->m_bmpOutput, one, false), 3);
    EXPECT_GT(MaxDifference(blend->m_bmpOutput, opaqueTwo, false), 3);

    EXPECT_EQ(blend->OnButton(CGraphPyramidBlend::kRowPresets, 3), 1); // "Grad"
    // Grad sets rows 0 to 7 to this ramp.
    const double grad[] = {0, 12, 25, 40, 60, 75, 88, 100};
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(blend->GetParamValue(j), grad[j]);
    // Both buttons return 1, yet row 2 still holds Grad's 12 afterwards.
    EXPECT_EQ(blend->OnButton(CGraphPyramidBlend::kRowPresets, 4), 1);
    EXPECT_EQ(blend->OnButton(CGraphPyramidBlend::kRowHarmonic4, 1), 1);
    EXPECT_EQ(blend->GetParamValue(CGraphPyramidBlend::kRowHarmonic2), 12);
}

TEST(HarmonicBlendObject, TransparencyOfInputOneFollowsTheMaskPyramid)
{
    CQuickBitmap one, two, opaqueTwo;
    Detailed(one, 36, 24, 5);
    Detailed(two, 36, 24, 6);
    opaqueTwo.CopyFrom(&two);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 36; ++x)
        {
            // Input one is fully transparent. Under both preset A and preset Grad, the output must
            // equal opaqueTwo exactly, with nothing taken from input one.
            At(one, x, y)[3] = 0;
            At(opaqueTwo, x, y)[3] = 255;
        }
    auto blend = Make<CGraphPyramidBlend>(NODE_PYRAMIDBLEND);
    for (int preset : {1, 3})
    {
        blend->OnButton(CGraphPyramidBlend::kRowPresets, preset);
        ASSERT_EQ(blend->ProcessTwo(&one, &two), 1);
        EXPECT_EQ(MaxDifference(blend->m_bmpOutput, opaqueTwo, true), 0) << "preset " << preset;
    }

    // All opaque takes the plain path; one pixel of alpha 254 the mask path.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 36; ++x)
            At(one, x, y)[3] = 255;
    blend->OnButton(CGraphPyramidBlend::kRowPresets, 1); // "A": the plain path gives input #1
    ASSERT_EQ(blend->ProcessTwo(&one, &two), 1);
    const std::vector<BYTE> plain = Pixels(blend->m_bmpOutput);
    At(one, 17, 11)[3] = 254;
    ASSERT_EQ(blend->ProcessTwo(&one, &two), 1);
    // The mask path mixes every level by the mask (almost 1 everywhere) with
    // weight 0 and so still gives input #1 nearly (a little of input #2 where the
    // mask is 254), but by other arithmetic.
    EXPECT_NE(Pixels(blend->m_bmpOutput), plain);
    // Colour stays within 4 of input one.
    EXPECT_LE(MaxDifference(blend->m_bmpOutput, one, false), 4);
}

TEST(HarmonicBlendObject, PreviewScaleSkipsTheFinestHarmonic)
{
    CQuickBitmap one, two;
    Detailed(one, 40, 32, 7);
    Detailed(two, 40, 32, 8);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 40; ++x)
            At(one, x, y)[3] = 255;
    auto blend = Make<CGraphPyramidBlend>(NODE_PYRAMIDBLEND);
    blend->OnButton(CGraphPyramidBlend::kRowPresets, 1);
    // At scale 0.5 the shift is 1. Row 1 has no level in this preview, so setting it changes
    // nothing, while row 2 maps to the finest level present.
    SetScale(*blend, 0.5);
    ASSERT_EQ(blend->ProcessTwo(&one, &two), 1);
    const std::vector<BYTE> allA = Pixels(blend->m_bmpOutput);
    blend->SetParamValue(CGraphPyramidBlend::kRowHarmonic1, 100); // harmonic 0 does not exist in this preview
    ASSERT_EQ(blend->ProcessTwo(&one, &two), 1);
    EXPECT_EQ(Pixels(blend->m_bmpOutput), allA);
    blend->SetParamValue(CGraphPyramidBlend::kRowHarmonic2, 100); // the preview's finest level
    ASSERT_EQ(blend->ProcessTwo(&one, &two), 1);
    EXPECT_NE(Pixels(blend->m_bmpOutput), allA);
    DrawOnCanvas(*blend);
    // Checks the name the blend carries after drawing.
    EXPECT_EQ(blend->m_strName, CString(u"Harmonic Blend"));
}
} // namespace
