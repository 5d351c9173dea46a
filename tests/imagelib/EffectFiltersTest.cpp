// Canny edges, oil paint, displacement and noise.

#include "FiltersTestImage.h"

namespace filters_test
{
namespace
{
// Tests the effect filters against exact expectations. Canny runs on two-level images built by
// Step, and oil paint is compared with ReferenceOilPaint evaluated pixel by pixel. Displacement
// goes through the calling thread's transform list, which must be cleared, then filled by
// _is5_AddBumpMapDisplacementTransform, then applied by _is5_TransformProcess. Noise is checked
// for repeatability, channel scaling and the statistics of each kind. Step splits an image into
// two flat halves: left and right when vertical, otherwise top and bottom.
Image Step(int w, int h, bool vertical, BYTE a, BYTE b)
{
    Image im(w, h, 1, 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            im.at(x, y) = (vertical ? x < w / 2 : y < h / 2) ? a : b;
    return im;
}

TEST(FiltersTest, CannyFindsOneLineAtAStepAndNothingOnAFlatPlane)
{
    for (bool vertical : {true, false})
    {
        SCOPED_TRACE(vertical ? "vertical step" : "horizontal step");
        // In both orientations the dimension crossing the step is 16 pixels long.
        const int w = vertical ? 16 : 12, h = vertical ? 12 : 16;
        Image src = Step(w, h, vertical, 20, 220);
        Image dst(w, h, 1, 2, 77);
        ASSERT_TRUE(
            _is5_CannyEdgeDetector(src.data(), w, h, src.stride, dst.data(), dst.stride, 3.5, 0.5, 0.9, 0));
        // Every line across the step holds exactly one edge pixel, all at the same place next to the step.
        const int lines = vertical ? h : w, across = vertical ? w : h;
        // where records the first edge position found, and every later edge pixel in every line
        // must sit at that same position.
        int where = -1;
        for (int i = 0; i < lines; ++i)
        {
            int count = 0;
            for (int j = 0; j < across; ++j)
            {
                const BYTE v = vertical ? dst.at(j, i) : dst.at(i, j);
                ASSERT_TRUE(v == 0 || v == 255);
                if (v == 255)
                {
                    ++count;
                    if (where < 0)
                        where = j;
                    EXPECT_EQ(j, where);
                }
            }
            EXPECT_EQ(count, 1) << "line " << i;
        }
        // With 16 samples across, the step lies between indices 7 and 8, so the edge must sit on
        // one side of it.
        EXPECT_TRUE(where == across / 2 - 1 || where == across / 2) << where;
        EXPECT_TRUE(dst.PaddingIntact());
    }
    Image flat(8, 8, 1, 0, 123), out(8, 8, 1, 0, 9);
    ASSERT_TRUE(_is5_CannyEdgeDetector(flat.data(), 8, 8, 8, out.data(), 8, 3.5, 0.2, 0.6, 0));
    // A flat plane has no gradient, so every one of the 64 output pixels must be written as 0.
    EXPECT_EQ(std::count(out.px.begin(), out.px.end(), 0), 64);
}

TEST(FiltersTest, CannyKeepsAWeakEdgeOnlyWhenItReachesTheHighThreshold)
{
    // A strong step (0 -> 200) and, apart from it, a weak one (200 -> 230): 15 % of the strongest gradient.
    Image src(16, 6, 1);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 16; ++x)
            src.at(x, y) = x < 4 ? 0 : (x < 12 ? 200 : 230);
    // Returns the columns that hold edge pixels for the given thresholds. A column with any edge
    // must have it in all 6 rows, since the steps are vertical.
    auto columns = [&](double low, double high)
    {
        Image dst(16, 6, 1);
        EXPECT_TRUE(
            _is5_CannyEdgeDetector(src.data(), 16, 6, src.stride, dst.data(), dst.stride, 0.0, low, high, 0));
        std::vector<int> cols;
        for (int x = 0; x < 16; ++x)
        {
            int n = 0;
            for (int y = 0; y < 6; ++y)
                n += dst.at(x, y) == 255;
            if (n)
            {
                EXPECT_EQ(n, 6) << "column " << x;
                cols.push_back(x);
            }
        }
        return cols;
    };
    // Each edge lands on the last column before its step: column 3 for the strong step, column 11
    // for the weak one.
    EXPECT_EQ(columns(0.1, 0.5), std::vector<int>({3}));      // weak and unconnected: dropped
    EXPECT_EQ(columns(0.1, 0.14), std::vector<int>({3, 11})); // above the high threshold: kept
    EXPECT_EQ(columns(0.14, 0.1), std::vector<int>({3, 11})); // thresholds given in the wrong order
}

TEST(FiltersTest, OilPaintTakesTheDominantLevelsColour)
{
    Image src(5, 5, 3, 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
        {
            src.at(x, y, 0) = 10;
            src.at(x, y, 1) = 20;
            src.at(x, y, 2) = 30;
        }
    // Each flag value from 0 to 3 must leave the flat 10, 20, 30 image exactly as it was.
    for (UINT32 flags : {0u, 1u, 2u, 3u})
    {
        Image flat(5, 5, 3, 1);
        ASSERT_TRUE(_is5_OilPaintRGB(src.data(), 5, 5, src.stride, flat.data(), flat.stride, 2, 42, flags));
        EXPECT_EQ(flat.px, src.px) << "flags " << flags; // a flat area keeps its colour
    }
    Image speck = src;
    speck.at(2, 2, 0) = speck.at(2, 2, 1) = speck.at(2, 2, 2) = 240;
    speck.at(0, 0, 0) = 14; // same level as its neighbours: averaged in
    Image dst(5, 5, 3, 1);
    // With 16 levels, a pixel's level is its channel mean times 16 / 256. The mean (10 + 20 + 30)
    // / 3 = 20 gives level 1, the speck's 240 gives level 15, and (14 + 20 + 30) / 3 = 21 still
    // gives level 1. The centre's window holds eight level-1 pixels and one at level 15, so the
    // centre takes the level-1 average of 10, 20, 30.
    ASSERT_TRUE(_is5_OilPaintRGB(speck.data(), 5, 5, speck.stride, dst.data(), dst.stride, 1, 16, 0));
    EXPECT_EQ(dst.at(2, 2, 0), 10);
    EXPECT_EQ(dst.at(2, 2, 2), 30);
    EXPECT_EQ(dst.at(1, 1, 0), 11); // the level's eight pixels: (14 + 7 x 10) / 8, rounded
    EXPECT_EQ(dst.at(1, 1, 1), 20);
    // The corner's window clamps x and y to {0, 0, 1}. (0,0) is counted 4 times, (1,0) and (0,1)
    // twice each and (1,1) once, so red is (4 x 14 + 5 x 10 + 4) / 9 = 110 / 9 = 12.
    EXPECT_EQ(dst.at(0, 0, 0), 12); // repeated border: four copies of 14, five of 10
}

// The oil-paint rule, one pixel at a time.
void ReferenceOilPaint(const Image& src, int brush, int levels, UINT32 flags, int x, int y, BYTE out[3])
{
    // count holds the number of pixels at each level, sum holds the channel totals per level
    // (three entries per level), and total sums the whole window for the contrast step.
    std::vector<int> count(levels, 0), sum(size_t(levels) * 3, 0);
    int total[3] = {};
    for (int dy = -brush; dy <= brush; ++dy)
        for (int dx = -brush; dx <= brush; ++dx)
        {
            // Clamping repeats the border pixels, so every window holds (2 x brush + 1)^2 samples,
            // even at the corners.
            const int xx = Clamp(x + dx, 0, src.w - 1), yy = Clamp(y + dy, 0, src.h - 1);
            // The integer channel mean is scaled into 0..levels-1. For example, 255 x levels / 256
            // is always less than levels.
            const int l = ((src.at(xx, yy, 0) + src.at(xx, yy, 1) + src.at(xx, yy, 2)) / 3) * levels / 256;
            ++count[l];
            for (int c = 0; c < 3; ++c)
            {
                sum[size_t(l) * 3 + c] += src.at(xx, yy, c);
                total[c] += src.at(xx, yy, c);
            }
        }
    const int best =
        int(std::max_element(count.begin(), count.end()) - count.begin()); // first of the largest
    int n = 0, s[3] = {};
    // With IS_OILPAINT_BLEND_EDGES, the neighbouring level on each side of the winner is pooled in
    // as well, bounded to the valid range.
    const int reach = (flags & IS_OILPAINT_BLEND_EDGES) ? 1 : 0;
    for (int l = std::max(0, best - reach); l <= std::min(levels - 1, best + reach); ++l)
    {
        n += count[l];
        for (int c = 0; c < 3; ++c)
            s[c] += sum[size_t(l) * 3 + c];
    }
    const int area = (2 * brush + 1) * (2 * brush + 1);
    for (int c = 0; c < 3; ++c)
    {
        // This is a rounded mean. n is at least 1, because the winning level holds at least one
        // sample.
        int v = (s[c] + n / 2) / n;
        if (flags & IS_OILPAINT_CONTRAST)
            v += (v - (total[c] + area / 2) / area) / 2;
        out[c] = BYTE(Clamp(v, 0, 255));
    }
}

TEST(FiltersTest, OilPaintMatchesDirectEvaluation)
{
    struct Case
    {
        int w, h, brush, levels;
    };
    // Small brushes and very wide images with many levels take the one-histogram path, the
    // rest the per-column histograms.
    const Case cases[] = {{60, 40, 3, 16}, {60, 40, 2, 42}, {2100, 3, 3, 256}, {33, 70, 9, 128}};
    for (const Case& tc : cases)
    {
        Image src(tc.w, tc.h, 3, 1);
        // The seed depends on the case, so each size gets different data.
        src.Randomize(unsigned(tc.w + tc.levels));
        for (size_t i = 0; i < src.px.size(); ++i) // clustered colours, so levels repeat
            src.px[i] &= 0xF0;
        for (UINT32 flags : {0u, 1u, 2u, 3u})
        {
            SCOPED_TRACE(testing::Message()
                         << tc.w << "x" << tc.h << " brush " << tc.brush << " flags " << flags);
            Image dst(tc.w, tc.h, 3, 1);
            ASSERT_TRUE(_is5_OilPaintRGB(src.data(), tc.w, tc.h, src.stride, dst.data(), dst.stride, tc.brush,
                                         tc.levels, flags));
            int wrong = 0;
            for (int y = 0; y < tc.h; ++y)
                for (int x = 0; x < tc.w; ++x)
                {
                    BYTE want[3];
                    ReferenceOilPaint(src, tc.brush, tc.levels, flags, x, y, want);
                    for (int c = 0; c < 3; ++c)
                        wrong += dst.at(x, y, c) != want[c];
                }
            // Every channel of every pixel must equal the reference, for each of the four flag
            // values.
            EXPECT_EQ(wrong, 0);
        }
    }
}

// Map with a horizontal slope of 8 levels per pixel.
std::vector<BYTE> RampMap(int w, int h)
{
    std::vector<BYTE> m(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m[size_t(y) * w + x] = BYTE(8 * x);
    return m;
}

TEST(FiltersTest, DisplacementIsIdentityForFlatMapOrZeroStrength)
{
    Image src(7, 5, 4);
    src.Randomize(11);
    const std::vector<BYTE> grey(35, 128);
    const std::vector<BYTE> ramp = RampMap(7, 5);
    struct Case
    {
        const std::vector<BYTE>* map;
        double strength;
    };
    // A flat grey map has no slope, and zero strength scales any slope to nothing, so both cases
    // must reproduce the source.
    for (const Case& tc : {Case{&grey, 20.0}, Case{&ramp, 0.0}})
    {
        Image dst(7, 5, 4);
        // The transform list persists between calls on this thread, so it is emptied before a new
        // transform is added.
        ASSERT_TRUE(_is5_ClearAllTransforms());
        ASSERT_TRUE(_is5_AddBumpMapDisplacementTransform(7, 5, tc.strength, tc.map->data(), 7, 5));
        ASSERT_TRUE(_is5_TransformProcess(src.data(), 7, 5, 4, src.stride, dst.data(), dst.stride, 6, 0, 0));
        EXPECT_EQ(dst.px, src.px);
    }
}

TEST(FiltersTest, DisplacementFollowsTheMapsSlope)
{
    Image src(10, 3, 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x)
            src.at(x, y) = BYTE(10 * x + y);
    const std::vector<BYTE> ramp = RampMap(10, 3);
    Image dst(10, 3, 1);
    _is5_ClearAllTransforms();
    ASSERT_TRUE(
        _is5_AddBumpMapDisplacementTransform(10, 3, 4.0, ramp.data(), 10, 3)); // 4 / 16 x 8 = 2 pixels
    ASSERT_TRUE(_is5_TransformProcess(src.data(), 10, 3, 1, src.stride, dst.data(), dst.stride, 6, 0, 0));
    for (int y = 0; y < 3; ++y)
        for (int x = 1; x < 9; ++x)
            EXPECT_EQ(dst.at(x, y), src.at(std::min(x + 2, 9), y)) << x << "," << y;

    // Without clamping, points beyond the right border read zero bytes.
    ASSERT_TRUE(_is5_TransformProcess(src.data(), 10, 3, 1, src.stride, dst.data(), dst.stride, 2, 0, 0));
    // Pixel 8 would read column 10, one past the edge, and gets 0, while pixel 7 still reads
    // column 9.
    EXPECT_EQ(dst.at(8, 1), 0);
    EXPECT_EQ(dst.at(7, 1), src.at(9, 1));
}

// Builds a 3-byte noise image and checks that generating it leaves the row padding untouched.
Image Noise(int w, int h, COLORREF colour, int size, int kind)
{
    Image im(w, h, 3, 2);
    EXPECT_TRUE(_is5_GenerateColoredNoise(im.data(), w, h, im.stride, colour, size, kind));
    EXPECT_TRUE(im.PaddingIntact());
    return im;
}

TEST(FiltersTest, NoiseRepeatsForTheSameArgumentsAndDiffersOtherwise)
{
    for (int kind : {0, 2, 3, 4, 5})
    {
        SCOPED_TRACE(kind);
        const Image a = Noise(64, 48, 0xFFFFFF, 20, kind);
        EXPECT_EQ(Noise(64, 48, 0xFFFFFF, 20, kind).px, a.px);
        // Changing the size argument from 20 to 21 must change the pixels.
        EXPECT_NE(Noise(64, 48, 0xFFFFFF, 21, kind).px, a.px);
        // A smaller call gives the top-left part of a larger one.
        const Image small = Noise(20, 10, 0xFFFFFF, 20, kind);
        // So the noise depends on the pixel's position and not on the size of the image.
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(small.at(x, y, 1), a.at(x, y, 1));
        // Channels are scaled by the colour: R full, G a quarter, B none.
        const Image tinted = Noise(64, 48, RGB(255, 64, 0), 20, kind);
        int maxG = 0, maxB = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
            {
                maxG = std::max<int>(maxG, tinted.at(x, y, 1));
                maxB = std::max<int>(maxB, tinted.at(x, y, 2));
            }
        // G must stay within its scaled maximum yet still vary, while B, scaled by 0, must be zero
        // everywhere.
        EXPECT_LE(maxG, 64);
        EXPECT_GT(maxG, 0);
        EXPECT_EQ(maxB, 0);
    }
}

TEST(FiltersTest, NoiseKindsHaveTheirCharacter)
{
    // Computes the mean, the standard deviation and the mean absolute difference between
    // horizontal neighbours in channel 0. Each row gives w - 1 pairs, hence n - h as the divisor.
    auto stats = [](const Image& im, double& mean, double& sd, double& step)
    {
        double s = 0, s2 = 0, d = 0;
        int n = 0;
        for (int y = 0; y < im.h; ++y)
            for (int x = 0; x < im.w; ++x)
            {
                const int v = im.at(x, y, 0);
                s += v;
                s2 += double(v) * v;
                if (x > 0)
                    d += std::abs(v - im.at(x - 1, y, 0));
                ++n;
            }
        mean = s / n;
        sd = std::sqrt(s2 / n - mean * mean);
        step = d / (n - im.h);
    };
    double mean, sd, step;
    stats(Noise(128, 128, 0xFFFFFF, 20, IS_NOISE_GAUSSIAN), mean, sd, step);
    EXPECT_NEAR(mean, 127.5, 3.0);
    EXPECT_NEAR(sd, 51.0, 3.0); // 0.2 x 255
    stats(Noise(128, 128, 0xFFFFFF, 100, IS_NOISE_UNIFORM), mean, sd, step);
    EXPECT_NEAR(mean, 127.5, 3.0);
    EXPECT_NEAR(sd, 73.6, 3.0); // 255 / sqrt(12)
    stats(Noise(128, 128, 0xFFFFFF, 20, IS_NOISE_NEGEXP), mean, sd, step);
    // A mean of 51 is 20 % of 255, matching the size argument of 20.
    EXPECT_NEAR(mean, 51.0, 3.0);
    stats(Noise(128, 128, 0xFFFFFF, 20, IS_NOISE_PERLIN), mean, sd, step);
    // Perlin noise must still vary across the image while neighbouring pixels differ only a
    // little.
    EXPECT_GT(sd, 8.0);
    EXPECT_LT(step, 6.0); // smooth at the scale of a pixel
}
} // namespace
} // namespace filters_test
