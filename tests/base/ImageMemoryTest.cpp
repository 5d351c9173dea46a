// The image allocator hands a freed block of the same size out again, keeps no more than
// its limits allow, lets idle blocks go, and gives what it keeps back to the system before
// it reports that memory is exhausted.
#include "platform/base/ImageMemory.h"
#include "platform/base/Time.h"
#include "tests/support/AddressSpaceCap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <latch>
#include <thread>
#include <vector>

namespace
{
constexpr size_t kMiB = size_t(1) << 20;

class ImageMemory : public testing::Test
{
protected:
    void SetUp() override { gf::TrimImageBlocks(); }
    void TearDown() override { gf::TrimImageBlocks(); }
};
} // namespace

TEST_F(ImageMemory, AFreedBlockComesBackForTheSameSizeOnly)
{
    for (size_t bytes : {size_t(1200 * 800 * 4), size_t(6000) * 4000 * 4})
    {
        SCOPED_TRACE(bytes);
        void* a = gf::AllocImageBlock(bytes);
        ASSERT_NE(a, nullptr);
        std::memset(a, 1, bytes);
        gf::FreeImageBlock(a, bytes);
        EXPECT_EQ(gf::KeptImageBlocks(), 1u);
        EXPECT_EQ(gf::KeptImageBytes(), bytes);
        void* other = gf::AllocImageBlock(bytes + 4);
        EXPECT_NE(other, a);
        EXPECT_EQ(gf::KeptImageBlocks(), 1u);
        void* again = gf::AllocImageBlock(bytes);
        EXPECT_EQ(again, a);
        EXPECT_EQ(gf::KeptImageBlocks(), 0u);
        gf::FreeImageBlock(again, bytes);
        gf::FreeImageBlock(other, bytes + 4);
        EXPECT_EQ(gf::KeptImageBlocks(), 2u);
        gf::TrimImageBlocks();
        EXPECT_EQ(gf::KeptImageBlocks(), 0u);
        EXPECT_EQ(gf::KeptImageBytes(), 0u);
    }
}

TEST_F(ImageMemory, SmallBlocksAndNullAreNotKept)
{
    void* small = gf::AllocImageBlock(gf::kSmallestKeptImageBlock - 1);
    ASSERT_NE(small, nullptr);
    gf::FreeImageBlock(small, gf::kSmallestKeptImageBlock - 1);
    gf::FreeImageBlock(nullptr, 4 * kMiB);
    EXPECT_EQ(gf::KeptImageBlocks(), 0u);
    EXPECT_EQ(gf::AllocImageBlock(0), nullptr);
}

TEST_F(ImageMemory, MallocBlocksMayBeGivenBack)
{
    void* p = std::malloc(kMiB);
    ASSERT_NE(p, nullptr);
    gf::FreeImageBlock(p, kMiB);
    EXPECT_EQ(gf::AllocImageBlock(kMiB), p);
    std::free(p); // and blocks from the allocator go to std::free
}

TEST_F(ImageMemory, IdleBlocksGoBackAtTheNextCall)
{
    gf::ManualClock clock;
    gf::ScopedClock scoped(clock);
    void* a = gf::AllocImageBlock(2 * kMiB);
    gf::FreeImageBlock(a, 2 * kMiB);
    clock.Advance(gf::kImageBlockIdleMs - 1);
    void* b = gf::AllocImageBlock(3 * kMiB); // a call before the idle time: a stays
    EXPECT_EQ(gf::KeptImageBlocks(), 1u);
    gf::FreeImageBlock(b, 3 * kMiB);
    clock.Advance(1);
    void* c = gf::AllocImageBlock(3 * kMiB); // a is now idle and goes; b was given back later
    EXPECT_EQ(c, b);
    EXPECT_EQ(gf::KeptImageBlocks(), 0u);
    gf::FreeImageBlock(c, 3 * kMiB);
}

TEST_F(ImageMemory, AtMostTheBlockCountIsKeptOldestGoingFirst)
{
    std::vector<void*> blocks;
    for (size_t k = 0; k < gf::kMaxKeptImageBlocks + 3; ++k)
        blocks.push_back(gf::AllocImageBlock(kMiB));
    for (void* p : blocks)
        gf::FreeImageBlock(p, kMiB);
    EXPECT_EQ(gf::KeptImageBlocks(), gf::kMaxKeptImageBlocks);
    // The newest come back first.
    EXPECT_EQ(gf::AllocImageBlock(kMiB), blocks.back());
    gf::FreeImageBlock(blocks.back(), kMiB);
}

TEST(ImageMemoryLimit, AnEighthOfTheMemoryWithinBounds)
{
    EXPECT_EQ(gf::detail::KeptImageBytesLimit(uint64_t(4) << 30), size_t(512) << 20);
    EXPECT_EQ(gf::detail::KeptImageBytesLimit(uint64_t(256) << 20), size_t(64) << 20);
    EXPECT_EQ(gf::detail::KeptImageBytesLimit(uint64_t(64) << 30), size_t(1) << 30);
    EXPECT_GT(gf::detail::KeptImageBytesLimit(0), 0u);
}

// What is kept counts as free memory: an allocation that fails for want of address space
// succeeds once the kept blocks are gone, and fails (null) when even that is not enough.
TEST_F(ImageMemory, KeptBlocksGoBackBeforeExhaustionIsReported)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators abort instead of returning null";
#else
    // Larger than whatever free space earlier tests left inside the C heap.
    void* kept = gf::AllocImageBlock(256 * kMiB);
    ASSERT_NE(kept, nullptr);
    gf::FreeImageBlock(kept, 256 * kMiB);
    ASSERT_EQ(gf::KeptImageBlocks(), 1u);
    {
        AddressSpaceCap cap(16 * kMiB);
        ASSERT_TRUE(cap.Ok());
        void* big = gf::AllocImageBlock(200 * kMiB);
        EXPECT_NE(big, nullptr);
        EXPECT_EQ(gf::KeptImageBlocks(), 0u);
        std::free(big);
        EXPECT_EQ(gf::AllocImageBlock(1024 * kMiB), nullptr);
    }
#endif
}

// Threads taking and giving blocks at once (also a target of the thread sanitizer stage).
TEST_F(ImageMemory, ManyThreadsAtOnce)
{
    constexpr int kThreads = 6, kRounds = 200;
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    std::vector<int> bad(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                start.arrive_and_wait();
                for (int r = 0; r < kRounds; ++r)
                {
                    const size_t bytes = (size_t(1) + (r + t) % 3) * 256 * 1024;
                    auto* p = static_cast<unsigned char*>(gf::AllocImageBlock(bytes));
                    if (!p)
                    {
                        ++bad[t];
                        continue;
                    }
                    std::memset(p, t, bytes);
                    if (p[bytes - 1] != t || p[0] != t)
                        ++bad[t];
                    gf::FreeImageBlock(p, bytes);
                    if (r % 50 == 0)
                        gf::TrimImageBlocks();
                }
            });
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(bad[t], 0) << "thread " << t;
    EXPECT_LE(gf::KeptImageBlocks(), gf::kMaxKeptImageBlocks);
}
