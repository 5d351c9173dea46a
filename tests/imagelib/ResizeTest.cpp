// Resizing by filter mode.

#include "platform/imagelib/ImageLibOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

TEST(ImageLibResize, ConstantImageStaysConstantInEveryModeAndDepth)
{
    struct Size
    {
        UINT w, h, W, H;
    };
    const Size sizes[] = {{7, 5, 3, 2}, {3, 4, 11, 9}, {6, 6, 13, 3}, {1, 1, 5, 4}, {40, 30, 7, 5}};
    for (UINT bpp : {1u, 3u, 4u})
        for (UINT mode = 0; mode <= 18; ++mode)
            for (const Size& s : sizes)
            {
                std::vector<BYTE> src(s.w * s.h * bpp);
                for (size_t i = 0; i < src.size(); ++i)
                    src[i] = BYTE(37 + 80 * (i % bpp)); // each channel its own constant
                std::vector<BYTE> dst(s.W * s.H * bpp, 0);
                ASSERT_TRUE(_is5_ResizeImage(src.data(), s.w, s.h, s.w * bpp, dst.data(), s.W, s.H, s.W * bpp,
                                             bpp, mode, 0));
                for (size_t i = 0; i < dst.size(); ++i)
                    ASSERT_EQ(dst[i], BYTE(37 + 80 * (i % bpp)))
                        << "mode " << mode << " bpp " << bpp << " " << s.w << "x" << s.h << "->" << s.W << "x"
                        << s.H;
            }
}

TEST(ImageLibResize, NearestNeighbourDoublingRepeatsEachPixel)
{
    const BYTE src[4] = {1, 2, 3, 4}; // 2 x 2, one byte per pixel
    BYTE dst[16];
    ASSERT_TRUE(_is5_ResizeImage(src, 2, 2, 2, dst, 4, 4, 4, 1, 18, 0));
    const BYTE want[16] = {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4};
    EXPECT_EQ(std::vector<BYTE>(dst, dst + 16), std::vector<BYTE>(want, want + 16));
}

TEST(ImageLibResize, AreaAverageHalvingAveragesPairs)
{
    const BYTE src[4] = {0, 100, 200, 255};
    BYTE dst[2];
    ASSERT_TRUE(_is5_ResizeImage(src, 4, 1, 4, dst, 2, 1, 2, 1, 15, 0));
    EXPECT_EQ(dst[0], 50);
    EXPECT_EQ(dst[1], 228); // 227.5 rounds up
}

TEST(ImageLibResize, SmoothEnlargingInterpolatesBetweenNeighbours)
{
    const BYTE src[2] = {0, 200};
    BYTE dst[4];
    ASSERT_TRUE(_is5_ResizeImage(src, 2, 1, 2, dst, 4, 1, 4, 1, 16, 0));
    // Tent filter at positions 0.25, 0.75, 1.25, 1.75 of the source.
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(dst[1], 50);
    EXPECT_EQ(dst[2], 150);
    EXPECT_EQ(dst[3], 200);
}

TEST(ImageLibResize, RowBytesArePaddingThatStaysUntouched)
{
    const BYTE src[2 * 8] = {10, 20, 30, 40, 50, 60, 0xAA, 0xAA, 10, 20, 30, 40, 50, 60, 0xAA, 0xAA};
    std::vector<BYTE> dst(4 * 14, 0xEE); // 4 x 4 pixels of 3 bytes in rows of 14
    ASSERT_TRUE(_is5_ResizeImage(src, 2, 2, 8, dst.data(), 4, 4, 14, 3, 18, 0));
    for (int y = 0; y < 4; ++y)
    {
        EXPECT_EQ(dst[y * 14 + 12], 0xEE);
        EXPECT_EQ(dst[y * 14 + 13], 0xEE);
        EXPECT_EQ(dst[y * 14 + 0], 10);
        EXPECT_EQ(dst[y * 14 + 9], 40);
    }
}

TEST(ImageLibResize, UnknownModeAndBadArgumentsFail)
{
    BYTE b[16] = {};
    EXPECT_FALSE(_is5_ResizeImage(b, 2, 2, 2, b, 2, 2, 2, 1, 19, 0));
    EXPECT_EQ(_is5_GetLastError(), IS_ERR_BADPARAM);
    EXPECT_FALSE(_is5_ResizeImage(b, 2, 2, 2, b, 0, 2, 2, 1, 1, 0));
    EXPECT_FALSE(_is5_ResizeImage(b, 2, 2, 2, b, 2, 2, 2, 2, 1, 0)); // 2 bytes per pixel
    EXPECT_FALSE(_is5_ResizeImage(b, 4, 2, 3, b, 2, 2, 2, 1, 1, 0)); // row bytes shorter than a row
}

TEST(ImageLibResize, OneBitBiasDecidesWhetherThinLinesSurvive)
{
    // 8 x 8 of zeros with one column of ones at x = 2.
    BYTE src[8];
    for (BYTE& b : src)
        b = 0x20;
    BYTE low[4], high[4];
    ASSERT_TRUE(_is5_ResizeImage1(src, 8, 8, 1, low, 4, 4, 1, 64, 16, 0));
    ASSERT_TRUE(_is5_ResizeImage1(src, 8, 8, 1, high, 4, 4, 1, 192, 16, 0));
    for (int y = 0; y < 4; ++y)
    {
        EXPECT_EQ(low[y] & 0xF0, 0x40) << "row " << y; // the line stays in column 1
        EXPECT_EQ(high[y] & 0xF0, 0x00) << "row " << y;
    }
}

TEST(ImageLibResize, OneBitToGreyGivesCoverage)
{
    const BYTE src[2] = {0xC0, 0x00}; // 2 x 2: top row ones, bottom row zeros
    BYTE dst[1];
    ASSERT_TRUE(_is5_ResizeImage1To8Gray(src, 2, 2, 1, dst, 1, 1, 1, 15, 0));
    EXPECT_EQ(dst[0], 128); // half covered: 127.5 rounds up
}

TEST(ImageLibResize, PaletteImageMapsBackIntoThePalette)
{
    const RGBQUAD pal[3] = {{0, 0, 255, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}}; // red, blue, green
    std::vector<BYTE> src(6 * 6);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = BYTE(i % 3);
    std::vector<BYTE> dst(4 * 4);
    ASSERT_TRUE(_is5_ResizeImage8(src.data(), 6, 6, 6, dst.data(), 4, 4, 4, pal, 3, 16, 0));
    for (BYTE v : dst)
        EXPECT_LT(v, 3);
    // A constant image keeps its index.
    std::vector<BYTE> flat(6 * 6, 2);
    ASSERT_TRUE(_is5_ResizeImage8(flat.data(), 6, 6, 6, dst.data(), 4, 4, 4, pal, 3, 14, 0));
    for (BYTE v : dst)
        EXPECT_EQ(v, 2);
}

TEST(ImageLibResize, GreyRampPaletteIsFilteredAsValues)
{
    RGBQUAD ramp[256];
    for (int i = 0; i < 256; ++i)
        ramp[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    const BYTE src[4] = {0, 100, 200, 255};
    BYTE dst[2];
    ASSERT_TRUE(_is5_ResizeImage8(src, 4, 1, 4, dst, 2, 1, 2, ramp, 256, 16, 0));
    EXPECT_GT(dst[0], 0);
    EXPECT_LT(dst[0], 100);
    EXPECT_GT(dst[1], 150);
}

TEST(ImageLibResize, LargeImageMatchesTheSameWorkDoneInStrips)
{
    // Rows are computed independently whatever the thread split: resizing the full image
    // must equal resizing it with identical weights, which a same-size vertical pass
    // (one tap per row) checks row by row against a single-row run.
    const UINT w = 900, h = 300, W = 400;
    std::vector<BYTE> src(w * h * 3);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = BYTE((i * 7919) >> 3);
    std::vector<BYTE> all(W * h * 3), row(W * 3);
    ASSERT_TRUE(_is5_ResizeImage(src.data(), w, h, w * 3, all.data(), W, h, W * 3, 3, 9, 0));
    for (UINT y : {0u, 1u, 150u, 299u})
    {
        ASSERT_TRUE(
            _is5_ResizeImage(src.data() + size_t(y) * w * 3, w, 1, w * 3, row.data(), W, 1, W * 3, 3, 9, 0));
        EXPECT_TRUE(std::equal(row.begin(), row.end(), all.begin() + size_t(y) * W * 3)) << "row " << y;
    }
}

TEST(ImageLibResize, HugeReductionAveragesEveryTap)
{
    // 6000 pixels, the left half 0 and the right half 200, to a single pixel: every
    // symmetric filter gives the mean, even with thousands of tiny weights.
    std::vector<BYTE> row(6000, 0);
    std::fill(row.begin() + 3000, row.end(), BYTE(200));
    for (UINT mode : {1u, 2u, 9u, 15u, 17u})
    {
        BYTE out = 0;
        ASSERT_TRUE(_is5_ResizeImage(row.data(), 6000, 1, 6000, &out, 1, 1, 1, 1, mode, 0));
        EXPECT_NEAR(out, 100, 1) << "mode " << mode;
    }
}

TEST(ImageLibResize, AWindowIsThatPartOfTheWholeResult)
{
    // Random pixels, so that any tap taken from the wrong place shows. The sizes take both
    // orders of the passes, either pass alone, enlarging and reducing.
    struct Case
    {
        UINT w, h, W, H;
    } cases[] = {{37, 23, 150, 90}, {37, 23, 150, 23}, {37, 23, 37, 90}, {120, 80, 45, 200},
                 {200, 30, 60, 31}, {19, 61, 300, 17}, {64, 48, 64, 48}};
    struct Window
    {
        double x, y, w, h; // fractions of the result
    } windows[] = {{0, 0, 1, 1}, {0.4, 0.3, 0.2, 0.25}, {0, 0.5, 0.3, 0.5}, {0.9, 0, 0.1, 0.2}, {0.5, 0.5, 0.01, 0.01}};
    uint32_t seed = 5;
    for (UINT bpp : {1u, 3u, 4u})
        for (UINT mode : {0u, 15u, 17u, 9u, 18u})
            for (const Case& c : cases)
            {
                std::vector<BYTE> src(size_t(c.w) * c.h * bpp);
                for (BYTE& v : src)
                    v = BYTE((seed = seed * 1664525u + 1013904223u) >> 24);
                std::vector<BYTE> whole(size_t(c.W) * c.H * bpp);
                ASSERT_TRUE(_is5_ResizeImage(src.data(), c.w, c.h, c.w * bpp, whole.data(), c.W, c.H, c.W * bpp,
                                             bpp, mode, 0));
                for (const Window& win : windows)
                {
                    const UINT x0 = UINT(win.x * c.W), y0 = UINT(win.y * c.H);
                    const UINT ww = std::max(1u, std::min(c.W - x0, UINT(win.w * c.W)));
                    const UINT wh = std::max(1u, std::min(c.H - y0, UINT(win.h * c.H)));
                    const UINT rowBytes = ww * bpp + 3; // a gap that stays untouched
                    std::vector<BYTE> part(size_t(rowBytes) * wh, 0xA5);
                    ASSERT_TRUE(_is5_ResizeImageWindow(src.data(), c.w, c.h, c.w * bpp, part.data(), c.W, c.H, x0, y0,
                                                       ww, wh, rowBytes, bpp, mode));
                    for (UINT y = 0; y < wh; ++y)
                    {
                        ASSERT_EQ(0, std::memcmp(part.data() + size_t(y) * rowBytes,
                                                 whole.data() + (size_t(y0 + y) * c.W + x0) * bpp, size_t(ww) * bpp))
                            << "mode " << mode << " bpp " << bpp << " " << c.w << "x" << c.h << "->" << c.W << "x"
                            << c.H << " window at " << x0 << "," << y0 << " row " << y;
                        for (UINT k = ww * bpp; k < rowBytes; ++k)
                            ASSERT_EQ(part[size_t(y) * rowBytes + k], 0xA5);
                    }
                }
            }
    BYTE pixel[4];
    const BYTE src[4] = {};
    EXPECT_FALSE(_is5_ResizeImageWindow(src, 1, 1, 4, pixel, 10, 10, 9, 0, 2, 1, 8, 4, 0)) << "past the right edge";
    EXPECT_FALSE(_is5_ResizeImageWindow(src, 1, 1, 4, pixel, 10, 10, 0, 10, 1, 1, 4, 4, 0)) << "below the bottom";
    EXPECT_FALSE(_is5_ResizeImageWindow(src, 1, 1, 4, pixel, 10, 10, 0, 0, 1, 1, 4, 4, 19)) << "unknown mode";
}
