// The imaging library's neighbourhood filters on a 24-megapixel photo-sized buffer.

#include "platform/imagelib/ImageLibFilters.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{

// 6000 x 4000 is 24 million pixels, so a buffer is 96,000,000 bytes at 4 bytes per pixel and
// 24,000,000 bytes in grey.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A picture-like pattern: smooth gradients with some texture, so histograms and edges
// are neither empty nor pure noise.
const std::vector<BYTE>& Picture(int bpp)
{
    // There is one buffer per layout, kept for the whole process: a bpp of 4 selects BGRA and any
    // other value selects the grey buffer.
    static std::vector<BYTE> bgra, grey;
    std::vector<BYTE>& buf = bpp == 4 ? bgra : grey;
    // The buffer is filled only on its first request, so every benchmark that asks for the same
    // layout reads identical pixels.
    if (buf.empty())
    {
        buf.resize(size_t(kWidth) * kHeight * bpp);
        uint32_t state = 12345;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                // This is a linear congruential step; its top four bits give a texture value from
                // 0 to 15, so a state of 0xF0000000 gives 15.
                state = state * 1664525u + 1013904223u;
                const int texture = int(state >> 28);
                BYTE* p = &buf[(size_t(y) * kWidth + x) * bpp];
                // Channel c scales the diagonal ramp by c + 1 and adds a slowly growing x*y term,
                // and & 0xFF wraps the sum into a byte.
                for (int c = 0; c < bpp; ++c)
                    p[c] = BYTE(((x / 7 + y / 5) * (c + 1) + ((x * y) >> 12) + texture) & 0xFF);
            }
    }
    return buf;
}

void BM_MeanFilter(benchmark::State& state)
{
    const std::vector<BYTE>& src = Picture(4);
    std::vector<BYTE> dst(src.size());
    // The window size comes from the benchmark argument; 3 and 30 are registered.
    const int window = int(state.range(0));
    for (auto _ : state)
        _is5_ArithmeticMeanFilter(src.data(), kWidth, kHeight, 4, kWidth * 4, dst.data(), kWidth * 4, window,
                                  7);
    benchmark::DoNotOptimize(dst.data());
}
// UseRealTime reports wall time, so any threads the filter spreads its work over are counted.
BENCHMARK(BM_MeanFilter)->Arg(3)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MedianFilter(benchmark::State& state)
{
    const std::vector<BYTE>& src = Picture(4);
    std::vector<BYTE> dst(src.size());
    const int window = int(state.range(0));
    for (auto _ : state)
        _is5_MedianFilterImage(src.data(), kWidth, kHeight, 4, kWidth * 4, dst.data(), kWidth * 4, window,
                               1.0, 7);
    benchmark::DoNotOptimize(dst.data());
}
BENCHMARK(BM_MedianFilter)->Arg(3)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SharpenImage(benchmark::State& state)
{
    const std::vector<BYTE>& src = Picture(4);
    std::vector<BYTE> dst(src.size());
    for (auto _ : state)
        _is5_SharpenImage(src.data(), kWidth, kHeight, 4, kWidth * 4, dst.data(), kWidth * 4, 3, 0.21875, 7);
    benchmark::DoNotOptimize(dst.data());
}
BENCHMARK(BM_SharpenImage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CannyEdgeDetector(benchmark::State& state)
{
    // Canny reads the one-byte grey picture, so its stride is kWidth rather than kWidth * 4.
    const std::vector<BYTE>& src = Picture(1);
    std::vector<BYTE> dst(src.size());
    for (auto _ : state)
        _is5_CannyEdgeDetector(src.data(), kWidth, kHeight, kWidth, dst.data(), kWidth, 3.5, 0.4, 0.8, 0);
    benchmark::DoNotOptimize(dst.data());
}
BENCHMARK(BM_CannyEdgeDetector)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
