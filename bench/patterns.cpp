// The procedural pattern objects on the 24-megapixel photo, on every thread the
// pool allows (argument 1) and on one (argument 0). Peers, timed apart:
// bench/peers/pattern_peers.c (libvips perlin and worley at the same cell size)
// and bench/peers/planet_remap.py (OpenCV remap, INTER_CUBIC, with its map).

#include "BenchObjects.h"
#include "flow/GraphConstants.h"
#include "flow/GraphNode.h"
#include "flow/NodeRegistry.h"
#include "imaging/QuickBitmap.h"
#include "objects/adjust/filters/GraphSegmentation.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

using namespace bench;

namespace
{
// Perlin mode, 100 pixels per noise unit (libvips perlin cell_size 100).
void BM_FractalNoisePerlin(benchmark::State& state)
{
    RunObject(state, NODE_FRACTALNOISE, {{0, 0}});
}
// The default Absolute Perlin.
void BM_FractalNoiseDefault(benchmark::State& state)
{
    RunObject(state, NODE_FRACTALNOISE, {});
}
// Squares of 150 pixels, no randomising (libvips worley cell_size 150).
void BM_MosaicSquares(benchmark::State& state)
{
    RunObject(state, NODE_MOSAIC, {{0, 0}});
}
// The default hexagons of 150 pixels, jittered by noise.
void BM_MosaicHexagonsJittered(benchmark::State& state)
{
    RunObject(state, NODE_MOSAIC, {{3, 30}});
}
// Random points (2.5 per cell on average), 150-pixel cells.
void BM_MosaicRandom(benchmark::State& state)
{
    RunObject(state, NODE_MOSAIC, {{0, 6}});
}
void BM_LittlePlanet(benchmark::State& state)
{
    RunObject(state, NODE_LITTLEPLANET, {{3, 0}});
}
void BM_LittlePlanetBlended(benchmark::State& state)
{
    RunObject(state, NODE_LITTLEPLANET, {});
}
void BM_Segmentation(benchmark::State& state)
{
    RunObject(state, NODE_SEGMENTATION, {});
}

// The photo's bottom-left w x h corner.
void PhotoCorner(CQuickBitmap& corner, int w, int h)
{
    corner.Create(w, h);
    for (int y = 0; y < h; ++y)
        std::memcpy(corner.GetBits() + size_t(y) * w * 4, Photo().data() + size_t(y) * kPhotoWidth * 4,
                    size_t(w) * 4);
}

// Segmentation of a 1500 x 1000 corner of the photo.
void BM_SegmentationSmall(benchmark::State& state)
{
    CQuickBitmap input;
    PhotoCorner(input, 1500, 1000);
    std::unique_ptr<CGraphNode> node(FindNodeClass(NODE_SEGMENTATION)());
    node->Process(&input);
    TimeLoop(state, state.range(0) == 0, 1500 * 1000, [&] { node->Process(&input); });
}

// The edge sort alone, on the edges of the photo's w x 1000 corner in the order
// Segmentation makes them (argument 1: width; 2: all threads or one).
void BM_SegmentationSortEdges(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0)), h = 1000;
    const BYTE* px = Photo().data();
    std::vector<CGraphSegmentation::Edge> edges, work;
    // Right, up, up-right and down-right neighbours, as far as they lie in the corner.
    const int dx[4] = {1, 0, 1, 1}, dy[4] = {0, 1, 1, -1};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 4; ++k)
            {
                const int nx = x + dx[k], ny = y + dy[k];
                if (nx >= w || ny < 0 || ny >= h)
                    continue;
                const BYTE* p = px + (size_t(y) * kPhotoWidth + x) * 4;
                const BYTE* q = px + (size_t(ny) * kPhotoWidth + nx) * 4;
                const float db = float(p[0]) - q[0], dg = float(p[1]) - q[1], dr = float(p[2]) - q[2];
                edges.push_back({std::sqrt(dg * dg + dr * dr + db * db), y * w + x, ny * w + nx});
            }
    work = edges;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::memcpy(work.data(), edges.data(), edges.size() * sizeof(edges[0]));
        state.ResumeTiming();
        if (state.range(1) == 0)
            OnThisThreadOnly([&] { CGraphSegmentation::SortEdges(work); });
        else
            CGraphSegmentation::SortEdges(work);
    }
    state.counters["threads"] = state.range(1) == 0 ? 1 : gf::MaxThreads();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(edges.size()));
}
} // namespace

BENCHMARK(BM_FractalNoisePerlin)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FractalNoiseDefault)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MosaicSquares)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MosaicHexagonsJittered)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MosaicRandom)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LittlePlanet)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LittlePlanetBlended)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Segmentation)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SegmentationSmall)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SegmentationSortEdges)
    ->Args({1500, 1})
    ->Args({1500, 0})
    ->Args({6000, 1})
    ->Args({6000, 0})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
