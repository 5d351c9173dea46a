/*
 * Table-driven CRC-32: a 256-entry table built at compile time lets Compute fold in one byte per
 * step.
 */
#include "imaging/CRC32fast.h"

#include <array>

namespace
{
constexpr std::array<DWORD, 256> MakeTable()
{
    std::array<DWORD, 256> table{};
    for (DWORD i = 0; i < 256; ++i)
    {
        DWORD c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        table[i] = c;
    }
    return table;
}

constexpr std::array<DWORD, 256> kTable = MakeTable();
// Any change to the generator loop fails the build here.
static_assert(kTable[1] == 0x77073096u && kTable[255] == 0x2D02EF8Du);
} // namespace

DWORD CCRC32fast::Compute(const BYTE* data, int length) const
{
    DWORD reg = 0;
    if (data == nullptr || length <= 0)
        return reg;
    for (int i = 0; i < length; ++i)
        reg = (reg >> 8) ^ kTable[(reg ^ data[i]) & 0xFF];
    return reg;
}
