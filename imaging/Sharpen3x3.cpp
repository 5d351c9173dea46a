// Every lane computes the scalar double arithmetic operation for operation; AVX-512 has
// fused multiply-adds, which would round once where the scalar form rounds twice.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("fp-contract=off")
#elif defined(__clang__)
#pragma clang fp contract(off)
#endif
// The 3 x 3 sharpening of interleaved byte images.
#include "imaging/GaussianBlur.h"

#include "imaging/GaussianBlurLanes.h"

namespace
{
using gf::algo::VecI4;
using gf::algo::VecB16;
using gf::algo::VecB32;
using gf::algo::VecB4;
using gf::algo::VecB8;
using gf::algo::VecI16;
using gf::algo::VecI8;
using gf::algo::VecS16;
using gf::algo::VecS32;
using gf::algo::VecS8;
using gf::algo::VecW16;
using gf::algo::VecW32;
using gf::algo::VecW8;
} // namespace

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace
{
// The 3 x 3 sharpening: with pos = 800 i / f and neg = (pos - 8 i + 4) >> 3 for a byte
// value i, a byte becomes (pos(centre) - the sum of its 8 neighbours' neg + 4) >> 3,
// limited to 0..255. As the 3 x 3 sum of neg less the centre's own, that is
// (pos + neg)(centre) + 4 - the horizontal 3-sum of the column 3-sums of neg: one pass
// per row weighs the next row and sums the columns, a second writes the row.
// Lanes are 16-bit where every such value fits (divisors from 7 up, while the division
// has a 16-bit form), else 32-bit; each instruction set gets vectors of its register width.

template <class T, class U, class B, size_t N> struct SharpLanesOf
{
    typedef T Lane;
    typedef U Unsigned;
    typedef B Bytes; // the bytes of a vector's lanes
    static constexpr size_t kWidth = N;
};
template <class V> struct SharpLanes;
template <> struct SharpLanes<VecS8> : SharpLanesOf<int16_t, VecW8, VecB8, 8>
{
};
template <> struct SharpLanes<VecS16> : SharpLanesOf<int16_t, VecW16, VecB16, 16>
{
};
template <> struct SharpLanes<VecS32> : SharpLanesOf<int16_t, VecW32, VecB32, 32>
{
};
template <> struct SharpLanes<VecI4> : SharpLanesOf<int, VecI4, VecB4, 4>
{
};
template <> struct SharpLanes<VecI8> : SharpLanesOf<int, VecI8, VecB8, 8>
{
};
template <> struct SharpLanes<VecI16> : SharpLanesOf<int, VecI16, VecB16, 16>
{
};

// The vectors of each lane type: baseline, AVX2 and AVX-512 registers.
template <class T> struct SharpVectors;
template <> struct SharpVectors<int16_t>
{
    typedef VecS8 Narrow;
    typedef VecS16 Wide;
    typedef VecS32 Widest;
};
template <> struct SharpVectors<int>
{
    typedef VecI4 Narrow;
    typedef VecI8 Wide;
    typedef VecI16 Widest;
};

// The lane helpers below take vectors by reference and give them back through their last
// argument: the kernel calling them is compiled for the baseline and reaches the wider
// instruction sets by being inlined into each set's entry point, and clang refuses to
// pass vectors wider than 128 bits by value between functions of different sets.

// The high halves of the 32-bit products of unsigned 16-bit lanes.
#if defined(__x86_64__)
inline void MulHi(const VecW8& a, const VecW8& b, VecW8& out)
{
    out = __builtin_bit_cast(
        VecW8, _mm_mulhi_epu16(__builtin_bit_cast(__m128i, a), __builtin_bit_cast(__m128i, b)));
}
__attribute__((target("avx2"))) inline void MulHi(const VecW16& a, const VecW16& b, VecW16& out)
{
    out = __builtin_bit_cast(
        VecW16, _mm256_mulhi_epu16(__builtin_bit_cast(__m256i, a), __builtin_bit_cast(__m256i, b)));
}
GF_AVX512_TARGET inline void MulHi(const VecW32& a, const VecW32& b, VecW32& out)
{
    out = __builtin_bit_cast(
        VecW32, _mm512_mulhi_epu16(__builtin_bit_cast(__m512i, a), __builtin_bit_cast(__m512i, b)));
}
#else
template <class U> GF_LANE_INLINE void MulHi(const U& a, const U& b, U& out)
{
    for (size_t j = 0; j < sizeof(U) / sizeof(uint16_t); ++j)
        out[j] = static_cast<uint16_t>((uint32_t(a[j]) * b[j]) >> 16);
}
#endif

// The bytes at p in the lanes of V (what GCC makes of a byte-to-lane conversion is
// slower, and for 32-bit lanes on AVX-512 a byte at a time).
#if defined(__x86_64__)
inline void Widen(const BYTE* p, VecS8& out)
{
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    out = __builtin_bit_cast(VecS8, _mm_unpacklo_epi8(v, _mm_setzero_si128()));
}
inline void Widen(const BYTE* p, VecI4& out)
{
    int bits;
    std::memcpy(&bits, p, sizeof bits);
    const __m128i zero = _mm_setzero_si128();
    out = __builtin_bit_cast(VecI4,
                             _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bits), zero), zero));
}
__attribute__((target("avx2"))) inline void Widen(const BYTE* p, VecS16& out)
{
    out = __builtin_bit_cast(VecS16,
                             _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
}
__attribute__((target("avx2"))) inline void Widen(const BYTE* p, VecI8& out)
{
    out = __builtin_bit_cast(VecI8,
                             _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}
GF_AVX512_TARGET inline void Widen(const BYTE* p, VecS32& out)
{
    out = __builtin_bit_cast(VecS32,
                             _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))));
}
GF_AVX512_TARGET inline void Widen(const BYTE* p, VecI16& out)
{
    // The zero-masked form: the plain one leaves GCC warning about its undefined source.
    out = __builtin_bit_cast(
        VecI16, _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
}
#else
template <class V> GF_LANE_INLINE void Widen(const BYTE* p, V& out)
{
    typename SharpLanes<V>::Bytes b;
    std::memcpy(&b, p, sizeof b);
    out = __builtin_convertvector(b, V);
}
#endif

// Lanes already limited to 0..255 as bytes (32-bit lanes below AVX-512 by packing, which
// GCC would do a byte at a time).
template <class V> GF_LANE_INLINE void ToBytes(const V& v, typename SharpLanes<V>::Bytes& out)
{
    out = __builtin_convertvector(v, typename SharpLanes<V>::Bytes);
}
#if defined(__x86_64__)
inline void ToBytes(const VecI4& v, VecB4& out)
{
    const __m128i w = _mm_packs_epi32(__builtin_bit_cast(__m128i, v), __builtin_bit_cast(__m128i, v));
    out = __builtin_bit_cast(VecB4, _mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
}
__attribute__((target("avx2"))) inline void ToBytes(const VecI8& v, VecB8& out)
{
    const __m256i w = _mm256_packs_epi32(__builtin_bit_cast(__m256i, v), __builtin_bit_cast(__m256i, v));
    const __m256i b = _mm256_packus_epi16(w, w); // bytes 0-3 of each 128-bit half
    const __m256i joined = _mm256_permutevar8x32_epi32(b, _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0));
    out = __builtin_bit_cast(VecB8, _mm_cvtsi128_si64(_mm256_castsi256_si128(joined)));
}
#endif

// pos = 800 i / f as the lanes compute it: in 32-bit lanes (i m) >> shift; in 16-bit
// lanes q i + (mulhi(r i, m) >> shift), with q and r the quotient and remainder of 800 / f.
struct SharpenDivisor
{
    int q = 0, r = 0, m = 0, shift = 0;
};

// The weights of every byte value at divisor f, and the lanes that compute them.
struct SharpenWeights
{
    int pos[256], neg[256];
    SharpenDivisor division;
    bool narrow = false; // 16-bit lanes

    explicit SharpenWeights(long long f)
    {
        for (int i = 0; i < 256; ++i)
        {
            pos[i] = static_cast<int>(800 * i / f);
            neg[i] = (pos[i] - 8 * i + 4) >> 3;
        }
        narrow = FitsSixteenBits() && FindNarrowDivision(f);
        if (!narrow)
            FindWideDivision(f);
    }

    // Every weight, column sum, 3 x 3 sum and pos + neg + 4 (and their difference) fits in int16.
    bool FitsSixteenBits() const
    {
        int negLo = neg[0], negHi = neg[0], pnLo = INT32_MAX, pnHi = INT32_MIN, posHi = 0;
        for (int i = 0; i < 256; ++i)
        {
            negLo = std::min(negLo, neg[i]);
            negHi = std::max(negHi, neg[i]);
            pnLo = std::min(pnLo, pos[i] + neg[i] + 4);
            pnHi = std::max(pnHi, pos[i] + neg[i] + 4);
            posHi = std::max(posHi, pos[i]);
        }
        auto fits = [](long long v) { return v >= INT16_MIN && v <= INT16_MAX; };
        return fits(posHi + 4) && fits(9LL * negLo) && fits(9LL * negHi) && fits(pnLo) && fits(pnHi) &&
               fits(pnLo - 9LL * negHi) && fits(pnHi - 9LL * negLo);
    }

    // A 16-bit form checked on every byte value; false when none is found.
    bool FindNarrowDivision(long long f)
    {
        const int q = static_cast<int>(800 / f), r = static_cast<int>(800 % f);
        if (255LL * r > UINT16_MAX)
            return false;
        for (int s = 0; s < 16; ++s)
        {
            const long long m = r == 0 ? 0 : ((1LL << (16 + s)) + f - 1) / f;
            if (m > UINT16_MAX)
                return false;
            bool same = true;
            for (int i = 0; i < 256 && same; ++i)
                same = q * i + ((static_cast<long long>(r * i) * m) >> (16 + s)) == pos[i];
            if (same)
            {
                division = {q, r, static_cast<int>(m), s};
                return true;
            }
        }
        return false;
    }

    // The 32-bit form: m = ceil(800 2^shift / f) with 2^shift > 255 f is exact for every
    // byte value (the excess i (m f - 800 2^shift) / (f 2^shift) stays below 1 / f, the
    // least fraction of a quotient that is not whole); checked all the same.
    void FindWideDivision(long long f)
    {
        division = {};
        if (pos[255] == 0)
            return;
        for (int s = 0; s < 31; ++s)
        {
            const long long m = ((800LL << s) + f - 1) / f;
            if (255 * m > INT32_MAX)
                break;
            bool same = true;
            for (int i = 0; i < 256 && same; ++i)
                same = ((i * m) >> s) == pos[i];
            if (same)
            {
                division = {0, 0, static_cast<int>(m), s};
                return;
            }
        }
    }
};

template <class V> GF_LANE_INLINE V LoadLanes(const typename SharpLanes<V>::Lane* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class V> GF_LANE_INLINE void StoreLanes(typename SharpLanes<V>::Lane* p, V v)
{
    std::memcpy(p, &v, sizeof v);
}

// neg and pos + neg + 4 of the bytes at s. With kKeepFourth, the lanes that `kept` marks
// get 0 and 8 i + 4 instead, which the kernel turns back into i.
template <class V, bool kKeepFourth>
GF_LANE_INLINE void Weigh(const BYTE* s, const SharpenDivisor& d, const V& kept, V& neg, V& pn)
{
    typedef SharpLanes<V> L;
    typedef typename L::Lane T;
    V i;
    Widen(s, i);
    V pos;
    if constexpr (sizeof(T) == 2)
    {
        typedef typename L::Unsigned U;
        const U x = __builtin_bit_cast(U, i) * static_cast<uint16_t>(d.r);
        U h;
        MulHi(x, U{} + static_cast<uint16_t>(d.m), h);
        h >>= d.shift;
        pos = static_cast<T>(d.q) * i + __builtin_bit_cast(V, h);
    }
    else
    {
        pos = (i * d.m) >> d.shift;
    }
    neg = (pos - (i << 3) + 4) >> 3;
    pn = pos + neg + 4;
    if constexpr (kKeepFourth)
    {
        neg &= ~kept;
        pn = (pn & ~kept) | (((i << 3) + 4) & kept);
    }
}

// How far ahead in the image the row kernel asks for bytes (one row's weighing reads
// fresh memory; the hardware alone fetches it too late).
constexpr size_t kSharpenAhead = 4096;

// One row's work; the lane pointers are whole rows of rowBytes values.
template <class T> struct SharpenRow
{
    const BYTE* next; // the row below the output row, to weigh (null: `below` holds its neg)
    const T* below;
    T *negNext, *pnNext; // its neg and pos + neg + 4
    const T *up, *mid;   // neg of the rows above and at the output row
    const T* pn;         // pos + neg + 4 of the output row
    T* col;              // column sums, null to weigh `next` only
    BYTE* out;           // the output row, null for none
    size_t rowBytes, bpp;
    const SharpenWeights* weights;
};

// Weighs the next row and sums the columns, then writes the output row (its first and
// last pixel left alone; with kKeepFourth, every fourth byte weighed so that it comes
// out as it was). Ranges that
// do not fill a whole number of vectors end with one overlapping the one before, which
// writes the same values again.
template <class V, bool kKeepFourth>
GF_LANE_INLINE void SharpenRowOf(const SharpenRow<typename SharpLanes<V>::Lane>& a)
{
    typedef SharpLanes<V> L;
    typedef typename L::Lane T;
    constexpr size_t W = L::kWidth;
    const SharpenWeights& w = *a.weights;
    // Locals, not loads through `a` in every step (the stores may alias it as far as the
    // compiler knows).
    const SharpenDivisor division = w.division;
    const BYTE* next = a.next;
    T *negNext = a.negNext, *pnNext = a.pnNext, *col = a.col;
    const T *up = a.up, *mid = a.mid;
    const T* below = a.below;
    const size_t n = a.rowBytes;
    auto lastStart = [](size_t count) { return count - W; };
    // The fourth byte of each pixel (vectors start at multiples of 4 bytes).
    V kept = {};
    if constexpr (kKeepFourth)
    {
        for (size_t j = 3; j < W; j += 4)
            kept[j] = -1;
    }
    if (next)
    {
        auto weigh = [&](size_t k)
        {
            V neg, pn;
            gf::PrefetchLine(next + k + kSharpenAhead);
            Weigh<V, kKeepFourth>(next + k, division, kept, neg, pn);
            StoreLanes<V>(negNext + k, neg);
            StoreLanes<V>(pnNext + k, pn);
            if (col)
                StoreLanes<V>(col + k, LoadLanes<V>(up + k) + LoadLanes<V>(mid + k) + neg);
        };
        if (n >= W)
        {
            size_t k = 0;
            for (; k + W <= n; k += W)
                weigh(k);
            if (k < n)
                weigh(lastStart(n));
        }
        else
        {
            for (size_t k = 0; k < n; ++k)
            {
                const int i = next[k];
                const bool fourth = kKeepFourth && k % 4 == 3;
                const int neg = fourth ? 0 : w.neg[i];
                negNext[k] = static_cast<T>(neg);
                pnNext[k] = static_cast<T>(fourth ? 8 * i + 4 : w.pos[i] + neg + 4);
                if (col)
                    col[k] = static_cast<T>(up[k] + mid[k] + neg);
            }
        }
    }
    else if (col)
    {
        size_t k = 0;
        for (; k + W <= n; k += W)
            StoreLanes<V>(col + k, LoadLanes<V>(up + k) + LoadLanes<V>(mid + k) + LoadLanes<V>(below + k));
        for (; k < n; ++k)
            col[k] = static_cast<T>(up[k] + mid[k] + below[k]);
    }
    if (!a.out)
        return;
    // Output bytes [bpp, rowBytes - bpp).
    const size_t bpp = a.bpp, count = n - 2 * bpp;
    const T* pn = a.pn + bpp;
    const T *left = col, *centre = col + bpp, *right = col + 2 * bpp;
    BYTE* d = a.out + bpp;
    auto emit = [&](size_t k)
    {
        const V zero = {}, top = zero + 255;
        const V v = LoadLanes<V>(pn + k) -
                    (LoadLanes<V>(left + k) + LoadLanes<V>(centre + k) + LoadLanes<V>(right + k));
        V r = v >> 3;
        r = r < zero ? zero : r;
        r = r > top ? top : r;
        typename L::Bytes bytes;
        ToBytes(r, bytes);
        std::memcpy(d + k, &bytes, sizeof bytes);
    };
    if (count >= W)
    {
        size_t k = 0;
        for (; k + W <= count; k += W)
            emit(k);
        if (k < count)
            emit(lastStart(count));
    }
    else
    {
        for (size_t k = 0; k < count; ++k)
        {
            const int v = pn[k] - (left[k] + centre[k] + right[k]);
            d[k] = static_cast<BYTE>(std::clamp(v >> 3, 0, 255));
        }
    }
}

// The row kernel compiled for each instruction set; `flatten` pulls the target's
// multiplies (functions of that target) into it.
template <class T, bool kKeepFourth> void SharpenRowNarrow(const SharpenRow<T>& a)
{
    SharpenRowOf<typename SharpVectors<T>::Narrow, kKeepFourth>(a);
}
#if defined(GF_LANES_AVX2)
template <class T, bool kKeepFourth>
__attribute__((target("avx2"), flatten)) void SharpenRowWide(const SharpenRow<T>& a)
{
    SharpenRowOf<typename SharpVectors<T>::Wide, kKeepFourth>(a);
}
template <class T, bool kKeepFourth>
GF_AVX512_TARGET __attribute__((flatten)) void SharpenRowWidest(const SharpenRow<T>& a)
{
    SharpenRowOf<typename SharpVectors<T>::Widest, kKeepFourth>(a);
}
#endif

// One row on the active instruction set.
template <class T, bool kKeepFourth> void RunSharpenRow(const SharpenRow<T>& a)
{
#if defined(GF_LANES_AVX2)
    if (gf::Avx512LanesActive())
        return SharpenRowWidest<T, kKeepFourth>(a);
    if (gf::ActiveSimdLevel() == gf::SimdLevel::Avx2)
        return SharpenRowWide<T, kKeepFourth>(a);
#endif
    SharpenRowNarrow<T, kKeepFourth>(a);
}

// Output rows 1 .. height-2 sharpened in place, in slices on several threads. A slice
// reads the original row above its first and below its last output row, which
// neighbouring slices overwrite: their neg rows are taken first.
template <class T, bool kKeepFourth>
void SharpenRows(BYTE* pixels, int width, int height, int bpp, const SharpenWeights& weights)
{
    const size_t rowBytes = static_cast<size_t>(width) * bpp;
    auto row = [&](int y) { return pixels + static_cast<size_t>(y) * rowBytes; };
    const int outputs = height - 2;
    const int slices = std::min(outputs, gf::algo::ThreadsFor(static_cast<long long>(rowBytes) * height));
    auto firstRow = [&](int slice)
    { return 1 + static_cast<int>(static_cast<long long>(outputs) * slice / slices); };
    auto weigh = [&](int y, T* neg, T* pn)
    {
        SharpenRow<T> a{row(y),  nullptr, neg,     pn,       nullptr,     nullptr,
                        nullptr, nullptr, nullptr, rowBytes, size_t(bpp), &weights};
        RunSharpenRow<T, kKeepFourth>(a);
    };
    std::vector<T> edges(static_cast<size_t>(2 * slices + 1) * rowBytes);
    T* scratch = edges.data() + static_cast<size_t>(2 * slices) * rowBytes;
    for (int i = 0; i < slices; ++i)
    {
        weigh(firstRow(i) - 1, edges.data() + static_cast<size_t>(2 * i) * rowBytes, scratch);
        weigh(firstRow(i + 1), edges.data() + static_cast<size_t>(2 * i + 1) * rowBytes, scratch);
    }
    gf::ParallelFor(
        slices, slices,
        [&](int s0, int s1)
        {
            // Rings of the neg rows above, at and below the output row and of pos + neg + 4
            // at and below it; the column sums.
            std::vector<T> work(6 * rowBytes);
            T* col = work.data() + 5 * rowBytes;
            auto negRow = [&](int y) { return work.data() + static_cast<size_t>(y % 3) * rowBytes; };
            auto pnRow = [&](int y) { return work.data() + static_cast<size_t>(3 + y % 2) * rowBytes; };
            for (int slice = s0; slice < s1; ++slice)
            {
                const int first = firstRow(slice), last = firstRow(slice + 1) - 1;
                const T* above = edges.data() + static_cast<size_t>(2 * slice) * rowBytes;
                const T* below = above + rowBytes;
                weigh(first, negRow(first), pnRow(first));
                for (int y = first; y <= last; ++y)
                {
                    SharpenRow<T> a{y < last ? row(y + 1) : nullptr,
                                    below,
                                    negRow(y + 1),
                                    pnRow(y + 1),
                                    y == first ? above : negRow(y - 1),
                                    negRow(y),
                                    pnRow(y),
                                    col,
                                    row(y),
                                    rowBytes,
                                    size_t(bpp),
                                    &weights};
                    RunSharpenRow<T, kKeepFourth>(a);
                }
            }
        });
}

template <class T>
void SharpenRowsOf(BYTE* pixels, int width, int height, int bpp, const SharpenWeights& weights)
{
    if (bpp == 4)
        SharpenRows<T, true>(pixels, width, height, bpp, weights);
    else
        SharpenRows<T, false>(pixels, width, height, bpp, weights);
}
} // namespace

bool SharpenBuffer(BYTE* pixels, int width, int height, int bytesPerPixel, int strength)
{
    if (!gf::gauss::lanes::ValidBuffer(pixels, width, height, bytesPerPixel))
        return false;
    if (width < 2 || height < 3)
        return true;
    // Every divisor beyond 800 x 255 gives pos = 0; the bound keeps f defined for any strength.
    const long long f = std::clamp(100LL - strength, 1LL, 1LL << 30);
    const SharpenWeights weights(f);
    if (weights.narrow)
        SharpenRowsOf<int16_t>(pixels, width, height, bytesPerPixel, weights);
    else
        SharpenRowsOf<int>(pixels, width, height, bytesPerPixel, weights);
    return true;
}

