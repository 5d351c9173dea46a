// The resize objects halving a 24-megapixel photo: Scale with the bicubic
// filter and Resize with "2 Pass Smooth", on all cores and on one thread. The
// object's whole processing is timed, the copy of its input included.
#include "BenchPhoto.h"
#include "imaging/QuickBitmap.h"
#include "objects/compose/geometry/GraphRescale.h"
#include "objects/compose/geometry/GraphResize.h"

#include <benchmark/benchmark.h>

namespace
{
const CQuickBitmap& PhotoBitmap()
{
    static const CQuickBitmap* bitmap = []
    {
        auto* b = new CQuickBitmap;
        b->SetFromBGRA(bench::Photo().data(), bench::kPhotoWidth, bench::kPhotoHeight);
        return b;
    }();
    return *bitmap;
}

// Scale in "Scale to Exact W and H" to half the photo, in a full-size run.
void Scale(CGraphRescale& scale)
{
    scale.OnSizeInfo(bench::kPhotoWidth, bench::kPhotoHeight, bench::kPhotoWidth, bench::kPhotoHeight, 0, 0,
                     1, 1, 1.0);
    scale.SetParamValue(0, 4);
    scale.SetParamValue(1, 0);
    scale.SetParamValue(2, bench::kPhotoWidth / 2);
    scale.SetParamValue(3, bench::kPhotoHeight / 2);
}

// Resize at 50 % with "2 Pass Smooth", in a full-size run.
void Resize(CGraphResize& resize)
{
    resize.OnSizeInfo(bench::kPhotoWidth, bench::kPhotoHeight, bench::kPhotoWidth, bench::kPhotoHeight, 0, 0,
                      1, 1, 1.0);
    resize.SetParamValue(0, 50);
    resize.SetParamValue(3, 18);
}

template <class Node, void (*Setup)(Node&)> void Run(benchmark::State& state, bool oneThread)
{
    const CQuickBitmap& photo = PhotoBitmap();
    Node node;
    Setup(node);
    auto* input = const_cast<CQuickBitmap*>(&photo);
    for (auto _ : state)
    {
        int result = 0;
        if (oneThread)
            bench::OnThisThreadOnly([&] { result = node.Process(input); });
        else
            result = node.Process(input);
        if (!result || node.m_bmpOutput.GetWidth() != bench::kPhotoWidth / 2)
            state.SkipWithError("wrong result");
        benchmark::DoNotOptimize(node.m_bmpOutput.GetBits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(bench::kPhotoWidth) * bench::kPhotoHeight);
}

void BM_ScaleBicubicHalf(benchmark::State& state)
{
    Run<CGraphRescale, Scale>(state, false);
}
void BM_ScaleBicubicHalf_OneThread(benchmark::State& state)
{
    Run<CGraphRescale, Scale>(state, true);
}
void BM_ResizeTwoPassSmoothHalf(benchmark::State& state)
{
    Run<CGraphResize, Resize>(state, false);
}
void BM_ResizeTwoPassSmoothHalf_OneThread(benchmark::State& state)
{
    Run<CGraphResize, Resize>(state, true);
}
BENCHMARK(BM_ScaleBicubicHalf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScaleBicubicHalf_OneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResizeTwoPassSmoothHalf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResizeTwoPassSmoothHalf_OneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
