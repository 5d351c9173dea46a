/*
 * Converts the controls' HSL colours (hue in degrees, lightness and saturation on a 0..360 scale)
 * to float channels 0..255; HSLToRGB derives the bounds m1 and m2 and asks HueToRGB for each
 * channel at hue +120, 0 and -120.
 */
#include "imaging/ColorModel.h"

float HueToRGB(float m1, float m2, float hue)
{
    // Only one turn is corrected: blue of hue 0 arrives as -120 and becomes 240.
    if (hue < 0.0f)
        hue += 360.0f;
    else if (hue > 360.0f)
        hue -= 360.0f;
    if (hue < 60.0f)
        return m1 + ((m2 - m1) * hue + 30.0f) / 60.0f;
    if (hue < 180.0f)
        return m2;
    if (hue < 240.0f)
        return m1 + ((m2 - m1) * (240.0f - hue) + 30.0f) / 60.0f;
    return m1;
}

void HSLToRGB(float hue, float lightness, float saturation, float& r, float& g, float& b)
{
    if (saturation == 0.0f)
    {
        // Lightness 360 gives 255, lightness 180 gives 127.5.
        r = g = b = lightness * 255.0f / 360.0f;
        return;
    }
    // The +180 and +30 terms round the integer arithmetic these scales were made for.
    const float m2 = lightness <= 180.0f
                         ? (lightness * (360.0f + saturation) + 180.0f) / 360.0f
                         : lightness + saturation - (lightness * saturation + 180.0f) / 360.0f;
    const float m1 = 2.0f * lightness - m2;
    r = (HueToRGB(m1, m2, hue + 120.0f) * 255.0f + 180.0f) / 360.0f;
    g = (HueToRGB(m1, m2, hue) * 255.0f + 180.0f) / 360.0f;
    b = (HueToRGB(m1, m2, hue - 120.0f) * 255.0f + 180.0f) / 360.0f;
}
