// Draw Text re-rendering its glyphs, as while its "Font Size" slider is dragged: every
// step a new font height, the shadow on at its defaults, over a 1920 x 1080 picture.
//
// BM_DrawTextNewSize/0 runs the object on this thread alone, /1 on every thread the pool
// allows. BM_DrawTextObjectsAtOnce runs one object on each of 1 and of all the machine's
// threads at once (several Draw Text objects of a flow, or the program's own text drawn
// meanwhile), each on its own sizes; items are the objects' runs.
#include "BenchPhoto.h"

#include "flow/NodeRegistry.h"
#include "objects/compose/sources/GraphDrawText.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

namespace
{
constexpr int kWidth = 1920, kHeight = 1080;
// Font Size steps (percent of the width, a tenth apart): heights 38 to 76 pixels.
constexpr int kSteps = 20;

CQuickBitmap& Picture()
{
    static CQuickBitmap* picture = []
    {
        auto* b = new CQuickBitmap;
        b->Create(kWidth, kHeight);
        const std::vector<BYTE>& photo = bench::Photo();
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(b->GetBits() + size_t(y) * kWidth * 4,
                        photo.data() + size_t(y) * bench::kPhotoWidth * 4, size_t(kWidth) * 4);
        return b;
    }();
    return *picture;
}

std::unique_ptr<CGraphNode> NewDrawText()
{
    std::unique_ptr<CGraphNode> node(FindNodeClass(NODE_DRAWTEXT)());
    node->m_Params.SetLabel(CGraphDrawText::kRowText, CString(u"Glow Furnace draws text on every thread"));
    return node;
}

// Runs `node` once at the next of its font sizes; false when the run failed.
bool NextSize(CGraphNode& node, int& step)
{
    node.SetParamValue(CGraphDrawText::kRowFontSize, 2.0 + 0.1 * (step++ % kSteps));
    return node.Process(&Picture()) == 1;
}

void BM_DrawTextNewSize(benchmark::State& state)
{
    std::unique_ptr<CGraphNode> node = NewDrawText();
    int step = 0;
    bool ok = NextSize(*node, step);
    bench::TimeLoop(state, state.range(0) == 0, size_t(kWidth) * kHeight,
                    [&] { ok = NextSize(*node, step) && ok; });
    if (!ok)
        state.SkipWithError("Draw Text failed");
}
BENCHMARK(BM_DrawTextNewSize)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DrawTextObjectsAtOnce(benchmark::State& state)
{
    Picture();
    std::unique_ptr<CGraphNode> node = NewDrawText();
    // Each thread starts at another size, so that the threads draw different fonts.
    int step = state.thread_index() * 7;
    bool ok = true;
    for (auto _ : state)
        ok = NextSize(*node, step) && ok;
    state.SetItemsProcessed(state.iterations());
    if (!ok)
        state.SkipWithError("Draw Text failed");
}
BENCHMARK(BM_DrawTextObjectsAtOnce)
    ->Threads(1)
    ->Threads(int(std::max(2u, std::thread::hardware_concurrency())))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
