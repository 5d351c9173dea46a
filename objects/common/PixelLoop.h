#pragma once
// Runs a per-pixel loop over slices of a pixel range on the worker pool. Pixels of these
// loops never depend on each other, so the slices may run in any order.

#include "platform/base/Parallel.h"
#include "platform/base/Types.h"

#include <cstddef>

namespace tone
{
// fn(first, end) over contiguous pixel ranges; small images stay on the calling thread.
// A few ranges a thread, claimed as threads come free: a thread that loses its core for
// a while holds the loop up by one short range, not by a whole share.
template <class Fn> void ForPixels(size_t count, Fn&& fn)
{
    constexpr double kMinPixelsForThreads = 1 << 16;
    constexpr long long kMinPixelsPerRange = 1 << 14;
    const long long n = static_cast<long long>(count);
    gf::ParallelFor(
        n, gf::SlicesFor(n, gf::ThreadsFor(static_cast<double>(count), kMinPixelsForThreads), kMinPixelsPerRange),
        [&](long long first, long long end) { fn(static_cast<size_t>(first), static_cast<size_t>(end)); });
}
} // namespace tone

namespace tone
{
// A value clamped to 0..255 (NaN to 0), then truncated.
inline BYTE TruncToByte(double v)
{
    if (!(v > 0))
        return 0;
    if (v >= 255)
        return 255;
    return static_cast<BYTE>(static_cast<int>(v));
}

// fn(in, out) for every 4-byte pixel of src and its place in dst (which may be src:
// fn reads the whole input pixel before it writes).
template <class Fn> void ForEachPixel(const BYTE* src, BYTE* dst, size_t count, Fn&& fn)
{
    ForPixels(count,
              [&](size_t first, size_t end)
              {
                  for (size_t i = first; i < end; ++i)
                      fn(src + i * 4, dst + i * 4);
              });
}
} // namespace tone
