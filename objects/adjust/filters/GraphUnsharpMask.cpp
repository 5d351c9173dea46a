/*
 * Sharpens the input with UnsharpMaskBuffer into an output created with the input's shape. Only
 * the radius is scaled by m_Size.m_dScale; Amount and Threshold are passed as set, the threshold
 * truncated to an integer.
 */
#include "objects/adjust/filters/GraphUnsharpMask.h"

#include "imaging/GaussianBlur.h"

GF_REGISTER_NODE(NODE_UNSHARPMASK, CGraphUnsharpMask)

namespace
{
constexpr NodeFrame kUnsharpMaskFrame{.category = CATEGORY_PROCESSING, .tags = u"sharpen"};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kUnsharpMaskRows[] = {
    {u"Amount", TYPE_SLIDER, 1, 0, 2},
    {u"Radius", TYPE_LOGSLIDER, 4.153, 0.1, 250, 19.733},
    {u"Threshold", TYPE_SLIDER, 0, 0, 255},
    {u"Note: Zoom to 1:1 to correctly evaluate the sharpening level", TYPE_TEXT, 0, 0, 255},
};
} // namespace

CGraphUnsharpMask::CGraphUnsharpMask()
    : CGraphNode(u"Unsharp Mask",
                 u"Sharpening based on removing the Gaussian Blur from an image. Very effective tool", u"unsharp")
{
    ApplyFrame(*this, kUnsharpMaskFrame);
    AddRows(*this, kUnsharpMaskRows);
}

int CGraphUnsharpMask::Process(CQuickBitmap* input)
{
    if (!CheckInput(*this, input))
        return 0;
    // The mask reads the input and writes every output byte: no copy first.
    m_bmpOutput.CreateLike(input);
    // When UnsharpMaskBuffer returns false, the node reports through KernelRefused and returns
    // that value instead of 1.
    if (!UnsharpMaskBuffer(input->GetBits(), m_bmpOutput.GetBits(), input->GetWidth(), input->GetHeight(),
                           GetParamValue(kRowRadius) * m_Size.m_dScale, GetParamValue(kRowAmount),
                           static_cast<int>(GetParamValue(kRowThreshold)), 4))
        return KernelRefused(*this);
    return 1;
}
