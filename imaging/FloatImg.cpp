/*
 * Holds a float image of width, height, depth and channels in one buffer, channel after channel,
 * each channel spanning width * height * depth values. It converts to and from 8-bit BGRA and
 * offers bilinear sampling, point-wise arithmetic, range cuts, normalisation, histograms and
 * equalisation. The buffer is either owned and freed with std::free, or shared: a sharing image
 * never frees it, copies of it share it too, and a resize gives it a buffer of its own. Point-wise
 * passes split the values over threads through ForEach; MinMax and the bin counting split them
 * into slices and merge the per-slice results afterwards.
 */
#include "imaging/FloatImg.h"

#include "platform/base/Exceptions.h"
#include "platform/base/LargeBlocks.h"
#include "platform/base/Parallel.h"
#include "platform/base/UserFeedback.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
// Large buffers sit on huge pages (first touch is far cheaper); every buffer is freed
// with std::free.
float* AllocValues(unsigned count)
{
    // A null block from AllocBlock becomes the program's memory exception.
    void* p = gf::AllocBlock(static_cast<size_t>(count) * sizeof(float));
    if (p == nullptr)
        AfxThrowMemoryException();
    return static_cast<float*>(p);
}

bool Overlaps(const float* a, size_t na, const float* b, size_t nb)
{
    const auto pa = reinterpret_cast<std::uintptr_t>(a), pb = reinterpret_cast<std::uintptr_t>(b);
    // The byte ranges starting at a and b, na and nb floats long, intersect; ranges that only
    // touch end to start do not count.
    return pa < pb + nb * sizeof(float) && pb < pa + na * sizeof(float);
}

// Threads for a pass over n values: one below 2^16.
int ThreadsForValues(long long n)
{
    return gf::ThreadsFor(static_cast<double>(n), static_cast<double>(1 << 16));
}

// Each value is computed alone, so splitting the values over threads changes nothing.
template <class Fn> CFloatImg& ForEach(CFloatImg& img, Fn fn)
{
    // An empty image is returned as it is, and fn is never called.
    if (img.IsEmpty())
        return img;
    float* p = img.Data();
    const long long n = img.Size();
    gf::ParallelFor(n, ThreadsForValues(n),
                    [&](long long i0, long long i1)
                    {
                        for (long long i = i0; i < i1; ++i)
                            p[i] = fn(p[i]);
                    });
    return img;
}
} // namespace

CFloatImg::CFloatImg()
    : m_nWidth(0), m_nHeight(0), m_nDepth(1), m_nChannels(3), m_bShared(false), m_pData(nullptr)
{
}

CFloatImg::CFloatImg(unsigned w, unsigned h, unsigned d, int c) : CFloatImg()
{
    // A zero in any dimension keeps the default empty image without calling Assign.
    if (w * h * d * static_cast<unsigned>(c) == 0)
        return;
    Assign(w, h, d, c);
}

CFloatImg::CFloatImg(unsigned w, unsigned h, unsigned d, int c, float value) : CFloatImg()
{
    Assign(w, h, d, c);
    if (!IsEmpty())
        std::fill(m_pData, m_pData + Size(), value);
}

CFloatImg::CFloatImg(const CFloatImg& src) : CFloatImg()
{
    *this = src;
}

// Starting from the empty default gives the move assignment a valid state to replace.
CFloatImg::CFloatImg(CFloatImg&& src) noexcept : CFloatImg()
{
    *this = std::move(src);
}

void CFloatImg::Adopt(const CFloatImg& src)
{
    // Releases any owned buffer, then takes the pointer and shared flag as they are; the source
    // still points at the same buffer, so the caller must either want sharing (a copy of a sharing
    // image) or clear the source (a move).
    MakeEmpty();
    m_nWidth = src.m_nWidth;
    m_nHeight = src.m_nHeight;
    m_nDepth = src.m_nDepth;
    m_nChannels = src.m_nChannels;
    m_pData = src.m_pData;
    m_bShared = src.m_bShared;
}

CFloatImg& CFloatImg::operator=(const CFloatImg& src)
{
    if (this == &src)
        return *this;
    // A copy of a sharing image shares the same buffer.
    if (src.m_bShared)
    {
        Adopt(src);
        return *this;
    }
    if (src.IsEmpty())
    {
        MakeEmpty();
        return *this;
    }
    // An owning source is copied value by value into this image's own buffer, which is reused when
    // the size matches.
    return AssignFrom(src.m_pData, src.m_nWidth, src.m_nHeight, src.m_nDepth, src.m_nChannels);
}

CFloatImg& CFloatImg::operator=(CFloatImg&& src) noexcept
{
    if (this == &src)
        return *this;
    Adopt(src);
    // The source is left empty with zero sizes so its destructor frees nothing that now belongs
    // here.
    src.m_pData = nullptr;
    src.m_bShared = false;
    src.m_nWidth = src.m_nHeight = src.m_nDepth = 0;
    src.m_nChannels = 0;
    return *this;
}

CFloatImg::~CFloatImg()
{
    if (!m_bShared)
        std::free(m_pData);
}

void CFloatImg::MakeEmpty()
{
    if (!m_bShared)
        std::free(m_pData);
    m_pData = nullptr;
    m_bShared = false;
    m_nWidth = m_nHeight = m_nDepth = 0;
    m_nChannels = 0;
}

CFloatImg& CFloatImg::Assign(unsigned w, unsigned h, unsigned d, int c)
{
    const unsigned count = w * h * d * static_cast<unsigned>(c);
    if (count == 0)
    {
        MakeEmpty();
        return *this;
    }
    try
    {
        // No buffer, or an owned buffer of another size, is replaced; a shared buffer of another
        // size is left to its owner and a new one taken; a buffer of the same size, owned or
        // shared, is kept with its contents unchanged.
        if (m_pData == nullptr || (count != Size() && !m_bShared))
        {
            if (!m_bShared)
                std::free(m_pData);
            m_pData = nullptr;
            // Cleared before allocating so a throwing allocation does not leave a pointer to the
            // buffer just freed.
            m_pData = AllocValues(count);
        }
        else if (count != Size())
        {
            // A sharing image never writes beyond the buffer it was given: it takes a
            // buffer of its own.
            m_pData = AllocValues(count);
            m_bShared = false;
        }
    }
    catch (const std::bad_alloc&)
    {
        // An allocation failure caught here is reported and leaves the image empty.
        gf::ReportOutOfMemory();
        MakeEmpty();
        return *this;
    }
    m_nWidth = w;
    m_nHeight = h;
    m_nDepth = d;
    m_nChannels = c;
    return *this;
}

CFloatImg& CFloatImg::AssignFrom(const float* values, unsigned w, unsigned h, unsigned d, int c)
{
    const unsigned count = w * h * d * static_cast<unsigned>(c);
    if (values == nullptr || count == 0)
    {
        MakeEmpty();
        return *this;
    }
    // Example: this image's own buffer of 4 x 3 x 1 x 3 values passed back as 12 x 1 x 1 x 3 only
    // changes the sizes; nothing is copied.
    if (values == m_pData && count == Size())
    {
        m_nWidth = w;
        m_nHeight = h;
        m_nDepth = d;
        m_nChannels = c;
        return *this;
    }
    if (m_bShared || m_pData == nullptr || !Overlaps(values, count, m_pData, Size()))
    {
        Assign(w, h, d, c);
        if (!IsEmpty())
            std::memcpy(m_pData, values, static_cast<size_t>(count) * sizeof(float));
        return *this;
    }
    // values lies within the owned buffer, so the copy goes into a new buffer first and the old
    // one is freed after, since freeing or reusing it first would destroy the source.
    float* fresh = nullptr;
    try
    {
        fresh = AllocValues(count);
    }
    catch (const std::bad_alloc&)
    {
        gf::ReportOutOfMemory();
        MakeEmpty();
        return *this;
    }
    std::memcpy(fresh, values, static_cast<size_t>(count) * sizeof(float));
    std::free(m_pData);
    m_pData = fresh;
    m_bShared = false;
    m_nWidth = w;
    m_nHeight = h;
    m_nDepth = d;
    m_nChannels = c;
    return *this;
}

void CFloatImg::SetFromBGRA(const BYTE* bgra, int width, int height)
{
    if (bgra == nullptr || width <= 0 || height <= 0)
        return;
    // Fills three planes, from the B, G and R bytes in that order, at depth 1; each input pixel's
    // fourth byte is ignored.
    Assign(static_cast<unsigned>(width), static_cast<unsigned>(height), 1, 3);
    if (IsEmpty())
        return;
    const long long plane = static_cast<long long>(width) * height;
    float* c0 = m_pData;
    float* c1 = c0 + plane;
    float* c2 = c1 + plane;
    gf::ParallelFor(plane, ThreadsForValues(3 * plane),
                    [&](long long i0, long long i1)
                    {
                        for (long long i = i0; i < i1; ++i)
                        {
                            const BYTE* p = bgra + 4 * i;
                            c0[i] = p[0];
                            c1[i] = p[1];
                            c2[i] = p[2];
                        }
                    });
}

namespace
{
inline BYTE ToByte(float v)
{
    if (v > 255.0f)
        return 255;
    // NaN fails this test and gives 0; other values truncate, so 12.9 gives 12.
    if (!(v >= 0.0f))
        return 0;
    return static_cast<BYTE>(static_cast<int>(v));
}
} // namespace

void CFloatImg::ToBGRA(BYTE* bgra, int width, int height) const
{
    // Needs three channels and matching width and height; only the first width * height values of
    // each channel are written, and each output pixel's fourth byte is left untouched.
    if (bgra == nullptr || IsEmpty() || width <= 0 || height <= 0 || m_nChannels != 3 ||
        m_nWidth != static_cast<unsigned>(width) || m_nHeight != static_cast<unsigned>(height))
        return;
    const long long plane = static_cast<long long>(width) * height;
    const size_t channelStride = static_cast<size_t>(plane) * m_nDepth;
    const float* c0 = m_pData;
    const float* c1 = c0 + channelStride;
    const float* c2 = c1 + channelStride;
    gf::ParallelFor(plane, ThreadsForValues(3 * plane),
                    [&](long long i0, long long i1)
                    {
                        for (long long i = i0; i < i1; ++i)
                        {
                            BYTE* p = bgra + 4 * i;
                            p[0] = ToByte(c0[i]);
                            p[1] = ToByte(c1[i]);
                            p[2] = ToByte(c2[i]);
                        }
                    });
}

float CFloatImg::LinearAtXY(float fx, float fy, unsigned z, int c) const
{
    // Coordinates are clamped into the image, NaN going to 0, before sampling.
    const float maxX = static_cast<float>(m_nWidth - 1), maxY = static_cast<float>(m_nHeight - 1);
    if (!(fx >= 0.0f))
        fx = 0.0f;
    else if (fx > maxX)
        fx = maxX;
    if (!(fy >= 0.0f))
        fy = 0.0f;
    else if (fy > maxY)
        fy = maxY;
    const unsigned x = static_cast<unsigned>(fx), y = static_cast<unsigned>(fy);
    const float dx = fx - static_cast<float>(x), dy = fy - static_cast<float>(y);
    // The next column or row is used only when the fraction is non-zero, so a point exactly on the
    // last column or row never reads past it. Example: fx = 2.25 gives x = 2, dx = 0.25, nx = 3.
    const unsigned nx = dx > 0.0f ? x + 1 : x, ny = dy > 0.0f ? y + 1 : y;
    const CFloatImg& I = *this;
    const float Icc = I(x, y, z, c), Inc = I(nx, y, z, c), Icn = I(x, ny, z, c), Inn = I(nx, ny, z, c);
    // Bilinear blend of the four neighbours, written as one expression in dx, dy and dx * dy.
    return Icc + dx * (Inc - Icc) + dy * (Icn - Icc) + dx * dy * (Icc + Inn - Icn - Inc);
}

// ---- Point-wise operations ----

CFloatImg& CFloatImg::AddScalar(float s)
{
    return ForEach(*this, [s](float v) { return v + s; });
}

CFloatImg& CFloatImg::SubScalar(float s)
{
    return ForEach(*this, [s](float v) { return v - s; });
}

CFloatImg& CFloatImg::MulScalar(float s)
{
    return ForEach(*this, [s](float v) { return v * s; });
}

CFloatImg& CFloatImg::Sqr()
{
    return ForEach(*this, [](float v) { return v * v; });
}

CFloatImg& CFloatImg::Sqrt()
{
    return ForEach(*this, [](float v) { return std::sqrt(v); });
}

CFloatImg& CFloatImg::Exp()
{
    return ForEach(*this, [](float v) { return std::exp(v); });
}

CFloatImg& CFloatImg::Sin()
{
    return ForEach(*this, [](float v) { return std::sin(v); });
}

CFloatImg& CFloatImg::Cos()
{
    return ForEach(*this, [](float v) { return std::cos(v); });
}

CFloatImg& CFloatImg::Pow(double p)
{
    // Exponents 0, 2, 3 and 4 use direct products, 0.5 uses Sqrt and 1 returns the image
    // untouched; any other exponent goes through std::pow in double. Exponent 0 gives 1 for every
    // value, NaN included.
    if (p == 0.0)
        ForEach(*this, [](float) { return 1.0f; });
    else if (p == 0.5)
        return Sqrt();
    else if (p == 1.0)
        return *this;
    else if (p == 2.0)
        ForEach(*this, [](float v) { return v * v; });
    else if (p == 3.0)
        ForEach(*this, [](float v) { return v * v * v; });
    else if (p == 4.0)
        ForEach(*this, [](float v) { return v * v * v * v; });
    else
        ForEach(*this, [p](float v) { return static_cast<float>(std::pow(static_cast<double>(v), p)); });
    return *this;
}

CFloatImg& CFloatImg::Invert()
{
    // Mirrors values about 255, e.g. 40 becomes 215, whatever the image's actual range.
    return ForEach(*this, [](float v) { return 255.0f - v; });
}

CFloatImg& CFloatImg::InvertFromMax()
{
    if (IsEmpty())
        return *this;
    float m = 0.0f;
    const float M = MinMax(m);
    // Each value becomes the maximum minus itself: with maximum 90, 30 becomes 60 and the maximum
    // becomes 0.
    return ForEach(*this, [M](float v) { return M - v; });
}

CFloatImg& CFloatImg::AddImage(const CFloatImg& other)
{
    if (IsEmpty() || other.IsEmpty())
        return *this;
    const unsigned n = other.Size(), count = Size();
    CFloatImg copy;
    const float* src = other.m_pData;
    // Adding an operand that shares memory with this image would read values already changed, so
    // such an operand is copied first.
    if (Overlaps(m_pData, count, other.m_pData, n))
    {
        copy = other;
        if (copy.IsEmpty())
            return *this;
        src = copy.m_pData;
    }
    // The operand's values repeat over this image: value i receives the operand's value i mod n.
    // Example: 6 values here and 2 (a, b) there add a, b, a, b, a, b.
    for (unsigned i = 0; i < count;)
    {
        const unsigned run = std::min(n, count - i);
        for (unsigned k = 0; k < run; ++k)
            m_pData[i + k] += src[k];
        i += run;
    }
    return *this;
}

CFloatImg& CFloatImg::SumChannels()
{
    if (IsEmpty() || m_nChannels < 3)
        return *this;
    // Only the first width * height values of each of the first three channels are summed, and all
    // three receive the total; further channels stay as they are.
    const size_t plane = static_cast<size_t>(m_nWidth) * m_nHeight;
    const size_t channelStride = plane * m_nDepth;
    float* c0 = m_pData;
    float* c1 = c0 + channelStride;
    float* c2 = c1 + channelStride;
    for (size_t i = 0; i < plane; ++i)
    {
        const float s = c0[i] + c1[i] + c2[i];
        c0[i] = c1[i] = c2[i] = s;
    }
    return *this;
}

// ---- Range and statistics ----

CFloatImg& CFloatImg::Cut(float a, float b)
{
    const float lo = std::min(a, b), hi = std::max(a, b);
    ForEach(*this,
            [lo, hi](float v)
            {
                // Bounds may come in either order; NaN fails the first test and becomes lo.
                if (!(v >= lo))
                    return lo;
                return v > hi ? hi : v;
            });
    return *this;
}

CFloatImg& CFloatImg::CutPercent(float a, float b)
{
    if (IsEmpty())
        return *this;
    float m = 0.0f;
    const float M = MinMax(m);
    // Bounds are percentages of the value range: with minimum 10, maximum 110, a = 5 and b = 95
    // the cut is 15..105.
    return Cut(m + (M - m) * a * 0.01f, m + (M - m) * b * 0.01f);
}

CFloatImg& CFloatImg::Normalize(float a, float b)
{
    if (IsEmpty())
        return *this;
    const float lo = std::min(a, b), hi = std::max(a, b);
    float m = 0.0f;
    const float M = MinMax(m);
    // A constant image is set to a as given, even when a is the upper bound.
    if (m == M)
    {
        ForEach(*this, [a](float) { return a; });
        return *this;
    }
    // An image already spanning exactly lo..hi is left unchanged.
    if (lo == m && hi == M)
        return *this;
    const float inv = 1.0f / (M - m), span = hi - lo;
    // Example: range 10..110 mapped into 0..255 turns 60 into 50 * 0.01 * 255 = 127.5.
    return ForEach(*this, [=](float v) { return (v - m) * inv * span + lo; });
}

float CFloatImg::MinMax(float& minValue) const
{
    // Every slice starts from the first value and the slices are folded in order with
    // the same strict comparisons, so the result (a NaN first value, which of +0 and -0)
    // is that of one pass from the first value on.
    const long long n = Size();
    const float first = m_pData[0];
    const int threads = ThreadsForValues(n);
    std::vector<float> lows(threads, first), highs(threads, first);
    gf::ParallelFor(threads, threads,
                    [&](long long t0, long long t1)
                    {
                        for (long long t = t0; t < t1; ++t)
                        {
                            float lo = first, hi = first;
                            // Thread t scans values n * t / threads up to n * (t + 1) / threads,
                            // so the slices cover all n values once with no gaps.
                            for (long long i = n * t / threads; i < n * (t + 1) / threads; ++i)
                            {
                                const float v = m_pData[i];
                                if (v < lo)
                                    lo = v;
                                if (v > hi)
                                    hi = v;
                            }
                            lows[t] = lo;
                            highs[t] = hi;
                        }
                    });
    float lo = first, hi = first;
    for (int t = 0; t < threads; ++t)
    {
        if (lows[t] < lo)
            lo = lows[t];
        if (highs[t] > hi)
            hi = highs[t];
    }
    minValue = lo;
    return hi;
}

namespace
{
// Counts are kept as integers and only stored as floats, so bins beyond 2^24 elements
// still count every element.
std::vector<long long> CountBins(const CFloatImg& img, unsigned levels, float vmin, float vmax)
{
    std::vector<long long> bins(levels, 0);
    const long long n = img.Size();
    const float* p = img.Data();
    // An empty or reversed range puts all n values into bin 0.
    if (vmax <= vmin)
    {
        bins[0] = n;
        return bins;
    }
    const float span = vmax - vmin, flevels = static_cast<float>(levels);
    // Slices count into bins of their own, added up afterwards (integer counts: exact).
    const int threads = levels <= 65536 ? ThreadsForValues(n) : 1;
    std::vector<std::vector<long long>> parts(threads - 1, std::vector<long long>(levels, 0));
    gf::ParallelFor(threads, threads,
                    [&](long long t0, long long t1)
                    {
                        for (long long t = t0; t < t1; ++t)
                        {
                            // Slice 0 counts straight into the result, so only threads - 1 extra
                            // bin arrays are made.
                            std::vector<long long>& counts = t == 0 ? bins : parts[t - 1];
                            for (long long i = n * t / threads; i < n * (t + 1) / threads; ++i)
                            {
                                const float v = p[i];
                                // Values outside vmin..vmax, and NaN, are not counted.
                                if (!(v >= vmin && v <= vmax))
                                    continue;
                                unsigned bin = levels - 1;
                                // Example: vmin 0, vmax 10 and 5 levels put 4 in bin 2 and 9.99 in
                                // bin 4; 10 itself, which would compute bin 5, goes to the last
                                // bin, 4.
                                if (v != vmax)
                                {
                                    bin = static_cast<unsigned>((v - vmin) * flevels / span);
                                    if (bin >= levels)
                                        bin = levels - 1;
                                }
                                ++counts[bin];
                            }
                        }
                    });
    for (const std::vector<long long>& part : parts)
        for (unsigned b = 0; b < levels; ++b)
            bins[b] += part[b];
    return bins;
}
} // namespace

void CFloatImg::Histogram(CFloatImg& out, unsigned levels, float vmin, float vmax) const
{
    // An empty image empties out; zero levels leave out as it was.
    if (IsEmpty())
    {
        out = CFloatImg();
        return;
    }
    if (levels == 0)
        return;
    out.Assign(levels, 1, 1, 1);
    if (out.IsEmpty())
        return;
    // vmin 0 with vmax at or below it selects the image's own range.
    if (vmin >= vmax && vmin == 0.0f)
        vmax = MinMax(vmin);
    const std::vector<long long> bins = CountBins(*this, levels, vmin, vmax);
    for (unsigned i = 0; i < levels; ++i)
        out.m_pData[i] = static_cast<float>(bins[i]);
}

CFloatImg& CFloatImg::Equalize(unsigned levels, float vmin, float vmax)
{
    if (IsEmpty() || levels == 0)
        return *this;
    // Both bounds 0 select the image's own range; a range still empty after that leaves the image
    // unchanged.
    if (vmin == 0.0f && vmax == 0.0f)
        vmax = MinMax(vmin);
    if (vmax <= vmin)
        return *this;
    std::vector<long long> bins = CountBins(*this, levels, vmin, vmax);
    std::vector<float> running(levels);
    long long sum = 0;
    // running[i] counts the binned values in bins 0..i, summed as integers and only then stored as
    // float.
    for (unsigned i = 0; i < levels; ++i)
    {
        sum += bins[i];
        running[i] = static_cast<float>(sum);
    }
    const float span = vmax - vmin, inv = 1.0f / span, scale = static_cast<float>(levels - 1);
    const float count = static_cast<float>(Size()), flevels = static_cast<float>(levels);
    ForEach(*this,
            [&](float v)
            {
                const float f = (v - vmin) * scale * inv;
                // Truncation toward zero: anything above -1 lands in bin 0 or higher.
                if (!(f > -1.0f && f < flevels))
                    return v;
                const unsigned pos = static_cast<unsigned>(static_cast<int>(f));
                if (pos >= levels)
                    return v;
                // Each value moves to vmin plus span times the share of all values, the whole
                // image being the divisor, that lie in bins up to its own. Example: range 0..255
                // with 256 levels puts v = 100 at position 100; if 40% of the values lie in bins
                // 0..100 it becomes 102.
                return vmin + span * running[pos] / count;
            });
    return *this;
}
