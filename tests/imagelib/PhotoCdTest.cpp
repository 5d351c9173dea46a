// Photo CD: the base resolutions from a synthetic image pack.

#include "CodecTestSupport.h"

using namespace codectest;

namespace
{
// A pack whose Base/16 level holds luma `y` and chroma c1, c2 everywhere.
Bytes MakePcd(BYTE y, BYTE c1, BYTE c2)
{
    // The buffer is 0x30000 bytes plus 768 * 512 * 3 / 2 = 589,824, zero-filled, with the
    // signature at 0x800.
    Bytes b(0x30000 + 768 * 512 * 3 / 2, 0);
    std::memcpy(b.data() + 0x800, "PCD_IPI", 7);
    // From 0x2000 come 64 row pairs of 576 bytes each: 384 luma bytes for two 192-pixel rows, then
    // 96 bytes of each chroma, one per two by two block; 64 pairs give the 128 rows.
    BYTE* p = b.data() + 0x2000;
    for (int pair = 0; pair < 64; ++pair, p += 192 * 3)
    {
        std::memset(p, y, 384);
        std::memset(p + 384, c1, 96);
        std::memset(p + 480, c2, 96);
    }
    return b;
}
} // namespace

TEST(PhotoCd, NeutralChromaGivesScaledGrey)
{
    // Resolution 1 is the Base/16 level, 192 by 128.
    Block b = Decode(MakePcd(100, 156, 137),
                     [](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadPCD(s, w, h, 1, 0); });
    ASSERT_TRUE(b);
    EXPECT_EQ(b.width, 192u);
    EXPECT_EQ(b.height, 128u);
    // Only the first and last bytes are checked; a uniform pack gives one colour everywhere.
    for (size_t i : {size_t(0), size_t(192 * 128 * 3 - 1)})
        EXPECT_EQ(b.bits[i], 136) << "1.3584 x 100 rounded";
}

TEST(PhotoCd, ChromaShiftsColourAndLevelsHaveTheirSizes)
{
    Block b = Decode(MakePcd(100, 156, 200),
                     [](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadPCD(s, w, h, 1, 0); });
    ASSERT_TRUE(b);
    EXPECT_GT(b.bits[0], b.bits[2]) << "raised second chroma is red";
    // Resolution 2 gives 384 pixels wide; both 3 and 6 give 768.
    for (auto [res, w] : {std::pair{2u, 384u}, {3u, 768u}, {6u, 768u}})
    {
        Block l = Decode(MakePcd(0, 156, 137),
                         [&](HISSRC s, UINT32* ow, UINT32* oh) { return _is5_ReadPCD(s, ow, oh, res, 0); });
        ASSERT_TRUE(l) << res;
        EXPECT_EQ(l.width, w);
    }
    Bytes cut = MakePcd(0, 156, 137);
    // Cut 1000 bytes past 0x30000, the resolution-3 level is incomplete and reading fails with a
    // file-read error.
    cut.resize(0x30000 + 1000);
    EXPECT_EQ(Decode(cut, [](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadPCD(s, w, h, 3, 0); }).error,
              IS_ERR_FILEREAD);
}
