/*
 * Registers the "Norm Euclidean" node. BeginKernelOutput sizes the output to the input, and the
 * tone kernel then writes each pixel's Euclidean norm into it. A failed input check returns 0 and
 * writes nothing.
 */
#include "objects/adjust/filters/GraphEucliNorm.h"

#include "objects/common/ObjectFrame.h"
#include "objects/adjust/tone/ToneKernels.h"
#include "objects/common/ToneObjectSupport.h"

GF_REGISTER_NODE(NODE_EUCLINORM, CGraphEucliNorm);

namespace
{
constexpr NodeFrame kEucliNormFrame{.category = CATEGORY_PROCESSING, .width = 50};
} // namespace

CGraphEucliNorm::CGraphEucliNorm()
    : CGraphNode(u"Norm Euclidean",
                 u"Euclidean norm of the image. The effect is like a contrast desaturation", u"norme")
{
    ApplyFrame(*this, kEucliNormFrame);
}

int CGraphEucliNorm::Process(CQuickBitmap* input)
{
    BYTE* out = BeginKernelOutput(*this, input);
    if (!out)
        return 0;
    tone::EuclideanNorm(input->GetBits(), out, PixelCount(*input));
    return 1;
}

void CGraphEucliNorm::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Norm", nullptr, dc, sx, sy, selectedId, z);
}
