/*
 * Writes a two-colour gradient into the output's colour bytes only. Process turns each pixel into
 * a position t by shape and stretches t by the non-linearity into a weight e. It then mixes colour
 * 1 (e = 0) with colour 2 (e = 1). Once a pass has finished, Draw swaps the generic face for a
 * plain box with a zoomed icon.
 */
#include "objects/compose/sources/GraphGradient.h"

#include "objects/compose/sources/ZoomedIcon.h"
#include "objects/common/PixelLoop.h"
#include "platform/base/Parallel.h"

#include <algorithm>
#include <cmath>

GF_REGISTER_NODE(NODE_GRADIENT, CGraphGradient)

namespace
{
enum
{
    kLinear,
    kRadial,
    kSquare,
    kCone,
};
} // namespace

namespace
{
constexpr NodeFrame kGradientFrame{.category = CATEGORY_BUILDINGBLOCK,
                                   .inputs = 0,
                                   .width = 70,
                                   .height = 70,
                                   .box = 0x101010,
                                   .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kGradientRows[] = {
    {u"Linear|Radial|Square|Cone", TYPE_ONEOFMANY, 0, 0, 3},
    {u"Angle", TYPE_SLIDER, 0, 0, 180},
    {u"Non-Linearity", TYPE_SLIDER, 0, 0, 0.5},
    {u"Color 1", TYPE_COLOR, 0xFFFFFF, 0, 16777215, 9868167},
    {u"Color 2", TYPE_COLOR, 0, 0, 16777215, 9868167},
    {u"Swap Colors", TYPE_CHECKBOX, 0, 0, 1},
};
} // namespace

CGraphGradient::CGraphGradient() : CGraphNode(u"Gradient", u"This is a sample", u"gradient")
{
    ApplyFrame(*this, kGradientFrame);
    AddRows(*this, kGradientRows);
}

void CGraphGradient::ResetParams()
{
    // The later ResetRows sets colour 1 to black, colour 2 to white and Swap on. Process swaps
    // them back to the declared pair.
    ResetToDefaults(*this, kGradientRows, {kRowShape, kRowAngle, kRowNonLinearity});
    // Not the declared defaults:
    ResetRows(*this, {{kRowColor1, 0}, {kRowColor2, 0xFFFFFF}, {kRowSwap, 1}});
}

int CGraphGradient::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const int w = input->GetWidth(), h = input->GetHeight();
    const int shape = static_cast<int>(GetParamValue(kRowShape));
    double a = GetParamValue(kRowAngle), c = GetParamValue(kRowNonLinearity);
    int colour1 = static_cast<int>(GetParamValue(kRowColor1)),
        colour2 = static_cast<int>(GetParamValue(kRowColor2));
    if (GetParamIsTRUE(kRowSwap))
        std::swap(colour1, colour2);
    // At 0.5 the divisor 1 - 2c would be zero. 0.4999 gives dFactor 5000 instead.
    if (c == 0.5)
        c = 0.4999;
    bool mirror = false;
    // Past 90 degrees, the linear ramp is drawn as the mirror of 180 - a. Setting c to 1 - c turns
    // e into 1 - e, which reverses the ramp. For example, a = 120 draws 60 read from the right.
    if (shape == kLinear && a > 90)
    {
        mirror = true;
        a = 180 - a;
        c = 1 - c;
    }
    // e = (t - c) / (1 - 2c) stretches t in [c, 1 - c] onto [0, 1]. For example, c = 0.25 and t =
    // 0.5 give e = 0.5. A t outside that span gives e below 0 or above 1.
    const double dFactor = 1 / (1 - 2 * c);
    const double theta = a * M_PI * (1.0 / 180);
    const double cx = w / 2.0, cy = h / 2.0;
    const double radius = std::max(w / 2.0, h / 2.0);
    const double tanT = std::tan(theta);
    // This is the linear projection's value at the far corner (w, h), since a stays in [0, 90]
    // there. a = 0 gives h, and 90 uses w because tan has no finite value at 90.
    const double length =
        a == 90 ? w : std::fabs(w * tanT + (tanT >= 0 ? h : -h)) / std::sqrt(tanT * tanT + 1);
    const double sinT = std::sin(theta), cosT = std::cos(theta);
    const double one[3] = {double(colour1 & 0xFF), double((colour1 >> 8) & 0xFF),
                           double((colour1 >> 16) & 0xFF)};
    const double two[3] = {double(colour2 & 0xFF), double((colour2 >> 8) & 0xFF),
                           double((colour2 >> 16) & 0xFF)};

    auto factor = [&](int j, int i) -> double
    {
        switch (shape)
        {
        case kLinear:
            return (static_cast<int>(j * sinT + i * cosT) * (1 / length) - c) * dFactor;
        case kRadial:
            return (std::sqrt((j - cx) * (j - cx) + (i - cy) * (i - cy)) / radius - c) * dFactor;
        case kSquare:
        {
            // The offsets are rotated, and t uses the larger truncated one, a Chebyshev distance
            // that gives square rings.
            const int u = static_cast<int>(std::fabs((j - cx) * cosT - (i - cy) * sinT));
            const int v = static_cast<int>(std::fabs((j - cx) * sinT + (i - cy) * cosT));
            return (std::max(u, v) / radius - c) * dFactor;
        }
        default:
        {
            const double x = j - cx, y = i - cy;
            double phi;
            // Pixels in the centre column, the centre included, take 90 or 270 degrees without
            // dividing by x.
            if (x == 0)
                phi = y > 0 ? 270 : 90;
            else
            {
                // Angles are in degrees. Left of the centre is 0 and right is 180. Folding above
                // 180 makes t run from 0 to 1 and back around the circle.
                phi = std::atan(y / x) * 57.29577951308232;
                if (x > 0)
                    phi += 180;
                while (phi < 0)
                    phi += 360;
            }
            phi += a;
            while (phi > 360)
                phi -= 360;
            if (phi > 180)
                phi = 360 - phi;
            return (phi / 180 - c) * dFactor;
        }
        }
    };

    BYTE* out = m_bmpOutput.GetBits();
    gf::ParallelFor(h, gf::BandsFor(h, 16, double(w) * h, 1e5),
                    [&](int i0, int i1)
                    {
                        for (int i = i0; i < i1; ++i)
                        {
                            BYTE* p = out + static_cast<size_t>(i) * w * 4;
                            for (int j = 0; j < w; ++j, p += 4)
                            {
                                const double e = factor(mirror ? w - 1 - j : j, i);
                                // Red is the COLORREF's low byte, written at byte 2.
                                p[2] = tone::TruncToByte(e * two[0] + (1 - e) * one[0]);
                                p[1] = tone::TruncToByte(e * two[1] + (1 - e) * one[1]);
                                p[0] = tone::TruncToByte(e * two[2] + (1 - e) * one[2]);
                            }
                        }
                    });
    MakeAspectIcon(*this, m_bmpOutput, false);
    // Draw shows the icon face from now on.
    m_bFirstDraw = 0;
    return 1;
}

void CGraphGradient::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    if (m_bFirstDraw)
    {
        CGraphNode::Draw(dc, sx, sy, selectedId, z);
        return;
    }
    DrawSimple(dc, sx, sy, selectedId, z);
    DrawZoomedIcon(*this, dc, sx, sy, z);
}
