#pragma once
// Small pixel helpers shared by the image tests.

#include "platform/base/Types.h"

#include <random>
#include <vector>

// A palette entry from red, green, blue.
inline RGBQUAD Q(BYTE r, BYTE g, BYTE b)
{
    return RGBQUAD{b, g, r, 0};
}

// n bytes from a seeded generator, each one of `levels` evenly spaced values (all 256
// by default).
inline std::vector<BYTE> RandomBytes(size_t n, unsigned seed, int levels = 256)
{
    std::mt19937 rng(seed);
    std::vector<BYTE> v(n);
    const int step = 255 / (levels > 1 ? levels - 1 : 1);
    for (auto& b : v)
        b = static_cast<BYTE>((rng() % static_cast<unsigned>(levels)) * step);
    return v;
}
