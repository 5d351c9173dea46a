/*
 * Manages the lifetime of the 3-byte buffer: the destructor releases the block with free, and
 * Create passes sizing to CreateZeroedBuffer.
 */
#include "imaging/QuickBitmap24.h"

#include "imaging/PlainBuffer.h"

#include <cstdlib>

CQuickBitmap24::CQuickBitmap24() : m_pData(nullptr), m_nWidth(0), m_nHeight(0) {}

CQuickBitmap24::~CQuickBitmap24()
{
    std::free(m_pData);
}

void CQuickBitmap24::Create(int w, int h)
{
    CreateZeroedBuffer(*this, w, h, 3);
}
