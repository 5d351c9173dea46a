#pragma once
// Inside of the TIFF reader: a directory's layout, and what its strips or tiles may cost
// before any of them is decoded. Not for callers.

#include <cstdint>
#include <tiffio.h>
#include <vector>

namespace gf::imagelib::tiffread
{
struct TiffLayout
{
    uint32_t w = 0, h = 0;
    uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    bool tiled = false;
};

// How many bytes of samples one byte of coded data can give at most, per compression;
// 0 for codes without such a bound.
uint64_t ExpansionLimit(uint16_t compression);

// The fewest bits a coded row takes, for codes that can give a whole row from almost
// nothing (fax codes, NeXT's); 0 for the others.
unsigned MinBitsPerRow(uint16_t compression);

// The rows of the strips or tiles fit, at `bitsPerRow` each, into the bytes the strips
// or tiles really have in the file.
bool RowsFit(TIFF* t, const TiffLayout& l, uint64_t fileSize, unsigned bitsPerRow);

// Every strip or tile of the directory may be decoded: the buffer libtiff decodes it into
// is no more than its coded bytes can give, by the codec's worst expansion; whatever the
// codec, no tile but a small one is larger than the picture (a tile past the picture's
// size rounded up to the tile grid of 16 costs what the picture cannot justify, on every
// thread that reads one); and the codecs that would act on a header of their own (JBIG's,
// which ends the process when the sizes it declares cannot be allocated, and LERC's)
// declare exactly the strip or tile they stand for.
bool ChunksFit(TIFF* t, const TiffLayout& l, uint16_t compression, uint64_t fileSize);

// All that the rows a handle gives depend on: its page's layout, code, byte order, strips
// or tiles with their sizes, and where each lies in the file with its byte count. Handles
// opened on one file at one page see the same; a handle that sees anything else was
// opened on a file that changed since the first was.
class PageShape
{
public:
    PageShape(TIFF* t, const TiffLayout& l);
    // `t`, with its layout `l`, sees what the handle this was taken from saw.
    bool SeenBy(TIFF* t, const TiffLayout& l) const;

private:
    struct Fields
    {
        uint32_t w, h;
        uint16_t bps, spp, photometric, planar, sampleFormat, extraCount;
        bool tiled, swapped;
        uint16_t compression, predictor, fillOrder;
        uint32_t tileWidth, tileLength, rowsPerStrip, chunks;
        uint64_t scanline, chunkBytes, tileRow;
        bool operator==(const Fields&) const = default;
    };
    static Fields FieldsOf(TIFF* t, const TiffLayout& l);

    Fields m_fields;
    std::vector<uint16_t> m_extra;
    std::vector<uint64_t> m_offsets, m_counts;
};
} // namespace gf::imagelib::tiffread
