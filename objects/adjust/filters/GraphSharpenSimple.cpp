/*
 * Sharpens with the imaging library's convolution sharpening, with its amount taken from the
 * slider and the preview scale.
 */
#include "objects/adjust/filters/GraphSharpenSimple.h"

#include "platform/imagelib/ImageLibFilters.h"

GF_REGISTER_NODE(NODE_SHARPENSIMPLE, CGraphSharpenSimple)

namespace
{
constexpr double kDefaultAmount = 21.875;
} // namespace

namespace
{
constexpr NodeFrame kSharpenSimpleFrame{
    .category = CATEGORY_PROCESSING, .width = 70, .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kSharpenSimpleRows[] = {
    {u"Amount", TYPE_SLIDER, kDefaultAmount, 0, 100},
    {u"Note: Zoom to 1:1 to correctly evaluate the sharpening level", TYPE_TEXT, 0, 0, 255},
};
} // namespace

CGraphSharpenSimple::CGraphSharpenSimple()
    : CGraphNode(u"Sharpen", u"Simple Convolution Sharpening", u"sharpen")
{
    ApplyFrame(*this, kSharpenSimpleFrame);
    AddRows(*this, kSharpenSimpleRows);
}

void CGraphSharpenSimple::ResetParams()
{
    // Only the amount is reset, since the note row is text.
    ResetToDefaults(*this, kSharpenSimpleRows, {kRowAmount});
}

int CGraphSharpenSimple::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const int w = input->GetWidth(), h = input->GetHeight();
    // Input and output are 4-byte pixels with a 4*w stride. The slider is a percentage scaled by
    // the preview scale: 50 at scale 0.5 passes 50*0.5*0.01 = 0.25.
    _is5_SharpenImage(input->GetBits(), w, h, 4, 4 * w, m_bmpOutput.GetBits(), 4 * w, 3,
                      GetParamValue(kRowAmount) * m_Size.m_dScale * 0.01, 7);
    return 1;
}
