// The dark scroll bar: layout, hit test, the tracking loop's notifications (driven
// through the event pump on a manual clock), faults in its owner's handlers, painting.
#include "platform/base/Time.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/EventPump.h"
#include "platform/ui/Testing.h"
#include "ui/controls/BlackScrollBar.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace
{
// One notification as the owner saw it: the message, the low-word code, the high word read as a
// signed short, and the manual clock's time in ms; the defaulted == lets whole sequences be
// compared.
struct Note
{
    UINT message;
    int code;
    int pos;
    uint64_t at;
    bool operator==(const Note&) const = default;
};

// Used by gtest to print failing notes; the message is left out.
std::ostream& operator<<(std::ostream& os, const Note& n)
{
    return os << "{" << n.code << "," << n.pos << "@" << n.at << "}";
}

// The owner: records the notifications with the clock's time; onNote runs inside each.
class Owner : public CWnd
{
public:
    std::vector<Note> notes;
    std::function<void(const Note&)> onNote;
    // The note is stored before onNote runs, so even a handler that destroys the bar leaves its
    // notification on record; 0 is always returned.
    LRESULT OnScroll(UINT message, WPARAM w)
    {
        notes.push_back({message, LOWORD(w), static_cast<short>(HIWORD(w)), gf::CurrentClock().NowMs()});
        if (onNote)
            onNote(notes.back());
        return 0;
    }
    LRESULT OnV(WPARAM w, LPARAM) { return OnScroll(WM_VSCROLL, w); }
    LRESULT OnH(WPARAM w, LPARAM) { return OnScroll(WM_HSCROLL, w); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Owner, CWnd)
ON_MESSAGE(WM_VSCROLL, OnV)
ON_MESSAGE(WM_HSCROLL, OnH)
END_MESSAGE_MAP()

// Steps run one per look at the queue, only while some window holds the mouse (the tracking
// loop). A manual clock never ends a wait, so a step after which nothing is ready leaves a
// message that wakes the loop.
std::deque<std::function<void()>> g_steps;
HWND g_wake = nullptr;
// Installed as the event pump hook, so it runs only where the tracking loop looks at the queue;
// with no steps or no capture it does nothing.
void RunStep()
{
    if (g_steps.empty() || !GetCapture())
        return;
    auto step = std::move(g_steps.front());
    // The step leaves the queue before it runs, so the number left in g_steps is exactly how many
    // never ran.
    g_steps.pop_front();
    step();
    MSG ready;
    if (!PeekMessage(&ready, nullptr, 0, 0, PM_NOREMOVE))
        PostMessage(g_wake, WM_NULL, 0, 0);
}

// SetUp builds a popup owner and a vertical 17 × 200 bar with id 5, range 0 to 99, page 10 and
// position 0, then installs the pump last; TearDown removes the pump first so no step runs during
// teardown, and deletes the bar only if the test did not.
class BlackScrollBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gf::testing::ResetInput();
        gf::ui::RegisterControlClasses();
        ASSERT_TRUE(owner.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 300}, nullptr, 0));
        bar = new CBlackScrollBar;
        ASSERT_TRUE(bar->Create(WS_VISIBLE | SBS_VERT, RECT{0, 0, 17, 200}, &owner, 5));
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
        bar->SendMessage(SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
        gf::testing::RunUntilIdle();
        // The owner's window receives the WM_NULL that RunStep posts to wake the loop.
        g_wake = owner.GetSafeHwnd();
        gf::ui::SetEventPump(&RunStep);
    }
    void TearDown() override
    {
        gf::ui::SetEventPump(nullptr);
        g_steps.clear();
        if (bar)
        {
            bar->DestroyWindow();
            delete bar;
        }
        owner.DestroyWindow();
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
    }
    void SetPos(int pos)
    {
        SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, pos, 0};
        bar->SendMessage(SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
    }
    // Presses at `at`, runs the steps inside the tracking loop, then lets everything settle.
    void Press(POINT at, std::vector<std::function<void()>> steps)
    {
        g_steps.assign(steps.begin(), steps.end());
        gf::testing::MouseDown(*bar, at);
        gf::testing::RunUntilIdle();
        // A step left over means tracking ended before reaching it.
        EXPECT_TRUE(g_steps.empty()) << g_steps.size() << " steps not run";
    }
    std::function<void()> Move(POINT p)
    {
        return [this, p] { gf::testing::MouseMove(*bar, p); };
    }
    std::function<void()> Up(POINT p)
    {
        return [this, p] { gf::testing::MouseUp(*bar, p); };
    }
    // Advancing the manual clock is the only way time passes, so repeat timers fire only at these
    // steps.
    std::function<void()> Wait(uint64_t ms)
    {
        return [this, ms] { clock.Advance(ms); };
    }
    std::vector<std::pair<int, int>> Codes() const
    {
        std::vector<std::pair<int, int>> out;
        for (const Note& n : owner.notes)
            out.emplace_back(n.code, n.pos);
        return out;
    }
    gf::ManualClock clock;
    // Declared after clock, so clock is built first and outlives it; notes are stamped from
    // gf::CurrentClock() and match clock.NowMs().
    gf::ScopedClock useClock{clock};
    Owner owner;
    CBlackScrollBar* bar = nullptr;
};
} // namespace

TEST(BlackScrollBarLayout, MulDivRoundsHalvesAwayFromZeroAndGivesMinusOneForZero)
{
    const struct
    {
        int a, b, c, r;
    } cases[] = {{1, 1, 2, 1},   {-1, 1, 2, -1}, {3, 1, 2, 2},  {5, 3, 0, -1}, {166, 10, 100, 17},
                 {45, 149, 90, 75}, {7, -3, 2, -11}, {0, 5, 7, 0}, {2000000000, 2, 1, -1}};
    // Halves round away from zero: 45 × 149 / 90 = 74.5 gives 75 and 7 × −3 / 2 = −10.5 gives −11;
    // a zero divisor and 2000000000 × 2, past int range, both give −1.
    for (const auto& c : cases)
        EXPECT_EQ(CBlackScrollBar::MulDiv(c.a, c.b, c.c), c.r) << c.a << "*" << c.b << "/" << c.c;
}

TEST(BlackScrollBarLayout, PartsFollowRangePageAndClientSize)
{
    // Arrows are 17 pixels (the scroll-bar metric) or half the bar when it is shorter.
    const struct
    {
        int length, min, max, page, pos;
        int arrow1End, arrow2Start, thumbStart, thumbEnd, track;
    } cases[] = {
        {200, 0, 99, 10, 0, 17, 183, 17, 34, 149},
        {200, 0, 99, 10, 45, 17, 183, 92, 109, 149},
        {200, 0, 99, 10, 90, 17, 183, 166, 183, 149},
        {200, 0, 99, 50, 25, 17, 183, 59, 142, 83},
        // page = range: the thumb fills the track
        {200, 0, 99, 100, 0, 17, 183, 16, 182, 0},
        // page larger than the range, min > max: taken as sound ranges
        {200, 0, 9, 50, 0, 17, 183, 16, 182, 0},
        {200, 10, 5, 0, 10, 17, 183, 16, 50, 132},
        // page 0: a thumb of two arrows
        {200, 0, 99, 0, 99, 17, 183, 149, 183, 132},
        // a bar shorter than two arrows
        {20, 0, 99, 10, 0, 10, 10, 10, 27, -17},
        {0, 0, 99, 10, 0, 0, 0, 0, 17, -17},
    };
    for (const bool vertical : {true, false})
        for (const auto& c : cases)
        {
            const RECT client = vertical ? RECT{0, 0, 17, c.length} : RECT{0, 0, c.length, 17};
            // Calc is checked both ways with the same numbers, swapping only which side of the
            // client rectangle is the length.
            const auto l = CBlackScrollBar::Calc(client, vertical, c.min, c.max, c.page, c.pos);
            const std::string what = (vertical ? "v " : "h ") + std::to_string(c.length) + " " +
                                     std::to_string(c.page) + " " + std::to_string(c.pos);
            EXPECT_EQ(l.arrow1End, c.arrow1End) << what;
            EXPECT_EQ(l.arrow2Start, c.arrow2Start) << what;
            EXPECT_EQ(l.thumbStart, c.thumbStart) << what;
            EXPECT_EQ(l.thumbEnd, c.thumbEnd) << what;
            EXPECT_EQ(l.trackLength, c.track) << what;
            // Positions back from thumb starts never divide by zero, whatever the track.
            for (int p : {l.travelStart - 1, l.travelStart, l.travelStart + 5, l.arrow2Start})
                (void)CBlackScrollBar::PositionAt(l, p);
        }
    const auto l = CBlackScrollBar::Calc(RECT{0, 0, 17, 200}, true, 0, 99, 10, 45);
    const struct
    {
        int v, part;
    } hits[] = {{0, 60}, {16, 60}, {17, 62}, {91, 62}, {92, 64}, {108, 64}, {109, 63}, {182, 63}, {183, 61}, {199, 61}};
    for (const auto& h : hits)
        EXPECT_EQ(CBlackScrollBar::HitTest(l, h.v), h.part) << h.v;
    // PositionAt maps a thumb start back to a position: 10, before the travel, clamps to 0; 17 +
    // 149, the travel's end, gives 90 (max − page + 1); 92 gives 45 back.
    EXPECT_EQ(CBlackScrollBar::PositionAt(l, 10), 0);
    EXPECT_EQ(CBlackScrollBar::PositionAt(l, 17 + 149), 90);
    EXPECT_EQ(CBlackScrollBar::PositionAt(l, 92), 45);
}

TEST_F(BlackScrollBarTest, HoldingAnArrowRepeatsAfterFourFifthsThenEveryTenthAndPausesOffTheArrow)
{
    const uint64_t t0 = clock.NowMs();
    // A press on the lower arrow at t0; no repeat at 399, then repeats at 400, 450 and 500; 200 ms
    // off the arrow give none, and coming back at 700 repeats at once, then again at 750.
    Press({8, 190}, {Wait(399), Wait(1), Wait(50), Wait(50), Move({8, 100}), Wait(200), Move({8, 190}), Wait(50),
                     Up({8, 190})});
    const UINT v = WM_VSCROLL;
    EXPECT_EQ(owner.notes, (std::vector<Note>{{v, SB_LINEDOWN, 0, t0},
                                              {v, SB_LINEDOWN, 0, t0 + 400},
                                              {v, SB_LINEDOWN, 0, t0 + 450},
                                              {v, SB_LINEDOWN, 0, t0 + 500},
                                              {v, SB_LINEDOWN, 0, t0 + 700},
                                              {v, SB_LINEDOWN, 0, t0 + 750},
                                              {v, SB_ENDSCROLL, 0, t0 + 750}}));
    // After release the bar has left tracking and released the mouse.
    EXPECT_FALSE(bar->IsTracking());
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(BlackScrollBarTest, ATrackPressBelowTheThumbNeverPagesButJumpsAndDrags)
{
    // Pointer at 150: the thumb starts 17 before it, at 133: position MulDiv(90, 116, 149) = 70.
    Press({8, 150}, {Up({8, 150})});
    // The jump is reported as a thumb track; release sends SB_THUMBPOSITION at that position, then
    // SB_ENDSCROLL with 0.
    EXPECT_EQ(Codes(), (std::vector<std::pair<int, int>>{
                           {SB_THUMBTRACK, 70}, {SB_THUMBPOSITION, 70}, {SB_ENDSCROLL, 0}}));
    for (const Note& n : owner.notes)
        EXPECT_NE(n.code, SB_PAGEDOWN);
}

TEST_F(BlackScrollBarTest, DraggingTheThumbReportsItAndReleaseSendsPositionThenEnd)
{
    SetPos(45); // thumb 92..109
    // Pressing at 100, 8 pixels into the thumb at 92, keeps that offset, so moves to 110 and 130
    // put the thumb's start at 102 and 122; the press itself reports the unchanged 45.
    Press({8, 100}, {Move({8, 110}), Move({8, 130}), Up({8, 130})});
    // Thumb starts 102 and 122: MulDiv(90, 85, 149) = 51, MulDiv(90, 105, 149) = 63.
    EXPECT_EQ(Codes(), (std::vector<std::pair<int, int>>{{SB_THUMBTRACK, 45},
                                                        {SB_THUMBTRACK, 51},
                                                        {SB_THUMBTRACK, 63},
                                                        {SB_THUMBPOSITION, 63},
                                                        {SB_ENDSCROLL, 0}}));
}

TEST_F(BlackScrollBarTest, DraggingFarBesideTheBarPutsTheThumbBack)
{
    SetPos(45);
    // 8 thicknesses are 136 pixels: 140 beside the bar is outside, 130 inside.
    Press({8, 100}, {Move({8, 130}), Move({17 + 140, 130}), Up({17 + 140, 130})});
    EXPECT_EQ(Codes(), (std::vector<std::pair<int, int>>{{SB_THUMBTRACK, 45},
                                                        {SB_THUMBTRACK, 63},
                                                        {SB_THUMBTRACK, 45},
                                                        {SB_THUMBPOSITION, 45},
                                                        {SB_ENDSCROLL, 0}}));
    owner.notes.clear();
    // The first drag ended at 45, so this one starts there too; x 138 is 121 pixels beside the
    // bar, within reach.
    Press({8, 100}, {Move({8 + 130, 130}), Up({8 + 130, 130})});
    EXPECT_EQ(Codes(), (std::vector<std::pair<int, int>>{
                           {SB_THUMBTRACK, 45}, {SB_THUMBTRACK, 63}, {SB_THUMBPOSITION, 63}, {SB_ENDSCROLL, 0}}));
}

TEST_F(BlackScrollBarTest, AThumbFillingTheTrackCannotBeDragged)
{
    // A page of 100 over a range of 100 makes the thumb fill the track.
    SCROLLINFO si{sizeof si, SIF_PAGE, 0, 0, 100, 0, 0};
    bar->SendMessage(SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
    Press({8, 100}, {});
    gf::testing::MouseUp(*bar, {8, 100});
    gf::testing::RunUntilIdle();
    // Pressing that thumb neither notifies nor captures the mouse.
    EXPECT_TRUE(owner.notes.empty());
    EXPECT_EQ(GetCapture(), nullptr);
    // The arrows still work.
    Press({8, 190}, {Up({8, 190})});
    EXPECT_EQ(Codes(), (std::vector<std::pair<int, int>>{{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}));
}

TEST_F(BlackScrollBarTest, ABarDestroyedByItsOwnerDuringTrackingEndsTheLoopAtOnce)
{
    // The owner destroys and deletes the bar inside the first SB_LINEDOWN, sent at the press.
    owner.onNote = [this](const Note&) {
        bar->DestroyWindow();
        delete bar;
        bar = nullptr;
    };
    g_steps = {Wait(400), Up({8, 190})};
    gf::testing::MouseDown(*bar, {8, 190});
    gf::testing::RunUntilIdle();
    // Only that one notification arrives: no repeats and no SB_ENDSCROLL once the bar is gone.
    EXPECT_EQ(Codes(), (std::vector<std::pair<int, int>>{{SB_LINEDOWN, 0}}));
    // Null, so TearDown skips the bar.
    EXPECT_EQ(bar, nullptr);
    EXPECT_EQ(g_steps.size(), 2u) << "the loop ended with the first notification";
    g_steps.clear();
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(BlackScrollBarTest, AWindowDestroyedDuringTrackingLeavesTheObjectIdleAndSafeToDelete)
{
    SetPos(45);
    // Destroys only the window, at the second thumb track, while the object stays alive.
    owner.onNote = [this](const Note& n) {
        if (n.code == SB_THUMBTRACK && n.pos == 63)
            bar->DestroyWindow();
    };
    g_steps = {Move({8, 130}), Move({8, 150}), Up({8, 150})};
    gf::testing::MouseDown(*bar, {8, 100});
    gf::testing::RunUntilIdle();
    // After destruction no SB_THUMBPOSITION or SB_ENDSCROLL follows.
    EXPECT_EQ(Codes(), (std::vector<std::pair<int, int>>{{SB_THUMBTRACK, 45}, {SB_THUMBTRACK, 63}}));
    EXPECT_FALSE(bar->IsTracking());
    g_steps.clear();
    delete bar; // the destructor must not reach the finished loop's state
    bar = nullptr;
}

TEST_F(BlackScrollBarTest, AQuitDuringTrackingEndsTheLoopAndStaysForTheOuterLoop)
{
    // A quit posted from inside the tracking loop.
    Press({8, 190}, {[] { PostQuitMessage(3); }});
    MSG msg;
    // The loop leaves WM_QUIT queued with its exit code 3 for the outer loop to find.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(bar->IsTracking());
    // Leaving for a quit still sends SB_ENDSCROLL.
    EXPECT_EQ(owner.notes.back().code, SB_ENDSCROLL);
}

TEST_F(BlackScrollBarTest, TheTrackPositionIsTheDraggedOneWhileDragging)
{
    SetPos(45);
    int seen = -1;
    owner.onNote = [&](const Note& n) {
        if (n.code == SB_THUMBTRACK && n.pos == 63)
        {
            // Asks for both the track position and the position during the SB_THUMBTRACK at 63.
            SCROLLINFO si{sizeof si, SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0, 0};
            bar->SendMessage(SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&si));
            seen = si.nTrackPos;
            EXPECT_EQ(si.nPos, 45) << "the position moves only when the owner moves it";
        }
    };
    Press({8, 100}, {Move({8, 130}), Up({8, 130})});
    EXPECT_EQ(seen, 63);
}

// Colours are sampled at the frame, the thumb's frame, the thumb's face and a grip dot above the
// thumb's middle.
TEST_F(BlackScrollBarTest, PaintsTheDarkLookWithTriangleGlyphsOnlyOnArrowsOfSixPixelsOrMore)
{
    SetPos(45);
    gf::Pixels px = gf::testing::WindowPixels(*bar);
    EXPECT_EQ(px.At(0, 100), RGB(57, 69, 82)) << "frame";
    EXPECT_EQ(px.At(8, 92), RGB(57, 69, 82)) << "the thumb's frame";
    EXPECT_EQ(px.At(4, 96), RGB(86, 152, 233)) << "the thumb";
    EXPECT_EQ(px.At(6, 100 - 5), RGB(80, 85, 100)) << "a grip dot";
    auto glyphPixels = [](const gf::Pixels& p, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += p.At(x, y) == RGB(64, 64, 64);
        return n;
    };
    EXPECT_GT(glyphPixels(px, 0, 0, 17, 17), 3);
    EXPECT_GT(glyphPixels(px, 0, 183, 17, 200), 3);
    // At 5 pixels wide the arrows are too narrow for a glyph, so none is drawn.
    bar->MoveWindow(0, 0, 5, 200);
    gf::testing::RunUntilIdle();
    px = gf::testing::WindowPixels(*bar);
    EXPECT_EQ(glyphPixels(px, 0, 0, 5, 17), 0);
    EXPECT_EQ(glyphPixels(px, 0, 183, 5, 200), 0);
}
