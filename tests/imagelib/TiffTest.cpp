// TIFF: resolution, pages, bilevel photometric conventions, grey and paletted reads.

#include "CodecTestSupport.h"

using namespace codectest;

namespace
{
Bytes WriteTiff(const Bytes& px, UINT32 w, UINT32 h, UINT32 bpp, const RGBQUAD* pal, const ISRESOLUTION* res,
                UINT32 flags = 0)
{
    const UINT32 rb = bpp == 1 ? (w + 7) / 8 : w * bpp / 8;
    return Encode([&](HISDEST d) { return _is5_WriteTIFF(d, px.data(), w, h, bpp, rb, pal, 1, res, flags); });
}
} // namespace

TEST(Tiff, ResolutionAndUnitRoundTrip)
{
    for (INT32 unit : {1, 2, 3})
    {
        const ISRESOLUTION res{200.0, 100.0, unit};
        const Bytes file = WriteTiff(Pattern(4, 2, 3), 4, 2, 24, nullptr, &res);
        HISSRC s = _is5_OpenMemorySource(file.data(), UINT32(file.size()));
        UINT32 w = 0, h = 0, bpp = 0;
        ISRESOLUTION back{};
        ASSERT_TRUE(_is5_GetTIFFDims(s, 0, &w, &h, &bpp, &back));
        EXPECT_EQ(w, 4u);
        EXPECT_EQ(h, 2u);
        EXPECT_EQ(bpp, 24u);
        EXPECT_EQ(back.x, 200.0);
        EXPECT_EQ(back.y, 100.0);
        EXPECT_EQ(back.unit, unit);
        _is5_CloseSource(s);
    }
}

TEST(Tiff, MissingPageIsReported)
{
    const Bytes file = WriteTiff(Pattern(4, 2, 3), 4, 2, 24, nullptr, nullptr);
    Block b = Decode(file, [](HISSRC s, UINT32* w, UINT32* h)
                     { return _is5_ReadTIFF(s, w, h, 24, nullptr, 1, 0); });
    EXPECT_FALSE(b);
    EXPECT_EQ(b.error, IS_ERR_NOPAGE);
}

TEST(Tiff, BilevelReadsWithBitZeroWhiteWhateverThePhotometric)
{
    // Input bits: 1010 0000. Written once with bit 0 white and once with bit 0 black.
    const Bytes bits = {0xA0};
    for (UINT32 flags : {0u, 32u})
    {
        Block b = Decode(WriteTiff(bits, 4, 1, 1, nullptr, nullptr, flags),
                         [](HISSRC s, UINT32* w, UINT32* h)
                         {
                             RGBQUAD pal[2];
                             BYTE* p = _is5_ReadTIFF(s, w, h, 1, pal, 0, 0);
                             EXPECT_EQ(pal[0].rgbRed, 255);
                             EXPECT_EQ(pal[1].rgbRed, 0);
                             return p;
                         });
        ASSERT_TRUE(b);
        const BYTE expected = flags ? BYTE(0x5F) : BYTE(0xA0); // black stays black
        EXPECT_EQ(b.bits[0] & 0xF0, expected & 0xF0) << "flags " << flags;
    }
}

TEST(Tiff, GreyWithoutPaletteReadsAs8BitsWithRampAndAs24Bits)
{
    const Bytes grey = {0, 50, 100, 250};
    const Bytes file = WriteTiff(grey, 2, 2, 8, nullptr, nullptr);
    std::vector<RGBQUAD> pal(256);
    Block b = Decode(file, [&](HISSRC s, UINT32* w, UINT32* h)
                     { return _is5_ReadTIFF(s, w, h, 8, pal.data(), 0, 0); });
    ASSERT_TRUE(b);
    EXPECT_EQ(Bytes(b.bits, b.bits + 4), grey);
    EXPECT_EQ(pal[100].rgbGreen, 100);
    Block c = Decode(file, [&](HISSRC s, UINT32* w, UINT32* h)
                     { return _is5_ReadTIFF(s, w, h, 24, nullptr, 0, 0); });
    ASSERT_TRUE(c);
    EXPECT_EQ(c.bits[9], 250);
    EXPECT_EQ(c.bits[11], 250);
}

TEST(Tiff, ColourFileReadAs32BitsGetsOpaqueAlpha)
{
    const Bytes rgb = Pattern(3, 2, 3);
    Block b = Decode(WriteTiff(rgb, 3, 2, 24, nullptr, nullptr), [](HISSRC s, UINT32* w, UINT32* h)
                     { return _is5_ReadTIFF(s, w, h, 32, nullptr, 0, 0); });
    ASSERT_TRUE(b);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(b.bits[4 * i], rgb[3 * i]);
        EXPECT_EQ(b.bits[4 * i + 2], rgb[3 * i + 2]);
        EXPECT_EQ(b.bits[4 * i + 3], 255);
    }
}
