/*
 * Checks a distance transform that takes an 8-bit plane, finds sites in it against a threshold and
 * writes the distances into a 4-byte-per-pixel image. The order of calls is SetSource, then
 * Compute, then WriteTo. Compute can be run again after the plane changes. The cases show that a
 * pixel below the threshold is a site, or a pixel above it when Compute is given true. They also
 * show that the border ring copies its inner neighbour. The tests cover one site, no sites, all
 * sites, the three write modes, inverted sites, an image of the wrong size and a plane wider than
 * 32767 columns.
 */
#include "imaging/DistanceTransform.h"

#include "imaging/QuickBitmap.h"
#include "imaging/QuickBitmap8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// Fills a whole plane with one value. Each test then lowers or raises single pixels to make its
// sites.
void MakePlane(CQuickBitmap8& plane, int w, int h, BYTE value)
{
    plane.Create(w, h);
    std::fill(plane.GetData(), plane.GetData() + w * h, value);
}

// Channel bytes 0 to 2 get b and byte 3 gets alpha. Tests can then see which bytes WriteTo
// rewrites and which it keeps.
void MakeImage(CQuickBitmap& image, int w, int h, BYTE b, BYTE alpha)
{
    image.Create(w, h);
    for (int i = 0; i < w * h; ++i)
    {
        BYTE* p = image.GetBits() + 4 * i;
        p[0] = p[1] = p[2] = b;
        p[3] = alpha;
    }
}

// Reads one byte of pixel (x, y) in a 4-byte-per-pixel image: byte 0 is the first channel and byte
// 3 the alpha.
BYTE At(const CQuickBitmap& image, int x, int y, int byte = 0)
{
    return image.GetBits()[4 * (y * image.GetWidth() + x) + byte];
}
} // namespace

TEST(DistanceTransform, OneSiteInTheMiddle)
{
    CQuickBitmap8 plane;
    MakePlane(plane, 11, 11, 255);
    // With a threshold of 255, the centre pixel set to 0 is the only site. Every other pixel is
    // 255, which is not below 255.
    plane.GetData()[5 * 11 + 5] = 0;
    CDistanceTransform dt;
    dt.SetSource(&plane, 255);
    dt.Compute(false);
    EXPECT_EQ(dt.GetSiteCount(), 1);
    CQuickBitmap image;
    MakeImage(image, 11, 11, 99, 42);
    dt.WriteTo(&image, 0);
    EXPECT_EQ(At(image, 5, 5), 0);
    // The four inner corners are the farthest pixels, at sqrt(32), about 5.657 from the centre.
    // They come out as 254.
    for (auto [x, y] : {std::pair{1, 1}, {9, 1}, {1, 9}, {9, 9}})
        EXPECT_EQ(At(image, x, y), 254) << x << "," << y;
    EXPECT_EQ(At(image, 5, 1), 180); // distance 4 of sqrt(32)
    // The outer ring repeats the nearest inner pixel. Channel 1 equals channel 0, and in mode 0
    // the alpha 42 is kept.
    for (int i = 0; i < 11; ++i)
    {
        EXPECT_EQ(At(image, 0, i), At(image, 1, std::clamp(i, 1, 9)));
        EXPECT_EQ(At(image, 10, i), At(image, 9, std::clamp(i, 1, 9)));
        EXPECT_EQ(At(image, i, 0), At(image, i, 1));
        EXPECT_EQ(At(image, i, 10), At(image, i, 9));
        EXPECT_EQ(At(image, i, 3, 1), At(image, i, 3, 0));
        EXPECT_EQ(At(image, i, 3, 3), 42);
    }
}

TEST(DistanceTransform, NoSitesClearsEveryByte)
{
    CQuickBitmap8 plane;
    // Every pixel is 200 and the threshold is 100, so none lies below it and there is no site. In
    // mode 1 all four bytes of each pixel, alpha included, become 0.
    MakePlane(plane, 6, 5, 200);
    CDistanceTransform dt;
    dt.SetSource(&plane, 100);
    dt.Compute(false);
    EXPECT_EQ(dt.GetSiteCount(), 0);
    CQuickBitmap image;
    MakeImage(image, 6, 5, 99, 42);
    dt.WriteTo(&image, 1);
    for (int i = 0; i < 6 * 5 * 4; ++i)
        EXPECT_EQ(image.GetBits()[i], 0);
}

TEST(DistanceTransform, EverySiteGivesZeroOrKeepsInModeTwo)
{
    CQuickBitmap8 plane;
    MakePlane(plane, 5, 4, 0);
    CDistanceTransform dt;
    dt.SetSource(&plane, 128);
    dt.Compute(false);
    EXPECT_EQ(dt.GetMaxDistance(), 0.0f);
    // Every distance is 0. Modes 0 and 1 write 0, while mode 2 leaves the pixel's own 77.
    const BYTE expected[3] = {0, 0, 77};
    for (int mode = 0; mode < 3; ++mode)
    {
        CQuickBitmap image;
        MakeImage(image, 5, 4, 77, 1);
        dt.WriteTo(&image, mode);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(At(image, x, y), expected[mode]) << "mode " << mode;
    }
}

TEST(DistanceTransform, SignedModesAroundTheBoundary)
{
    // One interior row of 101 pixels with the site at its left end: distances 0..100.
    CQuickBitmap8 plane;
    // In a 103 by 3 plane the interior row is y = 1, columns 1 to 101. The site at column 1 makes
    // column 101 the farthest pixel, at distance 100.
    MakePlane(plane, 103, 3, 255);
    plane.GetData()[103 + 1] = 0;
    CDistanceTransform dt;
    dt.SetSource(&plane, 255);
    dt.Compute(false);
    EXPECT_EQ(dt.GetMaxDistance(), 100.0f);
    CQuickBitmap image;
    MakeImage(image, 103, 3, 50, 0);
    dt.WriteTo(&image, 1);
    // In mode 1, distance 0 maps to 128 and the largest distance to 255.
    EXPECT_EQ(At(image, 1, 1), 128);
    EXPECT_EQ(At(image, 101, 1), 255);
    MakeImage(image, 103, 3, 50, 0);
    dt.WriteTo(&image, 2);
    EXPECT_EQ(At(image, 1, 1), 50);  // g = 128 keeps its value
    EXPECT_EQ(At(image, 2, 1), 126); // g = 129
    EXPECT_EQ(At(image, 101, 1), 0);
}

TEST(DistanceTransform, InvertedSitesAndMismatchedImages)
{
    CQuickBitmap8 plane;
    MakePlane(plane, 3, 3, 0);
    CDistanceTransform dt;
    dt.SetSource(&plane, 128);
    // With inversion the test flips. The all-zero plane has no site; then the centre raised to
    // 200, above 128, is the one site.
    dt.Compute(true); // the one interior pixel is not bright: no sites
    EXPECT_EQ(dt.GetSiteCount(), 0);
    plane.GetData()[4] = 200;
    dt.Compute(true);
    EXPECT_EQ(dt.GetSiteCount(), 1);
    CQuickBitmap image;
    MakeImage(image, 3, 3, 60, 5);
    dt.WriteTo(&image, 0);
    EXPECT_EQ(At(image, 0, 0), 0);

    CQuickBitmap other;
    // The image is 4 wide but the plane is 3 by 3, so WriteTo must leave every byte at 60. A null
    // image must simply return.
    MakeImage(other, 4, 3, 60, 5);
    dt.WriteTo(&other, 0);
    for (int i = 0; i < 4 * 3; ++i)
        EXPECT_EQ(other.GetBits()[4 * i], 60);
    dt.WriteTo(nullptr, 0);
}

TEST(DistanceTransform, SitesFarToTheRightOfAWidePlane)
{
    // Columns beyond 32767 fill the high bit of a site's code.
    const int w = 40001;
    CQuickBitmap8 plane;
    MakePlane(plane, w, 3, 255);
    // Index w + w - 2 is row 1, column w - 2, the last interior column. The farthest interior
    // pixel, column 1, is w - 3 away, so the column code needs its high bit.
    plane.GetData()[w + w - 2] = 0;
    CDistanceTransform dt;
    dt.SetSource(&plane, 255);
    dt.Compute(false);
    EXPECT_EQ(dt.GetMaxDistance(), static_cast<float>(w - 3));
    CQuickBitmap image;
    MakeImage(image, w, 3, 0, 0);
    dt.WriteTo(&image, 0);
    EXPECT_EQ(At(image, 1, 1), 255);
    EXPECT_EQ(At(image, w - 2, 1), 0);
}
