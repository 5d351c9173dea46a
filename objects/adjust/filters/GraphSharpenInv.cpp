/*
 * Sharpens by inverse diffusion. The amplitude row, multiplied by 1, 10 or 100 according to the
 * multiplier row, is passed with the input's and output's bytes to CFloatImg::SharpenBGRA, which
 * writes the output.
 */
#include "objects/adjust/filters/GraphSharpenInv.h"

#include "imaging/FloatImg.h"

GF_REGISTER_NODE(NODE_SHARPENINV, CGraphSharpenInv)

namespace
{
constexpr NodeFrame kSharpenInvFrame{.category = CATEGORY_PROCESSING,
                                     .tags = u"DMXS diffusion",
                                     .width = 70,
                                     .box = 0xBB7C06,
                                     .text = 0x202020};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kSharpenInvRows[] = {
    {u"H-F Amplitude", TYPE_SLIDER, 50, 0, 100},
    {u"Multiply by 1x|Multiply by 10x|Multiply by 100x", TYPE_ONEOFMANY, 0, 0, 2},
};
} // namespace

CGraphSharpenInv::CGraphSharpenInv()
    : CGraphNode(u"Matrix Sharpen",
                 u"Sharpen using Inverse Diffusion matrix, can very quickly get granular result by super-sharpening. "
                 u"A good starting filter for special effects, Brush stroke quantization or noise generation",
                 u"matrixsharp")
{
    ApplyFrame(*this, kSharpenInvFrame);
    AddRows(*this, kSharpenInvRows);
}

// Only the amplitude row is reset, and the multiplier keeps its choice.
void CGraphSharpenInv::ResetParams()
{
    // Not the declared default:
    ResetRows(*this, {{kRowAmplitude, 0}});
}

int CGraphSharpenInv::Process(CQuickBitmap* input)
{
    if (!BeginProcessUncopied(*this, input))
        return 0;
    double amplitude = GetParamValue(kRowAmplitude);
    const int multiplier = static_cast<int>(GetParamValue(kRowMultiplier));
    // Choice 1 scales by 10 and choice 2 by 100, so an amplitude of 50 with choice 2 gives 5000.
    if (multiplier == 1)
        amplitude *= 10;
    else if (multiplier == 2)
        amplitude *= 100;
    // The inverse diffusion straight from the input's bytes into the output's.
    CFloatImg::SharpenBGRA(input->GetBits(), m_bmpOutput.GetBits(), m_bmpOutput.GetWidth(),
                           m_bmpOutput.GetHeight(), static_cast<float>(amplitude));
    return 1;
}

void CGraphSharpenInv::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"DMXS", u"Diffusion Matrix Sharpen", dc, sx, sy, selectedId, z);
}
