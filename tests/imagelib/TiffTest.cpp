// TIFF: resolution, pages, bilevel photometric conventions, grey and paletted reads,
// files of every compression and in tiles, orientation, and files held to what their data
// can hold.

#include "CodecTestSupport.h"
#include "tests/DataFiles.h"
#include "tests/imaging/TiffDataFiles.h"

#include "platform/imagelib/ImageLibIo.h"
#include "tests/support/AddressSpaceLimit.h"
#include "tests/support/GlobalBlocks.h"

#include <algorithm>
#include <tiffio.h>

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

namespace
{
Bytes DataFile(const std::string& name)
{
    for (const auto& f : datafiles::FilesOf("tiff"))
        if (f.name == name)
            return Bytes(f.bytes.begin(), f.bytes.end());
    ADD_FAILURE() << "no tests/data/tiff/" << name;
    return {};
}

// The picture the fax files of tests/data/tiff hold (64 x 40, made with libtiff's tools
// from one bilevel picture): a frame and diagonal bands.
constexpr UINT32 kFaxW = 64, kFaxH = 40;
bool FaxBlack(UINT32 x, UINT32 y)
{
    return x == 0 || y == 0 || x == kFaxW - 1 || y == kFaxH - 1 || (x + 2 * y) / 5 % 3 == 0;
}

uint16_t Le16(const BYTE* p)
{
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t Le32(const BYTE* p)
{
    return uint32_t(Le16(p)) | uint32_t(Le16(p + 2)) << 16;
}

// Sets a SHORT or LONG tag of a little-endian file's first directory in place.
void SetTag(Bytes& file, uint16_t tag, uint32_t value)
{
    const uint32_t ifd = Le32(&file[4]);
    const uint16_t count = Le16(&file[ifd]);
    for (uint16_t i = 0; i < count; ++i)
    {
        BYTE* e = &file[ifd + 2 + 12 * i];
        if (Le16(e) != tag)
            continue;
        ASSERT_EQ(Le32(e + 4), 1u) << "tag " << tag;
        const uint16_t type = Le16(e + 2);
        ASSERT_TRUE(type == 3 || type == 4) << "tag " << tag;
        for (int b = 0; b < (type == 3 ? 2 : 4); ++b)
            e[8 + b] = BYTE(value >> (8 * b));
        return;
    }
    FAIL() << "no tag " << tag;
}

// Tags of a file's first directory and the values they are changed to.
using Tags = std::vector<std::pair<uint16_t, uint32_t>>;

// A file of tests/data/tiff with tags of its directory changed.
Bytes ChangedDataFile(const std::string& name, const Tags& tags)
{
    Bytes file = DataFile(name);
    for (const auto& [tag, value] : tags)
        SetTag(file, tag, value);
    return file;
}

Block ReadAt(const Bytes& file, UINT32 bpp)
{
    return Decode(file,
                  [bpp](HISSRC s, UINT32* w, UINT32* h)
                  {
                      RGBQUAD pal[256];
                      return _is5_ReadTIFF(s, w, h, bpp, bpp <= 8 ? pal : nullptr, 0, 0);
                  });
}

// Whether the read gave a picture of w x h; what it gave otherwise.
::testing::AssertionResult OpenedAt(const Block& b, UINT32 bpp, UINT32 w, UINT32 h)
{
    if (!b)
        return ::testing::AssertionFailure() << "depth " << bpp << " error " << b.error;
    if (b.width != w || b.height != h)
        return ::testing::AssertionFailure() << "depth " << bpp << ": " << b.width << " x " << b.height;
    return ::testing::AssertionSuccess();
}

// The file opens at 24, 8 and 1 bits as the fax picture, every pixel in place.
void ExpectFaxPicture(const Bytes& file)
{
    for (UINT32 bpp : {24u, 8u, 1u})
    {
        Block b = ReadAt(file, bpp);
        ASSERT_TRUE(OpenedAt(b, bpp, kFaxW, kFaxH));
        int wrong = 0;
        for (UINT32 y = 0; y < kFaxH; ++y)
            for (UINT32 x = 0; x < kFaxW; ++x)
            {
                const bool black = bpp == 1   ? (b.bits[y * (kFaxW / 8) + x / 8] >> (7 - x % 8) & 1) != 0
                                   : bpp == 8 ? b.bits[y * kFaxW + x] == 1
                                              : b.bits[3 * (y * kFaxW + x)] == 0;
                wrong += black != FaxBlack(x, y);
            }
        EXPECT_EQ(wrong, 0) << "depth " << bpp;
    }
}

// Reads the file at a depth, hands what it gave to `check` and checks that no block
// outlives it; returns the bytes the read asked for.
template <class Check> unsigned long long ReadAndRelease(const Bytes& file, UINT32 bpp, Check check)
{
    const unsigned long long before = gf::testing::GlobalBytesAllocated();
    const long live = gf::testing::GlobalBlocksLive();
    unsigned long long asked = 0;
    {
        Block b = ReadAt(file, bpp);
        asked = gf::testing::GlobalBytesAllocated() - before;
        check(b);
    }
    EXPECT_EQ(gf::testing::GlobalBlocksLive(), live) << "depth " << bpp;
    return asked;
}

// The file is refused as damaged at a depth, having asked for less than `most` bytes of
// picture. Whatever else the read allocates stays within what a refusal may cost: held to
// a little more than the process has (where no sanitizer's allocator stands in the way),
// an allocation of a declared size fails, and one that is touched shows in the peak.
void ExpectRefused(const Bytes& file, UINT32 bpp, unsigned long long most)
{
    tiffdata::PeakMemory peak;
    unsigned long long asked = 0;
    {
        gf::testing::AddressSpaceLimit limit(tiffdata::kRefusalBytes * 4);
        asked = ReadAndRelease(file, bpp,
                               [bpp](const Block& b)
                               {
                                   EXPECT_FALSE(b) << "depth " << bpp;
                                   EXPECT_EQ(b.error, IS_ERR_BADFILE) << "depth " << bpp;
                               });
    }
    EXPECT_LT(asked, most) << "depth " << bpp;
    if (peak.Ok())
    {
        EXPECT_LT(peak.Growth(), tiffdata::kRefusalBytes) << "depth " << bpp;
    }
}
} // namespace

// Group 3 (one- and two-dimensional) and Group 4, in one strip, in strips and in tiles:
// each opens at its size with its pixels.
TEST(Tiff, FaxCodedFilesOpenWithTheirPixels)
{
    for (const char* name : {"ok-fax-g4.tif", "ok-fax-g3-strips-of-16.tif", "ok-fax-g3-2d-strips-of-8.tif",
                             "ok-fax-g4-tiles-of-16.tif"})
    {
        SCOPED_TRACE(name);
        ExpectFaxPicture(DataFile(name));
    }
}

// Every fax-coded row takes at least a bit: a file that declares more rows than its
// strips' or tiles' bytes could code is damaged, and is refused before its picture is
// allocated. A file whose rows fit one to a bit is read (and then refused by its decoder,
// since its strips end early).
TEST(Tiff, FaxCodedFilesDeclaringMoreRowsThanTheirDataCanCodeAreRefused)
{
    struct Case
    {
        const char* label;
        const char* file;
        Tags tags; // changed in the file's directory
        bool withinBound;
    };
    // ok-fax-g3-2d-strips-of-8.tif: 5 strips of 322 bytes in all, 520 bytes of file.
    // ok-fax-g4-tiles-of-16.tif: 4 x 3 tiles of 381 bytes in all, 638 bytes of file.
    const std::vector<Case> cases = {
        {"run lengths, 65532 rows in 8 bytes", "bad-fax-rle-65532-rows-in-8-bytes.tif", {}, false},
        {"run lengths, 65532 rows in 144 bytes", "bad-fax-rle-65532-rows-in-144-bytes.tif", {}, false},
        {"Group 4 in one strip, 65532 rows", "ok-fax-g4.tif", {{257, 65532}, {278, 65532}}, false},
        // More rows than the strips hold, fewer than the whole file could.
        {"Group 3 in 5 strips of 600 rows", "ok-fax-g3-2d-strips-of-8.tif", {{257, 3000}, {278, 600}}, false},
        {"Group 3 in 5 strips of 515 rows", "ok-fax-g3-2d-strips-of-8.tif", {{257, 2575}, {278, 515}}, true},
        {"Group 4 in tiles 320 rows long", "ok-fax-g4-tiles-of-16.tif", {{257, 960}, {323, 320}}, false},
        {"Group 4 in tiles 240 rows long", "ok-fax-g4-tiles-of-16.tif", {{257, 720}, {323, 240}}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const Bytes file = ChangedDataFile(c.file, c.tags);
        for (UINT32 bpp : {24u, 32u, 8u, 1u})
        {
            if (!c.withinBound)
            {
                // Nothing of the size of its picture was asked for.
                ExpectRefused(file, bpp, 1u << 20);
                continue;
            }
            const unsigned long long asked = ReadAndRelease(file, bpp, [](const Block&) {});
            if (bpp == 24)
            {
                // Its picture was allocated: the header alone did not refuse it.
                EXPECT_GE(asked, uint64_t(kFaxW) * c.tags[0].second * 3);
            }
        }
    }
}

namespace
{
// The colour picture of the files of tests/data/tiff coded with each compression (48 x 32,
// made with libtiff's tools from one uncompressed file).
constexpr UINT32 kColourW = 48, kColourH = 32;
BYTE ColourAt(UINT32 x, UINT32 y, int channel)
{
    return BYTE(channel == 0 ? x * 5 : channel == 1 ? y * 7 : (x + y) * 3);
}
} // namespace

// A file of every compression opens at 24 and 32 bits with its pixels: those whose data
// bounds the picture (each strip of 8 rows), and those whose codec does not (WebP in
// strips, LERC in tiles of 16), whose pictures grow with their strips.
TEST(Tiff, FilesOfEveryCompressionOpenWithTheirPixels)
{
    struct Case
    {
        const char* file;
        int tolerance; // WebP's coding is lossy
    };
    for (const Case& c :
         {Case{"ok-zstd.tif", 0}, Case{"ok-lzma.tif", 0}, Case{"ok-deflate.tif", 0}, Case{"ok-lzw.tif", 0},
          Case{"ok-packbits.tif", 0}, Case{"ok-webp.tif", 24}, Case{"ok-lerc-tiles-of-16.tif", 0}})
    {
        SCOPED_TRACE(c.file);
        const Bytes file = DataFile(c.file);
        for (UINT32 bpp : {24u, 32u})
        {
            const long live = gf::testing::GlobalBlocksLive();
            {
                Block b = ReadAt(file, bpp);
                ASSERT_TRUE(OpenedAt(b, bpp, kColourW, kColourH));
                int worst = 0;
                for (UINT32 y = 0; y < kColourH; ++y)
                    for (UINT32 x = 0; x < kColourW; ++x)
                    {
                        const BYTE* p = b.bits + (uint64_t(y) * kColourW + x) * (bpp / 8);
                        for (int ch = 0; ch < 3; ++ch)
                            worst = std::max(worst, std::abs(int(p[ch]) - int(ColourAt(x, y, ch))));
                        if (bpp == 32)
                        {
                            ASSERT_EQ(p[3], 255);
                        }
                    }
                EXPECT_LE(worst, c.tolerance) << "depth " << bpp;
            }
            EXPECT_EQ(gf::testing::GlobalBlocksLive(), live);
        }
    }
}

// A bilevel file coded with JBIG (no bound on what its bytes give) opens at every depth.
TEST(Tiff, JbigCodedBilevelFileOpensWithItsPixels)
{
    ExpectFaxPicture(DataFile("ok-fax-jbig.tif"));
}

// Headers that declare far more than their data can give are refused as damaged at every
// depth before their picture is allocated: the damaged files (a compression libtiff cannot
// decode, a JBIG strip whose own header declares more than the strip, a LERC strip of
// 60,000 x 60,000 in 64 bytes, a tile of 32,768 x 32,768 for 16 x 16 pixels...), and codes
// whose data bounds the picture declaring more than that bound.
TEST(Tiff, DeclaredSizesTheDataCannotGiveAreRefusedBeforeThePictureIsAllocated)
{
    struct Case
    {
        std::string label;
        std::string file;
        Tags tags; // changed in the file's directory
    };
    std::vector<Case> cases;
    for (const tiffdata::Damaged& d : tiffdata::DamagedFiles())
        cases.push_back({d.declares, d.file, {}});
    cases.insert(
        cases.end(),
        {
            // 65535 x 65535 colour pixels: beyond what 4 to 6 KB of these codes can give.
            {"ZSTD", "ok-zstd.tif", {{256, 65535}, {257, 65535}, {278, 65535}}},
            {"LZMA", "ok-lzma.tif", {{256, 65535}, {257, 65535}, {278, 65535}}},
            {"Deflate", "ok-deflate.tif", {{256, 65535}, {257, 65535}, {278, 65535}}},
            {"LZW", "ok-lzw.tif", {{256, 65535}, {257, 65535}, {278, 65535}}},
            {"PackBits", "ok-packbits.tif", {{256, 65535}, {257, 65535}, {278, 65535}}},
            // One tile of 32768 x 32768 for the picture: more than its coded bytes can give.
            {"Deflate tile", "ok-deflate-tiles-of-256-larger-than-picture.tif", {{322, 32768}, {323, 32768}}},
            {"uncompressed tile", "ok-tiled-uncompressed-grey8.tif", {{322, 32768}, {323, 32768}}},
            // LERC bounds nothing: a tile past the picture rounded up to 16 is refused.
            {"LERC tile", "ok-lerc-tiles-of-16.tif", {{322, 32768}, {323, 32768}}},
        });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const Bytes file = ChangedDataFile(c.file, c.tags);
        for (UINT32 bpp : {24u, 32u, 8u, 1u})
            ExpectRefused(file, bpp, 1u << 20);
    }
}

// A file whose codec bounds nothing (WebP, JBIG, LERC) declaring more rows than its strips
// hold gets no more memory than the strips it has deliver, and is refused where they end.
TEST(Tiff, PicturesOfUnboundedCodesGrowOnlyWithTheStripsTheyDeliver)
{
    Bytes file = DataFile("ok-webp.tif"); // 4 strips of 8 rows, 48 pixels wide
    SetTag(file, 257, 60000);
    // The 60000 rows would take 8.6 MB at 24 bits: the 32 rows there are, and the steps
    // of their growth, take a few KB.
    for (UINT32 bpp : {24u, 32u})
        ExpectRefused(file, bpp, 64u << 10);
}

namespace
{
BYTE ReversedBits(BYTE b)
{
    BYTE r = 0;
    for (int i = 0; i < 8; ++i)
        r = BYTE(r << 1 | (b >> i & 1));
    return r;
}

// A header field of the JBIG strip of ok-fax-jbig.tif (its data from byte 8, each byte's
// bits turned round as libtiff's JBIG codec stores them in a file of the usual fill order).
void SetJbigHeader(Bytes& file, size_t at, std::initializer_list<BYTE> bytes)
{
    for (BYTE b : bytes)
        file[8 + at++] = ReversedBits(b);
}
} // namespace

// The JBIG library allocates what a strip's own header declares and ends the process when
// it cannot: a header that is not exactly the strip's (one plane, the picture's width, the
// strip's rows, no lower layers) never reaches it, nor a strip too short to hold one. The
// same file in the other fill order, whose header bytes are stored as they are, opens.
TEST(Tiff, JbigStripsWhoseOwnHeaderIsNotTheStripsAreRefusedUnread)
{
    struct Case
    {
        const char* label;
        size_t at;
        std::vector<BYTE> bytes;
    };
    const std::vector<Case> cases = {
        {"two planes", 2, {2}},
        {"128 planes", 2, {128}},
        {"a lower layer first", 0, {1}},
        {"65 wide", 4, {0, 0, 0, 65}},
        {"about 4.3 billion wide", 4, {0xFF, 0x0A, 0, 2}},
        {"39 rows", 8, {0, 0, 0, 39}},
        {"41 rows", 8, {0, 0, 0, 41}},
        {"65535 rows", 8, {0, 0, 0xFF, 0xFF}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        Bytes file = DataFile("ok-fax-jbig.tif");
        for (size_t i = 0; i < c.bytes.size(); ++i)
            SetJbigHeader(file, c.at + i, {c.bytes[i]});
        for (UINT32 bpp : {24u, 32u, 8u, 1u})
            ExpectRefused(file, bpp, 1u << 20);
    }
    {
        SCOPED_TRACE("a strip of 12 bytes");
        const Bytes file = ChangedDataFile("ok-fax-jbig.tif", {{279, 12}});
        for (UINT32 bpp : {24u, 32u, 8u, 1u})
            ExpectRefused(file, bpp, 1u << 20);
    }
    SCOPED_TRACE("fill order 2");
    ExpectFaxPicture(DataFile("ok-fax-jbig-lsb2msb.tif"));
}

// A LERC strip's blob declares its rows, columns and size, and libtiff allocates the
// strip's buffer before it reads them: a blob that is not the strip's is refused first.
// The damaged file's one strip of 60,000 x 60,000 rows given a blob header of its own
// size, each time with one thing that does not fit the strip.
TEST(Tiff, LercStripsWhoseBlobIsNotTheStripsAreRefused)
{
    struct Case
    {
        const char* label;
        uint32_t rows, columns, blobSize;
    };
    for (const Case& c :
         {Case{"a blob larger than the strip's 64 bytes", 60000, 60000, 1000},
          Case{"one row short", 59999, 60000, 64}, Case{"one column short", 60000, 59999, 64}})
    {
        SCOPED_TRACE(c.label);
        Bytes file = DataFile("bad-lerc-one-strip-declared-size.tif");
        // The strip's data from byte 174: "Lerc2 ", version 3, checksum, rows, columns,
        // valid pixels, block size, blob size, data type.
        const size_t at = 174;
        std::memcpy(&file[at], "Lerc2 ", 6);
        const uint32_t fields[] = {3, 0, c.rows, c.columns, 0, 8, c.blobSize, 1};
        for (size_t i = 0; i < std::size(fields); ++i)
            for (int b = 0; b < 4; ++b)
                file[at + 6 + 4 * i + size_t(b)] = BYTE(fields[i] >> (8 * b));
        for (UINT32 bpp : {24u, 32u, 8u})
            ExpectRefused(file, bpp, 1u << 20);
    }
}

// Tiles without compression (libtiff reads them otherwise than compressed ones when the
// file is not mapped into memory, as the reader opens it), and tiles larger than their
// picture, open at every depth the file has with their pixels.
TEST(Tiff, TiledFilesOpenWithTheirPixels)
{
    for (const tiffdata::Tiled& t : tiffdata::TiledFiles())
    {
        SCOPED_TRACE(t.file);
        const Bytes file = DataFile(t.file);
        const UINT32 w = t.bilevel ? tiffdata::kBilevelW : tiffdata::kW;
        const UINT32 h = t.bilevel ? tiffdata::kBilevelH : tiffdata::kH;
        std::vector<UINT32> depths = {24, 32};
        if (t.bilevel)
            depths.insert(depths.end(), {8, 1});
        else if (std::string(t.file).find("grey8") != std::string::npos)
            depths.push_back(8);
        for (UINT32 bpp : depths)
        {
            RGBQUAD pal[256] = {};
            Block b = Decode(file, [&](HISSRC s, UINT32* pw, UINT32* ph)
                             { return _is5_ReadTIFF(s, pw, ph, bpp, bpp <= 8 ? pal : nullptr, 0, 0); });
            ASSERT_TRUE(OpenedAt(b, bpp, w, h));
            int wrong = 0;
            for (UINT32 y = 0; y < h; ++y)
                for (UINT32 x = 0; x < w; ++x)
                {
                    BYTE want[3];
                    tiffdata::ExpectedRgb(t, x, y, want);
                    BYTE got[4] = {0, 0, 0, 255};
                    if (bpp == 1)
                    {
                        const bool black = (b.bits[y * ((w + 7) / 8) + x / 8] >> (7 - x % 8) & 1) != 0;
                        got[0] = got[1] = got[2] = black ? 0 : 255;
                    }
                    else if (bpp == 8)
                    {
                        const RGBQUAD& e = pal[b.bits[uint64_t(y) * w + x]];
                        got[0] = e.rgbRed, got[1] = e.rgbGreen, got[2] = e.rgbBlue;
                    }
                    else
                        std::memcpy(got, b.bits + (uint64_t(y) * w + x) * (bpp / 8), bpp / 8);
                    if ((std::memcmp(got, want, 3) != 0 || got[3] != 255) && wrong++ == 0)
                        ADD_FAILURE()
                            << "depth " << bpp << ": (" << x << ", " << y << ") is " << int(got[0]) << " "
                            << int(got[1]) << " " << int(got[2]) << " " << int(got[3]) << ", not "
                            << int(want[0]) << " " << int(want[1]) << " " << int(want[2]);
                }
            EXPECT_EQ(wrong, 0) << "depth " << bpp;
        }
    }
}

// RGB with unassociated alpha in 16 bits keeps its stored colours read with alpha or
// without it: nothing is multiplied by the alpha on the way.
TEST(Tiff, SixteenBitRgbaKeepsItsStoredColoursWithOrWithoutAlpha)
{
    const Bytes file = DataFile("ok-rgba16.tif");
    for (UINT32 bpp : {24u, 32u})
    {
        Block b = ReadAt(file, bpp);
        ASSERT_TRUE(OpenedAt(b, bpp, tiffdata::kW, tiffdata::kH));
        int wrong = 0;
        for (UINT32 y = 0; y < tiffdata::kH; ++y)
            for (UINT32 x = 0; x < tiffdata::kW; ++x)
            {
                const BYTE* p = b.bits + (uint64_t(y) * tiffdata::kW + x) * (bpp / 8);
                for (int c = 0; c < int(bpp / 8); ++c)
                    wrong += p[c] != tiffdata::Sample(x, y, 1 + c);
            }
        EXPECT_EQ(wrong, 0) << "depth " << bpp;
    }
}

// RGBA in separate planes goes through libtiff's own reader, which multiplies the colours
// by the alpha: read without alpha they are what the read with alpha gives, the stored
// colours as near as the reader's 8-bit products keep them (exactly where alpha is 255).
TEST(Tiff, RgbaInSeparatePlanesGivesOnePictureWithOrWithoutAlpha)
{
    const Bytes file = DataFile("ok-rgba8-separate-planes.tif");
    Block rgb = ReadAt(file, 24), rgba = ReadAt(file, 32);
    ASSERT_TRUE(OpenedAt(rgb, 24, tiffdata::kW, tiffdata::kH));
    ASSERT_TRUE(OpenedAt(rgba, 32, tiffdata::kW, tiffdata::kH));
    int differ = 0, far = 0;
    for (uint32_t i = 0; i < tiffdata::kW * tiffdata::kH; ++i)
    {
        const uint32_t x = i % tiffdata::kW, y = i / tiffdata::kW;
        const BYTE alpha = tiffdata::Sample(x, y, 4);
        EXPECT_EQ(rgba.bits[4 * i + 3], alpha);
        for (int c = 0; c < 3; ++c)
        {
            differ += rgb.bits[3 * i + c] != rgba.bits[4 * i + c];
            const int stored = tiffdata::Sample(x, y, 1 + c);
            // A colour multiplied by alpha / 255 and divided again is off by up to
            // 255 / alpha.
            far += std::abs(rgb.bits[3 * i + c] - stored) > (alpha ? 255 / alpha + 1 : 255);
        }
    }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(far, 0);
}

// Every read gives the rows in the order the file stores them, whatever its orientation
// tag says (the image-file buffer turns the picture where it is asked to), and the tag is
// there to be read.
TEST(Tiff, RowsComeInTheirStoredOrderWhateverTheOrientationTag)
{
    for (uint32_t orientation = 1; orientation <= 8; ++orientation)
    {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        const Bytes file = ChangedDataFile("ok-fax-g4.tif", {{274, orientation}});
        ExpectFaxPicture(file);
        HISSRC s = _is5_OpenMemorySource(file.data(), UINT32(file.size()));
        EXPECT_EQ(_is5_GetTIFFOrientation(s, 0), orientation);
        _is5_CloseSource(s);
    }
}
