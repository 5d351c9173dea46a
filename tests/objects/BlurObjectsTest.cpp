// Gaussian, Recursive, Stack, Threshold and Motion Blur: what each passes to its blur
// and what it does with transparency.
#include "FilterTestImages.h"
#include "imaging/GaussianBlur.h"
#include "imaging/GaussianRecBlur.h"
#include "objects/adjust/filters/GraphGausianRecBlur.h"
#include "objects/adjust/filters/GraphGaussianBlur.h"
#include "objects/adjust/filters/GraphMotionBlur.h"
#include "objects/adjust/filters/GraphStackBlur.h"
#include "objects/adjust/filters/GraphThresholdBlur.h"
#include "platform/imagelib/ImageLibFilters.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace filtertest;

namespace
{
// The input blurred in place by GaussianBlurBuffer with both radii r.
std::vector<BYTE> Blurred(const CQuickBitmap& input, double r)
{
    std::vector<BYTE> v = Pixels(input);
    GaussianBlurBuffer(v.data(), input.GetWidth(), input.GetHeight(), r, r, 4);
    return v;
}

TEST(GaussianBlurObject, BlursAllChannelsAtFiveTimesTheRadius)
{
    CQuickBitmap input;
    Noise(input, 23, 17, 3);
    auto blur = Make<CGraphGaussianBlur>(NODE_GAUSSIANBLUR);
    blur->SetParamValue(CGraphGaussianBlur::kRowRadius, 2);
    blur->SetParamValue(CGraphGaussianBlur::kRowPreserveAlpha, 0); // alpha blurred too
    ASSERT_EQ(blur->Process(&input), 1);
    // Radius 2 reaches the blur as 10 on both axes, five times the setting, and with alpha not
    // preserved all four bytes of every pixel must match.
    EXPECT_EQ(Pixels(blur->m_bmpOutput), Blurred(input, 10));

    // A radius of 0.1 is 0.5 for the blur, which its integer kernel still blurs.
    blur->SetParamValue(CGraphGaussianBlur::kRowRadius, 0.1);
    ASSERT_EQ(blur->Process(&input), 1);
    EXPECT_EQ(Pixels(blur->m_bmpOutput), Blurred(input, 0.5));
    // The result must differ from the input, so the small radius is not treated as no blur.
    EXPECT_NE(Pixels(blur->m_bmpOutput), Pixels(input));
}

TEST(GaussianBlurObject, PreserveTransparencyKeepsTheInputAlpha)
{
    CQuickBitmap input;
    Noise(input, 20, 20, 8);
    auto blur = Make<CGraphGaussianBlur>(NODE_GAUSSIANBLUR);
    // With the default settings the alpha bytes come back exactly as they went in.
    ASSERT_EQ(blur->Process(&input), 1);
    EXPECT_EQ(Channel(blur->m_bmpOutput, 3), Channel(input, 3));
    // The colour bytes match a full blur at 12.5, the radius the default settings produce; the
    // blurred alpha of this reference is not compared.
    const std::vector<BYTE> want = Blurred(input, 12.5);
    const std::vector<BYTE> got = Pixels(blur->m_bmpOutput);
    for (size_t i = 0; i < got.size(); ++i)
    {
        // Byte 3 of each pixel is alpha, which was already compared with the input's.
        if (i % 4 != 3)
        {
            ASSERT_EQ(got[i], want[i]) << i;
        }
    }
}

TEST(GaussianBlurObject, ScaleFollowsThePreviewAndZeroReturnsTheInput)
{
    CQuickBitmap input;
    Noise(input, 16, 12, 4);
    auto blur = Make<CGraphGaussianBlur>(NODE_GAUSSIANBLUR);
    blur->SetParamValue(CGraphGaussianBlur::kRowPreserveAlpha, 0);
    // Half scale halves the effective radius, so 12.5 × 0.5 gives 6.25.
    SetScale(*blur, 0.5);
    ASSERT_EQ(blur->Process(&input), 1);
    EXPECT_EQ(Pixels(blur->m_bmpOutput), Blurred(input, 6.25));
    // A zero scale makes the radius zero, and the output is then a copy of the input.
    SetScale(*blur, 0);
    ASSERT_EQ(blur->Process(&input), 1);
    EXPECT_EQ(Pixels(blur->m_bmpOutput), Pixels(input));
}

TEST(GaussianBlurObject, ReusedOutputKeepsNothingOfTheLastRun)
{
    // The blur and the unsharp mask write their output without copying the input first:
    // a second run on another image (same size, then another size) gives what a fresh
    // object gives, on every path of the blur.
    CQuickBitmap first, second, third;
    Noise(first, 31, 17, 61);
    Noise(second, 31, 17, 62);
    Noise(third, 13, 29, 63);
    for (int type : {NODE_GAUSSIANBLUR, NODE_UNSHARPMASK})
        for (double radius : {0.0, 0.1, 2.0})
        {
            SCOPED_TRACE(testing::Message() << "type " << type << " radius " << radius);
            auto reused = Make<CGraphNode>(type);
            // The value goes to row 0 for the blur and row 1 for the unsharp mask; 0, 0.1 and 2
            // cover the zero-radius copy, a radius below one and a normal blur.
            reused->SetParamValue(type == NODE_GAUSSIANBLUR ? 0 : 1, radius);
            ASSERT_EQ(reused->Process(&first), 1);
            for (CQuickBitmap* input : {&second, &third})
            {
                auto fresh = Make<CGraphNode>(type);
                fresh->SetParamValue(type == NODE_GAUSSIANBLUR ? 0 : 1, radius);
                ASSERT_EQ(fresh->Process(input), 1);
                ASSERT_EQ(reused->Process(input), 1);
                // A width left over from the 31×17 run would show here once the input becomes
                // 13×29.
                EXPECT_EQ(reused->m_bmpOutput.GetWidth(), input->GetWidth());
                EXPECT_EQ(Pixels(reused->m_bmpOutput), Pixels(fresh->m_bmpOutput));
            }
        }
}

TEST(RecursiveBlurObject, BlursAlphaWithTheSameSigmaOnlyWhenAsked)
{
    CQuickBitmap input;
    Noise(input, 30, 21, 6);
    auto blur = Make<CGraphGausianRecBlur>(NODE_GAUSIANRECBLUR);
    blur->SetParamValue(CGraphGausianRecBlur::kRowRadius, 4);
    // The expected blur below uses the unscaled sigma 4, so this scale must not reach the
    // recursive blur.
    SetScale(*blur, 0.25); // ignored
    ASSERT_EQ(blur->Process(&input), 1);
    std::vector<BYTE> want = Pixels(input);
    // With the default alpha setting the whole output equals an interleaved blur with sigma 4 on
    // both axes.
    CGaussianRecBlur().BlurInterleaved(want.data(), 30, 21, 4, 4);
    EXPECT_EQ(Pixels(blur->m_bmpOutput), want);

    blur->SetParamValue(CGraphGausianRecBlur::kRowPreserveAlpha, 0);
    ASSERT_EQ(blur->Process(&input), 1);
    std::vector<BYTE> alpha = Channel(input, 3);
    // With alpha not preserved, its plane gets the same sigma 4 as the colour.
    CGaussianRecBlur().BlurPlane(alpha.data(), 30, 21, 4);
    EXPECT_EQ(Channel(blur->m_bmpOutput, 3), alpha);
    // The noise alpha must really change under this blur, otherwise the equality above would prove
    // nothing.
    EXPECT_NE(alpha, Channel(input, 3));
}

TEST(StackBlurObject, SeparateAxisBlursEachDirectionOnItsOwn)
{
    // Vertical stripes: blurring only vertically changes nothing, any horizontal blur does.
    CQuickBitmap stripes;
    // Opaque black with every even column set to grey 200, so each column is constant from top to
    // bottom.
    Fill(stripes, 24, 24, 0, 0, 0, 255);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; x += 2)
            At(stripes, x, y)[0] = At(stripes, x, y)[1] = At(stripes, x, y)[2] = 200;
    auto blur = Make<CGraphStackBlur>(NODE_STACKBLUR);
    blur->SetParamValue(CGraphStackBlur::kRowSeparate, 1);
    blur->SetParamValue(CGraphStackBlur::kRowBlurX, 0);
    // Only Y is blurred, and a vertical blur of a constant column reproduces it.
    blur->SetParamValue(CGraphStackBlur::kRowBlurY, 40);
    ASSERT_EQ(blur->Process(&stripes), 1);
    EXPECT_EQ(Pixels(blur->m_bmpOutput), Pixels(stripes));

    // Separate Axis off: Blur in X serves both directions.
    CQuickBitmap input;
    Noise(input, 26, 19, 2);
    blur->SetParamValue(CGraphStackBlur::kRowSeparate, 0);
    // 7.9 at half scale is 3.95, which reaches the stack blur as 3 for both directions because
    // Separate Axis is off.
    blur->SetParamValue(CGraphStackBlur::kRowBlurX, 7.9);
    SetScale(*blur, 0.5);
    ASSERT_EQ(blur->Process(&input), 1);
    std::vector<BYTE> want = Pixels(input);
    CGaussianRecBlur().StackBlurBGRA(want.data(), 26, 19, 3, 3);
    EXPECT_EQ(Pixels(blur->m_bmpOutput), want);
    // Alpha is preserved here, so it must equal the input's.
    EXPECT_EQ(Channel(blur->m_bmpOutput, 3), Channel(input, 3));

    // With preservation off, the alpha plane gets the same radii, 3 and 3, as the colour.
    blur->SetParamValue(CGraphStackBlur::kRowPreserveAlpha, 0); // alpha blurred with the same radii
    ASSERT_EQ(blur->Process(&input), 1);
    std::vector<BYTE> alpha = Channel(input, 3);
    CGaussianRecBlur().StackBlurPlane(alpha.data(), 26, 19, 3, 3);
    EXPECT_EQ(Channel(blur->m_bmpOutput, 3), alpha);
}

TEST(StackBlurObject, ReusedOutputKeepsNothingOfTheLastRun)
{
    // The output is written from the input without a copy first: a second run on another
    // image gives what a fresh object gives, with no blur, one direction or both.
    CQuickBitmap first, second, third;
    Noise(first, 29, 18, 71);
    Noise(second, 29, 18, 72);
    Noise(third, 14, 33, 73);
    // No blur, Y only, X only and both directions, each run with alpha kept and with alpha
    // blurred.
    const double radii[][2] = {{0, 0}, {0, 3}, {3, 0}, {5, 2}};
    for (const auto& r : radii)
        for (int keepAlpha : {1, 0})
        {
            SCOPED_TRACE(testing::Message() << "radii " << r[0] << ", " << r[1] << " alpha kept " << keepAlpha);
            auto setUp = [&](CGraphNode& node)
            {
                node.SetParamValue(CGraphStackBlur::kRowSeparate, 1);
                node.SetParamValue(CGraphStackBlur::kRowBlurX, r[0]);
                node.SetParamValue(CGraphStackBlur::kRowBlurY, r[1]);
                node.SetParamValue(CGraphStackBlur::kRowPreserveAlpha, keepAlpha);
            };
            auto reused = Make<CGraphNode>(NODE_STACKBLUR);
            setUp(*reused);
            ASSERT_EQ(reused->Process(&first), 1);
            for (CQuickBitmap* input : {&second, &third})
            {
                auto fresh = Make<CGraphNode>(NODE_STACKBLUR);
                setUp(*fresh);
                ASSERT_EQ(fresh->Process(input), 1);
                ASSERT_EQ(reused->Process(input), 1);
                std::vector<BYTE> want = Pixels(*input);
                CGaussianRecBlur().StackBlurBGRA(want.data(), input->GetWidth(), input->GetHeight(),
                                                 unsigned(r[0]), unsigned(r[1]));
                // Only with alpha kept does the output equal StackBlurBGRA; with alpha blurred the
                // fresh object alone is the reference.
                if (keepAlpha == 1)
                {
                    EXPECT_EQ(Pixels(fresh->m_bmpOutput), want);
                }
                EXPECT_EQ(Pixels(reused->m_bmpOutput), Pixels(fresh->m_bmpOutput));
            }
        }
}

// The threshold blur evaluated directly, one channel value at a time.
std::vector<BYTE> PlainThresholdBlur(const CQuickBitmap& input, double r, int threshold)
{
    const int w = input.GetWidth(), h = input.GetHeight();
    // Taps run from -half to +half around the centre, and zero taps are skipped below.
    const std::vector<float> k = CGraphThresholdBlur::Kernel(r);
    const int half = static_cast<int>(k.size() / 2);
    auto pass = [&](const std::vector<BYTE>& src, bool alongRows)
    {
        // Starting from a copy keeps alpha unchanged, because only channels 0 to 2 are written.
        std::vector<BYTE> dst = src;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                {
                    auto value = [&](int xx, int yy) { return src[(static_cast<size_t>(yy) * w + xx) * 4 + c]; };
                    const int c0 = value(x, y);
                    float sum = 0, total = 0;
                    for (int i = -half; i <= half; ++i)
                    {
                        if (k[i + half] == 0)
                            continue;
                        const int xx = alongRows ? x + i : x, yy = alongRows ? y : y + i;
                        // A sample past the edge takes the centre's value, so it always passes the
                        // threshold and counts with its full weight.
                        const bool outside = xx < 0 || yy < 0 || xx >= w || yy >= h;
                        const int v = outside ? c0 : value(xx, yy);
                        // A neighbour further than the threshold from the centre is dropped
                        // together with its weight; the kept weights then renormalise the sum.
                        if (std::abs(c0 - v) > threshold)
                            continue;
                        sum += static_cast<float>(v) * k[i + half];
                        total += k[i + half];
                    }
                    // Rounds to nearest; if no tap was used, total is zero and the centre value is
                    // kept.
                    dst[(static_cast<size_t>(y) * w + x) * 4 + c] =
                        static_cast<BYTE>(total != 0 ? static_cast<int>(sum / total + 0.5f) : c0);
                }
        return dst;
    };
    // Rows first, then columns over the row result.
    return pass(pass(Pixels(input), true), false);
}

TEST(ThresholdBlurObject, AveragesOnlyNeighboursWithinTheThreshold)
{
    CQuickBitmap input;
    auto blur = Make<CGraphThresholdBlur>(NODE_THRESHOLDBLUR);
    struct Case
    {
        int w, h;
        double radius;
        int threshold;
    } cases[] = {{21, 15, 3, 40}, {21, 15, 4.5, 255}, {21, 15, 1, 0}, {21, 15, 2.2, 80}, {67, 41, 9.7, 30},
                 {5, 30, 4, 50}};
    // The cases cover fractional radii, threshold 0, a threshold above the cap, a large radius and
    // an image only 5 pixels wide for radius 4.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " radius " << c.radius << " threshold "
                                        << c.threshold);
        Noise(input, c.w, c.h, 11);
        blur->SetParamValue(CGraphThresholdBlur::kRowRadius, c.radius);
        blur->SetParamValue(CGraphThresholdBlur::kRowThreshold, c.threshold);
        ASSERT_EQ(blur->Process(&input), 1);
        // The object limits the threshold to 80, so the 255 case is checked against 80.
        EXPECT_EQ(Pixels(blur->m_bmpOutput), PlainThresholdBlur(input, c.radius, std::min(c.threshold, 80)));
    }
}

TEST(ThresholdBlurObject, ThresholdZeroKeepsAnImageWhoseNeighboursAllDiffer)
{
    // A checkerboard of two colours that differ in every channel.
    CQuickBitmap input;
    Fill(input, 12, 9, 0, 0, 0, 77);
    // Black and (10, 120, 250) differ in every channel, so with threshold 0 each neighbour is
    // dropped and only edge samples, which equal the centre, remain; the default radius is used.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
            if ((x + y) % 2)
            {
                BYTE* p = At(input, x, y);
                p[0] = 10;
                p[1] = 120;
                p[2] = 250;
            }
    auto blur = Make<CGraphThresholdBlur>(NODE_THRESHOLDBLUR);
    blur->SetParamValue(CGraphThresholdBlur::kRowThreshold, 0);
    ASSERT_EQ(blur->Process(&input), 1);
    EXPECT_EQ(Pixels(blur->m_bmpOutput), Pixels(input));
}

TEST(ThresholdBlurObject, SmallPreviewRadiusChangesNothing)
{
    CQuickBitmap input;
    Noise(input, 10, 10, 12);
    auto blur = Make<CGraphThresholdBlur>(NODE_THRESHOLDBLUR);
    // A radius under one pixel must leave every value as it was.
    SetScale(*blur, 0.03); // radius 25 -> 0.75
    ASSERT_EQ(blur->Process(&input), 1);
    EXPECT_EQ(Pixels(blur->m_bmpOutput), Pixels(input));
}

TEST(ThresholdBlurObject, KernelIsNormalisedAndLimitedToTheRadius)
{
    const std::vector<float> k = CGraphThresholdBlur::Kernel(2.5);
    ASSERT_EQ(k.size(), 7u); // H = 3
    EXPECT_EQ(k[0], 0.0f);   // 9 > 6.25
    EXPECT_EQ(k[6], 0.0f);
    float sum = 0;
    for (float w : k)
        sum += w;
    EXPECT_NEAR(sum, 1.0f, 1e-6);
    // The kernel is symmetric about the centre tap, which is the largest.
    EXPECT_GT(k[3], k[2]);
    EXPECT_EQ(k[2], k[4]);
}

TEST(MotionBlurObject, PassesItsRowsToTheLibraryAndKeepsAlpha)
{
    CQuickBitmap input;
    Noise(input, 40, 31, 13);
    auto blur = Make<CGraphMotionBlur>(NODE_MOTIONBLUR);
    struct Case
    {
        int weighting;
        double angle, radius, scale;
    } cases[] = {{0, 30, 12, 1}, {1, 100, 20, 0.5}, {0, 0, 30, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle << " radius " << c.radius);
        blur->SetParamValue(CGraphMotionBlur::kRowWeighting, c.weighting);
        blur->SetParamValue(CGraphMotionBlur::kRowAngle, c.angle);
        blur->SetParamValue(CGraphMotionBlur::kRowRadius, c.radius);
        SetScale(*blur, c.scale);
        ASSERT_EQ(blur->Process(&input), 1);
        std::vector<BYTE> want = Pixels(input);
        // Both buffers have a stride of 40 × 4 = 160 bytes; the angle goes in radians and the
        // radius is multiplied by the scale, so 20 × 0.5 gives 10 in the second case; the last
        // argument depends only on Weighting.
        ASSERT_TRUE(_is5_MotionBlur(input.GetBits(), 40, 31, 4, 160, want.data(), 160, c.angle * M_PI / 180,
                                    c.radius * c.scale, c.weighting ? 1031 : 7));
        EXPECT_EQ(Pixels(blur->m_bmpOutput), want);
        EXPECT_EQ(Channel(blur->m_bmpOutput, 3), Channel(input, 3));
        // The output must differ from the input, so each case really blurs.
        EXPECT_NE(Pixels(blur->m_bmpOutput), Pixels(input));
    }
    // A radius of 0.1 at full scale must come out as an unchanged copy.
    blur->SetParamValue(CGraphMotionBlur::kRowRadius, 0.1);
    SetScale(*blur, 1);
    ASSERT_EQ(blur->Process(&input), 1);
    EXPECT_EQ(Pixels(blur->m_bmpOutput), Pixels(input));
}
} // namespace
