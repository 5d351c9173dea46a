/*
 * Registers the Histogram Equalize node: Process loads the prepared output into float planes, maps
 * the two threshold rows into the image's own value range, equalizes over 256 bins between them
 * and writes the result back.
 */
#include "objects/adjust/GraphHistoEqualize.h"

#include "imaging/FloatImg.h"
#include "objects/adjust/ObjectFrame.h"

GF_REGISTER_NODE(NODE_HISTOEQUALIZE, CGraphHistoEqualize);

CGraphHistoEqualize::CGraphHistoEqualize()
    : CGraphNode(u"Histogram Equalize", u"Histogram Equalize", u"histoeq")
{
    SetCategory(CATEGORY_PROCESSING);
    m_nWidth = 70;
    AddParameter(u"Low Threshold", 0, 0, 255, TYPE_SLIDER);
    AddParameter(u"high Threshold", 255, 0, 255, TYPE_SLIDER);
}

int CGraphHistoEqualize::Process(CQuickBitmap* input)
{
    // The rows are read before BeginProcess.
    const double lowRow = GetParamValue(0), highRow = GetParamValue(1);
    if (!BeginProcess(*this, input))
        return 0;
    const int w = m_bmpOutput.GetWidth(), h = m_bmpOutput.GetHeight();
    CFloatImg planes;
    planes.SetFromBGRA(m_bmpOutput.GetBits(), w, h);
    float mn = 0;
    // MinMax returns the maximum and writes the minimum into mn.
    const float mx = planes.MinMax(mn);
    // Rows scale the span on a 0..255 scale, e.g. min 10, max 210 and low row 51 give lo = 10 +
    // 200 * 51 / 255 = 50.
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
    ResetRows(*this, {{0, 0}, {1, 255}});
}
