/*
 * Rewrites only the alpha channel with a ramp that is linear, bi-linear (mirrored about a line
 * through the centre) or elliptical. Process turns the rows into a centre and a gradient vector.
 * It gives each pixel a position j in [0, 1], bends j by the non-linearity, and stores 1 - j as
 * alpha, or j with Negative. A zero-length vector takes a flat path instead.
 */
#include "objects/compose/sources/GraphGradient2.h"

#include "objects/compose/sources/ZoomedIcon.h"
#include "platform/base/Parallel.h"

#include <algorithm>
#include <cmath>

GF_REGISTER_NODE(NODE_GRADIENT2, CGraphGradient2)

namespace
{
enum
{
    kLinear,
    kBiLinear,
    kRadial,
};
} // namespace

namespace
{
constexpr NodeFrame kGradient2Frame{.category = CATEGORY_BUILDINGBLOCK,
                                    .width = 90,
                                    .height = 70,
                                    .box = 0x000000,
                                    .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kGradient2Rows[] = {
    {u"Linear|Bi-Linear|Radial", TYPE_ONEOFMANY, 1, 0, 2},
    {u"Center X", TYPE_SLIDER, 0, -50, 50},
    {u"Center Y", TYPE_SLIDER, 0, -50, 50},
    {u"Angle", TYPE_SLIDER, 0, 0, 360},
    {u"Gradient Length", TYPE_SLIDER, 50, 0, 100},
    {u"Non-Linearity", TYPE_SLIDER, 0, -1, 1},
    {u"Negative", TYPE_CHECKBOX, 0, 0, 1},
    {u"You need to zoom to 1:1 to see the correct scale of the gradient.", TYPE_TEXT, 0, 0, 1},
};
} // namespace

CGraphGradient2::CGraphGradient2()
    : CGraphNode(u"Gradient Mask", u"Add Gradient Mask to Alpha Channel", u"GradientA")
{
    ApplyFrame(*this, kGradient2Frame);
    AddRows(*this, kGradient2Rows);
}

void CGraphGradient2::ResetParams()
{
    // After a reset the shape is Linear and both centre rows are 50, which Process reads as ex =
    // ey = 1.0.
    ResetToDefaults(*this, kGradient2Rows, {kRowAngle, kRowLength, kRowNegative});
    // Not the declared defaults:
    ResetRows(*this, {{kRowShape, 0}, {kRowCenterX, 50}, {kRowCenterY, 50}});
}

int CGraphGradient2::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const int iw = input->GetWidth(), ih = input->GetHeight();
    const double w = iw, h = ih;
    const int mode = static_cast<int>(GetParamValue(kRowShape));
    // Row values -50..50 become fractions 0..1 of the width and height.
    const double ex = GetParamValue(kRowCenterX) * 0.01 + 0.5, ey = GetParamValue(kRowCenterY) * 0.01 + 0.5;
    const double a = mode == kRadial ? 0.0 : GetParamValue(kRowAngle) * 3.14159265358 * 0.005555555555555556;
    double length = GetParamValue(kRowLength) * 0.01;
    // Linear keeps f above zero. The other shapes can reach length 0 and take the flat branch.
    if (mode == kLinear)
        length = std::max(length, 0.001);
    const double k = GetParamValue(kRowNonLinearity);
    const bool negative = GetParamIsTRUE(kRowNegative) != 0;

    const double cx = w * ex, by = (1 - ey) * h;
    const double gx = (std::cos(a) * length + ex) * w - cx, gy = (1 - (std::sin(a) * length + ey)) * h - by;
    const double f = std::sqrt(gx * gx + gy * gy);
    BYTE* out = m_bmpOutput.GetBits();
    // A zero vector would divide by zero below. Instead, alpha is set to 255 with Negative or 0
    // otherwise, and the icon is filled to match.
    if (f == 0)
    {
        const BYTE alpha = negative ? 255 : 0;
        for (size_t i = 0; i < static_cast<size_t>(iw) * ih; ++i)
            out[i * 4 + 3] = alpha;
        MakeAspectIcon(*this, m_bmpOutput, false);
        {
            const auto lock = LockIcon();
            m_bmpIcon.Fill(negative ? 0xFFFFFF : 0x000000, 255);
        }
        m_bIconPending = 0;
        return 1;
    }
    // At angle 0, f = length·w, so the ellipse's semi-axes are length·w and length·h. For example,
    // a 200×100 image at length 0.5 gives 100 and 50.
    const double radialY = (h / w) * f;
    gf::ParallelFor(ih, gf::BandsFor(ih, 16, w * h, 1e5),
                    [&](int y0, int y1)
                    {
                        for (int y = y0; y < y1; ++y)
                        {
                            BYTE* p = out + static_cast<size_t>(y) * iw * 4;
                            for (int x = 0; x < iw; ++x, p += 4)
                            {
                                double j;
                                if (mode == kRadial)
                                {
                                    const double v = std::trunc(y - by) / radialY, u = std::trunc(x - cx) / f;
                                    j = std::sqrt(v * v + u * u);
                                }
                                else
                                {
                                    // The projection is divided by f twice, so j is 1 one full
                                    // vector away. For example, angle 0, w = 200 and length 0.5
                                    // give f = 100 and j = 0.5 at 50 columns right of the centre.
                                    j = ((y - by) * gy / f + (x - cx) * gx / f) / f;
                                    if (mode == kBiLinear)
                                        j = std::fabs(j);
                                }
                                j = std::clamp(j, 0.0, 1.0);
                                // Weight 2|k| blends j toward j² when k > 0, or toward 1 - (1 -
                                // j)² when k < 0. Past |k| = 0.5 the blend overshoots, hence the
                                // second clamp. For example, k = 1 and j = 0.25 give -0.125.
                                if (k > 0)
                                    j = j * j * 2 * k + (1 - 2 * k) * j;
                                else if (k < 0)
                                {
                                    const double m = -2 * k;
                                    j = (1 - (1 - j) * (1 - j)) * m + (1 - m) * j;
                                }
                                j = std::clamp(j, 0.0, 1.0);
                                p[3] = static_cast<BYTE>(static_cast<int>((negative ? j : 1 - j) * 255));
                            }
                        }
                    });
    MakeAspectIcon(*this, m_bmpOutput, true);
    m_bIconPending = 0;
    return 1;
}

void CGraphGradient2::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    // Until a pass has finished, or while the status is nonzero, the standard face is kept.
    if (m_nStatus != 0 || m_bIconPending)
    {
        DrawStandard(dc, sx, sy, selectedId, z);
        return;
    }
    DrawSimple(dc, sx, sy, selectedId, z);
    DrawZoomedIcon(*this, dc, sx, sy, z);
}
