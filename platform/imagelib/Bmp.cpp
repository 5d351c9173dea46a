// Windows bitmap files: 1, 4, 8, 16, 24 and 32 bits, uncompressed, RLE and bit fields.

#include "platform/imagelib/ImageLibIo.h"

#include <algorithm>
#include <memory>

using namespace gf::imagelib;

namespace
{
// Header fields shared by the readers: height is kept positive with topDown taken from its sign,
// colors counts the palette entries read (0 above 8 bits), and masks hold the channel bits of 16-
// and 32-bit pixels.
struct BmpInfo
{
    uint32_t width = 0, height = 0;
    bool topDown = false;
    uint32_t bpp = 0, compression = 0, offBits = 0;
    uint32_t colors = 0;
    RGBQUAD palette[256] = {};
    uint32_t masks[4] = {0, 0, 0, 0}; // R, G, B, A
    int32_t ppmX = 0, ppmY = 0;
};

// Pixels one byte of RLE data can paint: a pair paints a run of at most 255.
constexpr uint64_t kRlePixelsPerByte = 128;

// The compression codes of the info header.
enum : uint32_t
{
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kAlphaBitFields = 6
};

// Reads from offset 0 the 14-byte file header, then an info header whose first four bytes give its
// size: 12 is the old core header with 16-bit fields, 40 to 124 the later ones with 32-bit fields.
// On success the source sits just after the palette.
bool ParseHeader(IS5Source* src, BmpInfo& bi)
{
    BYTE fh[14];
    if (!src->SeekTo(0) || !src->ReadExact(fh, 14) || fh[0] != 'B' || fh[1] != 'M')
        return false;
    bi.offBits = Le32(fh + 10);
    BYTE ih[124] = {};
    if (!src->ReadExact(ih, 4))
        return false;
    const uint32_t size = Le32(ih);
    if (size != 12 && (size < 40 || size > 124))
        return false;
    // The size check above keeps this read within ih's 124 bytes.
    if (!src->ReadExact(ih + 4, size - 4))
        return false;
    int64_t h = 0;
    if (size == 12)
    {
        bi.width = Le16(ih + 4);
        h = Le16(ih + 6);
        bi.bpp = Le16(ih + 10);
    }
    else
    {
        bi.width = Le32(ih + 4);
        h = int32_t(Le32(ih + 8));
        bi.bpp = Le16(ih + 14);
        bi.compression = Le32(ih + 16);
        bi.ppmX = int32_t(Le32(ih + 24));
        bi.ppmY = int32_t(Le32(ih + 28));
        bi.colors = Le32(ih + 32);
    }
    if (int32_t(bi.width) <= 0 || h == 0 || h == INT32_MIN)
        return false;
    // A negative height marks rows stored top-down.
    bi.topDown = h < 0;
    bi.height = uint32_t(h < 0 ? -h : h);
    switch (bi.bpp)
    {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return false;
    }
    const bool rle = bi.compression == kRle8 || bi.compression == kRle4;
    // RLE data must match its depth and be stored bottom-up.
    if ((bi.compression == kRle8 && bi.bpp != 8) || (bi.compression == kRle4 && bi.bpp != 4) ||
        (rle && bi.topDown))
        return false;
    const bool fields = bi.compression == kBitFields || bi.compression == kAlphaBitFields;
    // Bit fields are taken only with 16 or 32 bits.
    if (bi.compression != kRgb && !rle && !(fields && (bi.bpp == 16 || bi.bpp == 32)))
        return false;
    if (fields)
    {
        const int n = bi.compression == kAlphaBitFields ? 4 : 3;
        // Headers of 52 bytes or more hold the masks at offset 40; a 40-byte header has them right
        // after it in the file.
        if (size >= 52)
            for (int i = 0; i < n; ++i)
                bi.masks[i] = Le32(ih + 40 + 4 * i);
        else
        {
            BYTE m[16];
            if (!src->ReadExact(m, size_t(4 * n)))
                return false;
            for (int i = 0; i < n; ++i)
                bi.masks[i] = Le32(m + 4 * i);
        }
    }
    else if (bi.bpp == 16)
        bi.masks[0] = 0x7C00, bi.masks[1] = 0x03E0, bi.masks[2] = 0x001F;
    else if (bi.bpp == 32)
        bi.masks[0] = 0xFF0000, bi.masks[1] = 0xFF00, bi.masks[2] = 0xFF;
    if (bi.bpp <= 8)
    {
        const uint32_t max = 1u << bi.bpp;
        // Example: a 4-bit file with 0 or 40 colors gets 16.
        bi.colors = (bi.colors == 0 || bi.colors > max) ? max : bi.colors;
        // Core headers have 3-byte palette entries, the others 4.
        const size_t entry = size == 12 ? 3 : 4;
        // The palette follows the headers (and masks); read what is there.
        BYTE raw[256 * 4];
        const size_t want = entry * bi.colors;
        const size_t got = src->Read(raw, want);
        if (got < want)
            bi.colors = uint32_t(got / entry);
        if (bi.colors == 0)
            return false;
        for (uint32_t i = 0; i < bi.colors; ++i)
            bi.palette[i] = RGBQUAD{raw[entry * i], raw[entry * i + 1], raw[entry * i + 2], 0};
    }
    else
        bi.colors = 0;
    return true;
}

uint64_t Stride(const BmpInfo& bi)
{
    // Rows are padded to whole 4-byte words: 10 pixels at 24 bits are 30 bytes, stored as 32.
    return (uint64_t(bi.width) * bi.bpp + 31) / 32 * 4;
}

// Decodes RLE data into one index per pixel (rows top-down); false when the data is
// damaged or ends before the end-of-bitmap code.
bool DecodeRle(IS5Source* src, const BmpInfo& bi, BYTE* idx)
{
    const bool four = bi.compression == kRle4;
    uint32_t x = 0, y = 0; // y counts file rows, bottom-up
    auto put = [&](BYTE v)
    {
        // Pixels beyond the width or height are dropped, and file rows are flipped into top-down
        // order.
        if (x < bi.width && y < bi.height)
            idx[uint64_t(bi.height - 1 - y) * bi.width + x] = v;
        ++x;
    };
    // The rest of the source, from the pixel data on, is read into memory at once.
    std::vector<BYTE> buf(size_t(src->Remaining()));
    if (!src->ReadExact(buf.data(), buf.size()))
        return false;
    size_t p = 0;
    while (p + 2 <= buf.size())
    {
        const BYTE n = buf[p], c = buf[p + 1];
        p += 2;
        // An encoded run: n pixels of c; in RLE4 they alternate high and low nibble, so n = 3, c =
        // 0x12 gives 1, 2, 1.
        if (n > 0)
        {
            for (int i = 0; i < n; ++i)
                put(four ? BYTE((i & 1) ? (c & 15) : (c >> 4)) : c);
            continue;
        }
        // Escape codes: 0 ends a line, 1 ends the bitmap, 2 moves right and up by the next two
        // bytes.
        if (c == 0)
        {
            x = 0;
            // Ending the last row counts as done.
            if (++y >= bi.height)
                return true;
        }
        else if (c == 1)
            return true;
        else if (c == 2)
        {
            if (p + 2 > buf.size())
                return false;
            x += buf[p];
            y += buf[p + 1];
            p += 2;
            if (y >= bi.height)
                return true;
        }
        else
        {
            // An absolute run of c literal pixels; RLE4 packs two to a byte, so c = 5 takes 3
            // bytes.
            const size_t bytes = four ? (size_t(c) + 1) / 2 : c;
            if (p + bytes > buf.size())
                return false;
            for (int i = 0; i < c; ++i)
                put(four ? BYTE((i & 1) ? (buf[p + i / 2] & 15) : (buf[p + i / 2] >> 4)) : buf[p + i]);
            // Absolute runs are padded to an even length: 3 bytes advance 4.
            p += (bytes + 1) & ~size_t(1);
        }
    }
    // The data ended without an end-of-bitmap code.
    return false;
}

unsigned MaskShift(uint32_t m)
{
    // Counts the mask's trailing zero bits: 0x03E0 gives 5.
    unsigned s = 0;
    while (m && !(m & 1))
        m >>= 1, ++s;
    return s;
}

BYTE Channel(uint32_t v, uint32_t mask)
{
    if (!mask)
        return 0;
    const unsigned shift = MaskShift(mask);
    const uint32_t max = mask >> shift;
    // Scales the field to 0–255: with mask 0x7C00 a field of 31 gives 255 and 16 gives 16 × 255 /
    // 31 = 131.
    return BYTE(uint64_t((v & mask) >> shift) * 255 / max);
}

BYTE IndexAt(const BYTE* row, uint32_t x, uint32_t bpp)
{
    if (bpp == 8)
        return row[x];
    if (bpp == 4)
        return BYTE((x & 1) ? (row[x / 2] & 15) : (row[x / 2] >> 4));
    // Pixels packed below a byte fill it from the high bits down.
    return BYTE((row[x / 8] >> (7 - x % 8)) & 1);
}
} // namespace

BOOL _is5_GetBMPDims(HISSRC source, UINT32* width, UINT32* height, UINT32* bpp, ISRESOLUTION* res)
{
    if (!source)
        return Fail(IS_ERR_BADPARAM);
    auto bi = std::make_unique<BmpInfo>();
    if (!ParseHeader(source, *bi))
        return Fail(IS_ERR_BADFILE);
    if (res)
    {
        // The unit flag is 1 when either pixels-per-metre value is positive; negatives become 0.
        const bool has = bi->ppmX > 0 || bi->ppmY > 0;
        *res = has ? ISRESOLUTION{double(std::max(bi->ppmX, 0)), double(std::max(bi->ppmY, 0)), 1}
                   : ISRESOLUTION{0.0, 0.0, 0};
    }
    return ReportDims(source, width, height, bpp, bi->width, bi->height, bi->bpp);
}

BOOL _is5_GetBMPPalette(HISSRC source, UINT32* colorCount, RGBQUAD* palette, UINT32)
{
    if (!source)
        return Fail(IS_ERR_BADPARAM);
    auto bi = std::make_unique<BmpInfo>();
    if (!ParseHeader(source, *bi))
        return Fail(IS_ERR_BADFILE);
    // Only files of 8 bits or fewer carry a palette.
    if (bi->bpp > 8)
        return Fail(IS_ERR_NOTSUPPORTED);
    return ReportPalette(source, colorCount, palette, bi->palette, bi->colors);
}

BYTE* _is5_ReadBMP(HISSRC source, UINT32* width, UINT32* height, UINT32 bpp, RGBQUAD* palette, UINT32)
{
    if (!source || !width || !height)
        return FailBits(IS_ERR_BADPARAM);
    auto bip = std::make_unique<BmpInfo>();
    BmpInfo& bi = *bip;
    if (!ParseHeader(source, bi))
        return FailBits(IS_ERR_BADFILE);
    // 24-bit output is always allowed, 8-bit only from palette files, 1-bit only from 1-bit files.
    if (bpp != 24 && !(bpp == 8 && bi.bpp <= 8) && !(bpp == 1 && bi.bpp == 1))
        return FailBits(IS_ERR_DEPTH);
    const bool rle = bi.compression == kRle8 || bi.compression == kRle4;
    const uint64_t stride = Stride(bi);
    if (!source->SeekTo(bi.offBits))
        return FailBits(IS_ERR_FILEREAD);
    // The last row may lack its padding, never more.
    if (!rle && !DataCanHold(stride * bi.height, source->Remaining() + 3, 1))
        return FailBits(IS_ERR_FILEREAD);
    // An RLE pair paints at most 255 pixels: a picture larger than the runs can paint is
    // a lie (an end-of-bitmap code alone would leave it all unset).
    if (rle && !DataCanHold(uint64_t(bi.width) * bi.height, source->Remaining(), kRlePixelsPerByte))
        return FailBits(IS_ERR_BADFILE);
    const uint64_t outRow = RowBytesFor(bi.width, bpp);
    std::vector<BYTE> indexes; // RLE files read as 24 bits: one index per pixel, rows top-down
    std::vector<BYTE> row;
    BYTE* out = nullptr;
    if (rle)
    {
        // 8-bit output has the decoder's layout: decode straight into the block.
        if (bpp == 8)
        {
            out = AllocBlock(outRow, bi.height, true);
            if (!out)
                return nullptr;
        }
        else
        {
            try
            {
                indexes.assign(size_t(bi.width) * bi.height, 0);
            }
            catch (const std::bad_alloc&)
            {
                return FailBits(IS_ERR_MEM);
            }
        }
        if (!DecodeRle(source, bi, out ? out : indexes.data()))
        {
            if (out)
                GlobalFree(out);
            return FailBits(IS_ERR_BADFILE);
        }
        if (bpp == 8)
        {
            if (palette)
                std::copy(bi.palette, bi.palette + bi.colors, palette);
            *width = bi.width;
            *height = bi.height;
            _is5_SetLastError(IS_ERR_OK);
            return out;
        }
    }
    else
        row.resize(size_t(stride));
    out = AllocBlock(outRow, bi.height);
    if (!out)
        return nullptr;
    for (uint32_t fy = 0; fy < bi.height; ++fy)
    {
        // File rows are bottom-up unless the height was negative; RLE rows are already
        // in top-down order.
        const uint32_t y = (rle || bi.topDown) ? fy : bi.height - 1 - fy;
        BYTE* o = out + outRow * y;
        if (rle)
        {
            const BYTE* in = indexes.data() + uint64_t(bi.width) * fy;
            for (uint32_t x = 0; x < bi.width; ++x)
            {
                // An index beyond the palette paints black.
                const RGBQUAD c = in[x] < bi.colors ? bi.palette[in[x]] : RGBQUAD{0, 0, 0, 0};
                o[3 * x] = c.rgbRed, o[3 * x + 1] = c.rgbGreen, o[3 * x + 2] = c.rgbBlue;
            }
            continue;
        }
        // The last row may lack its padding.
        const size_t got = source->Read(row.data(), row.size());
        // A row must hold at least its pixels' bytes: 10 pixels at 4 bits need 5.
        if (got < (uint64_t(bi.width) * bi.bpp + 7) / 8)
        {
            GlobalFree(out);
            return FailBits(IS_ERR_FILEREAD);
        }
        const BYTE* in = row.data();
        if (bpp == 1)
            std::memcpy(o, in, size_t(outRow));
        else if (bpp == 8)
            for (uint32_t x = 0; x < bi.width; ++x)
                o[x] = IndexAt(in, x, bi.bpp);
        else if (bi.bpp <= 8)
            for (uint32_t x = 0; x < bi.width; ++x)
            {
                const BYTE i = IndexAt(in, x, bi.bpp);
                const RGBQUAD c = i < bi.colors ? bi.palette[i] : RGBQUAD{0, 0, 0, 0};
                o[3 * x] = c.rgbRed, o[3 * x + 1] = c.rgbGreen, o[3 * x + 2] = c.rgbBlue;
            }
        else if (bi.bpp == 24)
            for (uint32_t x = 0; x < bi.width; ++x)
                o[3 * x] = in[3 * x + 2], o[3 * x + 1] = in[3 * x + 1], o[3 * x + 2] = in[3 * x];
        else
            for (uint32_t x = 0; x < bi.width; ++x)
            {
                const uint32_t v = bi.bpp == 16 ? Le16(in + 2 * x) : Le32(in + 4 * x);
                o[3 * x] = Channel(v, bi.masks[0]);
                o[3 * x + 1] = Channel(v, bi.masks[1]);
                o[3 * x + 2] = Channel(v, bi.masks[2]);
            }
    }
    if (palette && bpp <= 8)
        std::copy(bi.palette, bi.palette + bi.colors, palette);
    *width = bi.width;
    *height = bi.height;
    _is5_SetLastError(IS_ERR_OK);
    return out;
}

// Writes an uncompressed file with a 40-byte info header and rows bottom-up, returning the bytes
// written since the call began or 0 when a write fails.
UINT32 _is5_WriteBMP(HISDEST dest, const BYTE* bits, UINT32 width, UINT32 height, UINT32 bpp, UINT32 rowBytes,
                     UINT32 colorCount, const RGBQUAD* palette, const ISRESOLUTION* res, UINT32)
{
    if (bpp != 1 && bpp != 8 && bpp != 24)
        return Fail(IS_ERR_NOTSUPPORTED);
    if (!WriterArgsOk(dest, bits, width, height, rowBytes, bpp) || (bpp <= 8 && !palette) ||
        width > 0x7fffffff || height > 0x7fffffff)
        return Fail(IS_ERR_BADPARAM);
    // A count of 0 means 256, clamped to what the depth holds: 1-bit with 0 gives 2.
    const uint32_t colors = bpp == 24 ? 0 : std::clamp<UINT32>(colorCount ? colorCount : 256, 1, 1u << bpp);
    const uint64_t stride = (uint64_t(width) * bpp + 31) / 32 * 4;
    // Example: 8 bits with 256 colors put the pixels at 14 + 40 + 1024 = 1078.
    const uint64_t offBits = 14 + 40 + 4ull * colors;
    const uint64_t fileSize = offBits + stride * height;
    if (fileSize > 0xFFFFFFFFull)
        return Fail(IS_ERR_BADPARAM);
    // Rounds to whole pixels per metre and caps at the largest signed 32-bit value; zero or
    // negative becomes 0.
    auto ppm = [](double v) { return uint32_t(v > 0 ? std::min(v + 0.5, 2147483647.0) : 0.0); };
    const uint64_t start = dest->Extent();
    ByteWriter h;
    h.U8('B');
    h.U8('M');
    h.Le32(uint32_t(fileSize));
    h.Le32(0);
    h.Le32(uint32_t(offBits));
    h.Le32(40);
    h.Le32(width);
    h.Le32(height);
    h.Le16(1);
    h.Le16(bpp);
    h.Le32(0);
    h.Le32(uint32_t(stride * height));
    h.Le32(res ? ppm(res->x) : 0);
    h.Le32(res ? ppm(res->y) : 0);
    h.Le32(colors);
    h.Le32(0);
    for (uint32_t i = 0; i < colors; ++i)
    {
        h.U8(palette[i].rgbBlue);
        h.U8(palette[i].rgbGreen);
        h.U8(palette[i].rgbRed);
        h.U8(0);
    }
    if (!Put(dest, h))
        return 0;
    // Zero-filled once, so each row's padding bytes stay zero.
    std::vector<BYTE> row(size_t(stride), 0);
    for (UINT32 fy = 0; fy < height; ++fy)
    {
        // The file's first row is the input's last.
        const BYTE* in = bits + size_t(rowBytes) * (height - 1 - fy);
        if (bpp == 24)
            for (UINT32 x = 0; x < width; ++x)
                row[3 * x] = in[3 * x + 2], row[3 * x + 1] = in[3 * x + 1], row[3 * x + 2] = in[3 * x];
        else
            std::memcpy(row.data(), in, size_t(RowBytesFor(width, bpp)));
        if (!Put(dest, row.data(), row.size()))
            return 0;
    }
    return WrittenSince(dest, start);
}
