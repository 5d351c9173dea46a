/*
 * Checks the integer Laplacian pyramid against reference filters written out here in two
 * dimensions. Random BGRA images are built into levels of shorts, three channels interleaved per
 * pixel. The coarsest level holds the reduced image, and each finer level holds its image minus
 * the expansion of the next one. RefReduce and RefExpand recompute those values one channel at a
 * time so they can be compared exactly. Other tests cover level sizes, exact build-then-collapse
 * round trips, the alpha mask pyramid, gains applied during collapse, reuse of one pyramid over
 * several image sizes, and the CIntImage byte conversion.
 */
#include "imaging/LaplacePyramid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
// Fills w * h four-byte pixels with the low byte of each draw. A given seed always gives the same
// image, and every channel varies, alpha included.
std::vector<BYTE> RandomBgra(int w, int h, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<BYTE> v(size_t(w) * h * 4);
    for (auto& b : v)
        b = static_cast<BYTE>(rng() & 0xFF);
    return v;
}

// Returns the 1-4-6-4-1 binomial weight for offset k, and zero outside -2..2, so callers may loop
// over wider ranges. The five weights sum to 16, so a 5x5 product of them sums to 256.
int W5(int k)
{
    static const int w[5] = {1, 4, 6, 4, 1};
    return (k < -2 || k > 2) ? 0 : w[k + 2];
}

// Direct two-dimensional forms of the pyramid's filters, on one channel.
std::vector<int> RefReduce(const std::vector<int>& s, int W, int H, int w, int h)
{
    std::vector<int> d(size_t(w) * h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
        {
            int sum = 0;
            // Each destination sample is centred on source sample (2i, 2j). Offsets past an edge
            // are clamped, which repeats the border row or column. For a width of 9, i = 4 reads
            // columns 6..10, and 9 and 10 both become 8.
            for (int l = -2; l <= 2; ++l)
                for (int k = -2; k <= 2; ++k)
                    sum += W5(k) * W5(l) *
                           s[std::clamp(2 * j + l, 0, H - 1) * W + std::clamp(2 * i + k, 0, W - 1)];
            // The weights total 256, so this is the weighted mean, truncated. A constant 77 stays
            // 77 * 256 / 256 = 77.
            d[j * w + i] = sum / 256;
        }
    return d;
}

std::vector<int> RefExpand(const std::vector<int>& c, int a, int n, int b, int m)
{
    std::vector<int> e(size_t(b) * m);
    for (int y = 0; y < m; ++y)
        for (int x = 0; x < b; ++x)
        {
            // Each fine sample is the mean of the nearby coarse samples, weighted by W5(x - 2i) *
            // W5(y - 2j) and divided only by the weights that fell inside the image. On one axis,
            // x = 4 takes i = 1, 2, 3 with weights 1, 6, 1, and x = 5 takes i = 2, 3 with 4, 4, so
            // both sum to 8. At x = 0 only i = 0 and 1 remain, with weights 6 and 1, so the sum is
            // 7.
            int num = 0, den = 0;
            // Only coarse samples within two fine steps carry weight.
            for (int j = std::max(0, y / 2 - 2); j <= std::min(n - 1, y / 2 + 2); ++j)
                for (int i = std::max(0, x / 2 - 2); i <= std::min(a - 1, x / 2 + 2); ++i)
                {
                    const int wt = W5(x - 2 * i) * W5(y - 2 * j);
                    num += wt * c[j * a + i];
                    den += wt;
                }
            // When a is (b + 1) / 2, as in every call here, coarse sample x / 2 is always in range
            // with weight 6 or 4, so den is never zero.
            e[y * b + x] = num / den;
        }
    return e;
}

// Pulls channel c of every four-byte pixel out as ints so it can be filtered and compared.
std::vector<int> Channel(const std::vector<BYTE>& bgra, int c)
{
    std::vector<int> v(bgra.size() / 4);
    for (size_t p = 0; p < v.size(); ++p)
        v[p] = bgra[p * 4 + c];
    return v;
}

// Reads channel c of a pyramid level into the same int layout that Channel produces. Level samples
// are shorts, interleaved three per pixel.
std::vector<int> LevelChannel(CLaplacePyramid& p, int level, int c)
{
    const CSize s = p.GetLevelSize(level);
    const short* d = p.GetLevelData(level);
    std::vector<int> v(size_t(s.cx) * s.cy);
    for (size_t t = 0; t < v.size(); ++t)
        v[t] = d[t * 3 + c];
    return v;
}
} // namespace

// ToBGRA clamps each sample to 0..255 and writes alpha as 255. It leaves a buffer untouched when
// that buffer's size differs from the image's.
TEST(IntImage, RoundTripClampsAndChecksSize)
{
    const auto src = RandomBgra(3, 2, 1);
    CIntImage img;
    EXPECT_EQ(img.GetChannels(), 3);
    EXPECT_EQ(img.m_bUseMapping, 0);
    img.FromBGRA(src.data(), 3, 2);
    ASSERT_EQ(img.GetWidth(), 3);
    // Samples are ints, so values outside the byte range can be stored here and must be clamped on
    // the way out (-40 to 0, 900 to 255).
    img.GetData()[0] = -40;
    img.GetData()[1] = 900;
    std::vector<BYTE> out(src.size(), 7);
    img.ToBGRA(out.data(), 3, 2);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 255);
    EXPECT_EQ(out[2], src[2]);
    EXPECT_EQ(out[3], 255);
    std::vector<BYTE> other(4 * 4 * 4, 7);
    img.ToBGRA(other.data(), 4, 4);
    EXPECT_EQ(other, std::vector<BYTE>(4 * 4 * 4, 7));
    img.Free();
    EXPECT_EQ(img.GetWidth(), 0);
    EXPECT_EQ(img.GetData(), nullptr);
    // A zero width is refused.
    EXPECT_FALSE(img.Create(0, 5));
}

// In these cases each level halves its sides, rounding up (5 to 3, 33 to 17). Levels stop before a
// side would drop below 2, even when more are requested, and a request for 0 or 1 levels still
// keeps the full-size level.
TEST(LaplacePyramid, LevelSizes)
{
    struct Case
    {
        int w, h, levels;
        std::vector<CSize> sizes;
    };
    const Case cases[] = {
        {5, 3, 8, {{5, 3}, {3, 2}}},
        {1, 1, 8, {{1, 1}}},
        {64, 33, 9, {{64, 33}, {32, 17}, {16, 9}, {8, 5}, {4, 3}, {2, 2}}},
        {64, 33, 3, {{64, 33}, {32, 17}, {16, 9}}},
        {7, 5, 1, {{7, 5}}},
        {7, 5, 0, {{7, 5}}},
        {1, 40, 8, {{1, 40}}},
    };
    for (const Case& c : cases)
    {
        const auto src = RandomBgra(c.w, c.h, 2);
        CLaplacePyramid p;
        p.Build(src.data(), c.w, c.h, c.levels);
        ASSERT_EQ(p.GetLevelCount(), static_cast<int>(c.sizes.size())) << c.w << "x" << c.h;
        for (size_t i = 0; i < c.sizes.size(); ++i)
            EXPECT_EQ(p.GetLevelSize(static_cast<int>(i)), c.sizes[i]);
        // An index past either end gives a null plane and a zero size instead of failing.
        EXPECT_EQ(p.GetLevelData(p.GetLevelCount()), nullptr);
        EXPECT_EQ(p.GetLevelData(-1), nullptr);
        EXPECT_EQ(p.GetLevelSize(p.GetLevelCount()), CSize(0, 0));
        EXPECT_EQ(p.GetWidth(), c.w);
        EXPECT_EQ(p.GetHeight(), c.h);
    }
}

// Each level stores the exact integer difference from the expansion of the next. Collapsing
// therefore undoes the build bit for bit at every size, including 1x1 and odd sizes.
TEST(LaplacePyramid, BuildThenCollapseIsExact)
{
    for (auto [w, h] : {std::pair{7, 5}, {64, 33}, {1, 1}, {2, 2}, {3, 9}, {33, 2}, {17, 16}, {263, 301}})
    {
        auto src = RandomBgra(w, h, 3 + w);
        CLaplacePyramid p;
        p.Build(src.data(), w, h, 8);
        p.Collapse();
        std::vector<BYTE> out(src.size());
        p.GetResult(out.data(), w, h);
        // GetResult writes opaque alpha, so the source alpha is set to 255 before comparing.
        for (size_t t = 3; t < src.size(); t += 4)
            src[t] = 255;
        EXPECT_EQ(out, src) << w << "x" << h;
    }
}

TEST(LaplacePyramid, LevelsMatchDirectFilters)
{
    const int w = 9, h = 6;
    const auto src = RandomBgra(w, h, 4);
    CLaplacePyramid p;
    p.Build(src.data(), w, h, 3); // 9x6, 5x3, 3x2
    ASSERT_EQ(p.GetLevelCount(), 3);
    for (int c = 0; c < 3; ++c)
    {
        const auto g0 = Channel(src, c);
        const auto g1 = RefReduce(g0, 9, 6, 5, 3);
        const auto g2 = RefReduce(g1, 5, 3, 3, 2);
        EXPECT_EQ(LevelChannel(p, 2, c), g2);
        // Finer levels are each Gaussian minus the expansion of the next coarser Gaussian.
        auto l1 = g1;
        const auto e2 = RefExpand(g2, 3, 2, 5, 3);
        for (size_t t = 0; t < l1.size(); ++t)
            l1[t] -= e2[t];
        EXPECT_EQ(LevelChannel(p, 1, c), l1);
        auto l0 = g0;
        const auto e1 = RefExpand(g1, 5, 3, 9, 6);
        for (size_t t = 0; t < l0.size(); ++t)
            l0[t] -= e1[t];
        EXPECT_EQ(LevelChannel(p, 0, c), l0);
    }
}

TEST(LaplacePyramid, LargeLevelsMatchDirectFilters)
{
    // Big enough for the rows to be split over threads.
    for (auto [w, h] : {std::pair{263, 301}, {300, 258}})
    {
        const auto src = RandomBgra(w, h, 6 + w);
        CLaplacePyramid p;
        p.Build(src.data(), w, h, 2);
        ASSERT_EQ(p.GetLevelCount(), 2);
        // Each level is the previous size halved, rounding up.
        const int w1 = (w + 1) / 2, h1 = (h + 1) / 2;
        for (int c = 0; c < 3; ++c)
        {
            const auto g0 = Channel(src, c);
            const auto g1 = RefReduce(g0, w, h, w1, h1);
            ASSERT_EQ(LevelChannel(p, 1, c), g1);
            auto l0 = g0;
            const auto e1 = RefExpand(g1, w1, h1, w, h);
            for (size_t t = 0; t < l0.size(); ++t)
                l0[t] -= e1[t];
            ASSERT_EQ(LevelChannel(p, 0, c), l0);
        }
        // The mask plane at level 1 must also equal the reduced alpha channel at this threaded
        // size.
        p.BuildMask(src.data(), w, h, 2);
        const BYTE* m1 = p.GetMaskLevel(1);
        ASSERT_NE(m1, nullptr);
        EXPECT_EQ(std::vector<int>(m1, m1 + w1 * h1), RefReduce(Channel(src, 3), w, h, w1, h1));
    }
}

// A constant image reduces and expands to itself (77 * 256 / 256, and 77 * den / den). Every finer
// level is therefore zero and the coarsest holds 77, so collapsing adds only the coarsest value to
// each pixel.
TEST(LaplacePyramid, ConstantImageAndEditedLevels)
{
    const int w = 12, h = 10;
    std::vector<BYTE> src(w * h * 4, 77);
    CLaplacePyramid p;
    p.Build(src.data(), w, h, 8);
    const int last = p.GetLevelCount() - 1;
    ASSERT_GT(last, 0);
    for (int level = 0; level <= last; ++level)
    {
        const CSize s = p.GetLevelSize(level);
        const short* d = p.GetLevelData(level);
        for (int t = 0; t < s.cx * s.cy * 3; ++t)
            ASSERT_EQ(d[t], level == last ? 77 : 0) << level;
    }
    // Raising the coarsest level by 10 raises the whole collapsed image by 10.
    const CSize s = p.GetLevelSize(last);
    // Level data is writable through GetLevelData, and Collapse uses whatever is stored there.
    for (int t = 0; t < s.cx * s.cy * 3; ++t)
        p.GetLevelData(last)[t] += 10;
    p.Collapse();
    std::vector<BYTE> out(src.size());
    p.GetResult(out.data(), w, h);
    for (size_t t = 0; t < out.size(); ++t)
        ASSERT_EQ(out[t], t % 4 == 3 ? 255 : 87);
    // A buffer of another size is left alone.
    std::vector<BYTE> small(4 * 4 * 4, 1);
    p.GetResult(small.data(), 4, 4);
    EXPECT_EQ(small, std::vector<BYTE>(4 * 4 * 4, 1));
}

// BuildMask keeps a Gaussian pyramid of the alpha channel alone, as bytes. Here 11x7 gives 6x4 and
// then 3x2, and no level 3 exists even though four were requested.
TEST(LaplacePyramid, MaskPyramidIsGaussianOfAlpha)
{
    const int w = 11, h = 7;
    const auto src = RandomBgra(w, h, 5);
    CLaplacePyramid p;
    p.Build(src.data(), w, h, 4);
    p.BuildMask(src.data(), w, h, 4);
    EXPECT_EQ(p.GetLevelCount(), 0); // the colour levels are discarded
    const auto a0 = Channel(src, 3);
    const auto a1 = RefReduce(a0, 11, 7, 6, 4);
    const auto a2 = RefReduce(a1, 6, 4, 3, 2);
    ASSERT_EQ(p.GetMaskLevelSize(2), CSize(3, 2));
    EXPECT_EQ(p.GetMaskLevel(3), nullptr);
    const std::vector<std::vector<int>> expected = {a0, a1, a2};
    for (int level = 0; level < 3; ++level)
    {
        const BYTE* plane = p.GetMaskLevel(level);
        const CSize s = p.GetMaskLevelSize(level);
        ASSERT_NE(plane, nullptr);
        EXPECT_EQ(std::vector<int>(plane, plane + s.cx * s.cy), expected[level]) << level;
    }
    // FreeMaskLevels drops every plane, so level 0 reads back as null.
    p.FreeMaskLevels();
    EXPECT_EQ(p.GetMaskLevel(0), nullptr);
}

TEST(LaplacePyramid, MaskOfAnUnallocatableSizeStaysEmpty)
{
#if defined(GF_ASAN)
    GTEST_SKIP() << "AddressSanitizer aborts on a failed allocation instead of raising";
#else
    // The plane cannot be had: nothing is read from the source and no level is kept.
    const BYTE pixel[4] = {1, 2, 3, 4};
    CLaplacePyramid p;
    p.BuildMask(pixel, 1 << 30, 1 << 30, 8);
    EXPECT_EQ(p.GetMaskLevel(0), nullptr);
    EXPECT_EQ(p.GetMaskLevelSize(0), CSize(0, 0));
#endif
}

// Scaling in the collapse equals scaling every level first; a pyramid rebuilt over
// the storage of another (same, larger or smaller image) equals a fresh one.
TEST(LaplacePyramid, ScaledCollapseAndReusedLevelsMatchThePlainForms)
{
    // One gain per level. A gain of 0 wipes that level's detail, and 1 leaves the level as built.
    const double gains[9] = {0.4, 2.2, 1, 0, 3, 1.7, 0.35, 2.9, 5};
    CLaplacePyramid reused;
    struct Size
    {
        int w, h;
    };
    // The same object is rebuilt over 77x53, 77x53 again, 131x29, 35x61 and 77x53 again. Its
    // storage is therefore reused for an equal size and for different ones.
    for (const Size s : {Size{77, 53}, Size{77, 53}, Size{131, 29}, Size{35, 61}, Size{77, 53}})
    {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
        const std::vector<BYTE> src = RandomBgra(s.w, s.h, unsigned(s.w * 7 + s.h));
        CLaplacePyramid plain;
        plain.Build(src.data(), s.w, s.h, 9);
        std::vector<BYTE> want(src.size()), got(src.size());
        // The coarsest level is left unscaled because the loop stops one short. Each product is
        // truncated toward zero by the int cast before it is narrowed to short. The test expects
        // Collapse(gains) to reproduce exactly this.
        for (int l = 0; l + 1 < plain.GetLevelCount(); ++l)
        {
            short* d = plain.GetLevelData(l);
            const CSize size = plain.GetLevelSize(l);
            for (long long i = 0; i < 3LL * size.cx * size.cy; ++i)
                d[i] = static_cast<short>(static_cast<int>(d[i] * gains[l]));
        }
        plain.Collapse();
        plain.GetResult(want.data(), s.w, s.h);

        reused.Build(src.data(), s.w, s.h, 9);
        ASSERT_EQ(reused.GetLevelCount(), plain.GetLevelCount());
        reused.Collapse(gains);
        reused.GetResult(got.data(), s.w, s.h);
        EXPECT_EQ(got, want);

        // A null gain table must give the plain exact collapse, so the result is the source with
        // opaque alpha.
        reused.Build(src.data(), s.w, s.h, 9);
        reused.Collapse(nullptr);
        reused.GetResult(got.data(), s.w, s.h);
        for (size_t i = 0; i < src.size(); ++i)
            ASSERT_EQ(got[i], i % 4 == 3 ? 255 : src[i]) << i;
    }
}
