#include "flow/GraphConstants.h"
#include "flow/Thread.h"
#include "platform/base/Exceptions.h"
#include "platform/threads/Threads.h"
#include "platform/threads/WaitHub.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Window.h"
#include "VirtualSlots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>

namespace
{
// A flag whose setting wakes the thread waiting for it.
class ReleaseFlag
{
public:
    ReleaseFlag& operator=(bool value)
    {
        m_value = value;
        m_value.notify_all();
        return *this;
    }
    bool load() const { return m_value.load() != 0; }
    void WaitUntilSet() const { m_value.wait(0); }

private:
    // A whole word: waits on it go straight to the futex.
    std::atomic<int> m_value{0};
};

// Counts the threads that have run it to their very end (after their start routine
// returned), through a thread-local object's destructor.
// The count is shared with the threads: they may end after the object is gone.
class ThreadExits
{
public:
    void CountThisThread()
    {
        thread_local ExitNote note;
        note.exits = m_exits;
    }
    void WaitFor(int count) const
    {
        for (int now = m_exits->load(); now < count; now = m_exits->load())
            m_exits->wait(now);
    }

private:
    struct ExitNote
    {
        std::shared_ptr<std::atomic<int>> exits;
        ~ExitNote()
        {
            if (exits)
            {
                ++*exits;
                exits->notify_all();
            }
        }
    };
    std::shared_ptr<std::atomic<int>> m_exits = std::make_shared<std::atomic<int>>(0);
};

// Runs until asked to stop (or, when told to, ignores the request until released),
// optionally sending one synchronous message to a window before it ends.
class TestThread : public CThread
{
public:
    ~TestThread() override
    {
        release = true;
        Stop();
    }
    // Returns once the new run has begun, so that it has read ignoreStop: a run
    // abandoned before it began would otherwise read the next run's setting.
    bool Start() override
    {
        const int before = runs.load();
        if (!CThread::Start())
            return false;
        for (int now = runs.load(); now == before; now = runs.load())
            runs.wait(now);
        return true;
    }
    void Run() override
    {
        threadExits.CountThisThread();
        const bool ignore = ignoreStop.load();
        stopAtEntry = static_cast<bool>(m_bStop);
        ++runs;
        runs.notify_all();
        if (ignore)
            release.WaitUntilSet();
        else
            m_bStop.WaitUntilRequested();
        stopSeenAtEnd = static_cast<bool>(m_bStop);
        if (notify)
        {
            sendResult = SendMessage(notify, WM_COMMAND, PROCESSABORTED, 0);
            afterSend = true;
        }
        ++ended;
        ended.notify_all();
    }

    std::atomic<bool> ignoreStop{false};
    ReleaseFlag release;
    std::atomic<HWND> notify{nullptr};
    std::atomic<int> runs{0};
    std::atomic<int> ended{0};
    std::atomic<bool> stopAtEntry{false};
    std::atomic<bool> stopSeenAtEnd{false};
    std::atomic<LRESULT> sendResult{0};
    std::atomic<bool> afterSend{false};
    ThreadExits threadExits;
};

// The notification window's behaviour, set per test.
std::function<LRESULT(UINT, WPARAM)> g_onMessage;

LRESULT NotifyProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if ((m == WM_COMMAND || m == WM_TIMER || m >= WM_USER) && g_onMessage)
        return g_onMessage(m, w);
    return DefWindowProc(h, m, w, l);
}

class ThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static bool registered = false;
        if (!registered)
        {
            WNDCLASS wc{};
            wc.lpfnWndProc = NotifyProc;
            wc.lpszClassName = u"GfThreadNotify";
            ASSERT_NE(RegisterClass(&wc), 0);
            registered = true;
        }
        wnd = CreateWindowEx(0, u"GfThreadNotify", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(wnd, nullptr);
        gf::testing::ClearBeeps();
    }
    void TearDown() override
    {
        g_onMessage = nullptr;
        DestroyWindow(wnd);
    }

    // Calls stop() while another thread moves the manual clock to just before the
    // patience, checks that stop() is still waiting, then moves it past. The mover
    // acts each time once this thread is blocked in its wait.
    bool StopWithClock(gf::ManualClock& clock, DWORD patience, const std::function<bool()>& stop,
                       bool& returnedEarly)
    {
        std::atomic<bool> returned{false};
        const uint64_t start = clock.NowMs();
        const DWORD me = GetCurrentThreadId();
        const uint64_t blocked = gf::wait::BlockedWaits(me);
        HANDLE moved = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        std::thread mover(
            [&]
            {
                gf::wait::AwaitBlockedWaits(me, blocked + 1); // stop() has read the clock
                clock.Advance(patience - 1);
                // Two more blocks: stop() has looked at the moved clock and waits on.
                gf::wait::AwaitBlockedWaits(me, gf::wait::BlockedWaits(me) + 2);
                returnedEarly = returned.load();
                clock.Advance(1);
                SetEvent(moved);
            });
        bool result = stop();
        returned = true;
        // Should stop() have returned early, this wait is the block the mover looks for.
        WaitForSingleObject(moved, INFINITE);
        CloseHandle(moved);
        mover.join();
        EXPECT_GE(clock.NowMs() - start, patience);
        return result;
    }

    HWND wnd = nullptr;
};

const std::vector<gf::sound::BeepRecord> kForcedEndBeeps = {
    gf::sound::Tone(392, 200), gf::sound::Tone(262, 200), gf::sound::Tone(196, 250)};

TEST_F(ThreadTest, StopWithoutAThreadReturnsAtOnceWithoutBeeping)
{
    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    TestThread t;
    EXPECT_TRUE(t.Stop());
    EXPECT_TRUE(t.StopQuick());
    EXPECT_TRUE(gf::testing::Beeps().empty());
    EXPECT_EQ(t.m_hThread.load(), nullptr);
}

TEST_F(ThreadTest, RunThatPollsTheFlagEndsWithinTheWait)
{
    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    TestThread t;
    ASSERT_TRUE(t.Start());
    EXPECT_NE(t.m_hThread.load(), nullptr);
    EXPECT_NE(t.m_dwThreadID, 0u);
    EXPECT_TRUE(t.Stop());
    EXPECT_EQ(t.m_hThread.load(), nullptr);
    EXPECT_EQ(t.ended.load(), 1);
    EXPECT_TRUE(gf::testing::Beeps().empty());
}

TEST_F(ThreadTest, ShortRunClearsItsHandleWhenItEnds)
{
    // A body that ends at once must not leave a handle that looks like a running thread.
    struct Quick : CThread
    {
        void Run() override {}
    } q;
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_TRUE(q.Start());
        ASSERT_FALSE(WaitForThreadEnd(&q.m_hThread, 60000)) << "the handle stays set";
        ASSERT_EQ(q.m_hThread.load(), nullptr);
    }
}

TEST_F(ThreadTest, SynchronousMessageIsHandledWhileStopWaits)
{
    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    TestThread t;
    t.notify = wnd;
    int calls = 0;
    bool workerWaited = true;
    DWORD handlerThread = 0;
    g_onMessage = [&](UINT m, WPARAM w) -> LRESULT
    {
        ++calls;
        handlerThread = GetCurrentThreadId();
        EXPECT_EQ(m, static_cast<UINT>(WM_COMMAND));
        EXPECT_EQ(w, static_cast<WPARAM>(PROCESSABORTED));
        workerWaited = workerWaited && !t.afterSend;
        gf::wait::AwaitBlockedWaits(t.m_dwThreadID, 1); // the worker waits for the answer
        workerWaited = workerWaited && !t.afterSend;
        return 42;
    };
    ASSERT_TRUE(t.Start());
    EXPECT_TRUE(t.Stop());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(handlerThread, GetCurrentThreadId());
    EXPECT_TRUE(workerWaited) << "the worker went on before the handler returned";
    EXPECT_EQ(t.sendResult.load(), 42);
    EXPECT_TRUE(t.afterSend.load());
    EXPECT_TRUE(gf::testing::Beeps().empty());
}

struct PatienceCase
{
    const char* name;
    DWORD patience;
    bool quick;
};

class ThreadPatience : public ThreadTest, public ::testing::WithParamInterface<PatienceCase>
{
};

TEST_P(ThreadPatience, RunIgnoringTheRequestIsAbandonedWithThreeBeeps)
{
    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    TestThread t;
    t.ignoreStop = true;
    ASSERT_TRUE(t.Start());
    bool early = true;
    bool result = StopWithClock(
        clock, GetParam().patience, [&] { return GetParam().quick ? t.StopQuick() : t.Stop(); }, early);
    EXPECT_FALSE(result);
    EXPECT_FALSE(early) << "gave up before the patience ran out";
    EXPECT_EQ(gf::testing::Beeps(), kForcedEndBeeps);
    EXPECT_EQ(t.m_hThread.load(), nullptr);

    // The program goes on: the object starts a fresh thread at once.
    gf::testing::ClearBeeps();
    t.ignoreStop = false;
    ASSERT_TRUE(t.Start());
    HANDLE second = t.m_hThread.load();
    ASSERT_NE(second, nullptr);
    // The abandoned body finally returns; it sees the stop request although the
    // object cleared it for the new run, and leaves the new handle alone.
    t.release = true;
    t.ended.wait(0);
    ASSERT_EQ(t.ended.load(), 1);
    t.threadExits.WaitFor(1); // the abandoned thread has run to its very end
    EXPECT_EQ(t.m_hThread.load(), second);
    EXPECT_TRUE(t.Stop());
    EXPECT_EQ(t.ended.load(), 2);
    EXPECT_TRUE(gf::testing::Beeps().empty());
}

INSTANTIATE_TEST_SUITE_P(Patience, ThreadPatience,
                         ::testing::Values(PatienceCase{"Stop", 3000, false},
                                           PatienceCase{"StopQuick", 1000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThreadTest, AbandonedRunSeesTheStopRequestForGood)
{
    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    TestThread t;
    t.ignoreStop = true;
    ASSERT_TRUE(t.Start());
    bool early = true;
    EXPECT_FALSE(StopWithClock(
        clock, 1000, [&] { return t.StopQuick(); }, early));
    t.ignoreStop = false;
    ASSERT_TRUE(t.Start()); // clears m_bStop for the new run
    t.release = true;
    t.ended.wait(0);
    EXPECT_TRUE(t.stopSeenAtEnd.load());
    t.Stop();
}

TEST_F(ThreadTest, StartWhileRunningStopsTheOldThreadFirst)
{
    TestThread t;
    ASSERT_TRUE(t.Start());
    HANDLE first = t.m_hThread.load();
    ASSERT_TRUE(t.Start());
    EXPECT_EQ(t.ended.load(), 1) << "the first run ended before the second began";
    EXPECT_NE(t.m_hThread.load(), first);
    for (int runs = t.runs.load(); runs < 2; runs = t.runs.load())
        t.runs.wait(runs);
    EXPECT_FALSE(t.stopAtEntry.load()) << "the new run starts with the flag cleared";
    EXPECT_TRUE(t.Stop());
    EXPECT_EQ(t.runs.load(), 2);
}

TEST_F(ThreadTest, MessagesHandledDuringStopCannotStartANewRun)
{
    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    TestThread t;
    t.notify = wnd;
    bool restarted = true;
    bool nestedStop = false;
    g_onMessage = [&](UINT m, WPARAM) -> LRESULT
    {
        if (m == WM_USER + 1)
        {
            // A posted edit arriving while the flow is being stopped.
            nestedStop = t.Stop();
            restarted = t.Start();
        }
        return 0;
    };
    ASSERT_TRUE(t.Start());
    PostMessage(wnd, WM_USER + 1, 0, 0);
    EXPECT_TRUE(t.Stop());
    EXPECT_TRUE(nestedStop);
    EXPECT_FALSE(restarted);
    EXPECT_EQ(t.m_hThread.load(), nullptr);
    EXPECT_EQ(t.runs.load(), 1);
    EXPECT_TRUE(gf::testing::Beeps().empty());
    // Once the stop is over, starting works again.
    EXPECT_TRUE(t.Start());
    EXPECT_TRUE(t.Stop());
}

TEST_F(ThreadTest, NoNewRunStartsWhileAnyPumpingWaitIsOnTheThread)
{
    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    TestThread t;
    t.notify = wnd;
    bool restarted = true;
    g_onMessage = [&](UINT m, WPARAM) -> LRESULT
    {
        if (m == WM_USER + 1)
            restarted = t.Start();
        return 0;
    };
    ASSERT_TRUE(t.Start());
    // The flow's own stop asks for the end and then waits in steps of its own.
    t.m_bStop = 1;
    PostMessage(wnd, WM_USER + 1, 0, 0);
    while (t.m_hThread.load())
        WaitForThreadEnd(&t.m_hThread, 100);
    EXPECT_FALSE(restarted);
    EXPECT_EQ(t.runs.load(), 1);
}

TEST_F(ThreadTest, ExceptionFromAHandlerDoesNotEndTheWait)
{
    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    TestThread t;
    t.notify = wnd;
    int thrown = 0;
    g_onMessage = [&](UINT, WPARAM) -> LRESULT
    {
        ++thrown;
        throw CException();
    };
    ASSERT_TRUE(t.Start());
    PostMessage(wnd, WM_USER + 2, 0, 0);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(t.Stop());
    const std::string line = "GlowFurnace: message handler failed: CException: An unknown error has occurred.\n";
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), line + line) << "one line per exception";
    EXPECT_EQ(thrown, 2) << "the posted message and the worker's synchronous one";
    EXPECT_EQ(t.m_hThread.load(), nullptr);
    EXPECT_TRUE(t.afterSend.load());
    EXPECT_EQ(t.sendResult.load(), 0);
    const auto kept = gf::ui::LastHandlerError();
    ASSERT_TRUE(kept.has_value()) << "the wait keeps what it caught";
    EXPECT_EQ(kept->type, "CException");
    EXPECT_EQ(kept->what, "An unknown error has occurred.");
    gf::ui::ClearHandlerError();
    EXPECT_FALSE(gf::ui::LastHandlerError().has_value());
}

// A thread whose body is given by the test.
struct BodyThread : CThread
{
    explicit BodyThread(std::function<void()> f) : body(std::move(f)) {}
    ~BodyThread() override { Stop(); }
    void Run() override { body(); }
    std::function<void()> body;
};

TEST(ThreadRunErrors, ARunThatThrowsEndsAsFailedWithTheExceptionsTypeAndText)
{
    struct Case
    {
        std::function<void()> body;
        const char* type;
        const char* what;
    };
    const Case cases[] = {
        {[] { throw std::bad_alloc(); }, "std::bad_alloc", "std::bad_alloc"},
        {[] { AfxThrowMemoryException(); }, "CMemoryException", "Out of memory."},
        {[] { throw std::runtime_error("scratch file vanished"); }, "std::runtime_error", "scratch file vanished"},
        {[] { throw 7; }, "int", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // The body waits until the handle is read: a thread that ends at once
        // clears and closes its handle.
        std::atomic<bool> go{false};
        BodyThread t(
            [&]
            {
                while (!go.load())
                    std::this_thread::yield();
                c.body();
            });
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(t.Start());
        const HANDLE h = t.m_hThread.load();
        go = true;
        EXPECT_TRUE(t.Stop());
        EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
        const std::string err = ::testing::internal::GetCapturedStderr();
        const auto failure = t.GetRunError();
        ASSERT_TRUE(failure.has_value()) << "a run ended by an exception is not a finished run";
        EXPECT_EQ(failure->type, c.type);
        EXPECT_EQ(failure->what, c.what);
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeThread(h, &code));
        EXPECT_EQ(code, 1u);
        EXPECT_EQ(err, "GlowFurnace: worker thread failed: " + std::string(c.type) + ": " + c.what + "\n");
    }
}

TEST(ThreadRunErrors, ARunThatReturnsHasNoErrorAndStartClearsTheLastOne)
{
    bool fail = true;
    // The second run waits to be released, so that its handle is read before it ends
    // and clears it.
    std::atomic<bool> release{false};
    BodyThread t(
        [&]
        {
            if (fail)
                throw std::bad_alloc();
            while (!release.load())
                std::this_thread::yield();
        });
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(t.Start());
    EXPECT_TRUE(t.Stop());
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(t.GetRunError().has_value());
    fail = false;
    ASSERT_TRUE(t.Start());
    EXPECT_FALSE(t.GetRunError().has_value()) << "a new run starts without the old failure";
    const HANDLE h = t.m_hThread.load();
    ASSERT_NE(h, nullptr);
    release = true;
    EXPECT_TRUE(t.Stop());
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    EXPECT_FALSE(t.GetRunError().has_value());
    DWORD code = 1;
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 0u);
}

TEST_F(ThreadTest, QuitMetDuringTheWaitIsKeptWhileOtherMessagesFlow)
{
    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    TestThread t;
    t.ignoreStop = true;
    // Only a timer message lets the run end; the quit comes first in the queue.
    g_onMessage = [&](UINT m, WPARAM) -> LRESULT
    {
        if (m == WM_TIMER)
            t.release = true;
        return 0;
    };
    SetTimer(wnd, 1, 10, nullptr);
    clock.Advance(10);
    ASSERT_TRUE(t.Start());
    PostQuitMessage(3);
    EXPECT_TRUE(t.Stop());
    KillTimer(wnd, 1);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_TRUE(gf::testing::Beeps().empty());
}

struct ThreadSlotProbe : CThread
{
    void Run() override {}
    virtual void NextSlot() {}
};

TEST(ThreadSlots, DestructorStartStopStopQuickRunInThatOrder)
{
    if (!kVirtualSlotsReadable)
        GTEST_SKIP() << "vtable layout not readable on this platform";
    // The destructor comes first and takes two entries under this ABI.
    EXPECT_EQ(VirtualSlot(&CThread::Start), 2);
    EXPECT_EQ(VirtualSlot(&CThread::Stop), 3);
    EXPECT_EQ(VirtualSlot(&CThread::StopQuick), 4);
    EXPECT_EQ(VirtualSlot(&CThread::Run), 5);
    EXPECT_EQ(VirtualSlot(&ThreadSlotProbe::NextSlot), 6) << "no operation after Run";
}

} // namespace
