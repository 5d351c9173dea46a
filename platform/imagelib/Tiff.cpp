// TIFF reading and writing over libtiff, through client procedures on our sources and
// destinations. libtiff reports errors by return values; its messages are swallowed by
// per-handle handlers so that nothing is printed and no global state is touched.

#include "platform/imagelib/ImageLibIo.h"

#include <algorithm>
#include <memory>
#include <tiffio.h>

using namespace gf::imagelib;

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

struct TiffLayout
{
    uint32_t w = 0, h = 0;
    uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG;
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    bool tiled = false;
};

bool ReadLayout(TIFF* t, TiffLayout& l)
{
    if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &l.w) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &l.h))
        return false;
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &l.bps);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &l.spp);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &l.planar);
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

// Hands the picture's rows to `row` in order, each packed as the file holds its samples
// (at least TIFFScanlineSize bytes), whether the file keeps them in strips or in tiles.
// Strips are read a row at a time, or with `wholeStrips` a strip at a time (some codecs,
// JBIG's among them, decode only whole strips). False when the file's data fails.
template <typename Row> bool ForEachPackedRow(TIFF* t, const TiffLayout& l, bool wholeStrips, Row row)
{
    std::vector<BYTE> scratch;
    const tmsize_t sl = TIFFScanlineSize(t);
    if (sl <= 0)
        return false;
    if (!l.tiled && !wholeStrips)
    {
        scratch.resize(size_t(sl));
        for (uint32_t y = 0; y < l.h; ++y)
            if (TIFFReadScanline(t, scratch.data(), y, 0) < 0 || !row(y, scratch.data()))
                return false;
        return true;
    }
    if (!l.tiled)
    {
        const uint32_t band = BandRows(t, l);
        for (uint32_t y0 = 0; y0 < l.h; y0 += band)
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
    // A row of tiles at a time, laid side by side into whole rows. Tiles are a multiple
    // of 16 pixels wide, so each starts on a byte of the packed row.
    uint32_t tw = 0, th = 0;
    TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(t, TIFFTAG_TILELENGTH, &th);
    const tmsize_t tileBytes = TIFFTileSize(t), tileRow = TIFFTileRowSize(t);
    if (tw == 0 || th == 0 || tileBytes <= 0 || tileRow <= 0 || tmsize_t(th) * tileRow > tileBytes)
        return false;
    const uint32_t across = (l.w + tw - 1) / tw;
    const uint64_t bandRow = std::max<uint64_t>(uint64_t(across) * uint64_t(tileRow), uint64_t(sl));
    std::vector<BYTE> tile(static_cast<size_t>(tileBytes));
    for (uint32_t y0 = 0; y0 < l.h; y0 += th)
    {
        const uint32_t rows = std::min(th, l.h - y0);
        scratch.assign(size_t(bandRow * rows), 0);
        for (uint32_t i = 0; i < across; ++i)
        {
            const uint32_t x0 = i * tw;
            if (TIFFReadTile(t, tile.data(), x0, y0, 0, 0) < 0)
                return false;
            const uint64_t at = uint64_t(x0) * l.bps * l.spp / 8;
            for (uint32_t r = 0; r < rows; ++r)
                std::memcpy(scratch.data() + bandRow * r + at, tile.data() + size_t(tileRow) * r,
                            size_t(tileRow));
        }
        for (uint32_t r = 0; r < rows; ++r)
            if (!row(y0 + r, scratch.data() + bandRow * r))
                return false;
    }
    return true;
}

using GlobalPtr = std::unique_ptr<BYTE, decltype(&GlobalFree)>;

// Which flips bring rows stored in a file's orientation upright (top row first, left
// column first), as libtiff's own oriented reader turns them.
void TurnUpright(BYTE* block, uint32_t w, uint32_t h, uint32_t pixelBytes, uint16_t orientation)
{
    const bool horizontal = orientation == ORIENTATION_TOPRIGHT || orientation == ORIENTATION_RIGHTTOP ||
                            orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_RIGHTBOT;
    const bool vertical = orientation == ORIENTATION_BOTLEFT || orientation == ORIENTATION_LEFTBOT ||
                          orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_RIGHTBOT;
    const uint64_t rowBytes = uint64_t(w) * pixelBytes;
    if (vertical)
    {
        std::vector<BYTE> swap(static_cast<size_t>(rowBytes));
        for (uint32_t y = 0; y < h / 2; ++y)
        {
            BYTE* a = block + rowBytes * y;
            BYTE* b = block + rowBytes * (h - 1 - y);
            std::memcpy(swap.data(), a, size_t(rowBytes));
            std::memcpy(a, b, size_t(rowBytes));
            std::memcpy(b, swap.data(), size_t(rowBytes));
        }
    }
    if (horizontal)
        for (uint32_t y = 0; y < h; ++y)
        {
            BYTE* row = block + rowBytes * y;
            for (uint32_t x = 0; x < w / 2; ++x)
                std::swap_ranges(row + uint64_t(x) * pixelBytes, row + uint64_t(x + 1) * pixelBytes,
                                 row + uint64_t(w - 1 - x) * pixelBytes);
        }
}

// libtiff's RGBA reader a strip or a row of tiles at a time, the block growing with the
// rows delivered. A strip that does not decode fails the read.
BYTE* ReadRgbaBands(TIFF* t, const TiffLayout& l, UINT32 bpp, PixelBlock& block)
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
    // The rows come in the file's own order; the picture is turned upright at the end.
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
    TurnUpright(block.Bits(), l.w, l.h, pixelBytes, img.orientation);
    return block.Release();
}

BYTE* ReadColour(TIFF* t, const TiffLayout& l, UINT32 bpp, bool whole)
{
    const bool alphaFile = l.extraCount > 0;
    const bool associated = alphaFile && l.extra && l.extra[0] == EXTRASAMPLE_ASSOCALPHA;
    const uint64_t rowBytes = uint64_t(l.w) * (bpp / 8);
    // The common case goes straight through the scanlines: 8-bit RGB or RGBA, contiguous.
    if (!l.tiled && l.photometric == PHOTOMETRIC_RGB && l.bps == 8 && (l.spp == 3 || l.spp == 4) &&
        l.planar == PLANARCONFIG_CONTIG)
    {
        PixelBlock block(rowBytes, l.h, whole);
        if (whole && !block.Bits())
            return nullptr;
        const tmsize_t sl = TIFFScanlineSize(t);
        if (sl < tmsize_t(uint64_t(l.w) * l.spp))
            return FailBits(IS_ERR_BADFILE);
        std::vector<BYTE> scratch(static_cast<size_t>(sl));
        const uint32_t band = BandRows(t, l);
        for (uint32_t y = 0; y < l.h; ++y)
        {
            if (TIFFReadScanline(t, scratch.data(), y, 0) < 0)
                return FailBits(IS_ERR_BADFILE);
            if (!block.Hold(y + 1, band))
                return nullptr;
            BYTE* out = block.Row(y);
            const BYTE* in = scratch.data();
            if (l.spp == bpp / 8)
                std::memcpy(out, in, size_t(rowBytes));
            else
                for (uint32_t x = 0; x < l.w; ++x, in += l.spp, out += bpp / 8)
                {
                    out[0] = in[0];
                    out[1] = in[1];
                    out[2] = in[2];
                    if (bpp == 32)
                        out[3] = l.spp == 4 ? in[3] : 255;
                }
        }
        if (bpp == 32 && l.spp == 4 && associated)
            Unpremultiply(block.Bits(), uint64_t(l.w) * l.h);
        return block.Release();
    }
    // Everything else through libtiff's RGBA reader (which premultiplies alpha). A strip
    // that fails to decode fails the read: the reader would leave its rows blank.
    char msg[1024];
    if (!TIFFRGBAImageOK(t, msg))
        return FailBits(IS_ERR_NOTSUPPORTED);
    BYTE* block = nullptr;
    if (whole)
    {
        block = AllocBlock(uint64_t(l.w) * 4, l.h);
        if (!block)
            return nullptr;
        if (!TIFFReadRGBAImageOriented(t, l.w, l.h, reinterpret_cast<uint32_t*>(block), ORIENTATION_TOPLEFT,
                                       1))
        {
            GlobalFree(block);
            return FailBits(IS_ERR_BADFILE);
        }
        // The raster holds R, G, B, A bytes in memory order on a little-endian machine.
        if (bpp == 24)
            for (uint64_t i = 0, n = uint64_t(l.w) * l.h; i < n; ++i)
                std::memmove(block + 3 * i, block + 4 * i, 3);
    }
    else
    {
        PixelBlock grown(rowBytes, l.h, false);
        block = ReadRgbaBands(t, l, bpp, grown);
        if (!block)
            return nullptr;
    }
    if (bpp == 32 && alphaFile)
        Unpremultiply(block, uint64_t(l.w) * l.h);
    return block;
}

BYTE* ReadIndexed(TIFF* t, const TiffLayout& l, UINT32 bpp, RGBQUAD* palette, bool whole)
{
    const bool paletted = l.photometric == PHOTOMETRIC_PALETTE;
    const bool grey = l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE;
    if (l.spp != 1 || !(paletted || grey))
        return FailBits(IS_ERR_NOTSUPPORTED);
    if (bpp == 1 ? l.bps != 1 : (l.bps != 1 && l.bps != 2 && l.bps != 4 && l.bps != 8))
        return FailBits(IS_ERR_DEPTH);
    const uint64_t packedRow = (uint64_t(l.w) * l.bps + 7) / 8;
    const uint64_t rowBytes = RowBytesFor(l.w, bpp);
    if (TIFFScanlineSize(t) < tmsize_t(packedRow))
        return FailBits(IS_ERR_BADFILE);
    PixelBlock block(rowBytes, l.h, whole);
    if (whole && !block.Bits())
        return nullptr;
    const uint32_t band = BandRows(t, l);
    const unsigned maxv = (1u << l.bps) - 1;
    // The caller's convention for one bit: bit 0 white, bit 1 black.
    const BYTE invert = bpp == 1 && l.photometric != PHOTOMETRIC_MINISWHITE ? 0xFF : 0;
    bool grew = true;
    const bool read = ForEachPackedRow(t, l, !whole,
                                       [&](uint32_t y, const BYTE* in)
                                       {
                                           if (!block.Hold(y + 1, band))
                                               return grew = false;
                                           BYTE* out = block.Row(y);
                                           if (bpp == 1)
                                               for (uint64_t i = 0; i < rowBytes; ++i)
                                                   out[i] = BYTE(in[i] ^ invert);
                                           else
                                               for (uint32_t x = 0; x < l.w; ++x)
                                               {
                                                   const uint64_t bit = uint64_t(x) * l.bps;
                                                   out[x] =
                                                       BYTE((in[bit / 8] >> (8 - l.bps - bit % 8)) & maxv);
                                               }
                                           return true;
                                       });
    if (!grew)
        return nullptr;
    if (!read)
        return FailBits(IS_ERR_BADFILE);
    if (palette && bpp == 1)
    {
        palette[0] = RGBQUAD{255, 255, 255, 0};
        palette[1] = RGBQUAD{0, 0, 0, 0};
    }
    else if (palette)
    {
        std::fill(palette, palette + 256, RGBQUAD{0, 0, 0, 0});
        const unsigned n = maxv + 1;
        uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (paletted && TIFFGetField(t, TIFFTAG_COLORMAP, &r, &g, &b))
        {
            for (unsigned i = 0; i < n; ++i)
                palette[i] = RGBQUAD{BYTE(b[i] >> 8), BYTE(g[i] >> 8), BYTE(r[i] >> 8), 0};
        }
        else
        {
            GreyRamp(palette, n);
            if (l.photometric == PHOTOMETRIC_MINISWHITE)
                std::reverse(palette, palette + n);
        }
    }
    return block.Release();
}

// How many bytes of samples one byte of coded data can give at most, per compression;
// 0 for codes without such a bound (held per row, or read a strip at a time).
uint64_t ExpansionLimit(uint16_t compression)
{
    switch (compression)
    {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        return 64; // two bytes repeat one 128 times
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return 1032;
    case COMPRESSION_LZW:
        return 2731; // a 12-bit code stands for at most 4096 bytes
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG:
        return 768;
    case COMPRESSION_ZSTD:
        return 32768; // a four-byte run-length block gives 128 KB
    case COMPRESSION_LZMA:
        return 16384; // twice what a run of zeros reaches at its best
    case COMPRESSION_THUNDERSCAN:
        return 32; // a byte repeats a 4-bit pixel at most 63 times
    case COMPRESSION_PIXARLOG:
        return 2064; // zlib's bound, twice over for 16-bit codes read as floats
    case COMPRESSION_SGILOG:
    case COMPRESSION_SGILOG24:
        return 256; // two bytes repeat one byte of a plane 129 times
    default:
        return 0;
    }
}

// The fewest bits a coded row takes, for codes that can give a whole row from almost
// nothing: fax codes code a blank row against a blank row in one bit, NeXT's a row in
// at least a byte. 0 for the others.
unsigned MinBitsPerRow(uint16_t compression)
{
    switch (compression)
    {
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
        return 1;
    case COMPRESSION_NEXT:
        return 8;
    default:
        return 0;
    }
}

// The rows of the strips or tiles must fit, at the fewest bits a row takes, into the bytes
// the strips or tiles really have in the file. libtiff reads a strip that ends early as a
// success with its rows left blank: a header that declares more rows than that is
// damaged, and is refused before the raster is allocated.
bool RowsFit(TIFF* t, const TiffLayout& l, uint64_t fileSize, unsigned bitsPerRow)
{
    // The rows decoded: the picture's in each plane's strips, each tile its whole length.
    uint64_t rows = uint64_t(l.h) * (l.planar == PLANARCONFIG_SEPARATE ? l.spp : 1);
    uint32_t chunks = 0;
    if (l.tiled)
    {
        uint32_t tileLength = 0;
        TIFFGetField(t, TIFFTAG_TILELENGTH, &tileLength);
        chunks = TIFFNumberOfTiles(t);
        rows = std::max(rows, uint64_t(chunks) * tileLength);
    }
    else
        chunks = TIFFNumberOfStrips(t);
    const uint64_t needed = (rows * bitsPerRow + 7) / 8;
    // Strips may share bytes; together they never hold more than the file.
    if (needed > fileSize)
        return false;
    uint64_t held = 0;
    for (uint32_t i = 0; i < chunks && held < needed; ++i)
    {
        const uint64_t offset = TIFFGetStrileOffset(t, i);
        if (offset < fileSize)
            held += std::min<uint64_t>(TIFFGetStrileByteCount(t, i), fileSize - offset);
    }
    return held >= needed;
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
    TiffPtr t = OpenRead(source);
    if (!t)
        return Fail(IS_ERR_BADFILE);
    if (!SelectPage(t.get(), page))
        return Fail(IS_ERR_NOPAGE);
    TiffLayout l;
    if (!ReadLayout(t.get(), l))
        return Fail(IS_ERR_BADFILE);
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
    TiffPtr t = OpenRead(source);
    if (!t)
        return FailBits(IS_ERR_BADFILE);
    if (!SelectPage(t.get(), page))
        return FailBits(IS_ERR_NOPAGE);
    TiffLayout l;
    if (!ReadLayout(t.get(), l))
        return FailBits(IS_ERR_BADFILE);
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(t.get(), TIFFTAG_COMPRESSION, &compression);
    // A code this build cannot decode gives nothing but blank rows: the picture is lost.
    if (!TIFFIsCODECConfigured(compression))
        return FailBits(IS_ERR_BADFILE);
    // The samples cannot be more than the file's coded data can expand to.
    const uint64_t ratio = ExpansionLimit(compression);
    if (ratio && !DataCanHold((uint64_t(l.w) * l.bps * l.spp + 7) / 8 * l.h, source->Size(), ratio))
        return FailBits(IS_ERR_BADFILE);
    const unsigned rowBits = MinBitsPerRow(compression);
    if (rowBits && !RowsFit(t.get(), l, source->Size(), rowBits))
        return FailBits(IS_ERR_BADFILE);
    // Other codes can give any size from a few bytes: their pictures grow with their data.
    const bool whole = ratio || rowBits;
    BYTE* block =
        bpp >= 24 ? ReadColour(t.get(), l, bpp, whole) : ReadIndexed(t.get(), l, bpp, palette, whole);
    if (!block)
        return nullptr;
    *width = l.w;
    *height = l.h;
    _is5_SetLastError(IS_ERR_OK);
    return block;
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
