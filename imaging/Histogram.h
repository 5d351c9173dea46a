#pragma once
// A float histogram over [min, max] with the operations of a contrast-limited
// equalisation: counting, clipping with redistribution of the excess, the cumulative
// mapping, softening toward the identity and interpolated lookup.

class CHistogram
{
public:
    CHistogram() = default;
    virtual ~CHistogram();

    CHistogram(const CHistogram&) = delete;
    CHistogram& operator=(const CHistogram&) = delete;

    // count below 1 becomes 1; the bins are not cleared (call Fill(0)).
    void Setup(int count, float min, float max);
    void Fill(float value);
    // Values outside [min, max] (or NaN) are ignored.
    void Add(float value, float weight);
    float Sum() const;
    // Clips the bins at Sum() * factor / count (at least 1) and spreads the excess.
    void ClipAndRedistribute(float factor);
    // Becomes the exclusive running sum of source (count + 1 bins); returns the total.
    float SetCumulativeFrom(const CHistogram& source);
    // Becomes the equalisation mapping of source into low .. high; returns the total.
    float SetEqualizedFrom(const CHistogram& source, float low, float high);
    // Mixes every bin with the straight ramp that Lookup reads as the identity (min at
    // entry 0, max at entry count - 2): x = 0 gives the ramp.
    void BlendTowardIdentity(float x);
    // The mapping at x, interpolated.
    float Lookup(float x) const;

    float* m_pBins = nullptr;
    float m_fMin = 0;
    float m_fMax = 0;
    int m_nCount = 0;
    int m_nHighest = 0;
    int m_nLowest = 0;
};
