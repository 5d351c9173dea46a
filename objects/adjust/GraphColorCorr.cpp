/*
 * Registers the Three-Way Correction node: shadows, midtones and highlights each get a hue angle,
 * magnitude and gain row. Process gathers these into tone::ThreeWaySettings and passes them, with
 * the tone weights OnCreate builds, to tone::ThreeWayCorrection, which writes the buffer
 * BeginKernelOutput supplies. ResetParams puts hues at 180 and the rest at 0.
 */
#include "objects/adjust/GraphColorCorr.h"

#include "objects/adjust/ToneObjectSupport.h"

GF_REGISTER_NODE(NODE_COLORCORR, CGraphColorCorr);

CGraphColorCorr::CGraphColorCorr()
    : CGraphNode(u"Three-Way Correction", u"Three way color correction inspired by video editors",
                 u"colorcorr")
{
    SetCategory(CATEGORY_PROCESSING);
    m_strTags = u"3 magnitude gain video color colour";
    m_nWidth = 110;
    m_clrBox = 0x6D8E85;
    m_clrText = 0x000000;
    SetUpdateImmediately();
    m_bHueHistogram = 1;
    m_nLevelHigh = 0;
    // Each range adds four rows (label, hue, magnitude, gain), so range r has its hue at 1 + 4r,
    // magnitude at 2 + 4r and gain at 3 + 4r, and Reset lands on row 12.
    for (const char16_t* range : {u"Shadows", u"Midtones", u"Highlights"})
    {
        AddParameter(range, 0, 0, 1, TYPE_LABEL);
        AddParameter(u"Hue Angle", 180, 0, 360, TYPE_SLIDER, 20);
        AddParameter(u"Magnitude", 0, 0, 1, TYPE_SLIDER);
        AddParameter(u"Gain", 0, -1, 1, TYPE_SLIDER);
    }
    AddParameter(u"Reset", 0, 0, 1, TYPE_PUSHBUTTON);
}

void CGraphColorCorr::OnCreate()
{
    // The table is owned by m_pWeights, so a repeated call replaces the previous one.
    m_pWeights = std::make_unique<tone::ToneWeights>();
    tone::BuildToneWeights(0, *m_pWeights);
}

int CGraphColorCorr::Process(CQuickBitmap* input)
{
    tone::ThreeWaySettings settings;
    for (int r = 0; r < 3; ++r)
    {
        settings.hue[r] = GetParamValue(1 + 4 * r);
        settings.magnitude[r] = GetParamValue(2 + 4 * r);
        settings.gain[r] = GetParamValue(3 + 4 * r);
    }
    BYTE* out = BeginKernelOutput(*this, input);
    if (!out)
        return 0;
    // An object made without its creation call still gets its tables.
    if (!m_pWeights)
        OnCreate();
    // Both level markers are set to 0 on every successful pass.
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
    ResetRows(*this, {{1, 180}, {5, 180}, {9, 180}, {2, 0}, {3, 0}, {6, 0}, {7, 0}, {10, 0}, {11, 0}});
}

int CGraphColorCorr::OnButton(int param, int)
{
    // 12 is the Reset row added last in the constructor.
    return ResetOnButtonRow(*this, param, 12);
}
