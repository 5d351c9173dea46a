#include "imaging/ThreePointLut.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ThreePointLut, DefaultsAndFreshBuildIsZero)
{
    CThreePointLut lut;
    EXPECT_DOUBLE_EQ(lut.m_dTension, 0.1);
    EXPECT_DOUBLE_EQ(lut.m_dX[1], 0.25);
    EXPECT_DOUBLE_EQ(lut.m_dX[4], 1.0);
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
    EXPECT_NEAR(peak, 0.9 * 256, 4);
}

TEST(ThreePointLut, LineToInterpolatesAndClamps)
{
    CThreePointLut lut;
    lut.m_pTable[0] = 0;
    lut.LineTo(4, 100);
    const BYTE expected[5] = {0, 25, 50, 75, 100};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(lut.m_pTable[i], expected[i]);
    EXPECT_EQ(lut.m_nLast, 4);
    lut.LineTo(4, 7); // same position: nothing written
    EXPECT_EQ(lut.m_pTable[4], 100);
    lut.LineTo(1, 400); // backwards, value limited to 255
    EXPECT_EQ(lut.m_pTable[4], 100);
    EXPECT_EQ(lut.m_pTable[3], 151); // 100 + int(1 * 155 / 3)
    EXPECT_EQ(lut.m_pTable[1], 255);
    lut.LineTo(-20, 0);
    EXPECT_EQ(lut.m_nLast, 0);
}

TEST(ThreePointLut, Lookup)
{
    CThreePointLut lut;
    for (int i = 0; i < 256; ++i)
        lut.m_pTable[i] = static_cast<BYTE>(i % 2 ? 100 : 50);
    lut.m_pTable[255] = 9;
    EXPECT_DOUBLE_EQ(lut.Lookup(10, 10, 20), 50);         // low end
    EXPECT_DOUBLE_EQ(lut.Lookup(20, 10, 20), 9);          // exactly high: entry 255
    EXPECT_DOUBLE_EQ(lut.Lookup(5, 10, 20), 50);          // below low counts as 0
    EXPECT_DOUBLE_EQ(lut.Lookup(0.5 / 255, 0, 1), 75);    // half way between entries 0 and 1
    EXPECT_DOUBLE_EQ(lut.Lookup(3.5 / 255, 0, 1), 75);    // between 3 and 4
    EXPECT_DOUBLE_EQ(lut.Lookup(std::nan(""), 0, 1), 50); // NaN counts as 0
}
