#pragma once
// Per-channel byte tables over interleaved pixels: the pass behind levels, curves,
// exposure and every other tone change that maps each channel through 256 entries.

#include "platform/base/Types.h"

#include <cstddef>

namespace gf::filters
{
// Maps byte 0 of every pixel through `first`, byte 1 through `second`, byte 2 through
// `third`; a fourth byte (bytesPerPixel 4) is copied unchanged. `count` pixels of
// `bytesPerPixel` (3 or 4) bytes from src to dst, which may be the same buffer (not a
// partly overlapping one). Large buffers are split over the worker pool.
void ApplyByteTables(const BYTE* src, BYTE* dst, size_t count, int bytesPerPixel, const BYTE first[256],
                     const BYTE second[256], const BYTE third[256]);
} // namespace gf::filters
