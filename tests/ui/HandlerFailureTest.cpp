// An exception that a window's handler lets out is told in one message box and the
// thread goes on with its next message: in the application's loop, in a modal loop,
// in a message sent on the same thread or from another one, in a timer and in painting.
#include "platform/base/Exceptions.h"
#include "platform/ui/MessageBox.h"
#include "platform/threads/Threads.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Testing.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Private message numbers above WM_USER; ThrowingProc gives each one effect, so a test can post or
// send them to set off a failure, show that the loop went on, and end the loop.
constexpr UINT kThrow = WM_USER + 1;
constexpr UINT kCount = WM_USER + 2;
constexpr UINT kQuit = WM_USER + 3;
constexpr UINT kEnd = WM_USER + 4;

// What the throwing window does on kThrow (and on WM_PAINT or WM_CREATE when asked).
std::function<void()> g_failure;
bool g_failPaint = false;
bool g_failCreate = false;
// Counts of handled kCount and WM_PAINT messages; SetUp zeroes them because these globals outlive
// each test.
int g_counted = 0;
int g_paints = 0;
std::function<void()> g_onEnd;

// Throws in WM_CREATE or WM_PAINT only when the matching flag is set. WM_PAINT counts before it
// may throw, so a test sees how often painting was asked for even when it failed before
// BeginPaint.
LRESULT ThrowingProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    switch (m)
    {
    case WM_CREATE:
        if (g_failCreate)
            AfxThrowMemoryException();
        return 0;
    case WM_PAINT:
    {
        ++g_paints;
        if (g_failPaint)
            AfxThrowMemoryException();
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    case kThrow:
        // The 1 below is reached only if g_failure returns; when it throws, the tests expect the
        // framework to answer 0 instead.
        g_failure();
        return 1;
    case kCount:
        ++g_counted;
        return 7;
    case kQuit:
        // The 3 becomes the loop's result, so app.Run() returning 3 shows the loop got past every
        // earlier message.
        PostQuitMessage(3);
        return 0;
    case kEnd:
        g_onEnd();
        return 0;
    default:
        return DefWindowProc(h, m, w, l);
    }
}

HWND MakeThrowingWindow(DWORD style = 0)
{
    // The class is registered on the first call only, and later calls reuse it. The default style
    // 0 gives a hidden window, so painting is asked for only when WS_VISIBLE is passed.
    static bool registered = false;
    if (!registered)
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = ThrowingProc;
        wc.lpszClassName = u"GfThrowing";
        RegisterClass(&wc);
        registered = true;
    }
    return CreateWindowEx(0, u"GfThrowing", u"", style, 0, 0, 20, 20, nullptr, nullptr, nullptr, nullptr);
}

// An application whose loop is the framework's, with no window of its own.
class LoopApp : public CWinApp
{
};

class HandlerFailure : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Messages left by an earlier test are handled first, so their failures cannot land in
        // this test's boxes.
        gf::testing::RunUntilIdle();
        g_failure = [] { AfxThrowMemoryException(); };
        g_failPaint = g_failCreate = false;
        g_counted = g_paints = 0;
        // The hook stands in for the box: it records text and type, runs insideBox while the box
        // counts as open, and answers IDOK at once. The earlier hook is kept so TearDown can put
        // it back.
        previous = SetMessageBoxHook(
            [this](const CString& text, UINT type)
            {
                boxes.push_back(text.ToUtf8());
                types.push_back(type);
                if (insideBox)
                    insideBox();
                return IDOK;
            });
        hwnd = MakeThrowingWindow();
        ASSERT_NE(hwnd, nullptr);
        ::testing::internal::CaptureStderr();
    }
    void TearDown() override
    {
        // The capture is ended before anything else, so every CaptureStderr has its matching read.
        stderrText = ::testing::internal::GetCapturedStderr();
        SetMessageBoxHook(std::move(previous));
        if (IsWindow(hwnd))
            DestroyWindow(hwnd);
        gf::testing::RunUntilIdle();
        MSG msg;
        // A WM_QUIT left in the queue is removed so it cannot end a later test's loop early.
        while (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        {
        }
    }
    // The lines written so far (ends the capture).
    std::string Stderr()
    {
        // A new capture starts right away, so TearDown still has one to end and each call returns
        // only what was written since the last call.
        stderrText = ::testing::internal::GetCapturedStderr();
        ::testing::internal::CaptureStderr();
        return stderrText;
    }

    HWND hwnd = nullptr;
    std::vector<std::string> boxes;
    std::vector<UINT> types;
    std::function<void()> insideBox;
    MessageBoxHook previous;
    std::string stderrText;
};

// Each case posts throw, count and quit in that order to a fresh LoopApp, which handles them first
// in, first out; a result of 3 and one count prove the loop went past the failure. A
// std::runtime_error gets the general box text, while its what() still reaches the stderr line.
TEST_F(HandlerFailure, TheApplicationsLoopTellsEachKindInOneBoxAndGoesOnWithTheNextMessage)
{
    struct Case
    {
        std::function<void()> failure;
        const char* box;
        const char* line;
    };
    const Case cases[] = {
        {[] { AfxThrowMemoryException(); }, "Out of memory.", "CMemoryException: Out of memory."},
        {[] { throw std::bad_alloc(); }, "Out of memory.", "std::bad_alloc: std::bad_alloc"},
        {[] { AfxThrowFileException(CFileException::diskFull); }, "The disk is full.",
         "CFileException: The disk is full."},
        {[] { AfxThrowArchiveException(CArchiveException::badSchema); },
         "The archive is damaged or has an unexpected format.",
         "CArchiveException: The archive is damaged or has an unexpected format."},
        {[] { throw std::runtime_error("lost"); }, "An unknown error has occurred.", "std::runtime_error: lost"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.box);
        // Cleared per case, since the hook and the counter keep adding across iterations.
        boxes.clear();
        types.clear();
        g_counted = 0;
        g_failure = c.failure;
        PostMessage(hwnd, kThrow, 0, 0);
        PostMessage(hwnd, kCount, 0, 0);
        PostMessage(hwnd, kQuit, 0, 0);
        LoopApp app;
        EXPECT_EQ(app.Run(), 3) << "the loop ran on to the quit message";
        EXPECT_EQ(g_counted, 1) << "the message after the failure was handled";
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], c.box);
        EXPECT_EQ(types[0], MB_OK | MB_ICONEXCLAMATION);
        EXPECT_EQ(Stderr(), std::string("GlowFurnace: message handler failed: ") + c.line + "\n");
    }
}

TEST_F(HandlerFailure, AMessageSentOnTheSameThreadAnswersZeroAndTheSenderGoesOn)
{
    // The same-thread send calls the procedure directly. The throw turns its answer into 0 instead
    // of 1, and the next send still gets 7.
    EXPECT_EQ(SendMessage(hwnd, kThrow, 0, 0), 0);
    EXPECT_EQ(SendMessage(hwnd, kCount, 0, 0), 7);
    EXPECT_EQ(boxes, std::vector<std::string>{"Out of memory."});
}

TEST_F(HandlerFailure, AMessageSentFromAnotherThreadAnswersZeroAndTheBoxIsTheWindowsThreads)
{
    // Starts at -5, so a send that never returned cannot pass as 0.
    LRESULT answer = -5;
    DWORD boxThread = 0;
    insideBox = [&] { boxThread = GetCurrentThreadId(); };
    // The send blocks until app.Run dispatches it on this thread. Only after it returns does the
    // sender post kQuit, which ends Run with 3 before the join.
    std::thread sender(
        [&]
        {
            answer = SendMessage(hwnd, kThrow, 0, 0);
            PostMessage(hwnd, kQuit, 0, 0);
        });
    LoopApp app;
    EXPECT_EQ(app.Run(), 3);
    sender.join();
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(boxes, std::vector<std::string>{"Out of memory."});
    EXPECT_EQ(boxThread, GetCurrentThreadId());
}

TEST_F(HandlerFailure, AModalLoopGoesOnAfterAFailureUntilItIsEnded)
{
    CWnd modal;
    ASSERT_TRUE(modal.CreateEx(0, nullptr, u"modal", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    g_failure = [] { throw std::bad_alloc(); };
    // The modal loop dispatches the three posted messages in order, so kCount is handled after the
    // failure and before kEnd calls EndModalLoop(42), which RunModalLoop returns.
    g_onEnd = [&] { modal.EndModalLoop(42); };
    PostMessage(hwnd, kThrow, 0, 0);
    PostMessage(hwnd, kCount, 0, 0);
    PostMessage(hwnd, kEnd, 0, 0);
    EXPECT_EQ(modal.RunModalLoop(), 42);
    EXPECT_EQ(g_counted, 1);
    EXPECT_EQ(boxes, std::vector<std::string>{"Out of memory."});
    // Cleared because the lambda refers to modal, which is destroyed at the end of this test.
    g_onEnd = nullptr;
}

TEST_F(HandlerFailure, ATimerProcedureThatThrowsIsToldAndTheTimerGoesOn)
{
    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    // Static because the timer procedure is a lambda without captures, which is what lets it
    // convert to a function pointer.
    static int s_fired = 0;
    s_fired = 0;
    const UINT_PTR id = SetTimer(nullptr, 0, 100,
                                 [](HWND, UINT, UINT_PTR, DWORD)
                                 {
                                     if (++s_fired == 1)
                                         AfxThrowMemoryException();
                                 });
    // With a 100 ms period, 250 ms of manual time fires the timer at 100 and at 200. The first
    // call throws and the second still comes, so s_fired is 2.
    gf::testing::AdvanceClock(clock, 250);
    KillTimer(nullptr, id);
    EXPECT_EQ(s_fired, 2);
    EXPECT_EQ(boxes, std::vector<std::string>{"Out of memory."});
}

TEST_F(HandlerFailure, APaintingThatFailsIsToldOnceAndNotAskedForAgain)
{
    DestroyWindow(hwnd);
    hwnd = MakeThrowingWindow(WS_VISIBLE);
    // The first painting of the new visible window is done here and its count dropped, so only the
    // invalidation below is counted.
    gf::testing::RunUntilIdle();
    g_paints = 0;
    g_failPaint = true;
    InvalidateRect(hwnd, nullptr, FALSE);
    // If the failed WM_PAINT had left the region invalid, running until idle would ask again and
    // g_paints would exceed 1.
    gf::testing::RunUntilIdle();
    EXPECT_EQ(g_paints, 1) << "the failed painting left no update region";
    EXPECT_EQ(boxes, std::vector<std::string>{"Out of memory."});
}

TEST_F(HandlerFailure, AFailureWhileTheBoxIsUpGoesToStandardErrorAlone)
{
    // The box's own loop meets the next failure.
    insideBox = [&] { SendMessage(hwnd, kThrow, 0, 0); };
    // The posted failure opens the box, and inside it the hook sends a second failure. That one is
    // written to stderr but gets no box, which gives two lines and one box.
    PostMessage(hwnd, kThrow, 0, 0);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(boxes, std::vector<std::string>{"Out of memory."});
    const std::string line = "GlowFurnace: message handler failed: CMemoryException: Out of memory.\n";
    EXPECT_EQ(Stderr(), line + line);
    insideBox = nullptr;
    SendMessage(hwnd, kThrow, 0, 0);
    EXPECT_EQ(boxes.size(), 2u) << "the next failure after the box has a box again";
}

TEST_F(HandlerFailure, AWindowWhoseCreationThrowsIsNotMade)
{
    g_failCreate = true;
    // The throw in WM_CREATE makes CreateWindowEx return null after showing one box.
    EXPECT_EQ(MakeThrowingWindow(), nullptr);
    EXPECT_EQ(boxes, std::vector<std::string>{"Out of memory."});
}

// A framework window whose handler throws: the object still lets go of its window.
class ThrowingWnd : public CWnd
{
public:
    bool ncDestroyed = false;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Throws on the plain failure message and during WM_DESTROY; every other message reaches
        // CWnd::WindowProc.
        if (message == kThrow || message == WM_DESTROY)
            AfxThrowMemoryException();
        return CWnd::WindowProc(message, wParam, lParam);
    }
    void PostNcDestroy() override { ncDestroyed = true; }
};

TEST_F(HandlerFailure, AFrameworkWindowsHandlerIsToldAndItsWindowStillGoes)
{
    ThrowingWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"w", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    EXPECT_EQ(wnd.SendMessage(kThrow, 0, 0), 0);
    const HWND h = wnd.GetSafeHwnd();
    // Two boxes in all: one for kThrow and one for the WM_DESTROY thrown inside DestroyWindow.
    // DestroyWindow still returns true, leaves no window, clears the handle and reaches
    // PostNcDestroy.
    EXPECT_TRUE(wnd.DestroyWindow());
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
    EXPECT_TRUE(wnd.ncDestroyed);
    EXPECT_EQ(boxes.size(), 2u);
}
} // namespace
