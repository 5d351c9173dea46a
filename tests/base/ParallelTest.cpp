#include "platform/base/Parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

TEST(ParallelFor, SlicesCoverTheRangeOnceInContiguousPieces)
{
    struct Case
    {
        int count, threads, slices;
    };
    // More threads than items gives one item per slice; none or negative gives one slice.
    const Case cases[] = {{1, 4, 1}, {7, 3, 3}, {1000, 8, 8}, {5, 1, 1}, {3, 16, 3}, {9, 0, 1}, {9, -2, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " items on " << c.threads << " threads");
        std::vector<std::atomic<int>> hits(c.count);
        std::mutex lock;
        std::vector<std::pair<int, int>> slices;
        gf::ParallelFor(c.count, c.threads,
                        [&](int b, int e)
                        {
                            {
                                std::lock_guard<std::mutex> g(lock);
                                slices.emplace_back(b, e);
                            }
                            for (int i = b; i < e; ++i)
                                hits[i]++;
                        });
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(hits[i].load(), 1) << "item " << i;
        ASSERT_EQ(static_cast<int>(slices.size()), c.slices);
        for (const auto& [b, e] : slices)
        {
            EXPECT_LT(b, e);
            // Even split: no slice is more than one item longer than another.
            EXPECT_LE(e - b, (c.count + c.slices - 1) / c.slices);
            EXPECT_GE(e - b, c.count / c.slices);
        }
    }
}

TEST(ParallelFor, EmptyRangeCallsNothing)
{
    int calls = 0;
    gf::ParallelFor(0, 4, [&](int, int) { ++calls; });
    gf::ParallelFor(-3, 1, [&](int, int) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST(ParallelFor, CallerThreadTakesTheFirstSlice)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id first;
    gf::ParallelFor(100, 4,
                    [&](int b, int)
                    {
                        if (b == 0)
                            first = std::this_thread::get_id();
                    });
    EXPECT_EQ(first, caller);
}

TEST(ParallelFor, ExceptionsReachTheCallerAfterEverySliceRan)
{
    struct Case
    {
        int threads;
        bool firstThrows;
    };
    // Single-threaded, a helper thread throwing, and every slice throwing (the lowest wins).
    const Case cases[] = {{1, true}, {4, false}, {4, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, first slice throws: " << c.firstThrows);
        std::vector<std::atomic<int>> hits(1000);
        int thrownBy = -1;
        try
        {
            gf::ParallelFor(1000, c.threads,
                            [&](int b, int e)
                            {
                                for (int i = b; i < e; ++i)
                                    hits[i]++;
                                if (b > 0 || c.firstThrows)
                                    throw std::runtime_error(std::to_string(b));
                            });
        }
        catch (const std::runtime_error& e)
        {
            thrownBy = std::stoi(e.what());
        }
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(hits[i].load(), 1) << "item " << i;
        EXPECT_EQ(thrownBy, c.firstThrows ? 0 : 250);
    }
}

TEST(ThreadsFor, SmallJobsAndCapsGiveFewThreads)
{
    EXPECT_EQ(gf::ThreadsFor(99.0, 100.0, 8), 1);
    EXPECT_EQ(gf::ThreadsFor(1e9, 0.0, 1), 1);
    EXPECT_EQ(gf::ThreadsFor(1e9, 0.0, 0), 1);
    EXPECT_EQ(gf::ThreadsFor(1e9, 0.0, -5), 1);
    const unsigned hw = std::thread::hardware_concurrency();
    const int most = hw == 0 ? 3 : static_cast<int>(hw);
    EXPECT_EQ(gf::ThreadsFor(1e9, 100.0, 1LL << 40, 3), most);
    EXPECT_EQ(gf::ThreadsFor(100.0, 100.0, 2, 3), std::min(most, 2));
}
