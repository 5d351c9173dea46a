// A preview re-run after one slider move: the 10-object flow of BenchFlows.h on a
// 1200 x 800 main image, built through the flow engine's factory. Each iteration moves
// the Levels gamma (alternately 1.2 and 1.3), then runs the preview as the program does
// after a slider move, and waits for the run's end. The first run (untimed) fills the
// outputs.
//
// Counters: per-object milliseconds of the run (the flow's own tick counts, averaged),
// and a checksum of the Output's pixels for each of the two gamma values, so that a
// change can be shown to leave the output as it was.
//
// Threads: GF_THREADS, else the processors the process may run on; run it under
// `taskset -c 0,1` for two cores. bench/peers/flow_vs_vips.sh runs it beside libvips.
#include "BenchFlows.h"
#include "BenchPhoto.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <vector>

namespace
{
constexpr int kWidth = 1200, kHeight = 800;

const CQuickBitmap& MainImage()
{
    static CQuickBitmap* image = []
    {
        auto* b = new CQuickBitmap;
        b->ResizeFrom(&bench::PhotoAsBitmap(), kWidth, kHeight);
        return b;
    }();
    return *image;
}

void BM_PreviewRerun(benchmark::State& state)
{
    CGraphMaster flow;
    CGraphNode* levels = bench::BuildPipeline(flow, true);
    flow.SetMainImage(MainImage().GetBits(), kWidth, kHeight);
    bench::RunFlow(flow, false);
    std::map<CString, double> objectMs;
    uint64_t sums[2] = {0, 0};
    int k = 0;
    for (auto _ : state)
    {
        levels->SetParamValue(3, k % 2 ? 1.3 : 1.2);
        bench::RunFlow(flow, false);
        state.PauseTiming();
        for (CGraphNode* node : flow.m_Nodes)
            if (node && node->m_nInputs > 0)
                objectMs[node->m_strName] += node->m_nTimeMs;
        const CQuickBitmap& out = flow.FindNode(flow.m_nOutputID)->m_bmpOutput;
        if (!out.IsValid())
        {
            state.SkipWithError("no output");
            break;
        }
        sums[k % 2] = bench::Checksum(out.GetBits(), size_t(kWidth) * kHeight * 4);
        ++k;
        state.ResumeTiming();
    }
    for (const auto& [name, ms] : objectMs)
        state.counters[name.ToUtf8() + " ms"] = ms / double(state.iterations());
    // In 16-bit pieces: counters are doubles.
    for (int g = 0; g < 2; ++g)
        for (int piece = 0; piece < 4; ++piece)
            state.counters["sum" + std::to_string(g) + "_" + std::to_string(piece)] =
                double((sums[g] >> (16 * piece)) & 0xFFFF);
}
BENCHMARK(BM_PreviewRerun)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// One object of the preview flow (argument: its place in the chain, 0 = Levels) processing
// the 1200 x 800 image as it does in a preview run: its output freed by the reset before,
// then made again. Levels is the single changed table object of a slider move.
void BM_ObjectInPreview(benchmark::State& state)
{
    CGraphMaster flow;
    bench::BuildPipeline(flow, true);
    std::vector<CGraphNode*> chain;
    for (CGraphNode* node : flow.m_Nodes)
        if (node && node->m_nInputs > 0 && node->m_nID != flow.m_nOutputID)
            chain.push_back(node);
    CGraphNode* node = chain.at(static_cast<size_t>(state.range(0)));
    flow.SendSizeInfo(0, 0, 0, 0, 1, 1, 1.0);
    CQuickBitmap input;
    input.CopyFrom(&MainImage());
    const auto process = [&]
    {
        if (node->m_nInputs == 2)
            node->ProcessTwo(&input, &input);
        else
            node->Process(&input);
    };
    process();
    state.SetLabel(node->m_strName.ToUtf8());
    for (auto _ : state)
    {
        node->m_bmpOutput.Free();
        process();
        benchmark::DoNotOptimize(node->m_bmpOutput.GetBits());
    }
}
BENCHMARK(BM_ObjectInPreview)->DenseRange(0, 9)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
