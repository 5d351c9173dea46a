#include "imaging/LUTfunc.h"
#include "platform/base/Parallel.h"
#include "platform/base/Simd.h"
#include "SimdLevels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace
{
std::vector<BYTE> Bgra(std::initializer_list<std::array<int, 4>> pixels)
{
    std::vector<BYTE> v;
    for (const auto& p : pixels)
        for (int c : p)
            v.push_back(static_cast<BYTE>(c));
    return v;
}

int Total(const int* table)
{
    return std::accumulate(table, table + 256, 0);
}
} // namespace

TEST(LUTfunc, StartsAsIdentityAndResets)
{
    CLUTfunc lut;
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(lut.m_pRed[i] == i && lut.m_pGreen[i] == i && lut.m_pBlue[i] == i);
    lut.SetGreenLevels(0, 255, 255, 0, 1.0);
    lut.m_pFourth[7] = 99;
    lut.Reset();
    EXPECT_EQ(lut.m_pGreen[0], 0);
    EXPECT_EQ(lut.m_pGreen[255], 255);
    EXPECT_EQ(lut.m_pFourth[7], 99);
}

TEST(LUTfunc, LevelsCurves)
{
    CLUTfunc lut;
    lut.SetRedLevels(0, 255, 255, 0, 1.0); // inversion
    EXPECT_EQ(lut.m_pRed[0], 255);
    EXPECT_EQ(lut.m_pRed[255], 0);
    EXPECT_EQ(lut.m_pRed[100], 155);
    // The neutral arguments keep whatever curve is there.
    lut.SetRedLevels(0, 255, 0, 255, 1.0);
    EXPECT_EQ(lut.m_pRed[0], 255);
    EXPECT_EQ(lut.m_pRed[255], 0);

    // inBlack == inWhite: x = j - 100 unscaled, a hard threshold.
    lut.SetGreenLevels(100, 100, 0, 255, 1.0);
    for (int j = 0; j < 256; ++j)
        ASSERT_EQ(lut.m_pGreen[j], j <= 100 ? 0 : 255) << j;

    // Black and white points with gamma 2: 50 -> 0, 200 -> 255, midpoint lifted.
    lut.SetBlueLevels(50, 200, 0, 255, 2.0);
    EXPECT_EQ(lut.m_pBlue[50], 0);
    EXPECT_EQ(lut.m_pBlue[0], 0);
    EXPECT_EQ(lut.m_pBlue[200], 255);
    EXPECT_EQ(lut.m_pBlue[125], static_cast<int>(255 * std::sqrt(0.5) + 0.5));
}

// A tiny gamma drives the power past 1 to infinity; times an output range of 0 that is
// no number, which becomes 0 instead of an undefined conversion. Gamma 0 applies no power.
TEST(LUTfunc, LevelsWithoutANumberGiveZero)
{
    CLUTfunc lut;
    lut.SetRedLevels(0, 100, 128, 128, 1e-300);
    for (int j = 0; j < 256; ++j)
        ASSERT_EQ(lut.m_pRed[j], j <= 100 ? 128 : 0) << j;
    lut.SetGreenLevels(50, 200, 0, 255, 0.0);
    lut.SetBlueLevels(50, 200, 0, 255, 1.0);
    for (int j = 0; j < 256; ++j)
        ASSERT_EQ(lut.m_pGreen[j], lut.m_pBlue[j]) << j;
}

TEST(LUTfunc, ApplyMapsColoursAndKeepsAlpha)
{
    CLUTfunc lut;
    lut.SetRedLevels(0, 255, 255, 0, 1.0);
    lut.m_pGreen[10] = 300; // only the low byte is stored
    auto px = Bgra({{1, 10, 0, 77}, {2, 3, 255, 88}});
    lut.Apply(px.data(), 2, 1);
    EXPECT_EQ(px, Bgra({{1, 300 & 0xFF, 255, 77}, {2, 3, 0, 88}}));
    lut.Apply(nullptr, 2, 1); // no crash
}

TEST(LUTfunc, HistogramSampled4CountsEveryFourthPixel)
{
    CLUTfunc lut;
    // 4 x 4: only pixel (0, 0) is sampled.
    std::vector<BYTE> img(4 * 4 * 4, 9);
    img[0] = 30, img[1] = 20, img[2] = 10; // B, G, R
    lut.HistogramSampled4(img.data(), 4, 4);
    EXPECT_EQ(lut.m_pRed[10], 1);
    EXPECT_EQ(lut.m_pGreen[20], 1);
    EXPECT_EQ(lut.m_pBlue[30], 1);
    EXPECT_EQ(Total(lut.m_pRed), 1);
    EXPECT_EQ(lut.m_pFourth[30], 1); // max
    EXPECT_EQ(lut.m_pFourth[20], 1); // mean
    EXPECT_EQ(Total(lut.m_pFourth), 2);

    // 5 x 5 samples columns and rows 0 and 4.
    std::vector<BYTE> grey(5 * 5 * 4, 50);
    lut.HistogramSampled4(grey.data(), 5, 5);
    EXPECT_EQ(lut.m_pRed[50], 4);
    EXPECT_EQ(lut.m_pFourth[50], 8);

    // Null buffer: tables untouched.
    lut.HistogramSampled4(nullptr, 5, 5);
    EXPECT_EQ(lut.m_pRed[50], 4);
}

TEST(LUTfunc, HistogramSampled8WithBytesPerPixel)
{
    CLUTfunc lut;
    const int w = 9, h = 9, bpp = 3;
    std::vector<BYTE> img(w * h * bpp, 0);
    img[2] = 200; // R of pixel (0, 0)
    lut.HistogramSampled8(img.data(), w, h, bpp);
    EXPECT_EQ(lut.m_pRed[200], 1);
    EXPECT_EQ(lut.m_pRed[0], 3); // (8,0), (0,8), (8,8)
    EXPECT_EQ(Total(lut.m_pFourth), 4);
    EXPECT_EQ(lut.m_pFourth[200], 1);
    lut.HistogramSampled8(nullptr, 0, 0, 3); // clears only
    EXPECT_EQ(Total(lut.m_pRed) + Total(lut.m_pGreen) + Total(lut.m_pBlue) + Total(lut.m_pFourth), 0);
}

TEST(LUTfunc, HueSaturationNeutralTruncates)
{
    struct Case
    {
        std::array<int, 3> rgb, expected;
    };
    const Case cases[] = {
        {{255, 0, 0}, {254, 0, 0}}, {{200, 100, 50}, {200, 99, 49}},    {{128, 128, 128}, {128, 128, 128}},
        {{0, 0, 0}, {0, 0, 0}},     {{255, 255, 255}, {255, 255, 255}},
    };
    CLUTfunc lut;
    for (const Case& c : cases)
    {
        auto px = Bgra({{c.rgb[2], c.rgb[1], c.rgb[0], 42}});
        lut.HueSaturationBuffer(px.data(), 1, 1, 4, 0, 0, 0, FALSE);
        EXPECT_EQ(px, Bgra({{c.expected[2], c.expected[1], c.expected[0], 42}}))
            << c.rgb[0] << "," << c.rgb[1] << "," << c.rgb[2];
    }
}

TEST(LUTfunc, HueSaturationAdjustments)
{
    CLUTfunc lut;
    // Saturation -100 turns colours grey at their lightness index.
    auto px = Bgra({{50, 100, 200, 0}});
    lut.HueSaturationBuffer(px.data(), 1, 1, 4, 0, 0, -100, FALSE);
    EXPECT_EQ(px, Bgra({{125, 125, 125, 0}}));
    // Lightness +100 (a = 127) lifts black half way.
    auto black = Bgra({{0, 0, 0, 0}});
    lut.HueSaturationBuffer(black.data(), 1, 1, 4, 0, 100, 0, FALSE);
    EXPECT_EQ(black, Bgra({{127, 127, 127, 0}}));
    // A hue turn of 120 degrees moves red toward green (3 bytes per pixel here).
    std::vector<BYTE> red = {0, 0, 255};
    lut.HueSaturationBuffer(red.data(), 1, 1, 3, 120, 0, 0, FALSE);
    EXPECT_GT(red[1], 200);
    EXPECT_LT(red[2], 10);
    // Colorize ignores the pixel's hue: grey and red of the same mean come out alike.
    auto two = Bgra({{85, 85, 85, 1}, {0, 0, 255, 2}});
    lut.HueSaturationBuffer(two.data(), 2, 1, 4, 0, 0, 0, TRUE);
    EXPECT_EQ(two[0], two[4]);
    EXPECT_EQ(two[1], two[5]);
    EXPECT_EQ(two[2], two[6]);
    // Colorize hue 0 sits half way round the circle from red: cyan.
    EXPECT_LT(two[2], two[1]);
    EXPECT_EQ(two[3], 1);
    EXPECT_EQ(two[7], 2);
}

TEST(LUTfunc, HslValueSegments)
{
    CLUTfunc lut;
    EXPECT_EQ(lut.HslValue(0.0, 1.0, 0), 0);
    EXPECT_EQ(lut.HslValue(0.0, 1.0, 21.25), 127);
    EXPECT_EQ(lut.HslValue(0.0, 1.0, 100), 255);
    EXPECT_EQ(lut.HslValue(0.0, 1.0, 148.75), 127);
    EXPECT_EQ(lut.HslValue(0.0, 1.0, 200), 0);
    EXPECT_EQ(lut.HslValue(0.0, 1.0, 100 + 255), 255); // wraps
    EXPECT_EQ(lut.HslValue(0.0, 1.0, 100 - 255), 255);
    EXPECT_EQ(lut.HslValue(-0.5, -0.1, 100), 0);
    EXPECT_EQ(lut.HslValue(1.5, 2.0, 100), 255);
}

TEST(LUTfunc, HueSaturationWorkedCases)
{
    // Each result worked out by hand from the HSL rules on the 0..255 scale.
    struct Case
    {
        std::array<int, 3> rgb;
        int hue, lightness, saturation;
        BOOL colorize;
        std::array<int, 3> expected;
    };
    const Case cases[] = {
        // Hue +100 (table shift 70): red (H 0) lands at 70, between yellow and green.
        {{255, 0, 0}, 100, 0, 0, FALSE, {89, 254, 0}},
        // Hue -100 (shift -70): blue (H 170) lands at 100.
        {{0, 0, 255}, -100, 0, 0, FALSE, {0, 254, 89}},
        // H of (255, 0, 128) is -21.3 + 255 = 233; 233 + 70 wraps to 48.
        {{255, 0, 128}, 100, 0, 0, FALSE, {221, 254, 0}},
        // Saturation -100 empties the saturation table: grey at the lightness index 125.
        {{200, 100, 50}, 0, 0, -100, FALSE, {125, 125, 125}},
        // Lightness +50 (a = 63) lifts black to 0 + 255 * 63 / 255.
        {{0, 0, 0}, 0, 50, 0, FALSE, {63, 63, 63}},
        // Lightness -50 (a = -63): L 125 -> 125 * 192 / 255 = 94, S 153, H 14.
        {{200, 100, 50}, 0, -50, 0, FALSE, {150, 74, 37}},
        // Saturation +100 doubles S 60 to 120 at L 130 (the L >= 128 branch).
        {{160, 100, 100}, 0, 0, 100, FALSE, {188, 71, 71}},
        // Colorize: lightness (90 + 60 + 30) / 3 = 60, saturation 128, hue 127 (cyan).
        {{90, 60, 30}, 0, 0, 0, TRUE, {29, 90, 89}},
        // Colorize hue 90: (90 + 180) * 255 / 360 = 191 (violet).
        {{90, 60, 30}, 90, 0, 0, TRUE, {59, 29, 90}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.rgb[0] << "," << c.rgb[1] << "," << c.rgb[2] << " hue " << c.hue
                                          << " light " << c.lightness << " sat " << c.saturation);
        // Four bytes per pixel keep their alpha; three bytes per pixel come out alike.
        auto px = Bgra({{c.rgb[2], c.rgb[1], c.rgb[0], 42}});
        CLUTfunc().HueSaturationBuffer(px.data(), 1, 1, 4, c.hue, c.lightness, c.saturation, c.colorize);
        EXPECT_EQ(px, Bgra({{c.expected[2], c.expected[1], c.expected[0], 42}}));
        std::vector<BYTE> three = {BYTE(c.rgb[2]), BYTE(c.rgb[1]), BYTE(c.rgb[0])};
        CLUTfunc().HueSaturationBuffer(three.data(), 1, 1, 3, c.hue, c.lightness, c.saturation, c.colorize);
        EXPECT_EQ(three, (std::vector<BYTE>{BYTE(c.expected[2]), BYTE(c.expected[1]), BYTE(c.expected[0])}));
    }
}

TEST(LUTfunc, HueSaturationLargeImageMatchesPixelByPixel)
{
    // Large enough to be split over threads; every pixel must come out as it does alone.
    const int w = 263, h = 257;
    std::mt19937 rng(9);
    std::vector<BYTE> img(size_t(w) * h * 4);
    for (auto& b : img)
        b = static_cast<BYTE>(rng() & 0xFF);
    CLUTfunc lut;
    for (BOOL colorize : {FALSE, TRUE})
    {
        auto whole = img;
        lut.HueSaturationBuffer(whole.data(), w, h, 4, 40, -30, 25, colorize);
        for (size_t p = 0; p < size_t(w) * h; p += 3)
        {
            BYTE one[4] = {img[p * 4], img[p * 4 + 1], img[p * 4 + 2], img[p * 4 + 3]};
            lut.HueSaturationBuffer(one, 1, 1, 4, 40, -30, 25, colorize);
            ASSERT_TRUE(std::equal(one, one + 4, whole.begin() + p * 4)) << p;
        }
    }
}

namespace
{
// The hue/saturation change of one B, G, R pixel written out plainly, every quotient in
// double precision.
std::array<BYTE, 3> PlainHueSaturation(const CLUTfunc& lut, int B, int G, int R, int hue, int lightness,
                                       int saturation, bool colorize)
{
    const int s = static_cast<int>(hue * 255.0 * (1 / 360.0));
    const int a = static_cast<int>(lightness * 127.0 * 0.01);
    const int b = std::clamp(static_cast<int>(saturation * 255.0 * 0.01), -255, 255);
    auto hueOf = [&](int g)
    {
        int h = g + s;
        return h < 0 ? h + 255 : h > 255 ? h - 255 : h;
    };
    auto lightOf = [&](int g)
    { return a > 255 ? 255 : a >= 0 ? g + (255 - g) * a / 255 : g * (255 + std::max(a, -255)) / 255; };
    auto satOf = [&](int g) { return std::max(0, std::min(255, g * (255 + b) / 255)); };
    int lightIndex, satIndex, pixelHue;
    if (!colorize)
    {
        const int mx = std::max({R, G, B}), mn = std::min({R, G, B});
        const double L = (mx + mn) / 2.0;
        double S = 0, H = 0;
        if (mx != mn)
        {
            const double delta = mx - mn;
            S = L < 128 ? 255 * delta / (mx + mn) : 255 * delta / (511 - mx - mn);
            H = R == mx ? (G - B) / delta : G == mx ? 2 + (B - R) / delta : 4 + (R - G) / delta;
            H = H * 42.5;
            if (H < 0)
                H += 255;
            else if (H > 255)
                H -= 255;
        }
        lightIndex = static_cast<int>(L);
        satIndex = static_cast<int>(S);
        pixelHue = hueOf(std::clamp(static_cast<int>(H), 0, 255));
    }
    else
    {
        lightIndex = (R + G + B) / 3;
        satIndex = 128;
        pixelHue = static_cast<int>((hue + 180) * 255.0 * (1 / 360.0));
    }
    const double S2 = satOf(std::clamp(satIndex, 0, 255));
    const double L2 = lightOf(std::clamp(lightIndex, 0, 255));
    if (S2 == 0)
    {
        const BYTE v = static_cast<BYTE>(static_cast<int>(L2));
        return {v, v, v};
    }
    const double m2 = L2 < 128 ? (S2 + 255) * L2 / 65025 : (S2 + L2 - S2 * L2 / 255) / 255;
    const double m1 = L2 / 127.5 - m2;
    return {static_cast<BYTE>(lut.HslValue(m1, m2, pixelHue - 85)), static_cast<BYTE>(lut.HslValue(m1, m2, pixelHue)),
            static_cast<BYTE>(lut.HslValue(m1, m2, pixelHue + 85))};
}

struct HueSatSetting
{
    int hue, lightness, saturation;
    BOOL colorize;
};

// B, G, R, A pixels as the plain form changes them (the fourth byte kept).
std::vector<BYTE> PlainHueSaturationBuffer(const std::vector<BYTE>& pixels, const HueSatSetting& c)
{
    std::vector<BYTE> out = pixels;
    const CLUTfunc lut;
    const int count = static_cast<int>(pixels.size() / 4);
    gf::ParallelFor(count, gf::MaxThreads(),
                    [&](int p0, int p1)
                    {
                        for (int p = p0; p < p1; ++p)
                        {
                            const BYTE* o = &pixels[size_t(p) * 4];
                            const auto want = PlainHueSaturation(lut, o[0], o[1], o[2], c.hue, c.lightness,
                                                                 c.saturation, c.colorize);
                            for (int k = 0; k < 3; ++k)
                                out[size_t(p) * 4 + k] = want[k];
                        }
                    });
    return out;
}

std::vector<BYTE> WithoutFourthByte(const std::vector<BYTE>& bgra)
{
    std::vector<BYTE> bgr(bgra.size() / 4 * 3);
    for (size_t p = 0; p < bgra.size() / 4; ++p)
        std::copy(&bgra[p * 4], &bgra[p * 4] + 3, &bgr[p * 3]);
    return bgr;
}

// Runs the buffer change on `pixels` (B, G, R, A) on every instruction set, at 4 bytes per
// pixel and, with `threeBytes`, also without the fourth byte; with `intoOther` also from
// the pixels into another buffer (filled with other bytes first), which must leave the
// source as it was. Counts the pixels that differ from `want`.
size_t HueSaturationMismatches(const std::vector<BYTE>& pixels, const std::vector<BYTE>& want, int w, int h,
                               const HueSatSetting& c, bool threeBytes, bool intoOther = true)
{
    const std::vector<BYTE> pixels3 = threeBytes ? WithoutFourthByte(pixels) : std::vector<BYTE>(),
                            want3 = threeBytes ? WithoutFourthByte(want) : std::vector<BYTE>();
    size_t wrong = 0;
    auto count = [&](const std::vector<BYTE>& got, const std::vector<BYTE>& expected, int bpp)
    {
        for (size_t p = 0; p < size_t(w) * h; ++p)
            wrong += !std::equal(&got[p * bpp], &got[p * bpp] + bpp, &expected[p * bpp]);
    };
    ForEachSimdLevel(
        [&]
        {
            for (int bpp : {4, 3})
            {
                if (bpp == 3 && !threeBytes)
                    continue;
                const std::vector<BYTE>& source = bpp == 4 ? pixels : pixels3;
                const std::vector<BYTE>& expected = bpp == 4 ? want : want3;
                std::vector<BYTE> got = source;
                CLUTfunc().HueSaturationBuffer(got.data(), w, h, bpp, c.hue, c.lightness, c.saturation,
                                               c.colorize);
                count(got, expected, bpp);
                if (!intoOther)
                    continue;
                std::vector<BYTE> other(source.size(), 0x5A);
                CLUTfunc().HueSaturationBuffer(source.data(), other.data(), w, h, bpp, c.hue, c.lightness,
                                               c.saturation, c.colorize);
                count(other, expected, bpp);
                EXPECT_EQ(source, bpp == 4 ? pixels : pixels3);
            }
        });
    return wrong;
}
} // namespace

// Every colour once, against the plain double-precision form.
TEST(LUTfunc, HueSaturationMatchesThePlainFormForEveryColour)
{
    const int w = 4096, h = 4096;
    std::vector<BYTE> all(size_t(w) * h * 4);
    for (size_t p = 0; p < size_t(w) * h; ++p)
    {
        all[p * 4] = static_cast<BYTE>(p);
        all[p * 4 + 1] = static_cast<BYTE>(p >> 8);
        all[p * 4 + 2] = static_cast<BYTE>(p >> 16);
        all[p * 4 + 3] = static_cast<BYTE>(p * 7);
    }
    const HueSatSetting setting{40, -30, 25, FALSE};
    EXPECT_EQ(HueSaturationMismatches(all, PlainHueSaturationBuffer(all, setting), w, h, setting, false, false),
              0u);
}

// Many settings, on large images (per-image tables) and small ones (no tables), of random
// colours, greys and extreme channels; odd widths leave a few pixels after the last
// whole group of each row. Hues far outside the circle, lightness beyond 100 % and
// saturations at the limits are among them. The small images also go from one buffer
// into another.
TEST(LUTfunc, HueSaturationMatchesThePlainFormForManySettings)
{
    const HueSatSetting settings[] = {
        {0, 0, 0, FALSE},      {180, 100, 100, FALSE}, {-180, -100, -100, FALSE}, {-75, 55, -40, FALSE},
        {123, -12, 77, FALSE}, {359, 0, 100, FALSE},   {30, 20, 0, TRUE},         {-90, -60, 50, TRUE},
        {30, 10, 20, FALSE},   {700, 250, 300, FALSE}, {-500, -300, -300, FALSE}, {400, 30, 60, TRUE},
        {0, 0, 100, FALSE},    {-20, 0, 60, FALSE},    {180, -20, 30, TRUE},
    };
    std::mt19937 rng(17);
    auto fill = [&](int w, int h)
    {
        std::vector<BYTE> px(size_t(w) * h * 4);
        for (size_t p = 0; p < size_t(w) * h; ++p)
        {
            BYTE* q = &px[p * 4];
            const unsigned kind = rng() % 4;
            const BYTE v = static_cast<BYTE>(rng());
            for (int c = 0; c < 4; ++c)
                q[c] = kind == 0 ? v : kind == 1 ? static_cast<BYTE>((rng() & 1) ? 255 : rng() % 3) : static_cast<BYTE>(rng());
        }
        return px;
    };
    const std::vector<BYTE> large = fill(1023, 513), small = fill(61, 37);
    for (const HueSatSetting& c : settings)
    {
        SCOPED_TRACE(testing::Message() << c.hue << " " << c.lightness << " " << c.saturation << " " << c.colorize);
        EXPECT_EQ(HueSaturationMismatches(large, PlainHueSaturationBuffer(large, c), 1023, 513, c, true, false), 0u);
        EXPECT_EQ(HueSaturationMismatches(small, PlainHueSaturationBuffer(small, c), 61, 37, c, true), 0u);
    }
}
