// The document's test for a changed project: the digest of the flow body a save
// writes (selection aside), beside the undo checkpoint an edit takes of the same
// flow. Flows of 300 and 1000 objects made by the factory, each wired to the one
// before it, 20 in a row.

#include "flow/GraphConstants.h"
#include "flow/GraphMaster.h"

#include <benchmark/benchmark.h>

namespace
{
void BuildFlow(CGraphMaster& flow, int count)
{
    const int types[] = {NODE_LEVELS, NODE_RESIZE, NODE_VIGNETTE};
    int left = flow.m_nMainImageID;
    for (int i = 0; i < count; ++i)
    {
        const int id = flow.AddNodeAt(types[i % 3], 10 + (i % 20) * 140, 10 + (i / 20) * 40, nullptr);
        flow.Connect(left, id, 1);
        left = id;
    }
}

void BM_SavedBodyDigest(benchmark::State& state)
{
    CGraphMaster flow;
    flow.NewFlow();
    BuildFlow(flow, int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(flow.SavedBodyDigest());
    state.counters["objects"] = double(flow.GetNodeCount());
}
BENCHMARK(BM_SavedBodyDigest)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The peer: what every undoable edit already costs.
void BM_UndoCheckpoint(benchmark::State& state)
{
    CGraphMaster flow;
    flow.NewFlow();
    BuildFlow(flow, int(state.range(0)));
    for (auto _ : state)
        flow.Checkpoint();
    state.counters["objects"] = double(flow.GetNodeCount());
}
BENCHMARK(BM_UndoCheckpoint)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
