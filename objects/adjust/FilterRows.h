#pragma once
// Rows of a filter split over the worker pool: fn(first, end) for contiguous bands of
// [0, rows), each row independent of the others, so the result does not depend on
// the number of threads. Small jobs run on the caller.

#include "platform/base/Parallel.h"

namespace gf::objects
{
template <class Fn> void ForEachRowBand(int rows, double workPerRow, Fn&& fn)
{
    constexpr double kMinWork = 2.0e5; // elementary steps that pay for a thread
    gf::ParallelFor(rows, gf::BandsFor(rows, 4, workPerRow * rows, kMinWork),
                    [&](long long first, long long end) { fn(static_cast<int>(first), static_cast<int>(end)); });
}
} // namespace gf::objects
