#include "ProbeWindow.h"
#include "platform/threads/Threads.h"
#include "platform/threads/WaitHub.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
using probe::Log;
using probe::MessagesOf;

constexpr COLORREF kRed = RGB(200, 0, 0), kGreen = RGB(0, 200, 0), kBlue = RGB(0, 0, 200),
                   kGrey = RGB(90, 90, 90), kWhite = RGB(255, 255, 255), kYellow = RGB(220, 220, 0);

class Paint : public probe::Fixture
{
protected:
    // A 100 x 100 top-level window with children A (10,10)-(50,50) and B (50,50)-(90,90).
    void MakeTree(DWORD topStyle = WS_VISIBLE)
    {
        top = Make(nullptr, {0, 0, 100, 100}, topStyle);
        a = Make(top, {10, 10, 50, 50});
        b = Make(top, {50, 50, 90, 90});
        probe::SetColours(top, kGrey, kWhite);
        probe::SetColours(a, kGrey, kRed);
        probe::SetColours(b, kGrey, kGreen);
    }
    HWND top = nullptr, a = nullptr, b = nullptr;
};

TEST_F(Paint, NewWindowsArePaintedParentFirstOnceTheQueueIsEmpty)
{
    MakeTree();
    EXPECT_TRUE(MessagesOf(top, {WM_PAINT, WM_ERASEBKGND}).empty()) << "nothing is painted before the loop runs";
    gf::testing::RunUntilIdle();
    std::vector<std::pair<HWND, UINT>> paints;
    for (const auto& s : Log())
    {
        if (s.message == WM_PAINT || s.message == WM_ERASEBKGND)
            paints.emplace_back(s.hwnd, s.message);
    }
    // Children are on top of each other newest first; each window erases before it paints.
    const std::vector<std::pair<HWND, UINT>> want = {{top, WM_PAINT}, {top, WM_ERASEBKGND}, {b, WM_PAINT},
                                                     {b, WM_ERASEBKGND}, {a, WM_PAINT}, {a, WM_ERASEBKGND}};
    EXPECT_EQ(paints, want);
    const gf::Pixels px = gf::testing::WindowPixels(top);
    ASSERT_EQ(px.width, 100);
    EXPECT_EQ(px.At(5, 5), kWhite);
    EXPECT_EQ(px.At(20, 20), kRed);
    EXPECT_EQ(px.At(70, 70), kGreen);
    EXPECT_EQ(gf::testing::WindowPixels(a).At(0, 0), kRed);
}

TEST_F(Paint, InvalidatingAChildRepaintsOnlyItEraseFirst)
{
    MakeTree();
    gf::testing::RunUntilIdle();
    Log().clear();
    probe::SetColours(a, kYellow, kBlue);
    RECT part{0, 0, 20, 20};
    InvalidateRect(a, &part, TRUE);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(MessagesOf(a), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
    EXPECT_TRUE(MessagesOf(top).empty());
    EXPECT_TRUE(MessagesOf(b).empty());
    const gf::Pixels px = gf::testing::WindowPixels(top);
    EXPECT_EQ(px.At(15, 15), kBlue) << "painted over the erased background";
    EXPECT_EQ(px.At(40, 40), kRed) << "outside the invalid part the child keeps its pixels";
    EXPECT_EQ(px.At(5, 5), kWhite);
    EXPECT_EQ(px.At(70, 70), kGreen);
}

TEST_F(Paint, TheSurfaceKeepsOnlyWhatWasDrawnSinceTheDisplayTookIt)
{
    // The top-level window's 1-pixel border puts its client area at (1, 1) on the surface.
    MakeTree(WS_VISIBLE | WS_BORDER);
    gf::testing::RunUntilIdle();
    std::vector<RECT> rects;
    ASSERT_TRUE(gf::ui::TakeDamage(top, &rects));
    rects.clear();
    RECT part{0, 0, 20, 20};
    InvalidateRect(a, &part, TRUE);
    gf::testing::RunUntilIdle();
    ASSERT_TRUE(gf::ui::TakeDamage(top, &rects));
    EXPECT_EQ(rects, (std::vector<RECT>{{11, 11, 31, 31}}));
    EXPECT_FALSE(gf::ui::TakeDamage(top, &rects)) << "taken once";
    // Drawing through GetDC counts as the whole window.
    rects.clear();
    ReleaseDC(b, GetDC(b));
    ASSERT_TRUE(gf::ui::TakeDamage(top, &rects));
    EXPECT_EQ(rects, (std::vector<RECT>{{51, 51, 91, 91}}));
    EXPECT_FALSE(gf::ui::TakeDamage(a, &rects)) << "only top-level windows keep it";
}

TEST_F(Paint, InvalidatingWithoutEraseSkipsTheBackground)
{
    MakeTree();
    gf::testing::RunUntilIdle();
    Log().clear();
    InvalidateRect(b, nullptr, FALSE);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(MessagesOf(b), (std::vector<UINT>{WM_PAINT}));
}

TEST_F(Paint, AHiddenChildIsNotPainted)
{
    top = Make(nullptr, {0, 0, 100, 100});
    HWND hidden = Make(top, {10, 10, 50, 50}, 0);
    probe::SetColours(top, kGrey, kWhite);
    probe::SetColours(hidden, kGrey, kRed);
    gf::testing::RunUntilIdle();
    InvalidateRect(top, nullptr, TRUE);
    InvalidateRect(hidden, nullptr, TRUE);
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(MessagesOf(hidden, {WM_PAINT, WM_ERASEBKGND}).empty());
    EXPECT_EQ(gf::testing::WindowPixels(top).At(20, 20), kWhite);
    ShowWindow(hidden, SW_SHOW);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(MessagesOf(hidden, {WM_PAINT}).size(), 1u);
    EXPECT_EQ(gf::testing::WindowPixels(top).At(20, 20), kRed);
}

// A child whose going waits for something and lets the queue run meanwhile (as a window
// that stops its worker thread does): the parent may paint before the child is gone.
LRESULT PumpingWhileDestroyed(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_DESTROY)
        gf::testing::RunUntilIdle();
    return probe::Proc(h, m, w, l);
}

// A child that leaves, by hiding or by going altogether (with a child of its own), gives
// its place back to the parent, which paints it at the next quiet moment, also when that
// moment comes while the child is still going; one that was hidden already costs the
// parent no paint.
TEST_F(Paint, TheParentRepaintsWhereAChildThatLeftWas)
{
    struct Case
    {
        const char* name;
        bool hide;
        bool pumpWhileGoing;
    };
    for (const Case& c : {Case{"hidden", true, false}, Case{"destroyed", false, false},
                          Case{"destroyed while the queue runs", false, true}})
    {
        SCOPED_TRACE(c.name);
        MakeTree();
        HWND inner = Make(a, {5, 5, 20, 20});
        probe::SetColours(inner, kGrey, kYellow);
        gf::testing::RunUntilIdle();
        ASSERT_EQ(gf::testing::WindowPixels(top).At(20, 20), kYellow);
        ASSERT_EQ(gf::testing::WindowPixels(top).At(45, 45), kRed);
        if (c.pumpWhileGoing)
            SetWindowLongPtr(a, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PumpingWhileDestroyed));
        Log().clear();
        if (c.hide)
            ShowWindow(a, SW_HIDE);
        else
            DestroyWindow(a);
        gf::testing::RunUntilIdle();
        const gf::Pixels px = gf::testing::WindowPixels(top);
        EXPECT_EQ(px.At(20, 20), kWhite) << "the grandchild's picture stayed";
        EXPECT_EQ(px.At(45, 45), kWhite) << "the child's picture stayed";
        EXPECT_EQ(px.At(70, 70), kGreen) << "the sibling was painted over";
        EXPECT_EQ(MessagesOf(top, {WM_PAINT}).size(), 1u);
        DestroyWindow(top);
    }
    MakeTree();
    ShowWindow(a, SW_HIDE);
    gf::testing::RunUntilIdle();
    Log().clear();
    DestroyWindow(a);
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(MessagesOf(top, {WM_PAINT}).empty()) << "a hidden child was destroyed";
}

TEST_F(Paint, ClipChildrenKeepsTheParentOffItsChildren)
{
    for (bool clip : {false, true})
    {
        SCOPED_TRACE(clip);
        MakeTree(WS_VISIBLE | (clip ? WS_CLIPCHILDREN : 0));
        gf::testing::RunUntilIdle();
        Log().clear();
        // The parent draws over its whole client area through GetDC.
        HDC dc = GetDC(top);
        probe::Fill(dc, top, kBlue);
        ReleaseDC(top, dc);
        const gf::Pixels px = gf::testing::WindowPixels(top);
        EXPECT_EQ(px.At(5, 5), kBlue);
        EXPECT_EQ(px.At(20, 20), clip ? kRed : kBlue);
        DestroyWindow(top);
    }
}

// A child shown over a parent that does not clip it, and painted at once (as a control
// enabled right after it is shown), comes again after the parent's own turn: the parent's
// background over it does not stay on top. A parent that clips its children leaves it be.
TEST_F(Paint, AChildPaintedBeforeItsParentsTurnIsPaintedAgainAfterIt)
{
    for (const bool clip : {false, true})
    {
        SCOPED_TRACE(clip);
        top = Make(nullptr, {0, 0, 100, 100}, WS_VISIBLE | (clip ? WS_CLIPCHILDREN : 0));
        HWND shown = Make(top, {10, 10, 50, 50}, 0);
        probe::SetColours(top, kGrey, kWhite);
        probe::SetColours(shown, kGrey, kRed);
        gf::testing::RunUntilIdle();
        ASSERT_EQ(gf::testing::WindowPixels(top).At(20, 20), kWhite);
        Log().clear();
        ShowWindow(shown, SW_SHOW);
        RedrawWindow(shown, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        ASSERT_EQ(gf::testing::WindowPixels(top).At(20, 20), kRed) << "painted at once";
        gf::testing::RunUntilIdle();
        EXPECT_EQ(gf::testing::WindowPixels(top).At(20, 20), kRed) << "the parent's background stayed on top";
        EXPECT_EQ(gf::testing::WindowPixels(top).At(5, 5), kWhite);
        DestroyWindow(top);
    }
}

TEST_F(Paint, ClipSiblingsKeepsALowerSiblingOffTheOnesAbove)
{
    for (DWORD style : {0ul, static_cast<unsigned long>(WS_CLIPSIBLINGS)})
    {
        SCOPED_TRACE(style);
        top = Make(nullptr, {0, 0, 100, 100});
        HWND lower = Make(top, {0, 0, 60, 60}, WS_VISIBLE | style);
        HWND upper = Make(top, {40, 40, 100, 100}, WS_VISIBLE | style); // newer, so on top
        probe::SetColours(top, kGrey, kWhite);
        probe::SetColours(lower, kGrey, kRed);
        probe::SetColours(upper, kGrey, kGreen);
        gf::testing::RunUntilIdle();
        HDC dc = GetDC(lower);
        probe::Fill(dc, lower, kBlue);
        ReleaseDC(lower, dc);
        const gf::Pixels px = gf::testing::WindowPixels(top);
        EXPECT_EQ(px.At(10, 10), kBlue);
        EXPECT_EQ(px.At(50, 50), style ? kGreen : kBlue);
        EXPECT_EQ(px.At(70, 70), kGreen) << "outside the lower sibling";
        DestroyWindow(top);
    }
}

TEST_F(Paint, PaintAndTimerComeOnlyWhenNothingElseWaits)
{
    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    top = Make(nullptr, {0, 0, 50, 50});
    gf::testing::RunUntilIdle();
    Log().clear();
    SetTimer(top, 7, 10, nullptr);
    clock.Advance(20);
    InvalidateRect(top, nullptr, FALSE);
    PostMessage(top, WM_USER + 1, 0, 0);
    PostMessage(top, WM_USER + 2, 0, 0);
    gf::testing::RunUntilIdle(4);
    EXPECT_EQ(MessagesOf(top), (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_PAINT, WM_TIMER}));
    KillTimer(top, 7);
}

TEST_F(Paint, ValidateDropsThePaintAndUpdateWindowPaintsAtOnce)
{
    MakeTree();
    gf::testing::RunUntilIdle();
    Log().clear();
    InvalidateRect(a, nullptr, TRUE);
    RECT r;
    EXPECT_TRUE(GetUpdateRect(a, &r, FALSE));
    EXPECT_EQ(r.right, 40);
    ValidateRect(a, nullptr);
    EXPECT_FALSE(GetUpdateRect(a, &r, FALSE));
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(Log().empty());
    InvalidateRect(b, nullptr, TRUE);
    UpdateWindow(top);
    EXPECT_EQ(MessagesOf(b), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
}

TEST_F(Paint, InvalidationFromAnotherThreadWakesTheOwner)
{
    top = Make(nullptr, {0, 0, 50, 50});
    gf::testing::RunUntilIdle();
    const DWORD me = GetCurrentThreadId();
    const uint64_t blocked = gf::wait::BlockedWaits(me);
    std::mutex lock;
    std::condition_variable changed;
    bool woke = false;
    std::thread other([&] {
        gf::wait::AwaitBlockedWaits(me, blocked + 1); // the owner sleeps in GetMessage
        InvalidateRect(top, nullptr, TRUE);
        // Unblocks the owner should it not wake, so that the test fails instead of hanging.
        std::unique_lock<std::mutex> hold(lock);
        if (!changed.wait_for(hold, std::chrono::seconds(2), [&] { return woke; }))
            PostThreadMessage(me, WM_USER + 9, 0, 0);
    });
    MSG msg;
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), 1);
    {
        std::lock_guard<std::mutex> hold(lock);
        woke = true;
    }
    changed.notify_all();
    other.join();
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
    EXPECT_EQ(msg.hwnd, top);
    DispatchMessage(&msg);
}
} // namespace
