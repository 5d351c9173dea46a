#pragma once
// The colour models: what the B, G and R bytes of a CQuickBitmap hold (its
// m_nColorModel tag), and the RGB <-> HSL conversions.
//
// Three forms of HSL are in use, and each keeps its own arithmetic, because what
// each produces is stored or drawn and must not move by a bit:
//   - the controls' colours (HSLToRGB, HueToRGB): single precision, hue in degrees,
//     lightness and saturation on a 0..360 scale, channels 0..255, with the rounding
//     terms of the integer arithmetic these scales were made for; the workspace
//     controls and the themed widgets draw with it;
//   - degrees (RgbToHslDegrees, HslDegreesToRgb, HslChannelOf): double, channels,
//     saturation and lightness 0..1, hue in degrees, the channel ramp divided by 60;
//     the tone kernels (hue shift, the tone-range corrections) and their four-lane
//     form, which calls HslChannelOf on vectors;
//   - turns (RgbToHslTurns, HslTurnsToRgb): double, hue as a fraction of a turn, the
//     channel ramp taken in sextants (HueSextantToChannel); the colour-space
//     conversion object, whose bytes are the stored channels.
// RGB -> HSL is the same arithmetic in both double forms up to the hue's unit
// (RgbToHslSextant); HSL -> RGB differs in the ramp and at lightness exactly 0.5,
// where the degree form takes the upper bound's formula and the turn form the lower.

#include <algorithm>

enum
{
    COLORMODEL_RGB = 0,
    COLORMODEL_HSL = 1,
    COLORMODEL_HSV = 2,
    COLORMODEL_LAB = 3,
    COLORMODEL_CMYK = 4
};

// The controls' colours. One channel from the two HSL bounds m1 and m2 and a hue
// on the 0..360 scale; a hue one turn outside is brought back once.
float HueToRGB(float m1, float m2, float hue);
// Channels of the colour (hue, lightness, saturation); saturation 0 gives grey.
void HSLToRGB(float hue, float lightness, float saturation, float& r, float& g, float& b);

// Saturation and lightness of r, g, b (0..1), and the hue in sextants: the largest
// channel's sector (red 0, green 2, blue 4) plus the difference of the other two
// over the range, from -1 up to 6. Grey gives hue and saturation 0.
inline void RgbToHslSextant(double r, double g, double b, double& sextant, double& s, double& l)
{
    const double mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
    l = (mx + mn) / 2;
    if (mx == mn)
    {
        sextant = 0;
        s = 0;
        return;
    }
    const double d = mx - mn;
    s = d / (l < 0.5 ? mx + mn : 2 - mx - mn);
    // The sector's difference and offset are picked before the one division.
    const double num = r == mx ? g - b : g == mx ? b - r : r - g;
    const double offset = r == mx ? 0 : g == mx ? 2 : 4;
    sextant = num / d + offset;
}

// Hue in degrees 0..360.
inline void RgbToHslDegrees(double r, double g, double b, double& h, double& s, double& l)
{
    RgbToHslSextant(r, g, b, h, s, l);
    h *= 60;
    if (h < 0)
        h += 360;
}

// Hue in turns 0..1.
inline void RgbToHslTurns(double r, double g, double b, double& h, double& s, double& l)
{
    RgbToHslSextant(r, g, b, h, s, l);
    h *= 1.0 / 6;
    if (h < 0)
        h += 1;
}

// One channel from the HSL bounds m1 and m2 and a hue in degrees, for one value or
// a vector of them: a rising ramp below 60, m2 below 180, a falling ramp below 240,
// m1 above. The ramp's distance is picked before its one division, so that the
// hue's sector costs no branch.
template <class T> inline __attribute__((always_inline)) T HslChannelOf(T m1, T m2, T h)
{
    h = h > 360 ? h - 360 : h < 0 ? h + 360 : h;
    const T ramp = m1 + (m2 - m1) * (h < 60 ? h : 240 - h) / 60;
    const T upper = h < 240 ? ramp : m1;
    const T lower = h < 60 ? ramp : m2;
    return h < 180 ? lower : upper;
}

inline void HslDegreesToRgb(double h, double s, double l, double& r, double& g, double& b)
{
    if (s == 0)
    {
        r = g = b = l;
        return;
    }
    const double m2 = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double m1 = 2 * l - m2;
    r = HslChannelOf(m1, m2, h + 120);
    g = HslChannelOf(m1, m2, h);
    b = HslChannelOf(m1, m2, h - 120);
}

// One channel from the HSL bounds and a hue in sextants (0..6, one turn outside
// brought back once).
inline double HueSextantToChannel(double m1, double m2, double t)
{
    if (t > 6)
        t -= 6;
    else if (t < 0)
        t += 6;
    if (t < 1)
        return m1 + (m2 - m1) * t;
    if (t < 3)
        return m2;
    if (t < 4)
        return m1 + (m2 - m1) * (4 - t);
    return m1;
}

inline void HslTurnsToRgb(double h, double s, double l, double& r, double& g, double& b)
{
    r = g = b = l;
    if (s == 0)
        return;
    const double m2 = l > 0.5 ? s + l - s * l : (s + 1) * l;
    const double m1 = 2 * l - m2;
    r = HueSextantToChannel(m1, m2, 6 * h + 2);
    g = HueSextantToChannel(m1, m2, 6 * h);
    b = HueSextantToChannel(m1, m2, 6 * h - 2);
}
