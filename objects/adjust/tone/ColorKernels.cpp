// The colour kernels of ToneKernels.h: hue shift, the tone-range corrections in HSL,
// temperature and tritone tables.
#include "imaging/ColorModel.h"
#include "imaging/ThreePointLut.h"
#include "objects/common/PixelLoop.h"
#include "objects/adjust/tone/ToneKernels.h"
#include "objects/adjust/tone/ToneRangePixels.h"

#include <algorithm>
#include <cmath>

namespace tone
{
namespace
{
// The luma index of the tone-range tables.
inline int LumaIndex(int R, int G, int B)
{
    // The weights sum to 1, so for byte inputs the index stays within 0..255 before TruncToByte.
    return TruncToByte(0.3 * R + 0.6 * G + 0.1 * B);
}

// The lightness change of one range: a > 0 lifts toward white by the room the input
// lightness L0 left, a < 0 scales down.
inline void ChangeLightness(double& l, double amount, double weight, double l0)
{
    // For example, amount 0.5, weight 0.8 and l0 0.4 raise l by 0.5 * 0.8 * 0.6 = 0.24. Amount
    // -0.5 with the same weight multiplies l by 0.6. Calls for the three ranges act in turn on the
    // same l, but each lift uses the original l0.
    if (amount > 0)
        l += amount * weight * (1 - l0);
    else if (amount < 0)
        l *= amount * weight + 1;
}
} // namespace

void BuildToneWeights(int kind, ToneWeights& w)
{
    // Kind 1 uses Gaussian curves exp(-6x^2). Shadows peak at 0, highlights at 255, and midtones
    // peak at 127..128 by feeding in twice the distance from the middle. At i = 127, midtones is
    // d(1), close to 1.
    if (kind == 1)
    {
        auto d = [](int i)
        {
            const double x = i / 255.0;
            return std::exp(-6 * (x * x));
        };
        for (int i = 0; i < 256; ++i)
        {
            w.shadows[i] = d(i);
            w.highlights[i] = d(255 - i);
            w.midtones[i] = i <= 127 ? d(255 - 2 * i) : d(2 * i - 256);
        }
    }
    else
    {
        // Any other kind is stored as 0 and uses the quadratic weights. These sum to 1 at every i.
        // For example, i = 255 gives shadows 0, midtones 0 and highlights 1.
        kind = 0;
        for (int i = 0; i < 256; ++i)
        {
            const double x = i / 255.0;
            w.shadows[i] = (1 - x) * (1 - x);
            w.midtones[i] = 2 * x * (1 - x);
            w.highlights[i] = x * x;
        }
    }
    w.kind = kind;
}

// The table is built once on the first call, as a function-local static, and is shared by the
// pixel loops in place of a division per channel.
const double* ToneFractions()
{
    // v / 255 for every byte value, as the division gives it.
    static const struct Fractions
    {
        double v[256];
        Fractions()
        {
            for (int i = 0; i < 256; ++i)
                v[i] = i / 255.0;
        }
    } fractions;
    return fractions.v;
}

void ThreeWayPixels(const BYTE* src, BYTE* dst, size_t first, size_t end, const ToneWeights& w,
                    const ThreeWaySettings& s)
{
    double target[3][3]; // range, then r, g, b
    for (int k = 0; k < 3; ++k)
        HslDegreesToRgb(s.hue[k], 1, 0.5, target[k][0], target[k][1], target[k][2]);
    const double ms = s.magnitude[0], mm = s.magnitude[1], mh = s.magnitude[2];
    const double* f = ToneFractions();
    for (size_t i = first; i < end; ++i)
    {
        const BYTE* p = src + i * 4;
        BYTE* d = dst + i * 4;
        const int B = p[0], G = p[1], R = p[2];
        const BYTE a = p[3];
        // The range weights come from the original pixel's luma, not from the moved colour.
        const int k = LumaIndex(R, G, B);
        const double ws = w.shadows[k], wm = w.midtones[k], wh = w.highlights[k];
        const double in[3] = {f[R], f[G], f[B]};
        // HSL lightness of the original pixel. Every gain below measures its lift from this value.
        const double l0 = (std::max({in[0], in[1], in[2]}) + std::min({in[0], in[1], in[2]})) / 2;
        double moved[3];
        for (int c = 0; c < 3; ++c)
        {
            const double v = in[c];
            // Each range pulls the channel toward its target by magnitude times weight. All three
            // pulls are measured from the original v and added, and the sum is clamped to 0..1.
            // For example, v 0.2, target 1, ms 0.5 and ws 0.9, with the other magnitudes 0, give
            // 0.2 + 0.8 * 0.45 = 0.56.
            const double m = v + (target[0][c] - v) * ms * ws + (target[1][c] - v) * mm * wm +
                             (target[2][c] - v) * mh * wh;
            moved[c] = std::clamp(m, 0.0, 1.0);
        }
        double h1, s1, l1;
        RgbToHslDegrees(moved[0], moved[1], moved[2], h1, s1, l1);
        // The gains apply after the colour move, in shadow, midtone, highlight order, each to the
        // lightness the last one left.
        ChangeLightness(l1, s.gain[0], ws, l0);
        ChangeLightness(l1, s.gain[1], wm, l0);
        ChangeLightness(l1, s.gain[2], wh, l0);
        double r, g, b;
        HslDegreesToRgb(h1, s1, l1, r, g, b);
        // Channels are written back in B, G, R order. Alpha is copied through unchanged.
        d[0] = TruncToByte(b * 255);
        d[1] = TruncToByte(g * 255);
        d[2] = TruncToByte(r * 255);
        d[3] = a;
    }
}

void ToneCorrectionPixels(const BYTE* src, BYTE* dst, size_t first, size_t end, const ToneWeights& w,
                          double shadows, double midtones, double highlights)
{
    const double* f = ToneFractions();
    for (size_t i = first; i < end; ++i)
    {
        const BYTE* p = src + i * 4;
        BYTE* d = dst + i * 4;
        const int B = p[0], G = p[1], R = p[2];
        const BYTE a = p[3];
        const int k = LumaIndex(R, G, B);
        double h0, s0, l0;
        // Only lightness is changed. The original hue and saturation are used to rebuild the
        // pixel.
        RgbToHslDegrees(f[R], f[G], f[B], h0, s0, l0);
        double l = l0;
        ChangeLightness(l, shadows, w.shadows[k], l0);
        ChangeLightness(l, midtones, w.midtones[k], l0);
        ChangeLightness(l, highlights, w.highlights[k], l0);
        double r, g, b;
        HslDegreesToRgb(h0, s0, l, r, g, b);
        d[0] = TruncToByte(b * 255);
        d[1] = TruncToByte(g * 255);
        d[2] = TruncToByte(r * 255);
        d[3] = a;
    }
}

void HueShift(const BYTE* src, BYTE* dst, size_t count, const CThreePointLut& weights, double hueShift,
              double satShift, double valueShift)
{
    ForEachPixel(src, dst, count,
                 [&](const BYTE* p, BYTE* d)
                 {
                     // The pixel is copied first, so each early return below leaves it unchanged.
                     const BYTE in[4] = {p[0], p[1], p[2], p[3]};
                     d[0] = in[0];
                     d[1] = in[1];
                     d[2] = in[2];
                     d[3] = in[3];
                     const double r = in[2] / 255.0, g = in[1] / 255.0, b = in[0] / 255.0;
                     const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
                     // These are HSV values: S is chroma over the maximum. Greys and black have S
                     // 0 and are skipped.
                     const double S = mx == 0 ? 0 : (mx - mn) / mx, V = mx;
                     if (S == 0)
                         return;
                     const double delta = mx - mn;
                     double H;
                     // The hue is found by sextant from the largest channel. For example, r 1, g
                     // 0.5, b 0 gives (0.5 - 0) / 1 = 0.5, which is 30 degrees after the scaling
                     // below.
                     if (r == mx)
                         H = (g - b) / delta;
                     else if (g == mx)
                         H = 2 + (b - r) / delta;
                     else
                         H = 4 + (r - g) / delta;
                     H *= 60;
                     if (H < 0)
                         H += 360;
                     H = std::clamp(H, 0.0, 360.0);
                     // The LUT maps the hue over 0..360 to a 0..255 weight. At 0 the pixel stays
                     // as copied, and at 255 the full shifts apply.
                     const int weight = static_cast<int>(weights.Lookup(H, 0, 360));
                     if (weight == 0)
                         return;
                     const double e = weight / 255.0;
                     double H2 = H + e * hueShift;
                     if (H2 > 360)
                         H2 -= 360;
                     else if (H2 < 0)
                         H2 += 360;
                     // The saturation and value shifts are percentages scaled by the weight. For
                     // example, e 1 and satShift 50 multiply S by 1.5, capped at 1.
                     const double S2 = std::min(1.0, (e * satShift + 100) * S / 100);
                     const double V2 = std::min(1.0, (e * valueShift + 100) * V / 100);
                     // If nothing changed, the original bytes are kept rather than rebuilt from
                     // HSV.
                     if (H2 == H && S2 == S && V2 == V)
                         return;
                     // A hue of exactly 360 would land in sector 6, so it is mapped to 0.
                     if (H2 == 360)
                         H2 = 0;
                     const double sector = H2 / 60;
                     const int si = static_cast<int>(std::floor(sector));
                     const double f = sector - si;
                     const double pv = V2 * (1 - S2), qv = V2 * (1 - S2 * f), tv = V2 * (1 - S2 * (1 - f));
                     double ro, go, bo;
                     // HSV to RGB: the sector picks which channel gets V2 and which get p, q or t.
                     // Sector 5 falls to the default.
                     switch (si)
                     {
                     case 0:
                         ro = V2, go = tv, bo = pv;
                         break;
                     case 1:
                         ro = qv, go = V2, bo = pv;
                         break;
                     case 2:
                         ro = pv, go = V2, bo = tv;
                         break;
                     case 3:
                         ro = pv, go = qv, bo = V2;
                         break;
                     case 4:
                         ro = tv, go = pv, bo = V2;
                         break;
                     default:
                         ro = V2, go = pv, bo = qv;
                         break;
                     }
                     // Rounded to the nearest byte value, unlike the truncating tone kernels
                     // above.
                     d[0] = TruncToByte(std::floor(bo * 255 + 0.5));
                     d[1] = TruncToByte(std::floor(go * 255 + 0.5));
                     d[2] = TruncToByte(std::floor(ro * 255 + 0.5));
                 });
}

// R, G, B multipliers per light source. In every row either R or B is 1.
const double kLightSourceGains[kLightSources][3] = {
    {1.0, 0.497, 0.1879},  {1.0, 0.5515, 0.252},  {1.0, 0.6817, 0.4419}, {1.0, 0.7528, 0.5675},
    {1.0, 0.8044, 0.6685}, {1.0, 0.8286, 0.7187}, {1.0, 0.874, 0.8179},  {1.0, 0.8952, 0.8666},
    {1.0, 0.9254, 0.9384}, {1.0, 0.9351, 0.9619}, {1.0, 0.9445, 0.9853}, {0.8923, 0.8897, 1.0},
    {0.7644, 0.8139, 1.0}, {0.7219, 0.7875, 1.0}, {0.6856, 0.7645, 1.0}, {0.6402, 0.7352, 1.0},
    {0.6033, 0.7106, 1.0}, {0.5187, 0.6519, 1.0},
};

void TemperatureTable(double gain, BYTE* table)
{
    const float x = static_cast<float>(gain);
    for (int i = 0; i < 256; ++i)
    {
        const float b = static_cast<float>(i) / 255.0f;
        // The byte is decoded to linear light with the sRGB-style curve, scaled by the gain, and
        // encoded again (0.41666666 is 1/2.4).
        const float linear = b > 0.0392768f ? std::pow((b + 0.055f) / 1.055f, 2.4f) : b / 12.92f;
        const float e = linear * x;
        const float s = e > 0.00304f ? 1.055f * std::pow(e, 0.41666666f) - 0.055f : 12.92f * e;
        // Scaled by 256, so the top of the range is clamped.
        const float v = s * 256.0f;
        // Because the result is scaled by 256, gain 1 at i = 255 gives about 256, which the clamp
        // holds at 255.
        table[i] = static_cast<BYTE>(v <= 0 ? 0 : v >= 255 ? 255 : static_cast<int>(v));
    }
}

// Each channel follows two linear ramps, low to mid over 0..127 and mid to high over 128..255. The
// ends land on mid at 127 and high at 255, and values are truncated.
void TritoneTable(COLORREF low, COLORREF mid, COLORREF high, COLORREF table[256])
{
    for (int i = 0; i < 256; ++i)
    {
        int bytes[3];
        for (int k = 0; k < 3; ++k)
        {
            // k walks bytes 0..2 of each COLORREF, and RGB() rebuilds them in the same order.
            const float lo = static_cast<float>((low >> (8 * k)) & 0xFF);
            const float md = static_cast<float>((mid >> (8 * k)) & 0xFF);
            const float hi = static_cast<float>((high >> (8 * k)) & 0xFF);
            const float v = i < 128 ? lo + (md - lo) * static_cast<float>(i) / 127.0f
                                    : md + (hi - md) * static_cast<float>(i - 127) / 128.0f;
            bytes[k] = static_cast<int>(v);
        }
        table[i] = RGB(bytes[0], bytes[1], bytes[2]);
    }
}

void TritoneApply(const BYTE* src, BYTE* dst, size_t count, const COLORREF table[256])
{
    ForEachPixel(src, dst, count,
                 [&](const BYTE* p, BYTE* d)
                 {
                     // The index is the plain average of the three bytes, 0..255.
                     const COLORREF c = table[(p[0] + p[1] + p[2]) / 3];
                     const BYTE a = p[3];
                     // A COLORREF keeps red in its low byte and blue at bits 16..23, so the bytes
                     // are swapped into the pixel's B, G, R order.
                     d[0] = static_cast<BYTE>((c >> 16) & 0xFF);
                     d[1] = static_cast<BYTE>((c >> 8) & 0xFF);
                     d[2] = static_cast<BYTE>(c & 0xFF);
                     d[3] = a;
                 });
}
} // namespace tone
