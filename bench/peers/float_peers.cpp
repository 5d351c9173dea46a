// Reference timings against two libraries, outside the regular build: the float blur
// against OpenCV's GaussianBlur and the 2-D FFT against FFTW's single-precision plan.
// Build by hand from a configured build directory `build`:
// clang-format off
//   g++ -std=c++20 -O2 -I. bench/peers/float_peers.cpp build/libgf_imaging.a build/libgf_base.a
//       -I/usr/include/opencv4 -lopencv_imgproc -lopencv_core -lfftw3f -lbenchmark -lpthread
//       -o /tmp/float_peers
// clang-format on
// OpenCV and FFTW run on one thread here. Compare with BM_FloatBlur5 and
// BM_FFTTransform2D1024 of bench_float_image run on one core (taskset -c 2), which holds
// the float image's own threads to that core too.
#include "imaging/FloatImg.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <opencv2/imgproc.hpp>

#include <random>
#include <vector>

namespace
{
constexpr int kWidth = 3000, kHeight = 2000;

CFloatImg Photo()
{
    CFloatImg img(kWidth, kHeight, 1, 3);
    std::mt19937 rng(7);
    for (unsigned i = 0; i < img.Size(); ++i)
        img[i] = static_cast<float>(rng() % 256);
    return img;
}

void BM_OpenCVGaussianBlur5(benchmark::State& state)
{
    cv::setNumThreads(1);
    const CFloatImg src = Photo();
    // Interleaved, as OpenCV keeps colour images.
    cv::Mat in(kHeight, kWidth, CV_32FC3), out;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c)
                in.ptr<float>(y)[3 * x + c] = src(x, y, 0, c);
    for (auto _ : state)
    {
        cv::GaussianBlur(in, out, cv::Size(0, 0), 5.0, 5.0, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCVGaussianBlur5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FFTWPlan2D1024(benchmark::State& state)
{
    const int n = 1024;
    fftwf_complex* data = fftwf_alloc_complex(static_cast<size_t>(n) * n);
    fftwf_plan plan = fftwf_plan_dft_2d(n, n, data, data, FFTW_FORWARD, FFTW_MEASURE);
    std::mt19937 rng(11);
    for (int i = 0; i < n * n; ++i)
    {
        data[i][0] = static_cast<float>(rng() % 1000) / 1000.0f;
        data[i][1] = 0.0f;
    }
    for (auto _ : state)
    {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(data);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(data);
}
BENCHMARK(BM_FFTWPlan2D1024)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
