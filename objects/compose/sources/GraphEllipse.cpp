/*
 * Builds a square kernel whose grey level is an elliptical bell: a Taylor polynomial of exp
 * applied to a rotated quadratic form. The kernel is stretched to the input's size as the output,
 * and a 100 x 100 copy becomes the icon. Process redoes this only when the size or one of the five
 * parameters differs from the last values it stored. The box face is drawn by CGraphHexagon's
 * kernel-face routine.
 */
#include "objects/compose/sources/GraphEllipse.h"

#include "objects/common/BitmapResize.h"
#include "objects/common/PixelLoop.h"
#include "objects/compose/sources/GraphHexagon.h"

#include <algorithm>
#include <cmath>

GF_REGISTER_NODE(NODE_ELLIPSE, CGraphEllipse)

using namespace fftkernel;

namespace
{
constexpr NodeFrame kEllipseFrame{.category = CATEGORY_BUILDINGBLOCK,
                                  .inputs = 0,
                                  .width = 50,
                                  .flags = NodeFlag::UpdateImmediately | NodeFlag::KeepOutput};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kEllipseRows[] = {
    {u"Angle", TYPE_SLIDER, 45, 0, 180},    {u"Length", TYPE_SLIDER, 70, 0, 100},
    {u"Width", TYPE_SLIDER, 2, 0, 100},     {u"Exponential", TYPE_CHECKBOX, 1, 0, 1},
    {u"Opacity", TYPE_SLIDER, 100, 0, 100},
};
} // namespace

CGraphEllipse::CGraphEllipse()
    : CGraphNode(u"FFT Kernel (Ellipse)",
                 u"Elliptical Kernel for FFT Convolution. When combined with the FFT it will blur image in the "
                 u"direction of the kernel",
                 u"impulse")
{
    ApplyFrame(*this, kEllipseFrame);
    AddRows(*this, kEllipseRows);
}

// Only Angle, Length and Width are reset, to 0; Exponential and Opacity keep their current values.
void CGraphEllipse::ResetParams()
{
    // Not the declared defaults:
    ResetRows(*this, {{kRowAngle, 0}, {kRowLength, 0}, {kRowWidth, 0}});
}

void CGraphEllipse::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    CGraphHexagon::DrawKernelFace(*this, dc, sx, sy, selectedId, z);
}

double CGraphEllipse::ExpApprox(double v, int e)
{
    // Far from the centre these polynomials turn negative, which Process clamps to 0. With the
    // cubic, v = -2 gives 1 - 2 + 2 - 1.33 = -0.33.
    if (e == 0)
        return (((v + 3) * v + 6) * v + 6) * 0.1666666567325592;
    return (((((((((v + 9) * v + 72) * v + 504) * v + 3024) * v + 15120) * v + 60480) * v + 181440) * v +
             362880) *
                v +
            362880) *
           2.75573192e-6;
}

int CGraphEllipse::Process(CQuickBitmap* input)
{
    if (!CheckInput(*this, input))
        return 0;
    const int W = input->GetWidth(), H = input->GetHeight();
    const double a = GetParamValue(kRowAngle), l = GetParamValue(kRowLength) * 0.01,
                 wd = GetParamValue(kRowWidth) * 0.01, op = GetParamValue(kRowOpacity) * 0.01;
    const int e = static_cast<int>(GetParamValue(kRowExponential) + 0.5);
    // The scaled values are compared with those stored below, so a same-sized request with
    // unchanged rows returns with the kept output untouched.
    const bool same = m_bmpOutput.IsValid() && m_bmpOutput.GetWidth() == W && m_bmpOutput.GetHeight() == H &&
                      a == m_dLastAngle && l == m_dLastLength && wd == m_dLastWidth && op == m_dLastOpacity &&
                      e == m_nLastExponential;
    if (same)
        return 1;
    m_dLastAngle = a;
    m_dLastLength = l;
    m_dLastWidth = wd;
    m_dLastOpacity = op;
    m_nLastExponential = e;

    const int M = std::max(W, H);
    CQuickBitmap kernel;
    MakeBlack(kernel, M, M);
    // Degrees to radians; the constant is 1/180.
    const double theta = a * kPi * 0.005555555555555556;
    const double c = std::cos(theta), s = std::sin(theta);
    // The constant is 1/pi, and the floor of 1/3 pixel keeps A and B finite when Length or Width
    // is 0. For example, M = 512 and Length 70 give sigmaL = 512 * 0.7 / pi ≈ 114.1.
    const double sigmaL = std::max(M * l * 0.3183098861837907, 1.0 / 3);
    const double sigmaW = std::max(M * wd * 0.3183098861837907, 1.0 / 3);
    const double A = 1 / (2 * sigmaL * sigmaL), B = 1 / (2 * sigmaW * sigmaW);
    // p, q and n expand A*(x c + y s)^2 + B*(y c - x s)^2. The long axis therefore lies at theta
    // in column-row coordinates, and v = 0 at the centre gives full Opacity there.
    const double p = A * c * c + B * s * s, q = A * s * s + B * c * c, n = (A - B) * c * s;
    BYTE* bits = kernel.GetBits();
    const int cx = M / 2, cy = static_cast<int>(M * 0.5);
    ForRows(M, M,
            [&](int row)
            {
                const double y = row - cy;
                BYTE* px = bits + static_cast<size_t>(row) * M * 4;
                for (int col = 0; col < M; ++col, px += 4)
                {
                    const double x = col - cx;
                    const double v = -(x * x * p + 2 * n * x * y + y * y * q);
                    const double f = ExpApprox(v, e);
                    const double value = std::max(f * op, 0.0) * 255;
                    px[0] = px[1] = px[2] = tone::TruncToByte(value);
                }
            });
    CQuickBitmap icon;
    CopyBitmapResized(&icon, &kernel, 100, 100);
    SetIconPicture(&icon);
    // The M x M square is stretched to W x H, so with W != H the ellipse is stretched too. On
    // failure m_bmpOutput is left as it was.
    if (!ResizeBitmapInPlace(this, &kernel, W, H))
        return 0;
    m_bmpOutput.CopyFrom(&kernel);
    return 1;
}
