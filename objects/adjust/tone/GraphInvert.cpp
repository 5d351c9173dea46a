/*
 * Registers the Invert node and runs tone::Invert on the input, so each colour channel becomes 255
 * minus its value and alpha is kept; with no output buffer from BeginKernelOutput, Process returns
 * 0.
 */
#include "objects/adjust/tone/GraphInvert.h"

#include "objects/common/ObjectFrame.h"
#include "objects/adjust/tone/ToneKernels.h"
#include "objects/common/ToneObjectSupport.h"

GF_REGISTER_NODE(NODE_INVERT, CGraphInvert);

namespace
{
constexpr NodeFrame kInvertFrame{
    .category = CATEGORY_PROCESSING, .width = 70, .flags = NodeFlag::UpdateImmediately};
} // namespace

CGraphInvert::CGraphInvert() : CGraphNode(u"Invert", u"Inverts Image - That's All.", u"invert")
{
    ApplyFrame(*this, kInvertFrame);
}

int CGraphInvert::Process(CQuickBitmap* input)
{
    BYTE* out = BeginKernelOutput(*this, input);
    if (!out)
        return 0;
    tone::Invert(input->GetBits(), out, PixelCount(*input));
    return 1;
}
