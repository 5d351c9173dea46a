// A corpus of damaged files for every reader, made here from good ones: truncated at
// every length, bytes flipped, giant dimensions, lying headers, random bytes. Readers
// must answer with an error (or, where the damage leaves the picture intact, the same
// picture), never crash, never leak, and never allocate for sizes the data cannot hold.

#include "CodecTestSupport.h"

#include <zlib.h>

using namespace codectest;

namespace
{
using ReadFn = std::function<BYTE*(HISSRC, UINT32*, UINT32*)>;
using QueryFn = std::function<void(HISSRC)>;

// One reader under test: a good file written by the library's own writer (or built by hand), the
// read that decodes it into a block, and a query run on the same bytes before each read.
struct Subject
{
    std::string name;
    Bytes file;
    ReadFn read;
    QueryFn query;       // the format's dimension and palette queries
    // SIZE_MAX turns the truncation check off for the format. Any other value n lets a cut file
    // still read only when at most n bytes were lost from the end, so with 0 every shorter file
    // that reads fails the test.
    size_t optionalTail; // trailing bytes whose loss may leave a readable picture
};

// 23 and 17 are odd, so rows need padding. A 24-bit BMP row of 69 bytes grows to 72, and an 8-bit
// row of 23 grows to 24, which gives the optionalTail of 3 and 1 for the two BMP subjects.
constexpr UINT32 kW = 23, kH = 17;

// Writes v most significant byte first into b[at..at+3]; operator[] checks nothing, so at + 4 must
// not exceed b.size().
void Be32(Bytes& b, size_t at, uint32_t v)
{
    b[at] = BYTE(v >> 24), b[at + 1] = BYTE(v >> 16), b[at + 2] = BYTE(v >> 8), b[at + 3] = BYTE(v);
}
void Le16(Bytes& b, size_t at, uint32_t v)
{
    b[at] = BYTE(v), b[at + 1] = BYTE(v >> 8);
}
// A little-endian 32-bit store built from two 16-bit stores, with the low half at at and the high
// half at at + 2.
void Le32(Bytes& b, size_t at, uint32_t v)
{
    Le16(b, at, v), Le16(b, at + 2, v >> 16);
}

// Returns the offset of the first occurrence of pattern, or std::string::npos when there is none.
// The header tests patch fields at fixed distances from this offset.
size_t Find(const Bytes& b, std::initializer_list<BYTE> pattern)
{
    const auto it = std::search(b.begin(), b.end(), pattern.begin(), pattern.end());
    return it == b.end() ? std::string::npos : size_t(it - b.begin());
}

// A hand-built Photo CD image of 0x2000 header bytes, all zero but the signature at 0x800. Then
// come 192 × 128 × 3 / 2 = 36,864 filler bytes, each the low byte of its offset times 13, for
// 45,056 bytes in all.
Bytes MakePcd()
{
    Bytes b(0x2000 + 192 * 128 * 3 / 2, 0);
    std::memcpy(b.data() + 0x800, "PCD_IPI", 7);
    for (size_t i = 0x2000; i < b.size(); ++i)
        b[i] = BYTE(i * 13);
    return b;
}

// Builds the parameter list when the suite is instantiated. The [&] writer lambdas borrow rgb,
// idx, two and pal, which holds only because Encode runs them here, before those locals go out of
// scope. The read and query lambdas capture nothing and outlive the call.
std::vector<Subject> Subjects()
{
    const Bytes rgb = Pattern(kW, kH, 3);
    const Bytes idx = IndexPattern(kW, kH, 200);
    const Bytes two = IndexPattern(kW, kH, 2);
    const std::vector<RGBQUAD> pal = Palette(256);
    // Adapts a dimension query with three outputs into a QueryFn that calls it and discards the
    // results and its BOOL. What is tested is only that the query survives damaged bytes.
    auto dimsQuery = [](BOOL (*q)(HISSRC, UINT32*, UINT32*, UINT32*))
    {
        return [q](HISSRC s)
        {
            UINT32 w, h, b;
            q(s, &w, &h, &b);
        };
    };
    // Adapts a palette query the same way, handing it a 256-entry buffer with n starting at 0.
    // Whatever count comes back must fit that buffer.
    auto palQuery = [](BOOL (*q)(HISSRC, UINT32*, RGBQUAD*, UINT32))
    {
        return [q](HISSRC s)
        {
            RGBQUAD p[256];
            UINT32 n = 0;
            q(s, &n, p, 0);
            EXPECT_LE(n, 256u);
        };
    };
    std::vector<Subject> v;
    // The JPEG query goes past dimensions. After GetJPGDims has read from the source, the seek to
    // offset 0 lets the marker read start at the file's first byte, and the collected markers are
    // cleared before Probe compares live blocks.
    v.push_back(
        {"jpeg",
         Encode([&](HISDEST d) { return _is5_WriteJPG(d, rgb.data(), kW, kH, 24, kW * 3, 90, nullptr, 0); }),
         [](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadJPG(s, w, h, 24, 0); },
         [](HISSRC s)
         {
             UINT32 w, h, b;
             ISRESOLUTION r;
             _is5_GetJPGDims(s, &w, &h, &b, &r);
             _is5_Seek(s, 0, 0);
             _is5_ReadJPGMarkers(s, 0);
             _is5_ClearJPGInputMarkers();
         },
         0});
    // Same picture and reader as "jpeg", with the writer's last argument set to 1. The progressive
    // header tests below find FF C2 in a file written the same way.
    v.push_back(
        {"jpeg-progressive",
         Encode([&](HISDEST d) { return _is5_WriteJPG(d, rgb.data(), kW, kH, 24, kW * 3, 90, nullptr, 1); }),
         [](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadJPG(s, w, h, 24, 0); }, [](HISSRC) {}, 0});
    // Written from the 24-bit pattern with stride kW × 3 and read back at 32 bits per pixel.
    v.push_back(
        {"png",
         Encode([&](HISDEST d)
                { return _is5_WritePNG(d, rgb.data(), kW, kH, kW * 3, 8, 0, nullptr, 2, 0, nullptr, 0); }),
         [](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadPNG(s, w, h, 32, nullptr, 0); },
         [](HISSRC s)
         {
             UINT32 w, h, b, t;
             ISRESOLUTION r;
             _is5_GetPNGDims(s, &w, &h, &b, &t, &r);
         },
         0});
    v.push_back(
        {"png-palette",
         Encode([&](HISDEST d)
                { return _is5_WritePNG(d, idx.data(), kW, kH, kW, 8, 256, pal.data(), 3, 0, nullptr, 0); }),
         [](HISSRC s, UINT32* w, UINT32* h)
         {
             RGBQUAD p[256];
             return _is5_ReadPNG(s, w, h, 8, p, 0);
         },
         palQuery(_is5_GetPNGPalette), 0});
    // Compression 5 is LZW in TIFF. With optionalTail SIZE_MAX a cut TIFF may still read, and then
    // only its width, height and first width × height bytes are compared with the full decode.
    v.push_back(
        {"tiff-lzw",
         Encode([&](HISDEST d)
                { return _is5_WriteTIFF(d, rgb.data(), kW, kH, 24, kW * 3, nullptr, 5, nullptr, 0); }),
         [](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadTIFF(s, w, h, 24, nullptr, 0, 0); },
         [](HISSRC s)
         {
             UINT32 w, h, b;
             ISRESOLUTION r;
             _is5_GetTIFFDims(s, 0, &w, &h, &b, &r);
         },
         SIZE_MAX});
    v.push_back({"tiff-palette",
                 Encode([&](HISDEST d)
                        { return _is5_WriteTIFF(d, idx.data(), kW, kH, 8, kW, pal.data(), 1, nullptr, 0); }),
                 [](HISSRC s, UINT32* w, UINT32* h)
                 {
                     RGBQUAD p[256];
                     return _is5_ReadTIFF(s, w, h, 8, p, 0, 0);
                 },
                 [](HISSRC) {}, SIZE_MAX});
    // A tail of 1 allows only the last byte to be lost, which in a GIF is the trailer.
    v.push_back(
        {"gif",
         Encode([&](HISDEST d) { return _is5_WriteGIF(d, idx.data(), kW, kH, kW, 0, 3, 8, pal.data(), 0); }),
         [](HISSRC s, UINT32* w, UINT32* h)
         {
             RGBQUAD p[256];
             INT32 t;
             return _is5_ReadGIF(s, w, h, &t, p, 0);
         },
         dimsQuery(_is5_GetGIFDims), 1});
    v.push_back({"bmp",
                 Encode([&](HISDEST d)
                        { return _is5_WriteBMP(d, rgb.data(), kW, kH, 24, kW * 3, 0, nullptr, nullptr, 0); }),
                 [](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadBMP(s, w, h, 24, nullptr, 0); },
                 [](HISSRC s)
                 {
                     UINT32 w, h, b;
                     ISRESOLUTION r;
                     _is5_GetBMPDims(s, &w, &h, &b, &r);
                 },
                 (kW * 3 + 3) / 4 * 4 - kW * 3});
    v.push_back({"bmp-palette",
                 Encode([&](HISDEST d)
                        { return _is5_WriteBMP(d, idx.data(), kW, kH, 8, kW, 256, pal.data(), nullptr, 0); }),
                 [](HISSRC s, UINT32* w, UINT32* h)
                 {
                     RGBQUAD p[256];
                     return _is5_ReadBMP(s, w, h, 8, p, 0);
                 },
                 palQuery(_is5_GetBMPPalette), (kW + 3) / 4 * 4 - kW});
    v.push_back({"pcx",
                 Encode([&](HISDEST d)
                        { return _is5_WritePCX(d, rgb.data(), kW, kH, 24, kW * 3, nullptr, nullptr, 0); }),
                 [](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadPCX(s, w, h, 24, nullptr, 0); },
                 dimsQuery(_is5_GetPCXDims), 0});
    // Read at 24 bits, so the pixels depend on the 256-colour palette at the file's end: 769
    // bytes, a marker byte plus 256 × 3 colour bytes. A cut into that palette may still give a
    // picture, so the truncation test skips the pixel comparison for this subject.
    v.push_back({"pcx-palette",
                 Encode([&](HISDEST d)
                        { return _is5_WritePCX(d, idx.data(), kW, kH, 8, kW, pal.data(), nullptr, 0); }),
                 [](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadPCX(s, w, h, 24, nullptr, 0); },
                 palQuery(_is5_GetPCXPalette), 769});
    // 26 matches the size of the TGA 2.0 footer.
    v.push_back({"tga-rle",
                 Encode([&](HISDEST d)
                        { return _is5_WriteTGA(d, rgb.data(), kW, kH, 24, kW * 3, nullptr, nullptr, 1); }),
                 [](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadTGA(s, w, h, 24, nullptr, 0); },
                 dimsQuery(_is5_GetTGADims), 26});
    v.push_back({"tga-palette",
                 Encode([&](HISDEST d)
                        { return _is5_WriteTGA(d, idx.data(), kW, kH, 8, kW, pal.data(), nullptr, 0); }),
                 [](HISSRC s, UINT32* w, UINT32* h)
                 {
                     RGBQUAD p[256];
                     return _is5_ReadTGA(s, w, h, 8, p, 0);
                 },
                 palQuery(_is5_GetTGAPalette), 26});
    // The WBMP writer gets the two-level index pattern, and the read gets a two-entry palette
    // buffer.
    v.push_back({"wbmp", Encode([&](HISDEST d) { return _is5_WriteWBMP(d, two.data(), kW, kH, kW, 0); }),
                 [](HISSRC s, UINT32* w, UINT32* h)
                 {
                     RGBQUAD p[2];
                     return _is5_ReadWBMP(s, w, h, p, 8, 0);
                 },
                 dimsQuery(_is5_GetWBMPDims), 0});
    v.push_back(
        {"psd",
         Encode([&](HISDEST d) { return _is5_WritePSD(d, rgb.data(), kW, kH, 24, kW * 3, nullptr, 0); }),
         [](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadPSD(s, w, h, 24, nullptr, 0); },
         [](HISSRC s)
         {
             UINT32 w, h, b, m;
             _is5_GetPSDDims(s, &w, &h, &b, &m);
         },
         0});
    v.push_back(
        {"psd-indexed",
         Encode([&](HISDEST d) { return _is5_WritePSD(d, idx.data(), kW, kH, 8, kW, pal.data(), 0); }),
         [](HISSRC s, UINT32* w, UINT32* h)
         {
             RGBQUAD p[256];
             return _is5_ReadPSD(s, w, h, 8, p, 0);
         },
         palQuery(_is5_GetPSDPalette), 0});
    // The hand-built Photo CD goes to the reader with argument 1, has no query, and allows no
    // tail.
    v.push_back({"pcd", MakePcd(), [](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadPCD(s, w, h, 1, 0); },
                 [](HISSRC) {}, 0});
    return v;
}

// Runs the reader and the queries on the bytes; checks that nothing leaks and that a
// success describes a sane image.
Block Probe(const Subject& s, const Bytes& bytes)
{
    // Counting starts before anything opens, so a block kept by the query, the type guess or the
    // read shows up in the comparison at the end.
    const long live = gf::testing::GlobalBlocksLive();
    HISSRC src = _is5_OpenMemorySource(bytes.data(), UINT32(bytes.size()));
    // The query and the type guess run on their own memory source, closed before the read gets the
    // bytes through Decode. The rewind between them gives the guess the file's start, whatever the
    // query consumed.
    s.query(src);
    _is5_Seek(src, 0, 0);
    _is5_GuessFileType(src, u"x.dat");
    _is5_CloseSource(src);
    Block b = Decode(bytes, s.read);
    if (b)
    {
        EXPECT_GT(b.width, 0u);
        EXPECT_GT(b.height, 0u);
        // A success may not claim more than 2^28 = 268,435,456 pixels; the good files have 23 × 17
        // = 391.
        EXPECT_LE(uint64_t(b.width) * b.height, uint64_t(1) << 28);
        EXPECT_EQ(b.error, IS_ERR_OK);
    }
    else
        EXPECT_NE(b.error, IS_ERR_OK) << "a failed read sets the last error";
    // b holds one live block on success and none on failure, so the count must come back to live
    // plus one exactly when b is set.
    EXPECT_EQ(gf::testing::GlobalBlocksLive(), live + (b ? 1 : 0)) << "only the returned block stays";
    return b;
}

// Parameterised by Subject; each TEST_P below runs once per entry of Subjects().
class DamagedFiles : public ::testing::TestWithParam<Subject>
{
};
} // namespace

TEST_P(DamagedFiles, GoodFileReads)
{
    // The baseline for the other tests: the undamaged file must pass Probe and give a picture, and
    // b.error is printed if it does not.
    Block b = Probe(GetParam(), GetParam().file);
    ASSERT_TRUE(b) << b.error;
}

TEST_P(DamagedFiles, TruncatedFilesFailOrGiveTheSamePicture)
{
    const Subject& s = GetParam();
    // The full decode is taken without Probe and is the reference every readable cut is compared
    // with.
    Block full = Decode(s.file, s.read);
    ASSERT_TRUE(full);
    // Every block holds at least one byte per pixel: comparing that many bytes covers
    // rows all through the picture at every depth.
    const size_t compared = size_t(full.width) * full.height;
    // Files over 8000 bytes, such as the 45,056-byte Photo CD, are cut at every 97th length, about
    // 465 cuts. Smaller files are cut at every length from 0 up to one byte short of the whole.
    const size_t step = s.file.size() > 8000 ? 97 : 1;
    for (size_t len = 0; len < s.file.size(); len += step)
    {
        // Copies the first len bytes; at len 0 the reader gets an empty buffer.
        const Bytes cut(s.file.begin(), s.file.begin() + std::ptrdiff_t(len));
        Block b = Probe(s, cut);
        if (!b)
            continue;
        // A cut that reads is allowed only within the optional tail. For the 24-bit BMP with a
        // tail of 3, cuts to size − 3, size − 2 and size − 1 may read, and anything shorter must
        // fail.
        EXPECT_TRUE(s.optionalTail == SIZE_MAX || len + s.optionalTail >= s.file.size())
            << s.name << " truncated to " << len << " of " << s.file.size() << " still reads";
        EXPECT_EQ(b.width, full.width) << len;
        EXPECT_EQ(b.height, full.height) << len;
        // The size check guards the memcmp. After an EXPECT_EQ failure on width or height, the
        // blocks may differ in size and compared bytes could run past the smaller one.
        if (s.name != "pcx-palette" && b.width == full.width && b.height == full.height)
        {
            EXPECT_EQ(0, std::memcmp(b.bits, full.bits, compared))
                << s.name << " truncated to " << len << " reads other pixels";
        }
    }
}

TEST_P(DamagedFiles, FlippedBytesNeverCrashOrLeak)
{
    const Subject& s = GetParam();
    // Small files at every byte; the large one (a Photo CD, headers in its first 8 KB, then
    // 36 KB of plain samples) at every 13th byte of its headers and every 97th sample.
    const bool large = s.file.size() > 4000;
    // For the Photo CD the step changes at 0x2000. It visits 631 header positions, 0, 13, …, 8190,
    // then 8203, 8300 and on every 97 bytes.
    for (size_t at = 0; at < s.file.size(); at += !large ? 1 : at < 0x2000 ? 13 : 97)
        for (BYTE mask : {BYTE(0xFF), BYTE(0x01), BYTE(0x80)})
        {
            Bytes bad = s.file;
            bad[at] ^= mask;
            Probe(s, bad);
        }
}

TEST_P(DamagedFiles, RandomBytesAfterTheSignatureNeverCrash)
{
    const Subject& s = GetParam();
    // The fixed seed makes the rounds repeat from run to run. The generator state carries over
    // between rounds, so each round sees new bytes.
    uint32_t seed = 2024;
    for (int round = 0; round < 40; ++round)
    {
        Bytes bad = s.file;
        // Round r keeps the first 8 + 3r bytes, from 8 up to 125 at round 39, so the damage starts
        // later and later into the header. Files shorter than that are left whole.
        const size_t keep = std::min<size_t>(bad.size(), 8 + size_t(round) * 3);
        for (size_t i = keep; i < bad.size(); ++i)
            bad[i] = BYTE((seed = seed * 1664525u + 1013904223u) >> 24);
        Probe(s, bad);
    }
}

// Test names come from Subject::name with '-' turned into '_', since parameter names may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Readers, DamagedFiles, ::testing::ValuesIn(Subjects()),
                         [](const ::testing::TestParamInfo<Subject>& i)
                         {
                             std::string n = i.param.name;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

// Headers that claim more pixels than their data can hold are refused before the
// pixel block is allocated: the error is the data check's, not the allocator's.
TEST(DamagedFileHeaders, GiantDimensionsAreRefusedByTheDataCheck)
{
    const Bytes rgb = Pattern(kW, kH, 3);
    const Bytes idx = IndexPattern(kW, kH, 200);
    const std::vector<RGBQUAD> pal = Palette(256);
    // One patched file and the read expected to refuse it.
    struct Case
    {
        const char* name;
        Bytes file;
        ReadFn read;
    };
    std::vector<Case> cases;

    Bytes jpeg =
        Encode([&](HISDEST d) { return _is5_WriteJPG(d, rgb.data(), kW, kH, 24, kW * 3, 90, nullptr, 0); });
    // In the baseline JPEG's SOF0 segment, the FF C0 marker is followed by a two-byte length and a
    // precision byte. Height therefore sits big-endian at +5 and width at +7; 0x4E20 is 20000.
    const size_t sof = Find(jpeg, {0xFF, 0xC0});
    ASSERT_NE(sof, std::string::npos);
    jpeg[sof + 5] = 0x4E, jpeg[sof + 6] = 0x20; // height 20000
    jpeg[sof + 7] = 0x4E, jpeg[sof + 8] = 0x20; // width 20000
    cases.push_back({"jpeg 20000 x 20000", jpeg,
                     [](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadJPG(s, w, h, 24, 0); }});

    Bytes png =
        Encode([&](HISDEST d)
               { return _is5_WritePNG(d, rgb.data(), kW, kH, kW * 3, 8, 0, nullptr, 2, 0, nullptr, 0); });
    // IHDR's data starts at 16, after the 8-byte PNG signature and the chunk's length and type,
    // and width and height are its first fields. Its CRC covers type plus 13 data bytes, 17 bytes
    // from offset 12, and sits at 29; it is recomputed so the file fails on its size, not its
    // checksum.
    Be32(png, 16, 20000);
    Be32(png, 20, 20000);
    const uLong crc = crc32(0, png.data() + 12, 17);
    Be32(png, 29, uint32_t(crc));
    cases.push_back({"png 20000 x 20000", png,
                     [](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadPNG(s, w, h, 24, nullptr, 0); }});

    Bytes gif =
        Encode([&](HISDEST d) { return _is5_WriteGIF(d, idx.data(), kW, kH, kW, 0, -1, 8, pal.data(), 0); });
    // The GIF's logical screen size is at 6 and 8, after the six signature bytes. The image
    // descriptor is found as 0x2C followed by a zero left and top position, and its own width and
    // height at +5 and +7 are raised too, so both sizes agree.
    Le16(gif, 6, 20000), Le16(gif, 8, 20000);
    const size_t desc = Find(gif, {0x2C, 0, 0, 0, 0});
    ASSERT_NE(desc, std::string::npos);
    Le16(gif, desc + 5, 20000), Le16(gif, desc + 7, 20000);
    cases.push_back({"gif 20000 x 20000", gif, [](HISSRC s, UINT32* w, UINT32* h) {
                         return _is5_ReadGIF(s, w, h, nullptr, nullptr, 0);
                     }});

    Bytes bmp = Encode([&](HISDEST d)
                       { return _is5_WriteBMP(d, rgb.data(), kW, kH, 24, kW * 3, 0, nullptr, nullptr, 0); });
    // In the BMP info header, width is at 18 and height at 22, behind the 14-byte file header and
    // the 4-byte header size.
    Le32(bmp, 18, 20000), Le32(bmp, 22, 20000);
    cases.push_back({"bmp 20000 x 20000", bmp,
                     [](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadBMP(s, w, h, 24, nullptr, 0); }});

    Bytes pcx = Encode([&](HISDEST d)
                       { return _is5_WritePCX(d, rgb.data(), kW, kH, 24, kW * 3, nullptr, nullptr, 0); });
    // PCX stores inclusive maxima, Xmax at 8 and Ymax at 10, so with zero minima the picture
    // becomes 20001 × 20001 as the name says. Bytes per line at 66 is patched to 20000 as well.
    Le16(pcx, 8, 20000), Le16(pcx, 10, 20000), Le16(pcx, 66, 20000);
    cases.push_back({"pcx 20001 x 20001", pcx,
                     [](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadPCX(s, w, h, 24, nullptr, 0); }});

    Bytes tga = Encode([&](HISDEST d)
                       { return _is5_WriteTGA(d, rgb.data(), kW, kH, 24, kW * 3, nullptr, nullptr, 1); });
    // TGA width is at 12 and height at 14, both little-endian.
    Le16(tga, 12, 20000), Le16(tga, 14, 20000);
    cases.push_back({"tga 20000 x 20000", tga,
                     [](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadTGA(s, w, h, 24, nullptr, 0); }});

    Bytes psd =
        Encode([&](HISDEST d) { return _is5_WritePSD(d, rgb.data(), kW, kH, 24, kW * 3, nullptr, 0); });
    // After the PSD signature, version, six reserved bytes and channel count, height is at 14 and
    // width at 18, both big-endian.
    Be32(psd, 14, 20000), Be32(psd, 18, 20000);
    cases.push_back({"psd 20000 x 20000", psd,
                     [](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadPSD(s, w, h, 24, nullptr, 0); }});

    // A WBMP header of 2^27 x 2^27 followed by a few bytes.
    const Bytes wbmp = {0, 0, 0xC0, 0x80, 0x80, 0x00, 0xC0, 0x80, 0x80, 0x00, 1, 2, 3};
    cases.push_back({"wbmp 2^27 x 2^27", wbmp,
                     [](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadWBMP(s, w, h, nullptr, 8, 0); }});

    // Each case must fail with BADFILE or FILEREAD, not IS_ERR_MEM, and leave no block behind. The
    // claimed size therefore has to be checked against the bytes present before memory is asked
    // for.
    for (const Case& c : cases)
    {
        const long live = gf::testing::GlobalBlocksLive();
        Block b = Decode(c.file, c.read);
        EXPECT_FALSE(b) << c.name;
        EXPECT_TRUE(b.error == IS_ERR_BADFILE || b.error == IS_ERR_FILEREAD)
            << c.name << ": error " << b.error;
        EXPECT_EQ(gf::testing::GlobalBlocksLive(), live) << c.name;
    }
}

TEST(DamagedFileHeaders, TiffWithGiantDimensionsIsRefused)
{
    // A TIFF's width and height are found through its directory and patched there.
    const Bytes rgb = Pattern(kW, kH, 3);
    // Both uncompressed (1) and LZW (5) files are patched.
    for (UINT32 compression : {1u, 5u})
    {
        Bytes tiff = Encode(
            [&](HISDEST d)
            { return _is5_WriteTIFF(d, rgb.data(), kW, kH, 24, kW * 3, nullptr, compression, nullptr, 0); });
        // The directory is read little-endian, as the leading 'I' of an "II" header promises; the
        // first directory's offset is the 32-bit value at 4.
        ASSERT_EQ(tiff[0], 'I');
        const uint32_t ifd = uint32_t(tiff[4] | tiff[5] << 8 | tiff[6] << 16 | tiff[7] << 24);
        const unsigned n = tiff[ifd] | tiff[ifd + 1] << 8;
        for (unsigned i = 0; i < n; ++i)
        {
            // Each directory entry is 12 bytes after the 2-byte count: tag, type, count, then a
            // 4-byte value field at +8. Tags 256 and 257 are ImageWidth and ImageLength; a type 3
            // (SHORT) value fills the field's first two bytes, and otherwise a LONG is written.
            const size_t e = ifd + 2 + 12 * i;
            const unsigned tag = tiff[e] | tiff[e + 1] << 8, type = tiff[e + 2] | tiff[e + 3] << 8;
            if (tag == 256 || tag == 257)
            {
                if (type == 3)
                    Le16(tiff, e + 8, 20000);
                else
                    Le32(tiff, e + 8, 20000);
            }
        }
        Block b = Decode(tiff, [](HISSRC s, UINT32* w, UINT32* h)
                         { return _is5_ReadTIFF(s, w, h, 24, nullptr, 0, 0); });
        EXPECT_FALSE(b) << compression;
        // Any error is accepted here, unlike the cases above, which pin it to BADFILE or FILEREAD.
        EXPECT_NE(b.error, IS_ERR_OK);
    }
}

TEST(DamagedFileHeaders, ProgressiveFilesNeedingTooManyCoefficientsGiveMemoryError)
{
    // A few hundred bytes can claim any size in a progressive file; the decoder would
    // keep every coefficient before the first row comes out.
    const Bytes rgb = Pattern(kW, kH, 3);
    const Bytes good =
        Encode([&](HISDEST d) { return _is5_WriteJPG(d, rgb.data(), kW, kH, 24, kW * 3, 90, nullptr, 1); });
    // The progressive file's SOF2 segment, FF C2, has the SOF0 layout, so height and width are
    // patched at +5 and +7.
    const size_t sof = Find(good, {0xFF, 0xC2});
    ASSERT_NE(sof, std::string::npos);
    const struct
    {
        uint32_t width, height;
    } sizes[] = {{65520, 65520}, {63750, 2829}}; // gigabytes, and one gigabyte
    for (const auto& size : sizes)
    {
        Bytes jpeg = good;
        jpeg[sof + 5] = BYTE(size.height >> 8), jpeg[sof + 6] = BYTE(size.height);
        jpeg[sof + 7] = BYTE(size.width >> 8), jpeg[sof + 8] = BYTE(size.width);
        Block b = Decode(jpeg, [](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadJPG(s, w, h, 24, 0); });
        EXPECT_FALSE(b) << size.width << " x " << size.height;
        // IS_ERR_MEM, not BADFILE: past the coefficient bound, that refusal is the one reported,
        // ahead of the short-data check the next test relies on.
        EXPECT_EQ(b.error, IS_ERR_MEM) << size.width << " x " << size.height;
    }
}

TEST(DamagedFileHeaders, ProgressiveFilesTooShortForTheirFirstScanAreRefusedUnread)
{
    // Within the coefficient bound, but a few hundred bytes cannot give every block of
    // the first component its DC bit: refused as a lying header, before the decoder
    // clears the coefficients and runs out of data (which would say "cut short").
    const Bytes rgb = Pattern(kW, kH, 3);
    const Bytes good =
        Encode([&](HISDEST d) { return _is5_WriteJPG(d, rgb.data(), kW, kH, 24, kW * 3, 90, nullptr, 1); });
    const size_t sof = Find(good, {0xFF, 0xC2});
    ASSERT_NE(sof, std::string::npos);
    const struct
    {
        uint32_t width, height;
    } sizes[] = {{8000, 8000}, {16000, 2829}, {2829, 20000}};
    for (const auto& size : sizes)
    {
        Bytes jpeg = good;
        jpeg[sof + 5] = BYTE(size.height >> 8), jpeg[sof + 6] = BYTE(size.height);
        jpeg[sof + 7] = BYTE(size.width >> 8), jpeg[sof + 8] = BYTE(size.width);
        for (UINT32 bpp : {24u, 8u})
        {
            Block b =
                Decode(jpeg, [bpp](HISSRC s, UINT32* w, UINT32* h) { return _is5_ReadJPG(s, w, h, bpp, 0); });
            EXPECT_FALSE(b) << size.width << " x " << size.height << " at " << bpp;
            EXPECT_EQ(b.error, IS_ERR_BADFILE) << size.width << " x " << size.height << " at " << bpp;
        }
    }
}

TEST(DamagedFileHeaders, FractionalSamplingIsRefusedAtEveryDepthAndScale)
{
    // The decoder cannot upsample by a fraction and refuses such a file in colour; the
    // grey and reduced reads, which leave the colour components out, refuse it alike.
    const Bytes rgb = Pattern(kW, kH, 3);
    const Bytes good =
        Encode([&](HISDEST d) { return _is5_WriteJPG(d, rgb.data(), kW, kH, 24, kW * 3, 90, nullptr, 0); });
    const size_t sof = Find(good, {0xFF, 0xC0});
    ASSERT_NE(sof, std::string::npos);
    // The sampling bytes patched below are at sof + 11, + 14 and + 17, each with H in the high
    // nibble and V in the low.
    ASSERT_EQ(good[sof + 9], 3); // three components of (id, sampling, table) from sof + 10
    const struct
    {
        BYTE y, cb, cr;
    } samplings[] = {{0x31, 0x11, 0x21}, {0x13, 0x12, 0x11}, {0x41, 0x31, 0x11}, {0x22, 0x11, 0x32}};
    auto read = [](const Bytes& file, UINT32 bpp, UINT32 denom)
    {
        return Decode(file,
                      [=](HISSRC s, UINT32* w, UINT32* h)
                      {
                          // The scale is set inside each read, so every read runs at its own
                          // 1/denom whatever an earlier read left.
                          _is5_SetJPGDCTScaleFactors(1, denom);
                          return _is5_ReadJPG(s, w, h, bpp, 0);
                      });
    };
    for (const auto& f : samplings)
    {
        Bytes jpeg = good;
        jpeg[sof + 11] = f.y, jpeg[sof + 14] = f.cb, jpeg[sof + 17] = f.cr;
        // Colour and grey, each at scale 1 and 1/8, must all give BADFILE for every sampling.
        for (UINT32 bpp : {24u, 8u})
            for (UINT32 denom : {1u, 8u})
            {
                Block b = read(jpeg, bpp, denom);
                EXPECT_FALSE(b) << std::hex << int(f.y) << " " << int(f.cb) << " " << int(f.cr);
                EXPECT_EQ(b.error, IS_ERR_BADFILE)
                    << std::hex << int(f.y) << " " << int(f.cb) << " " << int(f.cr) << std::dec << " at " << bpp
                    << " / " << denom;
            }
    }
}
