/*
 * Checks Dilate and Erode of CFloatImg, the maximum and minimum over a box of the given size on
 * each axis. The results are compared against WindowExtreme, a direct per-position scan of a
 * clipped window along one line. Small fixed cases pin down odd and even element sizes, elements
 * longer than the line and unit elements. A randomized sweep then checks sizes 2 to 7 on each
 * axis, in both operations.
 */
#include "imaging/FloatImg.h"

#include "FloatImgTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
// The extreme over the clipped window of each position, straight from the definition.
std::vector<float> WindowExtreme(const std::vector<float>& line, unsigned s, bool dilate)
{
    // With h = s / 2, dilation reaches s - h - 1 back and h forward, and erosion the reverse. For
    // s = 3 both reach one each way. For s = 2, dilation covers [p, p + 1] and erosion [p - 1, p].
    const int n = static_cast<int>(line.size()), h = static_cast<int>(s / 2);
    const int back = dilate ? static_cast<int>(s) - h - 1 : h;
    const int fwd = dilate ? h : static_cast<int>(s) - h - 1;
    std::vector<float> out(n);
    for (int p = 0; p < n; ++p)
    {
        // The scan starts from the first in-range element, so the clipped window never reads
        // before index 0 or past n - 1.
        float v = line[std::max(0, p - back)];
        for (int i = std::max(0, p - back); i <= std::min(n - 1, p + fwd); ++i)
            v = dilate ? std::max(v, line[i]) : std::min(v, line[i]);
        out[p] = v;
    }
    return out;
}
} // namespace

TEST(FloatImgMorphology, ThreeByThreeSquares)
{
    CFloatImg bright(7, 7, 1, 1, 0.0f), dark(7, 7, 1, 1, 9.0f);
    bright(3, 3) = 9.0f;
    dark(3, 3) = 0.0f;
    bright.Dilate(3, 3, 1);
    dark.Erode(3, 3, 1);
    for (unsigned y = 0; y < 7; ++y)
        for (unsigned x = 0; x < 7; ++x)
        {
            const bool inside = x >= 2 && x <= 4 && y >= 2 && y <= 4;
            EXPECT_EQ(bright(x, y), inside ? 9.0f : 0.0f) << x << "," << y;
            EXPECT_EQ(dark(x, y), inside ? 0.0f : 9.0f) << x << "," << y;
        }
}

TEST(FloatImgMorphology, EvenElementsReachToOppositeSides)
{
    const unsigned c = 4;
    CFloatImg bright(9, 1, 1, 1, 0.0f), dark(9, 1, 1, 1, 1.0f);
    bright[c] = 1.0f;
    dark[c] = 0.0f;
    // Size 2 worked through: a bright pixel at 4 lies in the dilation windows [p, p + 1] for p = 3
    // and 4. A dark pixel at 4 lies in the erosion windows [p - 1, p] for p = 4 and 5.
    bright.Dilate(2, 1, 1);
    dark.Erode(2, 1, 1);
    for (unsigned x = 0; x < 9; ++x)
    {
        EXPECT_EQ(bright[x], x == c - 1 || x == c ? 1.0f : 0.0f) << x;
        EXPECT_EQ(dark[x], x == c || x == c + 1 ? 0.0f : 1.0f) << x;
    }
}

TEST(FloatImgMorphology, AnElementLargerThanTheLineTakesItsExtreme)
{
    const CFloatImg line = MakeImage(10, 1, 1, 1, {3, 8, 1, 5, 9, 2, 7, 4, 6, 0});
    CFloatImg d(line), e(line);
    // Size 50 covers the whole 10-pixel line from every position, so each pixel takes the line's
    // maximum 9 or minimum 0.
    d.Dilate(50, 1, 1);
    e.Erode(50, 1, 1);
    for (unsigned x = 0; x < 10; ++x)
    {
        EXPECT_EQ(d[x], 9.0f);
        EXPECT_EQ(e[x], 0.0f);
    }
}

TEST(FloatImgMorphology, UnitElementsAndSinglePixelAxesChangeNothing)
{
    const CFloatImg img = RandomImage(6, 5, 1, 2, 7);
    CFloatImg a(img), b(img);
    a.Erode(1, 1, 1);
    b.Dilate(1, 1, 1);
    EXPECT_TRUE(SameBits(a, img));
    EXPECT_TRUE(SameBits(b, img));
    const CFloatImg column = RandomImage(1, 8, 1, 1, 8);
    CFloatImg c(column);
    // An element 5 wide along x, on a 1-pixel-wide column, clips to the pixel itself.
    c.Dilate(5, 1, 1);
    EXPECT_TRUE(SameBits(c, column));
}

TEST(FloatImgMorphology, MatchesTheWindowDefinitionOnEveryAxis)
{
    // Few distinct values, so that equal extremes leave and enter the windows.
    CFloatImg img(13, 11, 4, 2);
    std::mt19937 rng(9);
    // rng() % 4 gives only 0 to 3, so equal extremes often leave and enter the windows together.
    for (unsigned i = 0; i < img.Size(); ++i)
        img[i] = static_cast<float>(rng() % 4);
    for (unsigned s = 2; s <= 7; ++s)
        for (bool dilate : {false, true})
            for (int axis = 0; axis < 3; ++axis)
            {
                SCOPED_TRACE(testing::Message()
                             << "size " << s << (dilate ? " dilate" : " erode") << " axis " << axis);
                CFloatImg out(img);
                const unsigned sx = axis == 0 ? s : 1, sy = axis == 1 ? s : 1, sz = axis == 2 ? s : 1;
                dilate ? out.Dilate(sx, sy, sz) : out.Erode(sx, sy, sz);
                for (int c = 0; c < 2; ++c)
                    for (unsigned z = 0; z < 4; ++z)
                        for (unsigned y = 0; y < 11; ++y)
                        {
                            const unsigned n = axis == 0 ? 13 : axis == 1 ? 11 : 4;
                            std::vector<float> line(n), got(n);
                            for (unsigned i = 0; i < n; ++i)
                            {
                                const unsigned x = axis == 0 ? i : y % 13;
                                const unsigned yy = axis == 1 ? i : y;
                                const unsigned zz = axis == 2 ? i : z;
                                line[i] = img(x, yy, zz, c);
                                got[i] = out(x, yy, zz, c);
                            }
                            // ASSERT stops the test at the first wrong line instead of reporting
                            // every later one.
                            ASSERT_EQ(got, WindowExtreme(line, s, dilate));
                        }
            }
}
