// The per-pixel kernels and tables of the tone and colour objects.
#include "imaging/ColorModel.h"
#include "imaging/ThreePointLut.h"
#include "objects/adjust/tone/ToneKernels.h"
#include "SimdLevels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
struct Bgra
{
    // The fields are in the byte order of a four-byte pixel: blue, green, red, alpha.
    int b, g, r, a;
};

// Pixels flattens the list into bytes in that order. The BYTE casts keep only the low eight bits
// of each int.
std::vector<BYTE> Pixels(std::initializer_list<Bgra> list)
{
    std::vector<BYTE> v;
    for (const Bgra& p : list)
        v.insert(v.end(), {BYTE(p.b), BYTE(p.g), BYTE(p.r), BYTE(p.a)});
    return v;
}

// Every byte is random, alpha included. The fixed seed (7 by default) gives the same pixels on
// every run, so failures can be reproduced.
std::vector<BYTE> RandomPixels(size_t count, unsigned seed = 7)
{
    std::mt19937 rng(seed);
    std::vector<BYTE> v(count * 4);
    for (BYTE& b : v)
        b = static_cast<BYTE>(rng() & 0xFF);
    return v;
}

size_t Count(const std::vector<BYTE>& v)
{
    // The count assumes four bytes per pixel, and any leftover bytes are dropped.
    return v.size() / 4;
}

// Hue in degrees of 0..255 R, G, B (HSV hue).
double HueOf(int R, int G, int B)
{
    const double r = R / 255.0, g = G / 255.0, b = B / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    // This picks the HSV sector by the largest channel. For (255, 0, 43), red is largest: (0 -
    // 43/255) / 1 is -0.1686, times 60 gives -10.1, and adding 360 gives 349.9 degrees.
    double h = r == mx ? (g - b) / d : g == mx ? 2 + (b - r) / d : 4 + (r - g) / d;
    h *= 60;
    return h < 0 ? h + 360 : h;
}
} // namespace

// The table pass on four- and three-byte pixels against the plain look-up per byte, over
// enough pixels for several threads, into another buffer and in place.
TEST(ToneKernels, ChannelTablesMatchThePlainLookUp)
{
    tone::ChannelTables t;
    std::mt19937 rng(5);
    for (BYTE* table : {t.blue, t.green, t.red})
        for (int i = 0; i < 256; ++i)
            table[i] = static_cast<BYTE>(rng());
    // 200003 is odd and large, so the pass is split into uneven slices and the last one ends in a
    // partial group.
    const size_t n = 200003;
    const std::vector<BYTE> in = RandomPixels(n, 13);
    for (const int bpp : {4, 3})
    {
        SCOPED_TRACE(bpp);
        // The three-byte case reuses the first n * 3 random bytes, read as packed BGR pixels.
        const std::vector<BYTE> src(in.begin(), in.begin() + n * bpp);
        // Only the first three bytes of each pixel are mapped. In the four-byte case, alpha stays
        // as copied from src.
        std::vector<BYTE> expect = src;
        for (size_t i = 0; i < n; ++i)
        {
            expect[i * bpp] = t.blue[src[i * bpp]];
            expect[i * bpp + 1] = t.green[src[i * bpp + 1]];
            expect[i * bpp + 2] = t.red[src[i * bpp + 2]];
        }
        auto apply = bpp == 4 ? tone::ApplyChannelTables : tone::ApplyChannelTablesBgr;
        std::vector<BYTE> out(src.size()), same = src;
        apply(src.data(), out.data(), n, t);
        // Passing the same buffer as source and destination checks that the in-place pass gives
        // the same result as the separate buffer.
        apply(same.data(), same.data(), n, t);
        EXPECT_EQ(out, expect);
        EXPECT_EQ(same, expect);
    }
}

TEST(ToneKernels, InvertTwiceGivesTheInputAndKeepsAlpha)
{
    const std::vector<BYTE> in = RandomPixels(1000);
    std::vector<BYTE> once(in.size()), twice(in.size());
    // Each colour byte becomes 255 minus itself and alpha is kept, so a second pass gives the
    // input back exactly.
    tone::Invert(in.data(), once.data(), Count(in));
    tone::Invert(once.data(), twice.data(), Count(in));
    EXPECT_EQ(twice, in);
    EXPECT_EQ(once[0], 255 - in[0]);
    EXPECT_EQ(once[3], in[3]);
}

TEST(ToneKernels, DesaturateMixesByPercent)
{
    const std::vector<BYTE> in = Pixels({{255, 255, 255, 9}, {0, 0, 0, 1}, {10, 200, 60, 77}});
    std::vector<BYTE> out(in.size());
    // 0 %: each channel becomes (255 c) >> 8.
    tone::Desaturate(in.data(), out.data(), Count(in), 0, 0.2126, 0.7152, 0.0722);
    // At 0 %, (255 c) >> 8 gives 2550 >> 8 = 9 for blue 10, 51000 >> 8 = 199 for green 200, and
    // 15300 >> 8 = 59 for red 60.
    EXPECT_EQ(out, Pixels({{254, 254, 254, 9}, {0, 0, 0, 1}, {9, 199, 59, 77}}));
    // 100 %: the weighted grey in all three; white sums to 254.99999999999997.
    tone::Desaturate(in.data(), out.data(), Count(in), 100, 0.2126, 0.7152, 0.0722);
    // The weights apply to R, G, B in that order: 0.2126 × 60 + 0.7152 × 200 + 0.0722 × 10 =
    // 156.518, which truncates to 156.
    const int v = static_cast<int>(0.2126 * 60 + 0.7152 * 200 + 0.0722 * 10);
    EXPECT_EQ(out, Pixels({{254, 254, 254, 9}, {0, 0, 0, 1}, {v, v, v, 77}}));
    // Weights summing to 0 become 0.3333 each.
    tone::Desaturate(in.data(), out.data(), Count(in), 100, 0, 0, 0);
    const int e = static_cast<int>(0.3333 * (10 + 200 + 60));
    // out[8] is the blue byte of the third pixel: 0.3333 × 270 = 89.99, which truncates to 89.
    EXPECT_EQ(out[8], e);
    EXPECT_EQ(out[0], 254); // 0.9999 x 255
}

TEST(ToneKernels, ColorBoostLeavesGreysAndWorksInIntegers)
{
    std::vector<BYTE> greys;
    for (int g = 0; g < 256; g += 15)
        greys.insert(greys.end(), {BYTE(g), BYTE(g), BYTE(g), 200});
    std::vector<BYTE> out(greys.size());
    for (double boost : {0.0, 40.0, 150.0})
    {
        tone::ColorBoost(greys.data(), out.data(), Count(greys), boost);
        // For a grey every channel is equal, so the boost has nothing to spread. Each grey must
        // come back unchanged at every boost tried.
        EXPECT_EQ(out, greys) << boost;
    }
    const std::vector<BYTE> in = Pixels({{50, 100, 200, 3}, {0, 0, 255, 4}});
    out.resize(in.size());
    tone::ColorBoost(in.data(), out.data(), Count(in), 40); // d = 51, e = 408
    // Pure red (B 0, G 0, R 255) is already at both limits and stays the same. A boost of 0 below
    // must also be the identity on random pixels.
    EXPECT_EQ(out, Pixels({{25, 93, 231, 3}, {0, 0, 255, 4}}));
    const std::vector<BYTE> random = RandomPixels(500);
    out.resize(random.size());
    tone::ColorBoost(random.data(), out.data(), Count(random), 0);
    EXPECT_EQ(out, random);
}

TEST(ToneKernels, ExposureCurves)
{
    BYTE t[256];
    // An exposure of 0 must give the identity table.
    tone::ExposureTable(0, t);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(t[i], i);
    struct Case
    {
        double e;
        int at128;
    } cases[] = {{2, 191}, {4, 239}, {-2, 64}, {-4, 16}, {1, 159}};
    for (const Case& c : cases)
    {
        tone::ExposureTable(c.e, t);
        EXPECT_EQ(t[128], c.at128) << c.e;
        EXPECT_EQ(t[0], 0);
        EXPECT_EQ(t[255], 255);
    }
}

TEST(ToneKernels, GammaSaturationModes)
{
    const std::vector<BYTE> in = Pixels({{0, 100, 200, 5}, {200, 100, 50, 6}, {0, 0, 0, 7}, {90, 90, 90, 8}});
    std::vector<BYTE> out(in.size());
    // Effect 0 is k = 1: the identity.
    tone::GammaSaturation(in.data(), out.data(), Count(in), 0, 0);
    EXPECT_EQ(out, in);
    // Effect 25 is k = 2: (c / M)^2 M.
    tone::GammaSaturation(in.data(), out.data(), Count(in), 25, 0);
    // With M = 200 for both coloured pixels, green 100 becomes (100/200)^2 × 200 = 50, and red 50
    // becomes 12.5, stored as 13. Black and the grey, where c equals M, stay the same.
    EXPECT_EQ(out, Pixels({{0, 50, 200, 5}, {200, 50, 13, 6}, {0, 0, 0, 7}, {90, 90, 90, 8}}));
    // Red light: only the pixel whose largest channel is red changes.
    tone::GammaSaturation(in.data(), out.data(), Count(in), 25, 2);
    EXPECT_EQ(out, Pixels({{0, 50, 200, 5}, {200, 100, 50, 6}, {0, 0, 0, 7}, {90, 90, 90, 8}}));
    // Blue light: only the pixel whose largest channel is blue.
    tone::GammaSaturation(in.data(), out.data(), Count(in), 25, 1);
    EXPECT_EQ(out, Pixels({{0, 100, 200, 5}, {200, 50, 13, 6}, {0, 0, 0, 7}, {90, 90, 90, 8}}));
}

TEST(ToneKernels, HardClipTables)
{
    BYTE t[256];
    tone::HardClipTable(100, 200, true, 0, t);
    // With smoothing on, values at or below the low bound 100 go to 0, the high bound 200 maps to
    // 255, and the range between follows an S-curve.
    EXPECT_EQ(t[99], 0);
    EXPECT_EQ(t[100], 0);
    EXPECT_EQ(t[150], 127); // t = 0.5: s = 0.5, 127.5 truncated
    EXPECT_EQ(t[200], 255);
    tone::HardClipTable(100, 200, false, 0, t);
    // With smoothing off, values inside (100, 200] keep their level. The low bound and below go to
    // 0, and values above 200 go to 255.
    EXPECT_EQ(t[100], 0);
    EXPECT_EQ(t[101], 101);
    EXPECT_EQ(t[200], 200);
    EXPECT_EQ(t[201], 255);
    tone::HardClipTable(100, 200, false, 255, t); // exclusion
    // With the fourth argument at 255, level 50, below the range, becomes 255 instead of 0.
    EXPECT_EQ(t[50], 255);
    tone::HardClipTable(80, 80, true, 0, t);
    // When low equals high, the smooth table is a step: 79 goes to 0 and 80 goes to 255.
    EXPECT_EQ(t[79], 0);
    EXPECT_EQ(t[80], 255);
}

TEST(ToneKernels, HardClipAutoLevelsOnFlatImages)
{
    struct Case
    {
        int level, low, high;
    } cases[] = {{0, 0, 1}, {77, 77, 78}, {254, 254, 255}, {255, 0, 255}};
    for (const Case& c : cases)
    {
        const int w = 50, h = 40; // 5 x 4 samples
        // Every byte, alpha included, holds the same level, so the image is flat.
        std::vector<BYTE> img(size_t(w) * h * 4, BYTE(c.level));
        int low = -1, high = -1;
        tone::HardClipAutoLevels(img.data(), w, h, low, high);
        // A flat level L gives low L and high L + 1, which keeps the range at least one wide.
        // Level 255 instead gives the full range 0 to 255.
        EXPECT_EQ(low, c.low) << c.level;
        EXPECT_EQ(high, c.high) << c.level;
    }
}

TEST(ToneKernels, HardClipChoosesTheChannel)
{
    const std::vector<BYTE> in = Pixels({{10, 120, 250, 150}, {250, 30, 100, 40}});
    BYTE smooth[256], hard[256];
    tone::HardClipTable(50, 200, true, 0, smooth);
    tone::HardClipTable(50, 200, false, 0, hard);
    std::vector<BYTE> out(in.size());
    // Alpha with smoothing on: nothing changes; with it off only alpha is clipped.
    tone::HardClip(in.data(), out.data(), Count(in), smooth, 4, false, false);
    EXPECT_EQ(out, in);
    tone::HardClip(in.data(), out.data(), Count(in), hard, 4, false, true);
    EXPECT_EQ(out, Pixels({{10, 120, 250, 150}, {250, 30, 100, 0}}));
    // Red only.
    tone::HardClip(in.data(), out.data(), Count(in), hard, 1, false, true);
    // Channel 1 is red: 250 is above 200 and becomes 255, while 100 is inside the range and stays.
    EXPECT_EQ(out, Pixels({{10, 120, 255, 150}, {250, 30, 100, 40}}));
    // Grey: all three from (B + G + R) / 3 = 126 and 126.
    tone::HardClip(in.data(), out.data(), Count(in), hard, 0, true, true);
    // Channel 0 with the grey flag uses the truncated mean: (10 + 120 + 250) / 3 and (250 + 30 +
    // 100) / 3 are both 126, which lies inside 50..200.
    EXPECT_EQ(out, Pixels({{126, 126, 126, 150}, {126, 126, 126, 40}}));
}

TEST(ToneKernels, ThresholdPerChannelAndByIntensity)
{
    const std::vector<BYTE> in = Pixels({{100, 128, 127, 1}, {255, 255, 255, 2}, {0, 0, 0, 3}});
    std::vector<BYTE> out(in.size());
    tone::Threshold(in.data(), out.data(), Count(in), 128, 128, 128, false);
    // Per channel, a byte at or above its threshold becomes 255 and any other byte becomes 0.
    // Green 128 passes at 128, while blue 100 and red 127 fail.
    EXPECT_EQ(out, Pixels({{0, 255, 0, 1}, {255, 255, 255, 2}, {0, 0, 0, 3}}));
    // In intensity mode, each channel compares the pixel's (100 + 128 + 127) / 3 = 118 with its
    // own threshold. Only red, whose threshold is the first argument 118, reaches it.
    tone::Threshold(in.data(), out.data(), Count(in), 118, 128, 128, true); // intensity 118
    EXPECT_EQ(out, Pixels({{0, 0, 255, 1}, {255, 255, 255, 2}, {0, 0, 0, 3}}));
    tone::Threshold(in.data(), out.data(), Count(in), 255, 255, 255, true);
    EXPECT_EQ(out, Pixels({{0, 0, 0, 1}, {255, 255, 255, 2}, {0, 0, 0, 3}}));
}

TEST(ToneKernels, SigmoidTablesSpanTheRange)
{
    BYTE up[256], down[256];
    // Both tables keep 0 and 255 fixed and never decrease. Direction 0 raises contrast around 127
    // and direction 1 lowers it.
    tone::SigmoidTable(3.25, 127, 0, up);
    tone::SigmoidTable(3.25, 127, 1, down);
    EXPECT_EQ(up[0], 0);
    EXPECT_EQ(up[255], 255);
    EXPECT_EQ(down[0], 0);
    EXPECT_EQ(down[255], 255);
    for (int i = 1; i < 256; ++i)
    {
        ASSERT_GE(up[i], up[i - 1]);
        ASSERT_GE(down[i], down[i - 1]);
    }
    // Increasing contrast darkens below the midpoint and brightens above it.
    EXPECT_LT(up[64], 64);
    EXPECT_GT(up[192], 192);
    EXPECT_GT(down[64], 64);
    EXPECT_LT(down[192], 192);
}

TEST(ToneKernels, EuclideanNorm)
{
    const std::vector<BYTE> in = Pixels({{0, 0, 255, 1}, {255, 255, 255, 2}, {0, 4, 3, 3}, {100, 100, 100, 4}});
    std::vector<BYTE> out(in.size());
    tone::EuclideanNorm(in.data(), out.data(), Count(in));
    // Each colour byte becomes sqrt(B² + G² + R²), truncated and capped at 255. For example, (0,
    // 4, 3) gives 5, grey 100 gives 173.2, which truncates to 173, and white gives 441, which is
    // capped at 255.
    EXPECT_EQ(out, Pixels({{255, 255, 255, 1}, {255, 255, 255, 2}, {5, 5, 5, 3}, {173, 173, 173, 4}}));
}

TEST(ToneKernels, HueShiftMovesOnlyNearbyHues)
{
    CThreePointLut weights;
    // Red at about 350 degrees: R 255, G 0, B 42 or 43.
    const std::vector<BYTE> in = Pixels({{43, 0, 255, 1}, {128, 128, 128, 2}, {0, 255, 0, 3}});
    std::vector<BYTE> out(in.size());
    // A peak at 346 degrees weighs 349.9 degrees fully (255).
    weights.SetPeak(346 / 360.0, 1, 0.25);
    ASSERT_EQ(static_cast<int>(weights.Lookup(HueOf(255, 0, 43), 0, 360)), 255);
    tone::HueShift(in.data(), out.data(), Count(in), weights, 20, 0, 0);
    // A 20 degree shift moves 349.9 degrees to 9.9 after wrapping. The 0.25 degree tolerance
    // absorbs the rounding to bytes.
    EXPECT_NEAR(HueOf(out[2], out[1], out[0]), HueOf(255, 0, 43) + 20 - 360, 0.25);
    // Grey and green (far from the peak) stay exactly.
    EXPECT_EQ(std::vector<BYTE>(out.begin() + 4, out.end()), std::vector<BYTE>(in.begin() + 4, in.end()));
    // No shift: no change at all.
    const std::vector<BYTE> random = RandomPixels(2000);
    out.resize(random.size());
    weights.SetPeak(0.5, 1, 1);
    // With a shift of 0, even pixels whose weight is nonzero must come back exactly.
    tone::HueShift(random.data(), out.data(), Count(random), weights, 0, 0, 0);
    EXPECT_EQ(out, random);
}

TEST(ToneKernels, StretchLevelsAndTable)
{
    long long hist[256] = {};
    // Zero tolerances: low 0 and high 255, the identity.
    hist[100] = 50;
    hist[200] = 50;
    int low = -1, high = -1;
    // Zero tolerances give the full range 0 to 255. With 10 % of 100 pixels, the running count
    // first reaches 10 at level 100 and 90 at level 200.
    tone::StretchLevels(hist, 100, 0, 0, low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 255);
    // 10 % each: the shadow level where 10 are reached, the highlight where 90 are.
    tone::StretchLevels(hist, 100, 10, 10, low, high);
    EXPECT_EQ(low, 100);
    EXPECT_EQ(high, 200);
    int t[256];
    // The table maps 100..200 linearly onto 0..255 and clamps outside it: 150 gives 50 × 255 / 100
    // = 127.5, which truncates to 127.
    tone::StretchTable(100, 200, t);
    EXPECT_EQ(t[100], 0);
    EXPECT_EQ(t[150], 127);
    EXPECT_EQ(t[99], 0);
    EXPECT_EQ(t[201], 255);
    // Channels move by the same offset.
    const std::vector<BYTE> in = Pixels({{140, 150, 160, 9}});
    std::vector<BYTE> out(in.size());
    tone::StretchApply(in.data(), out.data(), 1, t); // g = 150 -> 127: down by 23
    EXPECT_EQ(out, Pixels({{117, 127, 137, 9}}));
}

TEST(ToneKernels, StretchLeavesAWhiteImageUnchanged)
{
    std::vector<BYTE> white(400 * 4, 255);
    long long hist[256];
    // The grey histogram of 400 white pixels puts all 400 in bin 255. The stretch built from it
    // must leave white unchanged.
    tone::GreyHistogram(white.data(), Count(white), hist);
    EXPECT_EQ(hist[255], 400);
    int low, high, t[256];
    tone::StretchLevels(hist, 400, 2.5, 2.5, low, high);
    tone::StretchTable(low, high, t);
    std::vector<BYTE> out(white.size());
    tone::StretchApply(white.data(), out.data(), Count(white), t);
    EXPECT_EQ(out, white);
    // A range of zero width (40, 40) gives the identity table.
    tone::StretchTable(40, 40, t);
    for (int j = 0; j < 256; ++j)
        ASSERT_EQ(t[j], j);
}

TEST(ToneKernels, GreyHistogramCountsEveryPixel)
{
    const std::vector<BYTE> in = RandomPixels(300000);
    long long hist[256];
    tone::GreyHistogram(in.data(), Count(in), hist);
    long long expect[256] = {};
    for (size_t i = 0; i < Count(in); ++i)
        ++expect[(in[i * 4] + in[i * 4 + 1] + in[i * 4 + 2]) / 3];
    for (int j = 0; j < 256; ++j)
        ASSERT_EQ(hist[j], expect[j]) << j;
}

TEST(ToneKernels, ToneWeights)
{
    tone::ToneWeights w;
    tone::BuildToneWeights(0, w);
    EXPECT_EQ(w.kind, 0);
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR(w.shadows[i] + w.midtones[i] + w.highlights[i], 1.0, 1e-12);
    EXPECT_EQ(w.shadows[255], 0);
    EXPECT_EQ(w.highlights[0], 0);
    tone::BuildToneWeights(1, w);
    EXPECT_EQ(w.kind, 1);
    EXPECT_EQ(w.shadows[0], 1);
    EXPECT_EQ(w.highlights[255], 1);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(w.midtones[i], w.highlights[2 * i]);
    for (int i = 128; i < 256; ++i)
        ASSERT_EQ(w.midtones[i], w.shadows[2 * i - 256]);
}

TEST(ToneKernels, HslRoundTrip)
{
    struct Case
    {
        double r, g, b, h, s, l;
    } cases[] = {
        {1, 0, 0, 0, 1, 0.5}, {0, 1, 0, 120, 1, 0.5}, {0, 0, 1, 240, 1, 0.5}, {0.5, 0.5, 0.5, 0, 0, 0.5},
        {1, 0, 1, 300, 1, 0.5},
    };
    for (const Case& c : cases)
    {
        double h, s, l, r, g, b;
        // Pure primaries land at hues 0, 120, 240 and 300 with saturation 1 and lightness 0.5. Mid
        // grey has saturation 0 and hue 0.
        RgbToHslDegrees(c.r, c.g, c.b, h, s, l);
        EXPECT_DOUBLE_EQ(h, c.h);
        EXPECT_DOUBLE_EQ(s, c.s);
        EXPECT_DOUBLE_EQ(l, c.l);
        HslDegreesToRgb(h, s, l, r, g, b);
        EXPECT_NEAR(r, c.r, 1e-12);
        EXPECT_NEAR(g, c.g, 1e-12);
        EXPECT_NEAR(b, c.b, 1e-12);
    }
}

TEST(ToneKernels, ThreeWayAndToneCorrectionAtZeroKeepTheInput)
{
    const std::vector<BYTE> in = RandomPixels(5000);
    std::vector<BYTE> greys;
    for (int g = 0; g < 256; ++g)
        greys.insert(greys.end(), {BYTE(g), BYTE(g), BYTE(g), 255});
    tone::ToneWeights w;
    tone::BuildToneWeights(0, w);
    // The fields are hues in degrees, then magnitudes, then lightness gains, one per range
    // (shadows, midtones, highlights). With magnitudes and gains at 0, the hues have no effect.
    const tone::ThreeWaySettings zero = {{180, 180, 180}, {0, 0, 0}, {0, 0, 0}};
    for (int which = 0; which < 2; ++which)
    {
        std::vector<BYTE> out(in.size());
        if (which == 0)
            tone::ThreeWayCorrection(in.data(), out.data(), Count(in), w, zero);
        else
            tone::ToneCorrection(in.data(), out.data(), Count(in), w, 0, 0, 0);
        for (size_t i = 0; i < in.size(); ++i)
        {
            // With nothing pulling, the round trip through HSL may only truncate. Each byte must
            // be equal to or one below its input, and greys must stay grey.
            ASSERT_LE(std::abs(int(out[i]) - int(in[i])), 1) << which << " " << i;
            ASSERT_LE(out[i], in[i]) << which << " " << i; // truncation only lowers
        }
        std::vector<BYTE> grey(greys.size());
        if (which == 0)
            tone::ThreeWayCorrection(greys.data(), grey.data(), Count(greys), w, zero);
        else
            tone::ToneCorrection(greys.data(), grey.data(), Count(greys), w, 0, 0, 0);
        for (size_t p = 0; p < Count(greys); ++p)
        {
            ASSERT_EQ(grey[p * 4], grey[p * 4 + 1]);
            ASSERT_EQ(grey[p * 4], grey[p * 4 + 2]);
        }
    }
}

TEST(ToneKernels, ThreeWayPullsShadowsTowardTheirHue)
{
    tone::ToneWeights w;
    tone::BuildToneWeights(0, w);
    // Black has shadow weight 1: full magnitude toward hue 0 makes it red.
    const std::vector<BYTE> in = Pixels({{0, 0, 0, 4}, {255, 255, 255, 5}});
    std::vector<BYTE> out(in.size());
    const tone::ThreeWaySettings s = {{0, 180, 180}, {1, 0, 0}, {0, 0, 0}};
    // Black has luma 0, where the shadow weight is 1. A full pull to hue 0 moves it to (1, 0, 0),
    // that is red 255. White has shadow weight 0 there and stays white.
    tone::ThreeWayCorrection(in.data(), out.data(), Count(in), w, s);
    EXPECT_EQ(out, Pixels({{0, 0, 255, 4}, {255, 255, 255, 5}}));
}

TEST(ToneKernels, ToneCorrectionShadowsKeepBlackAndWhite)
{
    tone::ToneWeights w;
    tone::BuildToneWeights(0, w);
    const std::vector<BYTE> in = Pixels({{0, 0, 0, 1}, {255, 255, 255, 2}, {60, 60, 60, 3}});
    std::vector<BYTE> out(in.size());
    // The three amounts are for shadows, midtones and highlights. Darkening the shadows scales the
    // lightness, so black stays 0. White has shadow weight 0 and stays 255, while grey 60 gets
    // darker.
    tone::ToneCorrection(in.data(), out.data(), Count(in), w, -1, 0, 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[4], 255);
    EXPECT_LT(out[8], 60);
    tone::ToneCorrection(in.data(), out.data(), Count(in), w, 0, 0, 1);
    EXPECT_GT(out[8], 60);
}

TEST(ToneKernels, TemperatureTables)
{
    BYTE t[256];
    tone::TemperatureTable(1.0, t);
    EXPECT_EQ(t[0], 0);
    // A gain of 1 maps level 128 to 128.5, which truncates to 128. Level 255 gives 256 and is
    // clamped to 255.
    EXPECT_EQ(t[128], 128); // 128.5 before truncation: scaled by 256
    EXPECT_EQ(t[255], 255); // 256 clamped
    const double* tungsten = tone::kLightSourceGains[0];
    tone::TemperatureTable(tungsten[2], t);
    EXPECT_EQ(t[0], 0);
    // The rows of kLightSourceGains hold per-channel gains. The one taken from row 0 pulls level
    // 255 below 130, while the one from row 10 keeps 200 within 190..200.
    EXPECT_LT(t[255], 130);
    const double* daylight = tone::kLightSourceGains[10];
    tone::TemperatureTable(daylight[1], t);
    EXPECT_GE(t[200], 190);
    EXPECT_LE(t[200], 200);
}

TEST(ToneKernels, TritoneEndsAreExact)
{
    COLORREF table[256];
    const COLORREF low = RGB(10, 20, 30), mid = RGB(200, 0, 100), high = RGB(255, 250, 5);
    tone::TritoneTable(low, mid, high, table);
    EXPECT_EQ(table[0], low);
    EXPECT_EQ(table[127], mid);
    EXPECT_EQ(table[255], high);
    const std::vector<BYTE> in = Pixels({{0, 0, 0, 7}, {255, 255, 255, 8}});
    std::vector<BYTE> out(in.size());
    tone::TritoneApply(in.data(), out.data(), Count(in), table);
    // A COLORREF holds red in its low byte, but the pixels are stored as B, G, R. So low RGB(10,
    // 20, 30) is written as bytes 30, 20, 10, and alpha is kept.
    EXPECT_EQ(out, Pixels({{30, 20, 10, 7}, {5, 250, 255, 8}}));
    // Black, grey 0x808080, white: a grey ramp.
    tone::TritoneTable(0, 0x808080, 0xFFFFFF, table);
    for (int g = 0; g < 256; ++g)
    {
        // With grey ends and a grey middle, every entry must be a grey whose level never falls as
        // g rises.
        const int v = table[g] & 0xFF;
        ASSERT_EQ(table[g], RGB(v, v, v));
        if (g > 0)
        {
            ASSERT_GE(v, int(table[g - 1] & 0xFF));
        }
    }
}

namespace
{
// The tone-range arithmetic written out plainly, one pixel at a time, as the reference
// that the kernels must match bit for bit.
struct PlainHsl
{
    double h, s, l;
};

PlainHsl PlainToHsl(double r, double g, double b)
{
    const double mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
    PlainHsl o{0, 0, (mx + mn) / 2};
    if (mx == mn)
        return o;
    // Saturation divides by mx + mn below lightness 0.5 and by 2 - mx - mn otherwise. The hue
    // sector is chosen by the largest channel, as in HueOf.
    o.s = o.l < 0.5 ? (mx - mn) / (mx + mn) : (mx - mn) / (2 - mx - mn);
    if (r == mx)
        o.h = (g - b) / (mx - mn);
    else if (g == mx)
        o.h = (b - r) / (mx - mn) + 2;
    else
        o.h = (r - g) / (mx - mn) + 4;
    o.h *= 60;
    if (o.h < 0)
        o.h += 360;
    return o;
}

double PlainChannel(double m1, double m2, double h)
{
    if (h > 360)
        h -= 360;
    else if (h < 0)
        h += 360;
    if (h < 60)
        return m1 + (m2 - m1) * h / 60;
    if (h < 180)
        return m2;
    if (h < 240)
        return m1 + (m2 - m1) * (240 - h) / 60;
    return m1;
}

void PlainToRgb(const PlainHsl& c, double out[3])
{
    if (c.s == 0)
    {
        out[0] = out[1] = out[2] = c.l;
        return;
    }
    // For example, hue 30 at s 1 and l 0.5 gives m2 = 1 and m1 = 0. Red at 150 degrees is 1, green
    // at 30 degrees is 0.5 and blue at 270 degrees is 0, which is orange.
    const double m2 = c.l < 0.5 ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s, m1 = 2 * c.l - m2;
    out[0] = PlainChannel(m1, m2, c.h + 120);
    out[1] = PlainChannel(m1, m2, c.h);
    out[2] = PlainChannel(m1, m2, c.h - 120);
}

BYTE PlainByte(double v)
{
    v *= 255;
    // The value is scaled to 0..255, truncated and clamped at both ends.
    return static_cast<BYTE>(v <= 0 ? 0 : v >= 255 ? 255 : static_cast<int>(v));
}

void PlainLightness(double& l, double a, double w, double l0)
{
    // A positive amount lifts the lightness toward 1 in proportion to 1 - l0, the lightness before
    // any change. A negative amount scales it down, so black stays black.
    if (a > 0)
        l += a * w * (1 - l0);
    else if (a < 0)
        l *= a * w + 1;
}

int PlainLuma(int R, int G, int B)
{
    // This weighted luma, truncated and clamped, picks the index into the three weight tables.
    const double y = 0.3 * R + 0.6 * G + 0.1 * B;
    return y <= 0 ? 0 : y >= 255 ? 255 : static_cast<int>(y);
}
} // namespace

TEST(ToneKernels, ToneRangeKernelsMatchThePlainArithmetic)
{
    // An odd count, so that the slices end in pixels that fill no lane group.
    std::vector<BYTE> in = RandomPixels(199997, 99);
    // Greys, black and white too, where saturation is 0.
    for (int g = 0; g < 256; ++g)
        std::fill_n(in.begin() + g * 4, 3, static_cast<BYTE>(g));
    std::vector<BYTE> out(in.size());
    // The lambda runs under ForEachSimdLevel, so the same exact comparisons repeat for each level
    // that helper picks.
    ForEachSimdLevel(
        [&]
        {
            // Both weightings, each with every range pulling and with ranges of magnitude 0.
            const tone::ThreeWaySettings settings[2] = {{{30, 200, 300}, {0.4, 0.25, 0.7}, {0.5, -0.3, 0.2}},
                                                        {{30, 200, 300}, {0, 0.25, 0}, {0.5, -0.3, 0.2}}};
            // Bit 0 of 'run' picks the weighting and run / 2 picks the settings row, so the four
            // runs cover every pairing.
            for (int run = 0; run < 4; ++run)
            {
                const int kind = run & 1;
                tone::ToneWeights w;
                tone::BuildToneWeights(kind, w);
                const tone::ThreeWaySettings& s = settings[run / 2];
                tone::ThreeWayCorrection(in.data(), out.data(), Count(in), w, s);
                double target[3][3];
                for (int r = 0; r < 3; ++r)
                    PlainToRgb({s.hue[r], 1, 0.5}, target[r]);
                for (size_t i = 0; i < Count(in); ++i)
                {
                    const BYTE* p = &in[i * 4];
                    const int k = PlainLuma(p[2], p[1], p[0]);
                    const double weights[3] = {w.shadows[k], w.midtones[k], w.highlights[k]};
                    const double v[3] = {p[2] / 255.0, p[1] / 255.0, p[0] / 255.0};
                    const double l0 = PlainToHsl(v[0], v[1], v[2]).l;
                    double moved[3];
                    for (int c = 0; c < 3; ++c)
                    {
                        double m = v[c];
                        for (int r = 0; r < 3; ++r)
                            m = m + (target[r][c] - v[c]) * s.magnitude[r] * weights[r];
                        moved[c] = std::clamp(m, 0.0, 1.0);
                    }
                    PlainHsl hsl = PlainToHsl(moved[0], moved[1], moved[2]);
                    // The lightness gains are applied to the moved colour. They scale with l0, the
                    // lightness before the pull.
                    for (int r = 0; r < 3; ++r)
                        PlainLightness(hsl.l, s.gain[r], weights[r], l0);
                    double rgb[3];
                    PlainToRgb(hsl, rgb);
                    // The bytes are stored as B, G, R, so out[i * 4 + 2] is compared with the
                    // reference red. Only this first loop also checks that alpha is unchanged.
                    ASSERT_EQ(out[i * 4 + 2], PlainByte(rgb[0])) << run << " " << i;
                    ASSERT_EQ(out[i * 4 + 1], PlainByte(rgb[1])) << run << " " << i;
                    ASSERT_EQ(out[i * 4 + 0], PlainByte(rgb[2])) << run << " " << i;
                    ASSERT_EQ(out[i * 4 + 3], p[3]);
                }

                const double amounts[3] = {0.35, -0.6, 0.8};
                // Tone correction alone leaves the hue and saturation of the input as they are. It
                // only moves the lightness, by the same weights and rule as the gains above.
                tone::ToneCorrection(in.data(), out.data(), Count(in), w, amounts[0], amounts[1], amounts[2]);
                for (size_t i = 0; i < Count(in); ++i)
                {
                    const BYTE* p = &in[i * 4];
                    const int k = PlainLuma(p[2], p[1], p[0]);
                    const double weights[3] = {w.shadows[k], w.midtones[k], w.highlights[k]};
                    PlainHsl hsl = PlainToHsl(p[2] / 255.0, p[1] / 255.0, p[0] / 255.0);
                    const double l0 = hsl.l;
                    for (int r = 0; r < 3; ++r)
                        PlainLightness(hsl.l, amounts[r], weights[r], l0);
                    double rgb[3];
                    PlainToRgb(hsl, rgb);
                    ASSERT_EQ(out[i * 4 + 2], PlainByte(rgb[0])) << run << " " << i;
                    ASSERT_EQ(out[i * 4 + 1], PlainByte(rgb[1])) << run << " " << i;
                    ASSERT_EQ(out[i * 4 + 0], PlainByte(rgb[2])) << run << " " << i;
                }
            }
        });
}
