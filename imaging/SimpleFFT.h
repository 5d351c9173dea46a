#pragma once
// CSimpleFFT: radix-2 decimation-in-time FFT on single-precision arrays, in one and two
// dimensions. Twiddles advance along each stage by a recurrence from per-stage tables
// built at construction, so results carry that recurrence's rounding. A transform with
// sign -1 (inverse) is scaled by 1/n. Sizes are powers of two up to 2^levels; other
// sizes are reordered (and scaled) without butterflies.

#include <cstddef>
#include <vector>

class CSimpleFFT
{
public:
    // Signals side by side in a band: sample k of signal l at k * kBandLanes + l.
    static constexpr int kBandLanes = 16;
    // The twiddles of one size and direction, for TransformBand.
    struct BandPlan
    {
        int n = 0, stages = 0, sign = 1;
        std::vector<float> wr, wi;
    };

    explicit CSimpleFFT(int levels);
    virtual ~CSimpleFFT();
    CSimpleFFT(const CSimpleFFT&) = delete;
    CSimpleFFT& operator=(const CSimpleFFT&) = delete;

    // Butterflies over data already in bit-reversed order.
    void Transform1D(int n, int stages, int sign, float* re, float* im) const;
    // The same on a real array with a zero imaginary part, keeping the real part.
    void Transform1DReal(int n, int stages, int sign, float* data) const;
    void ReorderAndTransformReal(float* data, int stages, int n, bool forward) const;
    // In place, rows first, then columns; element (x, y) at y * width + x.
    void Transform2D(float* re, float* im, int width, int height, bool forward) const;
    void Transform2DReal(float* data, int width, int height, bool forward) const;

    // The plan for bands of n samples (transformed without butterflies, as Transform1D
    // does, when n is no power of two the tables cover).
    BandPlan PlanBand(int n, bool forward) const;
    // Reorders and transforms a band of kBandLanes signals in place: each signal exactly
    // as Reorder and Transform1D give it on its own (lanes never mix).
    static void TransformBand(const BandPlan& plan, float* re, float* im);
    // Scratch for one band of n samples, real and imaginary parts, kept by the calling
    // thread between calls (until a larger one is asked for).
    static void BandScratch(int n, float*& re, float*& im);

    // Moves `lanes` (up to kBandLanes) lines of n samples into a band (gather) or back:
    // rows, line l at re + l * stride; or neighbouring columns, line l at re + l and
    // its samples `stride` floats apart. Without im the band's imaginary parts are
    // neither read nor written.
    static void MoveBandRows(bool gather, float* re, float* im, size_t stride, int n, int lanes, float* bandRe,
                             float* bandIm);
    static void MoveBandColumns(bool gather, float* re, float* im, size_t stride, int n, int lanes, float* bandRe,
                                float* bandIm);

    // Bit-reversal reordering of one array, or of two together.
    static void Reorder(float* a, float* b, int n);
    // log2 of n when n is a power of two, else -1.
    static int StagesOf(int n);

private:
    void TransformLines2D(float* re, float* im, int width, int height, int sign) const;
    int UsableStages(int stages) const;

    int m_nLevels;
    float* m_pHalfSine;
    float* m_pWpr;
    float* m_pWpi;
};
