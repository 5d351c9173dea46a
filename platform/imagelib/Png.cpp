// PNG reading and writing over libpng.
//
// libpng reports errors by longjmp to the setjmp of the calling function; those
// functions keep their resources in a plain state struct and release them by hand.

#include "platform/imagelib/ImageLibIo.h"

#include <algorithm>
#include <csetjmp>
#include <mutex>
#include <png.h>

using namespace gf::imagelib;

namespace
{
// Text chunks queued for the next PNG writes, shared by every thread (queued on one,
// written by a save on another); a write takes a copy under the lock.
struct TextQueue
{
    std::mutex lock;
    // Key and text pairs. Every PNG write copies all of them. The queue stays until
    // _is5_ClearPNGOutputText empties it.
    std::vector<std::pair<std::string, std::string>> texts;
};
// The static is built once, on first use, even when threads call at the same time.
TextQueue& QueuedTexts()
{
    static TextQueue q;
    return q;
}

// Deflate never expands data by more than 1032 to 1.
constexpr uint64_t kDeflateRatio = 1032;

// Shared by the libpng callbacks and the calling function. code keeps the first specific error, so
// the setjmp branch can report it instead of a generic one.
struct PngIo
{
    IS5Source* src;
    IS5Dest* dest;
    UINT32 code;
};

// Every libpng error ends here. A code already set by a callback or a check (read, write, size,
// depth) is kept; otherwise it becomes BADFILE. png_longjmp then returns to the setjmp of
// ReadInfo, Decode or Encode.
void OnPngError(png_structp png, png_const_charp)
{
    auto* io = static_cast<PngIo*>(png_get_error_ptr(png));
    if (io->code == IS_ERR_OK)
        io->code = IS_ERR_BADFILE;
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// A short read sets FILEREAD and leaves through png_error, so it never returns with partial data.
void ReadData(png_structp png, png_bytep out, size_t n)
{
    auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
    if (io->src->Read(out, n) != n)
    {
        io->code = IS_ERR_FILEREAD;
        png_error(png, "data ends early");
    }
}

void WriteData(png_structp png, png_bytep data, size_t n)
{
    auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
    if (!io->dest->Write(data, n))
    {
        io->code = IS_ERR_FILEWRITE;
        png_error(png, "write failed");
    }
}

// Nothing to flush: each write goes straight to dest.
void FlushData(png_structp) {}

// Plain members, so a longjmp skips no destructor; ReleaseRead frees them.
struct ReadState
{
    PngIo io;
    png_structp png;
    png_infop info;
    BYTE* block;
    png_bytep* rows;
};

// May run again on released state. Only pointers that are set are freed, and every one is reset to
// null.
void ReleaseRead(ReadState* s)
{
    if (s->png)
        png_destroy_read_struct(&s->png, s->info ? &s->info : nullptr, nullptr);
    if (s->block)
        GlobalFree(s->block);
    free(s->rows);
    s->png = nullptr;
    s->info = nullptr;
    s->block = nullptr;
    s->rows = nullptr;
}

// The state is zeroed first, so ReleaseRead after a failed create frees only what was made. It
// returns false only when a libpng struct cannot be created, and callers report that as
// IS_ERR_MEM.
bool StartRead(ReadState* s, IS5Source* src)
{
    *s = ReadState{};
    s->io.src = src;
    s->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s->io, OnPngError, OnPngWarning);
    if (!s->png)
        return false;
    s->info = png_create_info_struct(s->png);
    if (!s->info)
        return false;
    png_set_read_fn(s->png, &s->io, ReadData);
    // Ancillary chunks (profiles, texts) of a hostile file stay small.
    png_set_chunk_malloc_max(s->png, 16u << 20);
    png_set_chunk_cache_max(s->png, 1000);
    // Width and height may reach 2^31 - 1; Decode checks the decoded size separately.
    png_set_user_limits(s->png, 0x7fffffff, 0x7fffffff);
    return true;
}

enum class Query
{
    Dims,
    Palette
};

// colors 0 means a colour PNG without a palette.
struct InfoOut
{
    UINT32 width, height, bitDepth, colorType;
    ISRESOLUTION res;
    UINT32 colors;
    RGBQUAD palette[256];
};

// Reads only the chunks before the image data. The state is released on every path: success, a
// failed start, or an error jump.
UINT32 ReadInfo(ReadState* s, IS5Source* src, InfoOut* out)
{
    if (!StartRead(s, src))
    {
        ReleaseRead(s);
        return IS_ERR_MEM;
    }
    if (setjmp(png_jmpbuf(s->png)))
    {
        const UINT32 code = s->io.code ? s->io.code : IS_ERR_BADFILE;
        ReleaseRead(s);
        return code;
    }
    png_read_info(s->png, s->info);
    out->width = png_get_image_width(s->png, s->info);
    out->height = png_get_image_height(s->png, s->info);
    out->bitDepth = png_get_bit_depth(s->png, s->info);
    out->colorType = png_get_color_type(s->png, s->info);
    png_uint_32 rx = 0, ry = 0;
    int unit = 0;
    if (png_get_pHYs(s->png, s->info, &rx, &ry, &unit))
        out->res = ISRESOLUTION{double(rx), double(ry), unit};
    else
        out->res = ISRESOLUTION{0.0, 0.0, 0};
    out->colors = 0;
    png_colorp plte = nullptr;
    int n = 0;
    // PNG stores R, G, B while RGBQUAD holds B, G, R. At most 256 entries are taken.
    if (out->colorType == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(s->png, s->info, &plte, &n))
    {
        out->colors = UINT32(std::min(n, 256));
        for (UINT32 i = 0; i < out->colors; ++i)
            out->palette[i] = RGBQUAD{plte[i].blue, plte[i].green, plte[i].red, 0};
    }
    else if (!(out->colorType & PNG_COLOR_MASK_COLOR))
    {
        // Greyscale files report a ramp: 2 bits give 4 entries, while 8 and 16 bits give 256.
        out->colors = out->bitDepth >= 8 ? 256 : 1u << out->bitDepth;
        GreyRamp(out->palette, out->colors);
    }
    ReleaseRead(s);
    return IS_ERR_OK;
}

// Sets libpng transforms so that each row comes out at exactly bpp bits per pixel. It reads the
// whole image into one block and hands it over through out. On an error the block is freed and the
// code returned.
UINT32 Decode(ReadState* s, IS5Source* src, UINT32 bpp, RGBQUAD* palette, UINT32* width, UINT32* height,
              BYTE** out)
{
    if (!StartRead(s, src))
    {
        ReleaseRead(s);
        return IS_ERR_MEM;
    }
    if (setjmp(png_jmpbuf(s->png)))
    {
        const UINT32 code = s->io.code ? s->io.code : IS_ERR_BADFILE;
        ReleaseRead(s);
        return code;
    }
    png_structp png = s->png;
    png_infop info = s->info;
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    const int bd = png_get_bit_depth(png, info), ct = png_get_color_type(png, info);
    const int channels = png_get_channels(png, info);
    // Counts each filtered row plus its filter byte: 100 pixels of 8-bit RGB over 10 rows give 300
    // * 10 + 10 = 3010 bytes. This is checked against the source size before anything is
    // allocated.
    const uint64_t codedBytes = (uint64_t(w) * channels * bd + 7) / 8 * h + h;
    if (!DataCanHold(codedBytes, src->Size(), kDeflateRatio))
    {
        s->io.code = IS_ERR_BADFILE;
        png_error(png, "size beyond data");
    }
    const bool grey = !(ct & PNG_COLOR_MASK_COLOR);
    const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    switch (bpp)
    {
    // 1 bpp accepts only 1-bit grey or palette rows, kept packed as in the file.
    case 1:
        if (bd != 1 || (ct != PNG_COLOR_TYPE_GRAY && ct != PNG_COLOR_TYPE_PALETTE))
        {
            s->io.code = IS_ERR_DEPTH;
            png_error(png, "depth");
        }
        break;
    // 8 bpp gives one byte per grey value or palette index. Lower depths are unpacked, 16 bits cut
    // to 8, and grey alpha dropped.
    case 8:
        if (ct == PNG_COLOR_TYPE_RGB || ct == PNG_COLOR_TYPE_RGB_ALPHA)
        {
            s->io.code = IS_ERR_DEPTH;
            png_error(png, "depth");
        }
        if (bd < 8)
            png_set_packing(png);
        if (bd == 16)
            png_set_strip_16(png);
        if (ct == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_strip_alpha(png);
        break;
    // 24, 32 and 48 bpp expand palette and grey to R, G, B at 8 bits, or 16 bits for 48.
    case 24:
    case 32:
    case 48:
        if (ct == PNG_COLOR_TYPE_PALETTE)
            png_set_palette_to_rgb(png);
        if (grey && bd < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        if (grey)
            png_set_gray_to_rgb(png);
        // 32 bpp turns tRNS into alpha, or adds an opaque 0xFFFF filler after each pixel.
        if (bpp == 32)
        {
            if (hasTrns)
                png_set_tRNS_to_alpha(png);
            else if (!(ct & PNG_COLOR_MASK_ALPHA))
                png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
        }
        else if ((ct & PNG_COLOR_MASK_ALPHA) || hasTrns)
            png_set_strip_alpha(png); // palette and 16-bit expansion turn tRNS into alpha
        if (bpp == 48)
        {
            if (bd < 16)
                png_set_expand_16(png);
            png_set_swap(png); // native little-endian 16-bit values
        }
        else if (bd == 16)
            png_set_strip_16(png);
        break;
    default:
        s->io.code = IS_ERR_NOTSUPPORTED;
        png_error(png, "depth");
    }
    // Lets png_read_image merge interlaced passes into whole rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const uint64_t rowBytes = RowBytesFor(w, bpp);
    // Any row size other than bpp bits per pixel is refused as a bad file.
    if (png_get_rowbytes(png, info) != rowBytes)
    {
        s->io.code = IS_ERR_BADFILE;
        png_error(png, "unexpected row size");
    }
    // libpng keeps the padding bits of packed rows as it finds them: start from zero.
    s->block = AllocBlock(rowBytes, h, bpp < 8);
    s->rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * h));
    if (!s->block || !s->rows)
    {
        s->io.code = IS_ERR_MEM;
        png_error(png, "memory");
    }
    // Each row pointer aims into the one block.
    for (png_uint_32 y = 0; y < h; ++y)
        s->rows[y] = s->block + rowBytes * y;
    png_read_image(png, s->rows);
    png_read_end(png, nullptr);

    // For 8 bpp or less, the palette is the file's own when it has one. Otherwise it is a grey
    // ramp of 2 entries for 1 bpp, 256 for sources of 8 bits or more, or 2^bd.
    if (palette && bpp <= 8)
    {
        png_colorp plte = nullptr;
        int n = 0;
        if (ct == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(png, info, &plte, &n))
        {
            for (int i = 0; i < std::min(n, 256); ++i)
                palette[i] = RGBQUAD{plte[i].blue, plte[i].green, plte[i].red, 0};
        }
        else
            GreyRamp(palette, bpp == 1 ? 2 : (bd >= 8 ? 256 : 1u << bd));
    }
    *width = w;
    *height = h;
    *out = s->block;
    // Ownership passes to the caller, so ReleaseRead must not free the block.
    s->block = nullptr;
    ReleaseRead(s);
    return IS_ERR_OK;
}

// Plain like ReadState, so the error jump leaves nothing half-destroyed.
struct WriteState
{
    PngIo io;
    png_structp png;
    png_infop info;
};

// The text records point into the strings of queued, which outlive the call. Header chunks are
// written first, then rows at a stride of rowBytes, then the end. On an error the setjmp branch
// destroys both structs.
UINT32 Encode(WriteState* s, IS5Dest* dest, const BYTE* bits, UINT32 width, UINT32 height, UINT32 rowBytes,
              UINT32 bitDepth, UINT32 colorCount, const RGBQUAD* palette, UINT32 colorType,
              const ISRESOLUTION* res, const std::vector<std::pair<std::string, std::string>>* queued)
{
    *s = WriteState{};
    s->io.dest = dest;
    // Built before the jump target so that an error leaves nothing undestroyed.
    std::vector<png_text> texts;
    for (auto& [key, text] : *queued)
    {
        png_text t{};
        t.compression = PNG_TEXT_COMPRESSION_NONE;
        t.key = const_cast<char*>(key.c_str());
        t.text = const_cast<char*>(text.c_str());
        t.text_length = text.size();
        texts.push_back(t);
    }
    s->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s->io, OnPngError, OnPngWarning);
    if (!s->png)
        return IS_ERR_MEM;
    s->info = png_create_info_struct(s->png);
    if (!s->info)
    {
        png_destroy_write_struct(&s->png, nullptr);
        return IS_ERR_MEM;
    }
    if (setjmp(png_jmpbuf(s->png)))
    {
        png_destroy_write_struct(&s->png, &s->info);
        return s->io.code ? s->io.code : IS_ERR_FILEWRITE;
    }
    png_structp png = s->png;
    png_infop info = s->info;
    png_set_write_fn(png, &s->io, WriteData, FlushData);
    // zlib level 3: on photographs about three times faster than the default 6 for files
    // within a few percent of its size; exports are 24-megapixel pictures.
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, width, height, int(bitDepth), int(colorType), PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
    {
        png_color plte[256];
        // colorCount 0 means a full palette, and the count is capped at 2^bitDepth: bitDepth 4
        // with colorCount 200 gives 16.
        const UINT32 n = std::min<UINT32>(colorCount ? colorCount : 1u << bitDepth, 1u << bitDepth);
        for (UINT32 i = 0; i < n; ++i)
            plte[i] = png_color{palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue};
        png_set_PLTE(png, info, plte, int(n));
    }
    if (res && res->x > 0 && res->y > 0)
    {
        // PNG knows only "per metre" and "aspect ratio"; inch and centimetre records
        // (the program's own units 2 and 3) are converted to metres.
        double fx = 1.0;
        int unit = PNG_RESOLUTION_UNKNOWN;
        // 300 per inch becomes 300 * 39.3701 + 0.5, cut to 11811 per metre. Unit 0 stays unknown,
        // which gives only an aspect ratio.
        if (res->unit == 1)
            unit = PNG_RESOLUTION_METER;
        else if (res->unit == 2)
            fx = 39.3701, unit = PNG_RESOLUTION_METER;
        else if (res->unit == 3)
            fx = 100.0, unit = PNG_RESOLUTION_METER;
        // A resolution taken from a damaged file may lie beyond what the chunk holds.
        auto ppu = [fx](double v) { return png_uint_32(std::min(v * fx + 0.5, 2147483647.0)); };
        png_set_pHYs(png, info, ppu(res->x), ppu(res->y), unit);
    }
    if (!texts.empty())
        png_set_text(png, info, texts.data(), int(texts.size()));
    png_write_info(png, info);
    for (UINT32 y = 0; y < height; ++y)
        png_write_row(png, bits + size_t(rowBytes) * y);
    png_write_end(png, info);
    png_destroy_write_struct(&s->png, &s->info);
    return IS_ERR_OK;
}
} // namespace

// The states live on the heap and are deleted after ReadInfo has released libpng's objects. Null
// outputs are skipped, and the last error is set to the result.
BOOL _is5_GetPNGDims(HISSRC source, UINT32* width, UINT32* height, UINT32* bitDepth, UINT32* colorType,
                     ISRESOLUTION* res)
{
    if (!source)
        return Fail(IS_ERR_BADPARAM);
    auto* s = new ReadState;
    auto* info = new InfoOut;
    const UINT32 code = ReadInfo(s, source, info);
    if (code == IS_ERR_OK)
    {
        if (width)
            *width = info->width;
        if (height)
            *height = info->height;
        if (bitDepth)
            *bitDepth = info->bitDepth;
        if (colorType)
            *colorType = info->colorType;
        if (res)
            *res = info->res;
    }
    delete info;
    delete s;
    _is5_SetLastError(code);
    return code == IS_ERR_OK;
}

BOOL _is5_GetPNGPalette(HISSRC source, UINT32* colorCount, RGBQUAD* palette, UINT32)
{
    if (!source)
        return Fail(IS_ERR_BADPARAM);
    auto* s = new ReadState;
    auto* info = new InfoOut;
    UINT32 code = ReadInfo(s, source, info);
    // Only palette and grey PNGs fill colors.
    if (code == IS_ERR_OK && info->colors == 0)
        code = IS_ERR_NOTSUPPORTED; // a colour PNG has no palette
    if (code == IS_ERR_OK)
    {
        if (colorCount)
            *colorCount = info->colors;
        if (palette)
            std::copy(info->palette, info->palette + info->colors, palette);
    }
    delete info;
    delete s;
    _is5_SetLastError(code);
    return code == IS_ERR_OK;
}

BYTE* _is5_ReadPNG(HISSRC source, UINT32* width, UINT32* height, UINT32 bpp, RGBQUAD* palette, UINT32)
{
    if (!source || !width || !height)
        return FailBits(IS_ERR_BADPARAM);
    auto* s = new ReadState;
    BYTE* out = nullptr;
    // width, height and the block are set only on success; the result code becomes the last error.
    const UINT32 code = Decode(s, source, bpp, palette, width, height, &out);
    delete s;
    _is5_SetLastError(code);
    return code == IS_ERR_OK ? out : nullptr;
}

UINT32 _is5_WritePNG(HISDEST dest, const BYTE* bits, UINT32 width, UINT32 height, UINT32 rowBytes,
                     UINT32 bitDepth, UINT32 colorCount, const RGBQUAD* palette, UINT32 colorType, double,
                     const ISRESOLUTION* res, UINT32)
{
    // Only 8-bit RGB and RGBA, and 1-, 2-, 4- or 8-bit grey or palette, are accepted. bpp is then
    // the bits per pixel of one input row.
    UINT32 bpp = 0;
    if (colorType == PNG_COLOR_TYPE_RGB && bitDepth == 8)
        bpp = 24;
    else if (colorType == PNG_COLOR_TYPE_RGB_ALPHA && bitDepth == 8)
        bpp = 32;
    else if ((colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_PALETTE) &&
             (bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8))
        bpp = bitDepth; // rows of 2- and 4-bit indexes are packed like PNG packs them
    if (bpp == 0)
        return Fail(IS_ERR_NOTSUPPORTED);
    if (colorType == PNG_COLOR_TYPE_PALETTE && !palette)
        return Fail(IS_ERR_BADPARAM);
    // The shortest row allowed: 10 pixels at 4 bits need 5 bytes.
    const uint64_t minRow = (uint64_t(width) * bpp + 7) / 8;
    if (!dest || !bits || width == 0 || height == 0 || rowBytes < minRow || width > 0x7fffffff ||
        height > 0x7fffffff)
        return Fail(IS_ERR_BADPARAM);
    const uint64_t start = dest->Extent();
    std::vector<std::pair<std::string, std::string>> queued;
    {
        // The copy is taken under the lock, so texts queued meanwhile on another thread do not
        // change this write, and encoding runs without the lock.
        TextQueue& q = QueuedTexts();
        std::lock_guard<std::mutex> hold(q.lock);
        queued = q.texts;
    }
    auto* s = new WriteState;
    const UINT32 code =
        Encode(s, dest, bits, width, height, rowBytes, bitDepth, colorCount, palette, colorType, res, &queued);
    delete s;
    if (code != IS_ERR_OK)
    {
        // A failed encode marks dest as failed as well as setting the error.
        dest->failed = true;
        return Fail(code);
    }
    return WrittenSince(dest, start);
}

BOOL _is5_AddPNGOutputText(const char* key, const char* text)
{
    // Keywords must be 1 to 79 bytes, as the PNG text chunk allows.
    if (!key || !text || !*key || std::strlen(key) > 79)
        return Fail(IS_ERR_BADPARAM);
    std::pair<std::string, std::string> entry(key, text);
    TextQueue& q = QueuedTexts();
    std::lock_guard<std::mutex> hold(q.lock);
    q.texts.push_back(std::move(entry));
    _is5_SetLastError(IS_ERR_OK);
    return TRUE;
}

void _is5_ClearPNGOutputText()
{
    {
        TextQueue& q = QueuedTexts();
        std::lock_guard<std::mutex> hold(q.lock);
        // Later writes carry no texts until new ones are queued.
        q.texts.clear();
    }
    _is5_SetLastError(IS_ERR_OK);
}
