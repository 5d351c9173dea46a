#include "objects/common/PixelLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
struct Range
{
    size_t first, end;
    bool held;
};
} // namespace

TEST(ForPixels, AThreadHeldUpHoldsOnlyAShortRangeOfTheLoop)
{
    const int threads = gf::MaxThreads();
    if (threads < 2)
        GTEST_SKIP() << "needs a second thread";
    constexpr size_t kCount = size_t(1) << 22;
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Range> ranges;
    size_t doneElsewhere = 0; // pixels of the ranges that ended, the held one's aside
    bool workerStarted = false, holding = false, restEndedWhileHeld = false;
    tone::ForPixels(kCount,
                    [&](size_t first, size_t end)
                    {
                        std::unique_lock<std::mutex> g(lock);
                        const bool onCaller = std::this_thread::get_id() == caller;
                        if (first == 0)
                        {
                            // The caller's first range waits until a pool thread has one, so
                            // that the caller cannot run the whole loop alone.
                            changed.wait_for(g, std::chrono::seconds(20), [&] { return workerStarted; });
                        }
                        else if (!onCaller && !workerStarted)
                        {
                            // The first range a pool thread takes is held until every other
                            // range has ended: the other threads must take them all.
                            workerStarted = holding = true;
                            changed.notify_all();
                            restEndedWhileHeld = changed.wait_for(g, std::chrono::seconds(20), [&]
                                                                  { return doneElsewhere == kCount - (end - first); });
                            ranges.push_back({first, end, true});
                            return;
                        }
                        ranges.push_back({first, end, false});
                        doneElsewhere += end - first;
                        changed.notify_all();
                    });
    ASSERT_TRUE(holding) << "no range ran on a pool thread";
    EXPECT_TRUE(restEndedWhileHeld) << "the loop waited for the held thread's other ranges";
    // The ranges cover every pixel once, in contiguous pieces.
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.first < b.first; });
    size_t next = 0;
    for (const Range& r : ranges)
    {
        EXPECT_EQ(r.first, next);
        EXPECT_GT(r.end, r.first);
        next = r.end;
    }
    EXPECT_EQ(next, kCount);
    // The held range is a short one: far less than an even share of the loop per thread.
    const auto held = std::find_if(ranges.begin(), ranges.end(), [](const Range& r) { return r.held; });
    ASSERT_NE(held, ranges.end());
    EXPECT_LE(held->end - held->first, kCount / (2 * static_cast<size_t>(threads)));
    EXPECT_GE(ranges.size(), 2 * static_cast<size_t>(threads));
}

TEST(ForPixels, SmallImagesStayOnTheCallingThread)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::pair<size_t, size_t>> ranges;
    std::vector<std::thread::id> ids;
    tone::ForPixels(1000,
                    [&](size_t first, size_t end)
                    {
                        ranges.emplace_back(first, end);
                        ids.push_back(std::this_thread::get_id());
                    });
    EXPECT_EQ(ranges, (std::vector<std::pair<size_t, size_t>>{{0, 1000}}));
    EXPECT_EQ(ids, std::vector<std::thread::id>{caller});
}
