// Bridges between pixel buffers and the drawing layer.

#include "platform/imagelib/GdiBridge.h"
#include "platform/imagelib/LastError.h"

#include "platform/base/Memory.h"
#include "platform/gdi/Win32Gdi.h"

#include <algorithm>
#include <cstring>
#include <vector>

using gf::imagelib::Fail;
using gf::imagelib::Ok;

namespace
{
// Pixel blocks larger than the library's limit are refused.
bool SizeOk(UINT width, UINT height, size_t bytesPerPixel = 4)
{
    // Both sizes must be positive and fit in an int. Width*height pixels of bytesPerPixel bytes (4
    // by default, the size of the BGRA copy) must fit in kImageLibMaxBlockBytes. The limit is
    // divided by the pixel size, so only width*height is multiplied.
    return width > 0 && height > 0 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF &&
           size_t(width) * height <= kImageLibMaxBlockBytes / bytesPerPixel;
}

// Top-down B, G, R, A rows of a buffer of 24, 8 or 1 bits per pixel.
bool ToBgra(const BYTE* src, UINT width, UINT height, UINT rowBytes, int bpp, const RGBQUAD* palette,
            std::vector<uint32_t>& out)
{
    try
    {
        // A failed allocation returns false, which callers report as IS_ERR_MEM.
        out.resize(size_t(width) * height);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    for (UINT y = 0; y < height; ++y)
    {
        const BYTE* s = src + size_t(y) * rowBytes;
        uint32_t* d = out.data() + size_t(y) * width;
        for (UINT x = 0; x < width; ++x)
        {
            BYTE r, g, b;
            // 24-bit input is read as R, G, B in byte order. Every pixel is packed as 0xFFRRGGBB.
            if (bpp == 24)
                r = s[3 * x], g = s[3 * x + 1], b = s[3 * x + 2];
            else
            {
                // A 1-bit index is bit 7 - (x & 7) of byte x/8, so x = 9 reads bit 6 of byte 1.
                const int idx = bpp == 8 ? s[x] : (s[x / 8] >> (7 - (x & 7))) & 1;
                const RGBQUAD q =
                    palette ? palette[idx]
                            : RGBQUAD{BYTE(idx ? 255 : 0), BYTE(idx ? 255 : 0), BYTE(idx ? 255 : 0), 0};
                r = q.rgbRed, g = q.rgbGreen, b = q.rgbBlue;
                // Without a palette, an 8-bit index is used as a grey level, and a 1-bit index
                // gives black or white.
                if (!palette && bpp == 8)
                    r = g = b = BYTE(idx);
            }
            d[x] = 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
        }
    }
    return true;
}

BITMAPINFO TopDown32(UINT width, UINT height)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = LONG(width);
    // The negative height makes the DIB top-down, matching the row order that ToBgra writes.
    bi.bmiHeader.biHeight = -LONG(height);
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return bi;
}

BOOL Draw(HDC dc, const BYTE* bits, UINT width, UINT height, UINT rowBytes, int bpp, const RGBQUAD* palette,
          int x, int y, bool stretch, int dw, int dh)
{
    // 1-bit rows need width bits rounded up to bytes; other depths need width*bpp/8 bytes, so
    // 24-bit at width 10 needs 30.
    if (!dc || !bits || !SizeOk(width, height) ||
        rowBytes < (bpp == 1 ? (width + 7) / 8 : width * UINT(bpp / 8)))
        return Fail(IS_ERR_BADPARAM);
    std::vector<uint32_t> px;
    if (!ToBgra(bits, width, height, rowBytes, bpp, palette, px))
        return Fail(IS_ERR_MEM);
    const BITMAPINFO bi = TopDown32(width, height);
    // With stretch, the whole image is scaled into dw by dh at (x, y); otherwise it is copied 1:1.
    // A zero result from either call is reported as IS_ERR_BADPARAM.
    const int done =
        stretch ? StretchDIBits(dc, x, y, dw, dh, 0, 0, int(width), int(height), px.data(), &bi,
                                DIB_RGB_COLORS, SRCCOPY)
                : SetDIBitsToDevice(dc, x, y, width, height, 0, 0, 0, height, px.data(), &bi, DIB_RGB_COLORS);
    return done ? Ok() : Fail(IS_ERR_BADPARAM);
}

// A packed DIB's header, colour table and rows, checked for a sane layout.
struct PackedDib
{
    const BITMAPINFO* info = nullptr;
    const BYTE* bits = nullptr;
    UINT width = 0, height = 0;
    // The header must be between sizeof(BITMAPINFOHEADER) and 1024 bytes, with positive width,
    // non-zero height (its sign gives the row order), one plane and a standard bit depth. The data
    // must be uncompressed, or bitfields at 16 or 32 bits.
    bool Parse(const void* dib)
    {
        if (!dib)
            return false;
        const auto* h = static_cast<const BITMAPINFOHEADER*>(dib);
        if (h->biSize < sizeof(BITMAPINFOHEADER) || h->biSize > 1024 || h->biWidth <= 0 || h->biHeight == 0 ||
            h->biPlanes != 1)
            return false;
        const int bpp = h->biBitCount;
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
            return false;
        if (h->biCompression != BI_RGB && !(h->biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32)))
            return false;
        // INT32_MIN has no positive counterpart, so negating it would overflow.
        if (h->biHeight == INT32_MIN)
            return false;
        width = UINT(h->biWidth);
        height = UINT(h->biHeight < 0 ? -h->biHeight : h->biHeight);
        if (!SizeOk(width, height))
            return false;
        size_t colors = 0;
        // Depths up to 8 bits have a colour table of biClrUsed entries capped at 2^bpp, or 2^bpp
        // entries when biClrUsed is 0. At 8 bits, 16 gives 16 entries and 0 gives 256.
        if (bpp <= 8)
            colors = h->biClrUsed ? std::min<size_t>(h->biClrUsed, size_t(1) << bpp) : size_t(1) << bpp;
        // Twelve bytes of colour masks are skipped only when the header is exactly
        // sizeof(BITMAPINFOHEADER).
        const size_t masks =
            (h->biCompression == BI_BITFIELDS && h->biSize == sizeof(BITMAPINFOHEADER)) ? 12 : 0;
        info = static_cast<const BITMAPINFO*>(dib);
        bits = static_cast<const BYTE*>(dib) + h->biSize + masks + colors * sizeof(RGBQUAD);
        return true;
    }
};

// A packed DIB's pixels as top-down B, G, R, A rows, through the drawing layer.
bool DibToBgra(const PackedDib& d, std::vector<uint32_t>& out)
{
    // Draws the DIB into a screen-compatible bitmap and reads its bits back, so the drawing layer
    // performs the format conversion. Success needs exactly width*height 4-byte values read back.
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, int(d.width), int(d.height));
    bool ok = false;
    if (mem && bmp)
    {
        HGDIOBJ old = SelectObject(mem, bmp);
        ok = SetDIBitsToDevice(mem, 0, 0, d.width, d.height, 0, 0, 0, d.height, d.bits, d.info,
                               DIB_RGB_COLORS) > 0;
        SelectObject(mem, old);
        if (ok)
        {
            try
            {
                out.resize(size_t(d.width) * d.height);
                ok = GetBitmapBits(bmp, LONG(out.size() * 4), out.data()) == LONG(out.size() * 4);
            }
            catch (const std::bad_alloc&)
            {
                ok = false;
            }
        }
    }
    // Cleanup runs on every path: the bitmap is deselected before deletion, and the screen DC is
    // released last.
    if (bmp)
        DeleteObject(bmp);
    if (mem)
        DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return ok;
}

// Takes bits 16..23, 8..15 and 0..7 of each pixel as R, G and B, drops the top byte, and writes
// 3*n bytes with no row padding.
void BgraToRgb(const uint32_t* px, size_t n, BYTE* rgb)
{
    for (size_t i = 0; i < n; ++i)
    {
        rgb[3 * i] = BYTE(px[i] >> 16);
        rgb[3 * i + 1] = BYTE(px[i] >> 8);
        rgb[3 * i + 2] = BYTE(px[i]);
    }
}

// Builds one packed DIB block holding the header, `colors` palette entries, then bottom-up rows. A
// count of 0 or above 2^bpp becomes 2^bpp. The caller owns the returned block.
HGLOBAL PaletteDib(const BYTE* bits, UINT width, UINT height, UINT rowBytes, UINT colors, int bpp,
                   const RGBQUAD* palette, UINT xRes, UINT yRes)
{
    if (!bits || !SizeOk(width, height) || rowBytes < (bpp == 1 ? (width + 7) / 8 : width))
    {
        _is5_SetLastError(IS_ERR_BADPARAM);
        return nullptr;
    }
    const UINT maxColors = 1u << bpp;
    if (colors == 0 || colors > maxColors)
        colors = maxColors;
    // DIB rows are padded to a multiple of 32 bits, so 10 pixels take 12 bytes at 8 bits and 4
    // bytes at 1 bit.
    const size_t dibRow = ((size_t(width) * bpp + 31) / 32) * 4;
    const size_t bytes = sizeof(BITMAPINFOHEADER) + colors * sizeof(RGBQUAD) + dibRow * height;
    // GPTR memory is fixed and zeroed, so the pointer can serve as the handle, and row padding
    // stays zero.
    auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, bytes));
    if (!block)
    {
        _is5_SetLastError(IS_ERR_MEM);
        return nullptr;
    }
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(block);
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = LONG(width);
    h->biHeight = LONG(height);
    h->biPlanes = 1;
    h->biBitCount = WORD(bpp);
    h->biCompression = BI_RGB;
    h->biSizeImage = DWORD(dibRow * height);
    h->biXPelsPerMeter = LONG(xRes);
    h->biYPelsPerMeter = LONG(yRes);
    h->biClrUsed = colors;
    auto* pal = reinterpret_cast<RGBQUAD*>(block + sizeof(BITMAPINFOHEADER));
    // Without a palette, 1-bit gets black and white, and 8-bit gets a grey ramp 0..colors-1.
    for (UINT i = 0; i < colors; ++i)
        pal[i] = palette ? palette[i]
                         : (bpp == 1 ? RGBQUAD{BYTE(i ? 255 : 0), BYTE(i ? 255 : 0), BYTE(i ? 255 : 0), 0}
                                     : RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0});
    BYTE* rows = block + sizeof(BITMAPINFOHEADER) + colors * sizeof(RGBQUAD);
    // Only the pixel bytes of each source row are copied, so any source padding is dropped.
    const size_t copy = bpp == 1 ? (width + 7) / 8 : width;
    // Our buffer is top-down; the DIB is bottom-up.
    for (UINT y = 0; y < height; ++y)
        std::memcpy(rows + dibRow * (height - 1 - y), bits + size_t(y) * rowBytes, copy);
    _is5_SetLastError(IS_ERR_OK);
    return block;
}
} // namespace

// The six drawing entry points only fix the bit depth and the stretch mode for Draw; the trailing
// UINT is ignored.
BOOL _is5_DrawRGB(HDC dc, const BYTE* rgb, UINT width, UINT height, UINT rowBytes, int x, int y, UINT)
{
    return Draw(dc, rgb, width, height, rowBytes, 24, nullptr, x, y, false, 0, 0);
}

BOOL _is5_Draw8Bit(HDC dc, const BYTE* bits, UINT width, UINT height, UINT rowBytes, const RGBQUAD* palette,
                   int x, int y, UINT)
{
    return Draw(dc, bits, width, height, rowBytes, 8, palette, x, y, false, 0, 0);
}

BOOL _is5_Draw1Bit(HDC dc, const BYTE* bits, UINT width, UINT height, UINT rowBytes, const RGBQUAD* palette,
                   int x, int y, UINT)
{
    return Draw(dc, bits, width, height, rowBytes, 1, palette, x, y, false, 0, 0);
}

BOOL _is5_StretchDrawRGB(HDC dc, const BYTE* rgb, UINT width, UINT height, UINT rowBytes, int x, int y,
                         int dw, int dh)
{
    return Draw(dc, rgb, width, height, rowBytes, 24, nullptr, x, y, true, dw, dh);
}

BOOL _is5_StretchDraw8Bit(HDC dc, const BYTE* bits, UINT width, UINT height, UINT rowBytes,
                          const RGBQUAD* palette, int x, int y, int dw, int dh)
{
    return Draw(dc, bits, width, height, rowBytes, 8, palette, x, y, true, dw, dh);
}

BOOL _is5_StretchDraw1Bit(HDC dc, const BYTE* bits, UINT width, UINT height, UINT rowBytes,
                          const RGBQUAD* palette, int x, int y, int dw, int dh)
{
    return Draw(dc, bits, width, height, rowBytes, 1, palette, x, y, true, dw, dh);
}

// Accepts any value and only reports success.
void _is5_SetHBITMAPCreateMethod(UINT)
{
    _is5_SetLastError(IS_ERR_OK);
}

HBITMAP _is5_RGBToHBITMAP(const BYTE* rgb, UINT width, UINT height, UINT rowBytes, UINT, HDC)
{
    // Converts packed-or-padded 24-bit R, G, B rows to 0xFFRRGGBB and loads them into a new
    // bitmap, which the caller must delete. The UINT and HDC arguments are ignored.
    if (!rgb || !SizeOk(width, height) || rowBytes < width * 3)
    {
        _is5_SetLastError(IS_ERR_BADPARAM);
        return nullptr;
    }
    std::vector<uint32_t> px;
    if (!ToBgra(rgb, width, height, rowBytes, 24, nullptr, px))
    {
        _is5_SetLastError(IS_ERR_MEM);
        return nullptr;
    }
    HBITMAP bmp = CreateCompatibleBitmap(nullptr, int(width), int(height));
    if (!bmp)
    {
        _is5_SetLastError(IS_ERR_MEM);
        return nullptr;
    }
    SetBitmapBits(bmp, DWORD(px.size() * 4), px.data());
    _is5_SetLastError(IS_ERR_OK);
    return bmp;
}

HBITMAP _is5_DIBToHBITMAP(const void* dib, UINT, HDC)
{
    PackedDib d;
    if (!d.Parse(dib))
    {
        _is5_SetLastError(IS_ERR_BADPARAM);
        return nullptr;
    }
    HBITMAP bmp = CreateCompatibleBitmap(nullptr, int(d.width), int(d.height));
    if (!bmp)
    {
        _is5_SetLastError(IS_ERR_MEM);
        return nullptr;
    }
    std::vector<uint32_t> px;
    // If decoding fails, the bitmap already created is deleted before returning null.
    if (!DibToBgra(d, px))
    {
        DeleteObject(bmp);
        _is5_SetLastError(IS_ERR_MEM);
        return nullptr;
    }
    SetBitmapBits(bmp, DWORD(px.size() * 4), px.data());
    _is5_SetLastError(IS_ERR_OK);
    return bmp;
}

HGLOBAL _is5_8BitToDIB(const BYTE* bits, UINT width, UINT height, UINT rowBytes, UINT colors,
                       UINT bitsPerPixel, const RGBQUAD* palette, UINT xRes, UINT yRes)
{
    // Only 8 bits per pixel is handled here; other depths set IS_ERR_NOTSUPPORTED.
    if (bitsPerPixel != 8)
    {
        _is5_SetLastError(IS_ERR_NOTSUPPORTED);
        return nullptr;
    }
    return PaletteDib(bits, width, height, rowBytes, colors, 8, palette, xRes, yRes);
}

HGLOBAL _is5_1BitToDIB(const BYTE* bits, UINT width, UINT height, UINT rowBytes, const RGBQUAD* palette,
                       UINT xRes, UINT yRes)
{
    // One bit per pixel, with exactly two palette entries.
    return PaletteDib(bits, width, height, rowBytes, 2, 1, palette, xRes, yRes);
}

// The width comes from a parsed header; 0 together with IS_ERR_BADPARAM means the header was
// rejected.
UINT _is5_DIBWidth(const void* dib)
{
    PackedDib d;
    if (!d.Parse(dib))
    {
        _is5_SetLastError(IS_ERR_BADPARAM);
        return 0;
    }
    _is5_SetLastError(IS_ERR_OK);
    return d.width;
}

// The height is the absolute value of biHeight, so top-down and bottom-up DIBs report the same
// height.
UINT _is5_DIBHeight(const void* dib)
{
    PackedDib d;
    if (!d.Parse(dib))
    {
        _is5_SetLastError(IS_ERR_BADPARAM);
        return 0;
    }
    _is5_SetLastError(IS_ERR_OK);
    return d.height;
}

// rgb must hold width*height*3 bytes for the header's sizes, written as packed rows.
BOOL _is5_DIBToRGB(const void* dib, BYTE* rgb)
{
    PackedDib d;
    if (!rgb || !d.Parse(dib))
        return Fail(IS_ERR_BADPARAM);
    std::vector<uint32_t> px;
    if (!DibToBgra(d, px))
        return Fail(IS_ERR_MEM);
    BgraToRgb(px.data(), px.size(), rgb);
    return Ok();
}

// GetObject must fill the whole BITMAP and give positive sizes. Either output pointer may be null.
BOOL _is5_GetHBITMAPDimensions(HBITMAP bitmap, UINT* width, UINT* height)
{
    BITMAP bm{};
    if (!bitmap || GetObject(bitmap, sizeof bm, &bm) != int(sizeof bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return Fail(IS_ERR_BADPARAM);
    if (width)
        *width = UINT(bm.bmWidth);
    if (height)
        *height = UINT(bm.bmHeight);
    return Ok();
}

BOOL _is5_HBITMAPToRGB(HBITMAP bitmap, HDC, UINT, BYTE* rgb)
{
    UINT w = 0, h = 0;
    if (!rgb || !_is5_GetHBITMAPDimensions(bitmap, &w, &h))
        return Fail(IS_ERR_BADPARAM);
    BITMAP bm{};
    GetObject(bitmap, sizeof bm, &bm);
    // Bitmaps that are not 32-bit are BitBlt-copied into a compatible bitmap, which this function
    // then reads recursively. rgb must hold w*h*3 bytes.
    if (bm.bmBitsPixel != 32)
    {
        // Monochrome bitmaps: read through a 32-bit copy.
        HDC src = CreateCompatibleDC(nullptr), dst = CreateCompatibleDC(nullptr);
        HBITMAP copy = CreateCompatibleBitmap(nullptr, int(w), int(h));
        HGDIOBJ o1 = SelectObject(src, bitmap), o2 = SelectObject(dst, copy);
        BitBlt(dst, 0, 0, int(w), int(h), src, 0, 0, SRCCOPY);
        SelectObject(src, o1);
        SelectObject(dst, o2);
        DeleteDC(src);
        DeleteDC(dst);
        const BOOL ok = _is5_HBITMAPToRGB(copy, nullptr, 0, rgb);
        DeleteObject(copy);
        return ok;
    }
    std::vector<uint32_t> px;
    try
    {
        px.resize(size_t(w) * h);
    }
    catch (const std::bad_alloc&)
    {
        return Fail(IS_ERR_MEM);
    }
    // A short read is reported as IS_ERR_BADPARAM.
    if (GetBitmapBits(bitmap, LONG(px.size() * 4), px.data()) != LONG(px.size() * 4))
        return Fail(IS_ERR_BADPARAM);
    BgraToRgb(px.data(), px.size(), rgb);
    return Ok();
}

// Copies width by height pixels from (left, top) of dc into a compatible bitmap and converts them
// through _is5_HBITMAPToRGB. The temporary DC and bitmap are freed on every path.
BOOL _is5_DCToRGB(HDC dc, int left, int top, UINT width, UINT height, BYTE* rgb)
{
    if (!dc || !rgb || !SizeOk(width, height))
        return Fail(IS_ERR_BADPARAM);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateCompatibleBitmap(dc, int(width), int(height));
    if (!mem || !bmp)
    {
        if (bmp)
            DeleteObject(bmp);
        if (mem)
            DeleteDC(mem);
        return Fail(IS_ERR_MEM);
    }
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, int(width), int(height), dc, left, top, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    const BOOL ok = _is5_HBITMAPToRGB(bmp, nullptr, 0, rgb);
    DeleteObject(bmp);
    return ok;
}
