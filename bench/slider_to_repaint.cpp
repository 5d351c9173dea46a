// From a slider move to the repainted preview, as the program does it after the
// "Brightness" slider of the Adjustment pane is released: the row set, the document's
// preview run started, waited for and taken in (OnProcessFinished), and the preview view
// painted. The main image is 6000 x 4000 (24 MP); the view is 1600 x 1000 at fit zoom, so
// the flow runs on the preview input the view asked for once (the view shows input
// and output side by side, so about 790 x 540). Two flows:
//   one object   Main Image -> Brightness && Contrast -> Output
//   ten objects  Main Image -> Brightness && Contrast (tone) -> Curves -> Hue/Saturation ->
//                Gaussian Blur -> Unsharp Mask -> Local Contrast -> Vignette ->
//                Blend Layers (with the tone object's output) -> Noise Reduction -> Levels -> Output
// Each iteration sets "Brightness" to 50 or 51 (alternately), so every object downstream
// runs again.
//
// Counters: run_ms (the flow's run), paint_ms (the view's repaint), and per-object
// milliseconds from the flow's own tick counts.
// Threads: GF_THREADS, else the processors the process may run on; `taskset -c 0,1` for two
// cores.
#include "BenchFlows.h"
#include "BenchPhoto.h"

#include "document/GlowFurnaceDoc.h"
#include "platform/base/Time.h"
#include "platform/ui/RuntimeClass.h"
#include "platform/ui/Testing.h"
#include "views/GlowFurnaceView.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <map>

namespace
{
constexpr int kViewWidth = 1600, kViewHeight = 1000;

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The real time, moved a second on before each slider release, so that the run's debounce
// never holds a release back, while the flow's own tick counts still time its objects.
class ReleaseClock : public gf::Clock
{
public:
    uint64_t NowMs() override
    {
        return m_offset + static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                     Clock::now().time_since_epoch())
                                                     .count());
    }
    void SleepMs(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void Skip() { m_offset += 1000; }

private:
    using Clock = std::chrono::steady_clock;
    std::atomic<uint64_t> m_offset{0};
};

// Builds the flow; returns the object whose "Brightness" (row 0) the slider moves.
CGraphNode* BuildFlow(CGraphMaster& flow, bool ten)
{
    CGraphNode* tone = bench::AddObject(flow, NODE_CONTRAST, flow.m_nMainImageID, 0, {{1, 10}});
    CGraphNode* last = tone;
    if (ten)
    {
        last = bench::AddObject(flow, NODE_CURVES, last->m_nID, 0);
        last = bench::AddObject(flow, NODE_HUESAT, last->m_nID, 0, {{1, 10}});
        last = bench::AddObject(flow, NODE_GAUSSIANBLUR, last->m_nID, 0, {{0, bench::RadiusForSigma(3) / 5}});
        last = bench::AddObject(flow, NODE_UNSHARPMASK, last->m_nID, 0, {{0, 0.5}, {1, bench::RadiusForSigma(1)}});
        last = bench::AddObject(flow, NODE_LOCAL, last->m_nID, 0);
        last = bench::AddObject(flow, NODE_VIGNETTE, last->m_nID, 0);
        last = bench::AddObject(flow, NODE_BLEND, last->m_nID, tone->m_nID, {{3, 7}}); // 7: Screen
        last = bench::AddObject(flow, NODE_DESPECKLE, last->m_nID, 0);
        last = bench::AddObject(flow, NODE_LEVELS, last->m_nID, 0, {{2, 20}, {3, 1.2}, {4, 235}});
    }
    bench::ConnectToOutput(flow, last);
    return tone;
}

void BM_SliderToRepaint(benchmark::State& state)
{
    const bool ten = state.range(0) == 10;
    ReleaseClock clock;
    gf::ScopedClock scoped(clock);
    CGlowFurnaceDoc doc;
    CGraphNode* tone = BuildFlow(doc.m_Flow, ten);
    doc.m_MainImage.SetFromBGRA(bench::Photo().data(), bench::kPhotoWidth, bench::kPhotoHeight);

    CWnd frame;
    frame.CreateEx(0, nullptr, u"frame", WS_POPUP | WS_VISIBLE, RECT{0, 0, kViewWidth, kViewHeight}, nullptr, 0);
    CCreateContext context;
    context.m_pCurrentDoc = &doc;
    auto* view = static_cast<CGlowFurnaceView*>(RUNTIME_CLASS(CGlowFurnaceView)->CreateObject());
    view->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, &frame, 1, &context);
    view->MoveWindow(0, 0, kViewWidth, kViewHeight);
    view->SendMessage(WM_INITIALUPDATE);
    const auto settle = [&] {
        clock.Skip();
        gf::testing::RunUntilIdle();
    };
    settle();
    // "Zoom to Fit", as the program does once a main image is in.
    view->SendMessage(WM_COMMAND, 32810);
    settle();
    view->RedrawNow();
    // The preview shows the input and the output side by side, so the fit is to half the
    // width: about 790 x 540 of the main image's pixels reach the flow.
    if (!doc.m_OutputImage.IsValid() || doc.m_OutputImage.GetWidth() < 500)
    {
        state.SkipWithError("the view did not ask for a preview at fit zoom");
        return;
    }
    state.counters["preview_w"] = doc.m_OutputImage.GetWidth();
    state.counters["preview_h"] = doc.m_OutputImage.GetHeight();

    const auto release = [&](double value) {
        tone->SetParamValue(0, value);
        clock.Skip();
        const Clock::time_point start = Clock::now();
        doc.ProcessPreview();
        while (doc.m_Flow.m_hThread.load())
            WaitForThreadEnd(&doc.m_Flow.m_hThread, 1000);
        doc.OnProcessFinished();
        const Clock::time_point ran = Clock::now();
        view->RedrawNow();
        return std::make_pair(ran - start, Clock::now() - ran);
    };
    release(49);
    double runMs = 0, paintMs = 0;
    std::map<CString, double> objectMs;
    int k = 0;
    for (auto _ : state)
    {
        const auto [run, paint] = release(k++ % 2 ? 51 : 50);
        runMs += Ms(run);
        paintMs += Ms(paint);
        for (CGraphNode* node : doc.m_Flow.m_Nodes)
            if (node && node->m_nInputs > 0)
                objectMs[node->m_strName] += node->m_nTimeMs;
    }
    const double n = double(state.iterations());
    state.counters["run_ms"] = runMs / n;
    state.counters["paint_ms"] = paintMs / n;
    for (const auto& [name, ms] : objectMs)
        state.counters[name.ToUtf8() + " ms"] = ms / n;
    if (!doc.m_Flow.FindNode(doc.m_Flow.m_nOutputID)->m_bmpOutput.IsValid())
        state.SkipWithError("no output");
    delete view;
    frame.DestroyWindow();
    gf::testing::RunUntilIdle();
}
BENCHMARK(BM_SliderToRepaint)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace

BENCHMARK_MAIN();
