#pragma once
// Inside of the TIFF reader: rows of samples as the file holds them turned into the pixels
// the reader gives, a loop made for each layout. Not for callers.

#include "platform/base/Types.h"

#include <cstdint>
#include <cstring>

namespace gf::imagelib::tiffread::rows
{
// A 16-bit sample as the nearest 8-bit value: (v * 255 + 32767) / 65535, the division
// by 65535 as shifts and adds that give the same quotient for every sample.
inline BYTE To8Bits(uint16_t v)
{
    const uint32_t t = uint32_t(v) * 255u + 32767u;
    return BYTE((t + (t >> 16) + 1) >> 16);
}

// Sample i of a row of 16-bit samples in the machine's order, as libtiff gives them.
inline uint16_t Wide(const BYTE* row, uint64_t i)
{
    uint16_t v;
    std::memcpy(&v, row + 2 * i, 2);
    return v;
}

// A row of `w` pixels of 8-bit samples through a table of colours, each four bytes
// R, G, B, 255 in memory order: three bytes a pixel out, or all four.
template <unsigned OutBytes> void ColourRow(const BYTE* in, BYTE* out, uint32_t w, const uint32_t* colours)
{
    if (w == 0)
        return;
    // Four bytes a pixel at three apart: each pixel's fourth byte is the next one's first.
    const uint32_t last = OutBytes == 3 ? w - 1 : w;
    for (uint32_t x = 0; x < last; ++x)
        std::memcpy(out + OutBytes * uint64_t(x), &colours[in[x]], 4);
    if (OutBytes == 3)
        std::memcpy(out + 3 * uint64_t(last), &colours[in[last]], 3);
}

// `n` 16-bit samples as the nearest 8-bit values. To8Bits(v) equals
// (v * 65281 + 2^23) >> 24 for every v, and so ((v * 65281) >> 16) + 128) >> 8, which
// takes sixteen bits a step: eight samples at a time.
void NarrowSamples(const BYTE* in, BYTE* out, size_t n);

// A row of `w` pixels of RGB or RGBA samples into 8-bit R, G, B (and the alpha or 255).
using RowConverter = void (*)(const BYTE* in, BYTE* out, uint32_t w);

// The converter of rows of `spp` samples (3 or 4), 16 bits each when `wide`, into
// `outBytes` (3 or 4) a pixel.
RowConverter RgbRowFor(unsigned spp, unsigned outBytes, bool wide);
} // namespace gf::imagelib::tiffread::rows
