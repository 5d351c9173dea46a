#include "imaging/CRC32fast.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
DWORD CrcOf(const char* text)
{
    return CCRC32fast().Compute(reinterpret_cast<const BYTE*>(text), static_cast<int>(std::strlen(text)));
}
} // namespace

TEST(CRC32fast, KnownStringsWithoutComplement)
{
    EXPECT_EQ(CrcOf("abc"), 0xCA6598D0u);
    EXPECT_EQ(CrcOf("123456789"), 0x2DFD2D88u);
    // The complemented (zlib) CRC of "abc" is 0x352441C2; ours must not be that.
    EXPECT_NE(CrcOf("abc"), 0x352441C2u);
}

TEST(CRC32fast, EmptyOrNegativeLengthIsZero)
{
    const BYTE b[2] = {1, 2};
    CCRC32fast crc;
    EXPECT_EQ(crc.Compute(b, 0), 0u);
    EXPECT_EQ(crc.Compute(b, -5), 0u);
    EXPECT_EQ(crc.Compute(nullptr, 0), 0u);
}

TEST(CRC32fast, ZeroBytesGiveZeroAndSingleBytesGiveTableEntries)
{
    std::vector<BYTE> zeros(1000, 0);
    CCRC32fast crc;
    EXPECT_EQ(crc.Compute(zeros.data(), 1000), 0u);
    const BYTE one = 1, ff = 255;
    EXPECT_EQ(crc.Compute(&one, 1), 0x77073096u);
    EXPECT_EQ(crc.Compute(&ff, 1), 0x2D02EF8Du);
    // Leading zero bytes do not change the value (register starts at 0).
    std::vector<BYTE> padded = {0, 0, 0, 'a', 'b', 'c'};
    EXPECT_EQ(crc.Compute(padded.data(), 6), CrcOf("abc"));
}
