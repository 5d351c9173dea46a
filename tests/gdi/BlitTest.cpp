// Blits, DIB transfers and stretch modes.

#include "GdiTestSupport.h"

#include <cstring>

namespace
{
// A 32-bit DIB header; positive height = bottom-up rows.
BITMAPINFO Header32(int w, int h)
{
    // Zero-initialised, so biSizeImage, biClrUsed and the other fields not set here stay 0; a
    // negative h asks for top-down rows.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return bi;
}

// storedRow is the row's place in memory, not on screen. Rows of 32-bit pixels need no padding, so
// pixel 1 of stored row 2 in a 2-wide image starts at byte (2 * 2 + 1) * 4 = 20. Bytes are written
// in B, G, R order.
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
    // Two columns by three stored rows, each row one colour.
    std::vector<uint8_t> px(2 * 3 * 4, 0);
    const COLORREF rows[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    for (int r = 0; r < 3; ++r)
        for (int x = 0; x < 2; ++x)
            Put(px, 2, x, r, rows[r]);
    // The same bytes are drawn once with height 3 and once with -3, to show how the row order
    // flips.
    for (bool topDown : {false, true})
    {
        Canvas c(4, 5);
        BITMAPINFO bi = Header32(2, topDown ? -3 : 3);
        EXPECT_EQ(::SetDIBitsToDevice(c.dc(), 1, 1, 2, 3, 0, 0, 0, 3, px.data(), &bi, DIB_RGB_COLORS), 3);
        // Bottom-up: stored row 0 at the bottom; top-down: at the top.
        EXPECT_EQ(c.At(1, topDown ? 1 : 3), rows[0]) << topDown;
        // Stored row 1 is in the middle either way, at canvas row 1 + 1.
        EXPECT_EQ(c.At(2, 2), rows[1]) << topDown;
        EXPECT_EQ(c.At(1, topDown ? 3 : 1), rows[2]) << topDown;
        // Only columns 1..2 and rows 1..3 change.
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
    // Canvas (0, 0) takes column 1 of the picture's top row, stored row 2, giving RGB(10, 20, 0);
    // canvas (1, 1) takes column 2 of stored row 1.
    EXPECT_EQ(c.At(0, 0), RGB(10, 20, 0));
    EXPECT_EQ(c.At(1, 1), RGB(20, 10, 0));
}

// The same picture as 32-bit rows (with a stray fourth byte) and as padded 24-bit rows,
// stored bottom-up or top-down.
struct TwoDepths
{
    int w, h;
    std::vector<uint8_t> rows32, rows24;
    BITMAPINFO info32{}, info24{};
    TwoDepths(int width, int height, bool topDown) : w(width), h(height)
    {
        // Rows are padded to 4 bytes; e.g. w = 37 gives 111 bytes, rounded up to 112.
        const size_t stride24 = (size_t(w) * 3 + 3) / 4 * 4;
        rows32.assign(size_t(w) * h * 4, 0);
        // The padding is filled with 0xEE, so reading it as pixels would show on the canvas.
        rows24.assign(stride24 * h, 0xEE);
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x)
            {
                const uint8_t b = uint8_t(x * 7 + r), g = uint8_t(r * 11), red = uint8_t((x ^ r) * 5);
                uint8_t* p = &rows32[(size_t(r) * w + x) * 4];
                // The fourth byte varies with x and r; if drawing used it, the 32-bit picture
                // would differ from the 24-bit one.
                p[0] = b, p[1] = g, p[2] = red, p[3] = uint8_t(x * 31 + r);
                uint8_t* q = &rows24[stride24 * r + size_t(x) * 3];
                q[0] = b, q[1] = g, q[2] = red;
            }
        info32 = Header32(w, topDown ? -h : h);
        // Both headers share width and signed height; only the bit count differs.
        info24 = info32;
        info24.bmiHeader.biBitCount = 24;
    }
};

TEST(GdiDib, ThirtyTwoBitRowsDrawAsTheSameTwentyFourBitRows)
{
    // Destination and source rectangles that leave the canvas or the picture on every
    // side, partial scan-line ranges, and a clip of two separate rectangles; the last
    // case covers enough pixels to be copied in bands over the pool.
    struct Case
    {
        bool topDown;
        int canvasW, canvasH, picW, picH;
        // These fields follow SetDIBitsToDevice's argument order.
        int x, y, w, h, xSrc, ySrc, start, lines;
        bool clipped;
    } cases[] = {
        {false, 40, 30, 37, 23, 1, 2, 37, 23, 0, 0, 0, 23, false},
        {true, 40, 30, 37, 23, 1, 2, 37, 23, 0, 0, 0, 23, false},
        {false, 40, 30, 37, 23, -5, -3, 30, 20, 4, 2, 0, 23, false},
        {true, 40, 30, 37, 23, 20, 15, 37, 23, -3, -2, 0, 23, false},
        {false, 40, 30, 37, 23, 0, 0, 37, 23, 0, 0, 5, 10, false},
        {true, 40, 30, 37, 23, 0, 0, 37, 23, 0, 0, 5, 10, true},
        {false, 40, 30, 37, 23, 2, 1, 35, 22, 1, 1, 0, 23, true},
        {false, 900, 640, 880, 630, 3, 4, 880, 630, 0, 0, 0, 630, true},
    };
    for (const Case& k : cases)
    {
        const TwoDepths pic(k.picW, k.picH, k.topDown);
        gf::Pixels drawn[2];
        for (int depth = 0; depth < 2; ++depth)
        {
            Canvas c(k.canvasW, k.canvasH, RGB(9, 8, 7));
            CRgn two;
            if (k.clipped)
            {
                // The clip is two rectangles: the left third at full height, and the right half
                // over the middle half of the height. For 40 x 30 these are (0,0,13,30) and
                // (20,7,40,22).
                two.CreateRectRgn(0, 0, k.canvasW / 3, k.canvasH);
                CRgn right;
                right.CreateRectRgn(k.canvasW / 2, k.canvasH / 4, k.canvasW, k.canvasH * 3 / 4);
                two.CombineRgn(&two, &right, RGN_OR);
                c.dc().SelectClipRgn(&two);
            }
            // depth 0 uses the 32-bit rows, depth 1 the 24-bit ones.
            const void* bits = depth ? pic.rows24.data() : pic.rows32.data();
            const BITMAPINFO* info = depth ? &pic.info24 : &pic.info32;
            // The caller's bits start at stored row `start`.
            const size_t rowBytes = depth ? (size_t(k.picW) * 3 + 3) / 4 * 4 : size_t(k.picW) * 4;
            // With start 5 this skips 560 bytes for 24-bit rows or 740 for 32-bit rows.
            const void* from = static_cast<const uint8_t*>(bits) + rowBytes * k.start;
            // On success the call returns the number of lines asked for.
            EXPECT_EQ(::SetDIBitsToDevice(c.dc(), k.x, k.y, k.w, k.h, k.xSrc, k.ySrc, k.start, k.lines, from, info,
                                          DIB_RGB_COLORS),
                      k.lines);
            drawn[depth] = c.Pixels();
        }
        // Judged on the 32-bit run only; the two runs are compared in full below.
        const auto untouched = [&](int x, int y) { return drawn[0].At(x, y) == RGB(9, 8, 7); };
        bool anyDrawn = false;
        // Guards against two equal canvases that are equal only because nothing was drawn.
        for (int y = 0; y < k.canvasH && !anyDrawn; ++y)
            for (int x = 0; x < k.canvasW && !anyDrawn; ++x)
                anyDrawn = !untouched(x, y);
        EXPECT_TRUE(anyDrawn) << k.x << "," << k.y;
        EXPECT_TRUE(drawn[0].bgra == drawn[1].bgra) << k.topDown << " " << k.x << "," << k.y << " " << k.start;
    }
}

TEST(GdiDib, ASectionsOwnBitsDrawnOntoItReadEachRowBeforeWritingIt)
{
    // A top-down 13 x 3 section whose own bits serve as both source and destination.
    constexpr int w = 13, h = 3;
    BITMAPINFO bi = Header32(w, -h);
    void* bits = nullptr;
    HBITMAP sec = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(sec, nullptr);
    auto* px = static_cast<uint32_t*>(bits);
    for (int i = 0; i < w * h; ++i)
        px[i] = 0xFF000000u | uint32_t(i * 3);
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, sec);
    // Every row moved one pixel right onto itself.
    ::SetDIBitsToDevice(dc, 1, 0, w - 1, h, 0, 0, 0, h, bits, &bi, DIB_RGB_COLORS);
    // Column 0 is not written; every other column holds its left neighbour's original value, e.g.
    // (5, 1) = (13 + 4) * 3 = 51. Copying in place from left to right without first reading the
    // row would spread each row's first value instead.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(px[y * w + x] & 0xFFFFFF, uint32_t((y * w + std::max(x - 1, 0)) * 3)) << x << "," << y;
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::DeleteObject(sec);
}

TEST(GdiDib, ColorOnColorDoublingGivesBlocks)
{
    // 2 x 2 bottom-up image: stored row 1 is the picture's top row.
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
    // Each source pixel should fill a 2 x 2 block of the 4 x 4 canvas.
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
    // Four pixels become one: (0 + 0 + 255 + 255) / 4 = 127.5, which shows as 128.
    EXPECT_EQ(c.At(0, 0), RGB(128, 128, 128));
    // A negative destination width mirrors: white comes first.
    c.dc().SetStretchBltMode(COLORONCOLOR);
    ::StretchDIBits(c.dc(), 2, 1, -2, 1, 0, 0, 4, 1, px.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
    // x = 2 with width -2 covers columns 0..1 from right to left, so the source's white right half
    // lands in column 0 and its black left half in column 1.
    EXPECT_EQ(c.At(0, 1), kWhite);
    EXPECT_EQ(c.At(1, 1), RGB(0, 0, 0));
}

TEST(GdiDib, EightBitDibUsesItsPalette)
{
    // A header followed directly by two palette entries, which is the layout of a BITMAPINFO with
    // a colour table; biCompression stays 0, which is BI_RGB.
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
    // RGBQUAD order is blue, green, red, reserved.
    bi.pal[0] = RGBQUAD{0, 0, 255, 0}; // red
    bi.pal[1] = RGBQUAD{255, 0, 0, 0}; // blue
    // Two palette indices, padded out to a 4-byte row.
    const uint8_t row[4] = {1, 0, 0, 0};
    Canvas c(2, 1);
    ::SetDIBitsToDevice(c.dc(), 0, 0, 2, 1, 0, 0, 0, 1, row, reinterpret_cast<BITMAPINFO*>(&bi),
                        DIB_RGB_COLORS);
    // Index 1 gives blue and index 0 gives red.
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
    // With no bits and biBitCount 0, GetDIBits only fills in the header; the positive height it
    // reports means bottom-up rows.
    ASSERT_NE(::GetDIBits(c.dc(), c.bitmap(), 0, 0, nullptr, &bi, DIB_RGB_COLORS), 0);
    EXPECT_EQ(bi.bmiHeader.biWidth, 3);
    EXPECT_EQ(bi.bmiHeader.biHeight, 2);
    // 24 bits, bottom-up, rows padded to 4 bytes.
    bi.bmiHeader.biBitCount = 24;
    // 3 pixels x 3 bytes = 9, padded to a 12-byte stride; the 0xEE fill shows whether the padding
    // gets written.
    std::vector<uint8_t> rows(12 * 2, 0xEE);
    EXPECT_EQ(::GetDIBits(c.dc(), c.bitmap(), 0, 2, rows.data(), &bi, DIB_RGB_COLORS), 2);
    EXPECT_EQ(rows[6], 6); // first stored row is the bottom row: pixel 2 = B,G,R 6,5,4
    EXPECT_EQ(rows[8], 4);
    // Offset 12 starts the second stored row, which is the top row: pixel 0 reads B, G, R = 3, 2,
    // 1.
    EXPECT_EQ(rows[12 + 0], 3);
    EXPECT_EQ(rows[12 + 2], 1);
    EXPECT_EQ(rows[9], 0); // padding cleared
    // A negative height asks for top-down 32-bit rows, so td starts with pixel (0, 0).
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
    // Source (0, 0)..(2, 2) lands at (2, 2)..(4, 4), so source (1, 1) ends up at (3, 3).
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
    // Destination column -1 falls off the canvas. Destination (x, y) takes grid (x + 2, y + 1),
    // e.g. (0, 0) gets RGB(80, 40, 7).
    cut.dc().BitBlt(-1, 0, 3, 2, &grid.dc(), 1, 1, SRCCOPY);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(cut.At(x, y), RGB((x + 2) * 40, (y + 1) * 40, 7)) << x << "," << y;
    // Each expectation is the bytewise result for source 0F,F0,55 and destination FF,00,33; e.g.
    // SRCAND gives 0F&FF, F0&00, 55&33 = 0F, 00, 11.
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
        // Copies source pixel (0, 0), which is the fill colour.
        d.dc().BitBlt(0, 0, 1, 1, &src.dc(), 0, 0, k.rop);
        EXPECT_EQ(d.At(0, 0), k.expect) << std::hex << k.rop;
    }
}

TEST(GdiBlit, ALargeCopyThroughAClipOfTwoRectanglesLandsWhereASmallOneWould)
{
    // Large enough to go over the pool in bands; the pattern tells every pixel's origin.
    struct Case
    {
        int w, h;
    } cases[] = {{31, 17}, {900, 640}};
    for (const Case& k : cases)
    {
        // The source is three columns and two rows larger than the target, so the offset copy
        // stays inside it.
        Canvas src(k.w + 3, k.h + 2);
        {
            std::vector<uint8_t> rows(size_t(k.w + 3) * (k.h + 2) * 4);
            for (int y = 0; y < k.h + 2; ++y)
                for (int x = 0; x < k.w + 3; ++x)
                {
                    uint8_t* p = &rows[(size_t(y) * (k.w + 3) + x) * 4];
                    // Blue = x, green = y, red = x + 3y, each cut to a byte, so the values wrap
                    // for the 900-wide case.
                    p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x + y * 3), p[3] = 0x11;
                }
            // A negative height makes memory rows run top-down, so buffer row y becomes canvas row
            // y.
            const BITMAPINFO bi = Header32(k.w + 3, -(k.h + 2));
            ::SetDIBitsToDevice(src.dc(), 0, 0, k.w + 3, k.h + 2, 0, 0, 0, k.h + 2, rows.data(), &bi,
                                DIB_RGB_COLORS);
        }
        Canvas dst(k.w, k.h, RGB(1, 2, 3));
        CRgn clip;
        // For 31 x 17 the clip is (0,0,10,8) plus (15,5,31,17).
        clip.CreateRectRgn(0, 0, k.w / 3, k.h / 2);
        CRgn other;
        other.CreateRectRgn(k.w / 2, k.h / 3, k.w, k.h);
        clip.CombineRgn(&clip, &other, RGN_OR);
        dst.dc().SelectClipRgn(&clip);
        // Destination (-1, 1) takes source (2, 1), so destination (x, y) reads source (x + 3, y);
        // row 0 is never written.
        dst.dc().BitBlt(-1, 1, k.w + 1, k.h, &src.dc(), 2, 1, SRCCOPY);
        const gf::Pixels px = dst.Pixels();
        for (int y = 0; y < k.h; ++y)
            for (int x = 0; x < k.w; ++x)
            {
                const bool inside = (x < k.w / 3 && y < k.h / 2) || (x >= k.w / 2 && y >= k.h / 3);
                const int sx = x + 3, sy = y; // source (2, 1) lands at (-1, 1)
                const COLORREF want = inside && y >= 1 ? RGB(uint8_t(sx + sy * 3), uint8_t(sy), uint8_t(sx))
                                                       : RGB(1, 2, 3);
                // ASSERT stops at the first wrong pixel instead of reporting thousands of them.
                ASSERT_EQ(px.At(x, y), want) << k.w << ": " << x << "," << y;
            }
    }
}

TEST(GdiBlit, OverlappingBlitWithinOneContextCopiesTheOriginalPixels)
{
    Canvas c(6, 1);
    for (int x = 0; x < 6; ++x)
        c.dc().SetPixel(x, 0, RGB(x * 10, 0, 0));
    // Source pixels 0..3 are copied onto 1..4 of the same row; a plain left-to-right copy would
    // repeat pixel 0.
    c.dc().BitBlt(1, 0, 4, 1, &c.dc(), 0, 0, SRCCOPY);
    for (int x = 1; x < 5; ++x)
        EXPECT_EQ(c.At(x, 0), RGB((x - 1) * 10, 0, 0));
}

TEST(GdiBlit, PatBltWithThePatternBrush)
{
    Canvas c(4, 2, RGB(0x0F, 0x0F, 0x0F));
    CBrush b(RGB(0xFF, 0x00, 0xF0));
    // PATCOPY and PATINVERT paint with the DC's selected brush.
    c.dc().SelectObject(&b);
    c.dc().PatBlt(0, 0, 2, 1, PATCOPY);
    // PATINVERT XORs the brush into the canvas: FF^0F, 00^0F, F0^0F = F0, 0F, FF.
    c.dc().PatBlt(0, 1, 4, 1, PATINVERT);
    // Deselects b before it is destroyed at the end of the scope.
    c.dc().SelectStockObject(WHITE_BRUSH);
    EXPECT_EQ(c.At(0, 0), RGB(0xFF, 0x00, 0xF0));
    EXPECT_EQ(c.At(2, 0), RGB(0x0F, 0x0F, 0x0F));
    EXPECT_EQ(c.At(3, 1), RGB(0xF0, 0x0F, 0xFF));
}

TEST(GdiBlit, StretchBltHalvesWithColorOnColor)
{
    Canvas src(4, 4);
    // Left half black, right half white.
    src.dc().FillSolidRect(0, 0, 2, 4, RGB(0, 0, 0));
    Canvas dst(2, 2);
    dst.dc().SetStretchBltMode(COLORONCOLOR);
    // When halving, the left output column comes from black source pixels and the right one from
    // white.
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
    // The screen DC reports 96 pixels per inch.
    EXPECT_EQ(::GetDeviceCaps(screen, LOGPIXELSX), 96);
    ::ReleaseDC(nullptr, screen);
    // Zero width with no DC fails.
    EXPECT_FALSE(CBitmap().CreateCompatibleBitmap(nullptr, 0, 5));
}

TEST(GdiBitmap, NewDeviceBitmapsAreOpaqueBlackInEveryPixelAndTakeDrawing)
{
    struct Case
    {
        int w, h;
        bool compatible; // else CreateBitmap without bits
    } cases[] = {{1, 1, true}, {7, 3, true}, {333, 201, true}, {5, 9, false}, {640, 480, false}};
    for (const Case& k : cases)
    {
        HBITMAP b = k.compatible ? ::CreateCompatibleBitmap(nullptr, k.w, k.h)
                                 : ::CreateBitmap(k.w, k.h, 1, 32, nullptr);
        ASSERT_NE(b, nullptr) << k.w;
        gf::Pixels px = gf::ReadPixels(b);
        ASSERT_EQ(px.width, k.w);
        ASSERT_EQ(px.height, k.h);
        bool allBlack = true;
        // Checks that B, G and R are zero and alpha is 255 in every 4-byte pixel.
        for (size_t i = 0; i < px.bgra.size(); i += 4)
            allBlack = allBlack && px.bgra[i] == 0 && px.bgra[i + 1] == 0 && px.bgra[i + 2] == 0 && px.bgra[i + 3] == 255;
        EXPECT_TRUE(allBlack) << k.w << " x " << k.h;
        // Drawing lands on the bitmap's own pixels.
        HDC dc = ::CreateCompatibleDC(nullptr);
        HGDIOBJ old = ::SelectObject(dc, b);
        ::SetPixel(dc, k.w - 1, k.h - 1, RGB(1, 2, 3));
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
        px = gf::ReadPixels(b);
        // Read back through the bitmap handle after its DC is gone.
        EXPECT_EQ(px.At(k.w - 1, k.h - 1), RGB(1, 2, 3));
        ::DeleteObject(b);
    }
}

TEST(GdiBitmap, WritesAPngOfItsPixels)
{
    Canvas c(3, 2);
    c.dc().SetPixel(2, 1, RGB(255, 0, 0));
    // An empty path means saving failed.
    const std::string path = gf::SaveFailureImage(c.Pixels(), "gdi-png-write-check");
    ASSERT_FALSE(path.empty());
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char sig[8] = {};
    EXPECT_EQ(std::fread(sig, 1, 8, f), 8u);
    std::fclose(f);
    std::remove(path.c_str());
    // The first eight bytes must be the PNG file signature.
    EXPECT_EQ(std::memcmp(sig, "\x89PNG\r\n\x1a\n", 8), 0);
}
} // namespace

namespace
{
TEST(GdiBitmap, TopDownDibSectionSharesItsBitsWithDrawing)
{
    BITMAPINFO bi = Header32(3, -2);
    void* bits = nullptr;
    // A top-down 3 x 2 section; bits points at its pixels.
    HBITMAP sec = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(sec, nullptr);
    ASSERT_NE(bits, nullptr);
    auto* px = static_cast<uint32_t*>(bits);
    EXPECT_EQ(px[0], 0u); // zero-filled
    // Width 3, so index 4 is row 1, column 1; the low bytes are B 30, G 20, R 10.
    px[4] = 0xFF102030;   // row 1, column 1
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, sec);
    EXPECT_EQ(::GetPixel(dc, 1, 1), RGB(0x10, 0x20, 0x30));
    ::SetPixel(dc, 2, 0, RGB(1, 2, 3));
    // SetPixel at (2, 0) writes index 2 of the same memory.
    EXPECT_EQ(px[2] & 0xFFFFFF, 0x010203u);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::DeleteObject(sec);
    BITMAPINFO bottomUp = Header32(3, 2);
    // A bottom-up header is refused, and bits is set to null.
    EXPECT_EQ(::CreateDIBSection(nullptr, &bottomUp, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
}
} // namespace
