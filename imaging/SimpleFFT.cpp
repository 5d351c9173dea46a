#include "imaging/SimpleFFT.h"

#include "imaging/LanePasses.h"

#include <algorithm>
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
constexpr int kLanes = 16;
typedef float Vec8 __attribute__((vector_size(8 * sizeof(float))));

// The butterflies of `stages` stages and the inverse scaling on `lanes` signals side by
// side (sample i of lane l at i * lanes + l). Every lane sees exactly the operations of
// a lone signal; lanes only let the same twiddle serve several signals at once.
template <int L>
void Butterflies(const float* wprTable, const float* wpiTable, int stages, int n, int sign, float* re,
                 float* im, int lanes)
{
    const int ls = L > 0 ? L : lanes;
    const float fsign = static_cast<float>(sign);
    for (int s = 0; s < stages; ++s)
    {
        const int half = 1 << s, span = half << 1;
        const float wpr = wprTable[s], wpi = fsign * wpiTable[s];
        if constexpr (L == kLanes)
        {
            // Whole vectors of 8 lanes. The twiddle recurrence runs in vectors too, every
            // lane holding the same value: the same IEEE operations as the scalar form.
            const Vec8 vwpr = Vec8{} + wpr, vwpi = Vec8{} + wpi;
            Vec8 vwr = Vec8{} + 1.0f, vwi = Vec8{};
            for (int k = 0; k < half; ++k)
            {
                for (int i = k; i + half < n; i += span)
                {
                    float* ri = re + static_cast<size_t>(i) * kLanes;
                    float* ii = im + static_cast<size_t>(i) * kLanes;
                    float* rj = ri + static_cast<size_t>(half) * kLanes;
                    float* ij = ii + static_cast<size_t>(half) * kLanes;
                    for (int h = 0; h < kLanes; h += 8)
                    {
                        Vec8 vri, vii, vrj, vij;
                        std::memcpy(&vri, ri + h, sizeof(Vec8));
                        std::memcpy(&vii, ii + h, sizeof(Vec8));
                        std::memcpy(&vrj, rj + h, sizeof(Vec8));
                        std::memcpy(&vij, ij + h, sizeof(Vec8));
                        const Vec8 tr = vwr * vrj - vwi * vij;
                        const Vec8 ti = vwr * vij + vwi * vrj;
                        vrj = vri - tr;
                        vij = vii - ti;
                        vri = vri + tr;
                        vii = vii + ti;
                        std::memcpy(ri + h, &vri, sizeof(Vec8));
                        std::memcpy(ii + h, &vii, sizeof(Vec8));
                        std::memcpy(rj + h, &vrj, sizeof(Vec8));
                        std::memcpy(ij + h, &vij, sizeof(Vec8));
                    }
                }
                const Vec8 t = vwr * vwpr - vwpi * vwi;
                vwi = vwi + vwi * vwpr + vwpi * vwr;
                vwr = vwr + t;
            }
            continue;
        }
        float wr = 1.0f, wi = 0.0f;
        for (int k = 0; k < half; ++k)
        {
            for (int i = k; i + half < n; i += span)
            {
                float* ri = re + static_cast<size_t>(i) * ls;
                float* ii = im + static_cast<size_t>(i) * ls;
                float* rj = ri + static_cast<size_t>(half) * ls;
                float* ij = ii + static_cast<size_t>(half) * ls;
                for (int l = 0; l < ls; ++l)
                {
                    const float tr = wr * rj[l] - wi * ij[l];
                    const float ti = wr * ij[l] + wi * rj[l];
                    rj[l] = ri[l] - tr;
                    ij[l] = ii[l] - ti;
                    ri[l] = ri[l] + tr;
                    ii[l] = ii[l] + ti;
                }
            }
            const float t = wr * wpr - wpi * wi;
            wi = wi + wi * wpr + wpi * wr;
            wr = wr + t;
        }
    }
    if (sign == -1)
    {
        const float scale = 1.0f / static_cast<float>(n);
        const size_t count = static_cast<size_t>(n) * ls;
        for (size_t i = 0; i < count; ++i)
        {
            re[i] *= scale;
            im[i] *= scale;
        }
    }
}

// A full band is copied with a fixed size, which the compiler keeps inline.
inline void CopyLanes(float* to, const float* from, int lanes)
{
    if (lanes == kLanes)
        std::memcpy(to, from, kLanes * sizeof(float));
    else
        std::memcpy(to, from, static_cast<size_t>(lanes) * sizeof(float));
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
    Butterflies<1>(m_pWpr, m_pWpi, UsableStages(stages), n, sign, re, im, 1);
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

// Rows, then columns, of a two-dimensional signal; without an imaginary array every line
// starts with a zero imaginary part whose result is dropped. Lines are moved in bands of
// kLanes into contiguous scratch, so the butterflies run on whole cache lines and
// vectors; each line is transformed exactly as on its own.
void CSimpleFFT::TransformLines2D(float* re, float* im, int width, int height, int sign) const
{
    const size_t W = static_cast<size_t>(width);
    struct Pass
    {
        int lines, n, stages;
        size_t laneSpacing, step; // between neighbouring lines, between samples of a line
        std::vector<int> order;   // the sample that the reordering brings to each place
    };
    Pass passes[2] = {{height, width, UsableStages(StagesOf(width)), W, 1, {}},
                      {width, height, UsableStages(StagesOf(height)), 1, W, {}}};
    // The reordering is done while gathering: place k takes the sample it would receive.
    for (Pass& p : passes)
    {
        p.order.resize(p.n);
        for (int k = 0; k < p.n; ++k)
            p.order[k] = k;
        ReorderLanes<int>(p.order.data(), nullptr, p.n, 1);
    }
    // Copies a band of lines into the packed scratch (gather) or back. Without im the
    // packed imaginary parts start at zero and are not written back.
    auto Move =
        [](bool gather, float* r, float* i, float* re, float* im, size_t start, const Pass& p, int lanes)
    {
        if (p.laneSpacing == 1)
        {
            // Columns: each sample of the band is `lanes` neighbouring values.
            for (int k = 0; k < p.n; ++k)
            {
                float* pr = r + static_cast<size_t>(k) * lanes;
                float* pi = i + static_cast<size_t>(k) * lanes;
                const size_t at = start + static_cast<size_t>(gather ? p.order[k] : k) * p.step;
                if (gather)
                {
                    CopyLanes(pr, re + at, lanes);
                    if (im)
                        CopyLanes(pi, im + at, lanes);
                    else
                        std::fill(pi, pi + lanes, 0.0f);
                }
                else
                {
                    CopyLanes(re + at, pr, lanes);
                    if (im)
                        CopyLanes(im + at, pi, lanes);
                }
            }
            return;
        }
        // Rows: each line is contiguous.
        for (int l = 0; l < lanes; ++l)
        {
            const size_t at = start + l * p.laneSpacing;
            for (int k = 0; k < p.n; ++k)
            {
                const size_t q = static_cast<size_t>(k) * lanes + l;
                if (gather)
                {
                    const size_t from = at + p.order[k];
                    r[q] = re[from];
                    i[q] = im ? im[from] : 0.0f;
                }
                else
                {
                    re[at + k] = r[q];
                    if (im)
                        im[at + k] = i[q];
                }
            }
        }
    };
    // Scratch for every thread, made once for both passes.
    const int threads = gf::algo::ThreadsFor(static_cast<long long>(width) * height * 8);
    const size_t perThread = static_cast<size_t>(std::max(width, height)) * kLanes;
    std::unique_ptr<float[]> scratch(new float[2 * perThread * threads]);
    for (const Pass& p : passes)
    {
        const long long bands = (p.lines + kLanes - 1) / kLanes;
        gf::ParallelFor(threads, threads,
                        [&](int t0, int t1)
                        {
                            for (int t = t0; t < t1; ++t)
                            {
                                float* r = scratch.get() + 2 * perThread * t;
                                float* i = r + perThread;
                                for (int b = static_cast<int>(bands * t / threads);
                                     b < bands * (t + 1) / threads; ++b)
                                {
                                    const int first = b * kLanes, lanes = std::min(kLanes, p.lines - first);
                                    const size_t start = static_cast<size_t>(first) * p.laneSpacing;
                                    Move(true, r, i, re, im, start, p, lanes);
                                    if (lanes == kLanes)
                                        Butterflies<kLanes>(m_pWpr, m_pWpi, p.stages, p.n, sign, r, i, lanes);
                                    else
                                        Butterflies<0>(m_pWpr, m_pWpi, p.stages, p.n, sign, r, i, lanes);
                                    Move(false, r, i, re, im, start, p, lanes);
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
