#pragma once
// CRC-32 over the reflected polynomial 0xEDB88320, with neither a start nor a final
// complement: the value differs from zlib's crc32 of the same bytes, and stored
// fingerprints depend on exactly this form.

#include "platform/base/Types.h"

class CCRC32fast
{
public:
    CCRC32fast() = default;
    virtual ~CCRC32fast() = default;

    // 0 for a length of 0 or less.
    DWORD Compute(const BYTE* data, int length) const;
};
