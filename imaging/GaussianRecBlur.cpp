#include "imaging/GaussianRecBlur.h"

#include "imaging/LanePasses.h"
#include "imaging/SimdLanes.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

// The lane helpers pass vectors by value but are always inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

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
constexpr int kRecColumnLanes = 64;
constexpr int kRecRowLanes = 24;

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

struct YvvScratch
{
    std::vector<double> w;
};

using gf::algo::LoadB4;
using gf::algo::LoadD;
using gf::algo::LoadU;
using gf::algo::LoadU8;
using gf::algo::StoreB4;
using gf::algo::StoreD;
using gf::algo::StoreU;
using gf::algo::StoreU8;
using gf::algo::VecD;
using gf::algo::VecU;

// Filters L packed lines (L a multiple of 8) of n >= 3 samples in place.
GF_LANE_INLINE void YvvLanes(BYTE* buf, int lanes, int n, const YvvCoeffs& k, double* w)
{
    const size_t L = static_cast<size_t>(lanes);
    const double B = k.B, c1 = k.c1, c2 = k.c2, c3 = k.c3, u = k.u, c123 = k.c123, c23 = k.c23;
    for (size_t j = 0; j < L; j += 4)
    {
        const VecD w0 = u * LoadB4(buf + j);
        const VecD w1 = B * LoadB4(buf + L + j) + c123 * w0;
        const VecD w2 = B * LoadB4(buf + 2 * L + j) + c1 * w1 + c23 * w0;
        StoreD(w + j, w0);
        StoreD(w + L + j, w1);
        StoreD(w + 2 * L + j, w2);
    }
    for (int i = 3; i < n; ++i)
    {
        double* wi = w + i * L;
        const double* w1 = wi - L;
        const double* w2 = w1 - L;
        const double* w3 = w2 - L;
        const BYTE* x = buf + i * L;
        for (size_t j = 0; j < L; j += 4)
            StoreD(wi + j, B * LoadB4(x + j) + c1 * LoadD(w1 + j) + c2 * LoadD(w2 + j) + c3 * LoadD(w3 + j));
    }
    // Backward, in place over w (y[i] replaces w[i] once read), then truncated into
    // the bytes. The recursion can overshoot the input range by a hair at hard edges;
    // limiting to 0..255 keeps such a value from wrapping around.
    auto emit = [&](int i)
    {
        const double* yi = w + i * L;
        BYTE* out = buf + i * L;
        const VecD zero = {0, 0, 0, 0}, top = {255, 255, 255, 255};
        for (size_t j = 0; j < L; j += 4)
        {
            VecD v = LoadD(yi + j);
            v = v >= 255 ? top : v;
            v = v > 0 ? v : zero;
            StoreB4(out + j, v);
        }
    };
    double* y = w;
    const size_t last = static_cast<size_t>(n - 1) * L;
    for (size_t j = 0; j < L; j += 4)
    {
        const VecD y0 = u * LoadD(w + last + j);
        const VecD y1 = B * LoadD(w + last - L + j) + c123 * y0;
        const VecD y2 = B * LoadD(w + last - 2 * L + j) + c1 * y1 + c23 * y0;
        StoreD(y + last + j, y0);
        StoreD(y + last - L + j, y1);
        StoreD(y + last - 2 * L + j, y2);
    }
    emit(n - 1);
    emit(n - 2);
    emit(n - 3);
    for (int i = n - 4; i >= 0; --i)
    {
        double* yi = y + i * L;
        const double* y1 = yi + L;
        const double* y2 = y1 + L;
        const double* y3 = y2 + L;
        for (size_t j = 0; j < L; j += 4)
            StoreD(yi + j, B * LoadD(yi + j) + c1 * LoadD(y1 + j) + c2 * LoadD(y2 + j) + c3 * LoadD(y3 + j));
        emit(i);
    }
}

void RecursiveBlur(BYTE* pixels, int width, int height, double sigma, int bpp, int channels)
{
    if (pixels == nullptr || !(sigma >= 0.62) || width < 3 || height < 1)
        return;
    const YvvCoeffs k = ComputeYvv(sigma);
    auto kernel = [&k](BYTE* buf, int lanes, int n, YvvScratch& s)
    {
        s.w.resize(static_cast<size_t>(lanes) * n);
        gf::algo::LaneKernel<YvvLanes>::Run(buf, lanes, n, k, s.w.data());
    };
    gf::algo::RunPass<YvvScratch>({pixels, width, height, bpp, channels, true}, kRecRowLanes, kernel);
    if (height >= 3)
        gf::algo::RunPass<YvvScratch>({pixels, width, height, bpp, channels, false}, kRecColumnLanes, kernel);
}

struct StackScratch
{
    std::vector<BYTE> stack;
    std::vector<UINT32> sums;
};

// Stack-blurs L packed lines (L a multiple of 8) of n samples in place with radius r
// (0 < r < 255). `stack` holds 2r+1 rows of L bytes, `sums` 3 rows of L.
GF_LANE_INLINE void StackLanes(BYTE* buf, int lanes, int n, unsigned r, BYTE* stack, UINT32* sums)
{
    const size_t L = static_cast<size_t>(lanes);
    const unsigned div = 2 * r + 1;
    const UINT32 mul = kStack.mul[r], shr = kStack.shr[r];
    UINT32* sum = sums;
    UINT32* sumIn = sums + L;
    UINT32* sumOut = sums + 2 * L;
    const unsigned lastIdx = static_cast<unsigned>(n - 1);

    for (size_t j = 0; j < L; j += 8)
    {
        const VecU p = LoadU8(buf + j);
        StoreU(sum + j, p * ((r + 1) * (r + 2) / 2));
        StoreU(sumOut + j, p * (r + 1));
        StoreU(sumIn + j, p - p);
    }
    for (unsigned slot = 0; slot <= r; ++slot)
        std::memcpy(stack + slot * L, buf, L);
    for (unsigned i = 1; i <= r; ++i)
    {
        const BYTE* src = buf + std::min(i, lastIdx) * L;
        std::memcpy(stack + (r + i) * L, src, L);
        const UINT32 weight = r + 1 - i;
        for (size_t j = 0; j < L; j += 8)
        {
            const VecU p = LoadU8(src + j);
            StoreU(sum + j, LoadU(sum + j) + p * weight);
            StoreU(sumIn + j, LoadU(sumIn + j) + p);
        }
    }
    unsigned sp = r;
    unsigned xp = std::min(r, lastIdx);
    for (unsigned i = 0; i <= lastIdx; ++i)
    {
        BYTE* out = buf + i * L;
        for (size_t j = 0; j < L; j += 8)
            StoreU8(out + j, (LoadU(sum + j) * mul) >> shr);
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
        const BYTE* centre = stack + sp * L;
        for (size_t j = 0; j < L; j += 8)
        {
            const VecU p = LoadU8(src + j);
            const VecU old = LoadU8(oldest + j);
            const VecU mid = LoadU8(centre + j);
            VecU s = LoadU(sum + j) - LoadU(sumOut + j);
            const VecU in = LoadU(sumIn + j) + p;
            s += in;
            StoreU(sum + j, s);
            StoreU(sumOut + j, LoadU(sumOut + j) - old + mid);
            StoreU(sumIn + j, in - mid);
            std::memcpy(oldest + j, src + j, 8);
        }
    }
}

void RunStack(BYTE* buf, int lanes, int n, unsigned r, StackScratch& s)
{
    s.stack.resize(static_cast<size_t>(2 * r + 1) * lanes);
    s.sums.resize(static_cast<size_t>(3) * lanes);
    gf::algo::LaneKernel<StackLanes>::Run(buf, lanes, n, r, s.stack.data(), s.sums.data());
}

void StackBlur(BYTE* pixels, unsigned width, unsigned height, unsigned rx, unsigned ry, int bpp, int channels)
{
    if (pixels == nullptr || width == 0 || height == 0 || bpp < channels)
        return;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    rx = std::min(rx, 254u);
    ry = std::min(ry, 254u);
    if (rx > 0)
        gf::algo::RunPass<StackScratch>({pixels, w, h, bpp, channels, true}, kRecRowLanes,
                                        [rx](BYTE* buf, int lanes, int n, StackScratch& s)
                                        { RunStack(buf, lanes, n, rx, s); });
    if (ry > 0)
        gf::algo::RunPass<StackScratch>({pixels, w, h, bpp, channels, false}, kRecColumnLanes,
                                        [ry](BYTE* buf, int lanes, int n, StackScratch& s)
                                        { RunStack(buf, lanes, n, ry, s); });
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
