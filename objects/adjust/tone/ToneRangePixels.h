#pragma once
// The one-pixel form of the tone-range kernels, shared by the kernels' files: the
// four-pixel lanes take it for the pixels that do not fill a group.

#include "imaging/ColorModel.h"
#include "objects/adjust/tone/ToneKernels.h"

namespace tone
{
// v / 255 for v = 0..255.
const double* ToneFractions();
void ThreeWayPixels(const BYTE* src, BYTE* dst, size_t first, size_t end, const ToneWeights& w,
                    const ThreeWaySettings& s);
void ToneCorrectionPixels(const BYTE* src, BYTE* dst, size_t first, size_t end, const ToneWeights& w,
                          double shadows, double midtones, double highlights);
} // namespace tone
