/*
 * Registers the median-filter node. Process makes one imaging-library call per run, passing the
 * input and the prepared output with a window of the Filter Size row times the preview scale.
 */
#include "objects/adjust/filters/GraphMedian.h"

#include "platform/imagelib/ImageLibFilters.h"

GF_REGISTER_NODE(NODE_MEDIAN, CGraphMedian)

namespace
{
constexpr NodeFrame kMedianFrame{.category = CATEGORY_PROCESSING, .width = 60, .box = 0x384842};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kMedianRows[] = {
    {u"Median Filter", TYPE_LABEL, 0, 0, 1},
    {u"Filter Size", TYPE_SLIDER, 30, 1, 50, 1},
    {u"Apply to Alpha", TYPE_CHECKBOX, 0, 0, 1},
};
} // namespace

CGraphMedian::CGraphMedian() : CGraphNode(u"Median Filter", u"Apply Median Filter to Image", u"median")
{
    ApplyFrame(*this, kMedianFrame);
    AddRows(*this, kMedianRows);
}

void CGraphMedian::ResetParams()
{
    // Only the alpha row returns to its declared default. Size is set to 1 next, and the caption
    // row is left as it is.
    ResetToDefaults(*this, kMedianRows, {kRowAlpha});
    // Not the declared default:
    ResetRows(*this, {{kRowSize, 1}});
}

int CGraphMedian::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const int w = input->GetWidth(), h = input->GetHeight();
    // Truncated: the default 30 at scale 0.25 gives 7.5, so the window is 7. Size 1 at any scale
    // below 1 gives 0.
    const int window = static_cast<int>(GetParamValue(kRowSize) * m_Size.m_dScale);
    const UINT32 flags = GetParamIsTRUE(kRowAlpha) ? 15 : 7;
    _is5_MedianFilterImage(input->GetBits(), w, h, 4, 4 * w, m_bmpOutput.GetBits(), 4 * w, window, 1.0, flags);
    return 1;
}

void CGraphMedian::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Median", nullptr, dc, sx, sy, selectedId, z);
}
