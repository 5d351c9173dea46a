// Drawing on the resource canvas.

#include "resources/Raster.h"

#include <cstdlib>

namespace gf::res
{
// Bresenham's line: dy is kept negative and err is the combined x and y error, so each step moves
// x when e2 >= dy, moves y when e2 <= dx, and moves both on a diagonal. For (0,0) to (3,1): dx=3,
// dy=-1, err=2; it sets (0,0), then (1,0), then (2,1) where both branches fire, then (3,1).
void Raster::Line(int x0, int y0, int x1, int y1, uint32_t c)
{
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;)
    {
        Set(x0, y0, c);
        if (x0 == x1 && y0 == y1)
            return;
        const int e2 = 2 * err;
        if (e2 >= dy)
        {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx)
        {
            err += dx;
            y0 += sy;
        }
    }
}

void Raster::Box(int left, int top, int right, int bottom, uint32_t c)
{
    // Empty when right <= left or bottom <= top; Set clips anything off the canvas.
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            Set(x, y, c);
}

void Raster::Ring(int cx, int cy, int radius, uint32_t c)
{
    // Keeps the squared distances d with lo < d <= hi. Since d <= r*r + r is the same as d < (r +
    // 0.5)^2 for integers, this is a one-pixel band rounded half a pixel out. For radius 2, lo=2
    // and hi=6, so (2,0) at d=4 and (2,1) at d=5 are set, but (1,1) at d=2 is not.
    const int lo = (radius - 1) * (radius - 1) + (radius - 1), hi = radius * radius + radius;
    for (int y = -radius; y <= radius; ++y)
        for (int x = -radius; x <= radius; ++x)
        {
            const int d = x * x + y * y;
            if (d > lo && d <= hi)
                Set(cx + x, cy + y, c);
        }
}

void Raster::Disc(int cx, int cy, int radius, uint32_t c)
{
    for (int y = -radius; y <= radius; ++y)
        for (int x = -radius; x <= radius; ++x)
            if (x * x + y * y <= radius * radius + radius)
                Set(cx + x, cy + y, c);
}

void Raster::Halo(uint32_t background, uint32_t c)
{
    // Neighbours are tested against this snapshot, so pixels turned to c during this pass do not
    // count as drawn and the outline stays one pixel wide.
    const std::vector<uint32_t> before = px;
    auto drawn = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return false;
        const uint32_t v = before[static_cast<size_t>(y) * width + x];
        // Pixels already in c are not counted, so running Halo again does not thicken an existing
        // outline.
        return v != background && v != c;
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            if (before[static_cast<size_t>(y) * width + x] != background)
                continue;
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i)
                    if (drawn(x + i, y + j))
                        Set(x, y, c);
        }
}
} // namespace gf::res
