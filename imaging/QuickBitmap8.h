#pragma once
// CQuickBitmap8: an 8-bit single-channel plane (masks, alpha planes, grey working planes).
// One malloc'ed block of width * height bytes, row y at offset y * width. A plane that
// belongs with a CQuickBitmap uses its bottom-up row order, so plane row y pairs with
// image row y; 32-bit buffers are B, G, R, A with rows 4 * width bytes apart.
//
// Create raises CMemoryException (thrown by value) when the block cannot be had or its
// size does not fit in 31 bits, leaving the plane without data. Everything else does
// nothing when the plane or the arguments do not fit.

#include "platform/base/Types.h"

class CQuickBitmap8
{
public:
    CQuickBitmap8();
    virtual ~CQuickBitmap8();
    CQuickBitmap8(const CQuickBitmap8&) = delete;
    CQuickBitmap8& operator=(const CQuickBitmap8&) = delete;

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    BYTE* GetData() const { return m_pData; }
    BOOL IsValid() const { return m_pData != nullptr && m_nWidth > 0 && m_nHeight > 0; }

    // Zero-filled plane; the block is reused at the current size. A side of 0 or less
    // releases the block and leaves the plane not valid.
    void Create(int w, int h);
    void Free();
    void Clear();
    void FillWhite();
    void Invert();
    void CopyFrom(const CQuickBitmap8* pSrc);
    // Bilinear resampling to w x h.
    void Resize(int w, int h);

    void SetGrayFromBGRA(const BYTE* pBGRA, int w, int h); // (B + G + R) / 3, same row order
    void SetGrayFromRGB24(const BYTE* pRGB, int w, int h); // top-down source, flipped
    void SetFromAlpha(const BYTE* pBGRA, int w, int h);    // reuses the block at the same size
    void PutIntoAlpha(BYTE* pBGRA, int w, int h) const;
    void PutIntoAlphaFlipped(BYTE* pBGRA, int w, int h) const; // plane row y -> buffer row h-1-y
    void ToGrayBGRA(BYTE* pBGRA, int w, int h) const;          // alpha untouched

    // Value at (x, y), clamped to the plane, shaped by mode: 1 triangle, 2 circular,
    // 3 lifted dark half, otherwise linear; in 0..1. 0 for a plane that is not valid.
    float GetShapedValue(int mode, int x, int y) const;

    BYTE* m_pData;
    int m_nWidth;
    int m_nHeight;
};
