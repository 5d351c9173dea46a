#pragma once
// Two fast separable blurs of 8-bit buffers, in place: the recursive Gaussian of
// Young and van Vliet, and the stack blur. The interleaved forms filter bytes 0, 1, 2
// of every pixel and never touch any further byte (the alpha of B, G, R, A pixels).

#include "platform/base/Types.h"

class CGaussianRecBlur
{
public:
    CGaussianRecBlur() = default;
    virtual ~CGaussianRecBlur() = default;

    // Recursive Gaussian, rows then columns. Nothing for sigma < 0.62 (or NaN) or a
    // width below 3; the column pass is skipped for heights below 3.
    void BlurPlane(BYTE* plane, int width, int height, double sigma);
    // What BlurPlane with sigma makes of a plane `reduction` times wider and higher, worked
    // on its copy reduced that many times (each pixel the mean of reduction x reduction
    // pixels of the large one): the filter's poles are raised to that power, so that the
    // copy is filtered at its own spacing as the large plane would be. The rows are cut
    // into bytes in `plane` between the passes, as BlurPlane does; the columns' pass leaves
    // its values (0..255) unrounded in `out`, width x height floats in the plane's order.
    void BlurReducedPlane(BYTE* plane, int width, int height, double sigma, int reduction, float* out);
    void BlurInterleaved(BYTE* pixels, int width, int height, double sigma, int bytesPerPixel);

    // Stack blur, rows with radiusX then columns with radiusY. A radius of 0 skips its
    // pass; radii of 255 and more act as 254.
    void StackBlurPlane(BYTE* plane, unsigned width, unsigned height, unsigned radiusX, unsigned radiusY);
    void StackBlurInterleaved(BYTE* pixels, unsigned width, unsigned height, unsigned radiusX,
                              unsigned radiusY, int bytesPerPixel);
    void StackBlurBGRA(BYTE* pixels, unsigned width, unsigned height, unsigned radiusX, unsigned radiusY);
    // The same read from `source` (pixels itself, or another buffer of the same size that
    // does not overlap it) and written to pixels, alpha included.
    void StackBlurBGRA(const BYTE* source, BYTE* pixels, unsigned width, unsigned height, unsigned radiusX,
                       unsigned radiusY);

    // The stack blur's division tables, indexed by radius 0..254:
    // (sum * StackMul(r)) >> StackShr(r) divides a stack sum by (r + 1)^2.
    static UINT32 StackMul(unsigned radius);
    static UINT32 StackShr(unsigned radius);
};
