// Resampling speed on a 24-megapixel photo: the preview and export paths.
#include "imaging/2PassScale.h"
#include "imaging/QuickBitmap.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr int kSrcW = 6000, kSrcH = 4000;

const std::vector<BYTE>& Photo()
{
    // Filled once from a fixed seed, so every run scales the same 96,000,000 bytes of random RGBA.
    static const std::vector<BYTE> pixels = []
    {
        std::vector<BYTE> v((size_t)kSrcW * kSrcH * 4);
        std::mt19937 rng(7);
        for (BYTE& b : v)
            b = (BYTE)(rng() & 0xFF);
        return v;
    }();
    return pixels;
}

void BM_BilinearRGBA_6000x4000_to_1920x1280(benchmark::State& state)
{
    const std::vector<BYTE>& src = Photo();
    std::vector<BYTE> dst((size_t)1920 * 1280 * 4);
    for (auto _ : state)
    {
        // The scaler is made inside the loop, so its setup is timed with each scale.
        C2PassScale<CBilinearFilter, CDataRGBA_UBYTE> scaler;
        benchmark::DoNotOptimize(scaler.Scale(src.data(), kSrcW, kSrcH, dst.data(), 1920, 1280));
        benchmark::ClobberMemory();
    }
    // Items count source pixels, 24,000,000 per iteration, so both benchmarks report in the same
    // unit.
    state.SetItemsProcessed(state.iterations() * (int64_t)kSrcW * kSrcH);
}
BENCHMARK(BM_BilinearRGBA_6000x4000_to_1920x1280)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BoxFitFromBGRA_6000x4000_to_1920(benchmark::State& state)
{
    const std::vector<BYTE>& src = Photo();
    // The bitmap is declared outside the loop, so only the first fit starts from an empty one.
    CQuickBitmap img;
    for (auto _ : state)
    {
        img.FitFromBGRA(src.data(), kSrcW, kSrcH, 1920);
        benchmark::DoNotOptimize(img.GetBits());
        // ClobberMemory keeps the compiler from dropping the writes to the output.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kSrcW * kSrcH);
}
BENCHMARK(BM_BoxFitFromBGRA_6000x4000_to_1920)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
