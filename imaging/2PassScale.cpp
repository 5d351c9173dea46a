/*
 * Horizontal and vertical filtering kernels for the two-pass scaler. Tap lists have their zero
 * weights trimmed by TrimTaps and are then padded by PadTaps to one common count K.
 * FilterRowPadded can then sum four output pixels side by side with AVX2, SSE2 or plain code, each
 * path handing the outputs it did not reach to the next. SetScaled and AccumulateScaled add one
 * whole source row times a weight into a float row, and StoreSums turns those sums into bytes.
 * Every path multiplies and adds in double and rounds the sum to float after each step, so all
 * paths give the same bytes.
 */
#include "imaging/2PassScale.h"

#include "platform/base/Simd.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
// The AVX2 kernels are compiled only for x86-64 with GCC-style target attributes; whether they run
// is decided at each call by UseAvx2.
#define GF_RESAMPLE_AVX2 1
#include <immintrin.h>
#endif

namespace gf
{

// weights[i - left] belongs to source index i, and the returned pointer moves forward past the
// dropped leading zeros. Example: left 3, right 7, weights {0, 0.5, 0.5, 0, 0} gives first 4,
// count 2, pointer weights + 1. An all-zero row keeps first = left with count 0.
TapRow TrimTaps(const double* weights, int left, int right)
{
    int first = left, last = right;
    while (first <= last && weights[first - left] == 0.0)
        first++;
    while (last >= first && weights[last - left] == 0.0)
        last--;
    if (first > last)
        return TapRow{weights, left, 0};
    return TapRow{weights + (first - left), first, last - first + 1};
}

PaddedTaps PadTaps(const std::vector<TapRow>& taps, int srcLength)
{
    PaddedTaps p;
    for (const TapRow& t : taps)
        p.K = std::max(p.K, t.count);
    // K is at least 1, so a pass whose rows are all zero still gets a window. It is at most
    // srcLength, so every window of K samples fits inside the line.
    p.K = std::max(1, std::min(p.K, srcLength));
    p.start.resize(taps.size());
    p.weights.assign(taps.size() * (size_t)p.K, 0.0);
    for (size_t u = 0; u < taps.size(); u++)
    {
        const TapRow& t = taps[u];
        // A window of K samples inside the line that covers the row's own taps; the extra
        // weights are 0 and add exactly nothing.
        const int start = std::max(0, std::min(t.first, srcLength - p.K));
        p.start[u] = start;
        double* w = p.weights.data() + u * (size_t)p.K;
        // Each row's weights land at their offset inside the window, and the other slots keep the
        // 0 from assign. Example: srcLength 10, K 4, first 8, count 2 gives start min(8, 6) = 6,
        // with the weights in slots 2 and 3.
        for (int i = 0; i < t.count; i++)
            w[t.first - start + i] = t.weights[i];
    }
    p.endFor3 = 0;
    // This stops at the first output whose window reaches the last source pixel. Example:
    // srcLength 10, K 3: start 6 reads pixels 6..8, and the fourth byte fetched at pixel 8 lies in
    // pixel 9; start 7 gives 7 + 3 = 10, which would read past the line.
    while (p.endFor3 < (int)taps.size() && p.start[p.endFor3] + p.K < srcLength)
        p.endFor3++;
    return p;
}

#if defined(__SSE2__)
namespace
{
// Four bytes from s are zero-extended into four 32-bit lanes; memcpy allows any alignment.
inline __m128i Expand4(const BYTE* s)
{
    int bytes;
    std::memcpy(&bytes, s, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
}

// sum = float(double(sum) + double(v) * w), on two channels at once.
inline __m128d Step(__m128d sum, __m128i v32, __m128d w)
{
    return _mm_cvtps_pd(_mm_cvtpd_ps(_mm_add_pd(sum, _mm_mul_pd(_mm_cvtepi32_pd(v32), w))));
}

// Writes the first C of four sums (channels 0-1 in lo, 2-3 in hi).
template <int C> inline void Store4(BYTE* dst, __m128d lo, __m128d hi, bool roundToNearest)
{
    // _mm_cvttpd_epi32 truncates, so adding 0.5 first matches the scalar (BYTE)(sum + 0.5).
    if (roundToNearest)
    {
        const __m128d half = _mm_set1_pd(0.5);
        lo = _mm_add_pd(lo, half);
        hi = _mm_add_pd(hi, half);
    }
    const __m128i ints = _mm_unpacklo_epi64(_mm_cvttpd_epi32(lo), _mm_cvttpd_epi32(hi));
    // Saturating packs narrow 32 to 16 to 8 bits, leaving the four channels in the low four bytes.
    // Only C of them are written, so a 3-channel output does not overwrite the next pixel.
    const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(ints, ints), _mm_setzero_si128()));
    std::memcpy(dst, &packed, C);
}

// Four output pixels at a time: eight independent sums hide the conversion latency.
// Reads four bytes per source pixel; returns the first output not done.
template <int C>
int FilterRowSse2(const BYTE* src, BYTE* dst, const PaddedTaps& taps, int u, int uEnd, bool roundToNearest)
{
    const int K = taps.K;
    // Groups of four outputs; the plain code finishes the tail from the returned u.
    for (; u + 4 <= uEnd; u += 4)
    {
        const BYTE* s0 = src + (size_t)taps.start[u] * C;
        const BYTE* s1 = src + (size_t)taps.start[u + 1] * C;
        const BYTE* s2 = src + (size_t)taps.start[u + 2] * C;
        const BYTE* s3 = src + (size_t)taps.start[u + 3] * C;
        const double* w0 = taps.weights.data() + (size_t)u * K;
        const double* w1 = w0 + K;
        const double* w2 = w1 + K;
        const double* w3 = w2 + K;
        __m128d a0 = _mm_setzero_pd(), b0 = a0, a1 = a0, b1 = a0, a2 = a0, b2 = a0, a3 = a0, b3 = a0;
        for (int i = 0; i < K; i++)
        {
            __m128i v = Expand4(s0 + i * C);
            __m128d w = _mm_set1_pd(w0[i]);
            a0 = Step(a0, v, w);
            // Shuffle 0x4E swaps the 64-bit halves, bringing channels 2 and 3 into the low lanes
            // that _mm_cvtepi32_pd converts.
            b0 = Step(b0, _mm_shuffle_epi32(v, 0x4E), w);
            v = Expand4(s1 + i * C);
            w = _mm_set1_pd(w1[i]);
            a1 = Step(a1, v, w);
            b1 = Step(b1, _mm_shuffle_epi32(v, 0x4E), w);
            v = Expand4(s2 + i * C);
            w = _mm_set1_pd(w2[i]);
            a2 = Step(a2, v, w);
            b2 = Step(b2, _mm_shuffle_epi32(v, 0x4E), w);
            v = Expand4(s3 + i * C);
            w = _mm_set1_pd(w3[i]);
            a3 = Step(a3, v, w);
            b3 = Step(b3, _mm_shuffle_epi32(v, 0x4E), w);
        }
        Store4<C>(dst + (size_t)u * C, a0, b0, roundToNearest);
        Store4<C>(dst + (size_t)(u + 1) * C, a1, b1, roundToNearest);
        Store4<C>(dst + (size_t)(u + 2) * C, a2, b2, roundToNearest);
        Store4<C>(dst + (size_t)(u + 3) * C, a3, b3, roundToNearest);
    }
    return u;
}
} // namespace
#endif

#if defined(GF_RESAMPLE_AVX2)
// 256-bit variants, chosen at run time. The same operations in the same order as the SSE2
// and scalar code (no fused multiply-add), so every result is bit-identical.
namespace
{
bool UseAvx2()
{
    // Checked at run time on each call, so one build runs both with and without AVX2.
    return ActiveSimdLevel() == SimdLevel::Avx2;
}

__attribute__((target("avx2"))) inline __m256d Expand4Avx(const BYTE* s)
{
    int bytes;
    std::memcpy(&bytes, s, 4);
    // Four bytes become four doubles, one lane per channel.
    return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(bytes)));
}

__attribute__((target("avx2"))) inline __m256d StepAvx(__m256d sum, __m256d v, __m256d w)
{
    // Rounds to float after each addition, as Step does, but on four channels at once.
    return _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_add_pd(sum, _mm256_mul_pd(v, w))));
}

template <int C>
__attribute__((target("avx2"))) inline void Store4Avx(BYTE* dst, __m256d sum, bool roundToNearest)
{
    if (roundToNearest)
        sum = _mm256_add_pd(sum, _mm256_set1_pd(0.5));
    // Truncating conversion of all four lanes; rounding was added above.
    const __m128i ints = _mm256_cvttpd_epi32(sum);
    const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(ints, ints), _mm_setzero_si128()));
    std::memcpy(dst, &packed, C);
}

template <int C>
__attribute__((target("avx2"))) int FilterRowAvx2(const BYTE* src, BYTE* dst, const PaddedTaps& taps, int u,
                                                  int uEnd, bool roundToNearest)
{
    const int K = taps.K;
    for (; u + 4 <= uEnd; u += 4)
    {
        const BYTE* s0 = src + (size_t)taps.start[u] * C;
        const BYTE* s1 = src + (size_t)taps.start[u + 1] * C;
        const BYTE* s2 = src + (size_t)taps.start[u + 2] * C;
        const BYTE* s3 = src + (size_t)taps.start[u + 3] * C;
        const double* w0 = taps.weights.data() + (size_t)u * K;
        const double* w1 = w0 + K;
        const double* w2 = w1 + K;
        const double* w3 = w2 + K;
        __m256d a0 = _mm256_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;
        for (int i = 0; i < K; i++)
        {
            a0 = StepAvx(a0, Expand4Avx(s0 + i * C), _mm256_set1_pd(w0[i]));
            a1 = StepAvx(a1, Expand4Avx(s1 + i * C), _mm256_set1_pd(w1[i]));
            a2 = StepAvx(a2, Expand4Avx(s2 + i * C), _mm256_set1_pd(w2[i]));
            a3 = StepAvx(a3, Expand4Avx(s3 + i * C), _mm256_set1_pd(w3[i]));
        }
        Store4Avx<C>(dst + (size_t)u * C, a0, roundToNearest);
        Store4Avx<C>(dst + (size_t)(u + 1) * C, a1, roundToNearest);
        Store4Avx<C>(dst + (size_t)(u + 2) * C, a2, roundToNearest);
        Store4Avx<C>(dst + (size_t)(u + 3) * C, a3, roundToNearest);
    }
    return u;
}

__attribute__((target("avx2"))) size_t AccumulateScaledAvx2(float* acc, const BYTE* src, double w, size_t n,
                                                            bool first)
{
    const __m256d vw = _mm256_set1_pd(w);
    size_t k = 0;
    // Eight bytes per step as two groups of four doubles. It returns how far it got, so the
    // caller's SSE2 and plain loops take the rest.
    for (; k + 8 <= n; k += 8)
    {
        const __m128i b = _mm_loadl_epi64((const __m128i*)(src + k));
        __m256d p0 = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_cvtepu8_epi32(b)), vw);
        __m256d p1 = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(b, 4))), vw);
        // On the first tap, acc is not read, so its previous contents do not matter.
        if (!first)
        {
            p0 = _mm256_add_pd(_mm256_cvtps_pd(_mm_loadu_ps(acc + k)), p0);
            p1 = _mm256_add_pd(_mm256_cvtps_pd(_mm_loadu_ps(acc + k + 4)), p1);
        }
        _mm_storeu_ps(acc + k, _mm256_cvtpd_ps(p0));
        _mm_storeu_ps(acc + k + 4, _mm256_cvtpd_ps(p1));
    }
    return k;
}
} // namespace
#endif

namespace
{
// Plain code for N outputs from u on, their sums side by side so that they overlap in time.
template <int C, int N>
inline void FilterOutputs(const BYTE* src, BYTE* dst, const PaddedTaps& taps, int u, bool roundToNearest)
{
    const int K = taps.K;
    // All N x C sums start at zero.
    float sum[N][C] = {};
    // Taps are the outer loop and outputs the inner one. Each output still adds its products in
    // tap order, exactly like the vector kernels.
    for (int i = 0; i < K; i++)
        for (int j = 0; j < N; j++)
        {
            const BYTE* s = src + ((size_t)taps.start[u + j] + i) * C;
            const double w = taps.weights[(size_t)(u + j) * K + i];
            for (int c = 0; c < C; c++)
                sum[j][c] = (float)((double)sum[j][c] + (double)s[c] * w);
        }
    for (int j = 0; j < N; j++)
        for (int c = 0; c < C; c++)
            dst[(size_t)(u + j) * C + c] = roundToNearest ? (BYTE)((double)sum[j][c] + 0.5) : (BYTE)sum[j][c];
}

// Four outputs at a time, the rest one by one. (A group cut short at run time lost one
// float rounding of its sums under GCC 12's -O3 vectoriser; fixed group sizes keep them.)
template <int C>
void FilterRowScalar(const BYTE* src, BYTE* dst, const PaddedTaps& taps, int u, int uEnd, bool roundToNearest)
{
    for (; u + 4 <= uEnd; u += 4)
        FilterOutputs<C, 4>(src, dst, taps, u, roundToNearest);
    for (; u < uEnd; u++)
        FilterOutputs<C, 1>(src, dst, taps, u, roundToNearest);
}

template <int C>
void FilterRowPaddedC(const BYTE* src, BYTE* dst, const PaddedTaps& taps, int dstW, bool roundToNearest)
{
    int u = 0;
    // The vector kernels hold one pixel's channels in their lanes, so only 3- and 4-channel rows
    // use them.
    if constexpr (C >= 3)
    {
        // The vector kernels read four bytes per pixel: with three channels only the outputs
        // whose window ends before the last source pixel may use them.
        const int uEnd = C == 4 ? dstW : std::min(dstW, taps.endFor3);
#if defined(GF_RESAMPLE_AVX2)
        // If AVX2 has run, fewer than four outputs remain below uEnd. The SSE2 loop then does
        // nothing and the plain code takes the rest.
        if (UseAvx2())
            u = FilterRowAvx2<C>(src, dst, taps, u, uEnd, roundToNearest);
#endif
#if defined(__SSE2__)
        u = FilterRowSse2<C>(src, dst, taps, u, uEnd, roundToNearest);
#endif
    }
    FilterRowScalar<C>(src, dst, taps, u, dstW, roundToNearest);
}
} // namespace

void FilterRowPadded(const BYTE* src, BYTE* dst, const PaddedTaps& taps, int dstW, int channels,
                     bool roundToNearest)
{
    // Any other channel count writes nothing to dst.
    switch (channels)
    {
    case 1:
        FilterRowPaddedC<1>(src, dst, taps, dstW, roundToNearest);
        break;
    case 3:
        FilterRowPaddedC<3>(src, dst, taps, dstW, roundToNearest);
        break;
    case 4:
        FilterRowPaddedC<4>(src, dst, taps, dstW, roundToNearest);
        break;
    default:
        break;
    }
}

namespace
{
// acc[k] = src[k] * w (First) or acc[k] + src[k] * w, each sum in double and stored as float.
template <bool First> void ScaleRowInto(float* acc, const BYTE* src, double w, size_t n)
{
    size_t k = 0;
#if defined(GF_RESAMPLE_AVX2)
    // AVX2 takes whole groups of eight. The SSE2 loop resumes at k and finds no full group left
    // when AVX2 has run.
    if (UseAvx2())
        k = AccumulateScaledAvx2(acc, src, w, n, First);
#endif
#if defined(__SSE2__)
    const __m128d vw = _mm_set1_pd(w);
    const __m128i zero = _mm_setzero_si128();
    for (; k + 8 <= n; k += 8)
    {
        __m128i b = _mm_loadl_epi64((const __m128i*)(src + k));
        __m128i w16 = _mm_unpacklo_epi8(b, zero);
        __m128i lo32 = _mm_unpacklo_epi16(w16, zero);
        __m128i hi32 = _mm_unpackhi_epi16(w16, zero);
        __m128d p0 = _mm_mul_pd(_mm_cvtepi32_pd(lo32), vw);
        // Shuffle 0x4E moves integers 2 and 3 into the low half, since _mm_cvtepi32_pd converts
        // only the low two.
        __m128d p1 = _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(lo32, 0x4E)), vw);
        __m128d p2 = _mm_mul_pd(_mm_cvtepi32_pd(hi32), vw);
        __m128d p3 = _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(hi32, 0x4E)), vw);
        if constexpr (!First)
        {
            __m128 a0 = _mm_loadu_ps(acc + k);
            __m128 a1 = _mm_loadu_ps(acc + k + 4);
            p0 = _mm_add_pd(_mm_cvtps_pd(a0), p0);
            // _mm_movehl_ps brings the upper two floats of a0 down, so each accumulator pair lines
            // up with its product.
            p1 = _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(a0, a0)), p1);
            p2 = _mm_add_pd(_mm_cvtps_pd(a1), p2);
            p3 = _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(a1, a1)), p3);
        }
        // _mm_movelh_ps joins two pairs of rounded floats back into four consecutive sums.
        _mm_storeu_ps(acc + k, _mm_movelh_ps(_mm_cvtpd_ps(p0), _mm_cvtpd_ps(p1)));
        _mm_storeu_ps(acc + k + 4, _mm_movelh_ps(_mm_cvtpd_ps(p2), _mm_cvtpd_ps(p3)));
    }
#endif
    // This plain tail handles n not a multiple of 8, or the whole row when no vector code is
    // built.
    for (; k < n; k++)
        acc[k] = (float)((First ? 0.0 : (double)acc[k]) + (double)src[k] * w);
}
} // namespace

void SetScaled(float* acc, const BYTE* src, double w, size_t n)
{
    ScaleRowInto<true>(acc, src, w, n);
}

void AccumulateScaled(float* acc, const BYTE* src, double w, size_t n)
{
    ScaleRowInto<false>(acc, src, w, n);
}

void StoreSums(BYTE* dst, const float* acc, size_t n, bool roundToNearest)
{
    // The branch is chosen once per row rather than per byte. The cast truncates toward zero, like
    // _mm_cvttpd_epi32 in the vector stores.
    if (roundToNearest)
    {
        for (size_t k = 0; k < n; k++)
            dst[k] = (BYTE)((double)acc[k] + 0.5);
    }
    else
    {
        for (size_t k = 0; k < n; k++)
            dst[k] = (BYTE)acc[k];
    }
}

} // namespace gf
