#pragma once
// Rows of a filter split over the worker pool: fn(first, end) for contiguous bands of
// [0, rows), each row independent of the others, so the result does not depend on
// the number of threads. Small jobs run on the caller.

#include "platform/base/Parallel.h"
#include "platform/base/Types.h"

#include <cstddef>

namespace gf::objects
{
template <class Fn> void ForEachRowBand(int rows, double workPerRow, Fn&& fn)
{
    constexpr double kMinWork = 2.0e5; // elementary steps that pay for a thread
    gf::ParallelFor(rows, gf::BandsFor(rows, 4, workPerRow * rows, kMinWork),
                    [&](long long first, long long end) { fn(static_cast<int>(first), static_cast<int>(end)); });
}

// plane[i] := (B + G + R) / 3 of pixel i of a 32-bit w x h image, same row order.
inline void GreyPlane(const BYTE* bgra, int w, int h, BYTE* plane)
{
    ForEachRowBand(h, 2.0 * w,
                   [&](int y0, int y1)
                   {
                       for (size_t i = static_cast<size_t>(y0) * w; i < static_cast<size_t>(y1) * w; ++i)
                       {
                           const BYTE* p = bgra + i * 4;
                           plane[i] = static_cast<BYTE>((p[0] + p[1] + p[2]) / 3);
                       }
                   });
}
} // namespace gf::objects
