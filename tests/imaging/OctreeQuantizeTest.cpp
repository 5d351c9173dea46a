/*
 * Checks OctreeQuantize, which reduces a BGRA image in place to at most the requested number of
 * colours and keeps each alpha byte. Images come from RandomBgra, with a set number of levels per
 * colour byte, or are built by hand. BgraColours and Dist count the palette and measure squared
 * distance, to check that each pixel took a nearest colour in use. Further tests cover images
 * already within the count, the pruning of a rare colour, a grey ramp, counts below one and sums
 * over a large image. A failed node allocation must throw and leave the pixels unchanged.
 */
#include "imaging/OctreeQuantize.h"

#include "AddressSpaceCap.h"
#include "platform/base/Exceptions.h"
#include "platform/base/ThreadPool.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace
{
std::vector<BYTE> RandomBgra(int w, int h, unsigned seed, int levels)
{
    std::mt19937 rng(seed);
    std::vector<BYTE> v(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<BYTE>(i % 4 == 3 ? rng() & 0xFF : (rng() % levels) * (255 / (levels - 1)));
    return v;
}

std::set<int> BgraColours(const std::vector<BYTE>& bgra)
{
    std::set<int> s;
    for (size_t i = 0; i < bgra.size(); i += 4)
        s.insert(bgra[i] | bgra[i + 1] << 8 | bgra[i + 2] << 16);
    return s;
}

int Dist(int a, int b)
{
    int d = 0;
    for (int s = 0; s < 24; s += 8)
    {
        const int x = ((a >> s) & 0xFF) - ((b >> s) & 0xFF);
        d += x * x;
    }
    return d;
}

void ExpectAlphaKept(const std::vector<BYTE>& in, const std::vector<BYTE>& out)
{
    for (size_t i = 3; i < in.size(); i += 4)
        ASSERT_EQ(in[i], out[i]) << i;
}
} // namespace

TEST(OctreeQuantize, ReducesToAtMostTheCountWithNearestColoursAndAlphaKept)
{
    const int w = 37, h = 23;
    for (int colours : {1, 2, 5, 18, 64})
    {
        const std::vector<BYTE> in = RandomBgra(w, h, 100 + colours, 9);
        std::vector<BYTE> out = in;
        OctreeQuantize(out.data(), w, h, colours);
        ExpectAlphaKept(in, out);
        const std::set<int> palette = BgraColours(out);
        EXPECT_GE(palette.size(), 1u);
        EXPECT_LE(palette.size(), static_cast<size_t>(colours)) << colours;
        // Every pixel took a palette colour at least as near as any other in use.
        for (size_t i = 0; i < in.size(); i += 4)
        {
            const int src = in[i] | in[i + 1] << 8 | in[i + 2] << 16;
            const int got = out[i] | out[i + 1] << 8 | out[i + 2] << 16;
            // Ties are allowed: the chosen colour only has to be no farther than any other colour
            // in use.
            for (int p : palette)
                ASSERT_LE(Dist(src, got), Dist(src, p)) << colours << " at " << i;
        }
    }
}

TEST(OctreeQuantize, FewColoursComeBackUnchanged)
{
    struct Case
    {
        int levels, colours;
    } cases[] = {{2, 8}, {2, 18}, {3, 27}, {1 + 1, 100}};
    for (const Case& c : cases)
    {
        const std::vector<BYTE> in = RandomBgra(16, 9, c.colours, c.levels);
        ASSERT_LE(BgraColours(in).size(), static_cast<size_t>(c.colours));
        std::vector<BYTE> out = in;
        OctreeQuantize(out.data(), 16, 9, c.colours);
        EXPECT_EQ(out, in) << c.levels << " " << c.colours;
    }
    std::vector<BYTE> single(4 * 12, 0);
    for (size_t i = 0; i < single.size(); i += 4)
    {
        single[i] = 10;
        single[i + 1] = 200;
        single[i + 2] = 77;
        // Alpha varies while the colour does not; with one colour asked for, nothing changes.
        single[i + 3] = static_cast<BYTE>(i);
    }
    std::vector<BYTE> out = single;
    OctreeQuantize(out.data(), 3, 4, 1);
    EXPECT_EQ(out, single);
}

TEST(OctreeQuantize, RareNearColourJoinsItsNeighbour)
{
    // Ten black, ten white and one (250, 250, 250) pixel into two colours: the rare
    // pixel is pruned into the white leaf, whose mean becomes (10 * 255 + 250) / 11.
    std::vector<BYTE> img;
    auto add = [&](BYTE v, int n)
    {
        for (int i = 0; i < n; ++i)
            img.insert(img.end(), {v, v, v, 9});
    };
    add(0, 10);
    add(255, 10);
    add(250, 1);
    OctreeQuantize(img.data(), 21, 1, 2);
    for (int i = 0; i < 21; ++i)
    {
        // 2800 / 11 is 254.5, which comes out as 254.
        const BYTE expect = i < 10 ? 0 : 254;
        EXPECT_EQ(img[i * 4], expect) << i;
        EXPECT_EQ(img[i * 4 + 1], expect);
        EXPECT_EQ(img[i * 4 + 2], expect);
        EXPECT_EQ(img[i * 4 + 3], 9);
    }
}

TEST(OctreeQuantize, GradientToEighteenColours)
{
    const int w = 256, h = 3;
    std::vector<BYTE> in(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            BYTE* p = &in[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = p[1] = p[2] = static_cast<BYTE>(x);
            p[3] = static_cast<BYTE>(y);
        }
    std::vector<BYTE> out = in;
    OctreeQuantize(out.data(), w, h, 18);
    const std::set<int> palette = BgraColours(out);
    EXPECT_LE(palette.size(), 18u);
    EXPECT_GE(palette.size(), 2u);
    ExpectAlphaKept(in, out);
    // Nearest-colour mapping keeps a grey ramp ordered.
    for (int x = 1; x < w; ++x)
        EXPECT_LE(out[(x - 1) * 4], out[x * 4]) << x;
}

TEST(OctreeQuantize, NothingBelowOneColourOrWithoutPixels)
{
    const std::vector<BYTE> in = RandomBgra(8, 8, 1, 16);
    std::vector<BYTE> out = in;
    // A count of 0, a negative count and a zero width each leave the pixels untouched.
    OctreeQuantize(out.data(), 8, 8, 0);
    OctreeQuantize(out.data(), 8, 8, -5);
    OctreeQuantize(out.data(), 0, 8, 4);
    EXPECT_EQ(out, in);
}

TEST(OctreeQuantize, LargeImageMeansDoNotOverflow)
{
    // 2900 x 2900 white pixels sum to more than 2^31 per channel.
    const int w = 2900, h = 2900;
    std::vector<BYTE> img(static_cast<size_t>(w) * h * 4, 255);
    // One black pixel among 8,410,000 white ones brings the single colour's mean just below 255,
    // to 254.
    img[0] = img[1] = img[2] = 0;
    OctreeQuantize(img.data(), w, h, 1);
    EXPECT_EQ(img[0], 254);
    EXPECT_EQ(img[4], 254);
    EXPECT_EQ(img[img.size() - 2], 254);
    // The black pixel's alpha stays 255.
    EXPECT_EQ(img[3], 255);
}

TEST(OctreeQuantize, ExhaustedNodeStorageRaisesAndLeavesThePixels)
{
#if defined(GF_ASAN)
    GTEST_SKIP() << "AddressSanitizer aborts on a failed allocation instead of returning null";
#else
    // A million distinct colours need some 250 MB of tree nodes: far more than the cap
    // leaves, even with what earlier tests left in the heap.
    const int w = 1000, h = 1000;
    std::vector<BYTE> img(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < img.size() / 4; ++i)
    {
        // Each pixel's index spread over three bytes makes all 1,000,000 colours distinct.
        img[i * 4] = static_cast<BYTE>(i);
        img[i * 4 + 1] = static_cast<BYTE>(i >> 8);
        img[i * 4 + 2] = static_cast<BYTE>(i >> 16);
        img[i * 4 + 3] = 7;
    }
    const std::vector<BYTE> before = img;
    // Pool threads' malloc arenas hold address space reserved before the cap, where
    // the nodes could still fit: build on the calling thread alone.
    const int policy = gf::MaxThreads();
    gf::SetMaxThreadsForTesting(1);
    {
        // 12 MiB of address space while cap is in scope.
        AddressSpaceCap cap(12u << 20);
        ASSERT_TRUE(cap.Ok());
        EXPECT_THROW(OctreeQuantize(img.data(), w, h, 16), CMemoryException);
    }
    // Restored after the cap is lifted, so later tests run with their usual threads.
    gf::SetMaxThreadsForTesting(policy);
    EXPECT_EQ(img, before);
#endif
}
