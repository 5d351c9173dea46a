// The filters of the resize modes: linear (box, triangle), cubic (Keys, Mitchell-Netravali
// and their kin) and windowed sinc (Lanczos, Hamming, Hanning), as functions of the
// distance in source samples.

#include "platform/imagelib/ResizeWeights.h"

#include <cmath>

namespace gf::imagelib::resize
{
namespace
{
// Resampling filters written as functions of the signed distance in source samples, plus a lookup
// from resize mode number to one of them. Keys and MitchellNetravali are cubic families with free
// parameters; several named filters are just those families with fixed values. FilterForMode
// copies the mode's filter and its paired number into f, sets kind, and returns false for unknown
// modes.
constexpr double kPi = 3.14159265358979323846;

double Sinc(double x)
{
    // sin(x)/x is 0/0 at zero, so return its limit, 1.
    if (x == 0.0)
        return 1.0;
    x *= kPi;
    return std::sin(x) / x;
}

double Keys(double x, double a)
{
    x = std::fabs(x);
    // Gives 1 at x=0 and 0 at x=1 and x=2 for any a. For example, a=-0.75 at x=0.5 gives
    // (1.25·0.5−2.25)·0.25+1 = 0.59375.
    if (x < 1.0)
        return ((a + 2.0) * x - (a + 3.0)) * x * x + 1.0;
    if (x < 2.0)
        return (((x - 5.0) * x + 8.0) * x - 4.0) * a;
    return 0.0;
}

double MitchellNetravali(double x, double b, double c)
{
    x = std::fabs(x);
    // At x=0 this is (6−2b)/6. So b=1 (BSplineF) peaks at 0.667 and b=c=1/3 (MitchellF) at 0.889;
    // neither passes through 1.
    if (x < 1.0)
        return ((12 - 9 * b - 6 * c) * x * x * x + (-18 + 12 * b + 6 * c) * x * x + (6 - 2 * b)) / 6.0;
    if (x < 2.0)
        return ((-b - 6 * c) * x * x * x + (6 * b + 30 * c) * x * x + (-12 * b - 48 * c) * x +
                (8 * b + 24 * c)) /
               6.0;
    return 0.0;
}

double BoxF(double x)
{
    // Half-open, so a sample exactly 0.5 away falls on one side only.
    return (x >= -0.5 && x < 0.5) ? 1.0 : 0.0;
}
double TriangleF(double x)
{
    x = std::fabs(x);
    return x < 1.0 ? 1.0 - x : 0.0;
}
double HammingF(double x)
{
    if (std::fabs(x) >= 1.0)
        return 0.0;
    return Sinc(x) * (0.54 + 0.46 * std::cos(kPi * x));
}
double GaussianF(double x)
{
    return std::exp(-2.0 * x * x);
}
double BellF(double x)
{
    x = std::fabs(x);
    // Both pieces give 0.5 at x=0.5, so the curve has no step there.
    if (x < 0.5)
        return 0.75 - x * x;
    if (x < 1.5)
        return 0.5 * (x - 1.5) * (x - 1.5);
    return 0.0;
}
double BSplineF(double x)
{
    return MitchellNetravali(x, 1.0, 0.0);
}
double CubicAF(double x)
{
    return Keys(x, -1.0);
}
double CubicBF(double x)
{
    return Keys(x, -0.75);
}
double Lanczos3F(double x)
{
    return std::fabs(x) < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0;
}
double MitchellF(double x)
{
    return MitchellNetravali(x, 1.0 / 3.0, 1.0 / 3.0);
}
double SincF(double x)
{
    if (std::fabs(x) >= 4.0)
        return 0.0;
    // At |x|=4 the window is 0.42−0.5+0.08 = 0, matching the cutoff above.
    double t = x / 4.0; // Blackman window over [-4, 4]
    return Sinc(x) * (0.42 + 0.5 * std::cos(kPi * t) + 0.08 * std::cos(2 * kPi * t));
}
double HermiteF(double x)
{
    x = std::fabs(x);
    return x < 1.0 ? (2.0 * x - 3.0) * x * x + 1.0 : 0.0;
}
double HanningF(double x)
{
    if (std::fabs(x) >= 2.0)
        return 0.0;
    return Sinc(x) * (0.5 + 0.5 * std::cos(kPi * x / 2.0));
}
double CatromF(double x)
{
    return Keys(x, -0.5);
}
} // namespace

// Mode number -> filter; see ImageLibOps.h for the table.
bool FilterForMode(UINT mode, Kind& kind, FilterDef& f)
{
    static const FilterDef table[] = {
        {TriangleF, 1.0}, // 0
        {BoxF, 0.5},      // 1
        {TriangleF, 1.0}, // 2
        {HammingF, 1.0},  // 3
        {GaussianF, 1.5}, // 4
        {BellF, 1.5},     // 5
        {BSplineF, 2.0},  // 6
        {CubicAF, 2.0},   // 7
        {CubicBF, 2.0},   // 8
        {Lanczos3F, 3.0}, // 9
        {MitchellF, 2.0}, // 10
        {SincF, 4.0},     // 11
        {HermiteF, 1.0},  // 12
        {HanningF, 2.0},  // 13
        {CatromF, 2.0},   // 14
        {BoxF, 0.5},      // 15 (area average, weights computed apart)
        {TriangleF, 1.0}, // 16
        {CatromF, 2.0},   // 17
        {BoxF, 0.5},      // 18 (nearest, no weights)
    };
    // mode is unsigned, so this single test covers every index outside the 19 entries.
    if (mode > 18)
        return false;
    // The table entry is still copied for area and nearest, but the kind tells callers not to
    // build kernel weights from it.
    kind = mode == 15 ? kArea : (mode == 18 ? kNearest : kKernel);
    f = table[mode];
    return true;
}
} // namespace gf::imagelib::resize
