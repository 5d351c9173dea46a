// TIFF reading and writing over libtiff, through client procedures on our sources and
// destinations. libtiff reports errors by return values; its messages are swallowed by
// per-handle handlers so that nothing is printed and no global state is touched.

#include "platform/imagelib/ImageLibIo.h"
#include "platform/imagelib/TiffChunks.h"

#include <algorithm>
#include <memory>
#include <new>
#include <tiffio.h>

using namespace gf::imagelib;
using gf::imagelib::tiff::TiffLayout;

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
            const uint64_t tileBits = uint64_t(tw) * l.bps * l.spp;
            const uint64_t at = uint64_t(x0) * l.bps * l.spp;
            for (uint32_t r = 0; r < rows; ++r)
            {
                BYTE* to = scratch.data() + bandRow * r;
                const BYTE* from = tile.data() + size_t(tileRow) * r;
                if (tileBits % 8 == 0)
                    std::memcpy(to + at / 8, from, size_t(tileRow));
                else
                    for (uint64_t b = 0; b < tileBits; ++b)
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

// A 16-bit sample as the nearest 8-bit value.
BYTE To8Bits(uint16_t v)
{
    return BYTE((uint32_t(v) * 255u + 32767u) / 65535u);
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
BYTE* ReadIndexed(TIFF* t, const TiffLayout& l, UINT32 bpp, RGBQUAD* palette, bool whole)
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
    const bool read = ForEachPackedRow(t, l, !whole,
                                       [&](uint32_t y, const BYTE* in)
                                       {
                                           if (!block.Hold(y + 1, band))
                                               return grew = false;
                                           BYTE* out = block.Row(y);
                                           if (bpp == 1)
                                               for (uint64_t i = 0; i < rowBytes; ++i)
                                                   out[i] = BYTE(in[i] ^ invert);
                                           else if (bpp == 8)
                                               for (uint32_t x = 0; x < l.w; ++x)
                                                   out[x] = BYTE(PackedSample(in, x, l.bps));
                                           else
                                               for (uint32_t x = 0; x < l.w; ++x, out += outBytes)
                                               {
                                                   RGBQUAD c;
                                                   if (wideGrey)
                                                   {
                                                       uint16_t v = 0;
                                                       std::memcpy(&v, in + 2 * uint64_t(x), 2);
                                                       BYTE g = To8Bits(v);
                                                       if (l.photometric == PHOTOMETRIC_MINISWHITE)
                                                           g = BYTE(255 - g);
                                                       c = RGBQUAD{g, g, g, 0};
                                                   }
                                                   else
                                                       c = colours[PackedSample(in, x, l.bps)];
                                                   out[0] = c.rgbRed;
                                                   out[1] = c.rgbGreen;
                                                   out[2] = c.rgbBlue;
                                                   if (outBytes == 4)
                                                       out[3] = 255;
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
    else if (palette && bpp == 8)
        std::copy(colours, colours + 256, palette);
    return block.Release();
}

// RGB or RGBA of 8 or 16 bits, contiguous: the samples as stored, rows in the file's
// order, strips or tiles alike. Stored colours stay as they are, whatever the alpha.
BYTE* ReadRgbSamples(TIFF* t, const TiffLayout& l, UINT32 bpp, bool whole)
{
    const uint32_t outBytes = bpp / 8;
    PixelBlock block(uint64_t(l.w) * outBytes, l.h, whole);
    if (whole && !block.Bits())
        return nullptr;
    if (TIFFScanlineSize64(t) < uint64_t(l.w) * l.spp * (l.bps / 8))
        return FailBits(IS_ERR_BADFILE);
    const uint32_t band = BandRows(t, l);
    const bool wide = l.bps == 16;
    bool grew = true;
    const bool read = ForEachPackedRow(t, l, !whole,
                                       [&](uint32_t y, const BYTE* in)
                                       {
                                           if (!block.Hold(y + 1, band))
                                               return grew = false;
                                           BYTE* out = block.Row(y);
                                           for (uint32_t x = 0; x < l.w; ++x, out += outBytes)
                                               for (uint32_t c = 0; c < outBytes; ++c)
                                               {
                                                   if (c == 3 && l.spp < 4)
                                                   {
                                                       out[c] = 255;
                                                       continue;
                                                   }
                                                   const uint64_t i = uint64_t(x) * l.spp + c;
                                                   uint16_t v = 0;
                                                   if (wide)
                                                       std::memcpy(&v, in + 2 * i, 2);
                                                   out[c] = wide ? To8Bits(v) : in[i];
                                               }
                                           return true;
                                       });
    if (!grew)
        return nullptr;
    if (!read)
        return FailBits(IS_ERR_BADFILE);
    return block.Release();
}

BYTE* ReadColour(TIFF* t, const TiffLayout& l, UINT32 bpp, bool whole)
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
        return ReadIndexed(t, l, bpp, nullptr, whole);
    if (l.photometric == PHOTOMETRIC_RGB &&
        (l.bps == 8 || (l.bps == 16 && l.sampleFormat == SAMPLEFORMAT_UINT)) && (l.spp == 3 || l.spp == 4) &&
        l.planar == PLANARCONFIG_CONTIG)
    {
        BYTE* block = ReadRgbSamples(t, l, bpp, whole);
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
        const uint64_t ratio = tiff::ExpansionLimit(compression);
        if (ratio && !DataCanHold((uint64_t(l.w) * l.bps * l.spp + 7) / 8 * l.h, source->Size(), ratio))
            return FailBits(IS_ERR_BADFILE);
        const unsigned rowBits = tiff::MinBitsPerRow(compression);
        if (rowBits && !tiff::RowsFit(t.get(), l, source->Size(), rowBits))
            return FailBits(IS_ERR_BADFILE);
        if (!tiff::ChunksFit(t.get(), l, compression, source->Size()))
            return FailBits(IS_ERR_BADFILE);
        // libtiff's RGBA reader takes its first uncompressed tile only when the raw buffer
        // holds exactly one tile; read from a file that is not mapped, its own buffer is
        // rounded up to whole kilobytes. Given one of the tile's size, every whole tile
        // reads, and a tile with more bytes than that is refused as the mapped read does.
        if (l.tiled && compression == COMPRESSION_NONE)
        {
            rawTile.resize(size_t(TIFFTileSize64(t.get())));
            if (!TIFFReadBufferSetup(t.get(), rawTile.data(), tmsize_t(rawTile.size())))
                return FailBits(IS_ERR_MEM);
        }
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
