#pragma once
// Rows of a filter split over the worker pool: fn(first, end) for contiguous bands of
// [0, rows), each row independent of the others, so the result does not depend on
// the number of threads. Small jobs run on the caller.

#include "platform/base/Parallel.h"
#include "platform/base/Types.h"

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gf::objects
{
template <class Fn> void ForEachRowBand(int rows, double workPerRow, Fn&& fn)
{
    constexpr double kMinWork = 2.0e5; // elementary steps that pay for a thread
    gf::ParallelFor(rows, gf::BandsFor(rows, 4, workPerRow * rows, kMinWork),
                    [&](long long first, long long end)
                    { fn(static_cast<int>(first), static_cast<int>(end)); });
}

// out[i] := (B + G + R) / 3 of pixel i of a row of n 32-bit pixels.
inline void GreyRow(const BYTE* bgra, int n, BYTE* out)
{
    int i = 0;
#if defined(__SSE2__)
    // Sixteen pixels at a time; for sums up to 765, (s x 21846) >> 16 is s / 3.
    const __m128i low = _mm_set1_epi32(0xFF), third = _mm_set1_epi16(21846);
    auto sums = [&](int at)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgra + size_t(at) * 4));
        return _mm_add_epi32(_mm_add_epi32(_mm_and_si128(v, low), _mm_and_si128(_mm_srli_epi32(v, 8), low)),
                             _mm_and_si128(_mm_srli_epi32(v, 16), low));
    };
    for (; i + 16 <= n; i += 16)
    {
        const __m128i a = _mm_mulhi_epu16(_mm_packs_epi32(sums(i), sums(i + 4)), third);
        const __m128i b = _mm_mulhi_epu16(_mm_packs_epi32(sums(i + 8), sums(i + 12)), third);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
    }
#endif
    for (; i < n; ++i)
    {
        const BYTE* p = bgra + size_t(i) * 4;
        out[i] = static_cast<BYTE>((p[0] + p[1] + p[2]) / 3);
    }
}

// Pixel i of dst := grey[i] ^ flip in B, G and R beside the alpha of pixel i of src
// (rows of n 32-bit pixels; flip 0xFF gives 255 - grey[i]).
inline void SpreadGreyRow(const BYTE* src, const BYTE* grey, int n, BYTE* dst, BYTE flip = 0)
{
    int i = 0;
#if defined(__SSE2__)
    // Sixteen pixels at a time: each grey byte spread over a pixel, its alpha byte replaced.
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u)),
                  flips = _mm_set1_epi8(static_cast<char>(flip));
    for (; i + 16 <= n; i += 16)
    {
        const __m128i g = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(grey + i)), flips);
        const __m128i pairs[2] = {_mm_unpacklo_epi8(g, g), _mm_unpackhi_epi8(g, g)};
        for (int k = 0; k < 4; ++k)
        {
            const __m128i spread = k % 2 == 0 ? _mm_unpacklo_epi16(pairs[k / 2], pairs[k / 2])
                                              : _mm_unpackhi_epi16(pairs[k / 2], pairs[k / 2]);
            const size_t at = (size_t(i) + 4 * k) * 4;
            const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + at),
                             _mm_or_si128(_mm_and_si128(in, alpha), _mm_andnot_si128(alpha, spread)));
        }
    }
#endif
    for (; i < n; ++i)
    {
        const BYTE g = static_cast<BYTE>(grey[i] ^ flip);
        BYTE* p = dst + size_t(i) * 4;
        p[0] = p[1] = p[2] = g;
        p[3] = src[size_t(i) * 4 + 3];
    }
}

// plane[i] := (B + G + R) / 3 of pixel i of a 32-bit w x h image, same row order.
inline void GreyPlane(const BYTE* bgra, int w, int h, BYTE* plane)
{
    ForEachRowBand(h, 2.0 * w,
                   [&](int y0, int y1)
                   {
                       for (int y = y0; y < y1; ++y)
                           GreyRow(bgra + size_t(y) * w * 4, w, plane + size_t(y) * w);
                   });
}
} // namespace gf::objects
