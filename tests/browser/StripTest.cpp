// The Quick Access strip: layout and scrolling, arrows, drag-scroll, drag-out and
// drop, the pool's turn, decoding failures, busy look and the loader's end.
#include "BrowserFixture.h"

#include "browser/MultipleLinearBrowser.h"
#include "platform/ui/AppMessages.h"
#include "ui/controls/BlackMessageBox.h"

#include "platform/threads/Threads.h"
#include "platform/threads/WaitHub.h"

#include <atomic>
#include <latch>
#include <memory>
#include <thread>

using namespace browsertest;

namespace
{
// A window that records the image-file drops it receives.
class DropTarget : public CWnd
{
public:
    std::vector<std::pair<WPARAM, std::string>> drops;

protected:
    LRESULT OnDrop(WPARAM w, LPARAM l)
    {
        // The LPARAM is read as a pointer to the dropped file's path, and the WPARAM is kept as
        // sent.
        drops.emplace_back(w, reinterpret_cast<const CString*>(l)->ToUtf8());
        return 1;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DropTarget, CWnd)
ON_MESSAGE(WM_DROP_IMAGEFILE, OnDrop)
END_MESSAGE_MAP()

HWND g_fakeMain = nullptr;
// A plain function, so that it can be installed as the main-window lookup. It returns whatever
// g_fakeMain holds at the time of the call.
HWND FakeMainWindow()
{
    return g_fakeMain;
}

class Strip : public BrowserEnvironment
{
protected:
    void SetUp() override
    {
        gf::testing::ResetInput();
        gf::res::InstallResources();
        gf::ui::RegisterControlClasses();
        ASSERT_TRUE(m_host.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 700, 300}, nullptr, 0));
        // Dragging out stays on for every test; the drag-out test depends on it.
        m_strip.m_bDragOut = 1;
        // 600 x 75: cells of 100 x 75, six of them on screen.
        ASSERT_TRUE(m_strip.Create(RECT{0, 0, 600, 75}, &m_host));
    }
    void TearDown() override
    {
        // The gate is opened first, so a loader held in m_afterDecode is let go before the strip
        // is destroyed. The lookup and g_fakeMain are reset so that no later test sees the fake
        // main window.
        OpenGate();
        gf::theme::SetMainWindowLookup(nullptr);
        g_fakeMain = nullptr;
        m_strip.DestroyWindow();
        m_target.DestroyWindow();
        m_host.DestroyWindow();
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
    }
    // n files named f0.png ... (not on disk unless written).
    CStringArray Files(int n, bool write = false)
    {
        CStringArray files;
        for (int i = 0; i < n; ++i)
        {
            const CString path = WorkPath("f" + std::to_string(i) + ".png");
            // The green channel differs per index, so each written picture is distinct.
            if (write)
                WritePicture(path, 160, 120, RGB(200, 40 + i, 30));
            files.Add(path);
        }
        return files;
    }
    void Paint()
    {
        m_strip.Invalidate(FALSE);
        gf::testing::RunUntilIdle();
    }
    void Send(void (*send)(HWND, POINT, UINT), POINT pt)
    {
        send(m_strip.m_hWnd, pt, VK_LBUTTON);
        gf::testing::RunUntilIdle();
    }
    void MoveTo(POINT pt)
    {
        gf::testing::MouseMove(m_strip.m_hWnd, pt);
        gf::testing::RunUntilIdle();
    }
    void ClickAt(POINT pt)
    {
        Send(gf::testing::MouseDown, pt);
        Send(gf::testing::MouseUp, pt);
        gf::testing::ResetInput();
    }
    // Waits until the file's thumbnail is published.
    bool WaitLoaded(const CString& path)
    {
        // This makes at most 200 rounds. Each round paints, so the strip asks for its visible
        // files, checks the pool entry's loaded flag, and otherwise waits up to a second for one
        // more loader pass.
        for (int i = 0; i < 200; ++i)
        {
            Paint();
            const int e = m_strip.Pool().Find(path);
            if (e >= 0 && m_strip.Pool().GetAt(e).m_bLoaded.load())
                return true;
            m_strip.Pool().WaitForPasses(m_strip.Pool().GetPasses() + 1, std::chrono::milliseconds(1000));
        }
        return false;
    }

    void OpenGate()
    {
        // The flag keeps count_down to a single call. std::latch must not be counted down below
        // zero, and both the drag-out test and TearDown call this.
        if (!m_gateOpen)
            m_gate.count_down();
        m_gateOpen = true;
    }

    // A gate the loader may be held at (see m_afterDecode); it outlives the strip.
    std::latch m_gate{1};
    bool m_gateOpen = false;
    NotifyHost m_host;
    DropTarget m_target;
    CMultipleLinearBrowser m_strip;
};
} // namespace

TEST_F(Strip, FewerFilesThanFitStayAtZeroWithoutArrowsAndTheLastCellTakesTheRest)
{
    // Three cells take only 300 of the 600 pixels.
    m_strip.SetFiles(Files(3));
    Paint();
    EXPECT_EQ(m_strip.m_nCellWidth, 100);
    EXPECT_EQ(m_strip.m_nCellHeight, 75);
    POINT screen{300, 30};
    ::ClientToScreen(m_strip.m_hWnd, &screen);
    // The wheel is reported as handled, but with nothing hidden there is nowhere to scroll.
    EXPECT_TRUE(m_strip.WheelIfInside(0, -120, screen));
    EXPECT_EQ(m_strip.m_nScroll, 0);
    // No file hidden to either side: the edge columns are the background's.
    const gf::Pixels px = gf::testing::WindowPixels(m_strip.m_hWnd);
    EXPECT_EQ(px.At(599, 37), px.At(560, 37));
    // The last cell spans 200 to 600, so x 500 selects cell 2.
    ClickAt(POINT{500, 30});
    EXPECT_EQ(m_strip.m_nSelected, 2);
    ASSERT_EQ(m_host.scrolls.size(), 1u);
    // The host hears of the selection through one scroll notification: SB_ENDSCROLL in the low
    // word, the index in the high word and the strip's window as LPARAM.
    EXPECT_EQ(LOWORD(m_host.scrolls[0].first), SB_ENDSCROLL);
    EXPECT_EQ(HIWORD(m_host.scrolls[0].first), 2);
    EXPECT_EQ(m_host.scrolls[0].second, reinterpret_cast<LPARAM>(m_strip.m_hWnd));
    EXPECT_EQ(m_strip.GetSelectedPath(), WorkPath("f2.png"));
}

TEST_F(Strip, HoldingTheRightArrowScrollsHalfACellThenACellEvery100ms)
{
    gf::ManualClock clock;
    gf::ScopedClock scoped(clock);
    m_strip.SetFiles(Files(12)); // 1200 pixels: the far end is -600
    Paint();
    // x 595 is on the right arrow. The press alone moves half a cell (-50) and selects nothing.
    Send(gf::testing::MouseDown, POINT{595, 30});
    EXPECT_EQ(m_strip.m_nScroll, -50);
    EXPECT_EQ(m_strip.m_nSelected, -1);
    std::vector<int> seen;
    for (int i = 0; i < 7; ++i)
    {
        gf::testing::AdvanceClock(clock, 100);
        seen.push_back(m_strip.m_nScroll);
    }
    // After the half cell, each 100 ms tick moves one full cell, until -600 clamps it.
    EXPECT_EQ(seen, (std::vector<int>{-150, -250, -350, -450, -550, -600, -600}));
    Send(gf::testing::MouseUp, POINT{595, 30});
    EXPECT_TRUE(m_host.scrolls.empty());
    // The left arrow brings it back by half a cell.
    ClickAt(POINT{3, 30});
    // A click on the left arrow at x 3 moves back half a cell. The clock advancing afterwards
    // shows the repeat stopped on release.
    EXPECT_EQ(m_strip.m_nScroll, -550);
    gf::testing::AdvanceClock(clock, 500);
    EXPECT_EQ(m_strip.m_nScroll, -550);
}

TEST_F(Strip, AHorizontalMoveDragScrollsAndRestoresTheSelectionSilently)
{
    m_strip.SetFiles(Files(12));
    Paint();
    ClickAt(POINT{250, 30});
    ASSERT_EQ(m_strip.m_nSelected, 2);
    gf::testing::RunUntilIdle();
    m_host.scrolls.clear();
    m_strip.m_nScroll = -100;
    Send(gf::testing::MouseDown, POINT{300, 30});
    // The press selects the cell under the mouse in scrolled terms: (300 + 100) / 100 = 4.
    EXPECT_EQ(m_strip.m_nSelected, 4);
    MoveTo(POINT{303, 30}); // 3 pixels: still a click
    EXPECT_EQ(m_strip.m_nSelected, 4);
    MoveTo(POINT{304, 30});
    // The fourth pixel starts the drag. The scroll moves by the mouse's travel, -100 + 4 = -96,
    // and the selection is cleared while dragging.
    EXPECT_EQ(m_strip.m_nScroll, -96);
    EXPECT_EQ(m_strip.m_nSelected, -1);
    Send(gf::testing::MouseUp, POINT{304, 30});
    // On release, the earlier selection comes back without a notification to the host.
    EXPECT_EQ(m_strip.m_nSelected, 2);
    EXPECT_TRUE(m_host.scrolls.empty());
}

TEST_F(Strip, AVerticalMoveDragsOutOnlyALoadedThumbnailAndDropsItOnTheWindowBelow)
{
    ASSERT_TRUE(m_target.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, RECT{0, 150, 300, 290}, &m_host, 5));
    const CStringArray files = Files(2, true);
    CStringArray all;
    all.Append(files);
    all.Add(WorkPath("missing.png"));
    // Nothing is published until the gate opens.
    m_strip.Pool().m_afterDecode = [this](int) { m_gate.wait(); };
    m_strip.SetFiles(all);
    Paint();
    // A file whose thumbnail is not there yet cannot be dragged out.
    Send(gf::testing::MouseDown, POINT{250, 30});
    MoveTo(POINT{250, 37});
    EXPECT_EQ(m_strip.m_bDragging, 0);
    Send(gf::testing::MouseUp, POINT{250, 37});
    gf::testing::ResetInput();
    EXPECT_EQ(m_host.scrolls.size(), 1u) << "no drag: the release is a click";
    m_host.scrolls.clear();
    OpenGate();

    // Cell 1, at x 150, now has its thumbnail.
    ASSERT_TRUE(WaitLoaded(files[1]));
    Send(gf::testing::MouseDown, POINT{150, 30});
    // The horizontal drag starts at 4 pixels, but a vertical drag-out needs 7 (30 to 37).
    MoveTo(POINT{150, 36}); // 6 pixels: not yet
    EXPECT_EQ(m_strip.m_bDragging, 0);
    MoveTo(POINT{150, 37});
    EXPECT_EQ(m_strip.m_bDragging, 1);
    // Client (100, 200) in the strip lies inside the target's rectangle: the target spans 0 to 300
    // and 150 to 290 in the host, and the strip sits at the host's origin.
    MoveTo(POINT{100, 200});
    Send(gf::testing::MouseUp, POINT{100, 200});
    EXPECT_EQ(m_strip.m_bDragging, 0);
    ASSERT_EQ(m_target.drops.size(), 1u);
    EXPECT_EQ(m_target.drops[0].first, 1u);
    EXPECT_EQ(m_target.drops[0].second, files[1].ToUtf8());
    EXPECT_TRUE(m_host.scrolls.empty()) << "a drop is not a selection";

    // The main frame takes no drops.
    gf::testing::ResetInput();
    g_fakeMain = m_target.m_hWnd;
    gf::theme::SetMainWindowLookup(&FakeMainWindow);
    Send(gf::testing::MouseDown, POINT{150, 30});
    // This is a 10-pixel vertical move, so the drag starts. The drop over the fake main window
    // must not arrive, which leaves the count at one.
    MoveTo(POINT{150, 40});
    ASSERT_EQ(m_strip.m_bDragging, 1);
    MoveTo(POINT{100, 200});
    Send(gf::testing::MouseUp, POINT{100, 200});
    EXPECT_EQ(m_target.drops.size(), 1u);
}

TEST_F(Strip, The51stDistinctFileReusesTheFirstEntry)
{
    const CStringArray files = Files(60);
    m_strip.SetFiles(files);
    for (int k = 0; k < 10; ++k)
    {
        // Each step scrolls six cells, so every paint asks for a new page of files. The loop stops
        // once files[50] has an entry, within ten pages.
        m_strip.m_nScroll = -600 * k;
        Paint();
        if (m_strip.Pool().Find(files[50]) >= 0)
            break;
    }
    // The new file takes entry 0 and displaces files[0], while entry 49 still holds files[49].
    EXPECT_EQ(m_strip.Pool().GetAt(0).m_strPath, files[50]);
    EXPECT_EQ(m_strip.Pool().Find(files[0]), -1);
    EXPECT_EQ(m_strip.Pool().GetAt(49).m_strPath, files[49]);
}

TEST_F(Strip, AnUndecodableFileGetsAGreyCellSizedBoxOnce)
{
    const CString bad = WorkPath("bad.png");
    Touch(bad.ToUtf8(), "not a picture");
    CStringArray files;
    files.Add(bad);
    m_strip.SetFiles(files);
    ASSERT_TRUE(WaitLoaded(bad));
    BrowserThumbEntry& e = m_strip.Pool().GetAt(m_strip.Pool().Find(bad));
    {
        // The loader thread writes the entry, so its image is read under the entry's lock.
        std::lock_guard<std::mutex> lock(e.m_lock);
        ASSERT_EQ(e.m_image.m_nWidth, 100);
        ASSERT_EQ(e.m_image.m_nHeight, 75);
        for (int y = 0; y < 75; y += 7)
            for (int x = 0; x < 100; x += 9)
            {
                // Rows are GetRowBytes apart and pixels are three bytes. Every seventh row and
                // ninth column is sampled for mid grey.
                const BYTE* p = e.m_image.GetBits() + static_cast<size_t>(y) * e.m_image.GetRowBytes() + 3 * x;
                ASSERT_TRUE(p[0] == 128 && p[1] == 128 && p[2] == 128) << x << "," << y;
            }
    }
    const unsigned long decodes = m_strip.Pool().GetDecodes();
    const unsigned long passes = m_strip.Pool().GetPasses();
    Paint();
    // Two more full passes after a paint, with the decode count unchanged, show that the failed
    // file is not decoded again.
    ASSERT_TRUE(m_strip.Pool().WaitForPasses(passes + 2, std::chrono::seconds(5)));
    EXPECT_EQ(m_strip.Pool().GetDecodes(), decodes);
}

TEST_F(Strip, ThePlaceholderIsTheTintedRing)
{
    ASSERT_FALSE(m_strip.m_imgPlaceholder.IsEmpty());
    EXPECT_EQ(m_strip.m_imgPlaceholder.m_nWidth, 32);
    EXPECT_EQ(m_strip.m_imgPlaceholder.m_nHeight, 29);
    // These are the expected tinted channels for a full-intensity input.
    EXPECT_EQ(RGB(TintBusyChannel(0, 255), TintBusyChannel(1, 255), TintBusyChannel(2, 255)), RGB(114, 150, 186));
}

TEST_F(Strip, WhileBusyTheMouseDoesNothingAndThumbnailsAreGrey)
{
    const CStringArray files = Files(1, true);
    m_strip.SetFiles(files);
    ASSERT_TRUE(WaitLoaded(files[0]));
    m_strip.m_nSelected = 0;
    m_strip.SetBusy(TRUE);
    Paint();
    const gf::Pixels px = gf::testing::WindowPixels(m_strip.m_hWnd);
    const COLORREF c = px.At(50, 37);
    // (128 + the first channel) / 2 in all three channels.
    EXPECT_EQ(GetRValue(c), GetGValue(c));
    EXPECT_EQ(GetGValue(c), GetBValue(c));
    // The right arrow and a cell are both clicked while busy. Neither the scroll nor the host's
    // notifications change.
    ClickAt(POINT{595, 30});
    ClickAt(POINT{50, 30});
    EXPECT_EQ(m_strip.m_nScroll, 0);
    EXPECT_TRUE(m_host.scrolls.empty());
    m_strip.SetBusy(FALSE);
    ClickAt(POINT{50, 30});
    EXPECT_EQ(m_host.scrolls.size(), 1u);
}

TEST_F(Strip, SelectByNameIgnoresCaseAndRawBadgesByExtension)
{
    CStringArray files;
    files.Add(CString(u"/p/A.jpg"));
    files.Add(CString(u"/p/a.jpg"));
    m_strip.SetFiles(files);
    EXPECT_FALSE(m_strip.SelectByName(CString()));
    // The search ignores case and picks the first match, A.jpg at index 0.
    EXPECT_TRUE(m_strip.SelectByName(CString(u"/P/a.JPG")));
    EXPECT_EQ(m_strip.m_nSelected, 0);
    EXPECT_FALSE(m_strip.SelectByName(CString(u"/p/b.jpg")));
    struct Case
    {
        const char16_t* path;
        BOOL raw;
    };
    // The extension is matched without regard to case and taken after the last dot ("a.b.x3f"). A
    // bare "nef" with no dot is not raw.
    for (const Case& c : {Case{u"x.NEF", TRUE}, Case{u"x.rw2", TRUE}, Case{u"x.jpg", FALSE}, Case{u"nef", FALSE},
                          Case{u"a.b.x3f", TRUE}})
        EXPECT_EQ(CMultipleLinearBrowser::IsRawFile(CString(c.path)), c.raw) << CString(c.path).ToUtf8();
}

TEST_F(Strip, EnsureSelectionVisibleKeepsACellOfMargin)
{
    // Twenty cells make 2000 pixels, so the far end is -1400.
    m_strip.SetFiles(Files(20));
    Paint();
    m_strip.m_nSelected = 10;
    m_strip.EnsureSelectionVisible();
    // From 0, cell 10 (1000 to 1100) is past the right edge. The expected scroll, -(10 - 1) × 100,
    // leaves one cell before it on screen.
    EXPECT_EQ(m_strip.m_nScroll, -900);
    m_strip.m_nSelected = 3;
    m_strip.EnsureSelectionVisible();
    EXPECT_EQ(m_strip.m_nScroll, 0) << "600 - 5 cells, clamped";
    m_strip.m_nSelected = 15;
    m_strip.EnsureSelectionVisible();
    EXPECT_EQ(m_strip.m_nScroll, -1400);
    m_strip.m_nSelected = 12;
    m_strip.EnsureSelectionVisible();
    // From -1400, cell 12 sits at -200, left of view. The expected value leaves one cell after it
    // at the right edge: 600 - (12 + 2) × 100 = -800.
    EXPECT_EQ(m_strip.m_nScroll, 600 - 14 * 100);
    m_strip.ClearSelection();
    EXPECT_EQ(m_strip.m_nSelected, -1);
}

TEST_F(Strip, StressTheLoaderSurvivesChurnAndEndsWithTheWindow)
{
    const CStringArray files = Files(8, true);
    const int rounds = browsertest::StressRounds(30);
    for (int round = 0; round < rounds; ++round)
    {
        CStringArray some;
        // Each round drops the files whose (i + round) is a multiple of 3, so the list changes
        // every round. The scroll cycles through 0, -50 and -100.
        for (int i = 0; i < files.GetSize(); ++i)
            if ((i + round) % 3)
                some.Add(files[i]);
        m_strip.SetFiles(some);
        m_strip.m_nScroll = -(round % 3) * 50;
        Paint();
        // Every tenth round waits for at least one publish, so the loader really works while the
        // list churns.
        if (round % 10 == 0)
            m_strip.Pool().WaitForPublished(m_strip.Pool().GetPublished() + 1, std::chrono::milliseconds(500));
    }
    ASSERT_NE(m_strip.m_hThread.load(), nullptr);
    m_strip.DestroyWindow();
    // Destroying the window ends the loader, clears its handle and leaves every pool entry without
    // a path.
    EXPECT_EQ(m_strip.m_hThread.load(), nullptr);
    for (int i = 0; i < m_strip.Pool().GetSize(); ++i)
        EXPECT_TRUE(m_strip.Pool().GetAt(i).m_strPath.IsEmpty());
}

// A loader stuck in a decode is waited for 3 s on the clock, then abandoned: the wait
// ends at the limit, not later, and not before.
TEST_F(Strip, StoppingAStuckLoaderGivesUpAtThreeSeconds)
{
    // The loader is abandoned and outlives the test: what it waits on is its own.
    auto held = std::make_shared<std::latch>(1);
    auto gate = std::make_shared<std::latch>(1);
    auto counted = std::make_shared<std::atomic<bool>>(false);
    // The flag lets only the first decode count down held: counting a std::latch below zero is not
    // allowed, and the hook runs on every decode.
    m_strip.Pool().m_afterDecode = [held, gate, counted](int)
    {
        if (!counted->exchange(true))
            held->count_down();
        gate->wait();
    };
    m_strip.SetFiles(Files(1, true));
    Paint();
    held->wait();

    gf::ManualClock clock;
    // The manual clock is installed only after the loader is stuck, so StopLoader's three-second
    // wait runs on a clock the mover thread advances.
    gf::ScopedClock scoped(clock);
    gf::testing::ClearBeeps();
    const DWORD me = GetCurrentThreadId();
    // This is the baseline count of waits this thread has blocked in. One more means StopLoader
    // has started to wait.
    const uint64_t blocked = gf::wait::BlockedWaits(me);
    std::atomic<bool> returned{false};
    bool early = false, late = false;
    HANDLE moved = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::thread mover(
        [&]
        {
            gf::wait::AwaitBlockedWaits(me, blocked + 1); // StopLoader waits
            clock.Advance(2999);
            // Two more blocks: the wait has looked at the moved clock and goes on.
            gf::wait::AwaitBlockedWaits(me, gf::wait::BlockedWaits(me) + 2);
            early = returned.load();
            clock.Advance(1);
            gf::wait::AwaitBlockedWaits(me, gf::wait::BlockedWaits(me) + 2);
            // At exactly 3000 ms, StopLoader should have returned by the time two more blocks have
            // passed.
            late = !returned.load();
            // A wait that goes on past the limit still ends.
            while (!returned.load())
            {
                gf::wait::AwaitBlockedWaits(me, gf::wait::BlockedWaits(me) + 1);
                clock.Advance(100);
            }
            // This lets the main thread past its WaitForSingleObject once StopLoader has returned.
            SetEvent(moved);
        });
    m_strip.StopLoader();
    returned = true;
    // Should StopLoader have returned early, this wait is the block the mover looks for.
    WaitForSingleObject(moved, INFINITE);
    mover.join();
    CloseHandle(moved);
    EXPECT_FALSE(early) << "gave up before 3 s";
    EXPECT_FALSE(late) << "waited on past 3 s";
    EXPECT_EQ(m_strip.m_hThread.load(), nullptr) << "the stuck loader is abandoned";
    // Three beeps are the expected count for the abandoned stop.
    EXPECT_EQ(gf::testing::Beeps().size(), 3u);
    // This frees the abandoned loader from its decode hook. The shared latches stay alive for it
    // after the test ends.
    gate->count_down();
}
