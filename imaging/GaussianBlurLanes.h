#pragma once
// What the files of the Gaussian blur share (GaussianBlur.cpp, GaussianRecursive.cpp,
// UnsharpMask.cpp, Sharpen3x3.cpp): vectors of doubles per instruction set, the unsharp
// formula, the blocking of rows and columns, and the passes one file calls in another.
// Not for use outside them.

#include "imaging/GaussianBlur.h"
#include "imaging/LanePasses.h"
#include "imaging/QuickBitmap.h"
#include "imaging/SimdLanes.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <vector>

// The lane helpers pass vectors by value but are always inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace gf::gauss::lanes
{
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
using gf::algo::VecB16;
using gf::algo::VecD2;
using gf::algo::VecD8;
using gf::algo::VecI2;
using gf::algo::VecI4;
using gf::algo::VecI16;
using gf::algo::VecI8;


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

// The conversions of the AVX-512 form. GCC 12 splits the generic forms in halves or into
// scalar moves and cannot inline its intrinsics into the generic kernel body, so for GCC
// they are written out as instructions; other compilers take the generic forms.
#if defined(__clang__)
GF_LANE_INLINE VecD8 Widened(const VecI8& ints)
{
    return __builtin_convertvector(ints, VecD8);
}
// Truncated toward zero.
GF_LANE_INLINE VecI8 Narrowed(const VecD8& v)
{
    return __builtin_convertvector(v, VecI8);
}
// The eight bytes in the low half of `bytes`, one a lane.
GF_LANE_INLINE VecI8 ZeroExtended(const VecI4& bytes)
{
    const VecB16 b = reinterpret_cast<const VecB16&>(bytes);
    return VecI8{b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]};
}
// The low byte of each lane, in the low half.
GF_LANE_INLINE VecI4 LowBytes(const VecI8& ints)
{
    VecB16 b = {};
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
GF_ONE_INSTRUCTION(Widened, VecD8, VecI8, "vcvtdq2pd")
GF_ONE_INSTRUCTION(Narrowed, VecI8, VecD8, "vcvttpd2dq")
GF_ONE_INSTRUCTION(ZeroExtended, VecI8, VecI4, "vpmovzxbd")
GF_ONE_INSTRUCTION(LowBytes, VecI4, VecI8, "vpmovdb")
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
        typedef long long VecL2 __attribute__((vector_size(16)));
        long long bytes;
        std::memcpy(&bytes, p, sizeof bytes);
        return Widened(ZeroExtended(reinterpret_cast<const VecI4&>(static_cast<const VecL2&>(VecL2{bytes, 0}))));
    }
    GF_LANE_INLINE static void StoreAt(BYTE* p, const VecD8& v)
    {
        const VecI4 bytes = LowBytes(Narrowed(v));
        std::memcpy(p, &bytes, 8);
    }
    // StoreAt() of v limited to 0..255 (below 0 or NaN 0, above 255 255), for values
    // within the range of int.
    GF_LANE_INLINE static void StoreLimitedAt(BYTE* p, const VecD8& v)
    {
#if defined(__clang__)
        StoreAt(p, LimitedD8(v));
#else
        // Truncated, negatives (and NaN's indefinite integer) raised to 0, then narrowed
        // with unsigned saturation.
        const VecI8 ints = Narrowed(v);
        const VecI8 zero = {};
        VecI8 raised;
        VecI4 bytes;
        asm("vpmaxsd %2, %1, %0" : "=v"(raised) : "v"(ints), "v"(zero));
        asm("vpmovusdb %1, %0" : "=v"(bytes) : "v"(raised));
        std::memcpy(p, &bytes, 8);
#endif
    }
    // Byte k (0, 1 or 2) of eight four-byte pixels.
    GF_LANE_INLINE static VecD8 Plane(const VecI8& pixels, int k)
    {
#if defined(__clang__)
        return Widened((pixels >> (8 * k)) & 0xFF);
#else
        if (k == 0)
            return Widened(pixels & 0xFF);
        // Byte k of each pixel to the low byte of its lane, the others 0: one shuffle.
        typedef char VecC32 __attribute__((vector_size(32)));
        const char z = -128;
        const VecC32 pick = {static_cast<char>(k),      z, z, z, static_cast<char>(4 + k),  z, z, z,
                             static_cast<char>(8 + k),  z, z, z, static_cast<char>(12 + k), z, z, z,
                             static_cast<char>(k),      z, z, z, static_cast<char>(4 + k),  z, z, z,
                             static_cast<char>(8 + k),  z, z, z, static_cast<char>(12 + k), z, z, z};
        VecI8 picked;
        asm("vpshufb %2, %1, %0" : "=v"(picked) : "v"(pixels), "v"(pick));
        return Widened(picked);
#endif
    }
    GF_LANE_INLINE static VecD8 Plane(const BYTE* p, int k)
    {
        VecI8 pixels;
        std::memcpy(&pixels, p, sizeof pixels);
        return Plane(pixels, k);
    }
    // The four-byte pixels at base[0] + off .. base[7] + off.
    GF_LANE_INLINE static VecI8 Pixels(const BYTE* const* base, std::ptrdiff_t off)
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
    GF_LANE_INLINE static VecI8 Colours(const VecD8& b, const VecD8& g, const VecD8& r)
    {
        return Narrowed(b) | Narrowed(g) << 8 | Narrowed(r) << 16;
    }
    // Colours() of the planes limited to 0..255, for values within the range of int.
    GF_LANE_INLINE static void StoreLimitedPlanes(BYTE* p, const VecD8& b, const VecD8& g, const VecD8& r)
    {
#if defined(__clang__)
        const VecI8 pixels = Colours(LimitedD8(b), LimitedD8(g), LimitedD8(r));
#else
        // Truncated, then limited by saturating packs: per 128-bit half, the words of four
        // blues and greens, then the bytes of those and of four reds, then each pixel's
        // three bytes gathered with a 0 after them.
        typedef unsigned char VecB32 __attribute__((vector_size(32)));
        const VecB32 order = {0, 4, 8, 128, 1, 5, 9, 128, 2, 6, 10, 128, 3, 7, 11, 128,
                                0, 4, 8, 128, 1, 5, 9, 128, 2, 6, 10, 128, 3, 7, 11, 128};
        const VecI8 blue = Narrowed(b), green = Narrowed(g), red = Narrowed(r);
        VecI8 words, reds, bytes, pixels;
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

// Whether the recursion of `lanes` lanes runs in AVX-512 tiles, which keep the forward
// values of one tile (24 lanes) only.
inline bool InTiles(int lanes)
{
#if defined(GF_LANES_AVX2)
    return lanes % Lanes<VecD8>::kWidth == 0 && gf::Avx512LanesActive();
#else
    (void)lanes;
    return false;
#endif
}

// Lanes filtered together: a few cache lines of every row in the column pass, with the
// forward values of one block (n rows of doubles) kept near the core. With AVX-512 tiles
// the blocks are whole tiles (four of 24 lanes, or three of eight four-byte pixels'
// colours), whose forward values are the tile's alone, and the column pass copies a
// block's rows together (DericheColumnLanes): as many whole tile blocks of a row as the
// copies of all `threads` threads hold within kStripBytes (each thread keeps its copy, and
// a tall image's copies on many threads would add up to several megabytes at the moment
// two full-size images are held), up to kColumnBlock bytes, as long as each thread gets
// several blocks.
constexpr int kTileBlock = 96;
constexpr int kColumnBlock = 4 * kTileBlock;
constexpr size_t kStripBytes = size_t(4) << 20;
constexpr int kRowBlock = 24; // rows of four-byte pixels
inline int ColumnBlock(int height, size_t rowBytes, int threads)
{
    if (!InTiles(8))
        return 64;
    const size_t fits = kStripBytes / static_cast<size_t>(std::max(threads, 1)) / static_cast<size_t>(height) / kTileBlock;
    const size_t shared = threads > 1 ? rowBytes / (size_t(4) * threads) / kTileBlock : kColumnBlock;
    const size_t tileBlocks = std::clamp<size_t>(std::min(fits, shared), 1, kColumnBlock / kTileBlock);
    return kTileBlock * static_cast<int>(tileBlocks);
}
inline int RowBlock()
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
GF_AVX512_TARGET inline void CopyBlockRows(BYTE* to, std::ptrdiff_t toStep, const BYTE* from, std::ptrdiff_t fromStep,
                                    int rows)
{
    constexpr int kVectors = kColumnBlock / sizeof(VecI8);
    for (int i = 0; i < rows; ++i)
    {
        VecI8 v[kVectors];
#pragma GCC unroll 16
        for (int t = 0; t < kVectors; ++t)
            std::memcpy(&v[t], from + i * fromStep + t * sizeof(VecI8), sizeof(VecI8));
#pragma GCC unroll 16
        for (int t = 0; t < kVectors; ++t)
            std::memcpy(to + i * toStep + t * sizeof(VecI8), &v[t], sizeof(VecI8));
    }
}
#else
inline void CopyBlockRows(BYTE* to, std::ptrdiff_t toStep, const BYTE* from, std::ptrdiff_t fromStep, int rows)
{
    for (int i = 0; i < rows; ++i)
        std::memcpy(to + i * toStep, from + i * fromStep, kColumnBlock);
}
#endif

// The unsharp mask the last pass writes in place of the blurred values, when set; with
// `alpha` set, the alpha of four-byte pixels is that image's instead.
struct Sharpening
{
    const BYTE* source = nullptr;
    double amount = 0;
    int threshold = 0;
    const BYTE* alpha = nullptr;
    // Every alpha of the source is 255 (three-byte pixels have none) and the amount is
    // finite and not negative: the mask of such an alpha is 255 whatever its blur
    // (255 + (255 - b) amount >= 255 for any b in 0..255), so its columns need no filtering.
    bool opaque = false;
};


inline bool ValidBuffer(const void* p, int width, int height, int bpp)
{
    return p != nullptr && width > 0 && height > 0 && (bpp == 1 || bpp == 3 || bpp == 4);
}

// Reads `source` (which may be `pixels`) and leaves the blurred image in `pixels`. With
// four-byte pixels and `sharpen` set it leaves the unsharp mask instead, or the alpha of
// sharpen.alpha, and returns true. (GaussianRecursive.cpp)
bool DericheBlur(const BYTE* source, BYTE* pixels, int width, int height, double radiusX, double radiusY,
                 int bpp, const Sharpening& sharpen = {});
// The direct integer kernel. (GaussianBlur.cpp)
void GaussianBlurRunLength(const BYTE* source, BYTE* pixels, int width, int height, double radiusX,
                           double radiusY, int bpp);
// Deriche's recursion when both radii exceed 1, else the integer kernel. Returns true
// when the blur's last pass has already written the unsharp mask `sharpen` (or kept
// its alpha). (GaussianBlur.cpp)
bool BlurInto(const BYTE* source, BYTE* pixels, int width, int height, double radiusX, double radiusY, int bpp,
              const Sharpening& sharpen = {});
} // namespace gf::gauss::lanes
