// Colour reduction: mapping to a palette with dithering, and palette choice by median cut.

#include "platform/imagelib/ImageLibOps.h"
#include "tests/support/TestPixels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

namespace quantize_test
{
namespace
{
} // namespace

TEST(ImageLibQuantize, DitheringToTwoEntriesGivesOnlyThoseIndexesAndKeepsTheMean)
{
    const UINT w = 32, h = 32;
    std::vector<BYTE> rgb(w * h * 3, 128);
    const RGBQUAD pal[2] = {Q(0, 0, 0), Q(255, 255, 255)};
    // 0xEE fills the output, so any index left unwritten fails the check of at most 1 below.
    std::vector<BYTE> idx(w * h, 0xEE);
    ASSERT_TRUE(_is5_RGBTo8BitDithered(rgb.data(), w, h, w * 3, idx.data(), w, 2, pal, 1, 20, 0));
    size_t ones = 0;
    for (BYTE v : idx)
    {
        ASSERT_LE(v, 1);
        ones += v;
    }
    // Mid-grey 128 dithered between black and white should come out white in about 128/255 (0.502)
    // of the pixels, within 0.03.
    EXPECT_NEAR(double(ones) / idx.size(), 128.0 / 255.0, 0.03);
}

TEST(ImageLibQuantize, ColoursOfThePaletteMapExactlyWithoutSpreadingError)
{
    const RGBQUAD pal[3] = {Q(255, 0, 0), Q(0, 255, 0), Q(0, 0, 255)};
    const BYTE rgb[3 * 4] = {0, 0, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    BYTE idx[4];
    // Each pixel equals a palette entry exactly, so no error is carried to its neighbours: blue,
    // red, green and blue map to 2, 0, 1 and 2.
    ASSERT_TRUE(_is5_RGBTo8BitDithered(rgb, 4, 1, 12, idx, 4, 3, pal, 1, 20, 0));
    EXPECT_EQ(std::vector<BYTE>(idx, idx + 4), (std::vector<BYTE>{2, 0, 1, 2}));
}

TEST(ImageLibQuantize, FewColoursAreKeptExactly)
{
    // 5 x 3 image of 4 distinct colours.
    const BYTE c[4][3] = {{1, 2, 3}, {250, 10, 10}, {10, 250, 10}, {77, 77, 200}};
    std::vector<BYTE> rgb;
    for (int i = 0; i < 15; ++i)
        rgb.insert(rgb.end(), c[i % 4], c[i % 4] + 3);
    RGBQUAD pal[256];
    std::vector<BYTE> idx(15);
    // Four distinct colours against up to 256 entries: each pixel's entry must give back its
    // colour exactly.
    ASSERT_TRUE(_is5_QuantizeRGBTo8Bit(rgb.data(), 5, 3, 15, idx.data(), 5, 256, pal, 1, 20, 0));
    for (int i = 0; i < 15; ++i)
    {
        const RGBQUAD& p = pal[idx[i]];
        EXPECT_EQ(p.rgbRed, c[i % 4][0]);
        EXPECT_EQ(p.rgbGreen, c[i % 4][1]);
        EXPECT_EQ(p.rgbBlue, c[i % 4][2]);
    }
}

TEST(ImageLibQuantize, MedianCutApproximatesManyColours)
{
    const UINT w = 128, h = 128;
    std::vector<BYTE> rgb(w * h * 3);
    // A gradient with many distinct colours: red 2x, green 2y and blue x + y. None goes past 254,
    // so none wraps.
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
        {
            BYTE* p = &rgb[(y * w + x) * 3];
            p[0] = BYTE(x * 2);
            p[1] = BYTE(y * 2);
            p[2] = BYTE((x + y));
        }
    RGBQUAD pal[256];
    std::vector<BYTE> idx(w * h);
    ASSERT_TRUE(_is5_QuantizeRGBTo8Bit(rgb.data(), w, h, w * 3, idx.data(), w, 64, pal, 0, 20, 0));
    double err = 0;
    std::set<BYTE> used;
    for (UINT i = 0; i < w * h; ++i)
    {
        ASSERT_LT(idx[i], 64);
        used.insert(idx[i]);
        const RGBQUAD& p = pal[idx[i]];
        err += std::abs(p.rgbRed - rgb[i * 3]) + std::abs(p.rgbGreen - rgb[i * 3 + 1]) +
               std::abs(p.rgbBlue - rgb[i * 3 + 2]);
    }
    // A 64-entry palette should have most of its entries in use, and a mean absolute error per
    // channel under 12.
    EXPECT_GT(used.size(), 48u);
    EXPECT_LT(err / (w * h * 3), 12.0); // mean error per channel
}
} // namespace quantize_test
