// Unsharp Mask, Sharpen, Matrix Sharpen and High Pass.
#include "FilterTestImages.h"
#include "imaging/FloatImg.h"
#include "imaging/GaussianBlur.h"
#include "objects/adjust/filters/GraphHighPass.h"
#include "objects/adjust/filters/GraphSharpenInv.h"
#include "objects/adjust/filters/GraphSharpenSimple.h"
#include "objects/adjust/filters/GraphUnsharpMask.h"
#include "platform/imagelib/ImageLibFilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

using namespace filtertest;

namespace
{
// Each case checks that the object hands the unsharp mask its radius multiplied by the scale and
// its threshold truncated to an int. In the second case, radius 10 at scale 0.5 becomes 5, and
// threshold 20.7 is passed as 20.
TEST(UnsharpMaskObject, PassesScaledRadiusAmountAndThreshold)
{
    CQuickBitmap input;
    Noise(input, 27, 19, 51);
    auto usm = Make<CGraphUnsharpMask>(NODE_UNSHARPMASK);
    // One row per run: amount, radius and threshold go into the object's rows, and scale goes
    // through SetScale.
    struct Case
    {
        double amount, radius, threshold, scale;
    } cases[] = {{1, 4.153, 0, 1}, {0.5, 10, 20.7, 0.5}, {2, 3, 255, 1}};
    for (const Case& c : cases)
    {
        // Puts radius and scale into any failure message, so a failing case can be told apart.
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << " scale " << c.scale);
        usm->SetParamValue(CGraphUnsharpMask::kRowAmount, c.amount);
        usm->SetParamValue(CGraphUnsharpMask::kRowRadius, c.radius);
        usm->SetParamValue(CGraphUnsharpMask::kRowThreshold, c.threshold);
        SetScale(*usm, c.scale);
        ASSERT_EQ(usm->Process(&input), 1);
        // The expected buffer has the same byte count as the input's pixels; the reference filter
        // fills it from the input bits.
        std::vector<BYTE> want(Pixels(input).size());
        UnsharpMaskBuffer(input.GetBits(), want.data(), 27, 19, c.radius * c.scale, c.amount, int(c.threshold), 4);
        EXPECT_EQ(Pixels(usm->m_bmpOutput), want);
    }
}

// With scale 0 the effective radius is 0 whatever the radius row holds, so the output must equal
// the input byte for byte.
TEST(UnsharpMaskObject, RadiusZeroChangesNothingAndThreshold255IgnoresSmallDifferences)
{
    CQuickBitmap input;
    Noise(input, 20, 16, 52);
    auto usm = Make<CGraphUnsharpMask>(NODE_UNSHARPMASK);
    SetScale(*usm, 0);
    ASSERT_EQ(usm->Process(&input), 1);
    EXPECT_EQ(Pixels(usm->m_bmpOutput), Pixels(input));

    // Soft steps of 100 levels: with threshold 255 no difference reaches 128.
    CQuickBitmap soft;
    // Builds a 20 x 16 grey-100 image whose right half, from column 10, becomes 200: a single
    // vertical step of 100 levels.
    Fill(soft, 20, 16, 100, 100, 100, 255);
    for (int y = 0; y < 16; ++y)
        for (int x = 10; x < 20; ++x)
            At(soft, x, y)[0] = At(soft, x, y)[1] = At(soft, x, y)[2] = 200;
    // Scale goes back to 1 so the radius is no longer zeroed and the threshold alone decides the
    // outcome.
    SetScale(*usm, 1);
    usm->SetParamValue(CGraphUnsharpMask::kRowThreshold, 255);
    ASSERT_EQ(usm->Process(&soft), 1);
    EXPECT_EQ(Pixels(usm->m_bmpOutput), Pixels(soft));
    // The same step with threshold 0 must change something, so the unchanged result at 255 is due
    // to the threshold and not to a filter that does nothing.
    usm->SetParamValue(CGraphUnsharpMask::kRowThreshold, 0);
    ASSERT_EQ(usm->Process(&soft), 1);
    EXPECT_NE(Pixels(usm->m_bmpOutput), Pixels(soft));
}

TEST(SharpenObject, CallsTheLibraryWithTheScaledAmount)
{
    CQuickBitmap input;
    Noise(input, 25, 18, 53);
    auto sharpen = Make<CGraphSharpenSimple>(NODE_SHARPENSIMPLE);
    sharpen->SetParamValue(CGraphSharpenSimple::kRowAmount, 60);
    SetScale(*sharpen, 0.5);
    ASSERT_EQ(sharpen->Process(&input), 1);
    // The expected pixels start as a copy of the input, and the library call writes its result
    // into that copy.
    std::vector<BYTE> want = Pixels(input);
    _is5_SharpenImage(input.GetBits(), 25, 18, 4, 100, want.data(), 100, 3, 60 * 0.5 * 0.01, 7);
    EXPECT_EQ(Pixels(sharpen->m_bmpOutput), want);
    EXPECT_NE(want, Pixels(input));
    // Sharpening must leave channel 3 (alpha) exactly as it was in the input.
    EXPECT_EQ(Channel(sharpen->m_bmpOutput, 3), Channel(input, 3));
}

TEST(MatrixSharpenObject, StrongestEdgeMovesByTheAmplitudeWithinTheInputRange)
{
    // A mid-grey image with one brighter pixel: its velocity is the largest.
    CQuickBitmap input;
    Fill(input, 9, 9, 100, 100, 100, 7);
    At(input, 4, 4)[0] = 140;
    // Sets one red value to 60, below the grey of 100, so the colour values in the image span 60
    // to 140.
    At(input, 2, 6)[2] = 60;
    auto sharpen = Make<CGraphSharpenInv>(NODE_SHARPENINV);
    ASSERT_EQ(sharpen->Process(&input), 1);
    // Velocity 4 x 40 = 160 is the maximum, so the pixel moves by 50 - past 140, and is
    // limited to the image's highest value.
    EXPECT_EQ(At(sharpen->m_bmpOutput, 4, 4)[0], 140);
    EXPECT_EQ(At(sharpen->m_bmpOutput, 3, 4)[0], 87); // a neighbour: 100 - 40 x 50 / 160, truncated
    // The alpha channel, filled with 7, must come through unchanged.
    EXPECT_EQ(Channel(sharpen->m_bmpOutput, 3), Channel(input, 3));

    // The multiplier rows; never outside the input's range.
    CQuickBitmap noisy;
    Noise(noisy, 21, 17, 54);
    // Finds the lowest and highest value over the three colour channels of every pixel; each
    // multiplier's output must stay inside this range.
    BYTE lo = 255, hi = 0;
    for (int c = 0; c < 3; ++c)
        for (BYTE v : Channel(noisy, c))
        {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    // Each multiplier value is tried on the same noisy input, and ASSERT stops at the first value
    // out of range.
    for (int multiplier : {0, 1, 2})
    {
        sharpen->SetParamValue(CGraphSharpenInv::kRowMultiplier, multiplier);
        ASSERT_EQ(sharpen->Process(&noisy), 1);
        for (int c = 0; c < 3; ++c)
            for (BYTE v : Channel(sharpen->m_bmpOutput, c))
            {
                ASSERT_GE(v, lo);
                ASSERT_LE(v, hi);
            }
    }

    // Runs with the multiplier left at 2 from the loop. A flat image has no edges, so the output
    // must equal the input.
    CQuickBitmap uniform;
    Fill(uniform, 6, 5, 30, 60, 90, 255);
    ASSERT_EQ(sharpen->Process(&uniform), 1);
    EXPECT_EQ(Pixels(sharpen->m_bmpOutput), Pixels(uniform));
}

// For each size and each setting, the object's output must match CFloatImg::Sharpen. The amplitude
// is multiplied by 1, 10 or 100 for multiplier 0, 1 or 2, so amplitude 7 at multiplier 1 becomes
// 70.
TEST(MatrixSharpenObject, OutputIsTheFloatImageSharpenedForEverySizeAndSetting)
{
    // Sizes processed one after another, so the output block is both made anew and reused.
    const int sizes[][2] = {{37, 23}, {1, 1}, {2, 7}, {37, 23}, {301, 217}};
    auto sharpen = Make<CGraphSharpenInv>(NODE_SHARPENINV);
    uint32_t seed = 60;
    for (const auto& s : sizes)
        for (auto [amplitude, multiplier] : {std::pair{50, 0}, std::pair{7, 1}, std::pair{100, 2}})
        {
            SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1] << " amplitude " << amplitude << " x"
                                            << multiplier);
            CQuickBitmap input;
            // The seed goes up before each image, so no two runs use the same noise.
            Noise(input, s[0], s[1], ++seed);
            sharpen->SetParamValue(CGraphSharpenInv::kRowAmplitude, amplitude);
            sharpen->SetParamValue(CGraphSharpenInv::kRowMultiplier, multiplier);
            ASSERT_EQ(sharpen->Process(&input), 1);
            std::vector<BYTE> want = Pixels(input);
            CFloatImg image;
            // Reference result: the input is loaded into a float image, sharpened with the scaled
            // amplitude, and written back over a copy of the input pixels.
            image.SetFromBGRA(want.data(), s[0], s[1]);
            image.Sharpen(static_cast<float>(amplitude * (multiplier == 0 ? 1 : multiplier == 1 ? 10 : 100)),
                          false, -1, 0, 0);
            image.ToBGRA(want.data(), s[0], s[1]);
            EXPECT_EQ(Pixels(sharpen->m_bmpOutput), want);
        }
}

// A flat image equals its own blur, so each colour channel becomes (0 + 255) / 2 = 127. With
// normalising on it becomes 0 instead. There are 120 values, one per pixel of the 12 x 10 image.
TEST(HighPassObject, UniformImageGivesMidGreyOrZeroNormalised)
{
    CQuickBitmap uniform;
    Fill(uniform, 12, 10, 40, 90, 200, 66);
    auto hp = Make<CGraphHighPass>(NODE_HIGHPASS);
    hp->SetParamValue(CGraphHighPass::kRowNormalize, 0);
    ASSERT_EQ(hp->Process(&uniform), 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(Channel(hp->m_bmpOutput, c), std::vector<BYTE>(120, 127));
    // Alpha (66) is carried over unchanged.
    EXPECT_EQ(Channel(hp->m_bmpOutput, 3), Channel(uniform, 3));
    hp->SetParamValue(CGraphHighPass::kRowNormalize, 1);
    ASSERT_EQ(hp->Process(&uniform), 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(Channel(hp->m_bmpOutput, c), std::vector<BYTE>(120, 0));
}

// Builds the high-pass result by hand for all four combinations of normalise and desaturate and
// compares it byte for byte with the object.
TEST(HighPassObject, DifferenceToTheBlurDesaturatedAndNormalised)
{
    CQuickBitmap input;
    Noise(input, 22, 14, 55);
    auto hp = Make<CGraphHighPass>(NODE_HIGHPASS);
    hp->SetParamValue(CGraphHighPass::kRowRadius, 0.5);
    for (int normalise : {0, 1})
        for (int desaturate : {0, 1})
        {
            SCOPED_TRACE(testing::Message() << "normalise " << normalise << " desaturate " << desaturate);
            hp->SetParamValue(CGraphHighPass::kRowNormalize, normalise);
            hp->SetParamValue(CGraphHighPass::kRowDesaturate, desaturate);
            ASSERT_EQ(hp->Process(&input), 1);
            std::vector<BYTE> want = Pixels(input);
            // The reference blurs a copy of the input with GaussianBlurBuffer at 2.5 in both
            // directions, then works pixel by pixel against the unblurred input.
            GaussianBlurBuffer(want.data(), 22, 14, 2.5, 2.5, 4);
            const std::vector<BYTE> in = Pixels(input);
            int hi = 0, lo = 255;
            for (size_t i = 0; i < want.size(); i += 4)
            {
                int v[3];
                for (int c = 0; c < 3; ++c)
                    v[c] = (want[i + c] - in[i + c] + 255) / 2;
                if (desaturate)
                    v[0] = v[1] = v[2] = (v[0] + v[1] + v[2]) / 3;
                for (int c = 0; c < 3; ++c)
                    want[i + c] = BYTE(v[c]);
                want[i + 3] = in[i + 3];
                // hi and lo follow the per-pixel mean of the three channels, not single-channel
                // extremes; they set the range that normalising stretches.
                hi = std::max(hi, (v[0] + v[1] + v[2]) / 3);
                lo = std::min(lo, (v[0] + v[1] + v[2]) / 3);
            }
            if (normalise)
            {
                // Stretches lo..hi to 0..255 and clamps, since single channels can fall outside
                // the mean's range. With lo 100 and hi 150, k is 5.1 and a value of 120 becomes
                // 102.
                const float k = 255.0f / float(hi - lo);
                for (size_t i = 0; i < want.size(); ++i)
                    if (i % 4 != 3)
                        want[i] = BYTE(std::clamp(float(want[i] - lo) * k, 0.0f, 255.0f));
            }
            EXPECT_EQ(Pixels(hp->m_bmpOutput), want);
        }
}
} // namespace
