// Every lane computes the scalar double arithmetic operation for operation; AVX-512 has
// fused multiply-adds, which would round once where the scalar form rounds twice.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("fp-contract=off")
#elif defined(__clang__)
#pragma clang fp contract(off)
#endif
#include "imaging/GaussianBlur.h"

#include "imaging/LanePasses.h"
#include "imaging/QuickBitmap.h"
#include "imaging/SimdLanes.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>

// The lane helpers pass vectors by value but are always inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace gf::gauss
{
double SigmaForRadius(double radius)
{
    const double rp = std::fabs(radius) + 1;
    return std::sqrt(rp * rp / (-2 * std::log(1.0 / 255)));
}

DericheCoefficients ComputeDericheCoefficients(double sigma)
{
    const double pi = 3.14159265358979323846;
    const double div = std::sqrt(2 * pi) * sigma;
    const double x0 = -1.783 / sigma, x1 = -1.723 / sigma, x2 = 0.6318 / sigma, x3 = 1.997 / sigma;
    const double x4 = 1.6803 / div, x5 = 3.735 / div, x6 = -0.6803 / div, x7 = -0.2598 / div;
    DericheCoefficients c{};
    c.n_p[0] = x4 + x6;
    c.n_p[1] = std::exp(x1) * (x7 * std::sin(x3) - (x6 + 2 * x4) * std::cos(x3)) +
               std::exp(x0) * (x5 * std::sin(x2) - (2 * x6 + x4) * std::cos(x2));
    c.n_p[2] = 2 * std::exp(x0 + x1) *
                   ((x4 + x6) * std::cos(x3) * std::cos(x2) - x5 * std::cos(x3) * std::sin(x2) -
                    x7 * std::cos(x2) * std::sin(x3)) +
               x6 * std::exp(2 * x0) + x4 * std::exp(2 * x1);
    c.n_p[3] = std::exp(x1 + 2 * x0) * (x7 * std::sin(x3) - x6 * std::cos(x3)) +
               std::exp(x0 + 2 * x1) * (x5 * std::sin(x2) - x4 * std::cos(x2));
    c.n_p[4] = 0;
    c.d_p[0] = 0;
    c.d_p[1] = -2 * std::exp(x1) * std::cos(x3) - 2 * std::exp(x0) * std::cos(x2);
    c.d_p[2] = 4 * std::cos(x3) * std::cos(x2) * std::exp(x0 + x1) + std::exp(2 * x1) + std::exp(2 * x0);
    c.d_p[3] = -2 * std::cos(x2) * std::exp(x0 + 2 * x1) - 2 * std::cos(x3) * std::exp(x1 + 2 * x0);
    c.d_p[4] = std::exp(2 * x0 + 2 * x1);
    for (int k = 0; k < 5; ++k)
        c.d_m[k] = c.d_p[k];
    c.n_m[0] = 0;
    for (int k = 1; k < 5; ++k)
        c.n_m[k] = c.n_p[k] - c.d_p[k] * c.n_p[0];
    double sumNp = 0, sumNm = 0, sumDp = 0;
    for (int k = 0; k < 5; ++k)
    {
        sumNp += c.n_p[k];
        sumNm += c.n_m[k];
        sumDp += c.d_p[k];
    }
    for (int k = 0; k < 5; ++k)
    {
        c.bd_p[k] = c.d_p[k] * sumNp / (1 + sumDp);
        c.bd_m[k] = c.d_m[k] * sumNm / (1 + sumDp);
    }
    return c;
}

RunLengthCurve MakeRunLengthCurve(double sigma)
{
    RunLengthCurve k;
    const double b = 2 * sigma * sigma;
    const double l = std::sqrt(-std::log(1.0 / 255) * b);
    k.L = static_cast<int>(std::ceil(l));
    const int L = k.L;
    k.curve.assign(2 * L + 1, 0);
    k.csum.assign(2 * L + 1, 0);
    k.curve[L] = 255;
    for (int j = 1; j <= L; ++j)
    {
        const int v = static_cast<int>(255 * std::exp(-(double(j) * j) / b));
        k.curve[L + j] = v;
        k.curve[L - j] = v;
    }
    for (int i = 0; i < 2 * L; ++i)
        k.csum[i + 1] = k.csum[i] + k.curve[i];
    k.total = k.csum[2 * L];
    return k;
}

namespace
{
struct LineScratch
{
    std::vector<int> pix;
    std::vector<int> run;
};

void BlurLineWith(const RunLengthCurve& k, const BYTE* in, BYTE* out, int n, LineScratch& s)
{
    const int L = k.L;
    s.pix.resize(n + 2 * L);
    int* pix = s.pix.data() + L; // pix[-L .. n-1+L]
    for (int i = -L; i < 0; ++i)
        pix[i] = in[0];
    for (int i = 0; i < n; ++i)
        pix[i] = in[i];
    for (int i = n; i < n + L; ++i)
        pix[i] = in[n - 1];
    int same = 1;
    for (int p = 0; p + 1 < n; ++p)
        same += in[p] == in[p + 1];
    const int half = k.total / 2;
    const int* curve = k.curve.data() + L; // curve[-L .. L]
    if (same > 3 * n / 4)
    {
        // Convolution over offsets -L .. L-1, one multiplication per run of equal values.
        s.run.resize(n + 2 * L);
        int* run = s.run.data() + L;
        run[n - 1 + L] = 1;
        for (int p = n - 2 + L; p >= -L; --p)
            run[p] = pix[p] == pix[p + 1] ? run[p + 1] + 1 : 1;
        const int* csum = k.csum.data() + L; // csum[-L .. L]
        for (int i = 0; i < n; ++i)
        {
            int acc = half;
            int p = i - L;
            const int end = i + L; // exclusive
            while (p < end)
            {
                const int len = std::min(run[p], end - p);
                acc += pix[p] * (csum[p - i + len] - csum[p - i]);
                p += len;
            }
            out[i] = static_cast<BYTE>(std::min(acc / k.total, 255));
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            const int* c = pix + i;
            int acc = half + curve[0] * c[0];
            for (int j = 1; j <= L; ++j)
                acc += curve[j] * (c[-j] + c[j]);
            out[i] = static_cast<BYTE>(std::min(acc / k.total, 255));
        }
    }
}
} // namespace

void BlurLine(const RunLengthCurve& k, const BYTE* in, BYTE* out, int n)
{
    if (n <= 0)
        return;
    LineScratch s;
    BlurLineWith(k, in, out, n, s);
}
} // namespace gf::gauss

namespace
{
using gf::gauss::DericheCoefficients;
using gf::gauss::RunLengthCurve;

constexpr int kColumnLanes = 64;
constexpr int kRowLanes = 16;

// Byte values as doubles: a table load is cheaper than a conversion per sample.
const struct ByteValues
{
    double v[256];
    ByteValues()
    {
        for (int i = 0; i < 256; ++i)
            v[i] = i;
    }
    double operator[](int i) const { return v[i]; }
} kByteValue;

using gf::algo::StoreB4;
using gf::algo::VecD;

// Vectors of two doubles (one SSE2 register) for the baseline forms of the kernels, and
// of eight (one AVX-512 register) for the wide form of the recursion. GCC 12 compiles
// comparisons of vectors wider than the target's registers to scalar code, so each
// target gets vectors of its own width.
typedef double VecD2 __attribute__((vector_size(16)));
typedef double VecD8 __attribute__((vector_size(64)));
typedef int VecI2 __attribute__((vector_size(8)));
typedef int VecI4 __attribute__((vector_size(16)));


// Stores the four bytes of `bits` at p, the fourth taken from the four at `alpha`.
GF_LANE_INLINE void StoreWithAlpha(BYTE* p, unsigned bits, const BYTE* alpha)
{
    unsigned keep;
    std::memcpy(&keep, alpha, sizeof keep);
    bits = (bits & 0x00FFFFFFu) | (keep & 0xFF000000u);
    std::memcpy(p, &bits, sizeof bits);
}

// Byte moves of W lanes. Bytes/Store take W adjacent bytes at p; the group forms take
// lanes j .. j + W - 1 of a line set whose lanes come in groups of four adjacent bytes,
// lane 4 g + k at base[g] + off + k. Stores truncate values already limited to 0..255.
template <class V> struct Lanes;
template <> struct Lanes<VecD>
{
    static constexpr int kWidth = 4;
    GF_LANE_INLINE static VecD Bytes(const BYTE* p) { return gf::algo::LoadB4(p); }
    GF_LANE_INLINE static void Store(BYTE* p, VecD v) { StoreB4(p, v); }
#if defined(GF_LANES_AVX2) && !defined(__clang__)
    // The conversions are written out as instructions: GCC 12 compiles them to scalar
    // moves, and its intrinsics cannot be inlined into the generic kernel body.
    GF_LANE_INLINE static VecD Bytes(const BYTE* const* base, size_t j, std::ptrdiff_t off)
    {
        int bits;
        std::memcpy(&bits, base[j / 4] + off, sizeof bits);
        const VecI4 bytes = {bits, 0, 0, 0};
        VecI4 ints;
        VecD v;
        asm("vpmovzxbd %1, %0" : "=v"(ints) : "v"(bytes));
        asm("vcvtdq2pd %1, %0" : "=v"(v) : "v"(ints));
        return v;
    }
    GF_LANE_INLINE static unsigned Packed(VecD v)
    {
        VecI4 ints;
        asm("vcvttpd2dq %1, %0\n\t"
            "vpackusdw %0, %0, %0\n\t"
            "vpackuswb %0, %0, %0"
            : "=&v"(ints)
            : "v"(v));
        return static_cast<unsigned>(ints[0]);
    }
    GF_LANE_INLINE static void Store(BYTE* const* base, size_t j, std::ptrdiff_t off, VecD v)
    {
        const unsigned bits = Packed(v);
        std::memcpy(base[j / 4] + off, &bits, sizeof bits);
    }
    GF_LANE_INLINE static VecD Truncated(VecD v)
    {
        VecD t;
        asm("vroundpd $11, %1, %0" : "=v"(t) : "v"(v)); // toward zero, no exceptions
        return t;
    }
    // Four lanes are one group: its fourth byte is alpha's.
    GF_LANE_INLINE static void StoreKeepingAlpha(BYTE* const* out, const BYTE* const* alpha, size_t j,
                                                 std::ptrdiff_t off, VecD v)
    {
        StoreWithAlpha(out[j / 4] + off, Packed(v), alpha[j / 4] + off);
    }
#else
    GF_LANE_INLINE static VecD Bytes(const BYTE* const* base, size_t j, std::ptrdiff_t off)
    {
        return Bytes(base[j / 4] + off);
    }
    GF_LANE_INLINE static void Store(BYTE* const* base, size_t j, std::ptrdiff_t off, VecD v)
    {
        Store(base[j / 4] + off, v);
    }
    GF_LANE_INLINE static VecD Truncated(VecD v)
    {
        return __builtin_convertvector(__builtin_convertvector(v, VecI4), VecD);
    }
    GF_LANE_INLINE static void StoreKeepingAlpha(BYTE* const* out, const BYTE* const* alpha, size_t j,
                                                 std::ptrdiff_t off, VecD v)
    {
        StoreB4(out[j / 4] + off, v);
        out[j / 4][off + 3] = alpha[j / 4][off + 3];
    }
#endif
};
template <> struct Lanes<VecD2>
{
    static constexpr int kWidth = 2;
    GF_LANE_INLINE static VecD2 Bytes(const BYTE* p)
    {
        const VecI2 v = {p[0], p[1]};
        return __builtin_convertvector(v, VecD2);
    }
    GF_LANE_INLINE static void Store(BYTE* p, VecD2 v)
    {
        const VecI2 i = __builtin_convertvector(v, VecI2);
        p[0] = static_cast<BYTE>(i[0]);
        p[1] = static_cast<BYTE>(i[1]);
    }
    GF_LANE_INLINE static VecD2 Truncated(VecD2 v)
    {
        return __builtin_convertvector(__builtin_convertvector(v, VecI2), VecD2);
    }
    GF_LANE_INLINE static VecD2 Bytes(const BYTE* const* base, size_t j, std::ptrdiff_t off)
    {
        return Bytes(base[j / 4] + off + j % 4);
    }
    GF_LANE_INLINE static void Store(BYTE* const* base, size_t j, std::ptrdiff_t off, VecD2 v)
    {
        Store(base[j / 4] + off + j % 4, v);
    }
    // Lanes 2 and 3 of a group hold its third byte and alpha's fourth.
    GF_LANE_INLINE static void StoreKeepingAlpha(BYTE* const* out, const BYTE* const* alpha, size_t j,
                                                 std::ptrdiff_t off, VecD2 v)
    {
        BYTE* p = out[j / 4] + off + j % 4;
        if (j % 4 == 0)
        {
            Store(p, v);
            return;
        }
        p[0] = static_cast<BYTE>(static_cast<int>(v[0]));
        p[1] = alpha[j / 4][off + 3];
    }
};
#if defined(GF_LANES_AVX2)
// Eight lanes: two groups, for the AVX-512 form only.
typedef int VecI32x8 __attribute__((vector_size(32)));
typedef unsigned char VecU8x16 __attribute__((vector_size(16)));

// The conversions of the AVX-512 form. GCC 12 splits the generic forms in halves or into
// scalar moves and cannot inline its intrinsics into the generic kernel body, so for GCC
// they are written out as instructions; other compilers take the generic forms.
#if defined(__clang__)
GF_LANE_INLINE VecD8 Widened(const VecI32x8& ints)
{
    return __builtin_convertvector(ints, VecD8);
}
// Truncated toward zero.
GF_LANE_INLINE VecI32x8 Narrowed(const VecD8& v)
{
    return __builtin_convertvector(v, VecI32x8);
}
// The eight bytes in the low half of `bytes`, one a lane.
GF_LANE_INLINE VecI32x8 ZeroExtended(const VecI4& bytes)
{
    const VecU8x16 b = reinterpret_cast<const VecU8x16&>(bytes);
    return VecI32x8{b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]};
}
// The low byte of each lane, in the low half.
GF_LANE_INLINE VecI4 LowBytes(const VecI32x8& ints)
{
    VecU8x16 b = {};
    for (int t = 0; t < 8; ++t)
        b[t] = static_cast<unsigned char>(ints[t]);
    return reinterpret_cast<const VecI4&>(b);
}
// Toward zero, for values within the range of int.
GF_LANE_INLINE VecD8 TruncatedD8(const VecD8& v)
{
    return Widened(Narrowed(v));
}
// 0 below 0 or for NaN, 255 above 255.
GF_LANE_INLINE VecD8 LimitedD8(VecD8 v)
{
    const VecD8 zero = VecD8{} + 0, top = zero + 255;
    v = v > 255 ? top : v;
    return v >= 0 ? v : zero;
}
#else
// One instruction from register to register.
#define GF_ONE_INSTRUCTION(Name, Out, In, text)                                                             \
    GF_LANE_INLINE Out Name(const In& x)                                                                   \
    {                                                                                                      \
        Out r;                                                                                             \
        asm(text " %1, %0" : "=v"(r) : "v"(x));                                                            \
        return r;                                                                                          \
    }
GF_ONE_INSTRUCTION(Widened, VecD8, VecI32x8, "vcvtdq2pd")
GF_ONE_INSTRUCTION(Narrowed, VecI32x8, VecD8, "vcvttpd2dq")
GF_ONE_INSTRUCTION(ZeroExtended, VecI32x8, VecI4, "vpmovzxbd")
GF_ONE_INSTRUCTION(LowBytes, VecI4, VecI32x8, "vpmovdb")
GF_ONE_INSTRUCTION(TruncatedD8, VecD8, VecD8, "vrndscalepd $11,") // toward zero, no exceptions
#undef GF_ONE_INSTRUCTION
GF_LANE_INLINE VecD8 LimitedD8(const VecD8& v)
{
    const VecD8 zero = VecD8{} + 0, top = zero + 255;
    VecD8 r;
    asm("vmaxpd %2, %1, %0\n\t" // v > 0 ? v : 0
        "vminpd %3, %0, %0"     // r < 255 ? r : 255
        : "=&v"(r)
        : "v"(v), "v"(zero), "v"(top));
    return r;
}
#endif

template <> struct Lanes<VecD8>
{
    static constexpr int kWidth = 8;
    GF_LANE_INLINE static VecD8 Bytes(const BYTE* const* base, size_t j, std::ptrdiff_t off)
    {
        int lo, hi;
        std::memcpy(&lo, base[j / 4] + off, sizeof lo);
        std::memcpy(&hi, base[j / 4 + 1] + off, sizeof hi);
        return Widened(ZeroExtended(VecI4{lo, hi, 0, 0}));
    }
    // The bytes of the eight lanes, truncated: lo holds the first group's, hi the second's.
    GF_LANE_INLINE static void Packed(const VecD8& v, unsigned& lo, unsigned& hi)
    {
        const VecI4 bytes = LowBytes(Narrowed(v));
        lo = static_cast<unsigned>(bytes[0]);
        hi = static_cast<unsigned>(bytes[1]);
    }
    GF_LANE_INLINE static void Store(BYTE* const* base, size_t j, std::ptrdiff_t off, const VecD8& v)
    {
        unsigned lo, hi;
        Packed(v, lo, hi);
        std::memcpy(base[j / 4] + off, &lo, sizeof lo);
        std::memcpy(base[j / 4 + 1] + off, &hi, sizeof hi);
    }
    // Eight adjacent bytes.
    GF_LANE_INLINE static VecD8 BytesAt(const BYTE* p)
    {
        int lo, hi;
        std::memcpy(&lo, p, sizeof lo);
        std::memcpy(&hi, p + 4, sizeof hi);
        return Widened(ZeroExtended(VecI4{lo, hi, 0, 0}));
    }
    GF_LANE_INLINE static void StoreAt(BYTE* p, const VecD8& v)
    {
        const VecI4 bytes = LowBytes(Narrowed(v));
        std::memcpy(p, &bytes, 8);
    }
    // Byte k (0, 1 or 2) of eight four-byte pixels.
    GF_LANE_INLINE static VecD8 Plane(const VecI32x8& pixels, int k)
    {
        return Widened((pixels >> (8 * k)) & 0xFF);
    }
    GF_LANE_INLINE static VecD8 Plane(const BYTE* p, int k)
    {
        VecI32x8 pixels;
        std::memcpy(&pixels, p, sizeof pixels);
        return Plane(pixels, k);
    }
    // The four-byte pixels at base[0] + off .. base[7] + off.
    GF_LANE_INLINE static VecI32x8 Pixels(const BYTE* const* base, std::ptrdiff_t off)
    {
        auto at = [&](int g)
        {
            int v;
            std::memcpy(&v, base[g] + off, sizeof v);
            return v;
        };
        const VecI4 lo = {at(0), at(1), at(2), at(3)}, hi = {at(4), at(5), at(6), at(7)};
        return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
    }
    // Eight four-byte pixels from their first three bytes (truncated); the fourth is 0.
    GF_LANE_INLINE static VecI32x8 Colours(const VecD8& b, const VecD8& g, const VecD8& r)
    {
        return Narrowed(b) | Narrowed(g) << 8 | Narrowed(r) << 16;
    }
    // Colours() of the planes limited to 0..255, for values within the range of int.
    GF_LANE_INLINE static void StoreLimitedPlanes(BYTE* p, const VecD8& b, const VecD8& g, const VecD8& r)
    {
#if defined(__clang__)
        const VecI32x8 pixels = Colours(LimitedD8(b), LimitedD8(g), LimitedD8(r));
#else
        // Truncated, then limited by saturating packs: per 128-bit half, the words of four
        // blues and greens, then the bytes of those and of four reds, then each pixel's
        // three bytes gathered with a 0 after them.
        typedef unsigned char VecU8x32 __attribute__((vector_size(32)));
        const VecU8x32 order = {0, 4, 8, 128, 1, 5, 9, 128, 2, 6, 10, 128, 3, 7, 11, 128,
                                0, 4, 8, 128, 1, 5, 9, 128, 2, 6, 10, 128, 3, 7, 11, 128};
        const VecI32x8 blue = Narrowed(b), green = Narrowed(g), red = Narrowed(r);
        VecI32x8 words, reds, bytes, pixels;
        asm("vpackssdw %2, %1, %0" : "=v"(words) : "v"(blue), "v"(green));
        asm("vpackssdw %1, %1, %0" : "=v"(reds) : "v"(red));
        asm("vpackuswb %2, %1, %0" : "=v"(bytes) : "v"(words), "v"(reds));
        asm("vpshufb %2, %1, %0" : "=v"(pixels) : "v"(bytes), "v"(order));
#endif
        std::memcpy(p, &pixels, sizeof pixels);
    }
    // 0 below 0 or for NaN, 255 above 255: the limits of TransferPixels and of the
    // unsharp mask.
    GF_LANE_INLINE static VecD8 Limited(const VecD8& v) { return LimitedD8(v); }
    GF_LANE_INLINE static VecD8 Truncated(const VecD8& v) { return TruncatedD8(v); }
    GF_LANE_INLINE static void StoreKeepingAlpha(BYTE* const* out, const BYTE* const* alpha, size_t j,
                                                 std::ptrdiff_t off, const VecD8& v)
    {
        unsigned lo, hi;
        Packed(v, lo, hi);
        StoreWithAlpha(out[j / 4] + off, lo, alpha[j / 4] + off);
        StoreWithAlpha(out[j / 4 + 1] + off, hi, alpha[j / 4 + 1] + off);
    }
};
#endif

template <class V> GF_LANE_INLINE V Load(const double* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class V> GF_LANE_INLINE void Store(double* p, const V& v)
{
    std::memcpy(p, &v, sizeof v);
}

// The unsharp mask of one value: s + diff * amount (diff = s - blurred, 0 where
// |2 diff| < limit), limited to 0..255 (truncated when stored).
template <class V> GF_LANE_INLINE V Sharpened(V s, V blurred, double amount, double limit)
{
    const V zero = V{} + 0, top = zero + 255;
    V diff = s - blurred;
    const V twice = 2 * diff;
    const V magnitude = twice >= 0 ? twice : -twice;
    diff = magnitude < limit ? zero : diff;
    V v = diff * amount + s;
    v = v >= 256 ? top : v;
    return v >= 0 ? v : zero;
}
inline BYTE SharpenedByte(int s, int blurred, double amount, int threshold)
{
    int diff = s - blurred;
    if (std::abs(2 * diff) < threshold)
        diff = 0;
    const double v = diff * amount + s;
    return v >= 256 ? 255 : v >= 0 ? static_cast<BYTE>(static_cast<int>(v)) : 0;
}

// What the last pass of the recursion writes: the blurred values, the unsharp mask of
// `source` (laid out as the pass's input) against them, or the blurred values with the
// fourth byte of every group (the alpha of four-byte pixels) taken from `alpha`.
enum class Finish
{
    Blur,
    Sharpen,
    KeepAlpha,
};
struct DericheOutput
{
    const BYTE* const* source = nullptr;
    double amount = 0;
    int threshold = 0;
    const BYTE* const* alpha = nullptr;
    // The lanes come as four-byte pixels whose fourth bytes may be left as anything.
    bool coloursOnly = false;
};

// Writes lanes j .. j + W - 1 of a sample as TransferPixels does (above 255 is 255, below 0
// or NaN is 0, truncated), finished as F says.
template <class V, Finish F>
GF_LANE_INLINE void WriteFinished(BYTE* const* out, size_t j, std::ptrdiff_t off, V v, const DericheOutput& end)
{
    using L = Lanes<V>;
    const V zero = V{} + 0, top = zero + 255;
    v = v > 255 ? top : v;
    v = v >= 0 ? v : zero;
    if constexpr (F == Finish::Sharpen)
        L::Store(out, j, off, Sharpened(L::Bytes(end.source, j, off), L::Truncated(v), end.amount, end.threshold));
    else if constexpr (F == Finish::KeepAlpha)
        L::StoreKeepingAlpha(out, end.alpha, j, off, v);
    else
        L::Store(out, j, off, v);
}

// Samples a row apart cross a page each: the processor does not fetch them ahead, so
// they are asked for kAhead samples before they are read. The first and last groups of a
// line set cover its bytes in the column pass (at most 96, so two or three cache lines).
struct AheadOfLines
{
    static constexpr int kAhead = 8;
    const BYTE* inFirst;
    const BYTE* inLast;
    BYTE* outFirst;
    BYTE* outLast;
    std::ptrdiff_t step;
    int n;
    // Groups first .. last of in and out.
    AheadOfLines(const BYTE* const* in, BYTE* const* out, size_t first, size_t last, std::ptrdiff_t step_, int n_)
        : inFirst(in[first]), inLast(in[last]), outFirst(out[first]), outLast(out[last]), step(step_), n(n_)
    {
    }
    // Before the forward pass reads sample i.
    GF_LANE_INLINE void Forward(int i) const
    {
        if (i + kAhead >= n)
            return;
        gf::PrefetchLine(inFirst + (i + kAhead) * step);
        gf::PrefetchLine(inLast + (i + kAhead) * step);
    }
    // Before the backward pass reads sample i; results going elsewhere than their input
    // land on lines not yet fetched.
    GF_LANE_INLINE void Backward(int i) const
    {
        if (i < kAhead)
            return;
        const std::ptrdiff_t at = (i - kAhead) * step;
        gf::PrefetchLine(inFirst + at);
        gf::PrefetchLine(inLast + at);
        if (outFirst != inFirst)
        {
            gf::PrefetchLine(outFirst + at);
            gf::PrefetchLine(outLast + at);
        }
    }
};

// Filters `lanes` lines (a multiple of the vector width and of 4) of n samples with
// Deriche's recursion. The lanes come in groups of four adjacent bytes: sample i of lane
// 4 g + k is read from in[g][i * step + k] and its result written to out[g][i * step + k];
// out may be in. `yp` holds n rows of `lanes` doubles, `xr` and `ym` 5 rows each.
// Every lane computes the scalar formula operation for operation; the steady-state loops
// drop the terms that are exactly zero by construction (d_p[0] = d_m[0] = 0 times a zero
// accumulator, n_p[4] = 0, n_m[0] = 0), which leaves every sum bit-identical.
template <class V, Finish F>
GF_LANE_INLINE void DericheLanes(const BYTE* const* in, BYTE* const* out, std::ptrdiff_t step, int lanes, int n,
                                 const DericheCoefficients& c, const DericheOutput& finish, double* yp,
                                 double* xr, double* ym)
{
    using L = Lanes<V>;
    constexpr size_t W = L::kWidth;
    const size_t count = static_cast<size_t>(lanes);
    // The byte values of the last five samples read, and the last five backward values.
    auto xRow = [&](int i) { return xr + static_cast<size_t>(i % 5) * count; };
    auto mRow = [&](int i) { return ym + static_cast<size_t>(i % 5) * count; };
    const V zero = V{} + 0;
    const AheadOfLines ahead(in, out, 0, count / 4 - 1, step, n);

    // Forward. Samples before the line are represented by x[0] through the bd terms.
    const double np0 = c.n_p[0], np1 = c.n_p[1], np2 = c.n_p[2], np3 = c.n_p[3];
    const double dp1 = c.d_p[1], dp2 = c.d_p[2], dp3 = c.d_p[3], dp4 = c.d_p[4];
    for (int i = 0; i < n; ++i)
    {
        const std::ptrdiff_t off = i * step;
        ahead.Forward(i);
        double* xi = xRow(i);
        double* yi = yp + i * count;
        if (i >= 4)
        {
            const double *x1 = xRow(i - 1), *x2 = xRow(i - 2), *x3 = xRow(i - 3);
            const double *y1 = yi - count, *y2 = y1 - count, *y3 = y2 - count, *y4 = y3 - count;
            for (size_t j = 0; j < count; j += W)
            {
                const V x = L::Bytes(in, j, off);
                Store<V>(xi + j, x);
                V a = np0 * x;
                a += np1 * Load<V>(x1 + j) - dp1 * Load<V>(y1 + j);
                a += np2 * Load<V>(x2 + j) - dp2 * Load<V>(y2 + j);
                a += np3 * Load<V>(x3 + j) - dp3 * Load<V>(y3 + j);
                a -= dp4 * Load<V>(y4 + j);
                Store<V>(yi + j, a);
            }
        }
        else
        {
            const double* x0 = xRow(0);
            for (size_t j = 0; j < count; j += W)
            {
                const V x = L::Bytes(in, j, off);
                Store<V>(xi + j, x);
                V a = c.n_p[0] * x - c.d_p[0] * zero;
                for (int k = 1; k <= i; ++k)
                    a += c.n_p[k] * Load<V>(xRow(i - k) + j) - c.d_p[k] * Load<V>(yp + (i - k) * count + j);
                for (int k = i + 1; k <= 4; ++k)
                    a += (c.n_p[k] - c.bd_p[k]) * Load<V>(x0 + j);
                Store<V>(yi + j, a);
            }
        }
    }

    // Backward: each sample's bytes are read again before its result overwrites them.
    const double nm1 = c.n_m[1], nm2 = c.n_m[2], nm3 = c.n_m[3], nm4 = c.n_m[4];
    const double dm1 = c.d_m[1], dm2 = c.d_m[2], dm3 = c.d_m[3], dm4 = c.d_m[4];
    const DericheOutput end = finish; // a copy the byte stores cannot alias
    for (int i = n - 1; i >= 0; --i)
    {
        const std::ptrdiff_t off = i * step;
        const int t = std::min(n - 1 - i, 4);
        ahead.Backward(i);
        double* mi = mRow(i);
        const double* pi = yp + i * count;
        // The last five samples are still in the ring from the forward run.
        double* xi = xRow(i);
        if (t == 4)
        {
            const bool fresh = i < n - 5;
            const double *x1 = xRow(i + 1), *x2 = xRow(i + 2), *x3 = xRow(i + 3), *x4 = xRow(i + 4);
            const double *m1 = mRow(i + 1), *m2 = mRow(i + 2), *m3 = mRow(i + 3), *m4 = mRow(i + 4);
            for (size_t j = 0; j < count; j += W)
            {
                if (fresh)
                    Store<V>(xi + j, L::Bytes(in, j, off));
                V a = nm1 * Load<V>(x1 + j) - dm1 * Load<V>(m1 + j);
                a += nm2 * Load<V>(x2 + j) - dm2 * Load<V>(m2 + j);
                a += nm3 * Load<V>(x3 + j) - dm3 * Load<V>(m3 + j);
                a += nm4 * Load<V>(x4 + j) - dm4 * Load<V>(m4 + j);
                Store<V>(mi + j, a);
                WriteFinished<V, F>(out, j, off, Load<V>(pi + j) + a, end);
            }
        }
        else
        {
            const double* xLast = xRow(n - 1);
            for (size_t j = 0; j < count; j += W)
            {
                V a = c.n_m[0] * Load<V>(xi + j) - c.d_m[0] * zero;
                for (int k = 1; k <= t; ++k)
                    a += c.n_m[k] * Load<V>(xRow(i + k) + j) - c.d_m[k] * Load<V>(mRow(i + k) + j);
                for (int k = t + 1; k <= 4; ++k)
                    a += (c.n_m[k] - c.bd_m[k]) * Load<V>(xLast + j);
                Store<V>(mi + j, a);
                WriteFinished<V, F>(out, j, off, Load<V>(pi + j) + a, end);
            }
        }
    }
}

template <Finish F>
using DericheKernel = gf::WidthKernel<DericheLanes<VecD2, F>, DericheLanes<VecD, F>>;
#if defined(GF_LANES_AVX2)
// The AVX-512 form: a tile of K vectors of eight lanes filtered along the whole line with
// the recursions' history in registers (AVX-512 has 32), so that a step reads only its
// new bytes and writes or reads its forward values; the K independent recursions hide
// each step's latency. Same arithmetic as DericheLanes, lane for lane.
// One of the first four values of a recursion in vector k of a tile, t samples after the
// line's first in its direction: xs and ys hold the samples and values before it, from
// the first on, and the samples before the line are the first's (the bd terms).
template <int K>
GF_LANE_INLINE VecD8 StartValue(const double* n, const double* d, const double* bd, const VecD8& x, int t,
                                const VecD8 (*xs)[K], const VecD8 (*ys)[K], int k)
{
    const VecD8 zero = VecD8{} + 0;
    VecD8 a = n[0] * x - d[0] * zero;
    for (int m = 1; m <= t; ++m)
        a += n[m] * xs[t - m][k] - d[m] * ys[t - m][k];
    for (int m = t + 1; m <= 4; ++m)
        a += (n[m] - bd[m]) * (t == 0 ? x : xs[0][k]);
    return a;
}

// How a tile's lanes lie: in groups of four adjacent bytes anywhere (Groups), in groups
// that follow one another (Adjacent: group g at in[0] + 4 g, eight lanes are eight bytes),
// as the first three bytes of eight adjacent four-byte pixels, one vector each (Colours:
// the fourth bytes are neither filtered nor kept; blur only), or as the first three bytes
// of eight groups of one four-byte pixel each (RowColours: the fourth bytes are alpha's;
// keeping alpha only).
enum class TileIo
{
    Groups,
    Adjacent,
    Colours,
    RowColours,
};

template <int K, Finish F, TileIo Io>
GF_LANE_INLINE void DericheTile(const BYTE* const* in, BYTE* const* out, std::ptrdiff_t step, size_t j0, int n,
                                const DericheCoefficients& c, const DericheOutput& end, double* yp)
{
    using V = VecD8;
    using L = Lanes<V>;
    constexpr size_t T = 8 * K;
    const V zero = V{} + 0;
    // Colours: eight pixels, 32 bytes.
    constexpr size_t kBytes = Io == TileIo::Colours ? 32 : T;
    const AheadOfLines ahead(in, out, j0 / 4, (j0 + kBytes) / 4 - 1, step, n);
    const BYTE* const inFirst = in[j0 / 4];
    BYTE* const outFirst = out[j0 / 4];
    auto lane = [j0](int k) { return j0 + 8 * static_cast<size_t>(k); };
    static_assert(Io != TileIo::Colours || (K == 3 && F == Finish::Blur));
    static_assert(Io != TileIo::RowColours || (K == 3 && F == Finish::KeepAlpha));
    VecI32x8 pixels; // RowColours: the sample's pixels, read with its first colour
    auto read = [&](int k, std::ptrdiff_t off) __attribute__((always_inline))
    {
        if constexpr (Io == TileIo::RowColours)
        {
            if (k == 0)
                pixels = L::Pixels(in + j0 / 4, off);
            return L::Plane(pixels, k);
        }
        else if constexpr (Io == TileIo::Colours)
            return L::Plane(inFirst + off, k);
        else if constexpr (Io == TileIo::Adjacent)
            return L::BytesAt(in[lane(k) / 4] + off);
        else
            return L::Bytes(in, lane(k), off);
    };
    V planes[K]; // the colours of a sample, written once all three are known
    auto write = [&](int k, std::ptrdiff_t off, const V& v) __attribute__((always_inline))
    {
        if constexpr (Io == TileIo::RowColours)
        {
            planes[k] = v;
            if (k == K - 1)
            {
                const VecI32x8 alpha = L::Pixels(end.alpha + j0 / 4, off) & static_cast<int>(0xFF000000u);
                const VecI32x8 result = L::Colours(planes[0], planes[1], planes[2]) | alpha;
                for (int g = 0; g < 8; ++g)
                {
                    const int pixel = result[g];
                    std::memcpy(out[j0 / 4 + g] + off, &pixel, sizeof pixel);
                }
            }
        }
        else if constexpr (Io == TileIo::Colours)
        {
            planes[k] = v;
            if (k == K - 1)
                L::StoreLimitedPlanes(outFirst + off, planes[0], planes[1], planes[2]);
        }
        else if constexpr (Io == TileIo::Adjacent)
            L::StoreAt(out[lane(k) / 4] + off, v);
        else
            L::Store(out, lane(k), off, v);
    };

    // Forward. The first samples (up to 4) through arrays, the rest in registers.
    const int head = std::min(n, 4);
    V ex[4][K], ey[4][K];
    for (int i = 0; i < head; ++i)
    {
        const std::ptrdiff_t off = i * step;
        for (int k = 0; k < K; ++k)
        {
            const V x = read(k, off);
            const V a = StartValue<K>(c.n_p, c.d_p, c.bd_p, x, i, ex, ey, k);
            ex[i][k] = x;
            ey[i][k] = a;
            Store<V>(yp + i * T + 8 * k, a);
        }
    }
    if (n > 4)
    {
        const double np0 = c.n_p[0], np1 = c.n_p[1], np2 = c.n_p[2], np3 = c.n_p[3];
        const double dp1 = c.d_p[1], dp2 = c.d_p[2], dp3 = c.d_p[3], dp4 = c.d_p[4];
        V x1[K], x2[K], x3[K], y1[K], y2[K], y3[K], y4[K];
#pragma GCC unroll 4
        for (int k = 0; k < K; ++k)
        {
            x1[k] = ex[3][k], x2[k] = ex[2][k], x3[k] = ex[1][k];
            y1[k] = ey[3][k], y2[k] = ey[2][k], y3[k] = ey[1][k], y4[k] = ey[0][k];
        }
        // Four steps a round, here and backward: fewer moves to shift the history along.
#pragma GCC unroll 4
        for (int i = 4; i < n; ++i)
        {
            const std::ptrdiff_t off = i * step;
            ahead.Forward(i);
            double* yi = yp + i * T;
#pragma GCC unroll 4
            for (int k = 0; k < K; ++k)
            {
                const V x = read(k, off);
                V a = np0 * x;
                a += np1 * x1[k] - dp1 * y1[k];
                a += np2 * x2[k] - dp2 * y2[k];
                a += np3 * x3[k] - dp3 * y3[k];
                a -= dp4 * y4[k];
                Store<V>(yi + 8 * k, a);
                y4[k] = y3[k], y3[k] = y2[k], y2[k] = y1[k], y1[k] = a;
                x3[k] = x2[k], x2[k] = x1[k], x1[k] = x;
            }
        }
    }

    // Backward: each sample's bytes are read before its result overwrites them.
    const bool thresholded = end.threshold > 0; // |2 diff| < 0 holds for no diff
    const double limit = end.threshold;
    auto finish = [&](int k, std::ptrdiff_t off, const V& blurred) __attribute__((always_inline))
    {
        if constexpr (Io == TileIo::Colours)
            return write(k, off, blurred); // limited as stored
        const V v = L::Limited(blurred);
        if constexpr (F == Finish::Sharpen)
        {
            // Sharpened(), with the same limits.
            const V s = L::Bytes(end.source, lane(k), off);
            V diff = s - L::Truncated(v);
            if (thresholded)
            {
                const V twice = 2 * diff;
                const V magnitude = twice >= 0 ? twice : -twice;
                diff = magnitude < limit ? zero : diff;
            }
            write(k, off, L::Limited(diff * end.amount + s));
        }
        else if constexpr (F == Finish::KeepAlpha && Io != TileIo::RowColours)
            L::StoreKeepingAlpha(out, end.alpha, lane(k), off, v);
        else
            write(k, off, v);
    };
    // The last samples (up to 4) through arrays, indexed by their distance from the end.
    V bx[4][K], bm[4][K];
    for (int t = 0; t < head; ++t)
    {
        const int i = n - 1 - t;
        const std::ptrdiff_t off = i * step;
        for (int k = 0; k < K; ++k)
        {
            const V x = read(k, off);
            const V a = StartValue<K>(c.n_m, c.d_m, c.bd_m, x, t, bx, bm, k);
            bx[t][k] = x;
            bm[t][k] = a;
            finish(k, off, Load<V>(yp + i * T + 8 * k) + a);
        }
    }
    if (n > 4)
    {
        const double nm1 = c.n_m[1], nm2 = c.n_m[2], nm3 = c.n_m[3], nm4 = c.n_m[4];
        const double dm1 = c.d_m[1], dm2 = c.d_m[2], dm3 = c.d_m[3], dm4 = c.d_m[4];
        V x1[K], x2[K], x3[K], x4[K], m1[K], m2[K], m3[K], m4[K];
#pragma GCC unroll 4
        for (int k = 0; k < K; ++k)
        {
            x1[k] = bx[3][k], x2[k] = bx[2][k], x3[k] = bx[1][k], x4[k] = bx[0][k];
            m1[k] = bm[3][k], m2[k] = bm[2][k], m3[k] = bm[1][k], m4[k] = bm[0][k];
        }
#pragma GCC unroll 4
        for (int i = n - 5; i >= 0; --i)
        {
            const std::ptrdiff_t off = i * step;
            ahead.Backward(i);
            const double* pi = yp + i * T;
#pragma GCC unroll 4
            for (int k = 0; k < K; ++k)
            {
                V a = nm1 * x1[k] - dm1 * m1[k];
                a += nm2 * x2[k] - dm2 * m2[k];
                a += nm3 * x3[k] - dm3 * m3[k];
                a += nm4 * x4[k] - dm4 * m4[k];
                const V x = read(k, off);
                x4[k] = x3[k], x3[k] = x2[k], x2[k] = x1[k], x1[k] = x;
                m4[k] = m3[k], m3[k] = m2[k], m2[k] = m1[k], m1[k] = a;
                finish(k, off, Load<V>(pi + 8 * k) + a);
            }
        }
    }
}

template <Finish F> struct DericheWide
{
    // Tiles of three vectors from lane j on, the last one of one or two.
    template <TileIo Io>
    GF_LANE_INLINE static void Tiles(const BYTE* const* in, BYTE* const* out, std::ptrdiff_t step, size_t j,
                                     size_t count, int n, const DericheCoefficients& c,
                                     const DericheOutput& finish, double* yp)
    {
        for (; j + 24 <= count; j += 24)
            DericheTile<3, F, Io>(in, out, step, j, n, c, finish, yp);
        if (count - j == 16)
            DericheTile<2, F, Io>(in, out, step, j, n, c, finish, yp);
        else if (count - j == 8)
            DericheTile<1, F, Io>(in, out, step, j, n, c, finish, yp);
    }
    // `lanes` is a multiple of 8.
    GF_AVX512_TARGET static void Run(const BYTE* const* in, BYTE* const* out, std::ptrdiff_t step, int lanes, int n,
                                     const DericheCoefficients& c, const DericheOutput& finish, double* yp,
                                     double*, double*)
    {
        const size_t count = static_cast<size_t>(lanes);
        size_t j = 0;
        if constexpr (F == Finish::KeepAlpha)
        {
            // Eight pixels of eight rows at a time: their colours, the alpha taken as it is.
            for (; step == 4 && j + 32 <= count; j += 32)
                DericheTile<3, F, TileIo::RowColours>(in, out, step, j, n, c, finish, yp);
        }
        bool adjacent = true;
        for (size_t g = 1; g < count / 4; ++g)
            adjacent = adjacent && in[g] == in[0] + 4 * g && out[g] == out[0] + 4 * g;
        if (!adjacent)
            return Tiles<TileIo::Groups>(in, out, step, j, count, n, c, finish, yp);
        if constexpr (F == Finish::Blur)
        {
            // Eight pixels' colours at a time where the fourth bytes are not wanted.
            for (; finish.coloursOnly && j + 32 <= count; j += 32)
                DericheTile<3, F, TileIo::Colours>(in, out, step, j, n, c, finish, yp);
        }
        Tiles<TileIo::Adjacent>(in, out, step, j, count, n, c, finish, yp);
    }
};
#endif

// Whether the recursion of `lanes` lanes runs in AVX-512 tiles, which keep the forward
// values of one tile (24 lanes) only.
bool InTiles(int lanes)
{
#if defined(GF_LANES_AVX2)
    return lanes % Lanes<VecD8>::kWidth == 0 && gf::Avx512LanesActive();
#else
    (void)lanes;
    return false;
#endif
}
constexpr int kTileLanes = 24;

template <Finish F>
void DericheFinished(const BYTE* const* in, BYTE* const* out, std::ptrdiff_t step, int lanes, int n,
                     const DericheCoefficients& c, const DericheOutput& finish, double* yp, double* xr, double* ym,
                     bool tiles)
{
#if defined(GF_LANES_AVX2)
    if (tiles)
        return DericheWide<F>::Run(in, out, step, lanes, n, c, finish, yp, xr, ym);
#endif
    (void)tiles;
    DericheKernel<F>::Run(in, out, step, lanes, n, c, finish, yp, xr, ym);
}

// Scratch of the recursion and of the copies it walks, kept by each thread between calls
// up to kKept doubles each: a blur of a usual size allocates nothing once its threads
// have run one.
struct DericheScratch
{
    std::vector<double> yp, rings;
    std::vector<BYTE> band; // rows turned into columns
    static DericheScratch& OfThisThread()
    {
        thread_local DericheScratch s;
        return s;
    }
    static constexpr size_t kKept = size_t(1) << 20;
    // The forward values of `lanes` lanes of n samples.
    double* ForwardValues(int lanes, int n)
    {
        const size_t rows = static_cast<size_t>(lanes) * n;
        if (yp.size() < rows)
            yp.resize(rows);
        return yp.data();
    }
    void TrimForwardValues()
    {
        if (yp.size() > kKept)
            std::vector<double>().swap(yp);
    }
    // Where `band` is no longer in use.
    void TrimBand()
    {
        if (band.size() > kKept * sizeof(double))
            std::vector<BYTE>().swap(band);
    }
    BYTE* Band(size_t bytes)
    {
        if (band.size() < bytes)
            band.resize(bytes);
        return band.data();
    }
};

void RunDeriche(const BYTE* const* in, BYTE* const* out, std::ptrdiff_t step, int lanes, int n,
                const DericheCoefficients& c, const DericheOutput& finish = {})
{
    DericheScratch& s = DericheScratch::OfThisThread();
    const bool tiles = InTiles(lanes);
    double* yp = s.ForwardValues(tiles ? kTileLanes : lanes, n);
    if (s.rings.size() < static_cast<size_t>(10) * lanes)
        s.rings.resize(static_cast<size_t>(10) * lanes);
    double* r = s.rings.data();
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

// The unsharp mask of eight pixels `s` against their blurred colours `b` (SharpenedByte
// for each colour byte), with the alpha of s. Differences with |diff| < `ignored` count
// as 0: |2 diff| < threshold for whole numbers is |diff| < (threshold + 1) / 2.
GF_LANE_INLINE VecI32x8 SharpenedPixels(const VecI32x8& s, const VecI32x8& b, double amount, int ignored)
{
    VecI32x8 result = s & static_cast<int>(0xFF000000u);
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k)
    {
        const VecI32x8 sk = (s >> (8 * k)) & 0xFF;
        VecI32x8 diff = sk - ((b >> (8 * k)) & 0xFF);
        if (ignored > 1) // below 1 only 0, which stays 0
        {
            const VecI32x8 magnitude = diff >= 0 ? diff : -diff;
            diff = magnitude < ignored ? VecI32x8{} : diff;
        }
        result |= Narrowed(LimitedD8(Widened(diff) * amount + Widened(sk))) << (8 * k);
    }
    return result;
}

// Rows y0 .. y0 + rows - 1 (at most 8) of `pixels`, blurred down the columns, filtered
// along the rows and sharpened against the same rows of `source`.
GF_AVX512_TARGET void SharpenRowsInTiles(const BYTE* source, BYTE* pixels, int width, long long y0, int rows,
                                         const DericheCoefficients& c, double amount, int threshold)
{
    const size_t n = static_cast<size_t>(width);
    const size_t rowBytes = 4 * n;
    DericheScratch& s = DericheScratch::OfThisThread();
    BYTE* band = s.Band(32 * n); // pixel x of row k at band[32 x + 4 k]
    BYTE* row[8];
    for (int k = 0; k < 8; ++k) // rows past the last read the last again
        row[k] = pixels + static_cast<size_t>(y0 + std::min(k, rows - 1)) * rowBytes;
    // Eight rows are more streams than the processor follows: their lines are asked for
    // kAhead bytes before they are read.
    constexpr size_t kAhead = 1024;
    size_t x = 0;
    for (; x + 8 <= n; x += 8)
    {
        VecI32x8 v[8];
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k)
        {
            if (x % 16 == 0)
                gf::PrefetchLine(row[k] + 4 * x + kAhead);
            std::memcpy(&v[k], row[k] + 4 * x, sizeof v[k]);
        }
        gf::algo::Transposed8x8(v);
        std::memcpy(band + 32 * x, v, sizeof v);
    }
    for (; x < n; ++x)
        for (int k = 0; k < 8; ++k)
            std::memcpy(band + 32 * x + 4 * k, row[k] + 4 * x, 4);

    BYTE* lanes[8];
    for (int g = 0; g < 8; ++g)
        lanes[g] = band + 4 * g;
    DericheTile<3, Finish::Blur, TileIo::Colours>(lanes, lanes, 32, 0, width, c, DericheOutput{},
                                                  s.ForwardValues(kTileLanes, width));

    const BYTE* from = source + static_cast<size_t>(y0) * rowBytes;
    BYTE* to = pixels + static_cast<size_t>(y0) * rowBytes;
    const int ignored = threshold > 0 ? (threshold + 1) / 2 : 0;
    for (x = 0; x + 8 <= n; x += 8)
    {
        VecI32x8 v[8];
        std::memcpy(v, band + 32 * x, sizeof v);
        gf::algo::Transposed8x8(v);
        auto sharpen = [&](int k) __attribute__((always_inline))
        {
            const BYTE* p = from + k * rowBytes + 4 * x;
            BYTE* q = to + k * rowBytes + 4 * x;
            if (x % 16 == 0)
            {
                gf::PrefetchLine(p + kAhead);
                gf::PrefetchLine(q + kAhead);
            }
            VecI32x8 src;
            std::memcpy(&src, p, sizeof src);
            const VecI32x8 result = SharpenedPixels(src, v[k], amount, ignored);
            std::memcpy(q, &result, sizeof result);
        };
        if (rows == 8)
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
    for (; x < n; ++x)
        for (int k = 0; k < rows; ++k)
        {
            const BYTE* p = from + k * rowBytes + 4 * x;
            BYTE* q = to + k * rowBytes + 4 * x;
            for (int b = 0; b < 3; ++b)
                q[b] = SharpenedByte(p[b], band[32 * x + 4 * k + b], amount, threshold);
            q[3] = p[3];
        }
    s.TrimForwardValues();
    s.TrimBand();
}
#endif

// Lanes filtered together: a few cache lines of every row in the column pass, with the
// forward values of one block (n rows of doubles) kept near the core. With AVX-512 tiles
// the blocks are whole tiles (four of 24 lanes, or three of eight four-byte pixels'
// colours), whose forward values are the tile's alone, and the column pass copies a
// block's rows together (DericheColumnLanes): as many whole tile blocks of a row as the
// copy holds within kStripBytes, up to kColumnBlock bytes, as long as each of `threads`
// threads gets several blocks.
constexpr int kTileBlock = 96;
constexpr int kColumnBlock = 4 * kTileBlock;
constexpr size_t kStripBytes = size_t(4) << 20;
constexpr int kRowBlock = 24; // rows of four-byte pixels
int ColumnBlock(int height, size_t rowBytes, int threads)
{
    if (!InTiles(8))
        return 64;
    const size_t fits = kStripBytes / static_cast<size_t>(height) / kTileBlock;
    const size_t shared = threads > 1 ? rowBytes / (size_t(4) * threads) / kTileBlock : kColumnBlock;
    const size_t tileBlocks = std::clamp<size_t>(std::min(fits, shared), 1, kColumnBlock / kTileBlock);
    return kTileBlock * static_cast<int>(tileBlocks);
}
int RowBlock()
{
    return InTiles(8) ? kRowBlock : 8;
}

// Runs fn(first, last) over [0, count) in blocks of `block` on the pool: several blocks
// per thread, so that a thread held up elsewhere delays little.
template <class Fn> void InBlocks(long long count, int block, long long work, Fn&& fn)
{
    const long long blocks = (count + block - 1) / block;
    const int threads = gf::algo::ThreadsFor(work);
    gf::ParallelFor(blocks, threads == 1 ? 1 : threads * 4,
                    [&](long long b0, long long b1)
                    {
                        for (long long b = b0; b < b1; ++b)
                            fn(b * block, std::min(count, (b + 1) * block));
                    });
}

// Rows of kColumnBlock bytes from one place to another (a fixed-size memcpy would be
// a string move, slow to start).
#if defined(GF_LANES_AVX2)
GF_AVX512_TARGET void CopyBlockRows(BYTE* to, std::ptrdiff_t toStep, const BYTE* from, std::ptrdiff_t fromStep,
                                    int rows)
{
    constexpr int kVectors = kColumnBlock / sizeof(VecI32x8);
    for (int i = 0; i < rows; ++i)
    {
        VecI32x8 v[kVectors];
#pragma GCC unroll 16
        for (int t = 0; t < kVectors; ++t)
            std::memcpy(&v[t], from + i * fromStep + t * sizeof(VecI32x8), sizeof(VecI32x8));
#pragma GCC unroll 16
        for (int t = 0; t < kVectors; ++t)
            std::memcpy(to + i * toStep + t * sizeof(VecI32x8), &v[t], sizeof(VecI32x8));
    }
}
#else
void CopyBlockRows(BYTE* to, std::ptrdiff_t toStep, const BYTE* from, std::ptrdiff_t fromStep, int rows)
{
    for (int i = 0; i < rows; ++i)
        std::memcpy(to + i * toStep, from + i * fromStep, kColumnBlock);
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

// The unsharp mask the last pass writes in place of the blurred values, when set; with
// `alpha` set, the alpha of four-byte pixels is that image's instead.
struct Sharpening
{
    const BYTE* source = nullptr;
    double amount = 0;
    int threshold = 0;
    const BYTE* alpha = nullptr;
    // Every alpha of the source is 255 and the amount is finite and not negative: the
    // mask of such an alpha is 255 whatever its blur (255 + (255 - b) amount >= 255 for
    // any b in 0..255), so its columns need no filtering.
    bool opaque = false;
};

// Reads `source` (which may be `pixels`) and leaves the blurred image in `pixels`. With
// four-byte pixels and `sharpen` set it leaves the unsharp mask instead, or the alpha of
// sharpen.alpha, and returns true.
bool DericheBlur(const BYTE* source, BYTE* pixels, int width, int height, double radiusX, double radiusY,
                 int bpp, const Sharpening& sharpen = {})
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
    if (bpp == 4)
    {
#if defined(GF_LANES_AVX2)
        if (sharpen.source != nullptr && sharpen.opaque && InTiles(8))
        {
            InBlocks(height, 8, work,
                     [&](long long first, long long last)
                     {
                         SharpenRowsInTiles(sharpen.source, pixels, width, first, static_cast<int>(last - first),
                                            cx, sharpen.amount, sharpen.threshold);
                     });
            return true;
        }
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

// The full convolution over offsets -L .. L of every lane, into out. Products and
// sums of bytes and kernel weights are whole numbers far below 2^53, so double
// arithmetic holds them exactly, and the correctly rounded quotient truncates to the
// integer quotient.
template <class V>
GF_LANE_INLINE void FullKernelLanes(const double* x, BYTE* out, int lanes, int n, const int* curve, int L,
                                    int total)
{
    constexpr size_t W = Lanes<V>::kWidth;
    const size_t stride = static_cast<size_t>(lanes);
    const double half = total / 2, divisor = total;
    const V top = V{} + 255;
    for (int i = 0; i < n; ++i)
    {
        const double* centre = x + i * stride;
        BYTE* o = out + i * stride;
        for (size_t j = 0; j < stride; j += W)
        {
            V acc = half + curve[0] * Load<V>(centre + j);
            for (int t = 1; t <= L; ++t)
            {
                const double* before = x + std::max(i - t, 0) * stride;
                const double* after = x + std::min(i + t, n - 1) * stride;
                acc += curve[t] * (Load<V>(before + j) + Load<V>(after + j));
            }
            V q = acc / divisor;
            q = q > 255 ? top : q;
            Lanes<V>::Store(o + j, q);
        }
    }
}

struct RunLengthScratch
{
    gf::gauss::LineScratch line;
    std::vector<BYTE> in, out, result;
    std::vector<double> x;
    std::vector<int> same;
};

// Integer-kernel blur of packed lanes: the full convolution for all lanes at once,
// then the lanes whose lines are mostly runs of equal values redone on their own.
void KernelLanes(BYTE* buf, int lanes, int n, const RunLengthCurve& k, RunLengthScratch& s)
{
    const size_t L = static_cast<size_t>(lanes);
    s.same.assign(L, 1);
    for (int i = 0; i + 1 < n; ++i)
    {
        const BYTE* a = buf + i * L;
        const BYTE* b = a + L;
        for (size_t j = 0; j < L; ++j)
            s.same[j] += a[j] == b[j];
    }
    s.x.resize(L * n);
    for (size_t t = 0; t < L * n; ++t)
        s.x[t] = kByteValue[buf[t]];
    s.result.resize(L * n);
    gf::WidthKernel<FullKernelLanes<VecD2>, FullKernelLanes<VecD>>::Run(s.x.data(), s.result.data(), lanes, n,
                                                                        k.curve.data() + k.L, k.L, k.total);
    s.in.resize(n);
    s.out.resize(n);
    for (size_t j = 0; j < L; ++j)
    {
        if (s.same[j] <= 3 * n / 4)
            continue;
        for (int i = 0; i < n; ++i)
            s.in[i] = buf[i * L + j];
        gf::gauss::BlurLineWith(k, s.in.data(), s.out.data(), n, s.line);
        for (int i = 0; i < n; ++i)
            s.result[i * L + j] = s.out[i];
    }
    std::memcpy(buf, s.result.data(), L * n);
}

// Reads `source` (which may be `pixels`) and leaves the blurred image in `pixels`.
void GaussianBlurRunLength(const BYTE* source, BYTE* pixels, int width, int height, double radiusX,
                           double radiusY, int bpp)
{
    using gf::algo::RunPass;
    if (source != pixels && !(radiusX > 0) && !(radiusY > 0))
        std::memcpy(pixels, source, static_cast<size_t>(width) * height * bpp);
    auto pass = [&](const RunLengthCurve& k, bool rows)
    {
        // The first pass reads the source, a second one its result.
        const BYTE* input = source;
        source = pixels;
        RunPass<RunLengthScratch>(
            {pixels, width, height, bpp, bpp, rows, input}, rows ? kRowLanes : kColumnLanes,
            [&k](BYTE* buf, int lanes, int n, RunLengthScratch& s) { KernelLanes(buf, lanes, n, k, s); });
    };
    RunLengthCurve k;
    double used = -1;
    if (radiusY > 0)
    {
        used = std::fabs(radiusY) + 1;
        k = gf::gauss::MakeRunLengthCurve(gf::gauss::SigmaForRadius(radiusY));
        pass(k, false);
    }
    if (radiusX > 0)
    {
        if (std::fabs(radiusX) + 1 != used)
            k = gf::gauss::MakeRunLengthCurve(gf::gauss::SigmaForRadius(radiusX));
        pass(k, true);
    }
}

bool ValidBuffer(const void* p, int width, int height, int bpp)
{
    return p != nullptr && width > 0 && height > 0 && (bpp == 1 || bpp == 3 || bpp == 4);
}
} // namespace

namespace
{
// Returns true when the blur's last pass has already written the unsharp mask `sharpen`
// (or kept its alpha).
bool BlurInto(const BYTE* source, BYTE* pixels, int width, int height, double radiusX, double radiusY, int bpp,
              const Sharpening& sharpen = {})
{
    if (radiusX > 1 && radiusY > 1)
        return DericheBlur(source, pixels, width, height, radiusX, radiusY, bpp, sharpen);
    GaussianBlurRunLength(source, pixels, width, height, radiusX, radiusY, bpp);
    return false;
}
} // namespace

bool GaussianBlurBuffer(BYTE* pixels, int width, int height, double radiusX, double radiusY,
                        int bytesPerPixel)
{
    if (!ValidBuffer(pixels, width, height, bytesPerPixel))
        return false;
    BlurInto(pixels, pixels, width, height, radiusX, radiusY, bytesPerPixel);
    return true;
}

bool GaussianBlurBuffer(const BYTE* src, BYTE* dst, int width, int height, double radiusX, double radiusY,
                        int bytesPerPixel, bool keepAlpha)
{
    if (src == nullptr || !ValidBuffer(dst, width, height, bytesPerPixel))
        return false;
    keepAlpha = keepAlpha && bytesPerPixel == 4;
    if (keepAlpha && src == dst)
    {
        // The alpha is read after the blur has passed over it.
        std::vector<BYTE> copy(src, src + static_cast<size_t>(width) * height * 4);
        return GaussianBlurBuffer(copy.data(), dst, width, height, radiusX, radiusY, 4, true);
    }
    Sharpening finish;
    finish.alpha = keepAlpha ? src : nullptr;
    if (BlurInto(src, dst, width, height, radiusX, radiusY, bytesPerPixel, finish) || !keepAlpha)
        return true;
    const size_t pixels = static_cast<size_t>(width) * height;
    gf::ParallelFor(static_cast<long long>(pixels), gf::algo::ThreadsFor(static_cast<long long>(pixels) * 4),
                    [&](size_t p0, size_t p1)
                    {
                        for (size_t p = p0; p < p1; ++p)
                            dst[4 * p + 3] = src[4 * p + 3];
                    });
    return true;
}

namespace
{
// dst = s + diff * amount (diff = s - blurred, 0 where |2 diff| < threshold),
// truncated toward zero and limited to 0..255.
template <class V>
GF_LANE_INLINE void UnsharpCombine(const BYTE* src, BYTE* dst, size_t count, double amount, int threshold)
{
    constexpr size_t W = Lanes<V>::kWidth;
    const double limit = threshold;
    size_t t = 0;
    for (; t + W <= count; t += W)
        Lanes<V>::Store(dst + t, Sharpened(Lanes<V>::Bytes(src + t), Lanes<V>::Bytes(dst + t), amount, limit));
    for (; t < count; ++t)
        dst[t] = SharpenedByte(src[t], dst[t], amount, threshold);
}
} // namespace

bool UnsharpMaskBuffer(const BYTE* src, BYTE* dst, int width, int height, double radius, double amount,
                       int threshold, int bytesPerPixel)
{
    if (src == nullptr || !ValidBuffer(dst, width, height, bytesPerPixel))
        return false;
    const size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel;
    // dst = the blurred copy of src (the blur's first pass reads src directly), sharpened
    // by the blur's last pass where it can, else by a pass of its own.
    Sharpening sharpen{src, amount, threshold};
    sharpen.opaque = bytesPerPixel == 4 && radius > 1 && amount >= 0 && std::isfinite(amount) &&
                     AllOpaque(src, static_cast<size_t>(width) * height);
    if (BlurInto(src, dst, width, height, radius, radius, bytesPerPixel, sharpen))
        return true;
    gf::ParallelFor(height, gf::algo::ThreadsFor(static_cast<long long>(rowBytes) * height),
                    [&](int y0, int y1)
                    {
                        gf::WidthKernel<UnsharpCombine<VecD2>, UnsharpCombine<VecD>>::Run(
                            src + rowBytes * y0, dst + rowBytes * y0, rowBytes * (y1 - y0), amount, threshold);
                    });
    return true;
}

namespace
{
typedef int VecI8 __attribute__((vector_size(32)));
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
typedef int16_t VecS8 __attribute__((vector_size(16)));
typedef int16_t VecS16 __attribute__((vector_size(32)));
typedef int16_t VecS32 __attribute__((vector_size(64)));
typedef uint16_t VecW8 __attribute__((vector_size(16)));
typedef uint16_t VecW16 __attribute__((vector_size(32)));
typedef uint16_t VecW32 __attribute__((vector_size(64)));
typedef int VecI16 __attribute__((vector_size(64)));
typedef unsigned char VecB4 __attribute__((vector_size(4)));
typedef unsigned char VecB8 __attribute__((vector_size(8)));
typedef unsigned char VecB16x __attribute__((vector_size(16)));
typedef unsigned char VecB32 __attribute__((vector_size(32)));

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
template <> struct SharpLanes<VecS16> : SharpLanesOf<int16_t, VecW16, VecB16x, 16>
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
template <> struct SharpLanes<VecI16> : SharpLanesOf<int, VecI16, VecB16x, 16>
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
    if (!ValidBuffer(pixels, width, height, bytesPerPixel))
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
