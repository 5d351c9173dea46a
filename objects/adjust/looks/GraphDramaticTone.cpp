/*
 * Applies local histogram equalisation to luminance. DramaticToneBuffer first finds the image's
 * luminance range row by row in parallel. It then splits the image into a grid of tiles and, per
 * tile, counts normalised luminance into 500 bins and turns the counts into a mapping with
 * ClipAndRedistribute, SetEqualizedFrom and BlendTowardIdentity. Each pixel's new luminance is
 * interpolated bilinearly from the mappings of the four surrounding tile centres, and its blue,
 * green and red are multiplied by new over old luminance while alpha is kept. Every pass has an
 * eight-pixel lane kernel repeating the scalar arithmetic, switched by s_lanesOn.
 */
#include "objects/adjust/looks/GraphDramaticTone.h"

#include "imaging/Histogram.h"
#include "imaging/PlanarBitmap.h"
#include "imaging/SimdLanes.h"
#include "platform/base/Parallel.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

// The lane helpers pass vectors by value; they are always inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

GF_REGISTER_NODE(NODE_DRAMATICTONE, CGraphDramaticTone)

namespace
{
// Bins of each tile's count histogram over normalised luminance 0..1.
constexpr int kBins = 500;
// Evaluates to 5; it is passed to ClipAndRedistribute.
constexpr float kClipFactor = (1 - 0.5f) * 7 + 1.5f;

using gf::planar::kByteToUnit;
using gf::planar::UnitToByte;

inline float Luminance(const BYTE* p)
{
    // Bytes 2, 1 and 0 are weighted as red, green and blue.
    return 0.299f * kByteToUnit[p[2]] + 0.587f * kByteToUnit[p[1]] + 0.114f * kByteToUnit[p[0]];
}

// Tiles along one axis of `size` pixels with `n` tiles nominally: tile k spans
// [start[k], start[k + 1]); the centres are where the mappings apply fully.
struct TileAxis
{
    std::vector<int> start;
    std::vector<double> centre;
    // Per pixel: the tile whose centre is at or before it, the next one, and the
    // weight of the next one.
    std::vector<int> lo, hi;
    std::vector<float> weight;

    // Example size 100, n 5.5: tile is 18.18 and five whole tiles cover 90.9, so a sixth tile
    // takes the rest. The starts are 0, 18, 36, 54, 72, 90, 100 and the centres 9, 27, 45, 63, 81,
    // 95.
    TileAxis(int size, double n)
    {
        double tile = size / n;
        // A tile narrower than one pixel, as when n exceeds size, becomes one tile spanning the
        // whole axis.
        if (!(tile >= 1))
            tile = size;
        int count = std::max(1, static_cast<int>(size / tile));
        if (count * tile < size)
            ++count;
        start.resize(count + 1);
        for (int k = 0; k < count; ++k)
            start[k] = std::min(size, static_cast<int>(k * tile));
        start[count] = size;
        centre.resize(count);
        for (int k = 0; k < count; ++k)
            centre[k] = (start[k] + start[k + 1]) * 0.5;
        lo.resize(size);
        hi.resize(size);
        weight.resize(size);
        int k = 0;
        for (int x = 0; x < size; ++x)
        {
            // Pixel centres lie at x + 0.5, and k only moves forward as x grows, so the walk over
            // all pixels is linear.
            const double at = x + 0.5;
            while (k + 1 < count && centre[k + 1] <= at)
                ++k;
            // Before the first centre and past the last, a pixel uses that one tile's mapping
            // alone. In between, taking x = 20 in the example above, 20.5 lies between centres 9
            // and 27, giving weight (20.5 - 9) / 18 = 0.64 toward tile 1.
            if (at <= centre[0])
            {
                lo[x] = hi[x] = 0;
                weight[x] = 0;
            }
            else if (k + 1 >= count)
            {
                lo[x] = hi[x] = count - 1;
                weight[x] = 0;
            }
            else
            {
                lo[x] = k;
                hi[x] = k + 1;
                weight[x] = static_cast<float>((at - centre[k]) / (centre[k + 1] - centre[k]));
            }
        }
    }
    int Count() const { return static_cast<int>(centre.size()); }
};
} // namespace

namespace
{
// CHistogram::Lookup of a mapping at x, split so that the position inside the bins
// (the same for mappings of one range and count) is found once for all four.
struct LookupPosition
{
    int m;
    float frac;
};

// The place of x in [min, max] as CHistogram computes it; over 0..1 that is x itself.
inline float Fraction(const CHistogram& h, float x)
{
    // The common 0..1 range skips the division; a zero-width range gives 0.
    if (h.m_fMin == 0 && h.m_fMax == 1)
        return x;
    return h.m_fMax == h.m_fMin ? 0.0f : (x - h.m_fMin) / (h.m_fMax - h.m_fMin);
}

// CHistogram::Add(x, 1) without the call.
inline void Count(CHistogram& h, float x, int& lowest, int& highest)
{
    // Values below m_fMin, above m_fMax, or NaN are not counted. With 500 bins over 0..1, x = 0.5
    // lands in bin int(499 * 0.5) = 249.
    if (!(x >= h.m_fMin) || x > h.m_fMax)
        return;
    const int e = std::clamp(static_cast<int>((h.m_nCount - 1) * Fraction(h, x)), 0, h.m_nCount - 1);
    h.m_pBins[e] += 1;
    lowest = std::min(lowest, e);
    // The range of touched bins is carried in the caller's locals, which the caller writes back to
    // m_nLowest and m_nHighest.
    highest = std::max(highest, e);
}

inline LookupPosition PositionOf(const CHistogram& h, float x)
{
    const int n = h.m_nCount;
    float t = Fraction(h, x);
    // NaN and values below 0 become 0; values above 1 become 1.
    if (!(t >= 0))
        t = 0;
    if (t > 1)
        t = 1;
    // t is spread over n - 2 steps, so m + 1 stays inside the bins. With n = 10, t = 0.55 gives d
    // = 4.4, m = 4, frac 0.4; t = 1 gives m = 8, frac 0.
    const float d = (n - 2) * t;
    const int e = static_cast<int>(d);
    return {std::min(n - 2, e), d - e};
}

inline float ValueAt(const float* bins, LookupPosition p)
{
    return bins[p.m] + (bins[p.m + 1] - bins[p.m]) * p.frac;
}
} // namespace

namespace
{
// Read wherever a pass chooses between lanes and scalar loop. SetDramaticToneLanesForTesting sets
// it process-wide, and false sends every pass through the scalar loops.
std::atomic<bool> s_lanesOn{true};

using gf::algo::VecD8;
using gf::algo::VecF8;
using gf::algo::VecI8;

// The last pass over eight pixels at a time, lane by lane the arithmetic of the
// pixel loop: every mapping spans 0..1 with `positions` + 2 entries, stored one
// after another `stride` floats apart.
struct ToneLanesJob
{
    const float* bins;
    // Floats per mapping, the mappings' shared m_nCount; tile t's entries start at t * stride.
    int stride;
    // stride - 2, the n - 2 of PositionOf.
    int positions;
    const int* lo;
    const int* hi;
    const float* weight;
    float mn, range;
};

// Eight pixels: their bytes, their channels as units (byte * (1/255) in double,
// rounded to float) and their normalised luminance, as the pixel loop has them.
struct PixelLanes
{
    VecI8 px;
    VecF8 b, g, r, y, v;
};
GF_LANE_INLINE PixelLanes LoadPixelLanes(const BYTE* in, float mn, float range, bool normalise = true)
{
    PixelLanes l;
    // Each 32-bit lane holds one pixel's four bytes; the shifts by 0, 8 and 16 below take the
    // bytes the scalar code reads as p[0], p[1] and p[2].
    std::memcpy(&l.px, in, sizeof l.px);
    const VecI8 mask = VecI8{} + 0xFF;
    auto unit = [](VecI8 c) __attribute__((always_inline))
    { return __builtin_convertvector(__builtin_convertvector(c, VecD8) * (1.0 / 255), VecF8); };
    l.b = unit(l.px & mask);
    l.g = unit((l.px >> 8) & mask);
    l.r = unit((l.px >> 16) & mask);
    l.y = 0.299f * l.r + 0.587f * l.g + 0.114f * l.b;
    if (normalise)
    {
        const VecF8 v = (l.y - mn) / range;
        // Negative values clamp to 0, as in the scalar normalised lambda.
        l.v = v < 0 ? VecF8{} : v;
    }
    return l;
}

// The smallest and largest luminance of pixels 0 .. w - w % 8 of a row into *mn
// and *mx; returns how many it looked at.
GF_LANE_INLINE int LuminanceRangeLanes(const BYTE* in, int w, float* mn, float* mx)
{
    const int end = w - w % 8;
    if (end == 0)
        return 0;
    // Seeded from the first eight pixels, so no lane starts from an invented extreme; the caller's
    // *mn and *mx are merged in at the end.
    VecF8 lo = LoadPixelLanes(in, 0, 1, false).y, hi = lo;
    for (int x = 8; x < end; x += 8)
    {
        const VecF8 y = LoadPixelLanes(in + static_cast<size_t>(x) * 4, 0, 1, false).y;
        lo = y < lo ? y : lo;
        hi = y > hi ? y : hi;
    }
    for (int k = 0; k < 8; ++k)
    {
        *mn = std::min(*mn, lo[k]);
        *mx = std::max(*mx, hi[k]);
    }
    return end;
}

// Counts pixels 0 .. n - n % 8 of a tile row into 500 bins over 0..1 as Count does;
// returns how many it did.
GF_LANE_INLINE int ToneCountLanes(const BYTE* in, int n, float mn, float range, float* bins, int* lowest,
                                  int* highest)
{
    const int end = n - n % 8;
    int lo = *lowest, hi = *highest;
    for (int x = 0; x < end; x += 8, in += 32)
    {
        const VecF8 v = LoadPixelLanes(in, mn, range).v;
        // The lane form of Count for a 0..1 histogram with kBins bins, where Fraction is v itself.
        const VecI8 e = __builtin_convertvector(static_cast<float>(kBins - 1) * v, VecI8);
        for (int k = 0; k < 8; ++k)
        {
            // Lanes outside 0..1, or NaN, are skipped, as Count skips them.
            if (!(v[k] >= 0) || v[k] > 1)
                continue;
            const int at = std::clamp(e[k], 0, kBins - 1);
            bins[at] += 1;
            lo = std::min(lo, at);
            hi = std::max(hi, at);
        }
    }
    *lowest = lo;
    *highest = hi;
    return end;
}

// Pixels 0 .. w - w % 8 of one row; returns how many it did.
GF_LANE_INLINE int ToneRowLanes(const ToneLanesJob* job, const BYTE* in, BYTE* out, int w, const float* top,
                                const float* bottom, float wy)
{
    const VecF8 zero = {}, one = zero + 1.0f;
    const VecI8 last = (VecI8{} + job->positions), stride = VecI8{} + job->stride;
    const VecF8 positions = __builtin_convertvector(last, VecF8);
    const VecI8 mask = VecI8{} + 0xFF;
    const int end = w - w % 8;
    for (int x = 0; x < end; x += 8, in += 32, out += 32)
    {
        const PixelLanes l = LoadPixelLanes(in, job->mn, job->range);
        const VecI8 px = l.px;
        const VecF8 b = l.b, g = l.g, r = l.r, v = l.v;
        // The same clamp and split as PositionOf, with positions = n - 2.
        VecF8 t = v >= 0 ? v : zero;
        t = t > 1 ? one : t;
        const VecF8 d = positions * t;
        const VecI8 e = __builtin_convertvector(d, VecI8);
        const VecI8 m = e < last ? e : last;
        const VecF8 frac = d - __builtin_convertvector(e, VecF8);

        VecI8 i0, i1;
        std::memcpy(&i0, job->lo + x, sizeof i0);
        std::memcpy(&i1, job->hi + x, sizeof i1);
        VecF8 wx;
        std::memcpy(&wx, job->weight + x, sizeof wx);
        // top and bottom point at the first mapping of a tile row, so tile i's entry m sits at i *
        // stride + m.
        const VecI8 at0 = i0 * stride + m, at1 = i1 * stride + m;
        auto valueAt = [&](const float* bins, VecI8 at) __attribute__((always_inline))
        {
            VecF8 lo, hi;
            for (int k = 0; k < 8; ++k)
            {
                lo[k] = bins[at[k]];
                hi[k] = bins[at[k] + 1];
            }
            return lo + (hi - lo) * frac;
        };
        const VecF8 a = valueAt(top, at0), bb = valueAt(top, at1);
        const VecF8 c = valueAt(bottom, at0), dd = valueAt(bottom, at1);
        const VecF8 upper = a + (bb - a) * wx;
        const VecF8 lower = c + (dd - c) * wx;
        const VecF8 v2 = upper + (lower - upper) * wy;
        // As in the scalar loop, luminance 0 keeps the pixel's colour.
        const VecF8 ratio = v == 0 ? one : v2 / v;

        // value * 255 in double, clamped to 0..255 (NaN gives 0), truncated.
        auto toByte = [](VecF8 f) __attribute__((always_inline))
        {
            const VecD8 dv = __builtin_convertvector(f, VecD8) * 255.0;
            const VecD8 none = {}, full = none + 255.0;
            VecD8 clamped = dv > 0 ? dv : none;
            clamped = dv >= 255 ? full : clamped;
            return __builtin_convertvector(clamped, VecI8);
        };
        // Alpha is kept from the source pixel's top byte.
        const VecI8 result = toByte(b * ratio) | (toByte(g * ratio) << 8) | (toByte(r * ratio) << 16) |
                             (px & (mask << 24));
        std::memcpy(out, &result, sizeof result);
    }
    return end;
}
} // namespace

// A process-wide switch: every later read of s_lanesOn sees the new value.
void SetDramaticToneLanesForTesting(bool on)
{
    s_lanesOn = on;
}

void DramaticToneBuffer(BYTE* bgra, int w, int h, float strength, double n)
{
    // In place works because the earlier passes only read, and the last pass reads each pixel
    // before writing it; copy does nothing when in == out.
    DramaticToneBuffer(bgra, bgra, w, h, strength, n);
}

void DramaticToneBuffer(const BYTE* in, BYTE* out, int w, int h, float strength, double n)
{
    // Null buffers or an empty size leave out untouched.
    if (!in || !out || w <= 0 || h <= 0)
        return;
    const size_t count = static_cast<size_t>(w) * h;
    // Row y counts from the top; the buffers are bottom-up.
    auto row = [&](long long y) { return in + static_cast<size_t>(h - 1 - y) * w * 4; };
    auto outRow = [&](long long y) { return out + static_cast<size_t>(h - 1 - y) * w * 4; };
    auto copy = [&]
    {
        if (in != out)
            std::memcpy(out, in, count * 4);
    };

    // The luminance range.
    std::vector<float> rowMin(h), rowMax(h);
    // The same band count is reused for the last pass.
    const int threads = gf::BandsFor(h, 16, double(count), 1 << 16);
    gf::ParallelFor(h, threads,
                    [&](long long y0, long long y1)
                    {
                        for (long long y = y0; y < y1; ++y)
                        {
                            const BYTE* src = row(y);
                            // Seeded with the row's first pixel, which the lane kernel also sees.
                            // The scalar loop continues from where the lanes stopped: x stays 0
                            // when lanes are off or w < 8.
                            float mn = Luminance(src), mx = mn;
                            int x = 0;
                            if (s_lanesOn)
                            {
                                x = gf::LaneKernel<&LuminanceRangeLanes>::Run(src, w, &mn, &mx);
                                src += static_cast<size_t>(x) * 4;
                            }
                            for (; x < w; ++x, src += 4)
                            {
                                const float v = Luminance(src);
                                mn = std::min(mn, v);
                                mx = std::max(mx, v);
                            }
                            rowMin[y] = mn;
                            rowMax[y] = mx;
                        }
                    });
    const float mn = *std::min_element(rowMin.begin(), rowMin.end());
    const float mx = *std::max_element(rowMax.begin(), rowMax.end());
    if (!(mx > mn))
        return copy(); // one luminance everywhere: nothing to equalise
    const float range = mx - mn;
    // Matches the v of LoadPixelLanes: the darkest pixel gives 0, the brightest 1, and negatives
    // from rounding clamp to 0.
    auto normalised = [mn, range](const BYTE* p)
    {
        const float v = (Luminance(p) - mn) / range;
        return v < 0 ? 0.0f : v;
    };

    // One mapping per tile.
    const TileAxis ax(w, n), ay(h, n);
    const int tx = ax.Count(), ty = ay.Count();
    std::vector<CHistogram> maps(static_cast<size_t>(tx) * ty);
    // Tiles are numbered row by row: with tx = 6, t = 13 is column 1 of tile row 2. Each tile
    // writes only maps[t], so tiles run independently.
    gf::ParallelFor(static_cast<long long>(tx) * ty, gf::ThreadsFor(double(count), 1 << 16),
                    [&](long long t0, long long t1)
                    {
                        for (long long t = t0; t < t1; ++t)
                        {
                            const int i = static_cast<int>(t % tx), j = static_cast<int>(t / tx);
                            CHistogram counts;
                            counts.Setup(kBins, 0, 1);
                            counts.Fill(0);
                            // lowest and highest start from the histogram's own values and are
                            // written back before ClipAndRedistribute.
                            int lowest = counts.m_nLowest, highest = counts.m_nHighest;
                            for (int y = ay.start[j]; y < ay.start[j + 1]; ++y)
                            {
                                const BYTE* p = row(y) + static_cast<size_t>(ax.start[i]) * 4;
                                int x = ax.start[i];
                                if (s_lanesOn)
                                {
                                    const int done = gf::LaneKernel<&ToneCountLanes>::Run(
                                        p, ax.start[i + 1] - x, mn, range, counts.m_pBins, &lowest, &highest);
                                    x += done;
                                    p += static_cast<size_t>(done) * 4;
                                }
                                for (; x < ax.start[i + 1]; ++x, p += 4)
                                    Count(counts, normalised(p), lowest, highest);
                            }
                            counts.m_nLowest = lowest;
                            counts.m_nHighest = highest;
                            // Clipped with kClipFactor, equalised over 0..1, then passed to
                            // BlendTowardIdentity with strength, which Process gives as 0..1.
                            counts.ClipAndRedistribute(kClipFactor);
                            maps[t].SetEqualizedFrom(counts, 0, 1);
                            maps[t].BlendTowardIdentity(strength);
                        }
                    });
    // Every mapping covers the same range with the same bins (0..1 from the
    // equalisation), so one position serves all four lookups of a pixel.
    for (const CHistogram& map : maps)
        if (map.m_nCount != maps[0].m_nCount || map.m_fMin != maps[0].m_fMin ||
            map.m_fMax != maps[0].m_fMax || map.m_nCount < 2 || !map.m_pBins)
            return copy();
    // Per tile, a pointer to its mapping's bins, indexed like maps.
    std::vector<const float*> bins(maps.size());
    for (size_t t = 0; t < maps.size(); ++t)
        bins[t] = maps[t].m_pBins;
    const CHistogram& shape = maps[0];

    // For the lanes: the mappings one after another, over 0..1.
    const int stride = shape.m_nCount;
    // The lanes need mappings over exactly 0..1 and at least one run of eight pixels per row.
    const bool lanes = s_lanesOn && shape.m_fMin == 0 && shape.m_fMax == 1 && w >= 8;
    std::vector<float> all;
    if (lanes)
    {
        // all holds every mapping's stride floats back to back in tile order, so one tile row
        // forms a contiguous block.
        all.resize(maps.size() * stride);
        for (size_t t = 0; t < maps.size(); ++t)
            std::copy_n(maps[t].m_pBins, stride, &all[t * stride]);
    }
    // all may be empty here; job is read only when lanes is true.
    const ToneLanesJob job{all.data(), stride, stride - 2, ax.lo.data(), ax.hi.data(), ax.weight.data(), mn, range};

    gf::ParallelFor(h, threads,
                    [&](long long y0, long long y1)
                    {
                        for (long long y = y0; y < y1; ++y)
                        {
                            const BYTE* p = row(y);
                            BYTE* q = outRow(y);
                            const float wy = ay.weight[y];
                            // top and bottom hold the mappings of the tile rows around this pixel
                            // row; top[i] is tile i of the upper row.
                            const float* const* top = &bins[static_cast<size_t>(ay.lo[y]) * tx];
                            const float* const* bottom = &bins[static_cast<size_t>(ay.hi[y]) * tx];
                            int x = 0;
                            if (lanes)
                            {
                                x = gf::LaneKernel<&ToneRowLanes>::Run(
                                    &job, p, q, w, &all[static_cast<size_t>(ay.lo[y]) * tx * stride],
                                    &all[static_cast<size_t>(ay.hi[y]) * tx * stride], wy);
                                p += x * 4;
                                q += x * 4;
                            }
                            for (; x < w; ++x, p += 4, q += 4)
                            {
                                const float v = normalised(p);
                                const LookupPosition at = PositionOf(shape, v);
                                const int i0 = ax.lo[x], i1 = ax.hi[x];
                                const float wx = ax.weight[x];
                                // Bilinear: first across x within each tile row by wx, then
                                // between the two rows by wy.
                                const float a = ValueAt(top[i0], at), b = ValueAt(top[i1], at);
                                const float c = ValueAt(bottom[i0], at), d = ValueAt(bottom[i1], at);
                                const float upper = a + (b - a) * wx;
                                const float lower = c + (d - c) * wx;
                                const float v2 = upper + (lower - upper) * wy;
                                // Luminance 0 maps to 0 in every table: the darkest pixels keep
                                // their colours.
                                const float ratio = v == 0 ? 1.0f : v2 / v;
                                // With in == out, q is p, so each byte is read before it is
                                // overwritten.
                                const BYTE alpha = p[3];
                                q[0] = UnitToByte(kByteToUnit[p[0]] * ratio);
                                q[1] = UnitToByte(kByteToUnit[p[1]] * ratio);
                                q[2] = UnitToByte(kByteToUnit[p[2]] * ratio);
                                q[3] = alpha;
                            }
                        }
                    });
}

namespace
{
constexpr NodeFrame kDramaticToneFrame{.category = CATEGORY_PROCESSING, .width = 70, .box = 0x000000};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kDramaticToneRows[] = {
    {u"Dramatic Tone ", TYPE_SLIDER, 25.625, 0, 100},
    {u"Radius", TYPE_SLIDER, 5.5, 3, 12},
};
} // namespace

CGraphDramaticTone::CGraphDramaticTone()
    : CGraphNode(u"Dramatic Tone", u"Creates dramatic look by changing local histograms", u"tonemap")
{
    ApplyFrame(*this, kDramaticToneFrame);
    AddRows(*this, kDramaticToneRows);
}

int CGraphDramaticTone::Process(CQuickBitmap* input)
{
    if (!BeginProcessUncopied(*this, input))
        return 0;
    const int w = input->GetWidth(), h = input->GetHeight();
    // strength is the Dramatic Tone row over 100, so the default 25.625 gives 0.25625. The Radius
    // row, at least 1, is the nominal tile count per axis, so a larger value means smaller tiles.
    DramaticToneBuffer(input->GetBits(), m_bmpOutput.GetBits(), w, h,
                       static_cast<float>(GetParamValue(kRowDramaticTone) / 100),
                       std::max(GetParamValue(kRowRadius), 1.0));
    return 1;
}

void CGraphDramaticTone::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Dramatic", u"Dramatic Tone", dc, sx, sy, selectedId, z);
}

void CGraphDramaticTone::ResetParams()
{
    // Radius resets to 4.719, not the declared 5.5.
    ResetToDefaults(*this, kDramaticToneRows, {kRowDramaticTone});
    // Not the declared default:
    ResetRows(*this, {{kRowRadius, 4.719}});
}
