// CQuickBitmap: drawing through the device-independent calls, and the device-bitmap
// cache that makes repeated drawing at one size a single copy.

#include "imaging/QuickBitmap.h"

#include "platform/base/Exceptions.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

namespace
{
// Reads the stored header as the BITMAPINFO that the DIB calls take.
const BITMAPINFO* Info(const BITMAPINFOHEADER* h)
{
    return reinterpret_cast<const BITMAPINFO*>(h);
}
} // namespace

void CQuickBitmap::Blit(CDC* pDC, int x, int y)
{
    if (!pDC || !m_pBits || !m_pInfoHeader)
        return;
    BlitHDC(pDC->GetSafeHdc(), x, y);
}

void CQuickBitmap::BlitHDC(HDC hdc, int x, int y)
{
    if (!IsValid() || !m_pInfoHeader)
        return;
    ::SetDIBitsToDevice(hdc, x, y, DWORD(m_nWidth), DWORD(m_nHeight), 0, 0, 0, UINT(m_nHeight), m_pBits,
                        Info(m_pInfoHeader), DIB_RGB_COLORS);
}

void CQuickBitmap::StretchBlit(HDC hdc, LPCRECT rect)
{
    if (!IsValid() || !m_pInfoHeader || !rect)
        return;
    // COLORONCOLOR drops surplus rows and columns instead of blending them; the caller's mode is
    // put back afterwards.
    const int old = ::SetStretchBltMode(hdc, COLORONCOLOR);
    ::StretchDIBits(hdc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, 0, 0,
                    m_nWidth, m_nHeight, m_pBits, Info(m_pInfoHeader), DIB_RGB_COLORS, SRCCOPY);
    ::SetStretchBltMode(hdc, old);
}

int CQuickBitmap::DrawStretched(CDC* pDC, int x, int y, int w, int h, int srcX, int srcY, int srcW, int srcH)
{
    if (pDC && m_pBits && m_pInfoHeader)
        ::StretchDIBits(pDC->GetSafeHdc(), x, y, w, h, srcX, srcY, srcW, srcH, m_pBits, Info(m_pInfoHeader),
                        DIB_RGB_COLORS, SRCCOPY);
    // Returns 1 whether or not anything was drawn.
    return 1;
}

namespace
{
// The common start of the scaled draws: false when nothing is left to do (no device
// or pixels, (x, y, w, h) wholly outside the clip box, or the cached device bitmap of
// this size drawn instead); `inside` tells whether it lies wholly inside the clip box.
bool MustDrawPixels(CQuickBitmap& bmp, CDC* pDC, int x, int y, int w, int h, bool& inside)
{
    if (!pDC || !bmp.IsValid() || !bmp.m_pInfoHeader)
        return false;
    CRect clip;
    pDC->GetClipBox(&clip);
    // A box that only touches the clip edge still counts as visible: with clip.left 0 and w 40, x
    // = -40 is drawn and x = -41 is not.
    if (x > clip.right || y > clip.bottom || x < clip.left - w || y < clip.top - h)
        return false;
    inside = x >= clip.left && y >= clip.top && x + w <= clip.right && y + h <= clip.bottom;
    // A cache of another size is deleted inside this check, so the next draw that lies wholly
    // inside the clip box can replace it.
    if (bmp.HasCacheOfSize(w, h))
    {
        bmp.DrawCached(pDC, x, y);
        return false;
    }
    return true;
}
} // namespace

void CQuickBitmap::Draw(CDC* pDC, int x, int y, int w, int h)
{
    bool inside = false;
    if (!MustDrawPixels(*this, pDC, x, y, w, h, inside))
        return;
    const int old = pDC->SetStretchBltMode(HALFTONE);
    ::StretchDIBits(pDC->GetSafeHdc(), x, y, w, h, 0, 0, m_pInfoHeader->biWidth, m_pInfoHeader->biHeight,
                    m_pBits, Info(m_pInfoHeader), DIB_RGB_COLORS, SRCCOPY);
    pDC->SetStretchBltMode(old);
    // Only a draw wholly inside the clip box is read back, because clipped parts of the device
    // hold other content.
    if (inside)
        CacheFromDC(pDC, x, y, w, h);
}

void CQuickBitmap::DrawTinted(CDC* pDC, int x, int y, int w, int h)
{
    bool inside = false;
    if (!MustDrawPixels(*this, pDC, x, y, w, h, inside))
        return;
    // The tinted copy is drawn instead of tinting the pixels in place: the same
    // picture, and this image's pixels are never touched.
    const size_t bytes = ByteSize();
    BYTE* tinted = static_cast<BYTE*>(std::malloc(bytes));
    if (!tinted)
        AfxThrowMemoryException();
    const int tb = GetBValue(m_crTint), tg = GetGValue(m_crTint), tr = GetRValue(m_crTint);
    BYTE lutB[256], lutG[256], lutR[256];
    // The lookup tables clip each sum at 255: with a blue tint of 10, the value 100 becomes 110
    // and 250 becomes 255.
    for (int v = 0; v < 256; ++v)
    {
        lutB[v] = BYTE(std::min(255, v + tb));
        lutG[v] = BYTE(std::min(255, v + tg));
        lutR[v] = BYTE(std::min(255, v + tr));
    }
    for (size_t i = 0; i < bytes; i += 4)
    {
        tinted[i] = lutB[m_pBits[i]];
        tinted[i + 1] = lutG[m_pBits[i + 1]];
        tinted[i + 2] = lutR[m_pBits[i + 2]];
        tinted[i + 3] = m_pBits[i + 3];
    }
    const int old = pDC->SetStretchBltMode(HALFTONE);
    ::StretchDIBits(pDC->GetSafeHdc(), x, y, w, h, 0, 0, m_pInfoHeader->biWidth, m_pInfoHeader->biHeight,
                    tinted, Info(m_pInfoHeader), DIB_RGB_COLORS, SRCCOPY);
    pDC->SetStretchBltMode(old);
    // The copy is freed before caching, because caching reads back the device and not these
    // pixels.
    std::free(tinted);
    if (inside)
        CacheFromDC(pDC, x, y, w, h);
}

void CQuickBitmap::SetTint(COLORREF crTint)
{
    // An unchanged tint keeps the cached device bitmap.
    if (crTint == m_crTint)
        return;
    m_crTint = crTint;
    // The cached device bitmap may show the old tint, so it is dropped.
    DropCache();
}

BOOL CQuickBitmap::HasCache() const
{
    // With caching off, a bitmap that is still held is reported as absent, so nothing is drawn
    // from it.
    return !m_bNoCache && m_bmpCache.GetSafeHandle() != nullptr;
}

BOOL CQuickBitmap::HasCacheOfSize(int w, int h)
{
    if (!HasCache())
        return FALSE;
    BITMAP bm{};
    if (m_bmpCache.GetBitmap(&bm) && bm.bmWidth == w && bm.bmHeight == h)
        return TRUE;
    m_bmpCache.DeleteObject();
    return FALSE;
}

int CQuickBitmap::DrawCached(CDC* pDC, int x, int y)
{
    if (!pDC || !HasCache())
        return 0;
    BITMAP bm{};
    // The blit's size comes from the cached bitmap, not from the image.
    m_bmpCache.GetBitmap(&bm);
    CDC mem;
    mem.CreateCompatibleDC(pDC);
    CBitmap* old = mem.SelectObject(&m_bmpCache);
    pDC->BitBlt(x, y, bm.bmWidth, bm.bmHeight, &mem, 0, 0, SRCCOPY);
    // The cached bitmap is selected out before the memory DC is destroyed, so it can be selected
    // again on the next draw.
    mem.SelectObject(old);
    return 1;
}

void CQuickBitmap::CacheFromDC(CDC* pDC, int x, int y, int w, int h)
{
    if (m_bNoCache || !pDC)
        return;
    // The old cache is deleted before the clip check, so a rejected request leaves nothing cached.
    m_bmpCache.DeleteObject();
    CRect clip;
    pDC->GetClipBox(&clip);
    if (x < clip.left || y < clip.top || x + w > clip.right || y + h > clip.bottom)
        return;
    // When a compatible bitmap can't be made, the image simply stays uncached.
    if (!m_bmpCache.CreateCompatibleBitmap(pDC, w, h))
        return;
    CDC mem;
    mem.CreateCompatibleDC(pDC);
    CBitmap* old = mem.SelectObject(&m_bmpCache);
    // Copies what the device shows, tint and halftoning included, so a later DrawCached repeats it
    // with one BitBlt.
    mem.BitBlt(0, 0, w, h, pDC, x, y, SRCCOPY);
    mem.SelectObject(old);
}
