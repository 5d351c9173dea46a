// The blur, noise, sharpening and smoothing objects processing the 24-megapixel photo,
// on every thread the pool allows (argument 1) and on one (argument 0).

#include "BenchObjects.h"
#include "flow/GraphConstants.h"
#include "flow/GraphNode.h"
#include "flow/NodeRegistry.h"
#include "imaging/QuickBitmap.h"
#include "platform/imagelib/ImageLibFilters.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

using namespace bench;

namespace
{
#define FILTER_BENCHMARK(name, type, ...)                                                                      \
    void name(benchmark::State& state) { RunObject(state, type, __VA_ARGS__); }                              \
    BENCHMARK(name)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)

FILTER_BENCHMARK(BM_GaussianBlurRadius5, NODE_GAUSSIANBLUR, {{0, 5}});
FILTER_BENCHMARK(BM_RecursiveBlurDefaults, NODE_GAUSIANRECBLUR, {});
FILTER_BENCHMARK(BM_StackBlurDefaults, NODE_STACKBLUR, {});
FILTER_BENCHMARK(BM_ThresholdBlurDefaults, NODE_THRESHOLDBLUR, {});
FILTER_BENCHMARK(BM_MotionBlurRadius30, NODE_MOTIONBLUR, {});
FILTER_BENCHMARK(BM_MeanFilterSize5, NODE_MEAN, {{1, 5}});
FILTER_BENCHMARK(BM_MedianFilterSize5, NODE_MEDIAN, {{1, 5}});
FILTER_BENCHMARK(BM_SaltAndPepper, NODE_DESPECKLE, {{0, 0}});
FILTER_BENCHMARK(BM_WaveletMedium, NODE_DESPECKLE, {{0, 2}});
FILTER_BENCHMARK(BM_UnsharpMaskDefaults, NODE_UNSHARPMASK, {});
FILTER_BENCHMARK(BM_SharpenDefaults, NODE_SHARPENSIMPLE, {});
FILTER_BENCHMARK(BM_MatrixSharpenDefaults, NODE_SHARPENINV, {});
FILTER_BENCHMARK(BM_HighPassDefaults, NODE_HIGHPASS, {});
FILTER_BENCHMARK(BM_SmoothBilateralDefaults, NODE_FASTBILATERAL, {});

// The first run of a new object: its output block is new, so the first touch of every
// page falls inside the timing (as on the first preview of a newly placed object).
void BM_GaussianBlurFirstRun(benchmark::State& state)
{
    CQuickBitmap& input = PhotoAsBitmap();
    NodeMaker make = FindNodeClass(NODE_GAUSSIANBLUR);
    TimeLoop(state, state.range(0) == 0, size_t(kPhotoWidth) * kPhotoHeight,
             [&]
             {
                 std::unique_ptr<CGraphNode> node(make());
                 node->SetParamValue(0, 5);
                 node->Process(&input);
                 benchmark::DoNotOptimize(node->m_bmpOutput.GetBits());
             });
}
BENCHMARK(BM_GaussianBlurFirstRun)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The library's motion blur alone at radius 30, angle 0 and 30 degrees.
void BM_LibraryMotionBlur(benchmark::State& state)
{
    const std::vector<BYTE>& src = Photo();
    std::vector<BYTE> dst(src.size());
    const double angle = state.range(0) * 3.14159265358979 / 180;
    for (auto _ : state)
        _is5_MotionBlur(src.data(), kPhotoWidth, kPhotoHeight, 4, kPhotoWidth * 4, dst.data(), kPhotoWidth * 4,
                        angle, 30, 7);
    benchmark::DoNotOptimize(dst.data());
}
BENCHMARK(BM_LibraryMotionBlur)->Arg(0)->Arg(30)->Arg(90)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
