/*
 * Registers the Edges node: after BeginProcess prepares m_bmpOutput, Process turns its pixels in
 * place into an edge map with CAnisotropicSmoothing, the Edge Width row setting sigma and Density
 * the threshold.
 */
#include "objects/adjust/GraphEdges.h"

#include "imaging/AnisotropicSmoothing.h"

GF_REGISTER_NODE(NODE_EDGES, CGraphEdges)

namespace
{
// These are row indices in the order the constructor adds the rows.
enum
{
    kRowWidth,
    kRowDensity,
};
} // namespace

CGraphEdges::CGraphEdges() : CGraphNode(u"Edges", u"Edge detection", u"edges")
{
    SetCategory(CATEGORY_PROCESSING);
    SetNumInputs(1);
    SetNumOutputs(1);
    m_nWidth = 50;
    m_nHeight = 50;
    m_clrBox = 0x003399;
    m_clrText = 0x000000;
    SetUpdateImmediately();
    m_bHistogramOfInput = 1;
    AddParameter(u"Edge Width", 5.625, 0, 10, TYPE_SLIDER, 0);
    AddParameter(u"Density", 15, 0, 30, TYPE_SLIDER, 0);
}

void CGraphEdges::ResetParams()
{
    ResetRows(*this, {{kRowWidth, 5.625}, {kRowDensity, 25}});
}

int CGraphEdges::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    // The row value is multiplied by m_Size.m_dScale, so the same width gives a larger sigma at a
    // larger scale.
    const float sigma = static_cast<float>(GetParamValue(kRowWidth) * m_Size.m_dScale);
    // Higher density lowers the threshold: 15 gives 15 and 30 gives 0.
    const float threshold = static_cast<float>(30 - GetParamValue(kRowDensity));
    CAnisotropicSmoothing().EdgeMapBGRA(m_bmpOutput.GetBits(), m_bmpOutput.GetWidth(),
                                        m_bmpOutput.GetHeight(), sigma, threshold);
    return 1;
}
