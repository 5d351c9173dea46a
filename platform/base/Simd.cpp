/*
 * Picks and holds the process-wide instruction-set level for the vector kernels. BestLevel asks
 * the processor for AVX2, and Active() keeps an atomic level that GF_SIMD sets once through
 * detail::SimdLevelFrom. SetSimdLevelForTesting may later change it, but only to a level the
 * processor supports. The AVX-512 queries cache the processor's features once and combine them
 * with a test switch, the active level and whether GF_SIMD was set.
 */
#include "platform/base/Simd.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace gf
{
namespace
{
SimdLevel BestLevel()
{
#if defined(__x86_64__) && defined(__GNUC__)
    // May run before the compiler runtime's own initialiser has filled in the flags.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return SimdLevel::Avx2;
#endif
    return SimdLevel::Baseline;
}

std::atomic<SimdLevel>& Active()
{
    // A function-local static, so GF_SIMD is read once, on the first call from any thread; later
    // changes to the environment have no effect.
    static std::atomic<SimdLevel> level{detail::SimdLevelFrom(std::getenv("GF_SIMD"), BestLevel())};
    return level;
}
} // namespace

SimdLevel ActiveSimdLevel()
{
    return Active().load(std::memory_order_relaxed);
}

bool SimdLevelSupported(SimdLevel level)
{
    static const SimdLevel best = BestLevel();
    return level <= best;
}

std::vector<SimdLevel> SupportedSimdLevels()
{
    std::vector<SimdLevel> levels;
    for (SimdLevel l : {SimdLevel::Baseline, SimdLevel::Avx2})
        if (SimdLevelSupported(l))
            levels.push_back(l);
    return levels;
}

const char* SimdLevelName(SimdLevel level)
{
    // Any level other than Avx2 is named "sse2", and these names are the values SimdLevelFrom
    // matches.
    return level == SimdLevel::Avx2 ? "avx2" : "sse2";
}

bool SetSimdLevelForTesting(SimdLevel level)
{
    if (!SimdLevelSupported(level))
        return false;
    Active().store(level, std::memory_order_relaxed);
    return true;
}

namespace
{
std::atomic<bool> g_avx512Allowed{true};
} // namespace

bool Avx512LanesSupported()
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool supported = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
    }();
    return supported;
#else
    return false;
#endif
}

bool Avx512LanesActive()
{
    // GF_SIMD is read once; any value, even "avx2", turns the AVX-512 forms off for the whole
    // process.
    static const bool unset = std::getenv("GF_SIMD") == nullptr;
    return unset && Avx512LanesSupported() && g_avx512Allowed.load(std::memory_order_relaxed) &&
           ActiveSimdLevel() == SimdLevel::Avx2;
}

bool Avx512VbmiActive()
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool supported = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512vbmi") != 0;
    }();
    return supported && Avx512LanesActive();
#else
    return false;
#endif
}

void SetAvx512LanesForTesting(bool allow)
{
    g_avx512Allowed.store(allow, std::memory_order_relaxed);
}

namespace detail
{
// Returns `best` for a null, unknown or unsupported value. For example, "sse2" on an AVX2
// processor gives Baseline, while "avx2" on a processor without it fails the l <= best test and
// gives Baseline as best.
SimdLevel SimdLevelFrom(const char* value, SimdLevel best)
{
    if (value == nullptr)
        return best;
    for (SimdLevel l : {SimdLevel::Baseline, SimdLevel::Avx2})
        if (std::strcmp(value, SimdLevelName(l)) == 0 && l <= best)
            return l;
    return best;
}
} // namespace detail
} // namespace gf
