// The passes over exact halvings (the area average, the box and the tent), whose
// taps reduce to small whole numbers, and the choice between them and the general sums.

#include "platform/imagelib/ImageLibOps.h"
#include "platform/imagelib/ResizePasses.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#if defined(GF_RESIZE_SSE2)
#include <immintrin.h>
#endif

namespace gf::imagelib::resize
{
namespace
{
// The passes over samples with fixed taps (FixedTaps): n outputs along a row from the
// source bytes at s, whose first output's first tap is s[0], or whole rows from two or
// four source rows. The plain loops give the bytes; the vector forms sum the same whole
// numbers.
template <int BPP, FixedTaps T> inline void FixedRowPlain(const BYTE* s, BYTE* d, int n)
{
    for (int x = 0; x < n; ++x, s += 2 * BPP, d += BPP)
        for (int c = 0; c < BPP; ++c)
            if constexpr (T == kPairTaps)
                d[c] = BYTE((s[c] + s[BPP + c] + 1) >> 1);
            else
                d[c] = BYTE((s[c] + 3 * (s[BPP + c] + s[2 * BPP + c]) + s[3 * BPP + c] + 4) >> 3);
}

inline void PairColumnsPlain(const BYTE* r0, const BYTE* r1, BYTE* d, size_t from, size_t n)
{
    for (size_t i = from; i < n; ++i)
        d[i] = BYTE((r0[i] + r1[i] + 1) >> 1);
}

inline void TentColumnsPlain(const BYTE* const* r, BYTE* d, size_t from, size_t n)
{
    for (size_t i = from; i < n; ++i)
        d[i] = BYTE((r[0][i] + 3 * (r[1][i] + r[2][i]) + r[3][i] + 4) >> 3);
}

#if defined(GF_RESIZE_SSE2)
// (a + 3 b + 3 c + d + 4) >> 3 of sixteen bytes each, in 16-bit lanes (at most 2044).
GF_RESIZE_INLINE __m128i TentHalf(__m128i a, __m128i b, __m128i c, __m128i d)
{
    const __m128i mid = _mm_add_epi16(b, c);
    const __m128i v = _mm_add_epi16(_mm_add_epi16(_mm_add_epi16(a, d), _mm_set1_epi16(4)),
                                    _mm_add_epi16(mid, _mm_add_epi16(mid, mid)));
    return _mm_srli_epi16(v, 3);
}
GF_RESIZE_INLINE __m128i TentBytes(__m128i a, __m128i b, __m128i c, __m128i d)
{
    const __m128i z = _mm_setzero_si128();
    const __m128i lo = TentHalf(_mm_unpacklo_epi8(a, z), _mm_unpacklo_epi8(b, z), _mm_unpacklo_epi8(c, z),
                                _mm_unpacklo_epi8(d, z));
    const __m128i hi = TentHalf(_mm_unpackhi_epi8(a, z), _mm_unpackhi_epi8(b, z), _mm_unpackhi_epi8(c, z),
                                _mm_unpackhi_epi8(d, z));
    return _mm_packus_epi16(lo, hi);
}

// The even and the odd pixels of the next 2 K pixels at p (K = 16 bytes' worth of
// pixels), reading only those pixels' bytes.
template <int BPP> GF_RESIZE_INLINE void EvenOdd(const BYTE* p, __m128i& even, __m128i& odd)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    if constexpr (BPP == 4)
    {
        even = _mm_castps_si128(
            _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
        odd = _mm_castps_si128(
            _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
    }
    else
    {
        const __m128i low = _mm_set1_epi16(0xFF);
        even = _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
        odd = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
    }
}
// The same for four pairs of three-byte pixels (24 bytes; 12 bytes of each result).
__attribute__((target("avx2"))) inline void EvenOdd3(const BYTE* p, __m128i& even, __m128i& odd)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));     // bytes 0-15
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)); // bytes 8-23
    even = _mm_or_si128(
        _mm_shuffle_epi8(a, _mm_setr_epi8(0, 1, 2, 6, 7, 8, 12, 13, 14, -1, -1, -1, -1, -1, -1, -1)),
        _mm_shuffle_epi8(b, _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, 10, 11, 12, -1, -1, -1, -1)));
    odd = _mm_or_si128(
        _mm_shuffle_epi8(a, _mm_setr_epi8(3, 4, 5, 9, 10, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1)),
        _mm_shuffle_epi8(b, _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, 8, 9, 13, 14, 15, -1, -1, -1, -1)));
}

// Thirty-two columns a step of a vertical pass with fixed taps, rows r[0 ..]; returns
// where it stopped.
template <FixedTaps T>
__attribute__((target("avx2"))) inline size_t FixedColumns32(const BYTE* const* r, BYTE* d, size_t rowLen)
{
    size_t i = 0;
    const __m256i z = _mm256_setzero_si256(), four = _mm256_set1_epi16(4);
    for (; i + 32 <= rowLen; i += 32)
    {
        const __m256i r0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r[0] + i));
        const __m256i r1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r[1] + i));
        __m256i v;
        if constexpr (T == kPairTaps)
            v = _mm256_avg_epu8(r0, r1);
        else
        {
            const __m256i r2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r[2] + i));
            const __m256i r3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r[3] + i));
            __m256i mid = _mm256_add_epi16(_mm256_unpacklo_epi8(r1, z), _mm256_unpacklo_epi8(r2, z));
            __m256i lo = _mm256_add_epi16(_mm256_unpacklo_epi8(r0, z), _mm256_unpacklo_epi8(r3, z));
            lo = _mm256_add_epi16(_mm256_add_epi16(lo, four),
                                  _mm256_add_epi16(mid, _mm256_add_epi16(mid, mid)));
            mid = _mm256_add_epi16(_mm256_unpackhi_epi8(r1, z), _mm256_unpackhi_epi8(r2, z));
            __m256i hi = _mm256_add_epi16(_mm256_unpackhi_epi8(r0, z), _mm256_unpackhi_epi8(r3, z));
            hi = _mm256_add_epi16(_mm256_add_epi16(hi, four),
                                  _mm256_add_epi16(mid, _mm256_add_epi16(mid, mid)));
            v = _mm256_packus_epi16(_mm256_srli_epi16(lo, 3), _mm256_srli_epi16(hi, 3));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), v);
    }
    return i;
}

// Rows [y0, y1) of a horizontal pass over the columns [xBegin, xEnd), whose taps are T.
// The even and the odd pixels of the next sixteen three- or four-byte pixels at p, in
// 256-bit lanes: eight four-byte pixels each, or eight three-byte pixels each in bytes
// 0-11 of the low half and 16-27 of the high half.
template <int BPP>
__attribute__((target("avx2"))) inline void EvenOdd256(const BYTE* p, __m256i& even, __m256i& odd)
{
    auto load2 = [](const BYTE* lo, const BYTE* hi) __attribute__((target("avx2")))
    {
        return _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi)), 1);
    };
    if constexpr (BPP == 4)
    {
        const __m256 a = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
        const __m256 b = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)));
        even = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                                        _MM_SHUFFLE(3, 1, 2, 0));
        odd = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))),
                                       _MM_SHUFFLE(3, 1, 2, 0));
    }
    else
    {
        const __m256i a = load2(p, p + 24), b = load2(p + 8, p + 32);
        const __m256i evenA = _mm256_setr_epi8(0, 1, 2, 6, 7, 8, 12, 13, 14, -1, -1, -1, -1, -1, -1, -1, 0, 1,
                                               2, 6, 7, 8, 12, 13, 14, -1, -1, -1, -1, -1, -1, -1);
        const __m256i evenB =
            _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, 10, 11, 12, -1, -1, -1, -1, -1, -1, -1, -1,
                             -1, -1, -1, -1, -1, 10, 11, 12, -1, -1, -1, -1);
        const __m256i oddA = _mm256_setr_epi8(3, 4, 5, 9, 10, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, 3,
                                              4, 5, 9, 10, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1);
        const __m256i oddB = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, 8, 9, 13, 14, 15, -1, -1, -1, -1,
                                              -1, -1, -1, -1, -1, -1, -1, 8, 9, 13, 14, 15, -1, -1, -1, -1);
        even = _mm256_or_si256(_mm256_shuffle_epi8(a, evenA), _mm256_shuffle_epi8(b, evenB));
        odd = _mm256_or_si256(_mm256_shuffle_epi8(a, oddA), _mm256_shuffle_epi8(b, oddB));
    }
}

// Eight outputs a step of FixedRowsVec for three- and four-byte pixels; `steps` outputs
// may be started. Returns the outputs written, s and d moved past them.
template <int BPP, FixedTaps T>
__attribute__((target("avx2"))) inline int FixedRow256(const BYTE*& s, BYTE*& d, int steps)
{
    int x = 0;
    const __m256i z = _mm256_setzero_si256(), four = _mm256_set1_epi16(4);
    for (; x + 8 <= steps; x += 8, s += 16 * BPP, d += 8 * BPP)
    {
        __m256i e0, o0, v;
        EvenOdd256<BPP>(s, e0, o0);
        if constexpr (T == kPairTaps)
            v = _mm256_avg_epu8(e0, o0);
        else
        {
            __m256i e1, o1;
            EvenOdd256<BPP>(s + 2 * BPP, e1, o1);
            __m256i mid = _mm256_add_epi16(_mm256_unpacklo_epi8(o0, z), _mm256_unpacklo_epi8(e1, z));
            __m256i lo = _mm256_add_epi16(_mm256_unpacklo_epi8(e0, z), _mm256_unpacklo_epi8(o1, z));
            lo = _mm256_add_epi16(_mm256_add_epi16(lo, four),
                                  _mm256_add_epi16(mid, _mm256_add_epi16(mid, mid)));
            mid = _mm256_add_epi16(_mm256_unpackhi_epi8(o0, z), _mm256_unpackhi_epi8(e1, z));
            __m256i hi = _mm256_add_epi16(_mm256_unpackhi_epi8(e0, z), _mm256_unpackhi_epi8(o1, z));
            hi = _mm256_add_epi16(_mm256_add_epi16(hi, four),
                                  _mm256_add_epi16(mid, _mm256_add_epi16(mid, mid)));
            v = _mm256_packus_epi16(_mm256_srli_epi16(lo, 3), _mm256_srli_epi16(hi, 3));
        }
        if constexpr (BPP == 4)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), v);
        else
        {
            // Bytes 0-11 of each half, side by side.
            v = _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(v));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 16), _mm256_extracti128_si256(v, 1));
        }
    }
    return x;
}

template <int BPP, FixedTaps T, bool Shuffle>
GF_RESIZE_INLINE void FixedRowsVec(const HArgs& a, size_t y0, size_t y1)
{
    const int n = std::min(a.xEnd, a.dstW) - a.xBegin;
    const size_t first = size_t(a.W->left[a.xBegin]) * BPP;
    for (size_t y = y0; y < y1; ++y)
    {
        const BYTE* s = a.src + y * a.srcRow + first;
        BYTE* d = a.dst + y * a.dstRow + size_t(a.xBegin) * BPP;
        int x = 0;
        if constexpr (BPP != 3 || Shuffle)
        {
            constexpr int K = BPP == 3 ? 4 : 16 / BPP; // outputs a step
            // A tent step reads the pixels of K + 1 outputs' first taps on: two more.
            const int steps = T == kPairTaps ? n : n - 1;
            if constexpr (Shuffle && BPP != 1)
                x = FixedRow256<BPP, T>(s, d, steps);
            for (; x + K <= steps; x += K, s += 2 * K * BPP, d += K * BPP)
            {
                __m128i e0, o0, v;
                if constexpr (BPP == 3)
                    EvenOdd3(s, e0, o0);
                else
                    EvenOdd<BPP>(s, e0, o0);
                if constexpr (T == kPairTaps)
                    v = _mm_avg_epu8(e0, o0);
                else
                {
                    __m128i e1, o1;
                    if constexpr (BPP == 3)
                        EvenOdd3(s + 2 * BPP, e1, o1);
                    else
                        EvenOdd<BPP>(s + 2 * BPP, e1, o1);
                    v = TentBytes(e0, o0, e1, o1);
                }
                if constexpr (BPP == 3)
                {
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), v);
                    const int high = _mm_cvtsi128_si32(_mm_srli_si128(v, 8));
                    std::memcpy(d + 8, &high, 4);
                }
                else
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
            }
        }
        FixedRowPlain<BPP, T>(s, d, n - x);
    }
}

// Rows [y0, y1) of a vertical pass whose taps are T, sixteen columns a step (Wide: 32).
template <FixedTaps T, bool Wide> GF_RESIZE_INLINE void FixedColumnsVec(const VArgs& a, size_t y0, size_t y1)
{
    for (size_t y = y0; y < y1; ++y)
    {
        const BYTE* r[4];
        for (int k = 0; k < (T == kPairTaps ? 2 : 4); ++k)
            r[k] = a.src + size_t(a.W->left[y] - a.srcFirst + k) * a.srcRow;
        BYTE* d = a.dst + y * a.dstRow;
        size_t i = 0;
        if constexpr (Wide)
            i = FixedColumns32<T>(r, d, a.rowLen);
        for (; i + 16 <= a.rowLen; i += 16)
        {
            const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r[0] + i));
            const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r[1] + i));
            __m128i v;
            if constexpr (T == kPairTaps)
                v = _mm_avg_epu8(r0, r1);
            else
                v = TentBytes(r0, r1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(r[2] + i)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(r[3] + i)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), v);
        }
        if constexpr (T == kPairTaps)
            PairColumnsPlain(r[0], r[1], d, i, a.rowLen);
        else
            TentColumnsPlain(r, d, i, a.rowLen);
    }
}

// Eight outputs of three bytes a step over a run of the same eight taps (wp[j]: taps 2 j
// and 2 j + 1 as a pair of 16-bit weights), outputs four to a 128-bit half. The 32-bit
// lanes of the three sums hold the outputs' channels in order (output 0's B, G, R,
// output 1's B, ...), each lane the taps 2 j and 2 j + 1 of its channel side by side as
// 16-bit samples; the sums are the general pass's, as whole numbers in another order.
// A step reads the 24 pixels from its first tap on; `steps` outputs may be started.
__attribute__((target("avx2"))) inline int SameEightTapsRow3(const BYTE* s, BYTE* d, int steps,
                                                             const __m256i (&wp)[4])
{
    auto load2 = [](const BYTE* lo) __attribute__((target("avx2")))
    {
        return _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(lo + 24)), 1);
    };
    // Sums 0, 1 and 2 take their samples from 16 bytes at 0, 7 and 14 bytes past the
    // pair's first pixel.
    const __m256i m0 = _mm256_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, 6, -1, 9, -1, 0, -1, 3, -1, 1,
                                        -1, 4, -1, 2, -1, 5, -1, 6, -1, 9, -1);
    const __m256i m1 = _mm256_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 5, -1, 8, -1, 6, -1, 9, -1, 0, -1, 3, -1, 1,
                                        -1, 4, -1, 5, -1, 8, -1, 6, -1, 9, -1);
    const __m256i m2 = _mm256_setr_epi8(0, -1, 3, -1, 4, -1, 7, -1, 5, -1, 8, -1, 6, -1, 9, -1, 0, -1, 3, -1, 4,
                                        -1, 7, -1, 5, -1, 8, -1, 6, -1, 9, -1);
    const __m256i half = _mm256_set1_epi32(kOne / 2);
    int x = 0;
    for (; x + 8 <= steps; x += 8, s += 48, d += 24)
    {
        __m256i a0 = half, a1 = half, a2 = half;
        for (int j = 0; j < 4; ++j)
        {
            const BYTE* q = s + 6 * j;
            a0 = _mm256_add_epi32(a0, _mm256_madd_epi16(_mm256_shuffle_epi8(load2(q), m0), wp[j]));
            a1 = _mm256_add_epi32(a1, _mm256_madd_epi16(_mm256_shuffle_epi8(load2(q + 7), m1), wp[j]));
            a2 = _mm256_add_epi32(a2, _mm256_madd_epi16(_mm256_shuffle_epi8(load2(q + 14), m2), wp[j]));
        }
        a2 = _mm256_srai_epi32(a2, kBits);
        __m256i v = _mm256_packus_epi16(
            _mm256_packs_epi32(_mm256_srai_epi32(a0, kBits), _mm256_srai_epi32(a1, kBits)),
            _mm256_packs_epi32(a2, a2));
        // Bytes 0-11 of each half, side by side.
        v = _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(v));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 16), _mm256_extracti128_si256(v, 1));
    }
    return x;
}

// Rows [y0, y1) of a horizontal pass over three-byte pixels whose columns [xBegin, xEnd)
// all have the same eight taps and may all be started (see SameEightTapsRow3).
__attribute__((target("avx2"))) void SameEightTapsRows3(const HArgs& a, size_t y0, size_t y1)
{
    const int16_t* w = &a.W->w16[size_t(a.W->fixedFrom) * a.W->stride16];
    __m256i wp[4];
    for (int j = 0; j < 4; ++j)
        wp[j] = _mm256_set1_epi32(int(uint16_t(w[2 * j])) | int(uint32_t(uint16_t(w[2 * j + 1])) << 16));
    const int n = a.xEnd - a.xBegin;
    const size_t first = size_t(a.W->left[a.xBegin]) * 3;
    for (size_t y = y0; y < y1; ++y)
        SameEightTapsRow3(a.src + y * a.srcRow + first, a.dst + y * a.dstRow + size_t(a.xBegin) * 3, n, wp);
}
#endif

// Whether FixedRange runs (tests turn it off to compare with the general sums).
std::atomic<bool> gFixedTaps{true};

template <int BPP> void FixedRows(const HArgs& a, size_t y0, size_t y1)
{
#if defined(GF_RESIZE_SSE2)
    if (a.W->fixed == kPairTaps)
        ResizeKernel<HArgs, FixedRowsVec<BPP, kPairTaps, false>, FixedRowsVec<BPP, kPairTaps, true>>::Run(
            a, y0, y1);
    else
        ResizeKernel<HArgs, FixedRowsVec<BPP, kTentTaps, false>, FixedRowsVec<BPP, kTentTaps, true>>::Run(
            a, y0, y1);
#else
    const int n = std::min(a.xEnd, a.dstW) - a.xBegin;
    for (size_t y = y0; y < y1; ++y)
    {
        const BYTE* s = a.src + y * a.srcRow + size_t(a.W->left[a.xBegin]) * BPP;
        BYTE* d = a.dst + y * a.dstRow + size_t(a.xBegin) * BPP;
        if (a.W->fixed == kPairTaps)
            FixedRowPlain<BPP, kPairTaps>(s, d, n);
        else
            FixedRowPlain<BPP, kTentTaps>(s, d, n);
    }
#endif
}

void FixedColumns(const VArgs& a, size_t y0, size_t y1)
{
#if defined(GF_RESIZE_SSE2)
    if (a.W->fixed == kPairTaps)
        ResizeKernel<VArgs, FixedColumnsVec<kPairTaps, false>, FixedColumnsVec<kPairTaps, true>>::Run(a, y0,
                                                                                                      y1);
    else
        ResizeKernel<VArgs, FixedColumnsVec<kTentTaps, false>, FixedColumnsVec<kTentTaps, true>>::Run(a, y0,
                                                                                                      y1);
#else
    for (size_t y = y0; y < y1; ++y)
    {
        const BYTE* r[4];
        for (int k = 0; k < (a.W->fixed == kPairTaps ? 2 : 4); ++k)
            r[k] = a.src + size_t(a.W->left[y] - a.srcFirst + k) * a.srcRow;
        BYTE* d = a.dst + y * a.dstRow;
        if (a.W->fixed == kPairTaps)
            PairColumnsPlain(r[0], r[1], d, 0, a.rowLen);
        else
            TentColumnsPlain(r, d, 0, a.rowLen);
    }
#endif
}
} // namespace

// A horizontal pass's columns with fixed taps through their own kernel, the others
// through the general one.
void HorizontalRange(const HArgs& a, int bpp, size_t y0, size_t y1)
{
    const Weights& W = *a.W;
    const int xEnd = std::min(a.xEnd, a.dstW);
    const int f0 = std::max(W.fixedFrom, a.xBegin);
    int f1 = std::min(W.fixedTo, xEnd);
    if (W.fixed == kSameEightTaps)
    {
#if defined(GF_RESIZE_SSE2)
        // Whole steps of eight outputs whose reads stay within the row.
        const int room = f1 > f0 ? a.srcW - 24 - W.left[f0] : -1;
        f1 = room < 0 ? f0 : f0 + std::min(f1 - f0, room / 2 + 1) / 8 * 8;
        if (bpp != 3 || gf::ActiveSimdLevel() != gf::SimdLevel::Avx2)
            f1 = f0;
#else
        f1 = f0;
#endif
    }
    if (W.fixed == kAnyTaps || f1 - f0 < 8 || !gFixedTaps.load(std::memory_order_relaxed))
        return GeneralHorizontalRange(a, bpp, y0, y1);
    HArgs part = a;
    if (f0 > a.xBegin)
    {
        part.xEnd = f0;
        GeneralHorizontalRange(part, bpp, y0, y1);
    }
    if (f1 < xEnd)
    {
        part.xBegin = f1;
        part.xEnd = xEnd;
        GeneralHorizontalRange(part, bpp, y0, y1);
    }
    part.xBegin = f0;
    part.xEnd = f1;
#if defined(GF_RESIZE_SSE2)
    if (W.fixed == kSameEightTaps)
        return SameEightTapsRows3(part, y0, y1);
#endif
    if (bpp == 1)
        FixedRows<1>(part, y0, y1);
    else if (bpp == 3)
        FixedRows<3>(part, y0, y1);
    else
        FixedRows<4>(part, y0, y1);
}

// Likewise the output rows of a vertical pass.
void VerticalRange(const VArgs& a, size_t y0, size_t y1)
{
    const Weights& W = *a.W;
    const size_t f0 = std::clamp<size_t>(size_t(W.fixedFrom), y0, y1);
    const size_t f1 = std::clamp<size_t>(size_t(W.fixedTo), f0, y1);
    // The general vertical pass already holds each row's weight in a register.
    if (W.fixed == kAnyTaps || W.fixed == kSameEightTaps || f0 == f1 ||
        !gFixedTaps.load(std::memory_order_relaxed))
        return GeneralVerticalRange(a, y0, y1);
    if (f0 > y0)
        GeneralVerticalRange(a, y0, f0);
    FixedColumns(a, f0, f1);
    if (f1 < y1)
        GeneralVerticalRange(a, f1, y1);
}
} // namespace gf::imagelib::resize

void gf::imagelib::SetResizeShortcutsForTesting(bool allow)
{
    resize::gFixedTaps = allow;
}
