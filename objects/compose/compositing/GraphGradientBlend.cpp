/*
 * Cross-fades input #1 into input #2 with a per-pixel weight f, taken from the pixel's position
 * along a linear, mirrored (Bi-Linear) or elliptical radial gradient. The Non-Linearity slider
 * bends f and Swap Layers inverts it, and each output colour channel is one x (1 - f) + two x f.
 * For inputs narrower than 800 pixels the weights 1 - f are also kept as a grey plane and resized
 * into a small icon, which Draw centres on the node when zoomed in past 1:1. ProcessTwo writes
 * m_bmpIcon and clears m_bPreviewPending under the icon lock, and Draw reads them under the same
 * lock.
 */
#include "objects/compose/compositing/GraphGradientBlend.h"

#include "imaging/QuickBitmap8.h"
#include "objects/common/BitmapResize.h"
#include "objects/common/PixelLoop.h"
#include "objects/compose/compositing/TwoInputBox.h"
#include "platform/base/Parallel.h"
#include "platform/imagelib/ImageLibOps.h"

#include <algorithm>
#include <cmath>
#include <vector>

GF_REGISTER_NODE(NODE_GRADIENTBLEND, CGraphGradientBlend)

namespace
{
enum
{
    kLinear,
    kBiLinear,
    kRadial,
};

// Inputs narrower than this get a weight mask and a new preview.
constexpr int kPreviewWidthLimit = 800;
// The preview fits a kPreviewSide x kPreviewSide square while keeping the input's aspect ratio.
constexpr int kPreviewSide = 40;

double Clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}
} // namespace

namespace
{
constexpr NodeFrame kGradientBlendFrame{.category = CATEGORY_BUILDINGBLOCK,
                                        .inputs = 2,
                                        .width = 80,
                                        .height = 60,
                                        .box = 0x663399,
                                        .text = 0xFFFFFF,
                                        .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kGradientBlendRows[] = {
    {u"Opacity", TYPE_SLIDER, 0, 0, 100},
    {u"Swap Layers", TYPE_CHECKBOX, 0, 0, 1},
    {u"Gradient", TYPE_LABEL, 0, 0, 1},
    {u"Linear|Bi-Linear|Radial", TYPE_ONEOFMANY, 0, 0, 2},
    {u"Center X", TYPE_SLIDER, 0, -50, 50},
    {u"Center Y", TYPE_SLIDER, 0, -50, 50},
    {u"Angle", TYPE_SLIDER, 0, 0, 360},
    {u"Gradient Length", TYPE_SLIDER, 50, 0, 100},
    {u"Non-Linearity", TYPE_SLIDER, 0, -1, 1},
    {u"You need to zoom to 1:1 to see the correct scale of the gradient.", TYPE_TEXT, 0, 0, 1},
};
} // namespace

CGraphGradientBlend::CGraphGradientBlend()
    : CGraphNode(u"Gradient Blend", u"Blend two images using gradient", u"gradblend")
{
    ApplyFrame(*this, kGradientBlendFrame);
    AddRows(*this, kGradientBlendRows);
}

// The caption and note rows are left out of the reset; they hold text, not settings.
void CGraphGradientBlend::ResetParams()
{
    ResetToDefaults(*this, kGradientBlendRows,
                    {kRowOpacity, kRowSwap, kRowShape, kRowCenterX, kRowCenterY, kRowAngle, kRowLength,
                     kRowNonLinearity});
}

int CGraphGradientBlend::ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2)
{
    if (!BeginProcessTwoSized(*this, m_Size, input1, input2))
        return 0;
    const int w = input1->GetWidth(), h = input1->GetHeight();

    const bool swap = GetParamIsTRUE(kRowSwap) != 0;
    const int shape = static_cast<int>(GetParamValue(kRowShape));
    const double m = GetParamValue(kRowNonLinearity);
    double g = GetParamValue(kRowLength) * 0.01;
    // A zero length would make a zero and divide every linear position by it, so the linear shape
    // keeps a small minimum; the other shapes handle zero below.
    if (g < 0.001 && shape == kLinear)
        g = 0.001;
    // Degrees become radians (0.00555... is 1/180); the radial shape ignores the angle, so its
    // axis stays horizontal and a equals w x g.
    const double theta = shape == kRadial ? 0.0 : GetParamValue(kRowAngle) * 3.14159265358 * 0.005555555555555556;
    // Center X from -50 to 50 maps to 0..w. Center Y is flipped because rows grow downward, so +50
    // puts cy at row 0; Center Y 20 on an h of 500 gives cy = (1 - 0.7) x 500 = 150.
    const double cx = w * (GetParamValue(kRowCenterX) * 0.01 + 0.5);
    const double cy = (1 - (GetParamValue(kRowCenterY) * 0.01 + 0.5)) * h;
    // The gradient vector spans g of the width and height, and dy is negated so that positive
    // angles point up. a is its length in pixels and (ux, uy) its unit direction.
    const double dx = w * std::cos(theta) * g, dy = -h * std::sin(theta) * g;
    const double a = std::sqrt(dx * dx + dy * dy);
    const double ux = a != 0 ? dx / a : 0, uy = a != 0 ? dy / a : 0;

    // Example: a 1600 x 800 input first gives iw 80, which is too wide, so iw becomes 40 and ih 40
    // / 2 = 20.
    int iw = static_cast<int>(static_cast<double>(w) / h * kPreviewSide), ih = kPreviewSide;
    if (iw > kPreviewSide)
    {
        iw = kPreviewSide;
        ih = static_cast<int>(kPreviewSide / (static_cast<double>(w) / h));
    }

    // With a zero length, every pixel of these shapes would reach f = 1 (or 0 when swapped). The
    // output is therefore a plain copy of the input that weight selects, and the icon is flat
    // black (white when swapped), matching the 1 - f the mask would hold.
    if (a == 0 && (shape == kBiLinear || shape == kRadial))
    {
        m_bmpOutput.CopyFrom(swap ? input1 : input2);
        auto lock = LockIcon();
        m_bmpIcon.Create(iw, ih);
        const BYTE grey = swap ? 255 : 0;
        BYTE* p = m_bmpIcon.GetBits();
        for (int i = 0; i < iw * ih; ++i, p += 4)
            p[0] = p[1] = p[2] = grey, p[3] = 255;
        m_bPreviewPending = 0;
        return 1;
    }

    std::vector<BYTE> mask;
    // Inputs this wide or wider skip the weight plane and the preview, so the icon keeps whatever
    // was built before.
    if (w < kPreviewWidthLimit)
        mask.resize(static_cast<size_t>(w) * h);
    const double aspect = static_cast<double>(h) / w;
    const BYTE* one = input1->GetBits();
    const BYTE* two = input2->GetBits();
    BYTE* out = m_bmpOutput.GetBits();
    // Rows are split into ranges, and each range writes only its own rows of out and mask.
    gf::ParallelFor(h, gf::ThreadsFor(static_cast<double>(w) * h, 1 << 16),
                    [&](long long first, long long end)
                    {
                        for (int y = static_cast<int>(first); y < end; ++y)
                            for (int x = 0; x < w; ++x)
                            {
                                double f;
                                if (shape == kLinear)
                                    f = Clamp01(((x - cx) * ux + (y - cy) * uy) / a);
                                else if (shape == kBiLinear)
                                    f = std::min(1.0, std::fabs(((y - cy) * uy + (x - cx) * ux) / a));
                                else
                                {
                                    // Radial divides by w x g across and h x g down, so f = 1 on
                                    // an ellipse with the image's proportions; the offsets are
                                    // truncated to whole pixels first.
                                    const double rx = static_cast<int>(x - cx) / a;
                                    const double ry = static_cast<int>(y - cy) / (aspect * a);
                                    f = Clamp01(std::sqrt(rx * rx + ry * ry));
                                }
                                // Both curves keep f = 0 and f = 1 in place; m > 0 pushes toward f
                                // squared, m < 0 toward 1 - (1 - f) squared. With m = 1 the
                                // quadratic dips below 0, e.g. f = 0.25 gives -0.125, which the
                                // clamp below turns into 0.
                                if (m > 0)
                                    f = 2 * m * f * f + (1 - 2 * m) * f;
                                else if (m < 0)
                                    f = -2 * m * (1 - (1 - f) * (1 - f)) + (1 + 2 * m) * f;
                                f = Clamp01(f);
                                if (swap)
                                    f = 1 - f;
                                const double w1 = 1 - f;
                                const size_t i = static_cast<size_t>(y) * w + x;
                                for (int c = 0; c < 3; ++c)
                                    out[i * 4 + c] = tone::TruncToByte(one[i * 4 + c] * w1 + two[i * 4 + c] * f);
                                if (!mask.empty())
                                    mask[i] = static_cast<BYTE>(static_cast<int>(w1 * 255));
                            }
                    });
    if (mask.empty())
        return 1;
    CQuickBitmap8 preview;
    preview.Create(iw, ih);
    if (!preview.IsValid())
        return 1;
    // The weight plane is shrunk bicubically into the preview before the icon lock is taken.
    _is5_ResizeImage(mask.data(), w, h, w, preview.GetData(), iw, ih, iw, 1, kResizeModeBicubic, 0);
    auto lock = LockIcon();
    m_bmpIcon.SetFromGray8(preview.GetData(), iw, ih);
    m_bPreviewPending = 0;
    return 1;
}

void CGraphGradientBlend::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawTwoInputFace(*this, dc, sx, sy, selectedId, z, u"A", u"B");
    const bool swap = GetParamIsTRUE(kRowSwap) != 0;
    DrawTag(dc, u"Gradient", sx, sy - m_nHeight, swap ? 0xFFFFFF : 0x202020, swap ? 0x202020 : 0xFFFFFF, z);
    auto lock = LockIcon();
    // The preview is drawn only above 1:1 zoom, and only once ProcessTwo has built it.
    if (z <= 1 || !m_bmpIcon.IsValid() || m_bPreviewPending)
        return;
    const CRect box = GetScreenRect(sx, sy, z);
    const int iw = m_bmpIcon.GetWidth(), ih = m_bmpIcon.GetHeight();
    // The icon is centred in the node's box, shifted 4 x z to the right, and scaled by z.
    const int left = static_cast<int>((box.right - box.left) / 2 + 4 * z + box.left - (iw / 2) * z);
    const int top = static_cast<int>((box.bottom - box.top) / 2 - (ih / 2) * z + box.top);
    const int right = static_cast<int>(iw * z + left), bottom = static_cast<int>(ih * z + top);
    m_bmpIcon.Draw(dc, left, top, right - left, bottom - top);
}
