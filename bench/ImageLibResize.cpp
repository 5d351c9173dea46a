// Resizing 24-megapixel images, as exports do.

#include "platform/imagelib/ImageLibOps.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr UINT kW = 6000, kH = 4000;

// Fills a 6000 x 4000 image of `bpp` bytes a pixel. Each byte is the top byte of its index times a
// fixed odd constant, so neighbouring bytes vary instead of repeating.
std::vector<BYTE> Photo(UINT bpp)
{
    std::vector<BYTE> v(size_t(kW) * kH * bpp);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = BYTE((i * 2654435761u) >> 24);
    return v;
}

void ResizeBench(benchmark::State& state, UINT bpp, UINT mode, UINT W, UINT H)
{
    // Both sources are built once, on the first call, before any timed loop, and every later case
    // reuses them.
    static std::vector<BYTE> src3 = Photo(3), src4 = Photo(4);
    const std::vector<BYTE>& src = bpp == 3 ? src3 : src4;
    // Rows are packed at W * bpp bytes, e.g. 3000 * 3 = 9000 bytes for a three-byte half-size
    // case.
    std::vector<BYTE> dst(size_t(W) * H * bpp);
    for (auto _ : state)
    {
        // The source stride is kW * bpp (18,000 bytes for three-byte pixels). `mode` is the case's
        // filter number, passed through unchanged.
        _is5_ResizeImage(src.data(), kW, kH, kW * bpp, dst.data(), W, H, W * bpp, bpp, mode, 0);
        benchmark::DoNotOptimize(dst.data());
    }
}
} // namespace

// Each case gives bytes a pixel, the filter mode, then the target width and height. Half is 3000 x
// 2000 from 6000 x 4000.
BENCHMARK_CAPTURE(ResizeBench, rgb_bicubic_half, 3u, 17u, 3000u, 2000u)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ResizeBench, rgb_lanczos_half, 3u, 9u, 3000u, 2000u)->Unit(benchmark::kMillisecond);
// Halving by the area average and the tent, whose taps reduce to small whole numbers.
BENCHMARK_CAPTURE(ResizeBench, rgb_area_half, 3u, 15u, 3000u, 2000u)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ResizeBench, rgb_bilinear_half, 3u, 16u, 3000u, 2000u)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ResizeBench, rgba_area_half, 4u, 15u, 3000u, 2000u)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ResizeBench, rgba_bilinear_half, 4u, 16u, 3000u, 2000u)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ResizeBench, rgba_bicubic_half, 4u, 17u, 3000u, 2000u)->Unit(benchmark::kMillisecond);
// 300 x 200 is a twentieth of each side.
BENCHMARK_CAPTURE(ResizeBench, rgba_bicubic_thumbnail, 4u, 17u, 300u, 200u)->Unit(benchmark::kMillisecond);
// 7200 x 4800 is 1.2 times each side, the only enlarging case.
BENCHMARK_CAPTURE(ResizeBench, rgb_bicubic_enlarge, 3u, 17u, 7200u, 4800u)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ResizeBench, rgba_nearest_half, 4u, 18u, 3000u, 2000u)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ResizeBench, rgb_bicubic_b_half, 3u, 8u, 3000u, 2000u)->Unit(benchmark::kMillisecond);
// The flow's preview of a photo before every object of a final run.
BENCHMARK_CAPTURE(ResizeBench, rgba_tent_preview_155x135, 4u, 16u, 155u, 135u)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
