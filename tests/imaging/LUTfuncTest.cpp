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

namespace
{
// The hue, saturation and lightness rules written out plainly, one pixel at a time.
std::array<int, 3> RefHsl(int R, int G, int B, int hue, int lightness, int saturation, bool colorize)
{
    auto hslValue = [](double m1, double m2, double h)
    {
        if (h > 255)
            h -= 255;
        if (h < 0)
            h += 255;
        double v;
        if (h < 42.5)
            v = m1 + (m2 - m1) * h / 42.5;
        else if (h < 127.5)
            v = m2;
        else if (h < 170)
            v = m1 + (m2 - m1) * (170 - h) / 42.5;
        else
            v = m1;
        v *= 255;
        return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v);
    };
    const int s = static_cast<int>(hue * 255.0 * (1 / 360.0));
    const int a = static_cast<int>(lightness * 127.0 * 0.01);
    int b = static_cast<int>(saturation * 255.0 * 0.01);
    b = b < -255 ? -255 : b > 255 ? 255 : b;
    auto hueTable = [&](int g) { return g + s < 0 ? g + s + 255 : g + s > 255 ? g + s - 255 : g + s; };
    auto lightTable = [&](int g) {
        return a > 255 ? 255 : a >= 0 ? g + (255 - g) * a / 255 : g * (255 + std::max(a, -255)) / 255;
    };
    auto satTable = [&](int g) { return std::max(0, std::min(255, g * (255 + b) / 255)); };
    int li, si, h;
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
            H *= 42.5;
            if (H < 0)
                H += 255;
            else if (H > 255)
                H -= 255;
        }
        li = static_cast<int>(L);
        si = static_cast<int>(S);
        h = hueTable(static_cast<int>(H));
    }
    else
    {
        li = (R + G + B) / 3;
        si = 128;
        h = static_cast<int>((hue + 180) * 255.0 * (1 / 360.0));
    }
    const double S2 = satTable(si), L2 = lightTable(li);
    if (S2 == 0)
        return {static_cast<int>(L2), static_cast<int>(L2), static_cast<int>(L2)};
    const double m2 = L2 < 128 ? (S2 + 255) * L2 / 65025 : (S2 + L2 - S2 * L2 / 255) / 255;
    const double m1 = L2 / 127.5 - m2;
    return {hslValue(m1, m2, h + 85), hslValue(m1, m2, h), hslValue(m1, m2, h - 85)};
}
} // namespace

TEST(LUTfunc, HueSaturationMatchesPlainRules)
{
    struct Setting
    {
        int hue, lightness, saturation;
        BOOL colorize;
    };
    const Setting settings[] = {{0, 0, 0, FALSE},       {75, 0, 0, FALSE},   {-140, 30, -40, FALSE},
                                {180, -70, 100, FALSE}, {10, 250, 0, FALSE}, {-180, -300, 300, FALSE},
                                {0, 0, 0, TRUE},        {200, 40, -60, TRUE}};
    std::mt19937 rng(12);
    std::vector<BYTE> img(64 * 3);
    for (auto& v : img)
        v = static_cast<BYTE>(rng() & 0xFF);
    for (const Setting& st : settings)
    {
        auto px = img;
        CLUTfunc().HueSaturationBuffer(px.data(), 8, 8, 3, st.hue, st.lightness, st.saturation, st.colorize);
        for (size_t p = 0; p < 64; ++p)
        {
            const auto e = RefHsl(img[p * 3 + 2], img[p * 3 + 1], img[p * 3], st.hue, st.lightness,
                                  st.saturation, st.colorize);
            ASSERT_EQ(px[p * 3 + 2], e[0])
                << st.hue << "," << st.lightness << "," << st.saturation << " @" << p;
            ASSERT_EQ(px[p * 3 + 1], e[1]) << p;
            ASSERT_EQ(px[p * 3], e[2]) << p;
        }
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
