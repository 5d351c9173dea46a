#pragma once
// Windows global memory: blocks that one module allocates and another releases.
// Here plain C-allocator blocks.

#include "platform/base/Types.h"

typedef void* HGLOBAL;

#define GMEM_FIXED 0x0000
#define GMEM_ZEROINIT 0x0040
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

// Null on failure (also when bytes is 0).
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
// The block resized to `bytes`, perhaps moved; the bytes it held are kept up to the
// smaller size and a grown part is not cleared (`flags` count only for a null block,
// which is allocated). Null on failure (also when bytes is 0), the block then unchanged.
HGLOBAL GlobalReAlloc(HGLOBAL block, size_t bytes, UINT flags);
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
// Told of every global block made and released. Only tests set one, to see what a piece
// of code allocated; without one the blocks cost nothing beyond the allocator's work.
class GlobalAllocObserver
{
public:
    virtual void Allocated(size_t bytes) = 0;
    virtual void Released() = 0;

protected:
    ~GlobalAllocObserver() = default;
};
// Null removes it. Set it before the threads that allocate start, or while none does.
void SetGlobalAllocObserver(GlobalAllocObserver* observer);
} // namespace gf
