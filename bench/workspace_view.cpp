// The workspace view's repaint: a 40-object flow in a 1600 x 1000 view drawn
// on the surface the view keeps between paints, after one object moved and
// after a scroll (one frame at 60 Hz is 16.7 ms).

#include "flow/GraphMaster.h"
#include "flow/WorkspaceServices.h"
#include "platform/gdi/Gdi.h"
#include "tests/flow/PlainSurface.h"
#include "views/WorkspaceSurface.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <memory>

namespace
{
constexpr int kViewW = 1600, kViewH = 1000;

// 4 rows of 10 chained objects.
void BuildFlow(CGraphMaster& flow)
{
    for (int row = 0; row < 4; ++row)
    {
        int left = 0;
        for (int col = 0; col < 10; ++col)
        {
            auto* node = new CGraphNode(u"Gaussian Blur", u"", u"");
            node->SetType(12);
            node->m_pMaster = &flow;
            node->m_nID = ++flow.m_nNextID;
            node->m_nX = 30 + col * 150;
            node->m_nY = 60 + row * 220;
            node->m_nWidth = 100;
            node->m_nHeight = 50;
            node->m_nInput1 = left;
            flow.AddNode(node);
            left = node->m_nID;
        }
    }
    flow.m_nSelectedID = 10;
}

using Clock = std::chrono::steady_clock;

// Seconds spent shrinking the surface onto the view since the last reset.
double& ShrinkSeconds()
{
    static double seconds = 0;
    return seconds;
}

// The view's surface, its shrink timed.
class TimedSurface : public IOffscreenSurface
{
public:
    explicit TimedSurface(IOffscreenSurface* inner) : m_inner(inner) {}
    ~TimedSurface() override
    {
        const auto start = Clock::now();
        m_inner.reset();
        ShrinkSeconds() += std::chrono::duration<double>(Clock::now() - start).count();
    }
    CDC* GetDC() override { return m_inner->GetDC(); }
    static IOffscreenSurface* Make(CDC* target, const CRect& rect, double scale)
    {
        IOffscreenSurface* inner = CWorkspaceSurface::Make(target, rect, scale);
        return inner ? new TimedSurface(inner) : nullptr;
    }

private:
    std::unique_ptr<IOffscreenSurface> m_inner;
};

struct Target
{
    Target()
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, kViewW, kViewH);
        old = dc.SelectObject(&bitmap);
    }
    ~Target() { dc.SelectObject(old); }
    CDC dc;
    CBitmap bitmap;
    CBitmap* old;
};

void Report(benchmark::State& state)
{
    if (state.iterations() > 0)
        state.counters["shrink_ms"] = ShrinkSeconds() / double(state.iterations()) * 1e3;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["kept_MB"] = double(CWorkspaceSurface::KeptBytes()) / (1024.0 * 1024.0);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
}

// One object moves by two units before each paint, as an arrow key moves it.
void BM_RepaintAfterMove(benchmark::State& state)
{
    SetOffscreenSurfaceMaker(TimedSurface::Make);
    CGraphMaster flow;
    BuildFlow(flow);
    Target view;
    const CRect client(0, 0, kViewW, kViewH);
    {
        const CWorkspaceSurface::KeepScope keep;
        flow.Draw(&view.dc, 0, 0, client, 3.0f, FALSE);
    }
    ShrinkSeconds() = 0;
    CGraphNode* moved = flow.FindNode(10);
    int step = 2;
    for (auto _ : state)
    {
        moved->m_nX += step;
        step = -step;
        const CWorkspaceSurface::KeepScope keep;
        flow.Draw(&view.dc, 0, 0, client, 3.0f, FALSE);
    }
    Report(state);
    SetOffscreenSurfaceMaker(nullptr);
}
BENCHMARK(BM_RepaintAfterMove)->Unit(benchmark::kMillisecond)->UseRealTime();

// The view scrolls by 50 units (one wheel message) before each paint.
void BM_RepaintAfterScroll(benchmark::State& state)
{
    SetOffscreenSurfaceMaker(TimedSurface::Make);
    CGraphMaster flow;
    BuildFlow(flow);
    Target view;
    const CRect client(0, 0, kViewW, kViewH);
    {
        const CWorkspaceSurface::KeepScope keep;
        flow.Draw(&view.dc, 0, 0, client, 3.0f, FALSE);
    }
    ShrinkSeconds() = 0;
    int y = 0, dy = 50;
    for (auto _ : state)
    {
        y += dy;
        if (y <= 0 || y >= 2000 - (kViewH - 12))
            dy = -dy;
        const CWorkspaceSurface::KeepScope keep;
        flow.Draw(&view.dc, 0, -y, client, 3.0f, FALSE);
    }
    Report(state);
    SetOffscreenSurfaceMaker(nullptr);
}
BENCHMARK(BM_RepaintAfterScroll)->Unit(benchmark::kMillisecond)->UseRealTime();
// For comparison: the same move repainted on a fresh surface each time.
void BM_RepaintAfterMoveFreshSurface(benchmark::State& state)
{
    SetOffscreenSurfaceMaker(flowtest::PlainSurface::Make);
    CGraphMaster flow;
    BuildFlow(flow);
    Target view;
    const CRect client(0, 0, kViewW, kViewH);
    flow.Draw(&view.dc, 0, 0, client, 3.0f, FALSE);
    CGraphNode* moved = flow.FindNode(10);
    int step = 2;
    for (auto _ : state)
    {
        moved->m_nX += step;
        step = -step;
        flow.Draw(&view.dc, 0, 0, client, 3.0f, FALSE);
    }
    SetOffscreenSurfaceMaker(nullptr);
}
BENCHMARK(BM_RepaintAfterMoveFreshSurface)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
