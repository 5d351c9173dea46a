#pragma once
// The sparse kernel of _is5_MotionBlur. Every output byte is the sum over the taps, in
// their order, of weight x the byte at (x + dx, y + dy), positions clamped to the image,
// taken in single precision (multiply, then add) from 0; then int(sum + 0.5f) clamped
// to 0..255.

#include <vector>

namespace gf::filters
{
struct MotionTap
{
    int dx, dy;
    float weight;
};

// Taps sorted by dx, then dy; the weights add up to 1.
std::vector<MotionTap> MotionBlurKernel(double angle, double radius, bool linear);
} // namespace gf::filters
