#pragma once
// Splitting a range of independent items (rows, lines, bands of rows) over several
// threads. Each caller picks its own thread count, since what pays for a thread
// differs from one kind of work to another.

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace gf
{
// Threads for a job of `work` units: one below `minWork`, else as many as the machine
// runs at once (`ifUnknown` when it cannot tell), at most `maxThreads`; at least one.
inline int ThreadsFor(double work, double minWork, long long maxThreads, int ifUnknown = 1)
{
    if (work < minWork)
        return 1;
    const unsigned hw = std::thread::hardware_concurrency();
    const long long n = std::min<long long>(hw == 0 ? ifUnknown : static_cast<long long>(hw), maxThreads);
    return static_cast<int>(std::max(1LL, n));
}

// Calls fn(begin, end) over contiguous slices of [0, count) on up to `threads` threads,
// the caller's thread taking the first slice; nothing is called when count <= 0. Bounds
// are passed as long long, which converts to the index type fn takes.
// A thread that cannot be started leaves its slice to the caller. An exception thrown
// by any slice (say, scratch memory running out) is rethrown here once every slice has
// finished: the one of the lowest slice when several throw.
template <class Fn> void ParallelFor(long long count, int threads, Fn&& fn)
{
    if (count <= 0)
        return;
    threads = static_cast<int>(std::max(1LL, std::min<long long>(threads, count)));
    if (threads == 1)
    {
        fn(0LL, count);
        return;
    }
    auto sliceBegin = [&](int t) { return count * t / threads; };
    std::vector<std::exception_ptr> errors(threads);
    auto run = [&](int t)
    {
        try
        {
            fn(sliceBegin(t), sliceBegin(t + 1));
        }
        catch (...)
        {
            errors[t] = std::current_exception();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    int started = 1;
    try
    {
        for (; started < threads; ++started)
            pool.emplace_back(run, started);
    }
    catch (...)
    {
    }
    run(0);
    for (int t = started; t < threads; ++t)
        run(t);
    for (auto& th : pool)
        th.join();
    for (const auto& e : errors)
        if (e)
            std::rethrow_exception(e);
}
} // namespace gf
