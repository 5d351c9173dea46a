/*
 * Maps the image onto a duo- or tri-tone ramp between three colours. Process builds a 256-entry
 * colour table from the low, mid and high colour rows and applies it to every pixel through
 * tone::TritoneApply. The table is built before the output buffer is begun. ResetParams puts the
 * three colours back to their defaults.
 */
#include "objects/adjust/GraphTritone.h"

#include "objects/adjust/ObjectFrame.h"
#include "objects/adjust/ToneKernels.h"
#include "objects/adjust/ToneObjectSupport.h"

GF_REGISTER_NODE(NODE_TRITONE, CGraphTritone);

namespace
{
constexpr double kLow = 0, kMid = 32768, kHigh = 65535; // black, green, yellow
// The colour rows' special value, read by the parameter editor.
constexpr double kColorRowSpecial = 9868167;
} // namespace

CGraphTritone::CGraphTritone() : CGraphNode(u"Tritone", u"Changes image into a duo/tri-tone", u"tritone")
{
    SetCategory(CATEGORY_PROCESSING);
    m_nWidth = 70;
    // Colours are 24-bit COLORREF values, 0..16777215.
    AddParameter(u"Low", kLow, 0, 16777215, TYPE_COLOR, kColorRowSpecial);
    AddParameter(u"Mid", kMid, 0, 16777215, TYPE_COLOR, kColorRowSpecial);
    AddParameter(u"High", kHigh, 0, 16777215, TYPE_COLOR, kColorRowSpecial);
}

int CGraphTritone::Process(CQuickBitmap* input)
{
    // The table is rebuilt on every run from the current colour rows.
    COLORREF table[256];
    tone::TritoneTable(static_cast<COLORREF>(GetParamValue(0)), static_cast<COLORREF>(GetParamValue(1)),
                       static_cast<COLORREF>(GetParamValue(2)), table);
    BYTE* out = BeginKernelOutput(*this, input);
    if (!out)
        return 0;
    tone::TritoneApply(input->GetBits(), out, PixelCount(*input), table);
    return 1;
}

void CGraphTritone::ResetParams()
{
    ResetRows(*this, {{0, kLow}, {1, kMid}, {2, kHigh}});
}
