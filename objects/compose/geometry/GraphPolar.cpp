/*
 * Resamples an image between a rectangular layout, whose columns stand for the angle around the
 * image centre and whose rows stand for the distance from it, and a polar one. Process picks
 * RectToPolar or PolarToRect by the mode row and gets from it the source position of each output
 * pixel. It then blends the four input pixels around that position bilinearly. Both functions
 * scale the radius by m, the larger half-side. Row bands run in parallel, and each band writes
 * only its own output rows.
 */
#include "objects/compose/geometry/GraphPolar.h"

#include "platform/base/Parallel.h"

#include <algorithm>
#include <cmath>

GF_REGISTER_NODE(NODE_POLAR, CGraphPolar)

namespace
{
constexpr float kPi = 3.141592653589f;

// The source position of output pixel (x, y) for rectangular to polar.
void RectToPolar(int x, int y, int w, int h, int cx, int cy, int m, float& sx, float& sy)
{
    // The angle runs clockwise from straight up on screen: up is 0, right pi/2, down pi, left 3
    // pi/2. On the horizontal axis the radius is simply |u|.
    const float u = static_cast<float>(x - cx), v = static_cast<float>(y - cy);
    float a, r;
    if (u >= 0)
    {
        if (v > 0)
            a = static_cast<float>(3.141592653589 - std::atan(u / v));
        else if (v < 0)
            a = std::atan(u / -v);
        else
            a = 1.5707964f;
        r = v != 0 ? std::sqrt(u * u + v * v) : u;
    }
    else
    {
        if (v < 0)
            a = static_cast<float>(6.283185307179 - std::atan(-u / -v));
        else if (v > 0)
            a = static_cast<float>(std::atan(-u / v) + 3.141592653589);
        else
            a = 4.712389f;
        r = v != 0 ? std::sqrt(u * u + v * v) : -u;
    }
    // Radius 0 .. m maps to rows 0 .. h, and angle 0 .. 2 pi maps to columns w - 1 down to 0. In a
    // 100 x 100 image, pixel (75, 50) has a = pi/2 and r = 25, so it reads row 50, column 74.25.
    sy = static_cast<float>(h) * r / static_cast<float>(m);
    sx = static_cast<float>((w - 1) - (w - 1) * 0.1591549430919102 * a);
}

// Sine and cosine of t in 0 .. 2 pi from its first-quadrant angle.
void SinCos(float t, float& s, float& c)
{
    // t is folded into the first quadrant and the signs are restored from its quadrant. It must
    // lie in 0 .. 2 pi, which holds because x / w stays below 1.
    float base;
    float ss = 1, cs = 1;
    if (t < 1.5707963267945f)
        base = t;
    else if (t < kPi)
    {
        base = static_cast<float>(3.141592653589 - t);
        cs = -1;
    }
    else if (t < 4.7123889803834995f)
    {
        base = static_cast<float>(t - 3.141592653589);
        ss = cs = -1;
    }
    else
    {
        base = static_cast<float>(6.283185307179 - t);
        ss = -1;
    }
    s = ss * std::sin(base);
    c = cs * std::cos(base);
}

void PolarToRect(int x, int y, int w, int h, int cx, int cy, int m, float& sx, float& sy)
{
    // Angle 0 points up from the centre and grows toward the left, so x = w / 4 samples r pixels
    // left of the centre.
    const float t = static_cast<float>((static_cast<float>(x) / static_cast<float>(w)) * 6.283185307179);
    const float r = static_cast<float>(y) / static_cast<float>(h) * static_cast<float>(m);
    float s, c;
    SinCos(t, s, c);
    sx = static_cast<float>(cx) - r * s;
    sy = static_cast<float>(cy) - r * c;
}
} // namespace

namespace
{
constexpr NodeFrame kPolarFrame{.category = CATEGORY_BUILDINGBLOCK, .width = 70};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kPolarRows[] = {
    {u"Rectangular to Polar|Polar to Rectangular", TYPE_ONEOFMANY, 0, 0, 1},
};
} // namespace

CGraphPolar::CGraphPolar()
    : CGraphNode(u"Polar Coordinates",
                 u"Converts between polar and Rectangular coordinates. The conversion is not fully "
                 u"reciprocal because "
                 u"of the loss of data during conversion",
                 u"polar")
{
    ApplyFrame(*this, kPolarFrame);
    AddRows(*this, kPolarRows);
}

void CGraphPolar::ResetParams()
{
    ResetToDefaults(*this, kPolarRows, {kRowRectangularToPolar});
}

void CGraphPolar::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, GetParamValue(kRowRectangularToPolar) == 1 ? u"Rectang" : u"Polar",
                  u"Polar Coordinates", dc, sx, sy, selectedId, z);
}

int CGraphPolar::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const int w = input->GetWidth(), h = input->GetHeight();
    // m is 0 only when both sides are below 2.
    const int cx = w / 2, cy = h / 2, m = std::max(cx, cy);
    // A single pixel has no radius to map: the copy stays.
    if (m == 0)
        return 1;
    const bool toRect = static_cast<int>(GetParamValue(kRowRectangularToPolar)) == 1;
    const BYTE* src = input->GetBits();
    BYTE* out = m_bmpOutput.GetBits();
    // Clamping each coordinate repeats the edge pixels for taps that fall outside the image.
    auto pixel = [&](int x, int y)
    { return src + (static_cast<size_t>(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)) * 4; };
    gf::ParallelFor(
        h, gf::BandsFor(h, 8, double(w) * h, 1e5),
        [&](int y0, int y1)
        {
            for (int y = y0; y < y1; ++y)
            {
                BYTE* p = out + static_cast<size_t>(y) * w * 4;
                for (int x = 0; x < w; ++x, p += 4)
                {
                    float sx, sy;
                    if (toRect)
                        PolarToRect(x, y, w, h, cx, cy, m, sx, sy);
                    else
                        RectToPolar(x, y, w, h, cx, cy, m, sx, sy);
                    const float flx = std::floor(sx), fly = std::floor(sy);
                    const float fx = sx - flx, fy = sy - fly;
                    // Clamping to -1 .. w before the int conversion keeps the conversion defined
                    // for far-off positions, while fx and fy keep the unclamped fractions.
                    const int ix = static_cast<int>(std::clamp(flx, -1.0f, static_cast<float>(w)));
                    const int iy = static_cast<int>(std::clamp(fly, -1.0f, static_cast<float>(h)));
                    const BYTE* p00 = pixel(ix, iy);
                    const BYTE* p10 = pixel(ix + 1, iy);
                    const BYTE* p01 = pixel(ix, iy + 1);
                    const BYTE* p11 = pixel(ix + 1, iy + 1);
                    // Only the colour bytes are written. The blend is convex, so the truncated
                    // value stays in 0 .. 255.
                    for (int c = 0; c < 3; ++c)
                        p[c] =
                            static_cast<BYTE>(static_cast<int>((p01[c] * (1 - fx) + p11[c] * fx) * fy +
                                                               (p00[c] * (1 - fx) + p10[c] * fx) * (1 - fy)));
                }
            }
        });
    return 1;
}
