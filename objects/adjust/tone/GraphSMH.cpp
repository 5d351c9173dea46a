/*
 * Registers the Tone Correction node, which passes three sliders from -100 to 100 to
 * tone::ToneCorrection. The weight tables are built in OnCreate for kind 0, the first combo entry,
 * and kept in m_pWeights. Process builds them again only when the combo's kind differs from the
 * kind stored in the tables, and every build adds one to m_nWeightBuilds.
 */
#include "objects/adjust/tone/GraphSMH.h"

#include "objects/common/ToneObjectSupport.h"

GF_REGISTER_NODE(NODE_SMH, CGraphSMH);

namespace
{
constexpr NodeFrame kSMHFrame{.category = CATEGORY_PROCESSING,
                              .tags = u"Shadows midtones Highlights",
                              .width = 70,
                              .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kSMHRows[] = {
    {u"Transfer Function", TYPE_LABEL, 0, 0, 1}, {u"Bernstein Polynomial|Gaussian", TYPE_COMBO, 0, 0, 1},
    {u"Adjustment", TYPE_LABEL, 0, 0, 1},        {u"Shadows", TYPE_SLIDER, 0, -100, 100},
    {u"Midtones", TYPE_SLIDER, 0, -100, 100},    {u"Highlights", TYPE_SLIDER, 0, -100, 100},
    {u"Reset", TYPE_PUSHBUTTON, 0, 0, 1},
};
} // namespace

CGraphSMH::CGraphSMH() : CGraphNode(u"Tone Correction", u"Adjust Shadow, Midtones and Highlights", u"smh")
{
    ApplyFrame(*this, kSMHFrame);
    AddRows(*this, kSMHRows);
}

void CGraphSMH::BuildWeights(int kind)
{
    // Allocated on the first build only; later builds refill the same tables in place.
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
    const int kind = static_cast<int>(GetParamValue(kRowBernsteinPolynomial));
    // Each slider is divided by 100, so -100..100 reaches the kernel as -1..1; a Shadows setting
    // of 40 becomes 0.4.
    const double shadows = GetParamValue(kRowShadows) / 100, midtones = GetParamValue(kRowMidtones) / 100,
                 highlights = GetParamValue(kRowHighlights) / 100;
    BYTE* out = BeginKernelOutput(*this, input);
    if (!out)
        return 0;
    // The null check also lets Process build the tables when none exist yet.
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
    // The transfer-function combo keeps its choice; only the three sliders go back to their
    // defaults.
    ResetToDefaults(*this, kSMHRows, {kRowShadows, kRowMidtones, kRowHighlights});
}

int CGraphSMH::OnButton(int param, int)
{
    return ResetOnButtonRow(*this, param, kRowReset);
}
