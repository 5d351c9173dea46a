// Pens, brushes and bitmaps: creation and description.

#include "platform/gdi/GdiInternal.h"

#include "platform/base/LargeBlocks.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace gf::gdi
{
Bitmap::~Bitmap()
{
    // The cairo surface is built over externalBits or ownPixels and does not own them, so it is
    // destroyed before that memory is freed.
    DropRecording(this);
    if (surface)
        cairo_surface_destroy(surface);
    free(externalBits);
    free(ownPixels);
}

// New device bitmaps are opaque black, as a display bitmap reads back: their pixels are
// written so once, never cleared first.
Bitmap* NewBitmap(int w, int h)
{
    // Each side may be at most 131068, and the area at most 2^28 pixels. At 4 bytes a pixel that
    // keeps the buffer within 1 GiB, and the int64 product cannot overflow.
    if (w <= 0 || h <= 0 || w > 32767 * 4 || h > 32767 * 4 || int64_t(w) * h > (int64_t(1) << 28))
        return nullptr;
    // For ARGB32 cairo may pad the row; a non-positive stride means cairo refuses the width.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
    if (stride <= 0)
        return nullptr;
    auto* pixels = static_cast<uint8_t*>(malloc(size_t(stride) * h));
    if (!pixels)
        return nullptr;
    for (int y = 0; y < h; ++y)
    {
        uint32_t* p = reinterpret_cast<uint32_t*>(pixels + size_t(y) * stride);
        // stride/4 words are written per row, so any padding is set as well. 0xFF000000 is alpha
        // 255 with zero colour, which is opaque black in cairo's premultiplied ARGB32.
        std::fill(p, p + stride / 4, 0xFF000000u);
    }
    cairo_surface_t* s = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, w, h, stride);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
    {
        // Nothing else owns the pixels yet, so both the surface and the buffer are released here.
        cairo_surface_destroy(s);
        free(pixels);
        return nullptr;
    }
    auto* b = new Bitmap;
    b->surface = s;
    b->width = w;
    b->height = h;
    b->ownPixels = pixels;
    return b;
}
} // namespace gf::gdi

using namespace gf::gdi;

// With a null out pointer, each kind returns the size it needs. A pen, brush or bitmap with too
// small a buffer gets 0, while a font copies up to bytes of its LOGFONT and returns that count.
int GetObject(HGDIOBJ h, int bytes, void* out)
{
    auto o = Lookup(h);
    if (!o)
        return 0;
    switch (o->kind)
    {
    case Kind::Pen:
    {
        auto* p = static_cast<Pen*>(o.get());
        // The width is carried in the x member and y is zero.
        LOGPEN lp{UINT(p->style), POINT{p->width, 0}, p->color};
        if (!out)
            return sizeof(LOGPEN);
        if (bytes < int(sizeof(LOGPEN)))
            return 0;
        std::memcpy(out, &lp, sizeof lp);
        return sizeof(LOGPEN);
    }
    case Kind::Brush:
    {
        auto* b = static_cast<Brush*>(o.get());
        // The hatch field is always 0, since the Brush's shown fields hold only a style and a
        // colour.
        LOGBRUSH lb{UINT(b->style), b->color, 0};
        if (!out)
            return sizeof(LOGBRUSH);
        if (bytes < int(sizeof(LOGBRUSH)))
            return 0;
        std::memcpy(out, &lb, sizeof lb);
        return sizeof(LOGBRUSH);
    }
    case Kind::Font:
    {
        if (!out)
            return sizeof(LOGFONT);
        const int n = std::min<int>(bytes, sizeof(LOGFONT));
        std::memcpy(out, &static_cast<Font*>(o.get())->lf, size_t(std::max(n, 0)));
        return n;
    }
    case Kind::Bitmap:
    {
        auto* b = static_cast<Bitmap*>(o.get());
        // bmBits is externalBits, which in this file only CreateDIBSection sets.
        BITMAP bm{0, b->width, b->height, b->width * 4, 1, WORD(b->bitsPixel), b->externalBits};
        if (b->bitsPixel != 32)
            bm.bmWidthBytes = ((b->width * b->bitsPixel + 15) / 16) * 2;
        if (!out)
            return sizeof(BITMAP);
        if (bytes < int(sizeof(BITMAP)))
            return 0;
        std::memcpy(out, &bm, sizeof bm);
        return sizeof(BITMAP);
    }
    default:
        return 0;
    }
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    auto* p = new Pen;
    p->style = style;
    // A negative width becomes 0, and the mask keeps only the RGB bytes of the colour.
    p->width = std::max(width, 0);
    p->color = color & 0xFFFFFF;
    return static_cast<HPEN>(Register(p));
}

HPEN CreatePenIndirect(const LOGPEN* lp)
{
    return lp ? CreatePen(int(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor) : nullptr;
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto* b = new Brush;
    b->color = color & 0xFFFFFF;
    return static_cast<HBRUSH>(Register(b));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb)
{
    if (!lb)
        return nullptr;
    auto* b = new Brush;
    // Any style other than BS_NULL is stored as solid; the hatch is ignored.
    b->style = lb->lbStyle == BS_NULL ? BS_NULL : BS_SOLID;
    b->color = lb->lbColor & 0xFFFFFF;
    return static_cast<HBRUSH>(Register(b));
}

// The DC is not consulted: the result is always an opaque black 32-bit ARGB bitmap.
HBITMAP CreateCompatibleBitmap(HDC, int width, int height)
{
    Bitmap* b = NewBitmap(width, height);
    if (!b)
        return nullptr;
    return static_cast<HBITMAP>(Register(b));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bpp, const void* bits)
{
    // Only one plane at 1 or 32 bpp is accepted. bitsPixel is recorded after registration, but the
    // pixels live in the 32-bit surface either way, and initial bits go through SetBitmapBits,
    // which needs the handle.
    if (planes != 1 || (bpp != 1 && bpp != 32))
        return nullptr;
    Bitmap* b = NewBitmap(width, height);
    if (!b)
        return nullptr;
    b->bitsPixel = int(bpp);
    const auto h = static_cast<HBITMAP>(Register(b));
    if (bits)
        SetBitmapBits(h, 0xFFFFFFFF, bits);
    return h;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE, DWORD)
{
    // *bits is cleared first, so the caller sees null on every failure path.
    if (bits)
        *bits = nullptr;
    // Only top-down (negative height) 32-bit BI_RGB or BI_BITFIELDS layouts are taken.
    if (!info || info->bmiHeader.biBitCount != 32 || info->bmiHeader.biHeight >= 0 ||
        (info->bmiHeader.biCompression != BI_RGB && info->bmiHeader.biCompression != BI_BITFIELDS))
        return nullptr;
    const int w = info->bmiHeader.biWidth;
    const int h = -info->bmiHeader.biHeight;
    if (w <= 0 || h <= 0 || int64_t(w) * h > (int64_t(1) << 28))
        return nullptr;
    // A workspace surface of some 24 MB would otherwise take a page fault per 4 KiB on its
    // first paint.
    void* mem = gf::CallocBlock(size_t(w) * h, 4);
    if (!mem)
        return nullptr;
    cairo_surface_t* s = cairo_image_surface_create_for_data(static_cast<unsigned char*>(mem),
                                                             CAIRO_FORMAT_ARGB32, w, h, w * 4);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(s);
        free(mem);
        return nullptr;
    }
    auto* b = new Bitmap;
    b->surface = s;
    b->width = w;
    b->height = h;
    // The block is exposed through *bits and freed by the Bitmap destructor.
    b->externalBits = mem;
    if (bits)
        *bits = mem;
    return static_cast<HBITMAP>(Register(b));
}
