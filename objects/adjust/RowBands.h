#pragma once
// Runs a loop over the rows of an image in bands on the worker pool, for loops whose
// rows never depend on each other's results; small images stay on the calling thread.

#include "platform/base/Parallel.h"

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
} // namespace stylise
