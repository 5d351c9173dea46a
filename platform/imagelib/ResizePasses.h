#pragma once
// What a resize pass works on, and the passes over a range of output rows: the
// halving kernels take the columns or rows whose taps they know, the general sums
// the rest.

#include "platform/base/Simd.h"
#include "platform/imagelib/ResizeWeights.h"

#include <climits>
#include <cstddef>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define GF_RESIZE_SSE2 1
#endif

namespace gf::imagelib::resize
{
// What a pass works on: rows of src to rows of dst with the pass's weights. The vertical
// pass's src holds source rows from srcFirst on.
struct HArgs
{
    const BYTE* src;
    size_t srcRow;
    int srcW;
    BYTE* dst;
    size_t dstRow;
    int dstW;
    const Weights* W;
    // The output columns this call writes: [xBegin, min(xEnd, dstW)).
    int xBegin = 0;
    int xEnd = INT32_MAX;
};

struct VArgs
{
    const BYTE* src;
    size_t srcRow;
    int srcFirst;
    BYTE* dst;
    size_t dstRow;
    size_t rowLen;
    const Weights* W;
};

void HorizontalRange(const HArgs& a, int bpp, size_t y0, size_t y1);
void VerticalRange(const VArgs& a, size_t y0, size_t y1);
void GeneralHorizontalRange(const HArgs& a, int bpp, size_t y0, size_t y1);
void GeneralVerticalRange(const VArgs& a, size_t y0, size_t y1);

#if defined(GF_RESIZE_SSE2)
#define GF_RESIZE_INLINE inline __attribute__((always_inline))

// Body compiled for the baseline and Avx2Body (Body unless given) for AVX2, run for the active
// instruction set.
template <class Args, void (*Body)(const Args&, size_t, size_t),
          void (*Avx2Body)(const Args&, size_t, size_t) = Body>
struct ResizeKernel
{
    static void Baseline(const Args& a, size_t y0, size_t y1) { Body(a, y0, y1); }
    __attribute__((target("avx2"))) static void Avx2(const Args& a, size_t y0, size_t y1)
    {
        Avx2Body(a, y0, y1);
    }
    static void Run(const Args& a, size_t y0, size_t y1)
    {
        if (gf::ActiveSimdLevel() == gf::SimdLevel::Avx2)
            Avx2(a, y0, y1);
        else
            Baseline(a, y0, y1);
    }
};
#endif
} // namespace gf::imagelib::resize
