// Blits, DIB transfers and stretch modes.

#include "GdiTestSupport.h"

#include <cstring>

namespace
{
// A 32-bit DIB header; positive height = bottom-up rows.
BITMAPINFO Header32(int w, int h)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return bi;
}

void Put(std::vector<uint8_t>& px, int w, int x, int storedRow, COLORREF c)
{
    uint8_t* p = &px[(size_t(storedRow) * w + x) * 4];
    p[0] = GetBValue(c);
    p[1] = GetGValue(c);
    p[2] = GetRValue(c);
    p[3] = 0; // alpha is ignored by drawing
}

TEST(GdiDib, SetDIBitsToDevicePutsTheFirstStoredRowOfABottomUpImageAtTheBottom)
{
    std::vector<uint8_t> px(2 * 3 * 4, 0);
    const COLORREF rows[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    for (int r = 0; r < 3; ++r)
        for (int x = 0; x < 2; ++x)
            Put(px, 2, x, r, rows[r]);
    for (bool topDown : {false, true})
    {
        Canvas c(4, 5);
        BITMAPINFO bi = Header32(2, topDown ? -3 : 3);
        EXPECT_EQ(::SetDIBitsToDevice(c.dc(), 1, 1, 2, 3, 0, 0, 0, 3, px.data(), &bi, DIB_RGB_COLORS), 3);
        // Bottom-up: stored row 0 at the bottom; top-down: at the top.
        EXPECT_EQ(c.At(1, topDown ? 1 : 3), rows[0]) << topDown;
        EXPECT_EQ(c.At(2, 2), rows[1]) << topDown;
        EXPECT_EQ(c.At(1, topDown ? 3 : 1), rows[2]) << topDown;
        EXPECT_EQ(c.InkBox(kWhite), CRect(1, 1, 3, 4));
    }
}

TEST(GdiDib, SetDIBitsToDeviceTakesASourceRectangleCountedFromTheBottom)
{
    // 3 x 3 bottom-up image whose pixel value encodes its position.
    std::vector<uint8_t> px(3 * 3 * 4, 0);
    for (int r = 0; r < 3; ++r)
        for (int x = 0; x < 3; ++x)
            Put(px, 3, x, r, RGB(10 * x, 10 * r, 0));
    Canvas c(2, 2);
    BITMAPINFO bi = Header32(3, 3);
    // Source rectangle: columns 1..2, stored rows 1..2 (the top two rows of the picture).
    ::SetDIBitsToDevice(c.dc(), 0, 0, 2, 2, 1, 1, 0, 3, px.data(), &bi, DIB_RGB_COLORS);
    EXPECT_EQ(c.At(0, 0), RGB(10, 20, 0));
    EXPECT_EQ(c.At(1, 1), RGB(20, 10, 0));
}

TEST(GdiDib, ColorOnColorDoublingGivesBlocks)
{
    std::vector<uint8_t> px(2 * 2 * 4, 0);
    const COLORREF a = RGB(200, 0, 0), b = RGB(0, 200, 0), cc = RGB(0, 0, 200), d = RGB(50, 50, 50);
    Put(px, 2, 0, 1, a); // top-left (stored row 1 is the top)
    Put(px, 2, 1, 1, b);
    Put(px, 2, 0, 0, cc);
    Put(px, 2, 1, 0, d);
    Canvas c(4, 4);
    c.dc().SetStretchBltMode(COLORONCOLOR);
    BITMAPINFO bi = Header32(2, 2);
    ::StretchDIBits(c.dc(), 0, 0, 4, 4, 0, 0, 2, 2, px.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
    const COLORREF expect[4][4] = {{a, a, b, b}, {a, a, b, b}, {cc, cc, d, d}, {cc, cc, d, d}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(c.At(x, y), expect[y][x]) << x << "," << y;
}

TEST(GdiDib, HalftoneShrinkAveragesAndMirroringFlips)
{
    // 4 x 1 image: two black, two white pixels.
    std::vector<uint8_t> px(4 * 4, 0);
    Put(px, 4, 2, 0, kWhite);
    Put(px, 4, 3, 0, kWhite);
    BITMAPINFO bi = Header32(4, 1);
    Canvas c(2, 2);
    c.dc().SetStretchBltMode(HALFTONE);
    ::StretchDIBits(c.dc(), 0, 0, 1, 1, 0, 0, 4, 1, px.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(c.At(0, 0), RGB(128, 128, 128));
    // A negative destination width mirrors: white comes first.
    c.dc().SetStretchBltMode(COLORONCOLOR);
    ::StretchDIBits(c.dc(), 2, 1, -2, 1, 0, 0, 4, 1, px.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(c.At(0, 1), kWhite);
    EXPECT_EQ(c.At(1, 1), RGB(0, 0, 0));
}

TEST(GdiDib, EightBitDibUsesItsPalette)
{
    struct
    {
        BITMAPINFOHEADER h;
        RGBQUAD pal[2];
    } bi{};
    bi.h.biSize = sizeof(BITMAPINFOHEADER);
    bi.h.biWidth = 2;
    bi.h.biHeight = -1;
    bi.h.biPlanes = 1;
    bi.h.biBitCount = 8;
    bi.h.biClrUsed = 2;
    bi.pal[0] = RGBQUAD{0, 0, 255, 0}; // red
    bi.pal[1] = RGBQUAD{255, 0, 0, 0}; // blue
    const uint8_t row[4] = {1, 0, 0, 0};
    Canvas c(2, 1);
    ::SetDIBitsToDevice(c.dc(), 0, 0, 2, 1, 0, 0, 0, 1, row, reinterpret_cast<BITMAPINFO*>(&bi),
                        DIB_RGB_COLORS);
    EXPECT_EQ(c.At(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(c.At(1, 0), RGB(255, 0, 0));
}

TEST(GdiDib, GetDIBitsReadsBackBottomUpAndTopDown)
{
    Canvas c(3, 2);
    c.dc().SetPixel(0, 0, RGB(1, 2, 3)); // top-left
    c.dc().SetPixel(2, 1, RGB(4, 5, 6)); // bottom-right
    c.dc().SelectStockObject(NULL_PEN);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    ASSERT_NE(::GetDIBits(c.dc(), c.bitmap(), 0, 0, nullptr, &bi, DIB_RGB_COLORS), 0);
    EXPECT_EQ(bi.bmiHeader.biWidth, 3);
    EXPECT_EQ(bi.bmiHeader.biHeight, 2);
    // 24 bits, bottom-up, rows padded to 4 bytes.
    bi.bmiHeader.biBitCount = 24;
    std::vector<uint8_t> rows(12 * 2, 0xEE);
    EXPECT_EQ(::GetDIBits(c.dc(), c.bitmap(), 0, 2, rows.data(), &bi, DIB_RGB_COLORS), 2);
    EXPECT_EQ(rows[6], 6); // first stored row is the bottom row: pixel 2 = B,G,R 6,5,4
    EXPECT_EQ(rows[8], 4);
    EXPECT_EQ(rows[12 + 0], 3);
    EXPECT_EQ(rows[12 + 2], 1);
    EXPECT_EQ(rows[9], 0); // padding cleared
    bi.bmiHeader.biHeight = -2;
    bi.bmiHeader.biBitCount = 32;
    std::vector<uint8_t> td(3 * 2 * 4, 0);
    EXPECT_EQ(::GetDIBits(c.dc(), c.bitmap(), 0, 2, td.data(), &bi, DIB_RGB_COLORS), 2);
    EXPECT_EQ(td[0], 3);
    EXPECT_EQ(td[2], 1);
}

TEST(GdiBlit, BitBltCopiesAndCombinesBetweenContexts)
{
    Canvas src(3, 3, RGB(0x0F, 0xF0, 0x55));
    src.dc().SetPixel(1, 1, RGB(9, 9, 9));
    Canvas dst(5, 5, RGB(0xFF, 0x00, 0x33));
    dst.dc().BitBlt(2, 2, 3, 3, &src.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(dst.At(3, 3), RGB(9, 9, 9));
    EXPECT_EQ(dst.At(2, 2), RGB(0x0F, 0xF0, 0x55));
    EXPECT_EQ(dst.At(1, 1), RGB(0xFF, 0x00, 0x33));
    // From inside the source, cut by the destination's edge: rows follow the source's
    // own stride.
    Canvas grid(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            grid.dc().SetPixel(x, y, RGB(x * 40, y * 40, 7));
    Canvas cut(2, 2, RGB(1, 2, 3));
    cut.dc().BitBlt(-1, 0, 3, 2, &grid.dc(), 1, 1, SRCCOPY);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(cut.At(x, y), RGB((x + 2) * 40, (y + 1) * 40, 7)) << x << "," << y;
    struct Case
    {
        DWORD rop;
        COLORREF expect;
    } cases[] = {{SRCAND, RGB(0x0F, 0x00, 0x11)},
                 {SRCPAINT, RGB(0xFF, 0xF0, 0x77)},
                 {SRCINVERT, RGB(0xF0, 0xF0, 0x66)},
                 {NOTSRCCOPY, RGB(0xF0, 0x0F, 0xAA)}};
    for (const Case& k : cases)
    {
        Canvas d(1, 1, RGB(0xFF, 0x00, 0x33));
        d.dc().BitBlt(0, 0, 1, 1, &src.dc(), 0, 0, k.rop);
        EXPECT_EQ(d.At(0, 0), k.expect) << std::hex << k.rop;
    }
}

TEST(GdiBlit, OverlappingBlitWithinOneContextCopiesTheOriginalPixels)
{
    Canvas c(6, 1);
    for (int x = 0; x < 6; ++x)
        c.dc().SetPixel(x, 0, RGB(x * 10, 0, 0));
    c.dc().BitBlt(1, 0, 4, 1, &c.dc(), 0, 0, SRCCOPY);
    for (int x = 1; x < 5; ++x)
        EXPECT_EQ(c.At(x, 0), RGB((x - 1) * 10, 0, 0));
}

TEST(GdiBlit, PatBltWithThePatternBrush)
{
    Canvas c(4, 2, RGB(0x0F, 0x0F, 0x0F));
    CBrush b(RGB(0xFF, 0x00, 0xF0));
    c.dc().SelectObject(&b);
    c.dc().PatBlt(0, 0, 2, 1, PATCOPY);
    c.dc().PatBlt(0, 1, 4, 1, PATINVERT);
    c.dc().SelectStockObject(WHITE_BRUSH);
    EXPECT_EQ(c.At(0, 0), RGB(0xFF, 0x00, 0xF0));
    EXPECT_EQ(c.At(2, 0), RGB(0x0F, 0x0F, 0x0F));
    EXPECT_EQ(c.At(3, 1), RGB(0xF0, 0x0F, 0xFF));
}

TEST(GdiBlit, StretchBltHalvesWithColorOnColor)
{
    Canvas src(4, 4);
    src.dc().FillSolidRect(0, 0, 2, 4, RGB(0, 0, 0));
    Canvas dst(2, 2);
    dst.dc().SetStretchBltMode(COLORONCOLOR);
    dst.dc().StretchBlt(0, 0, 2, 2, &src.dc(), 0, 0, 4, 4, SRCCOPY);
    EXPECT_EQ(dst.At(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(dst.At(1, 1), kWhite);
}

TEST(GdiBitmap, CompatibleBitmapsStartBlackAndReportTheirSize)
{
    HDC screen = ::GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    CBitmap bmp;
    ASSERT_TRUE(bmp.CreateCompatibleBitmap(CDC::FromHandle(screen), 7, 3));
    BITMAP info{};
    ASSERT_EQ(bmp.GetBitmap(&info), int(sizeof(BITMAP)));
    EXPECT_EQ(info.bmWidth, 7);
    EXPECT_EQ(info.bmHeight, 3);
    EXPECT_EQ(info.bmBitsPixel, 32);
    const gf::Pixels px = gf::ReadPixels(static_cast<HBITMAP>(bmp));
    EXPECT_EQ(px.At(6, 2), RGB(0, 0, 0));
    EXPECT_EQ(::GetDeviceCaps(screen, LOGPIXELSX), 96);
    ::ReleaseDC(nullptr, screen);
    EXPECT_FALSE(CBitmap().CreateCompatibleBitmap(nullptr, 0, 5));
}

TEST(GdiBitmap, WritesAPngOfItsPixels)
{
    Canvas c(3, 2);
    c.dc().SetPixel(2, 1, RGB(255, 0, 0));
    const std::string path = gf::SaveFailureImage(c.Pixels(), "gdi-png-write-check");
    ASSERT_FALSE(path.empty());
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char sig[8] = {};
    EXPECT_EQ(std::fread(sig, 1, 8, f), 8u);
    std::fclose(f);
    std::remove(path.c_str());
    EXPECT_EQ(std::memcmp(sig, "\x89PNG\r\n\x1a\n", 8), 0);
}
} // namespace

namespace
{
TEST(GdiBitmap, TopDownDibSectionSharesItsBitsWithDrawing)
{
    BITMAPINFO bi = Header32(3, -2);
    void* bits = nullptr;
    HBITMAP sec = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(sec, nullptr);
    ASSERT_NE(bits, nullptr);
    auto* px = static_cast<uint32_t*>(bits);
    EXPECT_EQ(px[0], 0u); // zero-filled
    px[4] = 0xFF102030;   // row 1, column 1
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, sec);
    EXPECT_EQ(::GetPixel(dc, 1, 1), RGB(0x10, 0x20, 0x30));
    ::SetPixel(dc, 2, 0, RGB(1, 2, 3));
    EXPECT_EQ(px[2] & 0xFFFFFF, 0x010203u);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::DeleteObject(sec);
    BITMAPINFO bottomUp = Header32(3, 2);
    EXPECT_EQ(::CreateDIBSection(nullptr, &bottomUp, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
}
} // namespace
