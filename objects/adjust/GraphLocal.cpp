/*
 * Runs a local contrast enhancement on the node's output bitmap in place. Slider values are turned
 * into engine settings, with the radius and halo reduction scaled by the current preview scale.
 * After BeginProcess has filled m_bmpOutput, a CLocalContrast engine is configured, run, and read
 * back into the same buffer. The engine's work memory is then freed.
 */
#include "objects/adjust/GraphLocal.h"

#include "imaging/LocalContrast.h"

GF_REGISTER_NODE(NODE_LOCAL, CGraphLocal)

namespace
{
// The enum order must match the order of the AddParameter calls in the constructor, because each
// value is used as a row index.
enum
{
    kRowStrength,
    kRowRadius,
    kRowShadows,
    kRowHighlights,
    kRowMode,
    kRowHalo,
    kRowReset,
};
} // namespace

CGraphLocal::CGraphLocal() : CGraphNode(u"Local Contrast", u"Apply local contrast to the image", u"local")
{
    SetCategory(CATEGORY_PROCESSING);
    SetNumInputs(1);
    SetNumOutputs(1);
    m_nWidth = 100;
    m_nHeight = 50;
    m_clrBox = 0x800080;
    m_clrText = 0x828282;
    SetUpdateImmediately();
    AddParameter(u"Strength", 50, 0, 100, TYPE_SLIDER, 0);
    AddParameter(u"Radius", 50, 0, 100, TYPE_SLIDER, 0);
    AddParameter(u"Shadow Recovery", 0, 0, 100, TYPE_SLIDER, 0);
    AddParameter(u"Highlight Recovery", 0, 0, 100, TYPE_SLIDER, 0);
    AddParameter(u"Apply to Intensity|Apply to RGB channels", 0, 0, 1, TYPE_ONEOFMANY, 0);
    AddParameter(u"Halo Reduction", 0, 0, 50, TYPE_SLIDER, 0);
    AddParameter(u"Reset", 0, 0, 1, TYPE_PUSHBUTTON, 0);
}

int CGraphLocal::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    // m_dScale makes pixel-sized settings follow the preview scale, so the effect looks the same
    // at every zoom.
    const double s = m_Size.m_dScale;
    const int w = m_bmpOutput.GetWidth(), h = m_bmpOutput.GetHeight();
    CLocalContrast engine;
    // The engine reads the copy BeginProcess placed in m_bmpOutput, and GetResult writes back into
    // that same buffer.
    engine.SetInput(m_bmpOutput.GetBits(), w, h);
    engine.SetMode(static_cast<int>(GetParamValue(kRowMode)));
    engine.SetPreSmoothing(0);
    // At scale 1, the default radius of 50 becomes 225 pixels.
    engine.SetRadius(static_cast<float>(GetParamValue(kRowRadius) * s * 4.5));
    // Strength 0..100 becomes 0..1, so the default of 50 gives 0.5.
    engine.SetStrength(static_cast<float>(GetParamValue(kRowStrength) / 100));
    engine.SetHaloReduction(static_cast<float>(GetParamValue(kRowHalo) * s * 4.5));
    // Recovery sliders of 0..100 become 0..0.5 each.
    engine.SetRecovery(static_cast<float>(GetParamValue(kRowShadows) * 0.005),
                       static_cast<float>(GetParamValue(kRowHighlights) * 0.005));
    engine.Process();
    engine.GetResult(m_bmpOutput.GetBits(), w, h);
    // The work buffers are released on every run rather than kept between runs.
    engine.FreeWork();
    return 1;
}

void CGraphLocal::ResetParams()
{
    ResetRows(*this, {{kRowStrength, 50},
                      {kRowRadius, 50},
                      {kRowShadows, 0},
                      {kRowHighlights, 0},
                      {kRowMode, 0},
                      {kRowHalo, 0}});
}

int CGraphLocal::OnButton(int param, int)
{
    return ResetOnButtonRow(*this, param, kRowReset);
}
