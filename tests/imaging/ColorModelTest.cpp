// The HSL colours of the controls, in single precision.
#include "imaging/ColorModel.h"

#include <gtest/gtest.h>

namespace
{
// HSLToRGB takes hue in degrees and lightness and saturation on a 0 to 360 scale. A coloured
// channel comes out as (v · 255 + 180) / 360 of its ramp value v, so it can pass 255.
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
    // Red at full saturation and half lightness overshoots 255 by about 0.85, while blue stays
    // just above 0.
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
    // Truncates toward zero and caps only the top, so 255.85 becomes 255 and 0.146 becomes 0.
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
    // The hue wraps by one turn at most. -400 becomes -40, which is below 60 and goes up the
    // rising ramp: (60 · -40 + 30) / 60 = -39.5.
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(HueToRGB(0, 60, c.hue), c.value) << c.hue;
}
} // namespace

TEST(ColorModel, DegreesAndTurnsShareOneHueAndInvertEachOther)
{
    struct Case
    {
        double r, g, b;
        double hueDegrees, s, l;
    };
    // Grey gets hue 0 and saturation 0. For (0.2, 0.4, 0.3) green is highest, giving hue 60 · (0.3
    // - 0.2) / 0.2 + 120 = 150, lightness 0.3 and saturation 0.2 / 0.6 = 1/3. For (0.6, 0.2, 0.3)
    // red is highest, and 60 · (0.2 - 0.3) / 0.4 = -15 is raised to 345.
    const Case cases[] = {
        {1, 0, 0, 0, 1, 0.5},         {0, 1, 0, 120, 1, 0.5},       {0, 0, 1, 240, 1, 0.5},
        {1, 0, 1, 300, 1, 0.5},       {0.5, 0.5, 0.5, 0, 0, 0.5},   {0.2, 0.4, 0.3, 150, 1.0 / 3, 0.3},
        {0.9, 0.6, 0.8, 320, 0.6, 0.75}, {0.25, 0.2, 0.3, 270, 0.2, 0.25}, // blue top, red above green
        {0.6, 0.2, 0.3, 345, 0.5, 0.4},                                    // red top, hue below zero
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.r << " " << c.g << " " << c.b);
        double hd, sd, ld, ht, st, lt;
        RgbToHslDegrees(c.r, c.g, c.b, hd, sd, ld);
        RgbToHslTurns(c.r, c.g, c.b, ht, st, lt);
        EXPECT_NEAR(hd, c.hueDegrees, 1e-9);
        EXPECT_NEAR(sd, c.s, 1e-12);
        EXPECT_NEAR(ld, c.l, 1e-12);
        EXPECT_NEAR(ht * 360, hd, 1e-9);
        EXPECT_EQ(st, sd) << "one saturation";
        EXPECT_EQ(lt, ld) << "one lightness";
        double r, g, b;
        HslDegreesToRgb(hd, sd, ld, r, g, b);
        EXPECT_NEAR(r, c.r, 1e-12);
        EXPECT_NEAR(g, c.g, 1e-12);
        EXPECT_NEAR(b, c.b, 1e-12);
        HslTurnsToRgb(ht, st, lt, r, g, b);
        EXPECT_NEAR(r, c.r, 1e-12);
        EXPECT_NEAR(g, c.g, 1e-12);
        EXPECT_NEAR(b, c.b, 1e-12);
    }
}

TEST(ColorModel, ChannelRampsAgreeAcrossTheirUnits)
{
    // The degree ramp on scalars and the sextant ramp: the same shape, within rounding.
    for (double hue = -60; hue <= 420; hue += 7.5)
    {
        // HueSextantToChannel takes the hue in sixths of a turn, so hue / 60 must give the same
        // value, also outside 0 to 360.
        const double deg = HslChannelOf(0.2, 0.9, hue);
        const double sextant = HueSextantToChannel(0.2, 0.9, hue / 60);
        EXPECT_NEAR(deg, sextant, 1e-12) << hue;
        EXPECT_GE(deg, 0.2 - 1e-12);
        EXPECT_LE(deg, 0.9 + 1e-12);
    }
    // Hue 120 is on the upper plateau and 300 on the floor. 30 is halfway up the rising ramp: 0.2
    // + 0.7 / 2 = 0.55.
    EXPECT_DOUBLE_EQ(HslChannelOf(0.2, 0.9, 120.0), 0.9);
    EXPECT_DOUBLE_EQ(HslChannelOf(0.2, 0.9, 300.0), 0.2);
    EXPECT_DOUBLE_EQ(HslChannelOf(0.2, 0.9, 30.0), 0.55);
}
