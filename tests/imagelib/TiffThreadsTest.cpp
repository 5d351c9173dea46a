// TIFF pictures large enough that the reader splits their strips or rows of tiles over
// several threads: the same pixels as on one thread, and damaged ones refused alike.

#include "CodecTestSupport.h"

#include "platform/base/ThreadPool.h"
#include "platform/imagelib/ImageLibIo.h"
#include "tests/DataFiles.h"
#include "tests/imaging/TiffDataFiles.h"
#include "tests/support/GlobalBlocks.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <tiffio.h>

using namespace codectest;

namespace
{
// A large picture made here with libtiff: big enough that the reader splits its strips or
// rows of tiles over several threads.
struct LargeTiff
{
    const char* label;
    UINT32 w, h;
    uint16_t spp, bps;
    uint16_t compression;
    uint16_t predictor;    // 0: none written
    uint32_t rowsPerStrip; // 0: tiles
    uint32_t tile;         // tiles' width and length
    std::vector<UINT32> depths;
    UINT32 storedDepth; // a depth that gives the samples as written, or 0
    uint32_t seed = 11; // of the samples' noise
};

// Samples of a picture that is not flat anywhere, in the machine's byte order.
Bytes LargeSamples(const LargeTiff& f)
{
    const size_t bytesPerSample = f.bps / 8;
    Bytes b(size_t(f.w) * f.h * f.spp * bytesPerSample);
    uint32_t seed = f.seed;
    for (size_t i = 0; i < b.size(); i += bytesPerSample)
    {
        seed = seed * 1664525u + 1013904223u;
        const size_t pixel = i / bytesPerSample / f.spp;
        const uint16_t v = uint16_t((pixel % f.w) * 40 + (pixel / f.w) * 23 + (seed >> 26) +
                                    (i / bytesPerSample % f.spp) * 9000);
        std::memcpy(&b[i], &v, bytesPerSample);
    }
    return b;
}

void Put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = BYTE(v >> (8 * i));
}

// Where a little-endian classic file's first directory keeps strips or tiles: offset and
// byte count of each.
struct Entry
{
    uint16_t tag, type;
    uint32_t count;
    size_t field; // where the entry's value or the offset of its values lies
};
std::vector<Entry> DirectoryOf(const Bytes& file)
{
    std::vector<Entry> entries;
    const uint32_t ifd = Le32(&file[4]);
    for (uint16_t i = 0, n = Le16(&file[ifd]); i < n; ++i)
    {
        const BYTE* e = &file[ifd + 2 + 12 * i];
        entries.push_back({Le16(e), Le16(e + 2), Le32(e + 4), size_t(ifd + 2 + 12 * i + 8)});
    }
    return entries;
}
size_t TypeBytes(uint16_t type)
{
    switch (type)
    {
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
    case 11:
        return 4;
    case 5:
    case 10:
    case 12:
        return 8;
    default:
        return 1;
    }
}
// Where the values of an entry lie.
size_t ValuesAt(const Bytes& file, const Entry& e)
{
    return e.count * TypeBytes(e.type) <= 4 ? e.field : Le32(&file[e.field]);
}
uint32_t ValueAt(const Bytes& file, const Entry& e, uint32_t i)
{
    const BYTE* p = &file[ValuesAt(file, e) + i * TypeBytes(e.type)];
    return e.type == 3 ? Le16(p) : Le32(p);
}

struct Chunk
{
    uint32_t offset, bytes;
};
std::vector<Chunk> ChunksOf(const Bytes& file)
{
    const std::vector<Entry> dir = DirectoryOf(file);
    const auto find = [&](uint16_t a, uint16_t b) {
        return *std::find_if(dir.begin(), dir.end(),
                             [&](const Entry& e) { return e.tag == a || e.tag == b; });
    };
    const Entry offsets = find(273, 324), counts = find(279, 325);
    std::vector<Chunk> chunks;
    for (uint32_t i = 0; i < offsets.count; ++i)
        chunks.push_back({ValueAt(file, offsets, i), ValueAt(file, counts, i)});
    return chunks;
}

// The file with its directory (and the values it points to), which libtiff writes after
// the strips, moved before them: a file cut short in its strips keeps its directory.
Bytes DirectoryFirst(const Bytes& file)
{
    uint32_t dataEnd = 8;
    for (const Chunk& c : ChunksOf(file))
        dataEnd = std::max(dataEnd, c.offset + c.bytes);
    EXPECT_GE(Le32(&file[4]), dataEnd) << "the directory follows the strips";
    const uint32_t tail = uint32_t(file.size()) - dataEnd;
    Bytes out(file.begin(), file.begin() + 8);
    out.insert(out.end(), file.begin() + dataEnd, file.end());
    out.insert(out.end(), file.begin() + 8, file.begin() + dataEnd);
    // What lay at p in the tail now lies at p - dataEnd + 8; strips move on by the tail.
    Put32(out, 4, Le32(&file[4]) - dataEnd + 8);
    for (Entry e : DirectoryOf(out))
    {
        if (e.count * TypeBytes(e.type) > 4)
            Put32(out, e.field, Le32(&out[e.field]) - dataEnd + 8);
        if (e.tag != 273 && e.tag != 324)
            continue;
        EXPECT_EQ(e.type, 4) << "offsets of tag " << e.tag;
        for (uint32_t i = 0; i < e.count; ++i)
            Put32(out, ValuesAt(out, e) + 4 * i, ValueAt(out, e, i) + tail);
    }
    return out;
}

Bytes MakeLargeTiff(const LargeTiff& f)
{
    const Bytes samples = LargeSamples(f);
    TempDir dir;
    const std::string path = dir.Utf8("large.tif");
    {
        TIFF* t = TIFFOpen(path.c_str(), "w");
        if (!t)
        {
            ADD_FAILURE() << "libtiff cannot write " << path;
            return {};
        }
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, f.w);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, f.h);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, f.bps);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, f.spp);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, f.spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, f.compression);
        if (f.predictor)
            TIFFSetField(t, TIFFTAG_PREDICTOR, f.predictor);
        if (f.spp == 4)
        {
            const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
            TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
        }
        const size_t pixelBytes = size_t(f.spp) * f.bps / 8, rowBytes = pixelBytes * f.w;
        bool written = true;
        if (f.rowsPerStrip)
        {
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, f.rowsPerStrip);
            for (uint32_t y = 0, s = 0; y < f.h; y += f.rowsPerStrip, ++s)
            {
                Bytes strip(samples.begin() + ptrdiff_t(rowBytes * y),
                            samples.begin() + ptrdiff_t(rowBytes * std::min(f.h, y + f.rowsPerStrip)));
                written &= TIFFWriteEncodedStrip(t, s, strip.data(), tmsize_t(strip.size())) >= 0;
            }
        }
        else
        {
            TIFFSetField(t, TIFFTAG_TILEWIDTH, f.tile);
            TIFFSetField(t, TIFFTAG_TILELENGTH, f.tile);
            Bytes tile(pixelBytes * f.tile * f.tile);
            for (uint32_t y = 0; y < f.h; y += f.tile)
                for (uint32_t x = 0; x < f.w; x += f.tile)
                {
                    std::fill(tile.begin(), tile.end(), 0);
                    for (uint32_t r = 0; r < f.tile && y + r < f.h; ++r)
                        std::memcpy(&tile[pixelBytes * f.tile * r],
                                    &samples[rowBytes * (y + r) + pixelBytes * x],
                                    pixelBytes * std::min(f.tile, f.w - x));
                    written &= TIFFWriteTile(t, tile.data(), x, y, 0, 0) >= 0;
                }
        }
        written &= TIFFWriteDirectory(t) != 0;
        TIFFClose(t);
        EXPECT_TRUE(written) << f.label;
    }
    std::ifstream in(path, std::ios::binary);
    const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return DirectoryFirst(file);
}

// A memory source that counts the TIFF handles opened on it (each reads the header at the
// start of the file) and the threads that read it.
class WatchedSource final : public IS5Source
{
public:
    explicit WatchedSource(const Bytes& b) : m_inner(_is5_OpenMemorySource(b.data(), UINT32(b.size()))) {}
    ~WatchedSource() override { _is5_CloseSource(m_inner); }
    size_t Read(void* p, size_t n) override
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_readers.insert(std::this_thread::get_id());
        }
        if (m_inner->Tell() == 0 && n > 0)
            ++m_opens;
        return m_inner->Read(p, n);
    }
    bool SeekTo(uint64_t pos) override { return m_inner->SeekTo(pos); }
    uint64_t Tell() const override { return m_inner->Tell(); }
    uint64_t Size() const override { return m_inner->Size(); }
    int Opens() const { return m_opens.load(); }
    size_t Readers() const { return m_readers.size(); }

private:
    HISSRC m_inner;
    std::atomic<int> m_opens{0};
    std::mutex m_lock;
    std::set<std::thread::id> m_readers;
};

struct ThreadedRead
{
    Block block;
    int opens = 0;      // TIFF handles opened on the file
    size_t readers = 0; // threads that read it
};

// The source read at a depth with at most `threads` threads; no block outlives the read.
Block ReadSourceWithThreads(IS5Source& src, UINT32 bpp, int threads)
{
    const int policy = gf::MaxThreads();
    gf::SetMaxThreadsForTesting(threads);
    const long live = gf::testing::GlobalBlocksLive();
    Block b;
    RGBQUAD pal[256];
    b.bits = _is5_ReadTIFF(&src, &b.width, &b.height, bpp, bpp <= 8 ? pal : nullptr, 0, 0);
    b.error = _is5_GetLastError();
    gf::SetMaxThreadsForTesting(policy);
    EXPECT_EQ(gf::testing::GlobalBlocksLive(), live + (b ? 1 : 0))
        << "depth " << bpp << ", " << threads << " threads";
    return b;
}

ThreadedRead ReadWithThreads(const Bytes& file, UINT32 bpp, int threads)
{
    WatchedSource src(file);
    ThreadedRead r{ReadSourceWithThreads(src, bpp, threads)};
    r.opens = src.Opens();
    r.readers = src.Readers();
    return r;
}

// A source that gives the thread which reads it first one file, and the threads that come
// to it after, in turn, another file and the first again: a file rewritten in place, and
// back, between the first opening of a read and the openings of its other threads. Each
// thread sees one file throughout, as each handle on a file does between two rewrites.
class ChangingSource final : public IS5Source
{
public:
    ChangingSource(const Bytes& first, const Bytes& later) : m_first(first), m_later(later) {}
    size_t Read(void* p, size_t n) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const Bytes& now = Seen();
        const size_t k = m_pos < now.size() ? size_t(std::min<uint64_t>(n, now.size() - m_pos)) : 0;
        if (k)
            std::memcpy(p, now.data() + m_pos, k);
        m_pos += k;
        return k;
    }
    bool SeekTo(uint64_t pos) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (pos > Seen().size())
            return false;
        m_pos = pos;
        return true;
    }
    uint64_t Tell() const override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_pos;
    }
    uint64_t Size() const override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return Seen().size();
    }
    // Threads that were given the other file.
    int Changed() const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return int(m_seen.size() / 2);
    }

private:
    const Bytes& Seen() const
    {
        const auto [at, added] = m_seen.emplace(std::this_thread::get_id(), &m_first);
        if (added && m_seen.size() % 2 == 0)
            at->second = &m_later;
        return *at->second;
    }

    mutable std::mutex m_lock;
    const Bytes& m_first;
    const Bytes& m_later;
    mutable std::map<std::thread::id, const Bytes*> m_seen;
    uint64_t m_pos = 0;
};

constexpr int kManyThreads = 8;

const std::vector<LargeTiff>& LargeTiffs()
{
    static const std::vector<LargeTiff> files = {
        {"8-bit RGB, LZW strips of 16 rows, predictor 2",
         1600,
         1100,
         3,
         8,
         COMPRESSION_LZW,
         2,
         16,
         0,
         {24, 32},
         24},
        {"8-bit RGB, Deflate tiles of 256",
         1600,
         1100,
         3,
         8,
         COMPRESSION_ADOBE_DEFLATE,
         0,
         0,
         256,
         {24, 32},
         24},
        {"16-bit RGBA, uncompressed strips of 8 rows",
         1024,
         600,
         4,
         16,
         COMPRESSION_NONE,
         0,
         8,
         0,
         {32, 24},
         0},
        {"8-bit grey, PackBits strips of 32 rows",
         2400,
         1800,
         1,
         8,
         COMPRESSION_PACKBITS,
         0,
         32,
         0,
         {8, 24},
         8},
    };
    return files;
}

// The two reads gave the same: the same refusal, or pictures of the same size and bytes.
void ExpectSameRead(const Block& one, const Block& many, UINT32 bpp)
{
    ASSERT_EQ(bool(one), bool(many)) << "depth " << bpp << ": errors " << one.error << " and " << many.error;
    EXPECT_EQ(one.error, many.error) << "depth " << bpp;
    if (!one)
        return;
    ASSERT_EQ(one.width, many.width) << "depth " << bpp;
    ASSERT_EQ(one.height, many.height) << "depth " << bpp;
    const size_t bytes = size_t(one.width) * one.height * (bpp / 8);
    const auto differs = std::mismatch(one.bits, one.bits + bytes, many.bits);
    EXPECT_EQ(differs.first, one.bits + bytes)
        << "depth " << bpp << ": first difference at byte " << (differs.first - one.bits);
}
// The file made from `f`, read at each of its depths on one thread and on several: the
// same pixels, and at its stored depth the samples as written.
void ExpectReadAlikeOnOneThreadAndSeveral(const LargeTiff& f)
{
    SCOPED_TRACE(f.label);
    const Bytes file = MakeLargeTiff(f);
    ASSERT_FALSE(file.empty());
    for (UINT32 bpp : f.depths)
    {
        const ThreadedRead one = ReadWithThreads(file, bpp, 1);
        const ThreadedRead many = ReadWithThreads(file, bpp, kManyThreads);
        ASSERT_TRUE(OpenedAt(one.block, bpp, f.w, f.h));
        ASSERT_TRUE(OpenedAt(many.block, bpp, f.w, f.h));
        // One thread reads through one handle; several open the page again each.
        EXPECT_EQ(one.opens, 1) << "depth " << bpp;
        EXPECT_EQ(one.readers, 1u) << "depth " << bpp;
        EXPECT_GT(many.opens, 2) << "depth " << bpp;
        ExpectSameRead(one.block, many.block, bpp);
        if (bpp == f.storedDepth)
        {
            const Bytes samples = LargeSamples(f);
            EXPECT_TRUE(std::equal(samples.begin(), samples.end(), one.block.bits)) << "depth " << bpp;
        }
    }
}
} // namespace

// Pictures large enough to be read on several threads, each thread through a handle of
// its own on the file, give the pixels one thread gives, at every depth they are read at.
TEST(Tiff, LargePicturesReadOnSeveralThreadsAsOnOne)
{
    for (const LargeTiff& f : LargeTiffs())
        ExpectReadAlikeOnOneThreadAndSeveral(f);
}

// The same files damaged in a late band: a strip or tile whose codec fails on it, and the
// file cut short in the middle of its last strip or tile. Several threads refuse them as
// one does, and leave nothing behind.
TEST(Tiff, LargePicturesDamagedInALateBandAreRefusedOnSeveralThreadsAsOnOne)
{
    for (const LargeTiff& f : LargeTiffs())
    {
        SCOPED_TRACE(f.label);
        const Bytes file = MakeLargeTiff(f);
        ASSERT_FALSE(file.empty());
        const std::vector<Chunk> chunks = ChunksOf(file);
        struct Damage
        {
            const char* label;
            Bytes file;
            bool decoded; // the refusal comes from the strips' data, read on several threads
        };
        std::vector<Damage> damages;
        if (f.compression != COMPRESSION_NONE)
        {
            // 0x80 ends LZW's data at once (its code for the end), is no zlib header, and
            // is a PackBits code that gives nothing: the strip or tile gives too few bytes.
            Bytes garbled = file;
            const Chunk& c = chunks[chunks.size() * 3 / 4];
            std::fill_n(garbled.begin() + c.offset, c.bytes, BYTE(0x80));
            damages.push_back({"a strip or tile three quarters down garbled", std::move(garbled), true});
        }
        // Without compression the strip is refused before anything is read: its bytes
        // cannot give its samples.
        const Chunk& last = chunks.back();
        ASSERT_EQ(last.offset + last.bytes, file.size()) << "the last strip ends the file";
        damages.push_back({"cut in the middle of the last strip or tile",
                           Bytes(file.begin(), file.begin() + last.offset + last.bytes / 2),
                           f.compression != COMPRESSION_NONE});
        for (const Damage& d : damages)
        {
            SCOPED_TRACE(d.label);
            for (UINT32 bpp : f.depths)
            {
                const ThreadedRead one = ReadWithThreads(d.file, bpp, 1);
                const ThreadedRead many = ReadWithThreads(d.file, bpp, kManyThreads);
                EXPECT_FALSE(one.block) << "depth " << bpp;
                EXPECT_EQ(one.block.error, IS_ERR_BADFILE) << "depth " << bpp;
                ExpectSameRead(one.block, many.block, bpp);
                if (d.decoded)
                {
                    EXPECT_GT(many.opens, 2) << "depth " << bpp;
                }
            }
        }
    }
}

// A file rewritten while it is read, and back (tiled RGBA that becomes grey, grey that
// becomes RGBA, strips that become fewer and longer with other pixels): some of the
// threads that open it after the first see another file. The read is refused as damaged, or gives the first
// file's pixels byte for byte; nothing is written past a block.
TEST(Tiff, AFileThatChangesBetweenOpeningsIsReadAsItsFirstVersionOrRefused)
{
    const LargeTiff rgba{"8-bit RGBA, Deflate tiles of 256",
                         1088,
                         1024,
                         4,
                         8,
                         COMPRESSION_ADOBE_DEFLATE,
                         0,
                         0,
                         256,
                         {32, 24},
                         32};
    const LargeTiff grey{"8-bit grey, Deflate tiles of 256",
                         1088,
                         1024,
                         1,
                         8,
                         COMPRESSION_ADOBE_DEFLATE,
                         0,
                         0,
                         256,
                         {8, 32},
                         8};
    // Large enough to be read on several threads itself.
    const LargeTiff largeGrey{"8-bit grey of 2304 x 2048, Deflate tiles of 256",
                              2304,
                              2048,
                              1,
                              8,
                              COMPRESSION_ADOBE_DEFLATE,
                              0,
                              0,
                              256,
                              {8, 32},
                              8};
    const LargeTiff strips = LargeTiffs().front();
    LargeTiff fewer = strips;
    fewer.label = "the same in LZW strips of 64 rows, other pixels";
    fewer.rowsPerStrip = 64;
    fewer.seed = 12;
    const struct
    {
        const LargeTiff& first;
        const LargeTiff& later;
    } changes[] = {{rgba, grey}, {largeGrey, rgba}, {strips, fewer}};
    for (const auto& c : changes)
    {
        SCOPED_TRACE(std::string(c.first.label) + " becoming " + c.later.label);
        const Bytes first = MakeLargeTiff(c.first), later = MakeLargeTiff(c.later);
        ASSERT_FALSE(first.empty() || later.empty());
        // At the depth that reads the samples as they are: the rows are then laid as the
        // file holds them.
        const UINT32 bpp = c.first.depths.front();
        const ThreadedRead want = ReadWithThreads(first, bpp, 1);
        ASSERT_TRUE(OpenedAt(want.block, bpp, c.first.w, c.first.h));
        // A busy machine may leave every band to the thread that opened the file first: the
        // read is made again until another thread has come to it.
        int changed = 0;
        for (int attempt = 0; attempt < 8 && changed == 0; ++attempt)
        {
            ChangingSource src(first, later);
            const Block got = ReadSourceWithThreads(src, bpp, kManyThreads);
            changed = src.Changed();
            if (got)
                ExpectSameRead(want.block, got, bpp);
            else
                EXPECT_EQ(got.error, IS_ERR_BADFILE);
        }
        EXPECT_GT(changed, 0) << "threads that saw the other file";
    }
}

// A picture in tiles declared far wider than it (256 x 16,384 in LZW tiles of
// 65,520 x 2,048, each 134 MB, all of them the same 50 KB) is refused as damaged before a
// tile is decoded: on eight threads as on one, at the cost of a small refusal.
TEST(Tiff, TilesFarWiderThanThePictureAreRefusedOnSeveralThreadsAtOneThreadsCost)
{
    Bytes file;
    for (const auto& f : datafiles::FilesOf("tiff"))
        if (f.name == "bad-wide-lzw-tiles-per-thread.tif")
            file.assign(f.bytes.begin(), f.bytes.end());
    ASSERT_FALSE(file.empty());
    for (UINT32 bpp : {8u, 24u})
    {
        uint64_t grew[2] = {0, 0};
        bool measured = true;
        for (int i : {0, 1})
        {
            const int threads = i ? kManyThreads : 1;
            tiffdata::PeakMemory peak;
            const ThreadedRead r = ReadWithThreads(file, bpp, threads);
            EXPECT_FALSE(r.block) << "depth " << bpp << ", " << threads << " threads";
            EXPECT_EQ(r.block.error, IS_ERR_BADFILE) << "depth " << bpp << ", " << threads << " threads";
            measured &= peak.Ok();
            grew[i] = peak.Growth();
        }
        if (!measured)
            continue;
        EXPECT_LT(grew[0], tiffdata::kRefusalBytes) << "depth " << bpp << ", one thread";
        EXPECT_LT(grew[1], grew[0] + (uint64_t(8) << 20))
            << "depth " << bpp << ", " << kManyThreads << " threads";
    }
}

// Valid pictures large enough for several threads whose tiles reach past their right edge:
// tiles of 256 for 1,000 pixels, and tiles wider and longer than the picture by less than
// a small tile costs. They open with their pixels, the same on eight threads as on one.
TEST(Tiff, TilesReachingPastThePictureOpenAlikeOnOneThreadAndSeveral)
{
    const LargeTiff files[] = {
        {"8-bit RGB, 1,000 wide in LZW tiles of 256", 1000, 1500, 3, 8, COMPRESSION_LZW, 0, 0, 256, {24}, 24},
        {"8-bit grey, 490 wide in Deflate tiles of 512",
         490,
         9000,
         1,
         8,
         COMPRESSION_ADOBE_DEFLATE,
         0,
         0,
         512,
         {8},
         8},
        {"16-bit RGB, 1,000 wide in uncompressed tiles of 256",
         1000,
         800,
         3,
         16,
         COMPRESSION_NONE,
         0,
         0,
         256,
         {24},
         0},
    };
    for (const LargeTiff& f : files)
        ExpectReadAlikeOnOneThreadAndSeveral(f);
}
