#include "objects/adjust/filters/GraphGaussianBlur.h"

#include "imaging/GaussianBlur.h"

GF_REGISTER_NODE(NODE_GAUSSIANBLUR, CGraphGaussianBlur)

namespace
{
constexpr NodeFrame kGaussianBlurFrame{.category = CATEGORY_PROCESSING, .width = 70, .box = 0x48383A};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kGaussianBlurRows[] = {
    {u"Blur Radius", TYPE_LOGSLIDER, 2.5, 0.1, 250},
    {u"Preserve Transparency", TYPE_CHECKBOX, 1, 0, 1},
};
} // namespace

CGraphGaussianBlur::CGraphGaussianBlur()
    : CGraphNode(u"Gaussian Blur", u"Blurs image using Gaussian Kernels.", u"gaussian")
{
    ApplyFrame(*this, kGaussianBlurFrame);
    AddRows(*this, kGaussianBlurRows);
}

int CGraphGaussianBlur::Process(CQuickBitmap* input)
{
    if (!CheckInput(*this, input))
        return 0;
    // The blur reads the input and writes every output byte: no copy first.
    m_bmpOutput.CreateLike(input);
    const double r = GetParamValue(kRowRadius) * m_Size.m_dScale;
    if (!GaussianBlurBuffer(input->GetBits(), m_bmpOutput.GetBits(), input->GetWidth(), input->GetHeight(),
                            5 * r, 5 * r, 4, GetParamIsTRUE(kRowPreserveAlpha)))
        return KernelRefused(*this);
    return 1;
}

void CGraphGaussianBlur::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Blur", u"Gaussian Blur", dc, sx, sy, selectedId, z);
}
