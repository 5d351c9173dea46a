/*
 * Registers the mean-filter node. Process makes one imaging-library call per run, passing the
 * input and the prepared output with a window of the Filter Size row times the preview scale.
 */
#include "objects/adjust/filters/GraphMean.h"

#include "platform/imagelib/ImageLibFilters.h"

GF_REGISTER_NODE(NODE_MEAN, CGraphMean)

namespace
{
constexpr NodeFrame kMeanFrame{.category = CATEGORY_PROCESSING, .width = 60};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kMeanRows[] = {
    {u"Arithmetic Mean Filter", TYPE_LABEL, 0, 0, 2},
    {u"Filter Size", TYPE_SLIDER, 3, 3, 50, 1},
    {u"Apply to Alpha", TYPE_CHECKBOX, 0, 0, 1},
};
} // namespace

CGraphMean::CGraphMean() : CGraphNode(u"Mean Filter", u"Arithmetic Mean Filter", u"mean")
{
    ApplyFrame(*this, kMeanFrame);
    AddRows(*this, kMeanRows);
}

void CGraphMean::ResetParams()
{
    // The caption and size rows return to their declared defaults, while the Apply to Alpha row
    // keeps its value.
    ResetToDefaults(*this, kMeanRows, {kRowCaption, kRowSize});
}

int CGraphMean::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const int w = input->GetWidth(), h = input->GetHeight();
    // Truncated toward zero: size 3 at scale 0.5 gives 1.5, so the window is 1.
    const int window = static_cast<int>(GetParamValue(kRowSize) * m_Size.m_dScale);
    const UINT32 flags = GetParamValue(kRowAlpha) != 0 ? 15 : 7;
    _is5_ArithmeticMeanFilter(input->GetBits(), w, h, 4, 4 * w, m_bmpOutput.GetBits(), 4 * w, window, flags);
    return 1;
}

void CGraphMean::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Mean", nullptr, dc, sx, sy, selectedId, z);
}
