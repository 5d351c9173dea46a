// Truevision TGA files: colour-mapped, true-colour and grey, raw or RLE.

#include "platform/imagelib/ImageLibIo.h"

#include <algorithm>
#include <memory>

using namespace gf::imagelib;

namespace
{
// An RLE packet of 1 + pixel bytes stands for at most 128 pixels.
constexpr uint64_t kTgaRleRatio = 128;
// Written with its terminating zero, since sizeof counts it, after two zero 32-bit offsets, as the
// last bytes of each file _is5_WriteTGA writes.
const char kFooter[] = "TRUEVISION-XFILE.";

// The 18-byte header widened to 32-bit fields, plus up to 256 decoded map entries. Rle, Mapped and
// Grey only hold for types ParseHeader has accepted (1, 2, 3, 9, 10, 11); for example, type 10 is
// RLE true colour.
struct TgaInfo
{
    uint32_t idLength = 0, mapType = 0, type = 0;
    uint32_t mapFirst = 0, mapLength = 0, mapEntryBits = 0;
    uint32_t width = 0, height = 0, depth = 0, descriptor = 0;
    uint32_t colors = 0;
    RGBQUAD palette[256] = {};
    bool Rle() const { return type >= 9; }
    bool Mapped() const { return type == 1 || type == 9; }
    bool Grey() const { return type == 3 || type == 11; }
};

// Each 5-bit field is scaled to 0..255, so a field of 16 gives 16*255/31 = 131. The top bit of
// 16-bit pixels is ignored. Wider pixels are stored B, G, R, and a fourth byte is not read.
void Decode(const BYTE* p, uint32_t bits, BYTE& r, BYTE& g, BYTE& b)
{
    if (bits == 15 || bits == 16)
    {
        const unsigned v = Le16(p);
        r = BYTE(((v >> 10) & 31) * 255 / 31);
        g = BYTE(((v >> 5) & 31) * 255 / 31);
        b = BYTE((v & 31) * 255 / 31);
    }
    else
        b = p[0], g = p[1], r = p[2];
}

// Leaves the source at the first pixel byte: the header, then the ID field skipped, then the
// colour map consumed. _is5_ReadTGA reads pixels straight after this, so the order matters.
// Returns false on a short read or an unsupported type and depth.
bool ParseHeader(IS5Source* src, TgaInfo& ti)
{
    BYTE h[18];
    if (!src->SeekTo(0) || !src->ReadExact(h, 18))
        return false;
    ti.idLength = h[0];
    ti.mapType = h[1];
    ti.type = h[2];
    ti.mapFirst = Le16(h + 3);
    ti.mapLength = Le16(h + 5);
    ti.mapEntryBits = h[7];
    ti.width = Le16(h + 12);
    ti.height = Le16(h + 14);
    ti.depth = h[16];
    ti.descriptor = h[17];
    if (ti.width == 0 || ti.height == 0 || ti.mapType > 1)
        return false;
    switch (ti.type)
    {
    case 1:
    case 9:
        if (ti.mapType != 1 || ti.depth != 8)
            return false;
        break;
    case 2:
    case 10:
        if (ti.depth != 15 && ti.depth != 16 && ti.depth != 24 && ti.depth != 32)
            return false;
        break;
    case 3:
    case 11:
        if (ti.depth != 8)
            return false;
        break;
    default:
        return false;
    }
    if (!src->Skip(ti.idLength))
        return false;
    // A map is also read when the type is true colour or grey, so its bytes are passed over. It is
    // decoded but is not reported, because colors is set only from Mapped or Grey.
    if (ti.mapType == 1)
    {
        const uint32_t eb = ti.mapEntryBits;
        if (eb != 15 && eb != 16 && eb != 24 && eb != 32)
            return false;
        const uint32_t bytes = (eb + 7) / 8;
        std::vector<BYTE> map(size_t(bytes) * ti.mapLength);
        if (!src->ReadExact(map.data(), map.size()))
            return false;
        for (uint32_t i = 0; i < ti.mapLength; ++i)
        {
            const uint32_t at = ti.mapFirst + i;
            // Entries past index 255 are read but dropped: mapFirst 200 with mapLength 100 fills
            // only 200..255.
            if (at >= 256)
                break;
            BYTE r, g, b;
            Decode(map.data() + bytes * i, eb, r, g, b);
            ti.palette[at] = RGBQUAD{b, g, r, 0};
        }
    }
    if (ti.Mapped())
        ti.colors = std::min<uint32_t>(256, ti.mapFirst + ti.mapLength);
    else if (ti.Grey())
    {
        ti.colors = 256;
        GreyRamp(ti.palette, 256);
    }
    return true;
}

// Encodes one row of width pixels, each px bytes wide. A run of 2..128 equal pixels becomes
// 0x80|(run-1) and one pixel. Other pixels go into literals of up to 128, which stop before an
// equal pair. For A A A B C C this writes 0x82 A, then 0x00 B, then 0x81 C.
void RleBytes(ByteWriter& w, const BYTE* row, uint32_t width, uint32_t px)
{
    uint32_t x = 0;
    while (x < width)
    {
        uint32_t run = 1;
        while (x + run < width && run < 128 && std::memcmp(row + px * (x + run), row + px * x, px) == 0)
            ++run;
        if (run > 1)
        {
            w.U8(0x80 | (run - 1));
            w.Raw(row + px * x, px);
            x += run;
            continue;
        }
        uint32_t lit = 1;
        while (x + lit < width && lit < 128 &&
               !(x + lit + 1 < width && std::memcmp(row + px * (x + lit), row + px * (x + lit + 1), px) == 0))
            ++lit;
        w.U8(lit - 1);
        w.Raw(row + px * x, size_t(px) * lit);
        x += lit;
    }
}
} // namespace

BOOL _is5_GetTGADims(HISSRC source, UINT32* width, UINT32* height, UINT32* bpp)
{
    if (!source)
        return Fail(IS_ERR_BADPARAM);
    auto ti = std::make_unique<TgaInfo>();
    if (!ParseHeader(source, *ti))
        return Fail(IS_ERR_BADFILE);
    return ReportDims(source, width, height, bpp, ti->width, ti->height, ti->depth);
}

BOOL _is5_GetTGAPalette(HISSRC source, UINT32* colorCount, RGBQUAD* palette, UINT32)
{
    if (!source)
        return Fail(IS_ERR_BADPARAM);
    auto ti = std::make_unique<TgaInfo>();
    if (!ParseHeader(source, *ti))
        return Fail(IS_ERR_BADFILE);
    // True-colour files have no palette to report.
    if (ti->colors == 0)
        return Fail(IS_ERR_NOTSUPPORTED);
    return ReportPalette(source, colorCount, palette, ti->palette, ti->colors);
}

BYTE* _is5_ReadTGA(HISSRC source, UINT32* width, UINT32* height, UINT32 bpp, RGBQUAD* palette, UINT32)
{
    if (!source || !width || !height)
        return FailBits(IS_ERR_BADPARAM);
    auto tip = std::make_unique<TgaInfo>();
    TgaInfo& ti = *tip;
    if (!ParseHeader(source, ti))
        return FailBits(IS_ERR_BADFILE);
    const bool indexed = ti.Mapped() || ti.Grey();
    // 8-bit output is only index values, so it needs a mapped or grey file; 24-bit works for every
    // type.
    if (bpp != 24 && !(bpp == 8 && indexed))
        return FailBits(IS_ERR_DEPTH);
    const uint32_t px = (ti.depth + 7) / 8;
    const uint64_t pixels = uint64_t(ti.width) * ti.height;
    // Rejects a picture that the remaining bytes could not produce, before raw is allocated.
    if (!DataCanHold(pixels * px, source->Remaining(), ti.Rle() ? kTgaRleRatio : 1))
        return FailBits(IS_ERR_FILEREAD);
    // All pixels in file order, then placed by the origin bits.
    std::vector<BYTE> raw;
    try
    {
        raw.resize(size_t(pixels * px));
    }
    catch (const std::bad_alloc&)
    {
        return FailBits(IS_ERR_MEM);
    }
    if (!ti.Rle())
    {
        if (!source->ReadExact(raw.data(), raw.size()))
            return FailBits(IS_ERR_FILEREAD);
    }
    else
    {
        uint64_t i = 0;
        BYTE pixel[4];
        while (i < pixels)
        {
            BYTE c;
            if (!source->ReadExact(&c, 1))
                return FailBits(IS_ERR_FILEREAD);
            // A packet that runs past the last pixel is cut short: with 10 pixels left, header
            // 0xFF still writes only 10. Packets may cross rows because raw is one array.
            const uint64_t n = std::min<uint64_t>((c & 0x7F) + 1u, pixels - i);
            if (c & 0x80)
            {
                // px is at most 4 because depth is at most 32, so pixel is big enough.
                if (!source->ReadExact(pixel, px))
                    return FailBits(IS_ERR_FILEREAD);
                for (uint64_t k = 0; k < n; ++k)
                    std::memcpy(raw.data() + (i + k) * px, pixel, px);
            }
            else if (!source->ReadExact(raw.data() + i * px, size_t(n * px)))
                return FailBits(IS_ERR_FILEREAD);
            i += n;
        }
    }
    const uint64_t outRow = RowBytesFor(ti.width, bpp);
    BYTE* out = AllocBlock(outRow, ti.height);
    if (!out)
        return nullptr;
    // With neither bit set the file is bottom-up and left-to-right: file row 0 lands in output row
    // height-1.
    const bool topDown = (ti.descriptor & 0x20) != 0, rightToLeft = (ti.descriptor & 0x10) != 0;
    for (uint32_t fy = 0; fy < ti.height; ++fy)
    {
        const uint32_t y = topDown ? fy : ti.height - 1 - fy;
        BYTE* o = out + outRow * y;
        const BYTE* in = raw.data() + uint64_t(fy) * ti.width * px;
        for (uint32_t fx = 0; fx < ti.width; ++fx)
        {
            const uint32_t x = rightToLeft ? ti.width - 1 - fx : fx;
            const BYTE* p = in + uint64_t(fx) * px;
            // Indexed 24-bit output looks each index up in the palette, which for grey is the
            // ramp. True-colour output is written R, G, B through Decode.
            if (bpp == 8)
                o[x] = p[0];
            else if (indexed)
            {
                const RGBQUAD c = ti.palette[p[0]];
                o[3 * x] = c.rgbRed, o[3 * x + 1] = c.rgbGreen, o[3 * x + 2] = c.rgbBlue;
            }
            else
                Decode(p, ti.depth, o[3 * x], o[3 * x + 1], o[3 * x + 2]);
        }
    }
    // All 256 entries are copied, including the zero entries past colors.
    if (palette && bpp == 8)
        std::copy(ti.palette, ti.palette + 256, palette);
    *width = ti.width;
    *height = ti.height;
    _is5_SetLastError(IS_ERR_OK);
    return out;
}

// Writes 8-bit output as type 1 with a 256-entry, 24-bit map, or 24-bit output as type 2, adding 8
// for RLE. The 16-bit header fields limit each side to 65535.
UINT32 _is5_WriteTGA(HISDEST dest, const BYTE* bits, UINT32 width, UINT32 height, UINT32 bpp, UINT32 rowBytes,
                     const RGBQUAD* palette, const ISRESOLUTION*, UINT32 flags)
{
    if (bpp != 8 && bpp != 24)
        return Fail(IS_ERR_NOTSUPPORTED);
    if (!WriterArgsOk(dest, bits, width, height, rowBytes, bpp) || (bpp == 8 && !palette) || width > 65535 ||
        height > 65535)
        return Fail(IS_ERR_BADPARAM);
    const bool rle = (flags & 1) != 0;
    // The extent before writing, so that the result counts only this file's bytes.
    const uint64_t start = dest->Extent();
    ByteWriter h;
    h.U8(0);
    h.U8(bpp == 8 ? 1 : 0);
    h.U8((bpp == 8 ? 1 : 2) + (rle ? 8 : 0));
    h.Le16(0);
    h.Le16(bpp == 8 ? 256 : 0);
    h.U8(bpp == 8 ? 24 : 0);
    h.Le16(0);
    h.Le16(0);
    h.Le16(width);
    h.Le16(height);
    h.U8(bpp);
    h.U8(0x20); // rows top-down
    if (bpp == 8)
        for (int i = 0; i < 256; ++i)
        {
            h.U8(palette[i].rgbBlue);
            h.U8(palette[i].rgbGreen);
            h.U8(palette[i].rgbRed);
        }
    if (!Put(dest, h))
        return 0;
    const uint32_t px = bpp / 8;
    std::vector<BYTE> row(size_t(width) * px);
    ByteWriter enc;
    for (UINT32 y = 0; y < height; ++y)
    {
        const BYTE* in = bits + size_t(rowBytes) * y;
        if (bpp == 8)
            std::memcpy(row.data(), in, width);
        else
            for (UINT32 x = 0; x < width; ++x)
                row[3 * x] = in[3 * x + 2], row[3 * x + 1] = in[3 * x + 1], row[3 * x + 2] = in[3 * x];
        if (rle)
        {
            // Cleared for each row, so each packet covers pixels of one row only.
            enc.bytes.clear();
            RleBytes(enc, row.data(), width, px);
            if (!Put(dest, enc))
                return 0;
        }
        else if (!Put(dest, row.data(), row.size()))
            return 0;
    }
    // The version 2 footer lets readers recognise the file by its content.
    ByteWriter f;
    f.Le32(0);
    f.Le32(0);
    f.Raw(kFooter, sizeof kFooter);
    if (!Put(dest, f))
        return 0;
    // The number of bytes this call added to dest.
    return WrittenSince(dest, start);
}
