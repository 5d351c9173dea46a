// PNG: depth conversions on read, transparency, 16-bit reads, pHYs, texts.

#include "CodecTestSupport.h"
#include "PngChunk.h"

#include <algorithm>
#include <cmath>
#include <png.h>
#include <thread>
#include <zlib.h>

using namespace codectest;
using namespace pngtest;

namespace
{
// Encodes the pixels with the library's PNG writer into memory through Encode. The tests below
// pass the PNG colour type numbers as colorType: 0 grey, 2 RGB, 3 palette and 6 RGBA. rowBytes is
// the stride of px.
Bytes WritePng(const Bytes& px, UINT32 w, UINT32 h, UINT32 rowBytes, UINT32 depth, UINT32 colorType,
               const RGBQUAD* pal = nullptr, UINT32 colors = 0, const ISRESOLUTION* res = nullptr)
{
    return Encode(
        [&](HISDEST d)
        { return _is5_WritePNG(d, px.data(), w, h, rowBytes, depth, colors, pal, colorType, 0.0, res, 0); });
}

// Inserts a chunk, with its CRC, right before the first IDAT.
Bytes WithChunk(Bytes png, const char* type, const Bytes& data)
{
    const Bytes c = PngChunk(type, data);
    const char idat[] = "IDAT";
    // A chunk's 4-byte length comes before its type letters, so stepping back 4 from the first
    // "IDAT" match puts the new chunk ahead of the whole IDAT chunk, length included.
    const auto at = std::search(png.begin(), png.end(), idat, idat + 4) - 4;
    png.insert(at, c.begin(), c.end());
    return png;
}

// Decodes at the requested bits per pixel. pal receives the palette when the read gives indexes.
Block Read(const Bytes& file, UINT32 bpp, RGBQUAD* pal = nullptr)
{
    return Decode(file, [&](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadPNG(s, w, h, bpp, pal, 0); });
}
} // namespace

// A 2 x 2 palette image whose indexes 0..3 are one per pixel. Read at 32 bits, each pixel becomes
// red, green, blue and alpha in that byte order.
TEST(Png, PaletteFileWithAlphaWantedReadsAs32BitsOpaqueUnlessTransparent)
{
    const std::vector<RGBQUAD> pal = Palette(4);
    const Bytes idx = {0, 1, 2, 3};
    const Bytes file = WritePng(idx, 2, 2, 2, 8, 3, pal.data(), 4);
    Block b = Read(file, 32);
    ASSERT_TRUE(b);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(b.bits[4 * i], pal[i].rgbRed);
        EXPECT_EQ(b.bits[4 * i + 1], pal[i].rgbGreen);
        EXPECT_EQ(b.bits[4 * i + 2], pal[i].rgbBlue);
        EXPECT_EQ(b.bits[4 * i + 3], 255);
    }
    // tRNS gives entry 1 alpha 0 and entry 2 alpha 128.
    Block t = Read(WithChunk(file, "tRNS", {255, 0, 128}), 32);
    ASSERT_TRUE(t);
    // tRNS holds three alphas, for entries 0..2. Entry 3 lies past its end, so pixel 3 (alpha at
    // byte 15) stays 255.
    EXPECT_EQ(t.bits[3], 255);
    EXPECT_EQ(t.bits[7], 0);
    EXPECT_EQ(t.bits[11], 128);
    EXPECT_EQ(t.bits[15], 255);
}

TEST(Png, TransparentColourFilesReadWithoutAlphaGiveTheirColours)
{
    // Palette, RGB and grey files with a tRNS chunk, read as 24 and 48 bits.
    const std::vector<RGBQUAD> pal = Palette(4);
    const Bytes idx = {0, 1, 2, 3};
    const Bytes palFile = WithChunk(WritePng(idx, 2, 2, 2, 8, 3, pal.data(), 4), "tRNS", {255, 0, 128});
    Bytes palRgb;
    for (int i = 0; i < 4; ++i)
        palRgb.insert(palRgb.end(), {pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue});
    const Bytes rgb = {10, 20, 30, 40, 50, 60};
    // An RGB tRNS gives one 16-bit value per channel, here (10, 20, 30), which is the first pixel.
    // Read without alpha, that pixel must still come back as its colour.
    const Bytes rgbFile = WithChunk(WritePng(rgb, 2, 1, 6, 8, 2), "tRNS", {0, 10, 0, 20, 0, 30});
    const Bytes grey = {0, 77};
    // A grey tRNS is one 16-bit value. 77 matches the second pixel.
    const Bytes greyFile = WithChunk(WritePng(grey, 2, 1, 2, 8, 0), "tRNS", {0, 77});
    const struct
    {
        const char* name;
        const Bytes& file;
        Bytes want;
    } cases[] = {{"palette", palFile, palRgb}, {"rgb", rgbFile, rgb}, {"grey", greyFile, {0, 0, 0, 77, 77, 77}}};
    for (const auto& c : cases)
    {
        Block b = Read(c.file, 24);
        ASSERT_TRUE(b) << c.name << ": error " << b.error;
        EXPECT_EQ(Bytes(b.bits, b.bits + c.want.size()), c.want) << c.name;
        Block wide = Read(c.file, 48);
        ASSERT_TRUE(wide) << c.name << ": error " << wide.error;
        const uint16_t* v = reinterpret_cast<const uint16_t*>(wide.bits);
        // A 48-bit read widens each 8-bit value v to v * 257, so 77 becomes 19789 and 255 becomes
        // 65535.
        for (size_t i = 0; i < c.want.size(); ++i)
            EXPECT_EQ(v[i], c.want[i] * 257) << c.name << " channel " << i;
    }
}

TEST(Png, RgbaFileReadAs24BitsDropsAlphaAndGreyBecomesEqualChannels)
{
    const Bytes rgba = {10, 20, 30, 0, 40, 50, 60, 255};
    // The first pixel has alpha 0, yet its colour comes back unchanged. The alpha is dropped, not
    // applied.
    Block b = Read(WritePng(rgba, 2, 1, 8, 8, 6), 24);
    ASSERT_TRUE(b);
    EXPECT_EQ(Bytes(b.bits, b.bits + 6), (Bytes{10, 20, 30, 40, 50, 60}));
    const Bytes grey = {0, 77, 255};
    Block g = Read(WritePng(grey, 3, 1, 3, 8, 0), 24);
    ASSERT_TRUE(g);
    // Each grey value is repeated into all three channels.
    EXPECT_EQ(Bytes(g.bits, g.bits + 9), (Bytes{0, 0, 0, 77, 77, 77, 255, 255, 255}));
}

TEST(Png, GreyFileReadAs8BitsGetsGreyRampPalette)
{
    const Bytes grey = {3, 200};
    std::vector<RGBQUAD> pal(256);
    // An 8-bit read keeps grey values as indexes and fills pal so that entry i is (i, i, i).
    Block g = Read(WritePng(grey, 2, 1, 2, 8, 0), 8, pal.data());
    ASSERT_TRUE(g);
    EXPECT_EQ(g.bits[0], 3);
    EXPECT_EQ(g.bits[1], 200);
    EXPECT_EQ(pal[200].rgbRed, 200);
    EXPECT_EQ(pal[200].rgbBlue, 200);
    HISSRC s = nullptr;
    const Bytes file = WritePng(grey, 2, 1, 2, 8, 0);
    s = _is5_OpenMemorySource(file.data(), UINT32(file.size()));
    UINT32 count = 0;
    // The palette query on the same grey file reports a full 256-entry ramp. The source reads from
    // file, which must outlive s until the close.
    ASSERT_TRUE(_is5_GetPNGPalette(s, &count, pal.data(), 0));
    EXPECT_EQ(count, 256u);
    _is5_CloseSource(s);
}

TEST(Png, SixteenBitFileReadsAs48BitsWithFullPrecision)
{
    // A 16-bit RGB PNG made by hand: IHDR, one IDAT of filter 0 rows, IEND.
    const Bytes rows = {0, 0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF, 0x00, 0x01, 0x80, 0x00, 0x7F, 0xFF};
    // IDAT holds a zlib stream. compressBound sizes the buffer, and the resize trims it to the
    // length compress reports.
    Bytes z(compressBound(uLong(rows.size())));
    uLongf zlen = uLongf(z.size());
    ASSERT_EQ(compress(z.data(), &zlen, rows.data(), uLong(rows.size())), Z_OK);
    z.resize(zlen);
    // IHDR: width 2 and height 1 as big-endian 32-bit values, bit depth 16, colour type 2, then
    // compression, filter and interlace methods all 0. The row starts with filter byte 0, followed
    // by six big-endian samples.
    const Bytes png = PngFile({PngChunk("IHDR", {0, 0, 0, 2, 0, 0, 0, 1, 16, 2, 0, 0, 0}),
                               PngChunk("IDAT", z), PngChunk("IEND", {})});
    Block b = Read(png, 48);
    ASSERT_TRUE(b) << b.error;
    // The samples are checked as native 16-bit values, so the big-endian file order must come out
    // in host order.
    const uint16_t* v = reinterpret_cast<const uint16_t*>(b.bits);
    EXPECT_EQ(v[0], 0x1234);
    EXPECT_EQ(v[1], 0xABCD);
    EXPECT_EQ(v[2], 0xFFFF);
    EXPECT_EQ(v[3], 0x0001);
    EXPECT_EQ(v[4], 0x8000);
    EXPECT_EQ(v[5], 0x7FFF);
    // A 24-bit read keeps the high byte of each sample: 0x1234 gives 0x12.
    Block b24 = Read(png, 24);
    ASSERT_TRUE(b24);
    EXPECT_EQ(b24.bits[0], 0x12);
    EXPECT_EQ(b24.bits[1], 0xAB);
}

TEST(Png, ResolutionRecordUnitsAreStoredAsPixelsPerMetre)
{
    struct Row
    {
        ISRESOLUTION res;
        double x;
        int unit;
    };
    // Each row gives the resolution written, then the x and unit expected back. 72 under unit 2
    // becomes 2835, which is 72 / 0.0254 rounded, and 100 under unit 3 becomes 10000. Unit 0 is
    // kept as written. A huge or infinite value is clamped to 2147483647, the largest pHYs value.
    for (const Row& r : {Row{{2835.0, 2835.0, 1}, 2835, 1}, Row{{72.0, 72.0, 2}, 2835, 1},
                         Row{{100.0, 100.0, 3}, 10000, 1}, Row{{1.0, 2.0, 0}, 1, 0},
                         Row{{1.0e30, INFINITY, 2}, 2147483647, 1}})
    {
        const Bytes px = {1, 2, 3};
        const Bytes file = WritePng(px, 1, 1, 3, 8, 2, nullptr, 0, &r.res);
        HISSRC s = _is5_OpenMemorySource(file.data(), UINT32(file.size()));
        UINT32 w, h, bd, ct;
        ISRESOLUTION back{};
        // Reads the header fields and pHYs without decoding the pixels.
        ASSERT_TRUE(_is5_GetPNGDims(s, &w, &h, &bd, &ct, &back));
        _is5_CloseSource(s);
        EXPECT_EQ(back.x, r.x) << r.res.unit;
        EXPECT_EQ(back.unit, r.unit);
        EXPECT_EQ(bd, 8u);
        EXPECT_EQ(ct, 2u);
    }
}

TEST(Png, TextsQueuedOnOneThreadAreWrittenBySavesOnAnyThreadUntilCleared)
{
    // The text queue is shared by all saves, so it is cleared first to keep texts queued by other
    // tests out.
    _is5_ClearPNGOutputText();
    ASSERT_TRUE(_is5_AddPNGOutputText("Software", "GlowFurnace"));
    const Bytes px = {1, 2, 3};
    const Bytes with = WritePng(px, 1, 1, 3, 8, 2);
    Bytes fromWorker;
    std::thread([&] { fromWorker = WritePng(px, 1, 1, 3, 8, 2); }).join();
    // A clear run on another thread must also empty the queue for later saves on this one.
    std::thread([] { _is5_ClearPNGOutputText(); }).join();
    const Bytes without = WritePng(px, 1, 1, 3, 8, 2);
    // tEXt data is the keyword, a zero byte, then the text. Searching for the type letters
    // followed by that data finds the chunk in the file.
    const std::string chunk = std::string("tEXtSoftware") + '\0' + "GlowFurnace";
    auto has = [&](const Bytes& b)
    { return std::search(b.begin(), b.end(), chunk.begin(), chunk.end()) != b.end(); };
    EXPECT_TRUE(has(with));
    EXPECT_TRUE(has(fromWorker)) << "a save on another thread carries the queued text";
    EXPECT_FALSE(has(without));
}

TEST(Png, ColourFileAskedFor8BitsIsRefused)
{
    const Bytes px = {1, 2, 3};
    // An RGB file cannot be given as 8 bits. The read fails with IS_ERR_DEPTH and does not reduce
    // the colours.
    Block b = Read(WritePng(px, 1, 1, 3, 8, 2), 8);
    EXPECT_FALSE(b);
    EXPECT_EQ(b.error, IS_ERR_DEPTH);
}

TEST(Png, InterlacedFileReadsInRowOrder)
{
    // Written with libpng itself in Adam7 order, which our writer never produces.
    const UINT32 w = 9, h = 7;
    // 9 x 7 leaves the Adam7 passes with partial blocks at the right and bottom edges.
    const Bytes rgb = Pattern(w, h, 3);
    std::vector<BYTE> file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The write callback appends each piece libpng emits to file, through the io pointer.
    png_set_write_fn(
        png, &file,
        [](png_structp p, png_bytep data, size_t n)
        {
            auto* out = static_cast<std::vector<BYTE>*>(png_get_io_ptr(p));
            out->insert(out->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_bytep> rows(h);
    for (UINT32 y = 0; y < h; ++y)
        rows[y] = const_cast<png_bytep>(rgb.data() + y * w * 3);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    // The reader must put the interlaced passes back into plain top-to-bottom rows that equal the
    // source.
    Block b = Read(file, 24);
    ASSERT_TRUE(b);
    EXPECT_EQ(Bytes(b.bits, b.bits + rgb.size()), rgb);
}
