/*
 * Darkens each pixel by a factor that falls with its squared distance from the image centre,
 * measured against the squared centre-to-corner distance. The Red, Green and Blue percentages keep
 * that share of each channel out of the darkening. With Diagonal Colorize above 0 and one tint
 * channel strictly largest, that channel and one other get a factor blended towards a second,
 * skewed falloff. Process reads and rewrites the pixels of m_bmpOutput once BeginProcess succeeds,
 * in row bands that each touch only their own rows.
 */
#include "objects/adjust/looks/GraphVignette.h"

#include "objects/adjust/filters/FilterRows.h"
#include "objects/common/PixelLoop.h"

GF_REGISTER_NODE(NODE_VIGNETTE, CGraphVignette)

namespace
{
constexpr NodeFrame kVignetteFrame{
    .category = CATEGORY_PROCESSING, .width = 70, .box = 0x000000, .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kVignetteRows[] = {
    {u"Vignette Amount", TYPE_SLIDER, 100, 0, 100},
    {u"Edge Tint", TYPE_LABEL, 0, 0, 1},
    {u"Red", TYPE_SLIDER, 0, 0, 100},
    {u"Green", TYPE_SLIDER, 0, 0, 100},
    {u"Blue", TYPE_SLIDER, 0, 0, 100},
    {u"Diagonal Colorize", TYPE_SLIDER, 0, 0, 100},
    {u"Black", TYPE_PUSHBUTTON, 0, 0, 1},
};
} // namespace

CGraphVignette::CGraphVignette() : CGraphNode(u"Vignette", u"Add Vignette Effect", u"vignette")
{
    ApplyFrame(*this, kVignetteFrame);
    AddRows(*this, kVignetteRows);
}

void CGraphVignette::ResetParams()
{
    // Only the tint and diagonal rows return to their declared defaults; the amount row is not in
    // the list.
    ResetToDefaults(*this, kVignetteRows, {kRowRed, kRowGreen, kRowBlue, kRowDiagonal});
}

int CGraphVignette::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const double a = GetParamValue(kRowAmount) * 0.01;
    const double tint[3] = {GetParamValue(kRowRed) * 0.01, GetParamValue(kRowGreen) * 0.01,
                            GetParamValue(kRowBlue) * 0.01}; // R, G, B
    const double f = GetParamValue(kRowDiagonal) * 0.01;
    const int w = m_bmpOutput.GetWidth(), h = m_bmpOutput.GetHeight();
    const int h2 = h / 2, w2 = w / 2;
    // m is the squared centre-to-corner distance, so at amount 100 the factor reaches 0 at the
    // corners: on 200 x 100, m = 100² + 50² = 12500 and pixel (0, 0) has t² + u² = 2500 + 10000,
    // giving 1 - 12500/12500 = 0.
    const double m = double(h2) * h2 + double(w2) * w2;
    // A one-pixel image has no distance to its edge: it keeps its pixel.
    if (a <= 0 || m == 0)
        return 1;
    const double invM = 1 / m;

    // The tint channel with the strictly largest percentage gets the diagonal mix, one
    // other the second mix; -1 when none is largest.
    int first = -1, second = -1;
    // A tie for the top percentage, such as 50, 50, 20, leaves first at -1, which turns the
    // diagonal mix off.
    if (tint[0] > tint[1] && tint[0] > tint[2])
        first = 0, second = tint[1] > tint[2] ? 1 : 2;
    else if (tint[1] > tint[0] && tint[1] > tint[2])
        first = 1, second = tint[0] > tint[2] ? 0 : 2;
    else if (tint[2] > tint[0] && tint[2] > tint[1])
        first = 2, second = tint[0] > tint[1] ? 0 : 1;
    const bool diagonal = f > 0 && first >= 0;

    BYTE* bits = m_bmpOutput.GetBits();
    gf::objects::ForEachRowBand(h, 12.0 * w,
                         [&](int y0, int y1)
                         {
                             for (int y = y0; y < y1; ++y)
                             {
                                 const double t = y - h2;
                                 // Pixels are 4 bytes with blue first, so channel c (R, G, B) sits
                                 // at p[2 - c].
                                 BYTE* p = bits + static_cast<size_t>(y) * w * 4;
                                 for (int x = 0; x < w; ++x, p += 4)
                                 {
                                     const double u = x - w2;
                                     // Offsets never exceed the corner's, so g0 runs from 1 at the
                                     // centre down to 1 - a at the corners.
                                     const double g0 = 1 - (t * t + u * u) * invM * a;
                                     double factor[3] = {g0, g0, g0}; // R, G, B
                                     if (diagonal)
                                     {
                                         // d dots the pixel's offset with its absolute position
                                         // rather than with itself, so this falloff is not
                                         // symmetric about the centre.
                                         const double d = 1 - (t * y + u * x) * invM * a;
                                         const double mixed = d * f + g0 * (1 - f);
                                         factor[first] = mixed;
                                         // second gets the blend applied twice: mixed is weighted
                                         // by f once more against g0.
                                         factor[second] = mixed * f + g0 * (1 - f);
                                     }
                                     for (int c = 0; c < 3; ++c)
                                     {
                                         BYTE& v = p[2 - c];
                                         // Each channel keeps tint[c] of its value untouched and
                                         // scales the rest: with tint 0.4 and factor 0.5, a value
                                         // of 200 becomes 200·0.6·0.5 + 200·0.4 = 140.
                                         v = tone::TruncToByte(v * (1 - tint[c]) * factor[c] + v * tint[c]);
                                     }
                                 }
                             }
                         });
    return 1;
}
