// Smooth Bilateral and Mean Shift.
#include "FilterTestImages.h"
#include "objects/adjust/filters/GraphFastBilateral.h"
#include "objects/adjust/filters/GraphMeanShift.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace filtertest;

namespace
{
// The bilateral filter of window a with Gaussian weights, evaluated directly.
std::vector<BYTE> PlainBilateral(const CQuickBitmap& input, int a, double sigma)
{
    // d is the half-width of the window: window 5 gives d = 2, so offsets run from -2 to 2.
    const int w = input.GetWidth(), h = input.GetHeight(), d = a / 2;
    std::vector<BYTE> out = Pixels(input);
    // One Gaussian serves for both the spatial distance and the value difference, with the same
    // sigma.
    auto g = [&](double x) { return std::exp(-x * x / (2 * sigma * sigma)); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
            {
                const int c0 = At(input, x, y)[c];
                double sum = 0, total = 0;
                for (int dy = -d; dy <= d; ++dy)
                    for (int dx = -d; dx <= d; ++dx)
                    {
                        // Neighbours outside the image are skipped, so border pixels average over
                        // fewer samples.
                        if (x + dx < 0 || y + dy < 0 || x + dx >= w || y + dy >= h)
                            continue;
                        const int v = At(input, x + dx, y + dy)[c];
                        double s = g(std::sqrt(double(dx * dx + dy * dy)));
                        if (dx == 0 && dy == 0)
                            s *= 20;
                        const double weight = g(c0 - v) * s;
                        sum += v * weight;
                        total += weight;
                    }
                // Rounds half up to the nearest byte.
                out[(size_t(y) * w + x) * 4 + c] = BYTE(sum / total + 0.5);
            }
    return out;
}

// Radius 0 gives a 3 x 3 window, radius 80 gives 9 x 9, radius 80 at scale 0.5 gives 5 x 5, and
// radius 45 gives 5 x 5. Sigma is strength x 50, so 0.5 gives 25, and m_Spatial must hold window x
// window entries.
TEST(SmoothBilateralObject, MatchesADirectEvaluation)
{
    CQuickBitmap input;
    Noise(input, 19, 15, 61);
    auto bilateral = Make<CGraphFastBilateral>(NODE_FASTBILATERAL);
    struct Case
    {
        double radius, strength, scale;
        int window;
    } cases[] = {{0, 0.3, 1, 3}, {80, 0.5, 1, 9}, {80, 0.2, 0.5, 5}, {45, 1, 1, 5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << " scale " << c.scale);
        bilateral->SetParamValue(CGraphFastBilateral::kRowRadius, c.radius);
        bilateral->SetParamValue(CGraphFastBilateral::kRowStrength, c.strength);
        SetScale(*bilateral, c.scale);
        ASSERT_EQ(bilateral->Process(&input), 1);
        EXPECT_EQ(Pixels(bilateral->m_bmpOutput), PlainBilateral(input, c.window, float(c.strength * 50)));
        EXPECT_EQ(bilateral->m_Spatial.size(), size_t(c.window * c.window));
    }
}

// Two no-op paths return a plain copy: a 2 x 2 image narrower than the 3 x 3 window, and strength
// 0. Filter called directly with a null source returns 0.
TEST(SmoothBilateralObject, NothingToDoLeavesTheCopy)
{
    CQuickBitmap input, tiny;
    Noise(input, 10, 10, 62);
    Noise(tiny, 2, 2, 63);
    auto bilateral = Make<CGraphFastBilateral>(NODE_FASTBILATERAL);
    bilateral->SetParamValue(CGraphFastBilateral::kRowRadius, 0);
    ASSERT_EQ(bilateral->Process(&tiny), 1); // narrower than the 3 x 3 window
    EXPECT_EQ(Pixels(bilateral->m_bmpOutput), Pixels(tiny));
    bilateral->SetParamValue(CGraphFastBilateral::kRowStrength, 0);
    ASSERT_EQ(bilateral->Process(&input), 1); // strength 0
    EXPECT_EQ(Pixels(bilateral->m_bmpOutput), Pixels(input));
    EXPECT_EQ(bilateral->Filter(nullptr, 10, 10, bilateral->m_bmpOutput.GetBits(), 3, 0, 1), 0);
}

TEST(SmoothBilateralObject, UniformWeightingIgnoresNeighboursPastSigma)
{
    // Neighbours differ by 16 or more in every channel: with sigma 15 only the centre counts.
    CQuickBitmap input;
    Fill(input, 12, 12, 0, 0, 0, 255);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            for (int c = 0; c < 3; ++c)
                At(input, x, y)[c] = BYTE(((x * 3 + y * 5) % 8) * 16 + c);
    auto bilateral = Make<CGraphFastBilateral>(NODE_FASTBILATERAL);
    // Strength 0.3 gives sigma 0.3 x 50 = 15, and weighting 2 selects table type 3.
    bilateral->SetParamValue(CGraphFastBilateral::kRowStrength, 0.3);
    bilateral->SetParamValue(CGraphFastBilateral::kRowWeighting, 2);
    ASSERT_EQ(bilateral->Process(&input), 1);
    EXPECT_EQ(bilateral->m_nTableType, 3);
    EXPECT_EQ(Pixels(bilateral->m_bmpOutput), Pixels(input));
    // For table type 3, a difference of 15 gets 1/15 and a difference of 16 gets 0, so any
    // neighbour past sigma counts for nothing. For type 1, Weight(5, 10) is 0.5.
    EXPECT_EQ(CGraphFastBilateral::Weight(15, 15, 3), 1.0 / 15);
    EXPECT_EQ(CGraphFastBilateral::Weight(16, 15, 3), 0);
    EXPECT_EQ(CGraphFastBilateral::Weight(5, 10, 1), 0.5);
}

// The spatial table is kept between runs with the same setting and rebuilt when the strength or
// the window changes.
TEST(SmoothBilateralObject, TablesAreBuiltOncePerSetting)
{
    CQuickBitmap input;
    Noise(input, 16, 14, 64);
    auto bilateral = Make<CGraphFastBilateral>(NODE_FASTBILATERAL);
    ASSERT_EQ(bilateral->Process(&input), 1);
    const std::vector<BYTE> first = Pixels(bilateral->m_bmpOutput);
    EXPECT_NE(first, Pixels(input));
    // Zero spatial weights would leave every pixel as it is; a second run with the same
    // setting must use them as they are, not build new ones.
    std::fill(bilateral->m_Spatial.begin(), bilateral->m_Spatial.end(), 0.0);
    ASSERT_EQ(bilateral->Process(&input), 1);
    EXPECT_EQ(Pixels(bilateral->m_bmpOutput), Pixels(input));
    // A new strength rebuilds them; so does a new window, which reallocates.
    bilateral->SetParamValue(CGraphFastBilateral::kRowStrength, 0.31);
    ASSERT_EQ(bilateral->Process(&input), 1);
    EXPECT_NE(Pixels(bilateral->m_bmpOutput), Pixels(input));
    std::fill(bilateral->m_Spatial.begin(), bilateral->m_Spatial.end(), 0.0);
    // Radius 50 gives a 5 x 5 window, so the table is reallocated to 25 entries and the output
    // matches the direct bilateral with sigma 0.31 x 50.
    bilateral->SetParamValue(CGraphFastBilateral::kRowRadius, 50);
    ASSERT_EQ(bilateral->Process(&input), 1);
    EXPECT_EQ(bilateral->m_Spatial.size(), 25u);
    EXPECT_EQ(Pixels(bilateral->m_bmpOutput), PlainBilateral(input, 5, float(0.31 * 50)));
}

TEST(MeanShiftObject, UniformImagesComeBackThroughYiq)
{
    struct Case
    {
        BYTE value;
        BYTE b, g, r;
    } cases[] = {{255, 254, 255, 255}, {0, 0, 0, 0}};
    for (const Case& c : cases)
    {
        CQuickBitmap input;
        Fill(input, 7, 6, c.value, c.value, c.value, 99);
        auto shift = Make<CGraphMeanShift>(NODE_MEANSHIFT);
        ASSERT_EQ(shift->Process(&input), 1);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 7; ++x)
            {
                const BYTE* p = At(shift->m_bmpOutput, x, y);
                ASSERT_EQ(p[0], c.b);
                ASSERT_EQ(p[1], c.g);
                ASSERT_EQ(p[2], c.r);
                ASSERT_EQ(p[3], 99);
            }
    }
}

// At radius 9.9 each pixel must equal a float YIQ conversion of the input and back, truncated to
// an int and clamped to 0..255. Any mismatching byte, alpha included, is counted.
TEST(MeanShiftObject, SmallRadiusOnlyConvertsEachPixel)
{
    CQuickBitmap input;
    Noise(input, 11, 9, 65);
    auto shift = Make<CGraphMeanShift>(NODE_MEANSHIFT);
    shift->SetParamValue(CGraphMeanShift::kRowRadius, 9.9);
    ASSERT_EQ(shift->Process(&input), 1);
    int wrong = 0;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 11; ++x)
        {
            const BYTE* s = At(input, x, y);
            const float b = s[0], g = s[1], r = s[2];
            const float Y = 0.299f * r + 0.587f * g + 0.114f * b;
            const float I = 0.5957f * r - 0.2744f * g - 0.3212f * b;
            const float Q = 0.2114f * r - 0.5226f * g + 0.3111f * b;
            auto byte = [](float v) { return BYTE(std::clamp(int(v), 0, 255)); };
            const BYTE* p = At(shift->m_bmpOutput, x, y);
            wrong += p[2] != byte(Y + 0.9563f * I + 0.621f * Q);
            wrong += p[1] != byte(Y - 0.2721f * I - 0.6473f * Q);
            wrong += p[0] != byte(Y - 1.107f * I + 1.7046f * Q);
            wrong += p[3] != s[3];
        }
    EXPECT_EQ(wrong, 0);
}

TEST(MeanShiftObject, SmoothsWithinRegionsAndKeepsTheEdge)
{
    // Two flat halves (dark and bright) with a little noise.
    CQuickBitmap input;
    // Each channel becomes 60 or 190 plus its three lowest noise bits, so the halves span 60..67
    // and 190..197.
    Noise(input, 30, 20, 66);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            for (int c = 0; c < 3; ++c)
            {
                BYTE& v = At(input, x, y)[c];
                v = BYTE((x < 15 ? 60 : 190) + (v & 7));
            }
    auto shift = Make<CGraphMeanShift>(NODE_MEANSHIFT);
    ASSERT_EQ(shift->Process(&input), 1);
    auto spread = [](const CQuickBitmap& image, int x0, int x1)
    {
        int lo = 255, hi = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = x0; x < x1; ++x)
            {
                lo = std::min<int>(lo, At(image, x, y)[1]);
                hi = std::max<int>(hi, At(image, x, y)[1]);
            }
        return hi - lo;
    };
    // The green spread inside each half must shrink, while the columns on either side of the step
    // stay below 100 and above 150, so the edge is kept.
    EXPECT_LT(spread(shift->m_bmpOutput, 0, 15), spread(input, 0, 15));
    EXPECT_LT(spread(shift->m_bmpOutput, 15, 30), spread(input, 15, 30));
    EXPECT_LT(At(shift->m_bmpOutput, 14, 10)[1], 100);
    EXPECT_GT(At(shift->m_bmpOutput, 15, 10)[1], 150);
    EXPECT_EQ(shift->m_bLongProcess, 1);
}
} // namespace
