/*
 * Registers the "Edges" node. After BeginProcess succeeds, the node runs the anisotropic-smoothing
 * edge map over the output bitmap's pixels. The edge width, scaled by the size scale, becomes the
 * sigma, and the density becomes the threshold.
 */
#include "objects/adjust/filters/GraphEdges.h"

#include "imaging/AnisotropicSmoothing.h"

GF_REGISTER_NODE(NODE_EDGES, CGraphEdges)

namespace
{
constexpr NodeFrame kEdgesFrame{.category = CATEGORY_PROCESSING,
                                .width = 50,
                                .box = 0x003399,
                                .text = 0x000000,
                                .flags = NodeFlag::UpdateImmediately | NodeFlag::HistogramOfInput};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kEdgesRows[] = {
    {u"Edge Width", TYPE_SLIDER, 5.625, 0, 10},
    {u"Density", TYPE_SLIDER, 15, 0, 30},
};
} // namespace

CGraphEdges::CGraphEdges() : CGraphNode(u"Edges", u"Edge detection", u"edges")
{
    ApplyFrame(*this, kEdgesFrame);
    AddRows(*this, kEdgesRows);
}

void CGraphEdges::ResetParams()
{
    ResetToDefaults(*this, kEdgesRows, {kRowWidth});
    // Not the declared default:
    ResetRows(*this, {{kRowDensity, 25}});
}

int CGraphEdges::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    // Width 5.625 at scale 1 gives sigma 5.625; at scale 0.5 it gives 2.8125.
    const float sigma = static_cast<float>(GetParamValue(kRowWidth) * m_Size.m_dScale);
    // Density 0 to 30 maps to threshold 30 to 0, so the reset value 25 gives a threshold of 5.
    // Higher density means a lower threshold.
    const float threshold = static_cast<float>(30 - GetParamValue(kRowDensity));
    CAnisotropicSmoothing().EdgeMapBGRA(m_bmpOutput.GetBits(), m_bmpOutput.GetWidth(),
                                        m_bmpOutput.GetHeight(), sigma, threshold);
    return 1;
}
