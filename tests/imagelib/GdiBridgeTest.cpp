// Bridges between pixel buffers, DIBs, device bitmaps and device contexts.

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Testing.h"
#include "platform/imagelib/GdiBridge.h"
#include "tests/support/GlobalBlocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// 3 x 2 R, G, B buffer, top row first: red, green, blue / white, black, grey.
std::vector<BYTE> SixColours()
{
    // Eighteen bytes with rows 9 bytes apart (3 pixels of 3 bytes), so tests pass 9 as the stride;
    // bytes 0 to 8 are the top row and 9 to 17 the bottom row.
    return {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128};
}

// A memory device context over a compatible bitmap, filled white at construction, so any pixel a
// drawing call does not reach reads back as RGB(255, 255, 255).
struct MemCanvas
{
    MemCanvas(int w, int h)
    {
        dc = CreateCompatibleDC(nullptr);
        bmp = CreateCompatibleBitmap(dc, w, h);
        // The previously selected object is kept so the destructor can put it back before the
        // bitmap is deleted; GDI does not free a bitmap still selected into a DC.
        old = SelectObject(dc, bmp);
        RECT r{0, 0, w, h};
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        // The brush is only needed for this fill and is released at once; the white background is
        // what the draw tests compare untouched pixels against.
        FillRect(dc, &r, white);
        DeleteObject(white);
    }
    ~MemCanvas()
    {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    // Calls gf::ReadPixels afresh on every lookup and keeps nothing, so each check sees what was
    // drawn before it.
    COLORREF At(int x, int y) const { return gf::ReadPixels(dc).At(x, y); }
    HDC dc;
    HBITMAP bmp;
    HGDIOBJ old;
};

TEST(GdiBridge, RgbBufferRoundTripsThroughADeviceBitmap)
{
    const std::vector<BYTE> rgb = SixColours();
    // Width 3, height 2, stride 9, the packed layout of SixColours.
    HBITMAP bmp = _is5_RGBToHBITMAP(rgb.data(), 3, 2, 9, 0, nullptr);
    ASSERT_NE(bmp, nullptr);
    UINT w = 0, h = 0;
    ASSERT_TRUE(_is5_GetHBITMAPDimensions(bmp, &w, &h));
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 2u);
    // Prefilled with 0xAA, so any byte the conversion fails to write makes the comparison fail.
    std::vector<BYTE> back(18, 0xAA);
    ASSERT_TRUE(_is5_HBITMAPToRGB(bmp, nullptr, 0, back.data()));
    EXPECT_EQ(back, rgb);
    EXPECT_EQ(_is5_GetLastError(), UINT32(IS_ERR_OK));
    DeleteObject(bmp);
}

// The output of HBITMAPToRGB is packed at 9 bytes a row, whatever stride the input had.
TEST(GdiBridge, RowPaddingOfTheSourceIsSkipped)
{
    // Rows 12 bytes apart, 3 bytes of padding each.
    std::vector<BYTE> padded(24, 77);
    const std::vector<BYTE> rgb = SixColours();
    std::memcpy(&padded[0], &rgb[0], 9);
    std::memcpy(&padded[12], &rgb[9], 9);
    // Stride 12 is passed, so the three 77-filled bytes at the end of each row must not appear in
    // the bitmap.
    HBITMAP bmp = _is5_RGBToHBITMAP(padded.data(), 3, 2, 12, 0, nullptr);
    std::vector<BYTE> back(18);
    ASSERT_TRUE(_is5_HBITMAPToRGB(bmp, nullptr, 0, back.data()));
    EXPECT_EQ(back, rgb);
    DeleteObject(bmp);
}

TEST(GdiBridge, DrawRgbPutsTheTopRowAtTheTopAndStretchDoubles)
{
    const std::vector<BYTE> rgb = SixColours();
    MemCanvas c(8, 6);
    // Drawn at (1, 1), buffer pixel (x, y) lands on (1 + x, 1 + y): red at (1, 1), blue at (3, 1),
    // black (buffer (1, 1)) at (2, 2), while (0, 0) stays white.
    ASSERT_TRUE(_is5_DrawRGB(c.dc, rgb.data(), 3, 2, 9, 1, 1, 0));
    EXPECT_EQ(c.At(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(c.At(3, 1), RGB(0, 0, 255));
    EXPECT_EQ(c.At(2, 2), RGB(0, 0, 0));
    EXPECT_EQ(c.At(0, 0), RGB(255, 255, 255));
    // COLORONCOLOR keeps each stretched pixel a copy of a source pixel rather than a blend, so
    // exact colours can be compared.
    SetStretchBltMode(c.dc, COLORONCOLOR);
    // 3 x 2 stretched to 6 x 4 at the origin makes each source pixel a 2 x 2 block: (5, 3) comes
    // from source (2, 1), grey, and column 6 lies outside the 6-wide target, so it stays white.
    ASSERT_TRUE(_is5_StretchDrawRGB(c.dc, rgb.data(), 3, 2, 9, 0, 0, 6, 4));
    EXPECT_EQ(c.At(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(c.At(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(c.At(5, 3), RGB(128, 128, 128));
    EXPECT_EQ(c.At(6, 0), RGB(255, 255, 255));
}

TEST(GdiBridge, PaletteBuffersDrawThroughTheirPalette)
{
    // RGBQUAD stores blue, green, red, reserved, so {0, 0, 255} is red and {255, 0, 0} is blue.
    const RGBQUAD pal[3] = {{0, 0, 0, 0}, {0, 0, 255, 0}, {255, 0, 0, 0}}; // black, red, blue
    const BYTE eight[4] = {2, 1, 0, 9};                                    // one row, padded
    MemCanvas c(4, 2);
    // Width 3 with stride 4: index 2 gives blue, 1 red and 0 black, and the fourth byte is never
    // drawn.
    ASSERT_TRUE(_is5_Draw8Bit(c.dc, eight, 3, 1, 4, pal, 0, 0, 0));
    EXPECT_EQ(c.At(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(c.At(1, 0), RGB(255, 0, 0));
    EXPECT_EQ(c.At(2, 0), RGB(0, 0, 0));
    const BYTE one[1] = {0xA0}; // 1 0 1 0: the leftmost pixel is the high bit
    // Drawn on row 1 from the 1-bit buffer: the bits 1, 0, 1 pick pal[1] red, pal[0] black and
    // pal[1] red.
    ASSERT_TRUE(_is5_Draw1Bit(c.dc, one, 4, 1, 1, pal, 0, 1, 0));
    EXPECT_EQ(c.At(0, 1), RGB(255, 0, 0));
    EXPECT_EQ(c.At(1, 1), RGB(0, 0, 0));
    EXPECT_EQ(c.At(2, 1), RGB(255, 0, 0));
}

TEST(GdiBridge, EightBitDibIsBottomUpAndReadsBack)
{
    // The live global block count is taken first and compared at the end, so the DIB and the
    // conversions must leave no block behind once the DIB is freed.
    const long live = gf::testing::GlobalBlocksLive();
    const RGBQUAD pal[2] = {{0, 0, 255, 0}, {0, 255, 0, 0}}; // red, green
    const BYTE bits[2 * 3] = {0, 1, 1, 1, 0, 0};             // two rows of three, top first
    HGLOBAL dib = _is5_8BitToDIB(bits, 3, 2, 3, 2, 8, pal, 2835, 2835);
    ASSERT_NE(dib, nullptr);
    // The returned block is read directly as a packed DIB: header, then the palette, then the
    // rows.
    const auto* h = static_cast<const BITMAPINFOHEADER*>(dib);
    EXPECT_EQ(h->biHeight, 2);
    EXPECT_EQ(h->biClrUsed, 2u);
    EXPECT_EQ(h->biXPelsPerMeter, 2835);
    // The rows start after the header and two RGBQUADs, the count the header reports in biClrUsed.
    const BYTE* rows = static_cast<const BYTE*>(dib) + sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD);
    // The picture's top row is {0, 1, 1} and its bottom row {1, 0, 0}; stored bottom-up, the first
    // stored byte is 1.
    EXPECT_EQ(rows[0], 1); // first stored row = bottom row of the picture
    // Three one-byte pixels round up to a 4-byte row, so rows[4] starts the second stored row, the
    // top row, whose first index is 0.
    EXPECT_EQ(rows[4], 0); // rows padded to 4 bytes
    EXPECT_EQ(_is5_DIBWidth(dib), 3u);
    EXPECT_EQ(_is5_DIBHeight(dib), 2u);
    std::vector<BYTE> rgb(18);
    ASSERT_TRUE(_is5_DIBToRGB(dib, rgb.data()));
    // Read back top row first through palette 0 red and 1 green: red, green, green, then green,
    // red, red.
    const std::vector<BYTE> expect = {255, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 255, 0, 0, 255, 0, 0};
    EXPECT_EQ(rgb, expect);
    // Converting through a device bitmap must give the same pixels as the direct DIB read.
    HBITMAP bmp = _is5_DIBToHBITMAP(dib, 0, nullptr);
    ASSERT_NE(bmp, nullptr);
    std::vector<BYTE> viaBitmap(18);
    ASSERT_TRUE(_is5_HBITMAPToRGB(bmp, nullptr, 0, viaBitmap.data()));
    EXPECT_EQ(viaBitmap, expect);
    DeleteObject(bmp);
    GlobalFree(dib);
    EXPECT_EQ(gf::testing::GlobalBlocksLive(), live);
}

TEST(GdiBridge, OneBitDibAndAHandMadeTwentyFourBitDib)
{
    const RGBQUAD pal[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    // Two 1-bit rows of one byte each, the high bit being the leftmost pixel.
    const BYTE one[2] = {0x80, 0x40}; // row 0: first pixel white; row 1: second pixel white
    HGLOBAL dib = _is5_1BitToDIB(one, 2, 2, 1, pal, 0, 0);
    ASSERT_NE(dib, nullptr);
    std::vector<BYTE> rgb(12);
    ASSERT_TRUE(_is5_DIBToRGB(dib, rgb.data()));
    // Top row white then black, bottom row black then white, three bytes a pixel.
    EXPECT_EQ(rgb, (std::vector<BYTE>{255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255}));
    GlobalFree(dib);

    // A clipboard-style packed DIB: 24 bits, B, G, R, bottom-up, padded rows.
    std::vector<BYTE> packed(sizeof(BITMAPINFOHEADER) + 2 * 8, 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(packed.data());
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = 2;
    h->biHeight = 2;
    h->biPlanes = 1;
    h->biBitCount = 24;
    BYTE* rows = packed.data() + sizeof(BITMAPINFOHEADER);
    // The first stored row is the bottom row, and its byte 0 is the blue of the bottom-left pixel.
    rows[0] = 255;     // bottom-left blue
    // Offset 8 starts the second stored row, the top row; bytes 3 to 5 are its second pixel, and
    // byte 5 is that pixel's red.
    rows[8 + 5] = 255; // top-right red
    ASSERT_TRUE(_is5_DIBToRGB(packed.data(), rgb.data()));
    // Read back top row first: black, red, then blue, black.
    EXPECT_EQ(rgb, (std::vector<BYTE>{0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0}));
}

TEST(GdiBridge, DamagedInputIsRefused)
{
    BITMAPINFOHEADER bad{};
    bad.biSize = sizeof bad;
    bad.biWidth = 4;
    bad.biHeight = 4;
    bad.biPlanes = 1;
    // No DIB has 7 bits a pixel: the width reads as 0 and conversion fails with IS_ERR_BADPARAM.
    bad.biBitCount = 7;
    BYTE rgb[48];
    EXPECT_EQ(_is5_DIBWidth(&bad), 0u);
    EXPECT_FALSE(_is5_DIBToRGB(&bad, rgb));
    EXPECT_EQ(_is5_GetLastError(), UINT32(IS_ERR_BADPARAM));
    bad.biBitCount = 24;
    // With a valid depth but a negative width, the height is refused too, though biHeight is a
    // plain 4.
    bad.biWidth = -4;
    EXPECT_EQ(_is5_DIBHeight(&bad), 0u);
    EXPECT_EQ(_is5_DIBWidth(nullptr), 0u);
    // Preset to 7 so the check shows that a failed call leaves its outputs unwritten.
    UINT w = 7, h = 7;
    EXPECT_FALSE(_is5_GetHBITMAPDimensions(nullptr, &w, &h));
    EXPECT_EQ(w, 7u);
    EXPECT_FALSE(_is5_HBITMAPToRGB(nullptr, nullptr, 0, rgb));
    EXPECT_EQ(_is5_RGBToHBITMAP(nullptr, 2, 2, 6, 0, nullptr), nullptr);
    EXPECT_EQ(_is5_RGBToHBITMAP(rgb, 0, 2, 6, 0, nullptr), nullptr);
    EXPECT_EQ(_is5_8BitToDIB(rgb, 2, 2, 2, 0, 4, nullptr, 0, 0), nullptr);
    // This call's refusal is reported as IS_ERR_NOTSUPPORTED, not IS_ERR_BADPARAM.
    EXPECT_EQ(_is5_GetLastError(), UINT32(IS_ERR_NOTSUPPORTED));
    EXPECT_FALSE(_is5_DrawRGB(nullptr, rgb, 2, 2, 6, 0, 0, 0));
}

TEST(GdiBridge, DeviceContextRectangleReadsBack)
{
    MemCanvas c(4, 3);
    SetPixel(c.dc, 2, 1, RGB(10, 20, 30));
    std::vector<BYTE> rgb(3 * 2 * 3);
    // A 3 x 2 rectangle from (1, 1): canvas pixel (2, 1) is the rectangle's second pixel, bytes 3
    // to 5, in R, G, B order.
    ASSERT_TRUE(_is5_DCToRGB(c.dc, 1, 1, 3, 2, rgb.data()));
    EXPECT_EQ(rgb[3], 10); // (2, 1) is the second pixel of the first row
    EXPECT_EQ(rgb[4], 20);
    EXPECT_EQ(rgb[5], 30);
    // Byte 0 is canvas pixel (1, 1), still white.
    EXPECT_EQ(rgb[0], 255);
    // Row 2 of the rectangle lies below the surface: black.
    std::vector<BYTE> full(3 * 3 * 3);
    // A 3 x 3 rectangle from (1, 1) covers canvas rows 1 to 3, and the canvas is only 3 rows high:
    // rectangle row 2 (byte 18) is black, rectangle row 1 (canvas row 2, byte 9) white.
    ASSERT_TRUE(_is5_DCToRGB(c.dc, 1, 1, 3, 3, full.data()));
    EXPECT_EQ(full[2 * 9], 0);
    EXPECT_EQ(full[1 * 9], 255);
}
} // namespace
