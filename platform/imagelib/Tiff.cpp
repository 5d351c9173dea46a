// TIFF reading and writing over libtiff, through client procedures on our sources and
// destinations. libtiff reports errors by return values; its messages are swallowed by
// per-handle handlers so that nothing is printed and no global state is touched.

#include "platform/base/Parallel.h"
#include "platform/imagelib/ImageLibIo.h"
#include "platform/imagelib/TiffChunks.h"
#include "platform/imagelib/TiffRows.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <tiffio.h>

using namespace gf::imagelib;
using gf::imagelib::tiffread::TiffLayout;
using namespace gf::imagelib::tiffread::rows;

namespace
{
int QuietHandler(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

tmsize_t SrcRead(thandle_t h, void* p, tmsize_t n)
{
    return tmsize_t(static_cast<IS5Source*>(h)->Read(p, size_t(n)));
}
tmsize_t SrcWrite(thandle_t, void*, tmsize_t)
{
    return -1;
}
toff_t SrcSeek(thandle_t h, toff_t off, int whence)
{
    auto* s = static_cast<IS5Source*>(h);
    uint64_t pos = off;
    if (whence == SEEK_CUR)
        pos = s->Tell() + off;
    else if (whence == SEEK_END)
        pos = s->Size() + off;
    if (!s->SeekTo(pos))
        return toff_t(-1);
    return pos;
}
int SrcClose(thandle_t)
{
    return 0;
}
toff_t SrcSize(thandle_t h)
{
    return static_cast<IS5Source*>(h)->Size();
}

tmsize_t DestRead(thandle_t h, void* p, tmsize_t n)
{
    return tmsize_t(static_cast<IS5Dest*>(h)->ReadBack(p, size_t(n)));
}
tmsize_t DestWrite(thandle_t h, void* p, tmsize_t n)
{
    return static_cast<IS5Dest*>(h)->Write(p, size_t(n)) ? n : -1;
}
toff_t DestSeek(thandle_t h, toff_t off, int whence)
{
    auto* d = static_cast<IS5Dest*>(h);
    uint64_t pos = off;
    if (whence == SEEK_CUR)
        pos = d->Tell() + off;
    else if (whence == SEEK_END)
        pos = d->Extent() + off;
    if (!d->SeekTo(pos))
        return toff_t(-1);
    return pos;
}
toff_t DestSize(thandle_t h)
{
    return static_cast<IS5Dest*>(h)->Extent();
}
int NoMap(thandle_t, void**, toff_t*)
{
    return 0;
}
void NoUnmap(thandle_t, void*, toff_t) {}

struct TiffCloser
{
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

TIFFOpenOptions* QuietOptions()
{
    TIFFOpenOptions* o = TIFFOpenOptionsAlloc();
    if (o)
    {
        TIFFOpenOptionsSetErrorHandlerExtR(o, QuietHandler, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(o, QuietHandler, nullptr);
        TIFFOpenOptionsSetMaxSingleMemAlloc(o, tmsize_t(kImageLibMaxBlockBytes));
    }
    return o;
}

TiffPtr OpenRead(IS5Source* src)
{
    src->SeekTo(0);
    TIFFOpenOptions* o = QuietOptions();
    // "m" keeps libtiff from mapping; "h" reads only the header until a directory is asked.
    TIFF* t = TIFFClientOpenExt("source", "rm", src, SrcRead, SrcWrite, SrcSeek, SrcClose, SrcSize, NoMap,
                                NoUnmap, o);
    TIFFOpenOptionsFree(o);
    return TiffPtr(t);
}

bool ReadLayout(TIFF* t, TiffLayout& l)
{
    if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &l.w) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &l.h))
        return false;
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &l.bps);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &l.spp);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &l.sampleFormat);
    if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &l.photometric))
        l.photometric = l.spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
    TIFFGetFieldDefaulted(t, TIFFTAG_EXTRASAMPLES, &l.extraCount, &l.extra);
    l.tiled = TIFFIsTiled(t) != 0;
    return l.w > 0 && l.h > 0;
}

bool SelectPage(TIFF* t, UINT32 page)
{
    return TIFFSetDirectory(t, tdir_t(page)) != 0;
}

// Opens the source at `page` and, with `layout`, reads that page's layout; the library's
// error code, IS_ERR_OK when `t` is ready.
UINT32 OpenPage(IS5Source* src, UINT32 page, TiffPtr& t, TiffLayout* layout = nullptr)
{
    t = OpenRead(src);
    if (!t)
        return IS_ERR_BADFILE;
    if (!SelectPage(t.get(), page))
        return IS_ERR_NOPAGE;
    if (layout && !ReadLayout(t.get(), *layout))
        return IS_ERR_BADFILE;
    return IS_ERR_OK;
}

void Unpremultiply(BYTE* rgba, uint64_t pixels)
{
    for (uint64_t i = 0; i < pixels; ++i, rgba += 4)
    {
        const unsigned a = rgba[3];
        if (a == 0 || a == 255)
            continue;
        for (int c = 0; c < 3; ++c)
            rgba[c] = BYTE(std::min(255u, (rgba[c] * 255u + a / 2) / a));
    }
}

// The caller's pixel block. A file whose coded data bounds its picture gets the whole
// block at once; one whose codec has no such bound gets it grown as its strips or tiles
// deliver their rows, so that a size its header declares costs nothing until its data
// gives the rows.
class PixelBlock
{
public:
    // With `whole`, Bits() is null (the error set) when the block cannot be had.
    PixelBlock(uint64_t rowBytes, uint32_t height, bool whole) : m_rowBytes(rowBytes), m_height(height)
    {
        if (whole)
            Grow(height);
    }
    ~PixelBlock()
    {
        if (m_bits)
            GlobalFree(m_bits);
    }
    PixelBlock(const PixelBlock&) = delete;
    PixelBlock& operator=(const PixelBlock&) = delete;

    // Makes rows [0, rows) exist, growing by at least `step` rows; false (the error set)
    // when memory for them cannot be had.
    bool Hold(uint32_t rows, uint32_t step = 1)
    {
        if (rows <= m_rows)
            return true;
        return Grow(std::min<uint64_t>(m_height, std::max<uint64_t>(rows, uint64_t(m_rows) + step)));
    }
    BYTE* Row(uint32_t y) const { return m_bits + m_rowBytes * y; }
    BYTE* Bits() const { return m_bits; }
    BYTE* Release()
    {
        BYTE* b = m_bits;
        m_bits = nullptr;
        return b;
    }

private:
    bool Grow(uint64_t rows)
    {
        if (!m_bits)
            m_bits = AllocBlock(m_rowBytes, rows);
        else
        {
            if (m_rowBytes > kImageLibMaxBlockBytes / rows)
                return _is5_SetLastError(IS_ERR_MEM), false;
            BYTE* grown = static_cast<BYTE*>(GlobalReAlloc(m_bits, size_t(m_rowBytes * rows), GMEM_FIXED));
            if (!grown)
                return _is5_SetLastError(IS_ERR_MEM), false;
            m_bits = grown;
        }
        if (!m_bits)
            return false;
        m_rows = uint32_t(rows);
        return true;
    }

    BYTE* m_bits = nullptr;
    uint64_t m_rowBytes;
    uint32_t m_height;
    uint32_t m_rows = 0;
};

// Rows a strip or a row of tiles holds: what the file decodes at once.
uint32_t BandRows(TIFF* t, const TiffLayout& l)
{
    uint32_t rows = 0;
    if (l.tiled)
        TIFFGetField(t, TIFFTAG_TILELENGTH, &rows);
    else
        TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rows);
    return std::clamp<uint32_t>(rows, 1, l.h);
}

// Strips, or rows of tiles, of the picture: what the file decodes at once.
uint32_t BandCount(TIFF* t, const TiffLayout& l)
{
    const uint32_t band = BandRows(t, l);
    return (l.h - 1) / band + 1;
}

// Hands rows of the picture to `row`, in order, each packed as the file holds its samples
// (at least TIFFScanlineSize bytes), whether the file keeps them in strips or in tiles:
// those of bands (strips, or rows of tiles) [firstBand, endBand), all of them by default.
// Strips are read a row at a time, or with `wholeStrips` a strip at a time (some codecs,
// JBIG's among them, decode only whole strips). False when the file's data fails.
template <typename Row>
bool ForEachPackedRow(TIFF* t, const TiffLayout& l, bool wholeStrips, Row row, uint32_t firstBand = 0,
                      uint32_t endBand = UINT32_MAX)
{
    std::vector<BYTE> scratch;
    const tmsize_t sl = TIFFScanlineSize(t);
    if (sl <= 0)
        return false;
    const uint32_t band = BandRows(t, l);
    const uint32_t top = uint32_t(std::min<uint64_t>(uint64_t(firstBand) * band, l.h));
    const uint32_t bottom = uint32_t(std::min<uint64_t>(uint64_t(endBand) * band, l.h));
    if (!l.tiled && !wholeStrips)
    {
        scratch.resize(size_t(sl));
        for (uint32_t y = top; y < bottom; ++y)
            if (TIFFReadScanline(t, scratch.data(), y, 0) < 0 || !row(y, scratch.data()))
                return false;
        return true;
    }
    if (!l.tiled)
    {
        for (uint32_t y0 = top; y0 < bottom; y0 += band)
        {
            const uint32_t rows = std::min(band, l.h - y0);
            const tmsize_t want = tmsize_t(rows) * sl;
            scratch.resize(size_t(want));
            if (TIFFReadEncodedStrip(t, TIFFComputeStrip(t, y0, 0), scratch.data(), want) != want)
                return false;
            for (uint32_t r = 0; r < rows; ++r)
                if (!row(y0 + r, scratch.data() + size_t(sl) * r))
                    return false;
        }
        return true;
    }
    // A row of tiles at a time, laid side by side into whole rows. Tiles are meant to be
    // a multiple of 16 pixels wide, so that each starts on a byte of the packed row; those
    // that are not are laid bit by bit.
    uint32_t tw = 0, th = 0;
    TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(t, TIFFTAG_TILELENGTH, &th);
    const tmsize_t tileBytes = TIFFTileSize(t), tileRow = TIFFTileRowSize(t);
    if (tw == 0 || th == 0 || tileBytes <= 0 || tileRow <= 0 || tmsize_t(th) * tileRow > tileBytes)
        return false;
    const uint32_t across = (l.w + tw - 1) / tw;
    // The band holds the picture's rows and no more: what tiles hold past its right edge
    // is left out.
    const uint64_t bandRow = uint64_t(sl);
    const uint64_t rowBits = uint64_t(l.w) * l.bps * l.spp;
    if (rowBits > bandRow * 8)
        return false;
    std::vector<BYTE> tile(static_cast<size_t>(tileBytes));
    const uint64_t tileBits = uint64_t(tw) * l.bps * l.spp;
    for (uint32_t y0 = top; y0 < bottom; y0 += th)
    {
        const uint32_t rows = std::min(th, l.h - y0);
        // Tiles of whole bytes cover the band's rows; others are laid onto zeros.
        if (tileBits % 8 != 0)
            scratch.assign(size_t(bandRow * rows), 0);
        else
            scratch.resize(size_t(bandRow * rows));
        for (uint32_t i = 0; i < across; ++i)
        {
            const uint32_t x0 = i * tw;
            if (TIFFReadTile(t, tile.data(), x0, y0, 0, 0) < 0)
                return false;
            const uint64_t at = uint64_t(x0) * l.bps * l.spp;
            const uint64_t bits = std::min(tileBits, rowBits - at);
            for (uint32_t r = 0; r < rows; ++r)
            {
                BYTE* to = scratch.data() + bandRow * r;
                const BYTE* from = tile.data() + size_t(tileRow) * r;
                if (tileBits % 8 == 0)
                    std::memcpy(to + at / 8, from, size_t(std::min<uint64_t>(tileRow, bandRow - at / 8)));
                else
                    for (uint64_t b = 0; b < bits; ++b)
                        if (from[b / 8] >> (7 - b % 8) & 1)
                            to[(at + b) / 8] |= BYTE(0x80 >> ((at + b) % 8));
            }
        }
        for (uint32_t r = 0; r < rows; ++r)
            if (!row(y0 + r, scratch.data() + bandRow * r))
                return false;
    }
    return true;
}

// The page being read and the source it is read from, so that other threads can open it
// too; with `rawTileBuffer`, libtiff's raw buffer is given the size of one tile, as
// _is5_ReadTIFF gives it on the first handle.
struct PageSource
{
    IS5Source* src;
    UINT32 page;
    bool rawTileBuffer;
    // The codec decodes each strip or tile on its own, wherever the reading starts: other
    // threads may read some of them.
    bool shared;
};

bool SharesStrips(uint16_t compression)
{
    switch (compression)
    {
    case COMPRESSION_NONE:
    case COMPRESSION_LZW:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_PACKBITS:
    case COMPRESSION_ZSTD:
    case COMPRESSION_LZMA:
        return true;
    default:
        return false;
    }
}

// One thread's view of a source that several threads read: a position of its own, and
// the bytes from there read ahead a window at a time, each read of the source made whole
// under the lock the threads share. A thread reads its strips or tiles where they lie one
// after another, so that most of its reads are served from the window.
class SharedSource final : public IS5Source
{
public:
    SharedSource(IS5Source* src, std::mutex& lock) : m_src(src), m_lock(lock)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_size = m_src->Size();
    }
    size_t Read(void* p, size_t n) override
    {
        if (n == 0)
            return 0;
        if (m_pos < m_windowAt || m_pos + n > m_windowAt + m_window.size())
        {
            if (n >= kWindowBytes)
            {
                const size_t got = ReadShared(p, n);
                m_pos += got;
                return got;
            }
            m_window.resize(kWindowBytes);
            m_windowAt = m_pos;
            m_window.resize(ReadShared(m_window.data(), kWindowBytes));
        }
        // Here m_pos lies in the window, at its start when the window was just read.
        const size_t k = size_t(std::min<uint64_t>(n, m_windowAt + m_window.size() - m_pos));
        if (k)
            std::memcpy(p, m_window.data() + (m_pos - m_windowAt), k);
        m_pos += k;
        return k;
    }
    bool SeekTo(uint64_t pos) override
    {
        if (pos > m_size)
            return false;
        m_pos = pos;
        return true;
    }
    uint64_t Tell() const override { return m_pos; }
    uint64_t Size() const override { return m_size; }

private:
    static constexpr size_t kWindowBytes = 1 << 20;

    size_t ReadShared(void* p, size_t n)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_src->SeekTo(m_pos) ? m_src->Read(p, n) : 0;
    }

    IS5Source* m_src;
    std::mutex& m_lock;
    uint64_t m_size = 0;
    uint64_t m_pos = 0;
    std::vector<BYTE> m_window;
    uint64_t m_windowAt = 0;
};

// Pictures below this many bytes of samples are read on one thread: opening the page
// again for another costs more than it saves.
constexpr double kParallelMinBytes = 4 << 20;

// libtiff's raw buffer of `t` given the size of one tile, from `buffer`. False when the
// page has no tiles of any size: a damaged file.
bool SetUpRawTile(TIFF* t, std::vector<BYTE>& buffer)
{
    buffer.resize(size_t(TIFFTileSize64(t)));
    return !buffer.empty() && TIFFReadBufferSetup(t, buffer.data(), tmsize_t(buffer.size()));
}

// ForEachPackedRow over the whole picture, a row at a time from strips, with bands of
// strips or rows of tiles read on several threads, each through a handle of its own on
// the same page of the source; `row` is then called from those threads, for rows of
// different bands at once. The rows and what the read accepts are those of one thread:
// a handle that sees its page otherwise than `t` does (the file was rewritten since `t`
// was opened) fails the read before it gives a row.
template <typename Row>
bool ForEachPackedRowShared(TIFF* t, const TiffLayout& l, const PageSource& ps, Row row)
{
    const uint32_t bands = BandCount(t, l);
    const double bytes = double(l.w) * l.h * l.spp * std::max<uint16_t>(l.bps, 8) / 8;
    const int threads = gf::BandsFor(bands, 1, bytes, kParallelMinBytes);
    if (threads <= 1)
        return ForEachPackedRow(t, l, false, row);
    const tiffread::PageShape shape(t, l);
    std::mutex lock;
    std::atomic<bool> ok{true};
    gf::ParallelFor(
        bands, threads,
        [&](long long first, long long end)
        {
            SharedSource src(ps.src, lock);
            std::vector<BYTE> rawTile;
            TiffPtr own;
            TiffLayout seen;
            if (OpenPage(&src, ps.page, own, &seen) != IS_ERR_OK || !shape.SeenBy(own.get(), seen))
                return ok.store(false);
            if (ps.rawTileBuffer && !SetUpRawTile(own.get(), rawTile))
                return ok.store(false);
            const auto going = [&](uint32_t y, const BYTE* in) { return ok.load() && row(y, in); };
            if (!ForEachPackedRow(own.get(), l, false, going, uint32_t(first), uint32_t(end)))
                ok.store(false);
        });
    return ok.load();
}

using GlobalPtr = std::unique_ptr<BYTE, decltype(&GlobalFree)>;

// libtiff's RGBA reader a strip or a row of tiles at a time, the block growing with the
// rows delivered. A strip that does not decode fails the read. The rows come in the
// file's own order, as every other read gives them. With `straighten`, colours the reader
// multiplied by their alpha are divided by it again before the alpha is left out.
BYTE* ReadRgbaBands(TIFF* t, const TiffLayout& l, UINT32 bpp, bool straighten, PixelBlock& block)
{
    char msg[1024];
    TIFFRGBAImage img;
    if (!TIFFRGBAImageBegin(&img, t, 1, msg))
        return FailBits(IS_ERR_BADFILE);
    struct Ender
    {
        TIFFRGBAImage* img;
        ~Ender() { TIFFRGBAImageEnd(img); }
    } ender{&img};
    img.req_orientation = img.orientation;
    const uint32_t band = BandRows(t, l);
    GlobalPtr raster(AllocBlock(uint64_t(l.w) * 4, band), &GlobalFree);
    if (!raster)
        return nullptr;
    const uint32_t pixelBytes = bpp / 8;
    for (uint32_t y = 0; y < l.h; y += band)
    {
        const uint32_t rows = std::min(band, l.h - y);
        img.row_offset = int(y);
        img.col_offset = 0;
        if (!TIFFRGBAImageGet(&img, reinterpret_cast<uint32_t*>(raster.get()), l.w, rows))
            return FailBits(IS_ERR_BADFILE);
        if (!block.Hold(y + rows))
            return nullptr;
        if (straighten && pixelBytes == 3)
            Unpremultiply(raster.get(), uint64_t(l.w) * rows);
        for (uint32_t r = 0; r < rows; ++r)
        {
            const BYTE* in = raster.get() + uint64_t(l.w) * 4 * r;
            BYTE* out = block.Row(y + r);
            if (pixelBytes == 4)
                std::memcpy(out, in, size_t(l.w) * 4);
            else
                for (uint32_t x = 0; x < l.w; ++x, in += 4, out += 3)
                    std::memcpy(out, in, 3);
        }
    }
    return block.Release();
}

// The colours of a grey or palette file's sample values (2^bps of them, at most 256):
// its colour map, or the grey ramp (reversed when 0 is white). A colour map whose
// values all stay below 256 was written with 8-bit values, as libtiff's reader takes it.
void FillPalette(TIFF* t, const TiffLayout& l, RGBQUAD* palette)
{
    std::fill(palette, palette + 256, RGBQUAD{0, 0, 0, 0});
    const unsigned n = 1u << std::min<unsigned>(l.bps, 8);
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (l.photometric == PHOTOMETRIC_PALETTE && TIFFGetField(t, TIFFTAG_COLORMAP, &r, &g, &b))
    {
        const bool eightBit = std::all_of(r, r + n, [](uint16_t v) { return v < 256; }) &&
                              std::all_of(g, g + n, [](uint16_t v) { return v < 256; }) &&
                              std::all_of(b, b + n, [](uint16_t v) { return v < 256; });
        const int shift = eightBit ? 0 : 8;
        for (unsigned i = 0; i < n; ++i)
            palette[i] = RGBQUAD{BYTE(b[i] >> shift), BYTE(g[i] >> shift), BYTE(r[i] >> shift), 0};
        return;
    }
    GreyRamp(palette, n);
    if (l.photometric == PHOTOMETRIC_MINISWHITE)
        std::reverse(palette, palette + n);
}

// Sample x of a packed row of samples of 1, 2, 4 or 8 bits.
unsigned PackedSample(const BYTE* row, uint32_t x, unsigned bits)
{
    const uint64_t bit = uint64_t(x) * bits;
    return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

// Grey and palette files of one sample: 1 bit (bit 0 white, bit 1 black), 8-bit indexes
// and the palette, or the colours of those at 24 or 32 bits; grey of 16 bits in colour
// only. Every depth reads the same samples and the same colours.
BYTE* ReadIndexed(TIFF* t, const TiffLayout& l, UINT32 bpp, RGBQUAD* palette, bool whole,
                  const PageSource& ps)
{
    const bool paletted = l.photometric == PHOTOMETRIC_PALETTE;
    const bool grey = l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE;
    if (l.spp != 1 || !(paletted || grey))
        return FailBits(IS_ERR_NOTSUPPORTED);
    const bool colour = bpp >= 24;
    const bool wideGrey = colour && grey && l.bps == 16 && l.sampleFormat == SAMPLEFORMAT_UINT;
    if (bpp == 1 ? l.bps != 1 : (l.bps != 1 && l.bps != 2 && l.bps != 4 && l.bps != 8 && !wideGrey))
        return FailBits(IS_ERR_DEPTH);
    const uint64_t packedRow = (uint64_t(l.w) * l.bps + 7) / 8;
    const uint64_t rowBytes = RowBytesFor(l.w, bpp);
    if (TIFFScanlineSize(t) < tmsize_t(packedRow))
        return FailBits(IS_ERR_BADFILE);
    RGBQUAD colours[256];
    FillPalette(t, l, colours);
    PixelBlock block(rowBytes, l.h, whole);
    if (whole && !block.Bits())
        return nullptr;
    const uint32_t band = BandRows(t, l);
    // The caller's convention for one bit: bit 0 white, bit 1 black.
    const BYTE invert = bpp == 1 && l.photometric != PHOTOMETRIC_MINISWHITE ? 0xFF : 0;
    const uint32_t outBytes = bpp / 8;
    bool grew = true;
    // The colours of 8-bit samples as R, G, B, 255 in memory order.
    uint32_t packed[256];
    for (unsigned i = 0; i < 256; ++i)
    {
        const BYTE c[4] = {colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue, 255};
        std::memcpy(&packed[i], c, 4);
    }
    // The grey of 16-bit samples narrowed to 8 bits, as R, G, B, 255.
    uint32_t greys[256];
    for (unsigned i = 0; i < 256; ++i)
    {
        const BYTE g = l.photometric == PHOTOMETRIC_MINISWHITE ? BYTE(255 - i) : BYTE(i);
        const BYTE c[4] = {g, g, g, 255};
        std::memcpy(&greys[i], c, 4);
    }
    const auto convert = [&](uint32_t y, const BYTE* in)
    {
        if (!block.Hold(y + 1, band))
            return grew = false;
        BYTE* out = block.Row(y);
        if (wideGrey)
        {
            constexpr uint32_t kRun = 1024;
            BYTE narrow[kRun];
            for (uint32_t x = 0; x < l.w; x += kRun)
            {
                const uint32_t n = std::min(kRun, l.w - x);
                NarrowSamples(in + 2 * uint64_t(x), narrow, n);
                if (outBytes == 3)
                    ColourRow<3>(narrow, out + 3 * uint64_t(x), n, greys);
                else
                    ColourRow<4>(narrow, out + 4 * uint64_t(x), n, greys);
            }
        }
        else if (l.bps == 8 && bpp == 8)
            std::memcpy(out, in, l.w);
        else if (l.bps == 8 && outBytes == 3)
            ColourRow<3>(in, out, l.w, packed);
        else if (l.bps == 8 && outBytes == 4)
            ColourRow<4>(in, out, l.w, packed);
        else if (bpp == 1)
            for (uint64_t i = 0; i < rowBytes; ++i)
                out[i] = BYTE(in[i] ^ invert);
        else if (bpp == 8)
            for (uint32_t x = 0; x < l.w; ++x)
                out[x] = BYTE(PackedSample(in, x, l.bps));
        else
            for (uint32_t x = 0; x < l.w; ++x, out += outBytes)
            {
                const RGBQUAD c = colours[PackedSample(in, x, l.bps)];
                out[0] = c.rgbRed;
                out[1] = c.rgbGreen;
                out[2] = c.rgbBlue;
                if (outBytes == 4)
                    out[3] = 255;
            }
        return true;
    };
    const bool read = whole && ps.shared ? ForEachPackedRowShared(t, l, ps, convert)
                                         : ForEachPackedRow(t, l, !whole, convert);
    if (!grew)
        return nullptr;
    if (!read)
        return FailBits(IS_ERR_BADFILE);
    if (palette && bpp == 1)
    {
        palette[0] = RGBQUAD{255, 255, 255, 0};
        palette[1] = RGBQUAD{0, 0, 0, 0};
    }
    else if (palette && bpp == 8)
        std::copy(colours, colours + 256, palette);
    return block.Release();
}

// RGB or RGBA of 8 or 16 bits, contiguous: the samples as stored, rows in the file's
// order, strips or tiles alike. Stored colours stay as they are, whatever the alpha.
BYTE* ReadRgbSamples(TIFF* t, const TiffLayout& l, UINT32 bpp, bool whole, const PageSource& ps)
{
    const uint32_t outBytes = bpp / 8;
    PixelBlock block(uint64_t(l.w) * outBytes, l.h, whole);
    if (whole && !block.Bits())
        return nullptr;
    if (TIFFScanlineSize64(t) < uint64_t(l.w) * l.spp * (l.bps / 8))
        return FailBits(IS_ERR_BADFILE);
    const uint32_t band = BandRows(t, l);
    const RowConverter rgbRow = RgbRowFor(l.spp, outBytes, l.bps == 16);
    bool grew = true;
    const auto convert = [&](uint32_t y, const BYTE* in)
    {
        if (!block.Hold(y + 1, band))
            return grew = false;
        rgbRow(in, block.Row(y), l.w);
        return true;
    };
    const bool read = whole && ps.shared ? ForEachPackedRowShared(t, l, ps, convert)
                                         : ForEachPackedRow(t, l, !whole, convert);
    if (!grew)
        return nullptr;
    if (!read)
        return FailBits(IS_ERR_BADFILE);
    return block.Release();
}

BYTE* ReadColour(TIFF* t, const TiffLayout& l, UINT32 bpp, bool whole, const PageSource& ps)
{
    const bool alphaFile = l.extraCount > 0;
    const bool associated = alphaFile && l.extra && l.extra[0] == EXTRASAMPLE_ASSOCALPHA;
    // The common cases go straight through the samples: grey and palette files of one
    // sample, as every depth reads them, and RGB or RGBA of 8 or 16 bits, contiguous.
    if (l.spp == 1 &&
        (l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE ||
         l.photometric == PHOTOMETRIC_PALETTE) &&
        (l.bps <= 8 || l.bps == 16) && (l.bps & (l.bps - 1)) == 0 &&
        (l.bps != 16 || (l.photometric != PHOTOMETRIC_PALETTE && l.sampleFormat == SAMPLEFORMAT_UINT)))
        return ReadIndexed(t, l, bpp, nullptr, whole, ps);
    if (l.photometric == PHOTOMETRIC_RGB &&
        (l.bps == 8 || (l.bps == 16 && l.sampleFormat == SAMPLEFORMAT_UINT)) && (l.spp == 3 || l.spp == 4) &&
        l.planar == PLANARCONFIG_CONTIG)
    {
        BYTE* block = ReadRgbSamples(t, l, bpp, whole, ps);
        if (block && bpp == 32 && l.spp == 4 && associated)
            Unpremultiply(block, uint64_t(l.w) * l.h);
        return block;
    }
    // Everything else through libtiff's RGBA reader (which premultiplies alpha). A strip
    // that fails to decode fails the read: the reader would leave its rows blank. Stored
    // colours of unassociated alpha are given back without the alpha too.
    const bool straighten = alphaFile && !associated;
    char msg[1024];
    if (!TIFFRGBAImageOK(t, msg))
        return FailBits(IS_ERR_NOTSUPPORTED);
    BYTE* block = nullptr;
    if (whole)
    {
        block = AllocBlock(uint64_t(l.w) * 4, l.h);
        if (!block)
            return nullptr;
        // The rows in the file's own order, as every other read gives them.
        uint16_t orientation = ORIENTATION_TOPLEFT;
        TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orientation);
        if (!TIFFReadRGBAImageOriented(t, l.w, l.h, reinterpret_cast<uint32_t*>(block), orientation, 1))
        {
            GlobalFree(block);
            return FailBits(IS_ERR_BADFILE);
        }
        // The raster holds R, G, B, A bytes in memory order on a little-endian machine.
        if (bpp == 24 && straighten)
            Unpremultiply(block, uint64_t(l.w) * l.h);
        if (bpp == 24)
            for (uint64_t i = 0, n = uint64_t(l.w) * l.h; i < n; ++i)
                std::memmove(block + 3 * i, block + 4 * i, 3);
    }
    else
    {
        PixelBlock grown(uint64_t(l.w) * (bpp / 8), l.h, false);
        block = ReadRgbaBands(t, l, bpp, straighten, grown);
        if (!block)
            return nullptr;
    }
    if (bpp == 32 && alphaFile)
        Unpremultiply(block, uint64_t(l.w) * l.h);
    return block;
}

uint16_t CompressionFor(UINT32 option, UINT32 bpp)
{
    switch (option)
    {
    case COMPRESSION_LZW:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_PACKBITS:
        return uint16_t(option);
    case COMPRESSION_DEFLATE:
        return COMPRESSION_ADOBE_DEFLATE;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
        return bpp == 1 ? uint16_t(option) : COMPRESSION_NONE;
    default:
        return COMPRESSION_NONE;
    }
}
} // namespace

BOOL _is5_GetTIFFDims(HISSRC source, UINT32 page, UINT32* width, UINT32* height, UINT32* bpp,
                      ISRESOLUTION* res)
{
    if (!source)
        return Fail(IS_ERR_BADPARAM);
    TiffPtr t;
    TiffLayout l;
    if (const UINT32 error = OpenPage(source, page, t, &l))
        return Fail(error);
    if (res)
    {
        float x = 0, y = 0;
        uint16_t unit = RESUNIT_NONE;
        const bool hasX = TIFFGetField(t.get(), TIFFTAG_XRESOLUTION, &x) != 0;
        const bool hasY = TIFFGetField(t.get(), TIFFTAG_YRESOLUTION, &y) != 0;
        if (hasX || hasY)
            TIFFGetFieldDefaulted(t.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
        *res = ISRESOLUTION{hasX ? double(x) : 0.0, hasY ? double(y) : 0.0, INT32(unit)};
    }
    return ReportDims(source, width, height, bpp, l.w, l.h, UINT32(l.bps) * l.spp);
}

BYTE* _is5_ReadTIFF(HISSRC source, UINT32* width, UINT32* height, UINT32 bpp, RGBQUAD* palette, UINT32 page,
                    UINT32)
{
    if (!source || !width || !height)
        return FailBits(IS_ERR_BADPARAM);
    if (bpp != 1 && bpp != 8 && bpp != 24 && bpp != 32)
        return FailBits(IS_ERR_NOTSUPPORTED);
    // libtiff's raw buffer for uncompressed tiles (below); it outlives the handle.
    std::vector<BYTE> rawTile;
    try
    {
        TiffPtr t;
        TiffLayout l;
        if (const UINT32 error = OpenPage(source, page, t, &l))
            return FailBits(error);
        uint16_t compression = COMPRESSION_NONE;
        TIFFGetFieldDefaulted(t.get(), TIFFTAG_COMPRESSION, &compression);
        // A code this build cannot decode gives nothing but blank rows: the picture is lost.
        if (!TIFFIsCODECConfigured(compression))
            return FailBits(IS_ERR_BADFILE);
        // The samples cannot be more than the file's coded data can expand to, nor any
        // strip or tile more than its own data can, or than the picture needs.
        const uint64_t ratio = tiffread::ExpansionLimit(compression);
        if (ratio && !DataCanHold((uint64_t(l.w) * l.bps * l.spp + 7) / 8 * l.h, source->Size(), ratio))
            return FailBits(IS_ERR_BADFILE);
        const unsigned rowBits = tiffread::MinBitsPerRow(compression);
        if (rowBits && !tiffread::RowsFit(t.get(), l, source->Size(), rowBits))
            return FailBits(IS_ERR_BADFILE);
        if (!tiffread::ChunksFit(t.get(), l, compression, source->Size()))
            return FailBits(IS_ERR_BADFILE);
        // libtiff's RGBA reader takes its first uncompressed tile only when the raw buffer
        // holds exactly one tile; read from a file that is not mapped, its own buffer is
        // rounded up to whole kilobytes. Given one of the tile's size, every whole tile
        // reads, and a tile with more bytes than that is refused as the mapped read does.
        if (l.tiled && compression == COMPRESSION_NONE && !SetUpRawTile(t.get(), rawTile))
            return FailBits(IS_ERR_BADFILE);
        // Other codes can give any size from a few bytes: their pictures grow with their data.
        const bool whole = ratio || rowBits;
        const PageSource ps{source, page, l.tiled && compression == COMPRESSION_NONE,
                            SharesStrips(compression)};
        BYTE* block = bpp >= 24 ? ReadColour(t.get(), l, bpp, whole, ps)
                                : ReadIndexed(t.get(), l, bpp, palette, whole, ps);
        if (!block)
            return nullptr;
        *width = l.w;
        *height = l.h;
        _is5_SetLastError(IS_ERR_OK);
        return block;
    }
    catch (const std::bad_alloc&)
    {
        return FailBits(IS_ERR_MEM);
    }
    catch (...)
    {
        // From a codec library through libtiff: the file's data is what it failed on.
        return FailBits(IS_ERR_BADFILE);
    }
}

UINT32 _is5_GetTIFFOrientation(HISSRC source, UINT32 page)
{
    if (!source)
        return Fail(IS_ERR_BADPARAM);
    TiffPtr t;
    if (const UINT32 error = OpenPage(source, page, t))
        return Fail(error);
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(t.get(), TIFFTAG_ORIENTATION, &orientation);
    source->SeekTo(0);
    _is5_SetLastError(IS_ERR_OK);
    return orientation;
}

UINT32 _is5_WriteTIFF(HISDEST dest, const BYTE* bits, UINT32 width, UINT32 height, UINT32 bpp,
                      UINT32 rowBytes, const RGBQUAD* palette, UINT32 compression, const ISRESOLUTION* res,
                      UINT32 flags)
{
    if (bpp != 1 && bpp != 8 && bpp != 24 && bpp != 32)
        return Fail(IS_ERR_NOTSUPPORTED);
    if (!WriterArgsOk(dest, bits, width, height, rowBytes, bpp))
        return 0;
    const uint64_t start = dest->Extent();
    TIFFOpenOptions* o = QuietOptions();
    TiffPtr t(TIFFClientOpenExt("dest", "w", dest, DestRead, DestWrite, DestSeek, SrcClose, DestSize, NoMap,
                                NoUnmap, o));
    TIFFOpenOptionsFree(o);
    if (!t)
        return Fail(IS_ERR_FILEWRITE);
    TIFF* tp = t.get();
    const uint16_t spp = bpp == 32 ? 4 : bpp == 24 ? 3 : 1;
    TIFFSetField(tp, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tp, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tp, TIFFTAG_BITSPERSAMPLE, uint16_t(bpp == 1 ? 1 : 8));
    TIFFSetField(tp, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tp, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tp, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tp, TIFFTAG_COMPRESSION, CompressionFor(compression, bpp));
    std::vector<uint16_t> map;
    if (bpp == 1)
        TIFFSetField(tp, TIFFTAG_PHOTOMETRIC, (flags & 32) ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE);
    else if (bpp == 8 && palette)
    {
        TIFFSetField(tp, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
        map.resize(3 * 256);
        for (int i = 0; i < 256; ++i)
        {
            map[i] = uint16_t(palette[i].rgbRed * 257);
            map[256 + i] = uint16_t(palette[i].rgbGreen * 257);
            map[512 + i] = uint16_t(palette[i].rgbBlue * 257);
        }
        TIFFSetField(tp, TIFFTAG_COLORMAP, map.data(), map.data() + 256, map.data() + 512);
    }
    else if (bpp == 8)
        TIFFSetField(tp, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    else
        TIFFSetField(tp, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    if (bpp == 32)
    {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tp, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
    }
    if (res && res->unit >= 1 && res->unit <= 3)
    {
        TIFFSetField(tp, TIFFTAG_RESOLUTIONUNIT, uint16_t(res->unit));
        if (res->x > 0 && res->y > 0)
        {
            TIFFSetField(tp, TIFFTAG_XRESOLUTION, float(res->x));
            TIFFSetField(tp, TIFFTAG_YRESOLUTION, float(res->y));
        }
    }
    TIFFSetField(tp, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tp, 0));
    std::vector<BYTE> row(size_t(RowBytesFor(width, bpp)));
    for (UINT32 y = 0; y < height; ++y)
    {
        // libtiff may encode in place, so each row goes through a copy.
        std::memcpy(row.data(), bits + size_t(rowBytes) * y, row.size());
        if (TIFFWriteScanline(tp, row.data(), y, 0) < 0)
        {
            t.reset();
            dest->failed = true;
            return Fail(IS_ERR_FILEWRITE);
        }
    }
    if (!TIFFWriteDirectory(tp))
    {
        t.reset();
        dest->failed = true;
        return Fail(IS_ERR_FILEWRITE);
    }
    t.reset();
    return WrittenSince(dest, start);
}
