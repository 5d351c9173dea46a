#pragma once
// Splitting a range of independent items (rows, lines, bands of rows) over the worker
// pool. How many threads a loop may use is decided here for every loop: no more than
// MaxThreads() (GF_THREADS or the processor count), fewer when the job is too small
// to pay for them.

#include "platform/base/ThreadPool.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <vector>

namespace gf
{
// Threads for a job of `work` units: one below `minWork`, else MaxThreads(), at most
// `maxThreads`; at least one.
inline int ThreadsFor(double work, double minWork, long long maxThreads = LLONG_MAX)
{
    if (work < minWork)
        return 1;
    return static_cast<int>(std::max(1LL, std::min<long long>(MaxThreads(), maxThreads)));
}

// Threads for a loop over `rows` rows whose bands should hold at least `minRows` rows
// each, costing `work` units in all: one when that leaves fewer than two bands or the
// work is below `minWork`.
inline int BandsFor(long long rows, long long minRows, double work = 0.0, double minWork = 0.0)
{
    minRows = std::max(1LL, minRows);
    if (rows < 2 * minRows)
        return 1;
    return ThreadsFor(work, minWork, rows / minRows);
}

// Slices for ParallelFor when `threads` threads share `count` items of like cost: about
// `perThread` slices a thread, none under `minItems` items unless that leaves fewer
// slices than threads. Threads claim slices as they come free, so a thread that starts
// late or loses its core for a while holds the loop up by one short slice rather than
// by a whole share. One when `threads` is 1; never more than `count`. The loop runs
// on no more threads than the pool holds, which is MaxThreads() unless a test lowered it.
inline int SlicesFor(long long count, int threads, long long minItems = 1, int perThread = 4)
{
    if (threads <= 1 || count <= 1)
        return 1;
    const long long wanted = static_cast<long long>(threads) * std::max(1, perThread);
    const long long fit = count / std::max(1LL, minItems);
    const long long slices = std::max<long long>(threads, std::min(wanted, fit));
    return static_cast<int>(std::min({slices, count, static_cast<long long>(INT_MAX)}));
}

// Calls fn(begin, end) over `threads` contiguous slices of [0, count) of even size
// (fewer when count is smaller; nothing is called when count <= 0). Where a slice
// starts depends on count and threads only, never on which thread runs it. The
// calling thread takes the first slice and whatever the pool's threads have not
// claimed; under GF_THREADS=1, or inside another loop's slice, every slice runs on the
// calling thread in order. Bounds are passed as long long, which converts to the index
// type fn takes.
// An exception thrown by any slice (say, scratch memory running out) is rethrown here
// once every slice has finished: the one of the lowest slice when several throw.
template <class Fn> void ParallelFor(long long count, int threads, Fn&& fn)
{
    if (count <= 0)
        return;
    const int slices = static_cast<int>(std::max(1LL, std::min<long long>(threads, count)));
    if (slices == 1)
    {
        fn(0LL, count);
        return;
    }
    struct Loop
    {
        long long count;
        int slices;
        Fn& fn;
        std::vector<std::exception_ptr> errors;
    } loop{count, slices, fn, std::vector<std::exception_ptr>(slices)};
    detail::RunBands(
        slices,
        [](void* context, int t) noexcept
        {
            Loop& l = *static_cast<Loop*>(context);
            try
            {
                l.fn(l.count * t / l.slices, l.count * (t + 1) / l.slices);
            }
            catch (...)
            {
                l.errors[t] = std::current_exception();
            }
        },
        &loop);
    for (const auto& e : loop.errors)
        if (e)
            std::rethrow_exception(e);
}
} // namespace gf
