// The picture makers: Generator, Noise and Gradient.
#include "FilterTestImages.h"
#include "ObjectHarness.h"
#include "PrintCString.h"
#include "objects/compose/sources/GraphGenerator.h"
#include "objects/compose/sources/GraphGradient.h"
#include "objects/compose/sources/GraphGradient2.h"
#include "objects/compose/sources/GraphNoise.h"
#include "platform/imagelib/ImageLibFilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

using namespace objtest;
using namespace filtertest;

namespace
{
// B, G, R of the pixel at column x, row yTop counted from the top.
uint32_t TopDown(const CQuickBitmap& image, int x, int yTop)
{
    // Rows are flipped because stored row 0 is the bottom. B is packed high and R low, so the
    // result has the layout of a COLORREF.
    const BYTE* p = At(image, x, image.GetHeight() - 1 - yTop);
    return p[0] << 16 | p[1] << 8 | p[2];
}

TEST(Generator, TestBarsOnNineHundredBySixHundred)
{
    CQuickBitmap input;
    // The input's colour does not matter, only its 900 x 600 size. The output alpha checked below
    // is 255 even though the input alpha is 4.
    Fill(input, 900, 600, 1, 2, 3, 4);
    auto gen = MakeObjectAs<CGraphGenerator>(NODE_GENERATOR);
    ASSERT_EQ(gen->Process(&input), 1);
    const CQuickBitmap& out = gen->m_bmpOutput;
    // Bars of 100 columns: the colour changes between columns 99 and 100, 199 and 200 ...
    const uint32_t top[] = {0x666666, 0xC0C0C0, 0x00C0C0, 0xC0C000, 0x00C000,
                            0xC000C0, 0x0000C0, 0xC00000, 0x666666};
    // Nine bars of 100 columns fill the 900-pixel width. Each bar is checked at its first column
    // on the top row and its last column on row 348, the last row of the upper section.
    for (int bar = 0; bar < 9; ++bar)
    {
        EXPECT_EQ(TopDown(out, bar * 100, 0), top[bar]) << bar; // as COLORREF
        EXPECT_EQ(TopDown(out, bar * 100 + 99, 348), top[bar]) << bar;
    }
    // Sections of the first column: 349, 60, 60 and 131 rows.
    const struct
    {
        int from, to;
        uint32_t bgr;
    } sections[] = {{0, 348, 0x666666}, {349, 408, 0xFFFF00}, {409, 468, 0x00FFFF}, {469, 599, 0x202020}};
    // The sections are checked down column 50, inside the first bar. Their 349 + 60 + 60 + 131
    // rows add up to the 600-pixel height.
    for (const auto& sec : sections)
        for (int y = sec.from; y <= sec.to; ++y)
            ASSERT_EQ(TopDown(out, 50, y), sec.bgr) << y;
    // Grey ramp, line bursts, the black gap and alpha 255.
    EXPECT_EQ(TopDown(out, 200, 420), 0u);
    EXPECT_EQ(TopDown(out, 500, 420), 0x7F7F7Fu); // 300 x 255 / 600
    EXPECT_EQ(TopDown(out, 150, 420), 0u);
    EXPECT_EQ(TopDown(out, 301, 500), 0u);        // d = 1: odd
    EXPECT_EQ(TopDown(out, 302, 500), 0xFFFFFFu); // d = 2: even
    EXPECT_EQ(TopDown(out, 607, 500), 0xFFFFFFu); // d = 307: 307 mod 8 = 3
    EXPECT_EQ(TopDown(out, 608, 500), 0u);        // d = 308: 308 mod 8 = 4
    EXPECT_EQ(Channel(out, 3), std::vector<BYTE>(900 * 600, 255));
}

TEST(Generator, CheckerboardCellsAreAFifteenthOfTheWidth)
{
    // 1500 wide: fifteen cells of 100 pixels across, the same height up.
    CQuickBitmap input;
    // 1500 / 15 gives cells of 100 pixels. The input alpha is 0, yet every output alpha must be
    // 255.
    Fill(input, 1500, 250, 9, 9, 9, 0);
    auto gen = MakeObjectAs<CGraphGenerator>(NODE_GENERATOR);
    struct Case
    {
        int mode;
        BYTE first, second;
    } cases[] = {{1, 0x00, 0xFF}, {2, 0x64, 0x9C}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        gen->SetParamValue(CGraphGenerator::kRowMode, c.mode);
        ASSERT_EQ(gen->Process(&input), 1);
        const CQuickBitmap& out = gen->m_bmpOutput;
        for (int y = 0; y < 250; y += 7)
            for (int x = 0; x < 1500; ++x)
                ASSERT_EQ(At(out, x, y)[0], (x / 100 + y / 100) % 2 ? c.first : c.second) << x << ", " << y;
        // At (1499, 249) the sum is 14 + 2 = 16, which is even, so the pixel takes the second
        // colour. The last cell holds full-colour pixels, not a partial remainder.
        EXPECT_EQ(At(out, 1499, 249)[0], c.second); // the last cell is whole
        EXPECT_EQ(Channel(out, 3), std::vector<BYTE>(1500 * 250, 255));
    }
}

TEST(Generator, CopiesAndFillsOfTheInput)
{
    CQuickBitmap input;
    // Pixel (0, 0) stays pure red with alpha 77, and only pixel (1, 1) is changed, so each mode is
    // judged by how it treats plain red at (0, 0).
    Fill(input, 4, 3, 0, 0, 255, 77); // pure red
    At(input, 1, 1)[0] = 10;
    At(input, 1, 1)[1] = 20;
    At(input, 1, 1)[2] = 30;
    struct Case
    {
        int mode;
        BYTE b, g, r, a;
    } cases[] = {{4, 0, 0, 255, 77},          {5, 54, 54, 54, 77},      {6, 201, 201, 201, 77},
                 {7, 255, 255, 255, 77},      {8, 0, 0, 0, 77},         {9, 0, 0, 0, 77},
                 {10, 0x30, 0x20, 0x10, 255}, {11, 0x30, 0x20, 0x10, 0}};
    auto gen = MakeObjectAs<CGraphGenerator>(NODE_GENERATOR);
    // The colour is read as a COLORREF: 0x302010 means red 0x10, green 0x20 and blue 0x30, which
    // is why modes 10 and 11 expect B 0x30 and R 0x10.
    gen->SetParamValue(CGraphGenerator::kRowColor, 0x302010);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        gen->SetParamValue(CGraphGenerator::kRowMode, c.mode);
        ASSERT_EQ(gen->Process(&input), 1);
        const BYTE* p = At(gen->m_bmpOutput, 0, 0);
        EXPECT_EQ(p[0], c.b);
        EXPECT_EQ(p[1], c.g);
        EXPECT_EQ(p[2], c.r);
        EXPECT_EQ(p[3], c.a);
        DrawOnCanvas(*gen);
    }
    // Mode 9 is run again on its own so the pixel (1, 1) result and m_clrBox are read after this
    // run rather than after mode 11.
    gen->SetParamValue(CGraphGenerator::kRowMode, 9);
    ASSERT_EQ(gen->Process(&input), 1);
    EXPECT_EQ(At(gen->m_bmpOutput, 1, 1)[1], 10);
    EXPECT_EQ(gen->m_clrBox, 0x1E2977u);
}

TEST(Generator, SpectrumRunsHueAcrossAndLightnessUp)
{
    CQuickBitmap input;
    Fill(input, 36, 8, 0, 0, 0, 0);
    auto gen = MakeObjectAs<CGraphGenerator>(NODE_GENERATOR);
    gen->SetParamValue(CGraphGenerator::kRowMode, 3);
    // On a 36-wide image, column 3 is hue 30, so each column steps the hue by 10 degrees.
    ASSERT_EQ(gen->Process(&input), 1);
    // Bottom row black; row 4 (L = 0.25) at hue 0: R = V(120) = 0.5, G = V(0) = 0, B = V(240) = 0.
    EXPECT_EQ(At(gen->m_bmpOutput, 0, 0)[2], 0);
    const BYTE* p = At(gen->m_bmpOutput, 0, 4);
    // 0.5 x 255 = 127.5 gives 127, and 0.25 x 255 = 63.75 gives 63, so channel values are
    // truncated rather than rounded.
    EXPECT_EQ(p[2], 127);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[0], 0);
    // Hue 30 (column 3): G = V(30) = 0.25 x 255.
    EXPECT_EQ(At(gen->m_bmpOutput, 3, 4)[1], 63);
    EXPECT_EQ(At(gen->m_bmpOutput, 3, 4)[3], 255);
}

TEST(Noise, KeepsItsCacheUntilTheSizeOrARowChanges)
{
    CQuickBitmap small, large;
    Fill(small, 30, 20, 0, 0, 0, 0);
    Fill(large, 40, 20, 0, 0, 0, 0);
    auto noise = MakeObjectAs<CGraphNoise>(NODE_NOISE);
    noise->SetParamValue(CGraphNoise::kRowColor, 0x80FF40);
    ASSERT_EQ(noise->Process(&small), 1);
    std::vector<BYTE> want(30 * 20 * 3);
    _is5_GenerateColoredNoise(want.data(), 30, 20, 90, 0x80FF40, 20, IS_NOISE_GAUSSIAN);
    // The cache holds three bytes per pixel. It must equal the library's own output for the same
    // size, colour, size row and Gaussian kind.
    ASSERT_EQ(std::vector<BYTE>(noise->m_Cache.GetData(), noise->m_Cache.GetData() + want.size()), want);
    // The top-left pixel of the noise is the bottom-left stored one, R and B exchanged.
    const BYTE* p = At(noise->m_bmpOutput, 0, 19);
    // Output R matches cache byte 0 and output B matches cache byte 2, so the cache is in R, G, B
    // order while the output is B, G, R.
    EXPECT_EQ(p[2], want[0]);
    EXPECT_EQ(p[0], want[2]);
    EXPECT_EQ(p[3], 255);
    // A mark in the cache shows while it is reused ...
    noise->m_Cache.GetData()[0] ^= 0xFF;
    ASSERT_EQ(noise->Process(&small), 1);
    EXPECT_EQ(At(noise->m_bmpOutput, 0, 19)[2], want[0] ^ 0xFF);
    // ... and is gone once the working size or a row changes.
    ASSERT_EQ(noise->Process(&large), 1);
    EXPECT_EQ(noise->m_Cache.GetWidth(), 40);
    noise->m_Cache.GetData()[0] ^= 0xFF;
    // Kind 4 is the row value that m_nCacheKind then reports as IS_NOISE_PERLIN.
    noise->SetParamValue(CGraphNoise::kRowKind, 4);
    ASSERT_EQ(noise->Process(&large), 1);
    EXPECT_EQ(noise->m_nCacheKind, IS_NOISE_PERLIN);
    std::vector<BYTE> perlin(40 * 20 * 3);
    _is5_GenerateColoredNoise(perlin.data(), 40, 20, 120, 0x80FF40, 20, IS_NOISE_PERLIN);
    EXPECT_EQ(std::vector<BYTE>(noise->m_Cache.GetData(), noise->m_Cache.GetData() + perlin.size()), perlin);
    noise->ResetParams();
    EXPECT_EQ(noise->GetParamValue(CGraphNoise::kRowColor), 0xFFFFFF);
    EXPECT_EQ(noise->GetParamValue(CGraphNoise::kRowSize), 20);
}

TEST(Gradient, LinearAtZeroDegreesRunsUpTheImage)
{
    CQuickBitmap input;
    Fill(input, 100, 100, 0, 0, 0, 0);
    At(input, 3, 3)[3] = 128;
    auto grad = MakeObjectAs<CGraphGradient>(NODE_GRADIENT);
    grad->SetParamValue(CGraphGradient::kRowColor2, 0x0000C8); // red 200
    ASSERT_EQ(grad->Process(&input), 1);
    // At angle 0, row i blends with weight 0.01 * i toward colour 2 from the default white. The
    // top row 99 therefore keeps 0.01 of white: 0.01 x 255 = 2.55, which truncates to 2.
    for (int i = 0; i < 100; ++i)
    {
        const BYTE* p = At(grad->m_bmpOutput, 37, i);
        ASSERT_EQ(p[0], static_cast<int>(0.01 * i * 0 + (1 - 0.01 * i) * 255)) << i;
        ASSERT_EQ(p[2], static_cast<int>(0.01 * i * 200 + (1 - 0.01 * i) * 255)) << i;
    }
    EXPECT_EQ(At(grad->m_bmpOutput, 0, 0)[1], 255);
    EXPECT_EQ(At(grad->m_bmpOutput, 0, 99)[1], 2); // 0.01 of white left
    // Alpha is copied from the input pixel by pixel: the 128 set at (3, 3) survives, and its
    // neighbour keeps 0.
    EXPECT_EQ(At(grad->m_bmpOutput, 3, 3)[3], 128);
    EXPECT_EQ(At(grad->m_bmpOutput, 4, 3)[3], 0);
    // The icon follows the aspect: 40 x 40.
    EXPECT_EQ(grad->m_bmpIcon.GetWidth(), 40);
    EXPECT_EQ(grad->m_bmpIcon.GetHeight(), 40);
    EXPECT_EQ(grad->m_bFirstDraw, 0);
}

TEST(Gradient, NonLinearityKeepsFlatEnds)
{
    CQuickBitmap input;
    Fill(input, 10, 100, 0, 0, 0, 255);
    auto grad = MakeObjectAs<CGraphGradient>(NODE_GRADIENT);
    grad->SetParamValue(CGraphGradient::kRowNonLinearity, 0.25);
    ASSERT_EQ(grad->Process(&input), 1);
    for (int i = 0; i < 100; ++i)
    {
        const int v = At(grad->m_bmpOutput, 5, i)[0];
        // With non-linearity 0.25, rows 0..25 stay at colour 1 and rows 75..99 at colour 2. In
        // between the ramp is twice as steep: row 50 gives (1 - 0.25 x 2) x 255 = 127.5, which
        // truncates to 127.
        if (i <= 25)
            EXPECT_EQ(v, 255) << i;
        else if (i >= 75)
            EXPECT_EQ(v, 0) << i;
        else
            EXPECT_EQ(v, static_cast<int>((1 - (i * (1 / 100.0) - 0.25) * 2) * 255)) << i;
    }
}

TEST(Gradient, ShapesAndMirroring)
{
    CQuickBitmap input;
    Fill(input, 200, 100, 0, 0, 0, 255);
    auto grad = MakeObjectAs<CGraphGradient>(NODE_GRADIENT);
    grad->SetParamValue(CGraphGradient::kRowShape, 1); // radial: colour 2 at 100 pixels from the centre
    ASSERT_EQ(grad->Process(&input), 1);
    // In the radial shape the centre (100, 50) is white colour 1. Column 0 is 100 pixels away and
    // gets colour 2. Column 50, halfway, gets 127.
    EXPECT_EQ(At(grad->m_bmpOutput, 100, 50)[0], 255);
    EXPECT_EQ(At(grad->m_bmpOutput, 0, 50)[0], 0);
    EXPECT_EQ(At(grad->m_bmpOutput, 50, 50)[0], 127);
    EXPECT_EQ(grad->m_bmpIcon.GetWidth(), 64);
    EXPECT_EQ(grad->m_bmpIcon.GetHeight(), 32);

    // 135 degrees is 45 degrees mirrored with the colours reversed.
    Fill(input, 60, 40, 0, 0, 0, 255);
    grad->SetParamValue(CGraphGradient::kRowShape, 0);
    grad->SetParamValue(CGraphGradient::kRowAngle, 45);
    grad->SetParamValue(CGraphGradient::kRowColor1, 0x00FF00);
    grad->SetParamValue(CGraphGradient::kRowColor2, 0x000000);
    ASSERT_EQ(grad->Process(&input), 1);
    std::vector<BYTE> at45 = Channel(grad->m_bmpOutput, 1);
    grad->SetParamValue(CGraphGradient::kRowAngle, 135);
    ASSERT_EQ(grad->Process(&input), 1);
    int wrong = 0;
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 60; ++j)
            wrong += std::abs(At(grad->m_bmpOutput, 59 - j, i)[1] + at45[i * 60 + j] - 255) > 1;
    EXPECT_EQ(wrong, 0);
    EXPECT_GE(At(grad->m_bmpOutput, 0, 39)[1], 245); // colour 1 near the top-left corner
    EXPECT_EQ(At(grad->m_bmpOutput, 59, 0)[1], 0);   // colour 2 bottom-right

    // Cone: phi 0 left of the centre, 180 right of it.
    grad->SetParamValue(CGraphGradient::kRowShape, 3);
    grad->SetParamValue(CGraphGradient::kRowAngle, 0);
    ASSERT_EQ(grad->Process(&input), 1);
    EXPECT_EQ(At(grad->m_bmpOutput, 0, 20)[1], 255);
    EXPECT_EQ(At(grad->m_bmpOutput, 59, 20)[1], 0);
}

TEST(Gradient, ResetGivesTheNewObjectsPicture)
{
    CQuickBitmap input;
    Fill(input, 30, 20, 0, 0, 0, 255);
    auto fresh = MakeObjectAs<CGraphGradient>(NODE_GRADIENT);
    ASSERT_EQ(fresh->Process(&input), 1);
    auto grad = MakeObjectAs<CGraphGradient>(NODE_GRADIENT);
    // Rows 0 to 4 are all moved away from their defaults before the reset, with row 2 given 0.3
    // instead of 77.
    for (int row = 0; row < 5; ++row)
        grad->SetParamValue(row, row == 2 ? 0.3 : 77);
    grad->ResetParams();
    ASSERT_EQ(grad->Process(&input), 1);
    // The reset object must draw the same pixels as a fresh one, so the reset must restore every
    // row that affects the output.
    EXPECT_EQ(Pixels(grad->m_bmpOutput), Pixels(fresh->m_bmpOutput));
}

} // namespace
