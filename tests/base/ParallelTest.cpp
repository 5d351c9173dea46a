/*
 * Checks how gf::ParallelFor splits a range and how the thread policy is chosen. ParallelFor cuts
 * a range into contiguous, nearly equal slices. ThreadsFor, BandsFor and SlicesFor pick a count,
 * and the thread count follows GF_THREADS and the processor affinity mask. The pool tests show
 * that ParallelFor runs the first slice on its caller, reuses its threads across loops and returns
 * only after every slice has run and its writes are visible. They also show that it rethrows a
 * slice's exception and runs nested loops inside their outer slice. Tests that change process-wide
 * state (thread count, affinity mask) put it back, and two run only when GF_THREADS=1.
 */
#include "platform/base/Parallel.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

TEST(ParallelFor, SlicesCoverTheRangeOnceInContiguousPieces)
{
    // One slicing case: items in the range, the thread count asked for, and how many slices the
    // body must see.
    struct Case
    {
        int count, threads, slices;
    };
    // More threads than items gives one item per slice; none or negative gives one slice.
    const Case cases[] = {{1, 4, 1}, {7, 3, 3}, {1000, 8, 8}, {5, 1, 1}, {3, 16, 3}, {9, 0, 1}, {9, -2, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " items on " << c.threads << " threads");
        // One counter per item, atomic because slices run on different threads, so a missed or
        // repeated item shows as a count other than 1.
        std::vector<std::atomic<int>> hits(c.count);
        std::mutex lock;
        // Slice bounds are collected under the mutex because bodies run concurrently.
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
            // The upper bound is the ceiling of count over slices and the lower bound the floor: 7
            // items in 3 slices must be 2 or 3 items each.
            EXPECT_GE(e - b, c.count / c.slices);
        }
    }
}

// A zero or negative count calls the body not even once, whatever the thread count.
TEST(ParallelFor, EmptyRangeCallsNothing)
{
    int calls = 0;
    gf::ParallelFor(0, 4, [&](int, int) { ++calls; });
    gf::ParallelFor(-3, 1, [&](int, int) { ++calls; });
    EXPECT_EQ(calls, 0);
}

// The caller runs slice [0, e) itself rather than only waiting for the pool.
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
            // 1000 items on 4 threads give slices starting at 0, 250, 500 and 750. When slice 0
            // does not throw, 250 is the lowest thrower and must be what surfaces, and every item
            // must still be counted once, so one throw does not stop the other slices.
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

// Work below one minimum (99 < 100) gives one thread, and a cap of 1, 0 or below gives one. With
// no cap a large job uses MaxThreads(), and exactly one minimum of work with cap 2 expects 2,
// clamped to MaxThreads().
TEST(ThreadsFor, SmallJobsAndCapsGiveFewThreads)
{
    const int most = gf::MaxThreads();
    EXPECT_EQ(gf::ThreadsFor(99.0, 100.0, 8), 1);
    EXPECT_EQ(gf::ThreadsFor(1e9, 0.0, 1), 1);
    EXPECT_EQ(gf::ThreadsFor(1e9, 0.0, 0), 1);
    EXPECT_EQ(gf::ThreadsFor(1e9, 0.0, -5), 1);
    EXPECT_EQ(gf::ThreadsFor(1e9, 100.0), most);
    EXPECT_EQ(gf::ThreadsFor(100.0, 100.0, 2), std::min(most, 2));
}

TEST(BandsFor, BandsHoldTheirMinimumRows)
{
    struct Case
    {
        long long rows, minRows;
        double work, minWork;
        int cap; // most bands the rows allow
    };
    // 63 rows hold only one band of 32 but 64 hold two, and 1000 rows of at least 100 give ten.
    // With no row minimum the row count is the cap, and 10 units of work against a minimum of
    // 100000 give one band; each count is clamped to MaxThreads().
    const Case cases[] = {
        {63, 32, 1e9, 0, 1},    // fewer than two bands of 32 rows
        {64, 32, 1e9, 0, 2},    //
        {1000, 0, 0, 0, 1000},  // no minimum: any number
        {1000, 100, 1e9, 0, 10},
        {1000, 100, 10, 1e5, 1}, // too little work
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rows << " rows of at least " << c.minRows);
        EXPECT_EQ(gf::BandsFor(c.rows, c.minRows, c.work, c.minWork), std::min(c.cap, gf::MaxThreads()));
    }
}

TEST(SlicesFor, AFewShortSlicesPerThread)
{
    struct Case
    {
        long long count;
        int threads;
        long long minItems;
        int perThread;
        int slices;
    };
    // A minimum of 200 items allows only 4000 / 200 = 20 slices, while a minimum of 1000 would
    // allow 4 but the 8 threads are the floor. The item count is the ceiling, and even 0 items
    // give one slice.
    const Case cases[] = {
        {4000, 1, 1, 4, 1},    // one thread: one slice
        {4000, 8, 1, 4, 32},   // four a thread
        {4000, 8, 32, 8, 64},  // eight a thread, each of 62 items
        {4000, 8, 200, 4, 20}, // as many as hold 200 items
        {4000, 8, 1000, 4, 8}, // never fewer than threads
        {5, 8, 1, 4, 5},       // never more than items
        {1, 8, 1, 4, 1},
        {0, 8, 1, 4, 1},
        {100, 3, 0, 0, 3},     // no minimum, at least one a thread
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " items on " << c.threads << " threads");
        EXPECT_EQ(gf::SlicesFor(c.count, c.threads, c.minItems, c.perThread), c.slices);
    }
}

TEST(SlicesFor, ManySlicesOnFewThreadsCoverTheRangeOnce)
{
    // Saved so the process-wide thread count can be put back after forcing three threads.
    const int policy = gf::MaxThreads();
    gf::SetMaxThreadsForTesting(3);
    const long long count = 1001;
    // With three threads the expected count is 12, slices of 83 or 84 of the 1001 items, well
    // above the minimum of 7.
    const int slices = gf::SlicesFor(count, gf::MaxThreads(), 7);
    ASSERT_EQ(slices, 12);
    std::vector<std::atomic<int>> hits(count);
    std::atomic<int> calls{0};
    // The slice count is passed as the thread argument, so the pool gets four times as many slices
    // as threads, and each must still run exactly once.
    gf::ParallelFor(count, slices,
                    [&](long long b, long long e)
                    {
                        ++calls;
                        for (long long i = b; i < e; ++i)
                            ++hits[i];
                    });
    // Restored before the checks so later tests run with the original thread count.
    gf::SetMaxThreadsForTesting(policy);
    EXPECT_EQ(calls.load(), slices);
    for (long long i = 0; i < count; ++i)
        ASSERT_EQ(hits[i].load(), 1) << i;
}

TEST(ThreadPolicy, EnvironmentValueOrProcessorCount)
{
    struct Case
    {
        const char* value;
        unsigned hardware;
        int threads;
    };
    // A value from 1 to 256 wins over the processor count, even above it. 257, empty, zero,
    // negative or non-numeric values fall back to the processors, an unknown processor count (0)
    // still takes a valid value, and an unset value with 1000 processors is capped at
    // kMaxPoolThreads.
    const Case cases[] = {
        {nullptr, 8, 8}, {"1", 8, 1},    {"3", 8, 3},       {"12", 8, 12},  {"256", 2, 256},
        {"", 8, 8},      {"0", 8, 8},    {"-2", 8, 8},      {"4x", 8, 8},   {"many", 6, 6},
        {"257", 8, 8},   {"2", 0, 2},    {nullptr, 1000, gf::kMaxPoolThreads},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "GF_THREADS=" << (c.value ? c.value : "(unset)") << ", "
                                        << c.hardware << " processors");
        EXPECT_EQ(gf::detail::ThreadCountFrom(c.value, c.hardware), c.threads);
    }
    // Some count even when the processor count is unknown.
    EXPECT_GE(gf::detail::ThreadCountFrom(nullptr, 0), 1);
    // MaxThreads() is this rule applied to the live environment variable and the allowed processor
    // count.
    EXPECT_EQ(gf::MaxThreads(), gf::detail::ThreadCountFrom(std::getenv("GF_THREADS"),
                                                            gf::detail::ProcessorsAllowed()));
}

// A process pinned to some cores (taskset, a container's cpuset) starts no more threads
// than it may run at once.
TEST(ThreadPolicy, ProcessorCountFollowsTheAffinityMask)
{
    cpu_set_t original;
    ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
    std::vector<int> allowed;
    // Collect the CPUs the process may run on now, so pinning below picks only allowed ones.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &original))
            allowed.push_back(cpu);
    EXPECT_EQ(gf::detail::ProcessorsAllowed(), allowed.size());
    // Pin to the first allowed CPU, then the first two (one pass only on a single-CPU mask).
    for (size_t keep = 1; keep <= std::min<size_t>(2, allowed.size()); ++keep)
    {
        cpu_set_t pinned;
        CPU_ZERO(&pinned);
        for (size_t k = 0; k < keep; ++k)
            CPU_SET(allowed[k], &pinned);
        ASSERT_EQ(sched_setaffinity(0, sizeof pinned, &pinned), 0);
        EXPECT_EQ(gf::detail::ProcessorsAllowed(), keep);
        // GF_THREADS still wins over the mask.
        EXPECT_EQ(gf::detail::ThreadCountFrom("6", gf::detail::ProcessorsAllowed()), 6);
        EXPECT_EQ(gf::detail::ThreadCountFrom(nullptr, gf::detail::ProcessorsAllowed()), int(keep));
    }
    // Put the original mask back so later tests see every allowed processor again.
    ASSERT_EQ(sched_setaffinity(0, sizeof original, &original), 0);
}

namespace
{
// Counts entries of /proc/self/task, one per thread of this process on Linux.
int ThreadsOfThisProcess()
{
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// Runs `slices` slices that each wait until all have started (or a few seconds have
// passed) and returns the threads they ran on.
std::set<std::thread::id> ThreadsOfConcurrentSlices(int slices)
{
    std::mutex lock;
    std::condition_variable arrived;
    int waiting = 0;
    std::set<std::thread::id> ids;
    // Count and thread limit are equal, so each slice holds one item. Every slice blocks until all
    // have arrived, which happens quickly only if they really run at once; otherwise each waits
    // out the 10-second bound and fewer thread ids appear.
    gf::ParallelFor(slices, slices,
                    [&](int, int)
                    {
                        std::unique_lock<std::mutex> g(lock);
                        ids.insert(std::this_thread::get_id());
                        ++waiting;
                        arrived.notify_all();
                        // The predicate covers spurious wakeups, and the last arrival's notify_all
                        // releases the rest.
                        arrived.wait_for(g, std::chrono::seconds(10), [&] { return waiting == slices; });
                    });
    return ids;
}
} // namespace

TEST(ThreadPool, EverySliceOfALoopMayRunAtOnce)
{
    // As many slices as threads allowed all run at the same time, on different threads.
    const std::set<std::thread::id> ids = ThreadsOfConcurrentSlices(gf::MaxThreads());
    // The caller's own thread counts as one of the MaxThreads() threads.
    EXPECT_EQ(static_cast<int>(ids.size()), gf::MaxThreads());
}

TEST(ThreadPool, NoThreadIsStartedPerLoop)
{
    // Kernel thread ids are not handed out again soon, unlike std::thread ids.
    std::mutex lock;
    std::set<pid_t> tids;
    std::atomic<long long> sum{0};
    auto loop = [&]
    {
        gf::ParallelFor(1000, gf::MaxThreads() * 2,
                        [&](int b, int e)
                        {
                            {
                                std::lock_guard<std::mutex> g(lock);
                                tids.insert(gettid());
                            }
                            for (int i = b; i < e; ++i)
                                sum += i;
                        });
    };
    // A first loop lets the pool start its threads before the process's thread count is taken.
    loop();
    const int before = ThreadsOfThisProcess();
    for (int i = 0; i < 300; ++i)
        loop();
    EXPECT_EQ(ThreadsOfThisProcess(), before);
    // Each loop adds 0 + 1 + ... + 999 = 499500, and there are 301 loops.
    EXPECT_EQ(sum.load(), 301LL * 999 * 1000 / 2);
    // The pool's threads and this one, whatever the number of loops.
    EXPECT_LE(static_cast<int>(tids.size()), gf::MaxThreads());
}

TEST(ThreadPool, OnOneThreadEveryLoopRunsOnItsCaller)
{
    // Only meaningful when the policy allows one thread; asking for 8 slices must still keep every
    // loop on the caller.
    if (gf::MaxThreads() != 1)
        GTEST_SKIP() << "checked in the run with GF_THREADS=1";
    std::set<pid_t> tids;
    for (int i = 0; i < 3; ++i)
        gf::ParallelFor(1000, 8, [&](int, int) { tids.insert(gettid()); });
    EXPECT_EQ(tids, std::set<pid_t>{gettid()});
}

TEST(ThreadPool, ACallerReturnsOnlyOnceEverySliceHasWritten)
{
    // Loops back to back, as a preview run makes them: the pool's threads are still
    // watching for work when the next loop comes, and the caller watches its last slices
    // end without the lock. Every slice's plain writes must be there when it returns, in
    // loops whose slices end at once and in loops where one slice ends long after the others.
    constexpr int kSlices = 16;
    std::vector<int> written(kSlices, -1);
    for (int round = 0; round < 400; ++round)
    {
        // The slow slice rotates through all 16 positions and is slow only on odd rounds, so loops
        // whose slices end together and loops with one late slice both occur.
        const int slow = round % kSlices;
        gf::ParallelFor(kSlices, kSlices,
                        [&](int b, int e)
                        {
                            for (int i = b; i < e; ++i)
                            {
                                // A relaxed atomic countdown is a busy wait the compiler cannot
                                // drop, and it adds no ordering that could hide missing ordering
                                // in ParallelFor.
                                std::atomic<int> spin{i == slow && round % 2 == 1 ? 20000 : 0};
                                while (spin.fetch_sub(1, std::memory_order_relaxed) > 0)
                                {
                                }
                                // A plain int write: seeing it after return relies only on
                                // ParallelFor's completion ordering.
                                written[i] = round;
                            }
                        });
        for (int i = 0; i < kSlices; ++i)
            ASSERT_EQ(written[i], round) << "slice " << i;
    }
}

TEST(ThreadPool, SerialPolicyRunsEverySliceOnTheCaller)
{
    if (gf::MaxThreads() != 1)
        GTEST_SKIP() << "checked in the run with GF_THREADS=1";
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<int> order;
    // The expected starts match k * 100 / 8 rounded down (12.5 gives 12, 37.5 gives 37), so slices
    // hold 12 or 13 items.
    gf::ParallelFor(100, 8,
                    [&](int b, int)
                    {
                        EXPECT_EQ(std::this_thread::get_id(), caller);
                        order.push_back(b);
                    });
    // Eight slices, in order.
    EXPECT_EQ(order, (std::vector<int>{0, 12, 25, 37, 50, 62, 75, 87}));
}

TEST(ThreadPool, NestedLoopsRunInsideTheirSlice)
{
    // Twice as many outer slices as threads, so each thread runs several outer slices, each with
    // an inner loop.
    const int outer = gf::MaxThreads() * 2;
    std::vector<long long> sums(outer);
    std::atomic<int> foreign{0};
    gf::ParallelFor(outer, outer,
                    [&](int o, int)
                    {
                        // Inside a slice the thread reports being in a parallel band, and the
                        // inner ParallelFor then runs all its slices on this thread, which foreign
                        // counts.
                        EXPECT_TRUE(gf::detail::InParallelBand());
                        const std::thread::id self = std::this_thread::get_id();
                        std::atomic<long long> sum{0};
                        gf::ParallelFor(100, 4,
                                        [&](int b, int e)
                                        {
                                            if (std::this_thread::get_id() != self)
                                                ++foreign;
                                            for (int i = b; i < e; ++i)
                                                sum += i;
                                        });
                        sums[o] = sum;
                    });
    EXPECT_FALSE(gf::detail::InParallelBand());
    EXPECT_EQ(foreign.load(), 0);
    EXPECT_EQ(sums, std::vector<long long>(outer, 99 * 100 / 2));
}

TEST(ThreadPool, ExceptionOfANestedLoopReachesTheOuterCaller)
{
    // The inner loop of outer slice 5 throws in its slice starting at 2, and the exception must
    // pass out through the inner loop and the outer slice to the test.
    EXPECT_THROW(gf::ParallelFor(8, 8,
                                 [&](int o, int)
                                 {
                                     gf::ParallelFor(4, 4,
                                                     [&](int b, int)
                                                     {
                                                         if (o == 5 && b == 2)
                                                             throw std::length_error("inner");
                                                     });
                                 }),
                 std::length_error);
}

TEST(ThreadPool, TwoCallersAtOnceBothFinish)
{
    // Each caller sums values[i] = i * seed in 16 slices of 256 items, 200 times, so a slice lost
    // or mixed up between the two callers changes the total.
    auto caller = [](int seed, long long* result)
    {
        std::vector<int> values(4096);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<int>(i) * seed;
        long long total = 0;
        for (int round = 0; round < 200; ++round)
        {
            std::vector<long long> parts(16);
            gf::ParallelFor(16, 16,
                            [&](int b, int e)
                            {
                                for (int p = b; p < e; ++p)
                                    for (size_t i = p * 256; i < (p + 1) * 256u; ++i)
                                        parts[p] += values[i];
                            });
            for (long long part : parts)
                total += part;
        }
        *result = total;
    };
    long long a = 0, b = 0;
    std::thread first(caller, 1, &a), second(caller, 3, &b);
    first.join();
    second.join();
    // 0 + 1 + ... + 4095 = 8386560 per pass, times 200 rounds and the seed.
    const long long once = 4095LL * 4096 / 2;
    EXPECT_EQ(a, 200 * once);
    EXPECT_EQ(b, 200 * 3 * once);
}

TEST(ThreadPool, ACallerDoesNotWaitForAnotherCallersLoop)
{
    // One loop keeps every pool thread busy until released; a loop started meanwhile on
    // another thread still finishes, its caller running the slices itself.
    std::mutex lock;
    std::condition_variable changed;
    bool release = false;
    std::thread busy(
        [&]
        {
            // Twice as many slices as threads, each blocked until release, to tie up the whole
            // pool.
            const int slices = gf::MaxThreads() * 2;
            gf::ParallelFor(slices, slices,
                            [&](int, int)
                            {
                                std::unique_lock<std::mutex> g(lock);
                                changed.wait_for(g, std::chrono::seconds(20), [&] { return release; });
                            });
        });
    std::promise<long long> done;
    std::future<long long> result = done.get_future();
    std::thread other(
        [&]
        {
            std::atomic<long long> sum{0};
            gf::ParallelFor(1000, 8,
                            [&](int b, int e)
                            {
                                for (int i = b; i < e; ++i)
                                    sum += i;
                            });
            done.set_value(sum);
        });
    // Taken before release so the other loop is shown to finish while the pool is busy, with a
    // 10-second bound instead of a hang.
    const bool finished = result.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    {
        std::lock_guard<std::mutex> g(lock);
        // Set under the lock so a waiting slice cannot test the predicate and then miss the
        // notify.
        release = true;
    }
    changed.notify_all();
    busy.join();
    other.join();
    // Checked only after both joins, since leaving with a joinable std::thread would call
    // std::terminate.
    ASSERT_TRUE(finished);
    EXPECT_EQ(result.get(), 999LL * 1000 / 2);
}
