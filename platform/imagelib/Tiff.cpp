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

// Reads a strip-organised, contiguous image row by row into block (rowBytes per row,
// each row holding the file's own packed samples).
bool ReadRows(TIFF* t, const TiffLayout& l, BYTE* rows, uint64_t rowBytes, std::vector<BYTE>& scratch)
{
    const tmsize_t sl = TIFFScanlineSize(t);
    if (sl <= 0)
        return false;
    scratch.resize(size_t(sl));
    for (uint32_t y = 0; y < l.h; ++y)
    {
        if (TIFFReadScanline(t, scratch.data(), y, 0) < 0)
            return false;
        std::memcpy(rows + rowBytes * y, scratch.data(), size_t(std::min<uint64_t>(rowBytes, uint64_t(sl))));
    }
    return true;
}

BYTE* ReadColour(TIFF* t, const TiffLayout& l, UINT32 bpp)
{
    const bool alphaFile = l.extraCount > 0;
    const bool associated = alphaFile && l.extra && l.extra[0] == EXTRASAMPLE_ASSOCALPHA;
    // The common case goes straight through the scanlines: 8-bit RGB or RGBA, contiguous.
    if (!l.tiled && l.photometric == PHOTOMETRIC_RGB && l.bps == 8 && (l.spp == 3 || l.spp == 4) &&
        l.planar == PLANARCONFIG_CONTIG)
    {
        const uint64_t rowBytes = uint64_t(l.w) * (bpp / 8);
        BYTE* block = AllocBlock(rowBytes, l.h);
        if (!block)
            return nullptr;
        std::vector<BYTE> scratch;
        const tmsize_t sl = TIFFScanlineSize(t);
        if (sl < tmsize_t(uint64_t(l.w) * l.spp))
        {
            GlobalFree(block);
            return FailBits(IS_ERR_BADFILE);
        }
        scratch.resize(size_t(sl));
        for (uint32_t y = 0; y < l.h; ++y)
        {
            if (TIFFReadScanline(t, scratch.data(), y, 0) < 0)
            {
                GlobalFree(block);
                return FailBits(IS_ERR_BADFILE);
            }
            BYTE* out = block + rowBytes * y;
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
            Unpremultiply(block, uint64_t(l.w) * l.h);
        return block;
    }
    // Everything else through libtiff's RGBA reader (which premultiplies alpha).
    char msg[1024];
    if (!TIFFRGBAImageOK(t, msg))
        return FailBits(IS_ERR_NOTSUPPORTED);
    BYTE* block = AllocBlock(uint64_t(l.w) * 4, l.h);
    if (!block)
        return nullptr;
    if (!TIFFReadRGBAImageOriented(t, l.w, l.h, reinterpret_cast<uint32_t*>(block), ORIENTATION_TOPLEFT, 0))
    {
        GlobalFree(block);
        return FailBits(IS_ERR_BADFILE);
    }
    // The raster holds R, G, B, A bytes in memory order on a little-endian machine.
    const uint64_t n = uint64_t(l.w) * l.h;
    if (bpp == 32)
    {
        if (alphaFile)
            Unpremultiply(block, n);
    }
    else
        for (uint64_t i = 0; i < n; ++i)
            std::memmove(block + 3 * i, block + 4 * i, 3);
    return block;
}

BYTE* ReadIndexed(TIFF* t, const TiffLayout& l, UINT32 bpp, RGBQUAD* palette)
{
    const bool paletted = l.photometric == PHOTOMETRIC_PALETTE;
    const bool grey = l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE;
    if (l.spp != 1 || l.tiled || !(paletted || grey))
        return FailBits(IS_ERR_NOTSUPPORTED);
    if (bpp == 1 ? l.bps != 1 : (l.bps != 1 && l.bps != 2 && l.bps != 4 && l.bps != 8))
        return FailBits(IS_ERR_DEPTH);
    const uint64_t packedRow = (uint64_t(l.w) * l.bps + 7) / 8;
    const uint64_t rowBytes = RowBytesFor(l.w, bpp);
    BYTE* block = AllocBlock(std::max(rowBytes, packedRow), l.h);
    if (!block)
        return nullptr;
    std::vector<BYTE> scratch;
    if (bpp == 1)
    {
        if (!ReadRows(t, l, block, rowBytes, scratch))
        {
            GlobalFree(block);
            return FailBits(IS_ERR_BADFILE);
        }
        // The caller's convention: bit 0 white, bit 1 black.
        if (l.photometric != PHOTOMETRIC_MINISWHITE)
            for (uint64_t i = 0; i < rowBytes * l.h; ++i)
                block[i] = BYTE(~block[i]);
        if (palette)
        {
            palette[0] = RGBQUAD{255, 255, 255, 0};
            palette[1] = RGBQUAD{0, 0, 0, 0};
        }
        return block;
    }
    std::vector<BYTE> row;
    const tmsize_t sl = TIFFScanlineSize(t);
    if (sl < tmsize_t(packedRow))
    {
        GlobalFree(block);
        return FailBits(IS_ERR_BADFILE);
    }
    row.resize(size_t(sl));
    const unsigned maxv = (1u << l.bps) - 1;
    for (uint32_t y = 0; y < l.h; ++y)
    {
        if (TIFFReadScanline(t, row.data(), y, 0) < 0)
        {
            GlobalFree(block);
            return FailBits(IS_ERR_BADFILE);
        }
        BYTE* out = block + rowBytes * y;
        for (uint32_t x = 0; x < l.w; ++x)
        {
            const uint64_t bit = uint64_t(x) * l.bps;
            const unsigned v = (row[bit / 8] >> (8 - l.bps - bit % 8)) & maxv;
            out[x] = BYTE(v);
        }
    }
    if (palette)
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
    return block;
}

// How many bytes of samples one byte of coded data can give at most, per compression.
uint64_t ExpansionLimit(uint16_t compression)
{
    switch (compression)
    {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        return 64;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return 1032;
    case COMPRESSION_LZW:
        return 2731;
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG:
        return 768;
    default:
        return uint64_t(1) << 40; // fax codes compress blank pages without bound (FaxRowsFit)
    }
}

bool FaxCoded(uint16_t compression)
{
    return compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTRLEW ||
           compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4;
}

// Every fax-coded row takes at least one bit (a blank row coded against a blank row), so
// the rows of the strips or tiles must fit eight to a byte of the data they have in the
// file. libtiff reads a strip that ends early as a success with its rows left blank: a
// header that declares more rows than that is damaged, and is refused before the raster
// is allocated.
bool FaxRowsFit(TIFF* t, const TiffLayout& l, uint64_t fileSize)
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
    const uint64_t needed = (rows + 7) / 8;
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
    // The samples cannot be more than the file's coded data can expand to.
    if (!DataCanHold((uint64_t(l.w) * l.bps * l.spp + 7) / 8 * l.h, source->Size(),
                     ExpansionLimit(compression)))
        return FailBits(IS_ERR_BADFILE);
    if (FaxCoded(compression) && !FaxRowsFit(t.get(), l, source->Size()))
        return FailBits(IS_ERR_BADFILE);
    BYTE* block = bpp >= 24 ? ReadColour(t.get(), l, bpp) : ReadIndexed(t.get(), l, bpp, palette);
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
