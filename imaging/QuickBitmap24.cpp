#include "imaging/QuickBitmap24.h"

#include "platform/base/Exceptions.h"

#include <climits>
#include <cstdlib>
#include <cstring>

CQuickBitmap24::CQuickBitmap24() : m_pData(nullptr), m_nWidth(0), m_nHeight(0) {}

CQuickBitmap24::~CQuickBitmap24()
{
    std::free(m_pData);
}

void CQuickBitmap24::Create(int w, int h)
{
    if (m_pData && w == m_nWidth && h == m_nHeight)
    {
        std::memset(m_pData, 0, (size_t)w * h * 3);
        return;
    }
    std::free(m_pData);
    m_pData = nullptr;
    m_nWidth = 0;
    m_nHeight = 0;
    if (w <= 0 || h <= 0)
        return;
    const int64_t bytes = (int64_t)w * h * 3;
    if (bytes > INT_MAX)
        AfxThrowMemoryException();
    m_pData = (BYTE*)std::calloc((size_t)bytes, 1);
    if (!m_pData)
        AfxThrowMemoryException();
    m_nWidth = w;
    m_nHeight = h;
}
