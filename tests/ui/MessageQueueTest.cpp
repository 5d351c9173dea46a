/*
 * Tests the message queue, sends across threads, timers, MsgWaitForMultipleObjects and beeps. The
 * Log procedure records each user-range or timer message with its thread in g_seen, counts it in
 * g_handled, and answers wParam*2+lParam, so a send's result shows which call it answered. Timed
 * tests install a ManualClock through ScopedClock, so timers and waits move only when the test
 * moves the clock. Threads coordinate through atomic wait/notify and gf::wait's blocked-wait
 * counts.
 */
#include "platform/ui/Window.h"
#include "platform/ui/Testing.h"
#include "platform/threads/Threads.h"
#include "platform/threads/WaitHub.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
struct Seen
{
    UINT message;
    WPARAM wParam;
    DWORD thread;
};
// Windows of two threads can log at once; tests read the log after their threads are done.
std::vector<Seen> g_seen;
std::mutex g_seenLock;
// Atomic because Log increments it on whichever thread owns the window.
std::atomic<int> g_handled{0};

LRESULT Log(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m >= WM_USER || m == WM_TIMER)
    {
        {
            std::lock_guard<std::mutex> lock(g_seenLock);
            g_seen.push_back({m, w, GetCurrentThreadId()});
        }
        ++g_handled;
        // For example, wParam 20 and lParam 2 give 42, and wParam 4 gives 8.
        return static_cast<LRESULT>(w) * 2 + l;
    }
    return DefWindowProc(h, m, w, l);
}

void RegisterLog()
{
    // The class is registered only once per process, though windows are made in each test and on
    // worker threads.
    static bool done = false;
    if (done)
        return;
    WNDCLASS wc{};
    wc.lpfnWndProc = Log;
    wc.lpszClassName = u"GfLog";
    RegisterClass(&wc);
    done = true;
}

// A manual clock that moves on by `step` milliseconds each time it is read.
class SteppingClock : public gf::ManualClock
{
public:
    // Every read moves the clock on by step, so a wait that reads the clock while it waits sees
    // time pass.
    uint64_t NowMs() override
    {
        Advance(step);
        return ManualClock::NowMs();
    }
    std::atomic<uint64_t> step{0};
};

HWND MakeLog()
{
    RegisterLog();
    return CreateWindowEx(0, u"GfLog", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}


class MessageQueue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Leftover messages are run off before the log is cleared, so they cannot appear in this
        // test's log.
        gf::testing::RunUntilIdle();
        g_seen.clear();
        g_handled = 0;
        hwnd = MakeLog();
        ASSERT_NE(hwnd, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(hwnd);
        // Anything still queued, such as WM_QUIT or thread messages, is discarded so the next test
        // starts with an empty queue.
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        {
        }
    }
    HWND hwnd = nullptr;
};

TEST_F(MessageQueue, PostedMessagesKeepTheirOrder)
{
    for (WPARAM i = 0; i < 5; ++i)
        ASSERT_TRUE(PostMessage(hwnd, WM_USER + 1, i, 0));
    ASSERT_TRUE(PostMessage(nullptr, WM_USER + 2, 99, 0)); // thread message in between
    PostMessage(hwnd, WM_USER + 1, 5, 0);
    std::vector<WPARAM> order;
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
    {
        order.push_back(m.wParam);
        EXPECT_EQ(m.hwnd, m.wParam == 99 ? nullptr : hwnd);
    }
    // The thread message keeps its posted place between the window messages.
    EXPECT_EQ(order, (std::vector<WPARAM>{0, 1, 2, 3, 4, 99, 5}));
}

TEST_F(MessageQueue, PeekFiltersAndNoRemoveLeavesTheMessage)
{
    PostMessage(hwnd, WM_USER + 1, 1, 0);
    PostMessage(hwnd, WM_USER + 5, 2, 0);
    PostMessage(nullptr, WM_USER + 1, 3, 0);
    MSG m;
    // The range filter passes over the earlier WM_USER+1 messages; PM_NOREMOVE leaves the match
    // for the next call.
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER + 5, WM_USER + 5, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 2u);
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER + 5, WM_USER + 5, PM_REMOVE));
    EXPECT_EQ(m.wParam, 2u);
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_USER + 5, WM_USER + 5, PM_REMOVE));
    // A window of -1 selects only messages posted with no window.
    ASSERT_TRUE(PeekMessage(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE)) << "thread messages only";
    EXPECT_EQ(m.wParam, 3u);
    ASSERT_TRUE(PeekMessage(&m, hwnd, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 1u);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueue, QuitComesAfterPostedMessages)
{
    PostMessage(hwnd, WM_USER, 1, 0);
    PostQuitMessage(7);
    PostMessage(hwnd, WM_USER, 2, 0);
    MSG m;
    // WM_QUIT was posted between the two messages, yet it is retrieved only after both; GetMessage
    // then returns 0.
    ASSERT_EQ(GetMessage(&m, nullptr, 0, 0), 1);
    DispatchMessage(&m);
    ASSERT_EQ(GetMessage(&m, nullptr, 0, 0), 1);
    DispatchMessage(&m);
    EXPECT_EQ(GetMessage(&m, nullptr, 0, 0), 0);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 7u);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[1].wParam, 2u);
}

TEST_F(MessageQueue, PostingToDeadWindowOrUnknownThreadFails)
{
    HWND other = MakeLog();
    DestroyWindow(other);
    EXPECT_FALSE(PostMessage(other, WM_USER, 0, 0));
    EXPECT_FALSE(PostThreadMessage(0xFFFFFF, WM_USER, 0, 0));
    EXPECT_TRUE(PostThreadMessage(GetCurrentThreadId(), WM_USER, 0, 0));
}

TEST_F(MessageQueue, CrossThreadSendBlocksUntilTheOwnerHandledIt)
{
    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    std::atomic<bool> returned{false};
    std::atomic<LRESULT> result{0};
    std::thread sender(
        [&]
        {
            result = SendMessage(hwnd, WM_USER + 3, 20, 2);
            returned = true;
        });
    // The message is in our queue and we have not handled it: however much time
    // passes, the sender waits (a sent message has no time-out).
    ASSERT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_SENDMESSAGE), WAIT_OBJECT_0);
    clock.Advance(60000);
    EXPECT_FALSE(returned.load());
    EXPECT_EQ(g_handled.load(), 0);
    // Handled inside the owner's message retrieval, on the owner thread.
    MSG m;
    // A peek with PM_NOREMOVE still handles the pending sent message; the loop repeats until the
    // sender has seen its result.
    while (!returned)
        PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
    sender.join();
    EXPECT_EQ(result.load(), 42);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].thread, GetCurrentThreadId());
}

TEST_F(MessageQueue, SendersBlockedOnEachOtherDoNotDeadlock)
{
    // The worker owns a window; it sends to ours while we send to its window.
    std::atomic<HWND> workerWnd{nullptr};
    std::atomic<bool> go{false};
    std::atomic<LRESULT> workerResult{0};
    std::thread worker(
        [&]
        {
            workerWnd = MakeLog();
            workerWnd.notify_all();
            go.wait(false);
            workerResult = SendMessage(hwnd, WM_USER + 4, 1, 0);
            // Keep the window alive until our send has been answered.
            MSG m;
            while (GetMessage(&m, nullptr, 0, 0) > 0)
                DispatchMessage(&m);
            DestroyWindow(workerWnd);
        });
    workerWnd.wait(nullptr);
    const DWORD workerId = GetWindowThreadProcessId(workerWnd, nullptr);
    // The count is taken before the worker is released; waiting for one more blocked wait makes
    // our send start only after the worker's send is waiting.
    const uint64_t blocked = gf::wait::BlockedWaits(workerId);
    go = true;
    go.notify_all();
    // Its send is waiting for our answer before ours starts.
    gf::wait::AwaitBlockedWaits(workerId, blocked + 1);
    LRESULT mine = SendMessage(workerWnd, WM_USER + 4, 10, 0);
    // Ours carries 10, so the answer is 20; the worker's carries 1, so its answer is 2.
    EXPECT_EQ(mine, 20);
    // Our send returned; the worker's send may need one more look at our queue.
    while (workerResult == 0)
        gf::testing::RunUntilIdle();
    EXPECT_EQ(workerResult.load(), 2);
    // WM_QUIT ends the worker's GetMessage loop so that it can destroy its window and exit.
    PostThreadMessage(GetWindowThreadProcessId(workerWnd, nullptr), WM_QUIT, 0, 0);
    worker.join();
}

TEST_F(MessageQueue, SendToAWindowWhoseThreadEndsReturnsZero)
{
    std::atomic<HWND> w{nullptr};
    std::atomic<bool> leave{false};
    std::thread owner(
        [&]
        {
            w = MakeLog();
            w.notify_all();
            leave.wait(false);
            // Ends without ever looking at its queue.
        });
    w.wait(nullptr);
    const DWORD me = GetCurrentThreadId();
    const uint64_t blocked = gf::wait::BlockedWaits(me);
    std::thread stopper(
        [&]
        {
            // The stopper lets the owner exit only once our send is blocked, so the send is
            // pending when the owner thread ends.
            gf::wait::AwaitBlockedWaits(me, blocked + 1); // our send waits for the owner
            leave = true;
            leave.notify_all();
        });
    EXPECT_EQ(SendMessage(w, WM_USER, 5, 0), 0);
    owner.join();
    stopper.join();
    EXPECT_FALSE(IsWindow(w)) << "a thread's windows end with it";
}

int g_procTicks = 0;
void CountTicks(HWND, UINT, UINT_PTR, DWORD)
{
    ++g_procTicks;
}

TEST_F(MessageQueue, TimersFireOnTheManualClock)
{
    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    ASSERT_EQ(SetTimer(hwnd, 5, 100, nullptr), 5u);
    // The period is 100: nothing fires at 99, one tick fires at 100, and at 450 ticks have also
    // fired at 200, 300 and 400, making 4 in all.
    gf::testing::AdvanceClock(clock, 99);
    EXPECT_EQ(g_handled.load(), 0);
    gf::testing::AdvanceClock(clock, 1);
    ASSERT_EQ(g_handled.load(), 1);
    EXPECT_EQ(g_seen[0].message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(g_seen[0].wParam, 5u);
    gf::testing::AdvanceClock(clock, 350);
    EXPECT_EQ(g_handled.load(), 4);
    // Re-setting the same id restarts it; killing it stops it.
    SetTimer(hwnd, 5, 1000, nullptr);
    // Re-set at 450 with a period of 1000, the timer is next due at 1450, so at 1449 nothing has
    // fired.
    gf::testing::AdvanceClock(clock, 999);
    EXPECT_EQ(g_handled.load(), 4);
    EXPECT_TRUE(KillTimer(hwnd, 5));
    // A second kill of the same id fails.
    EXPECT_FALSE(KillTimer(hwnd, 5));
    gf::testing::AdvanceClock(clock, 5000);
    EXPECT_EQ(g_handled.load(), 4);
}

TEST_F(MessageQueue, TimerMessagesWaitForPostedOnesAndThreadTimersCallTheirProc)
{
    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    g_procTicks = 0;
    SetTimer(hwnd, 1, 10, nullptr);
    UINT_PTR t = SetTimer(nullptr, 0, 10, CountTicks);
    ASSERT_NE(t, 0u);
    // Both timers fall due at 10, but the posted message is retrieved before either timer message.
    clock.Advance(10);
    PostMessage(hwnd, WM_USER + 9, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 9));
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(m.hwnd, hwnd) << "the earlier timer first";
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, nullptr);
    // The thread timer's message has no window, so dispatching it calls CountTicks.
    DispatchMessage(&m);
    EXPECT_EQ(g_procTicks, 1);
    // After firing at 10, both timers are next due at 20, and the clock is still at 10.
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) << "a fired timer waits a full period again";
    EXPECT_TRUE(KillTimer(nullptr, t));
    KillTimer(hwnd, 1);
}

TEST_F(MessageQueue, TimerOfAnotherThreadsWindowIsRefused)
{
    // A thread other than the window's owner is refused a timer on that window, so SetTimer
    // returns 0.
    std::thread other([&] { EXPECT_EQ(SetTimer(hwnd, 1, 10, nullptr), 0u); });
    other.join();
}

TEST_F(MessageQueue, MsgWaitReturnsForInputHandlesAndTimeOut)
{
    SteppingClock clock;
    gf::ScopedClock use(clock);
    HANDLE ev = CreateEvent(nullptr, TRUE, FALSE, nullptr);

    PostMessage(hwnd, WM_USER, 0, 0);
    // WAIT_OBJECT_0 plus the handle count means that input woke the wait.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 1000, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 0, QS_TIMER), static_cast<DWORD>(WAIT_TIMEOUT))
        << "posted messages do not wake a timer-only wait";
    // The posted message is handled here so that it cannot wake the waits that follow.
    gf::testing::RunUntilIdle();

    SetEvent(ev);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 1000, QS_ALLINPUT), WAIT_OBJECT_0);
    ResetEvent(ev);

    // Nothing happens: the wait ends when the clock, moving on while it waits, passes
    // the time-out.
    const uint64_t start = clock.NowMs();
    clock.step = 50;
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 500, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
    clock.step = 0;
    EXPECT_GE(clock.NowMs() - start, 500u);

    // A timer falling due is input.
    SetTimer(hwnd, 3, 100, nullptr);
    // The timer is due exactly at the advanced time, so even a zero time-out finds input.
    clock.Advance(100);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0);
    KillTimer(hwnd, 3);
    CloseHandle(ev);
}

TEST_F(MessageQueue, MsgWaitWakesWhenAnotherThreadSends)
{
    std::atomic<LRESULT> result{0};
    std::thread sender([&] { result = SendMessage(hwnd, WM_USER + 1, 4, 0); });
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_SENDMESSAGE), WAIT_OBJECT_0);
    // The pending send is answered here, giving 4*2 = 8.
    gf::testing::RunUntilIdle();
    sender.join();
    EXPECT_EQ(result.load(), 8);
}

TEST(Sound, BeepsAreRecordedInOrderUntilCleared)
{
    gf::testing::ClearBeeps();
    EXPECT_TRUE(Beep(440, 100));
    EXPECT_TRUE(MessageBeep(MB_ICONEXCLAMATION));
    // The 20 Hz beep is refused and not recorded, leaving only two entries.
    EXPECT_FALSE(Beep(20, 100)) << "below the audible range";
    auto beeps = gf::testing::Beeps();
    ASSERT_EQ(beeps.size(), 2u);
    EXPECT_EQ(beeps[0], gf::sound::Tone(440, 100));
    EXPECT_EQ(beeps[1], gf::sound::Message(MB_ICONEXCLAMATION));
    gf::testing::ClearBeeps();
    EXPECT_TRUE(gf::testing::Beeps().empty());
}
} // namespace
