// BMP: hand-made files in the variants other programs write (RLE, bit fields, top-down,
// 4 bits, core headers) and the resolution record.

#include "CodecTestSupport.h"

using namespace codectest;

namespace
{
// File header + 40-byte info header + palette + data.
Bytes MakeBmp(int32_t w, int32_t h, uint16_t bpp, uint32_t compression, const std::vector<uint32_t>& palette,
              const Bytes& data, int32_t ppm = 0, const std::vector<uint32_t>& masks = {})
{
    Bytes b;
    auto le16 = [&](uint32_t v) { b.push_back(BYTE(v)), b.push_back(BYTE(v >> 8)); };
    auto le32 = [&](uint32_t v) { le16(v), le16(v >> 16); };
    const uint32_t off = 14 + 40 + uint32_t(masks.size() * 4) + uint32_t(palette.size() * 4);
    b.push_back('B'), b.push_back('M');
    le32(off + uint32_t(data.size())), le32(0), le32(off);
    le32(40), le32(uint32_t(w)), le32(uint32_t(h)), le16(1), le16(bpp), le32(compression),
        le32(uint32_t(data.size()));
    le32(uint32_t(ppm)), le32(uint32_t(ppm)), le32(uint32_t(palette.size())), le32(0);
    for (uint32_t m : masks)
        le32(m);
    for (uint32_t c : palette)
        le32(c); // B, G, R, 0 in little-endian order: 0x00RRGGBB
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Block Read(const Bytes& f, UINT32 bpp, RGBQUAD* pal = nullptr)
{
    return Decode(f, [&](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadBMP(s, w, h, bpp, pal, 0); });
}
} // namespace

TEST(Bmp, Rle8FileDecodesRunsLiteralsAndEndOfLine)
{
    // 4 x 2, bottom-up: file row 0 (bottom) = run of 3 x index 1, then end of line;
    // file row 1 (top) = literal 2, 0, 1, then end of bitmap.
    const Bytes rle = {3, 1, 0, 0, 0, 3, 2, 0, 1, 0, 0, 1};
    std::vector<RGBQUAD> pal(256);
    Block b = Read(MakeBmp(4, 2, 8, 1, {0x000000, 0xFF0000, 0x00FF00}, rle), 8, pal.data());
    ASSERT_TRUE(b) << b.error;
    EXPECT_EQ(Bytes(b.bits, b.bits + 8), (Bytes{2, 0, 1, 0, 1, 1, 1, 0}));
    EXPECT_EQ(pal[1].rgbRed, 255);
    Block c = Read(MakeBmp(4, 2, 8, 1, {0x000000, 0xFF0000, 0x00FF00}, rle), 24);
    ASSERT_TRUE(c);
    EXPECT_EQ(c.bits[0 * 3 + 1], 255) << "top-left is index 2, green";
    EXPECT_EQ(c.bits[4 * 3 + 0], 255) << "bottom-left is index 1, red";
}

TEST(Bmp, RleFileClaimingMorePixelsThanItsRunsCanPaintIsRefused)
{
    // An end-of-bitmap code alone under a 20000 x 20000 header: nothing is allocated.
    const Bytes lie = MakeBmp(20000, 20000, 8, 1, {0x000000, 0xFFFFFF}, {0, 1});
    for (UINT32 bpp : {8u, 24u})
    {
        const long live = gf::testing::GlobalBlocksLive();
        Block b = Read(lie, bpp);
        EXPECT_FALSE(b) << bpp;
        EXPECT_EQ(b.error, IS_ERR_BADFILE) << bpp;
        EXPECT_EQ(gf::testing::GlobalBlocksLive(), live);
    }
    // Runs of 255 with an end of line per row: about 128 pixels a byte still read.
    const UINT32 w = 1020, h = 600;
    Bytes runs;
    for (UINT32 y = 0; y < h; ++y)
    {
        for (int i = 0; i < 4; ++i)
            runs.insert(runs.end(), {255, BYTE(1 + y % 2)});
        runs.insert(runs.end(), {0, 0});
    }
    runs.insert(runs.end(), {0, 1});
    Block b = Read(MakeBmp(int32_t(w), int32_t(h), 8, 1, {0x000000, 0xFF0000, 0x00FF00}, runs), 8);
    ASSERT_TRUE(b) << b.error;
    EXPECT_EQ(b.bits[0], 2) << "the top row is the last file row";
    EXPECT_EQ(b.bits[size_t(w) * h - 1], 1);
}

TEST(Bmp, SixteenBitFieldsTopDownAndFourBitFiles)
{
    // 5-6-5 bit fields, 2 x 1: pure red, pure blue (rows padded to 4 bytes).
    Block f = Read(MakeBmp(2, 1, 16, 3, {}, {0x00, 0xF8, 0x1F, 0x00}, 0, {0xF800, 0x07E0, 0x001F}), 24);
    ASSERT_TRUE(f);
    EXPECT_EQ(Bytes(f.bits, f.bits + 6), (Bytes{255, 0, 0, 0, 0, 255}));
    // Top-down 24-bit (negative height), 1 x 2: first file row is the top.
    Block t = Read(MakeBmp(1, -2, 24, 0, {}, {1, 2, 3, 0, 4, 5, 6, 0}), 24);
    ASSERT_TRUE(t);
    EXPECT_EQ(Bytes(t.bits, t.bits + 6), (Bytes{3, 2, 1, 6, 5, 4}));
    // 4 bits, 3 x 1: indexes 1, 2, 3 packed high nibble first.
    Block n = Read(MakeBmp(3, 1, 4, 0, {0, 0x010101, 0x020202, 0x030303}, {0x12, 0x30, 0, 0}), 8);
    ASSERT_TRUE(n);
    EXPECT_EQ(Bytes(n.bits, n.bits + 3), (Bytes{1, 2, 3}));
}

TEST(Bmp, ResolutionIsPixelsPerMetreWithUnitOneOrNothing)
{
    for (auto [ppm, unit] : {std::pair{2835, 1}, {0, 0}})
    {
        const Bytes f = MakeBmp(1, 1, 24, 0, {}, {1, 2, 3, 0}, ppm);
        HISSRC s = _is5_OpenMemorySource(f.data(), UINT32(f.size()));
        UINT32 w, h, bpp;
        ISRESOLUTION r{};
        ASSERT_TRUE(_is5_GetBMPDims(s, &w, &h, &bpp, &r));
        _is5_CloseSource(s);
        EXPECT_EQ(r.x, double(ppm));
        EXPECT_EQ(r.unit, unit);
        EXPECT_EQ(bpp, 24u);
    }
    const Bytes px = {1, 2, 3};
    const ISRESOLUTION res{2834.64, 2834.64, 0};
    const Bytes out =
        Encode([&](HISDEST d) { return _is5_WriteBMP(d, px.data(), 1, 1, 24, 3, 0, nullptr, &res, 0); });
    ASSERT_GE(out.size(), 46u);
    EXPECT_EQ(out[38] | out[39] << 8, 2835) << "pixels per metre rounded";
}

TEST(Bmp, PaletteQueryAndDepthRefusals)
{
    const Bytes f = MakeBmp(2, 1, 8, 0, {0x0000FF, 0x00FF00}, {0, 1, 0, 0});
    HISSRC s = _is5_OpenMemorySource(f.data(), UINT32(f.size()));
    UINT32 n = 0;
    RGBQUAD pal[256];
    ASSERT_TRUE(_is5_GetBMPPalette(s, &n, pal, 0));
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(pal[0].rgbBlue, 255);
    _is5_CloseSource(s);
    EXPECT_EQ(Read(MakeBmp(1, 1, 24, 0, {}, {1, 2, 3, 0}), 8).error, IS_ERR_DEPTH);
    EXPECT_EQ(Read(f, 1).error, IS_ERR_DEPTH);
}
