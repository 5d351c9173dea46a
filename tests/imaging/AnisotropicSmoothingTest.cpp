/*
 * Checks Expand and Thin, which set each pixel's selected byte to the minimum (Expand) or maximum
 * (Thin) over a disk of the given radius. The results are compared with DiskExtreme, a brute-force
 * reference built from the same MakeDiskProfile half-heights. Further tests pin the exact
 * profiles, the disk clipped at the border and which byte a channel number selects. They also
 * cover the no-op for a radius of zero or less, the wait cursor a real radius records, and the
 * grey, alpha-keeping output of EdgeMapBGRA and GradientNormBGRA on a vertical step.
 */
#include "imaging/AnisotropicSmoothing.h"

#include "platform/base/UserFeedback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
// Entry r + dx is how far the disk reaches up and down in column dx, so Profile(1) = {1, 1, 1} is
// a full 3 x 3 square.
std::vector<int> Profile(int r)
{
    std::vector<int> h(2 * r + 1);
    CAnisotropicSmoothing::MakeDiskProfile(h.data(), r);
    return h;
}

// Extreme of one byte over the disk, straight from the definition.
std::vector<BYTE> DiskExtreme(const std::vector<BYTE>& plane, int w, int h, int r, bool max)
{
    const std::vector<int> prof = Profile(r);
    std::vector<BYTE> out(plane.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Start from the identity of the chosen extreme. Disk cells outside the image are
            // skipped rather than padded, so border pixels use a clipped disk.
            BYTE v = max ? 0 : 255;
            for (int dx = -r; dx <= r; ++dx)
                for (int dy = -prof[r + dx]; dy <= prof[r + dx]; ++dy)
                {
                    const int xx = x + dx, yy = y + dy;
                    if (xx >= 0 && xx < w && yy >= 0 && yy < h)
                        v = max ? std::max(v, plane[yy * w + xx]) : std::min(v, plane[yy * w + xx]);
                }
            out[y * w + x] = v;
        }
    return out;
}
} // namespace

TEST(AnisotropicSmoothing, DiskProfiles)
{
    EXPECT_EQ(Profile(1), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(Profile(2), (std::vector<int>{1, 2, 2, 2, 1}));
    EXPECT_EQ(Profile(3), (std::vector<int>{2, 3, 3, 3, 3, 3, 2}));
    EXPECT_EQ(Profile(5), (std::vector<int>{2, 4, 4, 5, 5, 5, 5, 5, 4, 4, 2}));
}

TEST(AnisotropicSmoothing, ExpandAndThinMakeDisksAroundOnePixel)
{
    // Half-heights {2, 3, 3, 3, 3, 3, 2} cover 5 + 5 · 7 + 5 = 45 pixels, the count the lone spot
    // must grow to.
    const int w = 15, h = 13, r = 3;
    for (bool thin : {false, true})
    {
        SCOPED_TRACE(thin ? "Thin" : "Expand");
        // Expand spreads the minimum, so a dark spot grows on white. Thin spreads the maximum, so
        // a light spot grows on black.
        const BYTE ground = thin ? 0 : 255, spot = thin ? 255 : 0;
        std::vector<BYTE> pixels(w * h, ground);
        pixels[6 * w + 7] = spot;
        CAnisotropicSmoothing s;
        thin ? s.Thin(pixels.data(), w, h, r, 1, 1) : s.Expand(pixels.data(), w, h, r, 1, 1);
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), spot), 45);
        const std::vector<int> prof = Profile(r);
        for (int dx = -r; dx <= r; ++dx)
        {
            // The lowest row each column reaches holds the spot, and the row just above its top
            // stays ground, so the reach is exact at both ends.
            EXPECT_EQ(pixels[(6 + prof[r + dx]) * w + 7 + dx], spot);
            EXPECT_EQ(pixels[(6 - prof[r + dx] - 1) * w + 7 + dx], ground);
        }
    }
}

TEST(AnisotropicSmoothing, MatchesTheDiskDefinition)
{
    // Large enough for the rows to be split over threads.
    std::mt19937 rng(31);
    const int w = 120, h = 90;
    std::vector<BYTE> plane(w * h);
    for (BYTE& b : plane)
        b = static_cast<BYTE>(rng() % 6 * 50);
    // Radius 30 is a third of the height, so most disks are clipped by the border.
    for (int r : {1, 2, 4, 7, 30})
        for (bool max : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "radius " << r << (max ? " thin" : " expand"));
            std::vector<BYTE> pixels = plane;
            CAnisotropicSmoothing s;
            max ? s.Thin(pixels.data(), w, h, r, 1, 1) : s.Expand(pixels.data(), w, h, r, 1, 1);
            EXPECT_EQ(pixels, DiskExtreme(plane, w, h, r, max));
        }
}

TEST(AnisotropicSmoothing, ChannelSelection)
{
    struct Case
    {
        int channel;
        std::vector<BYTE> changed; // bytes of every pixel that change
    };
    // Channels 1 to 3 select bytes 0 to 2, and out-of-range numbers are held at the ends (-5 acts
    // as 1, 9 as 3). Channel 0 changes all three colour bytes, and byte 3 never changes.
    const Case cases[] = {{0, {1, 1, 1, 0}}, {1, {1, 0, 0, 0}}, {-5, {1, 0, 0, 0}},
                          {2, {0, 1, 0, 0}}, {3, {0, 0, 1, 0}}, {9, {0, 0, 1, 0}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.channel);
        // 3 x 1 pixels; the middle one dark in every byte.
        std::vector<BYTE> pixels = {200, 210, 220, 9, 30, 60, 90, 9, 200, 210, 220, 9};
        const std::vector<BYTE> before = pixels;
        // With radius 1 on a 3 x 1 image, the middle pixel takes the maximum of itself and its two
        // light neighbours; 4 is the byte step between pixels.
        CAnisotropicSmoothing().Thin(pixels.data(), 3, 1, 1, c.channel, 4);
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(pixels[4 + b] != before[4 + b], c.changed[b] != 0) << "byte " << b;
        if (c.channel == 0)
        {
            // With channel 0 the neighbours count by the mean of their colour bytes, (200 + 210 +
            // 220) / 3 = 210.
            EXPECT_EQ(pixels[4], (200 + 210 + 220) / 3);
        }
    }
}

TEST(AnisotropicSmoothing, TinyImageTakesTheExtremeOfAll)
{
    std::vector<BYTE> pixels = {40, 10, 90, 70};
    // Radius 10 exceeds the 2 x 2 image, so every pixel takes the extreme of all four.
    CAnisotropicSmoothing().Expand(pixels.data(), 2, 2, 10, 1, 1);
    EXPECT_EQ(pixels, (std::vector<BYTE>{10, 10, 10, 10}));
    pixels = {40, 10, 90, 70};
    CAnisotropicSmoothing().Thin(pixels.data(), 2, 2, 10, 1, 1);
    EXPECT_EQ(pixels, (std::vector<BYTE>{90, 90, 90, 90}));
}

TEST(AnisotropicSmoothing, WaitCursorOnlyForARealRadius)
{
    std::vector<BYTE> pixels = {40, 10, 90, 70};
    const long before = gf::RecordedWaitCursors();
    // Radii 0 and -3 leave the pixels alone and record no wait cursor.
    CAnisotropicSmoothing().Expand(pixels.data(), 2, 2, 0, 1, 1);
    CAnisotropicSmoothing().Thin(pixels.data(), 2, 2, -3, 1, 1);
    EXPECT_EQ(pixels, (std::vector<BYTE>{40, 10, 90, 70}));
    EXPECT_EQ(gf::RecordedWaitCursors(), before);
    CAnisotropicSmoothing().Thin(pixels.data(), 2, 2, 1, 1, 1);
    EXPECT_EQ(gf::RecordedWaitCursors(), before + 1);
    EXPECT_EQ(gf::OpenWaitCursors(), 0);
}

TEST(AnisotropicSmoothing, EdgeMapAndGradientOfAStep)
{
    const int w = 16, h = 4;
    std::vector<BYTE> step(w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            BYTE* p = &step[4 * (y * w + x)];
            // Grey 20 left of x = 8 and 220 from there on. The alpha byte holds x + 1 so its
            // pass-through can be checked.
            p[0] = p[1] = p[2] = x < 8 ? 20 : 220;
            p[3] = static_cast<BYTE>(x + 1);
        }
    std::vector<BYTE> edges = step, gradient = step;
    CAnisotropicSmoothing().EdgeMapBGRA(edges.data(), w, h, 0.0f, 50.0f);
    CAnisotropicSmoothing().GradientNormBGRA(gradient.data(), w, h, 0.5f, 0.0f, 0.0f, 100.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const BYTE* e = &edges[4 * (y * w + x)];
            const BYTE* g = &gradient[4 * (y * w + x)];
            // Only the columns either side of the step see a difference; both maps show it as 0
            // and flat ground near 255.
            const bool onStep = x == 7 || x == 8;
            EXPECT_EQ(e[0], onStep ? 0 : 255) << x;
            // Flat areas keep a trace of rounding in the gradient: 254 or 255.
            if (onStep)
            {
                EXPECT_EQ(g[0], 0) << x;
            }
            else
            {
                EXPECT_GE(g[0], 254) << x;
            }
            EXPECT_EQ(e[1], e[0]);
            EXPECT_EQ(g[2], g[0]);
            EXPECT_EQ(e[3], x + 1);
            EXPECT_EQ(g[3], x + 1);
        }
}
