// The float-image algorithms on a 3000 x 2000 picture of three channels, the distance
// transform on a plane of that size, and the FFT of a 1024 x 1024 tile.
#include "imaging/AnisotropicSmoothing.h"
#include "imaging/DistanceTransform.h"
#include "imaging/FloatImg.h"
#include "imaging/QuickBitmap.h"
#include "imaging/QuickBitmap8.h"
#include "imaging/SimpleFFT.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr int kWidth = 3000, kHeight = 2000;

// Smooth gradients with noise and a few hard edges, like a photo.
const std::vector<BYTE>& Photo()
{
    static const std::vector<BYTE> pixels = []
    {
        std::vector<BYTE> v(size_t(kWidth) * kHeight * 4);
        std::mt19937 rng(7);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                BYTE* p = &v[(size_t(y) * kWidth + x) * 4];
                const unsigned n = rng() & 15;
                const unsigned edge = ((x / 300 + y / 200) & 1) * 100;
                p[0] = static_cast<BYTE>((x / 24 + n + edge) & 0xFF);
                p[1] = static_cast<BYTE>((y / 16 + n + edge) & 0xFF);
                p[2] = static_cast<BYTE>(((x + y) / 40 + n) & 0xFF);
                p[3] = 255;
            }
        return v;
    }();
    return pixels;
}

const CFloatImg& PhotoFloat()
{
    static const CFloatImg img = []
    {
        CFloatImg f;
        f.SetFromBGRA(Photo().data(), kWidth, kHeight);
        return f;
    }();
    return img;
}

void BM_FloatBlur5(benchmark::State& state)
{
    CFloatImg work;
    for (auto _ : state)
    {
        state.PauseTiming();
        work = PhotoFloat();
        state.ResumeTiming();
        work.Blur(5.0f, true);
        benchmark::DoNotOptimize(work.Data());
    }
}
BENCHMARK(BM_FloatBlur5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FloatStructureTensors(benchmark::State& state)
{
    // The field's buffer is made once, as in repeated processing.
    CFloatImg out;
    PhotoFloat().StructureTensors(out, 2);
    for (auto _ : state)
    {
        PhotoFloat().StructureTensors(out, 2);
        benchmark::DoNotOptimize(out.Data());
    }
}
BENCHMARK(BM_FloatStructureTensors)->Unit(benchmark::kMillisecond)->UseRealTime();

// The "Shock Smoothing" object at its default settings and 1:1 zoom.
void BM_FloatBlurAnisotropicShockSmoothing(benchmark::State& state)
{
    CFloatImg work;
    for (auto _ : state)
    {
        state.PauseTiming();
        work = PhotoFloat();
        state.ResumeTiming();
        work.BlurAnisotropic(50 * 10.0f, 0.3f, 1.0f, 0.0f, 3.0f, 0.8f, 80 + 30.0f, 1.45f, 0, true);
        benchmark::DoNotOptimize(work.Data());
    }
}
BENCHMARK(BM_FloatBlurAnisotropicShockSmoothing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Inverse-diffusion sharpening of the float image (its velocity field is a new image
// each run), and the same on the photo's bytes without float images.
void BM_FloatSharpenInverseDiffusion(benchmark::State& state)
{
    CFloatImg work;
    for (auto _ : state)
    {
        state.PauseTiming();
        work = PhotoFloat();
        state.ResumeTiming();
        work.Sharpen(50.0f, false, -1.0f, 0.0f, 0.0f);
        benchmark::DoNotOptimize(work.Data());
    }
}
BENCHMARK(BM_FloatSharpenInverseDiffusion)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SharpenBGRAInverseDiffusion(benchmark::State& state)
{
    std::vector<BYTE> out(Photo().size());
    for (auto _ : state)
    {
        CFloatImg::SharpenBGRA(Photo().data(), out.data(), kWidth, kHeight, 50.0f);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_SharpenBGRAInverseDiffusion)->Unit(benchmark::kMillisecond)->UseRealTime();

// A new float image from the photo's bytes, as objects make one per run.
void BM_FloatFromBGRAFresh(benchmark::State& state)
{
    for (auto _ : state)
    {
        CFloatImg fresh;
        fresh.SetFromBGRA(Photo().data(), kWidth, kHeight);
        benchmark::DoNotOptimize(fresh.Data());
    }
}
BENCHMARK(BM_FloatFromBGRAFresh)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExpandRadius10(benchmark::State& state)
{
    std::vector<BYTE> work;
    for (auto _ : state)
    {
        state.PauseTiming();
        work = Photo();
        state.ResumeTiming();
        CAnisotropicSmoothing().Expand(work.data(), kWidth, kHeight, 10, 0, 4);
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_ExpandRadius10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DistanceTransform(benchmark::State& state)
{
    CQuickBitmap8 plane;
    plane.Create(kWidth, kHeight);
    // Sparse dark sites on a bright plane.
    std::fill(plane.GetData(), plane.GetData() + size_t(kWidth) * kHeight, 255);
    std::mt19937 rng(9);
    for (int i = 0; i < 2000; ++i)
        plane.GetData()[rng() % (size_t(kWidth) * kHeight)] = 0;
    CQuickBitmap image;
    image.Create(kWidth, kHeight);
    for (auto _ : state)
    {
        CDistanceTransform dt;
        dt.SetSource(&plane, 255);
        dt.Compute(false);
        dt.WriteTo(&image, 0);
        benchmark::DoNotOptimize(image.GetBits());
    }
}
BENCHMARK(BM_DistanceTransform)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FFTTransform2D1024(benchmark::State& state)
{
    const int n = 1024;
    std::vector<float> re0(n * n), im0(n * n, 0.0f);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> dist(0.0f, 1.0f);
    for (float& v : re0)
        v = dist(rng);
    CSimpleFFT fft(10);
    std::vector<float> re, im;
    for (auto _ : state)
    {
        state.PauseTiming();
        re = re0;
        im = im0;
        state.ResumeTiming();
        fft.Transform2D(re.data(), im.data(), n, n, true);
        benchmark::DoNotOptimize(re.data());
    }
}
BENCHMARK(BM_FFTTransform2D1024)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
