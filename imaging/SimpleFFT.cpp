#include "imaging/SimpleFFT.h"

#include "imaging/AlgoThreads.h"

#include <algorithm>
#include <cmath>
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

void CSimpleFFT::Reorder(float* a, float* b, int n)
{
    int j = 0;
    for (int i = 0; i < n; ++i)
    {
        if (i > j)
        {
            std::swap(a[i], a[j]);
            if (b)
                std::swap(b[i], b[j]);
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

void CSimpleFFT::Transform1D(int n, int stages, int sign, float* re, float* im) const
{
    if (n <= 0 || re == nullptr || im == nullptr)
        return;
    // Stages beyond the tables cannot be computed; such a size gets no butterflies.
    const int usable = stages <= m_nLevels && stages < 31 ? stages : 0;
    const float fsign = static_cast<float>(sign);
    for (int s = 0; s < usable; ++s)
    {
        const int half = 1 << s, span = half << 1;
        const float wpr = m_pWpr[s], wpi = fsign * m_pWpi[s];
        float wr = 1.0f, wi = 0.0f;
        for (int k = 0; k < half; ++k)
        {
            for (int i = k; i < n; i += span)
            {
                const int j = i + half;
                if (j >= n)
                    break;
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
        for (int i = 0; i < n; ++i)
        {
            re[i] *= scale;
            im[i] *= scale;
        }
    }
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
// Runs line(index, scratchRe, scratchIm) for every index below count on several threads,
// each thread with scratch arrays of n floats.
template <class Line> void ForLines(int count, int n, long long work, Line&& line)
{
    const int threads = gf::algo::ThreadsFor(work);
    gf::ParallelFor(count, threads,
                    [&](int i0, int i1)
                    {
                        std::vector<float> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
                        for (int i = i0; i < i1; ++i)
                            line(i, re.data(), im.data());
                    });
}
} // namespace

// Rows, then columns, of a two-dimensional signal; without an imaginary array every line
// starts with a zero imaginary part whose result is dropped.
void CSimpleFFT::TransformLines2D(float* re, float* im, int width, int height, int sign) const
{
    const int sw = StagesOf(width), sh = StagesOf(height);
    const long long work = static_cast<long long>(width) * height * 8;
    const size_t W = static_cast<size_t>(width);
    ForLines(height, width, work,
             [&](int y, float* r, float* i)
             {
                 float* rowRe = re + y * W;
                 std::copy(rowRe, rowRe + width, r);
                 if (im)
                     std::copy(im + y * W, im + y * W + width, i);
                 else
                     std::fill(i, i + width, 0.0f);
                 Reorder(r, im ? i : nullptr, width);
                 Transform1D(width, sw, sign, r, i);
                 std::copy(r, r + width, rowRe);
                 if (im)
                     std::copy(i, i + width, im + y * W);
             });
    ForLines(width, height, work,
             [&](int x, float* r, float* i)
             {
                 for (int y = 0; y < height; ++y)
                 {
                     r[y] = re[y * W + x];
                     i[y] = im ? im[y * W + x] : 0.0f;
                 }
                 Reorder(r, im ? i : nullptr, height);
                 Transform1D(height, sh, sign, r, i);
                 for (int y = 0; y < height; ++y)
                 {
                     re[y * W + x] = r[y];
                     if (im)
                         im[y * W + x] = i[y];
                 }
             });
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
