// The blurs and sharpening that every preview and export runs, on a 24-megapixel image.
#include "imaging/GaussianBlur.h"
#include "imaging/GaussianRecBlur.h"
#include "platform/base/Parallel.h"

#include "BenchPhoto.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
constexpr int kWidth = bench::kPhotoWidth, kHeight = bench::kPhotoHeight;
using bench::OnThisThreadOnly;
using bench::Photo;

// Argument: the Gaussian's sigma; the buffer blur takes the radius at which the
// weight falls to 1/255.
void BM_GaussianBlurBuffer(benchmark::State& state)
{
    const double radius = static_cast<double>(state.range(0)) * std::sqrt(2 * std::log(255.0)) - 1;
    std::vector<BYTE> work = bench::ImageBuffer(Photo().size());
    for (auto _ : state)
    {
        state.PauseTiming();
        work = Photo();
        state.ResumeTiming();
        GaussianBlurBuffer(work.data(), kWidth, kHeight, radius, radius, 4);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_GaussianBlurBuffer)->Arg(5)->Arg(25)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same blur (sigma 10) on one thread (argument 0) and on every thread the pool
// allows (1): all cores unless GF_THREADS says otherwise.
void BM_GaussianBlurThreads(benchmark::State& state)
{
    const bool serial = state.range(0) == 0;
    const double radius = 10.0 * std::sqrt(2 * std::log(255.0)) - 1;
    std::vector<BYTE> work = bench::ImageBuffer(Photo().size());
    for (auto _ : state)
    {
        state.PauseTiming();
        work = Photo();
        state.ResumeTiming();
        auto blur = [&] { GaussianBlurBuffer(work.data(), kWidth, kHeight, radius, radius, 4); };
        if (serial)
            OnThisThreadOnly(blur);
        else
            blur();
        benchmark::DoNotOptimize(work.data());
    }
    state.counters["threads"] = serial ? 1 : gf::MaxThreads();
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_GaussianBlurThreads)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecursiveGaussianBGRA(benchmark::State& state)
{
    std::vector<BYTE> work = bench::ImageBuffer(Photo().size());
    for (auto _ : state)
    {
        state.PauseTiming();
        work = Photo();
        state.ResumeTiming();
        CGaussianRecBlur().BlurInterleaved(work.data(), kWidth, kHeight, static_cast<double>(state.range(0)),
                                           4);
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_RecursiveGaussianBGRA)->Arg(5)->Arg(25)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StackBlurBGRA(benchmark::State& state)
{
    const unsigned radius = static_cast<unsigned>(state.range(0));
    std::vector<BYTE> work = bench::ImageBuffer(Photo().size());
    for (auto _ : state)
    {
        state.PauseTiming();
        work = Photo();
        state.ResumeTiming();
        CGaussianRecBlur().StackBlurBGRA(work.data(), kWidth, kHeight, radius, radius);
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_StackBlurBGRA)->Arg(5)->Arg(11)->Arg(25)->Unit(benchmark::kMillisecond)->UseRealTime();

// The objects' form of the blur at sigma 5: from the photo bitmap into a kept bitmap of
// its size, the source's alpha kept (argument 1) or blurred (0).
void BM_GaussianBlurInto(benchmark::State& state)
{
    const double radius = 5.0 * std::sqrt(2 * std::log(255.0)) - 1;
    CQuickBitmap& src = bench::PhotoAsBitmap();
    CQuickBitmap dst;
    dst.CreateLike(&src);
    std::memset(dst.GetBits(), 0, Photo().size()); // pages mapped before timing
    for (auto _ : state)
    {
        GaussianBlurBuffer(src.GetBits(), dst.GetBits(), kWidth, kHeight, radius, radius, 4, state.range(0) != 0);
        benchmark::DoNotOptimize(dst.GetBits());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_GaussianBlurInto)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The other layouts at radius 5: three-byte pixels (argument 3) and a plane (1), the
// photo's first bytes taken as such.
void BM_StackBlurLayouts(benchmark::State& state)
{
    const int bpp = static_cast<int>(state.range(0));
    const size_t bytes = static_cast<size_t>(kWidth) * kHeight * bpp;
    std::vector<BYTE> source = bench::ImageBuffer(bytes);
    std::memcpy(source.data(), Photo().data(), bytes);
    std::vector<BYTE> work = bench::ImageBuffer(bytes);
    for (auto _ : state)
    {
        state.PauseTiming();
        work = source;
        state.ResumeTiming();
        if (bpp == 1)
            CGaussianRecBlur().StackBlurPlane(work.data(), kWidth, kHeight, 5, 5);
        else
            CGaussianRecBlur().StackBlurInterleaved(work.data(), kWidth, kHeight, 5, 5, bpp);
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_StackBlurLayouts)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnsharpMaskBuffer(benchmark::State& state)
{
    std::vector<BYTE> dst = bench::ImageBuffer(Photo().size());
    for (auto _ : state)
    {
        UnsharpMaskBuffer(Photo().data(), dst.data(), kWidth, kHeight, 5.0, 0.8, 2, 4);
        benchmark::DoNotOptimize(dst.data());
    }
}
BENCHMARK(BM_UnsharpMaskBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

// The mask on three-byte pixels (an RGB image), the photo's first bytes taken as such.
void BM_UnsharpMaskBufferRGB(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(kWidth) * kHeight * 3;
    std::vector<BYTE> source = bench::ImageBuffer(bytes);
    std::memcpy(source.data(), Photo().data(), bytes);
    std::vector<BYTE> dst = bench::ImageBuffer(bytes);
    for (auto _ : state)
    {
        UnsharpMaskBuffer(source.data(), dst.data(), kWidth, kHeight, 5.0, 0.8, 2, 3);
        benchmark::DoNotOptimize(dst.data());
    }
}
BENCHMARK(BM_UnsharpMaskBufferRGB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same mask on this thread alone (argument 0) and on every thread the pool allows (1).
void BM_UnsharpMaskBufferThreads(benchmark::State& state)
{
    std::vector<BYTE> dst = bench::ImageBuffer(Photo().size());
    bench::TimeLoop(state, state.range(0) == 0, size_t(kWidth) * kHeight,
                    [&]
                    {
                        UnsharpMaskBuffer(Photo().data(), dst.data(), kWidth, kHeight, 5.0, 0.8, 2, 4);
                        benchmark::DoNotOptimize(dst.data());
                    });
}
BENCHMARK(BM_UnsharpMaskBufferThreads)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void SharpenPhoto(benchmark::State& state, int strength)
{
    std::vector<BYTE> work = bench::ImageBuffer(Photo().size());
    for (auto _ : state)
    {
        state.PauseTiming();
        work = Photo();
        state.ResumeTiming();
        SharpenBuffer(work.data(), kWidth, kHeight, 4, strength);
        benchmark::DoNotOptimize(work.data());
    }
}

void BM_SharpenBuffer(benchmark::State& state)
{
    SharpenPhoto(state, 50);
}
BENCHMARK(BM_SharpenBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: the strength. From 94 up (divisors below 7) the sums need 32-bit lanes;
// -900 (divisor 1000) has no 16-bit division either.
void BM_SharpenBufferStrength(benchmark::State& state)
{
    SharpenPhoto(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_SharpenBufferStrength)
    ->Arg(75)
    ->Arg(100)
    ->Arg(-900)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_GaussianBlurSmallRadius(benchmark::State& state)
{
    std::vector<BYTE> work = bench::ImageBuffer(Photo().size());
    for (auto _ : state)
    {
        state.PauseTiming();
        work = Photo();
        state.ResumeTiming();
        GaussianBlurBuffer(work.data(), kWidth, kHeight, 0.9, 0.9, 4);
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_GaussianBlurSmallRadius)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
