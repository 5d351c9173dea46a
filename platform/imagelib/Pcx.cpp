// PCX files: 1 to 8 bits in 1 to 4 planes, RLE coded; 256-colour palette at the end.

#include "platform/imagelib/ImageLibIo.h"

#include <algorithm>
#include <memory>

using namespace gf::imagelib;

namespace
{
// A run of at most 63 bytes costs 2 bytes.
constexpr uint64_t kRleRatio = 32;

// Header facts that ParseHeader fills for the dims, palette and read calls. colors stays 0 for 8
// bits in 3 or 4 planes, which have no palette. Palette entries are stored blue, green, red, the
// order RGBQUAD uses.
struct PcxInfo
{
    uint32_t width = 0, height = 0;
    uint32_t bits = 0, planes = 0, bytesPerLine = 0;
    uint32_t hdpi = 0, vdpi = 0;
    uint32_t colors = 0;
    RGBQUAD palette[256] = {};
};

// Checks the 128-byte header at offset 0 (first byte 0x0A, version at most 5, encoding 1) and
// fills pi. The source is left wherever the last read stopped, so a reader must seek to byte 128
// itself. The window bounds are inclusive: xmin 0 and xmax 639 give a width of 640.
bool ParseHeader(IS5Source* src, PcxInfo& pi)
{
    BYTE h[128];
    if (!src->SeekTo(0) || !src->ReadExact(h, 128) || h[0] != 0x0A || h[1] > 5 || h[2] != 1)
        return false;
    pi.bits = h[3];
    const int xmin = Le16(h + 4), ymin = Le16(h + 6), xmax = Le16(h + 8), ymax = Le16(h + 10);
    if (xmax < xmin || ymax < ymin)
        return false;
    pi.width = uint32_t(xmax - xmin + 1);
    pi.height = uint32_t(ymax - ymin + 1);
    pi.hdpi = Le16(h + 12);
    pi.vdpi = Le16(h + 14);
    pi.planes = h[65];
    pi.bytesPerLine = Le16(h + 66);
    const bool ok = (pi.bits == 8 && (pi.planes == 1 || pi.planes == 3 || pi.planes == 4)) ||
                    (pi.bits == 1 && pi.planes >= 1 && pi.planes <= 4) ||
                    ((pi.bits == 2 || pi.bits == 4) && pi.planes == 1);
    // A line must hold every pixel's bits: 640 pixels at 1 bit need a bytesPerLine of at least 80.
    if (!ok || uint64_t(pi.bytesPerLine) * 8 < uint64_t(pi.width) * pi.bits)
        return false;
    const uint32_t total = pi.bits * pi.planes;
    // Only 8 bits in 1 plane totals 8. Totals 2 to 4 take the 16-entry header palette below.
    // Totals 24 and 32 keep colors at 0.
    if (total == 8)
    {
        // The 256-colour palette: 0x0C and 768 bytes at the very end of the file.
        pi.colors = 256;
        BYTE tail[769];
        // The size test keeps the 769-byte tail clear of the header. Without the 0x0C marker
        // there, the picture is taken as greyscale.
        if (src->Size() >= 128 + 769 && src->SeekTo(src->Size() - 769) && src->ReadExact(tail, 769) &&
            tail[0] == 0x0C)
        {
            for (int i = 0; i < 256; ++i)
                pi.palette[i] = RGBQUAD{tail[1 + 3 * i + 2], tail[1 + 3 * i + 1], tail[1 + 3 * i], 0};
        }
        else
            GreyRamp(pi.palette, 256);
    }
    else if (total == 1)
    {
        pi.colors = 2;
        pi.palette[0] = RGBQUAD{0, 0, 0, 0};
        pi.palette[1] = RGBQUAD{255, 255, 255, 0};
    }
    else if (total < 8)
    {
        // The header's 16 R, G, B triplets start at byte 16. A total of 3 bits reads the first 8
        // of them; 4 bits reads all 16.
        pi.colors = 1u << total;
        for (uint32_t i = 0; i < pi.colors; ++i)
            pi.palette[i] = RGBQUAD{h[16 + 3 * i + 2], h[16 + 3 * i + 1], h[16 + 3 * i], 0};
    }
    return true;
}

// Decodes the RLE stream line by line into `line` (planes x bytesPerLine bytes).
struct RleReader
{
    IS5Source* src;
    // Data is read 16 KiB at a time, which makes the reader large.
    BYTE buf[1 << 14];
    size_t pos = 0, len = 0;
    // Returns the next byte, refilling the buffer when it is used up. It returns false once Read
    // yields nothing.
    bool Byte(BYTE& b)
    {
        if (pos == len)
        {
            len = src->Read(buf, sizeof buf);
            pos = 0;
            if (len == 0)
                return false;
        }
        b = buf[pos++];
        return true;
    }
    // pending and value carry a run that outlasts one line into the next Line call, so a run may
    // cross a line boundary.
    uint32_t pending = 0;
    BYTE value = 0;
    // A code byte with its top two bits set holds a count in its low six bits and is followed by
    // the byte to repeat: 0xC5 0x20 yields five 0x20 bytes, and 0xC0 yields none. Any other byte
    // is a literal. Returns false if the data ends before n bytes are filled.
    bool Line(BYTE* out, size_t n)
    {
        size_t i = 0;
        while (i < n)
        {
            if (pending)
            {
                const size_t k = std::min<size_t>(pending, n - i);
                std::memset(out + i, value, k);
                i += k;
                pending -= uint32_t(k);
                continue;
            }
            BYTE c;
            if (!Byte(c))
                return false;
            if ((c & 0xC0) == 0xC0)
            {
                pending = c & 0x3F;
                if (!Byte(value))
                    return false;
            }
            else
                out[i++] = c;
        }
        return true;
    }
};

// Codes n bytes as runs of up to 63 equal bytes. A lone byte whose top two bits are set is still
// coded as a run of one (0xC7 becomes 0xC1 0xC7), or a reader would take it for a count. A lone
// 0x41 stays one byte.
void RleWrite(ByteWriter& w, const BYTE* p, size_t n)
{
    size_t i = 0;
    while (i < n)
    {
        size_t run = 1;
        while (i + run < n && run < 63 && p[i + run] == p[i])
            ++run;
        if (run > 1 || (p[i] & 0xC0) == 0xC0)
            w.U8(0xC0 | uint32_t(run)), w.U8(p[i]);
        else
            w.U8(p[i]);
        i += run;
    }
}
} // namespace

BOOL _is5_GetPCXDims(HISSRC source, UINT32* width, UINT32* height, UINT32* bpp)
{
    if (!source)
        return Fail(IS_ERR_BADPARAM);
    auto pi = std::make_unique<PcxInfo>();
    if (!ParseHeader(source, *pi))
        return Fail(IS_ERR_BADFILE);
    // The depth reported is bits times planes, so 1 bit in 4 planes counts as 4.
    return ReportDims(source, width, height, bpp, pi->width, pi->height, pi->bits * pi->planes);
}

BOOL _is5_GetPCXPalette(HISSRC source, UINT32* colorCount, RGBQUAD* palette, UINT32)
{
    if (!source)
        return Fail(IS_ERR_BADPARAM);
    auto pi = std::make_unique<PcxInfo>();
    if (!ParseHeader(source, *pi))
        return Fail(IS_ERR_BADFILE);
    // The 24- and 32-bit layouts have no palette to report.
    if (pi->colors == 0)
        return Fail(IS_ERR_NOTSUPPORTED);
    return ReportPalette(source, colorCount, palette, pi->palette, pi->colors);
}

BYTE* _is5_ReadPCX(HISSRC source, UINT32* width, UINT32* height, UINT32 bpp, RGBQUAD* palette, UINT32)
{
    if (!source || !width || !height)
        return FailBits(IS_ERR_BADPARAM);
    auto pip = std::make_unique<PcxInfo>();
    PcxInfo& pi = *pip;
    if (!ParseHeader(source, pi))
        return FailBits(IS_ERR_BADFILE);
    const bool indexed = pi.colors > 0;
    // 24 bpp is always offered. 8 bpp is offered only for indexed files, whose indexes are copied
    // unchanged.
    if (bpp != 24 && !(bpp == 8 && indexed))
        return FailBits(IS_ERR_DEPTH);
    const uint64_t lineBytes = uint64_t(pi.planes) * pi.bytesPerLine;
    // The decoded size, all planes of all lines, goes to DataCanHold with the source size and
    // kRleRatio. A false answer rejects the file before anything is allocated.
    if (!DataCanHold(lineBytes * pi.height, source->Size(), kRleRatio))
        return FailBits(IS_ERR_BADFILE);
    const uint64_t outRow = RowBytesFor(pi.width, bpp);
    BYTE* out = AllocBlock(outRow, pi.height);
    if (!out)
        return nullptr;
    // The palette read may have left the position at the file's end, so the pixel data is sought
    // again at byte 128.
    source->SeekTo(128);
    auto rle = std::make_unique<RleReader>();
    rle->src = source;
    std::vector<BYTE> line(static_cast<size_t>(lineBytes));
    for (uint32_t y = 0; y < pi.height; ++y)
    {
        // A failed line frees the block already allocated and reports a read error.
        if (!rle->Line(line.data(), line.size()))
        {
            GlobalFree(out);
            return FailBits(IS_ERR_FILEREAD);
        }
        BYTE* o = out + outRow * y;
        const BYTE* l = line.data();
        for (uint32_t x = 0; x < pi.width; ++x)
        {
            // Non-indexed files keep red, green and blue in planes 0, 1 and 2, each bytesPerLine
            // long. A fourth plane is not read. Output pixels are R, G, B.
            if (!indexed)
            {
                o[3 * x] = l[x];
                o[3 * x + 1] = l[pi.bytesPerLine + x];
                o[3 * x + 2] = l[2 * pi.bytesPerLine + x];
                continue;
            }
            // Planar 1-bit files build the index from one bit per plane, with plane p giving bit
            // p. For x = 10, bit 5 of byte 1 is read in each plane.
            unsigned idx = 0;
            if (pi.planes == 1)
            {
                // Packed pixels are taken high bits first. With 2 bits, x = 5 starts at bit 10, so
                // byte 1 is shifted right by 8 - 2 - 2 = 4 and masked with 3.
                const uint64_t bit = uint64_t(x) * pi.bits;
                idx = (l[bit / 8] >> (8 - pi.bits - bit % 8)) & ((1u << pi.bits) - 1);
            }
            else
                for (uint32_t p = 0; p < pi.planes; ++p)
                    idx |= ((l[p * pi.bytesPerLine + x / 8] >> (7 - x % 8)) & 1u) << p;
            if (bpp == 8)
                o[x] = BYTE(idx);
            else
            {
                const RGBQUAD c = pi.palette[idx];
                o[3 * x] = c.rgbRed, o[3 * x + 1] = c.rgbGreen, o[3 * x + 2] = c.rgbBlue;
            }
        }
    }
    // Only an 8 bpp result has a palette to return; colors entries are copied.
    if (palette && bpp == 8)
        std::copy(pi.palette, pi.palette + pi.colors, palette);
    *width = pi.width;
    *height = pi.height;
    _is5_SetLastError(IS_ERR_OK);
    return out;
}

// Writes 8-bit indexes as one plane, or 24-bit R, G, B rows as three planes, each line RLE coded.
// For 8 bits it then writes the 256-entry palette trailer. It returns the bytes written since
// start, or 0 after a failed Put. The 65535 limits match the 16-bit window fields.
UINT32 _is5_WritePCX(HISDEST dest, const BYTE* bits, UINT32 width, UINT32 height, UINT32 bpp, UINT32 rowBytes,
                     const RGBQUAD* palette, const ISRESOLUTION* res, UINT32)
{
    if (bpp != 8 && bpp != 24)
        return Fail(IS_ERR_NOTSUPPORTED);
    if (!WriterArgsOk(dest, bits, width, height, rowBytes, bpp) || (bpp == 8 && !palette) || width > 65535 ||
        height > 65535)
        return Fail(IS_ERR_BADPARAM);
    const uint64_t start = dest->Extent();
    const uint32_t planes = bpp == 24 ? 3 : 1;
    // Lines are padded to an even byte count: width 5 gives 6.
    const uint32_t bpl = (width + 1) & ~1u;
    // Resolution is rounded and clamped into 16 bits: 299.6 gives 300.
    auto dpi = [](double v) { return uint32_t(std::clamp(v + 0.5, 0.0, 65535.0)); };
    ByteWriter h;
    // Header: manufacturer 0x0A, version 5, RLE, 8 bits per plane, and a window from 0,0 to
    // width-1,height-1. Then come the resolution, a zeroed 48-byte header palette and a reserved
    // byte. Planes and bytes per line land at offsets 65 and 66, where ParseHeader reads them.
    h.U8(0x0A);
    h.U8(5);
    h.U8(1);
    h.U8(8);
    h.Le16(0);
    h.Le16(0);
    h.Le16(width - 1);
    h.Le16(height - 1);
    h.Le16(res ? dpi(res->x) : 0);
    h.Le16(res ? dpi(res->y) : 0);
    h.Zeros(48);
    h.U8(0);
    h.U8(planes);
    h.Le16(bpl);
    h.Le16(1); // palette info: colour
    // Zero fill up to byte 128, where the RLE data begins.
    h.Zeros(128 - h.bytes.size());
    if (!Put(dest, h))
        return 0;
    // The padding byte of an odd width is never written and stays 0.
    std::vector<BYTE> line(size_t(planes) * bpl, 0);
    ByteWriter enc;
    for (UINT32 y = 0; y < height; ++y)
    {
        const BYTE* in = bits + size_t(rowBytes) * y;
        if (bpp == 8)
            std::memcpy(line.data(), in, width);
        else
            for (UINT32 x = 0; x < width; ++x)
            {
                // Input is R, G, B per pixel; each channel goes to its own plane.
                line[x] = in[3 * x];
                line[bpl + x] = in[3 * x + 1];
                line[2 * bpl + x] = in[3 * x + 2];
            }
        enc.bytes.clear();
        // Runs do not cross planes, as most readers expect.
        for (uint32_t p = 0; p < planes; ++p)
            RleWrite(enc, line.data() + size_t(p) * bpl, bpl);
        if (!Put(dest, enc))
            return 0;
    }
    // Reads 256 entries from the caller's palette and writes them R, G, B after the 0x0C marker.
    // This is the tail ParseHeader looks for at the file's end.
    if (bpp == 8)
    {
        ByteWriter t;
        t.U8(0x0C);
        for (int i = 0; i < 256; ++i)
        {
            t.U8(palette[i].rgbRed);
            t.U8(palette[i].rgbGreen);
            t.U8(palette[i].rgbBlue);
        }
        if (!Put(dest, t))
            return 0;
    }
    return WrittenSince(dest, start);
}
