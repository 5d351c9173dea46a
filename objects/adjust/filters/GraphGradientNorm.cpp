/*
 * Registers the normalized-gradient node. Process scales the blur row by the preview scale to get
 * the smoothing sigma. It turns the clip position and width into a byte window, stores that window
 * in m_nLevelLow and m_nLevelHigh, and passes it as percentages of 255 to the image core's
 * gradient-norm pass, which runs in place on the output copy.
 */
#include "objects/adjust/filters/GraphGradientNorm.h"

#include "imaging/AnisotropicSmoothing.h"

#include <algorithm>

GF_REGISTER_NODE(NODE_GRADIENTNORM, CGraphGradientNorm)

namespace
{
constexpr NodeFrame kGradientNormFrame{.category = CATEGORY_PROCESSING,
                                       .width = 80,
                                       .flags = NodeFlag::UpdateImmediately | NodeFlag::HistogramOfInput};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kGradientNormRows[] = {
    {u"Gaussian Blur", TYPE_SLIDER, 4.5, 0, 20},
    {u"Hard Clip Position", TYPE_SLIDER, 73, 0, 255},
    {u"Hard Clip Width", TYPE_SLIDER, 80, 0, 255},
};
} // namespace

CGraphGradientNorm::CGraphGradientNorm()
    : CGraphNode(
          u"Normalized Gradient",
          u"Gradient Normalization is normally used for feature extraction and object recognition but its "
          u"edge detecting properties can be greatly utilized in image processing.",
          u"gradnorm")
{
    ApplyFrame(*this, kGradientNormFrame);
    AddRows(*this, kGradientNormRows);
}

void CGraphGradientNorm::ResetParams()
{
    // Not the declared default:
    ResetRows(*this, {{kRowBlur, 0.5}});
}

void CGraphGradientNorm::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Norm Grad", u"Normalized Gradient", dc, sx, sy, selectedId, z);
}

int CGraphGradientNorm::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    // Scaled by the preview scale, so a half-size preview smooths with half the sigma of the full
    // image.
    const float sigma = static_cast<float>(GetParamValue(kRowBlur) * m_Size.m_dScale);
    const int low = static_cast<int>(GetParamValue(kRowClipPosition));
    // The window's top is capped at 255. Position 200 with width 80 would give 280, which is
    // clipped to 255.
    const int high = std::min(255, low + static_cast<int>(GetParamValue(kRowClipWidth)));
    m_nLevelLow = low;
    m_nLevelHigh = high;
    const float lowPercent = static_cast<float>(low / 255.0 * 100);
    // Since high is at most 255, this stays at most 100. Example: low 73 and high 153 give about
    // 28.6 and exactly 60.
    const float highPercent = static_cast<float>(std::min(100.0, high / 255.0 * 100));
    CAnisotropicSmoothing().GradientNormBGRA(m_bmpOutput.GetBits(), m_bmpOutput.GetWidth(),
                                             m_bmpOutput.GetHeight(), 0.5f, sigma, lowPercent, highPercent);
    return 1;
}
