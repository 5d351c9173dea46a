// The flow snapshot: 300 chained objects spread over the whole 3000 x 2000
// workspace, drawn at three times the size and shrunk into one picture, with the
// process's peak resident memory.

#include "flow/GraphMaster.h"
#include "flow/WorkspaceServices.h"
#include "tests/flow/PlainSurface.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace
{
// 20 rows of 15 objects, each wired to its left neighbour.
void BuildFlow(CGraphMaster& flow)
{
    for (CGraphNode* node : flow.m_Nodes)
    {
        node->m_nX = 10;
        node->m_nY = 10;
    }
    for (int row = 0; row < 20; ++row)
    {
        int left = 0;
        for (int col = 0; col < 15; ++col)
        {
            auto* node = new CGraphNode(u"Gaussian Blur", u"", u"");
            node->SetType(50);
            node->m_pMaster = &flow;
            node->m_nID = ++flow.m_nNextID;
            node->m_nX = 10 + col * 190;
            node->m_nY = 10 + row * 98;
            node->m_nWidth = 100;
            node->m_nHeight = 50;
            node->m_nInput1 = left;
            flow.AddNode(node);
            left = node->m_nID;
        }
    }
}

void BM_RenderFlowSnapshot(benchmark::State& state)
{
    SetOffscreenSurfaceMaker(flowtest::PlainSurface::Make);
    CGraphMaster flow;
    BuildFlow(flow);
    CQuickBitmap picture;
    for (auto _ : state)
    {
        if (flow.RenderFlowSnapshot(&picture, TRUE) != 0)
        {
            state.SkipWithError("no picture");
            break;
        }
        benchmark::DoNotOptimize(picture.GetBits());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["width"] = picture.GetWidth();
    state.counters["height"] = picture.GetHeight();
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
    SetOffscreenSurfaceMaker(nullptr);
}
BENCHMARK(BM_RenderFlowSnapshot)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

BENCHMARK_MAIN();
