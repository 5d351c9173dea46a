// What the worker pool adds to every parallel loop: handing out a loop of one empty
// slice per thread and waiting for it.
#include "platform/base/Parallel.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_EmptyLoop(benchmark::State& state)
{
    const int slices = gf::MaxThreads();
    auto nothing = [](int b, int) { benchmark::DoNotOptimize(b); };
    gf::ParallelFor(slices, slices, nothing); // the pool's threads start on first use
    for (auto _ : state)
        gf::ParallelFor(slices, slices, nothing);
    state.counters["threads"] = slices;
}
BENCHMARK(BM_EmptyLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
