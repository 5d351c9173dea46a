#include "imaging/CRC32fast.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include <zlib.h>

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
}

TEST(CRC32fast, SamePolynomialAsZlibWithoutTheComplements)
{
    // The complements only add a constant that depends on the length, so for two
    // texts of one length the difference of the values is zlib's difference.
    const char* pairs[][2] = {{"abc", "abd"}, {"123456789", "987654321"}, {"GlowFurnace", "glowfurnace"}};
    for (const auto& p : pairs)
    {
        const auto zlib = [](const char* t)
        { return DWORD(crc32(0, reinterpret_cast<const Bytef*>(t), uInt(std::strlen(t)))); };
        EXPECT_EQ(CrcOf(p[0]) ^ CrcOf(p[1]), zlib(p[0]) ^ zlib(p[1])) << p[0];
        EXPECT_NE(CrcOf(p[0]), zlib(p[0])) << "no start or final complement";
    }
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
