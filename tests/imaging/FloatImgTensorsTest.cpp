/*
 * Checks the tensor-based CFloatImg operations: structure tensors, the fan of blur directions,
 * blurring along a tensor field, diffusion tensors, anisotropic blur and sharpening, including the
 * BGRA sharpen. Small images pin down exact values at borders and in edge cases. Random images
 * check that results stay within the input's range. Large images check that work split across
 * threads gives the same bits as a serial reference. PlainInverseDiffusion is that reference for
 * the inverse diffusion sharpen, and ExpectSameBytesForEveryThreadCount compares the returned
 * values across thread counts.
 */
#include "imaging/FloatImg.h"
#include "imaging/FloatImgFan.h"

#include "FloatImgTestSupport.h"
#include "tests/support/ThreadCounts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Every channel holds its column index x, so the x derivative is the same in all channels and the
// y derivative is 0.
CFloatImg Ramp(unsigned w, unsigned h)
{
    CFloatImg img(w, h, 1, 3);
    for (int c = 0; c < 3; ++c)
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x)
                img(x, y, 0, c) = static_cast<float>(x);
    return img;
}

// A field of the same tensor everywhere.
CFloatImg Field(unsigned w, unsigned h, float xx, float xy, float yy)
{
    CFloatImg g(w, h, 1, 3);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
        {
            g(x, y, 0, 0) = xx;
            g(x, y, 0, 1) = xy;
            g(x, y, 0, 2) = yy;
        }
    return g;
}

void ExpectWithin(const CFloatImg& img, float lo, float hi)
{
    // Every value of every channel must lie within [lo, hi].
    for (float v : Values(img))
    {
        EXPECT_GE(v, lo);
        EXPECT_LE(v, hi);
    }
}
} // namespace

TEST(FloatImgTensors, StructureTensorsOfARamp)
{
    const CFloatImg ramp = Ramp(6, 4);
    CFloatImg T;
    ramp.StructureTensors(T, 0);
    ASSERT_EQ(T.Channels(), 3);
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 6; ++x)
        {
            // Scheme 0 takes half the central difference with clamped neighbours. Inside the ramp
            // that is (x + 1 - (x - 1)) / 2 = 1, so summed over three channels xx = 3. At x = 0 it
            // is (1 - 0) / 2 = 0.5, giving 3 × 0.25 = 0.75.
            EXPECT_EQ(T(x, y, 0, 0), x == 0 || x == 5 ? 0.75f : 3.0f) << x;
            EXPECT_EQ(T(x, y, 0, 1), 0.0f);
            EXPECT_EQ(T(x, y, 0, 2), 0.0f);
        }
    for (int scheme : {1, 2})
    {
        ramp.StructureTensors(T, scheme);
        EXPECT_EQ(T(2, 1, 0, 0), 3.0f) << scheme;
        EXPECT_EQ(T(2, 1, 0, 1), 0.0f) << scheme;
        EXPECT_EQ(T(2, 1, 0, 2), 0.0f) << scheme;
    }
    CFloatImg(5, 5, 1, 3, 9.0f).StructureTensors(T, 2);
    for (float v : Values(T))
        EXPECT_EQ(v, 0.0f);
    // A depth of 2 gives an empty tensor image.
    CFloatImg(3, 3, 2, 3, 1.0f).StructureTensors(T, 0);
    EXPECT_TRUE(T.IsEmpty());
}

TEST(FloatImgTensors, FanOfDirections)
{
    struct Case
    {
        float da;
        float first;
        size_t count;
    };
    // A step below one degree acts as one degree.
    const Case cases[] = {{30, 0, 12}, {50, 5, 8},     {110, 15, 4},  {360, 0, 1},
                          {1, 0, 360}, {0.5f, 0, 360}, {700, 180, 1}, {0, 0, 0}};
    for (const Case& c : cases)
    {
        const std::vector<float> angles = gf::floatimg::FanAngles(c.da);
        ASSERT_EQ(angles.size(), c.count) << c.da;
        if (c.count > 0)
        {
            EXPECT_EQ(angles.front(), c.first) << c.da;
            // The last angle is first + step × (count - 1). A step below 1 is multiplied by 1/da,
            // so it is counted as 1, giving 359 for 360 angles.
            EXPECT_EQ(angles.back(), c.first + c.da * (c.count - 1) * (c.da < 1 ? 1 / c.da : 1)) << c.da;
        }
    }
}

TEST(FloatImgTensors, BlurTensorFieldFollowsTheFanDirections)
{
    // One bright column; an isotropic field. A single direction (0 degrees) looks to the
    // right only, two directions (0 and 180) to both sides alike.
    CFloatImg img(15, 5, 1, 3, 0.0f);
    for (int c = 0; c < 3; ++c)
        for (unsigned y = 0; y < 5; ++y)
            img(7, y, 0, c) = 100.0f;
    const CFloatImg G = Field(15, 5, 1, 0, 1);
    CFloatImg right(img), both(img);
    // The arguments after the field are amplitude, dl, the fan step in degrees, 1.45, the
    // interpolation mode and the fast flag. A step of 360 gives the single direction 0; a step of
    // 180 gives 0 and 180.
    right.BlurTensorField(G, 2.0f, 0.8f, 360.0f, 1.45f, 0, true);
    both.BlurTensorField(G, 2.0f, 0.8f, 180.0f, 1.45f, 0, true);
    EXPECT_GT(right(6, 2, 0, 0), 0.0f);
    EXPECT_EQ(right(8, 2, 0, 0), 0.0f);
    EXPECT_GT(both(6, 2, 0, 0), 0.0f);
    EXPECT_EQ(both(6, 2, 0, 0), both(8, 2, 0, 0));
}

TEST(FloatImgTensors, BlurTensorFieldEdgeCases)
{
    const CFloatImg img = RandomImage(12, 10, 1, 3, 21, 10.0f, 200.0f);
    const CFloatImg G = RandomImage(12, 10, 1, 3, 22, 0.0f, 1.0f);
    struct Case
    {
        const char* name;
        float amplitude, dl;
        const CFloatImg* field;
    };
    const CFloatImg small = Field(11, 10, 1, 0, 1);
    const CFloatImg oneChannel(12, 10, 1, 1, 1.0f);
    // Each of these must leave the image bit for bit unchanged: amplitude 0, a negative dl, a
    // field of another size and a one-channel field.
    const Case unchanged[] = {{"amplitude 0", 0.0f, 0.8f, &G},
                              {"negative step", 5.0f, -1.0f, &G},
                              {"field of another size", 5.0f, 0.8f, &small},
                              {"field of one channel", 5.0f, 0.8f, &oneChannel}};
    for (const Case& c : unchanged)
    {
        CFloatImg out(img);
        out.BlurTensorField(*c.field, c.amplitude, c.dl, 30.0f, 1.45f, 0, true);
        EXPECT_TRUE(SameBits(out, img)) << c.name;
    }
    float lo = 0.0f;
    // MinMax returns the maximum and writes the minimum into lo.
    const float hi = img.MinMax(lo);
    for (int interpolation : {0, 1, 2})
        for (bool fast : {true, false})
        {
            CFloatImg out(img);
            // For every interpolation mode, fast or not, a real blur must change the image and
            // stay within its former range.
            out.BlurTensorField(G, 30.0f, 0.8f, 45.0f, 1.45f, interpolation, fast);
            EXPECT_FALSE(SameBits(out, img));
            ExpectWithin(out, lo, hi);
        }
    // A fraction of a degree acts as one degree.
    CFloatImg fraction(img), one(img);
    fraction.BlurTensorField(G, 3.0f, 0.8f, 0.5f, 1.45f, 0, true);
    one.BlurTensorField(G, 3.0f, 0.8f, 1.0f, 1.45f, 0, true);
    EXPECT_TRUE(SameBits(fraction, one));
}

TEST(FloatImgTensors, BlurTensorFieldTakesThePlanarPartOfAVolumeField)
{
    const CFloatImg img = RandomImage(10, 8, 1, 3, 23);
    const CFloatImg G3 = RandomImage(10, 8, 1, 3, 24, 0.0f, 1.0f);
    // The planar tensor is taken from channels 0, 1 and 3 of a six-channel field, the rest filled
    // with 0.5. This holds for a fan blur and, with a step of 0, for the Laplacian path.
    CFloatImg G6(10, 8, 1, 6, 0.5f);
    for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 0; x < 10; ++x)
        {
            G6(x, y, 0, 0) = G3(x, y, 0, 0);
            G6(x, y, 0, 1) = G3(x, y, 0, 1);
            G6(x, y, 0, 3) = G3(x, y, 0, 2);
        }
    CFloatImg a(img), b(img);
    a.BlurTensorField(G3, 10.0f, 0.8f, 60.0f, 1.45f, 1, false);
    b.BlurTensorField(G6, 10.0f, 0.8f, 60.0f, 1.45f, 1, false);
    EXPECT_TRUE(SameBits(a, b));
    CFloatImg c(img), d(img);
    c.BlurTensorField(G3, 3.0f, 0.5f, 0.0f, 1.45f, 0, true);
    d.BlurTensorField(G6, 3.0f, 0.5f, 0.0f, 1.45f, 0, true);
    EXPECT_TRUE(SameBits(c, d));
}

TEST(FloatImgTensors, OrientedLaplacianStepsByTheLargestVelocity)
{
    CFloatImg img(7, 7, 1, 1, 0.0f);
    img(3, 3) = 100.0f;
    // A step of 0 on an isotropic field runs the oriented Laplacian. dl / 400 = 0.5 / 400 is the
    // factor for every pixel, so a side neighbour, whose Laplacian is 100, gains 100 × 0.5 / 400 =
    // 0.125. The diagonal stays 0, outside the 5-point stencil.
    img.BlurTensorField(Field(7, 7, 1, 0, 1), 1.0f, 0.5f, 0.0f, 1.45f, 0, true);
    // The spike has the largest Laplacian (-400), so it moves by exactly dl.
    EXPECT_FLOAT_EQ(img(3, 3), 99.5f);
    EXPECT_FLOAT_EQ(img(2, 3), 0.125f);
    EXPECT_EQ(img(2, 2), 0.0f);
}

TEST(FloatImgTensors, DiffusionTensors)
{
    CFloatImg flat(6, 5, 1, 3, 50.0f);
    // A flat image gives the identity tensor at every pixel. An image of depth 2, below, is
    // cleared to width 0.
    flat.DiffusionTensors(0.3f, 1.0f, 0.0f, 1.0f, true);
    ASSERT_EQ(flat.Channels(), 3);
    // No structure: equal weights along and across, the identity tensor.
    for (unsigned y = 0; y < 5; ++y)
        for (unsigned x = 0; x < 6; ++x)
        {
            EXPECT_NEAR(flat(x, y, 0, 0), 1.0f, 1e-6f);
            EXPECT_NEAR(flat(x, y, 0, 1), 0.0f, 1e-6f);
            EXPECT_NEAR(flat(x, y, 0, 2), 1.0f, 1e-6f);
        }
    // Across a vertical edge (the x direction) the weight falls with full anisotropy.
    CFloatImg edge(12, 6, 1, 3, 0.0f);
    for (int c = 0; c < 3; ++c)
        for (unsigned y = 0; y < 6; ++y)
            for (unsigned x = 6; x < 12; ++x)
                edge(x, y, 0, c) = 255.0f;
    const CFloatImg T = edge.GetDiffusionTensors(0.3f, 1.0f, 0.0f, 0.0f, true);
    // At x = 6, right at the step, the weight across the edge falls near 0, while the weight along
    // it stays larger.
    EXPECT_LT(T(6, 3, 0, 0), 1e-3f);
    EXPECT_GT(T(6, 3, 0, 2), T(6, 3, 0, 0));
    EXPECT_EQ(edge(6, 3, 0, 0), 255.0f); // the copy form leaves the image

    CFloatImg volume(4, 4, 2, 3, 1.0f);
    volume.DiffusionTensors(0.3f, 1.0f, 0.0f, 1.0f, true);
    EXPECT_TRUE(volume.IsEmpty());
    EXPECT_EQ(volume.Width(), 0u);
}

TEST(FloatImgTensors, BlurAnisotropicSmoothsAlongAnEdgeWithinTheRange)
{
    CFloatImg img = RandomImage(24, 16, 1, 3, 25, 0.0f, 40.0f);
    for (int c = 0; c < 3; ++c)
        for (unsigned y = 0; y < 16; ++y)
            for (unsigned x = 12; x < 24; ++x)
                img(x, y, 0, c) += 200.0f;
    float lo = 0.0f;
    const float hi = img.MinMax(lo);
    CFloatImg out(img);
    // The left half is 0 to 40 noise and the right half is 200 to 240. The blur must pull the left
    // side below 60, keep the right side above 180 and stay within the input's range.
    out.BlurAnisotropic(50.0f, 0.3f, 1.0f, 0.0f, 3.0f, 0.8f, 110.0f, 1.45f, 0, true);
    ExpectWithin(out, lo, hi);
    // Noise is smoothed, the edge stays.
    EXPECT_LT(out(4, 8, 0, 0), 60.0f);
    EXPECT_GT(out(20, 8, 0, 0), 180.0f);
    EXPECT_FALSE(SameBits(out, img));
}

TEST(FloatImgTensors, SharpenStaysInTheFormerRange)
{
    const CFloatImg img = RandomImage(16, 12, 1, 3, 26, 20.0f, 220.0f);
    float lo = 0.0f;
    const float hi = img.MinMax(lo);
    for (bool shock : {false, true})
    {
        CFloatImg out(img);
        // The shock flag picks the sharpen variant. Either way a real amplitude changes the image
        // within its range and leaves a flat image exactly as it was.
        out.Sharpen(100.0f, shock, 10.0f, shock ? 1.0f : 0.0f, shock ? 1.0f : 0.0f);
        EXPECT_FALSE(SameBits(out, img)) << shock;
        ExpectWithin(out, lo, hi);
        CFloatImg flat(8, 8, 1, 3, 77.0f);
        flat.Sharpen(100.0f, shock, 10.0f, 0.0f, 0.0f);
        for (float v : Values(flat))
            EXPECT_EQ(v, 77.0f);
    }
    CFloatImg a(img), b(img);
    a.Sharpen(30.0f, false, 10.0f, 0.0f, 0.0f);
    // Without the shock flag the last three arguments do not change the result: a and b differ
    // only in them and match bit for bit.
    b.Sharpen(30.0f, false, 2.0f, 3.0f, 4.0f);
    EXPECT_TRUE(SameBits(a, b));
}

TEST(FloatImgTensors, ChannelsAreSmoothedAlikeWhateverTheirCount)
{
    // Three channels take a shorter road than four; both must give the same values.
    const CFloatImg img3 = RandomImage(14, 11, 1, 3, 27);
    CFloatImg img4(14, 11, 1, 4, 5.0f);
    // The copy fills the first three planes of img4, since channels are stored as whole planes one
    // after another. The fourth plane keeps the constant 5.
    std::copy(img3.Data(), img3.Data() + img3.Size(), img4.Data());
    const CFloatImg G = RandomImage(14, 11, 1, 3, 28, 0.0f, 1.0f);
    CFloatImg a(img3), b(img4);
    a.BlurTensorField(G, 20.0f, 0.8f, 40.0f, 1.45f, 0, true);
    b.BlurTensorField(G, 20.0f, 0.8f, 40.0f, 1.45f, 0, true);
    // The fourth channel is constant, so the range of both images is the same.
    EXPECT_EQ(0, std::memcmp(a.Data(), b.Data(), sizeof(float) * a.Size()));
}

TEST(FloatImgTensors, LargeImagesSplitOverThreadsKeepEveryPixelsArithmetic)
{
    // Large enough for the rows to be split over threads.
    const unsigned w = 320, h = 240;
    const CFloatImg img = RandomImage(w, h, 1, 3, 29);
    CFloatImg T;
    img.StructureTensors(T, 0);
    // Columns 0 and 319 and rows 0 and 239 reach the clamped borders. Rows 119 and 120 sit in the
    // middle of the image.
    for (unsigned y : {0u, 119u, 120u, 239u})
        for (unsigned x : {0u, 5u, 319u})
        {
            float xx = 0.0f, xy = 0.0f, yy = 0.0f;
            for (int c = 0; c < 3; ++c)
            {
                // The reference is half the central difference with clamped neighbours, summed
                // over the channels, like scheme 0 above.
                const float ix =
                    (img(std::min(x + 1, w - 1), y, 0, c) - img(x == 0 ? 0 : x - 1, y, 0, c)) / 2;
                const float iy =
                    (img(x, std::min(y + 1, h - 1), 0, c) - img(x, y == 0 ? 0 : y - 1, 0, c)) / 2;
                xx += ix * ix;
                xy += ix * iy;
                yy += iy * iy;
            }
            EXPECT_EQ(T(x, y, 0, 0), xx);
            EXPECT_EQ(T(x, y, 0, 1), xy);
            EXPECT_EQ(T(x, y, 0, 2), yy);
        }
    // Repeated runs agree bit for bit, whatever share of rows each thread took.
    auto smooth = [&img]
    {
        CFloatImg out(img);
        out.BlurAnisotropic(20.0f, 0.3f, 0.8f, 0.5f, 2.0f, 0.8f, 60.0f, 1.45f, 0, true);
        return out;
    };
    auto sharpen = [&img]
    {
        CFloatImg out(img);
        out.Sharpen(50.0f, true, 10.0f, 1.0f, 1.0f);
        return out;
    };
    // Each lambda runs a fresh copy, so two calls must give identical bits however the rows were
    // shared out.
    EXPECT_TRUE(SameBits(smooth(), smooth()));
    EXPECT_TRUE(SameBits(sharpen(), sharpen()));
}

namespace
{
// Inverse diffusion as one plain pass after another: range, clamped 5-point Laplacian,
// largest |velocity|, update, limit to the former range.
std::vector<float> PlainInverseDiffusion(const CFloatImg& img, float amplitude)
{
    std::vector<float> v = Values(img);
    const long long w = img.Width(), h = img.Height();
    const size_t plane = size_t(w) * h;
    // lo and hi come from every channel together, so all channels are clamped to one common range.
    float lo = v[0], hi = v[0];
    for (float x : v)
    {
        if (x < lo)
            lo = x;
        if (x > hi)
            hi = x;
    }
    std::vector<float> vel(v.size());
    for (int c = 0; c < img.Channels(); ++c)
        for (long long y = 0; y < h; ++y)
            for (long long x = 0; x < w; ++x)
            {
                const float* p = v.data() + plane * c;
                // Coordinates are clamped, so border pixels stand in for their missing neighbours
                // in the Laplacian.
                const auto at = [&](long long xx, long long yy)
                { return p[std::clamp(yy, 0LL, h - 1) * w + std::clamp(xx, 0LL, w - 1)]; };
                // The velocity is 4 × centre minus the four neighbours, the negated Laplacian.
                // Adding it pushes a pixel away from its neighbours.
                vel[plane * c + y * w + x] =
                    4 * at(x, y) - at(x - 1, y) - at(x + 1, y) - at(x, y - 1) - at(x, y + 1);
            }
    float m = 0.0f;
    for (float a : vel)
        if (std::fabs(a) > m)
            m = std::fabs(a);
    // With no velocity, or a NaN maximum, the image comes back unchanged.
    if (!(m > 0.0f))
        return v;
    // The step is scaled so the fastest pixel moves by exactly the amplitude. For example,
    // amplitude 37.5 and a maximum velocity of 150 give f = 0.25.
    const float f = amplitude / m;
    for (size_t i = 0; i < v.size(); ++i)
    {
        v[i] += vel[i] * f;
        // !(v >= lo) sends NaN, as well as values below lo, to lo.
        v[i] = !(v[i] >= lo) ? lo : v[i] > hi ? hi : v[i];
    }
    return v;
}
} // namespace

TEST(FloatImgTensors, InverseDiffusionSharpenMatchesThePlainPassesOnEveryThreadCount)
{
    // The sizes include single pixels, single rows and columns, fewer than three channels and
    // large images for thread splitting.
    const unsigned sizes[][3] = {{1, 1, 3},     {2, 3, 3},     {1, 9, 1},    {9, 1, 3},
                                 {3, 3, 2},     {301, 227, 3}, {97, 701, 1}};
    unsigned seed = 40;
    for (const auto& s : sizes)
    {
        SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1] << " x " << s[2]);
        const CFloatImg img = RandomImage(s[0], s[1], 1, static_cast<int>(s[2]), ++seed, 10.0f, 240.0f);
        const std::vector<float> plain = PlainInverseDiffusion(img, 37.5f);
        ExpectSameBytesForEveryThreadCount("sharpen",
                                           [&]
                                           {
                                               CFloatImg out(img);
                                               // The arguments -1, 0 and 0 with shock off must give
                                               // exactly the plain passes. The values are also
                                               // returned for the helper to compare across thread
                                               // counts.
                                               out.Sharpen(37.5f, false, -1.0f, 0.0f, 0.0f);
                                               EXPECT_EQ(Values(out), plain);
                                               return Values(out);
                                           });
    }
}

TEST(FloatImgTensors, SharpenBgraMatchesTheFloatImagePathOnEveryThreadCount)
{
    // Widths with and without whole 16-byte blocks and a scalar tail.
    const int sizes[][2] = {{1, 1}, {1, 5}, {5, 1}, {2, 2}, {3, 3}, {6, 5}, {10, 4}, {301, 227}, {97, 701}};
    std::mt19937 rng(51);
    for (const auto& s : sizes)
        for (int pattern = 0; pattern < 3; ++pattern)
            for (float amplitude : {50.0f, 0.0f, -30.0f, 5000.0f})
            {
                const int w = s[0], h = s[1];
                SCOPED_TRACE(testing::Message() << w << " x " << h << " pattern " << pattern << " amplitude "
                                                << amplitude);
                // Random bytes, a narrow range, and one flat colour (no velocity).
                std::vector<BYTE> src(size_t(w) * h * 4);
                // Pattern 2 keeps every colour byte at 77 and randomizes only every fourth byte (i
                // & 3 == 3).
                for (size_t i = 0; i < src.size(); ++i)
                    src[i] = pattern == 0 ? BYTE(rng()) : pattern == 1 ? BYTE(100 + rng() % 9)
                                                        : (i & 3) == 3 ? BYTE(rng()) : BYTE(77);
                // The expected bytes come from the float path: load the bytes into a CFloatImg,
                // sharpen it and write it back to bytes.
                std::vector<BYTE> expected(src);
                CFloatImg img;
                img.SetFromBGRA(src.data(), w, h);
                img.Sharpen(amplitude, false, -1.0f, 0.0f, 0.0f);
                img.ToBGRA(expected.data(), w, h);
                ExpectSameBytesForEveryThreadCount("SharpenBGRA",
                                                   [&]
                                                   {
                                                       // Prefilling with 9 makes any byte that SharpenBGRA
                                                       // fails to write show up in the comparison.
                                                       std::vector<BYTE> out(src.size(), 9);
                                                       CFloatImg::SharpenBGRA(src.data(), out.data(), w, h,
                                                                              amplitude);
                                                       EXPECT_TRUE(out == expected);
                                                       return out;
                                                   });
            }
}
