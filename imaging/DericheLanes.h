#pragma once
// Deriche's recursive Gaussian over lanes: each lane a line of bytes filtered forward and
// backward, in vectors of doubles for each instruction set (DericheLanes) and in AVX-512
// tiles that keep the recursions in registers (DericheTile), with what the last pass
// writes and the scratch each thread keeps, for the passes of GaussianRecursive.cpp.

// Every lane computes the scalar double arithmetic operation for operation; AVX-512 has
// fused multiply-adds, which would round once where the scalar form rounds twice.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("fp-contract=off")
#elif defined(__clang__)
#pragma clang fp contract(off)
#endif

#include "imaging/GaussianBlurLanes.h"

#if defined(GF_LANES_AVX2)
#include <immintrin.h>
#endif

namespace gf::gauss::lanes
{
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
    VecI8 pixels; // RowColours: the sample's pixels, read with its first colour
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
            return L::BytesAt(inFirst + 8 * k + off);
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
                const VecI8 alpha = L::Pixels(end.alpha + j0 / 4, off) & static_cast<int>(0xFF000000u);
                const VecI8 result = L::Colours(planes[0], planes[1], planes[2]) | alpha;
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
        else if constexpr (Io == TileIo::Adjacent && F == Finish::Blur)
            L::StoreLimitedAt(outFirst + 8 * k + off, v);
        else if constexpr (Io == TileIo::Adjacent)
            L::StoreAt(outFirst + 8 * k + off, v);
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
        // The last four samples and values in four slots that turn with i: sample i - m
        // sits in slot (i - m) % 4, so a step writes over the one it no longer needs and
        // nothing moves between steps.
        V xs[4][K], ys[4][K];
#pragma GCC unroll 4
        for (int m = 0; m < 4; ++m)
#pragma GCC unroll 4
            for (int k = 0; k < K; ++k)
                xs[m][k] = ex[m][k], ys[m][k] = ey[m][k];
        auto forward = [&]<int S>(int i) __attribute__((always_inline))
        {
            constexpr int s1 = (S + 3) % 4, s2 = (S + 2) % 4, s3 = (S + 1) % 4;
            const std::ptrdiff_t off = i * step;
            ahead.Forward(i);
            double* yi = yp + i * T;
#pragma GCC unroll 4
            for (int k = 0; k < K; ++k)
            {
                const V x = read(k, off);
                V a = np0 * x;
                a += np1 * xs[s1][k] - dp1 * ys[s1][k];
                a += np2 * xs[s2][k] - dp2 * ys[s2][k];
                a += np3 * xs[s3][k] - dp3 * ys[s3][k];
                a -= dp4 * ys[S][k];
                Store<V>(yi + 8 * k, a);
                xs[S][k] = x, ys[S][k] = a;
            }
        };
        int i = 4;
        for (; i + 4 <= n; i += 4)
        {
            forward.template operator()<0>(i);
            forward.template operator()<1>(i + 1);
            forward.template operator()<2>(i + 2);
            forward.template operator()<3>(i + 3);
        }
        if (i < n)
            forward.template operator()<0>(i);
        if (i + 1 < n)
            forward.template operator()<1>(i + 1);
        if (i + 2 < n)
            forward.template operator()<2>(i + 2);
    }

    // Backward: each sample's bytes are read before its result overwrites them.
    const bool thresholded = end.threshold > 0; // |2 diff| < 0 holds for no diff
    const double limit = end.threshold;
    auto finish = [&](int k, std::ptrdiff_t off, const V& blurred) __attribute__((always_inline))
    {
        if constexpr (Io == TileIo::Colours || (Io == TileIo::Adjacent && F == Finish::Blur))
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
        // Turning slots as forward, by the distance t = n - 1 - i from the end.
        V xs[4][K], ms[4][K];
#pragma GCC unroll 4
        for (int m = 0; m < 4; ++m)
#pragma GCC unroll 4
            for (int k = 0; k < K; ++k)
                xs[m][k] = bx[m][k], ms[m][k] = bm[m][k];
        auto backward = [&]<int S>(int i) __attribute__((always_inline))
        {
            constexpr int s1 = (S + 3) % 4, s2 = (S + 2) % 4, s3 = (S + 1) % 4;
            const std::ptrdiff_t off = i * step;
            ahead.Backward(i);
            const double* pi = yp + i * T;
#pragma GCC unroll 4
            for (int k = 0; k < K; ++k)
            {
                V a = nm1 * xs[s1][k] - dm1 * ms[s1][k];
                a += nm2 * xs[s2][k] - dm2 * ms[s2][k];
                a += nm3 * xs[s3][k] - dm3 * ms[s3][k];
                a += nm4 * xs[S][k] - dm4 * ms[S][k];
                xs[S][k] = read(k, off), ms[S][k] = a;
                finish(k, off, Load<V>(pi + 8 * k) + a);
            }
        };
        // Sample n - 5 is 4 from the end: slot 0.
        int i = n - 5;
        for (; i >= 3; i -= 4)
        {
            backward.template operator()<0>(i);
            backward.template operator()<1>(i - 1);
            backward.template operator()<2>(i - 2);
            backward.template operator()<3>(i - 3);
        }
        if (i >= 0)
            backward.template operator()<0>(i);
        if (i - 1 >= 0)
            backward.template operator()<1>(i - 1);
        if (i - 2 >= 0)
            backward.template operator()<2>(i - 2);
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

#if defined(GF_LANES_AVX2)
#define GF_AVX2_TARGET __attribute__((target("avx2")))
// The AVX2 form for four-byte pixels whose fourth bytes are not wanted: sixteen registers
// hold no tile's history, so the recursion keeps it in rings as DericheLanes does, but
// each vector is one colour of four pixels, so no lane filters a fourth byte. H groups of
// four pixels: group h of sample i is the 16 bytes at in + 16 h + i * step, its result
// written to the same place in out (which may be in) with the fourth bytes 0. `yp` holds
// n rows of 12 H doubles, `rings` 10 (DericheScratch::Rings(12 H)).
template <int H>
GF_AVX2_TARGET void DericheColourGroups(const BYTE* in, BYTE* out, std::ptrdiff_t step, int n,
                                        const DericheCoefficients& c, double* yp, double* rings)
{
    using V = VecD;
    constexpr int Q = 3 * H;        // vectors of a sample
    constexpr size_t count = 4 * Q; // lanes
    double* const xr = rings;             // the last five samples read
    double* const ym = rings + 5 * count; // the last five backward values
    auto xRow = [&](int i) { return xr + static_cast<size_t>(i % 5) * count; };
    auto mRow = [&](int i) { return ym + static_cast<size_t>(i % 5) * count; };
    const V zero = V{} + 0;
    const __m128i low = _mm_set1_epi32(0xFF);
    // Loads and stores of this target (a vector returned across targets changes the ABI).
    auto load = [](const double* p) __attribute__((always_inline)) GF_AVX2_TARGET { return V(_mm256_loadu_pd(p)); };
    auto store = [](double* p, const V& v) __attribute__((always_inline)) GF_AVX2_TARGET
    { _mm256_storeu_pd(p, __m256d(v)); };
    // The colours of the sample at p, as vector 3 h + k (colour k of group h).
    auto read = [&](const BYTE* p, V* x) __attribute__((always_inline)) GF_AVX2_TARGET
    {
#pragma GCC unroll 4
        for (int h = 0; h < H; ++h)
        {
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * h));
            x[3 * h] = V(_mm256_cvtepi32_pd(_mm_and_si128(w, low)));
            x[3 * h + 1] = V(_mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(w, 8), low)));
            x[3 * h + 2] = V(_mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(w, 16), low)));
        }
    };
    // Limited as TransferPixels limits (above 255 is 255, below 0 or NaN is 0), truncated.
    auto bytes = [&](const V& v) __attribute__((always_inline)) GF_AVX2_TARGET
    {
        const __m256d limited = _mm256_min_pd(_mm256_max_pd(__m256d(v), __m256d(zero)), _mm256_set1_pd(255));
        return _mm256_cvttpd_epi32(limited);
    };
    auto write = [&](BYTE* p, int h, const V& b, const V& g, const V& r) __attribute__((always_inline)) GF_AVX2_TARGET
    {
        const __m128i w =
            _mm_or_si128(bytes(b), _mm_or_si128(_mm_slli_epi32(bytes(g), 8), _mm_slli_epi32(bytes(r), 16)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * h), w);
    };
    // Rows a step apart cross a page each: asked for ahead of the reads.
    constexpr int kAhead = AheadOfLines::kAhead;

    // Forward, as DericheLanes.
    const double np0 = c.n_p[0], np1 = c.n_p[1], np2 = c.n_p[2], np3 = c.n_p[3];
    const double dp1 = c.d_p[1], dp2 = c.d_p[2], dp3 = c.d_p[3], dp4 = c.d_p[4];
    for (int i = 0; i < n; ++i)
    {
        const std::ptrdiff_t off = i * step;
        if (i + kAhead < n)
            gf::PrefetchLine(in + off + kAhead * step);
        V x[Q];
        read(in + off, x);
        double* xi = xRow(i);
        double* yi = yp + i * count;
        if (i >= 4)
        {
            const double *x1 = xRow(i - 1), *x2 = xRow(i - 2), *x3 = xRow(i - 3);
            const double *y1 = yi - count, *y2 = y1 - count, *y3 = y2 - count, *y4 = y3 - count;
#pragma GCC unroll 12
            for (int q = 0; q < Q; ++q)
            {
                const size_t j = 4 * static_cast<size_t>(q);
                store(xi + j, x[q]);
                V a = np0 * x[q];
                a += np1 * load(x1 + j) - dp1 * load(y1 + j);
                a += np2 * load(x2 + j) - dp2 * load(y2 + j);
                a += np3 * load(x3 + j) - dp3 * load(y3 + j);
                a -= dp4 * load(y4 + j);
                store(yi + j, a);
            }
        }
        else
        {
            const double* x0 = xRow(0);
            for (int q = 0; q < Q; ++q)
            {
                const size_t j = 4 * static_cast<size_t>(q);
                store(xi + j, x[q]);
                V a = c.n_p[0] * x[q] - c.d_p[0] * zero;
                for (int k = 1; k <= i; ++k)
                    a += c.n_p[k] * load(xRow(i - k) + j) - c.d_p[k] * load(yp + (i - k) * count + j);
                for (int k = i + 1; k <= 4; ++k)
                    a += (c.n_p[k] - c.bd_p[k]) * load(x0 + j);
                store(yi + j, a);
            }
        }
    }

    // Backward: each sample's bytes are read again before its result overwrites them.
    const double nm1 = c.n_m[1], nm2 = c.n_m[2], nm3 = c.n_m[3], nm4 = c.n_m[4];
    const double dm1 = c.d_m[1], dm2 = c.d_m[2], dm3 = c.d_m[3], dm4 = c.d_m[4];
    for (int i = n - 1; i >= 0; --i)
    {
        const std::ptrdiff_t off = i * step;
        const int t = std::min(n - 1 - i, 4);
        if (i >= kAhead)
        {
            gf::PrefetchLine(in + off - kAhead * step);
            if (out != in)
                gf::PrefetchLine(out + off - kAhead * step);
        }
        double* mi = mRow(i);
        const double* pi = yp + i * count;
        double* xi = xRow(i);
        V a[Q];
        if (t == 4)
        {
            if (i < n - 5)
            {
                V x[Q];
                read(in + off, x);
#pragma GCC unroll 12
                for (int q = 0; q < Q; ++q)
                    store(xi + 4 * q, x[q]);
            }
            const double *x1 = xRow(i + 1), *x2 = xRow(i + 2), *x3 = xRow(i + 3), *x4 = xRow(i + 4);
            const double *m1 = mRow(i + 1), *m2 = mRow(i + 2), *m3 = mRow(i + 3), *m4 = mRow(i + 4);
#pragma GCC unroll 12
            for (int q = 0; q < Q; ++q)
            {
                const size_t j = 4 * static_cast<size_t>(q);
                V m = nm1 * load(x1 + j) - dm1 * load(m1 + j);
                m += nm2 * load(x2 + j) - dm2 * load(m2 + j);
                m += nm3 * load(x3 + j) - dm3 * load(m3 + j);
                m += nm4 * load(x4 + j) - dm4 * load(m4 + j);
                store(mi + j, m);
                a[q] = load(pi + j) + m;
            }
        }
        else
        {
            const double* xLast = xRow(n - 1);
            for (int q = 0; q < Q; ++q)
            {
                const size_t j = 4 * static_cast<size_t>(q);
                V m = c.n_m[0] * load(xi + j) - c.d_m[0] * zero;
                for (int k = 1; k <= t; ++k)
                    m += c.n_m[k] * load(xRow(i + k) + j) - c.d_m[k] * load(mRow(i + k) + j);
                for (int k = t + 1; k <= 4; ++k)
                    m += (c.n_m[k] - c.bd_m[k]) * load(xLast + j);
                store(mi + j, m);
                a[q] = load(pi + j) + m;
            }
        }
#pragma GCC unroll 4
        for (int h = 0; h < H; ++h)
            write(out + off, h, a[3 * h], a[3 * h + 1], a[3 * h + 2]);
    }
}
#endif

constexpr int kTileLanes = 24;
// The lanes of DericheColourGroups down the columns (eight four-byte pixels).
constexpr int kColourGroupLanes = 32;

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
    // The rings of `lanes` lanes (five rows of the samples, five of the backward values).
    double* Rings(int lanes)
    {
        if (rings.size() < static_cast<size_t>(10) * lanes)
            rings.resize(static_cast<size_t>(10) * lanes);
        return rings.data();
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
} // namespace gf::gauss::lanes
