/*
 * Moves every pixel the same distance in a direction chosen by 2-D gradient noise. The noise at
 * the pixel, sampled on a grid scaled by Scale, picks one of 256 precomputed offset vectors, and
 * the pixel takes a bilinear sample of the input at that offset. The offset table is rebuilt only
 * when the turbulence factor or the amount changes.
 */
#include "objects/adjust/patterns/GraphTurbulence.h"

#include "objects/adjust/patterns/BilinearSample.h"
#include "platform/base/Parallel.h"

#include <algorithm>
#include <cmath>

GF_REGISTER_NODE(NODE_TURBULENCE, CGraphTurbulence)

namespace
{
constexpr NodeFrame kTurbulenceFrame{
    .category = CATEGORY_PROCESSING, .width = 80, .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kTurbulenceRows[] = {
    {u"Scale", TYPE_SLIDER, 35.625, 0, 100},   {u"Displacement Amount", TYPE_SLIDER, 34.375, 0, 100},
    {u"Turbulence", TYPE_SLIDER, 100, 0, 200}, {u"Micro Adjustments", TYPE_CHECKBOX, 0, 0, 1},
    {u"Reset", TYPE_PUSHBUTTON, 0, 0, 1},
};
} // namespace

CGraphTurbulence::CGraphTurbulence()
    : CGraphNode(u"Turbulence", u"Add Turbulence to the image", u"turbulence")
{
    ApplyFrame(*this, kTurbulenceFrame);
    AddRows(*this, kTurbulenceRows);
    m_Perlin.Init();
}

void CGraphTurbulence::ResetParams()
{
    ResetToDefaults(*this, kTurbulenceRows, {kRowScale, kRowAmount, kRowTurbulence});
}

int CGraphTurbulence::OnButton(int param, int)
{
    return ResetOnButtonRow(*this, param, kRowReset);
}

int CGraphTurbulence::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const double z = m_Size.m_dScale;
    double a = GetParamValue(kRowScale) * 2 * z, b = GetParamValue(kRowAmount) * z,
           c = GetParamValue(kRowTurbulence) * 0.02;
    if (GetParamIsTRUE(kRowMicro))
    {
        a *= 0.1;
        b *= 0.1;
        c *= 0.1;
    }
    // A noise scale under 0.1, or zero turbulence, returns early and leaves the output as
    // BeginProcess made it.
    if (a < 0.1 || c == 0)
        return 1;
    // The -100 starting values match no factor or amount the sliders give, so the first call
    // builds the tables.
    if (c != m_dTableFactor || b != m_dTableAmount)
    {
        for (int h = 0; h < 256; ++h)
        {
            // Level h gets the angle h·2π/256·c: at the default c = 2, the 256 levels sweep two
            // full turns, and every offset has length b.
            const double theta = h * 6.283185307179586 * 0.00390625 * c;
            m_dOffsetX[h] = -std::sin(theta) * b;
            m_dOffsetY[h] = std::cos(theta) * b;
        }
        m_dTableFactor = c;
        m_dTableAmount = b;
    }
    const int w = input->GetWidth(), h = input->GetHeight();
    const BYTE* src = input->GetBits();
    BYTE* out = m_bmpOutput.GetBits();
    gf::ParallelFor(h, gf::BandsFor(h, 4, double(w) * h, 1e4),
                    [&](int y0, int y1)
                    {
                        for (int y = y0; y < y1; ++y)
                        {
                            BYTE* p = out + static_cast<size_t>(y) * w * 4;
                            for (int x = 0; x < w; ++x, p += 4)
                            {
                                // Noise in -1..1 maps onto 0..254; the clamp keeps any stray value
                                // inside the 256-entry tables.
                                const int n = std::clamp(
                                    static_cast<int>((m_Perlin.Noise2(x / a, y / a) + 1) * 127), 0, 255);
                                BilinearSampleBGR(src, w, h, x + m_dOffsetX[n], y + m_dOffsetY[n], p);
                            }
                        }
                    });
    return 1;
}
