// The motion blur, Gaussian and linear.

#include "FiltersTestImage.h"

namespace filters_test
{
namespace
{
TEST(FiltersTest, MotionBlurSpreadsAlongItsDirectionOnly)
{
    // A vertical line blurred horizontally spreads sideways; blurred vertically it stays a line.
    Image src(9, 5, 1);
    // A one-channel 9 by 5 image with a vertical line in column 4.
    for (int y = 0; y < 5; ++y)
        src.at(4, y) = 255;
    Image across(9, 5, 1), along(9, 5, 1), gauss(9, 5, 1);
    // Bit c of the flags selects channel c, as PlainMotionBlur checks; angle 0 is along rows, and
    // radius 2 with linear weights gives five equal taps at dx -2 to 2, which is why columns 2 to
    // 6 each get 255 / 5 = 51.
    ASSERT_TRUE(_is5_MotionBlur(src.data(), 9, 5, 1, src.stride, across.data(), across.stride, 0.0, 2.0,
                                1 | IS_MOTIONBLUR_LINEAR));
    ASSERT_TRUE(_is5_MotionBlur(src.data(), 9, 5, 1, src.stride, along.data(), along.stride, M_PI / 2, 2.0,
                                1 | IS_MOTIONBLUR_LINEAR));
    ASSERT_TRUE(_is5_MotionBlur(src.data(), 9, 5, 1, src.stride, gauss.data(), gauss.stride, 0.0, 2.0, 1));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
        {
            EXPECT_EQ(across.at(x, y), (x >= 2 && x <= 6) ? 51 : 0) << x << "," << y; // 255 / 5 taps
            // Along the line's own direction every tap lands on the same column, and rows clamp at
            // the edges, so each pixel keeps its value.
            EXPECT_EQ(along.at(x, y), src.at(x, y)) << x << "," << y;
        }
    // Gaussian weights favour the centre over the linear ones, and still reach the sides.
    EXPECT_GT(gauss.at(4, 2), across.at(4, 2));
    // Gaussian weights are not cut to zero beside the centre, so the neighbouring column gets some
    // of the line.
    EXPECT_GT(gauss.at(3, 2), 0);
    EXPECT_LT(gauss.at(3, 2), gauss.at(4, 2));
}

TEST(FiltersTest, LinearMotionBlurAlongRowsIsARoundedBoxAverage)
{
    Image src(40, 30, 4);
    src.Randomize(9);
    Image dst(40, 30, 4);
    // Angle pi runs along rows backwards; the five linear taps are symmetric, so this is the same
    // box as at angle 0.
    ASSERT_TRUE(_is5_MotionBlur(src.data(), 40, 30, 4, src.stride, dst.data(), dst.stride, M_PI, 2.0,
                                15 | IS_MOTIONBLUR_LINEAR));
    int wrong = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            for (int c = 0; c < 4; ++c)
            {
                int sum = 0;
                for (int dx = -2; dx <= 2; ++dx)
                    sum += src.at(Clamp(x + dx, 0, 39), y, c);
                // (2 * sum + 5) / 10 is sum / 5 rounded half up; sum / 5 only ever has a fraction
                // of 0.2 steps, so no tie occurs; for example 637 gives 1279 / 10 = 127, nearest
                // to 127.4.
                wrong += dst.at(x, y, c) != (2 * sum + 5) / 10; // sum / 5, never halfway
            }
    EXPECT_EQ(wrong, 0);
}

// The motion blur's plain form: every byte summed over the kernel one tap at a time.
Image PlainMotionBlur(const Image& src, double angle, double radius, UINT32 flags)
{
    // Starting from a copy keeps the source bytes in every channel the flags leave out.
    Image out = src;
    // Tap offsets and weights come from the same kernel the filter uses, so only the arithmetic is
    // compared.
    const auto taps = gf::filters::MotionBlurKernel(angle, radius, (flags & IS_MOTIONBLUR_LINEAR) != 0);
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x)
            for (int c = 0; c < src.bpp; ++c)
            {
                if (!(flags & (1u << c)))
                    continue;
                float sum = 0.0f;
                for (const auto& t : taps)
                {
                    // Taps beyond an edge read the nearest edge pixel.
                    const float v = float(src.at(Clamp(x + t.dx, 0, src.w - 1), Clamp(y + t.dy, 0, src.h - 1), c));
                    const float product = t.weight * v;
                    // Sums run in float, tap by tap in the kernel's order; the filter must match
                    // the result byte for byte.
                    sum += product;
                }
                // Adding 0.5 before int() truncates rounds a non-negative sum half up; the clamp
                // keeps it a byte.
                out.at(x, y, c) = BYTE(Clamp(int(sum + 0.5f), 0, 255));
            }
    return out;
}

TEST(FiltersTest, MotionBlurMatchesItsPlainFormOnEveryInstructionSet)
{
    struct Case
    {
        int w, h, bpp;
        double angle, radius;
        UINT32 flags;
    };
    // The sizes and radii cover wide and narrow images, steep angles and images too small for a
    // run of eight inner pixels or with none, over 4, 3 and 1 channels.
    const Case cases[] = {
        {61, 23, 4, 0.0, 7.0, 7},                          // along rows, alpha kept
        {45, 37, 4, 0.5, 9.5, 15},                         // steep share across rows
        {29, 50, 4, M_PI / 2, 12.0, 7 | IS_MOTIONBLUR_LINEAR}, // along columns
        {70, 19, 4, 2.4, 4.3, 15 | IS_MOTIONBLUR_LINEAR},
        {12, 12, 4, 0.3, 3.0, 15},                          // fewer than eight inner pixels
        {9, 30, 4, 0.1, 6.0, 7},                            // no inner pixel at all
        {33, 21, 3, 1.1, 5.0, 7},
        {40, 17, 1, -0.7, 8.0, 1},
    };
    // The lambda runs once per instruction-set level, so each level's path is held to the same
    // reference.
    ForEachSimdLevel(
        [&]
        {
            for (const Case& tc : cases)
            {
                SCOPED_TRACE(testing::Message() << tc.w << "x" << tc.h << "x" << tc.bpp << " angle " << tc.angle);
                Image src(tc.w, tc.h, tc.bpp);
                src.Randomize(unsigned(tc.w * 7 + tc.h));
                const Image want = PlainMotionBlur(src, tc.angle, tc.radius, tc.flags);
                Image got = src;
                ASSERT_TRUE(_is5_MotionBlur(src.data(), tc.w, tc.h, tc.bpp, src.stride, got.data(), got.stride,
                                            tc.angle, tc.radius, tc.flags));
                EXPECT_TRUE(got.px == want.px);
                // Source and destination as one buffer must give the same bytes, so the filter
                // cannot be reading outputs it already wrote.
                Image inPlace = src;
                ASSERT_TRUE(_is5_MotionBlur(inPlace.data(), tc.w, tc.h, tc.bpp, inPlace.stride, inPlace.data(),
                                            inPlace.stride, tc.angle, tc.radius, tc.flags));
                EXPECT_TRUE(inPlace.px == want.px);
            }
        });
}
} // namespace
} // namespace filters_test
