/*
 * Checks CQuickBitmap8, a plane of one byte per pixel, and CQuickBitmap24, a buffer of three bytes
 * per pixel. It covers how Create reuses, zero-fills, releases or refuses a block, and where large
 * blocks lie in memory. It also covers the plane's fill, invert, copy, grey and alpha conversions,
 * its bilinear resize and its shaped value lookup. The two helpers move a plane's bytes to and
 * from vectors of int, so every expectation is a list of numbers in storage order and gtest prints
 * numbers, not characters, on a mismatch.
 */
#include "imaging/QuickBitmap24.h"
#include "imaging/QuickBitmap8.h"

#include "platform/base/Exceptions.h"
#include "tests/support/HugePages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Reads GetWidth() * GetHeight() bytes, so it assumes rows are packed with no padding; with a
// width of 0 the result is empty.
std::vector<int> Values(const CQuickBitmap8& plane)
{
    std::vector<int> v;
    for (int i = 0; i < plane.GetWidth() * plane.GetHeight(); i++)
        v.push_back(plane.GetData()[i]);
    return v;
}

// Calls Create before writing, so the plane has exactly w x h bytes. v must hold at least w * h
// entries, and entries above 255 keep only their low byte through the BYTE cast.
void SetValues(CQuickBitmap8& plane, int w, int h, const std::vector<int>& v)
{
    plane.Create(w, h);
    for (int i = 0; i < w * h; i++)
        plane.GetData()[i] = (BYTE)v[i];
}
} // namespace

// FillWhite before the second Create is what gives the zero check its meaning: the block is the
// same pointer, yet all six bytes read 0 again.
TEST(QuickBitmap8, CreateReusesZeroFillsOrReleases)
{
    CQuickBitmap8 plane;
    EXPECT_FALSE(plane.IsValid());
    plane.Create(3, 2);
    plane.FillWhite();
    BYTE* block = plane.GetData();
    plane.Create(3, 2);
    EXPECT_EQ(plane.GetData(), block);
    EXPECT_EQ(Values(plane), std::vector<int>(6, 0));

    // A zero side is not an error: Create returns without throwing, releases the block and reports
    // a width of 0.
    EXPECT_NO_THROW(plane.Create(0, 5));
    EXPECT_FALSE(plane.IsValid());
    EXPECT_EQ(plane.GetData(), nullptr);
    EXPECT_EQ(plane.GetWidth(), 0);
}

TEST(QuickBitmap8, LargePlanesStartZeroed)
{
    // 4000 x 3000 bytes: past the size from which fresh blocks are offered for huge pages.
    // A plane filled and then made at another size is zero again.
    CQuickBitmap8 plane;
    plane.Create(100, 100);
    plane.FillWhite();
    // Going from 100 x 100 to 4000 x 3000 needs a new block, and all 12,000,000 of its bytes are
    // counted as zero.
    plane.Create(4000, 3000);
    const size_t bytes = size_t(4000) * 3000;
    EXPECT_EQ(std::count(plane.GetData(), plane.GetData() + bytes, BYTE(0)), ptrdiff_t(bytes));
}

TEST(QuickBitmap8, LargePlanesLieOnPagesMarkedHuge)
{
    // 4000 x 3000 bytes and 2000 x 1500 x 3: past the size from which fresh blocks are
    // offered for huge pages.
    CQuickBitmap8 plane;
    plane.Create(4000, 3000);
    const size_t bytes = size_t(4000) * 3000;
    CQuickBitmap24 picture;
    picture.Create(2000, 1500);
    ASSERT_TRUE(picture.IsValid());
    // The whole huge pages inside each block are marked; its first bytes may lie before them.
    const auto marked = MarkedForHugePages(plane.GetData() + bytes / 2);
    if (!marked)
        GTEST_SKIP() << "the kernel does not tell which mappings are marked for huge pages "
                        "(no /proc/self/smaps or no transparent huge pages)";
    EXPECT_TRUE(*marked);
    // The 24-bit block holds 2000 * 1500 * 3 = 9,000,000 bytes and is probed at its middle,
    // 4,500,000 bytes in.
    EXPECT_EQ(MarkedForHugePages(picture.GetData() + size_t(2000) * 1500 * 3 / 2), std::optional<bool>(true));
}

// Each size throws CMemoryException although the object already held a 2 x 2 block, and the object
// is left invalid rather than at its old size. For the plane, 65536 x 32768 is exactly 2^31 bytes
// and still throws, so the limit lies below that; INT32_MAX x 2 overflows even an int product.
TEST(QuickBitmap8, SizesBeyondThirtyOneBitsRaise)
{
    for (auto [w, h] : {std::pair{65536, 32768}, {100000, 100000}, {INT32_MAX, 2}})
    {
        CQuickBitmap8 plane;
        plane.Create(2, 2);
        EXPECT_THROW(plane.Create(w, h), CMemoryException) << w << "x" << h;
        EXPECT_FALSE(plane.IsValid());

        CQuickBitmap24 buf;
        buf.Create(2, 2);
        EXPECT_THROW(buf.Create(w, h), CMemoryException) << w << "x" << h;
        EXPECT_FALSE(buf.IsValid());
    }
    CQuickBitmap24 buf; // 3 bytes per pixel: 26755^2 * 3 just passes 2^31
    EXPECT_THROW(buf.Create(26755, 26755), CMemoryException);
    CQuickBitmap8 plane;
    plane.Create(2, 2);
    // Resize refuses 50000 x 50000 = 2,500,000,000 bytes and, unlike Create, keeps the old 2 x 2
    // plane.
    EXPECT_THROW(plane.Resize(50000, 50000), CMemoryException);
    EXPECT_EQ(plane.GetWidth(), 2);
}

// Six pixels of three bytes give 18 bytes; the memset to 9 shows that Create at the same size
// zeroes the reused block.
TEST(QuickBitmap8, BufferOf24BitsCreate)
{
    CQuickBitmap24 buf;
    buf.Create(2, 3);
    ASSERT_TRUE(buf.IsValid());
    BYTE* block = buf.GetData();
    std::memset(block, 9, 2 * 3 * 3);
    buf.Create(2, 3);
    EXPECT_EQ(buf.GetData(), block);
    for (int i = 0; i < 18; i++)
        ASSERT_EQ(block[i], 0);
    buf.Create(0, 3);
    EXPECT_FALSE(buf.IsValid());
}

TEST(QuickBitmap8, FillInvertClearAndCopy)
{
    CQuickBitmap8 plane, copy, empty;
    SetValues(plane, 3, 1, {0, 100, 255});
    // Invert maps each byte v to 255 - v: 0, 100 and 255 become 255, 155 and 0.
    plane.Invert();
    EXPECT_EQ(Values(plane), (std::vector<int>{255, 155, 0}));
    copy.CopyFrom(&plane);
    EXPECT_NE(copy.GetData(), plane.GetData());
    EXPECT_EQ(Values(copy), Values(plane));
    // Copying from an invalid plane or from null changes nothing, so copy still holds the inverted
    // values.
    copy.CopyFrom(&empty);
    copy.CopyFrom(nullptr);
    EXPECT_EQ(Values(copy), (std::vector<int>{255, 155, 0}));
    plane.FillWhite();
    EXPECT_EQ(Values(plane), std::vector<int>(3, 255));
    plane.Clear();
    EXPECT_EQ(Values(plane), std::vector<int>(3, 0));
    plane.Free();
    EXPECT_FALSE(plane.IsValid());
    plane.Invert(); // nothing to do
    EXPECT_FALSE(plane.IsValid());
}

TEST(QuickBitmap8, GreyFromBuffers)
{
    const BYTE bgra[] = {10, 20, 31, 1, 255, 255, 254, 2};
    CQuickBitmap8 plane;
    // The expected greys match the truncated mean of B, G and R with alpha ignored: (10 + 20 + 31)
    // / 3 = 20 and (255 + 255 + 254) / 3 = 254.
    plane.SetGrayFromBGRA(bgra, 2, 1);
    EXPECT_EQ(Values(plane), (std::vector<int>{20, 254}));
    // 1 x 2 top-down: the top source pixel goes to plane row 1.
    const BYTE rgb[] = {90, 90, 90, 3, 3, 6};
    plane.SetGrayFromRGB24(rgb, 1, 2);
    // The bottom source pixel (3, 3, 6) gives (3 + 3 + 6) / 3 = 4 in plane row 0.
    EXPECT_EQ(Values(plane), (std::vector<int>{4, 90}));
}

TEST(QuickBitmap8, AlphaInAndOut)
{
    // 2 x 2 BGRA, alphas 1, 2 (bottom row) and 3, 4.
    BYTE bgra[16] = {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4};
    CQuickBitmap8 plane;
    plane.Create(2, 2);
    BYTE* block = plane.GetData();
    plane.FillWhite();
    // Byte 3 of each BGRA pixel is taken, in the buffer's row order.
    plane.SetFromAlpha(bgra, 2, 2);
    EXPECT_EQ(plane.GetData(), block); // same size: block reused, every byte overwritten
    EXPECT_EQ(Values(plane), (std::vector<int>{1, 2, 3, 4}));

    SetValues(plane, 2, 2, {10, 20, 30, 40});
    // PutIntoAlpha writes the plane into the alpha bytes in the same row order and leaves B, G and
    // R alone. The Flipped form swaps rows, so plane row 0 (10, 20) lands in the buffer's second
    // row.
    plane.PutIntoAlpha(bgra, 2, 2);
    EXPECT_EQ((std::vector<int>{bgra[3], bgra[7], bgra[11], bgra[15]}), (std::vector<int>{10, 20, 30, 40}));
    plane.PutIntoAlphaFlipped(bgra, 2, 2);
    EXPECT_EQ((std::vector<int>{bgra[3], bgra[7], bgra[11], bgra[15]}), (std::vector<int>{30, 40, 10, 20}));

    BYTE before[16];
    std::memcpy(before, bgra, 16);
    plane.PutIntoAlpha(bgra, 1, 4); // same area, other size: nothing
    plane.PutIntoAlphaFlipped(bgra, 4, 1);
    EXPECT_EQ(0, std::memcmp(before, bgra, 16));

    // ToGrayBGRA writes each plane byte into B, G and R without flipping. It leaves alpha as
    // PutIntoAlphaFlipped left it: 30 at pixel 0 and 20 at pixel 3.
    plane.ToGrayBGRA(bgra, 2, 2);
    EXPECT_EQ((std::vector<int>{bgra[0], bgra[1], bgra[2], bgra[3]}), (std::vector<int>{10, 10, 10, 30}));
    EXPECT_EQ((std::vector<int>{bgra[12], bgra[13], bgra[14], bgra[15]}), (std::vector<int>{40, 40, 40, 20}));
}

TEST(QuickBitmap8, ResizeIsBilinearAndTruncates)
{
    CQuickBitmap8 plane;
    SetValues(plane, 2, 1, {10, 11});
    // The expected values fit source positions x * 2 / 4 = 0, 0.5, 1, 1.5, with the last column
    // held: 10, 10.5, 11, 11.
    plane.Resize(4, 1);
    EXPECT_EQ(Values(plane), (std::vector<int>{10, 10, 11, 11})); // 10.5 truncates
    SetValues(plane, 1, 3, {10, 20, 50});
    // Rows 0 to 5 likewise sample 0, 0.5, 1, 1.5, 2 and 2.5, giving 10, 15, 20, 35, 50, and 50
    // held at the edge.
    plane.Resize(1, 6);
    EXPECT_EQ(Values(plane), (std::vector<int>{10, 15, 20, 35, 50, 50}));
    BYTE* block = plane.GetData();
    // A resize to the current size and one with a negative width both leave the block untouched.
    plane.Resize(1, 6);
    plane.Resize(-1, 6);
    EXPECT_EQ(plane.GetData(), block);
}

// GetShapedValue(mode, x, y) is checked against a table on one row of values 0, 255, 127, 128 and
// 51. Mode 0 reads v / 255, and mode 2 at v = 51 / 255 = 0.2 expects 1 - sqrt(1 - 0.2^2).
TEST(QuickBitmap8, ShapedValues)
{
    CQuickBitmap8 plane;
    SetValues(plane, 5, 1, {0, 255, 127, 128, 51});
    struct Case
    {
        int mode, x;
        float expect;
    } cases[] = {
        {0, 2, 127.0f / 255.0f},
        {1, 0, 0.0f},
        {1, 1, 0.0f},
        {1, 2, 0.99607843f},
        {1, 3, 0.99607843f},
        {2, 4, 1.0f - std::sqrt(1.0f - 0.04f)},
        {3, 4, 0.2f / 0.6f},
        {3, 3, 128.0f / 255.0f},
        {3, 1, 1.0f},
        {0, -7, 0.0f}, // clamped to the left edge
        {0, 99, 51.0f / 255.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(plane.GetShapedValue(c.mode, c.x, 0), c.expect, 1e-6)
            << "mode " << c.mode << " x " << c.x;
    // Rows are clamped too: on a plane one row high, rows -3 and 5 both read row 0.
    EXPECT_EQ(plane.GetShapedValue(0, 4, -3), plane.GetShapedValue(0, 4, 5));
    SetValues(plane, 1, 1, {64}); // v = 0.25 lifts to 0.375
    EXPECT_NEAR(plane.GetShapedValue(3, 0, 0), 0.3757f, 1e-3);

    // A plane without pixels returns 0.
    CQuickBitmap8 empty;
    EXPECT_EQ(empty.GetShapedValue(0, 0, 0), 0.0f);
}
