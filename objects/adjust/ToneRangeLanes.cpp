// Three-Way Correction and Tone Correction, four pixels at a time. Every lane computes
// the double-precision HSL arithmetic of the one-pixel form operation for operation
// (branches become lane selects), so the bytes written are the same; the last pixels
// of a slice take the one-pixel form.
#include "imaging/SimdLanes.h"
#include "objects/adjust/PixelLoop.h"
#include "objects/adjust/ToneKernels.h"
#include "objects/adjust/ToneRangePixels.h"

#include <cstring>

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace tone
{
namespace
{
using gf::algo::VecD;
using gf::algo::VecI4;
// Comparing two VecD values gives one 64-bit mask per lane, all ones where true and zero where
// false; the lane selects below take masks of this type.
typedef long long VecL __attribute__((vector_size(32)));

struct LaneHsl
{
    VecD h, s, l;
};

GF_LANE_INLINE VecD Max(VecD a, VecD b)
{
    return a > b ? a : b;
}
GF_LANE_INLINE VecD Min(VecD a, VecD b)
{
    return a < b ? a : b;
}

// Example: r 1, g 0.5, b 0 gives l 0.5, d 1, s 1 / (2 - 1) = 1 and hue (0.5 / 1 + 0) × 60 = 30. In
// grey lanes d is 0, so the divisions give infinities or NaN, and the final selects replace them
// with 0.
GF_LANE_INLINE LaneHsl ToHsl(VecD r, VecD g, VecD b)
{
    const VecD zero = {}, one = zero + 1;
    const VecD mx = Max(r, Max(g, b)), mn = Min(r, Min(g, b));
    LaneHsl o;
    o.l = (mx + mn) / 2;
    const VecL grey = mx == mn;
    const VecD d = mx - mn;
    const VecD s = d / (o.l < 0.5 ? mx + mn : 2 * one - mx - mn);
    const VecL redTop = r == mx, greenTop = g == mx;
    const VecD num = redTop ? g - b : greenTop ? b - r : r - g;
    const VecD offset = redTop ? zero : greenTop ? zero + 2 : zero + 4;
    VecD h = (num / d + offset) * 60;
    h = h < 0 ? h + 360 : h;
    o.h = grey ? zero : h;
    o.s = grey ? zero : s;
    return o;
}

// Grey lanes (saturation 0) put the lightness in all three channels. The other lanes take each
// channel from HslChannelOf, with the hue shifted by +120 for red and -120 for blue.
GF_LANE_INLINE void ToRgb(const LaneHsl& c, VecD& r, VecD& g, VecD& b)
{
    const VecD m2 = c.l < 0.5 ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s;
    const VecD m1 = 2 * c.l - m2;
    const VecL grey = c.s == 0;
    r = grey ? c.l : HslChannelOf(m1, m2, c.h + 120);
    g = grey ? c.l : HslChannelOf(m1, m2, c.h);
    b = grey ? c.l : HslChannelOf(m1, m2, c.h - 120);
}

// A positive amount raises l by a share of the headroom 1 - l0. A negative amount scales l down;
// for example, amount -0.5 at weight 1 halves l. Zero leaves l unchanged. All calls measure from
// the same l0, so positive gains add to one another instead of compounding.
GF_LANE_INLINE void ChangeLightness(VecD& l, double amount, VecD weight, VecD l0)
{
    if (amount > 0)
        l += amount * weight * (1 - l0);
    else if (amount < 0)
        l *= amount * weight + 1;
}

// Channel values x 255 into bytes: 0 below (and for NaN), 255 above, else truncated.
GF_LANE_INLINE void StorePixels(BYTE* d, const BYTE* p, VecD r, VecD g, VecD b)
{
    const VecD zero = {};
    const VecD top = zero + 255;
    VecD v[3] = {b * 255, g * 255, r * 255};
    VecI4 bytes[3];
    for (int c = 0; c < 3; ++c)
    {
        VecD x = v[c] > 0 ? v[c] : zero;
        x = x >= 255 ? top : x;
        // The conversion truncates toward zero, so 254.9 becomes 254.
        bytes[c] = __builtin_convertvector(x, VecI4);
    }
    VecI4 alpha;
    // The four source words are loaded only for their top bytes; the mask keeps each pixel's alpha
    // and drops its colour.
    std::memcpy(&alpha, p, sizeof alpha);
    const VecI4 words =
        bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (alpha & static_cast<int>(0xFF000000u));
    std::memcpy(d, &words, sizeof words);
}

struct LaneInput
{
    VecD r, g, b, ws, wm, wh;
};

GF_LANE_INLINE LaneInput LoadPixels(const BYTE* p, const ToneWeights& w, const double* fractions)
{
    // The luma index trunc(clamp(0.3 R + 0.6 G + 0.1 B, 0, 255)) in lanes. Vectors are
    // built from their four values at once: filled lane by lane in memory, they would be
    // read back before the lane stores could be forwarded.
    const int B0 = p[0], G0 = p[1], R0 = p[2], B1 = p[4], G1 = p[5], R1 = p[6];
    const int B2 = p[8], G2 = p[9], R2 = p[10], B3 = p[12], G3 = p[13], R3 = p[14];
    const VecD R = {double(R0), double(R1), double(R2), double(R3)};
    const VecD G = {double(G0), double(G1), double(G2), double(G3)};
    const VecD B = {double(B0), double(B1), double(B2), double(B3)};
    const VecD zero = {};
    VecD luma = 0.3 * R + 0.6 * G + 0.1 * B;
    luma = luma > 0 ? luma : zero;
    luma = luma >= 255 ? zero + 255 : luma;
    const VecI4 k = __builtin_convertvector(luma, VecI4);
    const int k0 = k[0], k1 = k[1], k2 = k[2], k3 = k[3];
    LaneInput in;
    // Each byte becomes a fraction through the v / 255 table. The three range weights are looked
    // up by each pixel's luma index.
    in.r = VecD{fractions[R0], fractions[R1], fractions[R2], fractions[R3]};
    in.g = VecD{fractions[G0], fractions[G1], fractions[G2], fractions[G3]};
    in.b = VecD{fractions[B0], fractions[B1], fractions[B2], fractions[B3]};
    in.ws = VecD{w.shadows[k0], w.shadows[k1], w.shadows[k2], w.shadows[k3]};
    in.wm = VecD{w.midtones[k0], w.midtones[k1], w.midtones[k2], w.midtones[k3]};
    in.wh = VecD{w.highlights[k0], w.highlights[k1], w.highlights[k2], w.highlights[k3]};
    return in;
}

// Everything a slice needs, passed by pointer to the lane kernel. Tone Correction uses the same
// job and leaves target and magnitude at zero.
struct ToneRangeJob
{
    const BYTE* src;
    BYTE* dst;
    const ToneWeights* weights;
    const double* fractions;
    // Three-Way: the target colour of each range and the magnitudes; both: the gains.
    double target[3][3];
    double magnitude[3];
    double gain[3];
};

// The three gains on the lightness, back to RGB and into the output.
GF_LANE_INLINE void FinishLanes(const ToneRangeJob& j, LaneHsl c, const LaneInput& in, VecD l0, const BYTE* p,
                                BYTE* d)
{
    ChangeLightness(c.l, j.gain[0], in.ws, l0);
    ChangeLightness(c.l, j.gain[1], in.wm, l0);
    ChangeLightness(c.l, j.gain[2], in.wh, l0);
    VecD r, g, b;
    ToRgb(c, r, g, b);
    StorePixels(d, p, r, g, b);
}

GF_LANE_INLINE void ThreeWayLanes(const ToneRangeJob* job, size_t first, size_t end)
{
    const ToneRangeJob& j = *job;
    for (size_t i = first; i < end; i += 4)
    {
        const BYTE* p = j.src + i * 4;
        const LaneInput in = LoadPixels(p, *j.weights, j.fractions);
        // l0 is the lightness of the colour before the shift toward the targets, so the gains
        // measure their headroom from the input colour.
        const VecD l0 = (Max(in.r, Max(in.g, in.b)) + Min(in.r, Min(in.g, in.b))) / 2;
        VecD moved[3] = {in.r, in.g, in.b};
        const VecD zero = {}, one = zero + 1;
        for (int c = 0; c < 3; ++c)
        {
            const VecD v = moved[c];
            // Every range pulls from the same starting v, and the three pulls are summed. Example:
            // v 0.2, target 1, magnitude 0.5 and weight 0.8 give 0.2 + 0.8 × 0.5 × 0.8 = 0.52. The
            // result is then clamped to [0, 1].
            VecD m = v + (j.target[0][c] - v) * j.magnitude[0] * in.ws +
                     (j.target[1][c] - v) * j.magnitude[1] * in.wm +
                     (j.target[2][c] - v) * j.magnitude[2] * in.wh;
            m = m < 0 ? zero : m;
            moved[c] = m > 1 ? one : m;
        }
        LaneHsl c = ToHsl(moved[0], moved[1], moved[2]);
        FinishLanes(j, c, in, l0, p, j.dst + i * 4);
    }
}

GF_LANE_INLINE void ToneLanes(const ToneRangeJob* job, size_t first, size_t end)
{
    const ToneRangeJob& j = *job;
    for (size_t i = first; i < end; i += 4)
    {
        const BYTE* p = j.src + i * 4;
        const LaneInput in = LoadPixels(p, *j.weights, j.fractions);
        LaneHsl c = ToHsl(in.r, in.g, in.b);
        // Here l0 is the input's own lightness, taken before any gain is applied.
        const VecD l0 = c.l;
        FinishLanes(j, c, in, l0, p, j.dst + i * 4);
    }
}

// The lanes over whole groups of four, the one-pixel form over the rest.
template <void (*Lanes)(const ToneRangeJob*, size_t, size_t), class Single>
void RunToneRange(const ToneRangeJob& job, size_t count, Single&& single)
{
    ForPixels(count,
              [&](size_t first, size_t end)
              {
                  // The slice length is rounded down to a multiple of four, so the lanes never
                  // read past end. Example: first 4000 and end 4011 give split 4008. The lanes
                  // then cover 4000 to 4007, and the one-pixel form covers 4008 to 4010.
                  const size_t split = first + (end - first) / 4 * 4;
                  gf::LaneKernel<Lanes>::Run(&job, first, split);
                  single(split, end);
              });
}
} // namespace

void ThreeWayCorrection(const BYTE* src, BYTE* dst, size_t count, const ToneWeights& w,
                        const ThreeWaySettings& s)
{
    // The job starts with zero targets, magnitudes and gains. The loop sets each range's target to
    // the fully saturated colour of its hue at lightness 0.5.
    ToneRangeJob job{src, dst, &w, ToneFractions(), {}, {}, {}};
    for (int k = 0; k < 3; ++k)
    {
        HslToRgb(s.hue[k], 1, 0.5, job.target[k][0], job.target[k][1], job.target[k][2]);
        job.magnitude[k] = s.magnitude[k];
        job.gain[k] = s.gain[k];
    }
    RunToneRange<ThreeWayLanes>(
        job, count, [&](size_t first, size_t end) { ThreeWayPixels(src, dst, first, end, w, s); });
}

void ToneCorrection(const BYTE* src, BYTE* dst, size_t count, const ToneWeights& w, double shadows,
                    double midtones, double highlights)
{
    // Only the gains are set; target and magnitude stay zero because ToneLanes never reads them.
    ToneRangeJob job{src, dst, &w, ToneFractions(), {}, {}, {shadows, midtones, highlights}};
    RunToneRange<ToneLanes>(job, count,
                            [&](size_t first, size_t end) {
                                ToneCorrectionPixels(src, dst, first, end, w, shadows, midtones, highlights);
                            });
}
} // namespace tone
