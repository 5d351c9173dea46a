// Local contrast and the two colour quantisers on a 24-megapixel image, local contrast
// also at the preview's sizes; lazy snapping on the mask editor's working size with two
// strokes.
#include "imaging/LazySnapping.h"
#include "imaging/LocalContrast.h"
#include "imaging/MyQuantize.h"
#include "imaging/OctreeQuantize.h"

#include "BenchPhoto.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
constexpr int kWidth = bench::kPhotoWidth, kHeight = bench::kPhotoHeight;
using bench::Photo;

void BM_LocalContrastChannels(benchmark::State& state)
{
    std::vector<BYTE> out(Photo().size());
    for (auto _ : state)
    {
        CLocalContrast lc;
        lc.SetInput(Photo().data(), kWidth, kHeight);
        lc.SetMode(1);
        lc.SetPreSmoothing(0.0f);
        lc.SetRadius(10.0f);
        lc.Process();
        lc.GetResult(out.data(), kWidth, kHeight);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_LocalContrastChannels)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The Local Contrast object on a preview-sized piece of the photo, as a slider change
// re-runs it: intensity mode, strength 0.5, the radius the object gives at that scale
// (50 * scale * 4.5), a fresh engine each run. Arguments: width, height, scale in percent.
void BM_LocalContrastPreview(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const float scale = static_cast<float>(state.range(2)) / 100.0f;
    std::vector<BYTE> in(static_cast<size_t>(w) * h * 4), out(in.size());
    for (int y = 0; y < h; ++y)
        std::memcpy(in.data() + static_cast<size_t>(y) * w * 4,
                    Photo().data() + static_cast<size_t>(y) * kWidth * 4, static_cast<size_t>(w) * 4);
    for (auto _ : state)
    {
        CLocalContrast lc;
        lc.SetInput(in.data(), w, h);
        lc.SetMode(CLocalContrast::ModeIntensity);
        lc.SetPreSmoothing(0.0f);
        lc.SetRadius(50 * scale * 4.5f);
        lc.SetStrength(0.5f);
        lc.Process();
        lc.GetResult(out.data(), w, h);
        lc.FreeWork();
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_LocalContrastPreview)
    ->ArgNames({"w", "h", "scale_pct"})
    ->Args({788, 541, 13})
    ->Args({788, 988, 100})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

void BM_OctreeQuantize256(benchmark::State& state)
{
    std::vector<BYTE> work;
    for (auto _ : state)
    {
        state.PauseTiming();
        work = Photo();
        state.ResumeTiming();
        OctreeQuantize(work.data(), kWidth, kHeight, 256);
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_OctreeQuantize256)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_MyQuantize256(benchmark::State& state)
{
    // The top-down R, G, B buffer the Reduce Colors object passes.
    std::vector<BYTE> rgb(size_t(kWidth) * kHeight * 3), work;
    const std::vector<BYTE>& src = Photo();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const BYTE* s = &src[(size_t(kHeight - 1 - y) * kWidth + x) * 4];
            BYTE* d = &rgb[(size_t(y) * kWidth + x) * 3];
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    for (auto _ : state)
    {
        state.PauseTiming();
        work = rgb;
        state.ResumeTiming();
        CMyQuantize q;
        benchmark::DoNotOptimize(q.Quantize(work.data(), kWidth, kHeight, 256));
    }
}
BENCHMARK(BM_MyQuantize256)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_LazySnapping(benchmark::State& state)
{
    const int w = 1500, h = 1000, sw = w / 6, sh = h / 6;
    std::vector<BYTE> image(size_t(w) * h * 3), strokes(image.size(), 0);
    std::mt19937 rng(7);
    // A bright disc on a darker textured background.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            BYTE* p = &image[(size_t(y) * w + x) * 3];
            const bool inside = (x - 700) * (x - 700) + (y - 500) * (y - 500) < 300 * 300;
            const unsigned n = rng() % 24;
            p[0] = static_cast<BYTE>(inside ? 200 + n : 40 + n + x / 40);
            p[1] = static_cast<BYTE>(inside ? 150 + n : 60 + n);
            p[2] = static_cast<BYTE>(inside ? 60 + n : 90 + n + y / 40);
        }
    // Two strokes: one across the disc (object), one along the left edge (background).
    for (int x = 550; x < 850; ++x)
        for (int y = 495; y < 505; ++y)
            strokes[(size_t(y) * w + x) * 3 + 1] = 255;
    for (int y = 100; y < 900; ++y)
        for (int x = 100; x < 110; ++x)
            strokes[(size_t(y) * w + x) * 3 + 2] = 255;
    // The sampling copies, reduced by 6.
    std::vector<BYTE> sImage(size_t(sw) * sh * 3), sStrokes(sImage.size());
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
            for (int c = 0; c < 3; ++c)
            {
                sImage[(size_t(y) * sw + x) * 3 + c] = image[(size_t(y * 6) * w + x * 6) * 3 + c];
                BYTE m = 0;
                for (int dy = 0; dy < 6; ++dy)
                    for (int dx = 0; dx < 6; ++dx)
                        m = std::max(m, strokes[(size_t(y * 6 + dy) * w + x * 6 + dx) * 3 + c]);
                sStrokes[(size_t(y) * sw + x) * 3 + c] = m;
            }
    std::vector<BYTE> mask(size_t(w) * h);
    for (auto _ : state)
    {
        CLazySnapping ls;
        benchmark::DoNotOptimize(ls.Run(image.data(), w, h, strokes.data(), mask.data(), sImage.data(), sw, sh,
                                        sStrokes.data()));
    }
}
BENCHMARK(BM_LazySnapping)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
} // namespace

BENCHMARK_MAIN();
