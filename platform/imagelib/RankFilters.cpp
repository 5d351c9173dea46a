// Rank filters: the median over a square window and the adaptive-median despeckle. Small
// median windows slide one histogram along each row and track the median as it moves;
// larger ones keep a histogram per column, so their cost per pixel stays flat.

#include "platform/base/SimdDispatch.h"
#include "platform/imagelib/FilterSupport.h"
#include "platform/imagelib/ImageLibFilters.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>

using namespace gf::filters;

namespace
{

constexpr int kMaxRankWindow = 2047;

struct MedianTracker
{
    int32_t hist[256];
    int med;
    int32_t below; // number of values in the window below med
};

// Moves the tracked median to the value of rank k (0-based) of the histogram.
inline void Settle(MedianTracker& t, int32_t k)
{
    while (t.below > k)
    {
        --t.med;
        t.below -= t.hist[t.med];
    }
    while (t.below + t.hist[t.med] <= k)
    {
        t.below += t.hist[t.med];
        ++t.med;
    }
}

// MASK is the channel mask when it is known at compile time (the common cases), else 0.
template <int BPP, UINT32 MASK>
void MedianBand(const BYTE* src, int width, int height, int srcRowBytes, BYTE* dst, int dstRowBytes,
                int window, UINT32 runtimeMask, int32_t blend, int y0, int y1)
{
    const UINT32 mask = MASK ? MASK : runtimeMask;
    const int lo = (window - 1) / 2;
    const int hi = window / 2;
    const int32_t rank = (int32_t(window) * window - 1) / 2;
    std::vector<const BYTE*> rows(window);
    std::vector<int> column(size_t(width) + lo + hi + 1);
    for (size_t i = 0; i < column.size(); ++i)
        column[i] = ClampInt(int(i) - lo, 0, width - 1) * BPP;
    MedianTracker tr[BPP];

    for (int y = y0; y < y1; ++y)
    {
        for (int k = 0; k < window; ++k)
            rows[k] = src + size_t(ClampInt(y - lo + k, 0, height - 1)) * srcRowBytes;
        for (int c = 0; c < BPP; ++c)
        {
            if (!(mask & (1u << c)))
                continue;
            MedianTracker& t = tr[c];
            std::fill(std::begin(t.hist), std::end(t.hist), 0);
            for (int k = 0; k < window; ++k)
                for (int i = 0; i < window; ++i)
                    ++t.hist[rows[k][column[i] + c]];
            t.med = 0;
            t.below = 0;
            Settle(t, rank);
        }
        const BYTE* s = src + size_t(y) * srcRowBytes;
        BYTE* d = dst + size_t(y) * dstRowBytes;
        for (int x = 0; x < width; ++x)
        {
            if (x > 0)
            {
                // Slide right: drop the column that left the window, add the one that entered.
                const int out = column[x - 1];
                const int in = column[x - 1 + window];
                for (int k = 0; k < window; ++k)
                {
                    const BYTE* po = rows[k] + out;
                    const BYTE* pi = rows[k] + in;
                    for (int c = 0; c < BPP; ++c)
                    {
                        if (!(mask & (1u << c)))
                            continue;
                        MedianTracker& t = tr[c];
                        const int vo = po[c];
                        const int vi = pi[c];
                        --t.hist[vo];
                        ++t.hist[vi];
                        t.below += (vi < t.med) - (vo < t.med);
                    }
                }
                for (int c = 0; c < BPP; ++c)
                    if (mask & (1u << c))
                        Settle(tr[c], rank);
            }
            for (int c = 0; c < BPP; ++c)
            {
                if (!(mask & (1u << c)))
                    continue;
                const int m = tr[c].med;
                if (blend >= 65536)
                    d[x * BPP + c] = BYTE(m);
                else
                {
                    const int v = s[x * BPP + c];
                    d[x * BPP + c] = BYTE(v + (((m - v) * blend + 32768) >> 16));
                }
            }
        }
    }
}

// Windows from this size on use the column-histogram median, whose cost per pixel does
// not grow with the window; up to 255, so that counts of n x n values fit 16 bits.
constexpr int kMinColumnWindow = 10;
constexpr int kMaxColumnWindow = 255;

typedef uint16_t U16x16 __attribute__((vector_size(32)));
typedef uint8_t U8x16 __attribute__((vector_size(16)));

// Median over a window through per-column histograms (coarse: the 16 high nibbles; fine:
// 16 buckets of 16 levels). Going down a row changes each column histogram by one value
// out and one in; going right changes the window's coarse histogram by one column out and
// one in. The fine bucket that holds the median is brought up to date only when needed,
// from the columns that entered and left since its last use.
void MedianBandColumns(const BYTE* src, int width, int height, int srcRowBytes, int bpp, BYTE* dst,
                       int dstRowBytes, int window, UINT32 mask, int32_t blend, int y0, int y1)
{
    const int lo = (window - 1) / 2;
    const int hi = window / 2;
    const int rank = (window * window - 1) / 2;
    // A column holds at most 255 values, so its counts fit a byte: half the memory to
    // stream through per row.
    std::vector<U8x16> coarse(width);
    std::vector<U8x16> fine(size_t(width) * 16);
    auto row = [&](int y) { return src + size_t(ClampInt(y, 0, height - 1)) * srcRowBytes; };
    auto col = [&](int x) { return ClampInt(x, 0, width - 1); };
    const U16x16 zero = {};
    const U8x16 zero8 = {};

    for (int c = 0; c < bpp; ++c)
    {
        if (!(mask & (1u << c)))
            continue;
        std::fill(coarse.begin(), coarse.end(), zero8);
        std::fill(fine.begin(), fine.end(), zero8);
        for (int k = y0 - lo; k <= y0 + hi; ++k)
        {
            const BYTE* r = row(k) + c;
            for (int x = 0; x < width; ++x)
            {
                const int v = r[size_t(x) * bpp];
                ++coarse[x][v >> 4];
                ++fine[size_t(x) * 16 + (v >> 4)][v & 15];
            }
        }
        for (int y = y0; y < y1; ++y)
        {
            if (y > y0)
            {
                const BYTE* out = row(y - lo - 1) + c;
                const BYTE* in = row(y + hi) + c;
                for (int x = 0; x < width; ++x)
                {
                    const int vo = out[size_t(x) * bpp], vi = in[size_t(x) * bpp];
                    if (vo == vi)
                        continue;
                    --coarse[x][vo >> 4];
                    --fine[size_t(x) * 16 + (vo >> 4)][vo & 15];
                    ++coarse[x][vi >> 4];
                    ++fine[size_t(x) * 16 + (vi >> 4)][vi & 15];
                }
            }
            // The window at the first column, every bucket up to date.
            U16x16 kc = zero;
            U16x16 kf[16];
            int synced[16];
            for (int b = 0; b < 16; ++b)
            {
                kf[b] = zero;
                synced[b] = 0;
            }
            for (int i = -lo; i <= hi; ++i)
            {
                const size_t cx = size_t(col(i));
                kc += __builtin_convertvector(coarse[cx], U16x16);
                for (int b = 0; b < 16; ++b)
                    kf[b] += __builtin_convertvector(fine[cx * 16 + b], U16x16);
            }
            const BYTE* s = src + size_t(y) * srcRowBytes + c;
            BYTE* d = dst + size_t(y) * dstRowBytes + c;
            for (int x = 0; x < width; ++x)
            {
                if (x > 0)
                    kc += __builtin_convertvector(coarse[col(x + hi)], U16x16) -
                          __builtin_convertvector(coarse[col(x - lo - 1)], U16x16);
                int b = 0, before = 0;
                while (before + kc[b] <= rank)
                    before += kc[b++];
                if (synced[b] != x)
                {
                    if (2 * (x - synced[b]) > window)
                    {
                        U16x16 sum = zero;
                        for (int i = -lo; i <= hi; ++i)
                            sum += __builtin_convertvector(fine[size_t(col(x + i)) * 16 + b], U16x16);
                        kf[b] = sum;
                    }
                    else
                    {
                        for (int xs = synced[b] + 1; xs <= x; ++xs)
                            kf[b] += __builtin_convertvector(fine[size_t(col(xs + hi)) * 16 + b], U16x16) -
                                     __builtin_convertvector(fine[size_t(col(xs - lo - 1)) * 16 + b], U16x16);
                    }
                    synced[b] = x;
                }
                int v = 0, count = before;
                while (count + kf[b][v] <= rank)
                    count += kf[b][v++];
                const int m = b * 16 + v;
                if (blend >= 65536)
                    d[size_t(x) * bpp] = BYTE(m);
                else
                {
                    const int sv = s[size_t(x) * bpp];
                    d[size_t(x) * bpp] = BYTE(sv + (((m - sv) * blend + 32768) >> 16));
                }
            }
        }
    }
}

struct ExchangePair
{
    int a, b;
};

// Exchange networks that leave the median in the middle slot; each was checked on every
// input of 0s and 1s, which suffices for a network of compare-exchanges.
constexpr ExchangePair kMedian9[] = {
    {1, 2}, {4, 5}, {7, 8}, {0, 1}, {3, 4}, {6, 7}, {1, 2}, {4, 5}, {7, 8}, {0, 3},
    {5, 8}, {4, 7}, {3, 6}, {1, 4}, {2, 5}, {4, 7}, {4, 2}, {6, 4}, {4, 2},
};
constexpr ExchangePair kMedian25[] = {
    {0, 1},   {3, 4},   {2, 4},   {2, 3},   {6, 7},   {5, 7},   {5, 6},   {9, 10},  {8, 10},  {8, 9},
    {12, 13}, {11, 13}, {11, 12}, {15, 16}, {14, 16}, {14, 15}, {18, 19}, {17, 19}, {17, 18}, {21, 22},
    {20, 22}, {20, 21}, {23, 24}, {2, 5},   {3, 6},   {0, 6},   {0, 3},   {4, 7},   {1, 7},   {1, 4},
    {11, 14}, {8, 14},  {8, 11},  {12, 15}, {9, 15},  {9, 12},  {13, 16}, {10, 16}, {10, 13}, {20, 23},
    {17, 23}, {17, 20}, {21, 24}, {18, 24}, {18, 21}, {19, 22}, {8, 17},  {9, 18},  {0, 18},  {0, 9},
    {10, 19}, {1, 19},  {1, 10},  {11, 20}, {2, 20},  {2, 11},  {12, 21}, {3, 21},  {3, 12},  {13, 22},
    {4, 22},  {4, 13},  {14, 23}, {5, 23},  {5, 14},  {15, 24}, {6, 24},  {6, 15},  {7, 16},  {7, 19},
    {13, 21}, {15, 23}, {7, 13},  {7, 15},  {1, 9},   {3, 11},  {5, 17},  {11, 17}, {9, 17},  {4, 10},
    {6, 12},  {7, 14},  {4, 6},   {4, 7},   {12, 14}, {10, 14}, {6, 7},   {10, 12}, {6, 10},  {6, 17},
    {12, 17}, {7, 17},  {7, 10},  {12, 18}, {7, 12},  {10, 18}, {12, 20}, {10, 20}, {10, 12},
};

// Branch-free compare-exchange: with random pixels a branch would be mispredicted half
// the time. On byte vectors it works lane by lane.
template <class T> GF_LANE_INLINE void Exchange(T& a, T& b)
{
    const T x = a, y = b;
    a = x < y ? x : y;
    b = x < y ? y : x;
}

// Expands the network at compile time, so that the values can live in registers.
template <const auto& NET, class T, size_t... I> GF_LANE_INLINE void RunNetwork(T* p, std::index_sequence<I...>)
{
    (Exchange(p[NET[I].a], p[NET[I].b]), ...);
}

// The medians of 9 and 25 values (ints, or byte vectors lane by lane); p is reordered.
template <class T> GF_LANE_INLINE T Median9(T* p)
{
    RunNetwork<kMedian9>(p, std::make_index_sequence<std::size(kMedian9)>());
    return p[4];
}

template <class T> GF_LANE_INLINE T Median25(T* p)
{
    RunNetwork<kMedian25>(p, std::make_index_sequence<std::size(kMedian25)>());
    return p[12];
}

// Fills v with the (2 r + 1)^2 values at(dx, dy) of a window, row by row, and sets their
// extremes.
template <class T, class Read> inline void Window(int r, const Read& at, T* v, T& mn, T& mx)
{
    int k = 0;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            v[k++] = at(dx, dy);
    mn = v[0];
    mx = v[0];
    for (int i = 1; i < k; ++i)
    {
        mn = v[i] < mn ? v[i] : mn;
        mx = mx < v[i] ? v[i] : mx;
    }
}

typedef uint8_t U8x32 __attribute__((vector_size(32)));
// For loads from any address: one 32-byte load, never split into halves.
typedef uint8_t U8x32Unaligned __attribute__((vector_size(32), aligned(1), may_alias));

// The median of the (2 R + 1)^2 window around each of the 32 bytes at i; rows[k] is
// window row k, and every byte's neighbours lie whole pixels (bpp bytes) and whole rows
// away, whatever its channel. Only the bytes that `keep` marks with 0xFF are written
// (all when keep is null).
template <int R>
GF_LANE_INLINE void Median32(const BYTE* const* rows, BYTE* out, const BYTE* keep, size_t i, ptrdiff_t bpp)
{
    constexpr int kSide = 2 * R + 1;
    U8x32 v[kSide * kSide];
#pragma GCC unroll 5
    for (int k = 0; k < kSide; ++k)
#pragma GCC unroll 5
        for (int j = 0; j < kSide; ++j)
            v[k * kSide + j] = *reinterpret_cast<const U8x32Unaligned*>(rows[k] + i + (j - R) * bpp);
    // The networks leave the median in the middle slot.
    if constexpr (R == 1)
        RunNetwork<kMedian9>(v, std::make_index_sequence<std::size(kMedian9)>());
    else
        RunNetwork<kMedian25>(v, std::make_index_sequence<std::size(kMedian25)>());
    U8x32 m = v[kSide * kSide / 2];
    if (keep)
    {
        const U8x32 k = *reinterpret_cast<const U8x32Unaligned*>(keep + i);
        const U8x32 old = *reinterpret_cast<const U8x32Unaligned*>(out + i);
        m = (m & k) | (old & ~k);
    }
    std::memcpy(out + i, &m, 32);
}

// Median32 over the bytes [begin, end) of a row, whose neighbours must lie inside their
// rows. Returns where it stopped: only a range shorter than a vector is left to the caller.
template <int R>
GF_LANE_INLINE size_t MedianRunNet(const BYTE* const* rows, BYTE* out, const BYTE* keep, size_t begin, size_t end,
                                   int bpp)
{
    if (end < begin + 32)
        return begin;
    size_t i = begin;
    for (; i + 32 <= end; i += 32)
        Median32<R>(rows, out, keep, i, bpp);
    // The last vector overlaps the one before: its bytes come out the same again.
    if (i < end)
        Median32<R>(rows, out, keep, end - 32, bpp);
    return end;
}

// The 3 x 3 and 5 x 5 medians straight from the window's values through an exchange
// network: cheaper than sliding a histogram. Inner pixels go a vector at a time, border
// pixels one byte at a time. Unless they can go straight out, each row's medians land in
// a row buffer, then go out blended and limited to the selected bytes.
template <int R>
void MedianBandNet(const BYTE* src, int width, int height, int srcRowBytes, int bpp, BYTE* dst, int dstRowBytes,
                   UINT32 mask, int32_t blend, int y0, int y1)
{
    constexpr int kSide = 2 * R + 1;
    const size_t rowLen = size_t(width) * bpp;
    const bool all = mask == (1u << bpp) - 1u;
    const std::vector<BYTE> selected = SelectedBytes(rowLen, bpp, mask);
    // At full strength rows go straight to the destination, leaving unselected bytes alone.
    const bool direct = blend >= 65536;
    const BYTE* keep = direct && !all ? selected.data() : nullptr;
    std::vector<BYTE> buffer(direct ? 0 : rowLen);
    // Bytes of the pixels R .. width - R - 1, whose neighbours need no clamping.
    const size_t innerBegin = std::min(rowLen, size_t(R) * bpp);
    const size_t innerEnd = width >= kSide ? rowLen - size_t(R) * bpp : innerBegin;
    for (int y = y0; y < y1; ++y)
    {
        const BYTE* rows[kSide];
        for (int k = 0; k < kSide; ++k)
            rows[k] = src + size_t(ClampInt(y - R + k, 0, height - 1)) * srcRowBytes;
        BYTE* d = dst + size_t(y) * dstRowBytes;
        BYTE* med = direct ? d : buffer.data();
        auto one = [&](size_t i)
        {
            if (!selected[i])
                return;
            const int x = int(i / bpp), c = int(i % bpp);
            int v[kSide * kSide];
            for (int k = 0; k < kSide; ++k)
                for (int j = 0; j < kSide; ++j)
                    v[k * kSide + j] = rows[k][size_t(ClampInt(x + j - R, 0, width - 1)) * bpp + c];
            med[i] = BYTE(R == 1 ? Median9(v) : Median25(v));
        };
        size_t i = 0;
        for (; i < innerBegin; ++i)
            one(i);
        i = gf::LaneKernel<&MedianRunNet<R>>::Run(rows, med, keep, i, innerEnd, bpp);
        for (; i < rowLen; ++i)
            one(i);
        if (direct)
            continue;
        if (blend < 65536)
        {
            const BYTE* s = rows[R];
            for (size_t j = 0; j < rowLen; ++j)
            {
                const int m = med[j], sv = s[j];
                med[j] = BYTE(sv + (((m - sv) * blend + 32768) >> 16));
            }
        }
        if (all)
            std::memcpy(d, med, rowLen);
        else
            StoreSelected(d, med, selected.data(), rowLen);
    }
}

// One value of the adaptive median: z is kept unless it is an extreme of its window, or
// the window's own median is extreme in both the 3 x 3 and the 5 x 5 window.
template <class Read> int AdaptiveMedian(int z, const Read& at)
{
    int v[25];
    int mn, mx;
    Window(1, at, v, mn, mx);
    if (mn == mx)
        return z;
    const int med = Median9(v);
    if (mn < med && med < mx)
        return (mn < z && z < mx) ? z : med;

    Window(2, at, v, mn, mx);
    const int med5 = Median25(v);
    if (mn < med5 && med5 < mx)
        return (mn < z && z < mx) ? z : med5;
    return med5;
}

// sizeof(V) consecutive bytes from p in one load (32 bytes never split into halves).
template <class V> GF_LANE_INLINE V LoadLanes(const BYTE* p)
{
    if constexpr (sizeof(V) == 32)
        return *reinterpret_cast<const U8x32Unaligned*>(p);
    else
    {
        V v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
}

// Window for sizeof(V) consecutive bytes at once, lane by lane: the (2 r + 1)^2
// neighbourhoods of the bytes from p (pixels bpp bytes apart, rows `row` bytes apart).
template <int R, class V>
GF_LANE_INLINE void LaneWindow(const BYTE* p, ptrdiff_t row, int bpp, V* v, V& mn, V& mx)
{
    constexpr int kSide = 2 * R + 1, kCount = kSide * kSide;
#pragma GCC unroll 5
    for (int dy = -R; dy <= R; ++dy)
#pragma GCC unroll 5
        for (int dx = -R; dx <= R; ++dx)
            v[(dy + R) * kSide + dx + R] = LoadLanes<V>(p + dy * row + dx * bpp);
    mn = mx = v[0];
    for (int t = 1; t < kCount; ++t)
    {
        mn = v[t] < mn ? v[t] : mn;
        mx = mx < v[t] ? v[t] : mx;
    }
}

// AdaptiveMedian for sizeof(V) consecutive bytes at once; p points at the first centre
// byte, whose whole 5 x 5 neighbourhood lies inside the image.
template <class V> GF_LANE_INLINE V AdaptiveMedianLanes(const BYTE* p, ptrdiff_t row, int bpp)
{
    V v[25], mn, mx;
    LaneWindow<1>(p, row, bpp, v, mn, mx);
    const V z = v[4];
    const V med = Median9(v);
    const auto flat = mn == mx;
    const auto settled = (mn < med) & (med < mx);
    const auto inside = (mn < z) & (z < mx);
    const V small = inside ? z : med;

    V mn5, mx5;
    LaneWindow<2>(p, row, bpp, v, mn5, mx5);
    const V med5 = Median25(v);
    const auto keepZ5 = (mn5 < med5) & (med5 < mx5) & (mn5 < z) & (z < mx5);
    const V large = keepZ5 ? z : med5;
    return flat ? z : (settled ? small : large);
}

// The adaptive median of the bytes [i, end) of one row of `o` (the untouched picture) into
// d, the bytes `keep` marks with 0xFF only; every byte's 5 x 5 neighbourhood lies inside
// the image. Returns where it stopped: fewer than 16 bytes are left to the caller.
template <class V>
GF_LANE_INLINE size_t AdaptiveRunLanes(const BYTE* o, BYTE* d, const BYTE* keep, size_t i, size_t end,
                                       ptrdiff_t row, int bpp)
{
    for (; i + sizeof(V) <= end; i += sizeof(V))
    {
        const V out = AdaptiveMedianLanes<V>(o + i, row, bpp);
        const V k = LoadLanes<V>(keep + i), z = LoadLanes<V>(o + i);
        const V result = (out & k) | (z & ~k);
        std::memcpy(d + i, &result, sizeof result);
    }
    if constexpr (sizeof(V) > 16)
        return AdaptiveRunLanes<U8x16>(o, d, keep, i, end, row, bpp);
    else
        return i;
}

GF_LANE_INLINE size_t AdaptiveRun16(const BYTE* o, BYTE* d, const BYTE* keep, size_t i, size_t end,
                                    ptrdiff_t row, int bpp)
{
    return AdaptiveRunLanes<U8x16>(o, d, keep, i, end, row, bpp);
}

GF_LANE_INLINE size_t AdaptiveRun32(const BYTE* o, BYTE* d, const BYTE* keep, size_t i, size_t end,
                                    ptrdiff_t row, int bpp)
{
    return AdaptiveRunLanes<U8x32>(o, d, keep, i, end, row, bpp);
}
} // namespace

BOOL _is5_MedianFilterImage(const BYTE* pSrc, int width, int height, int bytesPerPixel, int srcRowBytes,
                            BYTE* pDst, int dstRowBytes, int window, double strength, UINT32 channelFlags)
{
    if (!CheckBuffer(pSrc, width, height, bytesPerPixel, srcRowBytes) ||
        !CheckBuffer(pDst, width, height, bytesPerPixel, dstRowBytes))
        return FALSE;
    if (window < 0 || window > kMaxRankWindow || !(strength == strength))
    {
        _is5_SetLastError(IS_ERR_BADPARAM);
        return FALSE;
    }
    const UINT32 mask = ChannelMask(channelFlags, bytesPerPixel);
    if (!mask)
        return FALSE;
    return Guarded(
        [&]
        {
            std::vector<BYTE> keep;
            const BYTE* src =
                SourceFor(pSrc, width, height, bytesPerPixel, srcRowBytes, pDst, dstRowBytes, keep);
            const int32_t blend = int32_t(std::lround(std::clamp(strength, 0.0, 1.0) * 65536.0));
            if (window <= 1 || blend == 0)
            {
                CopyChannels(src, width, height, bytesPerPixel, srcRowBytes, pDst, dstRowBytes, mask);
                return true;
            }
            const bool columns = window >= kMinColumnWindow && window <= kMaxColumnWindow;
            const double work =
                double(width) * height * bytesPerPixel * (columns ? kMinColumnWindow : window) * 2.0;
            // Each band rebuilds its column histograms from `window` rows: keep bands taller.
            int bands = BandCount(height, std::max(8, window), work);
            // The exchange networks start a band at no cost: cut them finer, so that a thread
            // held up elsewhere leaves little behind.
            if (window == 3 || window == 5)
                bands = gf::SlicesFor(height, bands, 32);
            gf::ParallelFor(height, bands,
                            [&](int y0, int y1)
                            {
                                if (window == 3)
                                {
                                    MedianBandNet<1>(src, width, height, srcRowBytes, bytesPerPixel, pDst,
                                                     dstRowBytes, mask, blend, y0, y1);
                                    return;
                                }
                                if (window == 5)
                                {
                                    MedianBandNet<2>(src, width, height, srcRowBytes, bytesPerPixel, pDst,
                                                     dstRowBytes, mask, blend, y0, y1);
                                    return;
                                }
                                if (columns)
                                {
                                    MedianBandColumns(src, width, height, srcRowBytes, bytesPerPixel, pDst,
                                                      dstRowBytes, window, mask, blend, y0, y1);
                                    return;
                                }
                                WithLayout(bytesPerPixel, mask,
                                           [&](auto bppTag, auto maskTag)
                                           {
                                               MedianBand<decltype(bppTag)::value, decltype(maskTag)::value>(
                                                   src, width, height, srcRowBytes, pDst, dstRowBytes, window,
                                                   mask, blend, y0, y1);
                                           });
                            });
            return true;
        });
}

BOOL _is5_DespeckleImage(BYTE* pImage, int width, int height, int bytesPerPixel, int rowBytes,
                         UINT32 channelFlags)
{
    if (!CheckBuffer(pImage, width, height, bytesPerPixel, rowBytes))
        return FALSE;
    const UINT32 mask = ChannelMask(channelFlags, bytesPerPixel);
    if (!mask)
        return FALSE;
    return Guarded(
        [&]
        {
            // The filter reads the untouched picture while it writes the image.
            const int bpp = bytesPerPixel;
            const size_t row = size_t(width) * bpp;
            std::vector<BYTE> orig(row * height);
            for (int y = 0; y < height; ++y)
                std::memcpy(orig.data() + row * y, pImage + size_t(y) * rowBytes, row);
            const std::vector<BYTE> selected = SelectedBytes(row, bpp, mask);
            // Bytes of the pixels 2 .. width - 3, whose 5 x 5 neighbourhood needs no clamping.
            const size_t innerBegin = size_t(2) * bpp;
            const size_t innerEnd = row - size_t(2) * bpp; // used only when width >= 5
            // Cut finely: how long a row takes depends on the picture.
            const int bands =
                gf::SlicesFor(height, BandCount(height, 16, double(width) * height * bpp * 8.0), 16);
            gf::ParallelFor(height, bands,
                            [&](int y0, int y1)
                            {
                                for (int y = y0; y < y1; ++y)
                                {
                                    BYTE* d = pImage + size_t(y) * rowBytes;
                                    const BYTE* o = orig.data() + row * y;
                                    auto one = [&](size_t i)
                                    {
                                        if (!selected[i])
                                            return;
                                        const int x = int(i / bpp), c = int(i % bpp);
                                        auto at = [&](int dx, int dy)
                                        {
                                            const int yy = ClampInt(y + dy, 0, height - 1);
                                            const int xx = ClampInt(x + dx, 0, width - 1);
                                            return int(orig[row * yy + size_t(xx) * bpp + c]);
                                        };
                                        d[i] = BYTE(AdaptiveMedian(o[i], at));
                                    };
                                    size_t i = 0;
                                    if (y >= 2 && y + 2 < height && width >= 5)
                                    {
                                        for (; i < innerBegin; ++i)
                                            one(i);
                                        i = gf::WidthKernel<AdaptiveRun16, AdaptiveRun32>::Run(
                                            o, d, selected.data(), i, innerEnd, ptrdiff_t(row), bpp);
                                    }
                                    for (; i < row; ++i)
                                        one(i);
                                }
                            });
            return true;
        });
}
