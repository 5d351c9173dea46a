// PSD composite: hand-made files of the colour modes other programs write.

#include "CodecTestSupport.h"

namespace psd_test
{

using namespace codectest;

namespace
{
// Header, empty colour data (or a 768-byte table), empty resources and layers, raw data.
Bytes MakePsd(uint16_t channels, uint32_t w, uint32_t h, uint16_t depth, uint16_t mode, const Bytes& data,
              const Bytes& colourData = {}, uint16_t compression = 0)
{
    Bytes b = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    auto be16 = [&](uint32_t v) { b.push_back(BYTE(v >> 8)), b.push_back(BYTE(v)); };
    auto be32 = [&](uint32_t v) { be16(v >> 16), be16(v); };
    be16(channels), be32(h), be32(w), be16(depth), be16(mode);
    be32(uint32_t(colourData.size()));
    b.insert(b.end(), colourData.begin(), colourData.end());
    be32(0), be32(0), be16(compression);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Block Read(const Bytes& f, UINT32 bpp, RGBQUAD* pal = nullptr)
{
    return Decode(f, [&](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadPSD(s, w, h, bpp, pal, 0); });
}
} // namespace

TEST(Psd, ModesBecomeRgb)
{
    // 2 x 1 in each mode; planar channel data.
    Block rgb = Read(MakePsd(3, 2, 1, 8, 3, {1, 2, 3, 4, 5, 6}), 24);
    ASSERT_TRUE(rgb);
    EXPECT_EQ(Bytes(rgb.bits, rgb.bits + 6), (Bytes{1, 3, 5, 2, 4, 6}));
    Block sixteen = Read(MakePsd(3, 1, 1, 16, 3, {0xAB, 0xCD, 0x12, 0x34, 0xFF, 0x00}), 24);
    ASSERT_TRUE(sixteen);
    EXPECT_EQ(Bytes(sixteen.bits, sixteen.bits + 3), (Bytes{0xAB, 0x12, 0xFF}));
    // CMYK stored inverted: 255 is no ink. Cyan ink only -> (0, 255, 255).
    Block cmyk = Read(MakePsd(4, 1, 1, 8, 4, {0, 255, 255, 255}), 24);
    ASSERT_TRUE(cmyk);
    EXPECT_EQ(Bytes(cmyk.bits, cmyk.bits + 3), (Bytes{0, 255, 255}));
    // Bitmap: bit 1 is black. 0x40 = second pixel black.
    Block bitmap = Read(MakePsd(1, 2, 1, 1, 0, {0x40}), 24);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(Bytes(bitmap.bits, bitmap.bits + 6), (Bytes{255, 255, 255, 0, 0, 0}));
    // Indexed: table of 256 reds, then greens, then blues.
    Bytes table(768, 0);
    table[5] = 200, table[256 + 5] = 100, table[512 + 5] = 50;
    std::vector<RGBQUAD> pal(256);
    Block idx = Read(MakePsd(1, 1, 1, 8, 2, {5}, table), 8, pal.data());
    ASSERT_TRUE(idx);
    EXPECT_EQ(idx.bits[0], 5);
    EXPECT_EQ(pal[5].rgbRed, 200);
    EXPECT_EQ(pal[5].rgbBlue, 50);
}

TEST(Psd, PackBitsDataAndDimensionQuery)
{
    // 3 x 1 RGB with PackBits: each channel row is a run of 3 (code -2, value).
    const Bytes data = {0, 2, 0, 2, 0, 2, 0xFE, 10, 0xFE, 20, 0xFE, 30};
    const Bytes f = MakePsd(3, 3, 1, 8, 3, data, {}, 1);
    Block b = Read(f, 24);
    ASSERT_TRUE(b) << b.error;
    EXPECT_EQ(Bytes(b.bits, b.bits + 9), (Bytes{10, 20, 30, 10, 20, 30, 10, 20, 30}));
    HISSRC s = _is5_OpenMemorySource(f.data(), UINT32(f.size()));
    UINT32 w, h, bpp, mode;
    ASSERT_TRUE(_is5_GetPSDDims(s, &w, &h, &bpp, &mode));
    EXPECT_EQ(bpp, 24u);
    EXPECT_EQ(mode, 3u);
    _is5_CloseSource(s);
    EXPECT_EQ(Read(MakePsd(3, 1, 1, 8, 9, {1, 2, 3}), 24).error, IS_ERR_NOTSUPPORTED) << "Lab";
    EXPECT_EQ(Read(MakePsd(3, 1, 1, 8, 3, {1, 2, 3}), 8).error, IS_ERR_DEPTH);
}
} // namespace psd_test
