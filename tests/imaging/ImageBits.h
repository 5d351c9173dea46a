#pragma once
// The pixel bytes of an image, row padding included.

#include "imaging/ISImageEx.h"

#include <vector>

inline std::vector<BYTE> Bits(const CISImageEx& img)
{
    return std::vector<BYTE>(img.GetBits(), img.GetBits() + size_t(img.GetRowBytes()) * img.m_nHeight);
}
