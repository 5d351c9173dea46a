#include "imaging/GaussianRecBlur.h"

#include "imaging/LanePasses.h"
#include "imaging/SimdLanes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// The lane helpers pass vectors by value but are always inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace
{
struct StackTables
{
    std::array<UINT32, 255> mul{};
    std::array<UINT32, 255> shr{};
};

constexpr StackTables MakeStackTables()
{
    StackTables t;
    for (unsigned r = 0; r < 255; ++r)
    {
        const unsigned long long area = static_cast<unsigned long long>(r + 1) * (r + 1);
        unsigned s = 0;
        while ((1ULL << s) <= 256 * area)
            ++s;
        t.shr[r] = s;
        t.mul[r] = static_cast<UINT32>(((1ULL << s) + area - 1) / area);
    }
    return t;
}

constexpr StackTables kStack = MakeStackTables();
static_assert(kStack.mul[0] == 512 && kStack.mul[2] == 456 && kStack.mul[4] == 328 && kStack.mul[6] == 335);
static_assert(kStack.shr[0] == 9 && kStack.shr[1] == 11 && kStack.shr[7] == 15);
static_assert(kStack.mul[254] == 259 && kStack.shr[254] == 24);

// Lines grouped per thread work item: columns of a block share a cache line per row.
constexpr int kRecColumnLanes = 64;
constexpr int kRecRowLanes = 24;

struct YvvCoeffs
{
    double B, c1, c2, c3, u, c123, c23;
};

YvvCoeffs ComputeYvv(double sigma)
{
    const double s = sigma / 2;
    const double q = s >= 2.5 ? 0.98711 * s - 0.9633 : 3.97156 - 4.14554 * std::sqrt(1 - 0.26891 * s);
    const double q2 = q * q, q3 = q * q * q;
    const double b0 = 1.57825 + 2.44413 * q + 1.4281 * q2 + 0.422205 * q3;
    const double b1 = 2.44413 * q + 2.85619 * q2 + 1.26661 * q3;
    const double b2 = -(1.4281 * q2 + 1.26661 * q3);
    const double b3 = 0.422205 * q3;
    YvvCoeffs k;
    k.c1 = b1 / b0;
    k.c2 = b2 / b0;
    k.c3 = b3 / b0;
    k.B = 1 - (b1 + b2 + b3) / b0;
    k.u = k.B + k.c1 + k.c2 + k.c3;
    k.c123 = k.c1 + k.c2 + k.c3;
    k.c23 = k.c2 + k.c3;
    return k;
}

struct YvvScratch
{
    std::vector<double> w;
};

using gf::algo::LoadB4;
using gf::algo::LoadD;
using gf::algo::StoreB4;
using gf::algo::StoreD;
using gf::algo::VecD;

// Filters L packed lines (L a multiple of 8) of n >= 3 samples in place.
GF_LANE_INLINE void YvvLanes(BYTE* buf, int lanes, int n, const YvvCoeffs& k, double* w)
{
    const size_t L = static_cast<size_t>(lanes);
    const double B = k.B, c1 = k.c1, c2 = k.c2, c3 = k.c3, u = k.u, c123 = k.c123, c23 = k.c23;
    for (size_t j = 0; j < L; j += 4)
    {
        const VecD w0 = u * LoadB4(buf + j);
        const VecD w1 = B * LoadB4(buf + L + j) + c123 * w0;
        const VecD w2 = B * LoadB4(buf + 2 * L + j) + c1 * w1 + c23 * w0;
        StoreD(w + j, w0);
        StoreD(w + L + j, w1);
        StoreD(w + 2 * L + j, w2);
    }
    for (int i = 3; i < n; ++i)
    {
        double* wi = w + i * L;
        const double* w1 = wi - L;
        const double* w2 = w1 - L;
        const double* w3 = w2 - L;
        const BYTE* x = buf + i * L;
        for (size_t j = 0; j < L; j += 4)
            StoreD(wi + j, B * LoadB4(x + j) + c1 * LoadD(w1 + j) + c2 * LoadD(w2 + j) + c3 * LoadD(w3 + j));
    }
    // Backward, in place over w (y[i] replaces w[i] once read), then truncated into
    // the bytes. The recursion can overshoot the input range by a hair at hard edges;
    // limiting to 0..255 keeps such a value from wrapping around.
    auto emit = [&](int i)
    {
        const double* yi = w + i * L;
        BYTE* out = buf + i * L;
        const VecD zero = {0, 0, 0, 0}, top = {255, 255, 255, 255};
        for (size_t j = 0; j < L; j += 4)
        {
            VecD v = LoadD(yi + j);
            v = v >= 255 ? top : v;
            v = v > 0 ? v : zero;
            StoreB4(out + j, v);
        }
    };
    double* y = w;
    const size_t last = static_cast<size_t>(n - 1) * L;
    for (size_t j = 0; j < L; j += 4)
    {
        const VecD y0 = u * LoadD(w + last + j);
        const VecD y1 = B * LoadD(w + last - L + j) + c123 * y0;
        const VecD y2 = B * LoadD(w + last - 2 * L + j) + c1 * y1 + c23 * y0;
        StoreD(y + last + j, y0);
        StoreD(y + last - L + j, y1);
        StoreD(y + last - 2 * L + j, y2);
    }
    emit(n - 1);
    emit(n - 2);
    emit(n - 3);
    for (int i = n - 4; i >= 0; --i)
    {
        double* yi = y + i * L;
        const double* y1 = yi + L;
        const double* y2 = y1 + L;
        const double* y3 = y2 + L;
        for (size_t j = 0; j < L; j += 4)
            StoreD(yi + j, B * LoadD(yi + j) + c1 * LoadD(y1 + j) + c2 * LoadD(y2 + j) + c3 * LoadD(y3 + j));
        emit(i);
    }
}

// The filter of `k` on a grid `reduction` times coarser: z^3 - c1 z^2 - c2 z - c3 has the
// poles of the recursion (one real, a complex pair, all just inside the unit circle);
// raised to that power they are the poles of the same decay at the coarser spacing, and
// B keeps the gain at 1 (B = (1 - p1)(1 - p2)(1 - p3)).
YvvCoeffs ReducedYvv(const YvvCoeffs& k, int reduction)
{
    using Complex = std::complex<double>;
    auto cubic = [&](auto z) { return ((z - k.c1) * z - k.c2) * z - k.c3; };
    auto slope = [&](auto z) { return (3.0 * z - 2 * k.c1) * z - k.c2; };
    // The real pole, the one root in (0, 1): the cubic is -c3 < 0 at 0 and B > 0 at 1.
    double low = 0, high = 1;
    for (int i = 0; i < 200 && low < high; ++i)
    {
        const double mid = (low + high) / 2;
        if (mid <= low || mid >= high)
            break;
        (cubic(mid) < 0 ? low : high) = mid;
    }
    const double r = (low + high) / 2;
    // The pair: a root of the quotient z^2 + a z + b of the cubic by (z - r), polished by
    // Newton's method on the cubic itself, and its conjugate.
    const double a = r - k.c1, b = k.c3 / r;
    Complex pole = -a / 2 + std::sqrt(Complex(a * a / 4 - b, 0));
    for (int step = 0; step < 4; ++step)
    {
        const Complex d = slope(pole);
        if (std::abs(d) > 0)
            pole -= cubic(pole) / d;
    }
    const Complex poles[3] = {Complex(r, 0), pole, std::conj(pole)};
    Complex q[3];
    for (int i = 0; i < 3; ++i)
        q[i] = std::pow(poles[i], reduction);
    YvvCoeffs c;
    c.c1 = (q[0] + q[1] + q[2]).real();
    c.c2 = -(q[0] * q[1] + q[0] * q[2] + q[1] * q[2]).real();
    c.c3 = (q[0] * q[1] * q[2]).real();
    c.B = ((1.0 - q[0]) * (1.0 - q[1]) * (1.0 - q[2])).real();
    c.u = c.B + c.c1 + c.c2 + c.c3;
    c.c123 = c.c1 + c.c2 + c.c3;
    c.c23 = c.c2 + c.c3;
    return c;
}

// The recursion of YvvLanes down every column of a byte plane, its results left unrounded
// (limited to 0..255 as the bytes are) in `out`. All columns run together row by row, the
// forward values kept in doubles for the backward run.
void YvvColumnsToFloat(const BYTE* plane, int width, int height, const YvvCoeffs& k, float* out)
{
    const int threads = gf::algo::ThreadsFor(static_cast<long long>(width) * height);
    const int chunk = 64;
    gf::ParallelFor((width + chunk - 1) / chunk, threads,
                    [&](long long c0, long long c1)
                    {
                        std::vector<double> w(static_cast<size_t>(chunk) * height);
                        for (long long c = c0; c < c1; ++c)
                        {
                            const int x0 = static_cast<int>(c * chunk), n = std::min(chunk, width - x0);
                            auto in = [&](int y, int j) { return double(plane[static_cast<size_t>(y) * width + x0 + j]); };
                            auto W = [&](int y, int j) -> double& { return w[static_cast<size_t>(y) * chunk + j]; };
                            for (int j = 0; j < n; ++j)
                            {
                                W(0, j) = k.u * in(0, j);
                                W(1, j) = k.B * in(1, j) + k.c123 * W(0, j);
                                W(2, j) = k.B * in(2, j) + k.c1 * W(1, j) + k.c23 * W(0, j);
                            }
                            for (int y = 3; y < height; ++y)
                                for (int j = 0; j < n; ++j)
                                    W(y, j) = k.B * in(y, j) + k.c1 * W(y - 1, j) + k.c2 * W(y - 2, j) +
                                              k.c3 * W(y - 3, j);
                            const int last = height - 1;
                            for (int j = 0; j < n; ++j)
                            {
                                const double y0 = k.u * W(last, j);
                                const double y1 = k.B * W(last - 1, j) + k.c123 * y0;
                                const double y2 = k.B * W(last - 2, j) + k.c1 * y1 + k.c23 * y0;
                                W(last, j) = y0;
                                W(last - 1, j) = y1;
                                W(last - 2, j) = y2;
                            }
                            for (int y = last - 3; y >= 0; --y)
                                for (int j = 0; j < n; ++j)
                                    W(y, j) = k.B * W(y, j) + k.c1 * W(y + 1, j) + k.c2 * W(y + 2, j) +
                                              k.c3 * W(y + 3, j);
                            for (int y = 0; y < height; ++y)
                                for (int j = 0; j < n; ++j)
                                    out[static_cast<size_t>(y) * width + x0 + j] =
                                        static_cast<float>(std::clamp(W(y, j), 0.0, 255.0));
                        }
                    });
}

void RecursiveBlur(BYTE* pixels, int width, int height, double sigma, int bpp, int channels)
{
    if (pixels == nullptr || !(sigma >= 0.62) || width < 3 || height < 1)
        return;
    const YvvCoeffs k = ComputeYvv(sigma);
    auto kernel = [&k](BYTE* buf, int lanes, int n, YvvScratch& s)
    {
        s.w.resize(static_cast<size_t>(lanes) * n);
        gf::algo::LaneKernel<YvvLanes>::Run(buf, lanes, n, k, s.w.data());
    };
    gf::algo::RunPass<YvvScratch>({pixels, width, height, bpp, channels, true}, kRecRowLanes, kernel);
    if (height >= 3)
        gf::algo::RunPass<YvvScratch>({pixels, width, height, bpp, channels, false}, kRecColumnLanes, kernel);
}

// Stack blur. Sample i of a line of n samples becomes (S(i) * mul) >> shr, where
//   S(i) = sum over k = -r..r of (r + 1 - |k|) x(i + k),
// positions outside the line taking the nearest end sample. S goes from sample to sample
// through the sums of the samples up to i and of those after it:
//   Out(i) = x(i - r) + .. + x(i),   In(i) = x(i + 1) + .. + x(i + r),
//   S(i + 1) = S(i) - Out(i) + In(i) + x(i + r + 1).
// Every sum is a whole number below 2^24 whose product with mul stays below 2^32, so
// lanes of any width that hold them give the bytes of the one-line form.
constexpr int kStackBlock = 64;        // lanes filtered together: one cache line of each row
constexpr unsigned kNarrowRadius = 15; // up to here 255 (r + 1)^2 fits 16-bit lanes

// The quotient for sums below 2^16 as the high half of a 16-bit product:
// (S * mul) >> shr == mulhi(S, mul << (16 - shr)) for shr <= 16,
//                  == mulhi(S, mul) >> (shr - 16) otherwise.
struct StackDivisor
{
    UINT32 mul;
    int shift;
};

constexpr StackDivisor NarrowDivisor(unsigned r)
{
    const unsigned shr = kStack.shr[r];
    return shr <= 16 ? StackDivisor{kStack.mul[r] << (16 - shr), 0}
                     : StackDivisor{kStack.mul[r], static_cast<int>(shr - 16)};
}

constexpr bool NarrowDivisorsFit()
{
    for (unsigned r = 1; r <= kNarrowRadius; ++r)
        if (NarrowDivisor(r).mul >= 65536 || 255 * (r + 1) * (r + 1) >= 65536)
            return false;
    return true;
}
static_assert(NarrowDivisorsFit());

// The stack blur's lanes: 16-bit sums (radius up to kNarrowRadius) or 32-bit sums, in
// SSE2, AVX2 and AVX-512 registers; bytes in and out of them, and the high half of a
// 16-bit product. The x86 forms are small functions of their own target, inlined into
// the kernel of that target.
using gf::algo::VecB16;
using gf::algo::VecB32;
using gf::algo::VecB4;
using gf::algo::VecB8;
using gf::algo::VecU;
using gf::algo::VecU16;
using gf::algo::VecU4;
using gf::algo::VecW16;
using gf::algo::VecW32;
using gf::algo::VecW8;

// Vectors go in by reference and come out through the last argument: the kernel that
// calls them is compiled for the baseline and reaches each wider instruction set by being
// inlined into that set's entry point, and clang refuses to pass vectors wider than 128
// bits by value between functions of different instruction sets.
#if defined(GF_LANES_AVX2)
GF_LANE_INLINE void Widen(const BYTE* p, VecW8& out)
{
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    out = __builtin_bit_cast(VecW8, _mm_unpacklo_epi8(b, _mm_setzero_si128()));
}
GF_LANE_INLINE void Widen(const BYTE* p, VecU4& out)
{
    int word;
    std::memcpy(&word, p, sizeof word);
    const __m128i zero = _mm_setzero_si128();
    out = __builtin_bit_cast(VecU4, _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero));
}
// Lanes hold 0..255.
GF_LANE_INLINE void Narrow(const VecW8& q, VecB8& out)
{
    const __m128i b = _mm_packus_epi16(__builtin_bit_cast(__m128i, q), __builtin_bit_cast(__m128i, q));
    out = __builtin_bit_cast(VecB8, _mm_cvtsi128_si64(b));
}
GF_LANE_INLINE void Narrow(const VecU4& q, VecB4& out)
{
    const __m128i w = _mm_packs_epi32(__builtin_bit_cast(__m128i, q), __builtin_bit_cast(__m128i, q));
    out = __builtin_bit_cast(VecB4, _mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
}
GF_LANE_INLINE void MulHigh(const VecW8& a, const VecW8& b, VecW8& out)
{
    out = __builtin_bit_cast(VecW8, _mm_mulhi_epu16(__builtin_bit_cast(__m128i, a), __builtin_bit_cast(__m128i, b)));
}

__attribute__((target("avx2"))) inline void Widen(const BYTE* p, VecW16& out)
{
    out = __builtin_bit_cast(VecW16, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
}
__attribute__((target("avx2"))) inline void Widen(const BYTE* p, VecU& out)
{
    out = __builtin_bit_cast(VecU, _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}
__attribute__((target("avx2"))) inline void Narrow(const VecW16& q, VecB16& out)
{
    const __m256i b = _mm256_packus_epi16(__builtin_bit_cast(__m256i, q), __builtin_bit_cast(__m256i, q));
    out = __builtin_bit_cast(VecB16, _mm256_castsi256_si128(_mm256_permute4x64_epi64(b, 0x08)));
}
__attribute__((target("avx2"))) inline void Narrow(const VecU& q, VecB8& out)
{
    const __m256i lowBytes = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4,
                                              8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i b = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(__builtin_bit_cast(__m256i, q), lowBytes),
                                                  _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0));
    out = __builtin_bit_cast(VecB8, _mm_cvtsi128_si64(_mm256_castsi256_si128(b)));
}
__attribute__((target("avx2"))) inline void MulHigh(const VecW16& a, const VecW16& b, VecW16& out)
{
    out = __builtin_bit_cast(VecW16,
                             _mm256_mulhi_epu16(__builtin_bit_cast(__m256i, a), __builtin_bit_cast(__m256i, b)));
}

GF_AVX512_TARGET inline void Widen(const BYTE* p, VecW32& out)
{
    out = __builtin_bit_cast(
        VecW32, _mm512_maskz_cvtepu8_epi16(~__mmask32(0), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))));
}
GF_AVX512_TARGET inline void Widen(const BYTE* p, VecU16& out)
{
    out = __builtin_bit_cast(
        VecU16, _mm512_maskz_cvtepu8_epi32(~__mmask16(0), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
}
GF_AVX512_TARGET inline void Narrow(const VecW32& q, VecB32& out)
{
    out = __builtin_convertvector(q, VecB32); // vpmovwb
}
GF_AVX512_TARGET inline void Narrow(const VecU16& q, VecB16& out)
{
    out = __builtin_convertvector(q, VecB16); // vpmovdb
}
GF_AVX512_TARGET inline void MulHigh(const VecW32& a, const VecW32& b, VecW32& out)
{
    out = __builtin_bit_cast(VecW32,
                             _mm512_mulhi_epu16(__builtin_bit_cast(__m512i, a), __builtin_bit_cast(__m512i, b)));
}
#else
template <class V> GF_LANE_INLINE void Widen(const BYTE* p, V& out)
{
    typedef BYTE B __attribute__((vector_size(sizeof(V) / sizeof(V{}[0]))));
    B b;
    std::memcpy(&b, p, sizeof b);
    out = __builtin_convertvector(b, V);
}
template <class V, class B> GF_LANE_INLINE void Narrow(const V& q, B& out)
{
    out = __builtin_convertvector(q, B);
}
GF_LANE_INLINE void MulHigh(const VecW8& a, const VecW8& b, VecW8& out)
{
    out = __builtin_convertvector((__builtin_convertvector(a, VecU) * __builtin_convertvector(b, VecU)) >> 16,
                                  VecW8);
}
#endif

// One block of kStackBlock lanes: lane j of sample i at from[i * step + j], filtered
// along the samples into base[i * step + j]; `from` may be `base`.
struct StackBlockJob
{
    const BYTE* from;
    BYTE* base;
    std::ptrdiff_t step;
    int n;
    unsigned r;
    // Null, or kStackBlock bytes: lanes where it is 0 keep their bytes.
    const BYTE* keep;
    // Samples a row apart cross a page each and are asked for a few samples ahead.
    bool fetchAhead;
};

// Sums in lanes of T (UINT16 for r <= kNarrowRadius, else UINT32), VB bytes a vector.
// `ring` holds r + 1 rows of kStackBlock bytes: the input samples the last outputs
// replaced.
template <class T, int VB> GF_LANE_INLINE void StackBlockLanes(const StackBlockJob& job, BYTE* ring)
{
    typedef T V __attribute__((vector_size(VB)));
    constexpr int W = VB / static_cast<int>(sizeof(T));
    constexpr int NV = kStackBlock / W;
    const unsigned r = job.r;
    const int last = job.n - 1;
    const std::ptrdiff_t step = job.step;
    BYTE* const base = job.base;
    const BYTE* const from = job.from;
    const StackDivisor div = sizeof(T) == 2 ? NarrowDivisor(r) : StackDivisor{kStack.mul[r], int(kStack.shr[r])};
    const V mul = V{} + static_cast<T>(div.mul);
    const int shift = div.shift;

    V sum[NV], in[NV], out[NV];
#pragma GCC unroll 16
    for (int v = 0; v < NV; ++v)
    {
        V x;
        Widen(from + v * W, x);
        sum[v] = x * static_cast<T>((r + 1) * (r + 2) / 2);
        out[v] = x * static_cast<T>(r + 1);
        in[v] = V{};
    }
    for (unsigned k = 1; k <= r; ++k)
    {
        const BYTE* p = from + std::min<int>(static_cast<int>(k), last) * step;
        const T weight = static_cast<T>(r + 1 - k);
#pragma GCC unroll 16
        for (int v = 0; v < NV; ++v)
        {
            V x;
            Widen(p + v * W, x);
            sum[v] += x * weight;
            in[v] += x;
        }
    }

    constexpr int kAhead = 8;
    const unsigned slots = r + 1;
    unsigned slot = 0; // of sample i: i % slots
    for (int i = 0;; ++i)
    {
        BYTE* row = base + i * step;
        const BYTE* input = from + i * step;
        BYTE* saved = ring + slot * kStackBlock;
        std::memcpy(saved, input, kStackBlock);
#pragma GCC unroll 16
        for (int v = 0; v < NV; ++v)
        {
            V q;
            if constexpr (sizeof(T) == 2)
            {
                MulHigh(sum[v], mul, q);
                q >>= shift;
            }
            else
                q = (sum[v] * mul) >> shift;
            typedef BYTE B __attribute__((vector_size(W)));
            B b;
            Narrow(q, b);
            if (job.keep != nullptr)
            {
                B m, o;
                std::memcpy(&m, job.keep + v * W, sizeof m);
                std::memcpy(&o, saved + v * W, sizeof o);
                b = (b & m) | (o & ~m);
            }
            std::memcpy(row + v * W, &b, sizeof b);
        }
        if (i == last)
            break;
        const unsigned next = slot + 1 == slots ? 0 : slot + 1;
        // x(i - r) sits in the slot after i's once i >= r; before, x(0) in slot 0.
        const BYTE* oldest = ring + (i >= static_cast<int>(r) ? next : 0) * kStackBlock;
        const int ahead = std::min(i + static_cast<int>(r) + 1, last);
        const BYTE* incoming = from + ahead * step;
        const BYTE* centre = input + step;
        if (job.fetchAhead)
        {
            const BYTE* later = from + std::min(ahead + kAhead, last) * step;
            gf::PrefetchLine(later);
            gf::PrefetchLine(later + kStackBlock - 1);
        }
#pragma GCC unroll 16
        for (int v = 0; v < NV; ++v)
        {
            V p, o, m;
            Widen(incoming + v * W, p);
            Widen(oldest + v * W, o);
            Widen(centre + v * W, m);
            sum[v] -= out[v];
            in[v] += p;
            sum[v] += in[v];
            out[v] += m - o;
            in[v] -= m;
        }
        slot = next;
    }
}

void StackBlockBaseline(const StackBlockJob& job, BYTE* ring)
{
    if (job.r <= kNarrowRadius)
        StackBlockLanes<UINT16, 16>(job, ring);
    else
        StackBlockLanes<UINT32, 16>(job, ring);
}

#if defined(GF_LANES_AVX2)
__attribute__((target("avx2"))) void StackBlockAvx2(const StackBlockJob& job, BYTE* ring)
{
    if (job.r <= kNarrowRadius)
        StackBlockLanes<UINT16, 32>(job, ring);
    else
        StackBlockLanes<UINT32, 32>(job, ring);
}

GF_AVX512_TARGET void StackBlockAvx512(const StackBlockJob& job, BYTE* ring)
{
    if (job.r <= kNarrowRadius)
        StackBlockLanes<UINT16, 64>(job, ring);
    else
        StackBlockLanes<UINT32, 64>(job, ring);
}
#endif

using StackBlockFn = void (*)(const StackBlockJob&, BYTE*);

StackBlockFn ActiveStackBlock()
{
#if defined(GF_LANES_AVX2)
    if (gf::Avx512LanesActive())
        return StackBlockAvx512;
    if (gf::ActiveSimdLevel() == gf::SimdLevel::Avx2)
        return StackBlockAvx2;
#endif
    return StackBlockBaseline;
}

// Rows as blocks: sixteen rows of four-byte pixels (row k at rows + k * rowBytes, `count`
// of them) are one block, pixel x of row k bytes 4k..4k+3 of sample x; blocks past
// `count` repeat the last row and are never written back.
constexpr int kStackRowsPerBlock = kStackBlock / 4;

template <bool ToBlock>
void MovePixelsScalar(BYTE* packed, BYTE* rows, size_t rowBytes, int count, int x0, int width)
{
    for (int x = x0; x < width; ++x)
        for (int k = 0; k < kStackRowsPerBlock; ++k)
        {
            BYTE* p = packed + static_cast<size_t>(x) * kStackBlock + 4 * k;
            if (ToBlock)
                std::memcpy(p, rows + std::min(k, count - 1) * rowBytes + 4 * static_cast<size_t>(x), 4);
            else if (k < count)
                std::memcpy(rows + k * rowBytes + 4 * static_cast<size_t>(x), p, 4);
        }
}

#if defined(GF_LANES_AVX2)
// Eight runs of eight four-byte words (run k at src + k * srcStep) to eight runs holding
// word x of each run in turn (at dst + x * dstStep).
__attribute__((target("avx2"))) GF_LANE_INLINE void Transpose8x8(const BYTE* src, std::ptrdiff_t srcStep,
                                                                 BYTE* dst, std::ptrdiff_t dstStep)
{
    gf::algo::VecU runs[8];
    for (int k = 0; k < 8; ++k)
        std::memcpy(&runs[k], src + k * srcStep, sizeof runs[k]);
    gf::algo::Transposed8x8(runs);
    for (int x = 0; x < 8; ++x)
        std::memcpy(dst + x * dstStep, &runs[x], sizeof runs[x]);
}

template <bool ToBlock>
__attribute__((target("avx2"))) void MovePixelsAvx2(BYTE* packed, BYTE* rows, size_t rowBytes, int count,
                                                    int width)
{
    int x = 0;
    if (count == kStackRowsPerBlock)
        for (; x + 8 <= width; x += 8)
            for (int half = 0; half < 2; ++half)
            {
                BYTE* p = packed + static_cast<size_t>(x) * kStackBlock + 32 * half;
                BYTE* q = rows + 8 * half * rowBytes + 4 * static_cast<size_t>(x);
                if (ToBlock)
                    Transpose8x8(q, static_cast<std::ptrdiff_t>(rowBytes), p, kStackBlock);
                else
                    Transpose8x8(p, kStackBlock, q, static_cast<std::ptrdiff_t>(rowBytes));
            }
    MovePixelsScalar<ToBlock>(packed, rows, rowBytes, count, x, width);
}
#endif

template <bool ToBlock> void MovePixels(BYTE* packed, BYTE* rows, size_t rowBytes, int count, int width)
{
#if defined(GF_LANES_AVX2)
    if (gf::ActiveSimdLevel() == gf::SimdLevel::Avx2)
        return MovePixelsAvx2<ToBlock>(packed, rows, rowBytes, count, width);
#endif
    MovePixelsScalar<ToBlock>(packed, rows, rowBytes, count, 0, width);
}

// Other layouts: kStackBlock / channels rows a block, the first `channels` bytes of pixel
// x of row k at bytes k * channels .. of sample x. BPP and CH fixed where above 0.
template <bool ToBlock, int BPP, int CH>
void MoveChannelsOf(BYTE* packed, BYTE* rows, size_t rowBytes, int count, int x0, int width, int bpp,
                    int channels)
{
    if constexpr (BPP > 0)
    {
        bpp = BPP;
        channels = CH;
    }
    const int group = kStackBlock / channels;
    for (int x = x0; x < width; ++x)
    {
        BYTE* p = packed + static_cast<size_t>(x) * kStackBlock;
        for (int k = 0; k < group; ++k, p += channels)
        {
            if (!ToBlock && k >= count)
                break;
            BYTE* q = rows + std::min(k, count - 1) * rowBytes + static_cast<size_t>(x) * bpp;
            for (int c = 0; c < channels; ++c)
            {
                if (ToBlock)
                    p[c] = q[c];
                else
                    q[c] = p[c];
            }
        }
    }
}

#if defined(GF_LANES_AVX2)
// Sixteen runs of sixteen bytes (run k at src + k * srcStep) to sixteen runs holding byte x
// of each run in turn (at dst + x * dstStep); SSE2.
GF_LANE_INLINE void Transpose16x16(const BYTE* src, std::ptrdiff_t srcStep, BYTE* dst, std::ptrdiff_t dstStep)
{
    __m128i a[16], t[8][2], u[4][4], v[2][8];
    for (int k = 0; k < 16; ++k)
        a[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k * srcStep));
    // t[p][h]: byte pairs of runs 2p, 2p + 1 for bytes 8h ..; u[q][g]: byte quads of runs
    // 4q .. for bytes 4g ..; v[o][d]: byte octets of runs 8o .. for bytes 2d, 2d + 1.
    for (int p = 0; p < 8; ++p)
    {
        t[p][0] = _mm_unpacklo_epi8(a[2 * p], a[2 * p + 1]);
        t[p][1] = _mm_unpackhi_epi8(a[2 * p], a[2 * p + 1]);
    }
    for (int q = 0; q < 4; ++q)
        for (int h = 0; h < 2; ++h)
        {
            u[q][2 * h] = _mm_unpacklo_epi16(t[2 * q][h], t[2 * q + 1][h]);
            u[q][2 * h + 1] = _mm_unpackhi_epi16(t[2 * q][h], t[2 * q + 1][h]);
        }
    for (int o = 0; o < 2; ++o)
        for (int g = 0; g < 4; ++g)
        {
            v[o][2 * g] = _mm_unpacklo_epi32(u[2 * o][g], u[2 * o + 1][g]);
            v[o][2 * g + 1] = _mm_unpackhi_epi32(u[2 * o][g], u[2 * o + 1][g]);
        }
    for (int d = 0; d < 8; ++d)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * d * dstStep), _mm_unpacklo_epi64(v[0][d], v[1][d]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + (2 * d + 1) * dstStep),
                         _mm_unpackhi_epi64(v[0][d], v[1][d]));
    }
}
#endif

template <bool ToBlock>
void MoveChannels(BYTE* packed, BYTE* rows, size_t rowBytes, int count, int width, int bpp, int channels)
{
    if (bpp == 1 && channels == 1)
    {
        int x = 0;
#if defined(GF_LANES_AVX2)
        if (count == kStackBlock)
            for (; x + 16 <= width; x += 16)
                for (int k0 = 0; k0 < kStackBlock; k0 += 16)
                {
                    BYTE* p = packed + static_cast<size_t>(x) * kStackBlock + k0;
                    BYTE* q = rows + k0 * rowBytes + x;
                    if (ToBlock)
                        Transpose16x16(q, static_cast<std::ptrdiff_t>(rowBytes), p, kStackBlock);
                    else
                        Transpose16x16(p, kStackBlock, q, static_cast<std::ptrdiff_t>(rowBytes));
                }
#endif
        return MoveChannelsOf<ToBlock, 1, 1>(packed, rows, rowBytes, count, x, width, 1, 1);
    }
    if (bpp == 3 && channels == 3)
    {
        // Four bytes a pixel while another pixel follows in the row: the fourth byte read
        // lands in the next lane (or the unused last one), the fourth byte written is the
        // next pixel's, rewritten by the next step.
        const int group = kStackBlock / 3;
        for (int x = 0; x + 1 < width; ++x)
        {
            BYTE* p = packed + static_cast<size_t>(x) * kStackBlock;
            for (int k = 0; k < group; ++k, p += 3)
            {
                if (!ToBlock && k >= count)
                    break;
                BYTE* q = rows + std::min(k, count - 1) * rowBytes + static_cast<size_t>(x) * 3;
                if (ToBlock)
                    std::memcpy(p, q, 4);
                else
                    std::memcpy(q, p, 4);
            }
        }
        return MoveChannelsOf<ToBlock, 3, 3>(packed, rows, rowBytes, count, width - 1, width, 3, 3);
    }
    MoveChannelsOf<ToBlock, 0, 0>(packed, rows, rowBytes, count, 0, width, bpp, channels);
}

// Each thread's scratch, kept between calls while it stays small.
struct StackScratch
{
    std::vector<BYTE> packed;
    std::vector<BYTE> ring = std::vector<BYTE>(static_cast<size_t>(255) * kStackBlock);
    BYTE* Packed(size_t bytes)
    {
        if (packed.size() < bytes)
            packed.resize(bytes);
        return packed.data();
    }
    void Trim()
    {
        constexpr size_t kKept = size_t(4) << 20;
        if (packed.size() > kKept)
            std::vector<BYTE>().swap(packed);
    }
    static StackScratch& OfThisThread()
    {
        thread_local StackScratch s;
        return s;
    }
};

// Runs fn(first, last) over [0, count) on the pool, several slices a thread.
template <class Fn> void InStackBlocks(long long count, long long work, Fn&& fn)
{
    const int threads = gf::algo::ThreadsFor(work);
    gf::ParallelFor(count, threads == 1 ? 1 : threads * 4, fn);
}

// The lanes that keep their bytes: those past the first `channels` bytes of a pixel,
// for a block whose lane 0 is byte `first` of a row. False when every lane is written.
bool KeepMask(BYTE* mask, size_t first, int bpp, int channels)
{
    for (int j = 0; j < kStackBlock; ++j)
        mask[j] = static_cast<int>((first + j) % bpp) < channels ? 0xFF : 0;
    return channels < bpp;
}

// Reads `source` (pixels itself, or of the same layout when pixels4) into `pixels`.
void StackRows(const BYTE* source, BYTE* pixels, int width, int height, int bpp, int channels, unsigned r)
{
    const size_t rowBytes = static_cast<size_t>(width) * bpp;
    const bool pixels4 = bpp == 4 && channels == 3;
    const int group = pixels4 ? kStackRowsPerBlock : kStackBlock / channels;
    BYTE keep[kStackBlock];
    const bool keeps = pixels4 && KeepMask(keep, 0, bpp, channels);
    InStackBlocks((height + group - 1) / group, static_cast<long long>(rowBytes) * height,
                  [&](long long b0, long long b1)
                  {
                      StackScratch& s = StackScratch::OfThisThread();
                      BYTE* packed = s.Packed(static_cast<size_t>(width) * kStackBlock);
                      const StackBlockFn filter = ActiveStackBlock();
                      for (long long b = b0; b < b1; ++b)
                      {
                          const size_t offset = static_cast<size_t>(b) * group * rowBytes;
                          BYTE* rows = pixels + offset;
                          const int count = static_cast<int>(std::min<long long>(group, height - b * group));
                          if (pixels4) // only read through this
                              MovePixels<true>(packed, const_cast<BYTE*>(source) + offset, rowBytes, count, width);
                          else
                              MoveChannels<true>(packed, rows, rowBytes, count, width, bpp, channels);
                          filter({packed, packed, kStackBlock, width, r, keeps ? keep : nullptr, false},
                                 s.ring.data());
                          if (pixels4)
                              MovePixels<false>(packed, rows, rowBytes, count, width);
                          else
                              MoveChannels<false>(packed, rows, rowBytes, count, width, bpp, channels);
                      }
                      s.Trim();
                  });
}

// Columns straight on the image, a cache line of every row at a time, from `source` (which
// may be pixels) into pixels; the lanes after the last whole block go through a packed copy.
void StackColumns(const BYTE* source, BYTE* pixels, int width, int height, int bpp, int channels, unsigned r)
{
    const size_t rowBytes = static_cast<size_t>(width) * bpp;
    const std::ptrdiff_t step = static_cast<std::ptrdiff_t>(rowBytes);
    InStackBlocks((static_cast<long long>(rowBytes) + kStackBlock - 1) / kStackBlock,
                  static_cast<long long>(rowBytes) * height,
                  [&](long long b0, long long b1)
                  {
                      StackScratch& s = StackScratch::OfThisThread();
                      const StackBlockFn filter = ActiveStackBlock();
                      BYTE keep[kStackBlock];
                      for (long long b = b0; b < b1; ++b)
                      {
                          const size_t first = static_cast<size_t>(b) * kStackBlock;
                          const size_t lanes = std::min<size_t>(kStackBlock, rowBytes - first);
                          const BYTE* mask = KeepMask(keep, first, bpp, channels) ? keep : nullptr;
                          if (lanes == kStackBlock)
                          {
                              filter({source + first, pixels + first, step, height, r, mask, true},
                                     s.ring.data());
                              continue;
                          }
                          BYTE* packed = s.Packed(static_cast<size_t>(height) * kStackBlock);
                          for (int i = 0; i < height; ++i)
                              std::memcpy(packed + static_cast<size_t>(i) * kStackBlock,
                                          source + i * step + first, lanes);
                          filter({packed, packed, kStackBlock, height, r, mask, false}, s.ring.data());
                          for (int i = 0; i < height; ++i)
                              std::memcpy(pixels + i * step + first, packed + static_cast<size_t>(i) * kStackBlock,
                                          lanes);
                      }
                      s.Trim();
                  });
}

// From `source` (pixels itself, or a buffer of the same layout apart from it) into pixels.
void StackBlur(const BYTE* source, BYTE* pixels, unsigned width, unsigned height, unsigned rx, unsigned ry,
               int bpp, int channels)
{
    if (source == nullptr || pixels == nullptr || width == 0 || height == 0 || bpp < channels)
        return;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    rx = std::min(rx, 254u);
    ry = std::min(ry, 254u);
    const bool pixels4 = bpp == 4 && channels == 3;
    if (source != pixels && (!pixels4 || (rx == 0 && ry == 0)))
    {
        std::memcpy(pixels, source, static_cast<size_t>(w) * h * bpp);
        source = pixels;
    }
    if (rx > 0)
    {
        StackRows(source, pixels, w, h, bpp, channels, rx);
        source = pixels;
    }
    if (ry > 0)
        StackColumns(source, pixels, w, h, bpp, channels, ry);
}
} // namespace

void CGaussianRecBlur::BlurPlane(BYTE* plane, int width, int height, double sigma)
{
    RecursiveBlur(plane, width, height, sigma, 1, 1);
}

void CGaussianRecBlur::BlurReducedPlane(BYTE* plane, int width, int height, double sigma, int reduction, float* out)
{
    if (plane == nullptr || out == nullptr || width < 1 || height < 1)
        return;
    const size_t count = static_cast<size_t>(width) * height;
    if (!(sigma >= 0.62) || reduction < 1)
    {
        for (size_t i = 0; i < count; ++i)
            out[i] = plane[i];
        return;
    }
    const YvvCoeffs k = ReducedYvv(ComputeYvv(sigma), reduction);
    if (width >= 3)
    {
        auto kernel = [&k](BYTE* buf, int lanes, int n, YvvScratch& s)
        {
            s.w.resize(static_cast<size_t>(lanes) * n);
            gf::algo::LaneKernel<YvvLanes>::Run(buf, lanes, n, k, s.w.data());
        };
        gf::algo::RunPass<YvvScratch>({plane, width, height, 1, 1, true}, kRecRowLanes, kernel);
    }
    if (height >= 3)
        YvvColumnsToFloat(plane, width, height, k, out);
    else
        for (size_t i = 0; i < count; ++i)
            out[i] = plane[i];
}

void CGaussianRecBlur::BlurInterleaved(BYTE* pixels, int width, int height, double sigma, int bytesPerPixel)
{
    if (bytesPerPixel < 3)
        return;
    RecursiveBlur(pixels, width, height, sigma, bytesPerPixel, 3);
}

void CGaussianRecBlur::StackBlurPlane(BYTE* plane, unsigned width, unsigned height, unsigned radiusX,
                                      unsigned radiusY)
{
    StackBlur(plane, plane, width, height, radiusX, radiusY, 1, 1);
}

void CGaussianRecBlur::StackBlurInterleaved(BYTE* pixels, unsigned width, unsigned height, unsigned radiusX,
                                            unsigned radiusY, int bytesPerPixel)
{
    StackBlur(pixels, pixels, width, height, radiusX, radiusY, bytesPerPixel, 3);
}

void CGaussianRecBlur::StackBlurBGRA(BYTE* pixels, unsigned width, unsigned height, unsigned radiusX,
                                     unsigned radiusY)
{
    StackBlur(pixels, pixels, width, height, radiusX, radiusY, 4, 3);
}

void CGaussianRecBlur::StackBlurBGRA(const BYTE* source, BYTE* pixels, unsigned width, unsigned height,
                                     unsigned radiusX, unsigned radiusY)
{
    StackBlur(source, pixels, width, height, radiusX, radiusY, 4, 3);
}

UINT32 CGaussianRecBlur::StackMul(unsigned radius)
{
    return kStack.mul[std::min(radius, 254u)];
}

UINT32 CGaussianRecBlur::StackShr(unsigned radius)
{
    return kStack.shr[std::min(radius, 254u)];
}
