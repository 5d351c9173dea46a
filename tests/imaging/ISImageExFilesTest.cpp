// CISImageEx image files: types, detection, loading depths, resolution, saving.

#include "imaging/ISImageEx.h"
#include "imaging/QuickBitmap.h"

#include "platform/files/AtomicFileWriter.h"
#include "platform/imagelib/ImageLibFiles.h"
#include "tests/imagelib/PngChunk.h"
#include "tests/support/EnvVar.h"
#include "tests/support/FileContents.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace
{
using Bytes = std::vector<BYTE>;

// Exercises CISImageEx's file side: extension mapping, resolution records for saving, round trips
// through save and type detection for lossless, palette, bilevel, grey and JPEG types,
// transparency turned into alpha, reduced JPEG reads for previews, TIFF pixel-aspect stretching,
// error codes, saving that survives a killed process, temp-folder choice, and the direct paths
// between files and CQuickBitmap. The fixture gives each test its own TempDir with helpers to
// build paths, check existence, read bytes back and write raw pixels through the library's _is5_
// writers. Most cases save with one writer, load with IMAGEFILE_AUTO, and compare the detected
// type, depth, size, pixels and resolution.
class ISImageExFiles : public ::testing::Test
{
protected:
    // Joins the test's temporary folder with a file name.
    CString Path(const char* name) const { return m_dir / name; }
    bool Exists(const char* name) const
    {
        struct stat st
        {
        };
        // A successful stat means the file exists; tests use this to show a refused save leaves
        // nothing behind.
        return stat(m_dir.Utf8(name).c_str(), &st) == 0;
    }
    Bytes ReadFile(const char* name) const
    {
        const std::string bytes = ReadFileBytes(m_dir.Utf8(name));
        return Bytes(bytes.begin(), bytes.end());
    }
    // Writes raw pixels through a library writer into a file.
    template <typename F> void WriteWith(const char* name, F write) const
    {
        // Opens a destination, lets write emit the image, then closes it; a zero result from any
        // step fails the assertion.
        HISDEST d = _is5_OpenFileDestW(Path(name), 0);
        ASSERT_NE(d, nullptr);
        ASSERT_NE(write(d), 0u);
        ASSERT_NE(_is5_CloseDest(d), 0u);
    }

    TempDir m_dir;
};

void Fill24(CISImageEx& img, int w, int h)
{
    // The values are varied bytes; for example i = 10 gives 290 + 3 = 293, stored as 37.
    ASSERT_EQ(img.Create(w, h, 24), 0);
    for (int i = 0; i < w * h * 3; ++i)
        img.GetBits()[i] = BYTE(i * 29 + i / 3);
}

uint32_t Be32At(const Bytes& b, size_t at)
{
    // Reads a big-endian 32-bit value, the byte order PNG uses for chunk lengths and pHYs fields.
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
} // namespace

TEST(ISImageExFileTypes, ExtensionsMapWithoutRegardToCase)
{
    // Extensions match in any case; .jpe, .pcd and names without an extension give IMAGEFILE_AUTO,
    // and "dir.png/file" shows the extension is taken from the last path part only.
    const std::pair<const char16_t*, int> cases[] = {
        {u"a.JPEG", IMAGEFILE_JPG},  {u"a.jpg", IMAGEFILE_JPG},  {u"b.Tif", IMAGEFILE_TIFF},
        {u"b.tiff", IMAGEFILE_TIFF}, {u"c.png", IMAGEFILE_PNG},  {u"d.bmp", IMAGEFILE_BMP},
        {u"e.pcx", IMAGEFILE_PCX},   {u"f.tga", IMAGEFILE_TGA},  {u"g.wmf", IMAGEFILE_WMF},
        {u"h.emf", IMAGEFILE_EMF},   {u"i.psd", IMAGEFILE_PSD},  {u"j.wbmp", IMAGEFILE_WBMP},
        {u"k.WBM", IMAGEFILE_WBMP},  {u"l.gif", IMAGEFILE_GIF},  {u"noextension", IMAGEFILE_AUTO},
        {u"m.jpe", IMAGEFILE_AUTO},  {u"n.pcd", IMAGEFILE_AUTO}, {u"dir.png/file", IMAGEFILE_AUTO},
    };
    for (auto [path, type] : cases)
        EXPECT_EQ(CISImageEx::FileTypeFromExtension(path), type) << gf::Utf16ToUtf8(path);
}

TEST(ISImageExFileTypes, RawExtensions)
{
    EXPECT_EQ(CISImageEx::IsRawExtension(u"/photos/IMG_1.CR2"), 1);
    EXPECT_EQ(CISImageEx::IsRawExtension(u"x.rw2"), 1);
    EXPECT_EQ(CISImageEx::IsRawExtension(u"x.Nef"), 1);
    // A name without a dot, or one that ends in a bare dot, is not a raw extension.
    EXPECT_EQ(CISImageEx::IsRawExtension(u"raw"), 0);
    EXPECT_EQ(CISImageEx::IsRawExtension(u"x.jpg"), 0);
    EXPECT_EQ(CISImageEx::IsRawExtension(u"x."), 0);
    CISImageEx img;
    // Asking for a raw thumbnail of a non-raw file gives 3.
    EXPECT_EQ(CISImageEx::LoadRawThumbnail(&img, u"x.jpg"), 3);
}

TEST(ISImageExFileTypes, SaveResolutionRecordsPerFormat)
{
    CISImageEx img;
    struct Row
    {
        int unit, type;
        ISRESOLUTION expected;
    };
    // Unit 1 leaves JPEG at 72 with unit 0 and BMP at zero. Unit 3 scales per-centimetre values to
    // per inch for JPEG (72 x 2.54) and to per metre for BMP and PNG (72 x 100 = 7200). Unit 2
    // converts per inch to per metre, for example 72 x 39.37 = 2834.64 for BMP. TIFF keeps 72 with
    // unit 3, and GIF gets 0 with unit 1.
    const Row rows[] = {
        {1, IMAGEFILE_JPG, {72, 72, 0}},
        {2, IMAGEFILE_JPG, {72, 72, 1}},
        {3, IMAGEFILE_JPG, {72 * 2.54, 72 * 2.54, 1}},
        {1, IMAGEFILE_BMP, {0, 0, 0}},
        {2, IMAGEFILE_BMP_8, {72 * 39.37, 72 * 39.37, 0}},
        {3, IMAGEFILE_BMP_1, {7200, 7200, 0}},
        {1, IMAGEFILE_PNG, {72, 72, 0}},
        {2, IMAGEFILE_PNG_8, {72 * 39.3701, 72 * 39.3701, 1}},
        {3, IMAGEFILE_PNG_1, {7200, 7200, 1}},
        {3, IMAGEFILE_TIFF, {72, 72, 3}},
        {2, IMAGEFILE_GIF, {0, 0, 1}},
    };
    for (const Row& r : rows)
    {
        // Every row starts from the same 72 so its expected values derive from one base.
        img.m_dSaveResX = img.m_dSaveResY = 72.0;
        img.m_nSaveResUnit = r.unit;
        // -1 in every field shows whether GetSaveResolution wrote it.
        ISRESOLUTION rec{-1, -1, -1};
        img.GetSaveResolution(r.type, &rec);
        EXPECT_DOUBLE_EQ(rec.x, r.expected.x) << r.type << "/" << r.unit;
        EXPECT_EQ(rec.unit, r.expected.unit) << r.type << "/" << r.unit;
    }
}

TEST_F(ISImageExFiles, LosslessTypesRoundTripThroughSaveAndDetection)
{
    CISImageEx src;
    Fill24(src, 7, 5);
    for (int type :
         {IMAGEFILE_BMP, IMAGEFILE_PCX, IMAGEFILE_PNG, IMAGEFILE_TIFF, IMAGEFILE_TGA, IMAGEFILE_PSD})
    {
        // The ".dat" name carries no type, so the type checked below must come from detection of
        // the contents.
        const std::string name = "rt" + std::to_string(type) + ".dat";
        ASSERT_EQ(src.Save(Path(name.c_str()), type), 0) << type;
        CISImageEx back;
        ASSERT_EQ(back.Load(Path(name.c_str()), IMAGEFILE_AUTO, 0), 0) << type;
        EXPECT_EQ(back.m_nFileType, type);
        EXPECT_EQ(back.m_nBpp, 24);
        EXPECT_EQ(back.m_nWidth, 7);
        EXPECT_EQ(back.m_nHeight, 5);
        // These types are lossless, so every byte must come back exactly.
        EXPECT_EQ(0, std::memcmp(back.GetBits(), src.GetBits(), 7 * 5 * 3)) << type;
        EXPECT_EQ(back.m_strPath, Path(name.c_str()));
    }
}

TEST_F(ISImageExFiles, PaletteAndBilevelTypesLoadAs24BitsWithTheirColours)
{
    // An 8-bit image of four palette colours and a 1-bit image.
    CISImageEx pal;
    ASSERT_EQ(pal.Create(6, 2, 8), 0);
    for (int i = 0; i < 12; ++i)
        pal.GetBits()[i] = BYTE(i % 4);
    // Bytes wrap, so for example i = 6 gives red 300, stored as 44; only indexes 0 to 3 are used
    // by the pixels.
    for (int i = 0; i < 256; ++i)
        pal.m_Palette[i] = RGBQUAD{BYTE(i * 50), BYTE(255 - i * 60), BYTE(i * 20 + 5), 0};
    pal.m_nColors = 256;
    for (int type : {IMAGEFILE_BMP_8, IMAGEFILE_PCX_8, IMAGEFILE_PNG_8, IMAGEFILE_TIFF_8, IMAGEFILE_TGA_8,
                     IMAGEFILE_PSD_8, IMAGEFILE_GIF})
    {
        const std::string name = "p" + std::to_string(type);
        ASSERT_EQ(pal.Save(Path(name.c_str()), type), 0) << type;
        CISImageEx back;
        ASSERT_EQ(back.Load(Path(name.c_str()), IMAGEFILE_AUTO, 0), 0) << type;
        EXPECT_EQ(back.m_nFileType, type);
        ASSERT_EQ(back.m_nBpp, 24);
        for (int i = 0; i < 12; ++i)
        {
            // Each pixel's red and blue must equal its palette entry, whatever depth the format
            // stored.
            const RGBQUAD c = pal.m_Palette[i % 4];
            ASSERT_EQ(back.GetBits()[3 * i], c.rgbRed) << type << " pixel " << i;
            ASSERT_EQ(back.GetBits()[3 * i + 2], c.rgbBlue) << type << " pixel " << i;
        }
    }
    CISImageEx bits;
    ASSERT_EQ(bits.Create(9, 2, 1), 0);
    // Rows of 9 one-bit pixels take 2 bytes each. Row 0 is 0xF0 0x80, so pixels 0 to 3 and 8 are
    // set; row 1 is 0x0F 0x00, so only pixels 4 to 7 are set.
    bits.GetBits()[0] = 0xF0, bits.GetBits()[1] = 0x80, bits.GetBits()[2] = 0x0F, bits.GetBits()[3] = 0x00;
    bits.m_Palette[0] = RGBQUAD{0, 0, 0, 0};
    bits.m_Palette[1] = RGBQUAD{255, 255, 255, 0};
    for (int type : {IMAGEFILE_TIFF_1, IMAGEFILE_PNG_1, IMAGEFILE_BMP_1})
    {
        const std::string name = "b" + std::to_string(type);
        ASSERT_EQ(bits.Save(Path(name.c_str()), type), 0) << type;
        CISImageEx back;
        ASSERT_EQ(back.Load(Path(name.c_str()), IMAGEFILE_AUTO, 0), 0) << type;
        EXPECT_EQ(back.m_nFileType, type);
        const BYTE* p = back.GetBits();
        EXPECT_EQ(p[0], 255) << type << ": bit 1 is white";
        EXPECT_EQ(p[3 * 4], 0) << type << ": bit 0 is black";
        EXPECT_EQ(p[3 * 8], 255) << type;
        // Pixel 13 is row 1, x 4, set in 0x0F, and pixel 9 is row 1, x 0, clear.
        EXPECT_EQ(p[3 * (9 + 4)], 255) << type;
        EXPECT_EQ(p[3 * 9], 0) << type;
    }
}

TEST_F(ISImageExFiles, GreyJpegLoadsAs24BitsAndPalettePngWithAlphaAs32)
{
    CISImageEx grey;
    ASSERT_EQ(grey.Create(8, 8, 8), 0);
    for (int i = 0; i < 64; ++i)
        grey.GetBits()[i] = BYTE(i * 4);
    for (int i = 0; i < 256; ++i)
        grey.m_Palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    // An 8-bit ramp of i x 4 saved as a grey JPEG must load as 24 bits with equal channels.
    ASSERT_EQ(grey.Save(Path("g.jpg"), IMAGEFILE_JPG_GRAY), 0);
    CISImageEx back;
    ASSERT_EQ(back.Load(Path("g.jpg"), IMAGEFILE_AUTO, 0), 0);
    EXPECT_EQ(back.m_nFileType, IMAGEFILE_JPG_GRAY);
    ASSERT_EQ(back.m_nBpp, 24);
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ(back.GetBits()[3 * i], back.GetBits()[3 * i + 1]);
        EXPECT_EQ(back.GetBits()[3 * i], back.GetBits()[3 * i + 2]);
    }

    // The same grey image saved as a palette PNG loads as 32 bits when alpha is asked for. Pixel
    // 10 keeps grey 40, and with no transparency chunk its alpha is 255.
    ASSERT_EQ(grey.Save(Path("p.png"), IMAGEFILE_PNG_8), 0);
    CISImageEx alpha;
    alpha.m_bWantAlpha = 1;
    ASSERT_EQ(alpha.Load(Path("p.png"), IMAGEFILE_AUTO, 0), 0);
    EXPECT_EQ(alpha.m_nFileType, IMAGEFILE_PNG_8);
    ASSERT_EQ(alpha.m_nBpp, 32);
    EXPECT_EQ(alpha.GetBits()[4 * 10], 40);
    EXPECT_EQ(alpha.GetBits()[4 * 10 + 3], 255);
}

namespace
{
// 4 x 2 pixels of indexes (or grey levels) at `depth` bits, rows packed as PNG and the
// library pack them, leftmost pixel in the highest bits.
Bytes PackRows(const std::vector<int>& values, int width, int depth)
{
    // Row bytes round the bits up: 4 pixels at depth 2 need (8 + 7) / 8 = 1 byte, and at depth 4
    // they need 2.
    const int rowBytes = (width * depth + 7) / 8;
    Bytes rows(size_t(rowBytes) * (values.size() / width), 0);
    for (size_t i = 0; i < values.size(); ++i)
    {
        const size_t y = i / width, x = i % width;
        // Leftmost pixels take the highest bits; at depth 2, x = 1 shifts by 8 - 2 - 2 = 4.
        const int shift = 8 - depth - int(x * depth % 8);
        rows[y * rowBytes + x * depth / 8] |= BYTE(values[i] << shift);
    }
    return rows;
}

// The file with a chunk put in right before its first IDAT.
Bytes WithChunkBeforeData(const Bytes& file, const char* type, const Bytes& data)
{
    // Skips the 8-byte signature, then steps chunk by chunk over the length, type, data and CRC,
    // 12 + n bytes each.
    for (size_t at = 8; at + 8 <= file.size();)
    {
        const uint32_t n = Be32At(file, at);
        if (std::memcmp(&file[at + 4], "IDAT", 4) == 0)
        {
            Bytes out(file.begin(), file.begin() + long(at));
            const Bytes chunk = pngtest::PngChunk(type, data);
            out.insert(out.end(), chunk.begin(), chunk.end());
            out.insert(out.end(), file.begin() + long(at), file.end());
            return out;
        }
        at += 12 + n;
    }
    // A file without IDAT comes back unchanged.
    return file;
}
} // namespace

TEST_F(ISImageExFiles, TransparencyOfPaletteGreyAndGifFilesBecomesAlphaWhenAskedFor)
{
    const std::vector<int> pixels = {0, 1, 2, 3, 3, 2, 1, 0};
    const RGBQUAD palette[4] = {{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}, {200, 210, 220, 0}};
    struct Case
    {
        const char* name;
        int colorType; // PNG's 3 (palette) or 0 (grey); -1 for a GIF
        int depth;
        Bytes trns;        // the PNG's transparency chunk; none when empty
        int gifKey;        // the GIF's transparent index, -1 for none
        int type;          // the type detection finds
        BYTE alpha[4];     // by pixel value
    };
    // A palette tRNS lists alpha by index, and indexes past its end stay opaque, so {0, 153} makes
    // index 0 clear and index 1 alpha 153. A grey tRNS is one 16-bit level, so {0, 2} makes level
    // 2 transparent. A GIF key of 2 clears index 2.
    const Case cases[] = {
        {"palette.png", 3, 8, {0, 153}, -1, IMAGEFILE_PNG_8, {0, 153, 255, 255}},
        {"palette4.png", 3, 4, {255, 255, 255, 7}, -1, IMAGEFILE_PNG_8, {255, 255, 255, 7}},
        {"palette1.png", 3, 1, {0}, -1, IMAGEFILE_PNG_1, {0, 255, 255, 255}},
        {"grey.png", 0, 8, {0, 2}, -1, IMAGEFILE_PNG_8, {255, 255, 0, 255}},
        {"grey2.png", 0, 2, {0, 3}, -1, IMAGEFILE_PNG_8, {255, 255, 255, 0}},
        {"grey1.png", 0, 1, {0, 0}, -1, IMAGEFILE_PNG_1, {0, 255, 255, 255}},
        {"opaque-palette.png", 3, 8, {}, -1, IMAGEFILE_PNG_8, {255, 255, 255, 255}},
        {"opaque-grey.png", 0, 4, {}, -1, IMAGEFILE_PNG_8, {255, 255, 255, 255}},
        {"keyed.gif", -1, 2, {}, 2, IMAGEFILE_GIF, {255, 255, 0, 255}},
        {"plain.gif", -1, 2, {}, -1, IMAGEFILE_GIF, {255, 255, 255, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int levels = 1 << c.depth;
        std::vector<int> values = pixels;
        for (int& v : values)
            v = c.depth == 1 ? (v == 0 ? 0 : 1) : v; // a 1-bit file has two values
        if (c.colorType == -1)
        {
            const Bytes idx(values.begin(), values.end());
            WriteWith(c.name, [&](HISDEST d)
                      { return _is5_WriteGIF(d, idx.data(), 4, 2, 4, 0, c.gifKey, 2, palette, 0); });
        }
        else
        {
            const Bytes rows = PackRows(values, 4, c.depth);
            WriteWith(c.name,
                      [&](HISDEST d)
                      {
                          // Each of the 2 rows is rows.size() / 2 bytes, and the palette count is
                          // capped at the 4 defined colours.
                          return _is5_WritePNG(d, rows.data(), 4, 2, UINT32(rows.size() / 2), UINT32(c.depth),
                                               UINT32(std::min(levels, 4)), palette, UINT32(c.colorType), 0.0,
                                               nullptr, 0);
                      });
            if (!c.trns.empty())
            {
                // The tRNS chunk is spliced in before the image data and the file rewritten in
                // place.
                const Bytes file = WithChunkBeforeData(ReadFile(c.name), "tRNS", c.trns);
                std::ofstream(m_dir.Utf8(c.name), std::ios::binary)
                    .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
            }
        }
        CISImageEx plain, alpha;
        alpha.m_bWantAlpha = 1;
        ASSERT_EQ(plain.Load(Path(c.name), IMAGEFILE_AUTO, 0), 0);
        ASSERT_EQ(alpha.Load(Path(c.name), IMAGEFILE_AUTO, 0), 0);
        EXPECT_EQ(plain.m_nFileType, c.type);
        EXPECT_EQ(alpha.m_nFileType, c.type);
        ASSERT_EQ(plain.m_nBpp, 24);
        ASSERT_EQ(alpha.m_nBpp, 32);
        ASSERT_EQ(alpha.m_nWidth, 4);
        ASSERT_EQ(alpha.m_nHeight, 2);
        for (size_t i = 0; i < values.size(); ++i)
        {
            const int v = values[i];
            const BYTE* rgb = plain.GetBits() + 3 * i;
            const BYTE* rgba = alpha.GetBits() + 4 * i;
            // The colours are those the plain read gives, which are the file's own.
            const BYTE want = c.colorType == 0 ? BYTE(v * 255 / (levels - 1)) : palette[v].rgbRed;
            EXPECT_EQ(rgb[0], want) << "pixel " << i;
            // The alpha read must give the same colours as the plain read, adding only the alpha
            // byte.
            EXPECT_EQ(Bytes(rgba, rgba + 3), Bytes(rgb, rgb + 3)) << "pixel " << i;
            EXPECT_EQ(rgba[3], c.alpha[v]) << "pixel " << i;
        }
    }
}

TEST_F(ISImageExFiles, LargeJpegForSmallPreviewDecodesReducedAndKeepsFullSize)
{
    std::vector<BYTE> flat(size_t(4000) * 3000 * 3, 128);
    WriteWith("big.jpg", [&](HISDEST d)
              { return _is5_WriteJPG(d, flat.data(), 4000, 3000, 24, 12000, 50, nullptr, 0); });
    struct Row
    {
        int pw, ph, w, h;
    };
    // A preview of 400 x 300 takes the 1/8 read, 500 x 375, which still covers it. For 600 x 400,
    // 1/8 would be too narrow, so the 1/4 read of 1000 x 750 is used. No preview size reads the
    // whole image.
    for (const Row& r : {Row{400, 300, 500, 375}, Row{600, 400, 1000, 750}, Row{0, 0, 4000, 3000}})
    {
        CISImageEx img;
        img.SetPreviewSize(r.pw, r.ph);
        ASSERT_EQ(img.Load(Path("big.jpg"), IMAGEFILE_AUTO, 0), 0);
        EXPECT_EQ(img.m_nWidth, r.w) << r.pw;
        EXPECT_EQ(img.m_nHeight, r.h) << r.pw;
        // The file's full size is kept even when a reduced read is decoded.
        EXPECT_EQ(img.m_nJpegFullWidth, 4000);
        EXPECT_EQ(img.m_nJpegFullHeight, 3000);
    }
}

TEST_F(ISImageExFiles, TiffWithNonSquarePixelsIsStretchedToSquare)
{
    std::vector<BYTE> px(size_t(1000) * 500 * 3, 90);
    const ISRESOLUTION wide{200.0, 100.0, 2};
    WriteWith("wide.tif", [&](HISDEST d)
              { return _is5_WriteTIFF(d, px.data(), 1000, 500, 24, 3000, nullptr, 1, &wide, 0); });
    const ISRESOLUTION near{110.0, 100.0, 2};
    WriteWith("near.tif", [&](HISDEST d)
              { return _is5_WriteTIFF(d, px.data(), 1000, 500, 24, 3000, nullptr, 1, &near, 0); });
    CISImageEx a, b;
    ASSERT_EQ(a.Load(Path("wide.tif"), IMAGEFILE_AUTO, 0), 0);
    // A vertical resolution half the horizontal one makes pixels twice as tall as they are wide,
    // so 500 rows become 1000 and the stored resolution stays.
    EXPECT_EQ(a.m_nWidth, 1000);
    EXPECT_EQ(a.m_nHeight, 1000);
    EXPECT_EQ(a.m_nResUnit, 2);
    EXPECT_EQ(a.m_dResX, 200.0);
    ASSERT_EQ(b.Load(Path("near.tif"), IMAGEFILE_AUTO, 0), 0);
    // 110 against 100 is close enough that the picture keeps its stored height.
    EXPECT_EQ(b.m_nHeight, 500);
}

TEST_F(ISImageExFiles, TiffWithAbsurdPixelAspectIsNotStretched)
{
    // Resolutions that differ by more than eight times (or overflow the ratio) come from
    // damaged files: the picture keeps its stored size instead of being stretched to
    // gigabytes.
    std::vector<BYTE> px(size_t(40) * 30 * 3, 90);
    const struct
    {
        ISRESOLUTION res;
        int height;
    } cases[] = {{{1.0, 1.0e6, 2}, 30},  {{1.0e6, 1.0, 2}, 30},  {{1.0e-30, 1.0e30, 2}, 30},
                 {{1.0e30, 1.0e-30, 2}, 30}, {{100.0, 800.0, 2}, 3}, {{800.0, 100.0, 2}, 240}};
    for (const auto& c : cases)
    {
        WriteWith("odd.tif", [&](HISDEST d)
                  { return _is5_WriteTIFF(d, px.data(), 40, 30, 24, 120, nullptr, 1, &c.res, 0); });
        CISImageEx img;
        ASSERT_EQ(img.Load(Path("odd.tif"), IMAGEFILE_AUTO, 0), 0) << c.res.x << " x " << c.res.y;
        EXPECT_EQ(img.m_nWidth, 40);
        EXPECT_EQ(img.m_nHeight, c.height) << c.res.x << " x " << c.res.y;
    }
}

TEST_F(ISImageExFiles, ResolutionIsReadAndBecomesTheSaveResolution)
{
    const Bytes px = {1, 2, 3};
    const ISRESOLUTION jfif{72.0, 72.0, 1};
    WriteWith("r.jpg", [&](HISDEST d) { return _is5_WriteJPG(d, px.data(), 1, 1, 24, 3, 90, &jfif, 0); });
    const ISRESOLUTION phys{2835.0, 2835.0, 1};
    WriteWith("r.png",
              [&](HISDEST d) { return _is5_WritePNG(d, px.data(), 1, 1, 3, 8, 0, nullptr, 2, 0, &phys, 0); });
    CISImageEx j, p, g;
    ASSERT_EQ(j.Load(Path("r.jpg"), IMAGEFILE_AUTO, 0), 0);
    // The JFIF unit 1 comes back as unit 2, and the save resolution takes the values that were
    // read.
    EXPECT_EQ(j.m_nResUnit, 2);
    EXPECT_EQ(j.m_dResX, 72.0);
    EXPECT_EQ(j.m_dSaveResX, 72.0);
    EXPECT_EQ(j.m_nSaveResUnit, 2);
    ASSERT_EQ(p.Load(Path("r.png"), IMAGEFILE_AUTO, 0), 0);
    // 2835 per metre with PNG unit 1 reads as unit 3 and 28.35 per centimetre.
    EXPECT_EQ(p.m_nResUnit, 3);
    EXPECT_DOUBLE_EQ(p.m_dResX, 28.35);
    ASSERT_EQ(j.Save(Path("r.gif"), IMAGEFILE_AUTO), 0);
    ASSERT_EQ(g.Load(Path("r.gif"), IMAGEFILE_AUTO, 0), 0);
    // GIF stores no resolution, so the defaults apply.
    EXPECT_EQ(g.m_dResX, 300.0) << "formats without a resolution record read 300";
    EXPECT_EQ(g.m_nResUnit, 1);
}

TEST_F(ISImageExFiles, SavingAt72PerInchWritesPixelsPerMetre)
{
    CISImageEx img;
    Fill24(img, 2, 2);
    img.m_dSaveResX = img.m_dSaveResY = 72.0;
    img.m_nSaveResUnit = 2;
    ASSERT_EQ(img.Save(Path("s.png"), IMAGEFILE_AUTO), 0);
    ASSERT_EQ(img.Save(Path("s.bmp"), IMAGEFILE_AUTO), 0);
    const Bytes png = ReadFile("s.png");
    // Finds the pHYs type while leaving out the literal's terminating zero; its first data value
    // follows 4 bytes later.
    const auto at = std::search(png.begin(), png.end(), std::begin("pHYs"), std::end("pHYs") - 1);
    ASSERT_NE(at, png.end());
    EXPECT_EQ(Be32At(png, size_t(at - png.begin()) + 4), 2835u) << "72 x 39.3701 = 2834.6";
    const Bytes bmp = ReadFile("s.bmp");
    // Offset 38 is the start of the BMP info header's horizontal pixels-per-metre field; its two
    // low bytes are read.
    EXPECT_EQ(bmp[38] | bmp[39] << 8, 2835) << "72 x 39.37 = 2834.64";
    CISImageEx back;
    ASSERT_EQ(back.Load(Path("s.bmp"), IMAGEFILE_AUTO, 0), 0);
    // BMP per-metre values read back as 28.35 per centimetre.
    EXPECT_EQ(back.m_nResUnit, 3);
    EXPECT_DOUBLE_EQ(back.m_dResX, 28.35);
}

TEST_F(ISImageExFiles, GifAndWbmpFromColourImages)
{
    CISImageEx img;
    ASSERT_EQ(img.Create(3, 1, 24), 0);
    const BYTE px[9] = {255, 255, 255, 200, 210, 220, 20, 30, 40};
    std::memcpy(img.GetBits(), px, 9);
    ASSERT_EQ(img.Save(Path("c.gif"), IMAGEFILE_AUTO), 0);
    CISImageEx gif;
    ASSERT_EQ(gif.Load(Path("c.gif"), IMAGEFILE_AUTO, 0), 0);
    EXPECT_EQ(gif.m_nFileType, IMAGEFILE_GIF);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(gif.GetBits()[i], px[i], 8) << "quantised to 256 colours";
    ASSERT_EQ(img.Save(Path("c.wbmp"), IMAGEFILE_AUTO), 0);
    CISImageEx wbmp;
    ASSERT_EQ(wbmp.Load(Path("c.wbmp"), IMAGEFILE_AUTO, 0), 0);
    EXPECT_EQ(wbmp.m_nFileType, IMAGEFILE_WBMP);
    EXPECT_EQ(wbmp.GetBits()[0], 255);
    EXPECT_EQ(wbmp.GetBits()[3], 255) << "near white within the tolerance of 128";
    // 20, 30, 40 is dark, so it becomes black.
    EXPECT_EQ(wbmp.GetBits()[6], 0);
}

TEST_F(ISImageExFiles, JpegSaveKeepsQualityAndResolutionOfConvertedImages)
{
    CISImageEx pal;
    ASSERT_EQ(pal.Create(16, 16, 8), 0);
    // 256 pixels, one per palette index, so every entry is used.
    for (int i = 0; i < 256; ++i)
    {
        pal.GetBits()[i] = BYTE(i);
        pal.m_Palette[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
    }
    pal.m_nSaveResUnit = 2;
    pal.m_dSaveResX = pal.m_dSaveResY = 150.0;
    pal.m_nJpegQuality = 20;
    ASSERT_EQ(pal.Save(Path("low.jpg"), IMAGEFILE_AUTO), 0);
    pal.m_nJpegQuality = 100;
    ASSERT_EQ(pal.Save(Path("high.jpg"), IMAGEFILE_AUTO), 0);
    // A lower quality must give a smaller file for the same image.
    EXPECT_LT(ReadFile("low.jpg").size(), ReadFile("high.jpg").size());
    CISImageEx back;
    ASSERT_EQ(back.Load(Path("high.jpg"), IMAGEFILE_AUTO, 0), 0);
    // The palette image is converted for JPEG yet keeps its save resolution.
    EXPECT_EQ(back.m_dResX, 150.0);
    EXPECT_EQ(back.m_nResUnit, 2);
}

TEST_F(ISImageExFiles, SaveRefusesUnknownTypesWithoutLeavingAFile)
{
    CISImageEx img;
    Fill24(img, 2, 2);
    // 5 means a type that can't be written and 2 an empty path; an empty image also gives 5. None
    // of these leaves a file.
    EXPECT_EQ(img.Save(Path("x.unknown"), IMAGEFILE_AUTO), 5);
    EXPECT_FALSE(Exists("x.unknown"));
    EXPECT_EQ(img.Save(Path("x.pcd"), IMAGEFILE_PCD), 5) << "Photo CD is read only";
    EXPECT_FALSE(Exists("x.pcd"));
    EXPECT_EQ(img.Save(u"", IMAGEFILE_PNG), 2);
    CISImageEx empty;
    EXPECT_EQ(empty.Save(Path("e.png"), IMAGEFILE_PNG), 5);
    EXPECT_FALSE(Exists("e.png"));
    EXPECT_NE(img.Save(u"/nonexistent/dir/x.png", IMAGEFILE_AUTO), 0);
}

TEST_F(ISImageExFiles, FailedLoadLeavesTheImageUnchanged)
{
    CISImageEx img;
    Fill24(img, 3, 2);
    ASSERT_EQ(img.Save(Path("ok.png"), IMAGEFILE_AUTO), 0);
    ASSERT_EQ(img.Load(Path("ok.png"), IMAGEFILE_AUTO, 0), 0);
    const BYTE first = img.GetBits()[0];
    // A valid PNG signature followed by garbage gets past detection and then fails to decode.
    std::ofstream(m_dir.Utf8("bad.png"), std::ios::binary) << "\x89PNG\r\n\x1a\n garbage";
    std::ofstream(m_dir.Utf8("text.txt")) << "no image";
    for (const char* name : {"bad.png", "text.txt", "missing.jpg"})
    {
        // Every failed load keeps the previous pixels, size and path.
        EXPECT_NE(img.Load(Path(name), IMAGEFILE_AUTO, 0), 0) << name;
        EXPECT_EQ(img.m_nWidth, 3) << name;
        EXPECT_EQ(img.GetBits()[0], first) << name;
        EXPECT_EQ(img.m_strPath, Path("ok.png")) << name;
    }
    // Text is no image type, so it gives 5, an empty path gives 2, and an unknown type number
    // gives 5.
    EXPECT_EQ(img.Load(Path("text.txt"), IMAGEFILE_AUTO, 0), 5);
    EXPECT_EQ(img.Load(u"", IMAGEFILE_AUTO, 0), 2);
    EXPECT_EQ(img.Load(Path("ok.png"), 99, 0), 5) << "a type number no reader handles";
    EXPECT_EQ(img.m_nWidth, 3);
}

TEST_F(ISImageExFiles, ThirtyTwoBitWritersAndSixteenBitPng)
{
    CISImageEx rgba;
    ASSERT_EQ(rgba.Create(2, 1, 32), 0);
    const BYTE px[8] = {10, 20, 30, 0, 40, 50, 60, 128};
    std::memcpy(rgba.GetBits(), px, 8);
    // These writers return 1 on success; a 24-bit image is refused with 0.
    ASSERT_EQ(rgba.SavePNG32(Path("a.png")), 1);
    ASSERT_EQ(rgba.SaveTIFF32(Path("a.tif")), 1);
    for (const char* name : {"a.png", "a.tif"})
    {
        CISImageEx back;
        back.m_bWantAlpha = 1;
        ASSERT_EQ(back.Load(Path(name), IMAGEFILE_AUTO, 0), 0) << name;
        ASSERT_EQ(back.m_nBpp, 32);
        // Alpha values 0 and 128 come back with colours that are unchanged.
        EXPECT_EQ(0, std::memcmp(back.GetBits(), px, 8)) << name;
    }
    CISImageEx rgb;
    Fill24(rgb, 1, 1);
    EXPECT_EQ(rgb.SavePNG32(Path("no.png")), 0);

    // B, G, R, A rows bottom-up become R, G, B, A rows top-down.
    const BYTE bgra[8] = {1, 2, 3, 4, 5, 6, 7, 8}; // bottom row, then top row
    ASSERT_EQ(CISImageEx::WriteBGRAasPNG(Path("q.png"), bgra, 1, 2), 1);
    CISImageEx q;
    q.m_bWantAlpha = 1;
    ASSERT_EQ(q.Load(Path("q.png"), IMAGEFILE_AUTO, 0), 0);
    // The top row {5, 6, 7, 8} comes first as 7, 6, 5, 8, then the bottom row {1, 2, 3, 4} as 3,
    // 2, 1, 4.
    EXPECT_EQ(Bytes(q.GetBits(), q.GetBits() + 8), (Bytes{7, 6, 5, 8, 3, 2, 1, 4}));

    CISImageEx notSixteen;
    // An 8-bit PNG and a missing file both give 5 from the 16-bit reader.
    EXPECT_EQ(notSixteen.LoadPNG16(Path("q.png")), 5);
    EXPECT_EQ(notSixteen.LoadPNG16(Path("missing.png")), 5);
}

TEST_F(ISImageExFiles, SixteenBitPngLoadsAs48Bits)
{
    // 1 x 1 RGB of 16 bits per channel, one filter-0 row, stored with zlib.
    const Bytes row = {0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    // 64 bytes is room enough for compressing 7 bytes; compress writes the real length to zlen.
    Bytes z(64);
    uLongf zlen = uLongf(z.size());
    ASSERT_EQ(compress(z.data(), &zlen, row.data(), uLong(row.size())), Z_OK);
    z.resize(zlen);
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    auto chunk = [&](const char* type, const Bytes& d)
    {
        const uint32_t n = uint32_t(d.size());
        Bytes c = {BYTE(n >> 24), BYTE(n >> 16), BYTE(n >> 8), BYTE(n)};
        c.insert(c.end(), type, type + 4);
        c.insert(c.end(), d.begin(), d.end());
        // The CRC covers the chunk type and data but not the length.
        const uLong crc = crc32(0, c.data() + 4, uInt(c.size() - 4));
        c.insert(c.end(), {BYTE(crc >> 24), BYTE(crc >> 16), BYTE(crc >> 8), BYTE(crc)});
        png.insert(png.end(), c.begin(), c.end());
    };
    // IHDR: width 1, height 1, depth 16, colour type 2 (RGB), then compression, filter and
    // interlace all 0.
    chunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 16, 2, 0, 0, 0});
    chunk("IDAT", z);
    chunk("IEND", {});
    std::ofstream(m_dir.Utf8("lut.png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    CISImageEx img;
    ASSERT_EQ(img.LoadPNG16(Path("lut.png")), 0);
    EXPECT_EQ(img.m_nBpp, 48);
    const uint16_t* v = reinterpret_cast<const uint16_t*>(img.GetBits());
    // Each sample is read back as the big-endian value stored in the file.
    EXPECT_EQ(v[0], 0x1234);
    EXPECT_EQ(v[1], 0x5678);
    EXPECT_EQ(v[2], 0x9ABC);
    EXPECT_EQ(img.LoadPNG16(Path("missing.png")), 5);
    EXPECT_EQ(img.m_nBpp, 48) << "a failed read leaves the image as it was";
}

TEST_F(ISImageExFiles, ResolutionSurvivesSaveAndLoadInEveryFormatThatStoresIt)
{
    CISImageEx img;
    Fill24(img, 4, 3);
    for (int unit : {2, 3})
        for (int type : {IMAGEFILE_JPG, IMAGEFILE_BMP, IMAGEFILE_PNG, IMAGEFILE_TIFF})
        {
            img.m_dSaveResX = 150.0;
            img.m_dSaveResY = 75.0;
            img.m_nSaveResUnit = unit;
            const std::string name = "res" + std::to_string(unit) + "_" + std::to_string(type);
            ASSERT_EQ(img.Save(Path(name.c_str()), type), 0);
            CISImageEx back;
            ASSERT_EQ(back.Load(Path(name.c_str()), IMAGEFILE_AUTO, 0), 0);
            // Compare in dots per inch whatever unit the format keeps.
            auto perInch = [](double v, int u) { return u == 3 ? v * 2.54 : v; };
            const double want = perInch(150.0, unit), wantY = perInch(75.0, unit);
            // A 1% tolerance allows for formats that round to whole pixels per metre.
            EXPECT_NEAR(perInch(back.m_dResX, back.m_nResUnit), want, want * 0.01) << type << "/" << unit;
            EXPECT_NEAR(perInch(back.m_dResY, back.m_nResUnit), wantY, wantY * 0.01) << type << "/" << unit;
            // Every one of these formats stores a real unit, never unit 1.
            EXPECT_NE(back.m_nResUnit, 1) << type << "/" << unit;
        }
}

TEST_F(ISImageExFiles, PaletteAndBilevelDepthsKeepSizePixelsAndResolution)
{
    // 9 x 3: rows of 1-bit images end inside a byte.
    CISImageEx pal, bits, two;
    ASSERT_EQ(pal.Create(9, 3, 8), 0);
    // Pixel indexes cycle through 0 to 4 in a scattered order, so five palette entries are used.
    for (int i = 0; i < 27; ++i)
        pal.GetBits()[i] = BYTE((i * 7) % 5);
    for (int i = 0; i < 256; ++i)
        pal.m_Palette[i] = RGBQUAD{BYTE(i * 40), BYTE(250 - i * 30), BYTE(i * 60 + 3), 0};
    ASSERT_EQ(bits.Create(9, 3, 1), 0);
    // 9 pixels take 2 bytes per row, so three rows are 6 bytes.
    const BYTE packed[6] = {0xA5, 0x80, 0x3C, 0x00, 0xFF, 0x80};
    std::memcpy(bits.GetBits(), packed, 6);
    bits.m_Palette[0] = RGBQUAD{0, 0, 0, 0};
    bits.m_Palette[1] = RGBQUAD{255, 255, 255, 0};
    ASSERT_EQ(two.Create(9, 3, 8), 0);
    for (int i = 0; i < 27; ++i)
        two.GetBits()[i] = BYTE(i % 3 == 0);
    two.m_Palette[0] = RGBQUAD{0, 0, 0, 0};
    two.m_Palette[1] = RGBQUAD{255, 255, 255, 0};
    two.m_nColors = 2;
    struct Row
    {
        CISImageEx* src;
        int type;
        bool storesResolution, lossless;
    };
    const Row rows[] = {
        {&pal, IMAGEFILE_BMP_8, true, true},  {&pal, IMAGEFILE_PNG_8, true, true},
        {&pal, IMAGEFILE_TIFF_8, true, true}, {&pal, IMAGEFILE_PCX_8, false, true},
        {&pal, IMAGEFILE_TGA_8, false, true}, {&pal, IMAGEFILE_PSD_8, false, true},
        {&pal, IMAGEFILE_GIF, false, true},   {&bits, IMAGEFILE_TIFF_1, true, true},
        {&bits, IMAGEFILE_PNG_1, true, true}, {&bits, IMAGEFILE_BMP_1, true, true},
        {&two, IMAGEFILE_WBMP, false, true},  {&pal, IMAGEFILE_JPG_GRAY, true, false},
    };
    for (const Row& r : rows)
    {
        r.src->m_dSaveResX = 150.0;
        r.src->m_dSaveResY = 120.0; // unequal, but too close for the TIFF reader to stretch
        r.src->m_nSaveResUnit = 2;
        const std::string name = "d" + std::to_string(r.type);
        ASSERT_EQ(r.src->Save(Path(name.c_str()), r.type), 0) << r.type;
        CISImageEx back;
        ASSERT_EQ(back.Load(Path(name.c_str()), IMAGEFILE_AUTO, 0), 0) << r.type;
        EXPECT_EQ(back.m_nFileType, r.type);
        ASSERT_EQ(back.m_nBpp, 24) << r.type;
        ASSERT_EQ(back.m_nWidth, 9) << r.type;
        ASSERT_EQ(back.m_nHeight, 3) << r.type;
        CISImageEx want;
        // The grey JPEG is compared with CISImageEx's own grey conversion, within 12 for the JPEG
        // loss; every other type must match the source converted to 24 bits.
        if (r.type == IMAGEFILE_JPG_GRAY)
            ASSERT_EQ(r.src->ToGray8Into(&want), 0);
        else
            ASSERT_EQ(want.CopyFrom(r.src), 0);
        ASSERT_EQ(want.ConvertTo24(), 0);
        for (int i = 0; i < 27 * 3; ++i)
            if (r.lossless)
                ASSERT_EQ(back.GetBits()[i], want.GetBits()[i]) << r.type << " byte " << i;
            else
                ASSERT_NEAR(back.GetBits()[i], want.GetBits()[i], 12) << r.type << " byte " << i;
        if (r.storesResolution)
        {
            // Scales per-centimetre values to per inch before comparing with 150 and 120.
            const double scale = back.m_nResUnit == 3 ? 2.54 : 1.0;
            EXPECT_NE(back.m_nResUnit, 1) << r.type;
            EXPECT_NEAR(back.m_dResX * scale, 150.0, 1.5) << r.type;
            EXPECT_NEAR(back.m_dResY * scale, 120.0, 1.2) << r.type;
        }
        else
        {
            // Formats without a resolution read back 300 with unit 1.
            EXPECT_EQ(back.m_dResX, 300.0) << r.type;
            EXPECT_EQ(back.m_nResUnit, 1) << r.type;
        }
    }
}

TEST_F(ISImageExFiles, BilevelFilesKeepAPaletteWhoseFirstEntryIsWhite)
{
    CISImageEx bits;
    ASSERT_EQ(bits.Create(3, 1, 1), 0);
    // With index 0 white and index 1 black, 0, 1, 0 must read back as white, black, white.
    bits.GetBits()[0] = 0x40; // 0, 1, 0
    bits.m_Palette[0] = RGBQUAD{255, 255, 255, 0};
    bits.m_Palette[1] = RGBQUAD{0, 0, 0, 0};
    for (int type : {IMAGEFILE_TIFF_1, IMAGEFILE_PNG_1, IMAGEFILE_BMP_1})
    {
        const std::string name = "w" + std::to_string(type);
        ASSERT_EQ(bits.Save(Path(name.c_str()), type), 0) << type;
        CISImageEx back;
        ASSERT_EQ(back.Load(Path(name.c_str()), IMAGEFILE_AUTO, 0), 0) << type;
        ASSERT_EQ(back.m_nBpp, 24);
        EXPECT_EQ(Bytes(back.GetBits(), back.GetBits() + 9), (Bytes{255, 255, 255, 0, 0, 0, 255, 255, 255}))
            << type;
    }
}

TEST_F(ISImageExFiles, AProcessKilledWhileSavingLeavesTheOldImageIntact)
{
    // The fast style forks the child straight away, without re-running the test binary.
    GTEST_FLAG_SET(death_test_style, "fast");
    CISImageEx old;
    Fill24(old, 4, 3);
    ASSERT_EQ(old.Save(Path("picture.png"), IMAGEFILE_AUTO), 0);
    const Bytes before = ReadFile("picture.png");
    CISImageEx changed;
    ASSERT_EQ(changed.Create(9, 7, 24), 0);
    // The fault hook ends the child with code 3 while the save is in progress, and the parent then
    // checks the old file is intact.
    EXPECT_EXIT(
        {
            gf::SetSaveFaultHook([](const char*) { ::_exit(3); });
            changed.Save(Path("picture.png"), IMAGEFILE_AUTO);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(ReadFile("picture.png"), before);
    CISImageEx back;
    ASSERT_EQ(back.Load(Path("picture.png"), IMAGEFILE_AUTO, 0), 0);
    EXPECT_EQ(back.m_nWidth, 4);
    EXPECT_EQ(back.m_nHeight, 3);
}

TEST(ISImageExTempFolder, FollowsTheProgramsTempFolderAndRefusesOverlongOnes)
{
    TempDir dir;
    // A 250-character folder name inside the temp folder makes a path longer than 260 characters.
    const std::string longName(250, 'd');
    ASSERT_EQ(mkdir(dir.Utf8(longName.c_str()).c_str(), 0700), 0);
    const struct
    {
        std::optional<std::string> tmpdir;
        std::string expected;
    } cases[] = {
        {dir.Path(), dir.Path() + "/"},
        {dir.Path() + "/", dir.Path() + "/"},
        {std::nullopt, "/tmp/"},
        {"relative/folder", "/tmp/"},
        {dir.Utf8("missing"), "/tmp/"},
        {dir.Utf8(longName.c_str()), ""}, // beyond 260 characters
    };
    for (const auto& c : cases)
    {
        // EnvVar sets TMPDIR, or unsets it for nullopt, for the length of one case.
        EnvVar tmp("TMPDIR", c.tmpdir);
        EXPECT_EQ(CISImageEx::GetTempFolder().ToUtf8(), c.expected) << c.tmpdir.value_or("(unset)");
    }
}

// The main image's way in and the export's way out: straight between the file and a
// CQuickBitmap, with the pixels and bytes of the way through a 24-bit buffer.
TEST_F(ISImageExFiles, JpegLoadsStraightIntoABitmapWithTheBufferedPixelsAndResolution)
{
    struct Case
    {
        const char* name;
        int quality;
        BYTE progressive;
        int resUnit; // 2 per inch, 3 per centimetre
    };
    // Covers different qualities, a progressive file, and both resolution units.
    const Case cases[] = {{"420.jpg", 75, 0, 2}, {"444.jpg", 95, 0, 3}, {"prog.jpg", 85, 1, 2}};
    for (const Case& k : cases)
    {
        CISImageEx src;
        Fill24(src, 37, 23);
        src.m_nJpegQuality = k.quality;
        src.m_bJpegFlag = k.progressive;
        src.m_dSaveResX = 72;
        src.m_dSaveResY = 96;
        src.m_nSaveResUnit = k.resUnit;
        ASSERT_EQ(src.Save(Path(k.name), IMAGEFILE_AUTO), 0);

        CISImageEx buffered;
        ASSERT_EQ(buffered.Load(Path(k.name), IMAGEFILE_AUTO, 0), 0);
        CQuickBitmap expected;
        // The buffered load's pixels, put into a bitmap, are the reference for the direct read.
        expected.SetFromRGB24(buffered.GetBits(), 37, 23);

        CISImageEx file;
        CQuickBitmap image;
        image.m_nColorModel = 3; // the bitmap's own tags stay
        ASSERT_EQ(file.LoadJpegInto(Path(k.name), image), 0) << k.name;
        ASSERT_EQ(image.GetWidth(), 37);
        ASSERT_EQ(image.GetHeight(), 23);
        // The bitmap has 4 bytes per pixel, so all 37 x 23 pixels are compared.
        EXPECT_EQ(0, std::memcmp(image.GetBits(), expected.GetBits(), 37 * 23 * 4)) << k.name;
        EXPECT_EQ(image.m_nColorModel, 3);
        // The direct read fills only the bitmap, leaving no pixels in the CISImageEx, yet it sets
        // the same resolution and file type fields as Load.
        EXPECT_TRUE(file.IsEmpty());
        EXPECT_EQ(file.m_nResUnit, buffered.m_nResUnit) << k.name;
        EXPECT_DOUBLE_EQ(file.m_dResX, buffered.m_dResX) << k.name;
        EXPECT_DOUBLE_EQ(file.m_dResY, buffered.m_dResY) << k.name;
        EXPECT_DOUBLE_EQ(file.m_dSaveResY, buffered.m_dSaveResY) << k.name;
        EXPECT_EQ(file.m_nSaveResUnit, buffered.m_nSaveResUnit) << k.name;
        EXPECT_EQ(file.m_nFileType, IMAGEFILE_JPG);
    }
}

TEST_F(ISImageExFiles, JpegIntoABitmapLeavesOtherFilesToLoadAndTheBitmapAsItWasOnFailure)
{
    CISImageEx src;
    Fill24(src, 160, 120); // cut in half, the file ends inside its scan
    ASSERT_EQ(src.Save(Path("ok.jpg"), IMAGEFILE_AUTO), 0);
    ASSERT_EQ(src.Save(Path("ok.png"), IMAGEFILE_AUTO), 0);
    ASSERT_EQ(src.Save(Path("grey.jpg"), IMAGEFILE_JPG_GRAY), 0);
    const Bytes whole = ReadFile("ok.jpg");
    {
        std::ofstream cut(m_dir.Utf8("cut.jpg"), std::ios::binary);
        cut.write(reinterpret_cast<const char*>(whole.data()), std::streamsize(whole.size() / 2));
    }
    struct Case
    {
        const char* name;
        int previewWidth; // a reduced read belongs to Load
        // true expects -1, meaning the file was passed on to Load; false expects a positive error
        // code.
        bool passedOn;    // -1: not this reader's file
    };
    // A PNG, a grey JPEG and a read reduced for a preview are passed on; a truncated or missing
    // file is an error.
    const Case cases[] = {{"ok.png", 0, true},  {"grey.jpg", 0, true}, {"ok.jpg", 8, true},
                          {"cut.jpg", 0, false}, {"missing.jpg", 0, false}};
    for (const Case& k : cases)
    {
        CQuickBitmap image;
        image.Create(3, 2);
        image.Fill(RGB(1, 2, 3), 4);
        CISImageEx file;
        file.SetPreviewSize(k.previewWidth, k.previewWidth);
        const int code = file.LoadJpegInto(Path(k.name), image);
        if (k.passedOn)
            EXPECT_EQ(code, -1) << k.name;
        else
            EXPECT_GT(code, 0) << k.name;
        // Bytes 0 and 3 must still hold the fill's values, so neither a passed-on nor a failed
        // read touched the bitmap.
        ASSERT_EQ(image.GetWidth(), 3) << k.name;
        EXPECT_EQ(image.GetBits()[0], 3) << k.name;
        EXPECT_EQ(image.GetBits()[3], 4) << k.name;
    }
    CQuickBitmap image;
    // An empty path gives 2.
    EXPECT_EQ(CISImageEx().LoadJpegInto(u"", image), 2);
}

TEST_F(ISImageExFiles, SavingFromABitmapWritesTheBytesOfSavingItsRGBCopy)
{
    CQuickBitmap image;
    image.Create(41, 29);
    for (int i = 0; i < 41 * 29 * 4; ++i)
        image.GetBits()[i] = BYTE(i * 13 + i / 7); // alphas of every value: dropped
    struct Case
    {
        const char* name;
        int quality;
        BYTE progressive;
    };
    const Case cases[] = {{"a.jpg", 92, 0}, {"b.jpeg", 75, 1}, {"c.png", 92, 0}, {"d.bmp", 92, 0}, {"e.tif", 92, 0}};
    for (const Case& k : cases)
    {
        auto settings = [&](CISImageEx& img)
        {
            img.m_nJpegQuality = k.quality;
            img.m_bJpegFlag = k.progressive;
            img.m_dSaveResX = 300;
            img.m_dSaveResY = 150;
            img.m_nSaveResUnit = 2;
        };
        CISImageEx buffered;
        const SIZE size{41, 29};
        ASSERT_EQ(buffered.Create24(&size), 0);
        // Builds the reference through an explicit RGB copy, with the same settings, so its file
        // can be compared byte for byte.
        image.ToRGB24(buffered.GetBits(), 41, 29);
        settings(buffered);
        ASSERT_EQ(buffered.Save(Path("ref"), IMAGEFILE_AUTO), 5) << "no type from the name";
        const std::string ref = std::string("ref_") + k.name;
        // The "ref_" file has the same extension as the case, so it gets the same type from its
        // name.
        ASSERT_EQ(buffered.Save(Path(ref.c_str()), IMAGEFILE_AUTO), 0);
        CISImageEx writer;
        settings(writer);
        ASSERT_EQ(writer.SaveFromBitmap(Path(k.name), IMAGEFILE_AUTO, image), 0) << k.name;
        EXPECT_TRUE(writer.IsEmpty());
        // Saving from the bitmap must produce exactly the bytes of saving its 24-bit copy, and
        // must leave the writer with no pixels.
        EXPECT_TRUE(ReadFile(k.name) == ReadFile(ref.c_str())) << k.name;
    }
    CISImageEx writer;
    // An unknown type gives 5 and writes no file, an empty bitmap gives 5, and a missing folder
    // gives some nonzero code.
    EXPECT_EQ(writer.SaveFromBitmap(Path("x.unknown"), IMAGEFILE_AUTO, image), 5);
    EXPECT_FALSE(Exists("x.unknown"));
    EXPECT_EQ(writer.SaveFromBitmap(Path("none.jpg"), IMAGEFILE_AUTO, CQuickBitmap()), 5);
    EXPECT_NE(writer.SaveFromBitmap(Path("no-folder/x.jpg"), IMAGEFILE_AUTO, image), 0);
}

#include "tests/DataFiles.h"

// A bilevel fax file in tiles opens through detection as the same picture in strips does,
// pixel for pixel, and as it opens by its extension.
TEST(ISImageExFileTypes, ATiledBilevelFileOpensThroughDetectionWithItsPixels)
{
    const std::string folder = datafiles::Folder("tiff");
    CISImageEx strips, tiles, byExtension;
    // The strip file is the reference for the tiled file's size and pixels.
    ASSERT_EQ(strips.Load(CString::FromUtf8(folder + "/ok-fax-g4.tif"), IMAGEFILE_AUTO, 0), 0);
    const CString tiled = CString::FromUtf8(folder + "/ok-fax-g4-tiles-of-16.tif");
    ASSERT_EQ(tiles.Load(tiled, IMAGEFILE_AUTO, 0), 0);
    // Loading by the type the extension gives must match loading by detection.
    ASSERT_EQ(byExtension.Load(tiled, CISImageEx::FileTypeFromExtension(tiled), 0), 0);
    for (const CISImageEx* image : {&tiles, &byExtension})
    {
        ASSERT_EQ(image->m_nWidth, strips.m_nWidth);
        ASSERT_EQ(image->m_nHeight, strips.m_nHeight);
        ASSERT_EQ(image->m_nBpp, 24);
        EXPECT_EQ(std::memcmp(image->GetBits(), strips.GetBits(), size_t(strips.m_nWidth) * strips.m_nHeight * 3), 0);
    }
    // Detection gives the bilevel TIFF type to the tiled file.
    EXPECT_EQ(tiles.m_nFileType, IMAGEFILE_TIFF_1);
}
