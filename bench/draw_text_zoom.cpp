// One step of a drag of Draw Text's "Font Size" slider, as the Adjustment pane does it
// while the slider moves: the row set, the object processed alone at once on the window's
// thread (CGraphMaster::ProcessNodeNow), the monitors refreshed and the preview view
// painted. The flow is Main Image -> Draw Text -> Output on a 6000 x 4000 photo, the text
// twenty "W" at "Font Size" about 30, the shadow on at its defaults; the view is
// 1600 x 1000 and shows the middle of the picture at fit, 100 % ("Actual Pixels"), 225 %
// and 506 % (two and four "Zoom In" steps). Each step takes the next of 100 sizes from
// 30 down to 10.2, 0.2 apart (a pixel of the slider), so that every step renders a new font height.
//
// Counters: step_ms (the object's run), paint_ms (monitors and view), font_px (the font
// height at the last step), glyph_mpx and shadow_mpx (the planes the object keeps),
// zoom_pct, preview_w/h. A step that fails is reported as the benchmark's error.
#include "BenchFlows.h"
#include "BenchPhoto.h"
#include "BenchPreview.h"

#include "document/GlowFurnaceDoc.h"
#include "objects/compose/sources/GraphDrawText.h"
#include "platform/base/Time.h"
#include "platform/ui/RuntimeClass.h"
#include "platform/ui/Testing.h"
#include "resources/CommandIds.h"
#include "views/GlowFurnaceView.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

namespace
{
constexpr int kViewWidth = 1600, kViewHeight = 1000;

using bench::Clock;
using bench::Ms;

void BM_DrawTextFontSizeStep(benchmark::State& state)
{
    const int zoomSteps = static_cast<int>(state.range(0)); // -1: fit; else Zoom In steps after 100 %
    bench::SkippingClock clock;
    gf::ScopedClock scoped(clock);
    CGlowFurnaceDoc doc;
    CGraphMaster& flow = doc.m_Flow;
    CGraphNode* text = bench::AddObject(flow, NODE_DRAWTEXT, flow.m_nMainImageID, 0,
                                        {{CGraphDrawText::kRowFontSize, 30}});
    text->m_Params.SetLabel(CGraphDrawText::kRowText, CString(u"WWWWWWWWWWWWWWWWWWWW"));
    bench::ConnectToOutput(flow, text);
    doc.m_MainImage.SetFromBGRA(bench::Photo().data(), bench::kPhotoWidth, bench::kPhotoHeight);

    CWnd frame;
    CGlowFurnaceView* view = bench::OpenPreview(frame, doc, kViewWidth, kViewHeight);
    const auto settle = [&]
    {
        // The preview run the view asks for, to its end, so that Draw Text has its input.
        clock.Skip();
        gf::testing::RunUntilIdle();
        while (flow.m_hThread.load())
            WaitForThreadEnd(&flow.m_hThread, 1000);
        gf::testing::RunUntilIdle();
    };
    settle();
    view->SendMessage(WM_COMMAND, cmd::kZoomFit);
    settle();
    if (zoomSteps >= 0)
    {
        view->SendMessage(WM_COMMAND, cmd::kActualPixels);
        for (int i = 0; i < zoomSteps; ++i)
            view->OnZoomIn();
        // The view's offsets count from the picture's middle.
        view->ScrollTo(0, 0, FALSE);
        view->UpdatePreviewRegion();
        settle();
    }
    clock.Skip();
    doc.ProcessPreview();
    settle();
    state.counters["zoom_pct"] = view->GetZoom() * 100;
    state.counters["preview_w"] = doc.m_OutputImage.GetWidth();
    state.counters["preview_h"] = doc.m_OutputImage.GetHeight();
    CGraphNode* main = flow.FindNode(flow.m_nMainImageID);
    if (!main || !main->IsOutputValid())
    {
        state.SkipWithError("no preview input");
        return;
    }

    double stepMs = 0, paintMs = 0;
    int k = 0;
    for (auto _ : state)
    {
        text->SetParamValue(CGraphDrawText::kRowFontSize, 30 - 0.2 * (k++ % 100));
        const Clock::time_point start = Clock::now();
        int done = 0;
        try
        {
            done = flow.ProcessNodeNow(text->m_nID);
        }
        catch (const std::exception& e)
        {
            state.SkipWithError(e.what());
            break;
        }
        catch (...)
        {
            state.SkipWithError("the step threw");
            break;
        }
        const Clock::time_point ran = Clock::now();
        if (!done)
        {
            state.SkipWithError("the step failed");
            break;
        }
        doc.RefreshMonitor(1);
        view->RedrawNow();
        stepMs += Ms(ran - start);
        paintMs += Ms(Clock::now() - ran);
    }
    const double n = std::max(1.0, double(state.iterations()));
    state.counters["step_ms"] = stepMs / n;
    state.counters["paint_ms"] = paintMs / n;
    if (auto* drawText = dynamic_cast<CGraphDrawText*>(text))
    {
        state.counters["font_px"] = drawText->m_nFontHeight;
        state.counters["glyph_mpx"] =
            double(drawText->m_Glyphs.GetWidth()) * drawText->m_Glyphs.GetHeight() / 1e6;
        state.counters["shadow_mpx"] =
            double(drawText->m_Shadow.GetWidth()) * drawText->m_Shadow.GetHeight() / 1e6;
    }
    delete view;
    frame.DestroyWindow();
    gf::testing::RunUntilIdle();
}
BENCHMARK(BM_DrawTextFontSizeStep)
    ->ArgName("zoom_in_steps")
    ->Arg(-1)
    ->Arg(0)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
} // namespace

BENCHMARK_MAIN();
