#pragma once
// Running a kernel compiled for the instruction set gf::ActiveSimdLevel() picks.

#include "platform/base/Simd.h"

namespace gf
{
// Kernel bodies are always inlined, so that each dispatch variant gets its own copy
// built for its target.
#define GF_LANE_INLINE inline __attribute__((always_inline))

// A request to load the cache line at p. (GCC 12 drops __builtin_prefetch inside
// always-inlined kernels, so x86 issues the instruction itself.)
GF_LANE_INLINE void PrefetchLine(const void* p)
{
#if defined(__x86_64__)
    asm volatile("prefetcht0 (%0)" : : "r"(p));
#else
    __builtin_prefetch(p);
#endif
}

#if defined(__x86_64__) && defined(__GNUC__)
#define GF_LANES_AVX2 1
// The target of a kernel's AVX-512 form (run only while gf::Avx512LanesActive()). The
// file must keep the compiler from fusing multiplies and adds, which AVX-512 offers.
#define GF_AVX512_TARGET __attribute__((target("avx512f,avx512dq,avx512vl,avx512bw")))
#else
#define GF_AVX512_TARGET
#endif

// WidthKernel<&Narrow, &Wide>::Run(args...) calls Narrow compiled for the baseline or Wide
// compiled for AVX2, whichever the active instruction set is: for kernels whose vectors
// match the registers of each set (vectors wider than the target's registers compile to
// scalar code around comparisons). Both are GF_LANE_INLINE functions of one signature.
// No FMA: a fused multiply-add would round differently from the scalar form.
template <auto Narrow, auto Wide> struct WidthKernel;

template <class R, class... Args, R (*Narrow)(Args...), R (*Wide)(Args...)> struct WidthKernel<Narrow, Wide>
{
    static R Baseline(Args... args) { return Narrow(args...); }
#if defined(GF_LANES_AVX2)
    __attribute__((target("avx2"))) static R Avx2(Args... args) { return Wide(args...); }
#endif

    static R Run(Args... args)
    {
#if defined(GF_LANES_AVX2)
        if (gf::ActiveSimdLevel() == gf::SimdLevel::Avx2)
            return Avx2(args...);
#endif
        return Baseline(args...);
    }
};

// LaneKernel<&Body>::Run(args...) calls Body compiled for the active instruction set:
// the baseline or AVX2. Body is a GF_LANE_INLINE function.
template <auto Body> struct LaneKernel : WidthKernel<Body, Body>
{
};
} // namespace gf
