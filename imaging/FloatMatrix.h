#pragma once
// Closed-form eigen-decomposition of 2 x 2 matrices, shared by CFloatImg::Eigen and the
// per-pixel loops of the tensor filters, which use it without building matrix images.
// Both give the same values bit for bit.

#include <cmath>

namespace gf::floatimg
{
struct Eigen2
{
    float l1, l2;   // eigenvalues, l1 >= l2 for real ones
    float v0x, v0y; // column 0: eigenvector of l1
    float v1x, v1y; // column 1: eigenvector of l2
};

// Matrix rows (a, b) and (c, d).
inline Eigen2 EigenOf2x2(float a, float b, float c, float d)
{
    const double e = static_cast<double>(a) + d;
    const double f = std::sqrt(e * e - 4.0 * (static_cast<double>(a) * d - static_cast<double>(b) * c));
    const double l1 = (e + f) / 2.0, l2 = (e - f) / 2.0;
    const double t1 = std::atan2(l1 - a, static_cast<double>(b)),
                 t2 = std::atan2(l2 - a, static_cast<double>(b));
    Eigen2 r;
    r.l1 = static_cast<float>(l1);
    r.l2 = static_cast<float>(l2);
    r.v0x = static_cast<float>(std::cos(t1));
    r.v0y = static_cast<float>(std::sin(t1));
    r.v1x = static_cast<float>(std::cos(t2));
    r.v1y = static_cast<float>(std::sin(t2));
    return r;
}

// The symmetric form: column 1 is column 0 turned by a right angle.
inline Eigen2 SymmetricEigenOf2x2(float a, float b, float c, float d)
{
    Eigen2 r = EigenOf2x2(a, b, c, d);
    r.v1x = -r.v0y;
    r.v1y = r.v0x;
    return r;
}
} // namespace gf::floatimg
