#pragma once
// Small images and helpers shared by the tests of the filter objects.

#include "ObjectHarness.h"
#include "imaging/QuickBitmap.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace filtertest
{
template <class T> std::unique_ptr<T> Make(int type)
{
    return std::unique_ptr<T>(static_cast<T*>(objtest::MakeObject(type)));
}

// Sends a size broadcast of a full-size image of 1000 x 1000 seen at scale z.
inline void SetScale(CGraphNode& node, double z)
{
    node.OnSizeInfo(1000, 1000, 1000, 1000, 0, 0, 1, 1, z);
}

inline std::vector<BYTE> Pixels(const CQuickBitmap& image)
{
    const BYTE* p = image.GetBits();
    return std::vector<BYTE>(p, p + static_cast<size_t>(image.GetWidth()) * image.GetHeight() * 4);
}

inline BYTE* At(CQuickBitmap& image, int x, int y)
{
    return image.GetBits() + (static_cast<size_t>(y) * image.GetWidth() + x) * 4;
}
inline const BYTE* At(const CQuickBitmap& image, int x, int y)
{
    return image.GetBits() + (static_cast<size_t>(y) * image.GetWidth() + x) * 4;
}

// Every pixel (b, g, r, a).
inline void Fill(CQuickBitmap& image, int w, int h, BYTE b, BYTE g, BYTE r, BYTE a)
{
    image.Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            BYTE* p = At(image, x, y);
            p[0] = b;
            p[1] = g;
            p[2] = r;
            p[3] = a;
        }
}

// Pseudo-random bytes in every channel, alpha included.
inline void Noise(CQuickBitmap& image, int w, int h, uint32_t seed)
{
    image.Create(w, h);
    BYTE* p = image.GetBits();
    for (size_t i = 0; i < static_cast<size_t>(w) * h * 4; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        p[i] = static_cast<BYTE>(seed >> 24);
    }
}

// A w x h image of pseudo-random colours (alpha 255 - x).
inline void Colours(CQuickBitmap& image, int w, int h, uint32_t seed)
{
    Noise(image, w, h, seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            At(image, x, y)[3] = static_cast<BYTE>(255 - x);
}

// Bytes `channel` (0..3) of every pixel.
inline std::vector<BYTE> Channel(const CQuickBitmap& image, int channel)
{
    std::vector<BYTE> v;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            v.push_back(At(image, x, y)[channel]);
    return v;
}
} // namespace filtertest
