#pragma once
// Large pixel blocks backed by transparent huge pages where the system offers them. The
// first touch of every fresh page costs a fault (very dear on virtual machines); a huge
// page takes one fault where small pages take 512.

#include <cstddef>
#include <cstdlib>

#include <sys/mman.h>

namespace gf
{
constexpr size_t kHugePageBytes = size_t(2) << 20;
// Blocks from this size on are worth aligning to huge pages.
constexpr size_t kLargeBlockBytes = 4 * kHugePageBytes;

// A block of `bytes` (at least kLargeBlockBytes) on a 2 MiB boundary, marked for huge
// pages; std::free releases it. Null when it cannot be had. The bytes are undefined.
inline void* AllocLargeBlock(size_t bytes)
{
    void* p = nullptr;
    if (posix_memalign(&p, kHugePageBytes, bytes) != 0)
        return nullptr;
#if defined(MADV_HUGEPAGE)
    madvise(p, bytes / kHugePageBytes * kHugePageBytes, MADV_HUGEPAGE); // advice only
#endif
    return p;
}
} // namespace gf
