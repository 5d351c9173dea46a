#pragma once
// Hand-made PNG files for tests: chunks with their length and CRC, after the signature.

#include "platform/base/Types.h"

#include <cstdint>
#include <initializer_list>
#include <vector>
#include <zlib.h>

namespace pngtest
{
// One chunk: big-endian length, the four type letters, the data and the CRC of type and data.
inline std::vector<BYTE> PngChunk(const char* type, const std::vector<BYTE>& data)
{
    const uint32_t n = uint32_t(data.size());
    std::vector<BYTE> c;
    c.insert(c.end(), {BYTE(n >> 24), BYTE(n >> 16), BYTE(n >> 8), BYTE(n)});
    c.insert(c.end(), type, type + 4);
    c.insert(c.end(), data.begin(), data.end());
    const uLong crc = crc32(0, c.data() + 4, uInt(c.size() - 4));
    c.insert(c.end(), {BYTE(crc >> 24), BYTE(crc >> 16), BYTE(crc >> 8), BYTE(crc)});
    return c;
}

// A file of the signature and the chunks in order.
inline std::vector<BYTE> PngFile(std::initializer_list<std::vector<BYTE>> chunks)
{
    std::vector<BYTE> f = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (const std::vector<BYTE>& c : chunks)
        f.insert(f.end(), c.begin(), c.end());
    return f;
}
} // namespace pngtest
