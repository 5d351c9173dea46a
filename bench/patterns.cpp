// The procedural pattern objects on the 24-megapixel photo, on every thread the
// pool allows (argument 1) and on one (argument 0). Peers, timed apart:
// bench/peers/pattern_peers.c (libvips perlin and worley at the same cell size)
// and bench/peers/planet_remap.py (OpenCV remap, INTER_CUBIC, with its map).

#include "BenchObjects.h"
#include "flow/GraphConstants.h"
#include "flow/GraphNode.h"
#include "flow/NodeRegistry.h"
#include "imaging/QuickBitmap.h"

#include <benchmark/benchmark.h>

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
} // namespace

BENCHMARK(BM_FractalNoisePerlin)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FractalNoiseDefault)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MosaicSquares)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MosaicHexagonsJittered)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MosaicRandom)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LittlePlanet)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LittlePlanetBlended)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Segmentation)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
