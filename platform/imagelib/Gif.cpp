// GIF reading (first image) and writing over giflib.

#include "platform/imagelib/ImageLibIo.h"

#include <algorithm>
#include <gif_lib.h>

using namespace gf::imagelib;

namespace
{
// LZW codes are at most 12 bits and stand for at most 4096 pixels.
constexpr uint64_t kLzwRatio = 2731;

// giflib's input callback: UserData is the source handed to DGifOpen in Open, and the byte count
// the source delivered is returned unchanged, so a short read reaches giflib as fewer than n
// bytes.
int ReadFn(GifFileType* gif, GifByteType* p, int n)
{
    return int(static_cast<IS5Source*>(gif->UserData)->Read(p, size_t(n)));
}

// giflib's output callback: it reports either all n bytes or 0, and giflib treats any count other
// than n as a write failure.
int WriteFn(GifFileType* gif, const GifByteType* p, int n)
{
    return static_cast<IS5Dest*>(gif->UserData)->Write(p, size_t(n)) ? n : 0;
}

// Owns the decoder handle so that every early return in the readers closes it; the error from
// closing is discarded.
struct GifReader
{
    GifFileType* gif = nullptr;
    ~GifReader()
    {
        if (gif)
        {
            int err = 0;
            DGifCloseFile(gif, &err);
        }
    }
};

// Maps giflib's decode errors to the library's codes: only a read failure and an out-of-memory
// error keep their meaning, and every other error counts as a damaged file.
UINT32 CodeFor(int gifError)
{
    return gifError == D_GIF_ERR_READ_FAILED      ? IS_ERR_FILEREAD
           : gifError == D_GIF_ERR_NOT_ENOUGH_MEM ? IS_ERR_MEM
                                                  : IS_ERR_BADFILE;
}

// Rewinds first so that decoding always starts at the GIF header, whatever was read from the
// source before. On failure the last error is set and r.gif stays null.
bool Open(GifReader& r, IS5Source* src)
{
    src->SeekTo(0);
    int err = 0;
    r.gif = DGifOpen(src, ReadFn, &err);
    if (!r.gif)
    {
        _is5_SetLastError(CodeFor(err));
        return false;
    }
    return true;
}

// Depth of a colour table, clamped to 1..8 bits; with no table, 8 is reported.
int BitsOf(const ColorMapObject* map)
{
    return map ? std::clamp(map->BitsPerPixel, 1, 8) : 8;
}

// The palette must hold 256 entries. It is zeroed first, so entries past the table's colours read
// as black. GIF's R, G, B order is turned into RGBQUAD's B, G, R order.
void CopyMap(const ColorMapObject* map, RGBQUAD* palette)
{
    if (!palette)
        return;
    std::fill(palette, palette + 256, RGBQUAD{0, 0, 0, 0});
    if (!map)
    {
        GreyRamp(palette, 256);
        return;
    }
    const int n = std::min(map->ColorCount, 256);
    for (int i = 0; i < n; ++i)
        palette[i] = RGBQUAD{map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red, 0};
}
} // namespace

// Normally only the header is read. If there is no global table or the screen size is zero,
// extension records are skipped up to the first image descriptor: a 0x0 screen holding a 32x16
// image reports 32x16.
BOOL _is5_GetGIFDims(HISSRC source, UINT32* width, UINT32* height, UINT32* bpp)
{
    if (!source)
        return Fail(IS_ERR_BADPARAM);
    GifReader r;
    if (!Open(r, source))
        return FALSE;
    GifFileType* g = r.gif;
    const ColorMapObject* map = g->SColorMap;
    UINT32 w = UINT32(g->SWidth), h = UINT32(g->SHeight);
    if (!map || w == 0 || h == 0)
    {
        // Without a global table or screen size, the first image decides.
        GifRecordType type;
        do
        {
            if (DGifGetRecordType(g, &type) == GIF_ERROR)
                return Fail(CodeFor(g->Error));
            if (type == EXTENSION_RECORD_TYPE)
            {
                int code = 0;
                GifByteType* ext = nullptr;
                if (DGifGetExtension(g, &code, &ext) == GIF_ERROR)
                    return Fail(CodeFor(g->Error));
                while (ext)
                    if (DGifGetExtensionNext(g, &ext) == GIF_ERROR)
                        return Fail(CodeFor(g->Error));
            }
        } while (type != IMAGE_DESC_RECORD_TYPE && type != TERMINATE_RECORD_TYPE);
        // A terminator before any image descriptor means the file has no image.
        if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(g) == GIF_ERROR)
            return Fail(IS_ERR_BADFILE);
        if (!map)
            map = g->Image.ColorMap;
        if (w == 0 || h == 0)
            w = UINT32(g->Image.Width), h = UINT32(g->Image.Height);
    }
    return ReportDims(source, width, height, bpp, w, h, UINT32(BitsOf(map)));
}

// Decodes only the first image, one byte per palette index. The transparent index comes from the
// last graphics control extension before that image, and is -1 if there is none.
BYTE* _is5_ReadGIF(HISSRC source, UINT32* width, UINT32* height, INT32* transparentIndex, RGBQUAD* palette,
                   UINT32)
{
    if (!source || !width || !height)
        return FailBits(IS_ERR_BADPARAM);
    GifReader r;
    if (!Open(r, source))
        return nullptr;
    GifFileType* g = r.gif;
    INT32 transparent = -1;
    GifRecordType type;
    for (;;)
    {
        if (DGifGetRecordType(g, &type) == GIF_ERROR)
            return FailBits(CodeFor(g->Error));
        if (type == TERMINATE_RECORD_TYPE)
            return FailBits(IS_ERR_BADFILE); // no image at all
        if (type == IMAGE_DESC_RECORD_TYPE)
            break;
        if (type == EXTENSION_RECORD_TYPE)
        {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(g, &code, &ext) == GIF_ERROR)
                return FailBits(CodeFor(g->Error));
            // ext[0] is the block's length; a graphics control block needs at least 4 bytes.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4)
            {
                GraphicsControlBlock gcb;
                if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK)
                    transparent = gcb.TransparentColor;
            }
            while (ext)
                if (DGifGetExtensionNext(g, &ext) == GIF_ERROR)
                    return FailBits(CodeFor(g->Error));
        }
    }
    if (DGifGetImageDesc(g) == GIF_ERROR)
        return FailBits(CodeFor(g->Error));
    const GifImageDesc& d = g->Image;
    // A zero size or a negative offset is rejected before any allocation.
    if (d.Width <= 0 || d.Height <= 0 || d.Left < 0 || d.Top < 0)
        return FailBits(IS_ERR_BADFILE);
    // The canvas is the logical screen when the image lies inside it, else the image. A
    // screen larger than the data could ever paint is a damaged header: the image alone.
    const bool onScreen = g->SWidth > 0 && g->SHeight > 0 && d.Left + d.Width <= g->SWidth &&
                          d.Top + d.Height <= g->SHeight &&
                          DataCanHold(uint64_t(g->SWidth) * uint64_t(g->SHeight), source->Size(), kLzwRatio);
    // Example: a 100x50 screen with an 80x40 image at (10,5) gives a 100x50 canvas, with the image
    // at (10,5). The same image at (30,5) ends at 110 > 100, so the canvas is 80x40 and the image
    // is placed at (0,0).
    const UINT32 w = onScreen ? UINT32(g->SWidth) : UINT32(d.Width);
    const UINT32 h = onScreen ? UINT32(g->SHeight) : UINT32(d.Height);
    const int left = onScreen ? d.Left : 0, top = onScreen ? d.Top : 0;
    // The image's own pixel count must pass the same size test against the source, whichever
    // canvas was chosen.
    if (!DataCanHold(uint64_t(d.Width) * d.Height, source->Size(), kLzwRatio))
        return FailBits(IS_ERR_BADFILE);
    BYTE* block = AllocBlock(w, h);
    if (!block)
        return nullptr;
    // Canvas pixels the image does not cover keep the screen's background index (its low byte).
    std::memset(block, g->SBackGroundColor & 0xFF, size_t(w) * h);
    // Each call decodes d.Width bytes into canvas row top + y, starting at column left; canvas
    // rows are w bytes apart.
    auto readRow = [&](int y) { return DGifGetLine(g, block + size_t(w) * (top + y) + left, d.Width); };
    bool ok = true;
    if (d.Interlace)
    {
        // Interlaced rows arrive in four passes: for a height of 5 the order is 0, 4, 2, 1, 3.
        static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4 && ok; ++pass)
            for (int y = start[pass]; y < d.Height && ok; y += step[pass])
                ok = readRow(y) != GIF_ERROR;
    }
    else
        for (int y = 0; y < d.Height && ok; ++y)
            ok = readRow(y) != GIF_ERROR;
    if (!ok)
    {
        // The block is released here, so a failed decode returns null and owns nothing.
        GlobalFree(block);
        return FailBits(CodeFor(g->Error));
    }
    // A local colour table takes precedence over the global one.
    CopyMap(d.ColorMap ? d.ColorMap : g->SColorMap, palette);
    *width = w;
    *height = h;
    if (transparentIndex)
        *transparentIndex = transparent;
    _is5_SetLastError(IS_ERR_OK);
    return block;
}

// Writes a buffer of 8-bit indexes as a single-image GIF. The palette must hold 1 << bits entries.
// On success it returns WrittenSince for the extent recorded before encoding began.
UINT32 _is5_WriteGIF(HISDEST dest, const BYTE* bits, UINT32 width, UINT32 height, UINT32 rowBytes,
                     UINT32 interlaced, INT32 transparentIndex, UINT32 bpp, const RGBQUAD* palette, UINT32)
{
    if (!WriterArgsOk(dest, bits, width, height, rowBytes, 8) || !palette)
        return Fail(IS_ERR_BADPARAM);
    // GIF stores its width and height in 16-bit fields.
    if (width > 65535 || height > 65535)
        return Fail(IS_ERR_BADPARAM);
    // Example: bpp 4 gives 16 colours and a mask of 0x0F, so index 0x13 is written as 0x03.
    const int bits_ = int(std::clamp<UINT32>(bpp, 1, 8));
    const int colors = 1 << bits_;
    GifColorType table[256];
    for (int i = 0; i < colors; ++i)
        table[i] = GifColorType{palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue};
    ColorMapObject* map = GifMakeMapObject(colors, table);
    if (!map)
        return Fail(IS_ERR_MEM);
    const uint64_t start = dest->Extent();
    int err = 0;
    GifFileType* g = EGifOpen(dest, WriteFn, &err);
    if (!g)
    {
        GifFreeMapObject(map);
        return Fail(IS_ERR_FILEWRITE);
    }
    // Indexes beyond the table would make a file other readers reject.
    std::vector<GifPixelType> row(width);
    const BYTE mask = BYTE(colors - 1);
    bool ok = EGifPutScreenDesc(g, int(width), int(height), bits_, 0, map) != GIF_ERROR;
    // A transparent index outside the table is dropped and no extension is written.
    if (ok && transparentIndex >= 0 && transparentIndex < colors)
    {
        // Graphics control extensions require the GIF89a header.
        EGifSetGifVersion(g, true);
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
        gcb.DelayTime = 0;
        gcb.TransparentColor = transparentIndex;
        GifByteType ext[4];
        const size_t n = EGifGCBToExtension(&gcb, ext);
        ok = EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, int(n), ext) != GIF_ERROR;
    }
    // The image fills the whole screen at (0,0) and has no local colour table.
    ok = ok && EGifPutImageDesc(g, 0, 0, int(width), int(height), interlaced != 0, nullptr) != GIF_ERROR;
    auto putRow = [&](UINT32 y)
    {
        const BYTE* in = bits + size_t(rowBytes) * y;
        for (UINT32 x = 0; x < width; ++x)
            row[x] = in[x] & mask;
        return EGifPutLine(g, row.data(), int(width)) != GIF_ERROR;
    };
    if (interlaced)
    {
        static const UINT32 startRow[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4 && ok; ++pass)
            for (UINT32 y = startRow[pass]; y < height && ok; y += step[pass])
                ok = putRow(y);
    }
    else
        for (UINT32 y = 0; y < height && ok; ++y)
            ok = putRow(y);
    // The encoder is closed even after a failure, which also frees g; an error while closing fails
    // the write.
    if (EGifCloseFile(g, &err) == GIF_ERROR)
        ok = false;
    GifFreeMapObject(map);
    if (!ok)
    {
        // The destination is marked failed as well as the last error being set.
        dest->failed = true;
        return Fail(IS_ERR_FILEWRITE);
    }
    return WrittenSince(dest, start);
}
