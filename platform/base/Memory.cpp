/*
 * Provides the Windows GlobalAlloc family over the C heap, with handles that are plain malloc
 * pointers. Each successful allocation's size and each release are reported to an observer set
 * process-wide through an atomic pointer.
 */
#include "platform/base/Memory.h"

#include <atomic>
#include <cstdlib>

namespace
{
std::atomic<gf::GlobalAllocObserver*> g_observer{nullptr};

gf::GlobalAllocObserver* Observer()
{
    return g_observer.load(std::memory_order_relaxed);
}
} // namespace

HGLOBAL GlobalAlloc(UINT flags, size_t bytes)
{
    // Zero bytes gives null and tells the observer nothing.
    if (bytes == 0)
        return nullptr;
    void* p = (flags & GMEM_ZEROINIT) ? std::calloc(1, bytes) : std::malloc(bytes);
    if (p)
        if (gf::GlobalAllocObserver* o = Observer())
            o->Allocated(bytes);
    return p;
}

HGLOBAL GlobalReAlloc(HGLOBAL block, size_t bytes, UINT flags)
{
    if (!block)
        return GlobalAlloc(flags, bytes);
    if (bytes == 0)
        return nullptr;
    // A successful realloc is reported as a release followed by an allocation of the new size.
    void* p = std::realloc(block, bytes);
    if (p)
        if (gf::GlobalAllocObserver* o = Observer())
        {
            o->Released();
            o->Allocated(bytes);
        }
    return p;
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    if (block)
    {
        std::free(block);
        if (gf::GlobalAllocObserver* o = Observer())
            o->Released();
    }
    return nullptr;
}

void gf::SetGlobalAllocObserver(GlobalAllocObserver* observer)
{
    g_observer.store(observer);
}
