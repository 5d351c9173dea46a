// Wireless bitmaps (type 0): a tiny header of multi-byte integers and 1-bit rows,
// bit 1 white.

#include "platform/imagelib/ImageLibIo.h"

using namespace gf::imagelib;

namespace
{
// Multi-byte integer: 7 bits per byte, high bit set on all bytes but the last. Sizes
// beyond 28 bits are refused.
bool ReadMbi(IS5Source* src, uint32_t& v)
{
    v = 0;
    for (int i = 0; i < 4; ++i)
    {
        BYTE b;
        if (!src->ReadExact(&b, 1))
            return false;
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80))
            return true;
    }
    return false;
}

void WriteMbi(ByteWriter& w, uint32_t v)
{
    BYTE tmp[5];
    int n = 0;
    do
    {
        tmp[n++] = BYTE(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n > 1)
        w.U8(tmp[--n] | 0x80);
    w.U8(tmp[0]);
}
} // namespace

namespace gf::imagelib
{
// Header of a WBMP file: true and the size when it is well formed and, with exact set,
// when the data that follows is exactly as long as the size asks.
bool ParseWbmp(IS5Source* src, uint32_t& width, uint32_t& height, bool exact)
{
    BYTE fix;
    uint32_t type = 1;
    if (!src->SeekTo(0) || !ReadMbi(src, type) || type != 0 || !src->ReadExact(&fix, 1) || (fix & 0x9F) != 0)
        return false;
    if (!ReadMbi(src, width) || !ReadMbi(src, height) || width == 0 || height == 0)
        return false;
    const uint64_t need = (uint64_t(width) + 7) / 8 * height;
    return exact ? src->Remaining() == need : src->Remaining() >= need;
}
} // namespace gf::imagelib

BOOL _is5_GetWBMPDims(HISSRC source, UINT32* width, UINT32* height, UINT32* bpp)
{
    if (!source)
        return Fail(IS_ERR_BADPARAM);
    uint32_t w = 0, h = 0;
    if (!ParseWbmp(source, w, h, false))
        return Fail(IS_ERR_BADFILE);
    return ReportDims(source, width, height, bpp, w, h, 1);
}

BYTE* _is5_ReadWBMP(HISSRC source, UINT32* width, UINT32* height, RGBQUAD* palette, UINT32 bpp, UINT32)
{
    if (!source || !width || !height)
        return FailBits(IS_ERR_BADPARAM);
    if (bpp != 8)
        return FailBits(IS_ERR_DEPTH);
    uint32_t w = 0, h = 0;
    if (!ParseWbmp(source, w, h, false))
        return FailBits(source->Size() > 4 ? IS_ERR_FILEREAD : IS_ERR_BADFILE);
    const uint64_t packed = (uint64_t(w) + 7) / 8;
    BYTE* out = AllocBlock(w, h);
    if (!out)
        return nullptr;
    std::vector<BYTE> row(static_cast<size_t>(packed));
    for (uint32_t y = 0; y < h; ++y)
    {
        if (!source->ReadExact(row.data(), row.size()))
        {
            GlobalFree(out);
            return FailBits(IS_ERR_FILEREAD);
        }
        BYTE* o = out + uint64_t(w) * y;
        for (uint32_t x = 0; x < w; ++x)
            o[x] = BYTE((row[x / 8] >> (7 - x % 8)) & 1);
    }
    if (palette)
    {
        palette[0] = RGBQUAD{0, 0, 0, 0};
        palette[1] = RGBQUAD{255, 255, 255, 0};
    }
    *width = w;
    *height = h;
    _is5_SetLastError(IS_ERR_OK);
    return out;
}

UINT32 _is5_WriteWBMP(HISDEST dest, const BYTE* bits, UINT32 width, UINT32 height, UINT32 rowBytes, UINT32)
{
    if (!WriterArgsOk(dest, bits, width, height, rowBytes, 8) || width >= (1u << 28) || height >= (1u << 28))
        return Fail(IS_ERR_BADPARAM);
    const uint64_t start = dest->Extent();
    ByteWriter h;
    h.U8(0);
    h.U8(0);
    WriteMbi(h, width);
    WriteMbi(h, height);
    if (!Put(dest, h))
        return 0;
    std::vector<BYTE> row(size_t((uint64_t(width) + 7) / 8));
    for (UINT32 y = 0; y < height; ++y)
    {
        std::fill(row.begin(), row.end(), 0);
        const BYTE* in = bits + size_t(rowBytes) * y;
        for (UINT32 x = 0; x < width; ++x)
            if (in[x])
                row[x / 8] |= BYTE(0x80 >> (x % 8));
        if (!Put(dest, row.data(), row.size()))
            return 0;
    }
    return WrittenSince(dest, start);
}
