/*
 * Registers the Non-Linear Contrast node. One sigmoid table is built from the direction, contrast
 * and midpoint rows, copied to all three channels and applied with tone::ApplyChannelTables. A
 * contrast below 0.1 skips the table, and the run is left to BeginProcess.
 */
#include "objects/adjust/tone/GraphSigmoid.h"

#include "objects/adjust/tone/ToneKernels.h"
#include "objects/common/ToneObjectSupport.h"

GF_REGISTER_NODE(NODE_SIGMOID, CGraphSigmoid);

namespace
{
constexpr NodeFrame kSigmoidFrame{.category = CATEGORY_PROCESSING,
                                  .tags = u"Sigmoidal",
                                  .width = 80,
                                  .box = 0x482D3F,
                                  .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kSigmoidRows[] = {
    {u"Increase Contrast|Decrease Contrast", TYPE_ONEOFMANY, 0, 0, 1},
    {u"Contrast", TYPE_SLIDER, 3.25, 0, 10},
    {u"Midpoint", TYPE_SLIDER, 127, 0, 255},
};
} // namespace

CGraphSigmoid::CGraphSigmoid()
    : CGraphNode(u"Non-Linear Contrast", u"Adjust contrast using non-linear function", u"contrast")
{
    ApplyFrame(*this, kSigmoidFrame);
    AddRows(*this, kSigmoidRows);
}

int CGraphSigmoid::Process(CQuickBitmap* input)
{
    const int direction = static_cast<int>(GetParamValue(kRowIncreaseContrast));
    const double contrast = GetParamValue(kRowContrast), midpoint = GetParamValue(kRowMidpoint);
    // At contrast 0, S(0) and S(1) in SigmoidTable would be equal, leaving its division by their
    // difference nothing to divide by; low settings like this go through BeginProcess.
    if (contrast < 0.1)
        return BeginProcess(*this, input);
    BYTE* out = BeginKernelOutput(*this, input);
    if (!out)
        return 0;
    // Level markers: 1 and 254 bound the range, and the midpoint row truncated marks the middle,
    // so 127.6 gives 127.
    m_nLevelLow = 1;
    m_nLevelHigh = 254;
    m_nLevelMid = static_cast<int>(midpoint);
    tone::ChannelTables t;
    // Red gets the table, and green and blue get copies, so every channel follows the same curve.
    tone::SigmoidTable(contrast, midpoint, direction, t.red);
    std::copy(t.red, t.red + 256, t.green);
    std::copy(t.red, t.red + 256, t.blue);
    tone::ApplyChannelTables(input->GetBits(), out, PixelCount(*input), t);
    return 1;
}

void CGraphSigmoid::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"NL-Contrast", u"Non-Linear Contrast", dc, sx, sy, selectedId, z);
}

void CGraphSigmoid::ResetParams()
{
    // Midpoint keeps its value on reset; only the direction and contrast rows go back.
    ResetToDefaults(*this, kSigmoidRows, {kRowIncreaseContrast, kRowContrast});
}
