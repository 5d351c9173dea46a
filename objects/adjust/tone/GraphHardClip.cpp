/*
 * Runs the Hard Clip node. Process takes a start level and a width either from the sliders or,
 * with Automatic on, from the kernel's histogram levels, which it writes back into both sliders.
 * It caps the high end at 255, keeps both ends for the histogram marks, builds one 256-entry table
 * and applies it to the chosen channel. OnParamChanged disables the two sliders while Automatic is
 * on, because Process overwrites them. The channel row's labels follow the input's colour model on
 * each run.
 */
#include "objects/adjust/tone/GraphHardClip.h"

#include "objects/common/ObjectFrame.h"
#include "objects/adjust/tone/ToneKernels.h"
#include "objects/common/ToneObjectSupport.h"

#include <algorithm>

GF_REGISTER_NODE(NODE_HARDCLIP, CGraphHardClip);

namespace
{
constexpr NodeFrame kHardClipFrame{.category = CATEGORY_PROCESSING,
                                   .width = 50,
                                   .flags = NodeFlag::UpdateImmediately | NodeFlag::HistogramOfInput};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kHardClipRows[] = {
    {u"RGB|Red|Green|Blue|Alpha", TYPE_ONEOFMANY, 0, 0, 4},
    {u"Start Clipping", TYPE_SLIDER, 95, 0, 255},
    {u"Clipping Width", TYPE_SLIDER, 95, 0, 255},
    {u"Exlusion", TYPE_CHECKBOX, 0, 0, 1},
    // Row 4 enables row 3 ("Exlusion") while it is off.
    {u"Smooth Tonal Range", TYPE_CHECKBOX, 1, 0, 1, -4},
    {u"Automatic with 5% tolerance", TYPE_CHECKBOX, 0, 0, 1},
    {u"Desaturate Image", TYPE_CHECKBOX, 0, 0, 1},
};
} // namespace

CGraphHardClip::CGraphHardClip()
    : CGraphNode(
          u"Hard Clip",
          u"Clips the image. The Clipping Width will adjust the range of tones. Smaller width increases the "
          u"contrast or hardness of the clipping",
          u"clip")
{
    ApplyFrame(*this, kHardClipFrame);
    AddRows(*this, kHardClipRows);
}

int CGraphHardClip::Process(CQuickBitmap* input)
{
    if (!CheckInput(*this, input))
        return 0;
    const int w = input->GetWidth(), h = input->GetHeight();
    int low, width;
    // Automatic mode writes the found levels into the sliders, so the pane shows them and they
    // stay in place when Automatic is turned off.
    if (GetParamIsTRUE(kRowAutomaticWith5Tolerance))
    {
        int high;
        tone::HardClipAutoLevels(input->GetBits(), w, h, low, high);
        SetParamValue(kRowStartClipping, low);
        SetParamValue(kRowClippingWidth, high - low);
        width = high - low;
    }
    else
    {
        low = static_cast<int>(GetParamValue(kRowStartClipping));
        width = static_cast<int>(GetParamValue(kRowClippingWidth));
    }
    m_Params.SetLabel(kRowRGB, GetChannelList(input->m_nColorModel, TRUE, TRUE));
    m_nLastColorModel = input->m_nColorModel;
    // Example: a start of 200 and a width of 95 give 295, which is capped at 255.
    const int high = std::min(low + width, 255);
    m_nLevelLow = low;
    m_nLevelHigh = high;

    const bool smooth = GetParamIsTRUE(kRowSmoothTonalRange);
    BYTE table[256];
    // Exclusion passes 255 to the table builder instead of 0.
    tone::HardClipTable(low, high, smooth, GetParamIsTRUE(kRowExlusion) ? 255 : 0, table);
    const int channel = static_cast<int>(GetParamValue(kRowRGB));
    const bool grey = GetParamIsTRUE(kRowDesaturateImage);
    BYTE* out = BeginKernelOutput(*this, input);
    if (!out)
        return 0;
    // Smoothing is used twice: once in the table, and once inverted as the kernel's last flag.
    tone::HardClip(input->GetBits(), out, PixelCount(*input), table, channel, grey, !smooth);
    return 1;
}

void CGraphHardClip::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    m_clrBox = GetColorSpaceColor(m_nLastColorModel, FALSE);
    DrawWithTitle(*this, u"Clip", nullptr, dc, sx, sy, selectedId, z);
}

void CGraphHardClip::ResetParams()
{
    // Only the channel row goes back to its declared default; the three checkboxes keep their
    // states.
    ResetToDefaults(*this, kHardClipRows, {kRowRGB});
    // Not the declared defaults:
    ResetRows(*this, {{kRowStartClipping, 0}, {kRowClippingWidth, 255}});
}

int CGraphHardClip::OnParamChanged(int param)
{
    // Row 5 is Automatic; changes to any other row leave the enabling unchanged.
    if (param == 5)
    {
        const BOOL automatic = GetParamIsTRUE(kRowAutomaticWith5Tolerance);
        m_Params.Enable(kRowStartClipping, !automatic);
        m_Params.Enable(kRowClippingWidth, !automatic);
    }
    return 0;
}
