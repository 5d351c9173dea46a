/*
 * Runs the Hue/Saturation node through the LUT library's HSL routine, which reads the input and
 * writes the output buffer directly. Colorize affects both the pixels and the pane: the hue slider
 * switches to the colour-bar style, set both in Process and in OnParamChanged, and the low
 * histogram mark becomes the hue. Any button resets all four adjustable rows.
 */
#include "objects/adjust/tone/GraphHueSat.h"

#include "imaging/LUTfunc.h"
#include "objects/common/ObjectFrame.h"
#include "objects/common/ToneObjectSupport.h"

GF_REGISTER_NODE(NODE_HUESAT, CGraphHueSat);

namespace
{
// The parameter editor's second slider style shows the hue row as a colour bar.
constexpr double kColorizeSliderStyle = 20;
} // namespace

namespace
{
constexpr NodeFrame kHueSatFrame{.category = CATEGORY_PROCESSING,
                                 .tags = u"colorize",
                                 .width = 70,
                                 .box = 0x202064,
                                 .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kHueSatRows[] = {
    {u"Hue", TYPE_SLIDER, 0, -180, 180},       {u"Saturation", TYPE_SLIDER, 0, -100, 100},
    {u"Lightness", TYPE_SLIDER, 0, -100, 100}, {u"Colorize", TYPE_CHECKBOX, 0, 0, 1},
    {u"Reset", TYPE_PUSHBUTTON, 0, 0, 1},
};
} // namespace

CGraphHueSat::CGraphHueSat()
    : CGraphNode(
          u"Hue/Saturation",
          u"Adjust Hue/Saturation/Lightness. Alternatively you can use colorize to make a single tone image.",
          u"hue")
{
    ApplyFrame(*this, kHueSatFrame);
    m_bHueHistogram = 1;
    m_nLevelHigh = 0;
    AddRows(*this, kHueSatRows);
}

int CGraphHueSat::Process(CQuickBitmap* input)
{
    const int hue = static_cast<int>(GetParamValue(kRowHue));
    const int saturation = static_cast<int>(GetParamValue(kRowSaturation)),
              lightness = static_cast<int>(GetParamValue(kRowLightness));
    const BOOL colorize = GetParamIsTRUE(kRowColorize);
    BYTE* out = BeginKernelOutput(*this, input);
    if (!out)
        return 0;
    m_nLevelHigh = 0;
    // With Colorize on, adding 540 keeps the sum positive for hues -180..180, so the mark is the
    // hue plus 180, mod 360. Example: hue -90 gives 450 % 360 = 90, and hue 0 gives 180.
    m_nLevelLow = colorize ? (hue + 540) % 360 : 0;
    // Setting the style here as well as in OnParamChanged keeps the slider in step with the
    // checkbox after every run, not only after an edit.
    m_Params.SetSpecial(kRowHue, colorize ? kColorizeSliderStyle : 0);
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
    ResetToDefaults(*this, kHueSatRows, {kRowHue, kRowSaturation, kRowLightness, kRowColorize});
}

int CGraphHueSat::OnButton(int, int)
{
    return ResetOnAnyButton(*this);
}

int CGraphHueSat::OnParamChanged(int)
{
    // The colour-bar style is used only while Colorize is on; otherwise the special value returns
    // to 0.
    m_Params.SetSpecial(kRowHue, GetParamIsTRUE(kRowColorize) ? kColorizeSliderStyle : 0);
    return 0;
}
