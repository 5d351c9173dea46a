// Coloured noise. Every row draws from its own generator seeded from the arguments and
// the row number, so the picture is a fixed function of the call however the rows are
// split between threads, and a wider image extends a narrower one.

#include "platform/imagelib/FilterSupport.h"
#include "platform/imagelib/ImageLibFilters.h"

#include <cmath>
#include <cstdint>

using namespace gf::filters;

namespace
{

// Each call adds a fixed step to the caller's state and then mixes it, so a given starting state
// always yields the same sequence. Every user keeps its own state: the seed, the shuffle and each
// row.
inline uint64_t SplitMix(uint64_t& state)
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Uniform in (0, 1), never 0 or 1, so logarithms stay finite.
inline double Uniform(uint64_t& state)
{
    // Shifting right by 11 leaves a 53-bit integer, and adding one half before scaling keeps every
    // result strictly between 0 and 1.
    return (double(SplitMix(state) >> 11) + 0.5) * (1.0 / 9007199254740992.0);
}

// Gives one value for one channel of one pixel, which the caller clamps to 0..1. Gaussian and
// uniform values centre on 0.5, while exponential and Rayleigh values start at 0 and run upward.
// Spread scales the distance from that start or centre.
double Sample(int kind, double spread, uint64_t& state)
{
    switch (kind)
    {
    case IS_NOISE_GAUSSIAN:
    {
        const double u1 = Uniform(state), u2 = Uniform(state);
        // Box–Muller turns two uniforms into one normal value, so this kind advances the state
        // twice per channel.
        return 0.5 + std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2) * spread;
    }
    case IS_NOISE_NEGEXP:
        return -std::log(Uniform(state)) * spread;
    case IS_NOISE_RAYLEIGH:
        return std::sqrt(-2.0 * std::log(Uniform(state))) * spread;
    default: // uniform
        // With spread 1 (size 100) this covers all of 0..1, and smaller sizes narrow it around
        // 0.5: size 20 gives 0.4..0.6.
        return 0.5 + (Uniform(state) - 0.5) * spread;
    }
}

// Gradient noise on a lattice with a seeded permutation.
class GradientNoise
{
public:
    // Shuffles 0..255 with a Fisher–Yates pass driven by the seed's own generator, then stores the
    // table twice. Lookups at xi + 1 and at m_perm[xi] + yi + 1 (at most 511) then need no
    // wrapping.
    explicit GradientNoise(uint64_t seed)
    {
        for (int i = 0; i < 256; ++i)
            m_perm[i] = BYTE(i);
        for (int i = 255; i > 0; --i)
            std::swap(m_perm[i], m_perm[SplitMix(seed) % uint64_t(i + 1)]);
        for (int i = 0; i < 256; ++i)
            m_perm[256 + i] = m_perm[i];
    }

    // About -1..1.
    double operator()(double x, double y) const
    {
        const double fx = std::floor(x), fy = std::floor(y);
        // Masking with 255 also maps negative coordinates into 0..255, so the lattice repeats
        // every 256 cells in each direction.
        const int xi = int(int64_t(fx) & 255), yi = int(int64_t(fy) & 255);
        const double dx = x - fx, dy = y - fy;
        const double u = Fade(dx), v = Fade(dy);
        const int a = m_perm[xi] + yi, b = m_perm[xi + 1] + yi;
        const double n00 = Grad(m_perm[a], dx, dy), n10 = Grad(m_perm[b], dx - 1, dy);
        const double n01 = Grad(m_perm[a + 1], dx, dy - 1), n11 = Grad(m_perm[b + 1], dx - 1, dy - 1);
        // The four corner gradients are blended with the faded weights. At a lattice point dx = dy
        // = 0, so every corner term there is 0 and the noise is 0.
        const double top = n00 + u * (n10 - n00), bottom = n01 + u * (n11 - n01);
        return top + v * (bottom - top);
    }

private:
    // This is 6t^5 - 15t^4 + 10t^3, which is 0 at 0 and 1 at 1 with flat ends, so neighbouring
    // cells join smoothly.
    static double Fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

    // Eight gradient directions, looked up rather than switched on: the hash is random, so
    // a branch would be mispredicted most of the time.
    static double Grad(int hash, double x, double y)
    {
        static const double kX[8] = {1, -1, 1, -1, 1, -1, 0, 0};
        static const double kY[8] = {1, 1, -1, -1, 0, 0, 1, -1};
        return kX[hash & 7] * x + kY[hash & 7] * y;
    }

    BYTE m_perm[512];
};

} // namespace

BOOL _is5_GenerateColoredNoise(BYTE* pImage, int width, int height, int rowBytes, COLORREF color, int size,
                               int kind)
{
    if (!CheckBuffer(pImage, width, height, 3, rowBytes))
        return FALSE;
    const bool knownKind = kind == IS_NOISE_PERLIN || kind == IS_NOISE_GAUSSIAN || kind == IS_NOISE_NEGEXP ||
                           kind == IS_NOISE_RAYLEIGH || kind == IS_NOISE_UNIFORM;
    if (!knownKind || size < 1 || size > 1000)
    {
        _is5_SetLastError(IS_ERR_BADPARAM);
        return FALSE;
    }
    // The colour's low, middle and high bytes become channels 0, 1 and 2. Each output byte is that
    // channel's value times a factor in 0..1, so no byte exceeds the colour's own.
    const double base[3] = {double(color & 0xFF), double((color >> 8) & 0xFF), double((color >> 16) & 0xFF)};
    // The seed depends only on colour, size and kind, so repeated calls with the same arguments
    // give the same image.
    uint64_t seedState = (uint64_t(color & 0xFFFFFF) << 24) ^ (uint64_t(size) << 8) ^ uint64_t(kind);
    const uint64_t seed = SplitMix(seedState);
    return Guarded(
        [&]
        {
            const int bands = BandCount(height, 32, double(width) * height * 30.0);
            if (kind == IS_NOISE_PERLIN)
            {
                const GradientNoise noise(seed);
                // A larger size lowers the base frequency and coarsens the pattern: size 10
                // crosses one lattice cell every 10 pixels.
                const double freq = 1.0 / size;
                gf::ParallelFor(height, bands,
                                [&](int y0, int y1)
                                {
                                    for (int y = y0; y < y1; ++y)
                                    {
                                        BYTE* p = pImage + size_t(y) * rowBytes;
                                        for (int x = 0; x < width; ++x, p += 3)
                                            for (int c = 0; c < 3; ++c)
                                            {
                                                // Each channel reads its own far-apart region of the lattice.
                                                double n = 0.0, amp = 1.0, f = freq;
                                                for (int octave = 0; octave < 4;
                                                     ++octave, amp *= 0.5, f *= 2.0)
                                                    n += amp * noise(x * f + 57.3 * c, y * f + 91.7 * c);
                                                // The four octaves have amplitudes 1, 0.5, 0.25 and
                                                // 0.125, which add up to 1.875. Dividing by 1.875
                                                // brings the sum back to about one octave's range,
                                                // mapped around 0.5.
                                                const double v = std::clamp(0.5 + 0.5 * n / 1.875, 0.0, 1.0);
                                                p[c] = BYTE(int(base[c] * v + 0.5));
                                            }
                                    }
                                });
                return true;
            }
            // Size is read in hundredths, so size 50 gives spread 0.5.
            const double spread = size / 100.0;
            gf::ParallelFor(height, bands,
                            [&](int y0, int y1)
                            {
                                for (int y = y0; y < y1; ++y)
                                {
                                    // A row's start state comes from the seed and its row number
                                    // alone, so its values do not depend on the band or thread
                                    // that draws it. Draws go in x order, channels 0 to 2.
                                    uint64_t state = seed ^ (uint64_t(y) * 0xD1B54A32D192ED03ull);
                                    BYTE* p = pImage + size_t(y) * rowBytes;
                                    for (int x = 0; x < width; ++x, p += 3)
                                        for (int c = 0; c < 3; ++c)
                                        {
                                            const double v =
                                                std::clamp(Sample(kind, spread, state), 0.0, 1.0);
                                            p[c] = BYTE(int(base[c] * v + 0.5));
                                        }
                                }
                            });
            return true;
        });
}
