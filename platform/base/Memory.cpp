#include "platform/base/Memory.h"

#include <atomic>
#include <cstdlib>

namespace
{
std::atomic<long> g_live{0};
std::atomic<unsigned long long> g_bytes{0};
} // namespace

HGLOBAL GlobalAlloc(UINT flags, size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    void* p = (flags & GMEM_ZEROINIT) ? std::calloc(1, bytes) : std::malloc(bytes);
    if (p)
    {
        ++g_live;
        g_bytes += bytes;
    }
    return p;
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    if (block)
    {
        std::free(block);
        --g_live;
    }
    return nullptr;
}

long gf::GlobalBlocksLive()
{
    return g_live.load();
}

unsigned long long gf::GlobalBytesAllocated()
{
    return g_bytes.load();
}
