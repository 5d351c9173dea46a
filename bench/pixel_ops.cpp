// Per-pixel and small-window operations on the 24-megapixel photo, each on one thread
// (argument 1) and on every thread the pool allows (argument 0): the 3 x 3 and 5 x 5
// medians, the 3 x 3 sharpening, grey values and the hue/saturation change; the 5 x 5
// median once more beside a thread that keeps a core busy.
#include "imaging/LUTfunc.h"
#include "platform/base/Parallel.h"
#include "platform/base/Simd.h"
#include "platform/imagelib/ImageLibFilters.h"
#include "platform/imagelib/ImageLibOps.h"

#include "BenchPhoto.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
constexpr int kWidth = bench::kPhotoWidth, kHeight = bench::kPhotoHeight;

const std::vector<BYTE>& Pixels(int bpp)
{
    return bpp == 4 ? bench::Photo() : bench::PhotoBgr();
}

// Times op() on one thread or on all, and labels the run with the thread count.
template <class Op> void Timed(benchmark::State& state, Op&& op)
{
    const bool serial = state.range(0) == 1;
    for (auto _ : state)
    {
        if (serial)
            bench::OnThisThreadOnly(op);
        else
            op();
    }
    state.counters["threads"] = serial ? 1 : gf::MaxThreads();
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// Arguments: threads (1 or 0 for all), window, bytes per pixel.
void BM_Median(benchmark::State& state)
{
    const int window = int(state.range(1)), bpp = int(state.range(2));
    const std::vector<BYTE>& src = Pixels(bpp);
    std::vector<BYTE> dst = bench::ImageBuffer(src.size());
    Timed(state,
          [&]
          {
              _is5_MedianFilterImage(src.data(), kWidth, kHeight, bpp, kWidth * bpp, dst.data(), kWidth * bpp,
                                     window, 1.0, 7);
              benchmark::DoNotOptimize(dst.data());
          });
}
BENCHMARK(BM_Median)
    ->ArgsProduct({{1, 0}, {3, 5}, {3, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The 5 x 5 median of 3-byte pixels on every thread while one thread more keeps a core
// busy: what a loop loses when one of its threads has to share a core.
void BM_MedianBesideBusyThread(benchmark::State& state)
{
    const std::vector<BYTE>& src = Pixels(3);
    std::vector<BYTE> dst = bench::ImageBuffer(src.size());
    std::atomic<bool> stop{false};
    std::thread busy(
        [&]
        {
            while (!stop.load(std::memory_order_relaxed))
            {
            }
        });
    Timed(state,
          [&]
          {
              _is5_MedianFilterImage(src.data(), kWidth, kHeight, 3, kWidth * 3, dst.data(), kWidth * 3, 5,
                                     1.0, 7);
              benchmark::DoNotOptimize(dst.data());
          });
    stop = true;
    busy.join();
}
BENCHMARK(BM_MedianBesideBusyThread)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arguments: threads, bytes per pixel. The classic 3 x 3 kernel: 9 in the centre, -1 around.
void BM_Sharpen3(benchmark::State& state)
{
    const int bpp = int(state.range(1));
    const std::vector<BYTE>& src = Pixels(bpp);
    std::vector<BYTE> dst = bench::ImageBuffer(src.size());
    Timed(state,
          [&]
          {
              _is5_SharpenImage(src.data(), kWidth, kHeight, bpp, kWidth * bpp, dst.data(), kWidth * bpp, 3, 1.0,
                                7);
              benchmark::DoNotOptimize(dst.data());
          });
}
BENCHMARK(BM_Sharpen3)->ArgsProduct({{1, 0}, {3, 4}})->Unit(benchmark::kMillisecond)->UseRealTime();

// Arguments: threads, bytes per pixel.
void BM_GreyValues(benchmark::State& state)
{
    const int bpp = int(state.range(1));
    const std::vector<BYTE>& src = Pixels(bpp);
    std::vector<BYTE> dst = bench::ImageBuffer(size_t(kWidth) * kHeight);
    Timed(state,
          [&]
          {
              _is5_ImageToGrayScaleSingle(src.data(), kWidth, kHeight, bpp, kWidth * bpp, dst.data(), kWidth, 1);
              benchmark::DoNotOptimize(dst.data());
          });
}
BENCHMARK(BM_GreyValues)->ArgsProduct({{1, 0}, {3, 4}})->Unit(benchmark::kMillisecond)->UseRealTime();

// Arguments: threads, bytes per pixel. Hue +30 degrees, lightness +10 %, saturation +20 %.
void BM_HueSaturation(benchmark::State& state)
{
    const int bpp = int(state.range(1));
    std::vector<BYTE> work = bench::ImageBuffer(Pixels(bpp).size());
    CLUTfunc lut;
    const bool serial = state.range(0) == 1;
    for (auto _ : state)
    {
        state.PauseTiming();
        work = Pixels(bpp);
        state.ResumeTiming();
        auto op = [&] { lut.HueSaturationBuffer(work.data(), kWidth, kHeight, bpp, 30, 10, 20, FALSE); };
        if (serial)
            bench::OnThisThreadOnly(op);
        else
            op();
        benchmark::DoNotOptimize(work.data());
    }
    state.counters["threads"] = serial ? 1 : gf::MaxThreads();
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_HueSaturation)->ArgsProduct({{1, 0}, {4, 3}})->Unit(benchmark::kMillisecond)->UseRealTime();
// Arguments: threads (1 or 0 = all), vector form (1 = byte permutes where the processor
// has them, 0 = plain). The writer's conversion of the photo to top-down R, G, B (a JPEG
// file's rows) into a buffer reused from one call to the next, as the writer's is.
void BM_ToRGB24(benchmark::State& state)
{
    CQuickBitmap& photo = bench::PhotoAsBitmap();
    std::vector<BYTE> rgb = bench::ImageBuffer(size_t(kWidth) * kHeight * 3);
    gf::SetAvx512LanesForTesting(state.range(1) != 0);
    Timed(state, [&] { photo.ToRGB24(rgb.data(), kWidth, kHeight); });
    gf::SetAvx512LanesForTesting(true);
    benchmark::DoNotOptimize(rgb.data());
}
BENCHMARK(BM_ToRGB24)->ArgsProduct({{1, 0}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
BENCHMARK_MAIN();
