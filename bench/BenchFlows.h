#pragma once
// The flows of the whole-flow benchmarks, built through the flow engine's factory as the
// program builds them:
//   export pipeline  Main Image -> Levels (20..235, gamma 1.2) -> Gaussian Blur (sigma 3) ->
//                    Blend Layers "Screen" (with the Levels output) -> Unsharp Mask
//                    (amount 0.5, sigma 1) -> Output
//                    (the work of `vips_bench pipeline`; a radius r blurs with sigma
//                    (r + 1) / sqrt(2 ln 255), so sigma 3 is radius 8.987 and sigma 1 is 2.329)
//   preview flow     the export pipeline with Brightness/Contrast, Curves, Hue/Saturation,
//                    Vignette, Sharpen and Despeckle between the Unsharp Mask and the Output

#include "flow/GraphConstants.h"
#include "flow/GraphMaster.h"
#include "flow/Thread.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace bench
{
// The radius row value that blurs with standard deviation `sigma`.
inline double RadiusForSigma(double sigma)
{
    return sigma * std::sqrt(-2 * std::log(1.0 / 255)) - 1;
}

// Adds an object of `type` wired to `input1` (and `input2`), its rows set as given.
inline CGraphNode* AddObject(CGraphMaster& flow, int type, int input1, int input2,
                             std::initializer_list<std::pair<int, double>> rows = {})
{
    CGraphNode* node = flow.CreateNode(type, 1);
    flow.AddNode(node);
    node->m_nInput1 = input1;
    node->m_nInput2 = input2;
    for (const auto& [row, value] : rows)
        node->SetParamValue(row, value);
    return node;
}

// Feeds the Output from `last` and moves the Output behind it in the run order.
inline void ConnectToOutput(CGraphMaster& flow, CGraphNode* last)
{
    CGraphNode* output = flow.FindNode(flow.m_nOutputID);
    output->m_nInput1 = last->m_nID;
    for (int k = 0; k < flow.m_Nodes.GetSize(); ++k)
        if (flow.m_Nodes[k] == output)
        {
            flow.m_Nodes.RemoveAt(k);
            flow.AddNode(output);
            break;
        }
}

// Builds the chain; the Output is moved to the end of the object list, as a flow saved
// in wiring order has it. Returns the Levels object (the one a slider moves).
inline CGraphNode* BuildPipeline(CGraphMaster& flow, bool previewObjects)
{
    CGraphNode* levels = AddObject(flow, NODE_LEVELS, flow.m_nMainImageID, 0, {{2, 20}, {3, 1.2}, {4, 235}});
    CGraphNode* blur = AddObject(flow, NODE_GAUSSIANBLUR, levels->m_nID, 0, {{0, RadiusForSigma(3) / 5}}); // the object blurs 5 x its row
    CGraphNode* screen = AddObject(flow, NODE_BLEND, blur->m_nID, levels->m_nID, {{3, 7}}); // 7: Screen
    CGraphNode* last = AddObject(flow, NODE_UNSHARPMASK, screen->m_nID, 0, {{0, 0.5}, {1, RadiusForSigma(1)}});
    if (previewObjects)
    {
        last = AddObject(flow, NODE_CONTRAST, last->m_nID, 0, {{0, 10}, {1, 10}});
        last = AddObject(flow, NODE_CURVES, last->m_nID, 0);
        last = AddObject(flow, NODE_HUESAT, last->m_nID, 0, {{1, 10}});
        last = AddObject(flow, NODE_VIGNETTE, last->m_nID, 0);
        last = AddObject(flow, NODE_SHARPENSIMPLE, last->m_nID, 0);
        last = AddObject(flow, NODE_DESPECKLE, last->m_nID, 0);
    }
    ConnectToOutput(flow, last);
    return levels;
}

// A preview run (final: a final run) as the program starts it, waited for.
inline void RunFlow(CGraphMaster& flow, bool final)
{
    flow.SendSizeInfo(0, 0, 0, 0, 1, 1, 1.0);
    if (final)
        flow.RunFinal(nullptr);
    else
        flow.RunPreview(nullptr);
    while (flow.m_hThread.load())
        WaitForThreadEnd(&flow.m_hThread, 1000);
}

// FNV-1a of a byte range: the checksum that shows an output unchanged by a speed-up.
inline uint64_t Checksum(const BYTE* p, size_t n, uint64_t h = 1469598103934665603ull)
{
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}
} // namespace bench
