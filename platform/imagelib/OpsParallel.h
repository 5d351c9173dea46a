#pragma once
// Thread count for the pixel operations that split their rows with gf::ParallelFor.
// Each band is computed by exactly the same code as a single-threaded run would use, so
// results do not depend on the number of threads.

#include "platform/base/Parallel.h"

#include <algorithm>
#include <cstddef>

namespace gf::imagelib
{
// Threads for `count` rows when each band should have at least `minPerThread` rows
// (any number when 0): up to the machine's threads, at most 16.
inline int BandThreads(size_t count, size_t minPerThread)
{
    return gf::ThreadsFor(
        0.0, 0.0, static_cast<long long>(std::min<size_t>(16, minPerThread ? count / minPerThread : 16)));
}
} // namespace gf::imagelib
