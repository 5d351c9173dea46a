// A final run of a chain of 20 objects on a 24-megapixel image, against the
// time of one object alone: the difference beyond 20 times the object is what
// the run itself costs (resets, the Output's placeholder and copy, the preview
// picture, freeing, messages). CPU times are of the whole process, so they
// count the worker and every pixel thread; on a busy machine they are the
// steadier figure.
#include "flow/GraphMaster.h"
#include "platform/base/Parallel.h"
#include "platform/imagelib/ImageLibOps.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Window.h"
#include "platform/ui/Wnd.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int kWidth = 6000, kHeight = 4000, kChain = 20;

// Inverts B, G and R of its input into its own output.
class CInvertBench : public CGraphNode
{
public:
    CInvertBench() : CGraphNode(u"Invert", u"", u"invert") {}
    int Process(CQuickBitmap* input) override
    {
        if (!input || !input->IsValid())
            return 0;
        const int w = input->GetWidth(), h = input->GetHeight();
        m_bmpOutput.Create(w, h);
        const BYTE* src = input->GetBits();
        BYTE* dst = m_bmpOutput.GetBits();
        gf::ParallelFor(h, gf::ThreadsFor(double(w) * h, 1 << 16, 64),
                        [&](long long y0, long long y1)
                        {
                            const size_t begin = size_t(y0) * w * 4, end = size_t(y1) * w * 4;
                            for (size_t i = begin; i < end; i += 4)
                            {
                                dst[i] = BYTE(255 - src[i]);
                                dst[i + 1] = BYTE(255 - src[i + 1]);
                                dst[i + 2] = BYTE(255 - src[i + 2]);
                                dst[i + 3] = src[i + 3];
                            }
                        });
        return 1;
    }
};

const std::vector<BYTE>& Photo()
{
    static const std::vector<BYTE> pixels = []
    {
        std::vector<BYTE> v(size_t(kWidth) * kHeight * 4);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = BYTE((i * 7) >> 5);
        return v;
    }();
    return pixels;
}

LRESULT CountingProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_COMMAND || m >= WM_USER)
    {
        ++*reinterpret_cast<long*>(GetWindowLongPtr(h, GWLP_USERDATA));
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

void BM_InvertObjectAlone(benchmark::State& state)
{
    CQuickBitmap input;
    input.SetFromBGRA(Photo().data(), kWidth, kHeight);
    CInvertBench node;
    for (auto _ : state)
    {
        state.PauseTiming();
        node.m_bmpOutput.Free();
        state.ResumeTiming();
        benchmark::DoNotOptimize(node.Process(&input));
    }
}
BENCHMARK(BM_InvertObjectAlone)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The same 20 objects called one after another on this thread, each image freed
// once the next object has read it, as a final run does: the base line for the run.
void BM_ChainWithoutFlow(benchmark::State& state)
{
    CQuickBitmap input;
    input.SetFromBGRA(Photo().data(), kWidth, kHeight);
    std::vector<std::unique_ptr<CInvertBench>> nodes;
    for (int i = 0; i < kChain; ++i)
        nodes.push_back(std::make_unique<CInvertBench>());
    for (auto _ : state)
    {
        CQuickBitmap* previous = &input;
        for (auto& node : nodes)
        {
            node->Process(previous);
            if (previous != &input)
                previous->Free();
            previous = &node->m_bmpOutput;
        }
        previous->Free();
    }
}
BENCHMARK(BM_ChainWithoutFlow)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// What a final run adds per object: the preview picture made from its input.
void BM_PreviewPictureOfOneImage(benchmark::State& state)
{
    std::vector<BYTE> picture(size_t(155) * 103 * 4);
    for (auto _ : state)
        _is5_ResizeImage(Photo().data(), kWidth, kHeight, kWidth * 4, picture.data(), 155, 103, 155 * 4, 4,
                         16, 0);
}
BENCHMARK(BM_PreviewPictureOfOneImage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Argument 1: a final run; 0: a preview run (no preview picture, nothing freed
// on the way) over the same chain.
void BM_RunChainOf20(benchmark::State& state)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = u"GfBenchNotify";
    RegisterClass(&wc);
    long messages = 0;
    double objectMs = 0;
    CWnd wnd;
    wnd.m_hWnd = CreateWindowEx(0, u"GfBenchNotify", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtr(wnd.m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&messages));

    auto flow = std::make_unique<CGraphMaster>();
    int previous = flow->m_nMainImageID;
    for (int i = 0; i < kChain; ++i)
    {
        auto* node = new CInvertBench;
        node->m_pMaster = flow.get();
        node->m_nID = ++flow->m_nNextID;
        node->m_nInput1 = previous;
        flow->AddNode(node);
        previous = node->m_nID;
    }
    flow->FindNode(flow->m_nOutputID)->m_nInput1 = previous;
    // The Output last, as a loaded flow in wiring order has it.
    CGraphNode* output = flow->m_Nodes[1];
    flow->m_Nodes.RemoveAt(1);
    flow->AddNode(output);

    for (auto _ : state)
    {
        state.PauseTiming();
        flow->SetMainImage(Photo().data(), kWidth, kHeight);
        state.ResumeTiming();
        if (state.range(0))
            flow->RunFinal(&wnd);
        else
            flow->RunPreview(&wnd);
        while (flow->m_hThread.load())
            WaitForThreadEnd(&flow->m_hThread, 1000);
        for (CGraphNode* node : flow->m_Nodes)
            objectMs += node->m_nTimeMs;
    }
    // Time spent inside the objects' own processing (the Output's copy included).
    state.counters["objects ms/run"] = objectMs / double(state.iterations());
    state.counters["messages/run"] = double(messages) / double(state.iterations());
    flow.reset();
    DestroyWindow(wnd.m_hWnd);
    wnd.m_hWnd = nullptr;
}
BENCHMARK(BM_RunChainOf20)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
} // namespace

BENCHMARK_MAIN();
