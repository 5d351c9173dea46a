// CISImageEx: resizing, rotation, flips, cropping, fills, text, and exchange with
// device contexts and device bitmaps.

#include "imaging/ISImageEx.h"

#include "imaging/2PassScale.h"
#include "platform/gdi/Gdi.h"
#include "platform/imagelib/GdiBridge.h"
#include "platform/imagelib/ImageLibOps.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace
{
// Rotation selector of the library's quarter turns: 0 for 90, 1 for 180, 2 for 270.
int Selector(int degrees)
{
    // Any other angle gives -1, which Rotate and RotateInto reject with 5.
    return degrees == 90 ? 0 : (degrees == 180 ? 1 : (degrees == 270 ? 2 : -1));
}

BYTE EntryGrey(const RGBQUAD& p)
{
    // Integer luma with weights summing to 1000. White gives 255000 / 1000 = 255, and pure red
    // gives 299 * 255 / 1000 = 76.
    return BYTE((299u * p.rgbRed + 587u * p.rgbGreen + 114u * p.rgbBlue) / 1000u);
}

// Nearest palette index of a colour, 0 for an empty palette.
BYTE ClosestIndex(const CISImageEx& img, COLORREF c)
{
    // The colour count is clamped to 0..256 before it is used as the palette length. A failed
    // matcher or a negative index falls back to 0.
    const UINT n = UINT(std::clamp(img.m_nColors, 0, 256));
    if (n == 0)
        return 0;
    HISCOLORMATCHER m = _is5_CreateColorMatcher(img.m_Palette, n);
    if (!m)
        return 0;
    int i = _is5_FindClosestColor(m, GetRValue(c), GetGValue(c), GetBValue(c));
    _is5_DestroyColorMatcher(m);
    return BYTE(std::max(i, 0));
}

// int(size x fraction) kept inside 0..size (NaN gives 0).
int FractionOf(int size, double f)
{
    // For example, size 400 with 0.25 gives 100, 1.3 gives 400, and a negative fraction gives 0.
    const double v = size * f;
    if (!(v > 0))
        return 0;
    return v >= size ? size : int(v);
}
} // namespace

// Fills this object with src scaled to width x height. The depth decides the library routine and
// which mode values are allowed. On failure this object is cleared and the code is the library's
// last error, or 5. When src is this object, the work goes through a temporary, because Create
// would otherwise release the pixels being read.
int CISImageEx::ResizeFrom(const CISImageEx* src, int width, int height, int mode, BYTE toGray)
{
    if (!src || src->IsEmpty())
        return 5;
    if (src == this)
        return ReplaceByResultOf([&](CISImageEx* tmp)
                                 { return tmp->ResizeFrom(src, width, height, mode, toGray); });
    // An equal size is a plain copy: toGray is ignored here, even for a 1-bit source.
    if (width == src->m_nWidth && height == src->m_nHeight)
        return CopyFrom(src);
    const bool grey1 = src->m_nBpp == 1 && toGray;
    int r = Create(width, height, grey1 ? 8 : src->m_nBpp);
    if (r)
    {
        Clear();
        return r;
    }
    const bool enlarging = src->m_nWidth < width || src->m_nHeight < height;
    const BYTE* s = src->GetBits();
    const int sw = src->m_nWidth, sh = src->m_nHeight, srow = src->GetRowBytes();
    BYTE* d = GetBits();
    const int drow = GetRowBytes();
    BOOL ok = TRUE;
    _is5_SetLastError(IS_ERR_OK);
    if (grey1)
    {
        // Modes 0..14 and 16 pass through, 15 becomes 14, and any other value becomes 16.
        int m = (mode >= 0 && mode <= 14) || mode == 16 ? mode : (mode == 15 ? 14 : 16);
        ok = _is5_ResizeImage1To8Gray(s, sw, sh, srow, d, width, height, drow, m, 0);
        if (ok)
        {
            // The library maps bit 0 to black and bit 1 to white; follow the actual
            // palette so that an image whose entry 0 is white stays white.
            const int g0 = src->m_nColors > 0 ? EntryGrey(src->m_Palette[0]) : 0;
            const int g1 = src->m_nColors > 1 ? EntryGrey(src->m_Palette[1]) : 255;
            // Example: with entry 0 white (g0 255) and entry 1 black (g1 0), a library 0 gives 255
            // + (0 - 127) / 255 = 255, and a library 255 gives 255 - 65152 / 255 = 0. The plus or
            // minus 127 rounds to the nearest grey.
            if (g0 != 0 || g1 != 255)
                for (size_t i = 0, n = size_t(width) * height; i < n; ++i)
                    d[i] = BYTE(g0 + ((g1 - g0) * d[i] + (g1 >= g0 ? 127 : -127)) / 255);
        }
    }
    else if (src->m_nBpp == 1)
    {
        // 1-bit accepts only modes 14 and 16; 15 becomes 14, and any other value becomes 16. When
        // enlarging, 14 is replaced by 16.
        int m = mode == 14 || mode == 16 ? mode : (mode == 15 ? 14 : 16);
        if (enlarging && m == 14)
            m = 16;
        // The bias stays 192 when enlarging. When shrinking, it drops to 64 if the histogram's
        // first count exceeds its second.
        UINT bias = 192;
        if (!enlarging)
        {
            UINT counts[2] = {0, 0};
            _is5_GetOneBitHistogram(s, sw, sh, srow, counts, 0);
            if (counts[0] > counts[1])
                bias = 64;
        }
        ok = _is5_ResizeImage1(s, sw, sh, srow, d, width, height, drow, bias, m, 0);
    }
    else if (src->m_nBpp == 8)
    {
        // 8-bit accepts modes 14, 16 and 18 with the same remapping. The palette length is clamped
        // to 1..256, so an image with no colours still passes one entry.
        int m = mode == 14 || mode == 16 || mode == 18 ? mode : (mode == 15 ? 14 : 16);
        if (enlarging && m == 14)
            m = 16;
        ok = _is5_ResizeImage8(s, sw, sh, srow, d, width, height, drow, src->m_Palette,
                               UINT(std::clamp(src->m_nColors, 1, 256)), m, 0);
    }
    else if (src->m_nBpp == 24 || src->m_nBpp == 32)
    {
        const bool rgb = src->m_nBpp == 24;
        int m = mode;
        // Only 24-bit images swap modes 14 and 15 for 17 when enlarging; 32-bit images keep the
        // mode as given.
        if (rgb && enlarging && (m == 14 || m == 15))
            m = 17;
        // Mode 20 uses the two-pass bilinear scaler instead of the library. The last error is
        // cleared afterwards and ok stays TRUE, so this path reports success once the block
        // exists.
        if (m == 20)
        {
            if (rgb)
                C2PassScale<CBilinearFilter, CDataRGB_UBYTE>().Scale(s, sw, sh, d, width, height);
            else
                C2PassScale<CBilinearFilter, CDataRGBA_UBYTE>().Scale(s, sw, sh, d, width, height);
            _is5_SetLastError(IS_ERR_OK);
        }
        else
            ok = _is5_ResizeImage(s, sw, sh, srow, d, width, height, drow, rgb ? 3 : 4, UINT(m), 0);
    }
    else
    {
        // No resize exists for this depth: report it rather than hand back unset pixels.
        Clear();
        return 5;
    }
    if (!ok)
    {
        const int err = int(_is5_GetLastError());
        Clear();
        return err ? err : 5;
    }
    // A 1-bit source turned grey gets a 256-entry ramp, entry i being (i, i, i), with the reserved
    // byte also set to i.
    if (grey1)
    {
        for (int i = 0; i < 256; ++i)
            m_Palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), BYTE(i)};
        m_nColors = 256;
    }
    else
    {
        CopyPalette(src);
    }
    // File type and resolution follow the source; path and page are not set.
    m_nFileType = src->m_nFileType;
    m_dResX = src->m_dResX;
    m_dResY = src->m_dResY;
    m_nResUnit = src->m_nResUnit;
    return 0;
}

int CISImageEx::Resize(const SIZE* size, int mode, BYTE toGray)
{
    if (IsEmpty())
        return 5;
    if (!size)
        return 2;
    // On failure this image keeps its old pixels, because ReplaceByResultOf takes the result over
    // only on 0.
    return ReplaceByResultOf([&](CISImageEx* tmp)
                             { return tmp->ResizeFrom(this, size->cx, size->cy, mode, toGray); });
}

// Scales a 24-bit src into a new 24-bit image of the given size. A null, empty or same-object
// source clears this image. Create24 runs before the depth check, so a source of another depth
// also leaves this image cleared.
int CISImageEx::CreateResized(const SIZE* size, const CISImageEx* src, int mode)
{
    if (!src || src == this || src->IsEmpty())
    {
        Clear();
        return 5;
    }
    int r = Create24(size);
    if (r)
        return r;
    // The scaler reads the source as R, G, B rows; any other depth would be misread.
    if (src->m_nBpp != 24)
    {
        Clear();
        return 5;
    }
    // The destination row length is cx * 3, which relies on the image layout having no gaps
    // between rows.
    if (!_is5_ResizeImage(src->GetBits(), src->m_nWidth, src->m_nHeight, src->GetRowBytes(), GetBits(),
                          size->cx, size->cy, size->cx * 3, 3, UINT(mode), 0))
    {
        const int err = int(_is5_GetLastError());
        Clear();
        return err ? err : 5;
    }
    return 0;
}

int CISImageEx::Rotate(int degrees)
{
    if (IsEmpty())
        return 5;
    if (degrees == 0)
        return 0;
    const int sel = Selector(degrees);
    if (sel < 0)
        return 5;
    // A 48-bit image is returned untouched with 0.
    if (m_nBpp == 48)
        return 0;
    // 1-bit rows cannot be turned in place here. The image is rotated into a temporary, and
    // palette, colour count, type and resolution are copied over, because RotateInto sets only
    // pixels and size.
    if (m_nBpp == 1)
    {
        CISImageEx tmp;
        int r = RotateInto(degrees, &tmp);
        if (r)
            return r;
        std::memcpy(tmp.m_Palette, m_Palette, sizeof m_Palette);
        tmp.m_nColors = m_nColors;
        tmp.m_nFileType = m_nFileType;
        tmp.m_dResX = m_dResX;
        tmp.m_dResY = m_dResY;
        tmp.m_nResUnit = m_nResUnit;
        return TakeFrom(&tmp);
    }
    if (!_is5_QuickRotateImageInPlace(GetBits(), m_nWidth, m_nHeight, sel, m_nBpp / 8, 0))
        return int(_is5_GetLastError());
    // 90 and 270 degrees swap width and height; 180 keeps them.
    if (sel != 1)
        std::swap(m_nWidth, m_nHeight);
    return 0;
}

// Writes the rotated pixels into dst, whose size is swapped unless the angle is 180. Only dst's
// pixels and size are set. The result is the library's last error.
int CISImageEx::RotateInto(int degrees, CISImageEx* dst) const
{
    const int sel = Selector(degrees);
    if (IsEmpty() || !dst || sel < 0)
        return 5;
    if (dst == this)
        return const_cast<CISImageEx*>(this)->Rotate(degrees);
    const int w = sel == 1 ? m_nWidth : m_nHeight, h = sel == 1 ? m_nHeight : m_nWidth;
    int r = dst->Create(w, h, m_nBpp);
    if (r)
        return r;
    // 1-bit rows hold 8 pixels per byte, rounded up: a width of 10 gives 2 bytes.
    const int dstRow = int(m_nBpp == 1 ? (w + 7) / 8 : w * (m_nBpp / 8));
    const int srcRow = int(m_nBpp == 1 ? (m_nWidth + 7) / 8 : m_nWidth * (m_nBpp / 8));
    if (m_nBpp == 1)
        _is5_QuickRotate1Bit(GetBits(), m_nWidth, m_nHeight, srcRow, dst->GetBits(), dstRow, sel);
    else
        _is5_QuickRotateImage(GetBits(), m_nWidth, m_nHeight, srcRow, dst->GetBits(), dstRow, sel, m_nBpp / 8,
                              0);
    return int(_is5_GetLastError());
}

int CISImageEx::Flip(int mode)
{
    if (IsEmpty())
        return 5;
    if (mode == 0)
        return 0;
    // Mode 1 mirrors horizontally and mode 2 vertically; any other nonzero mode returns 5.
    if (mode != 1 && mode != 2)
        return 5;
    _is5_SetLastError(IS_ERR_OK);
    if (mode == 1)
    {
        if (m_nBpp == 1)
            _is5_FlipHorizontal1Bit(GetBits(), m_nWidth, m_nHeight, GetRowBytes());
        else
            _is5_HorizontalFlipImage(GetBits(), m_nWidth, m_nHeight, m_nBpp / 8, m_nWidth * (m_nBpp / 8), 0);
    }
    else
        _is5_VerticalFlipImage(GetBits(), GetRowBytes(), m_nHeight);
    return int(_is5_GetLastError());
}

// Keeps the top-left width x height of a 24-bit image, or a vertically centred band when asked. An
// empty image returns 0, not 5. A size larger than the image is clamped to it.
int CISImageEx::CropTo(int width, int height, BOOL centreVertically)
{
    if (IsEmpty())
        return 0;
    width = std::min(width, m_nWidth);
    height = std::min(height, m_nHeight);
    if (width < 1 || height < 1)
        return 2;
    if (m_nBpp != 24)
        return 5;
    // Example: height 100 and band 30 give top = 50 - 15 = 35, so rows 35..64 are kept.
    const int top = centreVertically && height < m_nHeight ? m_nHeight / 2 - height / 2 : 0;
    CISImageEx tmp;
    int r = tmp.Create(width, height, 24);
    if (r)
        return r;
    const int srcRow = GetRowBytes();
    for (int y = 0; y < height; ++y)
    {
        const int sy = std::min(top + y, m_nHeight - 1);
        std::memcpy(tmp.GetBits() + size_t(y) * width * 3, GetBits() + size_t(sy) * srcRow,
                    size_t(width) * 3);
    }
    TakeFrom(&tmp);
    // The cropped image no longer matches the file it came from, so path and page are cleared.
    m_strPath = CString();
    m_nPage = 0;
    return 0;
}

int CISImageEx::CropFraction(double left, double top, double right, double bottom)
{
    if (IsEmpty())
        return 5;
    // Example: width 400, left 0.25 and right 0.75 give columns 100..299, a width of 200.
    const int x0 = FractionOf(m_nWidth, left), x1 = FractionOf(m_nWidth, right);
    const int y0 = FractionOf(m_nHeight, top), y1 = FractionOf(m_nHeight, bottom);
    const int cw = x1 - x0, ch = y1 - y0;
    if (cw <= 0 || ch <= 0)
        return 5;
    CISImageEx tmp;
    int r = tmp.Create(cw, ch, m_nBpp);
    if (r)
        return r;
    const int srcRow = int(m_nBpp == 1 ? (m_nWidth + 7) / 8 : m_nWidth * (m_nBpp / 8));
    const int dstRow = int(m_nBpp == 1 ? (cw + 7) / 8 : cw * (m_nBpp / 8));
    for (int k = 0; k < ch; ++k)
    {
        const BYTE* s = GetBits() + size_t(y0 + k) * srcRow;
        BYTE* d = tmp.GetBits() + size_t(k) * dstRow;
        if (m_nBpp == 1)
        {
            // The row is zeroed first because source bits are ORed in one by one.
            std::memset(d, 0, dstRow);
            // Bits are copied singly because x0 need not fall on a byte boundary. With x0 3,
            // source mask 0x10 in byte 0 lands on destination mask 0x80.
            for (int l = 0; l < cw; ++l)
                if (s[(x0 + l) >> 3] & (0x80 >> ((x0 + l) & 7)))
                    d[l >> 3] |= BYTE(0x80 >> (l & 7));
        }
        else
            std::memcpy(d, s + size_t(x0) * (m_nBpp / 8), size_t(cw) * (m_nBpp / 8));
    }
    if (m_nBpp <= 8) // a palette image keeps its colours
    {
        std::memcpy(tmp.m_Palette, m_Palette, sizeof m_Palette);
        tmp.m_nColors = m_nColors;
    }
    TakeFrom(&tmp);
    m_strPath = CString();
    m_nPage = 0;
    return 0;
}

// Palette images are filled with the nearest palette index of the colour. 24- and 32-bit images
// take the colour value as given. Any other depth returns 5.
int CISImageEx::FillColor(COLORREF color)
{
    if (IsEmpty())
        return 5;
    const RECT all{0, 0, m_nWidth, m_nHeight};
    const int row = GetRowBytes();
    switch (m_nBpp)
    {
    case 1:
        _is5_FillSolidRect1Bit(GetBits(), m_nWidth, m_nHeight, row, &all, ClosestIndex(*this, color));
        break;
    case 8:
        _is5_FillSolidRect(GetBits(), m_nWidth, m_nHeight, 1, row, &all, ClosestIndex(*this, color));
        break;
    case 24:
    case 32:
        _is5_FillSolidRect(GetBits(), m_nWidth, m_nHeight, m_nBpp / 8, row, &all, color);
        break;
    default:
        return 5;
    }
    return 0;
}

int CISImageEx::DrawText(LPCWSTR text, LPCSTR face, int fontHeight, int x, int y, COLORREF color)
{
    if (IsEmpty())
        return 5;
    // A missing text or face, or a zero height, draws nothing and still returns 0. Depths other
    // than 24, 8 and 1 do the same.
    if (!text || !face || fontHeight == 0)
        return 0;
    // The text box runs from (x, y) to the last pixel of the image.
    const RECT rect{x, y, m_nWidth - 1, m_nHeight - 1};
    const int row = GetRowBytes();
    switch (m_nBpp)
    {
    case 24:
        _is5_DrawTextOnRGB(GetBits(), m_nWidth, m_nHeight, row, text, face, fontHeight, &rect, 0, 68, color);
        break;
    case 8:
        _is5_DrawTextOn8Bit(GetBits(), m_nWidth, m_nHeight, row, text, face, fontHeight, &rect, 0, 4,
                            ClosestIndex(*this, color), m_Palette, UINT(std::clamp(m_nColors, 0, 256)));
        break;
    case 1:
        _is5_DrawTextOn1Bit(GetBits(), m_nWidth, m_nHeight, row, text, face, fontHeight, &rect, 0, 4,
                            ClosestIndex(*this, color));
        break;
    default:
        break;
    }
    return 0;
}

// ---------------------------------------------------------------------------------
// Exchange with device contexts and device bitmaps
// ---------------------------------------------------------------------------------

int CISImageEx::Draw(CDC* dc, const POINT* topLeft, int flags)
{
    if (IsEmpty())
        return 5;
    if (!dc || !topLeft)
        return 5;
    // The error is cleared first, so a depth other than 24, 8 or 1 draws nothing and returns 0.
    _is5_SetLastError(IS_ERR_OK);
    const int row = GetRowBytes();
    if (m_nBpp == 24)
        _is5_DrawRGB(dc->GetSafeHdc(), GetBits(), m_nWidth, m_nHeight, m_nWidth * 3, topLeft->x, topLeft->y,
                     flags);
    else if (m_nBpp == 8)
        _is5_Draw8Bit(dc->GetSafeHdc(), GetBits(), m_nWidth, m_nHeight, row, m_Palette, topLeft->x,
                      topLeft->y, flags);
    else if (m_nBpp == 1)
        _is5_Draw1Bit(dc->GetSafeHdc(), GetBits(), m_nWidth, m_nHeight, row, m_Palette, topLeft->x,
                      topLeft->y, flags);
    return int(_is5_GetLastError());
}

int CISImageEx::StretchDraw(CDC* dc, const RECT* rect)
{
    if (IsEmpty())
        return 5;
    if (!dc || !rect)
        return 5;
    HDC hdc = dc->GetSafeHdc();
    // COLORONCOLOR is set on the caller's DC and stays set after the call.
    SetStretchBltMode(hdc, COLORONCOLOR);
    _is5_SetLastError(IS_ERR_OK);
    const int row = GetRowBytes();
    const int w = rect->right - rect->left, h = rect->bottom - rect->top;
    if (m_nBpp == 24)
        _is5_StretchDrawRGB(hdc, GetBits(), m_nWidth, m_nHeight, m_nWidth * 3, rect->left, rect->top, w, h);
    else if (m_nBpp == 8)
        _is5_StretchDraw8Bit(hdc, GetBits(), m_nWidth, m_nHeight, row, m_Palette, rect->left, rect->top, w,
                             h);
    else if (m_nBpp == 1)
        _is5_StretchDraw1Bit(hdc, GetBits(), m_nWidth, m_nHeight, row, m_Palette, rect->left, rect->top, w,
                             h);
    return int(_is5_GetLastError());
}

namespace
{
// 24-bit pixels become a bitmap directly. 8- and 1-bit pixels first go through a DIB block that is
// freed here. Other depths give null.
HBITMAP MakeBitmap(const CISImageEx& img, int flags, HDC dc)
{
    const int row = img.GetRowBytes();
    if (img.m_nBpp == 24)
        return _is5_RGBToHBITMAP(img.GetBits(), img.m_nWidth, img.m_nHeight, img.m_nWidth * 3, flags, dc);
    HGLOBAL dib = nullptr;
    if (img.m_nBpp == 8)
        dib = _is5_8BitToDIB(img.GetBits(), img.m_nWidth, img.m_nHeight, row,
                             UINT(std::clamp(img.m_nColors, 0, 256)), 8, img.m_Palette, 0, 0);
    else if (img.m_nBpp == 1)
        dib = _is5_1BitToDIB(img.GetBits(), img.m_nWidth, img.m_nHeight, row, img.m_Palette, 0, 0);
    if (!dib)
        return nullptr;
    HBITMAP bmp = _is5_DIBToHBITMAP(dib, flags, dc);
    GlobalFree(dib);
    return bmp;
}
} // namespace

int CISImageEx::ToBitmap(CBitmap* bitmap, int flags)
{
    if (IsEmpty())
        return 5;
    if (!bitmap)
        return 5;
    _is5_SetHBITMAPCreateMethod(0);
    HDC screen = GetDC(nullptr);
    // A 1-bit image is made on a memory DC compatible with the screen; other depths use the screen
    // DC itself.
    HDC dc = m_nBpp == 1 ? CreateCompatibleDC(screen) : screen;
    HBITMAP bmp = MakeBitmap(*this, flags, dc);
    // On failure, creation method 1 is tried once, and method 0 is restored for later calls.
    if (!bmp)
    {
        _is5_SetHBITMAPCreateMethod(1);
        bmp = MakeBitmap(*this, flags, dc);
        _is5_SetHBITMAPCreateMethod(0);
    }
    const UINT err = _is5_GetLastError();
    if (dc != screen)
        DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    // The CBitmap's previous handle is deleted only when a new one was made. The returned code is
    // the last error, even when a bitmap came out.
    if (bmp)
    {
        bitmap->DeleteObject();
        bitmap->Attach(bmp);
    }
    return int(err);
}

int CISImageEx::FromHBITMAP(HBITMAP bitmap)
{
    // Cleared first, so every failure leaves the image empty.
    Clear();
    if (!bitmap)
        return 5;
    UINT w = 0, h = 0;
    // Unreadable dimensions are a failure too: the image stays empty and says why.
    if (!_is5_GetHBITMAPDimensions(bitmap, &w, &h) || w == 0 || h == 0 || w > INT_MAX || h > INT_MAX)
    {
        const int err = int(_is5_GetLastError());
        return err ? err : 5;
    }
    // A block that cannot be had is reported, not passed off as success.
    int r = Create(int(w), int(h), 24);
    if (r)
        return r;
    HDC screen = GetDC(nullptr);
    _is5_HBITMAPToRGB(bitmap, screen, 0, GetBits());
    ReleaseDC(nullptr, screen);
    const int err = int(_is5_GetLastError());
    if (err)
        Clear();
    return err;
}

int CISImageEx::FromDC(HDC dc, const RECT* rect)
{
    if (!rect)
        return 2;
    const int w = rect->right - rect->left, h = rect->bottom - rect->top;
    // The same rectangle is grabbed again and again: keep the block when it fits.
    if (IsEmpty() || m_nBpp != 24 || m_nWidth != w || m_nHeight != h)
    {
        // The rectangle's size goes straight to Create, whose code is returned when it fails.
        int r = Create(w, h, 24);
        if (r)
            return r;
    }
    _is5_DCToRGB(dc, rect->left, rect->top, UINT(w), UINT(h), GetBits());
    return int(_is5_GetLastError());
}
