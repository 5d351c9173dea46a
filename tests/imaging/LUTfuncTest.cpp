#include "imaging/LUTfunc.h"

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
