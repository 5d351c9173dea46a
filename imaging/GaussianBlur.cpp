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

bool BlurInto(const BYTE* source, BYTE* pixels, int width, int height, double radiusX, double radiusY, int bpp,
              const Sharpening& sharpen)
{
    if (radiusX > 1 && radiusY > 1)
        return DericheBlur(source, pixels, width, height, radiusX, radiusY, bpp, sharpen);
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
    gf::ParallelFor(static_cast<long long>(pixels), gf::algo::ThreadsFor(static_cast<long long>(pixels) * 4),
                    [&](size_t p0, size_t p1)
                    {
                        for (size_t p = p0; p < p1; ++p)
                            dst[4 * p + 3] = src[4 * p + 3];
                    });
    return true;
}
