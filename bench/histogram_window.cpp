// The histogram picture the Adjustment pane renders at each selection: a
// 256 × 100 window, 255 bins of red, green and blue smoothed twice, bars in the
// object's display mode and the level overlay on top. Target: under 1 ms.
#include "ui/controls/HistoWnd2.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// Counts shaped like a photograph's: a broad hump per channel with some noise.
std::vector<unsigned> PhotoCounts(double centre, double width, unsigned seed)
{
    std::vector<unsigned> counts(255);
    unsigned state = seed;
    for (int i = 0; i < 255; ++i)
    {
        state = state * 1103515245u + 12345u;
        const double d = (i - centre) / width;
        counts[static_cast<size_t>(i)] = static_cast<unsigned>(40000 * std::exp(-d * d) + (state >> 16) % 3000);
    }
    return counts;
}

void BM_HistogramRender(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const bool hue = state.range(1) != 0;
    const std::vector<unsigned> red = PhotoCounts(90, 50, 1), green = PhotoCounts(120, 60, 2),
                                blue = PhotoCounts(150, 40, 3);
    std::vector<int> luma(255, 0);
    CHistoWnd2 histo;
    histo.SetSize(256, 100);
    histo.m_nDisplayMode = mode;
    histo.m_bHueMode = hue;
    for (auto _ : state)
    {
        // The pane hands over fresh counts each time: smoothing works in place.
        std::vector<unsigned> r = red, g = green, b = blue;
        histo.SetLevels(hue ? 200 : 20, hue ? 60 : 230, 120);
        histo.SetHistogram(r.data(), g.data(), b.data(), luma.data(), 255);
        benchmark::DoNotOptimize(histo.m_bmpDisplay.GetBits());
    }
}
BENCHMARK(BM_HistogramRender)
    ->ArgNames({"mode", "hue"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({4, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
