/*
 * Three-way colour correction node. Shadows, midtones and highlights each have a hue, magnitude
 * and gain row. Process gathers the nine values into tone::ThreeWaySettings and runs
 * tone::ThreeWayCorrection with weight tables held in m_pWeights. OnCreate builds those tables
 * with kind 0, the quadratic curves, and Process builds them itself if OnCreate has not run.
 * ResetParams and the Reset button restore the slider rows.
 */
#include "objects/adjust/tone/GraphColorCorr.h"

#include "objects/common/ToneObjectSupport.h"

GF_REGISTER_NODE(NODE_COLORCORR, CGraphColorCorr);

namespace
{
// Each tone range (shadows, midtones, highlights) has four rows: its caption, then its
// hue angle, magnitude and gain; the reset button follows the three.
constexpr int kRowsPerRange = CGraphColorCorr::kRowMidtones - CGraphColorCorr::kRowShadows;

constexpr NodeFrame kColorCorrFrame{.category = CATEGORY_PROCESSING,
                                    .tags = u"3 magnitude gain video color colour",
                                    .width = 110,
                                    .box = 0x6D8E85,
                                    .text = 0x000000,
                                    .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kColorCorrRows[] = {
    {u"Shadows", TYPE_LABEL, 0, 0, 1},
    {u"Hue Angle", TYPE_SLIDER, 180, 0, 360, 20},
    {u"Magnitude", TYPE_SLIDER, 0, 0, 1},
    {u"Gain", TYPE_SLIDER, 0, -1, 1},
    {u"Midtones", TYPE_LABEL, 0, 0, 1},
    {u"Hue Angle", TYPE_SLIDER, 180, 0, 360, 20},
    {u"Magnitude", TYPE_SLIDER, 0, 0, 1},
    {u"Gain", TYPE_SLIDER, 0, -1, 1},
    {u"Highlights", TYPE_LABEL, 0, 0, 1},
    {u"Hue Angle", TYPE_SLIDER, 180, 0, 360, 20},
    {u"Magnitude", TYPE_SLIDER, 0, 0, 1},
    {u"Gain", TYPE_SLIDER, 0, -1, 1},
    {u"Reset", TYPE_PUSHBUTTON, 0, 0, 1},
};
} // namespace

CGraphColorCorr::CGraphColorCorr()
    : CGraphNode(u"Three-Way Correction", u"Three way color correction inspired by video editors",
                 u"colorcorr")
{
    ApplyFrame(*this, kColorCorrFrame);
    m_bHueHistogram = 1;
    m_nLevelHigh = 0;
    AddRows(*this, kColorCorrRows);
}

void CGraphColorCorr::OnCreate()
{
    // Kind 0 selects the quadratic shadow, midtone and highlight weights in BuildToneWeights.
    m_pWeights = std::make_unique<tone::ToneWeights>();
    tone::BuildToneWeights(0, *m_pWeights);
}

int CGraphColorCorr::Process(CQuickBitmap* input)
{
    tone::ThreeWaySettings settings;
    for (int r = 0; r < 3; ++r)
    {
        // For example, the highlights (r = 2) read their rows at offset 2 * kRowsPerRange from the
        // shadow rows.
        const int range = kRowsPerRange * r;
        settings.hue[r] = GetParamValue(kRowShadowsHue + range);
        settings.magnitude[r] = GetParamValue(kRowShadowsMagnitude + range);
        settings.gain[r] = GetParamValue(kRowShadowsGain + range);
    }
    BYTE* out = BeginKernelOutput(*this, input);
    if (!out)
        return 0;
    // An object made without its creation call still gets its tables.
    if (!m_pWeights)
        OnCreate();
    m_nLevelLow = 0;
    m_nLevelHigh = 0;
    tone::ThreeWayCorrection(input->GetBits(), out, PixelCount(*input), *m_pWeights, settings);
    return 1;
}

void CGraphColorCorr::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"3-Way Correction", u"3-Way Color Correction", dc, sx, sy, selectedId, z);
}

void CGraphColorCorr::ResetParams()
{
    // All nine sliders return to their declared defaults: hues to 180, magnitudes and gains to 0.
    // The captions and the button are left out.
    ResetToDefaults(*this, kColorCorrRows,
                    {kRowShadowsHue, kRowMidtonesHue, kRowHighlightsHue, kRowShadowsMagnitude, kRowShadowsGain,
                     kRowMidtonesMagnitude, kRowMidtonesGain, kRowHighlightsMagnitude, kRowHighlightsGain});
}

int CGraphColorCorr::OnButton(int param, int)
{
    // The pressed row and the Reset row are passed to ResetOnButtonRow, and the sub-button is
    // ignored.
    return ResetOnButtonRow(*this, param, kRowColorCorrReset);
}
