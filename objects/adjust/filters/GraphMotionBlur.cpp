#include "objects/adjust/filters/GraphMotionBlur.h"

#include "platform/imagelib/ImageLibFilters.h"

#include <cmath>

GF_REGISTER_NODE(NODE_MOTIONBLUR, CGraphMotionBlur)

namespace
{
constexpr UINT32 kColours = 7;
} // namespace

namespace
{
constexpr NodeFrame kMotionBlurFrame{
    .category = CATEGORY_PROCESSING, .width = 80, .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kMotionBlurRows[] = {
    {u"Gaussian Blur|Linear Blur", TYPE_ONEOFMANY, 0, 0, 1},
    {u"Angle", TYPE_SLIDER, 0, 0, 360},
    {u"Blur radius", TYPE_SLIDER, 30, 0, 100},
};
} // namespace

CGraphMotionBlur::CGraphMotionBlur()
    : CGraphNode(u"Motion Blur", u"Apply Motion Blur to image", u"motionblur")
{
    ApplyFrame(*this, kMotionBlurFrame);
    AddRows(*this, kMotionBlurRows);
}

void CGraphMotionBlur::ResetParams()
{
    ResetToDefaults(*this, kMotionBlurRows, {kRowWeighting, kRowAngle});
    // Not the declared default:
    ResetRows(*this, {{kRowRadius, 7.5}});
}

int CGraphMotionBlur::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const double r = GetParamValue(kRowRadius) * m_Size.m_dScale;
    if (r < 0.2)
        return 1;
    const int w = input->GetWidth(), h = input->GetHeight();
    const UINT32 flags = GetParamValue(kRowWeighting) == 0 ? kColours : kColours | IS_MOTIONBLUR_LINEAR;
    _is5_MotionBlur(input->GetBits(), w, h, 4, 4 * w, m_bmpOutput.GetBits(), 4 * w,
                    GetParamValue(kRowAngle) * M_PI / 180, r, flags);
    // Alpha is not among the blurred channels: it stays the input's, from the copy.
    return 1;
}
