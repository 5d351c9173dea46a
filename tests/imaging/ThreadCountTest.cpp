// The image core's parallel passes give the same bytes whatever the number of threads
// cuts their lines into bands.
#include "imaging/2PassScale.h"
#include "imaging/GaussianBlur.h"
#include "imaging/GaussianRecBlur.h"
#include "imaging/LUTfunc.h"
#include "imaging/LaplacePyramid.h"
#include "tests/support/ThreadCounts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr int kW = 421, kH = 307;

// Builds a fixed test picture: a gradient of x / 6 + y / 4 plus noise from the top five bits of a
// linear congruential state seeded with 5, cast to BYTE. At x = 0, y = 0 the byte is only the
// noise, 0 to 31. The 1200 x 900 picture's gradient passes 255 and wraps.
std::vector<BYTE> Picture(int w, int h, int bpp)
{
    std::vector<BYTE> v(size_t(w) * h * bpp);
    uint32_t state = 5;
    for (size_t i = 0; i < v.size(); ++i)
    {
        state = state * 1664525u + 1013904223u;
        // All channels of a pixel share one x and y, so they differ only by their noise.
        const size_t x = i / bpp % w, y = i / bpp / w;
        v[i] = BYTE(x / 6 + y / 4 + (state >> 27));
    }
    return v;
}
} // namespace

TEST(ThreadCount, ParallelPassesGiveTheSameBytes)
{
    // The shared inputs are const and each op copies them, so every call starts from the same
    // bytes.
    const std::vector<BYTE> rgba = Picture(kW, kH, 4), rgb = Picture(kW, kH, 3);
    using Op = std::function<std::vector<BYTE>()>;
    const std::pair<const char*, Op> ops[] = {
        {"recursive gaussian",
         [&]
         {
             std::vector<BYTE> d = rgba;
             GaussianBlurBuffer(d.data(), kW, kH, 6.0, 3.5, 4);
             return d;
         }},
        {"run-length gaussian",
         [&]
         {
             std::vector<BYTE> d = rgb;
             GaussianBlurBuffer(d.data(), kW, kH, 0.9, 0.8, 3);
             return d;
         }},
        {"unsharp mask",
         [&]
         {
             std::vector<BYTE> d(rgba.size());
             UnsharpMaskBuffer(rgba.data(), d.data(), kW, kH, 4.0, 0.8, 2, 4);
             return d;
         }},
        // Opaque and three-byte pixels sharpen their rows in bands of eight; 0.8 and 1.3
        // take the mask in whole numbers (1.3 with a float for each sign), 0.7 the doubles.
        {"unsharp mask, opaque",
         [&]
         {
             std::vector<BYTE> s = rgba, d(rgba.size());
             // The fourth byte of every pixel is set to 255, making each pixel fully opaque.
             for (size_t t = 3; t < s.size(); t += 4)
                 s[t] = 255;
             UnsharpMaskBuffer(s.data(), d.data(), kW, kH, 4.0, 0.7, 0, 4);
             return d;
         }},
        {"unsharp mask, three bytes",
         [&]
         {
             std::vector<BYTE> d(rgb.size()), e(rgb.size());
             UnsharpMaskBuffer(rgb.data(), d.data(), kW, kH, 4.0, 1.3, 3, 3);
             UnsharpMaskBuffer(rgb.data(), e.data(), kW, kH, 2.5, 0.8, 0, 3);
             // Both outputs are joined so that one comparison covers both parameter sets.
             d.insert(d.end(), e.begin(), e.end());
             return d;
         }},
        {"sharpen",
         [&]
         {
             std::vector<BYTE> d = rgb;
             SharpenBuffer(d.data(), kW, kH, 3, 50);
             return d;
         }},
        {"young-van vliet",
         [&]
         {
             std::vector<BYTE> d = rgba;
             CGaussianRecBlur().BlurInterleaved(d.data(), kW, kH, 7.5, 4);
             return d;
         }},
        {"stack blur",
         [&]
         {
             std::vector<BYTE> d = rgba;
             CGaussianRecBlur().StackBlurBGRA(d.data(), kW, kH, 9, 4);
             return d;
         }},
        {"laplace pyramid",
         [&]
         {
             CLaplacePyramid p;
             p.Build(rgba.data(), kW, kH, 4);
             p.Collapse();
             std::vector<BYTE> d(rgba.size());
             p.GetResult(d.data(), kW, kH);
             return d;
         }},
        {"two-pass scale",
         [&]
         {
             // Large enough for the passes to use threads.
             static const std::vector<BYTE> big = Picture(1200, 900, 4);
             std::vector<BYTE> d(size_t(397) * 298 * 4);
             C2PassScale<CBilinearFilter, CDataRGBA_UBYTE>().Scale(big.data(), 1200, 900, d.data(), 397, 298);
             return d;
         }},
    };
    // Each op is passed with its name, which labels any mismatch.
    for (const auto& [name, op] : ops)
        ExpectSameBytesForEveryThreadCount(name, op);
}

// Enough pixels for hue/saturation to cut its rows into more slices than threads.
TEST(ThreadCount, HueSaturationSlicesGiveTheSameBytes)
{
    constexpr int w = 331, h = 3001;
    struct Case
    {
        int bpp, hue, lightness, saturation;
        BOOL colorize;
        bool inPlace;
    };
    // The cases mix 3 and 4 bytes per pixel, negative and positive settings, colorize on and off,
    // and in-place and separate output.
    const Case cases[] = {
        {3, 30, 10, 20, FALSE, true},
        {4, -75, -30, 60, FALSE, false},
        {4, 120, 15, -40, TRUE, true},
        {3, 400, 0, 0, FALSE, false}, // a hue past a whole turn: the per-pixel path
    };
    for (const Case& c : cases)
    {
        const std::vector<BYTE> src = Picture(w, h, c.bpp);
        const std::string name = "hue/saturation on " + std::to_string(c.bpp) + " bytes, hue " +
                                 std::to_string(c.hue) + (c.inPlace ? ", in place" : "");
        // The lambda captures c and src by reference, so it must be used within this loop
        // iteration.
        ExpectSameBytesForEveryThreadCount(
            name.c_str(),
            [&]
            {
                std::vector<BYTE> d = src;
                // In place, d holds a copy of the source and is overwritten; otherwise src is read
                // and d receives the result.
                if (c.inPlace)
                    CLUTfunc().HueSaturationBuffer(d.data(), w, h, c.bpp, c.hue, c.lightness, c.saturation,
                                                   c.colorize);
                else
                    CLUTfunc().HueSaturationBuffer(src.data(), d.data(), w, h, c.bpp, c.hue, c.lightness,
                                                   c.saturation, c.colorize);
                return d;
            });
    }
}
