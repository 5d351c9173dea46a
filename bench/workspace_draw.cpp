// The workspace paint: a 200-object flow with groups drawn at three times a
// 1920 x 1080 view and shrunk onto it, beside the shrink alone at that size.

#include "flow/GraphGroup.h"
#include "flow/GraphMaster.h"
#include "flow/WorkspaceServices.h"
#include "platform/gdi/Gdi.h"
#include "tests/flow/PlainSurface.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

namespace
{
constexpr int kViewW = 1920, kViewH = 1080;

struct View
{
    View()
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, kViewW, kViewH);
        old = dc.SelectObject(&bitmap);
    }
    ~View() { dc.SelectObject(old); }
    CDC dc;
    CBitmap bitmap;
    CBitmap* old;
};

// 20 rows of 10 chained objects, every third one with a second input from the
// row above; five groups of eight, the last one a Black Box.
void BuildFlow(CGraphMaster& flow)
{
    int previous[10] = {};
    for (int row = 0; row < 20; ++row)
    {
        int left = 0;
        for (int col = 0; col < 10; ++col)
        {
            const int inputs = col % 3 == 2 && row > 0 ? 2 : 1;
            auto* node = new CGraphNode(u"Gaussian Blur", u"", u"");
            node->SetType(50);
            node->SetNumInputs(inputs);
            node->m_pMaster = &flow;
            node->m_nID = ++flow.m_nNextID;
            node->m_nX = 30 + col * 190;
            node->m_nY = 40 + row * 95;
            node->m_nWidth = 100;
            node->m_nHeight = 50;
            node->m_nInput1 = left;
            node->m_nInput2 = inputs == 2 ? previous[col] : 0;
            node->m_nStatus = (row * 10 + col) % 17 == 0 ? 1 : 0;
            flow.AddNode(node);
            left = previous[col] = node->m_nID;
        }
    }
    for (int g = 0; g < 5; ++g)
    {
        for (int i = 0; i < 8; ++i)
            flow.m_Nodes[2 + g * 20 + i]->m_bMultiSelected = 1;
        flow.GroupSelection();
    }
    flow.MinimizeToBlackBox();
    flow.m_nCurrentGroup = 0;
    flow.m_nSelectedID = 50;
}

using Clock = std::chrono::steady_clock;

// Processor seconds of the calling thread so far.
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

// Wall and calling-thread processor seconds the kept surfaces spent shrinking since
// the last reset.
double& ShrinkSeconds()
{
    static double seconds = 0;
    return seconds;
}
double& ShrinkThreadSeconds()
{
    static double seconds = 0;
    return seconds;
}

// A surface that keeps its bitmap from paint to paint, so that the painting is
// measured without the page faults of a fresh 75 MB bitmap; it times its shrink.
class KeptSurface : public IOffscreenSurface
{
public:
    KeptSurface(CDC* target, const CRect& rect, double scale) : m_target(target), m_rect(rect), m_scale(scale)
    {
        Store& s = TheStore();
        if (!s.dc.m_hDC)
        {
            s.dc.CreateCompatibleDC(target);
            s.bitmap.CreateCompatibleBitmap(target, rect.Width(), rect.Height());
            s.dc.SelectObject(&s.bitmap);
        }
        s.dc.SetWindowOrg(rect.left, rect.top);
    }
    ~KeptSurface() override
    {
        CDC& dc = TheStore().dc;
        const auto start = Clock::now();
        const double cpu = ThreadSeconds();
        const int old = m_target->SetStretchBltMode(HALFTONE);
        m_target->StretchBlt(int(m_rect.left * m_scale), int(m_rect.top * m_scale), int(m_rect.Width() * m_scale),
                             int(m_rect.Height() * m_scale), &dc, m_rect.left, m_rect.top, m_rect.Width(),
                             m_rect.Height(), SRCCOPY);
        m_target->SetStretchBltMode(old);
        ShrinkSeconds() += std::chrono::duration<double>(Clock::now() - start).count();
        ShrinkThreadSeconds() += ThreadSeconds() - cpu;
    }
    CDC* GetDC() override { return &TheStore().dc; }
    static IOffscreenSurface* Make(CDC* target, const CRect& rect, double scale)
    {
        return new KeptSurface(target, rect, scale);
    }

private:
    struct Store
    {
        CDC dc;
        CBitmap bitmap;
    };
    static Store& TheStore()
    {
        static Store store;
        return store;
    }
    CDC* m_target;
    CRect m_rect;
    double m_scale;
};

// Paints the flow on surfaces of the maker, after a first paint that makes
// what later paints reuse (a kept surface, fonts).
void PaintWith(benchmark::State& state, OffscreenSurfaceMaker maker)
{
    SetOffscreenSurfaceMaker(maker);
    CGraphMaster flow;
    BuildFlow(flow);
    View view;
    flow.Draw(&view.dc, 0, 0, CRect(0, 0, kViewW, kViewH), 3.0f, FALSE);
    ShrinkSeconds() = 0;
    ShrinkThreadSeconds() = 0;
    double whole = 0, wholeCpu = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        const double cpu = ThreadSeconds();
        flow.Draw(&view.dc, 0, 0, CRect(0, 0, kViewW, kViewH), 3.0f, FALSE);
        whole += std::chrono::duration<double>(Clock::now() - start).count();
        wholeCpu += ThreadSeconds() - cpu;
    }
    SetOffscreenSurfaceMaker(nullptr);
    if (maker != flowtest::PlainSurface::Make && state.iterations() > 0)
    {
        // Wall time per paint in ms: the whole paint, its drawing and its shrink of
        // the same view, and the whole paint in shrinks; the same split in processor
        // time of the painting thread (all the work under GF_THREADS=1, where a
        // loaded machine leaves wall times unreadable).
        const double n = double(state.iterations()), shrink = ShrinkSeconds();
        const double shrinkCpu = ShrinkThreadSeconds();
        state.counters["paint_ms"] = whole / n * 1e3;
        state.counters["draw_ms"] = (whole - shrink) / n * 1e3;
        state.counters["shrink_ms"] = shrink / n * 1e3;
        state.counters["paint_per_shrink"] = shrink > 0 ? whole / shrink : 0.0;
        state.counters["draw_cpu_ms"] = (wholeCpu - shrinkCpu) / n * 1e3;
        state.counters["shrink_cpu_ms"] = shrinkCpu / n * 1e3;
    }
}

// The whole paint with a fresh surface per paint, as the view makes it.
void BM_WorkspacePaint(benchmark::State& state)
{
    PaintWith(state, flowtest::PlainSurface::Make);
}
BENCHMARK(BM_WorkspacePaint)->Unit(benchmark::kMillisecond);

// The same paint on a surface kept between paints, with the drawing and the shrink
// of the same paints beside it.
void BM_WorkspacePaintKeptSurface(benchmark::State& state)
{
    PaintWith(state, KeptSurface::Make);
}
BENCHMARK(BM_WorkspacePaintKeptSurface)->Unit(benchmark::kMillisecond)->UseRealTime();

// The shrink alone: the 5760 x 3240 surface halftone-stretched onto the view.
void BM_WorkspaceShrinkFullHD(benchmark::State& state)
{
    CDC big;
    big.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&big, kViewW * 3, kViewH * 3);
    CBitmap* old = big.SelectObject(&bitmap);
    big.FillSolidRect(0, 0, kViewW * 3, kViewH * 3, RGB(102, 107, 121));
    View view;
    view.dc.SetStretchBltMode(HALFTONE);
    for (auto _ : state)
        view.dc.StretchBlt(0, 0, kViewW, kViewH, &big, 0, 0, kViewW * 3, kViewH * 3, SRCCOPY);
    big.SelectObject(old);
}
BENCHMARK(BM_WorkspaceShrinkFullHD)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
