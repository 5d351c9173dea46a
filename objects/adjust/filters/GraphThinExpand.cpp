/*
 * Runs CAnisotropicSmoothing's Expand (first choice) or Thin (second choice) on the output's
 * pixels, with a radius in pixels scaled by m_Size.m_dScale. It then copies byte 0 of every pixel
 * into bytes 1 and 2, so the result is grey. Draw titles the node by the chosen operation.
 */
#include "objects/adjust/filters/GraphThinExpand.h"

#include "imaging/AnisotropicSmoothing.h"
#include "objects/common/PixelLoop.h"

GF_REGISTER_NODE(NODE_THINEXPAND, CGraphThinExpand)

namespace
{
constexpr NodeFrame kThinExpandFrame{
    .category = CATEGORY_BUILDINGBLOCK, .width = 50, .box = 0x689688, .text = 0x000000};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kThinExpandRows[] = {
    {u"Expand Black|Shrink Black", TYPE_ONEOFMANY, 0, 0, 1},
    {u"Pixels", TYPE_SLIDER, 2, 0, 30},
};
} // namespace

CGraphThinExpand::CGraphThinExpand()
    : CGraphNode(
          u"Shrink / Expand",
          u"Shrink or Expand mask or any single channel. Shrink will contract white, Expand will expand it",
          u"expandmask")
{
    ApplyFrame(*this, kThinExpandFrame);
    AddRows(*this, kThinExpandRows);
}

void CGraphThinExpand::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    const bool shrink = static_cast<int>(GetParamValue(kRowOperation)) != 0;
    DrawWithTitle(*this, shrink ? u"Shrink" : u"Expand", nullptr, dc, sx, sy, selectedId, z);
}

int CGraphThinExpand::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    // Truncated after scaling: 2 pixels at scale 0.4 give 0. A radius of 0 or less returns the
    // output as BeginProcess left it, with no greying.
    const int r = static_cast<int>(GetParamValue(kRowPixels) * m_Size.m_dScale);
    if (r <= 0)
        return 1;
    const int w = m_bmpOutput.GetWidth(), h = m_bmpOutput.GetHeight();
    BYTE* bits = m_bmpOutput.GetBits();
    if (static_cast<int>(GetParamValue(kRowOperation)) == 0)
        CAnisotropicSmoothing().Expand(bits, w, h, r, 1, 4);
    else
        CAnisotropicSmoothing().Thin(bits, w, h, r, 1, 4);
    // Whatever the operation left in bytes 1 and 2 is replaced by byte 0; byte 3 is not touched.
    tone::ForEachPixel(bits, bits, static_cast<size_t>(w) * h,
                       [](const BYTE*, BYTE* p) { p[1] = p[2] = p[0]; });
    return 1;
}
