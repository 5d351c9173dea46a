/*
 * Passes its input through unchanged unless the tested side, the larger or the smaller, exceeds
 * the limit row; in that case it resamples the input so that side becomes the limit with the
 * aspect kept. Process records each input's size, which the button uses to set the limit to the
 * current tested side.
 */
#include "objects/compose/geometry/GraphScaleIf.h"

#include "objects/common/BitmapResize.h"
#include "objects/compose/geometry/ResizeFilters.h"

#include <algorithm>

GF_REGISTER_NODE(NODE_SCALEIF, CGraphScaleIf)

namespace
{
enum
{
    kLargerSize,
    kSmallerSize,
};
} // namespace

namespace
{
constexpr NodeFrame kScaleIfFrame{
    .category = CATEGORY_PROCESSING, .tags = u"resize", .width = 60, .box = 0x7A421F};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kScaleIfRows[] = {
    {u"Scale Image If", TYPE_LABEL, 0, 0, 1},
    {u"Larger Size|Smaller Size", TYPE_ONEOFMANY, 0, 0, 1},
    {u"Is Bigger than", TYPE_INTEGER, 1080, 0, 4000},
    {kScaleFilterList, TYPE_COMBO, 0, 0, 17},
    {u"Set Current Preview Size", TYPE_PUSHBUTTON, 0, 0, 1},
    {u"Correlate Effects in Preview", TYPE_CHECKBOX, 1, 0, 1},
};
} // namespace

CGraphScaleIf::CGraphScaleIf()
    : CGraphNode(u"Scale If", u"Scale image if it is bigger than predefined value", u"Scaleif")
{
    ApplyFrame(*this, kScaleIfFrame);
    AddRows(*this, kScaleIfRows);
}

void CGraphScaleIf::ResetParams()
{
    // Not the declared defaults:
    ResetRows(*this, {{kRowSide, kLargerSize}, {kRowLimit, 500}});
}

int CGraphScaleIf::Process(CQuickBitmap* input)
{
    if (!CheckInput(*this, input))
        return 0;
    const int w = input->GetWidth(), h = input->GetHeight();
    m_nLastWidth = w;
    m_nLastHeight = h;
    const bool smaller = static_cast<int>(GetParamValue(kRowSide)) == kSmallerSize;
    const int side = smaller ? std::min(w, h) : std::max(w, h);
    const int S = static_cast<int>(GetParamValue(kRowLimit));
    // A side equal to the limit passes unscaled, so after the button the current input is left as
    // it is.
    if (side <= S)
    {
        m_bmpOutput.CopyFrom(input);
        return 1;
    }
    const double r = static_cast<double>(w) / h;
    // The tested side becomes S, the other keeps the aspect.
    const bool widthIsS = smaller ? w < h : w > h;
    // The other side is truncated: 1920 x 1080 with the larger side limited to 1080 becomes 1080 x
    // 607. A square image gets S on both sides.
    const int nw = widthIsS ? S : static_cast<int>(S * r);
    const int nh = widthIsS ? static_cast<int>(S / r) : S;
    // A size that comes out 0 keeps the input's size.
    if (nw <= 0 || nh <= 0)
    {
        // A limit of 0 is one case that lands here.
        m_bmpOutput.CopyFrom(input);
        return 1;
    }
    return CopyBitmapResizedWithFilter(&m_bmpOutput, input, nw, nh,
                                       ResizeModeOfFilter(static_cast<int>(GetParamValue(kRowFilter))));
}

int CGraphScaleIf::OnButton(int param, int)
{
    if (param == kRowSetCurrent)
    {
        const bool smaller = static_cast<int>(GetParamValue(kRowSide)) == kSmallerSize;
        SetParamValue(kRowLimit, smaller ? std::min(m_nLastWidth, m_nLastHeight)
                                         : std::max(m_nLastWidth, m_nLastHeight));
    }
    return 1;
}
