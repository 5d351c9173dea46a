// Loops cut into several slices a thread give the same bytes as one thread: pictures
// tall enough for many slices, on odd sizes.
#include "platform/imagelib/ImageLibFilters.h"
#include "platform/imagelib/ImageLibOps.h"
#include "tests/support/TestPixels.h"
#include "tests/support/ThreadCounts.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace fine_slices
{
constexpr int kW = 211, kH = 1203;

// Smooth ramps with noise on top, so the medians and resamplings are not trivial.
std::vector<BYTE> Picture(int bpp)
{
    std::vector<BYTE> v = RandomBytes(size_t(kW) * kH * bpp, 1203u + unsigned(bpp), 64);
    for (size_t i = 0; i < v.size(); ++i)
    {
        const size_t x = i / bpp % kW, y = i / bpp / kW;
        v[i] = BYTE(v[i] / 4 + x / 2 + y / 7);
    }
    return v;
}
} // namespace fine_slices

TEST(FineSlices, MediansGiveTheSameBytes)
{
    struct Case
    {
        int bpp, window;
        double strength;
        UINT32 channels;
    };
    const Case cases[] = {
        {3, 5, 1.0, 7}, {4, 5, 1.0, 7}, {3, 3, 1.0, 7}, {4, 3, 1.0, 15}, {3, 5, 0.6, 5}, {4, 5, 1.0, 2},
    };
    for (const Case& c : cases)
    {
        const std::vector<BYTE> src = fine_slices::Picture(c.bpp);
        const std::string name = "median " + std::to_string(c.window) + " on " + std::to_string(c.bpp) +
                                 " bytes, strength " + std::to_string(c.strength) + ", channels " +
                                 std::to_string(c.channels);
        ExpectSameBytesForEveryThreadCount(
            name.c_str(),
            [&]
            {
                std::vector<BYTE> d(src.size(), 9);
                EXPECT_TRUE(_is5_MedianFilterImage(src.data(), fine_slices::kW, fine_slices::kH, c.bpp,
                                                   fine_slices::kW * c.bpp, d.data(), fine_slices::kW * c.bpp,
                                                   c.window, c.strength, c.channels));
                return d;
            });
    }
    const std::vector<BYTE> rgb = fine_slices::Picture(3);
    ExpectSameBytesForEveryThreadCount("despeckle",
                                       [&]
                                       {
                                           std::vector<BYTE> d = rgb;
                                           EXPECT_TRUE(_is5_DespeckleImage(d.data(), fine_slices::kW,
                                                                           fine_slices::kH, 3,
                                                                           fine_slices::kW * 3, 7));
                                           return d;
                                       });
}

TEST(FineSlices, ResizesGiveTheSameBytes)
{
    struct Case
    {
        int bpp;
        UINT W, H, mode;
    };
    const Case cases[] = {
        {3, 105, 601, 9},  // Lanczos to half: both directions, rows first
        {3, 105, 601, 17}, // bicubic to half
        {4, 211, 517, 9},  // rows alone
        {4, 397, 1203, 9}, // columns alone
        {3, 421, 611, 17}, // wider, shorter: columns first through a whole intermediate image
        {4, 93, 2411, 9},  // taller
        {4, 3001, 300, 9}, // wider: enough output samples for their weights to be shared out
    };
    for (const Case& c : cases)
    {
        const std::vector<BYTE> src = fine_slices::Picture(c.bpp);
        const std::string name = "resize to " + std::to_string(c.W) + " x " + std::to_string(c.H) +
                                 ", mode " + std::to_string(c.mode) + ", " + std::to_string(c.bpp) + " bytes";
        ExpectSameBytesForEveryThreadCount(
            name.c_str(),
            [&]
            {
                std::vector<BYTE> d(size_t(c.W) * c.H * c.bpp, 9);
                EXPECT_TRUE(_is5_ResizeImage(src.data(), fine_slices::kW, fine_slices::kH,
                                             fine_slices::kW * c.bpp, d.data(), c.W, c.H, c.W * c.bpp, c.bpp,
                                             c.mode, 0));
                return d;
            });
    }
}
