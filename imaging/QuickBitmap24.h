#pragma once
// CQuickBitmap24: a bare buffer of width * height 3-byte pixels, rows packed. The class
// does not interpret the bytes; users keep top-down R, G, B rows in it, the form that
// CQuickBitmap::ToRGB24 writes and SetFromRGB24 reads.

#include "platform/base/Types.h"

class CQuickBitmap24
{
public:
    CQuickBitmap24();
    virtual ~CQuickBitmap24();
    CQuickBitmap24(const CQuickBitmap24&) = delete;
    CQuickBitmap24& operator=(const CQuickBitmap24&) = delete;

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    BYTE* GetData() const { return m_pData; }
    BOOL IsValid() const { return m_pData != nullptr && m_nWidth > 0 && m_nHeight > 0; }

    // Zero-filled buffer; reused at the current size. A side of 0 or less leaves no data.
    // Raises CMemoryException when the block cannot be had or does not fit in 31 bits.
    void Create(int w, int h);

    BYTE* m_pData;
    int m_nWidth;
    int m_nHeight;
};
