#pragma once
// Whole runs of pixels through the colour-space conversions: the same bytes as the
// one-pixel functions of GraphConversions.h, pixel for pixel (src may be dst).

#include "platform/base/Types.h"

#include <cstddef>

namespace convert
{
using SpanFn = void (*)(const BYTE* src, BYTE* dst, size_t count);

// RGB to HSV and RGB to Lab, several pixels a step on the active instruction set.
void RgbToHsvSpan(const BYTE* src, BYTE* dst, size_t count);
void RgbToLabSpan(const BYTE* src, BYTE* dst, size_t count);

// Any one-pixel function over a run, called directly rather than through a pointer.
template <void (*Pixel)(const BYTE*, BYTE*)> void PixelSpan(const BYTE* src, BYTE* dst, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        Pixel(src + i * 4, dst + i * 4);
}
} // namespace convert
