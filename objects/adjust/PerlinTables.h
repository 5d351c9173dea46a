#pragma once
// Classic gradient-noise tables of 256 entries (permutation, one-, two- and
// three-component gradients), drawn from the thread's C-runtime generator when
// an object is constructed, and the two- and three-dimensional noise over them.
// Noise (Fractal), Mosaic and both Turbulence objects own one each.

class CPerlinTables
{
public:
    static constexpr int B = 256, BM = 255, N = 4096, kLength = 2 * B + 2;

    // Fills the tables from GfRand: per entry one 1-D value, two 2-D and three
    // 3-D components (each ((r mod 2B) - B) / B), then the shuffle of the
    // permutation, then the copies into the upper half.
    void Init();

    // Gradient noise at (x, y) over g2, times 1.5.
    double Noise2(double x, double y) const;
    // Gradient noise at (x, y, z) over g3, times 1.5.
    double Noise3(double x, double y, double z) const;

    int p[kLength];
    double g1[kLength];
    double g2[kLength][2];
    double g3[kLength][3];
};
