// Depth conversions: palette expansion, bit packing, grey values, 1-bit thresholds.

// Vectors pass by value only into always-inlined helpers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include "platform/base/Parallel.h"
#include "platform/base/SimdDispatch.h"
#include "platform/imagelib/ImageLibOps.h"
#include "platform/imagelib/LastError.h"

#include <cstdint>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <cstring>
#include <utility>
#include <vector>

using gf::imagelib::Fail;
using gf::imagelib::Ok;

BOOL _is5_8BitToRGB(const BYTE* src, UINT width, UINT height, UINT srcRowBytes, BYTE* dst, UINT dstRowBytes,
                    UINT colors, const RGBQUAD* palette, UINT /*flags*/)
{
    if (!src || !dst || !palette || width == 0 || height == 0 || srcRowBytes < width ||
        dstRowBytes < width * 3)
        return Fail(IS_ERR_BADPARAM);
    BYTE table[256][3] = {};
    for (UINT i = 0; i < 256 && i < colors; ++i)
    {
        table[i][0] = palette[i].rgbRed;
        table[i][1] = palette[i].rgbGreen;
        table[i][2] = palette[i].rgbBlue;
    }
    for (UINT y = 0; y < height; ++y)
    {
        const BYTE* s = src + size_t(y) * srcRowBytes;
        BYTE* d = dst + size_t(y) * dstRowBytes;
        for (UINT x = 0; x < width; ++x, d += 3)
            std::memcpy(d, table[s[x]], 3);
    }
    return Ok();
}

BOOL _is5_UnpackBufferTo8Bit(const BYTE* src, UINT width, UINT bitsPerPixel, UINT msbFirst, BYTE* dst)
{
    if (!src || !dst || (bitsPerPixel != 1 && bitsPerPixel != 2 && bitsPerPixel != 4 && bitsPerPixel != 8))
        return Fail(IS_ERR_BADPARAM);
    if (bitsPerPixel == 8)
    {
        std::memcpy(dst, src, width);
        return Ok();
    }
    const UINT perByte = 8 / bitsPerPixel;
    const BYTE mask = BYTE((1u << bitsPerPixel) - 1);
    for (UINT x = 0; x < width; ++x)
    {
        UINT slot = x % perByte;
        UINT shift = msbFirst ? 8 - bitsPerPixel * (slot + 1) : bitsPerPixel * slot;
        dst[x] = BYTE((src[x / perByte] >> shift) & mask);
    }
    return Ok();
}

BOOL _is5_Pack8BitBuffer(const BYTE* src, UINT width, UINT height, UINT srcRowBytes, BYTE* dst,
                         UINT bitsPerPixel, UINT msbFirst, UINT dstRowBytes)
{
    if (!src || !dst || (bitsPerPixel != 1 && bitsPerPixel != 2 && bitsPerPixel != 4))
        return Fail(IS_ERR_BADPARAM);
    const UINT perByte = 8 / bitsPerPixel;
    const UINT packed = (width + perByte - 1) / perByte;
    if (srcRowBytes < width || dstRowBytes < packed)
        return Fail(IS_ERR_BADPARAM);
    const BYTE mask = BYTE((1u << bitsPerPixel) - 1);
    for (UINT y = 0; y < height; ++y)
    {
        const BYTE* s = src + size_t(y) * srcRowBytes;
        BYTE* d = dst + size_t(y) * dstRowBytes;
        std::memset(d, 0, packed);
        for (UINT x = 0; x < width; ++x)
        {
            UINT slot = x % perByte;
            UINT shift = msbFirst ? 8 - bitsPerPixel * (slot + 1) : bitsPerPixel * slot;
            d[x / perByte] |= BYTE((s[x] & mask) << shift);
        }
    }
    return Ok();
}

namespace
{
// Byte and 32-bit vectors of V bytes.
template <int V> struct GreyVectors
{
    typedef uint8_t Bytes __attribute__((vector_size(V)));
    typedef uint8_t BytesUnaligned __attribute__((vector_size(V), aligned(1), may_alias));
    typedef uint32_t Words __attribute__((vector_size(V)));
    typedef uint8_t Out __attribute__((vector_size(V / 4)));
};

// Spreads three-byte pixels over four-byte lanes: byte j of the result is byte
// (j / 4) 3 + j % 4 of the source, or zero (index `zero`) for the fourth byte.
constexpr int SpreadIndex(int j, int zero)
{
    return j % 4 == 3 ? zero : j / 4 * 3 + j % 4;
}
template <int V, class B, size_t... J> GF_LANE_INLINE B Spread3(const B& v, std::index_sequence<J...>)
{
    return __builtin_shufflevector(v, B{}, SpreadIndex(int(J), V)...);
}
// The first byte of every four-byte lane.
template <class W, class O, size_t... J> GF_LANE_INLINE O LowBytes(const W& words, std::index_sequence<J...>)
{
    typedef uint8_t B __attribute__((vector_size(sizeof(W))));
    B bytes;
    std::memcpy(&bytes, &words, sizeof bytes);
    return __builtin_shufflevector(bytes, bytes, int(J * 4)...);
}

// Grey values of the row's pixels V / 4 at a time, each pixel widened to one 32-bit
// lane: w0 and w2 weigh the pixel's first and third byte. The division by 1000 of
// t <= 255000 is (t / 8) / 125, the latter as (u * 33555) >> 22, exact for every u below
// 2^15. Each step reads V bytes; returns where it stopped.
template <int BPP, int V> GF_LANE_INLINE UINT GreyRun(const BYTE* s, BYTE* d, UINT width, UINT w0, UINT w2)
{
    using T = GreyVectors<V>;
    constexpr int kPixels = V / 4;
    UINT x = 0;
    for (; size_t(x) * BPP + V <= size_t(width) * BPP; x += kPixels)
    {
        typename T::Bytes v = *reinterpret_cast<const typename T::BytesUnaligned*>(s + size_t(x) * BPP);
        if constexpr (BPP == 3)
            v = Spread3<V>(v, std::make_index_sequence<V>());
        typename T::Words p;
        std::memcpy(&p, &v, sizeof p);
        const typename T::Words t = (p & 0xFF) * w0 + ((p >> 8) & 0xFF) * 587u + ((p >> 16) & 0xFF) * w2;
        const typename T::Words q = ((t >> 3) * 33555u) >> 22;
        const typename T::Out g = LowBytes<typename T::Words, typename T::Out>(q, std::make_index_sequence<kPixels>());
        std::memcpy(d + x, &g, sizeof g);
    }
    return x;
}

#if defined(GF_LANES_AVX2)
// Four-byte pixels sixteen a step on AVX2 with the same sums in 16-bit multiply-adds:
// t = (B w0 + R w2) + G 587 from the even and odd bytes of each pixel word, then
// ((t >> 3) 33555) >> 22 as the high half of a 16-bit product (t >> 3 < 2^15 fills the
// low half of its lane) shifted by 6.
// Eight pixels' grey values in the low halves of 32-bit lanes.
__attribute__((target("avx2"))) inline __m256i GreyOfEight(const BYTE* p, __m256i evenWeights)
{
    const __m256i low = _mm256_set1_epi32(0x00FF00FF);
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i t = _mm256_add_epi32(
        _mm256_madd_epi16(_mm256_and_si256(v, low), evenWeights),
        _mm256_madd_epi16(_mm256_and_si256(_mm256_srli_epi32(v, 8), low), _mm256_set1_epi32(587)));
    return _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_srli_epi32(t, 3), _mm256_set1_epi32(33555)), 6);
}

__attribute__((target("avx2"))) UINT GreyRun4Avx2(const BYTE* s, BYTE* d, UINT width, UINT w0, UINT w2)
{
    const __m256i evenWeights = _mm256_set1_epi32(int(w0 | (w2 << 16)));
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 0, 4, 1, 5);
    UINT x = 0;
    for (; x + 16 <= width; x += 16)
    {
        const __m256i words = _mm256_packus_epi32(GreyOfEight(s + size_t(x) * 4, evenWeights),
                                                  GreyOfEight(s + size_t(x) * 4 + 32, evenWeights));
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words, words), order);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm256_castsi256_si128(bytes));
    }
    return x;
}

// Three-byte pixels by the same sums: of the 32 bytes at p, pixels 0-3 (bytes 0-11) go
// to the low half of the vector and pixels 4-7 (bytes 12-23) to the high half, where
// byte shuffles within each half spread them to the words (first byte, third byte) and
// (second byte, 0) of each 32-bit lane.
__attribute__((target("avx2"))) inline __m256i GreyOfEightRgb(const BYTE* p, __m256i evenWeights)
{
    const __m256i v = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                                                  _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6));
    const __m256i outer = _mm256_setr_epi8(0, -1, 2, -1, 3, -1, 5, -1, 6, -1, 8, -1, 9, -1, 11, -1, //
                                           0, -1, 2, -1, 3, -1, 5, -1, 6, -1, 8, -1, 9, -1, 11, -1);
    const __m256i middle = _mm256_setr_epi8(1, -1, -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1, //
                                            1, -1, -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1);
    const __m256i t = _mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(v, outer), evenWeights),
                                       _mm256_madd_epi16(_mm256_shuffle_epi8(v, middle), _mm256_set1_epi32(587)));
    return _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_srli_epi32(t, 3), _mm256_set1_epi32(33555)), 6);
}

// Sixteen pixels a step; each step reads 56 bytes.
__attribute__((target("avx2"))) UINT GreyRun3Avx2(const BYTE* s, BYTE* d, UINT width, UINT w0, UINT w2)
{
    const __m256i evenWeights = _mm256_set1_epi32(int(w0 | (w2 << 16)));
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 0, 4, 1, 5);
    UINT x = 0;
    for (; size_t(x) * 3 + 56 <= size_t(width) * 3; x += 16)
    {
        const __m256i words = _mm256_packus_epi32(GreyOfEightRgb(s + size_t(x) * 3, evenWeights),
                                                  GreyOfEightRgb(s + size_t(x) * 3 + 24, evenWeights));
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words, words), order);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm256_castsi256_si128(bytes));
    }
    return x;
}
#endif

// Both pixel sizes stay on AVX2 where AVX-512 runs too: the grey values are bound by
// memory, the 512-bit forms measured no faster, and on some processors wide vectors
// lower the clock.
template <int BPP> UINT GreyRunBest(const BYTE* s, BYTE* d, UINT width, UINT w0, UINT w2)
{
#if defined(GF_LANES_AVX2)
    if (gf::ActiveSimdLevel() == gf::SimdLevel::Avx2)
        return BPP == 3 ? GreyRun3Avx2(s, d, width, w0, w2) : GreyRun4Avx2(s, d, width, w0, w2);
#endif
    return GreyRun<BPP, 32>(s, d, width, w0, w2); // eight pixels a step in two SSE2 registers
}
} // namespace

BOOL _is5_ImageToGrayScaleSingle(const BYTE* src, UINT width, UINT height, UINT bytesPerPixel,
                                 UINT srcRowBytes, BYTE* dst, UINT dstRowBytes, UINT flags)
{
    if (!src || !dst || (bytesPerPixel != 3 && bytesPerPixel != 4) || srcRowBytes < width * bytesPerPixel ||
        dstRowBytes < width)
        return Fail(IS_ERR_BADPARAM);
    const int ri = (flags & 1) ? 2 : 0, bi = (flags & 1) ? 0 : 2;
    const UINT w0 = ri == 0 ? 299u : 114u, w2 = ri == 0 ? 114u : 299u;
    auto rowsOf = [&](long long y0, long long y1)
    {
        for (long long y = y0; y < y1; ++y)
        {
            const BYTE* s = src + size_t(y) * srcRowBytes;
            BYTE* d = dst + size_t(y) * dstRowBytes;
            UINT x = bytesPerPixel == 4 ? GreyRunBest<4>(s, d, width, w0, w2) : GreyRunBest<3>(s, d, width, w0, w2);
            for (s += size_t(x) * bytesPerPixel; x < width; ++x, s += bytesPerPixel)
                d[x] = BYTE((299u * s[ri] + 587u * s[1] + 114u * s[bi]) / 1000u);
        }
    };
    // Rows written over their own source (or another row's) go in order; else all cores.
    const BYTE* srcEnd = src + size_t(height) * srcRowBytes;
    const BYTE* dstEnd = dst + size_t(height) * dstRowBytes;
    const bool apart = height == 0 || srcEnd <= dst || dstEnd <= src;
    const int threads = apart ? gf::BandsFor(height, 16, double(width) * height, 1 << 17) : 1;
    gf::ParallelFor(height, threads, rowsOf);
    return Ok();
}

BOOL _is5_GrayscaleTo1Bit(const BYTE* src, UINT width, UINT height, UINT srcRowBytes, BYTE* dst,
                          UINT dstRowBytes, UINT msbFirst, UINT tolerance, UINT mode)
{
    if (!src || !dst || srcRowBytes < width || dstRowBytes < (width + 7) / 8)
        return Fail(IS_ERR_BADPARAM);
    static const BYTE kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    std::vector<BYTE> row(width);
    // Error rows for the diffusion, with one guard cell on each side.
    std::vector<int> errCur(width + 2, 0), errNext(width + 2, 0);
    for (UINT y = 0; y < height; ++y)
    {
        const BYTE* s = src + size_t(y) * srcRowBytes;
        if (mode == 1)
        {
            std::fill(errNext.begin(), errNext.end(), 0);
            for (UINT x = 0; x < width; ++x)
            {
                int v = s[x] + errCur[x + 1] / 16;
                int out = v >= 128 ? 255 : 0;
                row[x] = out ? 1 : 0;
                int e = v - out;
                errCur[x + 2] += e * 7;
                errNext[x] += e * 3;
                errNext[x + 1] += e * 5;
                errNext[x + 2] += e;
            }
            errCur.swap(errNext);
        }
        else if (mode == 2)
        {
            for (UINT x = 0; x < width; ++x)
                row[x] = s[x] >= kBayer[y & 3][x & 3] * 16 + 8 ? 1 : 0;
        }
        else
        {
            for (UINT x = 0; x < width; ++x)
                row[x] = 255u - s[x] <= tolerance ? 1 : 0;
        }
        _is5_Pack8BitBuffer(row.data(), width, 1, width, dst + size_t(y) * dstRowBytes, 1, msbFirst,
                            dstRowBytes);
    }
    return Ok();
}

BOOL _is5_GetOneBitHistogram(const BYTE* src, UINT width, UINT height, UINT rowBytes, UINT* counts,
                             UINT /*flags*/)
{
    if (!src || !counts || rowBytes < (width + 7) / 8)
        return Fail(IS_ERR_BADPARAM);
    uint64_t ones = 0;
    const UINT full = width / 8, rest = width % 8;
    for (UINT y = 0; y < height; ++y)
    {
        const BYTE* s = src + size_t(y) * rowBytes;
        for (UINT i = 0; i < full; ++i)
            ones += __builtin_popcount(s[i]);
        if (rest)
            ones += __builtin_popcount(s[full] & BYTE(0xFF << (8 - rest)));
    }
    counts[0] = UINT(uint64_t(width) * height - ones);
    counts[1] = UINT(ones);
    return Ok();
}
