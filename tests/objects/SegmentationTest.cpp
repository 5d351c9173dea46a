// Segmentation: its own sort and merge against the plain algorithm, its colours and its
// second image.
#include "FilterTestImages.h"
#include "ObjectHarness.h"
#include "PrintCString.h"
#include "objects/adjust/filters/GraphSegmentation.h"
#include "platform/base/Rand.h"
#include "platform/base/Simd.h"
#include "platform/base/ThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

using namespace objtest;
using namespace filtertest;

namespace
{
// Checks the Segmentation object against plain versions written here: PlainQuickSort repeats its
// edge partitioning one range at a time, and PlainSegmentation repeats neighbour edges, sort,
// threshold merging, small-patch merging and mean colours. SortEdges and Process or ProcessTwo
// must give the same order or pixels for every count in kSortThreads and kSegmentThreads, with the
// thread limit put back afterwards. For random colours, GfRand is seeded alike before the object
// runs and before the plain version, so both draw the same numbers. Further tests cover mix 0,
// kept alpha, and the second input's size check and input count.
TEST(Segmentation, SortsWithItsOwnPartitioning)
{
    // Checked by hand: this partitioning leaves 5 ahead of 3 and 3.
    std::vector<CGraphSegmentation::Edge> edges;
    for (float w : {5, 3, 0, 1, 2, 3, 4})
        edges.push_back({w, static_cast<int>(edges.size()), 0});
    CGraphSegmentation::SortEdges(edges);
    std::vector<float> order;
    for (const auto& e : edges)
        order.push_back(e.weight);
    EXPECT_EQ(order, (std::vector<float>{0, 1, 2, 5, 3, 3, 4}));
    std::vector<CGraphSegmentation::Edge> none;
    // An empty vector must be accepted without touching any element.
    CGraphSegmentation::SortEdges(none);
}

// The object's quicksort written plainly, one range at a time.
void PlainQuickSort(std::vector<CGraphSegmentation::Edge>& want)
{
    // Ranges are inclusive index pairs on an explicit stack; long long lets an empty vector give
    // the range (0, -1), which the hi <= lo check skips.
    std::vector<std::pair<long long, long long>> ranges{{0, static_cast<long long>(want.size()) - 1}};
    while (!ranges.empty())
    {
        const auto [lo, hi] = ranges.back();
        ranges.pop_back();
        if (hi <= lo)
            continue;
        // The pivot is the weight of the middle element, read before any swap in this range.
        const float p = want[lo + (hi - lo) / 2].weight;
        long long i = lo, j = hi;
        // i stops at the first weight not below the pivot and j at the last not above it; they are
        // swapped and both step on until they cross. A last swap with i == j moves both past that
        // position, which then belongs to neither new range: in 5,3,0,1,2,3,4 the range 2..6 with
        // pivot 2 ends with 5 at index 3 and splits into 2..2 and 4..6.
        do
        {
            while (i < j && want[i].weight < p)
                ++i;
            if (i < j)
                while (j > i && want[j].weight > p)
                    --j;
            if (i <= j)
                std::swap(want[i++], want[j--]);
        } while (i <= j);
        // Both subranges are pushed, and the right one is popped first.
        ranges.emplace_back(lo, j);
        ranges.emplace_back(i, hi);
    }
}

// The thread counts the runs are compared over. Under ThreadSanitizer, whose stage looks
// for races, the runs on one thread (and a second count of few threads) are left to the
// plain build.
#ifdef __SANITIZE_THREAD__
constexpr int kSortThreads[] = {2, 8};
constexpr int kSegmentThreads[] = {5};
#else
// The plain build covers one, two, three and eight threads.
constexpr int kSortThreads[] = {1, 2, 3, 8};
constexpr int kSegmentThreads[] = {1, 5};
#endif

TEST(Segmentation, SortingLargeArraysOverThePoolLeavesTheSameOrder)
{
    // Large ranges are partitioned over the pool and the rest sorted on several
    // threads: every thread count leaves the plain order, for weights as colour
    // distances give them (few distinct values) and for harder orders.
    struct Case
    {
        const char* name;
        int count;
        // Weight from the edge's index and the current random value: r >> 26 keeps 6 bits, so the
        // square roots take 64 values; r >> 31 gives only 0 or 1; r >> 8 gives 24-bit values that
        // are mostly distinct.
        std::function<float(int, uint32_t)> weight;
    } cases[] = {
        {"few distances", 300000, [](int, uint32_t r) { return std::sqrt(static_cast<float>(r >> 26)); }},
        {"all equal", 200003, [](int, uint32_t) { return 7.0f; }},
        {"two values", 250001, [](int, uint32_t r) { return static_cast<float>(r >> 31); }},
        {"distinct", 400009, [](int, uint32_t r) { return static_cast<float>(r >> 8); }},
        {"ascending", 150001, [](int i, uint32_t) { return static_cast<float>(i / 3); }},
        {"descending", 150001, [](int i, uint32_t) { return static_cast<float>(-i); }},
        {"organ pipe", 160001, [](int i, uint32_t) { return static_cast<float>(std::abs(i - 80000)); }},
    };
    // The thread limit is process-wide, so it is saved here and put back after all cases.
    const int policy = gf::MaxThreads();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<CGraphSegmentation::Edge> edges;
        uint32_t seed = 3;
        for (int i = 0; i < c.count; ++i)
        {
            // A fixed linear congruential step, so every run and thread count sees the same
            // weights.
            seed = seed * 1664525u + 1013904223u;
            edges.push_back({c.weight(i, seed), i, 0});
        }
        std::vector<CGraphSegmentation::Edge> want = edges;
        // The order to match is the plain partitioning's order, computed once per case.
        PlainQuickSort(want);
        for (int threads : kSortThreads)
        {
            gf::SetMaxThreadsForTesting(threads);
            std::vector<CGraphSegmentation::Edge> got = edges;
            CGraphSegmentation::SortEdges(got);
            int wrong = 0;
            for (size_t i = 0; i < got.size(); ++i)
                wrong += got[i].a != want[i].a;
            EXPECT_EQ(wrong, 0) << threads << " threads";
        }
    }
    gf::SetMaxThreadsForTesting(policy);
}

// The segmentation written out plainly: edges, sort, both merging passes, means.
// With `second`, each pixel's colour is mixed with the second image's by `mix`
// before the means; `random` mixes random colours into the means (one draw per
// channel, patches in order of their roots).
std::vector<BYTE> PlainSegmentation(const CQuickBitmap& in, float c, int minSize,
                                    const BYTE* second = nullptr, double mix = 0, bool random = false)
{
    // Pixels are 4 bytes each, read as blue, green, red and alpha.
    const int w = in.GetWidth(), h = in.GetHeight(), n = w * h;
    const BYTE* px = in.GetBits();
    std::vector<CGraphSegmentation::Edge> edges;
    // An edge's weight is the Euclidean distance between the two pixels' first three channels.
    auto add = [&](int a, int b)
    {
        const float db = float(px[a * 4]) - px[b * 4], dg = float(px[a * 4 + 1]) - px[b * 4 + 1],
                    dr = float(px[a * 4 + 2]) - px[b * 4 + 2];
        edges.push_back({std::sqrt(dg * dg + dr * dr + db * db), a, b});
    };
    // Each pixel links to its right, lower, lower-right and upper-right neighbours where they
    // exist, so each pair of 8-connected pixels gets exactly one edge.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int i = y * w + x;
            if (x < w - 1)
                add(i, i + 1);
            if (y < h - 1)
                add(i, i + w);
            if (x < w - 1 && y < h - 1)
                add(i, i + w + 1);
            if (x < w - 1 && y > 0)
                add(i, i - w + 1);
        }
    CGraphSegmentation::SortEdges(edges); // checked against the plain partitioning above
    std::vector<int> rank(n, 0), parent(n), size(n, 1);
    // Each patch starts with threshold c; after a merge the root's threshold becomes c / size +
    // weight, so a large patch accepts only edges close to the one that joined it.
    std::vector<float> threshold(n, c);
    for (int i = 0; i < n; ++i)
        parent[i] = i;
    // find points only the starting pixel directly at the root, leaving the pixels in between
    // unchanged.
    auto find = [&](int x)
    {
        int r = x;
        while (parent[r] != r)
            r = parent[r];
        parent[x] = r;
        return r;
    };
    // Union by rank: the lower-rank root hangs under the other; on a tie y becomes the root and
    // gains a rank, which decides whose index holds the patch's sums.
    auto join = [&](int x, int y)
    {
        if (rank[y] < rank[x])
            parent[y] = x, size[x] += size[y];
        else
        {
            parent[x] = y, size[y] += size[x];
            if (rank[x] == rank[y])
                ++rank[y];
        }
    };
    for (const auto& e : edges)
    {
        const int ra = find(e.a), rb = find(e.b);
        // An edge joins two patches only if its weight is within both patches' thresholds.
        if (ra != rb && e.weight <= threshold[ra] && e.weight <= threshold[rb])
        {
            join(ra, rb);
            const int r = find(ra);
            threshold[r] = c / size[r] + e.weight;
        }
    }
    // The second pass walks the same sorted edges and joins any pair where either patch is smaller
    // than minSize, whatever the weight.
    for (const auto& e : edges)
    {
        const int ra = find(e.a), rb = find(e.b);
        if (ra != rb && (size[ra] < minSize || size[rb] < minSize))
            join(ra, rb);
    }
    std::vector<float> sum(n * 3, 0.0f);
    std::vector<int> count(n, 0);
    // With random colours and a second image, d is 1, so the sums take only the second image's
    // colours, and mix then blends random colours into those means.
    const double d = random ? 1.0 : mix;
    for (int i = 0; i < n; ++i)
    {
        const int r = find(i);
        ++count[r];
        for (int ch = 0; ch < 3; ++ch)
        {
            const float own = px[i * 4 + ch];
            sum[r * 3 + ch] += second ? static_cast<float>(own * (1 - d) + second[i * 4 + ch] * d) : own;
        }
    }
    // Only roots have a count; their channels are averaged in root order, and in random mode each
    // channel draws one GfRand value, so the seed fixes every colour.
    for (int r = 0; r < n; ++r)
        for (int ch = 0; ch < 3 && count[r] > 0; ++ch)
        {
            float& colour = sum[r * 3 + ch];
            colour /= static_cast<float>(count[r]);
            if (random)
                colour = static_cast<float>(GfRand() * (1.0 / 32767) * 255 * mix + (1 - mix) * colour);
        }
    // Starts as a copy of the input, so alpha comes through unchanged; the colour channels take
    // the patch mean truncated to an integer.
    std::vector<BYTE> out(px, px + n * 4);
    for (int i = 0; i < n; ++i)
        for (int ch = 0; ch < 3; ++ch)
            out[i * 4 + ch] = static_cast<BYTE>(static_cast<int>(sum[find(i) * 3 + ch]));
    return out;
}

TEST(Segmentation, MergesAsThePlainAlgorithm)
{
    CQuickBitmap input;
    input.Create(37, 29);
    for (int y = 0; y < 29; ++y)
        for (int x = 0; x < 37; ++x)
        {
            // Blue splits at x = 18 and green at y = 14, red repeats in stripes, and alpha is x *
            // 6, giving patch borders in both directions with small variations inside.
            BYTE* p = At(input, x, y);
            p[0] = static_cast<BYTE>(x < 18 ? 40 + (x * y) % 7 : 200 - y % 5);
            p[1] = static_cast<BYTE>(y < 14 ? 90 : 160 + x % 3);
            p[2] = static_cast<BYTE>((x + 2 * y) % 11 * 9);
            p[3] = static_cast<BYTE>(x * 6);
        }
    struct Case
    {
        int mode;
        double patch, threshold, scale;
    } cases[] = {{0, 50, 50, 0.1}, {1, 20, 10, 0.05}, {0, 0, 3, 1}, {0, 10, 0, 0.2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " patch " << c.patch);
        auto seg = MakeObjectAs<CGraphSegmentation>(NODE_SEGMENTATION);
        seg->SetParamValue(CGraphSegmentation::kRowMode, c.mode);
        seg->SetParamValue(CGraphSegmentation::kRowPatchSize, c.patch);
        seg->SetParamValue(CGraphSegmentation::kRowThreshold, c.threshold);
        SetScale(*seg, c.scale);
        ASSERT_EQ(seg->Process(&input), 1);
        // Threshold c is the threshold percent × 600 × scale, and the minimum patch is 1000 pixels
        // in mode 0 (otherwise 5000) × the patch percent × scale squared; for the first case k =
        // 50 × 0.01 × 600 × 0.1 = 30 and minSize = 1000 × 50 × 0.01 × 0.01 = 5.
        const float k = static_cast<float>(c.threshold * 0.01 * 600 * c.scale);
        const int minSize =
            static_cast<int>((c.mode == 0 ? 1000 : 5000) * c.patch * 0.01 * c.scale * c.scale);
        EXPECT_EQ(Pixels(seg->m_bmpOutput), PlainSegmentation(input, k, minSize));
    }
}

TEST(Segmentation, RandomAndSecondImageColoursAndLargeImagesAsThePlainAlgorithm)
{
    // Large enough for the edge sort and the pixel loops to use several threads.
    CQuickBitmap input, second;
    // 411 × 263 = 108093 pixels.
    input.Create(411, 263);
    second.Create(411, 263);
    uint32_t seed = 17;
    for (int y = 0; y < 263; ++y)
        for (int x = 0; x < 411; ++x)
        {
            seed = seed * 1664525u + 1013904223u;
            BYTE* p = At(input, x, y);
            // Blocks of steady colour, with up to 7 added to blue and up to 3 to green; the second
            // image holds unrelated noise and gradients.
            p[0] = static_cast<BYTE>(x / 30 * 20 + (seed >> 29));
            p[1] = static_cast<BYTE>(y / 40 * 30 + (seed >> 30));
            p[2] = static_cast<BYTE>((x + y) / 50 * 25);
            p[3] = static_cast<BYTE>(x);
            BYTE* q = At(second, x, y);
            q[0] = static_cast<BYTE>(seed >> 24);
            q[1] = static_cast<BYTE>(x);
            q[2] = static_cast<BYTE>(y);
        }
    struct Case
    {
        int mode;
        bool useSecond;
        double mix;
    } cases[] = {{0, false, 50}, {2, false, 40}, {0, true, 30}, {2, true, 70}};
    const int policy = gf::MaxThreads();
    for (const Case& c : cases)
        for (int threads : kSegmentThreads)
        {
            SCOPED_TRACE(testing::Message()
                         << "mode " << c.mode << " second " << c.useSecond << " threads " << threads);
            gf::SetMaxThreadsForTesting(threads);
            auto seg = MakeObjectAs<CGraphSegmentation>(NODE_SEGMENTATION);
            seg->SetParamValue(CGraphSegmentation::kRowMode, c.mode);
            seg->SetParamValue(CGraphSegmentation::kRowPatchSize, 50);
            seg->SetParamValue(CGraphSegmentation::kRowThreshold, 50);
            seg->SetParamValue(CGraphSegmentation::kRowSecondImage, c.useSecond);
            // The row change is announced so the object takes two inputs before ProcessTwo.
            seg->OnParamChanged(CGraphSegmentation::kRowSecondImage);
            seg->SetParamValue(CGraphSegmentation::kRowMix, c.mix);
            SetScale(*seg, 0.5);
            // The same seed before the object runs and before the plain version, so both draw
            // identical random colours.
            GfSrand(99);
            ASSERT_EQ(c.useSecond ? seg->ProcessTwo(&input, &second) : seg->Process(&input), 1);
            // k = 50 × 0.01 × 600 × 0.5 = 150; minSize is 125 in mode 0 and 625 in mode 2.
            const float k = static_cast<float>(50 * 0.01 * 600 * 0.5);
            const int minSize = static_cast<int>((c.mode == 0 ? 1000 : 5000) * 50 * 0.01 * 0.5 * 0.5);
            GfSrand(99);
            // Mode 2 is the random-colour mode; mix is a percentage, passed to the plain version
            // as a fraction.
            EXPECT_EQ(Pixels(seg->m_bmpOutput),
                      PlainSegmentation(input, k, minSize, c.useSecond ? second.GetBits() : nullptr,
                                        c.mix * 0.01, c.mode == 2));
        }
    gf::SetMaxThreadsForTesting(policy);
}

TEST(Segmentation, RandomColoursWithMixZeroAreTheMeanColours)
{
    CQuickBitmap input;
    Colours(input, 40, 30, 6);
    auto coarse = MakeObjectAs<CGraphSegmentation>(NODE_SEGMENTATION);
    // Modes 1 and 2 share the 5000-pixel minimum, so with the same patch size they merge alike and
    // only the colouring differs; at mix 0 the random draw adds nothing.
    coarse->SetParamValue(CGraphSegmentation::kRowMode, 1);
    coarse->SetParamValue(CGraphSegmentation::kRowPatchSize, 1);
    ASSERT_EQ(coarse->Process(&input), 1);
    auto random = MakeObjectAs<CGraphSegmentation>(NODE_SEGMENTATION);
    random->SetParamValue(CGraphSegmentation::kRowMode, 2);
    random->SetParamValue(CGraphSegmentation::kRowPatchSize, 1);
    random->SetParamValue(CGraphSegmentation::kRowMix, 0);
    ASSERT_EQ(random->Process(&input), 1);
    EXPECT_EQ(Pixels(random->m_bmpOutput), Pixels(coarse->m_bmpOutput));
    // Patches of one flat colour: fewer colours than pixels, alpha kept.
    std::vector<uint32_t> colours;
    for (int i = 0; i < 1200; ++i)
    {
        const BYTE* p = coarse->m_bmpOutput.GetBits() + i * 4;
        colours.push_back(p[0] | p[1] << 8 | p[2] << 16);
    }
    std::sort(colours.begin(), colours.end());
    // The 1200 pixels of a 40 × 30 image collapse to fewer than 40 distinct colours.
    EXPECT_LT(std::unique(colours.begin(), colours.end()) - colours.begin(), 40);
    EXPECT_EQ(Channel(coarse->m_bmpOutput, 3), Channel(input, 3));
}

TEST(Segmentation, SecondImageOfAnotherSizeIsRefusedWithAMessage)
{
    CQuickBitmap a, b;
    Colours(a, 20, 10, 1);
    Colours(b, 21, 10, 2);
    auto seg = MakeObjectAs<CGraphSegmentation>(NODE_SEGMENTATION);
    seg->SetParamValue(CGraphSegmentation::kRowSecondImage, 1);
    seg->OnParamChanged(CGraphSegmentation::kRowSecondImage);
    EXPECT_EQ(seg->GetNumInputs(), 2);
    // Widths 20 and 21 differ, so ProcessTwo fails and sets the size-mismatch message.
    EXPECT_EQ(seg->ProcessTwo(&a, &b), 0);
    EXPECT_EQ(seg->m_strError, CString(kSegmentationSizeMismatch));
    // The second image's colours at mix 100 on patches of single pixels.
    seg->SetParamValue(CGraphSegmentation::kRowMix, 100);
    seg->SetParamValue(CGraphSegmentation::kRowThreshold, 0);
    seg->SetParamValue(CGraphSegmentation::kRowPatchSize, 0);
    Colours(b, 20, 10, 2);
    ASSERT_EQ(seg->ProcessTwo(&a, &b), 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(Channel(seg->m_bmpOutput, c), Channel(b, c));
    // Turning the second image off drops the object back to one input.
    seg->SetParamValue(CGraphSegmentation::kRowSecondImage, 0);
    seg->OnParamChanged(CGraphSegmentation::kRowSecondImage);
    EXPECT_EQ(seg->GetNumInputs(), 1);
}

} // namespace
