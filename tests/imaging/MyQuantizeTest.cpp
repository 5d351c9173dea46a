/*
 * Checks CMyQuantize::Quantize, which rewrites an image of three bytes a pixel in place with fewer
 * colours. It returns 1 when it changed colours and 0 when the image already had few enough. The
 * tests count distinct colours with RgbColours on images from Photo or built by hand. They check
 * how far colours move, that one input colour gives one output colour, and how counts below two
 * are treated. They also check that a failed allocation throws CMemoryException and leaves the
 * pixels as they were.
 */
#include "imaging/MyQuantize.h"

#include "AddressSpaceCap.h"
#include "platform/base/Exceptions.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

namespace
{
std::set<int> RgbColours(const std::vector<BYTE>& rgb)
{
    std::set<int> s;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        s.insert(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    return s;
}

// Smooth colour fields with a little noise: many distinct colours, clustered like a photo.
std::vector<BYTE> Photo(int w, int h, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<BYTE> v(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            BYTE* p = &v[(static_cast<size_t>(y) * w + x) * 3];
            const int n = rng() % 9;
            // The left half stays near 200..208 in the first byte, and the right half rises with
            // x; n adds 0 to 8 of noise to each byte.
            p[0] = static_cast<BYTE>(x < w / 2 ? 200 + n : 30 + x + n);
            p[1] = static_cast<BYTE>(y * 4 + n);
            p[2] = static_cast<BYTE>((x * y) % 200 + n);
        }
    return v;
}
} // namespace

TEST(MyQuantize, ReducesToAtMostTheRequestedCount)
{
    const int w = 48, h = 40;
    const std::vector<BYTE> in = Photo(w, h, 3);
    ASSERT_GT(RgbColours(in).size(), 500u);
    for (int colours : {2, 3, 7, 18, 64, 128})
    {
        std::vector<BYTE> out = in;
        CMyQuantize q;
        EXPECT_EQ(q.Quantize(out.data(), w, h, colours), 1);
        const size_t n = RgbColours(out).size();
        EXPECT_LE(n, static_cast<size_t>(colours)) << colours;
        // Quantize may give fewer colours than asked for, but not fewer than half.
        EXPECT_GE(n, static_cast<size_t>(colours) / 2) << colours;
        // One distinct input colour maps to one output colour.
        std::map<int, int> to;
        for (size_t i = 0; i < in.size(); i += 3)
        {
            const int a = in[i] << 16 | in[i + 1] << 8 | in[i + 2];
            const int b = out[i] << 16 | out[i + 1] << 8 | out[i + 2];
            // emplace keeps the first mapping found for a colour, so any later pixel of that
            // colour must map the same way.
            ASSERT_EQ(to.emplace(a, b).first->second, b);
        }
    }
}

TEST(MyQuantize, FewColoursComeBackUnchangedWithZero)
{
    struct Case
    {
        int distinct, colours;
    } cases[] = {{2, 2}, {2, 0}, {2, 1}, {18, 18}, {5, 128}};
    for (const Case& c : cases)
    {
        std::vector<BYTE> in;
        for (int i = 0; i < 60; ++i)
        {
            const int k = i % c.distinct;
            in.insert(in.end(), {BYTE(k * 13), BYTE(255 - k * 7), BYTE(k * k)});
        }
        std::vector<BYTE> out = in;
        CMyQuantize q;
        EXPECT_EQ(q.Quantize(out.data(), 20, 3, c.colours), 0) << c.distinct << " " << c.colours;
        EXPECT_EQ(out, in);
    }
}

TEST(MyQuantize, CountsBelowTwoActAsTwo)
{
    const int w = 24, h = 10;
    const std::vector<BYTE> in = Photo(w, h, 8);
    std::vector<BYTE> two = in;
    CMyQuantize q;
    ASSERT_EQ(q.Quantize(two.data(), w, h, 2), 1);
    EXPECT_EQ(RgbColours(two).size(), 2u);
    for (int colours : {0, 1, -3})
    {
        std::vector<BYTE> out = in;
        // The same object is reused, so nothing left from the call with 2 may change the result.
        EXPECT_EQ(q.Quantize(out.data(), w, h, colours), 1);
        EXPECT_EQ(out, two) << colours;
    }
}

TEST(MyQuantize, GreyGradientToEighteenColours)
{
    std::vector<BYTE> in;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 256; ++x)
            in.insert(in.end(), {BYTE(x), BYTE(x), BYTE(x)});
    std::vector<BYTE> out = in;
    CMyQuantize q;
    EXPECT_EQ(q.Quantize(out.data(), 256, 2, 18), 1);
    const std::set<int> palette = RgbColours(out);
    EXPECT_LE(palette.size(), 18u);
    EXPECT_GE(palette.size(), 9u);
    for (int x = 0; x < 256; ++x)
    {
        const BYTE* p = &out[x * 3];
        // Grey stays near grey, close to its input, and the ramp stays ordered.
        EXPECT_LE(std::abs(p[0] - p[1]), 2) << x;
        // The green byte stands for the grey and must stay within 24 of x.
        EXPECT_LE(std::abs(p[1] - x), 24) << x;
        if (x > 0)
        {
            EXPECT_LE(out[(x - 1) * 3 + 1], p[1]) << x;
        }
    }
}

TEST(MyQuantize, ClustersOfDistantColoursKeepThem)
{
    // Three tight groups of colours into three: each group collapses to a colour near it.
    const int centres[3][3] = {{240, 20, 20}, {20, 200, 40}, {30, 40, 220}};
    std::vector<BYTE> in;
    std::mt19937 rng(5);
    for (int i = 0; i < 300; ++i)
    {
        const int* c = centres[i % 3];
        for (int k = 0; k < 3; ++k)
            in.push_back(static_cast<BYTE>(c[k] + static_cast<int>(rng() % 7) - 3));
    }
    std::vector<BYTE> out = in;
    CMyQuantize q;
    EXPECT_EQ(q.Quantize(out.data(), 30, 10, 3), 1);
    EXPECT_EQ(RgbColours(out).size(), 3u);
    for (size_t i = 0; i < in.size(); i += 3)
        for (int k = 0; k < 3; ++k)
            EXPECT_LE(std::abs(out[i + k] - centres[(i / 3) % 3][k]), 6) << i;
}

TEST(MyQuantize, MeanOutsideTheCubeIsClampedNotWrapped)
{
    // Red and yellow share a cluster whose L*u*v* mean lies beyond R = 255 (at 271).
    std::vector<BYTE> img;
    for (const BYTE* c : {(const BYTE*)"\xFF\x00\x00", (const BYTE*)"\xFF\xFF\x00", (const BYTE*)"\x00\x00\x80"})
        for (int i = 0; i < 10; ++i)
            img.insert(img.end(), c, c + 3);
    CMyQuantize q;
    // Three colours into two, so two of them must share a cluster.
    ASSERT_EQ(q.Quantize(img.data(), 30, 1, 2), 1);
    // The shared colour's first byte must come out at 255; a value wrapped past 255 would be
    // small.
    EXPECT_EQ(img[0], 255);
    EXPECT_EQ(img[30], 255);
    // Pixels of the first two colours get the same colour.
    EXPECT_EQ(img[31], img[1]);
    // The third colour keeps a low first byte and a high third byte.
    EXPECT_LT(img[60], 40);
    EXPECT_GT(img[62], 80);
}

TEST(MyQuantize, ExhaustedStorageRaisesAndLeavesThePixels)
{
#if defined(GF_ASAN)
    GTEST_SKIP() << "AddressSanitizer aborts on a failed allocation instead of returning null";
#else
    const int w = 48, h = 40;
    std::vector<BYTE> img = Photo(w, h, 12);
    const std::vector<BYTE> before = img;
    CMyQuantize q;
    {
        // Limits the address space to 8 MiB while cap is in scope.
        AddressSpaceCap cap(8u << 20);
        ASSERT_TRUE(cap.Ok());
        EXPECT_THROW(q.Quantize(img.data(), w, h, 16), CMemoryException);
    }
    // Nothing was written before the throw.
    EXPECT_EQ(img, before);
    // The same call with storage works.
    EXPECT_EQ(q.Quantize(img.data(), w, h, 16), 1);
#endif
}
