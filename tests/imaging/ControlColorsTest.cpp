// The HSL colours of the controls, in single precision.
#include "imaging/ControlColors.h"

#include <gtest/gtest.h>

namespace
{
TEST(ControlColors, HslGivesTheChannelsOfTheSingleFormula)
{
    struct Case
    {
        float hue, lightness, saturation;
        float r, g, b;
    };
    const Case cases[] = {
        // m2 = 360.5, m1 = -0.5: red full, green at m1 + 0.5, blue at m1.
        {0, 180, 360, 92107.5f / 360, 0.5f, 52.5f / 360},
        // No saturation: grey at lightness * 255 / 360.
        {123, 180, 0, 127.5f, 127.5f, 127.5f},
        {0, 360, 0, 255, 255, 255},
        // Above half lightness: m2 = l + s - (l s + 180) / 360 = 359.5, m1 = 180.5.
        {0, 270, 360, (359.5f * 255 + 180) / 360, (181.0f * 255 + 180) / 360, (180.5f * 255 + 180) / 360},
    };
    for (const Case& c : cases)
    {
        float r = -1, g = -1, b = -1;
        HSLToRGB(c.hue, c.lightness, c.saturation, r, g, b);
        EXPECT_FLOAT_EQ(r, c.r) << c.hue << " " << c.lightness << " " << c.saturation;
        EXPECT_FLOAT_EQ(g, c.g) << c.hue << " " << c.lightness << " " << c.saturation;
        EXPECT_FLOAT_EQ(b, c.b) << c.hue << " " << c.lightness << " " << c.saturation;
    }
    float r, g, b;
    HSLToRGB(0, 180, 360, r, g, b);
    EXPECT_NEAR(r, 255.85f, 0.01f);
    EXPECT_NEAR(g, 0.5f, 1e-6f);
    EXPECT_NEAR(b, 0.146f, 0.001f);
}

TEST(ControlColors, HslTableOfGreysPrimariesSecondariesAndAMidTone)
{
    struct Case
    {
        float hue, lightness, saturation;
        int r, g, b; // channels truncated and held at 255, as the hue rainbows draw them
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0},
        {200, 180, 0, 127, 127, 127},
        {0, 360, 0, 255, 255, 255},
        // Full saturation at half lightness: m1 = -0.5, m2 = 360.5.
        {0, 180, 360, 255, 0, 0},
        {60, 180, 360, 255, 255, 0},
        {120, 180, 360, 0, 255, 0},
        {180, 180, 360, 0, 255, 255},
        {240, 180, 360, 0, 0, 255},
        {300, 180, 360, 255, 0, 255},
        // m2 = (90 × 540 + 180) / 360 = 135.5, m1 = 44.5: red 96.48, green 64.60, blue 32.02.
        {30, 90, 180, 96, 64, 32},
    };
    const auto byte = [](float v) { return v >= 255 ? 255 : static_cast<int>(v); };
    for (const Case& c : cases)
    {
        float r, g, b;
        HSLToRGB(c.hue, c.lightness, c.saturation, r, g, b);
        EXPECT_EQ(byte(r), c.r) << c.hue << " " << c.lightness << " " << c.saturation;
        EXPECT_EQ(byte(g), c.g) << c.hue << " " << c.lightness << " " << c.saturation;
        EXPECT_EQ(byte(b), c.b) << c.hue << " " << c.lightness << " " << c.saturation;
    }
}

TEST(ControlColors, HueRampsUpHoldsRampsDownAndWrapsOnce)
{
    struct Case
    {
        float hue, value;
    };
    // m1 = 0, m2 = 60: the ramps are (60 hue + 30) / 60 and (60 (240 - hue) + 30) / 60.
    const Case cases[] = {{0, 0.5f},    {30, 30.5f},   {59, 59.5f},  {60, 60},  {179, 60},
                          {180, 60.5f}, {239, 1.5f},   {240, 0},     {359, 0},  {360, 0},
                          {-30, 0},     {-330, 30.5f}, {390, 30.5f}, {420, 60}, {-400, -39.5f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(HueToRGB(0, 60, c.hue), c.value) << c.hue;
}
} // namespace
