// JPEG reading and writing over libjpeg-turbo, DCT scaling and the marker lists.
//
// libjpeg reports fatal errors through error_exit, which must not return; it longjmps
// back to the function that called into the library. Those functions keep only plain
// data between setjmp and the library calls, so that nothing needs a destructor when
// the jump lands, and release what they hold by hand.

#include "platform/imagelib/ImageLibIo.h"

#include "platform/base/LargeBlocks.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <mutex>
// INT32 is already the platform's type; XMD_H keeps libjpeg from defining its own.
#define XMD_H
#include <jpeglib.h>
#include <jerror.h>

using namespace gf::imagelib;

namespace
{
struct Marker
{
    UINT32 type;
    std::vector<BYTE> data; // the payload only
};

// The segments queued for the next JPEG writes are shared by every thread: the program
// queues them on one thread and may save on another. A write takes a copy under the lock.
struct OutputQueue
{
    std::mutex lock;
    std::vector<Marker> markers;
    std::vector<std::string> texts;
};
OutputQueue& Queued()
{
    static OutputQueue q;
    return q;
}

// Per-thread state: a read's reduction is chosen right before that read, and the input
// list is filled and read back by one caller, so one thread's preview scaling or a
// thumbnail thread's read never reaches another thread's.
thread_local UINT32 t_scaleDenom = 1;
thread_local std::vector<Marker> t_inMarkers; // data with the 4 header bytes

constexpr size_t kIoBuffer = 1 << 16;
// A progressive file can ask for any number of scans; a real one has a few dozen.
constexpr int kMaxScans = 1000;

// Coefficient memory a progressive or arithmetic-coded file may take: a 4:2:0 picture
// of about 180 megapixels, a 4:4:4 one (as the writer makes at quality 90 and above) of
// about 90.
constexpr uint64_t kMaxCoefficientBytes = uint64_t(1) << 29;

// The coefficients the decoder keeps for the whole picture, after the header is read:
// every component's samples at its own sampling, in whole blocks.
uint64_t CoefficientBytes(j_decompress_ptr c)
{
    int maxH = 1, maxV = 1;
    for (int i = 0; i < c->num_components; ++i)
        maxH = std::max(maxH, c->comp_info[i].h_samp_factor), maxV = std::max(maxV, c->comp_info[i].v_samp_factor);
    uint64_t bytes = 0;
    for (int i = 0; i < c->num_components; ++i)
    {
        const jpeg_component_info& k = c->comp_info[i];
        const uint64_t cols = (uint64_t(c->image_width) * k.h_samp_factor + 8 * maxH - 1) / (8 * maxH);
        const uint64_t rows = (uint64_t(c->image_height) * k.v_samp_factor + 8 * maxV - 1) / (8 * maxV);
        bytes += (cols + maxH) * (rows + maxV) * 64 * 2;
    }
    return bytes;
}

// Every component's sampling must divide the largest one: the decoder's upsampling
// has no fractional ratios and refuses such a file when it colours it. A grey read
// leaves the colour components out and would not notice, so it is checked for all.
bool SamplingIsWhole(j_decompress_ptr c)
{
    for (int i = 0; i < c->num_components; ++i)
    {
        const jpeg_component_info& k = c->comp_info[i];
        if (c->max_h_samp_factor % k.h_samp_factor != 0 || c->max_v_samp_factor % k.v_samp_factor != 0)
            return false;
    }
    return true;
}

// The blocks of the first component: a progressive Huffman-coded file codes each one's
// DC in a scan of its own, with at least one bit per block.
uint64_t FirstComponentBlocks(j_decompress_ptr c)
{
    return uint64_t(c->comp_info[0].width_in_blocks) * c->comp_info[0].height_in_blocks;
}

struct ErrorMgr
{
    jpeg_error_mgr pub;
    jmp_buf jump;
    UINT32 code;
};

void OnError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorMgr*>(cinfo->err);
    if (err->code == IS_ERR_OK)
    {
        const int m = err->pub.msg_code;
        err->code = (m == JERR_INPUT_EOF)    ? IS_ERR_FILEREAD
                    : (m == JERR_FILE_WRITE) ? IS_ERR_FILEWRITE
                    : (m == JERR_OUT_OF_MEMORY || m == JERR_WIDTH_OVERFLOW || m == JERR_IMAGE_TOO_BIG)
                        ? IS_ERR_MEM
                        : IS_ERR_BADFILE;
    }
    longjmp(err->jump, 1);
}

// Warnings pass silently, except the ones that say the data ran out: libjpeg would fill
// the rest of the picture with grey, and a cut-off file must not read as a whole one.
void OnMessage(j_common_ptr cinfo, int level)
{
    auto* err = reinterpret_cast<ErrorMgr*>(cinfo->err);
    if (level == -1 && (err->pub.msg_code == JWRN_HIT_MARKER || err->pub.msg_code == JWRN_JPEG_EOF))
    {
        err->code = IS_ERR_FILEREAD;
        longjmp(err->jump, 1);
    }
}

void OnProgress(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
    {
        reinterpret_cast<ErrorMgr*>(cinfo->err)->code = IS_ERR_BADFILE;
        longjmp(reinterpret_cast<ErrorMgr*>(cinfo->err)->jump, 1);
    }
}

void InitErrors(ErrorMgr& err)
{
    jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.emit_message = OnMessage;
    err.code = IS_ERR_OK;
}

struct SourceMgr
{
    jpeg_source_mgr pub;
    IS5Source* src;
    JOCTET buffer[kIoBuffer];
};

void SrcInit(j_decompress_ptr) {}

boolean SrcFill(j_decompress_ptr cinfo)
{
    auto* m = reinterpret_cast<SourceMgr*>(cinfo->src);
    const size_t n = m->src->Read(m->buffer, kIoBuffer);
    if (n == 0)
        ERREXIT(cinfo, JERR_INPUT_EOF); // a truncated file is an error, not a grey tail
    m->pub.next_input_byte = m->buffer;
    m->pub.bytes_in_buffer = n;
    return TRUE;
}

void SrcSkip(j_decompress_ptr cinfo, long count)
{
    auto* m = reinterpret_cast<SourceMgr*>(cinfo->src);
    while (count > 0)
    {
        if (size_t(count) <= m->pub.bytes_in_buffer)
        {
            m->pub.next_input_byte += count;
            m->pub.bytes_in_buffer -= size_t(count);
            return;
        }
        count -= long(m->pub.bytes_in_buffer);
        m->pub.bytes_in_buffer = 0;
        SrcFill(cinfo);
    }
}

void SrcTerm(j_decompress_ptr) {}

void AttachSource(j_decompress_ptr cinfo, SourceMgr* m, IS5Source* src)
{
    m->pub.init_source = SrcInit;
    m->pub.fill_input_buffer = SrcFill;
    m->pub.skip_input_data = SrcSkip;
    m->pub.resync_to_restart = jpeg_resync_to_restart;
    m->pub.term_source = SrcTerm;
    m->pub.bytes_in_buffer = 0;
    m->pub.next_input_byte = nullptr;
    m->src = src;
    cinfo->src = &m->pub;
}

struct DestMgr
{
    jpeg_destination_mgr pub;
    IS5Dest* dest;
    JOCTET buffer[kIoBuffer];
};

void DestInit(j_compress_ptr cinfo)
{
    auto* m = reinterpret_cast<DestMgr*>(cinfo->dest);
    m->pub.next_output_byte = m->buffer;
    m->pub.free_in_buffer = kIoBuffer;
}

boolean DestEmpty(j_compress_ptr cinfo)
{
    auto* m = reinterpret_cast<DestMgr*>(cinfo->dest);
    if (!m->dest->Write(m->buffer, kIoBuffer))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    m->pub.next_output_byte = m->buffer;
    m->pub.free_in_buffer = kIoBuffer;
    return TRUE;
}

void DestTerm(j_compress_ptr cinfo)
{
    auto* m = reinterpret_cast<DestMgr*>(cinfo->dest);
    const size_t n = kIoBuffer - m->pub.free_in_buffer;
    if (n && !m->dest->Write(m->buffer, n))
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

void AttachDest(j_compress_ptr cinfo, DestMgr* m, IS5Dest* dest)
{
    m->pub.init_destination = DestInit;
    m->pub.empty_output_buffer = DestEmpty;
    m->pub.term_destination = DestTerm;
    m->dest = dest;
    cinfo->dest = &m->pub;
}

// Rows asked of the decoder per call: a whole band of 4:2:0 blocks and more.
constexpr JDIMENSION kRowsPerRead = 32;

// Everything one decode holds, so that the error path can release it in one place.
struct DecodeState
{
    jpeg_decompress_struct cinfo;
    ErrorMgr err;
    SourceMgr srcMgr;
    BYTE* block;
    BYTE* cmykRow;
};

void ReleaseDecode(DecodeState* s)
{
    jpeg_destroy_decompress(&s->cinfo);
    if (s->block)
        GlobalFree(s->block);
    free(s->cmykRow);
    s->block = nullptr;
    s->cmykRow = nullptr;
}

// Rows a caller owns: the first row's address and the distance from each row to the
// next (negative for a bottom-up picture), four bytes B, G, R, 255 a pixel.
struct RowTarget
{
    BYTE* first;
    ptrdiff_t stride;
    UINT32 width;
    UINT32 height;
};

// Returns IS_ERR_OK and fills *out, or an error code. With `into`, the pixels go
// straight into the caller's rows instead of a new block (full size, no CMYK).
UINT32 Decode(DecodeState* s, IS5Source* src, UINT32 bpp, UINT32 denom, UINT32* width, UINT32* height,
              BYTE** out, const RowTarget* into = nullptr)
{
    s->block = nullptr;
    s->cmykRow = nullptr;
    s->cinfo.err = &s->err.pub;
    InitErrors(s->err);
    jpeg_progress_mgr progress{};
    progress.progress_monitor = OnProgress;
    if (setjmp(s->err.jump))
    {
        const UINT32 code = s->err.code ? s->err.code : IS_ERR_BADFILE;
        ReleaseDecode(s);
        return code;
    }
    jpeg_create_decompress(&s->cinfo);
    s->cinfo.progress = &progress;
    AttachSource(&s->cinfo, &s->srcMgr, src);
    jpeg_read_header(&s->cinfo, TRUE);

    j_decompress_ptr c = &s->cinfo;
    const bool cmyk = c->jpeg_color_space == JCS_CMYK || c->jpeg_color_space == JCS_YCCK;
    // Baseline Huffman data needs at least 2 bits per 8 x 8 block and component, so a
    // header that claims more pixels than the file could code lies.
    if (!c->progressive_mode && !c->arith_code &&
        !DataCanHold(uint64_t(c->image_width) * c->image_height, src->Size(), 256))
    {
        s->err.code = IS_ERR_BADFILE;
        longjmp(s->err.jump, 1);
    }
    // Progressive and arithmetic-coded files can code any size in a few bytes; their
    // decoder keeps all coefficients (2 bytes per sample) before the first row comes out.
    if ((c->progressive_mode || c->arith_code) && CoefficientBytes(c) > kMaxCoefficientBytes)
    {
        s->err.code = IS_ERR_MEM;
        longjmp(s->err.jump, 1);
    }
    // A progressive Huffman file whose data cannot code its first component's DC lies; the
    // decoder would clear the coefficients of the whole picture before running out of data.
    if (c->progressive_mode && !c->arith_code && !DataCanHold(FirstComponentBlocks(c), src->Size(), 8))
    {
        s->err.code = IS_ERR_BADFILE;
        longjmp(s->err.jump, 1);
    }
    if (!SamplingIsWhole(c))
    {
        s->err.code = IS_ERR_BADFILE;
        longjmp(s->err.jump, 1);
    }
    if ((bpp == 8 || into) && cmyk)
    {
        s->err.code = IS_ERR_NOTSUPPORTED;
        longjmp(s->err.jump, 1);
    }
    if (into)
        c->out_color_space = JCS_EXT_BGRA; // the same conversion as to R, G, B, other order
    else if (bpp == 8)
        c->out_color_space = JCS_GRAYSCALE;
    else
        c->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    c->scale_num = 1;
    c->scale_denom = denom;
    jpeg_start_decompress(c);

    if (into)
    {
        if (c->output_width != into->width || c->output_height != into->height)
        {
            s->err.code = IS_ERR_BADPARAM;
            longjmp(s->err.jump, 1);
        }
        while (c->output_scanline < c->output_height)
        {
            JSAMPROW rows[kRowsPerRead];
            const JDIMENSION first = c->output_scanline;
            const JDIMENSION n = std::min<JDIMENSION>(kRowsPerRead, c->output_height - first);
            for (JDIMENSION k = 0; k < n; ++k)
                rows[k] = into->first + into->stride * ptrdiff_t(first + k);
            jpeg_read_scanlines(c, rows, n);
        }
        jpeg_finish_decompress(c);
        *width = c->output_width;
        *height = c->output_height;
        ReleaseDecode(s);
        return IS_ERR_OK;
    }

    const uint64_t rowBytes = uint64_t(c->output_width) * (bpp / 8);
    s->block = AllocBlock(rowBytes, c->output_height);
    if (!s->block)
    {
        s->err.code = IS_ERR_MEM;
        longjmp(s->err.jump, 1);
    }
    if (cmyk)
    {
        s->cmykRow = static_cast<BYTE*>(malloc(size_t(c->output_width) * 4));
        if (!s->cmykRow)
        {
            s->err.code = IS_ERR_MEM;
            longjmp(s->err.jump, 1);
        }
    }
    gf::AdviseHugePagesIfLarge(s->block, static_cast<size_t>(rowBytes * c->output_height));
    const bool inverted = c->saw_Adobe_marker; // Adobe writes CMYK with 255 = no ink
    while (!cmyk && c->output_scanline < c->output_height)
    {
        // Straight into the picture, as many rows per call as the decoder hands out.
        JSAMPROW rows[kRowsPerRead];
        const JDIMENSION first = c->output_scanline;
        const JDIMENSION n = std::min<JDIMENSION>(kRowsPerRead, c->output_height - first);
        for (JDIMENSION k = 0; k < n; ++k)
            rows[k] = s->block + rowBytes * (first + k);
        jpeg_read_scanlines(c, rows, n);
    }
    while (cmyk && c->output_scanline < c->output_height)
    {
        BYTE* row = s->block + rowBytes * c->output_scanline;
        JSAMPROW target = s->cmykRow;
        jpeg_read_scanlines(c, &target, 1);
        for (JDIMENSION x = 0; x < c->output_width; ++x)
        {
            int cc = s->cmykRow[4 * x], m = s->cmykRow[4 * x + 1], y = s->cmykRow[4 * x + 2],
                k = s->cmykRow[4 * x + 3];
            if (!inverted)
            {
                cc = 255 - cc;
                m = 255 - m;
                y = 255 - y;
                k = 255 - k;
            }
            row[3 * x] = BYTE(cc * k / 255);
            row[3 * x + 1] = BYTE(m * k / 255);
            row[3 * x + 2] = BYTE(y * k / 255);
        }
    }
    jpeg_finish_decompress(c);
    *width = c->output_width;
    *height = c->output_height;
    *out = s->block;
    s->block = nullptr;
    ReleaseDecode(s);
    return IS_ERR_OK;
}

struct HeaderState
{
    jpeg_decompress_struct cinfo;
    ErrorMgr err;
    SourceMgr srcMgr;
};

UINT32 ReadHeader(HeaderState* s, IS5Source* src, UINT32* width, UINT32* height, UINT32* bpp,
                  ISRESOLUTION* res)
{
    s->cinfo.err = &s->err.pub;
    InitErrors(s->err);
    if (setjmp(s->err.jump))
    {
        jpeg_destroy_decompress(&s->cinfo);
        return s->err.code ? s->err.code : IS_ERR_BADFILE;
    }
    jpeg_create_decompress(&s->cinfo);
    AttachSource(&s->cinfo, &s->srcMgr, src);
    jpeg_read_header(&s->cinfo, TRUE);
    if (width)
        *width = s->cinfo.image_width;
    if (height)
        *height = s->cinfo.image_height;
    if (bpp)
        *bpp = UINT32(s->cinfo.num_components) * 8;
    if (res)
    {
        if (s->cinfo.saw_JFIF_marker)
            *res =
                ISRESOLUTION{double(s->cinfo.X_density), double(s->cinfo.Y_density), s->cinfo.density_unit};
        else
            *res = ISRESOLUTION{0.0, 0.0, 0};
    }
    jpeg_destroy_decompress(&s->cinfo);
    return IS_ERR_OK;
}

struct EncodeState
{
    jpeg_compress_struct cinfo;
    ErrorMgr err;
    DestMgr destMgr;
};

// bpp 8 (grey), 24 (R, G, B) or 32 (B, G, R and a fourth byte the encoder skips); rows
// `stride` bytes apart from `bits` on, negative for a bottom-up picture.
UINT32 Encode(EncodeState* s, IS5Dest* dest, const BYTE* bits, UINT32 width, UINT32 height, UINT32 bpp,
              ptrdiff_t stride, UINT32 quality, const ISRESOLUTION* res, UINT32 flags,
              const std::vector<Marker>* markers, const std::vector<std::string>* texts)
{
    s->cinfo.err = &s->err.pub;
    InitErrors(s->err);
    if (setjmp(s->err.jump))
    {
        jpeg_destroy_compress(&s->cinfo);
        return s->err.code ? s->err.code : IS_ERR_FILEWRITE;
    }
    jpeg_create_compress(&s->cinfo);
    j_compress_ptr c = &s->cinfo;
    AttachDest(c, &s->destMgr, dest);
    c->image_width = width;
    c->image_height = height;
    c->input_components = bpp == 8 ? 1 : bpp == 32 ? 4 : 3;
    // B, G, R, X goes through the same conversion to Y, Cb, Cr as R, G, B does.
    c->in_color_space = bpp == 8 ? JCS_GRAYSCALE : bpp == 32 ? JCS_EXT_BGRX : JCS_RGB;
    jpeg_set_defaults(c);
    jpeg_set_quality(c, int(std::clamp<UINT32>(quality, 1, 100)), TRUE);
    // At high qualities full-resolution chroma is what the quality promises.
    if (bpp != 8 && quality >= 90)
        for (int i = 0; i < c->num_components; ++i)
            c->comp_info[i].h_samp_factor = c->comp_info[i].v_samp_factor = 1;
    if (flags & 1)
        jpeg_simple_progression(c);
    c->write_JFIF_header = TRUE;
    if (res && res->unit >= 0 && res->unit <= 2 && res->x > 0 && res->y > 0)
    {
        c->density_unit = UINT8(res->unit);
        c->X_density = UINT16(std::clamp(res->x + 0.5, 1.0, 65535.0));
        c->Y_density = UINT16(std::clamp(res->y + 0.5, 1.0, 65535.0));
    }
    jpeg_start_compress(c, TRUE);
    for (const std::string& t : *texts)
        jpeg_write_marker(c, JPEG_COM, reinterpret_cast<const JOCTET*>(t.data()),
                          unsigned(std::min<size_t>(t.size(), 65533)));
    for (const Marker& m : *markers)
        jpeg_write_marker(c, int(m.type), m.data.data(), unsigned(m.data.size()));
    while (c->next_scanline < height)
    {
        JSAMPROW rows[kRowsPerRead];
        const JDIMENSION first = c->next_scanline;
        const JDIMENSION n = std::min<JDIMENSION>(kRowsPerRead, height - first);
        for (JDIMENSION k = 0; k < n; ++k)
            rows[k] = const_cast<JSAMPROW>(bits + stride * ptrdiff_t(first + k));
        jpeg_write_scanlines(c, rows, n);
    }
    jpeg_finish_compress(c);
    jpeg_destroy_compress(c);
    return IS_ERR_OK;
}

bool ValidMarkerType(UINT32 type)
{
    return (type >= 0xE0 && type <= 0xEF) || type == 0xFE;
}
} // namespace

BOOL _is5_GetJPGDims(HISSRC source, UINT32* width, UINT32* height, UINT32* bpp, ISRESOLUTION* res)
{
    if (!source)
        return Fail(IS_ERR_BADPARAM);
    auto* s = new HeaderState;
    const UINT32 code = ReadHeader(s, source, width, height, bpp, res);
    delete s;
    _is5_SetLastError(code);
    return code == IS_ERR_OK;
}

void _is5_SetJPGDCTScaleFactors(UINT32 num, UINT32 denom)
{
    // libjpeg scales by num / denom; the library offers the reductions 1, 2, 4 and 8.
    UINT32 d = (num == 0) ? 1 : denom / num;
    t_scaleDenom = d >= 8 ? 8 : d >= 4 ? 4 : d >= 2 ? 2 : 1;
    _is5_SetLastError(IS_ERR_OK);
}

BYTE* _is5_ReadJPG(HISSRC source, UINT32* width, UINT32* height, UINT32 bpp, UINT32)
{
    const UINT32 denom = t_scaleDenom;
    t_scaleDenom = 1; // the reduction belongs to this read only
    if (!source || !width || !height)
        return FailBits(IS_ERR_BADPARAM);
    if (bpp != 24 && bpp != 8)
        return FailBits(IS_ERR_NOTSUPPORTED);
    auto* s = new DecodeState;
    BYTE* out = nullptr;
    const UINT32 code = Decode(s, source, bpp, denom, width, height, &out);
    delete s;
    _is5_SetLastError(code);
    return code == IS_ERR_OK ? out : nullptr;
}

BOOL _is5_ReadJPGIntoBGRA(HISSRC source, BYTE* firstRow, INT32 stride, UINT32 width, UINT32 height, UINT32)
{
    if (!source || !firstRow || width == 0 || height == 0 || uint64_t(stride < 0 ? -int64_t(stride) : stride) < uint64_t(width) * 4)
        return Fail(IS_ERR_BADPARAM);
    auto* s = new DecodeState;
    const RowTarget into{firstRow, ptrdiff_t(stride), width, height};
    UINT32 w = 0, h = 0;
    BYTE* none = nullptr;
    const UINT32 code = Decode(s, source, 32, 1, &w, &h, &none, &into);
    delete s;
    _is5_SetLastError(code);
    return code == IS_ERR_OK;
}

namespace
{
UINT32 WriteJPGRows(HISDEST dest, const BYTE* bits, UINT32 width, UINT32 height, UINT32 bpp, ptrdiff_t stride,
                    UINT32 quality, const ISRESOLUTION* res, UINT32 flags)
{
    const uint64_t start = dest->Extent();
    // Held by pointer: Encode keeps only plain data across its jump target.
    auto* markers = new std::vector<Marker>;
    auto* texts = new std::vector<std::string>;
    {
        OutputQueue& q = Queued();
        std::lock_guard<std::mutex> hold(q.lock);
        *markers = q.markers;
        *texts = q.texts;
    }
    auto* s = new EncodeState;
    const UINT32 code = Encode(s, dest, bits, width, height, bpp, stride, quality, res, flags, markers, texts);
    delete s;
    delete texts;
    delete markers;
    if (code != IS_ERR_OK)
    {
        dest->failed = true;
        return Fail(code);
    }
    return WrittenSince(dest, start);
}
} // namespace

UINT32 _is5_WriteJPG(HISDEST dest, const BYTE* bits, UINT32 width, UINT32 height, UINT32 bpp, UINT32 rowBytes,
                     UINT32 quality, const ISRESOLUTION* res, UINT32 flags)
{
    if (bpp != 24 && bpp != 8)
        return Fail(IS_ERR_NOTSUPPORTED);
    if (!WriterArgsOk(dest, bits, width, height, rowBytes, bpp))
        return 0;
    if (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
        return Fail(IS_ERR_BADPARAM);
    return WriteJPGRows(dest, bits, width, height, bpp, ptrdiff_t(rowBytes), quality, res, flags);
}

UINT32 _is5_WriteJPGFromBGRA(HISDEST dest, const BYTE* bits, UINT32 width, UINT32 height, INT32 stride,
                             UINT32 quality, const ISRESOLUTION* res, UINT32 flags)
{
    const UINT32 rowBytes = stride < 0 ? UINT32(-int64_t(stride)) : UINT32(stride);
    if (!WriterArgsOk(dest, bits, width, height, rowBytes, 32))
        return 0;
    if (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
        return Fail(IS_ERR_BADPARAM);
    return WriteJPGRows(dest, bits, width, height, 32, ptrdiff_t(stride), quality, res, flags);
}

BOOL _is5_AddJPGOutputMarker(const BYTE* data, UINT32 length, UINT32 type)
{
    if ((!data && length) || length > 65533 || !ValidMarkerType(type))
        return Fail(IS_ERR_BADPARAM);
    Marker m{type, std::vector<BYTE>(data, data + length)};
    OutputQueue& q = Queued();
    std::lock_guard<std::mutex> hold(q.lock);
    q.markers.push_back(std::move(m));
    _is5_SetLastError(IS_ERR_OK);
    return TRUE;
}

void _is5_ClearJPGOutputMarkers()
{
    {
        OutputQueue& q = Queued();
        std::lock_guard<std::mutex> hold(q.lock);
        q.markers.clear();
    }
    _is5_SetLastError(IS_ERR_OK);
}

BOOL _is5_AddJPGOutputText(const char* text)
{
    if (!text)
        return Fail(IS_ERR_BADPARAM);
    std::string t(text);
    OutputQueue& q = Queued();
    std::lock_guard<std::mutex> hold(q.lock);
    q.texts.push_back(std::move(t));
    _is5_SetLastError(IS_ERR_OK);
    return TRUE;
}

void _is5_ClearJPGOutputText()
{
    {
        OutputQueue& q = Queued();
        std::lock_guard<std::mutex> hold(q.lock);
        q.texts.clear();
    }
    _is5_SetLastError(IS_ERR_OK);
}

BOOL _is5_ReadJPGMarkers(HISSRC source, UINT32)
{
    t_inMarkers.clear();
    if (!source)
        return Fail(IS_ERR_BADPARAM);
    BYTE b[2];
    if (!source->ReadExact(b, 2) || b[0] != 0xFF || b[1] != 0xD8)
        return Fail(IS_ERR_BADFILE);
    for (;;)
    {
        BYTE c = 0;
        // Find the next marker: an FF (any number of fill bytes) and a code.
        if (!source->ReadExact(&c, 1))
            return Fail(IS_ERR_FILEREAD);
        if (c != 0xFF)
            continue;
        do
        {
            if (!source->ReadExact(&c, 1))
                return Fail(IS_ERR_FILEREAD);
        } while (c == 0xFF);
        if (c == 0xDA || c == 0xD9)
            break; // the segments of interest all come before the first scan
        if (c == 0x00 || c == 0x01 || (c >= 0xD0 && c <= 0xD7))
            continue;
        BYTE len[2];
        if (!source->ReadExact(len, 2))
            return Fail(IS_ERR_FILEREAD);
        const UINT32 n = Be16(len);
        if (n < 2)
            return Fail(IS_ERR_BADFILE);
        const UINT32 payload = n - 2;
        if (payload > source->Remaining())
            return Fail(IS_ERR_FILEREAD);
        if (ValidMarkerType(c))
        {
            Marker m{c, std::vector<BYTE>(payload + 4)};
            m.data[0] = 0xFF;
            m.data[1] = c;
            m.data[2] = len[0];
            m.data[3] = len[1];
            if (!source->ReadExact(m.data.data() + 4, payload))
                return Fail(IS_ERR_FILEREAD);
            t_inMarkers.push_back(std::move(m));
        }
        else if (!source->Skip(payload))
            return Fail(IS_ERR_FILEREAD);
    }
    _is5_SetLastError(IS_ERR_OK);
    return TRUE;
}

UINT32 _is5_GetJPGInputMarkerCount()
{
    _is5_SetLastError(IS_ERR_OK);
    return UINT32(t_inMarkers.size());
}

BOOL _is5_GetJPGInputMarkerInfo(UINT32 index, UINT32* length, UINT32* type)
{
    if (index >= t_inMarkers.size())
        return Fail(IS_ERR_BADPARAM);
    if (length)
        *length = UINT32(t_inMarkers[index].data.size());
    if (type)
        *type = t_inMarkers[index].type;
    _is5_SetLastError(IS_ERR_OK);
    return TRUE;
}

BOOL _is5_GetJPGInputMarker(UINT32 index, BYTE* data, UINT32* length, UINT32* type)
{
    if (index >= t_inMarkers.size() || !data || !length)
        return Fail(IS_ERR_BADPARAM);
    const Marker& m = t_inMarkers[index];
    if (*length < m.data.size())
    {
        *length = UINT32(m.data.size());
        return Fail(IS_ERR_BADPARAM);
    }
    std::memcpy(data, m.data.data(), m.data.size());
    *length = UINT32(m.data.size());
    if (type)
        *type = m.type;
    _is5_SetLastError(IS_ERR_OK);
    return TRUE;
}

void _is5_ClearJPGInputMarkers()
{
    t_inMarkers.clear();
    _is5_SetLastError(IS_ERR_OK);
}
