// CISImageEx: defaults, life cycle, copying and depth conversions.

#include "imaging/ISImageEx.h"

#include "tests/support/GlobalBlocks.h"
#include "platform/imagelib/ImageLibCore.h"
#include "tests/imaging/ImageBits.h"
#include "tests/support/TestPixels.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace
{
// A 24-bit image from R, G, B triples.
void Make24(CISImageEx& img, int w, int h, const std::vector<BYTE>& rgb)
{
    ASSERT_EQ(img.Create(w, h, 24), 0);
    // 24-bit rows are packed (the Create test requires 15 bytes for 5 pixels), so the triples can
    // be copied in one block.
    ASSERT_EQ(rgb.size(), size_t(w * h * 3));
    std::memcpy(img.GetBits(), rgb.data(), rgb.size());
}

} // namespace

TEST(ISImageEx, NewObjectIsEmptyWithItsDefaults)
{
    CISImageEx img;
    EXPECT_TRUE(img.IsEmpty());
    EXPECT_EQ(img.GetBits(), nullptr);
    EXPECT_EQ(img.m_nFileType, IMAGEFILE_AUTO);
    // The test pins the numeric value of IMAGEFILE_AUTO as well as its name.
    EXPECT_EQ(img.m_nFileType, 22);
    EXPECT_EQ(img.m_nJpegQuality, 92);
    EXPECT_EQ(img.m_dSaveResX, 300.0);
    EXPECT_EQ(img.m_dSaveResY, 300.0);
    EXPECT_EQ(img.m_nSaveResUnit, 1);
    EXPECT_EQ(img.m_nThreshold, 128);
    EXPECT_EQ(img.m_nTiffOption, 1);
    // A new object reports a library block, while a successful Create sets the flag to 0.
    EXPECT_EQ(img.m_bLibraryBlock, 1);
    EXPECT_EQ(img.m_nWidth, 0);
    EXPECT_EQ(img.m_nBpp, 0);
    EXPECT_EQ(img.m_nResUnit, 0);
    const std::string name = img.m_strTempName.ToUtf8();
    // The temporary name must begin with "KVT" and end in ".tmp".
    EXPECT_EQ(name.rfind("KVT", 0), 0u);
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
}

TEST(ISImageEx, CreateSizesBlocksAndColourCounts)
{
    struct Case
    {
        int w, h, bpp;
        int code, rowBytes, colors;
    };
    // Rows are never padded: 5 pixels take 1, 5, 15 or 20 bytes. A 1-bit image gets 2 colours and
    // an 8-bit image 256. A bad size gives 2, 16 bits gives 5, and an overflowing byte count gives
    // 1; a failure leaves 0 row bytes and 0 colours.
    const Case cases[] = {
        {5, 2, 1, 0, 1, 2},
        {5, 2, 8, 0, 5, 256},
        {5, 2, 24, 0, 15, 0},
        {5, 2, 32, 0, 20, 0},
        {0, 2, 24, 2, 0, 0},
        {5, -1, 8, 2, 0, 0},
        {5, 2, 16, 5, 0, 0},
        {INT_MAX, INT_MAX, 32, 1, 0, 0}, // the byte count does not fit: memory, not a crash
    };
    for (const Case& c : cases)
    {
        CISImageEx img;
        EXPECT_EQ(img.Create(c.w, c.h, c.bpp), c.code) << c.w << "x" << c.h << "x" << c.bpp;
        // Success and emptiness always go together here: every failure leaves the image empty.
        EXPECT_EQ(img.IsEmpty(), c.code != 0);
        EXPECT_EQ(img.GetRowBytes(), c.rowBytes);
        EXPECT_EQ(img.m_nColors, c.colors);
        if (c.code == 0)
        {
            EXPECT_EQ(img.m_bLibraryBlock, 0);
            EXPECT_EQ(img.m_nWidth, c.w);
            EXPECT_EQ(img.m_nBpp, c.bpp);
        }
    }
    CISImageEx a;
    const SIZE s{3, 4};
    EXPECT_EQ(a.Create24(&s), 0);
    EXPECT_EQ(a.m_nBpp, 24);
    EXPECT_EQ(a.m_nHeight, 4);
    // A null size gives 2.
    EXPECT_EQ(a.CreateSize(nullptr, 8), 2);
}

TEST(ISImageEx, ClearKeepsPaletteResolutionAndSettings)
{
    CISImageEx img;
    ASSERT_EQ(img.Create(2, 2, 8), 0);
    img.m_Palette[1] = Q(1, 2, 3);
    img.m_dResX = 72;
    img.m_nJpegQuality = 50;
    // Clear empties the pixels and resets the colour count, but the palette entries, resolution
    // and JPEG quality stay.
    img.Clear();
    EXPECT_TRUE(img.IsEmpty());
    EXPECT_EQ(img.m_nWidth, 0);
    EXPECT_EQ(img.m_nColors, 0);
    EXPECT_EQ(img.m_Palette[1].rgbRed, 1);
    EXPECT_EQ(img.m_dResX, 72);
    EXPECT_EQ(img.m_nJpegQuality, 50);
}

TEST(ISImageEx, TakeFromMovesALibraryBlockAndClearReleasesIt)
{
    // The live global block count is taken first, so the later checks are relative to it.
    const long before = gf::testing::GlobalBlocksLive();
    BYTE* block = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, 12));
    ASSERT_NE(block, nullptr);
    CISImageEx src, dst;
    // The image adopts a GlobalAlloc block as one it will free itself.
    src.AdoptLibraryBlock(block, 2, 2, 24);
    src.m_nFileType = IMAGEFILE_PNG;
    src.m_dResX = 96;
    src.m_strPath = _T("/tmp/a.png");
    // TakeFrom moves the pointer and does not copy: dst holds the same block, and src keeps no
    // pointer, so only dst frees it.
    EXPECT_EQ(dst.TakeFrom(&src), 0);
    EXPECT_TRUE(src.IsEmpty());
    EXPECT_EQ(src.m_pLibraryBits, nullptr);
    EXPECT_EQ(dst.m_bLibraryBlock, 1);
    EXPECT_EQ(dst.GetBits(), block);
    EXPECT_EQ(dst.m_nWidth, 2);
    EXPECT_EQ(dst.m_nFileType, IMAGEFILE_PNG);
    EXPECT_EQ(dst.m_dResX, 96);
    EXPECT_TRUE(dst.m_strPath.IsEmpty()); // path and page are not taken
    // One block is still live, owned by dst, and Clear brings the count back.
    EXPECT_EQ(gf::testing::GlobalBlocksLive(), before + 1);
    dst.Clear();
    EXPECT_EQ(gf::testing::GlobalBlocksLive(), before);
    CISImageEx empty;
    // An empty source gives 5.
    EXPECT_EQ(dst.TakeFrom(&empty), 5);
}

TEST(ISImageEx, CopyFromCopiesPixelsAndDescriptionButNotSaveSettings)
{
    CISImageEx src, dst;
    ASSERT_EQ(src.Create(3, 1, 8), 0);
    const BYTE px[3] = {0, 1, 2};
    std::memcpy(src.GetBits(), px, 3);
    src.m_nColors = 3;
    src.m_Palette[2] = Q(9, 8, 7);
    src.m_dResX = 10;
    src.m_dResY = 20;
    src.m_nResUnit = 2;
    src.m_strPath = _T("x.bmp");
    src.m_nPage = 4;
    src.m_nFileType = IMAGEFILE_BMP_8;
    src.m_nJpegQuality = 40;
    // CopyFrom copies into a new block, and copies the palette, resolution, path, page and file
    // type, but dst keeps its own JPEG quality of 92.
    EXPECT_EQ(dst.CopyFrom(&src), 0);
    EXPECT_EQ(Bits(dst), Bits(src));
    EXPECT_NE(dst.GetBits(), src.GetBits());
    EXPECT_EQ(dst.m_nColors, 3);
    EXPECT_EQ(dst.m_Palette[2].rgbRed, 9);
    EXPECT_EQ(dst.m_nResUnit, 2);
    EXPECT_EQ(dst.m_dResY, 20);
    EXPECT_TRUE(dst.m_strPath == _T("x.bmp"));
    EXPECT_EQ(dst.m_nPage, 4);
    EXPECT_EQ(dst.m_nFileType, IMAGEFILE_BMP_8);
    EXPECT_EQ(dst.m_nJpegQuality, 92);
    CISImageEx empty;
    // A failed copy leaves dst empty.
    EXPECT_EQ(dst.CopyFrom(&empty), 5);
    EXPECT_TRUE(dst.IsEmpty());
}

TEST(ISImageEx, FromGrayTintedAveragesTintAndFirstByte)
{
    const BYTE data[6] = {100, 0, 0, 255, 9, 9};
    CISImageEx img;
    // Each pixel uses the first of its 3 input bytes and averages it with the tint, truncating:
    // for 100, the tint (128, 0, 255) gives 114, 50 and 177; for 255 it gives 191, 127 and 255.
    EXPECT_EQ(img.FromGrayTinted(data, 2, 1, 128, 0, 255), 0);
    ASSERT_EQ(img.m_nBpp, 24);
    EXPECT_EQ(Bits(img), (std::vector<BYTE>{114, 50, 177, 191, 127, 255}));
    // Null data or a zero width gives 1.
    EXPECT_EQ(img.FromGrayTinted(nullptr, 2, 1, 0, 0, 0), 1);
    EXPECT_EQ(img.FromGrayTinted(data, 0, 1, 0, 0, 0), 1);
}

TEST(ISImageEx, ConvertTo32OfOneBitUsesPaletteColoursAndOpaqueAlpha)
{
    CISImageEx img;
    ASSERT_EQ(img.Create(3, 2, 1), 0);
    img.GetBits()[0] = 0xA0; // 1 0 1
    img.GetBits()[1] = 0x40; // 0 1 0
    img.m_Palette[0] = Q(10, 20, 30);
    img.m_Palette[1] = Q(200, 150, 100);
    img.m_strPath = _T("bits.tif");
    EXPECT_EQ(img.ConvertTo32(), 0);
    ASSERT_EQ(img.m_nBpp, 32);
    const std::vector<BYTE> a{200, 150, 100, 255}, b{10, 20, 30, 255};
    std::vector<BYTE> want;
    // In row order the pixels are 1, 0, 1 then 0, 1, 0. A set bit takes entry 1, a clear bit entry
    // 0, and alpha is always 255.
    for (int bit : {1, 0, 1, 0, 1, 0})
        want.insert(want.end(), bit ? a.begin() : b.begin(), bit ? a.end() : b.end());
    EXPECT_EQ(Bits(img), want);
    // The conversion keeps the path.
    EXPECT_TRUE(img.m_strPath == _T("bits.tif"));
}

TEST(ISImageEx, ConvertTo32IntoRefusesPaletteDepths)
{
    CISImageEx img, out;
    ASSERT_EQ(img.Create(2, 2, 8), 0);
    // ConvertTo32Into refuses an 8-bit source with 5, although ConvertTo32 in place accepts a
    // 1-bit one.
    EXPECT_EQ(img.ConvertTo32Into(&out), 5);
    CISImageEx empty;
    // An empty source gives 5.
    EXPECT_EQ(empty.ConvertTo24Into(&out), 5);
}

TEST(ISImageEx, GreyOfAPaletteEntryUsesLumaWeights)
{
    CISImageEx img, grey;
    ASSERT_EQ(img.Create(2, 1, 8), 0);
    img.m_nColors = 8;
    img.m_Palette[5] = Q(255, 0, 0);
    img.m_Palette[6] = Q(128, 128, 128);
    img.GetBits()[0] = 5;
    img.GetBits()[1] = 6;
    CISImageEx empty;
    EXPECT_EQ(empty.ToGray8Into(&grey), 5);
    EXPECT_EQ(img.ToGray8Into(&grey), 0);
    EXPECT_EQ(grey.m_nBpp, 8);
    EXPECT_EQ(grey.GetBits()[0], 76);  // 0.299 x 255 = 76.245
    EXPECT_EQ(grey.GetBits()[1], 128); // a grey entry keeps its level exactly
    // The grey result carries a 256-entry ramp in which entry i is grey level i.
    EXPECT_EQ(grey.m_nColors, 256);
    EXPECT_EQ(grey.m_Palette[200].rgbGreen, 200);
    // The 24-bit path gives the same values.
    CISImageEx rgb, grey24;
    Make24(rgb, 2, 1, {255, 0, 0, 128, 128, 128});
    EXPECT_EQ(rgb.ToGray8Into(&grey24), 0);
    // A 24-bit source with the same two colours must give the same grey bytes.
    EXPECT_EQ(Bits(grey24), Bits(grey));
}

TEST(ISImageEx, ConvertTo1BitWithToleranceZeroKeepsOnlyExactWhite)
{
    CISImageEx img;
    Make24(img, 4, 1, {255, 255, 255, 254, 255, 255, 0, 0, 0, 255, 255, 255});
    img.m_nFileType = IMAGEFILE_PNG;
    // With tolerance 0 only exact white becomes a set bit.
    EXPECT_EQ(img.ConvertTo1Bit(0, 8), 0);
    ASSERT_EQ(img.m_nBpp, 1);
    // 0x90 sets pixels 0 and 3, the two exact whites; 254 fails with tolerance 0.
    EXPECT_EQ(img.GetBits()[0] & 0xF0, 0x90);
    EXPECT_EQ(img.m_nColors, 2);
    EXPECT_EQ(img.m_Palette[0].rgbRed, 0);
    EXPECT_EQ(img.m_Palette[1].rgbBlue, 255);
    EXPECT_EQ(img.m_nFileType, IMAGEFILE_PNG);
    // The file type is kept, and a second call on a 1-bit image returns 0 without converting.
    EXPECT_EQ(img.ConvertTo1Bit(0, 8), 0); // already 1 bit: left alone
}

TEST(ISImageEx, ConvertTo1BitOfPaletteImage)
{
    CISImageEx img, out;
    ASSERT_EQ(img.Create(3, 1, 8), 0);
    img.m_nColors = 3;
    img.m_Palette[0] = Q(250, 250, 250);
    img.m_Palette[1] = Q(10, 10, 10);
    img.m_Palette[2] = Q(255, 255, 255);
    const BYTE px[3] = {0, 1, 2};
    std::memcpy(img.GetBits(), px, 3);
    EXPECT_EQ(img.ConvertTo1BitInto(&out, 5, 100), 0); // mode 100: palette entries tested against white
    // With tolerance 5, entry 0 (250) and entry 2 (255) pass and entry 1 fails, giving bits 1, 0,
    // 1.
    EXPECT_EQ(out.GetBits()[0] & 0xE0, 0xA0);
    EXPECT_EQ(img.ConvertTo1BitInto(&out, 0, 8), 0); // other modes: through grey values
    // Through grey with tolerance 0 only entry 2, exact white, passes, giving bits 0, 0, 1.
    EXPECT_EQ(out.GetBits()[0] & 0xE0, 0x20);
    EXPECT_EQ(img.m_nBpp, 8); // the source is unchanged
}

TEST(ISImageEx, TwoColourImageIsTheSameFromRgbAndFromPalette)
{
    const std::vector<BYTE> rgb = {255, 255, 255, 200, 200, 200, 100, 110, 100,
                                   0,   0,   0,   140, 255, 255, 255, 0,   255};
    CISImageEx img24, img8, two24, two8;
    Make24(img24, 3, 2, rgb);
    ASSERT_EQ(img8.Create(3, 2, 8), 0);
    img8.m_nColors = 6;
    for (int i = 0; i < 6; ++i)
    {
        img8.m_Palette[i] = Q(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
        img8.GetBits()[i] = BYTE(i);
    }
    EXPECT_EQ(img24.ConvertToTwoColor(&two24, 128), 0);
    EXPECT_EQ(img8.ConvertToTwoColor(&two8, 128), 0);
    EXPECT_EQ(Bits(two24), Bits(two8));
    // Each pixel mapped to 1 is within 128 of white in every channel (at most 115 off); each 0 has
    // a channel at least 145 off.
    EXPECT_EQ(Bits(two24), (std::vector<BYTE>{1, 1, 0, 0, 1, 0}));
    EXPECT_EQ(two24.m_nColors, 2);
    EXPECT_EQ(two24.m_nBpp, 8);
    EXPECT_EQ(two24.m_Palette[1].rgbGreen, 255);
    // The tolerance enters squared: a negative one admits the same colours.
    CISImageEx negative;
    EXPECT_EQ(img24.ConvertToTwoColor(&negative, -128), 0);
    EXPECT_EQ(Bits(negative), Bits(two24));
    EXPECT_EQ(img24.ConvertTo1BitInto(&negative, -128, 0), 0);
    CISImageEx positive;
    EXPECT_EQ(img24.ConvertTo1BitInto(&positive, 128, 0), 0);
    EXPECT_EQ(Bits(negative), Bits(positive));
    // 3-pixel 1-bit rows: bits 1, 1, 0 give 0xC0, and bits 0, 1, 0 give 0x40.
    EXPECT_EQ(Bits(positive), (std::vector<BYTE>{0xC0, 0x40}));
    // The same for a palette image converted through its grey values.
    EXPECT_EQ(img8.ConvertTo1BitInto(&negative, -60, 0), 0);
    EXPECT_EQ(img8.ConvertTo1BitInto(&positive, 60, 0), 0);
    EXPECT_EQ(Bits(negative), Bits(positive));
    EXPECT_EQ(Bits(positive), (std::vector<BYTE>{0xC0, 0x40}));
}

TEST(ISImageEx, ConvertTo8WithAGivenPaletteUsesOnlyItsEntries)
{
    CISImageEx img, out;
    std::vector<BYTE> rgb;
    for (int i = 0; i < 16; ++i)
        rgb.insert(rgb.end(), {BYTE(i * 16), BYTE(i * 16), BYTE(i * 16)});
    Make24(img, 4, 4, rgb);
    const RGBQUAD pal[2] = {Q(0, 0, 0), Q(255, 255, 255)};
    EXPECT_EQ(img.ConvertTo8Into(&out, pal, 1), 0); // a size below 3 is raised to 2
    EXPECT_EQ(out.m_nColors, 2);
    EXPECT_EQ(out.m_Palette[1].rgbRed, 255);
    // Every index must lie within the given two entries.
    for (BYTE v : Bits(out))
        EXPECT_LE(v, 1);
}

TEST(ISImageEx, ConvertTo8WithoutPaletteAndBackRestoresFewColours)
{
    CISImageEx img, idx, back;
    const std::vector<BYTE> rgb = {1, 2, 3, 200, 100, 0, 1, 2, 3, 0, 0, 255};
    Make24(img, 2, 2, rgb);
    img.m_strPath = _T("p.png");
    // Without a palette, one of 256 entries is built; with only three distinct colours, converting
    // back restores every byte.
    EXPECT_EQ(img.ConvertTo8Into(&idx, nullptr, 0), 0);
    EXPECT_EQ(idx.m_nBpp, 8);
    EXPECT_EQ(idx.m_nColors, 256);
    EXPECT_EQ(idx.ConvertTo24Into(&back), 0);
    EXPECT_EQ(Bits(back), rgb);
    EXPECT_TRUE(back.m_strPath == _T("p.png"));
}

TEST(ISImageEx, FailedInPlaceConversionLeavesTheImage)
{
    CISImageEx img;
    ASSERT_EQ(img.Create(2, 2, 48), 0);
    BYTE* bits = img.GetBits();
    // A 48-bit image gives 5, and the block and the depth stay as they were.
    EXPECT_EQ(img.ConvertTo32(), 5);
    EXPECT_EQ(img.GetBits(), bits);
    EXPECT_EQ(img.m_nBpp, 48);
}

TEST(ISImageEx, ConvertToTwoColorReportsABlockThatCannotBeHad)
{
#if defined(GF_ASAN)
    GTEST_SKIP() << "AddressSanitizer aborts on the oversized request instead of returning null";
#else
    // A source that claims 2^30 x 2^30 pixels: the destination's exabyte block fails
    // before any source pixel is read.
    CISImageEx huge, dst;
    // The 16-byte block is enough because the destination allocation fails before any source pixel
    // is read. At 8 bits the destination needs 2^60 bytes.
    huge.AdoptLibraryBlock(static_cast<BYTE*>(GlobalAlloc(GPTR, 16)), 1 << 30, 1 << 30, 24);
    ASSERT_FALSE(huge.IsEmpty());
    ASSERT_EQ(dst.Create(2, 2, 8), 0);
    // The failure gives 1 and empties the destination that held a 2 x 2 image.
    EXPECT_EQ(huge.ConvertToTwoColor(&dst, 128), 1);
    EXPECT_TRUE(dst.IsEmpty());
    // In place, the same failure leaves the source's depth and width unchanged.
    EXPECT_EQ(huge.ConvertToTwoColor(&huge, 128), 1) << "in place";
    EXPECT_EQ(huge.m_nBpp, 24);
    EXPECT_EQ(huge.m_nWidth, 1 << 30);
#endif
}
