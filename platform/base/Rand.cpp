#include "platform/base/Rand.h"

#include <cstdint>

namespace
{
// Each thread starts with seed 1, as the C runtime's per-thread state does.
thread_local uint32_t t_seed = 1;
} // namespace

void GfSrand(unsigned int seed)
{
    t_seed = seed;
}

int GfRand()
{
    t_seed = t_seed * 214013u + 2531011u;
    return static_cast<int>((t_seed >> 16) & 0x7FFF);
}
