/*
 * Checks the square byte stamp that Rebuild makes from the brush's size, softness and opacity; its
 * side is 2 * size + 1. The default is a hard disc of side 161. Opacity 50 gives 127, and softness
 * makes the values fall off toward the edge. Setters leave the stamp alone until Rebuild runs
 * again.
 */
#include "imaging/GeneralBrush.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
int At(const CGeneralBrush& b, int dx, int dy)
{
    // r is half the side, so offsets run from -r to r around the centre.
    const int r = (b.m_nStampSize - 1) / 2;
    return b.m_pStamp[(dy + r) * b.m_nStampSize + dx + r];
}
} // namespace

TEST(GeneralBrush, DefaultHardDisc)
{
    CGeneralBrush b;
    EXPECT_EQ(b.m_pStamp, nullptr);
    b.Rebuild();
    ASSERT_EQ(b.m_nStampSize, 161);
    for (int dy = -80; dy <= 80; ++dy)
        for (int dx = -80; dx <= 80; ++dx)
        {
            // The comparison is strict, so a pixel exactly 80 from the centre is outside.
            const bool inside = std::sqrt(float(dx * dx + dy * dy)) < 80;
            ASSERT_EQ(At(b, dx, dy), inside ? 255 : 0) << dx << "," << dy;
        }
    EXPECT_EQ(At(b, 80, 0), 0);
    EXPECT_EQ(At(b, -80, -80), 0);
    EXPECT_EQ(At(b, 79, 0), 255);
}

TEST(GeneralBrush, OpacityAndSoftEdge)
{
    CGeneralBrush half;
    half.SetOpacity(50);
    half.Rebuild();
    EXPECT_EQ(At(half, 0, 0), 127);
    EXPECT_EQ(At(half, 30, 40), 127);

    CGeneralBrush soft;
    soft.SetSize(10);
    soft.SetSoftness(100);
    soft.Rebuild();
    ASSERT_EQ(soft.m_nStampSize, 21);
    EXPECT_EQ(At(soft, 0, 0), 255);
    EXPECT_EQ(At(soft, 5, 0), 127);
    EXPECT_EQ(At(soft, 0, -5), 127);
    EXPECT_EQ(At(soft, 3, 4), 127);
    EXPECT_EQ(At(soft, 10, 0), 0);
    EXPECT_EQ(At(soft, 8, 8), 0);
    // Falls off monotonically along a radius.
    for (int d = 1; d <= 10; ++d)
        EXPECT_LE(At(soft, d, 0), At(soft, d - 1, 0));
}

TEST(GeneralBrush, InnerRadiusAndSettersWithoutRebuild)
{
    CGeneralBrush b;
    b.SetSize(100);
    b.SetSoftness(50);
    // Softness 50 takes a quarter off the radius of 100, and softness 0 leaves it whole.
    EXPECT_EQ(b.GetInnerRadius(), 75);
    b.SetSoftness(0);
    EXPECT_EQ(b.GetInnerRadius(), 100);

    b.SetSize(4);
    b.Rebuild();
    const BYTE* stamp = b.m_pStamp;
    const int before = At(b, 3, 0);
    b.SetSize(20);
    b.SetOpacity(10);
    EXPECT_EQ(b.m_pStamp, stamp);
    // Still 9, the side from the size-4 Rebuild, because SetSize alone does not rebuild the stamp.
    EXPECT_EQ(b.m_nStampSize, 9);
    EXPECT_EQ(At(b, 3, 0), before);
}
