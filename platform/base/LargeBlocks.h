#pragma once
// Large blocks backed by transparent huge pages where the system offers them. The first
// touch of every fresh page costs a fault (very dear on virtual machines); a huge page
// takes one fault where small pages take 512.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>

namespace gf
{
constexpr size_t kHugePageBytes = size_t(2) << 20;
// Blocks from this size on are worth aligning to huge pages.
constexpr size_t kLargeBlockBytes = 4 * kHugePageBytes;

// Asks for huge pages over the whole 2 MiB pages inside the `bytes` at p (advice only).
inline void AdviseHugePages(void* p, size_t bytes)
{
#if defined(MADV_HUGEPAGE)
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kHugePageBytes - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

// Advice for a fresh block of kLargeBlockBytes or more; a smaller one is left as it is.
inline void AdviseHugePagesIfLarge(void* p, size_t bytes)
{
    if (bytes >= kLargeBlockBytes)
        AdviseHugePages(p, bytes);
}

// A zero-filled block of `count` items of `size` bytes, as calloc gives, for std::free; null
// when it cannot be had, also when the byte count does not fit in a size_t. A large one
// comes from fresh zero pages (calloc does not write them), offered for huge pages before
// their first touch.
inline void* CallocBlock(size_t count, size_t size)
{
    // calloc's own check, made first: a sanitizer's calloc ends the process on it.
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    void* p = std::calloc(count, size);
    if (p)
        AdviseHugePagesIfLarge(p, count * size);
    return p;
}

// A block of `bytes` on a 2 MiB boundary, its size rounded up to whole huge pages, marked
// for huge pages; std::free releases it. Null when it cannot be had. The bytes are undefined.
inline void* AllocLargeBlock(size_t bytes)
{
    const size_t rounded = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    void* p = nullptr;
    if (posix_memalign(&p, kHugePageBytes, rounded) != 0)
        return nullptr;
    AdviseHugePages(p, rounded);
    return p;
}

// A block for std::free: from kLargeBlockBytes on a huge-page one, else plain malloc.
// Null when it cannot be had. The bytes are undefined.
inline void* AllocBlock(size_t bytes)
{
    return bytes < kLargeBlockBytes ? std::malloc(bytes) : AllocLargeBlock(bytes);
}
} // namespace gf
