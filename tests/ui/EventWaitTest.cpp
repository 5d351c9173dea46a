// A display back end that blocks in its own event queue: the message loop sleeps
// there (no periodic slices), other threads end the sleep through its wake-up,
// timers and time-outs bound it, and what the back end reads is pumped at once.
#include "platform/ui/EventPump.h"
#include "platform/ui/Window.h"
#include "platform/threads/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// A fake event queue: the wait blocks until woken, an event is queued, or its
// time-out passes (for real, so the tests keep those time-outs short or absent).
struct FakeQueue
{
    std::mutex lock;
    std::condition_variable cond;
    bool woken = false;
    int events = 0; // queued by the back end, turned into WM_USER + 7 by the pump
    std::vector<uint32_t> timeouts;
    int wakes = 0;
    std::latch* firstWait = nullptr;
    bool queueEventInWait = false;
};
FakeQueue* g_queue = nullptr;

bool FakeWait(uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> l(g_queue->lock);
    g_queue->timeouts.push_back(timeoutMs);
    if (g_queue->queueEventInWait)
    {
        g_queue->queueEventInWait = false;
        ++g_queue->events;
    }
    if (g_queue->firstWait && g_queue->timeouts.size() == 1)
        g_queue->firstWait->count_down();
    auto ready = [] { return g_queue->woken || g_queue->events > 0; };
    if (timeoutMs == UINT32_MAX)
        g_queue->cond.wait(l, ready);
    else
        g_queue->cond.wait_for(l, std::chrono::milliseconds(timeoutMs), ready);
    g_queue->woken = false;
    return g_queue->events > 0;
}

void FakeWake()
{
    std::lock_guard<std::mutex> l(g_queue->lock);
    ++g_queue->wakes;
    g_queue->woken = true;
    g_queue->cond.notify_all();
}

void FakePump()
{
    int n;
    {
        std::lock_guard<std::mutex> l(g_queue->lock);
        n = g_queue->events;
        g_queue->events = 0;
    }
    while (n-- > 0)
        PostThreadMessage(GetCurrentThreadId(), WM_USER + 7, 0, 0);
}

class EventWaitTest : public ::testing::Test
{
protected:
    void SetUp() override { g_queue = &queue; }
    void TearDown() override { g_queue = nullptr; }

    // Runs body on a fresh thread that installed the fake back end.
    template <class F>
    void OnPumpThread(F body, std::latch* installed = nullptr)
    {
        std::thread t(
            [&]
            {
                gf::ui::SetEventPump(FakePump);
                gf::ui::SetEventWait(FakeWait, FakeWake);
                uiThread = GetCurrentThreadId();
                MSG m;
                PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE); // the queue exists before others post
                if (installed)
                    installed->count_down();
                body();
                gf::ui::SetEventWait(nullptr, nullptr);
                gf::ui::SetEventPump(nullptr);
            });
        t.join();
    }

    FakeQueue queue;
    std::atomic<DWORD> uiThread{0};
};

TEST_F(EventWaitTest, GetMessageSleepsInTheBackEndUntilAnotherThreadPosts)
{
    std::latch waiting(1);
    queue.firstWait = &waiting;
    MSG got{};
    std::thread poster(
        [&]
        {
            waiting.wait();
            EXPECT_TRUE(PostThreadMessage(uiThread, WM_USER + 3, 42, 0));
        });
    OnPumpThread([&] { EXPECT_EQ(GetMessage(&got, nullptr, 0, 0), 1); });
    poster.join();
    EXPECT_EQ(got.message, static_cast<UINT>(WM_USER + 3));
    EXPECT_EQ(got.wParam, 42u);
    EXPECT_GE(queue.wakes, 1);
    ASSERT_FALSE(queue.timeouts.empty());
    EXPECT_EQ(queue.timeouts.front(), UINT32_MAX); // no timer: no time-out, no polling
    EXPECT_LE(queue.timeouts.size(), 2u);
}

TEST_F(EventWaitTest, AnEventTheBackEndReadsIsPumpedAndTheNextTimerBoundsTheWait)
{
    queue.queueEventInWait = true;
    MSG got{};
    OnPumpThread(
        [&]
        {
            const UINT_PTR timer = SetTimer(nullptr, 0, 5000, nullptr);
            EXPECT_EQ(GetMessage(&got, nullptr, 0, 0), 1);
            KillTimer(nullptr, timer);
        });
    EXPECT_EQ(got.message, static_cast<UINT>(WM_USER + 7));
    ASSERT_EQ(queue.timeouts.size(), 1u);
    EXPECT_GT(queue.timeouts[0], 0u);
    EXPECT_LE(queue.timeouts[0], 5000u);
}

TEST_F(EventWaitTest, MsgWaitEndsOnAHandleSetElsewhereAndOnItsTimeOut)
{
    HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    std::latch waiting(1);
    queue.firstWait = &waiting;
    std::thread setter(
        [&]
        {
            waiting.wait();
            SetEvent(ev);
        });
    DWORD signalled = 0, timedOut = 0;
    OnPumpThread(
        [&]
        {
            signalled = MsgWaitForMultipleObjects(1, &ev, FALSE, INFINITE, QS_ALLINPUT);
            timedOut = MsgWaitForMultipleObjects(1, &ev, FALSE, 30, QS_ALLINPUT);
        });
    setter.join();
    CloseHandle(ev);
    EXPECT_EQ(signalled, WAIT_OBJECT_0);
    EXPECT_EQ(timedOut, static_cast<DWORD>(WAIT_TIMEOUT));
    ASSERT_GE(queue.timeouts.size(), 2u);
    EXPECT_EQ(queue.timeouts.front(), UINT32_MAX);
    EXPECT_LE(queue.timeouts.back(), 30u);
}
} // namespace
