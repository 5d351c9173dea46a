// Three-Way Correction and Tone Correction, four or eight pixels at a time. Every lane computes
// the double-precision HSL arithmetic of the one-pixel form operation for operation
// (branches become lane selects), so the bytes written are the same; the last pixels
// of a slice take the one-pixel form.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
// AVX-512 has fused multiply-adds, which round once where the one-pixel form rounds twice.
#pragma GCC optimize("fp-contract=off")
#elif defined(__clang__)
#pragma clang fp contract(off)
#endif
#include "imaging/SimdLanes.h"
#include "objects/common/PixelLoop.h"
#include "objects/adjust/tone/ToneKernels.h"
#include "objects/adjust/tone/ToneRangePixels.h"

#include <cstring>
#include <utility>

namespace tone
{
namespace
{
// N lanes of each kind: 4 (one AVX register, two SSE2 registers) or 8 (one AVX-512
// register).
template <int N> struct Lanes
{
    typedef gf::algo::LaneVector<double, N> D;
    typedef gf::algo::LaneVector<long long, N> L;
    typedef gf::algo::LaneVector<int, N> I;
};

template <class D> struct LaneHsl
{
    D h, s, l;
};

template <class D> GF_LANE_INLINE D Max(D a, D b)
{
    return a > b ? a : b;
}
template <class D> GF_LANE_INLINE D Min(D a, D b)
{
    return a < b ? a : b;
}

template <class D> GF_LANE_INLINE LaneHsl<D> ToHsl(D r, D g, D b)
{
    const D zero = {}, one = zero + 1;
    const D mx = Max(r, Max(g, b)), mn = Min(r, Min(g, b));
    LaneHsl<D> o;
    o.l = (mx + mn) / 2;
    const auto grey = mx == mn;
    const D d = mx - mn;
    const D s = d / (o.l < 0.5 ? mx + mn : 2 * one - mx - mn);
    const auto redTop = r == mx, greenTop = g == mx;
    const D num = redTop ? g - b : greenTop ? b - r : r - g;
    const D offset = redTop ? zero : greenTop ? zero + 2 : zero + 4;
    D h = (num / d + offset) * 60;
    h = h < 0 ? h + 360 : h;
    o.h = grey ? zero : h;
    o.s = grey ? zero : s;
    return o;
}

template <class D> GF_LANE_INLINE void ToRgb(const LaneHsl<D>& c, D& r, D& g, D& b)
{
    const D m2 = c.l < 0.5 ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s;
    const D m1 = 2 * c.l - m2;
    const auto grey = c.s == 0;
    r = grey ? c.l : HslChannelOf(m1, m2, c.h + 120);
    g = grey ? c.l : HslChannelOf(m1, m2, c.h);
    b = grey ? c.l : HslChannelOf(m1, m2, c.h - 120);
}

template <class D> GF_LANE_INLINE void ChangeLightness(D& l, double amount, D weight, D l0)
{
    if (amount > 0)
        l += amount * weight * (1 - l0);
    else if (amount < 0)
        l *= amount * weight + 1;
}

// Channel values x 255 into bytes: 0 below (and for NaN), 255 above, else truncated.
template <int N>
GF_LANE_INLINE void StorePixels(BYTE* d, const BYTE* p, typename Lanes<N>::D r, typename Lanes<N>::D g,
                                typename Lanes<N>::D b)
{
    using D = typename Lanes<N>::D;
    using I = typename Lanes<N>::I;
    const D zero = {};
    const D top = zero + 255;
    D v[3] = {b * 255, g * 255, r * 255};
    I bytes[3];
#pragma GCC unroll 3
    for (int c = 0; c < 3; ++c)
    {
        D x = v[c] > 0 ? v[c] : zero;
        x = x >= 255 ? top : x;
        bytes[c] = __builtin_convertvector(x, I);
    }
    I alpha;
    std::memcpy(&alpha, p, sizeof alpha);
    const I words = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (alpha & static_cast<int>(0xFF000000u));
    std::memcpy(d, &words, sizeof words);
}

template <class D> struct LaneInput
{
    D r, g, b, ws, wm, wh;
};

// A vector of table[index[k]]. Vectors are built from their values at once: filled lane
// by lane in memory, they would be read back before the lane stores could be forwarded.
template <class D, size_t... K>
GF_LANE_INLINE D Lookup(const double* table, const int* index, std::index_sequence<K...>)
{
    if constexpr (sizeof...(K) == 8)
    {
        // Pairs, then halves: three steps deep where lane after lane is eight.
        typedef double D2 __attribute__((vector_size(16)));
        typedef double D4 __attribute__((vector_size(32)));
        const D2 a = {table[index[0]], table[index[1]]}, b = {table[index[2]], table[index[3]]};
        const D2 c = {table[index[4]], table[index[5]]}, d = {table[index[6]], table[index[7]]};
        const D4 low = __builtin_shufflevector(a, b, 0, 1, 2, 3), high = __builtin_shufflevector(c, d, 0, 1, 2, 3);
        return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
    }
    else
        return D{table[index[K]]...};
}

template <int N>
GF_LANE_INLINE LaneInput<typename Lanes<N>::D> LoadPixels(const BYTE* p, const ToneWeights& w,
                                                          const double* fractions)
{
    using D = typename Lanes<N>::D;
    using I = typename Lanes<N>::I;
    constexpr auto lanes = std::make_index_sequence<N>();
    // The luma index trunc(clamp(0.3 R + 0.6 G + 0.1 B, 0, 255)) in lanes.
    I words;
    std::memcpy(&words, p, sizeof words);
    const D Rd = __builtin_convertvector((words >> 16) & 0xFF, D);
    const D Gd = __builtin_convertvector((words >> 8) & 0xFF, D);
    const D Bd = __builtin_convertvector(words & 0xFF, D);
    const D zero = {};
    D luma = 0.3 * Rd + 0.6 * Gd + 0.1 * Bd;
    luma = luma > 0 ? luma : zero;
    luma = luma >= 255 ? zero + 255 : luma;
    const I k = __builtin_convertvector(luma, I);
    LaneInput<D> in;
    if constexpr (N == 8)
    {
        // Eight lanes divide, and take Bernstein weights from their formula (the very
        // operations that filled the tables): a vector of eight looked-up values costs
        // more than a division.
        in.r = Rd / 255;
        in.g = Gd / 255;
        in.b = Bd / 255;
        if (w.kind == 0)
        {
            const D x = __builtin_convertvector(k, D) / 255;
            in.ws = (1 - x) * (1 - x);
            in.wm = 2 * x * (1 - x);
            in.wh = x * x;
            return in;
        }
        int K[N];
        std::memcpy(K, &k, sizeof K);
        in.ws = Lookup<D>(w.shadows, K, lanes);
        in.wm = Lookup<D>(w.midtones, K, lanes);
        in.wh = Lookup<D>(w.highlights, K, lanes);
        return in;
    }
    int B[N], G[N], R[N];
#pragma GCC unroll 8
    for (int n = 0; n < N; ++n)
        B[n] = p[4 * n], G[n] = p[4 * n + 1], R[n] = p[4 * n + 2];
    int K[N];
    std::memcpy(K, &k, sizeof K);
    in.r = Lookup<D>(fractions, R, lanes);
    in.g = Lookup<D>(fractions, G, lanes);
    in.b = Lookup<D>(fractions, B, lanes);
    in.ws = Lookup<D>(w.shadows, K, lanes);
    in.wm = Lookup<D>(w.midtones, K, lanes);
    in.wh = Lookup<D>(w.highlights, K, lanes);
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
template <int N, class D>
GF_LANE_INLINE void FinishLanes(const ToneRangeJob& j, LaneHsl<D> c, const LaneInput<D>& in, D l0,
                                const BYTE* p, BYTE* d)
{
    ChangeLightness(c.l, j.gain[0], in.ws, l0);
    ChangeLightness(c.l, j.gain[1], in.wm, l0);
    ChangeLightness(c.l, j.gain[2], in.wh, l0);
    D r, g, b;
    ToRgb(c, r, g, b);
    StorePixels<N>(d, p, r, g, b);
}

template <int N> GF_LANE_INLINE void ThreeWayLanes(const ToneRangeJob* job, size_t first, size_t end)
{
    using D = typename Lanes<N>::D;
    // The settings in locals: the byte stores below may alias the job for all the
    // compiler knows, which would reload every one of them for every group.
    const ToneRangeJob j = *job;
    const ToneWeights& w = *j.weights;
    for (size_t i = first; i < end; i += N)
    {
        const BYTE* p = j.src + i * 4;
        const LaneInput<D> in = LoadPixels<N>(p, w, j.fractions);
        const D l0 = (Max(in.r, Max(in.g, in.b)) + Min(in.r, Min(in.g, in.b))) / 2;
        D moved[3] = {in.r, in.g, in.b};
        const D zero = {}, one = zero + 1;
#pragma GCC unroll 3
        for (int c = 0; c < 3; ++c)
        {
            const D v = moved[c];
            D m = v + (j.target[0][c] - v) * j.magnitude[0] * in.ws +
                  (j.target[1][c] - v) * j.magnitude[1] * in.wm +
                  (j.target[2][c] - v) * j.magnitude[2] * in.wh;
            m = m < 0 ? zero : m;
            moved[c] = m > 1 ? one : m;
        }
        LaneHsl<D> c = ToHsl(moved[0], moved[1], moved[2]);
        FinishLanes<N>(j, c, in, l0, p, j.dst + i * 4);
    }
}

template <int N> GF_LANE_INLINE void ToneLanes(const ToneRangeJob* job, size_t first, size_t end)
{
    using D = typename Lanes<N>::D;
    const ToneRangeJob j = *job;
    const ToneWeights& w = *j.weights;
    for (size_t i = first; i < end; i += N)
    {
        const BYTE* p = j.src + i * 4;
        const LaneInput<D> in = LoadPixels<N>(p, w, j.fractions);
        LaneHsl<D> c = ToHsl(in.r, in.g, in.b);
        const D l0 = c.l;
        FinishLanes<N>(j, c, in, l0, p, j.dst + i * 4);
    }
}

// Eight lanes in AVX-512 registers where gf::Avx512LanesActive(): twice the pixels per
// instruction of the AVX2 form, with the same arithmetic.
GF_AVX512_TARGET void ThreeWayWide(const ToneRangeJob* job, size_t first, size_t end)
{
    ThreeWayLanes<8>(job, first, end);
}
GF_AVX512_TARGET void ToneWide(const ToneRangeJob* job, size_t first, size_t end)
{
    ToneLanes<8>(job, first, end);
}

// The lanes over whole groups, the one-pixel form over the rest.
template <void (*Lanes4)(const ToneRangeJob*, size_t, size_t),
          void (*Lanes8)(const ToneRangeJob*, size_t, size_t), class Single>
void RunToneRange(const ToneRangeJob& job, size_t count, Single&& single)
{
    const bool wide = gf::Avx512LanesActive();
    ForPixels(count,
              [&](size_t first, size_t end)
              {
                  size_t split = first;
                  if (wide)
                  {
                      split = first + (end - first) / 8 * 8;
                      Lanes8(&job, first, split);
                  }
                  else
                  {
                      split = first + (end - first) / 4 * 4;
                      gf::LaneKernel<Lanes4>::Run(&job, first, split);
                  }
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
        HslDegreesToRgb(s.hue[k], 1, 0.5, job.target[k][0], job.target[k][1], job.target[k][2]);
        job.magnitude[k] = s.magnitude[k];
        job.gain[k] = s.gain[k];
    }
    RunToneRange<ThreeWayLanes<4>, ThreeWayWide>(
        job, count, [&](size_t first, size_t end) { ThreeWayPixels(src, dst, first, end, w, s); });
}

void ToneCorrection(const BYTE* src, BYTE* dst, size_t count, const ToneWeights& w, double shadows,
                    double midtones, double highlights)
{
    ToneRangeJob job{src, dst, &w, ToneFractions(), {}, {}, {shadows, midtones, highlights}};
    RunToneRange<ToneLanes<4>, ToneWide>(
        job, count,
        [&](size_t first, size_t end)
        { ToneCorrectionPixels(src, dst, first, end, w, shadows, midtones, highlights); });
}
} // namespace tone
