// From a slider move to the repainted preview, as the program does it after the
// "Brightness" slider of the Adjustment pane is released: the row set, the document's
// preview run started, waited for and taken in (OnProcessFinished), and the preview view
// painted. The main image is 6000 x 4000 (24 MP); the view is 1600 x 1000, so the flow
// runs on the preview input the view asked for once (the view shows input and output
// side by side, so about 790 x 540 at fit zoom). Three flows:
//   one object   Main Image -> Brightness && Contrast -> Output
//   ten objects  Main Image -> Brightness && Contrast (tone) -> Curves -> Hue/Saturation ->
//                Gaussian Blur -> Unsharp Mask -> Local Contrast -> Vignette ->
//                Blend Layers (with the tone object's output) -> Noise Reduction -> Levels -> Output
//   heavier      Main Image -> Brightness && Contrast (tone) -> Furnace Script (a per-pixel
//                loop) -> Blend Layers "Overlay" with a Noise Generator -> Blend Layers with
//                a second image (a 3000 x 2000 PNG) -> Alpha Merge with a painted Mask ->
//                Draw Text -> Local Contrast -> Unsharp Mask -> Output (eleven objects)
// each at three zooms: fit, 100 % ("Actual Pixels") and four "Zoom In" steps beyond that
// (506 %, the first step past 400 %). Each iteration sets "Brightness" to 50 or 51
// (alternately), so every object downstream runs again.
//
// Counters: run_ms (the flow's run), finish_ms (the part of it after the worker ended: the
// document taking the result in), paint_ms (the view's repaint), zoom_change_ms (the
// first run after the zoom was set, which also rebuilds what depends on the visible
// region), preview_w/h, and per-object milliseconds from the flow's own tick counts.
// Threads: GF_THREADS, else the processors the process may run on; `taskset -c 0,1` for two
// cores.
#include "BenchFlows.h"
#include "BenchPhoto.h"
#include "BenchPreview.h"

#include "document/GlowFurnaceDoc.h"
#include "imaging/ISImageEx.h"
#include "objects/compose/compositing/GraphBlend.h"
#include "objects/compose/compositing/GraphMask.h"
#include "objects/compose/sources/GraphDrawText.h"
#include "objects/compose/sources/GraphInput.h"
#include "scripting/GraphScript.h"
#include "platform/base/Time.h"
#include "platform/ui/RuntimeClass.h"
#include "platform/ui/Testing.h"
#include "resources/CommandIds.h"
#include "views/GlowFurnaceView.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <map>
#include <unistd.h>

namespace
{
constexpr int kViewWidth = 1600, kViewHeight = 1000;

using bench::Clock;
using bench::Ms;

constexpr int kOneObject = 1, kTenObjects = 10, kHeavier = 11;

// A script as a user first writes one: every pixel read and written through the accessors.
const char kWarmScript[] = "void main()\n"
                           "{\n"
                           "  image img(INPUT1);\n"
                           "  uint w = img.width, h = img.height;\n"
                           "  for (uint y = 0; y < h; y++)\n"
                           "    for (uint x = 0; x < w; x++)\n"
                           "    {\n"
                           "      img.Red(x, y) = clamp255(img.Red(x, y) + 12);\n"
                           "      img.Blue(x, y) = img.Blue(x, y) * 7 / 8;\n"
                           "    }\n"
                           "  img.SetOutput();\n"
                           "}\n";

// The second image of the heavier flow, written once into a folder of its own.
CString SecondImagePath()
{
    static const CString path = []
    {
        char folder[] = "/tmp/gf-bench-XXXXXX";
        if (!::mkdtemp(folder))
            return CString();
        const CString file = CString::FromUtf8(std::string(folder) + "/second.png");
        CISImageEx image;
        if (image.Create(3000, 2000, 32) != 0)
            return CString();
        BYTE* p = image.GetBits();
        for (int y = 0; y < 2000; ++y)
            for (int x = 0; x < 3000; ++x, p += 4)
            {
                p[0] = static_cast<BYTE>(x / 12);
                p[1] = static_cast<BYTE>(y / 8 + x / 30);
                p[2] = static_cast<BYTE>(255 - y / 8);
                p[3] = 255;
            }
        return image.SavePNG32(file) != 0 ? file : CString();
    }();
    return path;
}

// Builds the flow; returns the object whose "Brightness" (row 0) the slider moves.
CGraphNode* BuildFlow(CGraphMaster& flow, int kind)
{
    CGraphNode* tone = bench::AddObject(flow, NODE_CONTRAST, flow.m_nMainImageID, 0, {{1, 10}});
    CGraphNode* last = tone;
    if (kind == kTenObjects)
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
    else if (kind == kHeavier)
    {
        auto* script = static_cast<CGraphScript*>(bench::AddObject(flow, NODE_SCRIPT, last->m_nID, 0));
        script->Host().Compile(CString(kWarmScript));
        CGraphNode* noise = bench::AddObject(flow, NODE_NOISE, 0, 0);
        last = bench::AddObject(flow, NODE_BLEND, script->m_nID, noise->m_nID,
                                {{CGraphBlend::kRowOpacity, 30}, {CGraphBlend::kRowType, 10}});
        CGraphNode* second = bench::AddObject(flow, NODE_INPUT, 0, 0);
        second->m_Params.SetLabel(CGraphInput::kRowFile, SecondImagePath());
        last = bench::AddObject(flow, NODE_BLEND, last->m_nID, second->m_nID, {{CGraphBlend::kRowOpacity, 40}});
        auto* mask = static_cast<CGraphMask*>(bench::AddObject(flow, NODE_MASK, 0, 0));
        CQuickBitmap8 plane; // a soft diagonal stroke over the whole picture, as painted
        plane.Create(bench::kPhotoWidth, bench::kPhotoHeight);
        for (int y = 0; y < bench::kPhotoHeight; ++y)
            for (int x = 0; x < bench::kPhotoWidth; ++x)
                plane.GetData()[size_t(y) * bench::kPhotoWidth + x] =
                    static_cast<BYTE>(std::min(255, std::abs(x - y * 3 / 2) / 8));
        mask->RestoreMaskPlane(plane);
        last = bench::AddObject(flow, NODE_ALPHAMERGE, last->m_nID, mask->m_nID);
        last = bench::AddObject(flow, NODE_DRAWTEXT, last->m_nID, 0);
        last->m_Params.SetLabel(CGraphDrawText::kRowText, CString(u"Furnace 2026"));
        last = bench::AddObject(flow, NODE_LOCAL, last->m_nID, 0);
        last = bench::AddObject(flow, NODE_UNSHARPMASK, last->m_nID, 0, {{0, 0.5}, {1, bench::RadiusForSigma(1)}});
    }
    bench::ConnectToOutput(flow, last);
    return tone;
}

void BM_SliderToRepaint(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const int zoomSteps = static_cast<int>(state.range(1)); // -1: fit; else Zoom In steps after 100 %
    bench::SkippingClock clock;
    gf::ScopedClock scoped(clock);
    CGlowFurnaceDoc doc;
    CGraphNode* tone = BuildFlow(doc.m_Flow, kind);
    doc.m_MainImage.SetFromBGRA(bench::Photo().data(), bench::kPhotoWidth, bench::kPhotoHeight);

    CWnd frame;
    CGlowFurnaceView* view = bench::OpenPreview(frame, doc, kViewWidth, kViewHeight);
    const auto settle = [&] {
        clock.Skip();
        gf::testing::RunUntilIdle();
    };
    settle();
    // "Zoom to Fit", as the program does once a main image is in.
    view->SendMessage(WM_COMMAND, cmd::kZoomFit);
    settle();
    view->RedrawNow();
    // The preview shows the input and the output side by side, so the fit is to half the
    // width: about 790 x 540 of the main image's pixels reach the flow.
    if (!doc.m_OutputImage.IsValid() || doc.m_OutputImage.GetWidth() < 500)
    {
        state.SkipWithError("the view did not ask for a preview at fit zoom");
        return;
    }
    if (zoomSteps >= 0)
    {
        view->SendMessage(WM_COMMAND, cmd::kActualPixels);
        for (int i = 0; i < zoomSteps; ++i)
            view->OnZoomIn();
        // The region the view shows now, at the middle of the picture.
        view->ScrollTo(view->GetScaledSize().cx / 2 - view->VisibleWidth() / 2,
                       view->GetScaledSize().cy / 2 - view->VisibleHeight() / 2, FALSE);
        view->UpdatePreviewRegion();
        settle();
    }
    state.counters["zoom_pct"] = view->GetZoom() * 100;
    state.counters["preview_w"] = doc.m_OutputImage.GetWidth();
    state.counters["preview_h"] = doc.m_OutputImage.GetHeight();

    double finishMs = 0;
    const auto release = [&](double value) {
        tone->SetParamValue(0, value);
        clock.Skip();
        const Clock::time_point start = Clock::now();
        doc.ProcessPreview();
        while (doc.m_Flow.m_hThread.load())
            WaitForThreadEnd(&doc.m_Flow.m_hThread, 1000);
        const Clock::time_point ended = Clock::now();
        doc.OnProcessFinished();
        const Clock::time_point ran = Clock::now();
        view->RedrawNow();
        finishMs += Ms(ran - ended);
        return std::make_pair(ran - start, Clock::now() - ran);
    };
    const auto first = release(49);
    state.counters["zoom_change_ms"] = Ms(first.first);
    finishMs = 0;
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
    state.counters["finish_ms"] = finishMs / n;
    for (const auto& [name, ms] : objectMs)
        state.counters[name.ToUtf8() + " ms"] = ms / n;
    if (!doc.m_Flow.FindNode(doc.m_Flow.m_nOutputID)->m_bmpOutput.IsValid())
        state.SkipWithError("no output");
    delete view;
    frame.DestroyWindow();
    gf::testing::RunUntilIdle();
}
BENCHMARK(BM_SliderToRepaint)
    ->ArgNames({"objects", "zoom_in_steps"})
    ->ArgsProduct({{kOneObject, kTenObjects, kHeavier}, {-1, 0, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
} // namespace

// `bench_slider_to_repaint --save-flow OBJECTS PROJECT MAIN_IMAGE` writes the flow of
// OBJECTS (1, 10 or 11) on MAIN_IMAGE as a project, for trying it in the program.
int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--save-flow")
    {
        CGlowFurnaceDoc doc;
        BuildFlow(doc.m_Flow, std::atoi(argv[2]));
        // Laid out in rows of four, in the order they were added, so the wires can be seen.
        int i = 0;
        for (CGraphNode* node : doc.m_Flow.m_Nodes)
            if (node)
            {
                node->m_nX = 40 + (i % 4) * 180;
                node->m_nY = 30 + (i / 4) * 110;
                ++i;
            }
        if (!doc.LoadMainImage(CString::FromUtf8(argv[4]), 1) || !doc.OnSaveDocument(CString::FromUtf8(argv[3])))
        {
            std::fprintf(stderr, "could not write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
