#include "imaging/GaussianRecBlur.h"

#include "imaging/AlgoThreads.h"

#include <array>
#include <cmath>
#include <vector>

namespace
{
struct StackTables
{
    std::array<UINT32, 255> mul{};
    std::array<UINT32, 255> shr{};
};

constexpr StackTables MakeStackTables()
{
    StackTables t;
    for (unsigned r = 0; r < 255; ++r)
    {
        const unsigned long long area = static_cast<unsigned long long>(r + 1) * (r + 1);
        unsigned s = 0;
        while ((1ULL << s) <= 256 * area)
            ++s;
        t.shr[r] = s;
        t.mul[r] = static_cast<UINT32>(((1ULL << s) + area - 1) / area);
    }
    return t;
}

constexpr StackTables kStack = MakeStackTables();
static_assert(kStack.mul[0] == 512 && kStack.mul[2] == 456 && kStack.mul[4] == 328 && kStack.mul[6] == 335);
static_assert(kStack.shr[0] == 9 && kStack.shr[1] == 11 && kStack.shr[7] == 15);
static_assert(kStack.mul[254] == 259 && kStack.shr[254] == 24);

// Lines grouped per thread work item: columns of a block share a cache line per row.
constexpr int kColumnLanes = 64;
constexpr int kRowLanes = 12;

struct YvvCoeffs
{
    double B, c1, c2, c3, u, c123, c23;
};

YvvCoeffs ComputeYvv(double sigma)
{
    const double s = sigma / 2;
    const double q = s >= 2.5 ? 0.98711 * s - 0.9633 : 3.97156 - 4.14554 * std::sqrt(1 - 0.26891 * s);
    const double q2 = q * q, q3 = q * q * q;
    const double b0 = 1.57825 + 2.44413 * q + 1.4281 * q2 + 0.422205 * q3;
    const double b1 = 2.44413 * q + 2.85619 * q2 + 1.26661 * q3;
    const double b2 = -(1.4281 * q2 + 1.26661 * q3);
    const double b3 = 0.422205 * q3;
    YvvCoeffs k;
    k.c1 = b1 / b0;
    k.c2 = b2 / b0;
    k.c3 = b3 / b0;
    k.B = 1 - (b1 + b2 + b3) / b0;
    k.u = k.B + k.c1 + k.c2 + k.c3;
    k.c123 = k.c1 + k.c2 + k.c3;
    k.c23 = k.c2 + k.c3;
    return k;
}

inline BYTE TruncToByte(double v)
{
    // The recursion can overshoot the input range by a hair at hard edges; clamping
    // keeps such a value from wrapping around.
    if (!(v > 0))
        return 0;
    if (v >= 255)
        return 255;
    return static_cast<BYTE>(static_cast<int>(v));
}

struct YvvScratch
{
    std::vector<double> w;
};

// Filters `lanes` packed lines of n >= 3 samples in place.
void YvvLanes(BYTE* buf, int lanes, int n, const YvvCoeffs& k, YvvScratch& scratch)
{
    const size_t L = static_cast<size_t>(lanes);
    scratch.w.resize(L * n);
    double* w = scratch.w.data();
    const double B = k.B, c1 = k.c1, c2 = k.c2, c3 = k.c3;
    for (size_t j = 0; j < L; ++j)
        w[j] = k.u * buf[j];
    for (size_t j = 0; j < L; ++j)
        w[L + j] = B * buf[L + j] + k.c123 * w[j];
    for (size_t j = 0; j < L; ++j)
        w[2 * L + j] = B * buf[2 * L + j] + c1 * w[L + j] + k.c23 * w[j];
    for (int i = 3; i < n; ++i)
    {
        double* wi = w + i * L;
        const double* w1 = wi - L;
        const double* w2 = w1 - L;
        const double* w3 = w2 - L;
        const BYTE* x = buf + i * L;
        for (size_t j = 0; j < L; ++j)
            wi[j] = B * x[j] + c1 * w1[j] + c2 * w2[j] + c3 * w3[j];
    }
    // Backward, in place over w: y[i] replaces w[i] once read.
    double* y = w;
    const size_t last = static_cast<size_t>(n - 1) * L;
    for (size_t j = 0; j < L; ++j)
        y[last + j] = k.u * w[last + j];
    for (size_t j = 0; j < L; ++j)
        y[last - L + j] = B * w[last - L + j] + k.c123 * y[last + j];
    for (size_t j = 0; j < L; ++j)
        y[last - 2 * L + j] = B * w[last - 2 * L + j] + c1 * y[last - L + j] + k.c23 * y[last + j];
    for (int i = n - 4; i >= 0; --i)
    {
        double* yi = y + i * L;
        const double* y1 = yi + L;
        const double* y2 = y1 + L;
        const double* y3 = y2 + L;
        for (size_t j = 0; j < L; ++j)
            yi[j] = B * yi[j] + c1 * y1[j] + c2 * y2[j] + c3 * y3[j];
    }
    for (size_t t = 0; t < L * n; ++t)
        buf[t] = TruncToByte(y[t]);
}

void RecursiveBlur(BYTE* pixels, int width, int height, double sigma, int bpp, int channels)
{
    if (pixels == nullptr || !(sigma >= 0.62) || width < 3 || height < 1)
        return;
    const YvvCoeffs k = ComputeYvv(sigma);
    auto kernel = [&k](BYTE* buf, int lanes, int n, YvvScratch& s) { YvvLanes(buf, lanes, n, k, s); };
    gf::algo::RunPass<YvvScratch>({pixels, width, height, bpp, channels, true}, kRowLanes, kernel);
    if (height >= 3)
        gf::algo::RunPass<YvvScratch>({pixels, width, height, bpp, channels, false}, kColumnLanes, kernel);
}

struct StackScratch
{
    std::vector<BYTE> stack;
    std::vector<UINT32> sum, sumIn, sumOut;
};

// Stack-blurs `lanes` packed lines of n samples in place with radius r (0 < r < 255).
void StackLanes(BYTE* buf, int lanes, int n, unsigned r, StackScratch& s)
{
    const size_t L = static_cast<size_t>(lanes);
    const unsigned div = 2 * r + 1;
    const UINT32 mul = kStack.mul[r], shr = kStack.shr[r];
    s.stack.resize(div * L);
    s.sum.resize(L);
    s.sumIn.resize(L);
    s.sumOut.resize(L);
    BYTE* stack = s.stack.data();
    UINT32* sum = s.sum.data();
    UINT32* sumIn = s.sumIn.data();
    UINT32* sumOut = s.sumOut.data();
    const unsigned lastIdx = static_cast<unsigned>(n - 1);

    for (size_t j = 0; j < L; ++j)
    {
        const UINT32 p = buf[j];
        sum[j] = p * ((r + 1) * (r + 2) / 2);
        sumOut[j] = p * (r + 1);
        sumIn[j] = 0;
    }
    for (unsigned slot = 0; slot <= r; ++slot)
        for (size_t j = 0; j < L; ++j)
            stack[slot * L + j] = buf[j];
    for (unsigned i = 1; i <= r; ++i)
    {
        const BYTE* src = buf + std::min(i, lastIdx) * L;
        BYTE* slot = stack + (r + i) * L;
        const UINT32 weight = r + 1 - i;
        for (size_t j = 0; j < L; ++j)
        {
            const UINT32 p = src[j];
            slot[j] = src[j];
            sum[j] += p * weight;
            sumIn[j] += p;
        }
    }
    unsigned sp = r;
    unsigned xp = std::min(r, lastIdx);
    for (unsigned i = 0; i <= lastIdx; ++i)
    {
        BYTE* out = buf + i * L;
        for (size_t j = 0; j < L; ++j)
            out[j] = static_cast<BYTE>((sum[j] * mul) >> shr);
        if (i == lastIdx)
            break; // the state after the last output is never used
        unsigned o = sp + r + 1;
        if (o >= div)
            o -= div;
        if (xp < lastIdx)
            ++xp;
        const BYTE* src = buf + xp * L;
        BYTE* oldest = stack + o * L;
        if (++sp >= div)
            sp = 0;
        BYTE* centre = stack + sp * L;
        for (size_t j = 0; j < L; ++j)
        {
            sum[j] -= sumOut[j];
            sumOut[j] -= oldest[j];
            const UINT32 p = src[j];
            oldest[j] = src[j];
            sumIn[j] += p;
            sum[j] += sumIn[j];
            sumOut[j] += centre[j];
            sumIn[j] -= centre[j];
        }
    }
}

void StackBlur(BYTE* pixels, unsigned width, unsigned height, unsigned rx, unsigned ry, int bpp, int channels)
{
    if (pixels == nullptr || width == 0 || height == 0 || bpp < channels)
        return;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    rx = std::min(rx, 254u);
    ry = std::min(ry, 254u);
    if (rx > 0)
        gf::algo::RunPass<StackScratch>({pixels, w, h, bpp, channels, true}, kRowLanes,
                                        [rx](BYTE* buf, int lanes, int n, StackScratch& s)
                                        { StackLanes(buf, lanes, n, rx, s); });
    if (ry > 0)
        gf::algo::RunPass<StackScratch>({pixels, w, h, bpp, channels, false}, kColumnLanes,
                                        [ry](BYTE* buf, int lanes, int n, StackScratch& s)
                                        { StackLanes(buf, lanes, n, ry, s); });
}
} // namespace

void CGaussianRecBlur::BlurPlane(BYTE* plane, int width, int height, double sigma)
{
    RecursiveBlur(plane, width, height, sigma, 1, 1);
}

void CGaussianRecBlur::BlurInterleaved(BYTE* pixels, int width, int height, double sigma, int bytesPerPixel)
{
    if (bytesPerPixel < 3)
        return;
    RecursiveBlur(pixels, width, height, sigma, bytesPerPixel, 3);
}

void CGaussianRecBlur::StackBlurPlane(BYTE* plane, unsigned width, unsigned height, unsigned radiusX,
                                      unsigned radiusY)
{
    StackBlur(plane, width, height, radiusX, radiusY, 1, 1);
}

void CGaussianRecBlur::StackBlurInterleaved(BYTE* pixels, unsigned width, unsigned height, unsigned radiusX,
                                            unsigned radiusY, int bytesPerPixel)
{
    StackBlur(pixels, width, height, radiusX, radiusY, bytesPerPixel, 3);
}

void CGaussianRecBlur::StackBlurBGRA(BYTE* pixels, unsigned width, unsigned height, unsigned radiusX,
                                     unsigned radiusY)
{
    StackBlur(pixels, width, height, radiusX, radiusY, 4, 3);
}

UINT32 CGaussianRecBlur::StackMul(unsigned radius)
{
    return kStack.mul[std::min(radius, 254u)];
}

UINT32 CGaussianRecBlur::StackShr(unsigned radius)
{
    return kStack.shr[std::min(radius, 254u)];
}
