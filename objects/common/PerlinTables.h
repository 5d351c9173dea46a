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

    // One coordinate's lattice cell, its successor and the two fractions, with
    // the fade of the first fraction.
    struct Axis
    {
        int b0, b1;
        double r0, r1, s;
        explicit Axis(double v)
        {
            const double t = v + N;
            const int it = static_cast<int>(t);
            b0 = it & BM;
            b1 = (b0 + 1) & BM;
            r0 = t - it;
            r1 = r0 - 1.0;
            s = r0 * r0 * (3.0 - 2.0 * r0);
        }
    };

    // Gradient noise at (x, y) over g2, times 1.5.
    double Noise2(double x, double y) const { return Noise2(Axis(x), Axis(y)); }
    // The same from the axes of x and y; rows or columns of samples share one.
    double Noise2(const Axis& ax, const Axis& ay) const
    {
        const int i = p[ax.b0], j = p[ax.b1];
        const int b00 = p[i + ay.b0], b10 = p[j + ay.b0], b01 = p[i + ay.b1], b11 = p[j + ay.b1];
        double u = ax.r0 * g2[b00][0] + ay.r0 * g2[b00][1];
        double v = ax.r1 * g2[b10][0] + ay.r0 * g2[b10][1];
        const double a = u + ax.s * (v - u);
        u = ax.r0 * g2[b01][0] + ay.r1 * g2[b01][1];
        v = ax.r1 * g2[b11][0] + ay.r1 * g2[b11][1];
        const double b = u + ax.s * (v - u);
        return (a + ay.s * (b - a)) * 1.5;
    }
    // Gradient noise at (x, y, z) over g3, times 1.5.
    double Noise3(double x, double y, double z) const;

    int p[kLength];
    double g1[kLength];
    double g2[kLength][2];
    double g3[kLength][3];
};
