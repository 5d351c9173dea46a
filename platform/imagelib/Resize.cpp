// Resizing by filter mode: two separable passes with fixed-point weights computed
// once per pass, rows split between threads (each output row is computed the same way
// whatever the split, so results are identical to a single-threaded run).

#include "platform/base/Parallel.h"
#include "platform/base/Simd.h"
#include "platform/imagelib/ImageLibOps.h"
#include "platform/imagelib/LastError.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define GF_RESIZE_SSE2 1
#endif

using gf::imagelib::Fail;

namespace
{
constexpr int kBits = 14; // fixed-point precision of the weights
constexpr int kOne = 1 << kBits;
constexpr double kPi = 3.14159265358979323846;

double Sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    x *= kPi;
    return std::sin(x) / x;
}

double Keys(double x, double a)
{
    x = std::fabs(x);
    if (x < 1.0)
        return ((a + 2.0) * x - (a + 3.0)) * x * x + 1.0;
    if (x < 2.0)
        return (((x - 5.0) * x + 8.0) * x - 4.0) * a;
    return 0.0;
}

double MitchellNetravali(double x, double b, double c)
{
    x = std::fabs(x);
    if (x < 1.0)
        return ((12 - 9 * b - 6 * c) * x * x * x + (-18 + 12 * b + 6 * c) * x * x + (6 - 2 * b)) / 6.0;
    if (x < 2.0)
        return ((-b - 6 * c) * x * x * x + (6 * b + 30 * c) * x * x + (-12 * b - 48 * c) * x +
                (8 * b + 24 * c)) /
               6.0;
    return 0.0;
}

double BoxF(double x)
{
    return (x >= -0.5 && x < 0.5) ? 1.0 : 0.0;
}
double TriangleF(double x)
{
    x = std::fabs(x);
    return x < 1.0 ? 1.0 - x : 0.0;
}
double HammingF(double x)
{
    if (std::fabs(x) >= 1.0)
        return 0.0;
    return Sinc(x) * (0.54 + 0.46 * std::cos(kPi * x));
}
double GaussianF(double x)
{
    return std::exp(-2.0 * x * x);
}
double BellF(double x)
{
    x = std::fabs(x);
    if (x < 0.5)
        return 0.75 - x * x;
    if (x < 1.5)
        return 0.5 * (x - 1.5) * (x - 1.5);
    return 0.0;
}
double BSplineF(double x)
{
    return MitchellNetravali(x, 1.0, 0.0);
}
double CubicAF(double x)
{
    return Keys(x, -1.0);
}
double CubicBF(double x)
{
    return Keys(x, -0.75);
}
double Lanczos3F(double x)
{
    return std::fabs(x) < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0;
}
double MitchellF(double x)
{
    return MitchellNetravali(x, 1.0 / 3.0, 1.0 / 3.0);
}
double SincF(double x)
{
    if (std::fabs(x) >= 4.0)
        return 0.0;
    double t = x / 4.0; // Blackman window over [-4, 4]
    return Sinc(x) * (0.42 + 0.5 * std::cos(kPi * t) + 0.08 * std::cos(2 * kPi * t));
}
double HermiteF(double x)
{
    x = std::fabs(x);
    return x < 1.0 ? (2.0 * x - 3.0) * x * x + 1.0 : 0.0;
}
double HanningF(double x)
{
    if (std::fabs(x) >= 2.0)
        return 0.0;
    return Sinc(x) * (0.5 + 0.5 * std::cos(kPi * x / 2.0));
}
double CatromF(double x)
{
    return Keys(x, -0.5);
}

struct FilterDef
{
    double (*fn)(double);
    double support;
};

enum Kind
{
    kKernel,
    kArea,
    kNearest
};

// Mode number -> filter; see ImageLibOps.h for the table.
bool FilterForMode(UINT mode, Kind& kind, FilterDef& f)
{
    static const FilterDef table[] = {
        {TriangleF, 1.0}, // 0
        {BoxF, 0.5},      // 1
        {TriangleF, 1.0}, // 2
        {HammingF, 1.0},  // 3
        {GaussianF, 1.5}, // 4
        {BellF, 1.5},     // 5
        {BSplineF, 2.0},  // 6
        {CubicAF, 2.0},   // 7
        {CubicBF, 2.0},   // 8
        {Lanczos3F, 3.0}, // 9
        {MitchellF, 2.0}, // 10
        {SincF, 4.0},     // 11
        {HermiteF, 1.0},  // 12
        {HanningF, 2.0},  // 13
        {CatromF, 2.0},   // 14
        {BoxF, 0.5},      // 15 (area average, weights computed apart)
        {TriangleF, 1.0}, // 16
        {CatromF, 2.0},   // 17
        {BoxF, 0.5},      // 18 (nearest, no weights)
    };
    if (mode > 18)
        return false;
    kind = mode == 15 ? kArea : (mode == 18 ? kNearest : kKernel);
    f = table[mode];
    return true;
}

// Weights of one pass: for output sample i, taps left[i] .. left[i] + count[i] - 1.
struct Weights
{
    std::vector<int> left, count;
    std::vector<int> w; // stride taps per output sample
    int stride = 0;
    // The same weights as 16-bit integers, stride16 (a multiple of 8) per output sample,
    // zero past count; fits16 is false when some weight needs more than 16 bits.
    std::vector<int16_t> w16;
    int stride16 = 0;
    bool fits16 = false;
    // Output samples [fixedFrom, fixedTo) all have the taps of `fixed`, each two source
    // samples on from the one before; FindFixedRun sets them.
    int fixed = 0; // a FixedTaps value
    int fixedFrom = 0, fixedTo = 0;
};

// Taps that an exact halving gives and whose sums reduce to small whole numbers: two
// samples at 1/2 each (the area average, the box), and four at 1/8, 3/8, 3/8, 1/8 (the
// tent). Their passes have kernels of their own, with the same bytes as the general sums:
// 8192 (1 + a + b) >> 14 is (a + b + 1) >> 1, and 2048 (4 + a + 3 b + 3 c + d) >> 14 is
// (a + 3 b + 3 c + d + 4) >> 3.
enum FixedTaps
{
    kAnyTaps,
    kPairTaps,
    kTentTaps,
};

FixedTaps TapsOf(const Weights& W, int i)
{
    const int* w = &W.w[size_t(i) * W.stride];
    if (W.count[i] == 2 && w[0] == kOne / 2 && w[1] == kOne / 2)
        return kPairTaps;
    if (W.count[i] == 4 && w[0] == kOne / 8 && w[1] == 3 * kOne / 8 && w[2] == 3 * kOne / 8 &&
        w[3] == kOne / 8)
        return kTentTaps;
    return kAnyTaps;
}

// The longest run of output samples with fixed taps stepping two source samples at a time.
void FindFixedRun(Weights& W)
{
    W.fixed = kAnyTaps;
    W.fixedFrom = W.fixedTo = 0;
    const int n = int(W.left.size());
    for (int i = 0; i < n;)
    {
        const FixedTaps t = TapsOf(W, i);
        int j = i + 1;
        if (t != kAnyTaps)
            while (j < n && TapsOf(W, j) == t && W.left[j] == W.left[j - 1] + 2)
                ++j;
        if (t != kAnyTaps && j - i > W.fixedTo - W.fixedFrom)
        {
            W.fixed = t;
            W.fixedFrom = i;
            W.fixedTo = j;
        }
        i = j;
    }
}

// The weights of output samples [i0, i1) of ComputeWeights, in both forms. Returns whether
// they all fit in 16 bits.
bool WeightsOfSamples(Weights& W, int srcLen, double scale, double fscale, double support, Kind kind,
                      const FilterDef& f, int i0, int i1)
{
    bool fits16 = true;
    std::vector<double> tmp(W.stride);
    for (int i = i0; i < i1; ++i)
    {
        int lo, hi;
        if (kind == kArea)
        {
            double a = i * scale, b = (i + 1) * scale;
            lo = int(std::floor(a));
            hi = std::min(srcLen, int(std::ceil(b)));
            for (int j = lo; j < hi; ++j)
                tmp[j - lo] = std::min(b, double(j + 1)) - std::max(a, double(j));
        }
        else
        {
            const double centre = (i + 0.5) * scale;
            lo = std::max(0, int(centre - support + 0.5));
            hi = std::min(srcLen, int(centre + support + 0.5));
            for (int j = lo; j < hi; ++j)
                tmp[j - lo] = f.fn((j + 0.5 - centre) / fscale);
        }
        int n = std::min(hi - lo, W.stride);
        double sum = 0;
        for (int k = 0; k < n; ++k)
            sum += tmp[k];
        if (n <= 0 || sum == 0.0)
        {
            // No tap contributes (can only happen at the far ends): nearest source sample.
            lo = std::clamp(int((i + 0.5) * scale), 0, srcLen - 1);
            n = 1;
            tmp[0] = sum = 1.0;
        }
        int* w = &W.w[size_t(i) * W.stride];
        // Rounding the running total instead of each weight keeps the sum exactly one
        // (flat areas stay flat) and spreads the rounding over the taps, so even a
        // reduction with thousands of tiny weights averages all of them.
        double cum = 0;
        long prev = 0;
        for (int k = 0; k < n; ++k)
        {
            cum += tmp[k] / sum;
            const long r = k == n - 1 ? kOne : std::lround(cum * kOne);
            w[k] = int(r - prev);
            prev = r;
        }
        W.left[i] = lo;
        W.count[i] = n;
        for (int k = 0; k < n; ++k)
        {
            fits16 = fits16 && w[k] >= INT16_MIN && w[k] <= INT16_MAX;
            W.w16[size_t(i) * W.stride16 + k] = int16_t(w[k]);
        }
    }
    return fits16;
}

void ComputeWeights(Weights& W, int srcLen, int dstLen, Kind kind, const FilterDef& f)
{
    const double scale = double(srcLen) / dstLen; // source units per output sample
    const double fscale = std::max(scale, 1.0);
    const double support = kind == kArea ? std::ceil(scale) + 1.0 : f.support * fscale;
    W.stride = int(std::ceil(support)) * 2 + 2;
    W.left.assign(dstLen, 0);
    W.count.assign(dstLen, 0);
    W.w.assign(size_t(dstLen) * W.stride, 0);
    W.stride16 = (W.stride + 7) / 8 * 8;
    W.w16.assign(size_t(dstLen) * W.stride16, 0);
    // Each output sample's weights depend on nothing else: large passes share them out.
    const int threads = gf::ThreadsFor(double(dstLen) * W.stride, 16384.0);
    std::atomic<bool> fits16{true};
    gf::ParallelFor(dstLen, gf::SlicesFor(dstLen, threads, 64),
                    [&](int i0, int i1)
                    {
                        if (!WeightsOfSamples(W, srcLen, scale, fscale, support, kind, f, i0, i1))
                            fits16 = false;
                    });
    W.fits16 = fits16;
    FindFixedRun(W);
}

inline BYTE Clamp8(int acc)
{
    acc >>= kBits;
    return BYTE(acc < 0 ? 0 : (acc > 255 ? 255 : acc));
}

// What a pass works on: rows of src to rows of dst with the pass's weights. The vertical
// pass's src holds source rows from srcFirst on.
struct HArgs
{
    const BYTE* src;
    size_t srcRow;
    int srcW;
    BYTE* dst;
    size_t dstRow;
    int dstW;
    const Weights* W;
    // The output columns this call writes: [xBegin, min(xEnd, dstW)).
    int xBegin = 0;
    int xEnd = INT32_MAX;
};

struct VArgs
{
    const BYTE* src;
    size_t srcRow;
    int srcFirst;
    BYTE* dst;
    size_t dstRow;
    size_t rowLen;
    const Weights* W;
};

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
#define GF_RESIZE_INLINE inline __attribute__((always_inline))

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

// Body compiled for the baseline and Avx2Body (Body unless given) for AVX2, run for the active
// instruction set.
template <class Args, void (*Body)(const Args&, size_t, size_t),
          void (*Avx2Body)(const Args&, size_t, size_t) = Body>
struct ResizeKernel
{
    static void Baseline(const Args& a, size_t y0, size_t y1) { Body(a, y0, y1); }
    __attribute__((target("avx2"))) static void Avx2(const Args& a, size_t y0, size_t y1)
    {
        Avx2Body(a, y0, y1);
    }
    static void Run(const Args& a, size_t y0, size_t y1)
    {
        if (gf::ActiveSimdLevel() == gf::SimdLevel::Avx2)
            Avx2(a, y0, y1);
        else
            Baseline(a, y0, y1);
    }
};
#endif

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

void GeneralHorizontalRange(const HArgs& a, int bpp, size_t y0, size_t y1);
void GeneralVerticalRange(const VArgs& a, size_t y0, size_t y1);

// A horizontal pass's columns with fixed taps through their own kernel, the others
// through the general one.
void HorizontalRange(const HArgs& a, int bpp, size_t y0, size_t y1)
{
    const Weights& W = *a.W;
    const int xEnd = std::min(a.xEnd, a.dstW);
    const int f0 = std::max(W.fixedFrom, a.xBegin), f1 = std::min(W.fixedTo, xEnd);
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
    if (W.fixed == kAnyTaps || f0 == f1 || !gFixedTaps.load(std::memory_order_relaxed))
        return GeneralVerticalRange(a, y0, y1);
    if (f0 > y0)
        GeneralVerticalRange(a, y0, f0);
    FixedColumns(a, f0, f1);
    if (f1 < y1)
        GeneralVerticalRange(a, f1, y1);
}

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

// Output rows per band for a pass costing `work` per row.
size_t MinRows(size_t work)
{
    return std::max<size_t>(1, (1u << 16) / std::max<size_t>(1, work));
}

void HorizontalPass(const HArgs& a, int rows, int bpp)
{
    const size_t minRows = MinRows(size_t(a.dstW) * std::max(1, a.W->stride / 2));
    gf::ParallelFor(rows, gf::SlicesFor(rows, gf::BandsFor(rows, minRows), minRows),
                    [&](size_t y0, size_t y1) { HorizontalRange(a, bpp, y0, y1); });
}

void VerticalPass(const VArgs& a, int dstH)
{
    const size_t minRows = MinRows(a.rowLen * std::max(1, a.W->stride / 2));
    gf::ParallelFor(dstH, gf::SlicesFor(dstH, gf::BandsFor(dstH, minRows), minRows),
                    [&](size_t y0, size_t y1) { VerticalRange(a, y0, y1); });
}

// Horizontal then vertical, band by band of output rows: each band filters the source
// rows it needs into its own buffer a few output rows ahead, keeping rows the next
// output rows share, so the intermediate image stays in the cache. Every intermediate
// row is computed as a whole-image pass would, so the bytes are the same.
void HorizontalThenVertical(const BYTE* src, size_t srcRow, int w, BYTE* dst, size_t dstRow, int W, int H,
                            int bpp, const Weights& wx, const Weights& wy)
{
    const size_t rowLen = size_t(W) * bpp;
    const size_t minRows = MinRows(rowLen * std::max(1, wy.stride / 2));
    // Bands share the source rows at their edges, which each filters again: the slices
    // beyond one a thread take at least 16 times those rows of their own.
    const double srcRows = double(wy.left[H - 1] + wy.count[H - 1] - wy.left[0]);
    const long long sliceRows = std::max<long long>(
        minRows, std::llround(16.0 * std::max(1, wy.stride) * H / std::max(1.0, srcRows)));
    gf::ParallelFor(H, gf::SlicesFor(H, gf::BandsFor(H, minRows), sliceRows),
                    [&](size_t a, size_t b)
                    {
                        constexpr size_t kChunk = 8; // output rows per step
                        std::vector<BYTE> buf;
                        int first = 0, end = 0; // source rows held in buf
                        for (size_t c0 = a; c0 < b; c0 += kChunk)
                        {
                            const size_t c1 = std::min(b, c0 + kChunk);
                            int need0 = wy.left[c0], need1 = need0;
                            for (size_t y = c0; y < c1; ++y)
                            {
                                need0 = std::min(need0, wy.left[y]);
                                need1 = std::max(need1, wy.left[y] + wy.count[y]);
                            }
                            if (need0 < first || need0 >= end)
                                first = end = need0;
                            else if (need0 > first)
                            {
                                std::memmove(buf.data(), buf.data() + size_t(need0 - first) * rowLen,
                                             size_t(end - need0) * rowLen);
                                first = need0;
                            }
                            if (need1 > end)
                            {
                                if (buf.size() < size_t(need1 - first) * rowLen)
                                    buf.resize(size_t(need1 - first) * rowLen);
                                const HArgs h{src + size_t(end) * srcRow,
                                              srcRow,
                                              w,
                                              buf.data() + size_t(end - first) * rowLen,
                                              rowLen,
                                              W,
                                              &wx};
                                HorizontalRange(h, bpp, 0, size_t(need1 - end));
                                end = need1;
                            }
                            VerticalRange(VArgs{buf.data(), rowLen, first, dst, dstRow, rowLen, &wy}, c0, c1);
                        }
                    });
}

void NearestResize(const BYTE* src, int w, int h, size_t srcRow, BYTE* dst, int W, int H, size_t dstRow,
                   int bpp)
{
    std::vector<size_t> xs(W);
    for (int x = 0; x < W; ++x)
        xs[x] = size_t((2 * int64_t(x) + 1) * w / (2 * int64_t(W))) * bpp;
    gf::ParallelFor(H, gf::BandsFor(H, 64),
                    [&](size_t a, size_t b)
                    {
                        for (size_t y = a; y < b; ++y)
                        {
                            const BYTE* s =
                                src + size_t((2 * int64_t(y) + 1) * h / (2 * int64_t(H))) * srcRow;
                            BYTE* d = dst + y * dstRow;
                            for (int x = 0; x < W; ++x, d += bpp)
                                std::memcpy(d, s + xs[x], bpp);
                        }
                    });
}

// The common resampler. Returns the error code.
UINT Resample(const BYTE* src, int w, int h, size_t srcRow, BYTE* dst, int W, int H, size_t dstRow, int bpp,
              UINT mode)
{
    Kind kind;
    FilterDef f;
    if (!FilterForMode(mode, kind, f))
        return IS_ERR_BADPARAM;
    try
    {
        if (kind == kNearest)
        {
            NearestResize(src, w, h, srcRow, dst, W, H, dstRow, bpp);
            return IS_ERR_OK;
        }
        Weights wx, wy;
        if (W != w)
            ComputeWeights(wx, w, W, kind, f);
        if (H != h)
            ComputeWeights(wy, h, H, kind, f);
        if (W == w && H == h)
        {
            for (int y = 0; y < h; ++y)
                std::memcpy(dst + size_t(y) * dstRow, src + size_t(y) * srcRow, size_t(w) * bpp);
        }
        else if (H == h)
            HorizontalPass(HArgs{src, srcRow, w, dst, dstRow, W, &wx}, h, bpp);
        else if (W == w)
            VerticalPass(VArgs{src, srcRow, 0, dst, dstRow, size_t(w) * bpp, &wy}, H);
        else
        {
            // Do first the pass that leaves the smaller intermediate image.
            const double hFirst = double(W) * h * wx.stride + double(W) * H * wy.stride;
            const double vFirst = double(w) * H * wy.stride + double(W) * H * wx.stride;
            if (hFirst <= vFirst)
                HorizontalThenVertical(src, srcRow, w, dst, dstRow, W, H, bpp, wx, wy);
            else
            {
                std::unique_ptr<BYTE[]> tmp(new (std::nothrow) BYTE[size_t(w) * bpp * H]);
                if (!tmp)
                    return IS_ERR_MEM;
                VerticalPass(VArgs{src, srcRow, 0, tmp.get(), size_t(w) * bpp, size_t(w) * bpp, &wy}, H);
                HorizontalPass(HArgs{tmp.get(), size_t(w) * bpp, w, dst, dstRow, W, &wx}, H, bpp);
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        return IS_ERR_MEM;
    }
    return IS_ERR_OK;
}

// The weights of output samples [first, first + n) of `all`, with their taps' left edge
// moved by -shift; the 16-bit form is chosen as it is for the whole pass.
Weights SliceWeights(const Weights& all, int first, int n, int shift)
{
    Weights s;
    s.stride = all.stride;
    s.stride16 = all.stride16;
    s.fits16 = all.fits16;
    s.left.assign(all.left.begin() + first, all.left.begin() + first + n);
    for (int& l : s.left)
        l -= shift;
    s.count.assign(all.count.begin() + first, all.count.begin() + first + n);
    s.w.assign(all.w.begin() + ptrdiff_t(first) * all.stride, all.w.begin() + ptrdiff_t(first + n) * all.stride);
    s.w16.assign(all.w16.begin() + ptrdiff_t(first) * all.stride16,
                 all.w16.begin() + ptrdiff_t(first + n) * all.stride16);
    FindFixedRun(s);
    return s;
}

// The window [X0, X0 + cw) x [Y0, Y0 + ch) of Resample's W x H result, each byte as the
// whole result has it: the same weights, the same order of the passes, the same
// intermediate rounding; only the source rows and columns the window needs are filtered.
UINT ResampleWindow(const BYTE* src, int w, int h, size_t srcRow, BYTE* dst, int W, int H, int X0, int Y0, int cw,
                    int ch, size_t dstRow, int bpp, UINT mode)
{
    Kind kind;
    FilterDef f;
    if (!FilterForMode(mode, kind, f))
        return IS_ERR_BADPARAM;
    try
    {
        if (kind == kNearest)
        {
            std::vector<size_t> xs(static_cast<size_t>(cw));
            for (int i = 0; i < cw; ++i)
                xs[i] = size_t((2 * int64_t(X0 + i) + 1) * w / (2 * int64_t(W))) * bpp;
            for (int j = 0; j < ch; ++j)
            {
                const BYTE* s = src + size_t((2 * int64_t(Y0 + j) + 1) * h / (2 * int64_t(H))) * srcRow;
                BYTE* d = dst + size_t(j) * dstRow;
                for (int i = 0; i < cw; ++i, d += bpp)
                    std::memcpy(d, s + xs[i], bpp);
            }
            return IS_ERR_OK;
        }
        Weights wx, wy;
        if (W != w)
            ComputeWeights(wx, w, W, kind, f);
        if (H != h)
            ComputeWeights(wy, h, H, kind, f);
        if (W == w && H == h)
        {
            for (int y = 0; y < ch; ++y)
                std::memcpy(dst + size_t(y) * dstRow, src + size_t(Y0 + y) * srcRow + size_t(X0) * bpp,
                            size_t(cw) * bpp);
            return IS_ERR_OK;
        }
        if (H == h)
        {
            const Weights sx = SliceWeights(wx, X0, cw, 0);
            HorizontalPass(HArgs{src + size_t(Y0) * srcRow, srcRow, w, dst, dstRow, cw, &sx}, ch, bpp);
            return IS_ERR_OK;
        }
        const Weights sy = SliceWeights(wy, Y0, ch, 0);
        if (W == w)
        {
            VerticalPass(VArgs{src + size_t(X0) * bpp, srcRow, 0, dst, dstRow, size_t(cw) * bpp, &sy}, ch);
            return IS_ERR_OK;
        }
        // The order the whole image takes.
        const double hFirst = double(W) * h * wx.stride + double(W) * H * wy.stride;
        const double vFirst = double(w) * H * wy.stride + double(W) * H * wx.stride;
        if (hFirst <= vFirst)
        {
            const Weights sx = SliceWeights(wx, X0, cw, 0);
            HorizontalThenVertical(src, srcRow, w, dst, dstRow, cw, ch, bpp, sx, sy);
            return IS_ERR_OK;
        }
        // Vertically over the source columns the window's taps reach, then horizontally.
        int x0 = wx.left[X0], x1 = x0;
        for (int i = X0; i < X0 + cw; ++i)
        {
            x0 = std::min(x0, wx.left[i]);
            x1 = std::max(x1, wx.left[i] + wx.count[i]);
        }
        const Weights sx = SliceWeights(wx, X0, cw, x0);
        const size_t tmpRow = size_t(x1 - x0) * bpp;
        std::unique_ptr<BYTE[]> tmp(new (std::nothrow) BYTE[tmpRow * ch]);
        if (!tmp)
            return IS_ERR_MEM;
        VerticalPass(VArgs{src + size_t(x0) * bpp, srcRow, 0, tmp.get(), tmpRow, tmpRow, &sy}, ch);
        HorizontalPass(HArgs{tmp.get(), tmpRow, x1 - x0, dst, dstRow, cw, &sx}, ch, bpp);
    }
    catch (const std::bad_alloc&)
    {
        return IS_ERR_MEM;
    }
    return IS_ERR_OK;
}

bool SizesOk(UINT w, UINT h, UINT srcRow, UINT W, UINT H, UINT dstRow, UINT bpp)
{
    if (w == 0 || h == 0 || W == 0 || H == 0 || w > 0x7FFFFFFF / 8 || W > 0x7FFFFFFF / 8 || h > 0x7FFFFFFF ||
        H > 0x7FFFFFFF)
        return false;
    if (bpp == 0) // 1-bit rows
        return srcRow >= (w + 7) / 8 && dstRow >= (W + 7) / 8;
    return uint64_t(srcRow) >= uint64_t(w) * bpp && uint64_t(dstRow) >= uint64_t(W) * bpp;
}

// 1-bit rows to a plane of 0 / 255.
bool UnpackBits(const BYTE* src, UINT w, UINT h, UINT srcRow, std::vector<BYTE>& plane)
{
    try
    {
        plane.resize(size_t(w) * h);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    for (UINT y = 0; y < h; ++y)
    {
        const BYTE* s = src + size_t(y) * srcRow;
        BYTE* d = plane.data() + size_t(y) * w;
        for (UINT x = 0; x < w; ++x)
            d[x] = (s[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    }
    return true;
}
} // namespace

void gf::imagelib::SetResizeShortcutsForTesting(bool allow)
{
    gFixedTaps = allow;
}

BOOL _is5_ResizeImage(const BYTE* src, UINT width, UINT height, UINT srcRowBytes, BYTE* dst, UINT newWidth,
                      UINT newHeight, UINT dstRowBytes, UINT bytesPerPixel, UINT mode, UINT /*flags*/)
{
    if (!src || !dst || (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4) ||
        !SizesOk(width, height, srcRowBytes, newWidth, newHeight, dstRowBytes, bytesPerPixel))
        return Fail(IS_ERR_BADPARAM);
    UINT err = Resample(src, int(width), int(height), srcRowBytes, dst, int(newWidth), int(newHeight),
                        dstRowBytes, int(bytesPerPixel), mode);
    _is5_SetLastError(err);
    return err == IS_ERR_OK;
}

BOOL _is5_ResizeImageWindow(const BYTE* src, UINT width, UINT height, UINT srcRowBytes, BYTE* dst, UINT newWidth,
                            UINT newHeight, UINT left, UINT top, UINT windowWidth, UINT windowHeight,
                            UINT dstRowBytes, UINT bytesPerPixel, UINT mode)
{
    if (!src || !dst || (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4) || windowWidth == 0 ||
        windowHeight == 0 || left >= newWidth || top >= newHeight || windowWidth > newWidth - left ||
        windowHeight > newHeight - top ||
        !SizesOk(width, height, srcRowBytes, windowWidth, windowHeight, dstRowBytes, bytesPerPixel) ||
        newWidth > 0x7FFFFFFF / 8 || newHeight > 0x7FFFFFFF)
        return Fail(IS_ERR_BADPARAM);
    UINT err = ResampleWindow(src, int(width), int(height), srcRowBytes, dst, int(newWidth), int(newHeight),
                              int(left), int(top), int(windowWidth), int(windowHeight), dstRowBytes,
                              int(bytesPerPixel), mode);
    _is5_SetLastError(err);
    return err == IS_ERR_OK;
}

BOOL _is5_ResizeImage8(const BYTE* src, UINT width, UINT height, UINT srcRowBytes, BYTE* dst, UINT newWidth,
                       UINT newHeight, UINT dstRowBytes, const RGBQUAD* palette, UINT colors, UINT mode,
                       UINT /*flags*/)
{
    if (!src || !dst || !palette || colors == 0 || colors > 256 ||
        !SizesOk(width, height, srcRowBytes, newWidth, newHeight, dstRowBytes, 1))
        return Fail(IS_ERR_BADPARAM);
    UINT err;
    bool ramp = true;
    for (UINT i = 0; i < colors && ramp; ++i)
        ramp = palette[i].rgbRed == i && palette[i].rgbGreen == i && palette[i].rgbBlue == i;
    if (mode == 18 || ramp)
    {
        err = Resample(src, int(width), int(height), srcRowBytes, dst, int(newWidth), int(newHeight),
                       dstRowBytes, 1, mode);
        if (err == IS_ERR_OK && ramp && mode != 18)
            for (UINT y = 0; y < newHeight; ++y) // overshooting kernels must not leave the palette
            {
                BYTE* d = dst + size_t(y) * dstRowBytes;
                for (UINT x = 0; x < newWidth; ++x)
                    d[x] = BYTE(std::min<UINT>(d[x], colors - 1));
            }
    }
    else
    {
        std::vector<BYTE> rgb, out;
        try
        {
            rgb.resize(size_t(width) * height * 3);
            out.resize(size_t(newWidth) * newHeight * 3);
        }
        catch (const std::bad_alloc&)
        {
            return Fail(IS_ERR_MEM);
        }
        _is5_8BitToRGB(src, width, height, srcRowBytes, rgb.data(), width * 3, colors, palette, 0);
        err = Resample(rgb.data(), int(width), int(height), size_t(width) * 3, out.data(), int(newWidth),
                       int(newHeight), size_t(newWidth) * 3, 3, mode);
        if (err == IS_ERR_OK && !_is5_RGBTo8BitDithered(out.data(), newWidth, newHeight, newWidth * 3, dst,
                                                        dstRowBytes, colors, palette, 0, 0, 0))
            err = _is5_GetLastError();
    }
    _is5_SetLastError(err);
    return err == IS_ERR_OK;
}

BOOL _is5_ResizeImage1(const BYTE* src, UINT width, UINT height, UINT srcRowBytes, BYTE* dst, UINT newWidth,
                       UINT newHeight, UINT dstRowBytes, UINT bias, UINT mode, UINT /*flags*/)
{
    if (!src || !dst || !SizesOk(width, height, srcRowBytes, newWidth, newHeight, dstRowBytes, 0))
        return Fail(IS_ERR_BADPARAM);
    std::vector<BYTE> plane, out;
    if (!UnpackBits(src, width, height, srcRowBytes, plane))
        return Fail(IS_ERR_MEM);
    try
    {
        out.resize(size_t(newWidth) * newHeight);
    }
    catch (const std::bad_alloc&)
    {
        return Fail(IS_ERR_MEM);
    }
    UINT err = Resample(plane.data(), int(width), int(height), width, out.data(), int(newWidth),
                        int(newHeight), newWidth, 1, mode);
    if (err != IS_ERR_OK)
        return Fail(err);
    for (UINT y = 0; y < newHeight; ++y)
    {
        BYTE* d = dst + size_t(y) * dstRowBytes;
        const BYTE* s = out.data() + size_t(y) * newWidth;
        std::memset(d, 0, (newWidth + 7) / 8);
        for (UINT x = 0; x < newWidth; ++x)
            if (s[x] >= bias)
                d[x >> 3] |= BYTE(0x80 >> (x & 7));
    }
    _is5_SetLastError(IS_ERR_OK);
    return TRUE;
}

BOOL _is5_ResizeImage1To8Gray(const BYTE* src, UINT width, UINT height, UINT srcRowBytes, BYTE* dst,
                              UINT newWidth, UINT newHeight, UINT dstRowBytes, UINT mode, UINT /*flags*/)
{
    if (!src || !dst || !SizesOk(width, height, srcRowBytes, newWidth, newHeight, dstRowBytes, 0) ||
        dstRowBytes < newWidth)
        return Fail(IS_ERR_BADPARAM);
    std::vector<BYTE> plane;
    if (!UnpackBits(src, width, height, srcRowBytes, plane))
        return Fail(IS_ERR_MEM);
    UINT err = Resample(plane.data(), int(width), int(height), width, dst, int(newWidth), int(newHeight),
                        dstRowBytes, 1, mode);
    _is5_SetLastError(err);
    return err == IS_ERR_OK;
}
