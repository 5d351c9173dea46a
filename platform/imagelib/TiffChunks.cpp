// What a TIFF directory's strips and tiles may cost: the checks the reader makes on every
// strip or tile before the first one is decoded, so that a header which declares more
// than its data can give is refused as damaged at once, and no codec library is handed a
// size it would end the process on.

#include "platform/imagelib/TiffChunks.h"

#include "platform/imagelib/ImageLibIo.h"

#include <algorithm>
#include <cstring>

namespace gf::imagelib::tiffread
{
namespace
{
// A strip or a tile as libtiff decodes it: its width and rows, and the bytes of samples
// its buffer holds.
struct Chunk
{
    uint32_t width = 0;
    uint32_t rows = 0;
    uint64_t bytes = 0;
};

Chunk ChunkOf(TIFF* t, const TiffLayout& l, uint32_t index)
{
    Chunk c;
    if (l.tiled)
    {
        TIFFGetField(t, TIFFTAG_TILEWIDTH, &c.width);
        TIFFGetField(t, TIFFTAG_TILELENGTH, &c.rows);
        c.bytes = TIFFTileSize64(t);
        return c;
    }
    uint32_t perStrip = 0;
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &perStrip);
    perStrip = std::clamp<uint32_t>(perStrip, 1, l.h);
    // Separate planes come one after another, each in the strips of a whole picture.
    const uint32_t perPlane = (l.h - 1) / perStrip + 1;
    const uint64_t top = uint64_t(index % perPlane) * perStrip;
    c.width = l.w;
    c.rows = top < l.h ? uint32_t(std::min<uint64_t>(perStrip, l.h - top)) : 0;
    c.bytes = c.rows ? TIFFVStripSize64(t, c.rows) : 0;
    return c;
}

// The bytes of a strip or tile that the file really has.
uint64_t CodedBytes(TIFF* t, uint32_t index, uint64_t fileSize)
{
    const uint64_t offset = TIFFGetStrileOffset(t, index);
    if (offset >= fileSize)
        return 0;
    return std::min<uint64_t>(TIFFGetStrileByteCount(t, index), fileSize - offset);
}

// The first `n` bytes of a strip's or tile's coded data, as the file holds them.
bool ReadCodedStart(TIFF* t, const TiffLayout& l, uint32_t index, BYTE* out, tmsize_t n)
{
    const tmsize_t got = l.tiled ? TIFFReadRawTile(t, index, out, n) : TIFFReadRawStrip(t, index, out, n);
    return got == n;
}

// A JBIG strip or tile starts with its bi-level image header: layers, planes, width,
// height. The JBIG library allocates what that header declares and ends the process when
// it cannot; only one plane of the strip's or tile's own size may reach it. libtiff's
// JBIG codec turns the bits of every byte round when the file's fill order is the one the
// file was opened with, and so must the header read here.
bool JbigHeaderFits(TIFF* t, const TiffLayout& l, uint32_t index, const Chunk& c)
{
    BYTE bih[20];
    if (!ReadCodedStart(t, l, index, bih, sizeof bih))
        return false;
    uint16_t fill = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(t, TIFFTAG_FILLORDER, &fill);
    if (TIFFIsMSB2LSB(t) ? fill == FILLORDER_MSB2LSB : fill == FILLORDER_LSB2MSB)
        TIFFReverseBits(bih, sizeof bih);
    const BYTE lowestLayer = bih[0], planes = bih[2], padding = bih[3];
    return lowestLayer == 0 && planes == 1 && padding == 0 && Be32(bih + 4) == c.width &&
           Be32(bih + 8) == c.rows;
}

// A LERC strip or tile is one blob whose header declares its rows, columns and size (in
// little-endian numbers). libtiff allocates the strip's or tile's buffer before it reads
// that header; a blob that does not stand for this strip or tile is refused first. A
// blob coded once more (Deflate or Zstandard) hides its header: libtiff checks it once
// uncoded, and the buffers it allocated are not touched until then.
bool LercHeaderFits(TIFF* t, const TiffLayout& l, uint32_t index, const Chunk& c, uint64_t coded)
{
    uint32_t recoded = LERC_ADD_COMPRESSION_NONE;
    if (TIFFGetField(t, TIFFTAG_LERC_ADD_COMPRESSION, &recoded) && recoded != LERC_ADD_COMPRESSION_NONE)
        return true;
    static const char kKey[] = "Lerc2 ";
    constexpr size_t kKeyLength = sizeof kKey - 1;
    // Key, version, checksum (from version 3), rows, columns, depth (from version 4),
    // valid pixels, block size, blob size.
    BYTE head[kKeyLength + 9 * 4];
    const tmsize_t n = tmsize_t(std::min<uint64_t>(sizeof head, coded));
    if (n < tmsize_t(kKeyLength + 4) || !ReadCodedStart(t, l, index, head, n) ||
        std::memcmp(head, kKey, kKeyLength) != 0)
        return false;
    const BYTE* p = head + kKeyLength;
    const uint32_t version = Le32(p);
    p += 4;
    if (version >= 3)
        p += 4;
    const size_t ints = version >= 4 ? 6 : 5;
    if (p + 4 * ints > head + n)
        return false;
    const uint32_t rows = Le32(p), columns = Le32(p + 4);
    const uint32_t blobSize = Le32(p + 4 * (ints - 1));
    return rows == c.rows && columns == c.width && blobSize <= coded;
}

// A strip or tile this small costs nothing worth refusing, whatever its codec.
constexpr uint64_t kSmallChunkBytes = 65536;
// A tile of a code whose data bounds it may lie past its picture up to this size: a small
// picture kept in one tile of a usual size (256 x 256 of 16-bit RGBA takes 512 KB).
constexpr uint64_t kSmallBoundedTileBytes = 1 << 20;

uint64_t RoundUpTo16(uint64_t v)
{
    return (v + 15) / 16 * 16;
}
} // namespace

uint64_t ExpansionLimit(uint16_t compression)
{
    switch (compression)
    {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        return 64; // two bytes repeat one 128 times
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return 1032;
    case COMPRESSION_LZW:
        return 2731; // a 12-bit code stands for at most 4096 bytes
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG:
        return 768;
    case COMPRESSION_ZSTD:
        return 32768; // a four-byte run-length block gives 128 KB
    case COMPRESSION_LZMA:
        return 16384; // twice what a run of zeros reaches at its best
    case COMPRESSION_THUNDERSCAN:
        return 32; // a byte repeats a 4-bit pixel at most 63 times
    case COMPRESSION_PIXARLOG:
        return 2064; // zlib's bound, twice over for 16-bit codes read as floats
    case COMPRESSION_SGILOG:
    case COMPRESSION_SGILOG24:
        return 256; // two bytes repeat one byte of a plane 129 times
    default:
        return 0;
    }
}

unsigned MinBitsPerRow(uint16_t compression)
{
    switch (compression)
    {
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
        return 1; // a blank row coded against a blank row
    case COMPRESSION_NEXT:
        return 8;
    default:
        return 0;
    }
}

// libtiff reads a strip that ends early as a success with its rows left blank: a header
// that declares more rows than that is damaged.
bool RowsFit(TIFF* t, const TiffLayout& l, uint64_t fileSize, unsigned bitsPerRow)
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
    const uint64_t needed = (rows * bitsPerRow + 7) / 8;
    // Strips may share bytes; together they never hold more than the file.
    if (needed > fileSize)
        return false;
    uint64_t held = 0;
    for (uint32_t i = 0; i < chunks && held < needed; ++i)
        held += CodedBytes(t, i, fileSize);
    return held >= needed;
}

bool ChunksFit(TIFF* t, const TiffLayout& l, uint16_t compression, uint64_t fileSize)
{
    const uint64_t ratio = ExpansionLimit(compression);
    const uint32_t chunks = l.tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
    if (chunks == 0)
        return false;
    for (uint32_t i = 0; i < chunks; ++i)
    {
        const Chunk c = ChunkOf(t, l, i);
        if (c.rows == 0)
            continue; // a strip past the picture, never read
        if (c.width == 0 || c.bytes == 0)
            return false;
        const uint64_t coded = CodedBytes(t, i, fileSize);
        // Old-style JPEG keeps its data where its own tags say, its strips' byte counts
        // often wrong: the whole file's bound is all that holds for it.
        if (ratio && compression != COMPRESSION_OJPEG)
        {
            if (!DataCanHold(c.bytes, coded, ratio))
                return false;
        }
        if (l.tiled && c.bytes > (ratio ? kSmallBoundedTileBytes : kSmallChunkBytes) &&
            (c.width > RoundUpTo16(l.w) || c.rows > RoundUpTo16(l.h)))
            return false;
        if (compression == COMPRESSION_JBIG && !JbigHeaderFits(t, l, i, c))
            return false;
        if (compression == COMPRESSION_LERC && !LercHeaderFits(t, l, i, c, coded))
            return false;
    }
    return true;
}

namespace
{
bool UsesPredictor(uint16_t compression)
{
    switch (compression)
    {
    case COMPRESSION_LZW:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ZSTD:
    case COMPRESSION_LZMA:
        return true;
    default:
        return false;
    }
}
} // namespace

PageShape::Fields PageShape::FieldsOf(TIFF* t, const TiffLayout& l)
{
    Fields f{};
    f.w = l.w;
    f.h = l.h;
    f.bps = l.bps;
    f.spp = l.spp;
    f.photometric = l.photometric;
    f.planar = l.planar;
    f.sampleFormat = l.sampleFormat;
    f.extraCount = l.extraCount;
    f.tiled = l.tiled;
    f.swapped = TIFFIsByteSwapped(t) != 0;
    f.compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &f.compression);
    // Only the codes that keep a predictor know the tag as theirs.
    if (UsesPredictor(f.compression))
        TIFFGetFieldDefaulted(t, TIFFTAG_PREDICTOR, &f.predictor);
    TIFFGetFieldDefaulted(t, TIFFTAG_FILLORDER, &f.fillOrder);
    if (l.tiled)
    {
        TIFFGetField(t, TIFFTAG_TILEWIDTH, &f.tileWidth);
        TIFFGetField(t, TIFFTAG_TILELENGTH, &f.tileLength);
        f.chunks = TIFFNumberOfTiles(t);
        f.chunkBytes = TIFFTileSize64(t);
        f.tileRow = TIFFTileRowSize64(t);
    }
    else
    {
        TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &f.rowsPerStrip);
        f.chunks = TIFFNumberOfStrips(t);
        f.chunkBytes = TIFFStripSize64(t);
    }
    f.scanline = TIFFScanlineSize64(t);
    return f;
}

PageShape::PageShape(TIFF* t, const TiffLayout& l)
    : m_fields(FieldsOf(t, l)), m_extra(l.extra, l.extra ? l.extra + l.extraCount : l.extra)
{
    m_offsets.reserve(m_fields.chunks);
    m_counts.reserve(m_fields.chunks);
    for (uint32_t i = 0; i < m_fields.chunks; ++i)
    {
        m_offsets.push_back(TIFFGetStrileOffset(t, i));
        m_counts.push_back(TIFFGetStrileByteCount(t, i));
    }
}

bool PageShape::SeenBy(TIFF* t, const TiffLayout& l) const
{
    if (!(FieldsOf(t, l) == m_fields))
        return false;
    if (l.extraCount && (!l.extra || !std::equal(m_extra.begin(), m_extra.end(), l.extra)))
        return false;
    for (uint32_t i = 0; i < m_fields.chunks; ++i)
        if (TIFFGetStrileOffset(t, i) != m_offsets[i] || TIFFGetStrileByteCount(t, i) != m_counts[i])
            return false;
    return true;
}
} // namespace gf::imagelib::tiffread
