/*
 * Registers the recursive-blur node. Process blurs all four interleaved channels of the prepared
 * output with a recursive Gaussian, using the Radius row directly as sigma. When Preserve
 * Transparency is off, it then replaces the output's alpha with a separately blurred copy of the
 * input's alpha.
 */
#include "objects/adjust/filters/GraphGausianRecBlur.h"

#include "imaging/GaussianRecBlur.h"
#include "imaging/QuickBitmap8.h"

GF_REGISTER_NODE(NODE_GAUSIANRECBLUR, CGraphGausianRecBlur)

namespace
{
constexpr double kDefaultRadius = 3.223;
} // namespace

namespace
{
constexpr NodeFrame kGausianRecBlurFrame{.category = CATEGORY_PROCESSING};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kGausianRecBlurRows[] = {
    {u"Radius", TYPE_LOGSLIDER, kDefaultRadius, 0.5, 500, 43.57},
    {u"Preserve Transparency", TYPE_CHECKBOX, 1, 0, 1},
};
} // namespace

CGraphGausianRecBlur::CGraphGausianRecBlur()
    : CGraphNode(u"Recursive Blur",
                 u"This is a fast recursive algorithm allowing for extreme blur values. Not as precise as Gaussian "
                 u"Blur.",
                 u"gaussian2")
{
    ApplyFrame(*this, kGausianRecBlurFrame);
    AddRows(*this, kGausianRecBlurRows);
}

void CGraphGausianRecBlur::ResetParams()
{
    // Only the radius row goes back to its declared default here. The transparency row is set to 0
    // in the next step.
    ResetToDefaults(*this, kGausianRecBlurRows, {kRowRadius});
    // Not the declared default:
    ResetRows(*this, {{kRowPreserveAlpha, 0}});
}

int CGraphGausianRecBlur::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const int w = m_bmpOutput.GetWidth(), h = m_bmpOutput.GetHeight();
    const double sigma = GetParamValue(kRowRadius);
    CGaussianRecBlur blur;
    blur.BlurInterleaved(m_bmpOutput.GetBits(), w, h, sigma, 4);
    if (!GetParamIsTRUE(kRowPreserveAlpha))
    {
        CQuickBitmap8 alpha;
        // Alpha is taken from the input, not the output, so the plane is blurred from the original
        // values and not from what the four-channel pass left.
        alpha.SetFromAlpha(input->GetBits(), w, h);
        blur.BlurPlane(alpha.GetData(), w, h, sigma);
        alpha.PutIntoAlpha(m_bmpOutput.GetBits(), w, h);
    }
    return 1;
}
