#pragma once
// The filter tests' pixel buffer, the reference window they evaluate filters by, and the
// filters that read a source and write a destination.

#include "platform/imagelib/ImageLibFilters.h"
#include "platform/imagelib/MotionBlurKernel.h"

#include "tests/support/SimdLevels.h"
#include "tests/support/ThreadCounts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace filters_test
{
namespace
{
// A pixel buffer with padded rows; the padding holds a marker that no filter may touch.
struct Image
{
    int w, h, bpp, stride;
    std::vector<BYTE> px;

    Image(int width, int height, int bytesPerPixel, int padding = 3, BYTE fill = 0)
        : w(width), h(height), bpp(bytesPerPixel), stride(width * bytesPerPixel + padding),
          px(size_t(stride) * height, 0xEE)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * bpp; ++x)
                px[size_t(y) * stride + x] = fill;
    }

    BYTE& at(int x, int y, int c = 0) { return px[size_t(y) * stride + size_t(x) * bpp + c]; }
    BYTE at(int x, int y, int c = 0) const { return px[size_t(y) * stride + size_t(x) * bpp + c]; }
    BYTE* data() { return px.data(); }
    const BYTE* data() const { return px.data(); }

    bool PaddingIntact() const
    {
        for (int y = 0; y < h; ++y)
            for (int x = w * bpp; x < stride; ++x)
                if (px[size_t(y) * stride + x] != 0xEE)
                    return false;
        return true;
    }

    void Randomize(unsigned seed)
    {
        std::mt19937 rng(seed);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * bpp; ++x)
                px[size_t(y) * stride + x] = BYTE(rng() & 0xFF);
    }
};

inline int Clamp(int v, int lo, int hi)
{
    return std::max(lo, std::min(hi, v));
}

// The window of channel c around (x, y), border pixels repeated, as the filters define it.
// The values of an n x n window (n up to 7), held in place: the references call this for
// every byte, and a heap block each time dominated the tests' time under the sanitizers.
struct WindowValues
{
    std::array<int, 49> values;
    size_t count = 0;
    int* begin() { return values.data(); }
    int* end() { return values.data() + count; }
    size_t size() const { return count; }
    int operator[](size_t i) const { return values[i]; }
    int front() const { return values[0]; }
    int back() const { return values[count - 1]; }
};

inline WindowValues Window(const Image& im, int x, int y, int c, int n)
{
    WindowValues v;
    for (int dy = -(n - 1) / 2; dy <= n / 2; ++dy)
        for (int dx = -(n - 1) / 2; dx <= n / 2; ++dx)
            v.values.at(v.count++) = im.at(Clamp(x + dx, 0, im.w - 1), Clamp(y + dy, 0, im.h - 1), c);
    return v;
}

using SrcDstFilter = std::function<BOOL(const Image&, Image&, UINT32 flags)>;

struct SrcDstCase
{
    const char* name;
    SrcDstFilter run;
};

const SrcDstCase kSmoothingFilters[] = {
    {"mean 3", [](const Image& s, Image& d, UINT32 f)
     { return _is5_ArithmeticMeanFilter(s.data(), s.w, s.h, s.bpp, s.stride, d.data(), d.stride, 3, f); }},
    {"mean 4", [](const Image& s, Image& d, UINT32 f)
     { return _is5_ArithmeticMeanFilter(s.data(), s.w, s.h, s.bpp, s.stride, d.data(), d.stride, 4, f); }},
    {"median 3", [](const Image& s, Image& d, UINT32 f)
     { return _is5_MedianFilterImage(s.data(), s.w, s.h, s.bpp, s.stride, d.data(), d.stride, 3, 1.0, f); }},
    {"sharpen 3", [](const Image& s, Image& d, UINT32 f)
     { return _is5_SharpenImage(s.data(), s.w, s.h, s.bpp, s.stride, d.data(), d.stride, 3, 1.0, f); }},
    {"motion gaussian", [](const Image& s, Image& d, UINT32 f)
     { return _is5_MotionBlur(s.data(), s.w, s.h, s.bpp, s.stride, d.data(), d.stride, 0.7, 3.0, f); }},
    {"motion linear",
     [](const Image& s, Image& d, UINT32 f)
     {
         return _is5_MotionBlur(s.data(), s.w, s.h, s.bpp, s.stride, d.data(), d.stride, 2.0, 2.5,
                                f | IS_MOTIONBLUR_LINEAR);
     }},
};
} // namespace
} // namespace filters_test
