/*
 * Checks the CFloatImg filters: the recursive filters named Deriche and Van Vliet along any axis,
 * how they treat tiny and negative sigmas and the boundary flag, the gradient schemes at the
 * borders, the gradient norm and the edge mask. Most results are compared bit for bit, with
 * SameBits, against the unfiltered image or a second filtered copy. LineOf copies one line out of
 * an image, so that a filter run on the whole image can be checked line by line against the same
 * filter run on that line alone.
 */
#include "imaging/FloatImg.h"

#include "FloatImgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// One line of `img` along `axis` through the fixed other coordinates, as its own image.
CFloatImg LineOf(const CFloatImg& img, char axis, unsigned x, unsigned y, unsigned z, int c)
{
    // 'c', and any other character, walks the channels. The copy is an n × 1 × 1 × 1 image, so
    // filtering it along 'x' covers exactly that line.
    const unsigned n = axis == 'x'   ? img.Width()
                       : axis == 'y' ? img.Height()
                       : axis == 'z' ? img.Depth()
                                     : img.Channels();
    CFloatImg line(n, 1, 1, 1);
    for (unsigned i = 0; i < n; ++i)
        line[i] = axis == 'x'   ? img(i, y, z, c)
                  : axis == 'y' ? img(x, i, z, c)
                  : axis == 'z' ? img(x, y, i, c)
                                : img(x, y, z, static_cast<int>(i));
    return line;
}
} // namespace

TEST(FloatImgFilters, EveryLineIsFilteredAsIfAlone)
{
    // Lines are packed in bands and spread over threads; each must come out exactly as a
    // one-line image filtered on its own.
    // Large enough for the bands to be split over threads.
    const CFloatImg img = RandomImage(37, 23, 50, 3, 1);
    struct Case
    {
        char axis;
        bool vanVliet;
        int order;
    };
    // Each case is an axis, a filter and an order from 0 to 3; the last argument, true, is the
    // boundary flag tested below.
    const Case cases[] = {{'x', false, 0}, {'y', false, 0}, {'z', false, 1}, {'c', false, 2},
                          {'x', true, 0},  {'y', true, 1},  {'z', true, 2},  {'y', true, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.axis << (c.vanVliet ? " Van Vliet " : " Deriche ") << c.order);
        const CFloatImg whole = c.vanVliet ? img.GetVanVliet(1.5f, c.order, c.axis, true)
                                           : img.GetDeriche(1.5f, c.order, c.axis, true);
        // The probes include the first line and the last index on every axis, (36, 22, 49, 2), so
        // lines at band and image edges are checked too.
        const unsigned probes[][4] = {{0, 0, 0, 0}, {17, 9, 2, 1}, {36, 22, 49, 2}, {20, 20, 30, 0}};
        for (const auto& p : probes)
        {
            CFloatImg alone = LineOf(img, c.axis, p[0], p[1], p[2], static_cast<int>(p[3]));
            // Filtering the lone copy along 'x' is the same line that the whole image was filtered
            // along c.axis.
            c.vanVliet ? alone.VanVliet(1.5f, c.order, 'x', true) : alone.Deriche(1.5f, c.order, 'x', true);
            EXPECT_TRUE(SameBits(LineOf(whole, c.axis, p[0], p[1], p[2], static_cast<int>(p[3])), alone));
        }
    }
}

TEST(FloatImgFilters, DericheBelowTheSmallestSigma)
{
    const CFloatImg img = RandomImage(20, 4, 1, 1, 2);
    // At sigma 0.05, smoothing returns the image unchanged. The first derivative instead equals
    // the one at 0.1, yet it still differs from the image.
    EXPECT_TRUE(SameBits(img.GetDeriche(0.05f, 0, 'x', true), img));
    EXPECT_TRUE(SameBits(img.GetDeriche(0.05f, 1, 'x', true), img.GetDeriche(0.1f, 1, 'x', true)));
    EXPECT_FALSE(SameBits(img.GetDeriche(0.05f, 1, 'x', true), img));
}

TEST(FloatImgFilters, DericheOfAConstantLineStaysConstantOnlyWithTheBoundary)
{
    CFloatImg with(40, 1, 1, 1, 100.0f), without(40, 1, 1, 1, 100.0f);
    // On a constant 100 line the boundary flag keeps every value within 0.01. Without it the
    // middle stays near 100 but both ends drop below 70.
    with.Deriche(4.0f, 0, 'x', true);
    without.Deriche(4.0f, 0, 'x', false);
    for (unsigned x = 0; x < 40; ++x)
        EXPECT_NEAR(with[x], 100.0f, 0.01f) << x;
    EXPECT_NEAR(without[20], 100.0f, 0.5f);
    EXPECT_LT(without[0], 70.0f);
    EXPECT_LT(without[39], 70.0f);
}

TEST(FloatImgFilters, NegativeSigmaIsAPercentOfTheLargestSide)
{
    const CFloatImg img = RandomImage(200, 100, 1, 3, 3);
    // On a 200 × 100 image, a blur at -10 matches sigma 20, ten percent of the 200 side. Deriche
    // along y at -10 matches sigma 10.
    EXPECT_TRUE(SameBits(img.GetBlur(-10.0f, true), img.GetBlur(20.0f, true)));
    EXPECT_TRUE(SameBits(img.GetDeriche(-10.0f, 0, 'y', true), img.GetDeriche(10.0f, 0, 'y', true)));
}

TEST(FloatImgFilters, VanVlietSmallSigmas)
{
    const CFloatImg img = RandomImage(30, 3, 1, 1, 4);
    // Van Vliet smoothing at sigma 0.3 returns the image unchanged, while its first derivative
    // equals the one at 0.5.
    EXPECT_TRUE(SameBits(img.GetVanVliet(0.3f, 0, 'x', true), img));
    EXPECT_TRUE(SameBits(img.GetVanVliet(0.3f, 1, 'x', true), img.GetVanVliet(0.5f, 1, 'x', true)));
}

TEST(FloatImgFilters, VanVlietDerivativesLeaveZeroAtTheLineStart)
{
    const CFloatImg img = RandomImage(16, 12, 1, 2, 5);
    for (int order = 1; order <= 3; ++order)
        for (char axis : {'x', 'y'})
        {
            SCOPED_TRACE(testing::Message() << "order " << order << " axis " << axis);
            const CFloatImg d = img.GetVanVliet(2.0f, order, axis, true);
            // Along x, column 0 of each of the 12 rows must be 0; along y, row 0 of each of the 16
            // columns must be 0. Both are checked in channel 1.
            for (unsigned k = 0; k < (axis == 'x' ? 12u : 16u); ++k)
                EXPECT_EQ(axis == 'x' ? d(0, k, 0, 1) : d(k, 0, 0, 1), 0.0f);
        }
}

TEST(FloatImgFilters, VanVlietSmoothingKeepsAConstantLine)
{
    CFloatImg img(50, 1, 1, 1, 80.0f);
    img.VanVliet(3.0f, 0, 'x', true);
    for (unsigned x = 0; x < 50; ++x)
        EXPECT_NEAR(img[x], 80.0f, 0.05f) << x;
}

TEST(FloatImgFilters, GradientSchemesAtTheBorders)
{
    // A ramp 0, 1, 4, 9, 16 in every row.
    CFloatImg img(5, 3, 1, 1);
    for (unsigned y = 0; y < 3; ++y)
        for (unsigned x = 0; x < 5; ++x)
            img(x, y) = static_cast<float>(x * x);
    struct Case
    {
        int scheme;
        std::vector<float> row;
    };
    // Scheme 1 is the forward difference with 0 in the last column, and scheme -1 the backward
    // difference with 0 in the first. Scheme 0 is the half central difference with clamped
    // neighbours, as at x = 0: (1 - 0) / 2 = 0.5, and at x = 4: (16 - 9) / 2 = 3.5. Scheme 2 is
    // eight times scheme 0 on these identical rows, and scheme 7 gives the same as scheme 0.
    const Case cases[] = {{1, {1, 3, 5, 7, 0}},
                          {-1, {0, 1, 3, 5, 7}},
                          {0, {0.5f, 2, 4, 6, 3.5f}},
                          {2, {4, 16, 32, 48, 28}},
                          {7, {0.5f, 2, 4, 6, 3.5f}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scheme);
        CFloatImg out;
        img.Gradient(out, 1, c.scheme);
        for (unsigned x = 0; x < 5; ++x)
            EXPECT_FLOAT_EQ(out(x, 1), c.row[x]);
        CFloatImg across;
        // Direction 2 differentiates across the rows. Every row is the same, so each scheme gives
        // 0 there.
        img.Gradient(across, 2, c.scheme);
        for (float v : Values(across))
            EXPECT_EQ(v, 0.0f);
    }
    CFloatImg ri;
    // The neighbours of (2, 1) are 9 and 1, a difference of 8.
    img.Gradient(ri, 1, 3);
    // (2a + b) times the difference of the neighbours, a and b of the rotation-invariant scheme.
    EXPECT_FLOAT_EQ(ri(2, 1), (2 * 0.14644662f + 0.20710677f) * 8.0f);
}

TEST(FloatImgFilters, GradientNormIsZeroOnAConstantAndEqualInAllChannels)
{
    CFloatImg flat(6, 5, 1, 3, 42.0f);
    // A constant image has no gradient. On random data all three channels receive the same norm,
    // so the result is shared across channels.
    flat.GradientNorm();
    for (float v : Values(flat))
        EXPECT_EQ(v, 0.0f);
    CFloatImg img = RandomImage(9, 7, 1, 3, 6);
    img.GradientNorm();
    for (unsigned y = 0; y < 7; ++y)
        for (unsigned x = 0; x < 9; ++x)
        {
            EXPECT_EQ(img(x, y, 0, 0), img(x, y, 0, 1));
            EXPECT_EQ(img(x, y, 0, 0), img(x, y, 0, 2));
        }
}

TEST(FloatImgFilters, EdgeMaskOfAVerticalStep)
{
    const unsigned w = 20, h = 6, step = 10;
    CFloatImg img(w, h, 1, 3, 0.0f);
    for (int c = 0; c < 3; ++c)
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = step; x < w; ++x)
                img(x, y, 0, c) = 255.0f;
    // The step lies between columns 9 and 10. With threshold 50, only those two columns get 0 in
    // channel 1 and every other pixel gets 1.
    img.EdgeMask(50.0f);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            EXPECT_EQ(img(x, y, 0, 1), x == step - 1 || x == step ? 0.0f : 1.0f) << x << "," << y;
}
