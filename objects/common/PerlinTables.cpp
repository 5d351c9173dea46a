/*
 * Fills the permutation and gradient tables from GfRand and evaluates three-dimensional noise over
 * them. Init must run before Noise2 or Noise3 reads the tables. It draws all gradients first, then
 * shuffles the permutation, then copies the first B+2 entries into the upper half.
 */
#include "objects/common/PerlinTables.h"

#include "platform/base/Rand.h"

#include <cmath>

namespace
{
double Draw()
{
    // For example, r mod 512 = 384 gives (384 - 256) / 256 = 0.5, and 0 gives -1.
    return static_cast<double>((GfRand() % (2 * CPerlinTables::B)) - CPerlinTables::B) / CPerlinTables::B;
}

inline double Lerp(double f, double a, double b)
{
    return a + f * (b - a);
}

} // namespace

void CPerlinTables::Init()
{
    for (int i = 0; i < B; ++i)
    {
        p[i] = i;
        g1[i] = Draw();
        for (double& v : g2[i])
            v = Draw();
        // A zero vector (both draws 0) has no direction; it stays zero.
        const double len2 = std::sqrt(g2[i][0] * g2[i][0] + g2[i][1] * g2[i][1]);
        if (len2 > 0)
        {
            g2[i][0] /= len2;
            g2[i][1] /= len2;
        }
        for (double& v : g3[i])
            v = Draw();
        const double len3 = std::sqrt(g3[i][0] * g3[i][0] + g3[i][1] * g3[i][1] + g3[i][2] * g3[i][2]);
        if (len3 > 0)
        {
            const double f = 1.0 / len3;
            for (double& v : g3[i])
                v *= f;
        }
    }
    // Each position, from the top down, swaps with one drawn from all B positions.
    for (int i = B - 1; i >= 0; --i)
    {
        const int k = p[i];
        const int j = GfRand() % B;
        p[i] = p[j];
        p[j] = k;
    }
    // Noise indexes the tables with a sum of two values below B, at most 510, which this copy
    // keeps within kLength.
    for (int i = 0; i < B + 2; ++i)
    {
        p[B + i] = p[i];
        g1[B + i] = g1[i];
        g2[B + i][0] = g2[i][0];
        g2[B + i][1] = g2[i][1];
        for (int k = 0; k < 3; ++k)
            g3[B + i][k] = g3[i][k];
    }
}

double CPerlinTables::Noise3(double x, double y, double z) const
{
    const Axis ax(x), ay(y), az(z);
    const int i = p[ax.b0], j = p[ax.b1];
    const int b00 = p[i + ay.b0], b10 = p[j + ay.b0], b01 = p[i + ay.b1], b11 = p[j + ay.b1];
    const double sx = ax.s, sy = ay.s, sz = az.s;
    auto d = [this](int b, double rx, double ry, double rz)
    { return rx * g3[b][0] + ry * g3[b][1] + rz * g3[b][2]; };
    auto layer = [&](int bz, double rz)
    {
        const double a = Lerp(sx, d(b00 + bz, ax.r0, ay.r0, rz), d(b10 + bz, ax.r1, ay.r0, rz));
        const double b = Lerp(sx, d(b01 + bz, ax.r0, ay.r1, rz), d(b11 + bz, ax.r1, ay.r1, rz));
        return Lerp(sy, a, b);
    };
    const double c = layer(az.b0, az.r0);
    const double e = layer(az.b1, az.r1);
    // At a lattice point every r0 and every fade is 0, so the result is 0; for example, Noise3(2,
    // 3, 5) returns 0.
    return Lerp(sz, c, e) * 1.5;
}
