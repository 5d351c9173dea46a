/*
 * Pulls each pixel's colours, in place on the output, away from one chosen primary. For each
 * pixel, m is the mean of the primary's differences to the other two channels. Every channel works
 * out to p − m × s, since (p − m)s + p(1 − s) simplifies to that. The result is then turned into a
 * byte. A negative m, where the primary is weaker than the others, lifts all three channels.
 */
#include "objects/adjust/looks/GraphPolarize.h"

#include "objects/common/PixelLoop.h"

GF_REGISTER_NODE(NODE_POLARIZE, CGraphPolarize)

namespace
{
constexpr NodeFrame kPolarizeFrame{
    .category = CATEGORY_PROCESSING, .width = 70, .box = 0x993333, .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kPolarizeRows[] = {
    {u"Strength", TYPE_SLIDER, 50, 0, 100},
    {u"Polarize Blue Light|Polarize Red Light|Polarize Green Light", TYPE_ONEOFMANY, 0, 0, 2},
};
} // namespace

CGraphPolarize::CGraphPolarize() : CGraphNode(u"Polarize", u"Create polarization effect", u"polarize")
{
    ApplyFrame(*this, kPolarizeFrame);
    AddRows(*this, kPolarizeRows);
}

void CGraphPolarize::ResetParams()
{
    // Resets the mode row to its declared default, then sets strength to 51.875 instead of the
    // declared 50.
    ResetToDefaults(*this, kPolarizeRows, {kRowPolarizeBlueLight});
    // Not the declared default:
    ResetRows(*this, {{kRowStrength, 51.875}});
}

int CGraphPolarize::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const double s = GetParamValue(kRowStrength) * 0.01;
    const float o = static_cast<float>(1 - s);
    const int mode = static_cast<int>(GetParamValue(kRowPolarizeBlueLight));
    // Byte of the polarised primary and of the two others: blue, red or green.
    static const int kOrder[3][3] = {{0, 2, 1}, {2, 0, 1}, {1, 2, 0}};
    // A mode outside 0 to 2 falls back to the blue order.
    const int* order = kOrder[mode >= 0 && mode <= 2 ? mode : 0];
    BYTE* bits = m_bmpOutput.GetBits();
    tone::ForEachPixel(bits, bits, static_cast<size_t>(m_bmpOutput.GetWidth()) * m_bmpOutput.GetHeight(),
                       [&](const BYTE*, BYTE* p)
                       {
                           const int primary = p[order[0]];
                           // Blue 200, red 100, green 150 with blue chosen give m = (100 + 50) / 2
                           // = 75; at s = 0.5 blue becomes 200 − 37.5 = 162.5 before TruncToByte.
                           const int m =
                               static_cast<int>(((primary - p[order[1]]) + (primary - p[order[2]])) * 0.5);
                           for (int c = 0; c < 3; ++c)
                               p[c] = tone::TruncToByte((p[c] - m) * s + static_cast<double>(p[c] * o));
                       });
    return 1;
}
