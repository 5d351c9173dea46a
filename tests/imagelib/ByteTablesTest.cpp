// The per-channel table pass gives the bytes a plain per-byte lookup gives, whatever the
// vector form, the thread count, the pixel size and where the buffer ends.
#include "platform/base/Simd.h"
#include "platform/imagelib/ByteTables.h"
#include "tests/support/ThreadCounts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
// Each byte is the top 8 bits of a linear congruential state, because the low bits of such a
// generator repeat with short periods. The same seed always gives the same bytes, so the reference
// and the call under test read identical input.
std::vector<BYTE> Noise(size_t n, uint32_t seed)
{
    std::vector<BYTE> v(n);
    for (BYTE& b : v)
    {
        seed = seed * 1664525u + 1013904223u;
        b = BYTE(seed >> 24);
    }
    return v;
}

// The three channel tables come from one noise run with seed 11, so channel c uses bytes c*256 to
// c*256+255. Because the tables differ, a channel applied through the wrong table shows up in the
// output.
struct Tables
{
    BYTE t[3][256];
    Tables()
    {
        const std::vector<BYTE> n = Noise(3 * 256, 11);
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i)
                t[c][i] = n[size_t(c) * 256 + i];
    }
};

// Byte i belongs to channel i % bpp. Channels 0 to 2 are looked up in their own table, and any
// later channel is copied unchanged. For example, with bpp 4 and i = 7, c is 3, so d[7] keeps
// src[7].
std::vector<BYTE> Reference(const std::vector<BYTE>& src, int bpp, const Tables& t)
{
    std::vector<BYTE> d = src;
    for (size_t i = 0; i < d.size(); ++i)
    {
        const size_t c = i % bpp;
        if (c < 3)
            d[i] = t.t[c][src[i]];
    }
    return d;
}
} // namespace

// The counts sit either side of block edges. With bpp 3, 21 and 22 pixels give 63 and 66 bytes,
// which fall on either side of 64, and 64 and 65 pixels differ by one trailing pixel.
TEST(ByteTables, MatchPerByteLookupForEveryFormAndLength)
{
    const Tables t;
    const bool wide = gf::Avx512LanesSupported();
    for (int bpp : {3, 4})
        for (size_t count : {size_t(1), size_t(15), size_t(16), size_t(21), size_t(22), size_t(64), size_t(65),
                             size_t(1000), size_t(300001)})
            for (bool vectors : {false, true})
            {
                // On a machine without the wider lanes only the pass with them off runs, so every
                // count is still checked.
                if (vectors && !wide)
                    continue;
                SCOPED_TRACE(testing::Message() << bpp << " bytes, " << count << " pixels, vectors " << vectors);
                gf::SetAvx512LanesForTesting(vectors);
                // Seeding with the count gives each length its own data.
                const std::vector<BYTE> src = Noise(count * bpp, uint32_t(count));
                const std::vector<BYTE> want = Reference(src, bpp, t);
                // The destination starts as a marker byte rather than zero, so a byte the pass
                // skips is less likely to match by chance.
                std::vector<BYTE> dst(src.size(), 0x5A);
                gf::filters::ApplyByteTables(src.data(), dst.data(), count, bpp, t.t[0], t.t[1], t.t[2]);
                EXPECT_EQ(dst, want);
                // Source and destination are the same pointer here, so the pass must read each
                // byte before it writes that byte.
                std::vector<BYTE> inPlace = src;
                gf::filters::ApplyByteTables(inPlace.data(), inPlace.data(), count, bpp, t.t[0], t.t[1], t.t[2]);
                EXPECT_EQ(inPlace, want);
                // A buffer offset from any alignment.
                std::vector<BYTE> odd(src.size() + 1);
                std::copy(src.begin(), src.end(), odd.begin() + 1);
                gf::filters::ApplyByteTables(odd.data() + 1, odd.data() + 1, count, bpp, t.t[0], t.t[1], t.t[2]);
                // Byte 0 of odd is an unused lead byte, so the comparison starts one byte in.
                EXPECT_TRUE(std::equal(want.begin(), want.end(), odd.begin() + 1));
            }
    gf::SetAvx512LanesForTesting(true);
}

// The pixel count is large and odd, so the work does not divide evenly into blocks. The lambda
// builds a fresh destination on every call and returns it, so each run's output stands on its own.
TEST(ByteTables, SameBytesForEveryThreadCount)
{
    const Tables t;
    const size_t count = 777777;
    for (int bpp : {3, 4})
    {
        const std::vector<BYTE> src = Noise(count * bpp, 3);
        ExpectSameBytesForEveryThreadCount(bpp == 3 ? "3 bytes" : "4 bytes",
                                           [&]
                                           {
                                               std::vector<BYTE> d(src.size());
                                               gf::filters::ApplyByteTables(src.data(), d.data(), count, bpp,
                                                                            t.t[0], t.t[1], t.t[2]);
                                               return d;
                                           });
    }
}

// Each of the three calls must leave buf untouched: one has a pixel size of 2, one a count of 0,
// and one a null source.
TEST(ByteTables, NothingForBadArguments)
{
    const Tables t;
    std::vector<BYTE> buf = Noise(40, 9);
    const std::vector<BYTE> before = buf;
    gf::filters::ApplyByteTables(buf.data(), buf.data(), 10, 2, t.t[0], t.t[1], t.t[2]);
    gf::filters::ApplyByteTables(buf.data(), buf.data(), 0, 4, t.t[0], t.t[1], t.t[2]);
    gf::filters::ApplyByteTables(nullptr, buf.data(), 10, 4, t.t[0], t.t[1], t.t[2]);
    EXPECT_EQ(buf, before);
}
