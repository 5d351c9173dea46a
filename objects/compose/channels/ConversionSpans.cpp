// RGB to HSV and RGB to Lab four pixels at a time. Every lane computes the double
// arithmetic of the one-pixel form operation for operation (branches become lane
// selects), so HSV gives the same bytes by construction. Lab's cube roots come from a
// table guess and two Halley steps instead of pow: within 1e-13 of it, so a truncated
// value farther than 1e-9 from every integer truncates alike; a pixel with any value
// closer takes its grey's bytes or goes through the one-pixel form.
#include "objects/compose/channels/ConversionSpans.h"

#include "imaging/SimdLanes.h"
#include "objects/compose/channels/GraphConversions.h"

#include <cmath>
#include <cstring>

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace convert
{
namespace
{
using gf::algo::VecB16;
using gf::algo::VecD;
using gf::algo::VecI4;
using gf::algo::VecL4;

constexpr double kUnit = 0.00392156862745098;

// Channel C of four B, G, R, A pixels.
template <int C> GF_LANE_INLINE VecD Channel(VecB16 px)
{
    const VecB16 zero = {};
    const VecB16 wide = __builtin_shufflevector(px, zero, C, 16, 16, 16, C + 4, 16, 16, 16, C + 8, 16, 16, 16,
                                                C + 12, 16, 16, 16);
    return __builtin_convertvector(reinterpret_cast<const VecI4&>(wide), VecD);
}

// Truncated toward zero, as static_cast<int> does, then kept to its low byte.
GF_LANE_INLINE VecI4 LowByte(VecD v)
{
    return __builtin_convertvector(v, VecI4) & 0xFF;
}

// Four pixels of bytes B, G, R from the lanes and alpha from `alpha`'s top bytes.
GF_LANE_INLINE void StorePixels(BYTE* d, VecI4 b, VecI4 g, VecI4 r, VecI4 alpha)
{
    const VecI4 words = b | (g << 8) | (r << 16) | (alpha & static_cast<int>(0xFF000000u));
    std::memcpy(d, &words, sizeof words);
}

GF_LANE_INLINE VecD Max(VecD a, VecD b)
{
    return a > b ? a : b;
}
GF_LANE_INLINE VecD Min(VecD a, VecD b)
{
    return a < b ? a : b;
}

// int(v * 255.999) of values on 0..1.
GF_LANE_INLINE VecI4 Encode(VecD v)
{
    return __builtin_convertvector(v * 255.999, VecI4);
}

GF_LANE_INLINE size_t HsvLanes(const BYTE* src, BYTE* dst, size_t count)
{
    const VecD zero = {};
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        VecB16 px;
        std::memcpy(&px, src + i * 4, sizeof px);
        const VecD r = Channel<2>(px) * kUnit, g = Channel<1>(px) * kUnit, b = Channel<0>(px) * kUnit;
        const VecD mx = Max(r, Max(g, b)), mn = Min(r, Min(g, b));
        const VecD d = mx - mn;
        const VecD s = d / mx;
        const VecL4 redTop = r == mx;
        const VecL4 blueTop = (b == mx) & (g != mx);
        const VecD num = redTop ? g - b : blueTop ? r - g : b - r;
        const VecD offset = redTop ? zero : blueTop ? zero + 4 : zero + 2;
        VecD h = (num / d + offset) * (1.0 / 6);
        h = h < 0 ? h + 1 : h > 1 ? h - 1 : h;
        const VecL4 lit = mx != 0;
        h = (lit & (s != 0)) ? h : zero;
        const VecD sat = lit ? s : zero;
        VecI4 alpha;
        std::memcpy(&alpha, &px, sizeof alpha);
        StorePixels(dst + i * 4, Encode(mx), Encode(sat), Encode(h), alpha);
    }
    return i;
}

// Guesses of the cube root at the middle of each 1/1024 of 0..1 (and one step beyond).
struct CubeRootGuesses
{
    static constexpr int kSteps = 1024;
    double v[kSteps + 1];
    CubeRootGuesses()
    {
        for (int k = 0; k <= kSteps; ++k)
            v[k] = std::cbrt((k + 0.5) / kSteps);
    }
};

// The Lab bytes of every grey, by the one-pixel form: greys give a and b next to 128,
// where the last bit of the cube roots decides.
struct GreyLab
{
    BYTE v[256][4];
    GreyLab()
    {
        for (int t = 0; t < 256; ++t)
        {
            const BYTE grey[4] = {BYTE(t), BYTE(t), BYTE(t), 0};
            RgbToLab(grey, v[t]);
        }
    }
};

struct LabTables
{
    const double* guesses;
    const GreyLab* greys;
};

GF_LANE_INLINE VecD CubeRoot(VecD v, const double* guesses)
{
    VecD x = v * CubeRootGuesses::kSteps;
    x = x < CubeRootGuesses::kSteps ? x : VecD{} + CubeRootGuesses::kSteps;
    const VecI4 k = __builtin_convertvector(x, VecI4);
    VecD c = {guesses[k[0]], guesses[k[1]], guesses[k[2]], guesses[k[3]]};
    for (int step = 0; step < 2; ++step)
    {
        const VecD c3 = c * c * c;
        c = c * (c3 + 2 * v) / (2 * c3 + v);
    }
    return c;
}

GF_LANE_INLINE VecD LabF(VecD v, const double* guesses)
{
    return v > 0.008856 ? CubeRoot(v, guesses) : 7.78 * v + 0.13793103448275862;
}

// Lanes whose value lies within 1e-9 of an integer.
GF_LANE_INLINE VecL4 NearInteger(VecD v)
{
    constexpr double kRound = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer
    const VecD nearest = (v + kRound) - kRound;
    const VecD gap = v - nearest;
    return (gap < 1e-9) & (gap > -1e-9);
}

// v > 0 ? int(min(v, hi)) : 0, kept to its low byte.
GF_LANE_INLINE VecI4 Clamped(VecD v, double hi)
{
    const VecD zero = {};
    const VecD top = zero + hi;
    v = v < top ? v : top;
    return LowByte(v > 0 ? v : zero);
}

GF_LANE_INLINE size_t LabLanes(const BYTE* src, BYTE* dst, size_t count, const LabTables* tables)
{
    const double* guesses = tables->guesses;
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        VecB16 px;
        std::memcpy(&px, src + i * 4, sizeof px);
        const VecD r = Channel<2>(px) * kUnit, g = Channel<1>(px) * kUnit, b = Channel<0>(px) * kUnit;
        const VecD y = 0.222 * r + 0.707 * g + 0.071 * b;
        const VecD x = (0.431 * r + 0.342 * g + 0.178 * b) * 1.0515247108307046;
        const VecD z = (0.02 * r + 0.13 * g + 0.939 * b) * 0.9182736455463728;
        const VecD fy = LabF(y, guesses), fx = LabF(x, guesses), fz = LabF(z, guesses);
        const VecD lstar = y > 0.008856 ? 116 * fy - 16 : 903.3 * y;
        const VecD lv = lstar * 2.5599, av = (fx - fy) * 635 + 128, bv = (fy - fz) * 254 + 128;
        const VecL4 close = NearInteger(lv) | NearInteger(av) | NearInteger(bv);
        VecI4 alpha;
        std::memcpy(&alpha, &px, sizeof alpha);
        BYTE* d = dst + i * 4;
        StorePixels(d, Clamped(bv, 255.999), Clamped(av, 255.999), Clamped(lv, 256), alpha);
        if (close[0] | close[1] | close[2] | close[3])
            for (int lane = 0; lane < 4; ++lane)
                if (close[lane])
                {
                    BYTE one[4];
                    std::memcpy(one, reinterpret_cast<const BYTE*>(&px) + lane * 4, 4);
                    if (one[0] == one[1] && one[1] == one[2])
                    {
                        std::memcpy(d + lane * 4, tables->greys->v[one[0]], 3);
                        d[lane * 4 + 3] = one[3];
                    }
                    else
                        RgbToLab(one, d + lane * 4);
                }
    }
    return i;
}
} // namespace

void RgbToHsvSpan(const BYTE* src, BYTE* dst, size_t count)
{
    const size_t done = gf::LaneKernel<&HsvLanes>::Run(src, dst, count);
    PixelSpan<&RgbToHsv>(src + done * 4, dst + done * 4, count - done);
}

void RgbToLabSpan(const BYTE* src, BYTE* dst, size_t count)
{
    static const CubeRootGuesses guesses;
    static const GreyLab greys;
    const LabTables tables{guesses.v, &greys};
    const size_t done = gf::LaneKernel<&LabLanes>::Run(src, dst, count, &tables);
    PixelSpan<&RgbToLab>(src + done * 4, dst + done * 4, count - done);
}
} // namespace convert
