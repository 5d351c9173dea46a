/*
 * Runs the Hue Shift node. Process sets a weight peak at the chosen hue with the given tolerance,
 * then has the tone kernel shift each pixel's hue, saturation and lightness by the slider amounts
 * using those weights. The low, mid and high level marks record the source hue, the target hue and
 * the tolerance for the hue histogram. Reset restores only the three shift sliders; the source hue
 * and tolerance are kept.
 */
#include "objects/adjust/tone/GraphHueShift.h"

#include "objects/common/ObjectFrame.h"
#include "objects/adjust/tone/ToneKernels.h"
#include "objects/common/ToneObjectSupport.h"

GF_REGISTER_NODE(NODE_HUESHIFT, CGraphHueShift);

namespace
{
constexpr NodeFrame kHueShiftFrame{
    .category = CATEGORY_PROCESSING, .width = 70, .box = 0x000080, .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kHueShiftRows[] = {
    {u"Original Hue", TYPE_LABEL, 0, 0, 1},          {u"Hue", TYPE_SLIDER, 180, 0, 360},
    {u"Tolerance", TYPE_SLIDER, 0.25, 0.1, 1},       {u"Shift to", TYPE_LABEL, 0, 0, 1},
    {u"Hue Shift", TYPE_SLIDER, 0, -180, 180},       {u"Saturation Shift", TYPE_SLIDER, 0, -100, 100},
    {u"Lightness Shift", TYPE_SLIDER, 0, -100, 100}, {u"Reset Shift", TYPE_PUSHBUTTON, 0, 0, 1},
};
} // namespace

CGraphHueShift::CGraphHueShift()
    : CGraphNode(u"Hue Shift", u"Shifts HSL at certain Hue to new values", u"hueshift")
{
    ApplyFrame(*this, kHueShiftFrame);
    m_bHueHistogram = 1;
    AddRows(*this, kHueShiftRows);
}

int CGraphHueShift::Process(CQuickBitmap* input)
{
    const double hue = GetParamValue(kRowHue), tolerance = GetParamValue(kRowTolerance);
    const double dh = GetParamValue(kRowHueShift), ds = GetParamValue(kRowSaturationShift),
                 dl = GetParamValue(kRowLightnessShift);
    BYTE* out = BeginKernelOutput(*this, input);
    if (!out)
        return 0;
    m_nLevelLow = static_cast<int>(hue);
    // The target hue wraps into 0..360. Example: hue 300 with a shift of 90 gives 390, stored as
    // 30; hue 20 with -60 gives -40, stored as 320.
    int mid = static_cast<int>(hue + dh);
    if (mid > 360)
        mid -= 360;
    else if (mid < 0)
        mid += 360;
    m_nLevelMid = mid;
    // The tolerance range 0.1..1 maps to 25..255; the default 0.25 gives 63.
    m_nLevelHigh = static_cast<int>(tolerance * 255);
    // The hue is passed as a fraction of the circle, so 180 becomes 0.5.
    m_Weights.SetPeak(hue / 360, 1, tolerance);
    tone::HueShift(input->GetBits(), out, PixelCount(*input), m_Weights, dh, ds, dl);
    return 1;
}

void CGraphHueShift::ResetParams()
{
    ResetToDefaults(*this, kHueShiftRows, {kRowHueShift, kRowSaturationShift, kRowLightnessShift});
}

int CGraphHueShift::OnButton(int param, int)
{
    return ResetOnButtonRow(*this, param, kRowResetShift);
}
