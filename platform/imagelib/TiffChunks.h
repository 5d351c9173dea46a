#pragma once
// Inside of the TIFF reader: a directory's layout, and what its strips or tiles may cost
// before any of them is decoded. Not for callers.

#include <cstdint>
#include <tiffio.h>

namespace gf::imagelib::tiff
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
// is no more than its coded bytes can give, by the codec's worst expansion, or, for a codec
// without one, no larger than the picture (a tile past the picture's size rounded up to
// the tile grid of 16 costs what the picture cannot justify); and the codecs that would
// act on a header of their own (JBIG's, which ends the process when the sizes it declares
// cannot be allocated, and LERC's) declare exactly the strip or tile they stand for.
bool ChunksFit(TIFF* t, const TiffLayout& l, uint16_t compression, uint64_t fileSize);
} // namespace gf::imagelib::tiff
