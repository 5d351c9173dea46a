/*
 * Turns its input into a distance field. Process thresholds each pixel's mean of three channels
 * into a black-and-white plane and hands the plane to CDistanceTransform. It then writes the
 * result to the output: one computation for the unsigned field, two for the signed one.
 */
#include "objects/compose/math/GraphDistance.h"

#include "imaging/DistanceTransform.h"
#include "imaging/QuickBitmap8.h"
#include "objects/common/PixelLoop.h"
#include "platform/base/Parallel.h"

GF_REGISTER_NODE(NODE_DISTANCE, CGraphDistance)

namespace
{
constexpr NodeFrame kDistanceFrame{.category = CATEGORY_BUILDINGBLOCK,
                                   .width = 70,
                                   .box = 0x669933,
                                   .text = 0x003333,
                                   .flags = NodeFlag::UpdateImmediately | NodeFlag::HistogramOfInput};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kDistanceRows[] = {
    {u"Threshold", TYPE_SLIDER, 128, 0, 255},
    {u"Inverse Input", TYPE_CHECKBOX, 0, 0, 1},
    {u"Signed Field", TYPE_CHECKBOX, 0, 0, 1},
};
} // namespace

CGraphDistance::CGraphDistance()
    : CGraphNode(u"Distance Field", u"Calculates Distance Field from a threshold value", u"distance")
{
    ApplyFrame(*this, kDistanceFrame);
    AddRows(*this, kDistanceRows);
}

void CGraphDistance::ResetParams()
{
    ResetToDefaults(*this, kDistanceRows, {kRowThreshold, kRowInverse});
}

void CGraphDistance::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Distance", nullptr, dc, sx, sy, selectedId, z);
}

int CGraphDistance::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const double threshold = GetParamValue(kRowThreshold);
    const bool inverse = GetParamIsTRUE(kRowInverse) != 0;
    m_nLevelLow = static_cast<int>(threshold);
    const int w = input->GetWidth(), h = input->GetHeight();
    CQuickBitmap8 plane;
    plane.Create(w, h);
    const BYTE* src = input->GetBits();
    BYTE* dst = plane.GetData();
    // Each chunk writes only its own plane bytes.
    tone::ForPixels(static_cast<size_t>(w) * h,
                    [&](size_t i0, size_t i1)
                    {
                        for (size_t i = i0; i < i1; ++i)
                        {
                            // grey is the truncated mean of the three colour bytes, and a pixel at
                            // or above the threshold turns white. The inverse row swaps that, so
                            // at threshold 128 a grey of 128 turns white, or black when inverted.
                            const int grey = static_cast<int>((src[i * 4] + src[i * 4 + 1] + src[i * 4 + 2]) *
                                                              0.3333333333333333);
                            dst[i] = (grey >= threshold) != inverse ? 255 : 0;
                        }
                    });
    CDistanceTransform transform;
    transform.SetSource(&plane, 255);
    transform.Compute(false);
    // The signed field adds a second computation with true, and each pass is written with its own
    // WriteTo argument.
    if (!GetParamIsTRUE(kRowSigned))
    {
        transform.WriteTo(&m_bmpOutput, 0);
        return 1;
    }
    transform.WriteTo(&m_bmpOutput, 1);
    transform.Compute(true);
    transform.WriteTo(&m_bmpOutput, 2);
    return 1;
}
