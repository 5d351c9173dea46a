/*
 * Adjusts shadows, midtones and highlights through a set of tone weights built for one of two
 * transfer functions. The weights are built once in OnCreate for kind 0 and rebuilt in Process
 * only when the combo selects a different kind. Process scales the three sliders to -1..1 and
 * passes them with the weights to tone::ToneCorrection. The push button on row 6 resets the three
 * sliders.
 */
#include "objects/adjust/GraphSMH.h"

#include "objects/adjust/ToneObjectSupport.h"

GF_REGISTER_NODE(NODE_SMH, CGraphSMH);

CGraphSMH::CGraphSMH() : CGraphNode(u"Tone Correction", u"Adjust Shadow, Midtones and Highlights", u"smh")
{
    SetCategory(CATEGORY_PROCESSING);
    m_strTags = u"Shadows midtones Highlights";
    m_nWidth = 70;
    SetUpdateImmediately();
    AddParameter(u"Transfer Function", 0, 0, 1, TYPE_LABEL);
    AddParameter(u"Bernstein Polynomial|Gaussian", 0, 0, 1, TYPE_COMBO);
    AddParameter(u"Adjustment", 0, 0, 1, TYPE_LABEL);
    AddParameter(u"Shadows", 0, -100, 100, TYPE_SLIDER);
    AddParameter(u"Midtones", 0, -100, 100, TYPE_SLIDER);
    AddParameter(u"Highlights", 0, -100, 100, TYPE_SLIDER);
    AddParameter(u"Reset", 0, 0, 1, TYPE_PUSHBUTTON);
}

// Allocates the weights on first use, then refills them for the given kind. m_nWeightBuilds counts
// every rebuild.
void CGraphSMH::BuildWeights(int kind)
{
    if (!m_pWeights)
        m_pWeights = std::make_unique<tone::ToneWeights>();
    tone::BuildToneWeights(kind, *m_pWeights);
    ++m_nWeightBuilds;
}

void CGraphSMH::OnCreate()
{
    BuildWeights(0);
}

int CGraphSMH::Process(CQuickBitmap* input)
{
    const int kind = static_cast<int>(GetParamValue(1));
    // The sliders run from -100 to 100 and become -1..1 here.
    const double shadows = GetParamValue(3) / 100, midtones = GetParamValue(4) / 100,
                 highlights = GetParamValue(5) / 100;
    BYTE* out = BeginKernelOutput(*this, input);
    if (!out)
        return 0;
    // The weights are rebuilt only when missing or built for another kind, so moving a slider does
    // not rebuild them.
    if (!m_pWeights || m_pWeights->kind != kind)
        BuildWeights(kind);
    tone::ToneCorrection(input->GetBits(), out, PixelCount(*input), *m_pWeights, shadows, midtones,
                         highlights);
    return 1;
}

void CGraphSMH::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Tone", u"Tone Correction", dc, sx, sy, selectedId, z);
}

void CGraphSMH::ResetParams()
{
    ResetRows(*this, {{3, 0}, {4, 0}, {5, 0}});
}

int CGraphSMH::OnButton(int param, int)
{
    return ResetOnButtonRow(*this, param, 6);
}
