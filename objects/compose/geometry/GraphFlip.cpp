/*
 * Mirrors the output image in place as the flip row says, then turns it as the rotate row says. A
 * half turn keeps the size. A quarter turn swaps width and height into a new buffer that the
 * output then uses. The flip row's 1 is horizontal and 2 is vertical; the rotate row's values
 * follow the enum below.
 */
#include "objects/compose/geometry/GraphFlip.h"

#include "platform/imagelib/ImageLibOps.h"

#include <climits>
#include <cstdlib>

GF_REGISTER_NODE(NODE_FLIP, CGraphFlip)

namespace
{
enum
{
    // Same order as the rotate row's entries, so the row value compares to these directly.
    kNoRotation,
    kClockwise,
    kCounterClockwise,
    kUpsideDown,
};

// The library's quarter-turn selectors count on rows stored top-down; on the
// bottom-up rows of the image its counter-clockwise turn shows clockwise.
constexpr UINT kTurnClockwise = 2, kTurnHalf = 1, kTurnCounterClockwise = 0;
} // namespace

namespace
{
constexpr NodeFrame kFlipFrame{
    .category = CATEGORY_PROCESSING, .width = 70, .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kFlipRows[] = {
    {u"Flip", TYPE_LABEL, 0, 0, 1},
    {u"No Flip|Horizontal Flip|Vertical Flip", TYPE_ONEOFMANY, 0, 0, 2},
    {u"Simple Rotate", TYPE_LABEL, 0, 0, 1},
    {u"No Rotation|Clockwise >>|Counter Clockwise <<|Upside Down", TYPE_ONEOFMANY, 0, 0, 3},
};
} // namespace

CGraphFlip::CGraphFlip() : CGraphNode(u"Flip and Rotate", u"Flip and Rotate the incoming image", u"flip")
{
    ApplyFrame(*this, kFlipFrame);
    AddRows(*this, kFlipRows);
}

void CGraphFlip::ResetParams()
{
    ResetToDefaults(*this, kFlipRows, {kRowFlip, kRowRotate});
}

int CGraphFlip::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const int w = m_bmpOutput.GetWidth(), h = m_bmpOutput.GetHeight();
    BYTE* bits = m_bmpOutput.GetBits();
    const int flip = static_cast<int>(GetParamValue(kRowFlip));
    if (flip == 1)
        _is5_HorizontalFlipImage(bits, w, h, 4, w * 4, 0);
    else if (flip == 2)
        _is5_VerticalFlipImage(bits, w * 4, h);

    const int rotate = static_cast<int>(GetParamValue(kRowRotate));
    // No rotation, or any value outside 1..3, ends after the mirror step.
    if (rotate < kClockwise || rotate > kUpsideDown)
        return 1;
    const bool quarter = rotate != kUpsideDown;
    // A quarter turn swaps the sides: 640 × 480 becomes 480 × 640.
    const int ow = quarter ? h : w, oh = quarter ? w : h;
    const UINT selector = rotate == kClockwise          ? kTurnClockwise
                          : rotate == kCounterClockwise ? kTurnCounterClockwise
                                                        : kTurnHalf;
    // The size is computed in size_t so that large images do not overflow int; an allocation
    // failure returns 0.
    BYTE* turned = static_cast<BYTE*>(std::malloc(static_cast<size_t>(ow) * oh * 4));
    if (!turned)
        return 0;
    _is5_QuickRotateImage(bits, w, h, w * 4, turned, ow * 4, selector, 4, 0);
    // The output adopts the turned pixels and the swapped dimensions.
    m_bmpOutput.Attach(turned, ow, oh);
    return 1;
}

void CGraphFlip::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Flip/Rot", u"Flip and Rotate", dc, sx, sy, selectedId, z);
}
