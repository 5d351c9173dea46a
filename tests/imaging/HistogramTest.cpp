#include "imaging/Histogram.h"

#include <gtest/gtest.h>

#include <cmath>

#include <vector>

namespace
{
std::vector<float> Bins(const CHistogram& h)
{
    return std::vector<float>(h.m_pBins, h.m_pBins + h.m_nCount);
}

void Load(CHistogram& h, const std::vector<float>& bins, float min = 0, float max = 1)
{
    h.Setup(static_cast<int>(bins.size()), min, max);
    for (size_t i = 0; i < bins.size(); ++i)
        h.m_pBins[i] = bins[i];
}
} // namespace

TEST(Histogram, SetupAndAddBins)
{
    CHistogram h;
    EXPECT_EQ(h.m_pBins, nullptr);
    h.Setup(0, 0, 1);
    h.Fill(0);
    EXPECT_EQ(h.m_nCount, 1);
    h.Add(0.7f, 2);
    EXPECT_EQ(h.m_pBins[0], 2);

    h.Setup(500, 0, 1);
    h.Fill(0);
    EXPECT_EQ(h.m_nLowest, 500);
    EXPECT_EQ(h.m_nHighest, 0);
    h.Add(0.999f, 1);
    h.Add(1.0f, 1);
    h.Add(0.0f, 3);
    h.Add(1.01f, 5); // ignored
    h.Add(-0.1f, 5); // ignored
    h.Add(std::nanf(""), 5);
    EXPECT_EQ(h.m_pBins[498], 1);
    EXPECT_EQ(h.m_pBins[499], 1);
    EXPECT_EQ(h.m_pBins[0], 3);
    EXPECT_EQ(h.Sum(), 5);
    EXPECT_EQ(h.m_nLowest, 0);
    EXPECT_EQ(h.m_nHighest, 499);

    CHistogram flat;
    flat.Setup(4, 2, 2);
    flat.Fill(0);
    flat.Add(2, 1);
    EXPECT_EQ(flat.m_pBins[0], 1);
}

TEST(Histogram, ClipAndRedistribute)
{
    struct Case
    {
        std::vector<float> in;
        float factor;
        std::vector<float> out;
    };
    const Case cases[] = {
        // No bin below the limit after the first spread: the loop must still end.
        {{10, 0, 0, 0}, 1, {2, 2, 2, 2}},
        // limit 4, excess 8, incr 2, upper 2; 3 is above upper so it jumps to the
        // limit, then 1 + 2 = 3 gets the last unit.
        {{12, 3, 1, 0}, 1, {4, 4, 4, 4}},
        // Nothing above the limit: unchanged.
        {{2, 2, 2, 2}, 1, {2, 2, 2, 2}},
        // Factor 2 lifts the limit: limit 8, excess 2 spread one by one.
        {{10, 2, 2, 2}, 2, {8, 3, 3, 2}},
    };
    for (const Case& c : cases)
    {
        CHistogram h;
        Load(h, c.in);
        h.ClipAndRedistribute(c.factor);
        EXPECT_EQ(Bins(h), c.out);
    }
}

TEST(Histogram, CumulativeAndEqualized)
{
    CHistogram src;
    Load(src, {1, 2, 3, 4}, 0, 1);
    src.m_nLowest = 0;
    src.m_nHighest = 3;
    CHistogram cum;
    EXPECT_EQ(cum.SetCumulativeFrom(src), 10);
    EXPECT_EQ(Bins(cum), (std::vector<float>{0, 1, 3, 6, 10}));
    EXPECT_EQ(cum.m_nHighest, 3);

    CHistogram eq;
    EXPECT_EQ(eq.SetEqualizedFrom(src, 0, 2), 10);
    EXPECT_EQ(Bins(eq), (std::vector<float>{0, 0.2f, 0.6f, 1.2f, 2}));
    EXPECT_EQ(eq.m_fMin, 0);
    EXPECT_EQ(eq.m_fMax, 2);
    // Lookup runs over the first four entries.
    EXPECT_FLOAT_EQ(eq.Lookup(0), 0);
    EXPECT_FLOAT_EQ(eq.Lookup(2), 1.2f);
    EXPECT_FLOAT_EQ(eq.Lookup(1), 0.4f);

    CHistogram zeros, eqZero;
    Load(zeros, {0, 0, 0}, 0.5f, 1);
    eqZero.SetEqualizedFrom(zeros, 0.25f, 0.75f);
    EXPECT_EQ(Bins(eqZero), (std::vector<float>(4, 0.25f)));
    EXPECT_EQ(eqZero.m_fMin, 0.5f);
}

TEST(Histogram, BlendTowardIdentityAndLookupEdges)
{
    CHistogram h;
    Load(h, {4, 4, 4, 4}, 0, 8);
    h.BlendTowardIdentity(0); // the ramp reaches max at entry count - 2
    EXPECT_EQ(Bins(h), (std::vector<float>{0, 4, 8, 12}));
    for (float x : {0.0f, 1.0f, 3.5f, 8.0f})
        EXPECT_FLOAT_EQ(h.Lookup(x), x);
    Load(h, {4, 4, 4, 4}, 0, 8);
    h.BlendTowardIdentity(0.5f);
    EXPECT_EQ(Bins(h), (std::vector<float>{2, 4, 6, 8}));

    EXPECT_FLOAT_EQ(h.Lookup(-5), 2); // limited to the range
    EXPECT_FLOAT_EQ(h.Lookup(50), 6); // positions run over entries 0 .. count-2
    EXPECT_FLOAT_EQ(h.Lookup(2), 3);

    // Two entries or fewer: the ramp steps by (max - min) / count.
    CHistogram two;
    Load(two, {9, 9}, 0, 4);
    two.BlendTowardIdentity(0);
    EXPECT_EQ(Bins(two), (std::vector<float>{0, 2}));

    CHistogram same;
    Load(same, {7, 9}, 3, 3);
    EXPECT_EQ(same.Lookup(100), 7);
    CHistogram one;
    Load(one, {5});
    EXPECT_EQ(one.Lookup(0.3f), 5);
    CHistogram empty;
    EXPECT_EQ(empty.Lookup(0.3f), 0);
}

// An equalised table of 500 bins blended fully toward the identity maps every value
// to itself, as a tile at strength 0 must.
TEST(Histogram, EqualisedTableBlendedToTheRampIsTheIdentity)
{
    CHistogram counts, map;
    counts.Setup(500, 0, 1);
    counts.Fill(0);
    for (int i = 0; i < 1000; ++i)
        counts.Add(static_cast<float>((i * 37 % 1000) / 999.0), 1);
    counts.ClipAndRedistribute(5);
    map.SetEqualizedFrom(counts, 0, 1);
    map.BlendTowardIdentity(0);
    for (int i = 0; i <= 1000; ++i)
    {
        const float x = i / 1000.0f;
        EXPECT_NEAR(map.Lookup(x), x, 1e-6f) << x;
    }
    EXPECT_EQ(map.Lookup(0), 0);
    EXPECT_FLOAT_EQ(map.Lookup(1), 1);
}
