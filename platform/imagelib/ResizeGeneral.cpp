// The general passes: every output sample the sum of its weighted taps, for any filter.

#include "platform/imagelib/ResizePasses.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(GF_RESIZE_SSE2)
#include <immintrin.h>
#endif

namespace gf::imagelib::resize
{
namespace
{
inline BYTE Clamp8(int acc)
{
    acc >>= kBits;
    return BYTE(acc < 0 ? 0 : (acc > 255 ? 255 : acc));
}

// Horizontal pass over rows [y0, y1): each output pixel from its taps in the same row.
template <int BPP> void HorizontalRows(const HArgs& a, size_t y0, size_t y1)
{
    // Plain pointers: the byte stores below may alias anything, so members read through
    // the vectors would be reloaded after every pixel.
    const int* weights = a.W->w.data();
    const int* lefts = a.W->left.data();
    const int* counts = a.W->count.data();
    const size_t stride = size_t(a.W->stride);
    for (size_t y = y0; y < y1; ++y)
    {
        const BYTE* s = a.src + y * a.srcRow;
        BYTE* d = a.dst + y * a.dstRow + size_t(a.xBegin) * BPP;
        for (int x = a.xBegin, xEnd = std::min(a.xEnd, a.dstW); x < xEnd; ++x, d += BPP)
        {
            const int* w = weights + size_t(x) * stride;
            const BYTE* p = s + size_t(lefts[x]) * BPP;
            int acc[BPP];
            for (int c = 0; c < BPP; ++c)
                acc[c] = kOne / 2;
            for (int k = 0, n = counts[x]; k < n; ++k, p += BPP)
                for (int c = 0; c < BPP; ++c)
                    acc[c] += w[k] * p[c];
            for (int c = 0; c < BPP; ++c)
                d[c] = Clamp8(acc[c]);
        }
    }
}

// Vertical pass over output rows [y0, y1): each the weighted sum of whole source rows.
void VerticalRows(const VArgs& a, size_t y0, size_t y1)
{
    std::vector<int> accBuf(a.rowLen);
    int* acc = accBuf.data();
    const int* weights = a.W->w.data();
    const int* lefts = a.W->left.data();
    const int* counts = a.W->count.data();
    for (size_t y = y0; y < y1; ++y)
    {
        std::fill(acc, acc + a.rowLen, kOne / 2);
        const int* w = weights + y * size_t(a.W->stride);
        for (int k = 0, n = counts[y]; k < n; ++k)
        {
            const BYTE* s = a.src + size_t(lefts[y] - a.srcFirst + k) * a.srcRow;
            const int wk = w[k];
            for (size_t i = 0; i < a.rowLen; ++i)
                acc[i] += wk * s[i];
        }
        BYTE* d = a.dst + y * a.dstRow;
        for (size_t i = 0; i < a.rowLen; ++i)
            d[i] = Clamp8(acc[i]);
    }
}

#if defined(GF_RESIZE_SSE2)
// Vector forms of the passes: 16-bit weights times 8-bit samples summed in pairs into
// 32-bit lanes (pmaddwd). Integer sums are exact in any order, so the bytes equal the
// plain loops' whatever the grouping.

GF_RESIZE_INLINE __m128i Load32(const BYTE* p)
{
    int v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}
GF_RESIZE_INLINE __m128i Load24(const BYTE* p)
{
    int v = 0;
    std::memcpy(&v, p, 3);
    return _mm_cvtsi32_si128(v);
}
// Four pixels of four bytes in x, weighted by the four 16-bit weights in the low half of w.
GF_RESIZE_INLINE __m128i MaddFourPixels(__m128i acc, __m128i x, __m128i w)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i y = _mm_shuffle_epi32(x, _MM_SHUFFLE(3, 1, 2, 0));  // p0 p2 p1 p3
    const __m128i pairs = _mm_unpacklo_epi8(y, _mm_srli_si128(y, 8)); // p0/p1 then p2/p3, by channel
    acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpacklo_epi8(pairs, zero), _mm_shuffle_epi32(w, 0x00)));
    return _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpackhi_epi8(pairs, zero), _mm_shuffle_epi32(w, 0x55)));
}
// One pixel's four bytes times one weight.
GF_RESIZE_INLINE __m128i MaddOnePixel(__m128i acc, __m128i px, int16_t w)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i wide = _mm_unpacklo_epi16(_mm_unpacklo_epi8(px, zero), zero);
    return _mm_add_epi32(acc, _mm_madd_epi16(wide, _mm_set1_epi32(int(uint16_t(w)))));
}
GF_RESIZE_INLINE int Pack4(__m128i acc)
{
    __m128i r = _mm_srai_epi32(acc, kBits);
    r = _mm_packs_epi32(r, r);
    return _mm_cvtsi128_si32(_mm_packus_epi16(r, r));
}

// Eight pixels of four bytes weighted by w[0..7], in 256-bit lanes (pixels 0-3 in the
// low half, 4-7 in the high half, whose sums are then added).
__attribute__((target("avx2"), always_inline)) inline __m128i MaddEightPixels(__m128i acc, __m256i x,
                                                                              const int16_t* w)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i y = _mm256_shuffle_epi32(x, _MM_SHUFFLE(3, 1, 2, 0));
    const __m256i pairs = _mm256_unpacklo_epi8(y, _mm256_srli_si256(y, 8));
    const __m256i wv = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w)));
    const __m256i w0 = _mm256_permutevar8x32_epi32(wv, _mm256_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2));
    const __m256i w1 = _mm256_permutevar8x32_epi32(wv, _mm256_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3));
    const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi8(pairs, zero), w0),
                                         _mm256_madd_epi16(_mm256_unpackhi_epi8(pairs, zero), w1));
    return _mm_add_epi32(acc, _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1)));
}

// Four three-byte pixels at p, each read as four bytes.
GF_RESIZE_INLINE __m128i GatherFour3(const BYTE* p)
{
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(Load32(p), Load32(p + 3)),
                              _mm_unpacklo_epi32(Load32(p + 6), Load32(p + 9)));
}

template <int BPP>
__attribute__((target("avx2"))) inline __m128i MaddEightAt(__m128i acc, const BYTE* p, const int16_t* w)
{
    if constexpr (BPP == 4)
        return MaddEightPixels(acc, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), w);
    else
    {
        // 28 bytes read: the caller leaves room past the eighth pixel.
        const __m256i raw = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
        const __m256i spread = _mm256_setr_epi8(0, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12, 0, 1, 2, 3,
                                                3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12);
        return MaddEightPixels(acc, _mm256_shuffle_epi8(raw, spread), w);
    }
}

// Three or four bytes per pixel (Wide: eight pixels a step, where AVX2 runs); a three-byte pixel is read as
// four bytes with the fourth lane dropped, except the row's last pixel, read on its own.
template <int BPP, bool Wide = false>
GF_RESIZE_INLINE void HorizontalRowsVec(const HArgs& a, size_t y0, size_t y1)
{
    const int16_t* weights = a.W->w16.data();
    const int* lefts = a.W->left.data();
    const int* counts = a.W->count.data();
    const size_t stride = size_t(a.W->stride16);
    for (size_t y = y0; y < y1; ++y)
    {
        const BYTE* s = a.src + y * a.srcRow;
        BYTE* d = a.dst + y * a.dstRow + size_t(a.xBegin) * BPP;
        for (int x = a.xBegin, xEnd = std::min(a.xEnd, a.dstW); x < xEnd; ++x, d += BPP)
        {
            const int16_t* w = weights + size_t(x) * stride;
            const BYTE* p = s + size_t(lefts[x]) * BPP;
            const int n = counts[x];
            const int body = BPP == 3 && lefts[x] + n == a.srcW ? n - 1 : n;
            __m128i acc = _mm_set1_epi32(kOne / 2);
            int k = 0;
            // A three-byte step at tap k reads 28 bytes: pixels up to left + k + 9 must exist.
            const int wideEnd = BPP == 3 ? std::min(body, a.srcW - lefts[x] - 2) : body;
            if constexpr (Wide)
                for (; k + 8 <= wideEnd; k += 8, p += 8 * BPP)
                    acc = MaddEightAt<BPP>(acc, p, w + k);
            for (; k + 4 <= body; k += 4, p += 4 * BPP)
            {
                __m128i px;
                if constexpr (BPP == 4)
                    px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                else
                    px = GatherFour3(p);
                acc = MaddFourPixels(acc, px, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + k)));
            }
            for (; k < body; ++k, p += BPP)
                acc = MaddOnePixel(acc, Load32(p), w[k]);
            if (k < n)
                acc = MaddOnePixel(acc, Load24(p), w[k]);
            const int v = Pack4(acc);
            std::memcpy(d, &v, BPP);
        }
    }
}

GF_RESIZE_INLINE void HorizontalRowsVec1(const HArgs& a, size_t y0, size_t y1)
{
    const int16_t* weights = a.W->w16.data();
    const int* lefts = a.W->left.data();
    const int* counts = a.W->count.data();
    const size_t stride = size_t(a.W->stride16);
    const __m128i zero = _mm_setzero_si128();
    for (size_t y = y0; y < y1; ++y)
    {
        const BYTE* s = a.src + y * a.srcRow;
        BYTE* d = a.dst + y * a.dstRow;
        for (int x = a.xBegin, xEnd = std::min(a.xEnd, a.dstW); x < xEnd; ++x)
        {
            const int16_t* w = weights + size_t(x) * stride;
            const BYTE* p = s + lefts[x];
            const int n = counts[x];
            __m128i acc = _mm_setzero_si128();
            int k = 0;
            for (; k + 8 <= n; k += 8)
            {
                const __m128i px =
                    _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + k)), zero);
                acc = _mm_add_epi32(
                    acc, _mm_madd_epi16(px, _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + k))));
            }
            acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(1, 0, 3, 2)));
            acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(2, 3, 0, 1)));
            int sum = kOne / 2 + _mm_cvtsi128_si32(acc);
            for (; k < n; ++k)
                sum += w[k] * p[k];
            d[x] = Clamp8(sum);
        }
    }
}

// Thirty-two columns of one output row at once in 256-bit lanes (AVX2), all taps summed
// in registers, two source rows per step; the same sums as the 128-bit form. Unpacks and
// packs stay within each 128-bit half, so the bytes come out in order. Returns where it
// stopped.
__attribute__((target("avx2"))) inline size_t
VerticalColumns32(const BYTE* s0, size_t srcRow, const int* w, int n, BYTE* d, size_t rowLen)
{
    const __m256i zero = _mm256_setzero_si256();
    size_t i = 0;
    for (; i + 32 <= rowLen; i += 32)
    {
        __m256i a0 = _mm256_set1_epi32(kOne / 2), a1 = a0, a2 = a0, a3 = a0;
        const BYTE* s = s0 + i;
        for (int k = 0; k < n; k += 2, s += 2 * srcRow)
        {
            const __m256i r0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
            const bool pair = k + 1 < n;
            const __m256i r1 = pair ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + srcRow)) : zero;
            const __m256i wp =
                _mm256_set1_epi32(int(uint16_t(w[k])) | int(uint32_t(pair ? w[k + 1] : 0) << 16));
            const __m256i lo = _mm256_unpacklo_epi8(r0, r1), hi = _mm256_unpackhi_epi8(r0, r1);
            a0 = _mm256_add_epi32(a0, _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), wp));
            a1 = _mm256_add_epi32(a1, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), wp));
            a2 = _mm256_add_epi32(a2, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), wp));
            a3 = _mm256_add_epi32(a3, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), wp));
        }
        a0 = _mm256_packs_epi32(_mm256_srai_epi32(a0, kBits), _mm256_srai_epi32(a1, kBits));
        a2 = _mm256_packs_epi32(_mm256_srai_epi32(a2, kBits), _mm256_srai_epi32(a3, kBits));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(a0, a2));
    }
    return i;
}

// Sixteen columns at a time (Wide: thirty-two first, where AVX2 runs), all taps summed
// in registers; two source rows per step.
template <bool Wide = false> GF_RESIZE_INLINE void VerticalRowsVec(const VArgs& a, size_t y0, size_t y1)
{
    const int* weights = a.W->w.data();
    const int* lefts = a.W->left.data();
    const int* counts = a.W->count.data();
    const size_t stride = size_t(a.W->stride);
    const __m128i zero = _mm_setzero_si128();
    for (size_t y = y0; y < y1; ++y)
    {
        const int* w = weights + y * stride;
        const BYTE* s0 = a.src + size_t(lefts[y] - a.srcFirst) * a.srcRow;
        const int n = counts[y];
        BYTE* d = a.dst + y * a.dstRow;
        size_t i = 0;
        if constexpr (Wide)
            i = VerticalColumns32(s0, a.srcRow, w, n, d, a.rowLen);
        for (; i + 16 <= a.rowLen; i += 16)
        {
            __m128i a0 = _mm_set1_epi32(kOne / 2), a1 = a0, a2 = a0, a3 = a0;
            const BYTE* s = s0 + i;
            for (int k = 0; k < n; k += 2, s += 2 * a.srcRow)
            {
                const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
                const bool pair = k + 1 < n;
                const __m128i r1 =
                    pair ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + a.srcRow)) : zero;
                const __m128i wp =
                    _mm_set1_epi32(int(uint16_t(w[k])) | int(uint32_t(pair ? w[k + 1] : 0) << 16));
                const __m128i lo = _mm_unpacklo_epi8(r0, r1), hi = _mm_unpackhi_epi8(r0, r1);
                a0 = _mm_add_epi32(a0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), wp));
                a1 = _mm_add_epi32(a1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), wp));
                a2 = _mm_add_epi32(a2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), wp));
                a3 = _mm_add_epi32(a3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), wp));
            }
            a0 = _mm_packs_epi32(_mm_srai_epi32(a0, kBits), _mm_srai_epi32(a1, kBits));
            a2 = _mm_packs_epi32(_mm_srai_epi32(a2, kBits), _mm_srai_epi32(a3, kBits));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(a0, a2));
        }
        for (; i < a.rowLen; ++i)
        {
            int acc = kOne / 2;
            const BYTE* s = s0 + i;
            for (int k = 0; k < n; ++k, s += a.srcRow)
                acc += w[k] * *s;
            d[i] = Clamp8(acc);
        }
    }
}
#endif
} // namespace

void GeneralHorizontalRange(const HArgs& a, int bpp, size_t y0, size_t y1)
{
#if defined(GF_RESIZE_SSE2)
    if (a.W->fits16)
    {
        if (bpp == 1)
            ResizeKernel<HArgs, HorizontalRowsVec1>::Run(a, y0, y1);
        else if (bpp == 3)
            ResizeKernel<HArgs, HorizontalRowsVec<3>, HorizontalRowsVec<3, true>>::Run(a, y0, y1);
        else
            ResizeKernel<HArgs, HorizontalRowsVec<4>, HorizontalRowsVec<4, true>>::Run(a, y0, y1);
        return;
    }
#endif
    if (bpp == 1)
        HorizontalRows<1>(a, y0, y1);
    else if (bpp == 3)
        HorizontalRows<3>(a, y0, y1);
    else
        HorizontalRows<4>(a, y0, y1);
}

void GeneralVerticalRange(const VArgs& a, size_t y0, size_t y1)
{
#if defined(GF_RESIZE_SSE2)
    if (a.W->fits16)
    {
        ResizeKernel<VArgs, VerticalRowsVec<>, VerticalRowsVec<true>>::Run(a, y0, y1);
        return;
    }
#endif
    VerticalRows(a, y0, y1);
}
} // namespace gf::imagelib::resize
