#pragma once
// The mask editor's selections, apart from its window: the magic wand, the
// selection by hue and the recognition of an object from marks.
//
// Pixels are B, G, R, A bytes, rows `stride` bytes apart; a mask is one byte a
// pixel, rows `maskStride` bytes apart, in the same row order as the pixels.
// Points are given as (x, row), the row counted in that order. The wand and the
// hue selection change the mask in place and leave every other pixel's value.

#include "platform/base/Types.h"

#include <cstddef>

namespace gf::mask
{
// Two colours are similar when equal or when their squared RGB distance is 5000 or less.
bool IsSimilarColor(COLORREF a, COLORREF b);

// The hue (0..360) of an RGB colour in single precision, on the HLS scale of
// 360 with channels up to 255; a grey has hue 240.
float RGBToHLS(int r, int g, int b);

// Flood from the seed over 4-connected pixels whose mask holds the value to
// replace (0, or 255 when subtracting) and whose colour is similar to the
// seed's; each becomes 255 (0 when subtracting). Returns the pixels taken from
// the queue (each pixel is queued once), or -1 when the seed lies on the
// border or outside, with the mask untouched.
long long MagicWand(const BYTE* pixels, int width, int height, ptrdiff_t stride, int x, int row, bool subtract,
                    BYTE* mask, ptrdiff_t maskStride);

// Every pixel whose truncated hue lies strictly within 10 of the hue of the
// 3 x 3 average around the point (around the circle) gets 255, or 0 when
// subtracting. False, with the mask untouched, when the point lies on the
// border or outside.
bool SelectByHue(const BYTE* pixels, int width, int height, ptrdiff_t stride, int x, int row, bool subtract,
                 BYTE* mask, ptrdiff_t maskStride);

// The object the marks point out (blue strokes on the object, green on the
// background), cut at most 1000 pixels wide, its colours learnt from
// sixth-size copies. Pixels and marks are rows bottom-up, as CQuickBitmap
// keeps them, both `stride` apart; the mask gets the cut's answer, 255 on the
// object and 0 elsewhere (blended at the edges when it was cut smaller). False, with the mask untouched, when the picture is too small
// for the sixth-size copies or the cut ran out of storage.
bool RecognizeObject(const BYTE* pixels, const BYTE* marks, int width, int height, ptrdiff_t stride, BYTE* mask,
                     ptrdiff_t maskStride);
} // namespace gf::mask
