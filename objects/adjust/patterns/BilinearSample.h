/*
 * Samples B, G and R at a real position by blending the four surrounding pixels, with weights fx
 * towards the right column and fy towards the lower row. Neighbour indices are clamped to the
 * image, so points off the edge repeat the border. The blend is truncated to bytes, and the fourth
 * byte of dst is left untouched.
 */
#pragma once
// Bilinear sampling of B, G, R of a 32-bit image at a real position, border
// pixels repeated outside the image; shared by the displacing objects.

#include "platform/base/Types.h"

#include <algorithm>
#include <cmath>

inline void BilinearSampleBGR(const BYTE* src, int w, int h, double sx, double sy, BYTE* dst)
{
    const double fx0 = std::floor(sx), fy0 = std::floor(sy);
    const double fx = sx - fx0, fy = sy - fy0;
    int x0, y0, x1, y1;
    // This is the fast path, taken when all four neighbours lie inside. Otherwise sx = -3.5 gives
    // fx0 = -4 and fx = 0.5, and x0 and x1 both clamp to column 0.
    if (fx0 >= 0 && fy0 >= 0 && fx0 + 1 < w && fy0 + 1 < h)
    {
        x0 = static_cast<int>(fx0);
        y0 = static_cast<int>(fy0);
        x1 = x0 + 1;
        y1 = y0 + 1;
    }
    else
    {
        x0 = static_cast<int>(std::clamp(fx0, 0.0, w - 1.0));
        y0 = static_cast<int>(std::clamp(fy0, 0.0, h - 1.0));
        x1 = static_cast<int>(std::clamp(fx0 + 1, 0.0, w - 1.0));
        y1 = static_cast<int>(std::clamp(fy0 + 1, 0.0, h - 1.0));
    }
    const BYTE* p00 = src + (static_cast<size_t>(y0) * w + x0) * 4;
    const BYTE* p10 = src + (static_cast<size_t>(y0) * w + x1) * 4;
    const BYTE* p01 = src + (static_cast<size_t>(y1) * w + x0) * 4;
    const BYTE* p11 = src + (static_cast<size_t>(y1) * w + x1) * 4;
    for (int c = 0; c < 3; ++c)
        dst[c] = static_cast<BYTE>(static_cast<int>((p01[c] * (1 - fx) + p11[c] * fx) * fy +
                                                    (p00[c] * (1 - fx) + p10[c] * fx) * (1 - fy)));
}
