/*
 * Tests the platform's Win32-style threads and events: thread start and exit codes, suspension,
 * handle lifetime, auto- and manual-reset events, timeouts read on a replaceable clock, and
 * TerminateThread leaving a thread abandoned but still running. Instead of sleeping, tests learn
 * that another thread sits inside a wait through gf::wait counters. A test reads a thread's
 * BlockedWaits count, then waits with AwaitBlockedWaits until that count grows. Globals carry
 * state between each test and the thread functions it starts, since a thread function gets only
 * one pointer.
 */
#include "platform/threads/Threads.h"
#include "platform/base/Time.h"
#include "platform/threads/WaitHub.h"
#include "platform/ui/Messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace
{
// Shared with Body, which counts its runs and keeps the id it ran under; each test that counts
// runs resets g_runs before starting a thread.
std::atomic<int> g_runs{0};
std::atomic<DWORD> g_seenId{0};

// The parameter is an integer carried in the pointer and comes back as the exit code: 17 passed in
// gives exit code 17.
DWORD Body(LPVOID param)
{
    ++g_runs;
    g_seenId = GetCurrentThreadId();
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(param));
}

TEST(Threads, ThreadRunsSignalsItsEndAndKeepsItsExitCode)
{
    g_runs = 0;
    DWORD id = 0;
    HANDLE h = CreateThread(nullptr, 0, Body, reinterpret_cast<LPVOID>(uintptr_t{17}), 0, &id);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(g_runs.load(), 1);
    EXPECT_EQ(g_seenId.load(), id) << "the id given out is the thread's own id";
    EXPECT_NE(id, GetCurrentThreadId());
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 17u);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED) << "a closed handle names nothing";
    EXPECT_FALSE(CloseHandle(h));
}

TEST(Threads, SuspendedThreadWaitsForResume)
{
    g_runs = 0;
    HANDLE h = CreateThread(nullptr, 0, Body, nullptr, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(h, nullptr);
    // Created suspended, the thread has not run: a zero wait times out, g_runs is still 0 and the
    // exit code reads STILL_ACTIVE.
    EXPECT_EQ(WaitForSingleObject(h, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(g_runs.load(), 0);
    DWORD code = 0;
    GetExitCodeThread(h, &code);
    EXPECT_EQ(code, STILL_ACTIVE);
    // ResumeThread gives the suspend count from before the call: 1 for a thread created suspended,
    // which then drops to 0 and lets it run.
    EXPECT_EQ(ResumeThread(h), 1u);
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(g_runs.load(), 1);
    CloseHandle(h);
}

TEST(Threads, HandlesAreNotReused)
{
    // Each event is closed before the next is made, so a freed handle value given out again would
    // fail the insert.
    std::set<HANDLE> seen;
    for (int i = 0; i < 100; ++i)
    {
        HANDLE e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
        EXPECT_TRUE(seen.insert(e).second);
        CloseHandle(e);
    }
}

TEST(Events, AutoResetReleasesOneWaitManualResetStaysSet)
{
    // autoEv starts set, manual starts clear.
    HANDLE autoEv = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    HANDLE manual = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // The first zero wait takes autoEv's signal and clears it, so the second times out.
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForSingleObject(manual, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    HANDLE both[2] = {autoEv, manual};
    SetEvent(manual);
    // With only manual set, a wait for any gives that event's index: WAIT_OBJECT_0 + 1.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    // A wait for all fails while autoEv is clear; once both are set it succeeds and, having taken
    // autoEv, leaves it clear.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(autoEv);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the wait reset it";
    CloseHandle(autoEv);
    CloseHandle(manual);
}

TEST(Events, SetFromAnotherThreadWakesTheWaiter)
{
    HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    const DWORD me = GetCurrentThreadId();
    // Read before the thread starts, so blocked + 1 is reached only once this thread sleeps in the
    // wait below, and SetEvent has to wake a sleeping waiter.
    const uint64_t blocked = gf::wait::BlockedWaits(me);
    std::thread t(
        [&]
        {
            gf::wait::AwaitBlockedWaits(me, blocked + 1); // the waiter sleeps on the event
            SetEvent(ev);
        });
    EXPECT_EQ(WaitForSingleObject(ev, INFINITE), WAIT_OBJECT_0);
    t.join();
    CloseHandle(ev);
}

TEST(Events, TimeOutIsReadOnTheReplaceableClock)
{
    // Waits take their timeouts from the clock installed here, so only Advance moves them.
    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    HANDLE ev = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> done{false};
    std::atomic<DWORD> result{0};
    std::atomic<DWORD> waiterId{0};
    std::thread waiter(
        [&]
        {
            waiterId = GetCurrentThreadId();
            waiterId.notify_all();
            result = WaitForSingleObject(ev, 3000);
            done = true;
        });
    // Blocks until the waiter has stored its id, which is nonzero.
    waiterId.wait(0);
    // Its first block comes after it took its deadline from the clock.
    gf::wait::AwaitBlockedWaits(waiterId, 1);
    // One millisecond short of the 3000 ms timeout.
    clock.Advance(2999);
    // Two more blocks: it has looked at the moved clock at least once and waits on.
    gf::wait::AwaitBlockedWaits(waiterId, gf::wait::BlockedWaits(waiterId) + 2);
    EXPECT_FALSE(done.load()) << "real time does not count, only the clock";
    // The clock reaches 3000 ms, so the waiter's next look at it ends the wait with WAIT_TIMEOUT
    // and join returns.
    clock.Advance(1);
    waiter.join();
    EXPECT_EQ(result.load(), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(ev);
}

std::atomic<bool> g_release{false};
std::atomic<bool> g_sawAbandoned{false};
std::atomic<bool> g_epilogueRan{false};
std::atomic<bool> g_finished{false};

// Held on g_release so that it runs on after TerminateThread; it then finds itself abandoned, and
// RunUnlessAbandoned skips the lambda and returns false.
DWORD Stubborn(LPVOID)
{
    g_release.wait(false);
    g_sawAbandoned = gf::IsCurrentThreadAbandoned();
    g_epilogueRan = gf::RunUnlessAbandoned([] {});
    g_finished = true;
    g_finished.notify_all();
    return 5;
}

TEST(Threads, TerminateAbandonsTheThreadWhichEndsOnItsOwnLater)
{
    g_release = false;
    g_finished = false;
    HANDLE h = CreateThread(nullptr, 0, Stubborn, nullptr, 0, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(gf::IsCurrentThreadAbandoned());
    // TerminateThread sets the exit code to 1 at once but does not stop the thread, so its handle
    // stays unsignalled.
    EXPECT_TRUE(TerminateThread(h, 1));
    DWORD code = 0;
    GetExitCodeThread(h, &code);
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(WaitForSingleObject(h, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "it still runs";
    CloseHandle(h); // the thread keeps what it uses
    g_release = true;
    g_release.notify_all();
    // Its end can no longer be waited on through the closed handle: its last flag tells.
    g_finished.wait(false);
    EXPECT_TRUE(g_sawAbandoned.load());
    EXPECT_FALSE(g_epilogueRan.load());
    EXPECT_TRUE(gf::RunUnlessAbandoned([] {})) << "a thread that was not abandoned runs its epilogue";
}
// A thread function gets only its LPVOID, so the pumping thread's id and its block count from
// before the thread starts reach EndWhenWaitedOn through these.
std::atomic<DWORD> g_pumper{0};
std::atomic<uint64_t> g_pumperBlocked{0};

// Ends once the pumping thread is blocked in its wait.
DWORD EndWhenWaitedOn(LPVOID)
{
    // Returns only after the pumping thread has blocked once more than its snapshot, so the thread
    // ends while MsgWaitForMultipleObjects is waiting.
    gf::wait::AwaitBlockedWaits(g_pumper, g_pumperBlocked + 1);
    return 0;
}

TEST(Threads, PumpingWaitReturnsWhenTheThreadEnds)
{
    gf::ManualClock clock; // never moves: only the thread's end can end the wait
    gf::ScopedClock use(clock);
    g_pumper = GetCurrentThreadId();
    g_pumperBlocked = gf::wait::BlockedWaits(g_pumper);
    HANDLE h = CreateThread(nullptr, 0, EndWhenWaitedOn, nullptr, 0, nullptr);
    ASSERT_NE(h, nullptr);
    // The clock never moves, so the 5000 ms timeout cannot fire; WAIT_OBJECT_0 means the thread's
    // handle, at index 0, ended the wait.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &h, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0);
    CloseHandle(h);
}
} // namespace
