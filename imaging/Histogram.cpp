/*
 * Keeps a float histogram and derives a contrast-limited equalisation curve from it. The usual
 * order is Setup, Fill(0), then Add for each sample. Next come ClipAndRedistribute, then
 * SetEqualizedFrom on a second histogram, optionally BlendTowardIdentity, and then Lookup per
 * value. m_nLowest and m_nHighest track the occupied bin range, and the cumulative step carries
 * them over.
 */
#include "imaging/Histogram.h"

#include "platform/base/Exceptions.h"

#include <algorithm>
#include <cstdint>
#include <new>

CHistogram::~CHistogram()
{
    delete[] m_pBins;
}

void CHistogram::Setup(int count, float min, float max)
{
    delete[] m_pBins;
    m_pBins = nullptr;
    // Emptied before allocating, so a throw from the allocation leaves a histogram with no bins
    // instead of a freed pointer.
    m_nCount = 0;
    if (count < 1)
        count = 1;
    m_fMin = min;
    m_fMax = max;
    try
    {
        m_pBins = new float[count]();
    }
    catch (const std::bad_alloc&)
    {
        AfxThrowMemoryException();
    }
    m_nCount = count;
    // These start out inverted (lowest = count, highest = 0), so the first Add sets both to its
    // own bin.
    m_nLowest = count;
    m_nHighest = 0;
}

void CHistogram::Fill(float value)
{
    std::fill(m_pBins, m_pBins + m_nCount, value);
}

void CHistogram::Add(float value, float weight)
{
    // The negated comparison also rejects NaN, because every comparison with NaN is false.
    if (m_pBins == nullptr || !(value >= m_fMin) || value > m_fMax)
        return;
    const float t = m_fMax == m_fMin ? 0.0f : (value - m_fMin) / (m_fMax - m_fMin);
    // With 256 bins over 0..255, the value 128 gives t ≈ 0.502 and bin 128. The value max lands in
    // the last bin.
    const int e = std::clamp(static_cast<int>((m_nCount - 1) * t), 0, m_nCount - 1);
    m_pBins[e] += weight;
    m_nLowest = std::min(m_nLowest, e);
    m_nHighest = std::max(m_nHighest, e);
}

float CHistogram::Sum() const
{
    float sum = 0;
    for (int i = 0; i < m_nCount; ++i)
        sum += m_pBins[i];
    return sum;
}

void CHistogram::ClipAndRedistribute(float factor)
{
    const int n = m_nCount;
    if (m_pBins == nullptr || n <= 0)
        return;
    // The limit is the mean bin times factor, truncated to a whole number and held between 1 and
    // the uint32 range. For example, a sum of 1000 over 10 bins with factor 2 gives a limit of
    // 200.
    const float raw = Sum() * factor * (1.0f / n);
    float limit;
    if (!(raw >= 1))
        limit = 1;
    else if (raw >= 4294967295.0f)
        limit = 4294967295.0f;
    else
        limit = std::max(1.0f, static_cast<float>(static_cast<uint32_t>(raw)));

    float excess = 0;
    for (int i = 0; i < n; ++i)
        if (m_pBins[i] - limit > 0)
            excess += m_pBins[i] - limit;

    // incr is what every bin gets in the even share. Bins above upper would overshoot the limit,
    // so they are raised only to the limit and use up just their shortfall.
    const int incr = static_cast<int>(excess / n);
    const int upper = static_cast<int>(limit - incr);
    for (int i = 0; i < n; ++i)
    {
        float& bin = m_pBins[i];
        if (bin > limit)
            bin = limit;
        else if (bin > upper)
        {
            excess -= bin - upper;
            bin = limit;
        }
        else
        {
            bin += incr;
            excess -= incr;
        }
    }

    // Hand the rest out one by one to bins still below the limit. A full pass that
    // finds no such bin ends the spreading: the remaining excess has nowhere to go.
    while (excess > 0)
    {
        bool gave = false;
        for (int start = 0; start < n && excess != 0; ++start)
        {
            const double ratio = n / static_cast<double>(excess);
            // The stride spreads the leftovers across the range. With 3 units left over 10 bins,
            // the ratio is 3.33 and the step is 3, so bins start, start+3 and so on each get one
            // unit.
            const int step = ratio >= n ? n : std::max(1, static_cast<int>(ratio));
            for (int i = start; i < n && excess != 0; i += step)
            {
                if (m_pBins[i] < limit)
                {
                    m_pBins[i] += 1;
                    excess -= 1;
                    gave = true;
                }
            }
        }
        if (!gave)
            break;
    }
}

float CHistogram::SetCumulativeFrom(const CHistogram& source)
{
    const int count = source.m_nCount;
    // One bin more than the source: entry i holds the weight of all bins before i, and the last
    // entry holds the total. For example, {2,3,5} becomes {0,2,5,10}.
    Setup(count + 1, source.m_fMin, source.m_fMax);
    m_nLowest = source.m_nLowest;
    m_nHighest = source.m_nHighest;
    float running = 0;
    for (int i = 0; i < count; ++i)
    {
        m_pBins[i] = running;
        running += source.m_pBins[i];
    }
    m_pBins[count] = running;
    return running;
}

float CHistogram::SetEqualizedFrom(const CHistogram& source, float low, float high)
{
    const float total = SetCumulativeFrom(source);
    // With a single bin or no weight there is nothing to spread, so every entry maps to low.
    if (m_nCount > 1 && total > 0)
    {
        for (int i = 0; i < m_nCount; ++i)
            m_pBins[i] = (high - low) / total * (m_pBins[i] - m_fMin);
        m_fMin = low;
        m_fMax = high;
    }
    else
        Fill(low);
    return total;
}

void CHistogram::BlendTowardIdentity(float x)
{
    // The ramp rises from min to max over the entries Lookup reads (0 .. count - 2),
    // so that Lookup of the ramp gives its argument back.
    const int steps = m_nCount > 2 ? m_nCount - 2 : m_nCount;
    // Entry i of the ramp is min + (max - min) * i / steps. For example, 258 entries over 0..255
    // give 255 at entry 256, which is the last entry Lookup reads.
    for (int i = 0; i < m_nCount; ++i)
        m_pBins[i] = ((m_fMax - m_fMin) / steps * i + m_fMin) * (1 - x) + x * m_pBins[i];
}

float CHistogram::Lookup(float x) const
{
    const int n = m_nCount;
    if (n <= 0 || m_pBins == nullptr)
        return 0;
    if (n == 1)
        return m_pBins[0];
    float t = m_fMax == m_fMin ? 0.0f : (x - m_fMin) / (m_fMax - m_fMin);
    if (!(t >= 0))
        t = 0;
    if (t > 1)
        t = 1;
    // Entries 0..n-2 span [min, max]. With n = 5, range 0..8 and x = 3, d = 1.125, which blends
    // entries 1 and 2 at 0.125.
    const float d = (n - 2) * t;
    const int e = static_cast<int>(d);
    // At t = 1, d equals n-2. Capping m here keeps m + 1 inside the table, and the weight d - e is
    // then 0.
    const int m = std::min(n - 2, e);
    return m_pBins[m] + (m_pBins[m + 1] - m_pBins[m]) * (d - e);
}
