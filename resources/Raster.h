#pragma once
// A tiny pixel canvas the resource pictures are drawn on: straight strokes,
// boxes and rings in 0xRRGGBB on a background colour.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gf::res
{
struct Raster
{
    int width;
    int height;
    std::vector<uint32_t> px;

    Raster(int w, int h, uint32_t background) : width(w), height(h), px(static_cast<size_t>(w) * h, background) {}

    void Set(int x, int y, uint32_t c)
    {
        if (x >= 0 && y >= 0 && x < width && y < height)
            px[static_cast<size_t>(y) * width + x] = c;
    }
    uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
    // Both ends included.
    void Line(int x0, int y0, int x1, int y1, uint32_t c);
    void Box(int left, int top, int right, int bottom, uint32_t c); // filled, right/bottom excluded
    void Ring(int cx, int cy, int radius, uint32_t c);
    void Disc(int cx, int cy, int radius, uint32_t c);
    // Every background pixel touching (8-way) a pixel that is neither background
    // nor c becomes c: an outline around what was drawn.
    void Halo(uint32_t background, uint32_t c);
};
} // namespace gf::res
