// The banded filters give the same bytes whatever the number of threads cuts their
// rows into bands.
#include "platform/imagelib/ImageLibFilters.h"
#include "platform/imagelib/ImageLibOps.h"
#include "tests/support/ThreadCounts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace
{
// Builds one fixed picture per pixel depth and runs twelve image operations on them, each wrapped
// in a lambda that returns its output bytes; each name and lambda pair goes to
// ExpectSameBytesForEveryThreadCount. The lambdas only read the shared source vectors and write
// into a vector of their own, so every call starts from the same input. Both sizes are prime, so
// no band count above one splits the rows evenly.
constexpr int kW = 317, kH = 263;

std::vector<BYTE> Picture(int bpp)
{
    std::vector<BYTE> v(size_t(kW) * kH * bpp);
    // A fixed seed makes every call give the same bytes for a given bpp, so each run of an
    // operation sees identical input.
    uint32_t state = 99;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < bpp; ++c)
            {
                // The top four bits of this generator add noise of 0 to 15 on a gradient that
                // grows with each channel; e.g. x=10, y=6, c=1 gives (2+2)*2 = 8 plus noise, and
                // larger sums wrap modulo 256.
                state = state * 1664525u + 1013904223u;
                v[(size_t(y) * kW + x) * bpp + c] = BYTE((x / 5 + y / 3) * (c + 1) + (state >> 28));
            }
    return v;
}
} // namespace

TEST(ThreadCount, BandedFiltersGiveTheSameBytes)
{
    const std::vector<BYTE> rgba = Picture(4), rgb = Picture(3), grey = Picture(1);
    using Op = std::function<std::vector<BYTE>()>;
    const std::pair<const char*, Op> ops[] = {
        {"mean",
         [&]
         {
             std::vector<BYTE> d(rgba.size());
             _is5_ArithmeticMeanFilter(rgba.data(), kW, kH, 4, kW * 4, d.data(), kW * 4, 9, 7);
             return d;
         }},
        {"median",
         [&]
         {
             std::vector<BYTE> d(rgba.size());
             _is5_MedianFilterImage(rgba.data(), kW, kH, 4, kW * 4, d.data(), kW * 4, 7, 1.0, 7);
             return d;
         }},
        {"sharpen",
         [&]
         {
             std::vector<BYTE> d(rgb.size());
             _is5_SharpenImage(rgb.data(), kW, kH, 3, kW * 3, d.data(), kW * 3, 3, 0.21875, 7);
             return d;
         }},
        {"motion blur",
         [&]
         {
             std::vector<BYTE> d(rgba.size());
             _is5_MotionBlur(rgba.data(), kW, kH, 4, kW * 4, d.data(), kW * 4, 0.7, 12, 15);
             return d;
         }},
        {"despeckle",
         [&]
         {
             // In-place operations work on a fresh copy, so repeated runs never see an earlier
             // run's output.
             std::vector<BYTE> d = rgba;
             _is5_DespeckleImage(d.data(), kW, kH, 4, kW * 4, 7);
             return d;
         }},
        {"brightness and contrast",
         [&]
         {
             std::vector<BYTE> d = rgba;
             _is5_AdjustBrightnessContrast2(d.data(), kW, kH, 4, kW * 4, 0.1, 0.3, 0.5, IS_BC_LUMINANCE);
             return d;
         }},
        {"canny",
         [&]
         {
             std::vector<BYTE> d(grey.size());
             _is5_CannyEdgeDetector(grey.data(), kW, kH, kW, d.data(), kW, 2.5, 0.4, 0.8, 0);
             return d;
         }},
        {"oil paint",
         [&]
         {
             std::vector<BYTE> d(rgb.size());
             _is5_OilPaintRGB(rgb.data(), kW, kH, kW * 3, d.data(), kW * 3, 4, 20, 3);
             return d;
         }},
        {"perlin noise",
         [&]
         {
             std::vector<BYTE> d = rgb;
             _is5_GenerateColoredNoise(d.data(), kW, kH, kW * 3, 0x336699, 20, IS_NOISE_PERLIN);
             return d;
         }},
        {"gaussian noise",
         [&]
         {
             std::vector<BYTE> d = rgb;
             _is5_GenerateColoredNoise(d.data(), kW, kH, kW * 3, 0x336699, 20, IS_NOISE_GAUSSIAN);
             return d;
         }},
        {"resize",
         [&]
         {
             // The target is 191 x 400, narrower and taller than the source, so both shrinking and
             // enlarging are covered.
             std::vector<BYTE> d(size_t(191) * 400 * 4);
             _is5_ResizeImage(rgba.data(), kW, kH, kW * 4, d.data(), 191, 400, 191 * 4, 4, 9, 0);
             return d;
         }},
        {"rotate",
         [&]
         {
             const SIZE s = _is5_GetRotatedPixelSize(0.4, kW, kH);
             // The fill value gives any bytes the rotation leaves unwritten the same value in
             // every run.
             std::vector<BYTE> d(size_t(s.cx) * s.cy * 4, 7);
             _is5_RotateImage(rgba.data(), kW, kH, 4, kW * 4, d.data(), s.cx * 4, 0.4, 2);
             return d;
         }},
    };
    for (const auto& [name, op] : ops)
        ExpectSameBytesForEveryThreadCount(name, op);
}
