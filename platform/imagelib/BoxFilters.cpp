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

// The fixed-point step of sixteen window differences; (ad * k + bias) needs 32 bits.
GF_LANE_INLINE void StepMagnitudes(const I16x16& ad, const FixedStep& f, I16x16& m)
{
    const I32x8 cap = I32x8{} + 1024;
    const I16x8 lo16 = __builtin_shufflevector(ad, ad, 0, 1, 2, 3, 4, 5, 6, 7);
    const I16x8 hi16 = __builtin_shufflevector(ad, ad, 8, 9, 10, 11, 12, 13, 14, 15);
    I32x8 lo = (__builtin_convertvector(lo16, I32x8) * f.k + f.bias) >> f.shift;
    I32x8 hi = (__builtin_convertvector(hi16, I32x8) * f.k + f.bias) >> f.shift;
    lo = lo < cap ? lo : cap;
    hi = hi < cap ? hi : cap;
    // The low halves of the 32-bit lanes, in order.
    I16x16 a, b;
    std::memcpy(&a, &lo, sizeof a);
    std::memcpy(&b, &hi, sizeof b);
    m = __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
}

// The 3 x 3 sharpening of the sixteen bytes at i, with the same integer arithmetic as
// FixedStep; rows[k] is window row k. Only the bytes that `keep` marks with 0xFF are
// written (all when keep is null).
GF_LANE_INLINE void Sharpen16(const BYTE* const* rows, BYTE* out, const BYTE* keep, size_t i, ptrdiff_t bpp,
                              const FixedStep& f)
{
    const I16x16 zero = {}, top = zero + 255;
    I16x16 sum = zero, mid = zero;
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j)
        {
            U8x16 v;
            std::memcpy(&v, rows[k] + i + (j - 1) * bpp, 16);
            const I16x16 w = __builtin_convertvector(v, I16x16);
            sum += w;
            if (k == 1 && j == 1)
                mid = w;
        }
    const I16x16 d = 9 * mid - sum; // within +-2040
    const I16x16 neg = (d < zero) ^ I16x16(zero + int16_t(f.negA));
    const I16x16 ad = d < zero ? -d : d;
    I16x16 m;
    StepMagnitudes(ad, f, m);
    I16x16 r = mid + ((m ^ neg) - neg);
    r = r < zero ? zero : r;
    r = r > top ? top : r;
    U8x32 bytes;
    std::memcpy(&bytes, &r, sizeof bytes);
    U8x16 b = __builtin_shufflevector(bytes, bytes, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    if (keep)
    {
        U8x16 k, old;
        std::memcpy(&k, keep + i, 16);
        std::memcpy(&old, out + i, 16);
        b = (b & k) | (old & ~k);
    }
    std::memcpy(out + i, &b, 16);
}

// The 3 x 3 sharpening of the bytes [begin, end) of a row; every byte's neighbours (bpp
// bytes and whole rows away) lie inside their rows. Returns where it stopped: only a
// range shorter than a vector is left to the caller.
GF_LANE_INLINE size_t SharpenRun3(const BYTE* const* rows, BYTE* out, const BYTE* keep, size_t begin, size_t end,
                                  int bpp, FixedStep f)
{
    if (end < begin + 16)
        return begin;
    size_t i = begin;
    for (; i + 16 <= end; i += 16)
        Sharpen16(rows, out, keep, i, bpp, f);
    // The last vector overlaps the one before: its bytes come out the same again.
    if (i < end)
        Sharpen16(rows, out, keep, end - 16, bpp, f);
    return end;
}

// The 3 x 3 sharpening through FixedStep (which matches `centre`, the table of steps):
// inner pixels a vector at a time, border pixels and the row's tail one byte at a time;
// rows go straight to the destination, unselected bytes left alone.
void SharpenBand3(const BYTE* src, int width, int height, int srcRowBytes, int bpp, BYTE* dst, int dstRowBytes,
                  UINT32 mask, const int16_t* centre, FixedStep f, int y0, int y1)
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
        i = gf::LaneKernel<&SharpenRun3>::Run(rows, out, keep, i, innerEnd, bpp, f);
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
