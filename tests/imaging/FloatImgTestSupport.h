#pragma once
// Helpers of the float-image tests: images from value lists and seeded random images.

#include "imaging/FloatImg.h"

#include <cstring>
#include <initializer_list>
#include <random>
#include <vector>

inline CFloatImg MakeImage(unsigned w, unsigned h, unsigned d, int c, std::initializer_list<float> values)
{
    CFloatImg img(w, h, d, c);
    unsigned i = 0;
    for (float v : values)
        img[i++] = v;
    return img;
}

inline CFloatImg RandomImage(unsigned w, unsigned h, unsigned d, int c, unsigned seed, float lo = 0.0f,
                             float hi = 255.0f)
{
    CFloatImg img(w, h, d, c);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(lo, hi);
    for (unsigned i = 0; i < img.Size(); ++i)
        img[i] = dist(rng);
    return img;
}

inline std::vector<float> Values(const CFloatImg& img)
{
    return std::vector<float>(img.Data(), img.Data() + (img.IsEmpty() ? 0 : img.Size()));
}

// Bit-for-bit equality of two images (sizes and every value, NaN included).
inline bool SameBits(const CFloatImg& a, const CFloatImg& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.Depth() != b.Depth() ||
        a.Channels() != b.Channels() || a.IsEmpty() != b.IsEmpty())
        return false;
    return a.IsEmpty() || std::memcmp(a.Data(), b.Data(), sizeof(float) * a.Size()) == 0;
}
