// Motion blur: the line of samples is turned once into a sparse kernel of integer
// offsets and weights (the interpolation shares of each sample merged per offset), so
// every pixel is a plain weighted sum; only pixels near the border clamp. Four-byte
// pixels inside the image go eight at a time, each lane summing in the kernel's order.

#include "platform/base/SimdDispatch.h"
#include "platform/imagelib/FilterSupport.h"
#include "platform/imagelib/ImageLibFilters.h"
#include "platform/imagelib/MotionBlurKernel.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

using namespace gf::filters;

// Samples one per pixel step along the line's dominant axis, each shared between the two
// pixels across the other axis; the weights depend on the distance along the line and add
// up to 1.
std::vector<MotionTap> gf::filters::MotionBlurKernel(double angle, double radius, bool linear)
{
    const double ca = std::cos(angle), sa = std::sin(angle);
    const bool alongX = std::fabs(ca) >= std::fabs(sa);
    const double major = alongX ? ca : sa, minor = alongX ? sa : ca;
    const int reach = int(std::floor(radius * std::fabs(major) + 1e-9));
    const double sigma = radius / 3.0;
    std::map<std::pair<int, int>, double> acc;
    double total = 0.0;
    for (int i = -reach; i <= reach; ++i)
    {
        const double t = i / major; // distance along the line
        const double w = linear ? 1.0 : std::exp(-t * t / (2.0 * sigma * sigma));
        const double other = i * minor / major;
        const double base = std::floor(other);
        const double f = other - base;
        const int o = int(base);
        auto add = [&](int across, double share)
        {
            if (share <= 1e-9)
                return;
            const std::pair<int, int> at = alongX ? std::make_pair(i, across) : std::make_pair(across, i);
            acc[at] += w * share;
        };
        add(o, 1.0 - f);
        add(o + 1, f);
        total += w;
    }
    std::vector<MotionTap> taps;
    for (const auto& [off, w] : acc)
        taps.push_back({off.first, off.second, float(w / total)});
    return taps;
}

namespace
{

using Tap = MotionTap;

constexpr double kMaxRadius = 2048.0;

typedef float F32x4 __attribute__((vector_size(16)));
typedef int32_t I32x4 __attribute__((vector_size(16)));
typedef uint8_t U8x4 __attribute__((vector_size(4)));
typedef float F32x8 __attribute__((vector_size(32)));
typedef int32_t I32x8 __attribute__((vector_size(32)));
typedef uint8_t U8x8 __attribute__((vector_size(8)));
typedef uint8_t U8x16 __attribute__((vector_size(16)));
typedef uint8_t U8x32 __attribute__((vector_size(32)));

// The 32-byte vectors never cross a call boundary: their helpers are always inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#elif defined(__clang__)
#pragma clang diagnostic ignored "-Wpsabi"
#endif

inline BYTE RoundByte(float v)
{
    return ClampByte(int(v + 0.5f));
}

// The kernel as the inner loops read it: byte offsets from the centre pixel and weights,
// in the kernel's order (the order the sums are taken in).
struct PackedKernel
{
    std::vector<ptrdiff_t> offsets;
    std::vector<float> weights;
    int minDx = 0, maxDx = 0, minDy = 0, maxDy = 0;
};

// Eight bytes as floats; the widening is one byte shuffle, which compiles to a single
// instruction where the target has one.
GF_LANE_INLINE F32x8 LoadEight(const BYTE* q)
{
    typedef long long I64x2 __attribute__((vector_size(16)));
    long long bits;
    std::memcpy(&bits, q, 8);
    const I64x2 word = {bits, 0};
    const U8x16 zero = {};
    const U8x32 wide =
        __builtin_shufflevector(reinterpret_cast<const U8x16&>(word), zero, 0, 16, 16, 16, 1, 16, 16, 16, 2, 16, 16,
                                16, 3, 16, 16, 16, 4, 16, 16, 16, 5, 16, 16, 16, 6, 16, 16, 16, 7, 16, 16, 16);
    return __builtin_convertvector(reinterpret_cast<const I32x8&>(wide), F32x8);
}

// RoundByte in every lane.
GF_LANE_INLINE U8x8 RoundBytes(const F32x8& a)
{
    const F32x8 half = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    const I32x8 lo = {}, hi = {255, 255, 255, 255, 255, 255, 255, 255};
    I32x8 v = __builtin_convertvector(a + half, I32x8); // truncates, as int(v + 0.5f)
    v = v < lo ? lo : v;
    v = v > hi ? hi : v;
    return __builtin_convertvector(v, U8x8);
}

// Eight B, G, R, A pixels from p on: every lane sums its taps in kernel order, multiply
// then add (never fused), exactly like the one-pixel form, and rounds to bytes.
GF_LANE_INLINE void SumEightBGRA(const BYTE* p, const ptrdiff_t* offsets, const float* weights, size_t taps,
                                 BYTE* d, const U8x32& keep)
{
    F32x8 a0 = {}, a1 = {}, a2 = {}, a3 = {};
    for (size_t i = 0; i < taps; ++i)
    {
        const BYTE* q = p + offsets[i];
        const float w = weights[i];
        const F32x8 wv = {w, w, w, w, w, w, w, w};
        a0 += wv * LoadEight(q);
        a1 += wv * LoadEight(q + 8);
        a2 += wv * LoadEight(q + 16);
        a3 += wv * LoadEight(q + 24);
    }
    const U8x8 r0 = RoundBytes(a0), r1 = RoundBytes(a1), r2 = RoundBytes(a2), r3 = RoundBytes(a3);
    U8x32 out;
    std::memcpy(reinterpret_cast<BYTE*>(&out), &r0, 8);
    std::memcpy(reinterpret_cast<BYTE*>(&out) + 8, &r1, 8);
    std::memcpy(reinterpret_cast<BYTE*>(&out) + 16, &r2, 8);
    std::memcpy(reinterpret_cast<BYTE*>(&out) + 24, &r3, 8);
    U8x32 old;
    std::memcpy(&old, d, 32);
    out = (out & keep) | (old & ~keep);
    std::memcpy(d, &out, 32);
}

// Pixels [begin, end) of a row whose taps all lie inside the image, eight at a time; the
// last block overlaps the one before when the count is no multiple of eight (the bytes
// come out the same again). Returns where it stopped: a run shorter than eight pixels is
// left to the caller.
GF_LANE_INLINE int BlurRunBGRA(const BYTE* s, BYTE* d, int begin, int end, const ptrdiff_t* offsets,
                               const float* weights, size_t taps, UINT32 mask)
{
    if (end - begin < 8)
        return begin;
    U8x32 keep;
    for (int i = 0; i < 32; ++i)
        keep[i] = (mask & (1u << (i & 3))) ? 0xFF : 0x00;
    int x = begin;
    for (; x + 8 <= end; x += 8)
        SumEightBGRA(s + size_t(x) * 4, offsets, weights, taps, d + size_t(x) * 4, keep);
    if (x < end)
        SumEightBGRA(s + size_t(end - 8) * 4, offsets, weights, taps, d + size_t(end - 8) * 4, keep);
    return end;
}

#if defined(GF_LANES_AVX2)
#define GF_AVX2_INLINE inline __attribute__((target("avx2"), always_inline))

GF_AVX2_INLINE __m256 LoadEightAvx2(const BYTE* q)
{
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q))));
}

// RoundByte in every lane, still as ints.
GF_AVX2_INLINE __m256i RoundAvx2(__m256 a)
{
    const __m256i v = _mm256_cvttps_epi32(_mm256_add_ps(a, _mm256_set1_ps(0.5f))); // truncates, as int(v + 0.5f)
    return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

// SumEightBGRA with AVX2 instructions named: the widening of eight bytes is then one
// load. Multiply and add stay separate instructions (no FMA), so every lane rounds alike.
GF_AVX2_INLINE void SumEightBGRAAvx2(const BYTE* p, const ptrdiff_t* offsets, const float* weights, size_t taps,
                                     BYTE* d, __m256i keep)
{
    __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
    for (size_t i = 0; i < taps; ++i)
    {
        const BYTE* q = p + offsets[i];
        const __m256 w = _mm256_broadcast_ss(weights + i);
        a0 = _mm256_add_ps(a0, _mm256_mul_ps(w, LoadEightAvx2(q)));
        a1 = _mm256_add_ps(a1, _mm256_mul_ps(w, LoadEightAvx2(q + 8)));
        a2 = _mm256_add_ps(a2, _mm256_mul_ps(w, LoadEightAvx2(q + 16)));
        a3 = _mm256_add_ps(a3, _mm256_mul_ps(w, LoadEightAvx2(q + 24)));
    }
    // Packing works within 128-bit halves; the permute puts the four groups of eight
    // bytes back in order.
    const __m256i w01 = _mm256_packus_epi32(RoundAvx2(a0), RoundAvx2(a1));
    const __m256i w23 = _mm256_packus_epi32(RoundAvx2(a2), RoundAvx2(a3));
    const __m256i b =
        _mm256_permutevar8x32_epi32(_mm256_packus_epi16(w01, w23), _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_blendv_epi8(old, b, keep));
}

__attribute__((target("avx2"))) int BlurRunBGRAAvx2(const BYTE* s, BYTE* d, int begin, int end,
                                                   const ptrdiff_t* offsets, const float* weights, size_t taps,
                                                   UINT32 mask)
{
    if (end - begin < 8)
        return begin;
    const __m256i keep = _mm256_setr_epi8(
        (mask & 1) ? -1 : 0, (mask & 2) ? -1 : 0, (mask & 4) ? -1 : 0, (mask & 8) ? -1 : 0, (mask & 1) ? -1 : 0,
        (mask & 2) ? -1 : 0, (mask & 4) ? -1 : 0, (mask & 8) ? -1 : 0, (mask & 1) ? -1 : 0, (mask & 2) ? -1 : 0,
        (mask & 4) ? -1 : 0, (mask & 8) ? -1 : 0, (mask & 1) ? -1 : 0, (mask & 2) ? -1 : 0, (mask & 4) ? -1 : 0,
        (mask & 8) ? -1 : 0, (mask & 1) ? -1 : 0, (mask & 2) ? -1 : 0, (mask & 4) ? -1 : 0, (mask & 8) ? -1 : 0,
        (mask & 1) ? -1 : 0, (mask & 2) ? -1 : 0, (mask & 4) ? -1 : 0, (mask & 8) ? -1 : 0, (mask & 1) ? -1 : 0,
        (mask & 2) ? -1 : 0, (mask & 4) ? -1 : 0, (mask & 8) ? -1 : 0, (mask & 1) ? -1 : 0, (mask & 2) ? -1 : 0,
        (mask & 4) ? -1 : 0, (mask & 8) ? -1 : 0);
    int x = begin;
    for (; x + 8 <= end; x += 8)
        SumEightBGRAAvx2(s + size_t(x) * 4, offsets, weights, taps, d + size_t(x) * 4, keep);
    if (x < end)
        SumEightBGRAAvx2(s + size_t(end - 8) * 4, offsets, weights, taps, d + size_t(end - 8) * 4, keep);
    return end;
}
#endif

// One pixel: the four bytes summed at once inside the image, each tap clamped to the
// border outside it.
template <int BPP>
inline void BlurPixel(const BYTE* src, int width, int height, int srcRowBytes, BYTE* d, int x, int y,
                      const std::vector<Tap>& taps, const PackedKernel& k, bool rowInside, UINT32 mask)
{
    float acc[BPP] = {};
    if (rowInside && x + k.minDx >= 0 && x + k.maxDx < width)
    {
        const BYTE* p = src + size_t(y) * srcRowBytes + size_t(x) * BPP;
        if constexpr (BPP == 4)
        {
            // All four bytes at once: the sum per byte is the same as one by one.
            F32x4 sum = {0.0f, 0.0f, 0.0f, 0.0f};
            for (size_t i = 0; i < taps.size(); ++i)
            {
                U8x4 v;
                std::memcpy(&v, p + k.offsets[i], 4);
                const float w = k.weights[i];
                sum += F32x4{w, w, w, w} * __builtin_convertvector(__builtin_convertvector(v, I32x4), F32x4);
            }
            std::memcpy(acc, &sum, sizeof sum);
        }
        else
        {
            for (size_t i = 0; i < taps.size(); ++i)
            {
                const BYTE* q = p + k.offsets[i];
                for (int c = 0; c < BPP; ++c)
                    acc[c] += k.weights[i] * float(q[c]);
            }
        }
    }
    else
    {
        for (const Tap& t : taps)
        {
            const int xx = ClampInt(x + t.dx, 0, width - 1);
            const int yy = ClampInt(y + t.dy, 0, height - 1);
            const BYTE* q = src + size_t(yy) * srcRowBytes + size_t(xx) * BPP;
            for (int c = 0; c < BPP; ++c)
                acc[c] += t.weight * float(q[c]);
        }
    }
    for (int c = 0; c < BPP; ++c)
        if (mask & (1u << c))
            d[x * BPP + c] = RoundByte(acc[c]);
}

template <int BPP>
void BlurBand(const BYTE* src, int width, int height, int srcRowBytes, BYTE* dst, int dstRowBytes,
              const std::vector<Tap>& taps, const PackedKernel& k, UINT32 mask, int y0, int y1)
{
    // Columns whose taps stay inside the row.
    const int innerBegin = std::min(width, -k.minDx);
    const int innerEnd = std::max(innerBegin, width - k.maxDx);
    auto runBGRA = &gf::LaneKernel<&BlurRunBGRA>::Baseline;
#if defined(GF_LANES_AVX2)
    if (gf::ActiveSimdLevel() == gf::SimdLevel::Avx2)
        runBGRA = &BlurRunBGRAAvx2;
#endif
    for (int y = y0; y < y1; ++y)
    {
        const bool rowInside = y + k.minDy >= 0 && y + k.maxDy < height;
        BYTE* d = dst + size_t(y) * dstRowBytes;
        int x = 0;
        if constexpr (BPP == 4)
        {
            // Inner pixels of four-byte images a vector at a time.
            if (rowInside)
            {
                for (; x < innerBegin; ++x)
                    BlurPixel<BPP>(src, width, height, srcRowBytes, d, x, y, taps, k, rowInside, mask);
                x = runBGRA(src + size_t(y) * srcRowBytes, d, x, innerEnd, k.offsets.data(), k.weights.data(),
                            taps.size(), mask);
            }
        }
        for (; x < width; ++x)
            BlurPixel<BPP>(src, width, height, srcRowBytes, d, x, y, taps, k, rowInside, mask);
    }
}

} // namespace

BOOL _is5_MotionBlur(const BYTE* pSrc, int width, int height, int bytesPerPixel, int srcRowBytes, BYTE* pDst,
                     int dstRowBytes, double angle, double radius, UINT32 flags)
{
    if (!CheckBuffer(pSrc, width, height, bytesPerPixel, srcRowBytes) ||
        !CheckBuffer(pDst, width, height, bytesPerPixel, dstRowBytes))
        return FALSE;
    if (!std::isfinite(angle) || !(radius == radius))
    {
        _is5_SetLastError(IS_ERR_BADPARAM);
        return FALSE;
    }
    const UINT32 mask = ChannelMask(flags & 15u, bytesPerPixel);
    if (!mask)
        return FALSE;
    const bool linear = (flags & IS_MOTIONBLUR_LINEAR) != 0;
    return Guarded(
        [&]
        {
            std::vector<BYTE> keep;
            const BYTE* src =
                SourceFor(pSrc, width, height, bytesPerPixel, srcRowBytes, pDst, dstRowBytes, keep);
            if (radius < 0.5)
            {
                CopyChannels(src, width, height, bytesPerPixel, srcRowBytes, pDst, dstRowBytes, mask);
                return true;
            }
            const std::vector<Tap> taps = MotionBlurKernel(angle, std::min(radius, kMaxRadius), linear);
            PackedKernel k;
            for (const Tap& t : taps)
            {
                k.offsets.push_back(ptrdiff_t(t.dy) * srcRowBytes + ptrdiff_t(t.dx) * bytesPerPixel);
                k.weights.push_back(t.weight);
                k.minDx = std::min(k.minDx, t.dx);
                k.maxDx = std::max(k.maxDx, t.dx);
                k.minDy = std::min(k.minDy, t.dy);
                k.maxDy = std::max(k.maxDy, t.dy);
            }
            const int bands = BandCount(height, 16, double(width) * height * bytesPerPixel * taps.size());
            gf::ParallelFor(height, bands,
                            [&](int y0, int y1)
                            {
                                switch (bytesPerPixel)
                                {
                                case 1:
                                    BlurBand<1>(src, width, height, srcRowBytes, pDst, dstRowBytes, taps, k,
                                                mask, y0, y1);
                                    break;
                                case 2:
                                    BlurBand<2>(src, width, height, srcRowBytes, pDst, dstRowBytes, taps, k,
                                                mask, y0, y1);
                                    break;
                                case 3:
                                    BlurBand<3>(src, width, height, srcRowBytes, pDst, dstRowBytes, taps, k,
                                                mask, y0, y1);
                                    break;
                                default:
                                    BlurBand<4>(src, width, height, srcRowBytes, pDst, dstRowBytes, taps, k,
                                                mask, y0, y1);
                                    break;
                                }
                            });
            return true;
        });
}
