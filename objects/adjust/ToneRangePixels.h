#pragma once
// The one-pixel form of the tone-range kernels, shared by the kernels' files: the
// four-pixel lanes take it for the pixels that do not fill a group.

#include "objects/adjust/ToneKernels.h"

namespace tone
{
// One channel of the HSL-to-RGB conversion, hue in degrees, for one value or a vector
// of them: a rising ramp below 60, m2 below 180, a falling ramp below 240, m1 above.
// The ramp's distance is picked before its one division, so that the hue's sector
// costs no branch.
template <class T> inline __attribute__((always_inline)) T HslChannelOf(T m1, T m2, T h)
{
    h = h > 360 ? h - 360 : h < 0 ? h + 360 : h;
    const T ramp = m1 + (m2 - m1) * (h < 60 ? h : 240 - h) / 60;
    const T upper = h < 240 ? ramp : m1;
    const T lower = h < 60 ? ramp : m2;
    return h < 180 ? lower : upper;
}

// trunc(clamp(0.3 R + 0.6 G + 0.1 B, 0, 255)).
int ToneLumaIndex(int R, int G, int B);
// v / 255 for v = 0..255.
const double* ToneFractions();
void ThreeWayPixels(const BYTE* src, BYTE* dst, size_t first, size_t end, const ToneWeights& w,
                    const ThreeWaySettings& s);
void ToneCorrectionPixels(const BYTE* src, BYTE* dst, size_t first, size_t end, const ToneWeights& w,
                          double shadows, double midtones, double highlights);
} // namespace tone
