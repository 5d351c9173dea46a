#include "objects/adjust/tone/GraphInvert.h"

#include "objects/common/ObjectFrame.h"
#include "objects/adjust/tone/ToneKernels.h"
#include "objects/common/ToneObjectSupport.h"

GF_REGISTER_NODE(NODE_INVERT, CGraphInvert);

CGraphInvert::CGraphInvert() : CGraphNode(u"Invert", u"Inverts Image - That's All.", u"invert")
{
    SetCategory(CATEGORY_PROCESSING);
    m_nWidth = 70;
    SetUpdateImmediately();
}

int CGraphInvert::Process(CQuickBitmap* input)
{
    BYTE* out = BeginKernelOutput(*this, input);
    if (!out)
        return 0;
    tone::Invert(input->GetBits(), out, PixelCount(*input));
    return 1;
}
