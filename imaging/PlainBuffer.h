#pragma once
// The allocation rule of the plain pixel buffers (CQuickBitmap8, CQuickBitmap24): one
// malloc'ed block in m_pData of m_nWidth x m_nHeight pixels.

#include "platform/base/Exceptions.h"
#include "platform/base/LargeBlocks.h"
#include "platform/base/Types.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Gives buf a zero-filled block of w x h pixels of bytesPerPixel bytes. The block is
// cleared and kept at the current size; otherwise it is released and, when both sides
// are positive, allocated anew. Raises CMemoryException, leaving no data, when the
// block cannot be had or its size does not fit in 31 bits.
template <class Buffer> void CreateZeroedBuffer(Buffer& buf, int w, int h, int bytesPerPixel)
{
    if (buf.m_pData && w == buf.m_nWidth && h == buf.m_nHeight)
    {
        std::memset(buf.m_pData, 0, (size_t)w * h * bytesPerPixel);
        return;
    }
    std::free(buf.m_pData);
    buf.m_pData = nullptr;
    buf.m_nWidth = 0;
    buf.m_nHeight = 0;
    if (w <= 0 || h <= 0)
        return;
    const int64_t bytes = (int64_t)w * h * bytesPerPixel;
    if (bytes > INT_MAX)
        AfxThrowMemoryException();
    buf.m_pData = (BYTE*)gf::CallocBlock((size_t)bytes, 1);
    if (!buf.m_pData)
        AfxThrowMemoryException();
    buf.m_nWidth = w;
    buf.m_nHeight = h;
}
