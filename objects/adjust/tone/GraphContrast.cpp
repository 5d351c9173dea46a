/*
 * Registers the brightness and contrast node and runs it. Process scales both sliders from
 * -100..100 to -1..1 and copies the input to the output through BeginProcess. Unless both values
 * are zero, it then calls the imaging library's adjustment in place on the 32-bit output. The
 * luminance checkbox adds a luminance flag to the channel mode. The Reset button restores only the
 * two sliders to their declared defaults and leaves the checkbox as it is.
 */
#include "objects/adjust/tone/GraphContrast.h"

#include "objects/common/ObjectFrame.h"
#include "platform/imagelib/ImageLibFilters.h"

GF_REGISTER_NODE(NODE_CONTRAST, CGraphContrast);

namespace
{
constexpr NodeFrame kContrastFrame{.category = CATEGORY_PROCESSING, .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kContrastRows[] = {
    {u"Brightness", TYPE_SLIDER, 0, -100, 100},
    {u"Contrast", TYPE_SLIDER, 0, -100, 100},
    {u"Apply to Luminance Only", TYPE_CHECKBOX, 1, 0, 1},
    {u"Reset", TYPE_PUSHBUTTON, 1, 0, 1},
};
} // namespace

CGraphContrast::CGraphContrast()
    : CGraphNode(u"Brightness && Contrast", u"Brightness and Contrast settings, good for quick adjustments.",
                 u"Contrast")
{
    ApplyFrame(*this, kContrastFrame);
    AddRows(*this, kContrastRows);
}

int CGraphContrast::Process(CQuickBitmap* input)
{
    // Example: a slider at 40 gives 0.4, and one at -100 gives -1.
    const double brightness = GetParamValue(kRowBrightness) * 0.01,
                 contrast = GetParamValue(kRowContrast) * 0.01;
    // With the checkbox on, the luminance flag is ORed into the channel flag; with it off, only
    // the channel flag is passed.
    const UINT32 mode =
        GetParamIsTRUE(kRowApplyToLuminanceOnly) ? IS_BC_LUMINANCE | IS_BC_CHANNELS : IS_BC_CHANNELS;
    if (!BeginProcess(*this, input))
        return 0;
    // At 0 and 0 the output stays the plain copy.
    if (brightness != 0 || contrast != 0)
    {
        const int w = m_bmpOutput.GetWidth(), h = m_bmpOutput.GetHeight();
        // Passing 4 bytes per pixel with a stride of 4 x width treats the output rows as packed,
        // with no padding between them.
        _is5_AdjustBrightnessContrast2(m_bmpOutput.GetBits(), w, h, 4, 4 * w, brightness, contrast, 0.5,
                                       mode);
    }
    return 1;
}

void CGraphContrast::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Bright/Contrast", nullptr, dc, sx, sy, selectedId, z);
}

int CGraphContrast::OnButton(int, int)
{
    ResetToDefaults(*this, kContrastRows, {kRowBrightness, kRowContrast});
    return 1;
}
