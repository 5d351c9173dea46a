#pragma once
// Counts the global blocks (GlobalAlloc) of the test program: the ones not yet released
// and the bytes of all made so far. The count starts before main, so that a block made
// before a test and released in it is counted both ways.

#include "platform/base/Memory.h"

#include <atomic>

namespace gf::testing
{
class GlobalBlockCount final : public gf::GlobalAllocObserver
{
public:
    void Allocated(size_t bytes) override
    {
        m_live.fetch_add(1, std::memory_order_relaxed);
        m_bytes.fetch_add(bytes, std::memory_order_relaxed);
    }
    void Released() override { m_live.fetch_sub(1, std::memory_order_relaxed); }
    long Live() const { return m_live.load(); }
    unsigned long long Bytes() const { return m_bytes.load(); }

private:
    std::atomic<long> m_live{0};
    std::atomic<unsigned long long> m_bytes{0};
};

inline GlobalBlockCount& GlobalBlocks()
{
    static GlobalBlockCount count;
    return count;
}

inline const bool kGlobalBlocksCounted = (gf::SetGlobalAllocObserver(&GlobalBlocks()), true);

// Global blocks allocated and not yet released.
inline long GlobalBlocksLive()
{
    return GlobalBlocks().Live();
}
// Bytes of every global block allocated so far, released or not.
inline unsigned long long GlobalBytesAllocated()
{
    return GlobalBlocks().Bytes();
}
} // namespace gf::testing
