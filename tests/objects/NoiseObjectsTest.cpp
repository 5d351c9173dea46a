// Mean Filter, Median Filter and Noise Reduction.
#include "FilterTestImages.h"
#include "objects/adjust/filters/GraphNoiseReduction.h"
#include "objects/adjust/filters/GraphMean.h"
#include "objects/adjust/filters/GraphMedian.h"
#include "platform/imagelib/ImageLibFilters.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace filtertest;

namespace
{
// These values are written to the Method row in this order, so they must match its choice list.
enum
{
    kSaltAndPepper,
    kDespeckle,
    kWaveletMedium,
    kWaveletStrong,
};

TEST(MeanMedianObjects, PassTheScaledWindowAndChannelFlags)
{
    CQuickBitmap input;
    Noise(input, 33, 25, 21);
    struct Case
    {
        int type;
        double size, scale;
        int alpha;
        int window;
        UINT32 flags;
    } cases[] = {
        {NODE_MEAN, 3, 0.25, 0, 0, 7},  {NODE_MEAN, 9, 1, 1, 9, 15},  {NODE_MEAN, 20, 0.3, 0, 6, 7},
        {NODE_MEDIAN, 5, 1, 0, 5, 7},   {NODE_MEDIAN, 30, 0.2, 1, 6, 15}, {NODE_MEDIAN, 1, 1, 0, 1, 7},
    };
    // The loop sets rows through CGraphMean's constants on median nodes too, which is only valid
    // while both classes number their rows alike.
    static_assert(int{CGraphMean::kRowSize} == CGraphMedian::kRowSize &&
                      int{CGraphMean::kRowAlpha} == CGraphMedian::kRowAlpha,
                  "both filters keep one row layout");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type id " << c.type << " size " << c.size << " scale " << c.scale);
        std::unique_ptr<CGraphNode> node(objtest::MakeObject(c.type));
        node->SetParamValue(CGraphMean::kRowSize, c.size);
        node->SetParamValue(CGraphMean::kRowAlpha, c.alpha);
        // The window the library receives is size times scale with the fraction dropped: 3 * 0.25
        // = 0.75 gives 0 and 20 * 0.3 gives 6. Flags are 7 without Alpha and 15 with it.
        SetScale(*node, c.scale);
        ASSERT_EQ(node->Process(&input), 1);
        std::vector<BYTE> want = Pixels(input);
        if (c.type == NODE_MEAN)
            _is5_ArithmeticMeanFilter(input.GetBits(), 33, 25, 4, 132, want.data(), 132, c.window, c.flags);
        else
            _is5_MedianFilterImage(input.GetBits(), 33, 25, 4, 132, want.data(), 132, c.window, 1.0, c.flags);
        EXPECT_EQ(Pixels(node->m_bmpOutput), want);
        if (!c.alpha)
        {
            EXPECT_EQ(Channel(node->m_bmpOutput, 3), Channel(input, 3));
        }
        // A window of 0 or 1 leaves the image unchanged.
        if (c.window <= 1)
        {
            EXPECT_EQ(Pixels(node->m_bmpOutput), Pixels(input));
        }
    }
}

TEST(SaltAndPepper, NudgesALonePixelByEightLevels)
{
    CQuickBitmap input;
    Fill(input, 5, 5, 0, 0, 0, 255);
    // The lone pixel has B 255, G 100, R 3 on black with alpha 255.
    At(input, 2, 2)[0] = 255;
    At(input, 2, 2)[1] = 100;
    At(input, 2, 2)[2] = 3;
    auto nr = Make<CGraphDespeckle>(NODE_DESPECKLE);
    nr->SetParamValue(CGraphDespeckle::kRowMethod, kSaltAndPepper);
    ASSERT_EQ(nr->Process(&input), 1);
    const BYTE* p = At(nr->m_bmpOutput, 2, 2);
    // Each of the four neighbour pairs (vertical, horizontal, two diagonals) lies below the pixel
    // and lowers it by 2, so 255 - 8 = 247 and 100 - 8 = 92. Red 3 stops at 0, because a value no
    // longer above a neighbour is not lowered further.
    EXPECT_EQ(p[0], 247);
    EXPECT_EQ(p[1], 92);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], 255);
    // Its black neighbours have it on one side only: each nudge up is undone.
    EXPECT_EQ(At(nr->m_bmpOutput, 1, 2)[0], 0);
    // For a black neighbour facing 0 and 255, the pixel first rises to 1, then drops back to 0
    // because 0 < 1.
    EXPECT_EQ(At(nr->m_bmpOutput, 1, 1)[0], 0);
}

TEST(SaltAndPepper, BordersAreNudgedAlongThemAndCornersStay)
{
    // Values chosen so that every nudge shows: a bright first row and a bright last column.
    CQuickBitmap input;
    // A 4 x 3 image of 50 with alpha 9; row 0 gets blue 100, 140, 180, 220, and column 3 gets
    // green 200.
    Fill(input, 4, 3, 50, 50, 50, 9);
    for (int x = 0; x < 4; ++x)
        At(input, x, 0)[0] = BYTE(100 + 40 * x);
    for (int y = 0; y < 3; ++y)
        At(input, 3, y)[1] = 200;
    auto nr = Make<CGraphDespeckle>(NODE_DESPECKLE);
    nr->SetParamValue(CGraphDespeckle::kRowMethod, kSaltAndPepper);
    ASSERT_EQ(nr->Process(&input), 1);
    const CQuickBitmap& out = nr->m_bmpOutput;
    // First row: only the left and right neighbours count (100, 180 around 140).
    EXPECT_EQ(At(out, 1, 0)[0], 140);
    // 140 between 100 and 180 rises to 141 for the higher neighbour, then drops back to 140 for
    // the lower one.
    EXPECT_EQ(At(out, 2, 0)[0], 180); // 140 and 220 around 180
    // Corners keep their values in every channel.
    for (const auto& [x, y] : {std::pair{0, 0}, {3, 0}, {0, 2}, {3, 2}})
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(At(out, x, y)[c], At(input, x, y)[c]) << x << "," << y << " channel " << c;
    // Last column: only the rows above and below (200, 200 around 200).
    EXPECT_EQ(At(out, 3, 1)[1], 200);
    // An inner pixel with the bright column on one side only stays.
    EXPECT_EQ(At(out, 2, 1)[1], 50);
}

TEST(SaltAndPepper, MatchesTheNudgeRuleEverywhere)
{
    CQuickBitmap input;
    // The reference applies nudges in the order vertical, horizontal, then the two diagonals, each
    // to the running value. Top and bottom rows get only the horizontal pair, side columns only
    // the vertical pair, and corners none.
    Noise(input, 17, 13, 31);
    auto nr = Make<CGraphDespeckle>(NODE_DESPECKLE);
    nr->SetParamValue(CGraphDespeckle::kRowMethod, kSaltAndPepper);
    ASSERT_EQ(nr->Process(&input), 1);
    auto nudge = [](int c, int a, int b)
    {
        // Moves c up by one for each neighbour above it, then down by one for each neighbour below
        // the result. Both above gives +2, both below gives -2, one on each side gives 0.
        c += c < a;
        c += c < b;
        c -= a < c;
        c -= b < c;
        return c;
    };
    int wrong = 0;
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 17; ++x)
            for (int c = 0; c < 3; ++c)
            {
                auto v = [&](int dx, int dy) { return int(At(input, x + dx, y + dy)[c]); };
                int r = v(0, 0);
                const bool innerY = y > 0 && y < 12, innerX = x > 0 && x < 16;
                if (innerY)
                    r = nudge(r, v(0, -1), v(0, 1));
                if (innerX)
                    r = nudge(r, v(-1, 0), v(1, 0));
                if (innerX && innerY)
                {
                    r = nudge(r, v(-1, -1), v(1, 1));
                    r = nudge(r, v(-1, 1), v(1, -1));
                }
                wrong += At(nr->m_bmpOutput, x, y)[c] != r;
            }
    EXPECT_EQ(wrong, 0);
    // Alpha is copied unchanged.
    EXPECT_EQ(Channel(nr->m_bmpOutput, 3), Channel(input, 3));
}

TEST(NoiseReduction, DespeckleIsTheLibrarysInPlace)
{
    CQuickBitmap input;
    Noise(input, 19, 14, 41);
    auto nr = Make<CGraphDespeckle>(NODE_DESPECKLE);
    ASSERT_EQ(nr->Process(&input), 1);
    std::vector<BYTE> want = Pixels(input);
    // With no method set, the output equals the library despeckle applied in place to a copy, with
    // stride 19 * 4 = 76 and flags 7.
    _is5_DespeckleImage(want.data(), 19, 14, 4, 76, 7);
    EXPECT_EQ(Pixels(nr->m_bmpOutput), want);
}

TEST(WaveletDenoise, UniformImagesStayUnchanged)
{
    for (int method : {kWaveletMedium, kWaveletStrong})
        for (const auto& [w, h] : {std::pair{40, 36}, {8, 8}, {1, 40}, {40, 1}, {17, 33}})
        {
            SCOPED_TRACE(testing::Message() << "method " << method << " " << w << "x" << h);
            auto nr = Make<CGraphDespeckle>(NODE_DESPECKLE);
            nr->SetParamValue(CGraphDespeckle::kRowMethod, method);
            int wrong = 0;
            // Images over 400 pixels step the level by 5 to keep the run short; small ones test
            // every level. The sizes include single rows and columns.
            for (int v = 0; v < 256; v += (w * h > 400 ? 5 : 1))
            {
                CQuickBitmap input;
                Fill(input, w, h, BYTE(v), BYTE(255 - v), BYTE(v / 2), 33);
                ASSERT_EQ(nr->Process(&input), 1);
                wrong += Pixels(nr->m_bmpOutput) != Pixels(input);
            }
            EXPECT_EQ(wrong, 0);
        }
}

// How far the blue bytes stray from a ramp rising by `slope` per column, on average.
double Roughness(const CQuickBitmap& image, int slope)
{
    // Sums, over neighbouring columns, how far the blue step differs from slope, then averages
    // over the h * (w - 1) steps. A width of at least 2 is needed.
    double sum = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x + 1 < image.GetWidth(); ++x)
            sum += std::abs(At(image, x + 1, y)[0] - At(image, x, y)[0] - slope);
    return sum / (image.GetHeight() * (image.GetWidth() - 1));
}

// w x h, noise of -4..3 levels on b(x) in every colour channel; alpha 200.
void MakeNoisy(CQuickBitmap& image, int w, int h, int (*b)(int))
{
    image.Create(w, h);
    uint32_t seed = 7;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            for (int c = 0; c < 3; ++c)
            {
                // A linear congruential step. Its top three bits give 0..7, so the added noise is
                // -4..3 before clamping to 0..255.
                seed = seed * 1664525u + 1013904223u;
                At(image, x, y)[c] = BYTE(std::clamp(b(x) + int(seed >> 29) - 4, 0, 255));
            }
            At(image, x, y)[3] = 200;
        }
}

TEST(WaveletDenoise, SmoothsNoiseTheStrongerMoreAndKeepsAlpha)
{
    CQuickBitmap noisy;
    // The ramp runs from 20 up to 20 + 3 * 63 = 209 across the 64 columns.
    MakeNoisy(noisy, 64, 48, [](int x) { return 20 + 3 * x; });
    double previous = Roughness(noisy, 3);
    for (int method : {kWaveletMedium, kWaveletStrong})
    {
        SCOPED_TRACE(testing::Message() << "method " << method);
        auto nr = Make<CGraphDespeckle>(NODE_DESPECKLE);
        nr->SetParamValue(CGraphDespeckle::kRowMethod, method);
        ASSERT_EQ(nr->Process(&noisy), 1);
        const double rough = Roughness(nr->m_bmpOutput, 3);
        // Medium must cut roughness below 60 % of the noisy image, and Strong below 60 % of
        // Medium.
        EXPECT_LT(rough, previous * 0.6);
        previous = rough;
        EXPECT_EQ(Channel(nr->m_bmpOutput, 3), Channel(noisy, 3));
    }
}

TEST(WaveletDenoise, ValuesPastTheRangeAreClampedNotWrapped)
{
    // Black and white at random: the reconstruction leaves 0..1 in places.
    CQuickBitmap input;
    Noise(input, 48, 40, 77);
    BYTE* bits = input.GetBits();
    for (int i = 0; i < 48 * 40 * 4; ++i)
        bits[i] = bits[i] & 0x80 ? 255 : 0;
    for (int method : {kWaveletMedium, kWaveletStrong})
    {
        SCOPED_TRACE(testing::Message() << "method " << method);
        auto nr = Make<CGraphDespeckle>(NODE_DESPECKLE);
        nr->SetParamValue(CGraphDespeckle::kRowMethod, method);
        ASSERT_EQ(nr->Process(&input), 1);
        int outside = 0, wrong = 0;
        for (int c = 0; c < 3; ++c)
        {
            std::vector<float> plane;
            for (BYTE v : Channel(input, c))
                plane.push_back(v / 255.0f);
            std::vector<float> p1(plane.size()), p2(plane.size());
            // Medium corresponds to strength 1.1 and softness 0.2, Strong to 1.6 and 0.1. The same
            // plane is run through WaveletDenoise directly for comparison.
            CGraphDespeckle::WaveletDenoise(plane.data(), p1.data(), p2.data(), 48, 40,
                                            method == kWaveletMedium ? 1.1f : 1.6f,
                                            method == kWaveletMedium ? 0.2f : 0.1f);
            const std::vector<BYTE> got = Channel(nr->m_bmpOutput, c);
            for (size_t i = 0; i < plane.size(); ++i)
            {
                outside += plane[i] < 0 || plane[i] > 1;
                // The node must clamp each float to 0..1 before scaling by 255 and truncating, so
                // values above 1 saturate at 255 and negatives become 0, not wrapping around.
                wrong += got[i] != BYTE(std::clamp(plane[i], 0.0f, 1.0f) * 255.0f);
            }
        }
        EXPECT_GT(outside, 0);
        EXPECT_EQ(wrong, 0);
    }
}

// The wavelet denoiser in its plain form: one line at a time, one pixel at a time.
void PlainWaveletDenoise(std::vector<float>& p0, int w, int h, float t, float low, int levels)
{
    const size_t n = p0.size();
    // p0 holds the image and, after each level, the sum of the denoised details. p1 and p2 take
    // turns holding the smoothed plane.
    std::vector<float> p1(n), p2(n), line(std::max(w, h));
    // Sorts smoothed brightness into five bands, brightest first, so the noise level is estimated
    // separately per band.
    auto band = [](float v) { return v > 0.8f ? 0 : v > 0.6f ? 1 : v > 0.4f ? 2 : v > 0.2f ? 3 : 4; };
    float* last = nullptr;
    for (int lev = 0; lev < levels; ++lev)
    {
        // At level 0 the details are computed in p0 itself. Later levels smooth the previous
        // level's smoothed plane.
        float* hi = lev == 0 ? p0.data() : (lev % 2 ? p1.data() : p2.data());
        float* lo = lev % 2 == 0 ? p1.data() : p2.data();
        // Spacing doubles each level: 1, 2, 4, 8, 16.
        const int s = 1 << lev;
        for (int y = 0; y < h; ++y)
        {
            CGraphDespeckle::HatTransform(line.data(), hi + size_t(y) * w, 1, w, s);
            for (int x = 0; x < w; ++x)
                lo[size_t(y) * w + x] = line[x] * 0.25f;
        }
        for (int x = 0; x < w; ++x)
        {
            CGraphDespeckle::HatTransform(line.data(), lo + x, w, h, s);
            for (int y = 0; y < h; ++y)
                lo[size_t(y) * w + x] = line[y] * 0.25f;
        }
        // tau shrinks as the level rises. Only detail values inside plus or minus tau feed the
        // per-band noise estimate.
        const float tau = 5.0f / 64 * std::exp(-2.6f * std::sqrt(float(lev + 1))) * 0.8002f / std::exp(-2.6f);
        float sums[5] = {};
        int counts[5] = {};
        for (size_t i = 0; i < n; ++i)
        {
            hi[i] -= lo[i];
            if (-tau < hi[i] && hi[i] < tau)
            {
                sums[band(lo[i])] += hi[i] * hi[i];
                ++counts[band(lo[i])];
            }
        }
        for (size_t i = 0; i < n; ++i)
        {
            const int b = band(lo[i]);
            // The +1 in the divisor keeps a band with no samples from dividing by zero.
            const float th = t * std::sqrt(sums[b] / float(counts[b] + 1));
            // Soft thresholding: values beyond th shrink toward it by th * (1 - low), and values
            // inside are scaled by low.
            if (hi[i] < -th)
                hi[i] += th - th * low;
            else if (hi[i] > th)
                hi[i] -= th - th * low;
            else
                hi[i] *= low;
            // Level 0's details already sit in p0, so only later levels are added back.
            if (hi != p0.data())
                p0[i] += hi[i];
        }
        last = lo;
    }
    // Adding the last smoothed plane completes the reconstruction. With no levels, last stays null
    // and p0 is left as is.
    for (size_t i = 0; last && i < n; ++i)
        p0[i] += last[i];
}

TEST(WaveletDenoise, MatchesThePlainFormWithTheLevelsTheSizeAllows)
{
    struct Case
    {
        // levels counts the spacings 1, 2, 4, 8, 16 that are smaller than the shorter side. For 16
        // x 9: 1, 2, 4 and 8 give 4. For 8 x 8 it is 3, and for 1 x 40 it is 0.
        int w, h, levels;
    } cases[] = {{83, 61, 5}, {33, 40, 5}, {8, 8, 3}, {17, 100, 5}, {16, 9, 4}, {1, 40, 0}, {2, 2, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        CQuickBitmap input;
        Noise(input, c.w, c.h, 91);
        std::vector<float> want;
        for (BYTE v : Channel(input, 1))
            want.push_back(v / 255.0f);
        std::vector<float> got = want, p1(want.size()), p2(want.size());
        PlainWaveletDenoise(want, c.w, c.h, 1.6f, 0.1f, c.levels);
        CGraphDespeckle::WaveletDenoise(got.data(), p1.data(), p2.data(), c.w, c.h, 1.6f, 0.1f);
        // Exact float equality requires the same arithmetic in the same order, not just a close
        // result.
        EXPECT_TRUE(got == want);
    }
}

TEST(WaveletDenoise, HatTransformMirrorsAtBothEnds)
{
    const float x[] = {1, 2, 4, 8, 16};
    float t[5];
    CGraphDespeckle::HatTransform(t, x, 1, 5, 2);
    // t[i] = 2 x[i] + x[|i - 2|] + x[i + 2], that one mirrored about the last element
    const float want[] = {2 + 4 + 4, 4 + 2 + 8, 8 + 1 + 16, 16 + 2 + 8, 32 + 4 + 4};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(t[i], want[i]) << i;
    // Every other element of a longer line.
    const float y[] = {1, 0, 2, 0, 4, 0, 8, 0, 16, 0};
    // Stride 2 reads elements 0, 2, 4, 6, 8, so the zeros in between are skipped and the same
    // results come out.
    CGraphDespeckle::HatTransform(t, y, 2, 5, 2);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(t[i], want[i]) << i;
}
} // namespace
