// CISImageEx: resizing, rotation, flips, crops, fills and text.

#include "imaging/ISImageEx.h"

#include "imaging/2PassScale.h"
#include "platform/gdi/Gdi.h"
#include "platform/imagelib/ImageLibOps.h"
#include "tests/imaging/ImageBits.h"
#include "tests/support/TestPixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// w x h image of the depth, every byte distinct-ish.
void MakeNumbered(CISImageEx& img, int w, int h, int bpp)
{
    // Inside a void helper a failed ASSERT returns only from the helper, so the calling test
    // carries on with whatever Create left behind.
    ASSERT_EQ(img.Create(w, h, bpp), 0);
    // The count is the row stride times the height, so padding bits are filled as well. For a 5 x
    // 3 1-bit image each row is one byte, and its three low padding bits also get values, which is
    // why the flip test masks them.
    const size_t n = size_t(img.GetRowBytes()) * h;
    // 37 is odd and so coprime to 256, so any 256 consecutive bytes all differ; bytes 0, 1 and 2
    // get 11, 48 and 85.
    for (size_t i = 0; i < n; ++i)
        img.GetBits()[i] = BYTE(i * 37 + 11);
}

// What the library itself gives for a 24- or 32-bit resize in `mode`.
std::vector<BYTE> Direct(const CISImageEx& src, int w, int h, int mode)
{
    // Bytes per pixel, 3 or 4; the helper is only for these two depths.
    const int bpp = src.m_nBpp / 8;
    // The expected buffer is packed with a stride of w * bpp, which is passed below as the
    // destination pitch; 9 x 7 at 24 bits gives 27-byte rows and 189 bytes.
    std::vector<BYTE> out(size_t(w) * h * bpp);
    // EXPECT rather than ASSERT so that the buffer is still returned and the caller's comparison
    // reports the mismatch.
    EXPECT_TRUE(_is5_ResizeImage(src.GetBits(), src.m_nWidth, src.m_nHeight, src.GetRowBytes(), out.data(), w,
                                 h, w * bpp, bpp, mode, 0));
    return out;
}
} // namespace

TEST(ISImageExGeometry, ResizeToTheOwnSizeIsACopy)
{
    CISImageEx img;
    MakeNumbered(img, 4, 3, 24);
    img.m_strPath = _T("keep.jpg");
    const std::vector<BYTE> before = Bits(img);
    const SIZE s{4, 3};
    // When the target equals the current 4 x 3, the test requires identical bytes and an unchanged
    // path, whatever the mode.
    EXPECT_EQ(img.Resize(&s, 17, 0), 0);
    EXPECT_EQ(Bits(img), before);
    EXPECT_TRUE(img.m_strPath == _T("keep.jpg"));
}

TEST(ISImageExGeometry, ModeAdjustmentsByDepthAndDirection)
{
    // Enlarging a 24-bit image with 14 or 15 uses 17; reducing keeps 15 (area average);
    // a 32-bit image keeps 15 in both directions.
    struct Case
    {
        int bpp, w, h, mode, used;
    };
    // Each row gives the depth, the target, the mode asked for and the mode the result must match.
    // From the 5 x 4 source, 9 x 7 is an enlargement and 2 x 2 a reduction. The last row shows
    // that a mode other than 14 or 15 is passed through unchanged.
    const Case cases[] = {
        {24, 9, 7, 15, 17}, {24, 2, 2, 15, 15}, {32, 9, 7, 15, 15}, {32, 2, 2, 15, 15}, {24, 9, 7, 9, 9},
    };
    for (const Case& c : cases)
    {
        CISImageEx src, dst;
        MakeNumbered(src, 5, 4, c.bpp);
        // Type and X resolution are set only to check that ResizeFrom carries them over to the
        // destination.
        src.m_nFileType = IMAGEFILE_TIFF;
        src.m_dResX = 123;
        EXPECT_EQ(dst.ResizeFrom(&src, c.w, c.h, c.mode, 0), 0);
        EXPECT_EQ(dst.m_nBpp, c.bpp);
        EXPECT_EQ(Bits(dst), Direct(src, c.w, c.h, c.used)) << c.bpp << " mode " << c.mode << " to " << c.w;
        EXPECT_EQ(dst.m_nFileType, IMAGEFILE_TIFF);
        EXPECT_EQ(dst.m_dResX, 123);
    }
}

TEST(ISImageExGeometry, ModeTwentyUsesTheTwoPassBilinearScaler)
{
    for (int bpp : {24, 32})
    {
        CISImageEx src, dst;
        MakeNumbered(src, 6, 5, bpp);
        // The 4 x 9 target narrows the 6 x 5 source and makes it taller, so one call exercises
        // both directions of the two-pass scaler.
        EXPECT_EQ(dst.ResizeFrom(&src, 4, 9, 20, 0), 0);
        // A packed buffer of 108 bytes for 24 bits and 144 for 32, matching what the scaler
        // writes.
        std::vector<BYTE> want(4 * 9 * (bpp / 8));
        if (bpp == 24)
            C2PassScale<CBilinearFilter, CDataRGB_UBYTE>().Scale(src.GetBits(), 6, 5, want.data(), 4, 9);
        else
            C2PassScale<CBilinearFilter, CDataRGBA_UBYTE>().Scale(src.GetBits(), 6, 5, want.data(), 4, 9);
        EXPECT_EQ(Bits(dst), want) << bpp;
    }
}

TEST(ISImageExGeometry, OneBitBiasFollowsTheBitCountsAndDirection)
{
    // 8 x 8 mostly zeros with one column of ones: reduced with bias 64, enlarged with 192.
    CISImageEx src;
    ASSERT_EQ(src.Create(8, 8, 1), 0);
    // Each 8-pixel row is one byte, so the first 8 bytes are the 8 rows; 0x20 sets pixel 2 of
    // every row, drawing a vertical line at column 2.
    std::memset(src.GetBits(), 0x20, 8);
    src.m_Palette[0] = Q(0, 0, 0);
    src.m_Palette[1] = Q(255, 255, 255);
    struct Case
    {
        int w, h;
        UINT bias;
    };
    // Reduction must match _is5_ResizeImage1 with bias 64 and enlargement with bias 192; the other
    // arguments are passed exactly as the test gives them.
    for (const Case& c : {Case{4, 4, 64}, Case{12, 12, 192}})
    {
        CISImageEx dst;
        EXPECT_EQ(dst.ResizeFrom(&src, c.w, c.h, 0, 0), 0);
        // Packed whole bytes per row: 1 for width 4 and 2 for width 12, which the comparison with
        // Bits(dst) requires.
        const int row = (c.w + 7) / 8;
        std::vector<BYTE> want(size_t(row) * c.h);
        ASSERT_TRUE(_is5_ResizeImage1(src.GetBits(), 8, 8, 1, want.data(), c.w, c.h, row, c.bias, 16, 0));
        EXPECT_EQ(Bits(dst), want) << c.w;
        EXPECT_EQ(dst.m_nColors, 2);
        EXPECT_EQ(dst.m_Palette[1].rgbRed, 255);
    }
    // The line survives the reduction.
    CISImageEx small;
    ASSERT_EQ(small.ResizeFrom(&src, 4, 4, 0, 0), 0);
    // Column 2 halves to column 1; in the top nibble 0x40 is pixel 1 alone, so the line is kept,
    // not averaged away.
    EXPECT_EQ(small.GetBits()[0] & 0xF0, 0x40);
}

TEST(ISImageExGeometry, OneBitToGreyFollowsThePalette)
{
    // A bilevel image whose entry 0 is white (as bilevel TIFFs are read): zero bits are white.
    CISImageEx src, dst;
    ASSERT_EQ(src.Create(4, 4, 1), 0);
    std::memset(src.GetBits(), 0, 4);
    src.m_Palette[0] = Q(255, 255, 255);
    src.m_Palette[1] = Q(0, 0, 0);
    // The final 1 requests a grey result. With all bits zero and entry 0 white, every output byte
    // must be 255, so the conversion reads the palette instead of treating bit 0 as black.
    EXPECT_EQ(dst.ResizeFrom(&src, 2, 2, 0, 1), 0);
    EXPECT_EQ(dst.m_nBpp, 8);
    EXPECT_EQ(dst.m_nColors, 256);
    for (BYTE v : Bits(dst))
        EXPECT_EQ(v, 255);
}

TEST(ISImageExGeometry, FailuresAreReportedAndLeaveTheImage)
{
    CISImageEx img;
    MakeNumbered(img, 4, 4, 24);
    const std::vector<BYTE> before = Bits(img);
    const SIZE s{2, 2};
    // Mode 19 is rejected before anything changes; the bytes are compared just below.
    EXPECT_EQ(img.Resize(&s, 19, 0), int(IS_ERR_BADPARAM)); // no such filter
    EXPECT_EQ(Bits(img), before);
    CISImageEx deep, out;
    ASSERT_EQ(deep.Create(4, 4, 48), 0);
    // A 48-bit source gives 5, and the destination must stay empty.
    EXPECT_EQ(out.ResizeFrom(&deep, 2, 2, 0, 0), 5); // no resize for 48 bits
    EXPECT_TRUE(out.IsEmpty());
    CISImageEx empty;
    // An image that was never created also gives 5.
    EXPECT_EQ(empty.Resize(&s, 0, 0), 5);
}

TEST(ISImageExGeometry, CreateResizedScalesA24BitSourceAndRefusesOthers)
{
    CISImageEx src, thumb;
    ASSERT_EQ(src.Create(2, 2, 24), 0);
    const BYTE px[12] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    std::memcpy(src.GetBits(), px, 12);
    const SIZE s{4, 4};
    // Mode 18 doubles the 2 x 2 source to 4 x 4, and the pixel values must survive exactly.
    EXPECT_EQ(thumb.CreateResized(&s, &src, 18), 0);
    EXPECT_EQ(thumb.m_nBpp, 24);
    EXPECT_EQ(thumb.GetBits()[0], 1);
    // Byte offset 9 is the fourth pixel of the first row at 3 bytes per pixel.
    EXPECT_EQ(thumb.GetBits()[3 * 3], 2); // (3, 0) comes from (1, 0)
    CISImageEx grey;
    ASSERT_EQ(grey.Create(2, 2, 8), 0);
    // An 8-bit source is refused with 5, and the thumbnail that held the earlier result is
    // emptied.
    EXPECT_EQ(thumb.CreateResized(&s, &grey, 18), 5);
    EXPECT_TRUE(thumb.IsEmpty());
    // An unknown mode gives IS_ERR_BADPARAM rather than 5.
    EXPECT_EQ(thumb.CreateResized(&s, &src, 77), int(IS_ERR_BADPARAM));
}

TEST(ISImageExGeometry, RotateNinetyMovesTopLeftToTopRight)
{
    for (int bpp : {8, 24, 32})
    {
        CISImageEx img;
        MakeNumbered(img, 3, 2, bpp);
        const int n = bpp / 8;
        const std::vector<BYTE> topLeft(img.GetBits(), img.GetBits() + n);
        EXPECT_EQ(img.Rotate(90), 0);
        EXPECT_EQ(img.m_nWidth, 2);
        EXPECT_EQ(img.m_nHeight, 3);
        // After rotation the image is 2 x 3, and bytes n to 2n are its top-right pixel; the old
        // top-left must appear there.
        EXPECT_EQ(std::vector<BYTE>(img.GetBits() + n, img.GetBits() + 2 * n), topLeft) << bpp;
    }
}

TEST(ISImageExGeometry, RotateAnglesAndDepths)
{
    CISImageEx img;
    MakeNumbered(img, 3, 2, 24);
    const std::vector<BYTE> before = Bits(img);
    // Only multiples of 90 are accepted; 45 gives 5.
    EXPECT_EQ(img.Rotate(45), 5);
    // Angle 0 is accepted and must leave the bytes as they were.
    EXPECT_EQ(img.Rotate(0), 0);
    EXPECT_EQ(Bits(img), before);
    EXPECT_EQ(img.Rotate(90), 0);
    // A 90 followed by a 270, and two 180s, must each bring back the original bytes.
    EXPECT_EQ(img.Rotate(270), 0);
    EXPECT_EQ(Bits(img), before);
    EXPECT_EQ(img.Rotate(180), 0);
    EXPECT_EQ(img.Rotate(180), 0);
    EXPECT_EQ(Bits(img), before);

    CISImageEx bits;
    ASSERT_EQ(bits.Create(3, 2, 1), 0);
    // 0x80 is pixel 0 of row 0; row 1 is the next byte and stays clear.
    bits.GetBits()[0] = 0x80; // (0, 0)
    bits.GetBits()[1] = 0x00;
    bits.m_Palette[1] = Q(1, 2, 3);
    EXPECT_EQ(bits.Rotate(90), 0);
    EXPECT_EQ(bits.m_nWidth, 2);
    // 0x40 is pixel 1 of row 0, so the 1-bit path moves the pixel the same way as the byte depths
    // above.
    EXPECT_EQ(bits.GetBits()[0], 0x40); // top-right of the 2 x 3 result
    // The palette carries through the rotation.
    EXPECT_EQ(bits.m_Palette[1].rgbRed, 1);

    CISImageEx deep;
    ASSERT_EQ(deep.Create(3, 2, 48), 0);
    EXPECT_EQ(deep.Rotate(90), 0);
    // A 48-bit image returns 0 yet keeps its 3 x 2 shape, so a zero here does not show that the
    // pixels moved.
    EXPECT_EQ(deep.m_nWidth, 3);
    CISImageEx empty;
    EXPECT_EQ(empty.Rotate(90), 5);
}

TEST(ISImageExGeometry, RotateIntoMatchesInPlaceRotation)
{
    CISImageEx img, out;
    MakeNumbered(img, 5, 3, 24);
    EXPECT_EQ(img.RotateInto(270, &out), 0);
    // The refused 45 between the two good calls must not prevent the next RotateInto.
    EXPECT_EQ(img.RotateInto(45, &out), 5);
    EXPECT_EQ(img.RotateInto(270, &out), 0);
    EXPECT_EQ(img.Rotate(270), 0);
    // Rotating into another image must give the same bytes as rotating in place; the 5 x 3 source
    // becomes 3 wide.
    EXPECT_EQ(Bits(out), Bits(img));
    EXPECT_EQ(out.m_nWidth, 3);
}

TEST(ISImageExGeometry, FlipTwiceIsIdentityForEveryDepth)
{
    for (int bpp : {1, 8, 24, 32})
        for (int mode : {1, 2})
        {
            CISImageEx img;
            MakeNumbered(img, 5, 3, bpp);
            const std::vector<BYTE> before = Bits(img);
            EXPECT_EQ(img.Flip(mode), 0);
            // Only this pairing is exempt from the requirement that one flip changes the bytes.
            if (bpp != 1 || mode == 2)
            {
                EXPECT_NE(Bits(img), before) << bpp << " " << mode;
            }
            EXPECT_EQ(img.Flip(mode), 0);
            // A 5-pixel 1-bit row uses the top five bits of its single byte, which is what 0xF8
            // keeps; y runs over the three one-byte rows.
            if (bpp == 1 && mode == 1) // padding bits are not pixels
                for (int y = 0; y < 3; ++y)
                    EXPECT_EQ(img.GetBits()[y] & 0xF8, before[y] & 0xF8);
            else
                EXPECT_EQ(Bits(img), before) << bpp << " " << mode;
        }
    CISImageEx img;
    MakeNumbered(img, 2, 1, 24);
    const std::vector<BYTE> before = Bits(img);
    EXPECT_EQ(img.Flip(1), 0);
    // Mode 1 swaps the two pixels of a 2 x 1 row: the first three bytes afterwards are the last
    // three before, a left-right mirror.
    EXPECT_EQ(std::vector<BYTE>(img.GetBits(), img.GetBits() + 3),
              std::vector<BYTE>(before.begin() + 3, before.end()));
    // Mode 0 is accepted and returns 0.
    EXPECT_EQ(img.Flip(0), 0);
    CISImageEx empty;
    EXPECT_EQ(empty.Flip(1), 5);
}

TEST(ISImageExGeometry, CropToCentredKeepsTheMiddleRows)
{
    CISImageEx img;
    ASSERT_EQ(img.Create(20, 40, 24), 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 20; ++x)
        {
            BYTE* p = img.GetBits() + (y * 20 + x) * 3;
            p[0] = BYTE(x);
            p[1] = BYTE(y);
            p[2] = 0;
        }
    img.m_strPath = _T("a.jpg");
    img.m_nFileType = IMAGEFILE_JPG;
    img.m_dResX = 72;
    EXPECT_EQ(img.CropTo(10, 10, 1), 0);
    ASSERT_EQ(img.m_nWidth, 10);
    ASSERT_EQ(img.m_nHeight, 10);
    // The vertical offset is (40 - 10) / 2 = 15. The green byte holds y, so row 15 comes first.
    EXPECT_EQ(img.GetBits()[1], 15);                    // first row is row 15
    EXPECT_EQ(img.GetBits()[(9 * 10 + 9) * 3 + 1], 24); // last row is row 24
    // The red byte holds x, and the columns run from 0, so with flag 1 only the rows are centred
    // here.
    EXPECT_EQ(img.GetBits()[(9 * 10 + 9) * 3], 9);      // columns 0 to 9
    // The crop clears the path, returns the file type to IMAGEFILE_AUTO and zeroes the X
    // resolution.
    EXPECT_TRUE(img.m_strPath.IsEmpty());
    EXPECT_EQ(img.m_nFileType, IMAGEFILE_AUTO);
    EXPECT_EQ(img.m_dResX, 0.0);
    // A zero width gives 2.
    EXPECT_EQ(img.CropTo(0, 5, 0), 2);
    CISImageEx empty;
    // An empty image returns 0 here, unlike the other methods, which give 5.
    EXPECT_EQ(empty.CropTo(10, 10, 0), 0);
}

TEST(ISImageExGeometry, CropFractionKeepsTheGivenColumns)
{
    CISImageEx img;
    ASSERT_EQ(img.Create(100, 50, 32), 0);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            std::memset(img.GetBits() + (y * 100 + x) * 4, x, 4);
    // The fractions 0.25 to 0.75 of 100 columns keep columns 25 to 74, 50 wide; 0 to 1 keeps all
    // 50 rows.
    EXPECT_EQ(img.CropFraction(0.25, 0, 0.75, 1), 0);
    ASSERT_EQ(img.m_nWidth, 50);
    ASSERT_EQ(img.m_nHeight, 50);
    EXPECT_EQ(img.GetBits()[0], 25);
    // Every byte of a pixel holds x, so the alpha byte of the last kept pixel must be 74.
    EXPECT_EQ(img.GetBits()[49 * 4 + 3], 74);
    // A zero-width range gives 5 and leaves the width at 50.
    EXPECT_EQ(img.CropFraction(0.5, 0, 0.5, 1), 5);
    EXPECT_EQ(img.m_nWidth, 50);

    CISImageEx pal;
    MakeNumbered(pal, 4, 4, 8);
    pal.m_Palette[3] = Q(7, 7, 7);
    // The fractions 0.5 to 1 of 4 rows keep 2 rows, and the palette is kept.
    EXPECT_EQ(pal.CropFraction(0, 0.5, 1, 1), 0);
    EXPECT_EQ(pal.m_nHeight, 2);
    EXPECT_EQ(pal.m_Palette[3].rgbRed, 7);
}

TEST(ISImageExGeometry, FillColorByDepth)
{
    CISImageEx rgb;
    ASSERT_EQ(rgb.Create(2, 2, 24), 0);
    EXPECT_EQ(rgb.FillColor(RGB(1, 2, 3)), 0);
    // RGB(1, 2, 3) comes out in the byte order 1, 2, 3 for each of the four pixels.
    EXPECT_EQ(Bits(rgb), (std::vector<BYTE>{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}));

    CISImageEx pal;
    ASSERT_EQ(pal.Create(3, 1, 8), 0);
    pal.m_nColors = 3;
    pal.m_Palette[0] = Q(0, 0, 0);
    pal.m_Palette[1] = Q(250, 0, 0);
    pal.m_Palette[2] = Q(0, 0, 250);
    // Entry 2 is closest to (10, 0, 200): it is 10, 0 and 50 away, against 10, 0 and 200 for black
    // and 240, 0 and 200 for red.
    EXPECT_EQ(pal.FillColor(RGB(10, 0, 200)), 0);
    EXPECT_EQ(Bits(pal), (std::vector<BYTE>{2, 2, 2}));

    CISImageEx bits;
    ASSERT_EQ(bits.Create(8, 1, 1), 0);
    bits.m_Palette[0] = Q(255, 255, 255);
    bits.m_Palette[1] = Q(0, 0, 0);
    EXPECT_EQ(bits.FillColor(RGB(0, 0, 0)), 0);
    // The palette is inverted, so filling with black sets all eight bits.
    EXPECT_EQ(bits.GetBits()[0], 0xFF); // black is entry 1 here
    CISImageEx empty;
    EXPECT_EQ(empty.FillColor(0), 5);
}

TEST(ISImageExGeometry, DrawTextChangesPixelsOnlyWhenAsked)
{
    CISImageEx img;
    ASSERT_EQ(img.Create(120, 30, 24), 0);
    EXPECT_EQ(img.FillColor(0), 0);
    // Size 0 draws nothing, so every byte must still be the black fill.
    EXPECT_EQ(img.DrawText(u"File Corrupted", "Arial", 0, 10, 0, 0xFFFFFF), 0);
    for (BYTE v : Bits(img))
        ASSERT_EQ(v, 0);
    EXPECT_EQ(img.DrawText(u"File Corrupted", "Arial", 12, 10, 0, 0xFFFFFF), 0);
    int lit = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x)
            if (img.GetBits()[(y * 120 + x) * 3])
            {
                ++lit;
                // The argument 10 acts as the left edge: no lit pixel may lie left of column 10.
                EXPECT_GE(x, 10);
            }
    // Only the first byte of each pixel is counted, so at least 21 pixels must be lit.
    EXPECT_GT(lit, 20);
    CISImageEx empty;
    EXPECT_EQ(empty.DrawText(u"x", "Arial", 12, 0, 0, 0), 5);
}

namespace
{
// A memory device context holding a w x h bitmap; everything released at the end.
struct MemoryCanvas
{
    HDC dc;
    HBITMAP bmp;
    HGDIOBJ old;
    MemoryCanvas(int w, int h)
    {
        dc = CreateCompatibleDC(nullptr);
        bmp = CreateBitmap(w, h, 1, 32, nullptr);
        // The old object is kept so that the destructor can put it back.
        old = SelectObject(dc, bmp);
    }
    ~MemoryCanvas()
    {
        // The bitmap is deselected first, because GDI does not delete a bitmap while it is
        // selected into a DC.
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
};
} // namespace

TEST(ISImageExGeometry, DrawnPixelsReadBackFromTheDeviceContext)
{
    MemoryCanvas canvas(6, 5);
    CISImageEx img;
    ASSERT_EQ(img.Create(2, 2, 24), 0);
    const BYTE px[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
    std::memcpy(img.GetBits(), px, 12);
    CDC dc;
    // The CDC only wraps the canvas DC, so it is detached at the end; the canvas destructor
    // deletes the DC.
    dc.Attach(canvas.dc);
    const POINT at{3, 2};
    EXPECT_EQ(img.Draw(&dc, &at, 0), 0);
    // Source pixel (0, 0) lands at the draw point (3, 2).
    EXPECT_EQ(GetPixel(canvas.dc, 3, 2), RGB(255, 0, 0));
    // The fourth source pixel is (1, 1) and shows at (4, 3), so source rows run top to bottom on
    // the canvas.
    EXPECT_EQ(GetPixel(canvas.dc, 4, 3), RGB(10, 20, 30));

    CISImageEx grab;
    const RECT r{3, 2, 5, 4};
    // The right and bottom edges are exclusive, so this is exactly the 2 x 2 area just drawn.
    EXPECT_EQ(grab.FromDC(canvas.dc, &r), 0);
    EXPECT_EQ(Bits(grab), Bits(img));
    BYTE* block = grab.GetBits();
    EXPECT_EQ(grab.FromDC(canvas.dc, &r), 0);
    // A second grab of the same size must keep the existing pixel block.
    EXPECT_EQ(grab.GetBits(), block); // same size: the block is reused
    dc.Detach();
}

TEST(ISImageExGeometry, StretchDrawFillsTheRectangle)
{
    MemoryCanvas canvas(8, 8);
    CISImageEx img;
    ASSERT_EQ(img.Create(1, 1, 24), 0);
    ASSERT_EQ(img.FillColor(RGB(9, 99, 199)), 0);
    CDC dc;
    dc.Attach(canvas.dc);
    const RECT r{2, 2, 6, 5};
    EXPECT_EQ(img.StretchDraw(&dc, &r), 0);
    // StretchDraw leaves the DC in COLORONCOLOR mode.
    EXPECT_EQ(GetStretchBltMode(canvas.dc), COLORONCOLOR);
    EXPECT_EQ(GetPixel(canvas.dc, 2, 2), RGB(9, 99, 199));
    // The rectangle from 2, 2 to 6, 5 covers x 2 to 5 and y 2 to 4; (5, 4) is its last pixel.
    EXPECT_EQ(GetPixel(canvas.dc, 5, 4), RGB(9, 99, 199));
    EXPECT_NE(GetPixel(canvas.dc, 6, 4), RGB(9, 99, 199));
    dc.Detach();
    CISImageEx empty;
    // An empty image gives 5 even though the CDC no longer holds a DC.
    EXPECT_EQ(empty.StretchDraw(&dc, &r), 5);
}

TEST(ISImageExGeometry, BitmapRoundTripThroughADeviceBitmap)
{
    CISImageEx img, back;
    MakeNumbered(img, 5, 3, 24);
    CBitmap bmp;
    EXPECT_EQ(img.ToBitmap(&bmp, 0), 0);
    ASSERT_NE(bmp.m_hObject, nullptr);
    EXPECT_EQ(back.FromHBITMAP(static_cast<HBITMAP>(bmp.m_hObject)), 0);
    EXPECT_EQ(back.m_nBpp, 24);
    EXPECT_EQ(back.m_nWidth, 5);
    EXPECT_EQ(Bits(back), Bits(img));
    // A null handle gives 5 and empties an image that held pixels.
    EXPECT_EQ(back.FromHBITMAP(nullptr), 5);
    EXPECT_TRUE(back.IsEmpty());
    // A handle that is no bitmap has no dimensions: an error, and the image stays empty.
    ASSERT_EQ(back.FromHBITMAP(static_cast<HBITMAP>(bmp.m_hObject)), 0);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    EXPECT_NE(back.FromHBITMAP(reinterpret_cast<HBITMAP>(brush)), 0);
    EXPECT_TRUE(back.IsEmpty());
    DeleteObject(brush);
    // A palette image becomes a bitmap of its colours.
    CISImageEx pal, palBack;
    ASSERT_EQ(pal.Create(2, 1, 8), 0);
    pal.m_nColors = 2;
    pal.m_Palette[0] = Q(1, 2, 3);
    pal.m_Palette[1] = Q(200, 100, 50);
    pal.GetBits()[0] = 1;
    pal.GetBits()[1] = 0;
    CBitmap bmp8;
    EXPECT_EQ(pal.ToBitmap(&bmp8, 0), 0);
    EXPECT_EQ(palBack.FromHBITMAP(static_cast<HBITMAP>(bmp8.m_hObject)), 0);
    // The two indices 1 and 0 come back as the 24-bit colours of entries 1 and 0.
    EXPECT_EQ(Bits(palBack), (std::vector<BYTE>{200, 100, 50, 1, 2, 3}));
}
