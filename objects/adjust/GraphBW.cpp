/*
 * Registers the Desaturate node, whose rows hold a percentage and three channel weights. Process
 * hands them, with the input pixels, to tone::Desaturate, writing into the buffer
 * BeginKernelOutput gives, and the Reset button restores all four.
 */
#include "objects/adjust/GraphBW.h"

#include "objects/adjust/ObjectFrame.h"
#include "objects/adjust/ToneKernels.h"
#include "objects/adjust/ToneObjectSupport.h"

GF_REGISTER_NODE(NODE_BW, CGraphBW);

namespace
{
// These are the defaults of the Red, Green and Blue rows, used by both the constructor and
// OnButton.
constexpr double kRedWeight = 0.2126, kGreenWeight = 0.7152, kBlueWeight = 0.0722;
}

CGraphBW::CGraphBW()
    : CGraphNode(
          u"Desaturate",
          u"Desaturate image while allowing you to set the weighting of the channels. The default weighting "
          u"is the common intensity formula that heavily favors green channel",
          u"bw")
{
    SetCategory(CATEGORY_PROCESSING);
    m_strTags = u"bw";
    m_nWidth = 70;
    SetUpdateImmediately();
    AddParameter(u"Desaturation %", 100, 0, 100, TYPE_SLIDER);
    AddParameter(u"Color Weights", 0, 0, 1, TYPE_LABEL);
    AddParameter(u"Red", kRedWeight, 0, 1, TYPE_SLIDER);
    AddParameter(u"Green", kGreenWeight, 0, 1, TYPE_SLIDER);
    AddParameter(u"Blue", kBlueWeight, 0, 1, TYPE_SLIDER);
    AddParameter(u"Reset", 1, 0, 1, TYPE_PUSHBUTTON);
}

int CGraphBW::Process(CQuickBitmap* input)
{
    // Row 1 is only a label, so the rows read are 0, 2, 3 and 4.
    const double percent = GetParamValue(0), wr = GetParamValue(2), wg = GetParamValue(3),
                 wb = GetParamValue(4);
    BYTE* out = BeginKernelOutput(*this, input);
    // Without an output buffer, no pixel is written and 0 is returned.
    if (!out)
        return 0;
    tone::Desaturate(input->GetBits(), out, PixelCount(*input), percent, wr, wg, wb);
    return 1;
}

int CGraphBW::OnButton(int, int)
{
    ResetRows(*this, {{0, 100}, {2, kRedWeight}, {3, kGreenWeight}, {4, kBlueWeight}});
    return 1;
}
