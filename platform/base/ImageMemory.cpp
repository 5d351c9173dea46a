#include "platform/base/ImageMemory.h"

#include "platform/base/LargeBlocks.h"
#include "platform/base/Time.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <malloc.h>
#include <unistd.h>

namespace gf
{
namespace
{
struct Kept
{
    void* block;
    size_t bytes;
    uint64_t since; // when it was given back (ms on the current clock)
};

class Keeper
{
public:
    // A kept block of exactly `bytes`, or null.
    void* Take(size_t bytes)
    {
        std::vector<void*> release;
        void* found = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            ExpireLocked(release);
            // The most recently given back first: its pages are the likeliest still in cache.
            for (size_t k = m_kept.size(); k-- > 0;)
            {
                if (m_kept[k].bytes != bytes)
                    continue;
                found = m_kept[k].block;
                m_bytes -= bytes;
                m_kept.erase(m_kept.begin() + static_cast<std::ptrdiff_t>(k));
                break;
            }
        }
        for (void* p : release)
            std::free(p);
        return found;
    }

    void Give(void* block, size_t bytes)
    {
        std::vector<void*> release;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            ExpireLocked(release);
            if (bytes > m_limit)
            {
                release.push_back(block);
            }
            else
            {
                // Oldest out first until the new one fits.
                while (!m_kept.empty() && (m_bytes + bytes > m_limit || m_kept.size() >= kMaxKeptImageBlocks))
                {
                    release.push_back(m_kept.front().block);
                    m_bytes -= m_kept.front().bytes;
                    m_kept.erase(m_kept.begin());
                }
                m_kept.push_back({block, bytes, Now()});
                m_bytes += bytes;
            }
        }
        for (void* p : release)
            std::free(p);
    }

    void Trim()
    {
        std::vector<Kept> all;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            all.swap(m_kept);
            m_bytes = 0;
        }
        for (const Kept& k : all)
            std::free(k.block);
    }

    size_t Bytes()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_bytes;
    }

    size_t Blocks()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_kept.size();
    }

private:
    static uint64_t Now() { return CurrentClock().NowMs(); }

    // Moves the blocks kept past the idle time to `release`, freed by the caller outside
    // the lock.
    void ExpireLocked(std::vector<void*>& release)
    {
        if (m_kept.empty())
            return;
        const uint64_t now = Now();
        size_t kept = 0;
        for (const Kept& k : m_kept)
        {
            if (now - k.since >= kImageBlockIdleMs)
            {
                m_bytes -= k.bytes;
                release.push_back(k.block);
            }
            else
            {
                m_kept[kept++] = k;
            }
        }
        m_kept.resize(kept);
    }

    std::mutex m_lock;
    std::vector<Kept> m_kept; // oldest first
    size_t m_bytes = 0;
    const size_t m_limit = detail::KeptImageBytesLimit(PhysicalBytes());

    static uint64_t PhysicalBytes()
    {
        const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
        return pages > 0 && size > 0 ? uint64_t(pages) * uint64_t(size) : 0;
    }
};

Keeper& TheKeeper()
{
    // Never destroyed: images of static objects may give their blocks back at exit.
    static Keeper* const keeper = new Keeper;
    return *keeper;
}

void* FreshBlock(size_t bytes)
{
    return AllocBlock(bytes);
}
} // namespace

void* AllocImageBlock(size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    if (bytes >= kSmallestKeptImageBlock)
    {
        if (void* block = TheKeeper().Take(bytes))
            return block;
    }
    if (void* block = FreshBlock(bytes))
        return block;
    // Short of memory: what is kept goes back to the system before the caller is told.
    TrimImageBlocks();
    return FreshBlock(bytes);
}

void FreeImageBlock(void* block, size_t bytes)
{
    if (!block)
        return;
    if (bytes < kSmallestKeptImageBlock)
    {
        std::free(block);
        return;
    }
    TheKeeper().Give(block, bytes);
}

void TrimImageBlocks()
{
    TheKeeper().Trim();
    malloc_trim(0);
}

size_t KeptImageBytes()
{
    return TheKeeper().Bytes();
}

size_t KeptImageBlocks()
{
    return TheKeeper().Blocks();
}

namespace detail
{
size_t KeptImageBytesLimit(uint64_t physicalBytes)
{
    // An eighth of the memory, between 64 MiB and 1 GiB: a preview's outputs and scratch
    // images fit many times over, and a final run's full-size blocks a few times.
    constexpr uint64_t kFloor = uint64_t(64) << 20, kCeiling = uint64_t(1) << 30;
    if (physicalBytes == 0)
        return static_cast<size_t>(kFloor * 4);
    return static_cast<size_t>(std::clamp(physicalBytes / 8, kFloor, kCeiling));
}
} // namespace detail
} // namespace gf
