// Every lane computes the scalar double arithmetic operation for operation; AVX-512 has
// fused multiply-adds, which would round once where the scalar form rounds twice.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("fp-contract=off")
#elif defined(__clang__)
#pragma clang fp contract(off)
#endif
// Deriche's recursive Gaussian: the passes over columns and rows, in lanes of doubles
// for each instruction set (AVX-512 tiles where the processor has them), and the last
// pass that writes the blur, its unsharp mask or the blur with the source's alpha.
#include "imaging/DericheLanes.h"
#include "imaging/GaussianBlurLanes.h"

#if defined(GF_LANES_AVX2)
#include <immintrin.h>
#endif

namespace gf::gauss::lanes
{
namespace
{

#if defined(GF_LANES_AVX2)
// Whether the lanes' groups follow one another, in and out alike.
bool AdjacentGroups(const BYTE* const* in, BYTE* const* out, int lanes)
{
    for (int g = 1; g < lanes / 4; ++g)
        if (in[g] != in[0] + 4 * g || out[g] != out[0] + 4 * g)
            return false;
    return true;
}

// The colours of `lanes` adjacent bytes of four-byte pixels (a multiple of 16) on AVX2,
// eight pixels at a time: two groups' forward values (24 lanes of a 4000-row column,
// 750 KiB) stay in L2, where four groups' go out to L3 and back.
void RunColourGroups(const BYTE* in, BYTE* out, std::ptrdiff_t step, int lanes, int n, const DericheCoefficients& c)
{
    DericheScratch& s = DericheScratch::OfThisThread();
    constexpr int kGroup = kColourGroupLanes;
    double* yp = s.ForwardValues(std::min(lanes, kGroup) / 4 * 3, n);
    double* r = s.Rings(kGroup / 4 * 3);
    for (int j = 0; j < lanes; j += kGroup)
    {
        if (lanes - j >= kGroup)
            DericheColourGroups<2>(in + j, out + j, step, n, c, yp, r);
        else
            DericheColourGroups<1>(in + j, out + j, step, n, c, yp, r);
    }
    s.TrimForwardValues();
}
#endif

void RunDeriche(const BYTE* const* in, BYTE* const* out, std::ptrdiff_t step, int lanes, int n,
                const DericheCoefficients& c, const DericheOutput& finish = {})
{
    DericheScratch& s = DericheScratch::OfThisThread();
    const bool tiles = InTiles(lanes);
#if defined(GF_LANES_AVX2)
    // Without AVX-512 tiles, pixels whose fourth bytes are not wanted filter their colours only.
    if (!tiles && finish.coloursOnly && finish.source == nullptr && finish.alpha == nullptr && lanes % 16 == 0 &&
        gf::ActiveSimdLevel() == gf::SimdLevel::Avx2 && AdjacentGroups(in, out, lanes))
        return RunColourGroups(in[0], out[0], step, lanes, n, c);
#endif
    double* yp = s.ForwardValues(tiles ? kTileLanes : lanes, n);
    double* r = s.Rings(lanes);
    if (finish.source != nullptr)
        DericheFinished<Finish::Sharpen>(in, out, step, lanes, n, c, finish, yp, r, r + 5 * lanes, tiles);
    else if (finish.alpha != nullptr)
        DericheFinished<Finish::KeepAlpha>(in, out, step, lanes, n, c, finish, yp, r, r + 5 * lanes, tiles);
    else
        DericheFinished<Finish::Blur>(in, out, step, lanes, n, c, finish, yp, r, r + 5 * lanes, tiles);
    s.TrimForwardValues();
}

#if defined(GF_LANES_AVX2)
// The row pass of the unsharp mask of an opaque image on AVX-512: eight rows at a time
// turned into columns of eight pixels, so that the tile reads a sample's colours as three
// whole vectors and filters no alpha, then turned back and sharpened against the source.

// Colour byte k of the pixels `s` (four-byte words), and its difference from that of `b`,
// with differences of |diff| < `ignored` counted as 0 (as SharpenedByte does).
template <class V>
GF_LANE_INLINE void ColourDifference(const V& s, const V& b, int k, int ignored, V& sk, V& diff)
{
    sk = (s >> (8 * k)) & 0xFF;
    diff = sk - ((b >> (8 * k)) & 0xFF);
    if (ignored > 1) // below 1 only 0, which stays 0
    {
        const V magnitude = diff >= 0 ? diff : -diff;
        diff = magnitude < ignored ? V{} : diff;
    }
}

// The unsharp mask of eight pixels `s` against their blurred colours `b` (SharpenedByte
// for each colour byte), with the alpha of s. Differences with |diff| < `ignored` count
// as 0: |2 diff| < threshold for whole numbers is |diff| < (threshold + 1) / 2.
// (The result comes back through a reference: clang refuses a vector returned by value
// between functions of different targets, even when always inlined.)
GF_LANE_INLINE void SharpenedPixels(const VecI8& s, const VecI8& b, double amount, int ignored, VecI8& result)
{
    result = s & static_cast<int>(0xFF000000u);
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k)
    {
        VecI8 sk, diff;
        ColourDifference(s, b, k, ignored, sk, diff);
        result |= Narrowed(LimitedD8(Widened(diff) * amount + Widened(sk))) << (8 * k);
    }
}

// SharpenedPixels on AVX2: each half of four pixels in doubles.
GF_AVX2_TARGET GF_LANE_INLINE void SharpenedPixelsAvx2(const VecI8& s, const VecI8& b, double amount, int ignored,
                                                       VecI8& result)
{
    result = s & static_cast<int>(0xFF000000u);
    const __m256d zero = _mm256_setzero_pd(), top = _mm256_set1_pd(255), times = _mm256_set1_pd(amount);
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k)
    {
        VecI8 sk, diff;
        ColourDifference(s, b, k, ignored, sk, diff);
        __m256i d, c;
        std::memcpy(&d, &diff, sizeof d);
        std::memcpy(&c, &sk, sizeof c);
        // s + diff * amount, 0 below 0, 255 from 255 on, truncated.
        auto half = [&](__m128i dh, __m128i ch) __attribute__((always_inline)) GF_AVX2_TARGET
        {
            const __m256d v = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(dh), times), _mm256_cvtepi32_pd(ch));
            return _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(v, zero), top));
        };
        const __m256i sharpened = _mm256_set_m128i(half(_mm256_extracti128_si256(d, 1), _mm256_extracti128_si256(c, 1)),
                                                   half(_mm256_castsi256_si128(d), _mm256_castsi256_si128(c)));
        VecI8 v;
        std::memcpy(&v, &sharpened, sizeof v);
        result |= v << (8 * k);
    }
}

typedef float VecF16 __attribute__((vector_size(64)));
using gf::algo::VecF8;
// Each lane rounded toward minus infinity: on AVX-512 one conversion (GCC 12's intrinsic
// warns of an undefined operand, so GCC gets the instruction written out; clang floors,
// then converts the whole numbers), on AVX2 a rounding, then the conversion.
GF_LANE_INLINE void FloorToInt(const VecF16& x, VecI16& result)
{
#if defined(__clang__)
    result = __builtin_convertvector(__builtin_elementwise_floor(x), VecI16);
#else
    asm("vcvtps2dq %{rd-sae%}, %1, %0" : "=v"(result) : "v"(x));
#endif
}
GF_AVX2_TARGET GF_LANE_INLINE void FloorToInt(const VecF8& x, VecI8& result)
{
    __m256 v;
    std::memcpy(&v, &x, sizeof v);
    const __m256i r = _mm256_cvttps_epi32(_mm256_round_ps(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
    std::memcpy(&result, &r, sizeof result);
}

// Pixels (four-byte words: sixteen on AVX-512, eight on AVX2) sharpened by the
// whole-number mask: the colours of s against those of b, with the alpha of s.
template <class VI, class VF>
GF_AVX2_TARGET GF_LANE_INLINE void WholeSharpened(const VI& s, const VI& b, const WholeMask& mask, int ignored,
                                                  VI& result)
{
    result = s & static_cast<int>(0xFF000000u);
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k)
    {
        VI sk, d;
        ColourDifference(s, b, k, ignored, sk, d);
        const VF fd = __builtin_convertvector(d, VF);
        VF product = fd * mask.amount;
        if (mask.negative != mask.amount)
            product = d < 0 ? fd * mask.negative : product;
        VI step;
        FloorToInt(product, step);
        VI v = sk + step;
        v = v > 0 ? v : 0;
        v = v < 255 ? v : 255;
        result |= v << (8 * k);
    }
}

// Pixel x of a row of P-byte pixels as a four-byte word; three-byte pixels get alpha 255.
template <int P> GF_LANE_INLINE int PixelWord(const BYTE* row, size_t x)
{
    int word = P == 3 ? static_cast<int>(0xFF000000u) : 0;
    std::memcpy(&word, row + P * x, P);
    return word;
}

// Eight P-byte pixels from p as four-byte words (three-byte pixels: alpha 255). Only the
// pixels' own bytes are read or written.
template <int P> GF_AVX2_TARGET GF_LANE_INLINE VecI8 EightPixels(const BYTE* p)
{
    VecI8 v;
    if constexpr (P == 4)
    {
        std::memcpy(&v, p, sizeof v);
    }
    else
    {
        const __m256i bytes = _mm256_set_m128i(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16)),
                                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        // Pixels 0-3 to the low half, 4-7 to the high half, then each to a word.
        const __m256i halves = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6));
        const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4,
                                                5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
        const __m256i words = _mm256_or_si256(_mm256_shuffle_epi8(halves, spread),
                                              _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
        std::memcpy(&v, &words, sizeof v);
    }
    return v;
}

// Stores the first P bytes of each of eight words at p, as eight P-byte pixels.
template <int P> GF_AVX2_TARGET GF_LANE_INLINE void StoreEightPixels(BYTE* p, const VecI8& v)
{
    if constexpr (P == 4)
    {
        std::memcpy(p, &v, sizeof v);
    }
    else
    {
        __m256i words;
        std::memcpy(&words, &v, sizeof words);
        const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6,
                                              8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        const __m256i packed = _mm256_shuffle_epi8(words, pack);
        const __m256i bytes = _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(bytes));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(bytes, 1));
    }
}

// Eight rows are more streams than the processor follows: their lines are asked for
// kRowsAhead bytes before they are read.
constexpr size_t kRowsAhead = 1024;

// Rows y0 .. y0 + rows - 1 (at most 8) of P-byte pixels turned into columns of eight
// four-byte words: pixel x of row k at band[32 x + 4 k]. Rows past the last read the
// last again.
template <int P>
GF_AVX2_TARGET GF_LANE_INLINE void RowsIntoBand(const BYTE* pixels, size_t n, long long y0, int rows, BYTE* band)
{
    const size_t rowBytes = P * n;
    const BYTE* row[8];
    for (int k = 0; k < 8; ++k)
        row[k] = pixels + static_cast<size_t>(y0 + std::min(k, rows - 1)) * rowBytes;
    size_t x = 0;
    for (; x + 8 <= n; x += 8)
    {
        VecI8 v[8];
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k)
        {
            if (x % 16 == 0)
                gf::PrefetchLine(row[k] + P * x + kRowsAhead);
            v[k] = EightPixels<P>(row[k] + P * x);
        }
        gf::algo::Transposed8x8(v);
        std::memcpy(band + 32 * x, v, sizeof v);
    }
    for (; x < n; ++x)
        for (int k = 0; k < 8; ++k)
        {
            const int word = PixelWord<P>(row[k], x);
            std::memcpy(band + 32 * x + 4 * k, &word, 4);
        }
}

// The pixels x0 .. n - 1 of rows 0 .. rows - 1 from their blurred colours in the band:
// sharpened against `from`, or with the alpha of `from` (F KeepAlpha).
template <int P, Finish F>
void FinishedFromBand(const BYTE* from, BYTE* to, size_t n, size_t x0, int rows, const BYTE* band, double amount,
                      int threshold)
{
    const size_t rowBytes = P * n;
    for (size_t x = x0; x < n; ++x)
        for (int k = 0; k < rows; ++k)
        {
            const BYTE* p = from + k * rowBytes + P * x;
            BYTE* q = to + k * rowBytes + P * x;
            for (int b = 0; b < 3; ++b)
            {
                const BYTE blurred = band[32 * x + 4 * k + b];
                q[b] = F == Finish::Sharpen ? SharpenedByte(p[b], blurred, amount, threshold) : blurred;
            }
            if constexpr (P == 4)
                q[3] = p[3];
        }
}

// Rows y0 .. y0 + rows - 1 (at most 8) of `pixels` in this thread's band, turned into
// columns for the filter along the rows and turned back eight pixels at a time for their
// finish against the same rows of `source` (into the same rows of `pixels`). Its pieces
// are always inlined into the AVX-512 and AVX2 row passes, whose finishing stays in each.
template <int P> struct RowsInBand
{
    GF_AVX2_TARGET GF_LANE_INLINE RowsInBand(const BYTE* source, BYTE* pixels, int width, long long y0, int rows,
                                             int threshold)
        : n(static_cast<size_t>(width)), rowBytes(P * n), rows(rows), scratch(DericheScratch::OfThisThread()),
          band(scratch.Band(32 * n)), from(source + static_cast<size_t>(y0) * rowBytes),
          to(pixels + static_cast<size_t>(y0) * rowBytes), ignored(threshold > 0 ? (threshold + 1) / 2 : 0)
    {
        RowsIntoBand<P>(pixels, n, y0, rows, band);
    }

    // The filtered colours of pixels x .. x + 7 of the eight rows, a vector a row.
    GF_AVX2_TARGET GF_LANE_INLINE void TurnedBack(size_t x, VecI8 (&v)[8]) const
    {
        std::memcpy(v, band + 32 * x, sizeof v);
        gf::algo::Transposed8x8(v);
    }

    // Pixel x of row k of the source (p) and of the result (q); every sixteen pixels their
    // lines kRowsAhead on are asked for.
    GF_AVX2_TARGET GF_LANE_INLINE void RowAt(int k, size_t x, const BYTE*& p, BYTE*& q) const
    {
        p = from + k * rowBytes + P * x;
        q = to + k * rowBytes + P * x;
        if (x % 16 == 0)
        {
            gf::PrefetchLine(p + kRowsAhead);
            gf::PrefetchLine(q + kRowsAhead);
        }
    }

    // Pixels x .. n - 1 of the rows finished one at a time; the thread's scratch trimmed.
    template <Finish F> GF_AVX2_TARGET GF_LANE_INLINE void FinishFrom(size_t x, double amount, int threshold)
    {
        FinishedFromBand<P, F>(from, to, n, x, rows, band, amount, threshold);
        scratch.TrimForwardValues();
        scratch.TrimBand();
    }

    const size_t n, rowBytes;
    const int rows;
    DericheScratch& scratch;
    BYTE* const band;
    const BYTE* const from; // row y0 of source
    BYTE* const to;         // row y0 of pixels
    const int ignored;      // differences below this count as 0 (SharpenedByte's threshold)
};

// Rows y0 .. y0 + rows - 1 (at most 8) of `pixels` (P bytes a pixel: 4, opaque, or 3),
// blurred down the columns, filtered along the rows and sharpened against the same rows
// of `source`. Three-byte pixels are widened to four in the band, so both take the same
// tiles.
template <int P>
GF_AVX512_TARGET void SharpenRowsInTiles(const BYTE* source, BYTE* pixels, int width, long long y0, int rows,
                                         const DericheCoefficients& c, double amount, int threshold,
                                         const WholeMask& whole)
{
    RowsInBand<P> b(source, pixels, width, y0, rows, threshold);
    BYTE* lanes[8];
    for (int g = 0; g < 8; ++g)
        lanes[g] = b.band + 4 * g;
    DericheTile<3, Finish::Blur, TileIo::Colours>(lanes, lanes, 32, 0, width, c, DericheOutput{},
                                                  b.scratch.ForwardValues(kTileLanes, width));

    const int ignored = b.ignored;
    size_t x = 0;
    for (; x + 8 <= b.n; x += 8)
    {
        VecI8 v[8];
        b.TurnedBack(x, v);
        auto sharpen = [&](int k) __attribute__((always_inline)) GF_AVX512_TARGET
        {
            const BYTE* p;
            BYTE* q;
            b.RowAt(k, x, p, q);
            VecI8 sharpened;
            SharpenedPixels(EightPixels<P>(p), v[k], amount, ignored, sharpened);
            StoreEightPixels<P>(q, sharpened);
        };
        // Rows k and k2 (k2 = k for a last row alone) by the whole-number mask, in one vector.
        auto sharpenTwo = [&](int k, int k2) __attribute__((always_inline)) GF_AVX512_TARGET
        {
            const BYTE *p, *p2;
            BYTE *q, *q2;
            b.RowAt(k, x, p, q);
            b.RowAt(k2, x, p2, q2);
            const VecI8 s1 = EightPixels<P>(p), s2 = EightPixels<P>(p2);
            VecI16 sharpened;
            WholeSharpened<VecI16, VecF16>(__builtin_shufflevector(s1, s2, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                           __builtin_shufflevector(v[k], v[k2], 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                           whole, ignored, sharpened);
            const VecI8 r1 = __builtin_shufflevector(sharpened, sharpened, 0, 1, 2, 3, 4, 5, 6, 7);
            const VecI8 r2 = __builtin_shufflevector(sharpened, sharpened, 8, 9, 10, 11, 12, 13, 14, 15);
            StoreEightPixels<P>(q, r1);
            if (k2 != k)
                StoreEightPixels<P>(q2, r2);
        };
        if (whole.usable)
        {
            if (rows == 8)
            {
#pragma GCC unroll 4
                for (int k = 0; k < 8; k += 2)
                    sharpenTwo(k, k + 1);
            }
            else
            {
                for (int k = 0; k < rows; k += 2)
                    sharpenTwo(k, std::min(k + 1, rows - 1));
            }
        }
        else if (rows == 8)
        {
#pragma GCC unroll 8
            for (int k = 0; k < 8; ++k)
                sharpen(k);
        }
        else
        {
            for (int k = 0; k < rows; ++k)
                sharpen(k);
        }
    }
    b.template FinishFrom<Finish::Sharpen>(x, amount, threshold);
}

// The same rows on AVX2: eight rows turned into columns as above, the colours of each four
// rows' pixels filtered as three vectors of four lanes (DericheColourGroups), then turned
// back and finished eight pixels a row.

// Rows y0 .. y0 + rows - 1 (at most 8) of `pixels` (P bytes a pixel), blurred down the
// columns, filtered along the rows and finished against the same rows of `source`: the
// unsharp mask (F Sharpen, P 4 opaque or 3; in whole numbers where `whole` is usable),
// or the blur with source's alpha (F KeepAlpha, P 4).
template <int P, Finish F>
GF_AVX2_TARGET void RowsInColours(const BYTE* source, BYTE* pixels, int width, long long y0, int rows,
                                  const DericheCoefficients& c, double amount, int threshold, const WholeMask& whole)
{
    static_assert(F == Finish::Sharpen || (F == Finish::KeepAlpha && P == 4));
    RowsInBand<P> b(source, pixels, width, y0, rows, threshold);
    DericheColourGroups<2>(b.band, b.band, 32, width, c, b.scratch.ForwardValues(24, width), b.scratch.Rings(24));

    const int ignored = b.ignored;
    size_t x = 0;
    for (; x + 8 <= b.n; x += 8)
    {
        VecI8 v[8];
        b.TurnedBack(x, v);
        auto finish = [&](int k) __attribute__((always_inline)) GF_AVX2_TARGET
        {
            const BYTE* p;
            BYTE* q;
            b.RowAt(k, x, p, q);
            VecI8 result;
            if constexpr (F == Finish::Sharpen)
            {
                if (whole.usable)
                    WholeSharpened<VecI8, VecF8>(EightPixels<P>(p), v[k], whole, ignored, result);
                else
                    SharpenedPixelsAvx2(EightPixels<P>(p), v[k], amount, ignored, result);
            }
            else
                result = (v[k] & 0x00FFFFFF) | (EightPixels<P>(p) & static_cast<int>(0xFF000000u));
            StoreEightPixels<P>(q, result);
        };
        if (rows == 8)
        {
#pragma GCC unroll 8
            for (int k = 0; k < 8; ++k)
                finish(k);
        }
        else
        {
            for (int k = 0; k < rows; ++k)
                finish(k);
        }
    }
    b.template FinishFrom<F>(x, amount, threshold);
}
#endif


// Filters lanes [first, last) of `count` lanes, each byte of a row its own lane, down the
// rows, from `in` (which may be out) into `out`: in AVX-512 tiles through a copy of the
// block's rows where it fits kStripBytes, else straight on the image. Lanes after the
// last multiple of four go through a packed copy four lanes wide. With `coloursOnly` the
// fourth byte of every four may be left as anything.
void DericheColumnLanes(const BYTE* in, BYTE* out, size_t first, size_t last, size_t count, int height,
                        const DericheCoefficients& c, bool coloursOnly)
{
    const std::ptrdiff_t step = static_cast<std::ptrdiff_t>(count);
    const BYTE* inBase[kColumnBlock / 4];
    BYTE* outBase[kColumnBlock / 4];
    const size_t whole = std::min(last, count / 4 * 4);
    for (size_t j = first; j < whole; j += 4)
    {
        inBase[(j - first) / 4] = in + j;
        outBase[(j - first) / 4] = out + j;
    }
    DericheOutput finish;
    finish.coloursOnly = coloursOnly;
    const int lanes = static_cast<int>(whole - first);
    if (whole > first && InTiles(lanes) && (whole - first) * height <= kStripBytes)
    {
        // The tiles walk a copy of the block's columns, rows adjacent: the copies read and
        // write a row's bytes in tight loops that keep many misses in flight, where the
        // recursion would wait for each row's lines in turn.
        DericheScratch& s = DericheScratch::OfThisThread();
        const size_t width = whole - first;
        BYTE* strip = s.Band(width * height);
        // Rows of the block to or from the copy; the usual width in vectors.
        auto copy = [&](BYTE* to, std::ptrdiff_t toStep, const BYTE* from, std::ptrdiff_t fromStep)
        {
            if (width == kColumnBlock)
                return CopyBlockRows(to, toStep, from, fromStep, height);
            for (int i = 0; i < height; ++i)
                std::memcpy(to + i * toStep, from + i * fromStep, width);
        };
        copy(strip, lanes, in + first, step);
        for (int g = 0; g < lanes / 4; ++g)
            outBase[g] = strip + 4 * g;
        RunDeriche(outBase, outBase, lanes, lanes, height, c, finish);
        copy(out + first, step, strip, lanes);
        s.TrimBand();
    }
    else if (whole > first)
        RunDeriche(inBase, outBase, step, lanes, height, c, finish);
    if (whole >= last)
        return;
    const size_t rest = last - whole;
    std::vector<BYTE> packed(static_cast<size_t>(height) * 4, 0);
    for (int i = 0; i < height; ++i)
        std::memcpy(&packed[static_cast<size_t>(i) * 4], in + i * step + whole, rest);
    BYTE* p = packed.data();
    RunDeriche(&p, &p, 4, 4, height, c);
    for (int i = 0; i < height; ++i)
        std::memcpy(out + i * step + whole, &packed[static_cast<size_t>(i) * 4], rest);
}
} // namespace

bool DericheBlur(const BYTE* source, BYTE* pixels, int width, int height, double radiusX, double radiusY,
                 int bpp, const Sharpening& sharpen)
{
    const size_t rowBytes = static_cast<size_t>(width) * bpp;
    const long long work = static_cast<long long>(rowBytes) * height;
    const DericheCoefficients cy = gf::gauss::ComputeDericheCoefficients(gf::gauss::SigmaForRadius(radiusY));
    // Four-byte pixels whose alpha the last pass takes from elsewhere: the columns of the
    // alpha need no filtering.
    const bool coloursOnly = bpp == 4 && (sharpen.alpha != nullptr || sharpen.opaque);
    const int columnBlock = ColumnBlock(height, rowBytes, gf::algo::ThreadsFor(work));
    InBlocks(static_cast<long long>(rowBytes), columnBlock, work, [&](long long first, long long last)
             { DericheColumnLanes(source, pixels, first, last, rowBytes, height, cy, coloursOnly); });
    const DericheCoefficients cx =
        std::fabs(radiusX) + 1 == std::fabs(radiusY) + 1
            ? cy
            : gf::gauss::ComputeDericheCoefficients(gf::gauss::SigmaForRadius(radiusX));
#if defined(GF_LANES_AVX2)
    const bool avx2 = gf::ActiveSimdLevel() == gf::SimdLevel::Avx2;
    const WholeMask whole = sharpen.source != nullptr && sharpen.opaque && avx2
                                ? WholeMaskFor(sharpen.amount, sharpen.threshold > 0 ? (sharpen.threshold + 1) / 2 : 0)
                                : WholeMask{};
    // Without AVX-512 the rows whose fourth bytes are not filtered take colour vectors: the
    // unsharp mask of an opaque image and the blur that keeps the source's alpha.
    auto inColours = [&](auto pixel, auto finish)
    {
        constexpr int P = decltype(pixel)::value;
        constexpr Finish F = decltype(finish)::value;
        InBlocks(height, 8, work,
                 [&](long long first, long long last)
                 {
                     RowsInColours<P, F>(F == Finish::Sharpen ? sharpen.source : sharpen.alpha, pixels, width, first,
                                         static_cast<int>(last - first), cx, sharpen.amount, sharpen.threshold,
                                         whole);
                 });
        return true;
    };
    using Sharpened = std::integral_constant<Finish, Finish::Sharpen>;
    const bool sharpenInColours = sharpen.source != nullptr && sharpen.opaque && avx2 && !InTiles(8);
    const bool keepAlphaInColours =
        sharpen.source == nullptr && sharpen.alpha != nullptr && avx2 && !InTiles(8);
#endif
    if (bpp == 4)
    {
#if defined(GF_LANES_AVX2)
        if (sharpen.source != nullptr && sharpen.opaque && InTiles(8))
        {
            InBlocks(height, 8, work,
                     [&](long long first, long long last)
                     {
                         SharpenRowsInTiles<4>(sharpen.source, pixels, width, first, static_cast<int>(last - first),
                                               cx, sharpen.amount, sharpen.threshold, whole);
                     });
            return true;
        }
        if (sharpenInColours)
            return inColours(std::integral_constant<int, 4>{}, Sharpened{});
        if (keepAlphaInColours)
            return inColours(std::integral_constant<int, 4>{}, std::integral_constant<Finish, Finish::KeepAlpha>{});
#endif
        // Rows of four-byte pixels straight on the image: a pixel's bytes are four lanes.
        InBlocks(height, RowBlock(), work,
                 [&](long long first, long long last)
                 {
                     BYTE* base[kRowBlock];
                     const BYTE* from[kRowBlock];
                     const BYTE* alpha[kRowBlock];
                     for (long long y = first; y < last; ++y)
                     {
                         base[y - first] = pixels + static_cast<size_t>(y) * rowBytes;
                         if (sharpen.source != nullptr)
                             from[y - first] = sharpen.source + static_cast<size_t>(y) * rowBytes;
                         if (sharpen.alpha != nullptr)
                             alpha[y - first] = sharpen.alpha + static_cast<size_t>(y) * rowBytes;
                     }
                     const DericheOutput finish{sharpen.source != nullptr ? from : nullptr, sharpen.amount,
                                                sharpen.threshold, sharpen.alpha != nullptr ? alpha : nullptr};
                     RunDeriche(base, base, 4, static_cast<int>(4 * (last - first)), width, cx, finish);
                 });
        return sharpen.source != nullptr || sharpen.alpha != nullptr;
    }
#if defined(GF_LANES_AVX2)
    // Three-byte pixels take the four-byte tiles, widened in the band and sharpened there.
    if (bpp == 3 && sharpen.source != nullptr && sharpen.opaque && InTiles(8))
    {
        InBlocks(height, 8, work,
                 [&](long long first, long long last)
                 {
                     SharpenRowsInTiles<3>(sharpen.source, pixels, width, first, static_cast<int>(last - first), cx,
                                           sharpen.amount, sharpen.threshold, whole);
                 });
        return true;
    }
    if (bpp == 3 && sharpenInColours)
        return inColours(std::integral_constant<int, 3>{}, Sharpened{});
#endif
    struct NoScratch
    {
    };
    gf::algo::RunPass<NoScratch>({pixels, width, height, bpp, bpp, true}, kRowLanes,
                                 [&cx](BYTE* buf, int lanes, int n, NoScratch&)
                                 {
                                     std::vector<BYTE*> base(lanes / 4);
                                     for (int g = 0; g < lanes / 4; ++g)
                                         base[g] = buf + 4 * g;
                                     RunDeriche(base.data(), base.data(), lanes, lanes, n, cx);
                                 });
    return false;
}
} // namespace gf::gauss::lanes

namespace gf::gauss
{
WholeMask WholeMaskFor(double amount, int ignored)
{
    if (!std::isfinite(amount))
        return {};
    for (int d = -255; d <= 255; ++d)
    {
        if (std::abs(d) < ignored)
            continue;
        const double p = d * amount;
        if (!(std::fabs(p) < 1048576.0) || p - std::floor(p) > 1 - 0x1p-30)
            return {};
    }
    // The float next to the amount, or one step either side, that floors every product of
    // one sign as the doubles do.
    auto floatFor = [&](int first, int last, float& found)
    {
        const float nearest = static_cast<float>(amount);
        for (const float candidate : {nearest, std::nextafter(nearest, HUGE_VALF), std::nextafter(nearest, -HUGE_VALF)})
        {
            bool all = std::isfinite(candidate);
            for (int d = first; all && d <= last; ++d)
                all = std::abs(d) < ignored || std::floor(static_cast<float>(d) * candidate) == std::floor(d * amount);
            if (all)
            {
                found = candidate;
                return true;
            }
        }
        return false;
    };
    WholeMask mask;
    mask.usable = floatFor(0, 255, mask.amount) && floatFor(-255, -1, mask.negative);
    return mask.usable ? mask : WholeMask{};
}
} // namespace gf::gauss
