// Three-Way Correction and Tone Correction, four pixels at a time. Every lane computes
// the double-precision HSL arithmetic of the one-pixel form operation for operation
// (branches become lane selects), so the bytes written are the same; the last pixels
// of a slice take the one-pixel form.
#include "imaging/SimdLanes.h"
#include "objects/adjust/PixelLoop.h"
#include "objects/adjust/ToneKernels.h"
#include "objects/adjust/ToneRangePixels.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace tone
{
namespace
{
using gf::algo::VecD;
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

GF_LANE_INLINE void ToRgb(const LaneHsl& c, VecD& r, VecD& g, VecD& b)
{
    const VecD m2 = c.l < 0.5 ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s;
    const VecD m1 = 2 * c.l - m2;
    const VecL grey = c.s == 0;
    r = grey ? c.l : HslChannelOf(m1, m2, c.h + 120);
    g = grey ? c.l : HslChannelOf(m1, m2, c.h);
    b = grey ? c.l : HslChannelOf(m1, m2, c.h - 120);
}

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
    for (VecD& x : v)
    {
        x = x > 0 ? x : zero;
        x = x >= 255 ? top : x;
    }
    for (int lane = 0; lane < 4; ++lane)
    {
        d[lane * 4 + 0] = static_cast<BYTE>(static_cast<int>(v[0][lane]));
        d[lane * 4 + 1] = static_cast<BYTE>(static_cast<int>(v[1][lane]));
        d[lane * 4 + 2] = static_cast<BYTE>(static_cast<int>(v[2][lane]));
        d[lane * 4 + 3] = p[lane * 4 + 3];
    }
}

struct LaneInput
{
    VecD r, g, b, ws, wm, wh;
};

GF_LANE_INLINE LaneInput LoadPixels(const BYTE* p, const ToneWeights& w, const double* fractions)
{
    LaneInput in;
    for (int lane = 0; lane < 4; ++lane)
    {
        const BYTE* q = p + lane * 4;
        const int k = ToneLumaIndex(q[2], q[1], q[0]);
        in.r[lane] = fractions[q[2]];
        in.g[lane] = fractions[q[1]];
        in.b[lane] = fractions[q[0]];
        in.ws[lane] = w.shadows[k];
        in.wm[lane] = w.midtones[k];
        in.wh[lane] = w.highlights[k];
    }
    return in;
}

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
        const VecD l0 = (Max(in.r, Max(in.g, in.b)) + Min(in.r, Min(in.g, in.b))) / 2;
        VecD moved[3] = {in.r, in.g, in.b};
        const VecD zero = {}, one = zero + 1;
        for (int c = 0; c < 3; ++c)
        {
            const VecD v = moved[c];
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
                  const size_t split = first + (end - first) / 4 * 4;
                  gf::LaneKernel<Lanes>::Run(&job, first, split);
                  single(split, end);
              });
}
} // namespace

void ThreeWayCorrection(const BYTE* src, BYTE* dst, size_t count, const ToneWeights& w,
                        const ThreeWaySettings& s)
{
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
    ToneRangeJob job{src, dst, &w, ToneFractions(), {}, {}, {shadows, midtones, highlights}};
    RunToneRange<ToneLanes>(job, count,
                            [&](size_t first, size_t end) {
                                ToneCorrectionPixels(src, dst, first, end, w, shadows, midtones, highlights);
                            });
}
} // namespace tone
