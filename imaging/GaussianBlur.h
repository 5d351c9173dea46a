#pragma once
// Gaussian blur, unsharp mask and 3 x 3 sharpening of interleaved 8-bit buffers
// (1, 3 or 4 bytes per pixel, rows without gaps). Every byte of a pixel, alpha
// included, is filtered alike, except that SharpenBuffer keeps the fourth byte.

#include "platform/base/Types.h"

#include <vector>

// Each of these refuses a buffer it cannot filter (null, a width or height of 0 or
// less, another pixel size) by returning false and changing nothing; true otherwise.

// Blurs in place: columns with radiusY first, then rows with radiusX. Deriche's
// recursive Gaussian when both radii exceed 1, else a direct integer kernel (a
// radius of 0 or less skips its pass there).
bool GaussianBlurBuffer(BYTE* pixels, int width, int height, double radiusX, double radiusY,
                        int bytesPerPixel);
// The same blur of src written to dst (same size, or dst == src); src is not changed.
// With keepAlpha and four bytes per pixel, the fourth bytes are src's.
bool GaussianBlurBuffer(const BYTE* src, BYTE* dst, int width, int height, double radiusX, double radiusY,
                        int bytesPerPixel, bool keepAlpha = false);

// dst = src sharpened by subtracting its blur at `radius`; differences with
// |2 * diff| < threshold are ignored. src is not changed.
bool UnsharpMaskBuffer(const BYTE* src, BYTE* dst, int width, int height, double radius, double amount,
                       int threshold, int bytesPerPixel);

// 3 x 3 sharpening in place; strength in percent. Border pixels stay as they were;
// an image narrower than 2 or lower than 3 pixels is all border.
bool SharpenBuffer(BYTE* pixels, int width, int height, int bytesPerPixel, int strength);

namespace gf::gauss
{
// sigma for which a Gaussian falls to 1/255 of its peak at distance |radius| + 1.
double SigmaForRadius(double radius);

struct DericheCoefficients
{
    double n_p[5], n_m[5], d_p[5], d_m[5], bd_p[5], bd_m[5];
};
DericheCoefficients ComputeDericheCoefficients(double sigma);

// The integer kernel: curve[-L..L] stored at curve[j + L], csum likewise.
struct RunLengthCurve
{
    int L = 0;
    std::vector<int> curve;
    std::vector<int> csum;
    int total = 0;
};
RunLengthCurve MakeRunLengthCurve(double sigma);

// The unsharp mask in whole numbers. For a source byte s and a difference d = s - blurred
// (whole, |d| <= 255, 0 where |d| < ignored), the mask fl(fl(d * amount) + s), truncated
// and limited to 0..255, equals s + floor(fl(d * amount)) limited to 0..255 whenever
// fl(d * amount) is finite, below 2^20 in magnitude and not within 2^-30 below a whole
// number: the sum's rounding (at most 2^-32 there) cannot reach the next whole number, and
// a negative sum stays negative. `usable` when that holds for every such d and moreover
// floor(float(d) * f) gives the same whole number, with f = `amount` for d >= 0 and
// `negative` for d < 0 (floats next to the amount): then sixteen differences take one
// float multiply where eight took a double multiply, three conversions and limits in
// doubles. Other amounts keep the doubles.
struct WholeMask
{
    bool usable = false;
    float amount = 0;
    float negative = 0;
};
WholeMask WholeMaskFor(double amount, int ignored);

// One line of the integer-kernel blur, as the blur filters it: the run-length form
// when more than 3/4 of the line repeats its neighbour, else the full convolution.
void BlurLine(const RunLengthCurve& k, const BYTE* in, BYTE* out, int n);
} // namespace gf::gauss
