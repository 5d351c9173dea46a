#pragma once
// An object of a type id processing the 24-megapixel photo, on every thread the pool
// allows (benchmark argument 1) or on one (argument 0).

#include "BenchPhoto.h"
#include "flow/GraphNode.h"
#include "flow/NodeRegistry.h"
#include "imaging/QuickBitmap.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace bench
{
// Processes the photo with a new object of `type`, its rows set as given.
inline void RunObject(benchmark::State& state, int type, std::vector<std::pair<int, double>> rows)
{
    NodeMaker make = FindNodeClass(type);
    if (!make)
    {
        state.SkipWithError("no class for the type id");
        return;
    }
    std::unique_ptr<CGraphNode> node(make());
    for (const auto& [row, value] : rows)
        node->SetParamValue(row, value);
    TimeProcessPhoto(state, *node);
}
} // namespace bench
