#pragma once
// Windows global memory: blocks that one module allocates and another releases.
// Here plain C-allocator blocks, counted so that tests can see who released what.

#include "platform/base/Types.h"

typedef void* HGLOBAL;

#define GMEM_FIXED 0x0000
#define GMEM_ZEROINIT 0x0040
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

// Null on failure (also when bytes is 0).
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
// Returns null on success, as Windows does.
HGLOBAL GlobalFree(HGLOBAL block);
// Blocks are fixed: a block's handle is its address.
inline void* GlobalLock(HGLOBAL block)
{
    return block;
}
inline BOOL GlobalUnlock(HGLOBAL)
{
    return TRUE;
}

namespace gf
{
// Number of global blocks allocated and not yet released.
long GlobalBlocksLive();
// Bytes of every global block allocated so far, released or not.
unsigned long long GlobalBytesAllocated();
} // namespace gf
