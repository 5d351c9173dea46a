// Edge, emboss and lighting objects processing the 24-megapixel photo, on every thread
// the pool allows (argument 1) and on one (argument 0).
// Peers (OpenCV, same machine): bench/peers/cv_stylise.py canny|emboss with
// /tmp/gf-peers/img/photo_6000x4000.png; Simple Edge Detection's Canny against
// GaussianBlur sigma 3.5 + Canny, Emboss against filter2D with a 3 x 3 kernel.

#include "BenchPhoto.h"
#include "flow/GraphConstants.h"
#include "flow/GraphNode.h"
#include "flow/NodeRegistry.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>
#include <vector>

using namespace bench;

namespace
{
// Processes the photo with a new object of `type` (created for use, sized for the
// photo at full size) after pressing its push buttons and then setting its rows.
void RunObject(benchmark::State& state, int type, std::vector<std::pair<int, double>> rows,
               std::vector<std::pair<int, int>> buttons = {})
{
    NodeMaker make = FindNodeClass(type);
    if (!make)
    {
        state.SkipWithError("no class for the type id");
        return;
    }
    std::unique_ptr<CGraphNode> node(make());
    node->OnCreate();
    node->OnSizeInfo(kPhotoWidth, kPhotoHeight, kPhotoWidth, kPhotoHeight, 0, 0, 1, 1, 1.0);
    for (const auto& [row, button] : buttons)
        node->OnButton(row, button);
    for (const auto& [row, value] : rows)
    {
        node->SetParamValue(row, value);
        node->OnParamChanged(row);
    }
    TimeProcessPhoto(state, *node);
}

#define STYLISE_BENCHMARK(name, ...)                                                                         \
    void name(benchmark::State& state)                                                                       \
    {                                                                                                        \
        RunObject(state, __VA_ARGS__);                                                                       \
    }                                                                                                        \
    BENCHMARK(name)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)

// Canny Medium: sigma 3.5, thresholds 0.4 / 0.8.
STYLISE_BENCHMARK(BM_SimpleEdgeDetectionCanny, NODE_SOBEL, {{0, 3}});
STYLISE_BENCHMARK(BM_SimpleEdgeDetectionSobel, NODE_SOBEL, {{0, 0}});
STYLISE_BENCHMARK(BM_EmbossDefaults, NODE_EMBOSS, {});
STYLISE_BENCHMARK(BM_EdgesDefaults, NODE_EDGES, {});
// Two point lights and two spot lights, spread over the image.
STYLISE_BENCHMARK(BM_LightStudioFourLights, NODE_SPOTLIGHT,
                  {{8, 20}, {9, 70}, {5, 3}, {8, 80}, {9, 30}, {5, 1}, {11, 45}, {5, 2}, {8, 30}, {9, 30}},
                  {{6, 2}, {6, 2}, {6, 1}});
} // namespace

BENCHMARK_MAIN();
