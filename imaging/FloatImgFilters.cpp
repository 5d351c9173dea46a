// Recursive Gaussians (Deriche; Young and van Vliet with the Triggs-Sdika end
// conditions), blurs, derivatives, gradient magnitude and the edge mask.

#include "imaging/FloatImg.h"
#include "imaging/FloatImgLines.h"

#include <algorithm>
#include <cmath>

using gf::floatimg::kBand;

namespace
{
// Maps 'x', 'y' and 'z' to width, height and depth; any other character gives the channel count,
// so a negative sigma given with such an axis is a percentage of the channel count.
unsigned AxisSize(const CFloatImg& img, char axis)
{
    switch (axis)
    {
    case 'x':
        return img.Width();
    case 'y':
        return img.Height();
    case 'z':
        return img.Depth();
    default:
        return static_cast<unsigned>(img.Channels());
    }
}

// a0, a1 weight the causal pass and a2, a3 the anti-causal pass, and both passes share the
// feedback weights b1, b2; coefp and coefn are each pass's steady output for a constant input of
// 1.
struct DericheCoef
{
    float a0, a1, a2, a3, b1, b2, coefp, coefn;
};

// Order 0 smooths, order 1 gives the first derivative, and any other order takes the last branch.
// Example: sigma 1 gives alpha 1.695, ema about 0.1836, b1 about -0.367 and b2 about 0.0337.
DericheCoef MakeDericheCoef(float sigma, int order)
{
    // Sigmas below 0.1 are raised to 0.1, which bounds alpha at 16.95 and keeps sigma 0 from
    // dividing by zero.
    const float alpha = 1.695f / std::max(sigma, 0.1f);
    const float ema = std::exp(-alpha), ema2 = std::exp(-2.0f * alpha);
    DericheCoef k{};
    k.b1 = -2.0f * ema;
    k.b2 = ema2;
    if (order == 0)
    {
        const float g = (1.0f - ema) * (1.0f - ema) / (1.0f + 2.0f * alpha * ema - ema2);
        k.a0 = g;
        k.a1 = g * (alpha - 1.0f) * ema;
        k.a2 = g * (alpha + 1.0f) * ema;
        k.a3 = -g * ema2;
    }
    else if (order == 1)
    {
        // a1 and a3 are 0 and a2 is -a0, so the two passes add with opposite signs and coefn
        // equals -coefp.
        const float g = (1.0f - ema) * (1.0f - ema) / ema;
        k.a0 = g * ema;
        k.a1 = 0.0f;
        k.a2 = -k.a0;
        k.a3 = 0.0f;
    }
    else
    {
        const float g = -(ema2 - 1.0f) / (2.0f * alpha * ema);
        const float ema_2 = ema * ema, ema_3 = ema_2 * ema;
        const float kn =
            -2.0f * (-1.0f + 3.0f * ema - 3.0f * ema_2 + ema_3) / (1.0f + 3.0f * ema + 3.0f * ema_2 + ema_3);
        k.a0 = kn;
        k.a1 = -kn * (1.0f + g * alpha) * ema;
        k.a2 = kn * (1.0f - g * alpha) * ema;
        k.a3 = -kn * ema2;
    }
    // For a constant input x, y = (a0 + a1) x - (b1 + b2) y solves to y = coefp * x; coefn follows
    // the same way for the anti-causal pass.
    const float den = 1.0f + k.b1 + k.b2;
    k.coefp = (k.a0 + k.a1) / den;
    k.coefn = (k.a2 + k.a3) / den;
    return k;
}

// One band of packed lanes; Y holds n * lanes values.
void DericheFloatLanes(float* p, unsigned n, unsigned L, float* Y, const DericheCoef& k, bool boundary)
{
    // Value m of lane j lies at p[m * L + j], and L must not exceed kBand, the size of these
    // per-lane histories.
    float xm1[kBand], y1[kBand], y2[kBand];
    for (unsigned j = 0; j < L; ++j)
    {
        // With boundary set, the history is primed as if the first value repeated before the line;
        // without it, the line is taken as zero beyond its ends.
        xm1[j] = boundary ? p[j] : 0.0f;
        y1[j] = y2[j] = boundary ? k.coefp * p[j] : 0.0f;
    }
    // The causal pass writes only to Y, because the anti-causal pass still needs the original
    // inputs in p.
    for (unsigned m = 0; m < n; ++m)
    {
        const float* row = p + static_cast<size_t>(m) * L;
        float* yr = Y + static_cast<size_t>(m) * L;
        for (unsigned j = 0; j < L; ++j)
        {
            const float x = row[j];
            const float y = k.a0 * x + k.a1 * xm1[j] - k.b1 * y1[j] - k.b2 * y2[j];
            yr[j] = y;
            xm1[j] = x;
            y2[j] = y1[j];
            y1[j] = y;
        }
    }
    float xn1[kBand], xn2[kBand], a1[kBand], a2[kBand];
    const float* last = p + static_cast<size_t>(n - 1) * L;
    for (unsigned j = 0; j < L; ++j)
    {
        xn1[j] = xn2[j] = boundary ? last[j] : 0.0f;
        a1[j] = a2[j] = boundary ? k.coefn * last[j] : 0.0f;
    }
    for (unsigned m = n; m-- > 0;)
    {
        float* row = p + static_cast<size_t>(m) * L;
        const float* yr = Y + static_cast<size_t>(m) * L;
        for (unsigned j = 0; j < L; ++j)
        {
            // The input is read before row[j] is overwritten with the sum of both passes, so xn1
            // and xn2 always hold original values.
            const float x = row[j];
            const float a = k.a2 * xn1[j] + k.a3 * xn2[j] - k.b1 * a1[j] - k.b2 * a2[j];
            row[j] = yr[j] + a;
            xn2[j] = xn1[j];
            xn1[j] = x;
            a2[j] = a1[j];
            a1[j] = a;
        }
    }
}

// B is the gain and M is a row-major 3x3 matrix that turns the last three causal outputs into the
// anti-causal start values.
struct VanVlietCoef
{
    double B, a1, a2, a3;
    double M[9];
};

VanVlietCoef MakeVanVlietCoef(float sigma)
{
    const double s = sigma;
    // q rises with sigma: it follows the quadratic below 3.556 and the line above it. Example:
    // sigma 2 gives 0.0561 * 4 + 0.5784 * 2 - 0.2568 = 1.1244.
    const double q = s >= 3.556 ? 0.9804 * (s - 3.556) + 2.5091 : 0.0561 * s * s + 0.5784 * s - 0.2568;
    const double q2 = q * q, q3 = q2 * q;
    const double scale = (q2 + 2.21566 * q + 3.2037296485) * (q + 1.1668);
    VanVlietCoef c{};
    c.B = 3.7381117538698008 / scale;
    c.a1 = q * (3.0 * q2 + 6.76492 * q + 5.788961736500001) / scale;
    c.a2 = -q2 * (3.0 * q + 3.38246) / scale;
    c.a3 = q3 / scale;
    const double a1 = c.a1, a2 = c.a2, a3 = c.a3;
    const double f = 1.0 / ((1.0 + a1 - a2 + a3) * (1.0 - a1 - a2 - a3) * (1.0 + a2 + (a1 - a3) * a3));
    c.M[0] = f * (1.0 - a3 * a1 - a3 * a3 - a2);
    c.M[1] = f * (a3 + a1) * (a2 + a3 * a1);
    c.M[2] = f * a3 * (a1 + a3 * a2);
    c.M[3] = f * (a1 + a3 * a2);
    c.M[4] = -f * (a2 - 1.0) * (a2 + a3 * a1);
    c.M[5] = -f * a3 * (a3 * a1 + a3 * a3 + a2 - 1.0);
    c.M[6] = f * (a3 * a1 + a2 + a1 * a1 - a2 * a2);
    c.M[7] = f * (a1 * a2 + a3 * a2 * a2 - a1 * a3 * a3 - a3 * a3 * a3 - a3 * a2 + a3);
    c.M[8] = c.M[2];
    return c;
}

// One line of n values `step` apart.
void VanVlietLine(float* x, unsigned n, size_t step, const VanVlietCoef& c, int order, bool boundary)
{
    // X(i) addresses value i of a line whose values are step apart, so the same code serves a
    // column or one lane of a packed band.
    auto X = [&](unsigned i) -> float& { return x[i * step]; };
    // The causal pass runs without gain and the anti-causal pass multiplies its input by g = B
    // squared, so the filter applies B squared once.
    const double a1 = c.a1, a2 = c.a2, a3 = c.a3, g = c.B * c.B;
    const double* M = c.M;
    double y1, y2, y3;
    if (order == 0)
    {
        // This value is read before the causal pass overwrites it; it is the constant the line is
        // taken to continue with past its end.
        const double iplus = boundary ? X(n - 1) : 0.0;
        y1 = y2 = y3 = boundary ? X(0) / c.B : 0.0;
        for (unsigned i = 0; i < n; ++i)
        {
            const double y0 = X(i) + a1 * y1 + a2 * y2 + a3 * y3;
            X(i) = static_cast<float>(y0);
            y3 = y2;
            y2 = y1;
            y1 = y0;
        }
        // uplus is the steady causal output for a constant tail iplus, and vplus is that of a
        // second pass over it; M is applied to the last three causal outputs less uplus.
        const double uplus = iplus / (1.0 - a1 - a2 - a3), vplus = uplus / (1.0 - a1 - a2 - a3);
        const double u0 = y1 - uplus, u1 = y2 - uplus, u2 = y3 - uplus;
        const double w0 = (M[0] * u0 + M[1] * u1 + M[2] * u2 + vplus) * g;
        const double w1 = (M[3] * u0 + M[4] * u1 + M[5] * u2 + vplus) * g;
        const double w2 = (M[6] * u0 + M[7] * u1 + M[8] * u2 + vplus) * g;
        // The last value is final here, and the backward loop starts at n - 2 with w0..w2 as its
        // history.
        X(n - 1) = static_cast<float>(w0);
        y1 = w0;
        y2 = w1;
        y3 = w2;
        for (unsigned i = n - 1; i-- > 0;)
        {
            const double y0 = X(i) * g + a1 * y1 + a2 * y2 + a3 * y3;
            X(i) = static_cast<float>(y0);
            y3 = y2;
            y2 = y1;
            y1 = y0;
        }
        return;
    }
    // The three-value window carries over from the causal to the anti-causal pass.
    double front, centre, back;
    // Orders 1 to 3 form a difference inside the causal loop. Order 1 takes the central
    // half-difference, order 2 the backward difference and order 3 the second difference.
    front = centre = back = boundary ? X(0) : 0.0;
    y1 = y2 = y3 = 0.0;
    // The loop stops at n - 2 because each step reads X(i + 1); the window keeps the inputs that X
    // no longer holds.
    for (unsigned i = 0; i + 1 < n; ++i)
    {
        front = X(i + 1);
        double d;
        if (order == 1)
            d = 0.5 * (front - back);
        else if (order == 2)
            d = centre - back;
        else
            d = front - 2.0 * centre + back;
        const double y0 = d + a1 * y1 + a2 * y2 + a3 * y3;
        X(i) = static_cast<float>(y0);
        back = centre;
        centre = front;
        y3 = y2;
        y2 = y1;
        y1 = y0;
    }
    X(n - 1) = 0.0f;
    // No steady offset is subtracted, because a constant tail has zero difference.
    const double w0 = (M[0] * y1 + M[1] * y2 + M[2] * y3) * g;
    const double w1 = (M[3] * y1 + M[4] * y2 + M[5] * y3) * g;
    const double w2 = (M[6] * y1 + M[7] * y2 + M[8] * y3) * g;
    X(n - 1) = static_cast<float>(w0);
    y1 = w0;
    y2 = w1;
    y3 = w2;
    // The loop stops at index 1, so index 0 gets no filtered value and is set to 0 afterwards.
    for (unsigned i = n - 1; i-- > 1;)
    {
        double d;
        if (order == 1)
            d = X(i) * g;
        else
        {
            front = X(i - 1);
            d = order == 2 ? (back - centre) * g : 0.5 * (back - front) * g;
        }
        const double y0 = d + a1 * y1 + a2 * y2 + a3 * y3;
        X(i) = static_cast<float>(y0);
        if (order != 1)
        {
            back = centre;
            centre = front;
        }
        y3 = y2;
        y2 = y1;
        y1 = y0;
    }
    X(0) = 0.0f;
}
} // namespace

// Orders outside 0..2 leave the image unchanged.
CFloatImg& CFloatImg::Deriche(float sigma, int order, char axis, bool boundary)
{
    if (IsEmpty() || order < 0 || order > 2)
        return *this;
    // A negative sigma is a percentage of the axis length: -10 on a width of 200 gives 200 * -10 *
    // -0.01 = 20.
    if (sigma < 0.0f)
        sigma = static_cast<float>(AxisSize(*this, axis)) * sigma * -0.01f;
    // Smoothing below 0.1 is taken as the identity; derivatives still run, with MakeDericheCoef
    // raising sigma to 0.1.
    if (static_cast<double>(sigma) < 0.1 && order == 0)
        return *this;
    const DericheCoef k = MakeDericheCoef(sigma, order);
    const unsigned n = AxisSize(*this, axis);
    // The scratch holds n values for each of kBand lanes, the Y that DericheFloatLanes fills in
    // its causal pass.
    gf::floatimg::RunLines(*this, axis, static_cast<size_t>(n) * kBand,
                           [&](float* p, unsigned len, unsigned lanes, float* Y)
                           { DericheFloatLanes(p, len, lanes, Y, k, boundary); });
    return *this;
}

CFloatImg& CFloatImg::VanVliet(float sigma, int order, char axis, bool boundary)
{
    if (IsEmpty() || order < 0 || order > 3)
        return *this;
    if (sigma < 0.0f)
        sigma = static_cast<float>(AxisSize(*this, axis)) * sigma * -0.01f;
    // Below 0.5, smoothing is the identity, and a derivative runs with sigma 0.5.
    if (sigma < 0.5f)
    {
        if (order == 0)
            return *this;
        sigma = 0.5f;
    }
    const VanVlietCoef c = MakeVanVlietCoef(sigma);
    // No scratch is requested: each lane of a band is filtered in place on its own, with stride
    // lanes.
    gf::floatimg::RunLines(*this, axis, 0,
                           [&](float* p, unsigned len, unsigned lanes, float*)
                           {
                               for (unsigned j = 0; j < lanes; ++j)
                                   VanVlietLine(p + j, len, lanes, c, order, boundary);
                           });
    return *this;
}

// Only axes longer than 1 are filtered, and channels never are; each sigma follows Deriche's
// rules.
CFloatImg& CFloatImg::BlurXYZ(float sx, float sy, float sz, bool boundary)
{
    if (IsEmpty())
        return *this;
    if (m_nWidth > 1)
        Deriche(sx, 0, 'x', boundary);
    if (m_nHeight > 1)
        Deriche(sy, 0, 'y', boundary);
    if (m_nDepth > 1)
        Deriche(sz, 0, 'z', boundary);
    return *this;
}

CFloatImg& CFloatImg::Blur(float sigma, bool boundary)
{
    if (IsEmpty())
        return *this;
    float s = sigma;
    // A negative sigma is a percentage of the longest axis, so every axis gets the same absolute
    // sigma: 200 x 100 x 1 with -5 gives 10.
    if (sigma < 0.0f)
    {
        const float m = static_cast<float>(std::max({m_nWidth, m_nHeight, m_nDepth}));
        s = -(m * sigma) * 0.01f;
    }
    return BlurXYZ(s, s, s, boundary);
}

CFloatImg CFloatImg::GetBlur(float sigma, bool boundary) const
{
    // The filter runs on a copy, which keeps the source's sizes; an empty copy is returned
    // unfiltered.
    CFloatImg copy(*this);
    copy.Blur(sigma, boundary);
    return copy;
}

CFloatImg CFloatImg::GetDeriche(float sigma, int order, char axis, bool boundary) const
{
    CFloatImg copy(*this);
    copy.Deriche(sigma, order, axis, boundary);
    return copy;
}

CFloatImg CFloatImg::GetVanVliet(float sigma, int order, char axis, bool boundary) const
{
    CFloatImg copy(*this);
    copy.VanVliet(sigma, order, axis, boundary);
    return copy;
}

CFloatImg& CFloatImg::Gradient(CFloatImg& out, int axis, int scheme) const
{
    // An empty source or an axis outside 1..3 leaves out empty.
    if (IsEmpty() || axis < 1 || axis > 3)
    {
        out = CFloatImg();
        return out;
    }
    // If out is this image, Assign would replace the source before it is read, so the result is
    // built apart and then moved in.
    if (&out == this)
    {
        CFloatImg result;
        Gradient(result, axis, scheme);
        out = std::move(result);
        return out;
    }
    const char axisName = axis == 1 ? 'x' : axis == 2 ? 'y' : 'z';
    // Scheme 4, and scheme 5 on x or y, use a recursive first derivative with sigma 0, which runs
    // as 0.1 or 0.5. Scheme 5 on z falls through to the central difference.
    if (scheme == 4 || (scheme == 5 && axis != 3))
    {
        out = scheme == 4 ? GetDeriche(0.0f, 1, axisName, true) : GetVanVliet(0.0f, 1, axisName, true);
        return out;
    }
    out.Assign(m_nWidth, m_nHeight, m_nDepth, m_nChannels);
    if (out.IsEmpty())
        return out;
    const long long w = m_nWidth, h = m_nHeight, d = m_nDepth;
    const size_t plane = static_cast<size_t>(w) * h;
    const long long slices = d * m_nChannels;
    // ra weights each diagonal neighbour and rb the neighbour on the axis, so each side weighs 2 *
    // 0.14644662 + 0.20710677, about 0.5, as in the central difference.
    const float ra = 0.14644662f, rb = 0.20710677f;
    // Rows of every slice and channel are independent.
    const long long rows = slices * h;
    // Each row only reads the source and writes its own row of out, so rows are independent.
    gf::ParallelFor(rows, gf::algo::ThreadsFor(static_cast<long long>(Size())),
                    [&](long long r0, long long r1)
                    {
                        for (long long r = r0; r < r1; ++r)
                        {
                            // Row r = s * h + y with s = z + d * c: for d 4 and h 10, r 57 gives s
                            // 5, y 7, z 1 and channel 1.
                            const long long s = r / h, y = r % h;
                            const long long z = s % d;
                            const float* src = m_pData + static_cast<size_t>(s) * plane;
                            float* dst = out.m_pData + static_cast<size_t>(s) * plane + y * w;
                            // Clamping repeats the edge values, so at the last column the forward
                            // difference is 0 and the central difference is half the backward one.
                            const long long ym = std::max(y - 1, 0LL), yp = std::min(y + 1, h - 1);
                            auto I = [&](long long x, long long yy)
                            { return src[yy * w + std::clamp(x, 0LL, w - 1)]; };
                            if (axis == 3)
                            {
                                // The clamp keeps prev and next within the same channel's block of
                                // planes.
                                const long long zm = std::max(z - 1, 0LL), zp = std::min(z + 1, d - 1);
                                const float* cur = src + y * w;
                                const float* prev = cur + (zm - z) * static_cast<long long>(plane);
                                const float* next = cur + (zp - z) * static_cast<long long>(plane);
                                for (long long x = 0; x < w; ++x)
                                {
                                    if (scheme == -1)
                                        dst[x] = cur[x] - prev[x];
                                    else if (scheme == 1)
                                        dst[x] = next[x] - cur[x];
                                    else
                                        dst[x] = (next[x] - prev[x]) / 2;
                                }
                                continue;
                            }
                            for (long long x = 0; x < w; ++x)
                            {
                                // Neighbours along the axis (f forward, b backward) and across it.
                                float v;
                                if (axis == 1)
                                {
                                    switch (scheme)
                                    {
                                    case -1:
                                        v = I(x, y) - I(x - 1, y);
                                        break;
                                    case 1:
                                        v = I(x + 1, y) - I(x, y);
                                        break;
                                    case 2:
                                        // Sobel is not normalised: a ramp rising by 1 per pixel
                                        // gives 8 here, where the central difference gives 1.
                                        v = -I(x - 1, ym) - 2 * I(x - 1, y) - I(x - 1, yp) + I(x + 1, ym) +
                                            2 * I(x + 1, y) + I(x + 1, yp);
                                        break;
                                    case 3:
                                        v = -ra * I(x - 1, ym) - rb * I(x - 1, y) - ra * I(x - 1, yp) +
                                            ra * I(x + 1, ym) + rb * I(x + 1, y) + ra * I(x + 1, yp);
                                        break;
                                    default:
                                        v = (I(x + 1, y) - I(x - 1, y)) / 2;
                                        break;
                                    }
                                }
                                else
                                {
                                    switch (scheme)
                                    {
                                    case -1:
                                        v = I(x, y) - I(x, ym);
                                        break;
                                    case 1:
                                        v = I(x, yp) - I(x, y);
                                        break;
                                    case 2:
                                        v = -I(x - 1, ym) - 2 * I(x, ym) - I(x + 1, ym) + I(x - 1, yp) +
                                            2 * I(x, yp) + I(x + 1, yp);
                                        break;
                                    case 3:
                                        v = -ra * I(x - 1, ym) - rb * I(x, ym) - ra * I(x + 1, ym) +
                                            ra * I(x - 1, yp) + rb * I(x, yp) + ra * I(x + 1, yp);
                                        break;
                                    default:
                                        v = (I(x, yp) - I(x, ym)) / 2;
                                        break;
                                    }
                                }
                                dst[x] = v;
                            }
                        }
                    });
    return out;
}

CFloatImg& CFloatImg::GradientNorm()
{
    // The squares of both scheme-3 gradients are added per element before SumChannels and Sqrt. If
    // either gradient cannot be had, the image is unchanged; otherwise it takes gy's sizes and
    // buffer.
    if (IsEmpty() || m_nChannels < 3)
        return *this;
    CFloatImg gx, gy;
    Gradient(gx, 1, 3);
    Gradient(gy, 2, 3);
    if (gx.IsEmpty() || gy.IsEmpty())
        return *this;
    gx.Sqr();
    gy.Sqr();
    gy.AddImage(gx);
    gy.SumChannels();
    gy.Sqrt();
    *this = std::move(gy);
    return *this;
}

CFloatImg& CFloatImg::EdgeMask(float percent)
{
    if (IsEmpty() || m_nChannels < 3)
        return *this;
    GradientNorm();
    Blur(0.5f, true);
    float m = 0.0f;
    float M = MinMax(m);
    // The threshold is percent of the range above the minimum: a range of 0..40 with percent 25
    // gives t = 10.
    const float t = (M - m) * percent * 0.01f + m;
    const unsigned n = Size();
    // Values below t become 0; all others, t included, become 1.
    for (unsigned i = 0; i < n; ++i)
        m_pData[i] = t > m_pData[i] ? 0.0f : 1.0f;
    M = MinMax(m);
    // Equalize runs over the binary mask's own range, followed by InvertFromMax and then Normalize
    // to 0..1.
    Equalize(256, m, M);
    InvertFromMax();
    return Normalize(0.0f, 1.0f);
}
