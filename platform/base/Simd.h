#pragma once
// The instruction set the vector kernels run with, chosen once for the process: the
// best the processor offers, or a lower one named by the environment variable GF_SIMD
// ("sse2" or "avx2"; one the processor lacks is ignored). Every level gives
// bit-identical results; tests switch between them to check that.

#include <vector>

namespace gf
{
// Lowest first. Baseline is SSE2 on x86-64, whatever the compiler targets elsewhere.
enum class SimdLevel
{
    Baseline,
    Avx2,
};

SimdLevel ActiveSimdLevel();
bool SimdLevelSupported(SimdLevel level);
// Every level this processor runs, lowest first.
std::vector<SimdLevel> SupportedSimdLevels();
const char* SimdLevelName(SimdLevel level);

// Makes the kernels use `level` from now on (for tests that compare the levels).
// Returns false, changing nothing, when the processor lacks it.
bool SetSimdLevelForTesting(SimdLevel level);

// AVX-512 (F, DQ, VL, BW) forms that some kernels have beside their AVX2 form, with the
// same results: used while the active level is AVX2, the processor has them and GF_SIMD
// is unset. Tests turn them off to check the AVX2 form on the same processor.
bool Avx512LanesSupported();
bool Avx512LanesActive();
void SetAvx512LanesForTesting(bool allow);

// Whether the byte permutes of AVX-512 VBMI may be used: only while Avx512LanesActive()
// and the processor has them. Kernels that use them give the same bytes without.
bool Avx512VbmiActive();

namespace detail
{
// The level a GF_SIMD value (null: unset) picks when `best` is the best supported one.
SimdLevel SimdLevelFrom(const char* value, SimdLevel best);
} // namespace detail
} // namespace gf
