/*
 * Displaces each pixel by two samples of 3-D gradient noise taken on a grid rotated by Angle and
 * stretched across it by the W/H ratio, with e, made from Seed, as the third coordinate. The pixel
 * then takes a bilinear sample of the input at the moved point. Both offsets are scaled by Amount
 * (five times more with Large Distortion) and by the size scale. Rows are split into parallel
 * bands, each writing only its own output rows.
 */
#include "objects/adjust/patterns/GraphTurbulence2.h"

#include "objects/adjust/patterns/BilinearSample.h"
#include "platform/base/Parallel.h"

#include <algorithm>
#include <cmath>

GF_REGISTER_NODE(NODE_TURBULENCE2, CGraphTurbulence2)

namespace
{
constexpr NodeFrame kTurbulence2Frame{.category = CATEGORY_PROCESSING, .width = 80};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kTurbulence2Rows[] = {
    {u"Scale", TYPE_SLIDER, 17.5, 0, 100},
    {u"Amount", TYPE_SLIDER, 46.25, 0, 100},
    {u"Turbulence Seed", TYPE_SLIDER, 18.125, 0, 100},
    {u"Angle", TYPE_SLIDER, 0, 0, 180},
    {u"Ripples W / H Ratio", TYPE_SLIDER, 1, 0, 1},
    {u"Large Distortion", TYPE_CHECKBOX, 0, 0, 1},
};
} // namespace

CGraphTurbulence2::CGraphTurbulence2()
    : CGraphNode(u"Turbulence 2", u"Add more complex Angular Turbulence to the image", u"turb2")
{
    ApplyFrame(*this, kTurbulence2Frame);
    AddRows(*this, kTurbulence2Rows);
    m_Perlin.Init();
}

void CGraphTurbulence2::ResetParams()
{
    ResetToDefaults(*this, kTurbulence2Rows, {kRowScale, kRowAmount, kRowSeed, kRowAngle});
}

int CGraphTurbulence2::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const double z = m_Size.m_dScale;
    const float d = static_cast<float>(GetParamValue(kRowScale) * 10 * z);
    // A grid under 0.1 px returns early, leaving the output as BeginProcess made it.
    if (d < 0.1f)
        return 1;
    // The ratio slider can reach 0; the floor of 0.01 keeps invP finite.
    const float ratio = std::max(0.01f, static_cast<float>(GetParamValue(kRowRatio)));
    // Seed maps 0..100 onto e = 1..11, so the default 18.125 gives e = 2.8125.
    const float e = static_cast<float>(GetParamValue(kRowSeed) * 0.01 * 10 + 1);
    const double theta = GetParamValue(kRowAngle) * 3.141592653589793 * (1.0 / 180);
    const float cs = static_cast<float>(std::cos(theta)), sn = static_cast<float>(std::sin(theta));
    // At scale 1 the default amount gives g = 100·0.4625 = 46.25 px, or 231.25 px with Large
    // Distortion.
    const double g = (GetParamIsTRUE(kRowLarge) ? 500 : 100) * GetParamValue(kRowAmount) * 0.01 * z;
    const float invP = 1 / (ratio * d), invQ = 1 / d;
    const int w = input->GetWidth(), h = input->GetHeight();
    const BYTE* src = input->GetBits();
    BYTE* out = m_bmpOutput.GetBits();
    gf::ParallelFor(h, gf::BandsFor(h, 4, double(w) * h, 1e4),
                    [&](int y0, int y1)
                    {
                        for (int y = y0; y < y1; ++y)
                        {
                            BYTE* px = out + static_cast<size_t>(y) * w * 4;
                            const float fy = static_cast<float>(y);
                            for (int x = 0; x < w; ++x, px += 4)
                            {
                                const float fx = static_cast<float>(x);
                                // p runs across the Angle direction and q along it. p's cells are
                                // ratio times narrower, so a ratio of 0.5 makes the ripples half
                                // as wide as they are long.
                                const float p = (fx * -sn + fy * cs) * invP;
                                const float q = (fx * cs + fy * sn) * invQ;
                                double t1, t2;
                                // Away from e = 1 the absolute values are taken, so with a
                                // non-negative g both offsets point towards larger x and y; at e =
                                // 1 the offsets keep their sign.
                                if (e != 1)
                                {
                                    t1 = std::fabs(m_Perlin.Noise3(q + 0.5, p, e));
                                    // The two calls shift by 0.5 in different coordinates, so the
                                    // x and y offsets come from different noise values.
                                    t2 = std::fabs(m_Perlin.Noise3(q, p + 0.5, e));
                                }
                                else
                                {
                                    t1 = m_Perlin.Noise3(q + 0.5, p, 1);
                                    t2 = m_Perlin.Noise3(q, p + 0.5, 1);
                                }
                                BilinearSampleBGR(src, w, h, x + t1 * g, y + t2 * g, px);
                            }
                        }
                    });
    return 1;
}
