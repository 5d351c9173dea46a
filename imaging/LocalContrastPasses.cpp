#include "imaging/LocalContrastPasses.h"

#include "imaging/SimdLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

namespace gf::local_contrast
{
namespace
{
// Columns handed to one thread at a time: column passes walk down a band of this
// many columns row by row, so every row access is contiguous.
constexpr int kColumnBand = 64;

// Column bands of a w x h plane: fn(x0, x1).
template <class Fn> void ForColumnBands(int w, int h, Fn&& fn)
{
    const long long bands = (w + kColumnBand - 1) / kColumnBand;
    ForRange(bands, static_cast<long long>(kColumnBand) * h,
             [&](long long b0, long long b1)
             {
                 for (long long b = b0; b < b1; ++b)
                     fn(static_cast<int>(b * kColumnBand), static_cast<int>(std::min<long long>(w, (b + 1) * kColumnBand)));
             });
}

// The candidate of an envelope's step, kept only when it moves the value outwards (as
// std::min(v, candidate) and std::max(v, candidate) choose); a smoothing step takes it.
template <int Kind, class T> GF_LANE_INLINE T KeepOutward(T v, T candidate)
{
    if constexpr (Kind == kLowerEnvelope)
        return candidate < v ? candidate : v;
    else if constexpr (Kind == kUpperEnvelope)
        return v < candidate ? candidate : v;
    else
        return candidate;
}

template <int Kind, class T> GF_LANE_INLINE T StepOf(T v, T c, float X, float k)
{
    return KeepOutward<Kind>(v, T((X * c + v) * k));
}

// Four rows of four floats become four columns: r[c][k] = r[k][c] before.
GF_LANE_INLINE void Transposed4x4(gf::algo::VecF4 (&r)[4])
{
    using gf::algo::VecF4;
    const VecF4 t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5);
    const VecF4 t1 = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7);
    const VecF4 t2 = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5);
    const VecF4 t3 = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
    r[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    r[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    r[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    r[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

template <class V> GF_LANE_INLINE void TransposedBlock(V (&r)[sizeof(V) / sizeof(float)])
{
    if constexpr (sizeof(V) == 16)
        Transposed4x4(r);
    else
        gf::algo::Transposed8x8(r);
}

// The row passes take the rows in strips of as many rows as a vector has lanes: a strip
// is moved into a packed buffer (sample x of row r at x * lanes + r) through transposed
// square blocks, so that one vector holds one column of the strip and each step of the
// recursion advances every row of it at once. The rows that do not exist in a short
// strip are zeros, computed and never written back.
template <class V, bool Gather>
GF_LANE_INLINE void MoveStrip(float* v, int w, int y0, int n, float* packed)
{
    constexpr int N = sizeof(V) / sizeof(float);
    float* rows[N];
    for (int r = 0; r < n; ++r)
        rows[r] = v + static_cast<size_t>(y0 + r) * w;
    int x = 0;
    if (n == N)
        for (; x + N <= w; x += N)
        {
            V b[N];
            if constexpr (Gather)
            {
                for (int r = 0; r < N; ++r)
                    std::memcpy(&b[r], rows[r] + x, sizeof(V));
                TransposedBlock<V>(b);
                for (int r = 0; r < N; ++r)
                    std::memcpy(packed + static_cast<size_t>(x + r) * N, &b[r], sizeof(V));
            }
            else
            {
                for (int r = 0; r < N; ++r)
                    std::memcpy(&b[r], packed + static_cast<size_t>(x + r) * N, sizeof(V));
                TransposedBlock<V>(b);
                for (int r = 0; r < N; ++r)
                    std::memcpy(rows[r] + x, &b[r], sizeof(V));
            }
        }
    for (; x < w; ++x)
        for (int r = 0; r < N; ++r)
        {
            float& p = packed[static_cast<size_t>(x) * N + r];
            if constexpr (Gather)
                p = r < n ? rows[r][x] : 0.0f;
            else if (r < n)
                rows[r][x] = p;
        }
}

// Rows handed out together to the row passes: several strips, whose recursions are
// independent, advance side by side so that their steps overlap.
constexpr int kRowsPerJob = 32;

// One direction of the row passes over the S strips of `packed` (`strip` floats apart):
// positions first .. last in steps of dir, each stepped against the one before it.
template <int Kind, class V, int S>
GF_LANE_INLINE void SweepStrips(float* packed, size_t strip, int first, int last, int dir, float X, float k)
{
    constexpr int N = sizeof(V) / sizeof(float);
    V prev[S];
#pragma GCC unroll 8
    for (int s = 0; s < S; ++s)
        std::memcpy(&prev[s], packed + s * strip + static_cast<size_t>(first - dir) * N, sizeof(V));
    for (int x = first; x != last + dir; x += dir)
    {
#pragma GCC unroll 8
        for (int s = 0; s < S; ++s)
        {
            float* p = packed + s * strip + static_cast<size_t>(x) * N;
            V a;
            std::memcpy(&a, p, sizeof a);
            a = StepOf<Kind>(a, prev[s], X, k);
            std::memcpy(p, &a, sizeof a);
            prev[s] = a;
        }
    }
}

// Both directions of the row passes over rows y0 .. y1 - 1 (at most kRowsPerJob) of a
// w-wide plane; `packed` holds kRowsPerJob * w floats.
template <int Kind, class V>
GF_LANE_INLINE void RowJobLanes(float* v, int w, int y0, int y1, float X, float k, float* packed)
{
    constexpr int N = sizeof(V) / sizeof(float);
    constexpr int S = kRowsPerJob / N;
    const size_t strip = static_cast<size_t>(w) * N;
    for (int s = 0; s < S; ++s)
        MoveStrip<V, true>(v, w, y0 + s * N, std::max(0, std::min(N, y1 - y0 - s * N)), packed + s * strip);
    SweepStrips<Kind, V, S>(packed, strip, 1, w - 1, 1, X, k);
    SweepStrips<Kind, V, S>(packed, strip, w - 2, 0, -1, X, k);
    for (int s = 0; s < S; ++s)
    {
        const int n = std::min(N, y1 - y0 - s * N);
        if (n > 0)
            MoveStrip<V, false>(v, w, y0 + s * N, n, packed + s * strip);
    }
}

template <int Kind> void RowJob(float* v, int w, int y0, int y1, float X, float k, float* packed)
{
    gf::WidthKernel<RowJobLanes<Kind, gf::algo::VecF4>, RowJobLanes<Kind, gf::algo::VecF8>>::Run(v, w, y0, y1, X, k,
                                                                                                    packed);
}

// fn(std::integral_constant<int, K>()) with K the step kind `kind` names (smoothing for
// any other value), so that a pass runs the form made for its kind.
template <class Fn> void ForKind(int kind, Fn&& fn)
{
    switch (kind)
    {
    case kLowerEnvelope:
        fn(std::integral_constant<int, kLowerEnvelope>());
        break;
    case kUpperEnvelope:
        fn(std::integral_constant<int, kUpperEnvelope>());
        break;
    default:
        fn(std::integral_constant<int, kSmooth>());
        break;
    }
}
} // namespace

// A first-order recursive pass along the rows of one-channel w x h planes, each line
// forward then backward: v[i] = step(v[i], v[i - 1]) going forward from i = 1,
// v[i] = step(v[i], v[i + 1]) going back from the second last. Lines are independent, so
// any split is exact; the planes share one loop.
void RowPasses(const PassPlane* planes, int count, int w, int h, float X, float k)
{
    const long long jobs = (h + kRowsPerJob - 1) / kRowsPerJob;
    ForRange(jobs * count, static_cast<long long>(w) * kRowsPerJob,
             [&](long long j0, long long j1)
             {
                 thread_local std::vector<float> packed;
                 packed.resize(static_cast<size_t>(w) * kRowsPerJob);
                 for (long long j = j0; j < j1; ++j)
                 {
                     const PassPlane& plane = planes[j / jobs];
                     const int y0 = static_cast<int>(j % jobs) * kRowsPerJob;
                     const int y1 = std::min(h, y0 + kRowsPerJob);
                     ForKind(plane.kind, [&](auto kind)
                             { RowJob<decltype(kind)::value>(plane.v, w, y0, y1, X, k, packed.data()); });
                 }
             });
}

// row[x] = step(row[x], other[x]) for x0 <= x < x1, a vector of V at a time.
template <int Kind, class V>
GF_LANE_INLINE void StepRowLanes(float* row, const float* other, int x0, int x1, float X, float k)
{
    constexpr int W = sizeof(V) / sizeof(float);
    int x = x0;
    for (; x + W <= x1; x += W)
    {
        V a, c;
        std::memcpy(&a, row + x, sizeof a);
        std::memcpy(&c, other + x, sizeof c);
        a = StepOf<Kind>(a, c, X, k);
        std::memcpy(row + x, &a, sizeof a);
    }
    for (; x < x1; ++x)
        row[x] = StepOf<Kind>(row[x], other[x], X, k);
}

// Rows ahead of the column passes' forward walk whose part of the band is asked into the
// cache: the rows were mostly written by other threads.
constexpr int kPrefetchRows = 8;

// One row of a whole column band, C vectors wide: each value stepped against the
// column's last value in c, which it then becomes.
template <int Kind, class V, int C> GF_LANE_INLINE void StepBandRow(float* row, V (&c)[C], float X, float k)
{
    constexpr int W = sizeof(V) / sizeof(float);
#pragma GCC unroll 16
    for (int j = 0; j < C; ++j)
    {
        V a;
        std::memcpy(&a, row + j * W, sizeof a);
        c[j] = StepOf<Kind>(a, c[j], X, k);
        std::memcpy(row + j * W, &c[j], sizeof a);
    }
}

// Both directions of the column passes over the columns x0 .. x1 - 1, walking down the
// rows: independent columns side by side in vectors. A whole band keeps each column's
// last value in a register instead of reading it back from the row before.
template <int Kind, class V>
GF_LANE_INLINE void ColumnBandLanes(float* v, int w, int h, int x0, int x1, float X, float k)
{
    constexpr int W = sizeof(V) / sizeof(float);
    constexpr int C = kColumnBand / W;
    if (x1 - x0 == kColumnBand)
    {
        V c[C];
        float* row = v + x0;
#pragma GCC unroll 16
        for (int j = 0; j < C; ++j)
            std::memcpy(&c[j], row + j * W, sizeof(V));
        for (int y = 1; y < h; ++y)
        {
            row += w;
            if (y + kPrefetchRows < h)
            {
                const float* ahead = row + static_cast<size_t>(kPrefetchRows) * w;
                for (int i = 0; i < kColumnBand; i += 16)
                    gf::PrefetchLine(ahead + i);
                gf::PrefetchLine(ahead + kColumnBand - 1);
            }
            StepBandRow<Kind, V, C>(row, c, X, k);
        }
        for (int y = h - 2; y >= 0; --y)
        {
            row -= w;
            StepBandRow<Kind, V, C>(row, c, X, k);
        }
        return;
    }
    for (int y = 1; y < h; ++y)
    {
        float* row = v + static_cast<size_t>(y) * w;
        StepRowLanes<Kind, V>(row, row - w, x0, x1, X, k);
    }
    for (int y = h - 2; y >= 0; --y)
    {
        float* row = v + static_cast<size_t>(y) * w;
        StepRowLanes<Kind, V>(row, row + w, x0, x1, X, k);
    }
}

template <int Kind> void ColumnBand(float* v, int w, int h, int x0, int x1, float X, float k)
{
    gf::WidthKernel<ColumnBandLanes<Kind, gf::algo::VecF4>, ColumnBandLanes<Kind, gf::algo::VecF8>>::Run(v, w, h, x0, x1,
                                                                                                          X, k);
}

// The same along the columns; the planes share one loop over their column bands.
void ColumnPasses(const PassPlane* planes, int count, int w, int h, float X, float k)
{
    const long long bands = (w + kColumnBand - 1) / kColumnBand;
    ForRange(bands * count, static_cast<long long>(kColumnBand) * h,
             [&](long long b0, long long b1)
             {
                 for (long long b = b0; b < b1; ++b)
                 {
                     const PassPlane& plane = planes[b / bands];
                     const int x0 = static_cast<int>(b % bands) * kColumnBand;
                     const int x1 = std::min(w, x0 + kColumnBand);
                     ForKind(plane.kind,
                             [&](auto kind) { ColumnBand<decltype(kind)::value>(plane.v, w, h, x0, x1, X, k); });
                 }
             });
}

// One smoothing iteration with the given radius (nothing for a radius of 0).
void Smooth(CPlanarBitmap& plane, float radius)
{
    if (plane.IsEmpty() || plane.GetChannels() != 1 || !(radius > 0))
        return;
    const float X = radius * 0.25f;
    const float k = 1.0f / (X + 1.0f);
    const PassPlane one = {plane.GetData(), kSmooth};
    RowPasses(&one, 1, plane.GetWidth(), plane.GetHeight(), X, k);
    ColumnPasses(&one, 1, plane.GetWidth(), plane.GetHeight(), X, k);
}

// The envelope filter without a halo map, two iterations of rows then columns, on the
// given planes of one size at once.
void PlainEnvelopes(const PassPlane* planes, int count, int w, int h, float r)
{
    const float X = r * 0.25f;
    const float k = 1.0f / (X + 1.0f);
    for (int it = 0; it < 2; ++it)
    {
        RowPasses(planes, count, w, h, X, k);
        ColumnPasses(planes, count, w, h, X, k);
    }
}

template <bool Upper> inline float HaloUpdate(float v, float c, float X, float h)
{
    const float Xh = X * h;
    return KeepOutward<Upper ? kUpperEnvelope : kLowerEnvelope>(v, (Xh * c + v) / (Xh + 1.0f));
}

// The halo-weighted filter runs both directions of a line interleaved in place, so an
// update may read what the other direction has just written.
template <bool Upper> void HaloEnvelope(CPlanarBitmap& plane, const CPlanarBitmap& halo, float r)
{
    const float X = r * 0.05f;
    const int w = plane.GetWidth(), h = plane.GetHeight();
    float* v = plane.GetData();
    const float* hm = halo.GetData();
    for (int it = 0; it < 8; ++it)
    {
        ForRange(h, w,
                 [&](long long y0, long long y1)
                 {
                     for (long long y = y0; y < y1; ++y)
                     {
                         float* row = v + static_cast<size_t>(y) * w;
                         const float* hrow = hm + static_cast<size_t>(y) * w;
                         float a = row[0], b = row[w - 1];
                         for (int s = 1; s < w; ++s)
                         {
                             a = row[s] = HaloUpdate<Upper>(row[s], a, X, hrow[s]);
                             const int p = w - 1 - s;
                             // Right to left weighs with the halo of the pixel to the right.
                             b = row[p] = HaloUpdate<Upper>(row[p], b, X, hrow[p + 1]);
                         }
                     }
                 });
        ForColumnBands(w, h,
                       [&](int x0, int x1)
                       {
                           std::vector<float> a(v + x0, v + x1);
                           std::vector<float> b(v + static_cast<size_t>(h - 1) * w + x0,
                                                v + static_cast<size_t>(h - 1) * w + x1);
                           for (int s = 1; s < h; ++s)
                           {
                               float* row = v + static_cast<size_t>(s) * w;
                               const float* hrow = hm + static_cast<size_t>(s) * w;
                               for (int x = x0; x < x1; ++x)
                                   a[x - x0] = row[x] = HaloUpdate<Upper>(row[x], a[x - x0], X, hrow[x]);
                               const int q = h - 1 - s;
                               row = v + static_cast<size_t>(q) * w;
                               hrow = hm + static_cast<size_t>(q) * w;
                               for (int x = x0; x < x1; ++x)
                                   b[x - x0] = row[x] = HaloUpdate<Upper>(row[x], b[x - x0], X, hrow[x]);
                           }
                       });
    }
}

// |forward - backward| of the 0.1-weighted recursive filter along rows (or columns).
void RowDifference(const CPlanarBitmap& src, CPlanarBitmap& out)
{
    const int w = src.GetWidth(), h = src.GetHeight();
    out.Create(w, h, 1);
    const float k = 1.0f / 1.1f;
    const float* s = src.GetData();
    float* d = out.GetData();
    ForRange(h, w,
             [&](long long y0, long long y1)
             {
                 std::vector<float> back(w);
                 for (long long y = y0; y < y1; ++y)
                 {
                     const float* v = s + static_cast<size_t>(y) * w;
                     float* o = d + static_cast<size_t>(y) * w;
                     float c = v[w - 1];
                     for (int x = w - 1; x >= 0; --x)
                         back[x] = c = (0.1f * c + v[x]) * k;
                     c = v[0];
                     for (int x = 0; x < w; ++x)
                     {
                         c = (0.1f * c + v[x]) * k;
                         o[x] = std::fabs(c - back[x]);
                     }
                 }
             });
}

void ColumnDifference(const CPlanarBitmap& src, CPlanarBitmap& out)
{
    const int w = src.GetWidth(), h = src.GetHeight();
    out.Create(w, h, 1);
    const float k = 1.0f / 1.1f;
    const float* s = src.GetData();
    float* d = out.GetData();
    ForColumnBands(w, h,
                   [&](int x0, int x1)
                   {
                       // The backward results go straight into the output, which the
                       // forward pass then turns into the difference.
                       std::vector<float> c(s + static_cast<size_t>(h - 1) * w + x0,
                                            s + static_cast<size_t>(h - 1) * w + x1);
                       for (int y = h - 1; y >= 0; --y)
                       {
                           const float* v = s + static_cast<size_t>(y) * w;
                           float* o = d + static_cast<size_t>(y) * w;
                           for (int x = x0; x < x1; ++x)
                               o[x] = c[x - x0] = (0.1f * c[x - x0] + v[x]) * k;
                       }
                       c.assign(s + x0, s + x1);
                       for (int y = 0; y < h; ++y)
                       {
                           const float* v = s + static_cast<size_t>(y) * w;
                           float* o = d + static_cast<size_t>(y) * w;
                           for (int x = x0; x < x1; ++x)
                           {
                               c[x - x0] = (0.1f * c[x - x0] + v[x]) * k;
                               o[x] = std::fabs(c[x - x0] - o[x]);
                           }
                       }
                   });
}

template void HaloEnvelope<false>(CPlanarBitmap& plane, const CPlanarBitmap& halo, float r);
template void HaloEnvelope<true>(CPlanarBitmap& plane, const CPlanarBitmap& halo, float r);
} // namespace gf::local_contrast
