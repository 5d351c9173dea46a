/*
 * Desaturate node. Process reads the percentage and the three channel weights, gets an output
 * buffer from BeginKernelOutput and runs tone::Desaturate over every pixel. The Reset button puts
 * the percentage and the weights back to their declared defaults.
 */
#include "objects/adjust/tone/GraphBW.h"

#include "objects/common/ObjectFrame.h"
#include "objects/adjust/tone/ToneKernels.h"
#include "objects/common/ToneObjectSupport.h"

GF_REGISTER_NODE(NODE_BW, CGraphBW);

namespace
{
// Default weights, the Rec. 709 luma coefficients, which sum to 1.
constexpr double kRedWeight = 0.2126, kGreenWeight = 0.7152, kBlueWeight = 0.0722;
}

namespace
{
constexpr NodeFrame kBWFrame{
    .category = CATEGORY_PROCESSING, .tags = u"bw", .width = 70, .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kBWRows[] = {
    {u"Desaturation %", TYPE_SLIDER, 100, 0, 100}, {u"Color Weights", TYPE_LABEL, 0, 0, 1},
    {u"Red", TYPE_SLIDER, kRedWeight, 0, 1},       {u"Green", TYPE_SLIDER, kGreenWeight, 0, 1},
    {u"Blue", TYPE_SLIDER, kBlueWeight, 0, 1},     {u"Reset", TYPE_PUSHBUTTON, 1, 0, 1},
};
} // namespace

CGraphBW::CGraphBW()
    : CGraphNode(
          u"Desaturate",
          u"Desaturate image while allowing you to set the weighting of the channels. The default weighting "
          u"is the common intensity formula that heavily favors green channel",
          u"bw")
{
    ApplyFrame(*this, kBWFrame);
    AddRows(*this, kBWRows);
}

int CGraphBW::Process(CQuickBitmap* input)
{
    // Parameters are read before the output is begun. When BeginKernelOutput gives no buffer,
    // Process returns 0.
    const double percent = GetParamValue(kRowDesaturation), wr = GetParamValue(kRowRed),
                 wg = GetParamValue(kRowGreen), wb = GetParamValue(kRowBlue);
    BYTE* out = BeginKernelOutput(*this, input);
    if (!out)
        return 0;
    tone::Desaturate(input->GetBits(), out, PixelCount(*input), percent, wr, wg, wb);
    return 1;
}

int CGraphBW::OnButton(int, int)
{
    // Any button resets, since both arguments are ignored. The label and button rows are not in
    // the reset list.
    ResetToDefaults(*this, kBWRows, {kRowDesaturation, kRowRed, kRowGreen, kRowBlue});
    return 1;
}
