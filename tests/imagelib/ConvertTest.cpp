// Depth conversions, bit packing, grey values and colour matching of the imaging library.

#include "platform/imagelib/ImageLibOps.h"

#include "tests/support/SimdLevels.h"
#include "tests/support/ThreadCounts.h"
#include "tests/support/TestPixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

TEST(ImageLibConvert, EightBitToRgbLooksUpThePaletteAndRespectsRowBytes)
{
    const RGBQUAD pal[2] = {Q(10, 20, 30), Q(200, 100, 50)};
    // 2 x 2 indexes in rows of 4 bytes; index 7 lies beyond the 2 colours.
    const BYTE src[8] = {0, 1, 99, 99, 7, 0, 99, 99};
    std::vector<BYTE> dst(2 * 7, 0xEE); // rows of 7 bytes: one padding byte each
    ASSERT_TRUE(_is5_8BitToRGB(src, 2, 2, 4, dst.data(), 7, 2, pal, 0));
    // Row 0 maps indexes 0 and 1 to both palette entries and leaves its seventh byte at 0xEE. Row
    // 1 maps index 7, which is beyond the 2 colours, to 0, 0, 0, and then index 0. The 99 bytes
    // past each source row are never read as pixels.
    const std::vector<BYTE> want = {10, 20, 30, 200, 100, 50, 0xEE, 0, 0, 0, 10, 20, 30, 0xEE};
    EXPECT_EQ(dst, want);
    EXPECT_EQ(_is5_GetLastError(), IS_ERR_OK);
}

TEST(ImageLibConvert, UnpackAndPackAreInverseForEveryBitDepth)
{
    struct Case
    {
        UINT bits;
        std::vector<BYTE> packed;
        std::vector<BYTE> values;
    };
    // The comments on each line give the bit patterns. With the order flag set to 1, the most
    // significant bits come first.
    const Case cases[] = {
        {1, {0xB4}, {1, 0, 1, 1, 0, 1}},    // 1011 01.. with width 6
        {2, {0x1B}, {0, 1, 2, 3}},          // 00 01 10 11
        {4, {0xA5, 0xF0}, {0xA, 0x5, 0xF}}, // high nibble first, padding nibble 0
    };
    for (const Case& c : cases)
    {
        std::vector<BYTE> unpacked(c.values.size());
        ASSERT_TRUE(
            _is5_UnpackBufferTo8Bit(c.packed.data(), UINT(c.values.size()), c.bits, 1, unpacked.data()));
        EXPECT_EQ(unpacked, c.values) << "bits " << c.bits;
        // The output is pre-filled with 0xFF. Expecting 0xF0 for the 4-bit case therefore means
        // padding bits are written as zero.
        std::vector<BYTE> repacked(c.packed.size(), 0xFF);
        ASSERT_TRUE(_is5_Pack8BitBuffer(c.values.data(), UINT(c.values.size()), 1, UINT(c.values.size()),
                                        repacked.data(), c.bits, 1, UINT(repacked.size())));
        EXPECT_EQ(repacked, c.packed) << "bits " << c.bits;
    }
}

TEST(ImageLibConvert, UnpackLeastSignificantFirst)
{
    // With the order flag set to 0, pixel 0 is the lowest bit of 0x01.
    const BYTE packed = 0x01;
    BYTE out[8];
    ASSERT_TRUE(_is5_UnpackBufferTo8Bit(&packed, 8, 1, 0, out));
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[7], 0);
}

TEST(ImageLibConvert, GreyValuesUseIntegerLumaWeights)
{
    // R, G, B pixels: pure red 76 (0.299 x 255 = 76.245), green 149, blue 29, white 255, grey 128.
    const BYTE rgb[15] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 128, 128, 128};
    BYTE grey[5];
    ASSERT_TRUE(_is5_ImageToGrayScaleSingle(rgb, 5, 1, 3, 15, grey, 5, 0));
    // The weights are per mille and the result is truncated, not rounded. Green is 587 x 255 /
    // 1000 = 149.685, giving 149. Blue is 29.07, giving 29. Grey is 1000 x 128 / 1000 = 128.
    EXPECT_EQ(std::vector<BYTE>(grey, grey + 5), (std::vector<BYTE>{76, 149, 29, 255, 128}));
    // B, G, R order with flag 1 reads the first byte as blue.
    ASSERT_TRUE(_is5_ImageToGrayScaleSingle(rgb, 1, 1, 3, 3, grey, 1, 1));
    // Reading the first byte, 255, as blue gives 114 x 255 / 1000 = 29.
    EXPECT_EQ(grey[0], 29);
}

// Every R, G, B triple (one row per red level, one pixel per green and blue pair) in
// both byte orders and as four-byte pixels, then random odd sizes of both pixel sizes with padded rows,
// against the plain formula, on every instruction set.
TEST(ImageLibConvert, GreyValueMatchesTheFormulaForEveryColourOnEveryInstructionSet)
{
    // The image is 65536 x 256, or 16,777,216 pixels. The row is red, the high byte of x is green
    // and the low byte is blue, so every triple appears exactly once.
    const UINT w = 65536, h = 256;
    std::vector<BYTE> all(size_t(w) * h * 3);
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
        {
            BYTE* p = &all[(size_t(y) * w + x) * 3];
            p[0] = BYTE(y);
            p[1] = BYTE(x >> 8);
            p[2] = BYTE(x);
        }
    std::vector<BYTE> grey(size_t(w) * h), all4(size_t(w) * 4);
    ForEachSimdLevel(
        [&]
        {
            for (UINT flags : {0u, 1u})
            {
                ASSERT_TRUE(_is5_ImageToGrayScaleSingle(all.data(), w, h, 3, w * 3, grey.data(), w, flags));
                size_t wrong = 0;
                for (size_t i = 0; i < grey.size(); ++i)
                {
                    const BYTE* p = &all[i * 3];
                    const UINT r = flags ? p[2] : p[0], b = flags ? p[0] : p[2];
                    // Mismatches are counted rather than asserted per pixel, which keeps a failure
                    // over 16 million pixels to one message.
                    wrong += grey[i] != (299u * r + 587u * p[1] + 114u * b) / 1000u;
                }
                EXPECT_EQ(wrong, 0u) << "flags " << flags;
            }
            // The same colours as four-byte pixels, the fourth byte varying.
            for (UINT y = 0; y < h; ++y)
            {
                for (UINT x = 0; x < w; ++x)
                {
                    const BYTE* p = &all[(size_t(y) * w + x) * 3];
                    BYTE* q = &all4[size_t(x) * 4];
                    q[0] = p[0];
                    q[1] = p[1];
                    q[2] = p[2];
                    q[3] = BYTE(x * 7 + y);
                }
                // all4 holds a single row of four-byte pixels, refilled and converted one row at a
                // time.
                ASSERT_TRUE(_is5_ImageToGrayScaleSingle(all4.data(), w, 1, 4, w * 4, grey.data(), w, 0));
                for (UINT x = 0; x < w; ++x)
                {
                    const BYTE* q = &all4[size_t(x) * 4];
                    ASSERT_EQ(grey[x], (299u * q[0] + 587u * q[1] + 114u * q[2]) / 1000u) << y << " " << x;
                }
            }
            // The generator is seeded inside the lambda, so every instruction set sees the same
            // sizes and bytes.
            std::mt19937 rng(9);
            for (UINT bpp : {3u, 4u})
                for (UINT width : {1u, 15u, 16u, 17u, 47u, 101u})
                {
                    // Source rows are padded by 5 bytes and destination rows by 3, so neither
                    // stride is a multiple of the pixel size. The widths sit around 16.
                    const UINT height = 3 + rng() % 5, srcRow = width * bpp + 5, dstRow = width + 3;
                    std::vector<BYTE> src(size_t(srcRow) * height);
                    for (BYTE& b : src)
                        b = BYTE(rng());
                    std::vector<BYTE> dst(size_t(dstRow) * height, 0xEE);
                    ASSERT_TRUE(_is5_ImageToGrayScaleSingle(src.data(), width, height, bpp, srcRow,
                                                            dst.data(), dstRow, 1));
                    for (UINT y = 0; y < height; ++y)
                        for (UINT x = 0; x < dstRow; ++x)
                        {
                            const BYTE* p = &src[size_t(y) * srcRow + size_t(x) * bpp];
                            const UINT want =
                                x < width ? (299u * p[2] + 587u * p[1] + 114u * p[0]) / 1000u : 0xEEu;
                            ASSERT_EQ(dst[size_t(y) * dstRow + x], want) << bpp << " " << width << " " << x;
                        }
                }
        });
    // The first 4099 x 301 x 4 bytes of all are reused as four-byte pixels, and only that many
    // grey bytes are compared.
    ExpectSameBytesForEveryThreadCount("grey",
                                       [&]
                                       {
                                           EXPECT_TRUE(_is5_ImageToGrayScaleSingle(
                                               all.data(), 4099, 301, 4, 4099 * 4, grey.data(), 4099, 0));
                                           return std::vector<BYTE>(grey.begin(), grey.begin() + 4099 * 301);
                                       });
}

// Writing the grey values over the source rows themselves reads every pixel first.
TEST(ImageLibConvert, GreyValueInPlaceEqualsIntoAnotherBuffer)
{
    const UINT w = 333, h = 77;
    std::vector<BYTE> px(size_t(w) * h * 4);
    std::mt19937 rng(4);
    for (BYTE& b : px)
        b = BYTE(rng());
    std::vector<BYTE> apart(size_t(w) * h);
    ASSERT_TRUE(_is5_ImageToGrayScaleSingle(px.data(), w, h, 4, w * 4, apart.data(), w, 0));
    // Grey byte i lands at offset i, and its source pixel starts at offset 4i, so each write lies
    // at or before the pixel it comes from.
    ASSERT_TRUE(_is5_ImageToGrayScaleSingle(px.data(), w, h, 4, w * 4, px.data(), w, 0));
    EXPECT_TRUE(std::equal(apart.begin(), apart.end(), px.begin()));
}

TEST(ImageLibConvert, GreyscaleTo1BitToleranceCountsDistanceFromWhite)
{
    const BYTE grey[4] = {255, 250, 249, 0};
    BYTE bits = 0;
    // 250 is 5 below white and counts, while 249 is 6 below and does not. With the most
    // significant bit first, the result is 1100 0000.
    ASSERT_TRUE(_is5_GrayscaleTo1Bit(grey, 4, 1, 4, &bits, 1, 1, 5, 8));
    EXPECT_EQ(bits, 0xC0); // 255 and 250 are within 5 of white
    ASSERT_TRUE(_is5_GrayscaleTo1Bit(grey, 4, 1, 4, &bits, 1, 1, 0, 8));
    EXPECT_EQ(bits, 0x80); // tolerance 0: only exact white
}

TEST(ImageLibConvert, GreyscaleTo1BitDiffusionKeepsMeanBrightness)
{
    const UINT w = 64, h = 64;
    std::vector<BYTE> grey(w * h, 64); // a quarter of full brightness
    std::vector<BYTE> bits(w / 8 * h);
    ASSERT_TRUE(_is5_GrayscaleTo1Bit(grey.data(), w, h, w, bits.data(), w / 8, 1, 0, 1));
    UINT counts[2];
    ASSERT_TRUE(_is5_GetOneBitHistogram(bits.data(), w, h, w / 8, counts, 0));
    // A quarter of the pixels should be ones, within 2 percentage points.
    EXPECT_NEAR(double(counts[1]) / (w * h), 0.25, 0.02);
}

TEST(ImageLibConvert, OneBitHistogramIgnoresPaddingBits)
{
    const BYTE rows[2] = {0xFF, 0x08}; // width 5: row 0 all ones (3 padding bits set), row 1 pixel 4
    UINT counts[2] = {0, 0};
    // Row 0 contributes 5 ones and ignores its 3 padding bits. Row 1 is 0x08, which sets pixel 4
    // alone, giving 1 one and 4 zeros. The totals are 6 ones and 4 zeros.
    ASSERT_TRUE(_is5_GetOneBitHistogram(rows, 5, 2, 1, counts, 0));
    EXPECT_EQ(counts[1], 6u);
    EXPECT_EQ(counts[0], 4u);
}

TEST(ImageLibConvert, NullBuffersAreRefusedWithBadParam)
{
    BYTE b[4];
    EXPECT_FALSE(_is5_8BitToRGB(nullptr, 1, 1, 1, b, 3, 1, nullptr, 0));
    EXPECT_EQ(_is5_GetLastError(), IS_ERR_BADPARAM);
    EXPECT_FALSE(_is5_UnpackBufferTo8Bit(b, 1, 3, 1, b)); // 3 bits per pixel is no layout
    EXPECT_EQ(_is5_GetLastError(), IS_ERR_BADPARAM);
}

TEST(ImageLibColorMatch, CompareUsesSquaredDistanceAgainstTolerance)
{
    struct Case
    {
        COLORREF a, b;
        UINT tol;
        BOOL within;
    };
    // The tolerance is compared with the squared distance, and equality counts as within. FEFEFE
    // against FFFFFF gives 1 + 1 + 1 = 3. One channel from 0 to 255 gives 255 squared, which is
    // 65025.
    const Case cases[] = {
        {0xFFFFFF, 0xFFFFFF, 0, TRUE},  {0xFEFEFE, 0xFFFFFF, 0, FALSE},    {0xFEFEFE, 0xFFFFFF, 3, TRUE},
        {0xFEFEFE, 0xFFFFFF, 2, FALSE}, {0x000000, 0x0000FF, 65025, TRUE}, {0x000000, 0x0000FF, 65024, FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_is5_ColorCompare(c.a, c.b, c.tol), c.within)
            << std::hex << c.a << " " << c.b << " " << c.tol;
}

TEST(ImageLibColorMatch, ClosestColourAgreesWithExhaustiveSearch)
{
    // A fixed seed makes the palette and the 5000 probes repeatable.
    std::srand(7);
    RGBQUAD pal[256];
    const UINT n = 37;
    for (UINT i = 0; i < n; ++i)
        pal[i] = Q(BYTE(std::rand()), BYTE(std::rand()), BYTE(std::rand()));
    pal[20] = pal[3]; // a duplicate: the lower index must win
    HISCOLORMATCHER m = _is5_CreateColorMatcher(pal, n);
    ASSERT_NE(m, nullptr);
    for (int k = 0; k < 5000; ++k)
    {
        const BYTE r = BYTE(std::rand()), g = BYTE(std::rand()), b = BYTE(std::rand());
        int best = 0;
        long bestD = -1;
        for (UINT i = 0; i < n; ++i)
        {
            // The search uses strict less-than, so on equal distances the lower index wins, and
            // the matcher must agree. The largest distance is 3 x 255 squared = 195075.
            long dr = r - pal[i].rgbRed, dg = g - pal[i].rgbGreen, db = b - pal[i].rgbBlue;
            long d = dr * dr + dg * dg + db * db;
            if (bestD < 0 || d < bestD)
            {
                bestD = d;
                best = int(i);
            }
        }
        ASSERT_EQ(_is5_FindClosestColor(m, r, g, b), best) << int(r) << "," << int(g) << "," << int(b);
    }
    EXPECT_EQ(_is5_FindClosestColor(m, pal[3].rgbRed, pal[3].rgbGreen, pal[3].rgbBlue), 3);
    _is5_DestroyColorMatcher(m);
    // A null matcher yields -1 and sets IS_ERR_BADPARAM.
    EXPECT_EQ(_is5_FindClosestColor(nullptr, 0, 0, 0), -1);
    EXPECT_EQ(_is5_GetLastError(), IS_ERR_BADPARAM);
}
