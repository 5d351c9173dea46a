// Window-sum filters: the arithmetic mean and convolution sharpening. Both run one
// sliding box sum: vertical column sums carried down each band of rows, and a
// horizontal running sum over each row of column sums, so the cost per pixel does not
// depend on the window.

#include "platform/base/SimdDispatch.h"
#include "platform/imagelib/FilterSupport.h"
#include "platform/imagelib/ImageLibFilters.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// The lane helpers pass vectors by value but are always inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

using namespace gf::filters;

namespace
{

// Windows beyond this would let a window sum of 8-bit values overflow 32 bits.
constexpr int kMaxWindow = 2047;
// Sharpening kernels up to this size use a table of steps (at most 2 x 255 x 15^2 entries).
constexpr int kMaxTableKernel = 15;

typedef int32_t I32x8 __attribute__((vector_size(32)));
typedef uint8_t U8x8 __attribute__((vector_size(8)));

// sums[i] += in[i] - out[i], eight at a time.
inline void SlideColumns(int32_t* sums, const BYTE* in, const BYTE* out, size_t n)
{
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        U8x8 a, b;
        I32x8 s;
        std::memcpy(&a, in + i, 8);
        std::memcpy(&b, out + i, 8);
        std::memcpy(&s, sums + i, sizeof s);
        s += __builtin_convertvector(a, I32x8) - __builtin_convertvector(b, I32x8);
        std::memcpy(sums + i, &s, sizeof s);
    }
    for (; i < n; ++i)
        sums[i] += int32_t(in[i]) - int32_t(out[i]);
}

// Calls finish(sum, sourceByte) for every selected byte and writes its result; sum is
// the byte's total over the window x window square (extra row and column after the pixel
// for even windows), border pixels repeated. MASK is the channel mask when it is known at
// compile time (the common cases), else 0.
template <int BPP, UINT32 MASK, class Finish>
void BoxSumBand(const BYTE* src, int width, int height, int srcRowBytes, BYTE* dst, int dstRowBytes,
                int window, UINT32 runtimeMask, int y0, int y1, const Finish& finish)
{
    const UINT32 mask = MASK ? MASK : runtimeMask;
    const int lo = (window - 1) / 2;
    const int hi = window / 2;
    const int paddedWidth = width + lo + hi;
    std::vector<int32_t> colSum(size_t(width) * BPP, 0);
    std::vector<int32_t> padded(size_t(paddedWidth) * BPP);
    auto row = [&](int y) { return src + size_t(ClampInt(y, 0, height - 1)) * srcRowBytes; };

    for (int k = y0 - lo; k <= y0 + hi; ++k)
    {
        const BYTE* r = row(k);
        for (int i = 0; i < width * BPP; ++i)
            colSum[i] += r[i];
    }
    for (int y = y0; y < y1; ++y)
    {
        // Column sums with the border columns repeated, so the running sum needs no clamping.
        for (int i = 0; i < paddedWidth; ++i)
        {
            const int32_t* c = &colSum[size_t(ClampInt(i - lo, 0, width - 1)) * BPP];
            for (int ch = 0; ch < BPP; ++ch)
                padded[size_t(i) * BPP + ch] = c[ch];
        }
        int32_t sum[BPP] = {};
        for (int i = 0; i < window; ++i)
            for (int ch = 0; ch < BPP; ++ch)
                sum[ch] += padded[size_t(i) * BPP + ch];

        const BYTE* s = src + size_t(y) * srcRowBytes;
        BYTE* d = dst + size_t(y) * dstRowBytes;
        const int32_t* add = padded.data() + size_t(window) * BPP;
        const int32_t* sub = padded.data();
        for (int x = 0; x < width; ++x)
        {
            for (int ch = 0; ch < BPP; ++ch)
                if (mask & (1u << ch))
                    d[ch] = finish(sum[ch], s[ch]);
            if (x + 1 < width)
                for (int ch = 0; ch < BPP; ++ch)
                    sum[ch] += add[ch] - sub[ch];
            s += BPP;
            d += BPP;
            add += BPP;
            sub += BPP;
        }
        if (y + 1 < y1)
        {
            const BYTE* in = row(y + hi + 1);
            const BYTE* out = row(y - lo);
            SlideColumns(colSum.data(), in, out, size_t(width) * BPP);
        }
    }
}

template <class Finish>
void BoxSum(const BYTE* src, int width, int height, int bpp, int srcRowBytes, BYTE* dst, int dstRowBytes,
            int window, UINT32 mask, const Finish& finish)
{
    const int bands = BandCount(height, 32, double(width) * height * bpp);
    gf::ParallelFor(height, bands,
                    [&](int y0, int y1)
                    {
                        WithLayout(bpp, mask,
                                   [&](auto bppTag, auto maskTag)
                                   {
                                       BoxSumBand<decltype(bppTag)::value, decltype(maskTag)::value>(
                                           src, width, height, srcRowBytes, dst, dstRowBytes, window, mask,
                                           y0, y1, finish);
                                   });
                    });
}

// A sharpening step round(a x d), limited to +-1024, in fixed point: the d where the
// rounded product is wanted multiplies k, and the sign is put back afterwards.
struct FixedStep
{
    int32_t k = 0, bias = 0, shift = 0;
    int32_t negA = 0; // -1 when a < 0

    int32_t operator()(int32_t d) const
    {
        const int32_t ad = d < 0 ? -d : d;
        const int32_t m = std::min((ad * k + bias) >> shift, 1024);
        const int32_t neg = (d < 0 ? -1 : 0) ^ negA;
        return (m ^ neg) - neg;
    }
};

// Looks for a fixed-point form that gives exactly the steps of the table over
// [-reach, reach]; false when none of the candidates does (the table is used then).
bool FindFixedStep(const int16_t* centre, int32_t reach, double a, FixedStep& found)
{
    const double mag = std::fabs(a);
    int shift = 20;
    // |d| k + bias must stay below 2^31.
    while (shift >= 8 && (mag * std::ldexp(1.0, shift) + 2.0) * (reach + 1) >= std::ldexp(1.0, 30))
        --shift;
    if (shift < 8)
        return false;
    const double scaled = std::floor(mag * std::ldexp(1.0, shift));
    for (int32_t dk : {0, 1})
        for (int32_t db : {0, -1})
        {
            FixedStep f;
            f.k = int32_t(scaled) + dk;
            f.bias = (int32_t(1) << (shift - 1)) + db;
            f.shift = shift;
            f.negA = a < 0 ? -1 : 0;
            bool same = true;
            for (int32_t d = -reach; d <= reach && same; ++d)
                same = f(d) == centre[d];
            if (same)
            {
                found = f;
                return true;
            }
        }
    return false;
}

typedef uint8_t U8x16 __attribute__((vector_size(16)));
typedef uint8_t U8x32 __attribute__((vector_size(32)));
typedef int16_t I16x8 __attribute__((vector_size(16)));
typedef int16_t I16x16 __attribute__((vector_size(32)));
typedef int16_t I16x32 __attribute__((vector_size(64)));
typedef int32_t I32x4 __attribute__((vector_size(16)));
typedef int32_t I32x16 __attribute__((vector_size(64)));

// The 3 x 3 sharpening kernel's vectors on each instruction set (one register of
// 16-bit lanes): their 32-bit halves and their bytes.
template <class V> struct SharpLanes3;
template <> struct SharpLanes3<I16x8>
{
    typedef I32x4 Half;
    typedef U8x8 Bytes;
};
template <> struct SharpLanes3<I16x16>
{
    typedef I32x8 Half;
    typedef U8x16 Bytes;
};
template <> struct SharpLanes3<I16x32>
{
    typedef I32x16 Half;
    typedef U8x32 Bytes;
};

// Widen: the bytes at p in 16-bit lanes. LowHalf / HighHalf: non-negative 16-bit lanes
// as 32-bit lanes, the low and high quarters of each 128-bit block (the order of
// unpacking); Pack undoes that, saturating. ToBytes: lanes limited to 0..255 as bytes.
// Vectors go in by reference and come out through the last argument: the kernel that
// calls them is compiled without the wide instruction sets (they reach it by being
// inlined into each target's entry point), and clang refuses to pass wider-than-128-bit
// vectors by value between functions of different instruction sets.
#if defined(__x86_64__)
#define GF_AVX2_TARGET __attribute__((target("avx2")))
inline void Widen(const BYTE* p, I16x8& out)
{
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    out = __builtin_bit_cast(I16x8, _mm_unpacklo_epi8(v, _mm_setzero_si128()));
}
inline void LowHalf(const I16x8& v, I32x4& out)
{
    out = __builtin_bit_cast(I32x4, _mm_unpacklo_epi16(__builtin_bit_cast(__m128i, v), _mm_setzero_si128()));
}
inline void HighHalf(const I16x8& v, I32x4& out)
{
    out = __builtin_bit_cast(I32x4, _mm_unpackhi_epi16(__builtin_bit_cast(__m128i, v), _mm_setzero_si128()));
}
inline void Pack(const I32x4& lo, const I32x4& hi, I16x8& out)
{
    out = __builtin_bit_cast(
        I16x8, _mm_packs_epi32(__builtin_bit_cast(__m128i, lo), __builtin_bit_cast(__m128i, hi)));
}
inline void ToBytes(const I16x8& v, U8x8& out)
{
    const __m128i b = _mm_packus_epi16(__builtin_bit_cast(__m128i, v), __builtin_bit_cast(__m128i, v));
    out = __builtin_bit_cast(U8x8, _mm_cvtsi128_si64(b));
}
GF_AVX2_TARGET inline void Widen(const BYTE* p, I16x16& out)
{
    out = __builtin_bit_cast(I16x16,
                             _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
}
GF_AVX2_TARGET inline void LowHalf(const I16x16& v, I32x8& out)
{
    out = __builtin_bit_cast(I32x8,
                             _mm256_unpacklo_epi16(__builtin_bit_cast(__m256i, v), _mm256_setzero_si256()));
}
GF_AVX2_TARGET inline void HighHalf(const I16x16& v, I32x8& out)
{
    out = __builtin_bit_cast(I32x8,
                             _mm256_unpackhi_epi16(__builtin_bit_cast(__m256i, v), _mm256_setzero_si256()));
}
GF_AVX2_TARGET inline void Pack(const I32x8& lo, const I32x8& hi, I16x16& out)
{
    out = __builtin_bit_cast(
        I16x16, _mm256_packs_epi32(__builtin_bit_cast(__m256i, lo), __builtin_bit_cast(__m256i, hi)));
}
GF_AVX2_TARGET inline void ToBytes(const I16x16& v, U8x16& out)
{
    const __m256i b = _mm256_packus_epi16(__builtin_bit_cast(__m256i, v), __builtin_bit_cast(__m256i, v));
    out = __builtin_bit_cast(U8x16, _mm256_castsi256_si128(_mm256_permute4x64_epi64(b, 0xD8)));
}
GF_AVX512_TARGET inline void Widen(const BYTE* p, I16x32& out)
{
    out = __builtin_bit_cast(I16x32,
                             _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))));
}
GF_AVX512_TARGET inline void LowHalf(const I16x32& v, I32x16& out)
{
    out = __builtin_bit_cast(I32x16,
                             _mm512_unpacklo_epi16(__builtin_bit_cast(__m512i, v), _mm512_setzero_si512()));
}
GF_AVX512_TARGET inline void HighHalf(const I16x32& v, I32x16& out)
{
    out = __builtin_bit_cast(I32x16,
                             _mm512_unpackhi_epi16(__builtin_bit_cast(__m512i, v), _mm512_setzero_si512()));
}
GF_AVX512_TARGET inline void Pack(const I32x16& lo, const I32x16& hi, I16x32& out)
{
    out = __builtin_bit_cast(
        I16x32, _mm512_packs_epi32(__builtin_bit_cast(__m512i, lo), __builtin_bit_cast(__m512i, hi)));
}
GF_AVX512_TARGET inline void ToBytes(const I16x32& in, U8x32& out)
{
    const I16x32 zero = {}, top = zero + 255;
    I16x32 v = in < zero ? zero : in;
    v = v > top ? top : v;
    out = __builtin_convertvector(v, U8x32);
}
#else
template <class V> GF_LANE_INLINE void Widen(const BYTE* p, V& out)
{
    typename SharpLanes3<V>::Bytes b;
    std::memcpy(&b, p, sizeof b);
    out = __builtin_convertvector(b, V);
}
template <class V> GF_LANE_INLINE void LowHalf(const V& v, typename SharpLanes3<V>::Half& h)
{
    for (size_t j = 0; j < sizeof h / 4; ++j)
        h[j] = v[j];
}
template <class V> GF_LANE_INLINE void HighHalf(const V& v, typename SharpLanes3<V>::Half& h)
{
    for (size_t j = 0; j < sizeof h / 4; ++j)
        h[j] = v[j + sizeof h / 4];
}
template <class H, class V> GF_LANE_INLINE void Pack(const H& lo, const H& hi, V& v)
{
    for (size_t j = 0; j < sizeof(H) / 4; ++j)
    {
        v[j] = int16_t(std::clamp<int32_t>(lo[j], INT16_MIN, INT16_MAX));
        v[j + sizeof(H) / 4] = int16_t(std::clamp<int32_t>(hi[j], INT16_MIN, INT16_MAX));
    }
}
template <class V> GF_LANE_INLINE void ToBytes(const V& in, typename SharpLanes3<V>::Bytes& out)
{
    const V zero = {}, top = zero + 255;
    V v = in < zero ? zero : in;
    v = v > top ? top : v;
    out = __builtin_convertvector(v, typename SharpLanes3<V>::Bytes);
}
#endif

// The 3 x 3 sharpening of the bytes [begin, end) of a row with the integer arithmetic of
// FixedStep; rows[k] is window row k, and every byte's neighbours (bpp bytes and whole
// rows away) lie inside their rows. Blocks of the row first get their column sums, then
// their outputs; a range that does not fill whole vectors ends with one overlapping the
// one before, which writes the same bytes again. With kKeep, only the bytes that `keep`
// marks with 0xFF are written. Returns where it stopped: a range shorter than a vector
// is left to the caller.
template <class V, bool kKeep>
GF_LANE_INLINE size_t SharpenRun3(const BYTE* const* rows, BYTE* out, const BYTE* keep, size_t begin,
                                  size_t end, size_t bpp, const FixedStep& f)
{
    typedef SharpLanes3<V> L;
    typedef typename L::Half H;
    constexpr size_t W = sizeof(V) / sizeof(int16_t);
    constexpr size_t kBlock = 1024;
    if (end < begin + W)
        return begin;
    int16_t sums[kBlock + 2 * 4];
    const BYTE *r0 = rows[0], *r1 = rows[1], *r2 = rows[2];
    const H k = H{} + f.k, bias = H{} + f.bias, cap = H{} + 1024;
    const int shift = f.shift;
    const V zero = {}, flip = zero + int16_t(f.negA);
    auto load = [](const int16_t* p) __attribute__((always_inline))
    {
        V v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    for (size_t i0 = begin; i0 < end;)
    {
        size_t len = std::min(kBlock, end - i0);
        if (len < W)
        {
            i0 = end - W;
            len = W;
        }
        // Column sums of [i0 - bpp, i0 + len + bpp).
        const size_t n = len + 2 * bpp, c0 = i0 - bpp;
        auto columns = [&](size_t j)
        {
            V a, b, c;
            Widen(r0 + c0 + j, a);
            Widen(r1 + c0 + j, b);
            Widen(r2 + c0 + j, c);
            const V sum = a + b + c;
            std::memcpy(sums + j, &sum, sizeof sum);
        };
        size_t j = 0;
        for (; j + W <= n; j += W)
            columns(j);
        if (j < n)
            columns(n - W);
        auto emit = [&](size_t j)
        {
            V mid;
            Widen(r1 + i0 + j, mid);
            const V d =
                9 * mid - (load(sums + j) + load(sums + j + bpp) + load(sums + j + 2 * bpp)); // within +-2040
            const V neg = (d < zero) ^ flip;
            const V ad = d < zero ? -d : d;
            H lo, hi;
            LowHalf(ad, lo);
            HighHalf(ad, hi);
            lo = (lo * k + bias) >> shift;
            hi = (hi * k + bias) >> shift;
            lo = lo < cap ? lo : cap;
            hi = hi < cap ? hi : cap;
            V m;
            Pack(lo, hi, m);
            const V sharp = mid + ((m ^ neg) - neg);
            typename L::Bytes b;
            ToBytes(sharp, b);
            BYTE* o = out + i0 + j;
            if constexpr (kKeep)
            {
                decltype(b) sel, old;
                std::memcpy(&sel, keep + i0 + j, sizeof sel);
                std::memcpy(&old, o, sizeof old);
                b = (b & sel) | (old & ~sel);
            }
            std::memcpy(o, &b, sizeof b);
        };
        for (j = 0; j + W <= len; j += W)
            emit(j);
        if (j < len)
            emit(len - W);
        i0 += len;
    }
    return end;
}

// The kernel compiled for each instruction set; `flatten` pulls the target's helpers
// (functions of that target) into it.
template <bool kKeep>
size_t SharpenRunBaseline(const BYTE* const* rows, BYTE* out, const BYTE* keep, size_t begin, size_t end,
                          size_t bpp, const FixedStep& f)
{
    return SharpenRun3<I16x8, kKeep>(rows, out, keep, begin, end, bpp, f);
}
#if defined(__x86_64__)
template <bool kKeep>
GF_AVX2_TARGET __attribute__((flatten)) size_t SharpenRunAvx2(const BYTE* const* rows, BYTE* out,
                                                              const BYTE* keep, size_t begin, size_t end,
                                                              size_t bpp, const FixedStep& f)
{
    return SharpenRun3<I16x16, kKeep>(rows, out, keep, begin, end, bpp, f);
}
template <bool kKeep>
GF_AVX512_TARGET __attribute__((flatten)) size_t SharpenRunAvx512(const BYTE* const* rows, BYTE* out,
                                                                  const BYTE* keep, size_t begin, size_t end,
                                                                  size_t bpp, const FixedStep& f)
{
    return SharpenRun3<I16x32, kKeep>(rows, out, keep, begin, end, bpp, f);
}
#endif

// SharpenRun3 on the active instruction set.
template <bool kKeep>
size_t SharpenRun(const BYTE* const* rows, BYTE* out, const BYTE* keep, size_t begin, size_t end, size_t bpp,
                  const FixedStep& f)
{
#if defined(__x86_64__)
    if (gf::Avx512LanesActive())
        return SharpenRunAvx512<kKeep>(rows, out, keep, begin, end, bpp, f);
    if (gf::ActiveSimdLevel() == gf::SimdLevel::Avx2)
        return SharpenRunAvx2<kKeep>(rows, out, keep, begin, end, bpp, f);
#endif
    return SharpenRunBaseline<kKeep>(rows, out, keep, begin, end, bpp, f);
}

// The 3 x 3 sharpening through FixedStep (which matches `centre`, the table of steps):
// inner pixels a vector at a time, border pixels and the row's tail one byte at a time;
// rows go straight to the destination, unselected bytes left alone.
void SharpenBand3(const BYTE* src, int width, int height, int srcRowBytes, int bpp, BYTE* dst,
                  int dstRowBytes, UINT32 mask, const int16_t* centre, FixedStep f, int y0, int y1)
{
    const size_t rowLen = size_t(width) * bpp;
    const bool all = mask == (1u << bpp) - 1u;
    const std::vector<BYTE> selected = SelectedBytes(rowLen, bpp, mask);
    const BYTE* keep = all ? nullptr : selected.data();
    const size_t innerBegin = std::min(rowLen, size_t(bpp));
    const size_t innerEnd = width >= 3 ? rowLen - size_t(bpp) : innerBegin;
    for (int y = y0; y < y1; ++y)
    {
        const BYTE* rows[3];
        for (int k = 0; k < 3; ++k)
            rows[k] = src + size_t(ClampInt(y - 1 + k, 0, height - 1)) * srcRowBytes;
        BYTE* d = dst + size_t(y) * dstRowBytes;
        BYTE* out = d;
        auto one = [&](size_t i)
        {
            if (!selected[i])
                return;
            const int x = int(i / bpp), c = int(i % bpp);
            int32_t sum = 0;
            for (int k = 0; k < 3; ++k)
                for (int j = -1; j <= 1; ++j)
                    sum += rows[k][size_t(ClampInt(x + j, 0, width - 1)) * bpp + c];
            const int s = rows[1][i];
            out[i] = ClampByte(s + centre[9 * s - sum]);
        };
        size_t i = 0;
        for (; i < innerBegin; ++i)
            one(i);
        i = keep ? SharpenRun<true>(rows, out, keep, i, innerEnd, bpp, f)
                 : SharpenRun<false>(rows, out, keep, i, innerEnd, bpp, f);
        for (; i < rowLen; ++i)
            one(i);
    }
}

// Shared checks of the two filters; false (error set) when the call cannot go on.
bool CheckBoxArgs(const BYTE* src, int width, int height, int bpp, int srcRowBytes, const BYTE* dst,
                  int dstRowBytes, int window, UINT32 flags, UINT32& mask)
{
    if (!CheckBuffer(src, width, height, bpp, srcRowBytes) ||
        !CheckBuffer(dst, width, height, bpp, dstRowBytes))
        return false;
    if (window < 0 || window > kMaxWindow)
    {
        _is5_SetLastError(IS_ERR_BADPARAM);
        return false;
    }
    mask = ChannelMask(flags, bpp);
    return mask != 0;
}

} // namespace

BOOL _is5_ArithmeticMeanFilter(const BYTE* pSrc, int width, int height, int bytesPerPixel, int srcRowBytes,
                               BYTE* pDst, int dstRowBytes, int window, UINT32 channelFlags)
{
    UINT32 mask = 0;
    if (!CheckBoxArgs(pSrc, width, height, bytesPerPixel, srcRowBytes, pDst, dstRowBytes, window,
                      channelFlags, mask))
        return FALSE;
    return Guarded(
        [&]
        {
            std::vector<BYTE> keep;
            const BYTE* src =
                SourceFor(pSrc, width, height, bytesPerPixel, srcRowBytes, pDst, dstRowBytes, keep);
            if (window <= 1)
            {
                CopyChannels(src, width, height, bytesPerPixel, srcRowBytes, pDst, dstRowBytes, mask);
                return true;
            }
            // Rounded division by n through a 48-bit reciprocal: exact while 256 n^2 < 2^48,
            // which every allowed window satisfies.
            const uint64_t n = uint64_t(window) * uint64_t(window);
            const uint64_t recip = (uint64_t(1) << 48) / n + 1;
            const uint64_t half = n / 2;
            BoxSum(src, width, height, bytesPerPixel, srcRowBytes, pDst, dstRowBytes, window, mask,
                   [=](int32_t sum, BYTE) { return BYTE(((uint64_t(sum) + half) * recip) >> 48); });
            return true;
        });
}

BOOL _is5_SharpenImage(const BYTE* pSrc, int width, int height, int bytesPerPixel, int srcRowBytes,
                       BYTE* pDst, int dstRowBytes, int kernelSize, double amount, UINT32 channelFlags)
{
    UINT32 mask = 0;
    if (!CheckBoxArgs(pSrc, width, height, bytesPerPixel, srcRowBytes, pDst, dstRowBytes, kernelSize,
                      channelFlags, mask))
        return FALSE;
    if (kernelSize < 1 || !(amount == amount))
    {
        _is5_SetLastError(IS_ERR_BADPARAM);
        return FALSE;
    }
    return Guarded(
        [&]
        {
            std::vector<BYTE> keep;
            const BYTE* src =
                SourceFor(pSrc, width, height, bytesPerPixel, srcRowBytes, pDst, dstRowBytes, keep);
            if (kernelSize == 1 || amount == 0.0)
            {
                CopyChannels(src, width, height, bytesPerPixel, srcRowBytes, pDst, dstRowBytes, mask);
                return true;
            }
            const int32_t area = kernelSize * kernelSize;
            // Any result beyond this is clamped anyway; the bound keeps the conversion defined.
            const double a = std::clamp(amount, -1.0e6, 1.0e6);
            auto step = [a](int32_t d)
            {
                const double r = std::clamp(a * double(d), -1024.0, 1024.0);
                return int(r < 0 ? r - 0.5 : r + 0.5);
            };
            // d = area x v - sum lies within +-255 (area - 1); for small kernels a table of
            // the rounded steps replaces the floating-point work per byte.
            const int32_t reach = 255 * (area - 1);
            if (kernelSize <= kMaxTableKernel)
            {
                std::vector<int16_t> table(size_t(2 * reach + 1));
                for (int32_t d = -reach; d <= reach; ++d)
                    table[size_t(d + reach)] = int16_t(step(d));
                const int16_t* centre = table.data() + reach;
                FixedStep fixed;
                if (kernelSize == 3 && FindFixedStep(centre, reach, a, fixed))
                {
                    const int bands = BandCount(height, 16, double(width) * height * bytesPerPixel);
                    gf::ParallelFor(height, bands,
                                    [&](int y0, int y1)
                                    {
                                        SharpenBand3(src, width, height, srcRowBytes, bytesPerPixel, pDst,
                                                     dstRowBytes, mask, centre, fixed, y0, y1);
                                    });
                    return true;
                }
                BoxSum(src, width, height, bytesPerPixel, srcRowBytes, pDst, dstRowBytes, kernelSize, mask,
                       [=](int32_t sum, BYTE s)
                       { return ClampByte(int(s) + centre[area * int32_t(s) - sum]); });
            }
            else
            {
                BoxSum(src, width, height, bytesPerPixel, srcRowBytes, pDst, dstRowBytes, kernelSize, mask,
                       [=](int32_t sum, BYTE s)
                       { return ClampByte(int(s) + step(area * int32_t(s) - sum)); });
            }
            return true;
        });
}
