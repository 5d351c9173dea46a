/*
 * Runs the local-contrast engine in place on the output bitmap once BeginProcess has succeeded.
 * Process builds a fresh engine on each call and sets every parameter from the rows. It scales
 * radius and halo reduction by the preview scale, so they keep their meaning in full-size pixels.
 * It then processes, reads the result back into the same bitmap and frees the engine's work
 * memory. Reset restores all six value rows to their declared defaults.
 */
#include "objects/adjust/looks/GraphLocal.h"

#include "imaging/LocalContrast.h"

GF_REGISTER_NODE(NODE_LOCAL, CGraphLocal)

namespace
{
constexpr NodeFrame kLocalFrame{
    .category = CATEGORY_PROCESSING, .box = 0x800080, .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kLocalRows[] = {
    {u"Strength", TYPE_SLIDER, 50, 0, 100},
    {u"Radius", TYPE_SLIDER, 50, 0, 100},
    {u"Shadow Recovery", TYPE_SLIDER, 0, 0, 100},
    {u"Highlight Recovery", TYPE_SLIDER, 0, 0, 100},
    {u"Apply to Intensity|Apply to RGB channels", TYPE_ONEOFMANY, 0, 0, 1},
    {u"Halo Reduction", TYPE_SLIDER, 0, 0, 50},
    {u"Reset", TYPE_PUSHBUTTON, 0, 0, 1},
};
} // namespace

CGraphLocal::CGraphLocal() : CGraphNode(u"Local Contrast", u"Apply local contrast to the image", u"local")
{
    ApplyFrame(*this, kLocalFrame);
    AddRows(*this, kLocalRows);
}

int CGraphLocal::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const double s = m_Size.m_dScale;
    const int w = m_bmpOutput.GetWidth(), h = m_bmpOutput.GetHeight();
    CLocalContrast engine;
    engine.SetInput(m_bmpOutput.GetBits(), w, h);
    engine.SetMode(static_cast<int>(GetParamValue(kRowMode)));
    engine.SetPreSmoothing(0);
    // Radius 50 at scale 1 gives 50 × 4.5 = 225.
    engine.SetRadius(static_cast<float>(GetParamValue(kRowRadius) * s * 4.5));
    // Strength 50 gives 0.5.
    engine.SetStrength(static_cast<float>(GetParamValue(kRowStrength) / 100));
    engine.SetHaloReduction(static_cast<float>(GetParamValue(kRowHalo) * s * 4.5));
    // Both recovery sliders, 0 to 100, become 0 to 0.5.
    engine.SetRecovery(static_cast<float>(GetParamValue(kRowShadows) * 0.005),
                       static_cast<float>(GetParamValue(kRowHighlights) * 0.005));
    engine.Process();
    engine.GetResult(m_bmpOutput.GetBits(), w, h);
    // The work memory is freed only after GetResult has copied the result out.
    engine.FreeWork();
    return 1;
}

void CGraphLocal::ResetParams()
{
    ResetToDefaults(*this, kLocalRows,
                    {kRowStrength, kRowRadius, kRowShadows, kRowHighlights, kRowMode, kRowHalo});
}

int CGraphLocal::OnButton(int param, int)
{
    return ResetOnButtonRow(*this, param, kRowReset);
}
