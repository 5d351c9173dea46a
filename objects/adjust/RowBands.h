#pragma once
// Runs a loop over the rows of an image in bands on the worker pool, for loops whose
// rows never depend on each other's results; small images stay on the calling thread.

#include "platform/base/Parallel.h"
#include "platform/base/Types.h"

#include <cstddef>

namespace stylise
{
// fn(firstRow, endRow) over bands of [0, height); costPerRow weighs a row's work in
// pixel operations.
template <class Fn> void ForRowBands(int height, double costPerRow, Fn&& fn)
{
    constexpr double kMinWorkForThreads = 1 << 16;
    gf::ParallelFor(height, gf::BandsFor(height, 4, costPerRow * height, kMinWorkForThreads),
                    [&](long long y0, long long y1) { fn(static_cast<int>(y0), static_cast<int>(y1)); });
}

// plane[i] := (B + G + R) / 3 of pixel i of a 32-bit w x h image, same row order.
inline void GreyPlane(const BYTE* bgra, int w, int h, BYTE* plane)
{
    ForRowBands(h, 2.0 * w,
                [&](int y0, int y1)
                {
                    for (size_t i = static_cast<size_t>(y0) * w; i < static_cast<size_t>(y1) * w; ++i)
                    {
                        const BYTE* p = bgra + i * 4;
                        plane[i] = static_cast<BYTE>((p[0] + p[1] + p[2]) / 3);
                    }
                });
}
} // namespace stylise
