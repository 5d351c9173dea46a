// Rotation by any angle, quarter turns and flips.

#include "platform/imagelib/ImageLibOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
const double kPi = 3.14159265358979323846;

// w x h pixels of bpp bytes, every byte distinct.
std::vector<BYTE> Numbered(UINT w, UINT h, UINT bpp)
{
    // The bytes count up from 1 and wrap after 255, so they are distinct only while w * h * bpp is
    // at most 255; the largest image here, 5 x 3 pixels of 3 bytes, has 45.
    std::vector<BYTE> v(w * h * bpp);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = BYTE(i + 1);
    return v;
}
} // namespace

TEST(ImageLibRotate, RotatedSizeOfTheBoundingBox)
{
    struct Case
    {
        double angle;
        UINT w, h;
        LONG cx, cy;
    };
    const Case cases[] = {
        {0.0, 100, 50, 100, 50},         {kPi / 2, 100, 50, 50, 100}, {kPi, 100, 50, 100, 50},
        {3 * kPi / 2, 100, 50, 50, 100}, {kPi / 4, 10, 10, 15, 15},   {2 * kPi - 0.1, 1, 1, 2, 2},
    };
    for (const Case& c : cases)
    {
        SIZE s = _is5_GetRotatedPixelSize(c.angle, c.w, c.h);
        EXPECT_EQ(s.cx, c.cx) << c.angle;
        EXPECT_EQ(s.cy, c.cy) << c.angle;
    }
}

// The 3 x 2 source becomes 2 x 3, so each destination row holds 2 pixels, which is why the
// destination stride is 2 * bpp while the source stride is 3 * bpp.
TEST(ImageLibRotate, QuarterTurnByAngleEqualsQuickRotation)
{
    for (UINT bpp : {1u, 3u, 4u})
        for (UINT flags : {0u, 2u})
        {
            const std::vector<BYTE> src = Numbered(3, 2, bpp);
            // Both outputs start zeroed, so a byte that one call leaves unwritten and the other
            // writes shows up as a mismatch.
            std::vector<BYTE> byAngle(2 * 3 * bpp, 0), quick(2 * 3 * bpp, 0);
            // A counter-clockwise quarter turn is the quick rotation's selector 2.
            ASSERT_TRUE(
                _is5_RotateImage(src.data(), 3, 2, bpp, 3 * bpp, byAngle.data(), 2 * bpp, kPi / 2, flags));
            ASSERT_TRUE(_is5_QuickRotateImage(src.data(), 3, 2, 3 * bpp, quick.data(), 2 * bpp, 2, bpp, 0));
            EXPECT_EQ(byAngle, quick) << "bpp " << bpp << " flags " << flags;
        }
}

// The destination is filled with 0xAB before a turn of 0.5 radians. A 20 x 20 square turned that
// far spans about 27.1 pixels a side, so the box has corners that no source pixel reaches.
TEST(ImageLibRotate, UncoveredCornersKeepTheCallersBackground)
{
    const UINT w = 20, h = 20;
    std::vector<BYTE> src(w * h * 3, 10);
    const SIZE s = _is5_GetRotatedPixelSize(0.5, w, h);
    std::vector<BYTE> dst(size_t(s.cx) * s.cy * 3, 0xAB);
    ASSERT_TRUE(_is5_RotateImage(src.data(), w, h, 3, w * 3, dst.data(), s.cx * 3, 0.5, 2));
    EXPECT_EQ(dst[0], 0xAB); // top-left corner is outside the turned square
    // Row cy / 2 and column cx / 2 of the destination, times 3 bytes a pixel. This lies inside the
    // turned square, whose pixels are all 10, and only the first byte is checked.
    const size_t centre = (size_t(s.cy / 2) * s.cx + s.cx / 2) * 3;
    EXPECT_EQ(dst[centre], 10);
}

TEST(ImageLibRotate, QuickRotationSelectorsZeroOneTwoTurnClockwiseHalfAndAnticlockwise)
{
    // 3 x 2 one-byte image:  1 2 3
    //                        4 5 6
    const std::vector<BYTE> src = {1, 2, 3, 4, 5, 6};
    std::vector<BYTE> cw(6), half(6), ccw(6);
    // The clockwise and anticlockwise results are 2 pixels wide, so their stride is 2, while the
    // half turn keeps the 3-byte rows.
    ASSERT_TRUE(_is5_QuickRotateImage(src.data(), 3, 2, 3, cw.data(), 2, 0, 1, 0));
    ASSERT_TRUE(_is5_QuickRotateImage(src.data(), 3, 2, 3, half.data(), 3, 1, 1, 0));
    ASSERT_TRUE(_is5_QuickRotateImage(src.data(), 3, 2, 3, ccw.data(), 2, 2, 1, 0));
    // Clockwise, new row i is source column i read from bottom to top: 4 1, 5 2, 6 3.
    EXPECT_EQ(cw, (std::vector<BYTE>{4, 1, 5, 2, 6, 3})); // top-left went to the top-right
    EXPECT_EQ(half, (std::vector<BYTE>{6, 5, 4, 3, 2, 1}));
    // Anticlockwise, new row i is source column 2 - i read from top to bottom: 3 6, 2 5, 1 4.
    EXPECT_EQ(ccw, (std::vector<BYTE>{3, 6, 2, 5, 1, 4}));
}

TEST(ImageLibRotate, InPlaceRotationMatchesCopyAndFourTurnsAreIdentity)
{
    const std::vector<BYTE> src = Numbered(5, 3, 3);
    std::vector<BYTE> copy(src.size()), inPlace = src;
    // The 5 x 3 image turns into 3 x 5, so the destination stride is 3 pixels of 3 bytes, that is
    // 9. The in-place call below takes no stride and gets the same packed 15-byte rows.
    ASSERT_TRUE(_is5_QuickRotateImage(src.data(), 5, 3, 15, copy.data(), 9, 0, 3, 0));
    ASSERT_TRUE(_is5_QuickRotateImageInPlace(inPlace.data(), 5, 3, 0, 3, 0));
    EXPECT_EQ(inPlace, copy);
    // Each in-place turn swaps width and height, so every call must be passed the sizes that the
    // previous turn produced. Three more clockwise turns make four in all, which must return the
    // original bytes.
    UINT w = 3, h = 5; // after the first turn
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(_is5_QuickRotateImageInPlace(inPlace.data(), w, h, 0, 3, 0));
        std::swap(w, h);
    }
    EXPECT_EQ(inPlace, src);
}

// The first pixel of a byte is its top bit. 0x80 in byte 0 is pixel (0, 0). 0x40 in byte 3 is bit
// 6 of row 1's second byte, which is pixel 8 + 1 = 9.
TEST(ImageLibRotate, OneBitQuarterTurnMovesBits)
{
    // 10 x 2 bits (rows of 2 bytes): only pixel (0, 0) and (9, 1) set.
    const BYTE src[4] = {0x80, 0x00, 0x00, 0x40};
    BYTE dst[10] = {}; // 2 x 10, one byte per row
    // The source rows are 2 bytes, the destination rows 1 byte, and selector 0 is the clockwise
    // turn. Each whole destination byte is compared, so the six padding bits of every row must end
    // up zero.
    ASSERT_TRUE(_is5_QuickRotate1Bit(src, 10, 2, 2, dst, 1, 0));
    for (int y = 0; y < 10; ++y)
    {
        // Clockwise: (0, 0) goes to (1, 0); (9, 1) goes to (0, 9).
        BYTE want = y == 0 ? 0x40 : (y == 9 ? 0x80 : 0x00);
        EXPECT_EQ(dst[y], want) << "row " << y;
    }
}

TEST(ImageLibFlip, FlipsMirrorAndTwiceRestore)
{
    std::vector<BYTE> img = Numbered(3, 2, 4);
    const std::vector<BYTE> orig = img;
    // The stride is 3 pixels of 4 bytes, which is 12. After a horizontal flip, the first pixel of
    // row 0 holds the bytes of the former last pixel, bytes 8 to 11.
    ASSERT_TRUE(_is5_HorizontalFlipImage(img.data(), 3, 2, 4, 12, 0));
    EXPECT_EQ(std::vector<BYTE>(img.begin(), img.begin() + 4),
              std::vector<BYTE>(orig.begin() + 8, orig.begin() + 12));
    ASSERT_TRUE(_is5_HorizontalFlipImage(img.data(), 3, 2, 4, 12, 0));
    EXPECT_EQ(img, orig);
    // The vertical flip takes only the stride and the row count. With 2 rows it swaps them, so the
    // first 12 bytes must equal the former second row.
    ASSERT_TRUE(_is5_VerticalFlipImage(img.data(), 12, 2));
    EXPECT_EQ(std::vector<BYTE>(img.begin(), img.begin() + 12),
              std::vector<BYTE>(orig.begin() + 12, orig.end()));
    ASSERT_TRUE(_is5_VerticalFlipImage(img.data(), 12, 2));
    EXPECT_EQ(img, orig);
}

TEST(ImageLibFlip, OneBitMirrorRespectsTheRowWidth)
{
    BYTE row = 0xC0 | 0x07; // width 5: pixels 0 and 1 set; padding bits set too
    ASSERT_TRUE(_is5_FlipHorizontal1Bit(&row, 5, 1, 1));
    // Masking with 0xF8 keeps just the five pixel bits. Pixel x moves to 4 - x, so pixel 0 at bit
    // 7 lands on bit 3 and pixel 1 at bit 6 lands on bit 4, giving 0x18. Padding bits are left
    // unchecked.
    EXPECT_EQ(row & 0xF8, 0x18); // pixels 3 and 4
    ASSERT_TRUE(_is5_FlipHorizontal1Bit(&row, 5, 1, 1));
    EXPECT_EQ(row & 0xF8, 0xC0);
}
