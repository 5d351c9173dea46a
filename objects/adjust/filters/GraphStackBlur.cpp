/*
 * Blurs the input's BGRA pixels into the output with CGaussianRecBlur's stack blur. It uses one
 * radius for both axes or, with Separate Axis on, one radius per axis, each scaled by
 * m_Size.m_dScale. With Preserve Transparency off, the input's alpha is blurred as its own 8-bit
 * plane and then written over the output's alpha.
 */
#include "objects/adjust/filters/GraphStackBlur.h"

#include "imaging/GaussianRecBlur.h"
#include "imaging/QuickBitmap8.h"

GF_REGISTER_NODE(NODE_STACKBLUR, CGraphStackBlur)

namespace
{
constexpr NodeFrame kStackBlurFrame{
    .category = CATEGORY_PROCESSING, .width = 70, .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kStackBlurRows[] = {
    {u"Separate Axis", TYPE_CHECKBOX, 0, 0, 1, 3},
    {u"Blur in X", TYPE_LOGSLIDER, 100, 0, 255},
    {u"Blur in Y", TYPE_LOGSLIDER, 100, 0, 255},
    {u"Preserve Transparency", TYPE_CHECKBOX, 1, 0, 1},
};
} // namespace

CGraphStackBlur::CGraphStackBlur()
    : CGraphNode(u"Stack Blur", u"Stack Blur is a simple but fast blur method with separable axis", u"stackblur")
{
    ApplyFrame(*this, kStackBlurFrame);
    AddRows(*this, kStackBlurRows);
}

void CGraphStackBlur::ResetParams()
{
    // Separate Axis and Preserve Transparency return to their declared values; both blur rows are
    // then set to 0 instead of 100, so a reset node blurs nothing.
    ResetToDefaults(*this, kStackBlurRows, {kRowSeparate, kRowPreserveAlpha});
    // Not the declared defaults:
    ResetRows(*this, {{kRowBlurX, 0}, {kRowBlurY, 0}});
}

int CGraphStackBlur::Process(CQuickBitmap* input)
{
    if (!BeginProcessUncopied(*this, input))
        return 0;
    const int w = m_bmpOutput.GetWidth(), h = m_bmpOutput.GetHeight();
    const double z = m_Size.m_dScale;
    // The row value is truncated before scaling and the product is truncated again: 100.7 at scale
    // 0.5 gives 100 * 0.5 = 50.
    const auto radius = [&](int row) { return static_cast<int>(static_cast<int>(GetParamValue(row)) * z); };
    const int rx = radius(kRowBlurX);
    // With Separate Axis off, the Blur in Y row is ignored and Y takes X's radius.
    const int ry = GetParamIsTRUE(kRowSeparate) ? radius(kRowBlurY) : rx;
    // Negative radii (a negative scale) blur nothing, like 0.
    const unsigned ux = rx > 0 ? unsigned(rx) : 0u, uy = ry > 0 ? unsigned(ry) : 0u;
    CGaussianRecBlur blur;
    blur.StackBlurBGRA(input->GetBits(), m_bmpOutput.GetBits(), unsigned(w), unsigned(h), ux, uy);
    if (!GetParamIsTRUE(kRowPreserveAlpha))
    {
        CQuickBitmap8 alpha;
        alpha.SetFromAlpha(input->GetBits(), w, h);
        blur.StackBlurPlane(alpha.GetData(), unsigned(w), unsigned(h), ux, uy);
        alpha.PutIntoAlpha(m_bmpOutput.GetBits(), w, h);
    }
    return 1;
}
