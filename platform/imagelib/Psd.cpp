// The flattened composite image of Photoshop files (version 1), read and written.
// Layers are the PSD reader's business elsewhere; this reads only the merged image data
// at the end of the file.

#include "platform/imagelib/ImageLibIo.h"

#include <algorithm>
#include <memory>

using namespace gf::imagelib;

namespace
{
// PackBits: at most 128 bytes from 2.
constexpr uint64_t kPackBitsRatio = 64;

// Colour mode codes as stored in the header's mode field. ParseHeader requires depth 1 exactly
// when the mode is kBitmap, _is5_ReadPSD rejects kLab and kMultichannel, and _is5_WritePSD only
// ever writes kModeRgb or kIndexed.
enum : uint32_t
{
    kBitmap = 0,
    kGrey = 1,
    kIndexed = 2,
    kModeRgb = 3,
    kCmyk = 4,
    kMultichannel = 7,
    kDuotone = 8,
    kLab = 9
};

// Filled by ParseHeader; palette holds either the file's colour table (indexed mode) or the
// GreyRamp entries, and dataOffset lets ReadPlanes seek straight back to the compression field
// after other reads.
struct PsdInfo
{
    uint32_t channels = 0, width = 0, height = 0, depth = 0, mode = 0;
    RGBQUAD palette[256] = {};
    uint64_t dataOffset = 0; // start of the image data section
};

bool ParseHeader(IS5Source* src, PsdInfo& pi)
{
    BYTE h[26];
    if (!src->SeekTo(0) || !src->ReadExact(h, 26) || std::memcmp(h, "8BPS", 4) != 0 || Be16(h + 4) != 1)
        return false;
    pi.channels = Be16(h + 12);
    pi.height = Be32(h + 14);
    pi.width = Be32(h + 18);
    pi.depth = Be16(h + 22);
    pi.mode = Be16(h + 24);
    // Accepts 1 to 56 channels and 1 to 300000 pixels on each side.
    if (pi.channels < 1 || pi.channels > 56 || pi.width == 0 || pi.height == 0 || pi.width > 300000 ||
        pi.height > 300000)
        return false;
    if (pi.depth != 1 && pi.depth != 8 && pi.depth != 16)
        return false;
    // Depth 1 and bitmap mode must come together: depth 1 in grey mode fails, and so does bitmap
    // mode at depth 8.
    if ((pi.depth == 1) != (pi.mode == kBitmap))
        return false;
    BYTE len[4];
    if (!src->ReadExact(len, 4))
        return false;
    const uint32_t colourData = Be32(len);
    // The indexed colour table is planar: 256 reds, then 256 greens, then 256 blues. RGBQUAD takes
    // blue first, so map[512 + i] leads.
    if (pi.mode == kIndexed)
    {
        if (colourData != 768)
            return false;
        BYTE map[768];
        if (!src->ReadExact(map, 768))
            return false;
        for (int i = 0; i < 256; ++i)
            pi.palette[i] = RGBQUAD{map[512 + i], map[256 + i], map[i], 0};
    }
    else
    {
        if (!src->Skip(colourData))
            return false;
        // Non-indexed modes get the GreyRamp palette, which _is5_GetPSDPalette reports and
        // _is5_ReadPSD uses to expand single-channel samples to 24 bits.
        GreyRamp(pi.palette, 256);
    }
    // Image resources, then layer and mask information: skipped by their lengths.
    for (int section = 0; section < 2; ++section)
        if (!src->ReadExact(len, 4) || !src->Skip(Be32(len)))
            return false;
    // The stream now sits on the two-byte compression field of the merged image.
    pi.dataOffset = src->Tell();
    return true;
}

// PackBits decoding: a header byte read as signed n in 0..127 copies the next n + 1 bytes, n in
// -127..-1 repeats the next byte 1 - n times, and -128 is skipped. For example FD 41 gives n = -3
// and four 0x41 bytes. Running out of input before outLen bytes are produced, or a run past
// outLen, returns false; input left over once the output is full is ignored.
bool Unpack(const BYTE* in, size_t inLen, BYTE* out, size_t outLen)
{
    size_t i = 0, o = 0;
    while (o < outLen)
    {
        if (i >= inLen)
            return false;
        const int n = int8_t(in[i++]);
        if (n >= 0)
        {
            const size_t k = size_t(n) + 1;
            if (i + k > inLen || o + k > outLen)
                return false;
            std::memcpy(out + o, in + i, k);
            i += k, o += k;
        }
        else if (n != -128)
        {
            const size_t k = size_t(1 - n);
            if (i >= inLen || o + k > outLen)
                return false;
            std::memset(out + o, in[i++], k);
            o += k;
        }
    }
    return true;
}

// PackBits encoding that Unpack reverses: runs of 3 to 128 equal bytes become the header (257 -
// run) & 0xFF plus the byte, so a run of 5 writes 0xFC, which Unpack reads as -4 and expands to 5
// bytes. Anything else goes out as literal blocks of up to 128 bytes; pairs stay literal. n == 0
// writes nothing.
void Pack(ByteWriter& w, const BYTE* p, size_t n)
{
    size_t i = 0;
    while (i < n)
    {
        size_t run = 1;
        while (i + run < n && run < 128 && p[i + run] == p[i])
            ++run;
        if (run >= 3)
        {
            w.U8(uint32_t(257 - run) & 0xFF);
            w.U8(p[i]);
            i += run;
            continue;
        }
        size_t lit = 0;
        // A literal block stops where three equal bytes begin, so the next pass codes them as a
        // run; it always holds at least one byte, because the run test above has just found no
        // triple at i.
        while (i + lit < n && lit < 128 &&
               !(i + lit + 2 < n && p[i + lit] == p[i + lit + 1] && p[i + lit] == p[i + lit + 2]))
            ++lit;
        w.U8(uint32_t(lit - 1));
        w.Raw(p + i, lit);
        i += lit;
    }
}

// Reads the first `want` channels as 8-bit planes (16-bit samples keep their high byte,
// 1-bit samples become 0 for black and 255 for white).
bool ReadPlanes(IS5Source* src, const PsdInfo& pi, uint32_t want, std::vector<BYTE>& planes, UINT32& code)
{
    // The default error for the plain read failures below; the checks that know better replace it.
    code = IS_ERR_FILEREAD;
    BYTE c[2];
    if (!src->SeekTo(pi.dataOffset) || !src->ReadExact(c, 2))
        return false;
    const uint32_t compression = Be16(c);
    if (compression > 1)
    {
        code = IS_ERR_NOTSUPPORTED;
        return false;
    }
    // Packed bytes per row, rounded up: width 10 at depth 1 gives 2, at depth 16 gives 20.
    const uint64_t rowBytes = (uint64_t(pi.width) * pi.depth + 7) / 8;
    const uint64_t rows = uint64_t(pi.channels) * pi.height;
    const uint64_t remaining = src->Remaining();
    // Before anything is allocated, the file must be able to supply the wanted planes: raw data at
    // ratio 1, or PackBits at kPackBitsRatio, with a two-byte count for every row of every channel
    // also fitting in what remains.
    if (compression == 0
            ? !DataCanHold(rowBytes * pi.height * want, remaining, 1)
            : (rows * 2 > remaining || !DataCanHold(rowBytes * pi.height * want, remaining, kPackBitsRatio)))
    {
        code = IS_ERR_BADFILE;
        return false;
    }
    const uint64_t plane = uint64_t(pi.width) * pi.height;
    try
    {
        // The wanted planes lie one after another, width * height bytes each; an allocation
        // failure becomes IS_ERR_MEM instead of escaping.
        planes.assign(size_t(plane * want), 0);
    }
    catch (const std::bad_alloc&)
    {
        code = IS_ERR_MEM;
        return false;
    }
    std::vector<uint32_t> counts;
    // The count table lists every row of every channel, channel after channel, even the channels
    // not read, so it is read whole and indexed ch * height + y.
    if (compression == 1)
    {
        std::vector<BYTE> table(size_t(rows * 2));
        if (!src->ReadExact(table.data(), table.size()))
            return false;
        counts.resize(size_t(rows));
        for (uint64_t i = 0; i < rows; ++i)
            counts[size_t(i)] = Be16(table.data() + 2 * i);
    }
    std::vector<BYTE> packed, row(static_cast<size_t>(rowBytes));
    for (uint32_t ch = 0; ch < want; ++ch)
        for (uint32_t y = 0; y < pi.height; ++y)
        {
            if (compression == 0)
            {
                if (!src->ReadExact(row.data(), row.size()))
                    return false;
            }
            else
            {
                // Each row is unpacked on its own; a row that does not fill exactly rowBytes bytes
                // is a bad file.
                packed.resize(counts[size_t(uint64_t(ch) * pi.height + y)]);
                if (!src->ReadExact(packed.data(), packed.size()) ||
                    !Unpack(packed.data(), packed.size(), row.data(), row.size()))
                {
                    code = IS_ERR_BADFILE;
                    return false;
                }
            }
            // 16-bit samples are big-endian, so row[2 * x] is the high byte. In 1-bit rows a set
            // bit is black: row[0] = 0x80 gives 0 at x = 0 and 255 at x = 1.
            BYTE* o = planes.data() + plane * ch + uint64_t(pi.width) * y;
            for (uint32_t x = 0; x < pi.width; ++x)
                o[x] = pi.depth == 8    ? row[x]
                       : pi.depth == 16 ? row[2 * x]
                                        : BYTE(((row[x / 8] >> (7 - x % 8)) & 1) ? 0 : 255);
        }
    return true;
}
} // namespace

// The reported bits per pixel are channels * depth, so a three-channel 8-bit RGB file reports 24.
BOOL _is5_GetPSDDims(HISSRC source, UINT32* width, UINT32* height, UINT32* bpp, UINT32* colorMode)
{
    if (!source)
        return Fail(IS_ERR_BADPARAM);
    auto pi = std::make_unique<PsdInfo>();
    if (!ParseHeader(source, *pi))
        return Fail(IS_ERR_BADFILE);
    if (colorMode)
        *colorMode = pi->mode;
    return ReportDims(source, width, height, bpp, pi->width, pi->height, pi->channels * pi->depth);
}

BOOL _is5_GetPSDPalette(HISSRC source, UINT32* colorCount, RGBQUAD* palette, UINT32)
{
    if (!source)
        return Fail(IS_ERR_BADPARAM);
    auto pi = std::make_unique<PsdInfo>();
    if (!ParseHeader(source, *pi))
        return Fail(IS_ERR_BADFILE);
    // Only the single-channel modes have a palette to report.
    if (pi->mode != kBitmap && pi->mode != kGrey && pi->mode != kIndexed && pi->mode != kDuotone)
        return Fail(IS_ERR_NOTSUPPORTED);
    return ReportPalette(source, colorCount, palette, pi->palette, 256);
}

BYTE* _is5_ReadPSD(HISSRC source, UINT32* width, UINT32* height, UINT32 bpp, RGBQUAD* palette, UINT32)
{
    if (!source || !width || !height)
        return FailBits(IS_ERR_BADPARAM);
    auto pip = std::make_unique<PsdInfo>();
    PsdInfo& pi = *pip;
    if (!ParseHeader(source, pi))
        return FailBits(IS_ERR_BADFILE);
    // Modes whose first channel is read as one byte per pixel and can be returned as 8-bit data
    // with pi.palette.
    const bool single = pi.mode == kBitmap || pi.mode == kGrey || pi.mode == kIndexed || pi.mode == kDuotone;
    if (pi.mode == kLab || pi.mode == kMultichannel)
        return FailBits(IS_ERR_NOTSUPPORTED);
    // 24 bits works for every mode that gets this far; 8 bits only for the single-channel modes.
    if (bpp != 24 && !(bpp == 8 && single))
        return FailBits(IS_ERR_DEPTH);
    // RGB reads three channels, CMYK four, the others one; further channels in the file are not
    // read.
    const uint32_t want = pi.mode == kModeRgb ? 3 : pi.mode == kCmyk ? 4 : 1;
    if (pi.channels < want)
        return FailBits(IS_ERR_BADFILE);
    std::vector<BYTE> planes;
    UINT32 code = IS_ERR_OK;
    if (!ReadPlanes(source, pi, want, planes, code))
        return FailBits(code);
    const uint64_t n = uint64_t(pi.width) * pi.height;
    BYTE* out = AllocBlock(RowBytesFor(pi.width, bpp), pi.height);
    if (!out)
        return nullptr;
    const BYTE* p0 = planes.data();
    // At 8 bits the single plane is copied as is; at 24 bits each pixel is built from the planes.
    if (bpp == 8)
        std::memcpy(out, p0, size_t(n));
    else
        for (uint64_t i = 0; i < n; ++i)
        {
            BYTE* o = out + 3 * i;
            if (pi.mode == kModeRgb)
                o[0] = p0[i], o[1] = p0[n + i], o[2] = p0[2 * n + i];
            else if (pi.mode == kCmyk)
            {
                // Photoshop stores CMYK inverted: 255 is no ink.
                const unsigned k = p0[3 * n + i];
                o[0] = BYTE(p0[i] * k / 255);
                o[1] = BYTE(p0[n + i] * k / 255);
                o[2] = BYTE(p0[2 * n + i] * k / 255);
            }
            else
            {
                // Bitmap, grey, indexed and duotone samples are looked up in pi.palette.
                const RGBQUAD c = pi.palette[p0[i]];
                o[0] = c.rgbRed, o[1] = c.rgbGreen, o[2] = c.rgbBlue;
            }
        }
    // A palette is handed back only for 8-bit output.
    if (palette && bpp == 8)
        std::copy(pi.palette, pi.palette + 256, palette);
    *width = pi.width;
    *height = pi.height;
    _is5_SetLastError(IS_ERR_OK);
    return out;
}

// Writes 24-bit data as three-channel RGB and 8-bit data as indexed with the given 256-entry
// palette, always at depth 8 with PackBits rows. Returns the bytes written, or 0 on failure.
UINT32 _is5_WritePSD(HISDEST dest, const BYTE* bits, UINT32 width, UINT32 height, UINT32 bpp, UINT32 rowBytes,
                     const RGBQUAD* palette, UINT32)
{
    if (bpp != 8 && bpp != 24)
        return Fail(IS_ERR_NOTSUPPORTED);
    if (!WriterArgsOk(dest, bits, width, height, rowBytes, bpp) || (bpp == 8 && !palette) || width > 30000 ||
        height > 30000)
        return Fail(IS_ERR_BADPARAM);
    // The size before writing, so WrittenSince can return just the bytes this call added.
    const uint64_t start = dest->Extent();
    const uint32_t channels = bpp == 24 ? 3 : 1;
    ByteWriter h;
    h.Raw("8BPS", 4);
    h.Be16(1);
    // Six reserved bytes, which ParseHeader skips.
    h.Zeros(6);
    h.Be16(channels);
    h.Be32(height);
    h.Be32(width);
    h.Be16(8);
    h.Be16(bpp == 24 ? kModeRgb : kIndexed);
    // The palette goes out planar, all reds, then greens, then blues, matching what ParseHeader
    // reads.
    if (bpp == 8)
    {
        h.Be32(768);
        for (int i = 0; i < 256; ++i)
            h.U8(palette[i].rgbRed);
        for (int i = 0; i < 256; ++i)
            h.U8(palette[i].rgbGreen);
        for (int i = 0; i < 256; ++i)
            h.U8(palette[i].rgbBlue);
    }
    else
        h.Be32(0);
    h.Be32(0); // image resources
    h.Be32(0); // layer and mask information
    h.Be16(1); // PackBits
    // Every row of every channel is packed first so that the count table can lead.
    std::vector<ByteWriter> rows(size_t(channels) * height);
    std::vector<BYTE> line(width);
    for (uint32_t ch = 0; ch < channels; ++ch)
        for (UINT32 y = 0; y < height; ++y)
        {
            const BYTE* in = bits + size_t(rowBytes) * y;
            // Splits interleaved pixels into one plane per channel: byte ch of each pixel goes to
            // channel ch.
            for (UINT32 x = 0; x < width; ++x)
                line[x] = in[size_t(x) * channels + ch];
            ByteWriter& r = rows[size_t(ch) * height + y];
            Pack(r, line.data(), width);
            // Each count is 16 bits. At the 30000-pixel limit, literal blocks of 128 add one
            // header byte per block, so a row packs to at most 30000 + 235 = 30235 bytes.
            h.Be16(uint32_t(r.bytes.size()));
        }
    // The header with its count table goes first, then the packed rows in the same channel-major
    // order.
    if (!Put(dest, h))
        return 0;
    for (const ByteWriter& r : rows)
        if (!Put(dest, r))
            return 0;
    return WrittenSince(dest, start);
}
