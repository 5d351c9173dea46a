// Exact halvings by the box, area, tent and cubic filters run kernels of their own: they must give
// the bytes of the general weighted sums for every size, depth, row padding, window,
// instruction set and thread count.

#include "platform/base/Simd.h"
#include "platform/imagelib/ImageLibOps.h"
#include "tests/support/ThreadCounts.h"
#include "tests/support/TestPixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace halving_test
{
struct Size
{
    UINT w, h, W, H;
};

// Halvings in both directions (odd and even results, widths around the vector steps),
// in one direction only, one-pixel sides, and near-halvings that must not take the kernels.
const Size kSizes[] = {
    {2, 2, 1, 1},     {4, 2, 2, 1},     {6, 4, 3, 2},      {16, 10, 8, 5},      {34, 18, 17, 9},
    {66, 2, 33, 1},   {70, 46, 35, 23}, {130, 98, 65, 49}, {200, 150, 100, 75}, {64, 30, 32, 30},
    {30, 64, 30, 32}, {1, 40, 1, 20},   {40, 1, 20, 1},    {2, 40, 1, 20},      {65, 33, 32, 16},
    {66, 34, 34, 17}, {98, 66, 49, 34},   {306, 6, 153, 3},
};

// Every size at every depth with `pad` bytes after each row, whole and as a window (the
// middle of the result, and its last column and row), outputs one after another.
std::vector<BYTE> ResizeAll(UINT mode, UINT pad)
{
    std::vector<BYTE> all;
    uint32_t seed = 7 + mode;
    for (UINT bpp : {1u, 3u, 4u})
        for (const Size& c : kSizes)
        {
            const UINT srcRow = c.w * bpp + pad, dstRow = c.W * bpp + pad;
            const std::vector<BYTE> src = RandomBytes(size_t(srcRow) * c.h, seed++);
            std::vector<BYTE> dst(size_t(dstRow) * c.H, 0xA5);
            EXPECT_TRUE(
                _is5_ResizeImage(src.data(), c.w, c.h, srcRow, dst.data(), c.W, c.H, dstRow, bpp, mode, 0));
            all.insert(all.end(), dst.begin(), dst.end());
            const UINT windows[2][4] = {{c.W / 4, c.H / 4, c.W - c.W / 2, c.H - c.H / 2},
                                        {c.W - 1, c.H - 1, 1, 1}};
            for (const auto& win : windows)
            {
                std::vector<BYTE> part(size_t(win[2] * bpp + pad) * win[3], 0x5A);
                EXPECT_TRUE(_is5_ResizeImageWindow(src.data(), c.w, c.h, srcRow, part.data(), c.W, c.H,
                                                   win[0], win[1], win[2], win[3], win[2] * bpp + pad, bpp,
                                                   mode));
                all.insert(all.end(), part.begin(), part.end());
            }
        }
    return all;
}

// Box (1), area (15), tent (0, 2, 16), and cubics (6, 10, 17: eight taps the same away
// from the edges).
constexpr UINT kModes[] = {0, 1, 2, 6, 10, 15, 16, 17};

TEST(ImageLibResizeShortcuts, HalvingsGiveTheGeneralSumsOnEveryInstructionSet)
{
    const gf::SimdLevel active = gf::ActiveSimdLevel();
    for (gf::SimdLevel level : gf::SupportedSimdLevels())
    {
        SCOPED_TRACE(gf::SimdLevelName(level));
        ASSERT_TRUE(gf::SetSimdLevelForTesting(level));
        for (UINT mode : kModes)
            for (UINT pad : {0u, 3u})
            {
                gf::imagelib::SetResizeShortcutsForTesting(false);
                const std::vector<BYTE> general = ResizeAll(mode, pad);
                gf::imagelib::SetResizeShortcutsForTesting(true);
                EXPECT_TRUE(ResizeAll(mode, pad) == general) << "mode " << mode << ", padding " << pad;
            }
    }
    gf::SetSimdLevelForTesting(active);
}

TEST(ImageLibResizeShortcuts, ThreadCountsGiveTheSameBytes)
{
    for (UINT mode : {15u, 16u, 17u})
        ExpectSameBytesForEveryThreadCount("halving", [&] { return ResizeAll(mode, 1); });
}

// The sums written out: the area average of a 2 x 2 block rounds the row pairs first,
// and the tent weighs four samples 1, 3, 3, 1 away from the edges.
TEST(ImageLibResizeShortcuts, HalvingsAverageAsWritten)
{
    constexpr UINT w = 68, h = 36, W = 34, H = 18;
    for (UINT bpp : {1u, 3u, 4u})
    {
        SCOPED_TRACE(bpp);
        const std::vector<BYTE> src = RandomBytes(size_t(w) * h * bpp, 99 + bpp);
        auto at = [&](UINT x, UINT y, UINT c) { return int(src[(size_t(y) * w + x) * bpp + c]); };
        std::vector<BYTE> area(size_t(W) * H * bpp), tent(size_t(W) * H * bpp);
        ASSERT_TRUE(_is5_ResizeImage(src.data(), w, h, w * bpp, area.data(), W, H, W * bpp, bpp, 15, 0));
        ASSERT_TRUE(_is5_ResizeImage(src.data(), w, h, w * bpp, tent.data(), W, H, W * bpp, bpp, 16, 0));
        for (UINT y = 0; y < H; ++y)
            for (UINT x = 0; x < W; ++x)
                for (UINT c = 0; c < bpp; ++c)
                {
                    const int top = (at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + 1) >> 1;
                    const int bottom = (at(2 * x, 2 * y + 1, c) + at(2 * x + 1, 2 * y + 1, c) + 1) >> 1;
                    ASSERT_EQ(area[(size_t(y) * W + x) * bpp + c], (top + bottom + 1) >> 1) << x << ", " << y;
                    if (x == 0 || y == 0 || x == W - 1 || y == H - 1)
                        continue;
                    int rows[4];
                    for (int k = 0; k < 4; ++k)
                    {
                        const UINT sy = 2 * y - 1 + k;
                        rows[k] = (at(2 * x - 1, sy, c) + 3 * (at(2 * x, sy, c) + at(2 * x + 1, sy, c)) +
                                   at(2 * x + 2, sy, c) + 4) >>
                                  3;
                    }
                    ASSERT_EQ(tent[(size_t(y) * W + x) * bpp + c],
                              (rows[0] + 3 * (rows[1] + rows[2]) + rows[3] + 4) >> 3)
                        << x << ", " << y;
                }
    }
}
} // namespace halving_test
