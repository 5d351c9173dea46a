/*
 * Registers the Tritone node. The three colour rows are stored as doubles and cast to COLORREF.
 * tone::TritoneTable builds a 256-entry colour table from them, and tone::TritoneApply maps each
 * pixel through that table.
 */
#include "objects/adjust/tone/GraphTritone.h"

#include "objects/common/ObjectFrame.h"
#include "objects/adjust/tone/ToneKernels.h"
#include "objects/common/ToneObjectSupport.h"

GF_REGISTER_NODE(NODE_TRITONE, CGraphTritone);

namespace
{
// Default colours as COLORREF values; the rows accept 0 to 16777215, the full 24-bit colour range.
constexpr double kLow = 0, kMid = 32768, kHigh = 65535; // black, green, yellow
// The colour rows' special value, read by the parameter editor.
constexpr double kColorRowSpecial = 9868167;
} // namespace

namespace
{
constexpr NodeFrame kTritoneFrame{.category = CATEGORY_PROCESSING, .width = 70};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kTritoneRows[] = {
    {u"Low", TYPE_COLOR, kLow, 0, 16777215, kColorRowSpecial},
    {u"Mid", TYPE_COLOR, kMid, 0, 16777215, kColorRowSpecial},
    {u"High", TYPE_COLOR, kHigh, 0, 16777215, kColorRowSpecial},
};
} // namespace

CGraphTritone::CGraphTritone() : CGraphNode(u"Tritone", u"Changes image into a duo/tri-tone", u"tritone")
{
    ApplyFrame(*this, kTritoneFrame);
    AddRows(*this, kTritoneRows);
}

int CGraphTritone::Process(CQuickBitmap* input)
{
    // Rebuilt on the stack on every run from the current rows, so a colour change needs no cached
    // state.
    COLORREF table[256];
    tone::TritoneTable(static_cast<COLORREF>(GetParamValue(kRowLow)),
                       static_cast<COLORREF>(GetParamValue(kRowMid)),
                       static_cast<COLORREF>(GetParamValue(kRowHigh)), table);
    BYTE* out = BeginKernelOutput(*this, input);
    if (!out)
        return 0;
    tone::TritoneApply(input->GetBits(), out, PixelCount(*input), table);
    return 1;
}

void CGraphTritone::ResetParams()
{
    ResetToDefaults(*this, kTritoneRows, {kRowLow, kRowMid, kRowHigh});
}
