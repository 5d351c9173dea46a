#pragma once
// C2PassScale: separable resampling of interleaved 8-bit pixels, a horizontal pass into a
// temporary buffer followed by a vertical pass into the destination.
//
// Arithmetic is fixed, because stored results and tests depend on it: every product and
// addition is done in double precision and the running sum is stored back as a float after
// each addition. RGBA instances round each sum to nearest, RGB and single-byte instances
// truncate. The vertical pass runs row by row and large images are split across threads;
// neither changes the order of additions of any sample, so results are bit-identical to a
// plain per-column filter (which is what runs when a progress hook is set). Without a hook
// the two passes run together in bands of output rows: each band filters the source rows
// it needs into a small ring of rows and sums them at once, so no full-size temporary is
// made; a row filtered twice at a band's edge comes out the same both times.

#include "platform/base/Exceptions.h"
#include "platform/base/Parallel.h"
#include "platform/base/Types.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

class CGenericFilter
{
public:
    explicit CGenericFilter(double dWidth) : m_dWidth(dWidth) {}
    virtual ~CGenericFilter() = default;
    virtual double Filter(double x) = 0;
    double GetWidth() const { return m_dWidth; }

    double m_dWidth; // half-width: the filter is 0 beyond it
};

class CBoxFilter final : public CGenericFilter
{
public:
    explicit CBoxFilter(double dWidth = 0.5) : CGenericFilter(dWidth) {}
    double Filter(double x) override { return std::fabs(x) <= m_dWidth ? 1.0 : 0.0; }
};

class CBilinearFilter final : public CGenericFilter
{
public:
    explicit CBilinearFilter(double dWidth = 1.0) : CGenericFilter(dWidth) {}
    double Filter(double x) override
    {
        const double a = std::fabs(x);
        return a < m_dWidth ? m_dWidth - a : 0.0;
    }
};

// Pixel types. Every channel is filtered alike, alpha included.
class CDataBYTE
{
public:
    static constexpr int kChannels = 1;
    static constexpr bool kRoundToNearest = false;
};

class CDataRGB_UBYTE
{
public:
    static constexpr int kChannels = 3;
    static constexpr bool kRoundToNearest = false;
};

class CDataRGBA_UBYTE
{
public:
    static constexpr int kChannels = 4;
    static constexpr bool kRoundToNearest = true;
};

namespace gf
{
// Threads for a pass of `work` multiply-adds: one unless the work pays for more.
inline int PassThreads(double work)
{
    return ThreadsFor(work, 5.0e5);
}

// One output sample's taps with the zero weights at both ends dropped: adding a product of
// weight 0 to a non-negative sum leaves it exactly as it was, so results do not change.
struct TapRow
{
    const double* weights;
    int first; // first source index
    int count; // 0 when every weight is 0
};
TapRow TrimTaps(const double* weights, int left, int right);

// The taps of a pass widened to one common count K, with zero weights added where a row has
// fewer (inside the source line), so several output samples can be summed side by side.
struct PaddedTaps
{
    int K = 0;
    std::vector<int> start;      // first source index of each output sample
    std::vector<double> weights; // K per output sample
    int endFor3 = 0;             // outputs before this one never read the last source pixel
};
PaddedTaps PadTaps(const std::vector<TapRow>& taps, int srcLength);

// One row of 1-, 3- or 4-channel pixels through the horizontal filter, every sum kept as
// C2PassScale keeps it.
void FilterRowPadded(const BYTE* src, BYTE* dst, const PaddedTaps& taps, int dstW, int channels,
                     bool roundToNearest);

// acc[k] = float(double(acc[k]) + double(src[k]) * w) for k < n.
void AccumulateScaled(float* acc, const BYTE* src, double w, size_t n);
// acc[k] = float(double(src[k]) * w) for k < n: the first addition to a zero sum.
void SetScaled(float* acc, const BYTE* src, double w, size_t n);
// dst[k] = BYTE(double(acc[k]) + 0.5) when roundToNearest, else BYTE(acc[k]).
void StoreSums(BYTE* dst, const float* acc, size_t n, bool roundToNearest);
} // namespace gf

template <class FilterClass, class DataClass> class C2PassScale
{
public:
    typedef int (*ProgressFn)(BYTE percent);

    struct ContributionRow
    {
        double* Weights; // entries 0 .. Right - Left are used
        int Left;        // first source index
        int Right;       // last source index
    };

    // Rows point into Storage: movable (the buffer moves along), not copyable.
    struct LineContribType
    {
        LineContribType() = default;
        LineContribType(LineContribType&&) = default;
        LineContribType& operator=(LineContribType&&) = default;
        LineContribType(const LineContribType&) = delete;
        LineContribType& operator=(const LineContribType&) = delete;

        std::vector<ContributionRow> ContribRow;
        UINT WindowSize = 0;
        UINT LineLength = 0;
        std::vector<double> Storage; // LineLength * WindowSize weights, owned here
    };

    explicit C2PassScale(ProgressFn pfnProgress = nullptr) : m_pfnProgress(pfnProgress), m_bAbort(FALSE) {}
    virtual ~C2PassScale() {}

    // Scales src (srcW x srcH pixels) into dst (dstW x dstH), both caller-owned and packed.
    // Returns dst, or null when the progress hook asked to stop. Raises CMemoryException
    // when the temporary buffer or a contribution table cannot be had.
    BYTE* Scale(const BYTE* pSrc, int srcW, int srcH, BYTE* pDst, int dstW, int dstH);

    // Internal steps, public for inspection.
    LineContribType AllocContributions(UINT lineLength, UINT windowSize);
    LineContribType CalcContributions(UINT lineLength, UINT srcLength, double scale);

private:
    static constexpr int C = DataClass::kChannels;

    void HorizontalPass(const BYTE* pSrc, int srcW, int srcH, BYTE* pDst, int dstW);
    void VerticalPass(const BYTE* pSrc, int width, int srcH, BYTE* pDst, int dstH);
    void FilterRow(const BYTE* srcRow, BYTE* dstRow, int dstW, const LineContribType& contrib);
    void FilterColumn(const BYTE* pSrc, BYTE* pDst, int width, int x, int dstH,
                      const LineContribType& contrib);
    // Output rows [rowBegin, rowEnd) of the vertical pass; rowAt(y) gives source row y.
    template <class RowAt>
    static void VerticalRows(RowAt&& rowAt, BYTE* pDst, size_t n, int rowBegin, int rowEnd,
                             const std::vector<gf::TapRow>& taps, float* acc);
    void BothPasses(const BYTE* pSrc, int srcW, int srcH, BYTE* pDst, int dstW, int dstH);
    static std::vector<gf::TapRow> Trimmed(const LineContribType& contrib);

    static BYTE ToByte(float sum)
    {
        if constexpr (DataClass::kRoundToNearest)
            return (BYTE)((double)sum + 0.5);
        else
            return (BYTE)sum;
    }

    ProgressFn m_pfnProgress;
    BOOL m_bAbort;
};

template <class FilterClass, class DataClass>
typename C2PassScale<FilterClass, DataClass>::LineContribType
C2PassScale<FilterClass, DataClass>::AllocContributions(UINT lineLength, UINT windowSize)
{
    LineContribType res;
    try
    {
        res.WindowSize = windowSize;
        res.LineLength = lineLength;
        res.Storage.assign((size_t)lineLength * windowSize, 0.0);
        res.ContribRow.resize(lineLength);
    }
    catch (const std::bad_alloc&)
    {
        AfxThrowMemoryException();
    }
    catch (const std::length_error&)
    {
        AfxThrowMemoryException();
    }
    for (UINT u = 0; u < lineLength; u++)
        res.ContribRow[u] = ContributionRow{res.Storage.data() + (size_t)u * windowSize, 0, -1};
    return res;
}

template <class FilterClass, class DataClass>
typename C2PassScale<FilterClass, DataClass>::LineContribType
C2PassScale<FilterClass, DataClass>::CalcContributions(UINT lineLength, UINT srcLength, double scale)
{
    FilterClass filter;
    const double width = filter.GetWidth();
    double halfWidth = width;
    double f = 1.0;
    if (scale < 1.0)
    {
        halfWidth = width / scale;
        f = scale;
    }
    const double windowD = 2.0 * std::ceil(halfWidth) + 1.0;
    if (!(windowD < 1e8))
        AfxThrowMemoryException();
    const UINT windowSize = (UINT)windowD;
    LineContribType res = AllocContributions(lineLength, windowSize);

    for (UINT u = 0; u < lineLength; u++)
    {
        const double centre = (double)u / scale;
        int left = (int)std::max(0.0, std::floor(centre - halfWidth));
        int right = (int)std::min(std::ceil(centre + halfWidth), (double)srcLength - 1.0);
        // ceil - floor spans at most one sample more than the window.
        while (right - left + 1 > (int)windowSize)
            left++;
        ContributionRow& row = res.ContribRow[u];
        row.Left = left;
        row.Right = right;
        double total = 0.0;
        for (int i = left; i <= right; i++)
        {
            const double w = f * filter.Filter(f * (centre - (double)i));
            row.Weights[i - left] = w;
            total += w;
        }
        if (total > 0.0)
        {
            const double inv = 1.0 / total;
            for (int i = left; i <= right; i++)
                row.Weights[i - left] *= inv;
        }
        else if (right >= left)
        {
            // Enlarging more than twofold with the box filter leaves the last outputs
            // beyond every source sample's reach; they take the nearest sample instead of
            // coming out as transparent black.
            const int nearest = std::clamp((int)std::floor(centre + 0.5), left, right);
            row.Weights[nearest - left] = 1.0;
        }
    }
    return res;
}

template <class FilterClass, class DataClass>
void C2PassScale<FilterClass, DataClass>::FilterRow(const BYTE* srcRow, BYTE* dstRow, int dstW,
                                                    const LineContribType& contrib)
{
    for (int u = 0; u < dstW; u++)
    {
        const ContributionRow& row = contrib.ContribRow[u];
        float sum[C];
        for (int c = 0; c < C; c++)
            sum[c] = 0.0f;
        const BYTE* s = srcRow + (size_t)row.Left * C;
        for (int i = 0, n = row.Right - row.Left; i <= n; i++, s += C)
        {
            const double w = row.Weights[i];
            for (int c = 0; c < C; c++)
                sum[c] = (float)((double)sum[c] + (double)s[c] * w);
        }
        BYTE* d = dstRow + (size_t)u * C;
        for (int c = 0; c < C; c++)
            d[c] = ToByte(sum[c]);
    }
}

template <class FilterClass, class DataClass>
void C2PassScale<FilterClass, DataClass>::FilterColumn(const BYTE* pSrc, BYTE* pDst, int width, int x,
                                                       int dstH, const LineContribType& contrib)
{
    const size_t stride = (size_t)width * C;
    for (int v = 0; v < dstH; v++)
    {
        const ContributionRow& row = contrib.ContribRow[v];
        float sum[C];
        for (int c = 0; c < C; c++)
            sum[c] = 0.0f;
        for (int i = row.Left; i <= row.Right; i++)
        {
            const BYTE* s = pSrc + (size_t)i * stride + (size_t)x * C;
            const double w = row.Weights[i - row.Left];
            for (int c = 0; c < C; c++)
                sum[c] = (float)((double)sum[c] + (double)s[c] * w);
        }
        BYTE* d = pDst + (size_t)v * stride + (size_t)x * C;
        for (int c = 0; c < C; c++)
            d[c] = ToByte(sum[c]);
    }
}

template <class FilterClass, class DataClass>
std::vector<gf::TapRow> C2PassScale<FilterClass, DataClass>::Trimmed(const LineContribType& contrib)
{
    std::vector<gf::TapRow> taps;
    try
    {
        taps.reserve(contrib.ContribRow.size());
    }
    catch (const std::bad_alloc&)
    {
        AfxThrowMemoryException();
    }
    for (const ContributionRow& row : contrib.ContribRow)
        taps.push_back(gf::TrimTaps(row.Weights, row.Left, row.Right));
    return taps;
}

template <class FilterClass, class DataClass>
template <class RowAt>
void C2PassScale<FilterClass, DataClass>::VerticalRows(RowAt&& rowAt, BYTE* pDst, size_t n, int rowBegin,
                                                       int rowEnd, const std::vector<gf::TapRow>& taps,
                                                       float* acc)
{
    for (int v = rowBegin; v < rowEnd; v++)
    {
        const gf::TapRow& t = taps[v];
        BYTE* d = pDst + (size_t)v * n;
        if (t.count == 0)
        {
            std::memset(d, 0, n);
            continue;
        }
        // Whole rows of the source are added in the order a per-column filter adds them.
        gf::SetScaled(acc, rowAt(t.first), t.weights[0], n);
        for (int i = 1; i < t.count; i++)
            gf::AccumulateScaled(acc, rowAt(t.first + i), t.weights[i], n);
        gf::StoreSums(d, acc, n, DataClass::kRoundToNearest);
    }
}

template <class FilterClass, class DataClass>
void C2PassScale<FilterClass, DataClass>::HorizontalPass(const BYTE* pSrc, int srcW, int srcH, BYTE* pDst,
                                                         int dstW)
{
    const LineContribType contrib = CalcContributions((UINT)dstW, (UINT)srcW, (double)dstW / (double)srcW);
    const size_t srcStride = (size_t)srcW * C, dstStride = (size_t)dstW * C;
    if (m_pfnProgress)
    {
        for (int y = 0; y < srcH; y++)
        {
            if (!m_pfnProgress((BYTE)(int)((double)y / (double)srcH * 50.0)))
            {
                m_bAbort = TRUE;
                return;
            }
            FilterRow(pSrc + (size_t)y * srcStride, pDst + (size_t)y * dstStride, dstW, contrib);
        }
        return;
    }
    if (srcW == dstW)
    {
        std::memcpy(pDst, pSrc, srcStride * (size_t)srcH);
        return;
    }
    const std::vector<gf::TapRow> taps = Trimmed(contrib);
    double work = 0;
    for (const gf::TapRow& t : taps)
        work += t.count + 1;
    gf::PaddedTaps padded;
    try
    {
        padded = gf::PadTaps(taps, srcW);
    }
    catch (const std::bad_alloc&)
    {
        AfxThrowMemoryException();
    }
    gf::ParallelFor(srcH, gf::PassThreads((double)srcH * (work * C)),
                    [&](int y0, int y1)
                    {
                        for (int y = y0; y < y1; y++)
                            gf::FilterRowPadded(pSrc + (size_t)y * srcStride, pDst + (size_t)y * dstStride,
                                                padded, dstW, C, DataClass::kRoundToNearest);
                    });
}

template <class FilterClass, class DataClass>
void C2PassScale<FilterClass, DataClass>::VerticalPass(const BYTE* pSrc, int width, int srcH, BYTE* pDst,
                                                       int dstH)
{
    const LineContribType contrib = CalcContributions((UINT)dstH, (UINT)srcH, (double)dstH / (double)srcH);
    if (m_pfnProgress)
    {
        for (int x = 0; x < width; x++)
        {
            if (!m_pfnProgress((BYTE)(50 + (int)((double)x / (double)width * 50.0))))
            {
                m_bAbort = TRUE;
                return;
            }
            FilterColumn(pSrc, pDst, width, x, dstH, contrib);
        }
        return;
    }
    const size_t n = (size_t)width * C;
    if (srcH == dstH)
    {
        std::memcpy(pDst, pSrc, n * (size_t)srcH);
        return;
    }
    const std::vector<gf::TapRow> taps = Trimmed(contrib);
    const double work = ((double)contrib.WindowSize + 1.0) * (double)n;
    gf::ParallelFor(dstH, gf::PassThreads((double)dstH * work),
                    [&](int v0, int v1)
                    {
                        std::vector<float> acc;
                        try
                        {
                            acc.resize(n);
                        }
                        catch (const std::bad_alloc&)
                        {
                            AfxThrowMemoryException();
                        }
                        VerticalRows([&](int y) { return pSrc + (size_t)y * n; }, pDst, n, v0, v1, taps,
                                     acc.data());
                    });
}

template <class FilterClass, class DataClass>
void C2PassScale<FilterClass, DataClass>::BothPasses(const BYTE* pSrc, int srcW, int srcH, BYTE* pDst, int dstW,
                                                     int dstH)
{
    const size_t srcStride = (size_t)srcW * C, n = (size_t)dstW * C;
    std::vector<gf::TapRow> hTaps, vTaps;
    gf::PaddedTaps padded;
    std::unique_ptr<BYTE[]> rings;
    std::unique_ptr<float[]> sums;
    int ringRows = 1, bands = 1;
    const LineContribType hContrib = CalcContributions((UINT)dstW, (UINT)srcW, (double)dstW / (double)srcW);
    hTaps = Trimmed(hContrib);
    const LineContribType vContrib = CalcContributions((UINT)dstH, (UINT)srcH, (double)dstH / (double)srcH);
    vTaps = Trimmed(vContrib);
    double hWork = 0;
    for (const gf::TapRow& t : hTaps)
        hWork += t.count + 1;
    for (const gf::TapRow& t : vTaps)
        ringRows = std::max(ringRows, t.count);
    // Bands of output rows, several per thread so that a thread slowed down by other work
    // does not hold up the rest; each band filters about one row more than it needs.
    const double work = (double)srcH * hWork * C + ((double)vContrib.WindowSize + 1.0) * (double)n * dstH;
    const int threads = gf::PassThreads(work);
    bands = threads == 1 ? 1 : std::min(dstH, threads * 4);
    try
    {
        padded = gf::PadTaps(hTaps, srcW);
        rings.reset(new BYTE[(size_t)bands * ringRows * n]);
        sums.reset(new float[(size_t)bands * n]);
    }
    catch (const std::bad_alloc&)
    {
        AfxThrowMemoryException();
    }
    gf::ParallelFor(bands, bands,
                    [&](int b0, int b1)
                    {
                        for (int b = b0; b < b1; b++)
                        {
                            BYTE* ring = rings.get() + (size_t)b * ringRows * n;
                            float* acc = sums.get() + (size_t)b * n;
                            // The source row each ring slot holds.
                            std::vector<int> held(ringRows, -1);
                            auto row = [&](int y)
                            {
                                BYTE* r = ring + (size_t)(y % ringRows) * n;
                                if (held[y % ringRows] != y)
                                {
                                    gf::FilterRowPadded(pSrc + (size_t)y * srcStride, r, padded, dstW, C,
                                                        DataClass::kRoundToNearest);
                                    held[y % ringRows] = y;
                                }
                                return r;
                            };
                            VerticalRows(row, pDst, n, (int)((long long)dstH * b / bands),
                                         (int)((long long)dstH * (b + 1) / bands), vTaps, acc);
                        }
                    });
}

template <class FilterClass, class DataClass>
BYTE* C2PassScale<FilterClass, DataClass>::Scale(const BYTE* pSrc, int srcW, int srcH, BYTE* pDst, int dstW,
                                                 int dstH)
{
    m_bAbort = FALSE;
    // Nothing to write, or nothing to read from.
    if (dstW <= 0 || dstH <= 0 || srcW <= 0 || srcH <= 0 || !pSrc || !pDst)
        return pDst;

    if (!m_pfnProgress && srcW == dstW && srcH == dstH)
    {
        std::memcpy(pDst, pSrc, (size_t)srcW * (size_t)srcH * C);
        return pDst;
    }

    // With an unchanged width the horizontal pass is a copy, so the vertical pass can read
    // the source directly.
    if (!m_pfnProgress && srcW == dstW)
    {
        VerticalPass(pSrc, dstW, srcH, pDst, dstH);
        return pDst;
    }

    if (!m_pfnProgress)
    {
        // With an unchanged height the vertical pass would be a copy.
        if (srcH == dstH)
            HorizontalPass(pSrc, srcW, srcH, pDst, dstW);
        else
            BothPasses(pSrc, srcW, srcH, pDst, dstW, dstH);
        return pDst;
    }

    std::vector<BYTE> temp;
    try
    {
        temp.resize((size_t)srcH * (size_t)dstW * C);
    }
    catch (const std::bad_alloc&)
    {
        AfxThrowMemoryException();
    }
    catch (const std::length_error&)
    {
        AfxThrowMemoryException();
    }
    HorizontalPass(pSrc, srcW, srcH, temp.data(), dstW);
    if (m_bAbort)
        return nullptr;
    VerticalPass(temp.data(), dstW, srcH, pDst, dstH);
    return m_bAbort ? nullptr : pDst;
}
