/*
 * Runs the Gamma Saturation node. Process reads the effect slider and the colour choice and passes
 * them, with the input pixels, to the tone kernel, which writes into the output begun by
 * BeginKernelOutput. The node draws under a short title. Its reset sets Effect to 56.25 rather
 * than the declared 20.
 */
#include "objects/adjust/tone/GraphGammaSat.h"

#include "objects/common/ObjectFrame.h"
#include "objects/adjust/tone/ToneKernels.h"
#include "objects/common/ToneObjectSupport.h"

GF_REGISTER_NODE(NODE_GAMMASAT, CGraphGammaSat);

namespace
{
constexpr NodeFrame kGammaSatFrame{
    .category = CATEGORY_PROCESSING, .width = 80, .box = 0x000080, .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kGammaSatRows[] = {
    {u"Effect", TYPE_SLIDER, 20, 0, 100},
    {u"All Colors|Blue Light|Red Light|Green Light", TYPE_ONEOFMANY, 0, 0, 3},
};
} // namespace

CGraphGammaSat::CGraphGammaSat()
    : CGraphNode(u"Gamma Saturation", u"Increase Saturation by changing gamma of color differential",
                 u"gammasat")
{
    ApplyFrame(*this, kGammaSatFrame);
    AddRows(*this, kGammaSatRows);
}

int CGraphGammaSat::Process(CQuickBitmap* input)
{
    const double effect = GetParamValue(kRowEffect);
    // The mode 0..3 follows the list order: all colours, blue light, red light, green light.
    const int mode = static_cast<int>(GetParamValue(kRowAllColors));
    BYTE* out = BeginKernelOutput(*this, input);
    if (!out)
        return 0;
    // The kernel reads from the input buffer and writes to a separate output buffer over the same
    // pixel count.
    tone::GammaSaturation(input->GetBits(), out, PixelCount(*input), effect, mode);
    return 1;
}

void CGraphGammaSat::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"GammaSat", u"Gamma Saturation", dc, sx, sy, selectedId, z);
}

void CGraphGammaSat::ResetParams()
{
    // Not the declared default:
    ResetRows(*this, {{kRowEffect, 56.25}});
}
