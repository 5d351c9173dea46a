/*
 * Shifts the hue, saturation and lightness of pixels whose hue lies near a chosen hue. The
 * constructor lays out eight parameter rows. Process reads the target hue, tolerance and three
 * shift sliders, and stores display levels for the node face. It then centres the weighting curve
 * on the target hue and hands the pixels to tone::HueShift. The push button on row 7 resets the
 * three shift rows through ResetParams.
 */
#include "objects/adjust/GraphHueShift.h"

#include "objects/adjust/ObjectFrame.h"
#include "objects/adjust/ToneKernels.h"
#include "objects/adjust/ToneObjectSupport.h"

GF_REGISTER_NODE(NODE_HUESHIFT, CGraphHueShift);

CGraphHueShift::CGraphHueShift()
    : CGraphNode(u"Hue Shift", u"Shifts HSL at certain Hue to new values", u"hueshift")
{
    SetCategory(CATEGORY_PROCESSING);
    m_nWidth = 70;
    m_clrBox = 0x000080;
    SetUpdateImmediately();
    m_bHueHistogram = 1;
    AddParameter(u"Original Hue", 0, 0, 1, TYPE_LABEL);
    AddParameter(u"Hue", 180, 0, 360, TYPE_SLIDER);
    AddParameter(u"Tolerance", 0.25, 0.1, 1, TYPE_SLIDER);
    AddParameter(u"Shift to", 0, 0, 1, TYPE_LABEL);
    AddParameter(u"Hue Shift", 0, -180, 180, TYPE_SLIDER);
    AddParameter(u"Saturation Shift", 0, -100, 100, TYPE_SLIDER);
    AddParameter(u"Lightness Shift", 0, -100, 100, TYPE_SLIDER);
    AddParameter(u"Reset Shift", 0, 0, 1, TYPE_PUSHBUTTON);
}

int CGraphHueShift::Process(CQuickBitmap* input)
{
    const double hue = GetParamValue(1), tolerance = GetParamValue(2);
    const double dh = GetParamValue(4), ds = GetParamValue(5), dl = GetParamValue(6);
    BYTE* out = BeginKernelOutput(*this, input);
    if (!out)
        return 0;
    m_nLevelLow = static_cast<int>(hue);
    // The target hue is 0..360 and the shift is -180..180, so the sum lies in -180..540 and one
    // wrap brings it back into 0..360. For example, hue 300 with shift +100 gives 400, which wraps
    // to 40.
    int mid = static_cast<int>(hue + dh);
    if (mid > 360)
        mid -= 360;
    else if (mid < 0)
        mid += 360;
    m_nLevelMid = mid;
    // The tolerance slider (0.1..1) is rescaled to a byte level, so 0.25 becomes 63.
    m_nLevelHigh = static_cast<int>(tolerance * 255);
    // The peak position is the hue normalised to 0..1, so a hue of 180 puts it at 0.5, with the
    // tolerance as its width.
    m_Weights.SetPeak(hue / 360, 1, tolerance);
    tone::HueShift(input->GetBits(), out, PixelCount(*input), m_Weights, dh, ds, dl);
    return 1;
}

void CGraphHueShift::ResetParams()
{
    ResetRows(*this, {{4, 0}, {5, 0}, {6, 0}});
}

int CGraphHueShift::OnButton(int param, int)
{
    return ResetOnButtonRow(*this, param, 7);
}
