#include "imaging/SimpleFFT.h"

#include "imaging/LanePasses.h"
#include "imaging/SimdLanes.h"
#include "platform/base/SimdDispatch.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

CSimpleFFT::CSimpleFFT(int levels)
    : m_nLevels(std::max(levels, 0)), m_pHalfSine(nullptr), m_pWpr(nullptr), m_pWpi(nullptr)
{
    if (m_nLevels == 0)
        return;
    m_pHalfSine = new float[m_nLevels];
    m_pWpr = new float[m_nLevels];
    m_pWpi = new float[m_nLevels];
    for (int s = 0; s < m_nLevels; ++s)
    {
        const double m = std::ldexp(1.0, s + 1);
        const double theta = -6.283185307179586 / m;
        const float h = static_cast<float>(std::sin(theta / 2.0));
        m_pHalfSine[s] = h;
        m_pWpr[s] = (h * -2.0f) * h;
        m_pWpi[s] = static_cast<float>(std::sin(theta));
    }
}

CSimpleFFT::~CSimpleFFT()
{
    delete[] m_pHalfSine;
    delete[] m_pWpr;
    delete[] m_pWpi;
}

int CSimpleFFT::StagesOf(int n)
{
    int s = 0;
    while (s < 31 && (1LL << s) < n)
        ++s;
    return (1LL << s) == n ? s : -1;
}

namespace
{
constexpr int kLanes = CSimpleFFT::kBandLanes;
using gf::algo::VecF8;

// The butterflies of `stages` stages and the inverse scaling on one signal, the
// twiddles advancing by the recurrence.
void Butterflies(const float* wprTable, const float* wpiTable, int stages, int n, int sign, float* re, float* im)
{
    const float fsign = static_cast<float>(sign);
    for (int s = 0; s < stages; ++s)
    {
        const int half = 1 << s, span = half << 1;
        const float wpr = wprTable[s], wpi = fsign * wpiTable[s];
        float wr = 1.0f, wi = 0.0f;
        for (int k = 0; k < half; ++k)
        {
            for (int i = k; i + half < n; i += span)
            {
                const int j = i + half;
                const float tr = wr * re[j] - wi * im[j];
                const float ti = wr * im[j] + wi * re[j];
                re[j] = re[i] - tr;
                im[j] = im[i] - ti;
                re[i] = re[i] + tr;
                im[i] = im[i] + ti;
            }
            const float t = wr * wpr - wpi * wi;
            wi = wi + wi * wpr + wpi * wr;
            wr = wr + t;
        }
    }
    if (sign == -1)
    {
        const float scale = 1.0f / static_cast<float>(n);
        const size_t count = static_cast<size_t>(n);
        for (size_t i = 0; i < count; ++i)
        {
            re[i] *= scale;
            im[i] *= scale;
        }
    }
}

// Bit-reversal reordering of `lanes` signals side by side.
template <class T> void ReorderLanes(T* re, T* im, int n, int lanes)
{
    int j = 0;
    for (int i = 0; i < n; ++i)
    {
        if (i > j)
        {
            std::swap_ranges(re + static_cast<size_t>(i) * lanes, re + static_cast<size_t>(i + 1) * lanes,
                             re + static_cast<size_t>(j) * lanes);
            if (im)
                std::swap_ranges(im + static_cast<size_t>(i) * lanes, im + static_cast<size_t>(i + 1) * lanes,
                                 im + static_cast<size_t>(j) * lanes);
        }
        int bit = n / 2;
        while (bit <= j && bit > 1)
        {
            j -= bit;
            bit /= 2;
        }
        j += bit;
    }
}
} // namespace

void CSimpleFFT::Reorder(float* a, float* b, int n)
{
    ReorderLanes<float>(a, b, n, 1);
}

int CSimpleFFT::UsableStages(int stages) const
{
    // Stages beyond the tables cannot be computed; such a size gets no butterflies.
    return stages <= m_nLevels && stages < 31 ? stages : 0;
}

void CSimpleFFT::Transform1D(int n, int stages, int sign, float* re, float* im) const
{
    if (n <= 0 || re == nullptr || im == nullptr)
        return;
    Butterflies(m_pWpr, m_pWpi, UsableStages(stages), n, sign, re, im);
}

void CSimpleFFT::Transform1DReal(int n, int stages, int sign, float* data) const
{
    if (n <= 0 || data == nullptr)
        return;
    std::vector<float> im(static_cast<size_t>(n), 0.0f);
    Transform1D(n, stages, sign, data, im.data());
}

void CSimpleFFT::ReorderAndTransformReal(float* data, int stages, int n, bool forward) const
{
    if (n <= 0 || data == nullptr)
        return;
    Reorder(data, nullptr, n);
    Transform1DReal(n, stages, forward ? 1 : -1, data);
}

namespace
{
// Every twiddle of stages [0, stages) for one direction, as the recurrence gives them:
// stage s at [2^s - 1, 2^(s+1) - 1). The same single-precision operations as the
// recurrence inside Butterflies, so looking them up changes no result.
void StageTwiddles(const float* wprTable, const float* wpiTable, int stages, int sign, float* twr, float* twi)
{
    const float fsign = static_cast<float>(sign);
    for (int s = 0; s < stages; ++s)
    {
        const int half = 1 << s;
        const float wpr = wprTable[s], wpi = fsign * wpiTable[s];
        float wr = 1.0f, wi = 0.0f;
        for (int k = 0; k < half; ++k)
        {
            twr[half - 1 + k] = wr;
            twi[half - 1 + k] = wi;
            const float t = wr * wpr - wpi * wi;
            wi = wi + wi * wpr + wpi * wr;
            wr = wr + t;
        }
    }
}

// A vector holding v in every lane (also for -0.0f, which adding to zeros would lose).
#define GF_FFT_BROADCAST(v)                                                                                  \
    VecF8                                                                                                    \
    {                                                                                                        \
        v, v, v, v, v, v, v, v                                                                               \
    }

// The butterflies of a band of kLanes signals side by side with looked-up twiddles,
// then the scaling (scale 0: none). Each lane sees the operations of Butterflies on a
// lone signal.
// One butterfly on vectors: (a, b) becomes (a + w b, a - w b).
GF_LANE_INLINE void Butterfly(VecF8& ar, VecF8& ai, VecF8& br, VecF8& bi, const VecF8& wr, const VecF8& wi)
{
    const VecF8 tr = wr * br - wi * bi;
    const VecF8 ti = wr * bi + wi * br;
    br = ar - tr;
    bi = ai - ti;
    ar = ar + tr;
    ai = ai + ti;
}

GF_LANE_INLINE void LoadVec(VecF8& v, const float* p)
{
    std::memcpy(&v, p, sizeof(VecF8));
}

GF_LANE_INLINE void StoreVec(float* p, const VecF8& v)
{
    std::memcpy(p, &v, sizeof(VecF8));
}

// n is 2^stages (or stages is 0). Stages are taken two at a time while the four samples
// each pair of stages combines stay in registers; every butterfly is the one of its
// stage, so the order among independent butterflies is all that changes.
GF_LANE_INLINE void BandButterflies(const float* twr, const float* twi, int stages, int n, float scale, float* re,
                                    float* im)
{
    int s = 0;
    for (; s + 1 < stages; s += 2)
    {
        const int half = 1 << s, group = half << 2;
        const float* w1r = twr + half - 1;
        const float* w1i = twi + half - 1;
        const float* w2r = twr + 2 * half - 1;
        const float* w2i = twi + 2 * half - 1;
        for (int k = 0; k < half; ++k)
        {
            const float ar = w1r[k], ai = w1i[k], br = w2r[k], bi = w2i[k], cr = w2r[k + half],
                        ci = w2i[k + half];
            const VecF8 var = GF_FFT_BROADCAST(ar), vai = GF_FFT_BROADCAST(ai);
            const VecF8 vbr = GF_FFT_BROADCAST(br), vbi = GF_FFT_BROADCAST(bi);
            const VecF8 vcr = GF_FFT_BROADCAST(cr), vci = GF_FFT_BROADCAST(ci);
            for (int g = k; g < n; g += group)
            {
                float* r0 = re + static_cast<size_t>(g) * kLanes;
                float* i0 = im + static_cast<size_t>(g) * kLanes;
                const size_t d = static_cast<size_t>(half) * kLanes;
                for (int h = 0; h < kLanes; h += 8)
                {
                    VecF8 xr0, xi0, xr1, xi1, xr2, xi2, xr3, xi3;
                    LoadVec(xr0, r0 + h);
                    LoadVec(xi0, i0 + h);
                    LoadVec(xr1, r0 + d + h);
                    LoadVec(xi1, i0 + d + h);
                    LoadVec(xr2, r0 + 2 * d + h);
                    LoadVec(xi2, i0 + 2 * d + h);
                    LoadVec(xr3, r0 + 3 * d + h);
                    LoadVec(xi3, i0 + 3 * d + h);
                    Butterfly(xr0, xi0, xr1, xi1, var, vai); // stage s
                    Butterfly(xr2, xi2, xr3, xi3, var, vai);
                    Butterfly(xr0, xi0, xr2, xi2, vbr, vbi); // stage s + 1
                    Butterfly(xr1, xi1, xr3, xi3, vcr, vci);
                    StoreVec(r0 + h, xr0);
                    StoreVec(i0 + h, xi0);
                    StoreVec(r0 + d + h, xr1);
                    StoreVec(i0 + d + h, xi1);
                    StoreVec(r0 + 2 * d + h, xr2);
                    StoreVec(i0 + 2 * d + h, xi2);
                    StoreVec(r0 + 3 * d + h, xr3);
                    StoreVec(i0 + 3 * d + h, xi3);
                }
            }
        }
    }
    for (; s < stages; ++s)
    {
        const int half = 1 << s, span = half << 1;
        const float* wr = twr + half - 1;
        const float* wi = twi + half - 1;
        for (int k = 0; k < half; ++k)
        {
            const float cr = wr[k], ci = wi[k];
            const VecF8 vwr = GF_FFT_BROADCAST(cr), vwi = GF_FFT_BROADCAST(ci);
            for (int i = k; i + half < n; i += span)
            {
                float* ri = re + static_cast<size_t>(i) * kLanes;
                float* ii = im + static_cast<size_t>(i) * kLanes;
                float* rj = ri + static_cast<size_t>(half) * kLanes;
                float* ij = ii + static_cast<size_t>(half) * kLanes;
                for (int h = 0; h < kLanes; h += 8)
                {
                    VecF8 xri, xii, xrj, xij;
                    LoadVec(xri, ri + h);
                    LoadVec(xii, ii + h);
                    LoadVec(xrj, rj + h);
                    LoadVec(xij, ij + h);
                    Butterfly(xri, xii, xrj, xij, vwr, vwi);
                    StoreVec(ri + h, xri);
                    StoreVec(ii + h, xii);
                    StoreVec(rj + h, xrj);
                    StoreVec(ij + h, xij);
                }
            }
        }
    }
    if (scale != 0.0f)
    {
        const VecF8 v = GF_FFT_BROADCAST(scale);
        const size_t count = static_cast<size_t>(n) * kLanes;
        for (size_t i = 0; i < count; i += 8)
        {
            VecF8 a, b;
            std::memcpy(&a, re + i, sizeof(VecF8));
            std::memcpy(&b, im + i, sizeof(VecF8));
            a *= v;
            b *= v;
            std::memcpy(re + i, &a, sizeof(VecF8));
            std::memcpy(im + i, &b, sizeof(VecF8));
        }
    }
}

using gf::PrefetchLine;

// Moves `Lanes` neighbouring columns of n rows (column l at plane + l, rows `stride`
// floats apart) into a band or back, with a fixed-size copy per row; the next rows are
// requested ahead. Without im the band's imaginary parts are left alone.
template <int Lanes>
void MoveColumnsOf(bool gather, float* re, float* im, size_t stride, int n, float* r, float* i)
{
    constexpr int kAhead = 8;
    constexpr size_t bytes = Lanes * sizeof(float);
    for (int k = 0; k < n; ++k)
    {
        const size_t at = static_cast<size_t>(k) * stride, q = static_cast<size_t>(k) * kLanes;
        if (gather)
        {
            if (k + kAhead < n)
            {
                PrefetchLine(re + at + kAhead * stride);
                if (im)
                    PrefetchLine(im + at + kAhead * stride);
            }
            std::memcpy(r + q, re + at, bytes);
            if (im)
                std::memcpy(i + q, im + at, bytes);
        }
        else
        {
            std::memcpy(re + at, r + q, bytes);
            if (im)
                std::memcpy(im + at, i + q, bytes);
        }
    }
}
} // namespace

CSimpleFFT::BandPlan CSimpleFFT::PlanBand(int n, bool forward) const
{
    BandPlan plan;
    plan.n = n;
    plan.sign = forward ? 1 : -1;
    plan.stages = std::max(0, UsableStages(StagesOf(n)));
    plan.wr.resize(static_cast<size_t>(1) << plan.stages);
    plan.wi.resize(plan.wr.size());
    StageTwiddles(m_pWpr, m_pWpi, plan.stages, plan.sign, plan.wr.data(), plan.wi.data());
    return plan;
}

void CSimpleFFT::TransformBand(const BandPlan& plan, float* re, float* im)
{
    ReorderLanes<float>(re, im, plan.n, kLanes);
    const float scale = plan.sign == -1 ? 1.0f / static_cast<float>(plan.n) : 0.0f;
    gf::LaneKernel<BandButterflies>::Run(plan.wr.data(), plan.wi.data(), plan.stages, plan.n, scale, re, im);
}

void CSimpleFFT::BandScratch(int n, float*& re, float*& im)
{
    // The imaginary parts start a little past the real ones, so that the two arrays do
    // not fall on the same cache sets.
    const size_t perBand = static_cast<size_t>(n) * kLanes, imOffset = perBand + 3 * kLanes;
    thread_local std::vector<float> scratch;
    if (scratch.size() < imOffset + perBand)
        scratch.assign(imOffset + perBand, 0.0f);
    re = scratch.data();
    im = re + imOffset;
}

void CSimpleFFT::MoveBandRows(bool gather, float* re, float* im, size_t stride, int n, int lanes, float* bandRe,
                              float* bandIm)
{
    // Blocks of kLanes samples of every row at a time: rows lying a multiple of 4 KB
    // apart share cache sets, so each is read or written a whole cache line at once.
    for (int k0 = 0; k0 < n; k0 += kLanes)
    {
        const int k1 = std::min(n, k0 + kLanes);
        for (int l = 0; l < lanes; ++l)
        {
            float* lr = re + l * stride;
            float* li = im ? im + l * stride : nullptr;
            if (gather)
            {
                for (int k = k0; k < k1; ++k)
                    bandRe[static_cast<size_t>(k) * kLanes + l] = lr[k];
                if (li)
                    for (int k = k0; k < k1; ++k)
                        bandIm[static_cast<size_t>(k) * kLanes + l] = li[k];
            }
            else
            {
                for (int k = k0; k < k1; ++k)
                    lr[k] = bandRe[static_cast<size_t>(k) * kLanes + l];
                if (li)
                    for (int k = k0; k < k1; ++k)
                        li[k] = bandIm[static_cast<size_t>(k) * kLanes + l];
            }
        }
    }
}

void CSimpleFFT::MoveBandColumns(bool gather, float* re, float* im, size_t stride, int n, int lanes, float* bandRe,
                                 float* bandIm)
{
    if (lanes == kLanes)
        MoveColumnsOf<kLanes>(gather, re, im, stride, n, bandRe, bandIm);
    else
        for (int l = 0; l < lanes; ++l)
            MoveColumnsOf<1>(gather, re + l, im ? im + l : nullptr, stride, n, bandRe + l, bandIm + l);
}

// Rows, then columns, of a two-dimensional signal; without an imaginary array every line
// starts with a zero imaginary part whose result is dropped. Lines are moved in bands of
// kLanes into contiguous scratch (a narrower last band is padded with zero lanes), so
// the butterflies run on whole cache lines and vectors; each line is transformed
// exactly as on its own. Threads claim bands one at a time, so a slow thread holds up
// no more than one band.
void CSimpleFFT::TransformLines2D(float* re, float* im, int width, int height, int sign) const
{
    const size_t W = static_cast<size_t>(width);
    const BandPlan plans[2] = {PlanBand(width, sign == 1), PlanBand(height, sign == 1)};
    const int threads = gf::algo::ThreadsFor(static_cast<long long>(width) * height * 8);
    const int longest = std::max(width, height);
    for (int pass = 0; pass < 2; ++pass)
    {
        // Pass 0: rows (`lines` of n samples, W floats apart); pass 1: columns.
        const bool rows = pass == 0;
        const int lines = rows ? height : width, n = rows ? width : height;
        const long long bands = (lines + kLanes - 1) / kLanes;
        std::atomic<long long> next{0};
        gf::ParallelFor(
            std::min<long long>(threads, bands), threads,
            [&](long long, long long)
            {
                float *r, *i;
                BandScratch(longest, r, i);
                for (long long b; (b = next.fetch_add(1, std::memory_order_relaxed)) < bands;)
                {
                    const int first = static_cast<int>(b) * kLanes, lanes = std::min(kLanes, lines - first);
                    const size_t start = rows ? first * W : static_cast<size_t>(first);
                    float* lr = re + start;
                    float* li = im ? im + start : nullptr;
                    if (lanes < kLanes)
                        std::fill(r, r + static_cast<size_t>(n) * kLanes, 0.0f);
                    if (lanes < kLanes || !im)
                        std::fill(i, i + static_cast<size_t>(n) * kLanes, 0.0f);
                    for (bool gather : {true, false})
                    {
                        if (rows)
                            MoveBandRows(gather, lr, li, W, n, lanes, r, i);
                        else
                            MoveBandColumns(gather, lr, li, W, n, lanes, r, i);
                        if (gather)
                            TransformBand(plans[pass], r, i);
                    }
                }
            });
    }
}

void CSimpleFFT::Transform2D(float* re, float* im, int width, int height, bool forward) const
{
    if (re == nullptr || im == nullptr || width <= 0 || height <= 0)
        return;
    TransformLines2D(re, im, width, height, forward ? 1 : -1);
}

void CSimpleFFT::Transform2DReal(float* data, int width, int height, bool forward) const
{
    if (data == nullptr || width <= 0 || height <= 0)
        return;
    TransformLines2D(data, nullptr, width, height, forward ? 1 : -1);
}
