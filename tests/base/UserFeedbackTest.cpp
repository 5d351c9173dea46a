/*
 * Checks the user-feedback calls: out-of-memory reports and wait cursors are counted by default,
 * even from several threads at once, a WaitCursor counts as open for exactly its own scope, and an
 * installed handler takes over from the counting until it is set back to null. The handlers and
 * counters are process-wide and are never reset, so each test compares against a baseline it reads
 * first. The handler test also puts the null handlers back, so later tests again see the default
 * counting.
 */
#include "platform/base/UserFeedback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
// These start at zero and are never reset, so the handler test's expectations of exactly one call
// hold only for its first run in a process.
std::atomic<int> g_installedReports{0};
std::atomic<int> g_cursorShows{0};
std::atomic<int> g_cursorHides{0};
void CountReport()
{
    ++g_installedReports;
}
void CountCursor(bool show)
{
    // A WaitCursor calls this with true when it is constructed and with false when it is
    // destroyed, so each cursor bumps one counter of each kind.
    ++(show ? g_cursorShows : g_cursorHides);
}
} // namespace

TEST(UserFeedback, ByDefaultRequestsAreRecordedFromAnyThread)
{
    // The totals build up over the whole process, so only the growth from these baselines is
    // checked.
    const long reports = gf::RecordedOutOfMemoryReports(), cursors = gf::RecordedWaitCursors();
    std::vector<std::thread> pool;
    for (int t = 0; t < 4; ++t)
        pool.emplace_back(
            []
            {
                for (int i = 0; i < 100; ++i)
                {
                    gf::WaitCursor wait;
                    gf::ReportOutOfMemory();
                }
            });
    for (auto& th : pool)
        th.join();
    // Four threads with 100 loop passes each make 400 reports and 400 cursors.
    EXPECT_EQ(gf::RecordedOutOfMemoryReports() - reports, 400);
    EXPECT_EQ(gf::RecordedWaitCursors() - cursors, 400);
    // Each WaitCursor is destroyed at the end of its own loop pass, so none is left open.
    EXPECT_EQ(gf::OpenWaitCursors(), 0);
}

TEST(UserFeedback, WaitCursorStaysOpenForItsScope)
{
    const long open = gf::OpenWaitCursors();
    {
        gf::WaitCursor outer;
        gf::WaitCursor inner;
        EXPECT_EQ(gf::OpenWaitCursors(), open + 2);
    }
    EXPECT_EQ(gf::OpenWaitCursors(), open);
}

TEST(UserFeedback, InstalledHandlersReplaceTheRecordingUntilRemoved)
{
    const long reports = gf::RecordedOutOfMemoryReports(), cursors = gf::RecordedWaitCursors();
    // Each setter returns the handler it replaces, and null here means the default counting was in
    // effect.
    EXPECT_EQ(gf::SetOutOfMemoryHandler(CountReport), nullptr);
    EXPECT_EQ(gf::SetWaitCursorHandler(CountCursor), nullptr);
    gf::ReportOutOfMemory();
    {
        gf::WaitCursor wait;
        EXPECT_EQ(g_cursorShows.load(), 1);
        EXPECT_EQ(g_cursorHides.load(), 0);
    }
    EXPECT_EQ(g_cursorHides.load(), 1);
    EXPECT_EQ(g_installedReports.load(), 1);
    EXPECT_EQ(gf::RecordedOutOfMemoryReports(), reports);
    EXPECT_EQ(gf::RecordedWaitCursors(), cursors);

    // Setting null hands back the installed function and brings the counting back for the calls
    // that follow.
    EXPECT_EQ(gf::SetOutOfMemoryHandler(nullptr), &CountReport);
    EXPECT_EQ(gf::SetWaitCursorHandler(nullptr), &CountCursor);
    gf::ReportOutOfMemory();
    {
        gf::WaitCursor wait;
    }
    EXPECT_EQ(gf::RecordedOutOfMemoryReports(), reports + 1);
    EXPECT_EQ(gf::RecordedWaitCursors(), cursors + 1);
    EXPECT_EQ(g_installedReports.load(), 1);
}
