/*
 * Tests CThreePointLut, a 256-entry byte table drawn through five control points held in m_dX and
 * m_dY. SetPeak places the points around a peak position, wrapping them across 0 and 1, and fills
 * the table. LineTo draws a straight run from the last written entry, m_nLast. Lookup reads the
 * table with linear interpolation between entries. RefTable restates the drawing in plain code so
 * that every entry of several peaks can be compared exactly.
 */
#include "imaging/ThreePointLut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

TEST(ThreePointLut, DefaultsAndFreshBuildIsZero)
{
    CThreePointLut lut;
    EXPECT_DOUBLE_EQ(lut.m_dTension, 0.1);
    EXPECT_DOUBLE_EQ(lut.m_dX[1], 0.25);
    EXPECT_DOUBLE_EQ(lut.m_dX[4], 1.0);
    // Default points leave every entry at zero after Build.
    lut.Build();
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(lut.m_pTable[i], 0) << i;
}

TEST(ThreePointLut, CentredPeak)
{
    CThreePointLut lut;
    lut.SetPeak(0.5, 1, 0.5);
    for (int i = 126; i <= 129; ++i)
        EXPECT_EQ(lut.m_pTable[i], 255) << i;
    // Entries 0 to 64, the first quarter of the table, stay at zero.
    for (int i = 0; i <= 64; ++i)
        EXPECT_EQ(lut.m_pTable[i], 0) << i;
    // Rises toward the centre and falls after it.
    EXPECT_LT(lut.m_pTable[90], lut.m_pTable[110]);
    EXPECT_GT(lut.m_pTable[150], lut.m_pTable[170]);
    EXPECT_EQ(lut.m_pTable[255], 0);
}

TEST(ThreePointLut, PeakWrapsAcrossZeroAndOne)
{
    CThreePointLut low;
    low.SetPeak(0.1, 1, 0.5);
    EXPECT_EQ(low.m_pTable[0], 153); // 0.6 of the height
    // The point below the peak, 0.1 - 0.25, wraps to 0.85.
    EXPECT_DOUBLE_EQ(low.m_dX[3], 0.85);
    // The far end climbs back toward the wrapped height; the first sample that
    // reaches entry 255 writes it, later ones at the same entry are ignored.
    EXPECT_GT(low.m_pTable[255], 140);
    EXPECT_LT(low.m_pTable[255], 153);
    CThreePointLut high;
    high.SetPeak(0.9, 1, 0.5);
    EXPECT_DOUBLE_EQ(high.m_dX[1], 0.9 + 0.25 - 1);
    EXPECT_EQ(high.m_pTable[0], 153);
    int peak = 0;
    for (int i = 0; i < 256; ++i)
        if (high.m_pTable[i] > high.m_pTable[peak])
            peak = i;
    EXPECT_EQ(high.m_pTable[peak], 255);
    // The highest entry must lie within four of 0.9 x 256 = 230.4.
    EXPECT_NEAR(peak, 0.9 * 256, 4);
}

TEST(ThreePointLut, LineToInterpolatesAndClamps)
{
    CThreePointLut lut;
    lut.m_pTable[0] = 0;
    // From entry 0 (value 0) to entry 4 at 100, each entry adds int(i * 100 / 4), giving 25, 50
    // and 75, and the end takes 100 itself.
    lut.LineTo(4, 100);
    const BYTE expected[5] = {0, 25, 50, 75, 100};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(lut.m_pTable[i], expected[i]);
    EXPECT_EQ(lut.m_nLast, 4);
    lut.LineTo(4, 7); // same position: nothing written
    EXPECT_EQ(lut.m_pTable[4], 100);
    // Going back from entry 4 with the value clamped to 255, entry 2 becomes 100 + int(310 / 3) =
    // 203 and entry 1 takes 255 itself.
    lut.LineTo(1, 400); // backwards, value limited to 255
    EXPECT_EQ(lut.m_pTable[4], 100);
    EXPECT_EQ(lut.m_pTable[3], 151); // 100 + int(1 * 155 / 3)
    EXPECT_EQ(lut.m_pTable[1], 255);
    // A position below 0 is clamped to 0, which becomes the new last entry.
    lut.LineTo(-20, 0);
    EXPECT_EQ(lut.m_nLast, 0);
}

TEST(ThreePointLut, Lookup)
{
    CThreePointLut lut;
    for (int i = 0; i < 256; ++i)
        lut.m_pTable[i] = static_cast<BYTE>(i % 2 ? 100 : 50);
    lut.m_pTable[255] = 9;
    // Lookup maps v from [low, high] onto 0 to 255. Even entries hold 50 and odd ones 100, so
    // halfway between neighbours gives 75.
    EXPECT_DOUBLE_EQ(lut.Lookup(10, 10, 20), 50);         // low end
    EXPECT_DOUBLE_EQ(lut.Lookup(20, 10, 20), 9);          // exactly high: entry 255
    EXPECT_DOUBLE_EQ(lut.Lookup(5, 10, 20), 50);          // below low counts as 0
    EXPECT_DOUBLE_EQ(lut.Lookup(0.5 / 255, 0, 1), 75);    // half way between entries 0 and 1
    EXPECT_DOUBLE_EQ(lut.Lookup(3.5 / 255, 0, 1), 75);    // between 3 and 4
    EXPECT_DOUBLE_EQ(lut.Lookup(std::nan(""), 0, 1), 50); // NaN counts as 0
}

namespace
{
// The table rules written out plainly: control points as float pairs times 256, 99
// samples per segment, each drawn to with a straight segment from the last one.
std::vector<int> RefTable(const double* xs, const double* ys, double tension)
{
    std::vector<int> table(256, 0);
    int last = 0;
    // Limits the value to the byte range, then truncates toward zero.
    auto clampByte = [](float v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v); };
    // Keeps the truncated value from 1 to 255 and rounds only outside that range: 0.7 becomes 1,
    // and 256.3 becomes 255.
    auto coordinate = [](float c)
    {
        int v = static_cast<int>(c);
        if (v < 1)
            v = static_cast<int>(c + 0.5);
        else if (v >= 256)
            v = static_cast<int>(c - 0.5);
        return v;
    };
    auto lineTo = [&](int pos, int value)
    {
        pos = std::clamp(pos, 0, 255);
        value = std::clamp(value, 0, 255);
        if (pos == last)
            return;
        // Each step truncates toward zero and starts from the value already at last, so earlier
        // writes shape later runs.
        const int d = table[last], n = std::abs(pos - last), step = pos > last ? 1 : -1;
        for (int i = 0; i < n; ++i)
            table[last + i * step] = std::clamp(d + static_cast<int>(double(i * (value - d)) / n), 0, 255);
        table[pos] = value;
        last = pos;
    };
    float px[5], py[5];
    for (int i = 0; i < 5; ++i)
    {
        px[i] = static_cast<float>(xs[i] * 256);
        py[i] = static_cast<float>(ys[i] * 256);
    }
    table[0] = clampByte(py[0]);
    // This is the tangent scale of a cardinal spline; the default tension of 0.1 gives s = 0.45.
    const double s = (1 - tension) / 2;
    for (int i = 0; i < 4; ++i)
    {
        // Segment i runs from point i to point i + 1. At the two ends the missing outer neighbour
        // is replaced by the end point itself.
        const int a = i == 0 ? 0 : i - 1, d = i == 3 ? 4 : i + 2;
        // Entry 255 is preset from the last point; a sample that reaches 255 overwrites it.
        if (i == 3)
            table[255] = clampByte(py[4]);
        // t starts past 0 because t = 0 gives point i, where the previous segment ended. At t = 1
        // the weights are 0, 0, 1 and 0, which is point i + 1.
        for (double t = 1.0 / 99; t <= 1; t += 1.0 / 99)
        {
            const double c0 = s * (-t * t * t + 2 * t * t - t);
            const double c1 = (2 - s) * t * t * t + (s - 3) * t * t + 1;
            const double c2 = (s - 2) * t * t * t + (3 - 2 * s) * t * t + s * t;
            const double c3 = s * (t * t * t - t * t);
            const float x = static_cast<float>(px[a] * c0 + px[i] * c1 + px[i + 1] * c2 + px[d] * c3);
            const float y = static_cast<float>(py[a] * c0 + py[i] * c1 + py[i + 1] * c2 + py[d] * c3);
            lineTo(coordinate(x), coordinate(y));
        }
    }
    return table;
}
} // namespace

TEST(ThreePointLut, PeaksMatchPlainRules)
{
    // The peaks lie near both ends, have heights below 1, one width of 2 past the whole range, and
    // one narrow width.
    const double peaks[][3] = {{0.5, 1, 0.5}, {0.1, 1, 0.5},  {0.9, 0.7, 0.4},
                               {0.3, 0.5, 2}, {0.02, 1, 0.1}, {0.75, 0.25, 0.9}};
    for (const auto& pk : peaks)
    {
        CThreePointLut lut;
        lut.SetPeak(pk[0], pk[1], pk[2]);
        // The reference reads the points SetPeak chose, so it checks the drawing, not the placing.
        const auto expected = RefTable(lut.m_dX, lut.m_dY, lut.m_dTension);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(lut.m_pTable[i], expected[i]) << pk[0] << "," << pk[1] << "," << pk[2] << " @" << i;
    }
    // A tension other than the default changes the curve between the points.
    CThreePointLut tight;
    tight.m_dTension = 0.8;
    tight.SetPeak(0.5, 1, 0.5);
    EXPECT_EQ(std::vector<int>(tight.m_pTable, tight.m_pTable + 256), RefTable(tight.m_dX, tight.m_dY, 0.8));
    CThreePointLut loose;
    loose.SetPeak(0.5, 1, 0.5);
    // The same points with tension 0.8 instead of the default 0.1 must give a different table.
    EXPECT_FALSE(std::equal(tight.m_pTable, tight.m_pTable + 256, loose.m_pTable));
}
