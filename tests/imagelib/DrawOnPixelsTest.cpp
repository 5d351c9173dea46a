// Rectangles, lines and ellipses on pixel buffers.

#include "platform/imagelib/ImageLibOps.h"

#include <gtest/gtest.h>

#include <vector>

// Exercises the drawing calls on small zeroed buffers and checks either every pixel or chosen
// points. The calls covered are solid rectangles clipped to the image with the right and bottom
// edges excluded, 1-bit rectangles that set or clear bits, clipped lines, and a translucent fill
// that blends colour but keeps alpha. Filled, outline and antialiased ellipses are checked at
// their radii, for symmetry, and for the effect of opacity.
TEST(ImageLibDraw, SolidRectangleIsClippedAndExcludesRightAndBottom)
{
    std::vector<BYTE> img(4 * 3 * 4, 0);
    const RECT r{2, 1, 10, 2}; // reaches beyond the right edge
    ASSERT_TRUE(_is5_FillSolidRect(img.data(), 4, 3, 4, 16, &r, RGB(10, 20, 30)));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const BYTE* p = &img[(y * 4 + x) * 4];
            // Because the right and bottom edges are excluded, RECT {2,1,10,2} covers only row 1.
            // Clipping then keeps columns 2 and 3 of the 4-pixel-wide image.
            const bool in = y == 1 && x >= 2;
            EXPECT_EQ(p[0], in ? 10 : 0) << x << "," << y;
            EXPECT_EQ(p[2], in ? 30 : 0) << x << "," << y;
            EXPECT_EQ(p[3], in ? 255 : 0) << x << "," << y; // opaque
        }
}

TEST(ImageLibDraw, OneBitRectangleSetsAndClears)
{
    BYTE rows[2] = {0x00, 0xFF};
    const RECT r{1, 0, 3, 2};
    ASSERT_TRUE(_is5_FillSolidRect1Bit(rows, 8, 2, 1, &r, 1));
    // x from 1 up to 3 (exclusive) sets bits 1 and 2, counting from the most significant bit: 0x40
    // | 0x20 = 0x60.
    EXPECT_EQ(rows[0], 0x60);
    ASSERT_TRUE(_is5_FillSolidRect1Bit(rows, 8, 2, 1, &r, 0));
    EXPECT_EQ(rows[0], 0x00);
    // Clearing the same span takes 0x60 out of row 1's 0xFF, leaving 0x9F, and returns row 0 to
    // 0x00.
    EXPECT_EQ(rows[1], 0x9F);
}

TEST(ImageLibDraw, LineIncludesBothEndsAndIgnoresPointsOutside)
{
    std::vector<BYTE> img(5 * 5, 0);
    // The segment from (-2,-2) to (4,4) runs along the diagonal. Its two points outside the image
    // are dropped and the end point (4,4) is drawn, so exactly five pixels take the value 9.
    ASSERT_TRUE(_is5_DrawLineOnImage(img.data(), 5, 5, 1, 5, 9, POINT{-2, -2}, POINT{4, 4}, 0));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(img[y * 5 + x], x == y ? 9 : 0) << x << "," << y;
}

TEST(ImageLibDraw, TransparentRectangleBlendsColourAndLeavesAlpha)
{
    BYTE px[4] = {0, 0, 200, 77};
    const RECT r{0, 0, 1, 1};
    ASSERT_TRUE(_is5_FillTransparentRectOnImage(px, 1, 1, 4, 4, &r, RGB(200, 100, 0), 0.5, 0));
    // Half opacity averages each byte with the colour: (0 + 200) / 2 = 100, (0 + 100) / 2 = 50 and
    // (200 + 0) / 2 = 100. Without the flag, red therefore goes to the first byte.
    EXPECT_EQ(px[0], 100);
    EXPECT_EQ(px[1], 50);
    EXPECT_EQ(px[2], 100);
    EXPECT_EQ(px[3], 77);
    // B, G, R order with the flag: red lands in the third byte.
    BYTE bgr[3] = {0, 0, 0};
    ASSERT_TRUE(_is5_FillTransparentRectOnImage(bgr, 1, 1, 3, 3, &r, RGB(200, 0, 0), 1.0, IS_DRAW_BGR));
    EXPECT_EQ(bgr[0], 0);
    EXPECT_EQ(bgr[2], 200);
}

TEST(ImageLibDraw, FilledEllipseSpansItsRadiiAndNoFurther)
{
    const UINT w = 11, h = 9;
    std::vector<BYTE> img(w * h, 0);
    ASSERT_TRUE(_is5_DrawEllipseOnImage(img.data(), w, h, 1, w, RGB(255, 255, 255), POINT{5, 4}, 3, 2, 1, 1.0,
                                        nullptr, 0, 0));
    auto at = [&](int x, int y) { return img[y * w + x]; };
    // With the centre at (5,4) and radii 3 and 2, row 4 is filled from x 2 to 8 and column 5 from
    // y 2 to 6.
    EXPECT_EQ(at(5, 4), 255);
    EXPECT_EQ(at(2, 4), 255); // centre - rx
    EXPECT_EQ(at(8, 4), 255); // centre + rx
    EXPECT_EQ(at(1, 4), 0);
    EXPECT_EQ(at(9, 4), 0);
    EXPECT_EQ(at(5, 2), 255);
    EXPECT_EQ(at(5, 1), 0);
    EXPECT_EQ(at(2, 2), 0);      // corner of the box lies outside the ellipse
    // Mirroring through (5,4) maps x to 10 - x and y to 8 - y.
    for (UINT y = 0; y < h; ++y) // symmetric about the centre
        for (UINT x = 0; x < w; ++x)
            EXPECT_EQ(at(x, y), at(10 - x, 8 - y));
}

TEST(ImageLibDraw, OutlineEllipseLeavesTheInside)
{
    std::vector<BYTE> img(11 * 11, 0);
    ASSERT_TRUE(_is5_DrawEllipseOnImage(img.data(), 11, 11, 1, 11, RGB(255, 255, 255), POINT{5, 5}, 4, 4, 0,
                                        1.0, nullptr, 0, 0));
    // With the fill argument 0 only the rim is drawn: (1,5) lies on it at centre minus radius,
    // while the centre stays 0.
    EXPECT_EQ(img[5 * 11 + 5], 0);
    EXPECT_EQ(img[5 * 11 + 1], 255);
}

TEST(ImageLibDraw, AntialiasedEllipseHasPartialEdgeAndZeroOpacityChangesNothing)
{
    std::vector<BYTE> img(21 * 21 * 3, 0);
    ASSERT_TRUE(_is5_DrawEllipseOnImage(img.data(), 21, 21, 3, 63, RGB(255, 255, 255), POINT{10, 10}, 7, 5, 1,
                                        0.0, nullptr, 0, IS_DRAW_ANTIALIAS));
    // The buffer is still all zero at this point, so any write made with opacity 0 would show up
    // as a non-zero byte.
    for (BYTE v : img)
        ASSERT_EQ(v, 0);
    ASSERT_TRUE(_is5_DrawEllipseOnImage(img.data(), 21, 21, 3, 63, RGB(255, 255, 255), POINT{10, 10}, 7, 5, 1,
                                        1.0, nullptr, 0, IS_DRAW_ANTIALIAS));
    int partial = 0;
    for (BYTE v : img)
        partial += v > 0 && v < 255;
    // Antialiasing leaves some edge bytes strictly between 0 and 255, while the centre stays fully
    // covered.
    EXPECT_GT(partial, 0);
    EXPECT_EQ(img[(10 * 21 + 10) * 3], 255);
}
