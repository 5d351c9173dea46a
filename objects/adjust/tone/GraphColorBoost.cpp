/*
 * Color Boost node with one slider, declared 0..150 with default 40. Process passes its value to
 * tone::ColorBoost over every pixel of the buffer from BeginKernelOutput.
 */
#include "objects/adjust/tone/GraphColorBoost.h"

#include "objects/common/ObjectFrame.h"
#include "objects/adjust/tone/ToneKernels.h"
#include "objects/common/ToneObjectSupport.h"

GF_REGISTER_NODE(NODE_COLORBOOST, CGraphColorBoost);

namespace
{
constexpr NodeFrame kColorBoostFrame{.category = CATEGORY_PROCESSING,
                                     .width = 50,
                                     .box = 0x000099,
                                     .text = 0x000000,
                                     .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kColorBoostRows[] = {
    {u"Color Boost", TYPE_SLIDER, 40, 0, 150},
};
} // namespace

CGraphColorBoost::CGraphColorBoost()
    : CGraphNode(u"Color Boost",
                 u"Boosts color by increasing color difference. THis is not the same as saturation.",
                 u"boost")
{
    ApplyFrame(*this, kColorBoostFrame);
    AddRows(*this, kColorBoostRows);
}

int CGraphColorBoost::Process(CQuickBitmap* input)
{
    // Read before the output is begun. When BeginKernelOutput returns null, the node reports 0.
    const double boost = GetParamValue(kRowColorBoost);
    BYTE* out = BeginKernelOutput(*this, input);
    if (!out)
        return 0;
    tone::ColorBoost(input->GetBits(), out, PixelCount(*input), boost);
    return 1;
}

void CGraphColorBoost::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    // Only the short caption is given; the long title is null.
    DrawWithTitle(*this, u"Boost", nullptr, dc, sx, sy, selectedId, z);
}

void CGraphColorBoost::ResetParams()
{
    // Not the declared default:
    ResetRows(*this, {{kRowColorBoost, 0}});
}
