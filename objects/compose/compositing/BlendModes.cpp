/*
 * Blends a top pixel into a bottom pixel. The mode number picks a per-channel formula, or, from
 * kFirstColorMode on, a mix of HSL components. The result is mixed with the bottom by opacity o,
 * and ComposePixel lays it over the bottom by the top's alpha. BuildMixTable precomputes the
 * channel formula and opacity mix for every byte pair, to be looked up at a*256+b. Pixels are B,
 * G, R, A bytes.
 */
#include "objects/compose/compositing/BlendModes.h"

#include <algorithm>
#include <cstdlib>

namespace blend
{
namespace
{
constexpr float kInv255 = 1.0f / 255.0f;
constexpr float kThird = 1.0f / 3.0f;
constexpr float kTwoThirds = 2.0f / 3.0f;
constexpr float kSixth = 1.0f / 6.0f;
constexpr double kByteToUnit = 0.00392156862745098;

int VividLight(int a, int b)
{
    // Below 128, b darkens a by dividing by 2b, and zero returns 0 before that division. From 128
    // up, it lightens by dividing by 511-2b, which is at least 1.
    if (b < 128)
        return b == 0 ? 0 : std::max(0, 255 - (255 - a) * 256 / (2 * b));
    return std::min(255, a * 256 / (511 - 2 * b));
}

int SoftLight(int a, int b)
{
    // a is rounded down to even: a=101, b=64 gives h=100 and v = 228·64/255 ≈ 57.2, returned as
    // 57.
    const int h = 2 * (a / 2);
    float v;
    if (b < 128)
        v = static_cast<float>(h + 128) * (static_cast<float>(b) * kInv255);
    else
        v = 255.0f - static_cast<float>((382 - h) * (255 - b)) * kInv255;
    return static_cast<int>(v);
}

struct Hsl
{
    float h, s, l;
};

Hsl ToHsl(int red, int green, int blue)
{
    const float r = red * kInv255, g = green * kInv255, b = blue * kInv255;
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
    Hsl out{0, 0, (mx + mn) * 0.5f};
    if (mx == mn)
        return out;
    const float d = mx - mn;
    out.s = out.l < 0.5f ? d / (mx + mn) : d / (2.0f - mx - mn);
    float h;
    if (r == mx)
        h = (g - b) / d;
    else if (g == mx)
        h = (b - r) / d + 2.0f;
    else
        h = (r - g) / d + 4.0f;
    h *= kSixth;
    if (h < 0)
        h += 1.0f;
    out.h = h;
    return out;
}

float Hue(float p, float q, float t)
{
    if (t < 0)
        t += 1.0f;
    else if (t > 1)
        t -= 1.0f;
    if (6.0f * t < 1.0f)
        return p + (q - p) * t * 6.0f;
    if (2.0f * t < 1.0f)
        return q;
    if (3.0f * t < 2.0f)
        return p + (q - p) * (kTwoThirds - t) * 6.0f;
    return p;
}
} // namespace

int BlendChannel(int mode, int a, int b)
{
    // Some modes share a formula: 2 and 25, 6 and 26, 8 and 22. Results can fall outside 0..255
    // (mode 23 goes negative when b > a), and Mix clamps them.
    switch (mode)
    {
    case 0: return a;
    case 1: return (a + b) / 2;
    case 2:
    case 25: return std::min(a, b);
    case 3: return a * b / 255;
    case 4: return a + b >= 255 ? a + b - 255 : 0;
    case 5: return b == 0 ? 0 : std::max(0, 255 - (255 - a) * 256 / b);
    case 6:
    case 26: return std::max(a, b);
    // This divides by 256: a=b=128 gives 255 - 127·127/256 = 192.
    case 7: return 255 - (255 - a) * (255 - b) / 256;
    case 8:
    case 22: return std::min(255, a + b);
    case 9: return b == 255 ? 255 : std::min(255, a * 256 / (255 - b));
    case 10: return b < 128 ? 2 * a * b / 255 : 255 - 2 * (255 - a) * (255 - b) / 255;
    case 11: return SoftLight(a, b);
    case 12: return a < 128 ? 2 * a * b / 255 : 255 - 2 * (255 - a) * (255 - b) / 255;
    case 13: return VividLight(a, b);
    case 14: return b < 128 ? std::max(0, a + 2 * b - 255) : std::min(255, a + 2 * b - 256);
    case 15: return b < 128 ? std::min(a, 2 * b) : std::max(a, 2 * b - 256);
    case 16: return VividLight(a, b) < 128 ? 0 : 255;
    case 17: return std::abs(a - b);
    case 18: return a + b - 2 * a * b / 255;
    case 19: return b == 255 ? 255 : std::min(255, a * a / (255 - b));
    case 20: return a == 255 ? 255 : std::min(255, b * b / (255 - a));
    case 21: return std::min(a, b) - std::max(a, b) + 255;
    case 23: return a - b;
    case 24: return 255 - std::abs(255 - a - b);
    default: return a;
    }
}

void BlendColor(int mode, const BYTE* top, const BYTE* bottom, int* f)
{
    const Hsl t = ToHsl(top[2], top[1], top[0]);
    const Hsl u = ToHsl(bottom[2], bottom[1], bottom[0]);
    Hsl m = u;
    // Starts from the bottom's HSL and takes from the top its hue for mode 27, saturation for 28,
    // both for 29, and lightness for any other mode. The result is converted back to B, G, R in f
    // and truncated.
    if (mode == 27)
        m.h = t.h;
    else if (mode == 28)
        m.s = t.s;
    else if (mode == 29)
        m.h = t.h, m.s = t.s;
    else
        m.l = t.l;
    float r, g, b;
    if (m.s == 0)
        r = g = b = m.l;
    else
    {
        const float q = m.l <= 0.5f ? m.l * (1.0f + m.s) : m.l + m.s - m.l * m.s;
        const float p = 2.0f * m.l - q;
        r = Hue(p, q, m.h + kThird);
        g = Hue(p, q, m.h);
        b = Hue(p, q, m.h - kThird);
    }
    f[2] = static_cast<int>(r * 255.0f);
    f[1] = static_cast<int>(g * 255.0f);
    f[0] = static_cast<int>(b * 255.0f);
}

namespace
{
// The opacity mix is clamped and truncated: f=200, b=100, o=0.5 gives 150.
BYTE Mix(int f, int b, double o)
{
    return static_cast<BYTE>(static_cast<int>(std::clamp(f * o + b * (1.0 - o), 0.0, 255.0)));
}
} // namespace

// table must hold 65536 bytes, with rows indexed by the top value a and columns by the bottom
// value b.
void BuildMixTable(int mode, double o, BYTE* table)
{
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            table[a * 256 + b] = Mix(BlendChannel(mode, a, b), b, o);
}

void BlendPixel(int mode, double o, const BYTE* top, const BYTE* bottom, BYTE* out)
{
    if (top[3] == 0)
    {
        for (int c = 0; c < 4; ++c)
            out[c] = bottom[c];
        return;
    }
    BYTE mixed[3];
    if (mode >= 0 && mode < kModeCount)
    {
        int f[3];
        if (mode >= kFirstColorMode)
            BlendColor(mode, top, bottom, f);
        else
            for (int c = 0; c < 3; ++c)
                f[c] = BlendChannel(mode, top[c], bottom[c]);
        for (int c = 0; c < 3; ++c)
            mixed[c] = Mix(f[c], bottom[c], o);
    }
    else
    {
        for (int c = 0; c < 3; ++c)
            mixed[c] = out[c];
    }
    ComposePixel(mixed, top, bottom, out);
}

void ComposePixel(const BYTE* mixed, const BYTE* top, const BYTE* bottom, BYTE* out)
{
    const int at = top[3];
    if (at == 0)
    {
        for (int c = 0; c < 4; ++c)
            out[c] = bottom[c];
        return;
    }
    if (at == 255)
    {
        for (int c = 0; c < 3; ++c)
            out[c] = mixed[c];
        out[3] = 255;
        return;
    }
    // Between the two ends the top goes over the bottom with cover = t + u(1-t). Top alpha 51 over
    // an opaque bottom gives t=0.2, cover 1, and each channel 0.8·bottom + 0.2·mixed. Over a
    // transparent bottom, the colour stays mixed and alpha is 51.
    const double t = at * kByteToUnit, u = bottom[3] * kByteToUnit;
    const double cover = (1.0 - t) * u + t;
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<BYTE>(static_cast<int>((bottom[c] * u * (1.0 - t) + mixed[c] * t) * (1.0 / cover)));
    out[3] = static_cast<BYTE>(static_cast<int>(std::min(255.0, cover * 255.0)));
}
} // namespace blend
