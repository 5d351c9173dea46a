/*
 * Runs the Histogram Equalize node. Process copies the input to the output and loads it into a
 * float image. It maps the two threshold sliders (0..255) onto the image's own min..max range,
 * equalises with 256 bins between those levels, and writes the result back. Unlike the other tone
 * nodes here, its frame has no UpdateImmediately flag.
 */
#include "objects/adjust/tone/GraphHistoEqualize.h"

#include "imaging/FloatImg.h"
#include "objects/common/ObjectFrame.h"

GF_REGISTER_NODE(NODE_HISTOEQUALIZE, CGraphHistoEqualize);

namespace
{
constexpr NodeFrame kHistoEqualizeFrame{.category = CATEGORY_PROCESSING, .width = 70};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kHistoEqualizeRows[] = {
    {u"Low Threshold", TYPE_SLIDER, 0, 0, 255},
    {u"high Threshold", TYPE_SLIDER, 255, 0, 255},
};
} // namespace

CGraphHistoEqualize::CGraphHistoEqualize()
    : CGraphNode(u"Histogram Equalize", u"Histogram Equalize", u"histoeq")
{
    ApplyFrame(*this, kHistoEqualizeFrame);
    AddRows(*this, kHistoEqualizeRows);
}

int CGraphHistoEqualize::Process(CQuickBitmap* input)
{
    const double lowRow = GetParamValue(kRowLowThreshold), highRow = GetParamValue(kRowHighThreshold);
    if (!BeginProcess(*this, input))
        return 0;
    const int w = m_bmpOutput.GetWidth(), h = m_bmpOutput.GetHeight();
    CFloatImg planes;
    planes.SetFromBGRA(m_bmpOutput.GetBits(), w, h);
    float mn = 0;
    // MinMax returns the largest value and fills mn with the smallest.
    const float mx = planes.MinMax(mn);
    // Example: with a range of 10..210 and thresholds 51 and 255, lo is 10 + 200 x 51 / 255 = 50
    // and hi is 210.
    const float lo = static_cast<float>(mn + (mx - mn) * lowRow / 255);
    const float hi = static_cast<float>(mn + (mx - mn) * highRow / 255);
    // An empty range changes nothing (the float image would read 0..0 as its own range).
    if (hi <= lo)
        return 1;
    planes.Equalize(256, lo, hi);
    planes.ToBGRA(m_bmpOutput.GetBits(), w, h);
    return 1;
}

void CGraphHistoEqualize::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Histo EQ", u"Histogram Equalize", dc, sx, sy, selectedId, z);
}

void CGraphHistoEqualize::ResetParams()
{
    ResetToDefaults(*this, kHistoEqualizeRows, {kRowLowThreshold, kRowHighThreshold});
}
