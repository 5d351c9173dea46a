#pragma once
// Row-band parallelism for the pixel operations. Each band is computed by exactly the
// same code as a single-threaded run would use, so results do not depend on the
// number of threads.

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace gf::imagelib
{
// Calls fn(first, last) for bands of [0, count) on up to hardware_concurrency threads;
// work below `minPerThread` items per band runs on the calling thread.
template <typename Fn> void ParallelBands(size_t count, size_t minPerThread, Fn&& fn)
{
    size_t hw = std::max(1u, std::thread::hardware_concurrency());
    size_t threads = std::min<size_t>(hw, minPerThread ? count / std::max<size_t>(1, minPerThread) : hw);
    threads = std::min<size_t>(threads, 16);
    if (threads <= 1)
    {
        fn(size_t(0), count);
        return;
    }
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    size_t step = (count + threads - 1) / threads;
    for (size_t t = 1; t < threads; ++t)
    {
        size_t a = t * step, b = std::min(count, a + step);
        if (a >= b)
            break;
        try
        {
            pool.emplace_back([&fn, a, b] { fn(a, b); });
        }
        catch (const std::system_error&)
        {
            fn(a, b); // no thread to be had: this band runs here
        }
    }
    fn(size_t(0), std::min(count, step));
    for (auto& th : pool)
        th.join();
}
} // namespace gf::imagelib
