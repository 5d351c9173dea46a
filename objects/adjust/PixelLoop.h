#pragma once
// Runs a per-pixel loop over slices of a pixel range on the worker pool. Pixels of these
// loops never depend on each other, so the slices may run in any order.

#include "platform/base/Parallel.h"

#include <cstddef>

namespace tone
{
// fn(first, end) over contiguous pixel ranges; small images stay on the calling thread.
template <class Fn> void ForPixels(size_t count, Fn&& fn)
{
    constexpr double kMinPixelsForThreads = 1 << 16;
    gf::ParallelFor(static_cast<long long>(count), gf::ThreadsFor(static_cast<double>(count), kMinPixelsForThreads),
                    [&](long long first, long long end) { fn(static_cast<size_t>(first), static_cast<size_t>(end)); });
}
} // namespace tone

