/*
 * Keeps an 8-bit plane in one malloc'ed block and moves values between it and 32-bit B, G, R, A
 * buffers or top-down RGB rows. Methods that fill the plane call Create first. The Put and To
 * methods write into the caller's buffer only when its size equals the plane's. Resize scales into
 * a temporary plane and then takes over that plane's block.
 */
#include "imaging/QuickBitmap8.h"

#include "imaging/2PassScale.h"
#include "imaging/PlainBuffer.h"
#include "platform/base/Exceptions.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

CQuickBitmap8::CQuickBitmap8() : m_pData(nullptr), m_nWidth(0), m_nHeight(0) {}

CQuickBitmap8::~CQuickBitmap8()
{
    std::free(m_pData);
}

void CQuickBitmap8::Create(int w, int h)
{
    CreateZeroedBuffer(*this, w, h, 1);
}

void CQuickBitmap8::Free()
{
    std::free(m_pData);
    m_pData = nullptr;
    m_nWidth = 0;
    m_nHeight = 0;
}

void CQuickBitmap8::Clear()
{
    if (IsValid())
        std::memset(m_pData, 0, (size_t)m_nWidth * m_nHeight);
}

void CQuickBitmap8::FillWhite()
{
    if (IsValid())
        std::memset(m_pData, 255, (size_t)m_nWidth * m_nHeight);
}

void CQuickBitmap8::Invert()
{
    if (!IsValid())
        return;
    const size_t n = (size_t)m_nWidth * m_nHeight;
    for (size_t k = 0; k < n; k++)
        m_pData[k] = (BYTE)(255 - m_pData[k]);
}

void CQuickBitmap8::CopyFrom(const CQuickBitmap8* pSrc)
{
    // A plane is never copied onto itself, because memcpy would then get the same block as both
    // source and destination.
    if (!pSrc || !pSrc->IsValid() || pSrc == this)
        return;
    Create(pSrc->m_nWidth, pSrc->m_nHeight);
    std::memcpy(m_pData, pSrc->m_pData, (size_t)m_nWidth * m_nHeight);
}

void CQuickBitmap8::Resize(int w, int h)
{
    if (!IsValid() || (w == m_nWidth && h == m_nHeight) || w <= 0 || h <= 0)
        return;
    // The pixel count must fit in an int before any block is made, so a 50000 x 50000 request
    // raises CMemoryException here.
    if ((int64_t)w * h > INT_MAX)
        AfxThrowMemoryException();
    CQuickBitmap8 temp;
    temp.Create(w, h);
    C2PassScale<CBilinearFilter, CDataBYTE> scaler;
    scaler.Scale(m_pData, m_nWidth, m_nHeight, temp.m_pData, w, h);
    // Take the temporary's block: the same bytes as creating (w, h) and copying.
    Free();
    m_pData = temp.m_pData;
    m_nWidth = w;
    m_nHeight = h;
    // Nulling the temporary's pointer keeps its destructor from freeing the block that this plane
    // now owns.
    temp.m_pData = nullptr;
    temp.m_nWidth = temp.m_nHeight = 0;
}

void CQuickBitmap8::SetGrayFromBGRA(const BYTE* pBGRA, int w, int h)
{
    Create(w, h);
    if (!IsValid() || !pBGRA)
        return;
    // Takes the integer mean of B, G and R, ignores alpha and keeps rows in order: (10 + 20 + 31)
    // / 3 gives 20.
    const size_t n = (size_t)w * h;
    for (size_t k = 0; k < n; k++, pBGRA += 4)
        m_pData[k] = (BYTE)((pBGRA[0] + pBGRA[1] + pBGRA[2]) / 3);
}

void CQuickBitmap8::SetGrayFromRGB24(const BYTE* pRGB, int w, int h)
{
    Create(w, h);
    if (!IsValid() || !pRGB)
        return;
    for (int y = 0; y < h; y++)
    {
        const BYTE* s = pRGB + (size_t)y * w * 3;
        // Source row y lands in plane row h-1-y, which turns top-down input bottom-up; with h = 4,
        // row 0 goes to row 3.
        BYTE* d = m_pData + (size_t)(h - 1 - y) * w;
        for (int x = 0; x < w; x++, s += 3)
            d[x] = (BYTE)((s[0] + s[1] + s[2]) / 3);
    }
}

void CQuickBitmap8::SetFromAlpha(const BYTE* pBGRA, int w, int h)
{
    // Create is skipped when the block already has this size, because the loop below overwrites
    // every byte anyway.
    if (!m_pData || w != m_nWidth || h != m_nHeight)
        Create(w, h);
    if (!IsValid() || !pBGRA)
        return;
    const size_t n = (size_t)w * h;
    for (size_t k = 0; k < n; k++)
        m_pData[k] = pBGRA[k * 4 + 3];
}

void CQuickBitmap8::PutIntoAlpha(BYTE* pBGRA, int w, int h) const
{
    if (!IsValid() || !pBGRA || w != m_nWidth || h != m_nHeight)
        return;
    const size_t n = (size_t)w * h;
    for (size_t k = 0; k < n; k++)
        pBGRA[k * 4 + 3] = m_pData[k];
}

void CQuickBitmap8::PutIntoAlphaFlipped(BYTE* pBGRA, int w, int h) const
{
    if (!IsValid() || !pBGRA || w != m_nWidth || h != m_nHeight)
        return;
    for (int y = 0; y < h; y++)
    {
        const BYTE* s = m_pData + (size_t)y * w;
        // This is the reverse of the flip in SetGrayFromRGB24: plane row y writes the alpha bytes
        // of buffer row h-1-y.
        BYTE* d = pBGRA + (size_t)(h - 1 - y) * w * 4;
        for (int x = 0; x < w; x++)
            d[x * 4 + 3] = s[x];
    }
}

void CQuickBitmap8::ToGrayBGRA(BYTE* pBGRA, int w, int h) const
{
    if (!IsValid() || !pBGRA || w != m_nWidth || h != m_nHeight)
        return;
    const size_t n = (size_t)w * h;
    for (size_t k = 0; k < n; k++, pBGRA += 4)
        pBGRA[0] = pBGRA[1] = pBGRA[2] = m_pData[k];
}

float CQuickBitmap8::GetShapedValue(int mode, int x, int y) const
{
    if (!IsValid())
        return 0.0f;
    // A coordinate outside the plane clamps to the nearest edge: on a plane 10 wide, x = -5 reads
    // column 0 and x = 12 reads column 9.
    x = x < 0 ? 0 : (x >= m_nWidth ? m_nWidth - 1 : x);
    y = y < 0 ? 0 : (y >= m_nHeight ? m_nHeight - 1 : y);
    const float v = (float)(m_pData[(size_t)y * m_nWidth + x] * (1.0 / 255.0));
    switch (mode)
    {
    case 1:
    {
        // Because v lies in 0..1, the fraction equals v except at 1.0, where it is 0. The triangle
        // peaks at 0.5: v = 0.25 gives 0.5, v = 0.5 gives 1, and v = 1 gives 0.
        float f = v - (float)(int)v;
        if (f < 0.0f)
            f += 1.0f;
        return f < 0.5f ? 2.0f * f : 2.0f * (1.0f - f);
    }
    case 2:
        return 1.0f - std::sqrt(1.0f - v * v);
    case 3:
        if (v >= 0.5f)
            return v;
        // Below 0.5 the divisor is 1 - (2/3)(1 - 2v), which lifts dark values: v = 0.25 gives 0.25
        // / 0.667 = 0.375. At v = 0.5 the divisor is 1, so this half meets the linear half.
        return v / ((1.0f - 2.0f * v) * (1.0f / 0.75f - 2.0f) + 1.0f);
    default:
        return v;
    }
}
