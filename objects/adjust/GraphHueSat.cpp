/*
 * Registers the Hue/Saturation node. Process reads hue, saturation, lightness and colorize and
 * hands them to CLUTfunc::HueSaturationBuffer for 4-byte pixels, writing the buffer
 * BeginKernelOutput gives. In colorize mode it also sets the hue histogram's low marker and
 * switches the Hue slider's style.
 */
#include "objects/adjust/GraphHueSat.h"

#include "imaging/LUTfunc.h"
#include "objects/adjust/ObjectFrame.h"
#include "objects/adjust/ToneObjectSupport.h"

GF_REGISTER_NODE(NODE_HUESAT, CGraphHueSat);

namespace
{
// The parameter editor's second slider style shows the hue row as a colour bar.
constexpr double kColorizeSliderStyle = 20;
} // namespace

CGraphHueSat::CGraphHueSat()
    : CGraphNode(
          u"Hue/Saturation",
          u"Adjust Hue/Saturation/Lightness. Alternatively you can use colorize to make a single tone image.",
          u"hue")
{
    SetCategory(CATEGORY_PROCESSING);
    m_strTags = u"colorize";
    m_nWidth = 70;
    m_clrBox = 0x202064;
    SetUpdateImmediately();
    m_bHueHistogram = 1;
    m_nLevelHigh = 0;
    AddParameter(u"Hue", 0, -180, 180, TYPE_SLIDER);
    AddParameter(u"Saturation", 0, -100, 100, TYPE_SLIDER);
    AddParameter(u"Lightness", 0, -100, 100, TYPE_SLIDER);
    AddParameter(u"Colorize", 0, 0, 1, TYPE_CHECKBOX);
    AddParameter(u"Reset", 0, 0, 1, TYPE_PUSHBUTTON);
}

int CGraphHueSat::Process(CQuickBitmap* input)
{
    const int hue = static_cast<int>(GetParamValue(0));
    const int saturation = static_cast<int>(GetParamValue(1)), lightness = static_cast<int>(GetParamValue(2));
    const BOOL colorize = GetParamIsTRUE(3);
    BYTE* out = BeginKernelOutput(*this, input);
    if (!out)
        return 0;
    m_nLevelHigh = 0;
    // This is (hue + 180) mod 360 without negatives: hue -180 gives 0, 0 gives 180 and 180 gives
    // 0.
    m_nLevelLow = colorize ? (hue + 540) % 360 : 0;
    // Colorize shows the Hue row as a colour bar; outside colorize the plain style returns.
    m_Params.SetSpecial(0, colorize ? kColorizeSliderStyle : 0);
    // The change reads the input and writes the output in one pass, over all threads.
    CLUTfunc().HueSaturationBuffer(input->GetBits(), out, input->GetWidth(), input->GetHeight(), 4, hue,
                                   lightness, saturation, colorize);
    return 1;
}

void CGraphHueSat::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Hue/Sat", u"Hue/Saturation", dc, sx, sy, selectedId, z);
}

void CGraphHueSat::ResetParams()
{
    ResetRows(*this, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
}

int CGraphHueSat::OnButton(int, int)
{
    // Any button resets rows 0 to 3, the Reset button being the only one.
    return ResetOnAnyButton(*this);
}

int CGraphHueSat::OnParamChanged(int)
{
    // Runs on any row change, so the slider style follows the checkbox without waiting for
    // Process.
    m_Params.SetSpecial(0, GetParamIsTRUE(3) ? kColorizeSliderStyle : 0);
    return 0;
}
