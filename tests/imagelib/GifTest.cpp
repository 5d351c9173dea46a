// GIF: transparency, table sizes, 8-bit planes in memory.

#include "CodecTestSupport.h"

using namespace codectest;

TEST(Gif, TransparentIndexAndTableSizeRoundTrip)
{
    const std::vector<RGBQUAD> pal = Palette(16);
    const Bytes idx = IndexPattern(7, 5, 16);
    const Bytes file =
        Encode([&](HISDEST d) { return _is5_WriteGIF(d, idx.data(), 7, 5, 7, 0, 9, 4, pal.data(), 0); });
    HISSRC s = _is5_OpenMemorySource(file.data(), UINT32(file.size()));
    UINT32 w = 0, h = 0, bpp = 0;
    ASSERT_TRUE(_is5_GetGIFDims(s, &w, &h, &bpp));
    EXPECT_EQ(bpp, 4u);
    _is5_CloseSource(s);
    INT32 transparent = -5;
    std::vector<RGBQUAD> back(256);
    Block b = Decode(file, [&](HISSRC src, UINT32* ow, UINT32* oh)
                     { return _is5_ReadGIF(src, ow, oh, &transparent, back.data(), 0); });
    ASSERT_TRUE(b);
    EXPECT_EQ(transparent, 9);
    EXPECT_EQ(Bytes(b.bits, b.bits + idx.size()), idx);
    EXPECT_TRUE(SameRgb(back[15], pal[15]));
}

TEST(Gif, NoTransparencyReadsMinusOneAndIndexesBeyondTableAreMasked)
{
    const std::vector<RGBQUAD> pal = Palette(4);
    const Bytes idx = {0, 1, 2, 3, 4, 7}; // 4 and 7 do not exist in a 4-entry table
    const Bytes file =
        Encode([&](HISDEST d) { return _is5_WriteGIF(d, idx.data(), 6, 1, 6, 0, -1, 2, pal.data(), 0); });
    INT32 transparent = 3;
    Block b = Decode(file, [&](HISSRC src, UINT32* ow, UINT32* oh)
                     { return _is5_ReadGIF(src, ow, oh, &transparent, nullptr, 0); });
    ASSERT_TRUE(b);
    EXPECT_EQ(transparent, -1);
    EXPECT_EQ(Bytes(b.bits, b.bits + 6), (Bytes{0, 1, 2, 3, 0, 3}));
}

TEST(Gif, NoisyPlaneLargerThanItsPixelsFailsInFixedBufferAndFitsInGrowingOne)
{
    // Random-looking 8-bit data does not compress: the GIF needs more bytes than the
    // plane has pixels. A caller's buffer of width x height bytes then reports failure
    // instead of overflowing.
    const UINT32 w = 64, h = 64;
    Bytes noise(w * h);
    uint32_t v = 12345;
    for (BYTE& b : noise)
        b = BYTE((v = v * 1103515245u + 12345u) >> 24);
    const std::vector<RGBQUAD> grey = Palette(256);
    Bytes buffer(w * h);
    HISDEST d = _is5_OpenMemoryDest(buffer.data(), w * h, 0);
    EXPECT_EQ(_is5_WriteGIF(d, noise.data(), w, h, w, 0, -1, 8, grey.data(), 0), 0u);
    EXPECT_EQ(_is5_CloseDest(d), 0u);
    const Bytes file =
        Encode([&](HISDEST g) { return _is5_WriteGIF(g, noise.data(), w, h, w, 0, -1, 8, grey.data(), 0); });
    EXPECT_GT(file.size(), size_t(w) * h);
    Block b = Decode(file, [](HISSRC s, UINT32* ow, UINT32* oh)
                     { return _is5_ReadGIF(s, ow, oh, nullptr, nullptr, 0); });
    ASSERT_TRUE(b);
    EXPECT_EQ(Bytes(b.bits, b.bits + noise.size()), noise);
}

TEST(Gif, ImageOnAScreenLargerThanTheDataCanPaintReadsAsTheImageAlone)
{
    const std::vector<RGBQUAD> pal = Palette(4);
    const Bytes idx = IndexPattern(6, 3, 4);
    Bytes file = Encode([&](HISDEST d) { return _is5_WriteGIF(d, idx.data(), 6, 3, 6, 0, -1, 2, pal.data(), 0); });
    auto read = [](const Bytes& f)
    { return Decode(f, [](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadGIF(s, w, h, nullptr, nullptr, 0); }); };
    // A screen of 20 x 10 around the image: a canvas of the screen's size.
    file[6] = 20, file[7] = 0, file[8] = 10, file[9] = 0;
    Block onScreen = read(file);
    ASSERT_TRUE(onScreen);
    EXPECT_EQ(onScreen.width, 20u);
    EXPECT_EQ(onScreen.height, 10u);
    // A screen of 65535 x 65535 for a file of a few dozen bytes: the image alone.
    file[6] = 0xFF, file[7] = 0xFF, file[8] = 0xFF, file[9] = 0xFF;
    Block huge = read(file);
    ASSERT_TRUE(huge) << huge.error;
    EXPECT_EQ(huge.width, 6u);
    EXPECT_EQ(huge.height, 3u);
    EXPECT_EQ(Bytes(huge.bits, huge.bits + idx.size()), idx);
}
