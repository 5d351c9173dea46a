// Brightness and contrast, on each channel and by luminance.

#include "FiltersTestImage.h"

namespace filters_test
{
namespace
{
// With brightness and contrast both zero, modes 1 and 9 must each leave every byte as it was,
// alpha included.
TEST(FiltersTest, BrightnessContrastZeroIsIdentityInBothModes)
{
    for (UINT32 mode : {1u, 9u})
    {
        Image im(256, 2, 4);
        // Row 0 gives the three colour channels unrelated ramps (x * 7 wraps past 255), so most
        // pixels are coloured. Row 1 is a grey ramp. Alpha is x ^ 0x5A so that it differs from the
        // colour bytes, and any write to it would show.
        for (int x = 0; x < 256; ++x)
        {
            im.at(x, 0, 0) = BYTE(x);
            im.at(x, 0, 1) = BYTE(255 - x);
            im.at(x, 0, 2) = BYTE(x * 7);
            im.at(x, 1, 0) = im.at(x, 1, 1) = im.at(x, 1, 2) = BYTE(x);
            im.at(x, 0, 3) = im.at(x, 1, 3) = BYTE(x ^ 0x5A);
        }
        const Image before = im;
        ASSERT_TRUE(_is5_AdjustBrightnessContrast2(im.data(), 256, 2, 4, im.stride, 0.0, 0.0, 0.5, mode));
        EXPECT_EQ(im.px, before.px) << "mode " << mode;
    }
}

TEST(FiltersTest, BrightnessContrastExtremesAndAlpha)
{
    struct Case
    {
        double b, c;
        BYTE in, out;
    };
    // The brightness cases move the value that fraction of the way to white or black: 0 + 0.5 *
    // 255 rounds to 128, and 200 - 0.5 * 200 = 100. Contrast -1 flattens any value to 128.
    // Contrast 1 splits at 127/128 into 0 and 255.
    const Case cases[] = {
        {1.0, 0.0, 37, 255},   {-1.0, 0.0, 200, 0},  {0.5, 0.0, 0, 128},    {0.5, 0.0, 255, 255},
        {-0.5, 0.0, 200, 100}, {0.0, -1.0, 10, 128}, {0.0, -1.0, 250, 128}, {0.0, 1.0, 127, 0},
        {0.0, 1.0, 128, 255},  {0.0, 0.5, 64, 0},    {0.0, -0.5, 0, 75},
    };
    for (const auto& tc : cases)
    {
        Image im(1, 1, 4);
        im.at(0, 0, 0) = im.at(0, 0, 1) = im.at(0, 0, 2) = tc.in;
        // Alpha is set apart from the colour so the check below shows it is kept.
        im.at(0, 0, 3) = 99;
        ASSERT_TRUE(_is5_AdjustBrightnessContrast2(im.data(), 1, 1, 4, im.stride, tc.b, tc.c, 0.5, 1));
        EXPECT_EQ(im.at(0, 0, 0), tc.out) << "b " << tc.b << " c " << tc.c << " in " << int(tc.in);
        EXPECT_EQ(im.at(0, 0, 1), tc.out);
        EXPECT_EQ(im.at(0, 0, 3), 99);
    }
}

TEST(FiltersTest, BrightnessLuminanceModeShiftsChannelsAlikeInEitherByteOrder)
{
    // The first pixel holds the same colour in both byte orders; the second is grey.
    Image rgb(2, 1, 3), bgr(2, 1, 3);
    const BYTE colour[3] = {30, 90, 160};
    for (int c = 0; c < 3; ++c)
    {
        rgb.at(0, 0, c) = colour[c];
        bgr.at(0, 0, c) = colour[2 - c];
        rgb.at(1, 0, c) = bgr.at(1, 0, c) = 100; // grey: the same as the per-channel mode
    }
    Image grey = rgb;
    ASSERT_TRUE(_is5_AdjustBrightnessContrast2(rgb.data(), 2, 1, 3, rgb.stride, 0.2, 0.3, 0.5, 9));
    ASSERT_TRUE(_is5_AdjustBrightnessContrast2(bgr.data(), 2, 1, 3, bgr.stride, 0.2, 0.3, 0.5, 9));
    ASSERT_TRUE(_is5_AdjustBrightnessContrast2(grey.data(), 2, 1, 3, grey.stride, 0.2, 0.3, 0.5, 1));
    // Mode 9 must add the shift found on the first channel to all three channels alike. The
    // mirrored bgr result shows that byte order does not change it, and the grey pixel must match
    // mode 1.
    const int shift = rgb.at(0, 0, 0) - colour[0];
    EXPECT_NE(shift, 0);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_EQ(rgb.at(0, 0, c), colour[c] + shift);
        EXPECT_EQ(bgr.at(0, 0, c), rgb.at(0, 0, 2 - c));
        EXPECT_EQ(rgb.at(1, 0, c), grey.at(1, 0, c));
    }
}

// The luminance shift on four-byte pixels has vector forms; the three-byte layout runs
// the plain loop. Both must give the same colour bytes, leave alpha and padding alone, at
// every width remainder and on every instruction set.
TEST(FiltersTest, BrightnessLuminanceOnFourBytesMatchesThreeBytesOnEveryLevel)
{
    const double settings[][2] = {{0.1, 0.1}, {0.3, -0.2},  {-0.6, 0.8},
                                  {1.0, 1.0}, {-1.0, -1.0}, {0.0, 0.95}};
    // Widths of 1 and 256, and widths just below, at and above 8, 16 and 32, give many remainders.
    for (int w : {1, 7, 8, 15, 16, 17, 33, 256})
    {
        Image four(w, 6, 4);
        // The seed depends on the width, so each width gets its own repeatable noise.
        four.Randomize(unsigned(w) * 31u);
        for (int x = 0; x < w; ++x) // a grey ramp and the extremes beside the noise
        {
            // The ramp runs from 0 to 255; with w = 8, x = 7 gives 255. max(w - 1, 1) keeps the
            // divisor at 1 when w is 1.
            four.at(x, 0, 0) = four.at(x, 0, 1) = four.at(x, 0, 2) = BYTE(x * 255 / std::max(w - 1, 1));
            for (int c = 0; c < 3; ++c)
                four.at(x, 1, c) = (x & 1) ? 255 : 0;
        }
        // The three-byte copy has the same colour bytes and no alpha; its result is the reference.
        Image three(w, 6, 3);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    three.at(x, y, c) = four.at(x, y, c);
        for (const auto& bc : settings)
        {
            SCOPED_TRACE(testing::Message() << "width " << w << " b " << bc[0] << " c " << bc[1]);
            Image want = three;
            ASSERT_TRUE(
                _is5_AdjustBrightnessContrast2(want.data(), w, 6, 3, want.stride, bc[0], bc[1], 0.5, 9));
            ForEachSimdLevel(
                [&]
                {
                    // Each level starts from a fresh copy of the same input.
                    Image got = four;
                    ASSERT_TRUE(_is5_AdjustBrightnessContrast2(got.data(), w, 6, 4, got.stride, bc[0], bc[1],
                                                               0.5, 9));
                    ASSERT_TRUE(got.PaddingIntact());
                    for (int y = 0; y < 6; ++y)
                        for (int x = 0; x < w; ++x)
                        {
                            for (int c = 0; c < 3; ++c)
                                ASSERT_EQ(got.at(x, y, c), want.at(x, y, c)) << "x " << x << " y " << y;
                            // Alpha is checked against the input, since the reference has none.
                            ASSERT_EQ(got.at(x, y, 3), four.at(x, y, 3)) << "x " << x << " y " << y;
                        }
                });
        }
    }
}
} // namespace
} // namespace filters_test
