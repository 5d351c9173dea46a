/*
 * Scales its input by width, by height, to fit inside a W x H box, to cover and crop into it, or
 * to exactly W x H. When a full size is known and the view is not whole, each target is scaled by
 * the input's share of the full image, so a preview keeps the same relative size. The whole view
 * uses W and H directly. Fit and crop take the full image's aspect, then centre the result in a W
 * x H bitmap of the colour row, except a transparent fit, which returns the fitted image alone.
 */
#include "objects/compose/geometry/GraphRescale.h"

#include "objects/common/BitmapResize.h"
#include "objects/compose/geometry/ResizeFilters.h"

#include <algorithm>
#include <climits>
#include <cmath>

GF_REGISTER_NODE(NODE_RESCALE, CGraphRescale)

namespace
{
enum
{
    kConstantWidth,
    kConstantHeight,
    kFitInside,
    kCropInto,
    kExact,
};

// Truncation toward zero that stays defined for values out of int's range.
int Trunc(double v)
{
    // NaN and values at or below INT_MIN give INT_MIN, and those at or above INT_MAX give INT_MAX.
    // Other values truncate, so -2.7 gives -2.
    if (!(v > INT_MIN))
        return v > 0 ? INT_MAX : INT_MIN;
    if (v >= INT_MAX)
        return INT_MAX;
    return static_cast<int>(v);
}
} // namespace

namespace
{
constexpr NodeFrame kRescaleFrame{
    .category = CATEGORY_PROCESSING, .tags = u"resize", .width = 50, .box = 0x663300};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kRescaleRows[] = {
    {u"Constant Width|Constant Height|Fit Inside W and H|Crop into W and H|Scale to Exact W and H",
     TYPE_ONEOFMANY, 2, 0, 4},
    {kScaleFilterList, TYPE_COMBO, 0, 0, 17},
    {u"Width", TYPE_INTEGER, 1250, 0, 8000},
    {u"Height", TYPE_INTEGER, 800, 0, 8000},
    {u"Set Current W and H", TYPE_PUSHBUTTON, 1, 0, 1},
    {u"Transparent BG (Fit Inside)", TYPE_CHECKBOX, 1, 0, 1, -7},
    {u"BG color", TYPE_COLOR, 255, 0, 16777215, 9868167},
};
} // namespace

CGraphRescale::CGraphRescale()
    : CGraphNode(u"Scale",
                 u"Scale Full Image to fit W and H. During the preview the image will be shown with relative "
                 u"dimensions to the (preview/full size) ratio.",
                 u"scale")
{
    ApplyFrame(*this, kRescaleFrame);
    AddRows(*this, kRescaleRows);
}

void CGraphRescale::ResetParams()
{
    ResetToDefaults(*this, kRescaleRows, {kRowWidth, kRowHeight});
    // Not the declared defaults:
    ResetRows(*this, {{kRowMode, kCropInto}, {kRowColor, 0}});
}

int CGraphRescale::Process(CQuickBitmap* input)
{
    // The output is the input resampled; no copy of the input is made first.
    if (!CheckInput(*this, input))
        return 0;
    const int inW = input->GetWidth(), inH = input->GetHeight();
    const int W = static_cast<int>(GetParamValue(kRowWidth)), H = static_cast<int>(GetParamValue(kRowHeight));
    const int FW = m_Size.m_nFullWidth, FH = m_Size.m_nFullHeight;
    const int mode = ResizeModeOfFilter(static_cast<int>(GetParamValue(kRowFilter)));
    const bool whole = m_Size.IsWholeView();
    // Before any size broadcast the input stands for the full image. The aspect ratio is
    // kept as its two sides: W x AH / AW is exact where W / (AW / AH) is not (400 x 300
    // fitted into 100 x 100 gives 75 rows, not 74).
    const bool full = FW > 0 && FH > 0;
    const double AW = full ? FW : inW, AH = full ? FH : inH;
    const double r = static_cast<double>(inW) / inH;
    // w and h start at the input's size, so a mode whose branches both skip (no full size known,
    // view not whole) resamples to the input's own size.
    int w = inW, h = inH;

    switch (static_cast<int>(GetParamValue(kRowMode)))
    {
    case kConstantWidth:
        // With a full width known, the input is scaled by W / FW. A 500-pixel-wide preview of a
        // 2000-wide image with W 1000 comes out 250 wide, and the height is scaled alike.
        if (FW > 0)
        {
            const double s = static_cast<double>(W) / FW;
            w = Trunc(inW * s);
            h = Trunc(inH * s);
        }
        // The whole view overrides that with exactly W, and the height follows the input's aspect.
        if (whole)
        {
            w = W;
            h = Trunc(W / r);
        }
        break;
    case kConstantHeight:
        if (FH > 0)
        {
            const double s = static_cast<double>(H) / FH;
            w = Trunc(inW * s);
            h = Trunc(inH * s);
        }
        if (whole)
        {
            w = Trunc(H * r);
            h = H;
        }
        break;
    case kFitInside:
    case kCropInto:
    {
        const bool crop = static_cast<int>(GetParamValue(kRowMode)) == kCropInto;
        // Fit switches to height H when the width-based height would exceed it, and crop switches
        // when it would fall short. For example, 400 x 300 into 100 x 100 fits as 100 x 75 and
        // crops as 133 x 100.
        int fw = W, fh = Trunc(W * AH / AW);
        if (crop ? fh < H : fh > H)
        {
            fh = H;
            fw = Trunc(H * AW / AH);
        }
        int cw = W, ch = H;
        // In a preview, the fitted and canvas sizes become preview pixels through the
        // input-to-full ratio on each axis.
        if (!whole && FW > 0 && FH > 0)
        {
            fw = Trunc(inW * (fw * (1.0 / FW)));
            fh = Trunc(inH * (fh * (1.0 / FH)));
            cw = Trunc(inW * (W * (1.0 / FW)));
            ch = Trunc(inH * (H * (1.0 / FH)));
        }
        // Each size is held at 1 or more, so no side reaches 0.
        fw = std::max(1, fw);
        fh = std::max(1, fh);
        cw = std::max(1, cw);
        ch = std::max(1, ch);
        // A transparent fit leaves out the canvas, so the output is only fw x fh.
        if (!crop && GetParamIsTRUE(kRowTransparent))
            return CopyBitmapResizedWithFilter(&m_bmpOutput, input, fw, fh, mode);
        CQuickBitmap fitted;
        if (!CopyBitmapResizedWithFilter(&fitted, input, fw, fh, mode))
            return 0;
        // The fitted image is placed centred in a cw x ch bitmap, together with the colour row's
        // value.
        m_bmpOutput.SetFromBGRACentered(cw, ch, fitted.GetBits(), fw, fh,
                                        static_cast<COLORREF>(GetParamValue(kRowColor)), FALSE);
        m_bmpOutput.CopyColorTags(input);
        return 1;
    }
    case kExact:
        if (FW > 0 && FH > 0)
        {
            w = Trunc(static_cast<double>(W) / FW * inW);
            h = Trunc(static_cast<double>(H) / FH * inH);
        }
        if (whole)
        {
            w = W;
            h = H;
        }
        break;
    // A mode value outside the five leaves the input unchanged.
    default:
        m_bmpOutput.CopyFrom(input);
        return 1;
    }
    return CopyBitmapResizedWithFilter(&m_bmpOutput, input, std::max(1, w), std::max(1, h), mode);
}

int CGraphRescale::OnButton(int param, int)
{
    // Copies the broadcast full size into W and H.
    if (param == kRowSetCurrent)
    {
        SetParamValue(kRowWidth, m_Size.m_nFullWidth);
        SetParamValue(kRowHeight, m_Size.m_nFullHeight);
    }
    return 1;
}
