// Every lane computes the scalar double arithmetic operation for operation; AVX-512 has
// fused multiply-adds, which would round once where the scalar form rounds twice.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("fp-contract=off")
#elif defined(__clang__)
#pragma clang fp contract(off)
#endif
// The Gaussian's coefficients: sigma for a radius, Deriche's recursion and the integer
// kernel.
#include "imaging/GaussianBlur.h"

#include "imaging/LanePasses.h"
#include "imaging/QuickBitmap.h"
#include "imaging/SimdLanes.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <vector>

// The lane helpers pass vectors by value but are always inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace gf::gauss
{
// Solves exp(-rp^2 / (2 sigma^2)) = 1/255 for sigma, so the Gaussian falls to 1/255 at distance
// |radius| + 1. For example, radius 0 gives rp = 1 and sigma = sqrt(1 / (2 ln 255)) ≈ 0.300.
double SigmaForRadius(double radius)
{
    const double rp = std::fabs(radius) + 1;
    return std::sqrt(rp * rp / (-2 * std::log(1.0 / 255)));
}

DericheCoefficients ComputeDericheCoefficients(double sigma)
{
    const double pi = 3.14159265358979323846;
    const double div = std::sqrt(2 * pi) * sigma;
    // x0 and x1 are decay rates and x2 and x3 are angular frequencies, all scaled by 1/sigma; x4
    // to x7 are amplitudes divided by sqrt(2 pi) sigma.
    const double x0 = -1.783 / sigma, x1 = -1.723 / sigma, x2 = 0.6318 / sigma, x3 = 1.997 / sigma;
    const double x4 = 1.6803 / div, x5 = 3.735 / div, x6 = -0.6803 / div, x7 = -0.2598 / div;
    DericheCoefficients c{};
    c.n_p[0] = x4 + x6;
    c.n_p[1] = std::exp(x1) * (x7 * std::sin(x3) - (x6 + 2 * x4) * std::cos(x3)) +
               std::exp(x0) * (x5 * std::sin(x2) - (2 * x6 + x4) * std::cos(x2));
    c.n_p[2] = 2 * std::exp(x0 + x1) *
                   ((x4 + x6) * std::cos(x3) * std::cos(x2) - x5 * std::cos(x3) * std::sin(x2) -
                    x7 * std::cos(x2) * std::sin(x3)) +
               x6 * std::exp(2 * x0) + x4 * std::exp(2 * x1);
    c.n_p[3] = std::exp(x1 + 2 * x0) * (x7 * std::sin(x3) - x6 * std::cos(x3)) +
               std::exp(x0 + 2 * x1) * (x5 * std::sin(x2) - x4 * std::cos(x2));
    c.n_p[4] = 0;
    c.d_p[0] = 0;
    c.d_p[1] = -2 * std::exp(x1) * std::cos(x3) - 2 * std::exp(x0) * std::cos(x2);
    c.d_p[2] = 4 * std::cos(x3) * std::cos(x2) * std::exp(x0 + x1) + std::exp(2 * x1) + std::exp(2 * x0);
    c.d_p[3] = -2 * std::cos(x2) * std::exp(x0 + 2 * x1) - 2 * std::cos(x3) * std::exp(x1 + 2 * x0);
    c.d_p[4] = std::exp(2 * x0 + 2 * x1);
    // The backward pass uses the same denominator as the forward pass; only its numerator differs.
    for (int k = 0; k < 5; ++k)
        c.d_m[k] = c.d_p[k];
    // The backward numerator has no current-sample term, and each later tap takes away what d_p[k]
    // times n_p[0] would add twice.
    c.n_m[0] = 0;
    for (int k = 1; k < 5; ++k)
        c.n_m[k] = c.n_p[k] - c.d_p[k] * c.n_p[0];
    double sumNp = 0, sumNm = 0, sumDp = 0;
    for (int k = 0; k < 5; ++k)
    {
        sumNp += c.n_p[k];
        sumNm += c.n_m[k];
        sumDp += c.d_p[k];
    }
    for (int k = 0; k < 5; ++k)
    {
        // sumNp / (1 + sumDp) is a constant input's steady output when the recursion subtracts its
        // d-weighted outputs. Scaling each d term by it gives the edge terms for a constant
        // extension.
        c.bd_p[k] = c.d_p[k] * sumNp / (1 + sumDp);
        c.bd_m[k] = c.d_m[k] * sumNm / (1 + sumDp);
    }
    return c;
}

RunLengthCurve MakeRunLengthCurve(double sigma)
{
    RunLengthCurve k;
    const double b = 2 * sigma * sigma;
    // l is the distance where 255 exp(-j^2 / b) falls to 1. For sigma = 1, l = sqrt(2 ln 255) ≈
    // 3.33, so L = 4.
    const double l = std::sqrt(-std::log(1.0 / 255) * b);
    k.L = static_cast<int>(std::ceil(l));
    const int L = k.L;
    k.curve.assign(2 * L + 1, 0);
    k.csum.assign(2 * L + 1, 0);
    k.curve[L] = 255;
    for (int j = 1; j <= L; ++j)
    {
        // The cast truncates the value, so with sigma = 1, j = 1 gives 154 and j = 4 gives 0.
        const int v = static_cast<int>(255 * std::exp(-(double(j) * j) / b));
        k.curve[L + j] = v;
        k.curve[L - j] = v;
    }
    // csum[i] holds the sum of curve[0..i-1], and csum[0] stays 0.
    for (int i = 0; i < 2 * L; ++i)
        k.csum[i + 1] = k.csum[i] + k.curve[i];
    k.total = k.csum[2 * L];
    return k;
}

} // namespace gf::gauss
