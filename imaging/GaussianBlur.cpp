// Every lane computes the scalar double arithmetic operation for operation; AVX-512 has
// fused multiply-adds, which would round once where the scalar form rounds twice.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("fp-contract=off")
#elif defined(__clang__)
#pragma clang fp contract(off)
#endif
// The blur's entry points, and the direct integer kernel: one line at a time, in runs
// where the line repeats itself.
#include "imaging/GaussianBlur.h"

#include "imaging/GaussianBlurLanes.h"

#if defined(GF_LANES_AVX2)
#include <immintrin.h>
#endif

namespace gf::gauss
{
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

namespace gf::gauss::lanes
{
namespace
{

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
} // namespace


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

namespace
{
// A short integer kernel whose outermost taps (offsets -L and +L) weigh 0. Then the
// run-length form of a line (offsets -L .. L-1) and the full convolution (-L .. L) sum
// the same products, so no line needs to know whether it repeats itself: every output
// byte is (half + the weighted sum of offsets -R .. R, R = L - 1) / total. `weight[t]`
// is the weight of offsets -t and +t.
struct ShortKernel
{
    static constexpr int kMaxReach = 4;
    int reach = -1; // -1: the pass is skipped
    int weight[kMaxReach + 1] = {};
    int half = 0;
    int total = 1;
};

// The short kernel of `radius`; false when the integer kernel of that radius is not one.
bool ShortKernelFor(double radius, ShortKernel& k)
{
    if (!(radius > 0))
        return true; // no pass
    const RunLengthCurve c = gf::gauss::MakeRunLengthCurve(gf::gauss::SigmaForRadius(radius));
    const int L = c.L;
    // The quotient is taken in float: exact while every sum stays below 2^24 and any
    // quotient that is not whole lies further than half a float step from the next
    // whole number, which a total below 2^16 ensures (sums are at most 256 totals).
    if (L < 1 || L - 1 > ShortKernel::kMaxReach || c.curve[0] != 0 || c.curve[2 * L] != 0 || c.total <= 0 ||
        c.total >= (1 << 16))
        return false;
    k.reach = L - 1;
    for (int t = 0; t <= k.reach; ++t)
        k.weight[t] = c.curve[L + t];
    k.half = c.total / 2;
    k.total = c.total;
    return true;
}

// out[i] = (half + the sum of weight * sample i of every tap line) / total for i < count;
// taps[R + o] is the line of offset o (o = -R .. R). A sum never exceeds 255 totals plus
// half, so the quotient needs no limit.
void ShortTapsPlain(const BYTE* const* taps, BYTE* out, size_t count, const ShortKernel& k)
{
    const int R = k.reach;
    for (size_t i = 0; i < count; ++i)
    {
        int acc = k.half + k.weight[0] * taps[R][i];
        for (int t = 1; t <= R; ++t)
            acc += k.weight[t] * (taps[R - t][i] + taps[R + t][i]);
        out[i] = static_cast<BYTE>(acc / k.total);
    }
}

#if defined(GF_LANES_AVX2)
// The same, sixteen samples at a time. Sums are whole numbers below 2^24, so the float
// quotient truncates to the integer one (see ShortKernelFor).
__attribute__((target("avx2"))) void ShortTapsAvx2(const BYTE* const* taps, BYTE* out, size_t count,
                                                   const ShortKernel& k)
{
    const int R = k.reach;
    const __m256 total = _mm256_set1_ps(static_cast<float>(k.total));
    const __m256i half = _mm256_set1_epi32(k.half);
    __m256i weight[ShortKernel::kMaxReach + 1];
    for (int t = 0; t <= R; ++t)
        weight[t] = _mm256_set1_epi32(k.weight[t]);
    size_t i = 0;
    for (; i + 16 <= count; i += 16)
    {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps[R] + i));
        __m256i lo = _mm256_add_epi32(half, _mm256_mullo_epi32(weight[0], _mm256_cvtepu8_epi32(c)));
        __m256i hi =
            _mm256_add_epi32(half, _mm256_mullo_epi32(weight[0], _mm256_cvtepu8_epi32(_mm_srli_si128(c, 8))));
        for (int t = 1; t <= R; ++t)
        {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps[R - t] + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps[R + t] + i));
            const __m256i sumLo = _mm256_add_epi32(_mm256_cvtepu8_epi32(a), _mm256_cvtepu8_epi32(b));
            const __m256i sumHi = _mm256_add_epi32(_mm256_cvtepu8_epi32(_mm_srli_si128(a, 8)),
                                                   _mm256_cvtepu8_epi32(_mm_srli_si128(b, 8)));
            lo = _mm256_add_epi32(lo, _mm256_mullo_epi32(weight[t], sumLo));
            hi = _mm256_add_epi32(hi, _mm256_mullo_epi32(weight[t], sumHi));
        }
        const __m256i qLo = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(lo), total));
        const __m256i qHi = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(hi), total));
        // Packing works within 128-bit halves: the permute puts the words back in order.
        const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(qLo, qHi), 0xD8);
        const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
    }
    if (i < count)
    {
        const BYTE* rest[2 * ShortKernel::kMaxReach + 1];
        for (int t = 0; t <= 2 * R; ++t)
            rest[t] = taps[t] + i;
        ShortTapsPlain(rest, out + i, count - i, k);
    }
}
#endif

void ShortTaps(const BYTE* const* taps, BYTE* out, size_t count, const ShortKernel& k)
{
#if defined(GF_LANES_AVX2)
    if (gf::ActiveSimdLevel() == gf::SimdLevel::Avx2)
        return ShortTapsAvx2(taps, out, count, k);
#endif
    ShortTapsPlain(taps, out, count, k);
}

// One row filtered along itself, from `in` to `out` (never the same row): the pixels
// beyond either end repeat the end pixel.
void ShortRow(const BYTE* in, BYTE* out, int width, int bpp, const ShortKernel& k)
{
    const int R = k.reach;
    const BYTE* taps[2 * ShortKernel::kMaxReach + 1];
    // Pixels [R, width - R) have every tap inside the row.
    const int inner0 = std::min(R, width), inner1 = std::max(inner0, width - R);
    if (inner1 > inner0)
    {
        for (int o = -R; o <= R; ++o)
            taps[R + o] = in + static_cast<std::ptrdiff_t>(inner0 + o) * bpp;
        ShortTaps(taps, out + static_cast<size_t>(inner0) * bpp, static_cast<size_t>(inner1 - inner0) * bpp, k);
    }
    auto edge = [&](int x)
    {
        for (int c = 0; c < bpp; ++c)
        {
            auto at = [&](int xx) { return in[static_cast<size_t>(std::clamp(xx, 0, width - 1)) * bpp + c]; };
            int acc = k.half + k.weight[0] * at(x);
            for (int t = 1; t <= R; ++t)
                acc += k.weight[t] * (at(x - t) + at(x + t));
            out[static_cast<size_t>(x) * bpp + c] = static_cast<BYTE>(acc / k.total);
        }
    };
    for (int x = 0; x < inner0; ++x)
        edge(x);
    for (int x = inner1; x < width; ++x)
        edge(x);
}

// The integer-kernel blur in one pass over the rows when both kernels are short: each
// output row is its column sums of the source rows around it, filtered along the row.
// Gives what the two passes of GaussianBlurRunLength give. False (nothing written)
// when a kernel is not short.
bool ShortKernelBlur(const BYTE* source, BYTE* pixels, int width, int height, double radiusX, double radiusY,
                     int bpp)
{
    ShortKernel kx, ky;
    if (!ShortKernelFor(radiusX, kx) || !ShortKernelFor(radiusY, ky) || (kx.reach < 0 && ky.reach < 0))
        return false;
    const size_t rowBytes = static_cast<size_t>(width) * bpp;
    // Output rows are written while later rows still read the source around them.
    std::vector<BYTE> copy;
    if (source == pixels)
    {
        copy.assign(source, source + rowBytes * height);
        source = copy.data();
    }
    const int R = std::max(ky.reach, 0);
    gf::ParallelFor(height, gf::SlicesFor(height, gf::algo::ThreadsFor(static_cast<long long>(rowBytes) * height)),
                    [&](long long y0, long long y1)
                    {
                        std::vector<BYTE> columns(ky.reach >= 0 && kx.reach >= 0 ? rowBytes : 0);
                        const BYTE* taps[2 * ShortKernel::kMaxReach + 1];
                        for (long long y = y0; y < y1; ++y)
                        {
                            BYTE* out = pixels + rowBytes * y;
                            const BYTE* row = source + rowBytes * y;
                            if (ky.reach >= 0)
                            {
                                for (int o = -R; o <= R; ++o)
                                    taps[R + o] = source + rowBytes * std::clamp<long long>(y + o, 0, height - 1);
                                BYTE* to = kx.reach >= 0 ? columns.data() : out;
                                ShortTaps(taps, to, rowBytes, ky);
                                row = to;
                            }
                            if (kx.reach >= 0)
                                ShortRow(row, out, width, bpp, kx);
                        }
                    });
    return true;
}
} // namespace

bool BlurInto(const BYTE* source, BYTE* pixels, int width, int height, double radiusX, double radiusY, int bpp,
              const Sharpening& sharpen)
{
    if (radiusX > 1 && radiusY > 1)
        return DericheBlur(source, pixels, width, height, radiusX, radiusY, bpp, sharpen);
    if (!ShortKernelBlur(source, pixels, width, height, radiusX, radiusY, bpp))
        GaussianBlurRunLength(source, pixels, width, height, radiusX, radiusY, bpp);
    return false;
}
} // namespace gf::gauss::lanes

bool GaussianBlurBuffer(BYTE* pixels, int width, int height, double radiusX, double radiusY,
                        int bytesPerPixel)
{
    if (!gf::gauss::lanes::ValidBuffer(pixels, width, height, bytesPerPixel))
        return false;
    gf::gauss::lanes::BlurInto(pixels, pixels, width, height, radiusX, radiusY, bytesPerPixel);
    return true;
}

bool GaussianBlurBuffer(const BYTE* src, BYTE* dst, int width, int height, double radiusX, double radiusY,
                        int bytesPerPixel, bool keepAlpha)
{
    if (src == nullptr || !gf::gauss::lanes::ValidBuffer(dst, width, height, bytesPerPixel))
        return false;
    keepAlpha = keepAlpha && bytesPerPixel == 4;
    if (keepAlpha && src == dst)
    {
        // The alpha is read after the blur has passed over it.
        std::vector<BYTE> copy(src, src + static_cast<size_t>(width) * height * 4);
        return GaussianBlurBuffer(copy.data(), dst, width, height, radiusX, radiusY, 4, true);
    }
    gf::gauss::lanes::Sharpening finish;
    finish.alpha = keepAlpha ? src : nullptr;
    if (gf::gauss::lanes::BlurInto(src, dst, width, height, radiusX, radiusY, bytesPerPixel, finish) || !keepAlpha)
        return true;
    const size_t pixels = static_cast<size_t>(width) * height;
    gf::ParallelFor(static_cast<long long>(pixels),
                    gf::SlicesFor(static_cast<long long>(pixels), gf::algo::ThreadsFor(static_cast<long long>(pixels) * 4)),
                    [&](size_t p0, size_t p1)
                    {
                        for (size_t p = p0; p < p1; ++p)
                            dst[4 * p + 3] = src[4 * p + 3];
                    });
    return true;
}
