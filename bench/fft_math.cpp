// FFT Convolution at radius 50 on the 24-megapixel photo (K = 300, tiles of
// 2048 x 2048), beside the same tiled convolution done with FFTW's single-precision
// real transforms; and Math Expression's table pass on the same photo (to set
// beside OpenCV's cv2.LUT). Argument 0: every thread the pool allows; 1: one thread.
#include "flow/GraphConstants.h"
#include "objects/compose/math/GraphFFT.h"
#include "objects/compose/math/GraphMathCond.h"
#include "platform/base/Parallel.h"

#include "BenchPhoto.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace
{
constexpr int kWidth = bench::kPhotoWidth, kHeight = bench::kPhotoHeight;
// Given to the object as parameter 0, and as kRadius * 0.01 = 0.5 to KernelSize in the FFTW
// benchmark, so both compute the same kernel size.
constexpr double kRadius = 50;

// A bokeh kernel: a white disc on black, 300 x 300.
const CQuickBitmap& DiscKernel()
{
    // Built once on the first call; the static unique_ptr frees it at exit.
    static const std::unique_ptr<CQuickBitmap> kernel = []
    {
        auto b = std::make_unique<CQuickBitmap>();
        const int n = 300;
        b->Create(n, n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
            {
                BYTE* p = b->GetBits() + (static_cast<size_t>(y) * n + x) * 4;
                // Measures distance from the point between pixels 149 and 150 (x = 0 gives dx =
                // -149.5). Pixels closer than 140 are white, leaving a black border of about 10
                // pixels.
                const double dx = x - n / 2 + 0.5, dy = y - n / 2 + 0.5;
                p[0] = p[1] = p[2] = dx * dx + dy * dy < 140.0 * 140.0 ? 255 : 0;
                p[3] = 255;
            }
        return b;
    }();
    return *kernel;
}

// Argument 0 of the state picks the thread mode; items are the photo's pixels.
template <class Op> void Timed(benchmark::State& state, Op&& op)
{
    bench::TimeLoop(state, state.range(0) == 1, size_t(kWidth) * kHeight, op);
}

// Arguments: threads, single channel.
void BM_FFTConvolution(benchmark::State& state)
{
    CGraphFFT fft;
    fft.OnSizeInfo(kWidth, kHeight, kWidth, kHeight, 0, 0, 1, 1, 1.0);
    fft.SetParamValue(0, kRadius);
    fft.SetParamValue(3, 0); // compute every run
    // Argument 1 sets parameter 5 to 0 or 1; the registered pairs are {0,0}, {0,1} and {1,0}.
    fft.SetParamValue(5, state.range(1) ? 1 : 0);
    CQuickBitmap& photo = bench::PhotoAsBitmap();
    // ProcessTwo takes a non-const pointer, but DiscKernel hands out a const reference.
    CQuickBitmap& kernel = const_cast<CQuickBitmap&>(DiscKernel());
    Timed(state,
          [&]
          {
              if (!fft.ProcessTwo(&photo, &kernel))
                  state.SkipWithError("processing failed");
          });
}

// The same tiles with FFTW: the kernel's spectrum once, then per tile and channel a
// real forward transform, the product and the real inverse. Tiles run side by side,
// each thread with its own buffers.
void BM_FFTWTiledConvolution(benchmark::State& state)
{
    const int K = CGraphFFT::KernelSize(kWidth, 1.0, kRadius * 0.01);
    const int N = CGraphFFT::TileSize(K);
    // A real-to-complex transform keeps only N/2+1 columns of the last dimension; for N = 2048
    // that is 2048 x 1025 values.
    const size_t plane = static_cast<size_t>(N) * N, spectrum = static_cast<size_t>(N) * (N / 2 + 1);
    const bool serial = state.range(0) == 1;
    const int threads = serial ? 1 : gf::MaxThreads();

    // The kernel plane as CGraphFFT builds it, but with its centre at (0, 0).
    CQuickBitmap resized, canvas;
    // The disc is resized to K x K and centred on an N x N canvas before it is transformed.
    resized.ResizeFrom(&DiscKernel(), K, K);
    canvas.SetFromBGRACentered(N, N, resized.GetBits(), K, K, 0, FALSE);
    float* in = fftwf_alloc_real(plane);
    fftwf_complex* kernelSpectrum = fftwf_alloc_complex(spectrum);
    float sum = 0;
    for (int j = 0; j < N; ++j)
        for (int i = 0; i < N; ++i)
        {
            // Only byte 0 is read, since all three colour bytes are equal; the factor is about
            // 1/255, giving values from 0 to 1.
            const float v = canvas.GetBits()[(static_cast<size_t>(j) * N + i) * 4] * 0.003921568859368563f;
            // Shifting by N/2 on both axes, with wrap-around, moves the canvas centre to (0, 0),
            // so the circular convolution does not shift the picture.
            in[static_cast<size_t>((j + N / 2) % N) * N + (i + N / 2) % N] = v;
            sum += v;
        }
    const fftwf_plan kernelPlan = fftwf_plan_dft_r2c_2d(N, N, in, kernelSpectrum, FFTW_ESTIMATE);
    fftwf_execute(kernelPlan);
    // Dividing by the sum makes the kernel's weights add up to 1. Dividing by N*N undoes FFTW's
    // unnormalised inverse. Both are folded into the kernel's spectrum once, not into every tile.
    const float scale = 1.0f / (sum * static_cast<float>(plane));
    for (size_t i = 0; i < spectrum; ++i)
    {
        kernelSpectrum[i][0] *= scale;
        kernelSpectrum[i][1] *= scale;
    }
    struct Buffers
    {
        float* plane;
        fftwf_complex* spectrum;
    };
    // One plane and spectrum per slice, so two slices never write to the same buffers.
    std::vector<Buffers> buffers(threads);
    for (Buffers& b : buffers)
        b = {fftwf_alloc_real(plane), fftwf_alloc_complex(spectrum)};
    // The plans are made on buffers[0] and then run on every slice's buffers through the new-array
    // execute calls. Those calls require arrays of the same size and alignment, which
    // fftwf_alloc_* provides.
    const fftwf_plan forward = fftwf_plan_dft_r2c_2d(N, N, buffers[0].plane, buffers[0].spectrum, FFTW_ESTIMATE);
    const fftwf_plan inverse = fftwf_plan_dft_c2r_2d(N, N, buffers[0].spectrum, buffers[0].plane, FFTW_ESTIMATE);

    // Tile t lies at column t % xs.size() and row t / xs.size() of these origins.
    const std::vector<int> xs = CGraphFFT::TileOrigins(K, N, kWidth), ys = CGraphFFT::TileOrigins(K, N, kHeight);
    const long long tiles = static_cast<long long>(xs.size()) * ys.size();
    const BYTE* src = bench::PhotoAsBitmap().GetBits();
    std::vector<BYTE> out(static_cast<size_t>(kWidth) * kHeight * 4);
    for (auto _ : state)
    {
        gf::ParallelFor(threads, threads,
                        [&](long long s0, long long s1)
                        {
                            for (long long slice = s0; slice < s1; ++slice)
                            {
                            Buffers& b = buffers[static_cast<size_t>(slice)];
                            // Slice s takes tiles from tiles*s/threads up to tiles*(s+1)/threads.
                            // For example, 10 tiles over 4 threads split into 0-2, 2-5, 5-7 and
                            // 7-10.
                            for (long long t = tiles * slice / threads; t < tiles * (slice + 1) / threads; ++t)
                            {
                                const int tx = xs[static_cast<size_t>(t % xs.size())];
                                const int ty = ys[static_cast<size_t>(t / xs.size())];
                                // Only the three colour channels are convolved; alpha bytes in out
                                // stay 0 from the vector's initialisation.
                                for (int c = 0; c < 3; ++c)
                                {
                                    for (int j = 0; j < N; ++j)
                                    {
                                        // Reads outside the photo, including at negative origins,
                                        // are clamped to the nearest edge pixel.
                                        const int y = std::clamp(ty + j, 0, kHeight - 1);
                                        const BYTE* row = src + static_cast<size_t>(y) * kWidth * 4 + c;
                                        float* d = b.plane + static_cast<size_t>(j) * N;
                                        for (int i = 0; i < N; ++i)
                                            d[i] = row[static_cast<size_t>(std::clamp(tx + i, 0, kWidth - 1)) * 4];
                                    }
                                    fftwf_execute_dft_r2c(forward, b.plane, b.spectrum);
                                    for (size_t i = 0; i < spectrum; ++i)
                                    {
                                        const float re = b.spectrum[i][0], im = b.spectrum[i][1];
                                        const float kr = kernelSpectrum[i][0], ki = kernelSpectrum[i][1];
                                        b.spectrum[i][0] = re * kr - im * ki;
                                        b.spectrum[i][1] = re * ki + im * kr;
                                    }
                                    fftwf_execute_dft_c2r(inverse, b.spectrum, b.plane);
                                    // Only rows and columns K to N-K-1 are written, because the
                                    // K-wide margins hold circular wrap-around. With N = 2048 and
                                    // K = 300, each tile gives 1448 x 1448 pixels; rows past the
                                    // image bottom or above row 0 are skipped.
                                    for (int j = K; j < N - K && ty + j < kHeight; ++j)
                                    {
                                        if (ty + j < 0)
                                            continue;
                                        BYTE* row = out.data() + static_cast<size_t>(ty + j) * kWidth * 4 + c;
                                        const float* s = b.plane + static_cast<size_t>(j) * N;
                                        // Starting at max(K, -tx) keeps tx + i from going
                                        // negative.
                                        for (int i = std::max(K, -tx); i < N - K && tx + i < kWidth; ++i)
                                            row[static_cast<size_t>(tx + i) * 4] =
                                                static_cast<BYTE>(std::clamp(s[i], 0.0f, 255.0f));
                                    }
                                }
                            }
                            }
                        });
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["threads"] = threads;
    state.counters["tile"] = N;
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    // All plans and buffers are released only after the timed loop.
    fftwf_destroy_plan(kernelPlan);
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    for (Buffers& b : buffers)
    {
        fftwf_free(b.plane);
        fftwf_free(b.spectrum);
    }
    fftwf_free(in);
    fftwf_free(kernelSpectrum);
}

// The default expressions through their tables, as a flow runs the object: the
// output block is reused and the tables stay built.
void BM_MathExpression(benchmark::State& state)
{
    CGraphMathCond expression;
    CQuickBitmap& photo = bench::PhotoAsBitmap();
    // The result is checked neither here nor in the timed calls.
    expression.Process(&photo);
    Timed(state, [&] { expression.Process(&photo); });
}
} // namespace

// Each benchmark runs exactly two timed iterations; the pairs are {threads, single channel}.
BENCHMARK(BM_FFTConvolution)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_FFTWTiledConvolution)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
// Math Expression takes only the thread argument, 0 or 1.
BENCHMARK(BM_MathExpression)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
