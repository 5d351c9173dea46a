/*
 * Tests of CFloatImg covering sizing, buffer reuse, byte conversion, clamping, point arithmetic,
 * histograms and interpolation. Most tests build small images with MakeImage and compare the flat
 * Values sequence with an expected vector. Later tests cap the address space to force failed
 * allocations, which are counted through the out-of-memory report counter as a before/after
 * difference. Others check the 2 MiB alignment of large buffers across copies, moves and
 * reallocation. The last tests compare passes large enough to be split over threads with plain
 * serial loops, using ExpectSameBytesForEveryThreadCount.
 */
#include "imaging/FloatImg.h"

#include "AddressSpaceCap.h"
#include "FloatImgTestSupport.h"
#include "tests/support/ThreadCounts.h"
#include "platform/base/UserFeedback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <limits>
#include <vector>

namespace
{
// Quiet NaN used to check how clamping, interpolation, min/max and histograms treat values that
// compare false with everything.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Checks all four reported dimensions at once, both for filled images and for the all-zero shape
// that emptied images report.
void ExpectSizes(const CFloatImg& img, unsigned w, unsigned h, unsigned d, int c)
{
    EXPECT_EQ(img.Width(), w);
    EXPECT_EQ(img.Height(), h);
    EXPECT_EQ(img.Depth(), d);
    EXPECT_EQ(img.Channels(), c);
}
} // namespace

TEST(FloatImg, EmptyImagesReportTheirSizes)
{
    CFloatImg def;
    // A default image reports 0 x 0 with depth 1 and 3 channels, but its copy reports all four
    // dimensions as 0; the next two lines expect the same split between the constructor without
    // and with a fill value.
    ExpectSizes(def, 0, 0, 1, 3);
    EXPECT_TRUE(def.IsEmpty());
    ExpectSizes(CFloatImg(def), 0, 0, 0, 0);
    ExpectSizes(CFloatImg(0, 5, 1, 3), 0, 0, 1, 3);
    ExpectSizes(CFloatImg(0, 5, 1, 3, 2.0f), 0, 0, 0, 0);
    const CFloatImg filled(2, 3, 1, 2, 7.5f);
    ExpectSizes(filled, 2, 3, 1, 2);
    for (float v : Values(filled))
        EXPECT_EQ(v, 7.5f);
}

TEST(FloatImg, AssignKeepsTheBufferForTheSameCountAndEmptiesOnZero)
{
    CFloatImg img = MakeImage(2, 3, 1, 1, {1, 2, 3, 4, 5, 6});
    const float* buffer = img.Data();
    // Same element count (6), so the buffer is kept and reread row by row as 3 x 2: (2, 0) is flat
    // index 2, which holds 3, and (0, 1) is flat index 3, which holds 4.
    img.Assign(3, 2, 1, 1);
    EXPECT_EQ(img.Data(), buffer);
    EXPECT_EQ(img(2, 0), 3.0f);
    EXPECT_EQ(img(0, 1), 4.0f);
    img.Assign(4, 0, 1, 1);
    EXPECT_TRUE(img.IsEmpty());
    ExpectSizes(img, 0, 0, 0, 0);
}

TEST(FloatImg, AssignFromCopiesAlsoFromItsOwnBuffer)
{
    CFloatImg img = MakeImage(4, 1, 1, 1, {1, 2, 3, 4});
    // The source starts one float into the image's own buffer, so the copy must read the
    // overlapping range correctly, giving {2, 3, 4}.
    img.AssignFrom(img.Data() + 1, 3, 1, 1, 1); // overlapping values
    ExpectSizes(img, 3, 1, 1, 1);
    EXPECT_EQ(Values(img), (std::vector<float>{2, 3, 4}));
    const float outside[2] = {9, 8};
    img.AssignFrom(outside, 1, 2, 1, 1);
    EXPECT_EQ(Values(img), (std::vector<float>{9, 8}));
    // A null source empties the image rather than keeping the previous contents.
    img.AssignFrom(nullptr, 1, 2, 1, 1);
    ExpectSizes(img, 0, 0, 0, 0);
}

TEST(FloatImg, BgraRoundTripLeavesEveryByte)
{
    const int w = 5, h = 3;
    std::vector<BYTE> pixels(w * h * 4);
    // The multiplier 37 makes neighbouring bytes differ, so a swapped channel or offset would show
    // up.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<BYTE>(i * 37 + 11);
    const std::vector<BYTE> before = pixels;
    CFloatImg img;
    img.SetFromBGRA(pixels.data(), w, h);
    ExpectSizes(img, w, h, 1, 3);
    // BGRA pixel (x = 1, y = 2) starts at byte 4 * (y * w + x), and channel 2 of the float image
    // is taken from byte 2 of that pixel.
    EXPECT_EQ(img(1, 2, 0, 2), static_cast<float>(pixels[4 * (2 * w + 1) + 2]));
    // Alpha bytes come through unchanged because ToBGRA leaves them alone (see the next test), so
    // the whole buffer must match.
    img.ToBGRA(pixels.data(), w, h);
    EXPECT_EQ(pixels, before);
}

TEST(FloatImg, ToBgraClampsTruncatesAndKeepsAlpha)
{
    struct Case
    {
        float value;
        BYTE byte;
    };
    // Values above 255 give 255, negatives and NaN give 0, and fractions are truncated rather than
    // rounded: 12.99 gives 12, 254.99 gives 254 and 0.5 gives 0.
    const Case cases[] = {{300.7f, 255}, {-4.0f, 0},     {kNaN, 0}, {12.99f, 12},
                          {255.0f, 255}, {254.99f, 254}, {0.5f, 0}};
    const int n = static_cast<int>(std::size(cases));
    CFloatImg img(n, 1, 1, 3);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            img(i, 0, 0, c) = cases[i].value;
    // Prefilled with 77 so that any write to the alpha bytes would be visible.
    std::vector<BYTE> pixels(n * 4, 77);
    img.ToBGRA(pixels.data(), n, 1);
    for (int i = 0; i < n; ++i)
    {
        SCOPED_TRACE(cases[i].value);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(pixels[4 * i + c], cases[i].byte);
        EXPECT_EQ(pixels[4 * i + 3], 77);
    }
}

TEST(FloatImg, ToBgraOfAnotherShapeDoesNothing)
{
    std::vector<BYTE> pixels(4 * 4 * 2, 5);
    const std::vector<BYTE> before = pixels;
    // 4 x 2 and 2 x 4 have the same pixel count, so only a width/height check can reject this
    // call; the next line rejects a single channel.
    CFloatImg(4, 2, 1, 3, 100.0f).ToBGRA(pixels.data(), 2, 4); // same count, other size
    CFloatImg(4, 2, 1, 1, 100.0f).ToBGRA(pixels.data(), 4, 2); // one channel
    EXPECT_EQ(pixels, before);
}

TEST(FloatImg, CutClampsToTheOrderedBoundsAndNaNToTheLowerOne)
{
    CFloatImg img = MakeImage(5, 1, 1, 1, {kNaN, 3, 7, 12, 5});
    // The bounds are passed reversed and treated as [5, 10]; the leading NaN becomes the lower
    // bound 5.
    img.Cut(10, 5);
    EXPECT_EQ(Values(img), (std::vector<float>{5, 5, 7, 10, 5}));
    CFloatImg pc = MakeImage(3, 1, 1, 1, {0, 50, 100});
    // The values span 0..100, so the percentages coincide with values: 0 rises to 20, 50 stays and
    // 100 drops to 60.
    pc.CutPercent(20, 60);
    EXPECT_EQ(Values(pc), (std::vector<float>{20, 50, 60}));
}

TEST(FloatImg, NormalizeMapsTheRangeAndAConstantToTheFirstBound)
{
    CFloatImg ramp = MakeImage(3, 1, 1, 1, {2, 4, 6});
    // With the bounds reversed, the minimum 2 still maps to 0, the maximum 6 to 255, and 4 to the
    // midpoint 127.5.
    ramp.Normalize(255, 0);
    EXPECT_EQ(Values(ramp), (std::vector<float>{0, 127.5f, 255}));
    // A constant image has no range to stretch; it takes the first argument as given, 0 for c1 and
    // 255 for c2.
    CFloatImg c1(3, 2, 1, 1, 40.0f), c2(3, 2, 1, 1, 40.0f);
    c1.Normalize(0, 255);
    c2.Normalize(255, 0);
    for (float v : Values(c1))
        EXPECT_EQ(v, 0.0f);
    for (float v : Values(c2))
        EXPECT_EQ(v, 255.0f);
}

TEST(FloatImg, PointOperations)
{
    struct Case
    {
        const char* name;
        // Captureless lambdas convert to this plain function pointer, which lets the table hold
        // them directly.
        void (*op)(CFloatImg&);
        std::vector<float> expected;
    };
    // Every case starts from {0, 1, 4, 9}: Pow 0 gives 1 even for 0, Pow 1.5 turns 4 and 9 into 8
    // and 27, Invert subtracts from 255, and InvertFromMax subtracts from the maximum 9.
    const Case cases[] = {
        {"Pow 0", [](CFloatImg& i) { i.Pow(0); }, {1, 1, 1, 1}},
        {"Pow 0.5", [](CFloatImg& i) { i.Pow(0.5); }, {0, 1, 2, 3}},
        {"Pow 2", [](CFloatImg& i) { i.Pow(2); }, {0, 1, 16, 81}},
        {"Pow 3", [](CFloatImg& i) { i.Pow(3); }, {0, 1, 64, 729}},
        {"Pow 1.5", [](CFloatImg& i) { i.Pow(1.5); }, {0, 1, 8, 27}},
        {"Invert", [](CFloatImg& i) { i.Invert(); }, {255, 254, 251, 246}},
        {"InvertFromMax", [](CFloatImg& i) { i.InvertFromMax(); }, {9, 8, 5, 0}},
        {"AddScalar", [](CFloatImg& i) { i.AddScalar(2); }, {2, 3, 6, 11}},
        {"SubScalar", [](CFloatImg& i) { i.SubScalar(1); }, {-1, 0, 3, 8}},
        {"MulScalar", [](CFloatImg& i) { i.MulScalar(-2); }, {-0.0f, -2, -8, -18}},
        {"Sqr", [](CFloatImg& i) { i.Sqr(); }, {0, 1, 16, 81}},
        {"Sqrt", [](CFloatImg& i) { i.Sqrt(); }, {0, 1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh image per case keeps the operations from compounding.
        CFloatImg img = MakeImage(2, 2, 1, 1, {0, 1, 4, 9});
        c.op(img);
        EXPECT_EQ(Values(img), c.expected);
    }
}

TEST(FloatImg, AddImageRepeatsASmallerImageAndCopesWithItself)
{
    CFloatImg img = MakeImage(2, 2, 1, 1, {1, 2, 3, 4});
    img.AddImage(MakeImage(1, 1, 1, 1, {10}));
    EXPECT_EQ(Values(img), (std::vector<float>{11, 12, 13, 14}));
    // The 3-value image repeats over the flat index: {1, 2, 3, 1} is added to {11, 12, 13, 14},
    // giving {12, 14, 16, 15}.
    img.AddImage(MakeImage(3, 1, 1, 1, {1, 2, 3}));
    EXPECT_EQ(Values(img), (std::vector<float>{12, 14, 16, 15}));
    // Adding the image to itself must read each value before writing it, so the result is exactly
    // doubled.
    img.AddImage(img);
    EXPECT_EQ(Values(img), (std::vector<float>{24, 28, 32, 30}));
}

TEST(FloatImg, SumChannelsPutsTheSumInAllThree)
{
    // Channels are stored as planes: {1, 2}, {10, 20} and {100, 200}. Each pixel's sum (111 and
    // 222) is written back into every plane.
    CFloatImg img = MakeImage(2, 1, 1, 3, {1, 2, 10, 20, 100, 200});
    img.SumChannels();
    EXPECT_EQ(Values(img), (std::vector<float>{111, 222, 111, 222, 111, 222}));
}

TEST(FloatImg, HistogramBinsValuesAndTakesTheOwnRangeForZeroBounds)
{
    CFloatImg out;
    // With bounds 0, 0 the image's own range is used; here minimum and maximum are both 7, and all
    // six values land in bin 0.
    CFloatImg(3, 2, 1, 1, 7.0f).Histogram(out, 256, 0, 0);
    ExpectSizes(out, 256, 1, 1, 1);
    EXPECT_EQ(out[0], 6.0f);
    EXPECT_EQ(out[255], 0.0f);
    // Four bins over [0, 4] are each 1 wide, so 0, 1 and 2 fall into bins 0 to 2.
    MakeImage(5, 1, 1, 1, {0, 1, 2, 4, 9}).Histogram(out, 4, 0, 4);
    // 9 is outside; 4 equals the maximum and lands in the last bin.
    EXPECT_EQ(Values(out), (std::vector<float>{1, 1, 1, 1}));
}

TEST(FloatImg, HistogramCountsBeyondTwoToThe24)
{
    // The expected count is n converted once to float. A float counter adding 1 at a time stops at
    // 2^24, because 16777216 + 1 rounds back to 16777216, so counting must be done in a wider
    // type.
    const unsigned n = (1u << 24) + 3;
    CFloatImg big(n, 1, 1, 1, 1.0f);
    ASSERT_FALSE(big.IsEmpty());
    CFloatImg out;
    big.Histogram(out, 2, 0, 4);
    EXPECT_EQ(out[0], static_cast<float>(n));
}

TEST(FloatImg, EqualizeOfZerosAndOnes)
{
    CFloatImg img = MakeImage(4, 1, 1, 1, {0, 1, 0, 0});
    // Three zeros and one 1 map to their cumulative share: 3/4 for the zeros, 4/4 for the one.
    img.Equalize(256, 0, 0);
    EXPECT_EQ(Values(img), (std::vector<float>{0.75f, 1, 0.75f, 0.75f}));
}

TEST(FloatImg, LinearAtXYClampsAndInterpolates)
{
    const CFloatImg img = MakeImage(3, 2, 1, 1, {0, 10, 20, 100, 110, 120});
    // Coordinates are clamped: x = -3 reads column 0, a NaN coordinate reads index 0 on its axis,
    // and x = 7 reads the last column.
    EXPECT_EQ(img.LinearAtXY(-3, 0), 0.0f);
    EXPECT_EQ(img.LinearAtXY(kNaN, 1), 100.0f);
    EXPECT_EQ(img.LinearAtXY(2, 1), 120.0f);
    EXPECT_EQ(img.LinearAtXY(7, kNaN), 20.0f);
    // Midway between 0, 10, 100 and 110 is their mean, 55; x = 1.25 on row 0 gives 10 + 0.25 * 10
    // = 12.5.
    EXPECT_FLOAT_EQ(img.LinearAtXY(0.5f, 0.5f), 55.0f);
    EXPECT_FLOAT_EQ(img.LinearAtXY(1.25f, 0.0f), 12.5f);
}

TEST(FloatImg, AllocationFailureIsReportedAndLeavesAnEmptyImage)
{
#if defined(GF_ASAN)
    GTEST_SKIP() << "AddressSanitizer aborts on a failed allocation instead of returning null";
#endif
    // 16384 x 16384 floats need 1 GiB, far above the 64 MiB cap, so each of the three requests
    // below fails and should record one report.
    AddressSpaceCap cap(64u << 20);
    ASSERT_TRUE(cap.Ok());
    const long before = gf::RecordedOutOfMemoryReports();
    CFloatImg a(16384, 16384, 1, 1);
    ExpectSizes(a, 0, 0, 0, 0);
    EXPECT_TRUE(a.IsEmpty());
    CFloatImg b(4, 4, 1, 1, 1.0f);
    b.Assign(16384, 16384, 1, 2);
    ExpectSizes(b, 0, 0, 0, 0);
    CFloatImg c(4, 4, 1, 1, 1.0f);
    c.AssignFrom(c.Data(), 16384, 16384, 1, 1);
    ExpectSizes(c, 0, 0, 0, 0);
    EXPECT_EQ(gf::RecordedOutOfMemoryReports() - before, 3);
}

namespace
{
// True when the buffer address is a multiple of 2u << 20, which is 2 MiB.
bool OnHugePageBoundary(const CFloatImg& img)
{
    return reinterpret_cast<uintptr_t>(img.Data()) % (2u << 20) == 0;
}
} // namespace

TEST(FloatImg, LargeBuffersLieOnHugePageBoundariesThroughCopiesMovesAndReallocation)
{
    // 1200 x 1000 x 3 floats: past the size from which buffers are aligned to huge pages.
    CFloatImg big = RandomImage(1200, 1000, 1, 3, 11);
    ASSERT_FALSE(big.IsEmpty());
    EXPECT_TRUE(OnHugePageBoundary(big));

    // The copy gets its own buffer, also aligned, with identical bits.
    CFloatImg copy(big);
    EXPECT_TRUE(OnHugePageBoundary(copy));
    EXPECT_NE(copy.Data(), big.Data());
    EXPECT_TRUE(SameBits(copy, big));

    const float* buffer = copy.Data();
    // The move hands over the buffer pointer itself and leaves the source empty.
    CFloatImg moved(std::move(copy));
    EXPECT_EQ(moved.Data(), buffer);
    EXPECT_TRUE(copy.IsEmpty());
    CFloatImg target = MakeImage(2, 1, 1, 1, {1, 2}); // a small buffer freed by the move
    target = std::move(moved);
    EXPECT_EQ(target.Data(), buffer);

    // A small image grows onto an aligned buffer and back; a copy onto a small image too.
    CFloatImg grow = MakeImage(3, 1, 1, 1, {1, 2, 3});
    // 1500 x 1500 floats (9 MB) move the image onto an aligned buffer; the write to the last index
    // checks that the whole range is usable.
    grow.Assign(1500, 1500, 1, 1);
    EXPECT_TRUE(OnHugePageBoundary(grow));
    grow[1500 * 1500 - 1] = 4.0f;
    // Shrinking back to 3 values must leave a writable buffer, checked by the write and read of
    // index 2.
    grow.Assign(3, 1, 1, 1);
    grow[2] = 5.0f;
    EXPECT_EQ(grow[2], 5.0f);
    CFloatImg small = MakeImage(1, 1, 1, 1, {7});
    small = big;
    EXPECT_TRUE(OnHugePageBoundary(small));
    EXPECT_TRUE(SameBits(small, big));

    // Taking a part of its own large buffer copies it to a fresh aligned one.
    const unsigned skip = 1000000, rest = big.Size() - skip;
    std::vector<float> tail(big.Data() + skip, big.Data() + big.Size());
    // The source is 2.6 million floats inside the image's own aligned buffer; the result must
    // again be aligned and hold exactly the saved tail.
    big.AssignFrom(big.Data() + skip, rest, 1, 1, 1);
    EXPECT_TRUE(OnHugePageBoundary(big));
    EXPECT_EQ(Values(big), tail);

    // A sharing image and its copies share the buffer; a new size gives it its own.
    std::vector<float> outside(size_t(1200) * 1000 * 3, 2.0f);
    {
        CFloatImg shared;
        // The fields are set directly so the image points into the outside vector, with m_bShared
        // marking the buffer as not its own.
        shared.m_nWidth = 1200;
        shared.m_nHeight = 1000;
        shared.m_nDepth = 1;
        shared.m_nChannels = 3;
        shared.m_pData = outside.data();
        shared.m_bShared = true;
        // A copy of a sharing image points at the same outside data instead of duplicating it.
        CFloatImg alias(shared);
        EXPECT_EQ(alias.Data(), outside.data());
        // A new size cannot reuse the outside data, so the copy allocates its own aligned buffer
        // and drops the shared flag.
        alias.Assign(1500, 1500, 1, 2);
        EXPECT_FALSE(alias.m_bShared);
        EXPECT_TRUE(OnHugePageBoundary(alias));
    }
    // The outside vector still holds 2 after both images are destroyed, so neither the
    // reallocation nor the destructors wrote into it.
    EXPECT_EQ(outside.back(), 2.0f);
}

TEST(FloatImg, LargeRangeAndPointPassesMatchOnePlainPassOnEveryThreadCount)
{
    // 301 x 223 values: enough for the passes to be split over threads.
    const unsigned w = 301, h = 223, n = w * h;
    CFloatImg img = RandomImage(w, h, 1, 1, 17, -50.0f, 50.0f);
    struct Case
    {
        const char* name;
        std::vector<std::pair<unsigned, float>> set;
    };
    const Case cases[] = {
        {"random", {}},
        {"NaN first", {{0, kNaN}}},
        {"NaNs inside, extremes late", {{5, kNaN}, {n / 2, kNaN}, {n - 2, -900.0f}, {n - 1, 900.0f}}},
        {"+0 first, -0 and +0 extremes", {{0, 0.0f}, {n / 3, -0.0f}, {2 * n / 3, -0.0f}}},
        {"-0 first", {{0, -0.0f}, {n - 1, 0.0f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFloatImg test(img);
        // Apart from the random case, |v| + 1 makes every value at least 1, so the zeros written
        // below become the minimum.
        if (std::string(c.name) != "random")
            for (unsigned i = 0; i < n; ++i)
                test[i] = std::fabs(test[i]) + 1.0f; // leaves the zeros as the extremes
        for (const auto& [at, v] : c.set)
            test[at] = v;
        // A serial reference scan: strict < and > keep the first value seen on ties and never
        // adopt a NaN found later, but a NaN at index 0 stays as both bounds. With +0 first, the
        // minimum is +0 even though -0 follows.
        float lo = test[0], hi = test[0];
        for (unsigned i = 1; i < n; ++i)
        {
            if (test[i] < lo)
                lo = test[i];
            if (test[i] > hi)
                hi = test[i];
        }
        ExpectSameBytesForEveryThreadCount("MinMax",
                                           [&]
                                           {
                                               // Starts at 1 so that MinMax must overwrite it.
                                               float m = 1.0f;
                                               const float M = test.MinMax(m);
                                               // memcmp compares bit patterns, so the sign of a
                                               // zero and a NaN result must match the serial scan
                                               // exactly.
                                               EXPECT_EQ(std::memcmp(&m, &lo, sizeof m), 0);
                                               EXPECT_EQ(std::memcmp(&M, &hi, sizeof M), 0);
                                               std::vector<BYTE> bits(2 * sizeof(float));
                                               std::memcpy(bits.data(), &m, sizeof m);
                                               std::memcpy(bits.data() + sizeof m, &M, sizeof M);
                                               return bits;
                                           });
    }

    // Bytes to floats and back, and a point-wise operation, against the plain loops.
    std::vector<BYTE> bgra(size_t(n) * 4);
    for (size_t i = 0; i < bgra.size(); ++i)
        bgra[i] = static_cast<BYTE>(i * 37 + i / 5);
    ExpectSameBytesForEveryThreadCount("BGRA and Cut",
                                       [&]
                                       {
                                           CFloatImg f;
                                           f.SetFromBGRA(bgra.data(), w, h);
                                           for (unsigned i = 0; i < n; ++i)
                                               for (int c = 0; c < 3; ++c)
                                                   EXPECT_EQ(f[i + c * n], bgra[4 * i + c]);
                                           f.SubScalar(20.0f).MulScalar(1.3f).Cut(-5.0f, 250.0f);
                                           // Index 7 is channel 0 of pixel 7; as a NaN it must
                                           // come out as byte 0.
                                           f[7] = kNaN;
                                           // Prefilled with 1 so the alpha bytes can be checked
                                           // for staying untouched.
                                           std::vector<BYTE> out(bgra.size(), 1);
                                           f.ToBGRA(out.data(), w, h);
                                           for (unsigned i = 0; i < n; ++i)
                                               for (int c = 0; c < 4; ++c)
                                               {
                                                   // The reference repeats the float arithmetic, then
                                                   // merges Cut's [-5, 250] with ToBGRA's floor of 0
                                                   // into one clamp to [0, 250]; int() truncates as
                                                   // ToBGRA does.
                                                   float v = c < 3 ? (bgra[4 * i + c] - 20.0f) * 1.3f : 0;
                                                   v = i == 7 && c == 0 ? 0 : std::clamp(v, 0.0f, 250.0f);
                                                   EXPECT_EQ(out[4 * i + c], c < 3 ? BYTE(int(v)) : 1);
                                               }
                                           return out;
                                       });
}

TEST(FloatImg, LargeHistogramAndEqualizeMatchOnePlainCountOnEveryThreadCount)
{
    // 307 x 229 values, some outside the range, some NaN, some at the top bound.
    const unsigned n = 307 * 229;
    CFloatImg img = RandomImage(307, 229, 1, 1, 23, -10.0f, 110.0f);
    // Every 97th value is set: odd indices become NaN and even ones exactly the top bound 100.
    for (unsigned i = 0; i < n; i += 97)
        img[i] = i % 2 ? kNaN : 100.0f;
    const unsigned levels = 37;
    std::vector<float> plain(levels, 0.0f);
    std::vector<long long> counts(levels, 0);
    for (unsigned i = 0; i < n; ++i)
    {
        const float v = img[i];
        // The negated test also drops NaN, for which both comparisons are false.
        if (!(v >= 0.0f && v <= 100.0f))
            continue;
        // The top bound goes to the last bin; other values take floor(v * 37 / 100), so 50 lands
        // in bin 18 (from 18.5).
        const unsigned bin = v == 100.0f ? levels - 1
                                         : std::min(levels - 1, unsigned((v - 0.0f) * float(levels) / 100.0f));
        ++counts[bin];
    }
    for (unsigned b = 0; b < levels; ++b)
        plain[b] = float(counts[b]);
    ExpectSameBytesForEveryThreadCount("Histogram and Equalize",
                                       [&]
                                       {
                                           CFloatImg out;
                                           img.Histogram(out, levels, 0.0f, 100.0f);
                                           EXPECT_EQ(Values(out), plain);
                                           // Equalize has no plain reference here; its output bits
                                           // are only compared across thread counts.
                                           CFloatImg eq(img);
                                           eq.Equalize(levels, 0.0f, 100.0f);
                                           std::vector<BYTE> bits(sizeof(float) * n);
                                           std::memcpy(bits.data(), eq.Data(), bits.size());
                                           return bits;
                                       });
}
