// Local Contrast, Dramatic Tone and Tone Mapper: identity, rows, runs in a flow,
// records, and what each computes.
#include "FilterTestImages.h"
#include "ObjectHarness.h"
#include "imaging/Histogram.h"
#include "imaging/LocalContrast.h"
#include "imaging/PlanarBitmap.h"
#include "objects/adjust/looks/GraphDramaticTone.h"
#include "platform/base/Simd.h"
#include "objects/adjust/looks/GraphLocal.h"
#include "objects/adjust/looks/GraphToneMapBlender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace objtest;
using namespace filtertest;

namespace
{
// Each entry pairs a node type with the class the factory must create for it.
const ObjectEntry kToneLookObjects[] = {
    {.type = NODE_LOCAL, .isClass = IsA<CGraphLocal>},
    {.type = NODE_DRAMATICTONE, .isClass = IsA<CGraphDramaticTone>},
    {.type = NODE_TONEMAPBLENDER, .isClass = IsA<CGraphToneMapBlender>},
};

TEST(ToneLookObjects, PassTheHarness)
{
    CheckObjects(kToneLookObjects);
}

// A smooth colour ramp with a bright square: local contrast has something to do.
void Scene(CQuickBitmap& image, int w, int h)
{
    // Blue, green and red ramp across the image, and a square in the middle third is raised by 90,
    // 80 and 70. Alpha x * 7 + y wraps past 255 through the byte cast, giving varied alpha to
    // check that it passes through.
    image.Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            BYTE* p = At(image, x, y);
            const bool square = x > w / 3 && x < 2 * w / 3 && y > h / 3 && y < 2 * h / 3;
            p[0] = static_cast<BYTE>(40 + x * 60 / w + (square ? 90 : 0));
            p[1] = static_cast<BYTE>(50 + y * 70 / h + (square ? 80 : 0));
            p[2] = static_cast<BYTE>(60 + (x + y) * 40 / (w + h) + (square ? 70 : 0));
            p[3] = static_cast<BYTE>(x * 7 + y);
        }
}

TEST(LocalContrastObject, PreviewScaleShrinksRadiusAndHaloAlike)
{
    CQuickBitmap input;
    Scene(input, 40, 30);
    auto local = Make<CGraphLocal>(NODE_LOCAL);
    local->SetParamValue(CGraphLocal::kRowStrength, 70);
    local->SetParamValue(CGraphLocal::kRowRadius, 2);
    local->SetParamValue(CGraphLocal::kRowShadows, 20);
    local->SetParamValue(CGraphLocal::kRowHighlights, 30);
    local->SetParamValue(CGraphLocal::kRowMode, 1);
    local->SetParamValue(CGraphLocal::kRowHalo, 4);
    // The radius and halo are each multiplied by the scale and by 4.5: radius 9 and halo 18 at
    // scale 1, and 4.5 and 9 at scale 0.5.
    for (double z : {1.0, 0.5})
    {
        SCOPED_TRACE(testing::Message() << "scale " << z);
        SetScale(*local, z);
        ASSERT_EQ(local->Process(&input), 1);
        std::vector<BYTE> want = Pixels(input);
        CLocalContrast engine;
        engine.SetInput(want.data(), 40, 30);
        engine.SetMode(1);
        engine.SetPreSmoothing(0);
        engine.SetRadius(static_cast<float>(2 * z * 4.5));
        // Strength 70 becomes 0.7. Shadows 20 and highlights 30 become recovery 0.1 and 0.15, each
        // row divided by 200.
        engine.SetStrength(0.7f);
        engine.SetHaloReduction(static_cast<float>(4 * z * 4.5));
        engine.SetRecovery(0.1f, 0.15f);
        engine.Process();
        engine.GetResult(want.data(), 40, 30);
        EXPECT_EQ(Pixels(local->m_bmpOutput), want);
        // The engine must change the image, or the equality above would prove nothing.
        EXPECT_NE(want, Pixels(input));
        EXPECT_EQ(Channel(local->m_bmpOutput, 3), Channel(input, 3));
    }
}

TEST(LocalContrastObject, ResetButtonRestoresTheSixRows)
{
    auto local = Make<CGraphLocal>(NODE_LOCAL);
    const double moved[] = {10, 20, 30, 40, 1, 5};
    for (int i = 0; i < 6; ++i)
        local->SetParamValue(i, moved[i]);
    // The button on the halo row returns 1 but leaves the rows alone, since strength still reads
    // 10.
    EXPECT_EQ(local->OnButton(CGraphLocal::kRowHalo, 1), 1);
    EXPECT_EQ(local->GetParamValue(CGraphLocal::kRowStrength), 10);
    EXPECT_EQ(local->OnButton(CGraphLocal::kRowReset, 1), 1);
    // Row 0, which holds strength, and row 1 return to 50; the other four return to 0.
    const double reset[] = {50, 50, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(local->GetParamValue(i), reset[i]) << "row " << i;
}

TEST(DramaticToneObject, FlatImageComesBackUnchanged)
{
    // Uniform grey at black, mid level and white gives a flat tile with nothing to equalise even
    // at full strength, and alpha 200 passes through.
    for (BYTE level : {0, 97, 255})
    {
        CQuickBitmap flat;
        Fill(flat, 33, 21, level, level, level, 200);
        auto tone = Make<CGraphDramaticTone>(NODE_DRAMATICTONE);
        tone->SetParamValue(CGraphDramaticTone::kRowDramaticTone, 100);
        ASSERT_EQ(tone->Process(&flat), 1);
        EXPECT_EQ(Pixels(tone->m_bmpOutput), Pixels(flat)) << int(level);
    }
    // One luminance from different colours: nothing to equalise either.
    CQuickBitmap grey;
    Fill(grey, 12, 9, 100, 100, 100, 255);
    At(grey, 3, 3)[0] = 100;
    auto tone = Make<CGraphDramaticTone>(NODE_DRAMATICTONE);
    ASSERT_EQ(tone->Process(&grey), 1);
    EXPECT_EQ(Pixels(tone->m_bmpOutput), Pixels(grey));
}

// At strength 0 every tile maps through the identity ramp: each colour comes back as
// it was, or one below where the float round trip loses it; the darkest pixels too.
TEST(DramaticToneObject, StrengthZeroLeavesTheImageUnchanged)
{
    struct Case
    {
        int w, h;
        double radius;
        unsigned seed;
    };
    for (const Case& c : {Case{64, 48, 5.5, 7}, Case{37, 53, 3, 8}, Case{101, 9, 12, 9}})
    {
        SCOPED_TRACE(c.seed);
        CQuickBitmap input;
        Noise(input, c.w, c.h, c.seed);
        // A dark grey darkest pixel: it normalises to luminance 0.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                for (int k = 0; k < 3; ++k)
                    At(input, x, y)[k] = static_cast<BYTE>(std::max<int>(At(input, x, y)[k], 40));
        // Every channel was lifted to at least 40, so pixel (2, 3) at 20 is the only darkest one.
        // Normalised, its luminance is 0, and it keeps its green of 20.
        BYTE* dark = At(input, 2, 3);
        dark[0] = dark[1] = dark[2] = 20;
        auto tone = Make<CGraphDramaticTone>(NODE_DRAMATICTONE);
        tone->SetParamValue(CGraphDramaticTone::kRowDramaticTone, 0);
        tone->SetParamValue(CGraphDramaticTone::kRowRadius, c.radius);
        ASSERT_EQ(tone->Process(&input), 1);
        // Counts the colour bytes that come back exact; more than nine tenths of them must.
        int same = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
            {
                for (int k = 0; k < 3; ++k)
                {
                    const int in = At(input, x, y)[k], out = At(tone->m_bmpOutput, x, y)[k];
                    EXPECT_TRUE(out == in || out == in - 1) << x << "," << y << " c" << k << ": " << in
                                                           << " -> " << out;
                    same += out == in;
                }
                EXPECT_EQ(At(tone->m_bmpOutput, x, y)[3], At(input, x, y)[3]);
            }
        EXPECT_EQ(At(tone->m_bmpOutput, 2, 3)[1], 20);
        EXPECT_GT(same, c.w * c.h * 3 * 9 / 10);
    }
}

TEST(DramaticToneObject, StrengthStretchesLocalContrastOfADimImage)
{
    // A dim, low-contrast ramp in each tile of the left half, a bright one on the right.
    CQuickBitmap input;
    input.Create(60, 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
        {
            BYTE* p = At(input, x, y);
            // Each 10 x 10 tile spans 60..87 in the left half and 170..197 in the right: (x % 10)
            // * 2 adds up to 18 and y % 10 up to 9.
            p[0] = p[1] = p[2] = static_cast<BYTE>((x < 30 ? 60 : 170) + (x % 10) * 2 + (y % 10));
            p[3] = 255;
        }
    auto tone = Make<CGraphDramaticTone>(NODE_DRAMATICTONE);
    tone->SetParamValue(CGraphDramaticTone::kRowDramaticTone, 100);
    tone->SetParamValue(CGraphDramaticTone::kRowRadius, 6);
    ASSERT_EQ(tone->Process(&input), 1);
    // Inside the dim half, away from the bright tiles.
    auto dimHalf = [](const std::vector<BYTE>& plane)
    {
        std::vector<BYTE> part;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 20; ++x)
                part.push_back(plane[static_cast<size_t>(y) * 60 + x]);
        return part;
    };
    const std::vector<BYTE> in = dimHalf(Channel(input, 1)), out = dimHalf(Channel(tone->m_bmpOutput, 1));
    const auto [inLo, inHi] = std::minmax_element(in.begin(), in.end());
    const auto [outLo, outHi] = std::minmax_element(out.begin(), out.end());
    // Strength 100 must more than double the green range in the dim columns.
    EXPECT_GT(*outHi - *outLo, 2 * (*inHi - *inLo));
    // Colours keep their ratios: the three channels stay equal.
    EXPECT_EQ(Channel(tone->m_bmpOutput, 0), Channel(tone->m_bmpOutput, 1));
    EXPECT_EQ(Channel(tone->m_bmpOutput, 2), Channel(tone->m_bmpOutput, 1));
}

// One tile: the planar bitmap, the histograms and their lookup, step by step.
TEST(DramaticToneObject, OneTileFollowsThePlanarImageAndTheHistogramLookup)
{
    CQuickBitmap input;
    Scene(input, 37, 26);
    for (float strength : {0.0f, 0.4f, 1.0f})
    {
        SCOPED_TRACE(strength);
        CPlanarBitmap plane;
        // The reference puts the image in planar floats, takes Rec. 601 luminance, and normalises
        // it to 0..1 by its minimum and maximum.
        CPlanarBitmap::SetFromBGRA(&plane, input.GetBits(), 37, 26);
        float* rgb = plane.GetData();
        std::vector<float> y(37 * 26);
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = 0.299f * rgb[i * 3] + 0.587f * rgb[i * 3 + 1] + 0.114f * rgb[i * 3 + 2];
        const auto [lo, hi] = std::minmax_element(y.begin(), y.end());
        const float mn = *lo, mx = *hi;
        CHistogram counts, map;
        // The histogram has 500 bins over 0..1. It is clipped at 5 with the excess redistributed
        // before equalising, and the map is then blended with the identity by strength.
        counts.Setup(500, 0, 1);
        counts.Fill(0);
        for (float& v : y)
        {
            v = std::max(0.0f, (v - mn) / (mx - mn));
            counts.Add(v, 1);
        }
        counts.ClipAndRedistribute(5);
        map.SetEqualizedFrom(counts, 0, 1);
        map.BlendTowardIdentity(strength);
        for (size_t i = 0; i < y.size(); ++i)
        {
            // Each pixel's three channels are scaled by its mapped luminance over its original,
            // which keeps their ratios. Zero luminance keeps ratio 1 and so avoids dividing by
            // zero.
            const float ratio = y[i] == 0 ? 1.0f : map.Lookup(y[i]) / y[i];
            for (int c = 0; c < 3; ++c)
                rgb[i * 3 + c] *= ratio;
        }
        std::vector<BYTE> want = Pixels(input);
        plane.ToBGRA(want.data(), 37, 26);

        std::vector<BYTE> got = Pixels(input);
        // With radius 1 the buffer function must match this one-tile reference byte for byte.
        DramaticToneBuffer(got.data(), 37, 26, strength, 1);
        EXPECT_EQ(got, want);
    }
}

TEST(DramaticToneObject, DrawsItsShortTitleAndResets)
{
    auto tone = Make<CGraphDramaticTone>(NODE_DRAMATICTONE);
    DrawOnCanvas(*tone);
    EXPECT_EQ(tone->m_strName, CString(u"Dramatic Tone"));
    tone->SetParamValue(CGraphDramaticTone::kRowDramaticTone, 80);
    tone->SetParamValue(CGraphDramaticTone::kRowRadius, 10);
    tone->ResetParams();
    // ResetParams restores both rows, overwriting 80 and 10.
    EXPECT_EQ(tone->GetParamValue(CGraphDramaticTone::kRowDramaticTone), 25.625);
    EXPECT_EQ(tone->GetParamValue(CGraphDramaticTone::kRowRadius), 4.719);
}

TEST(ToneMapperObject, UseMaskRowSwitchesTheSecondInput)
{
    auto mapper = Make<CGraphToneMapBlender>(NODE_TONEMAPBLENDER);
    // Without a mask the mapper takes one input.
    EXPECT_EQ(mapper->GetNumInputs(), 1);
    mapper->SetParamValue(CGraphToneMapBlender::kRowUseMask, 1);
    // OnParamChanged returns 0 for both rows, and only the mask row changes the input count.
    EXPECT_EQ(mapper->OnParamChanged(CGraphToneMapBlender::kRowUseMask), 0);
    EXPECT_EQ(mapper->GetNumInputs(), 2);
    mapper->SetParamValue(CGraphToneMapBlender::kRowShadows, 5);
    EXPECT_EQ(mapper->OnParamChanged(CGraphToneMapBlender::kRowShadows), 0);
    EXPECT_EQ(mapper->GetNumInputs(), 2);
    mapper->SetParamValue(CGraphToneMapBlender::kRowUseMask, 0);
    EXPECT_EQ(mapper->OnParamChanged(CGraphToneMapBlender::kRowUseMask), 0);
    EXPECT_EQ(mapper->GetNumInputs(), 1);
}

// Pixels of the output that differ between two runs whose masks differ in one pixel.
int ChangedByOneMaskPixel(double radius, double scale)
{
    // Input and mask are uniform, so the mask pixel at (15, 10) is the only difference between the
    // two runs. The number of changed output pixels measures how far the blur spreads.
    CQuickBitmap input, mask;
    Fill(input, 30, 20, 100, 110, 120, 255);
    Fill(mask, 30, 20, 100, 100, 100, 255);
    auto mapper = Make<CGraphToneMapBlender>(NODE_TONEMAPBLENDER);
    mapper->SetParamValue(CGraphToneMapBlender::kRowRadius, radius);
    SetScale(*mapper, scale);
    EXPECT_EQ(mapper->ProcessTwo(&input, &mask), 1);
    const std::vector<BYTE> plain = Pixels(mapper->m_bmpOutput);
    At(mask, 15, 10)[0] = At(mask, 15, 10)[1] = At(mask, 15, 10)[2] = 200;
    EXPECT_EQ(mapper->ProcessTwo(&input, &mask), 1);
    int changed = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            changed += std::memcmp(At(mapper->m_bmpOutput, x, y), &plain[(y * 30 + x) * 4], 4) != 0;
    return changed;
}

TEST(ToneMapperObject, SmallRadiusLeavesTheBaseUnblurred)
{
    // Radius 0.2 at scale 1 and radius 1 at scale 0.2 both change only the one pixel, since the
    // effective radius, radius times scale, is 0.2 in each.
    EXPECT_EQ(ChangedByOneMaskPixel(0.2, 1), 1);
    EXPECT_EQ(ChangedByOneMaskPixel(1, 0.2), 1); // the radius counts in preview pixels
    // Radius 1 at full scale spreads the change past a 3 x 3 block.
    EXPECT_GT(ChangedByOneMaskPixel(1, 1), 9);
}

TEST(ToneMapperObject, BlackStaysBlackAndAlphaStays)
{
    CQuickBitmap input;
    Scene(input, 30, 20);
    // Row 4 is set black across the whole width.
    for (int x = 0; x < 30; ++x)
        At(input, x, 4)[0] = At(input, x, 4)[1] = At(input, x, 4)[2] = 0;
    auto mapper = Make<CGraphToneMapBlender>(NODE_TONEMAPBLENDER);
    ASSERT_EQ(mapper->Process(&input), 1);
    for (int x = 0; x < 30; ++x)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(At(mapper->m_bmpOutput, x, 4)[c], 0);
    EXPECT_EQ(Channel(mapper->m_bmpOutput, 3), Channel(input, 3));
    EXPECT_NE(Pixels(mapper->m_bmpOutput), Pixels(input));
    // The mask path with the input as its own mask gives the same.
    CGraphToneMapBlender* m = mapper.get();
    const std::vector<BYTE> one = Pixels(m->m_bmpOutput);
    ASSERT_EQ(m->ProcessTwo(&input, &input), 1);
    EXPECT_EQ(Pixels(m->m_bmpOutput), one);
    CQuickBitmap empty;
    // A null mask fails with return 0 and one error text, and an empty, never-created mask fails
    // with another.
    EXPECT_EQ(m->ProcessTwo(&input, nullptr), 0);
    EXPECT_EQ(m->m_strError, CString(u"Serious Error"));
    EXPECT_EQ(m->ProcessTwo(&input, &empty), 0);
    EXPECT_EQ(m->m_strError, CString(u"No Valid Input"));
}

// A large image takes its factors from a table: the same bytes as pixel by pixel.
TEST(ToneMapperObject, TableAndDirectFactorsAgree)
{
    CQuickBitmap big, small;
    Noise(big, 700, 430, 5);
    auto mapper = Make<CGraphToneMapBlender>(NODE_TONEMAPBLENDER);
    // Radius 0.1 is below the 0.2 shown above to leave the base unblurred, so each row's output
    // depends on that row alone.
    mapper->SetParamValue(CGraphToneMapBlender::kRowRadius, 0.1);
    ASSERT_EQ(mapper->Process(&big), 1);
    small.Create(700, 1);
    // Every 37th row, from 0 to 407, is run by itself as a 700 x 1 image and must match the same
    // row of the large result.
    for (int y = 0; y < 430; y += 37)
    {
        std::memcpy(small.GetBits(), At(big, 0, y), 700 * 4);
        auto row = Make<CGraphToneMapBlender>(NODE_TONEMAPBLENDER);
        row->SetParamValue(CGraphToneMapBlender::kRowRadius, 0.1);
        ASSERT_EQ(row->Process(&small), 1);
        EXPECT_EQ(std::memcmp(row->m_bmpOutput.GetBits(), At(mapper->m_bmpOutput, 0, y), 700 * 4), 0) << y;
    }
}
} // namespace

// The object writes its output from the input; the pass in place gives the same
// bytes, also for an output reused from a run of another size.
TEST(DramaticToneObject, OutputFromTheInputEqualsThePassInPlace)
{
    // One object serves every case, so later runs reuse an output sized by an earlier one, down to
    // 1 x 1.
    auto tone = Make<CGraphDramaticTone>(NODE_DRAMATICTONE);
    struct Case
    {
        int w, h;
        double strength, radius;
    };
    for (const Case& c : {Case{53, 31, 60, 5.5}, Case{53, 31, 25.625, 3}, Case{17, 45, 100, 12}, Case{1, 1, 50, 4}})
    {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        CQuickBitmap input;
        Noise(input, c.w, c.h, static_cast<uint32_t>(c.w * 3 + c.h));
        tone->SetParamValue(CGraphDramaticTone::kRowDramaticTone, c.strength);
        tone->SetParamValue(CGraphDramaticTone::kRowRadius, c.radius);
        ASSERT_EQ(tone->Process(&input), 1);
        std::vector<BYTE> want = Pixels(input);
        // The strength row is a percentage, while the buffer function takes a fraction, hence the
        // division by 100.
        DramaticToneBuffer(want.data(), c.w, c.h, static_cast<float>(c.strength / 100), c.radius);
        EXPECT_EQ(Pixels(tone->m_bmpOutput), want);
    }
}

// The last pass eight pixels at a time against the pixel loop, on every instruction
// set, over odd sizes, strengths and tile counts.
TEST(DramaticToneObject, LanesMatchThePixelLoop)
{
    struct Case
    {
        int w, h;
        float strength;
        double radius;
    };
    const Case cases[] = {{37, 26, 0.4f, 5.5}, {101, 13, 1, 3}, {9, 57, 0.25625f, 12}, {8, 3, 0.7f, 4},
                          {83, 45, 0, 6.3}};
    // Each supported SIMD level is tried in turn, with lanes off and then on, for every case.
    for (gf::SimdLevel level : gf::SupportedSimdLevels())
        for (const Case& c : cases)
        {
            ASSERT_TRUE(gf::SetSimdLevelForTesting(level));
            SCOPED_TRACE(testing::Message() << gf::SimdLevelName(level) << " " << c.w << "x" << c.h);
            CQuickBitmap input;
            Noise(input, c.w, c.h, static_cast<uint32_t>(c.w * 5 + c.h));
            // Some smooth rows too, so that neighbours share mappings and positions.
            for (int y = 0; y < c.h; y += 3)
                for (int x = 0; x < c.w; ++x)
                    At(input, x, y)[0] = At(input, x, y)[1] = At(input, x, y)[2] = static_cast<BYTE>(x * 2 + y);
            std::vector<BYTE> plain = Pixels(input), lanes = Pixels(input);
            // The flag switches the buffer function between its pixel loop and the eight-pixel
            // lanes; both runs start from the same bytes.
            SetDramaticToneLanesForTesting(false);
            DramaticToneBuffer(plain.data(), c.w, c.h, c.strength, c.radius);
            SetDramaticToneLanesForTesting(true);
            DramaticToneBuffer(lanes.data(), c.w, c.h, c.strength, c.radius);
            EXPECT_EQ(lanes, plain);
            // The image must change, so the comparison covers real work.
            EXPECT_NE(plain, Pixels(input));
        }
    // Sets the SIMD level back to the last one in the supported list for the tests that follow.
    gf::SetSimdLevelForTesting(gf::SupportedSimdLevels().back());
}
