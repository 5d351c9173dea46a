/*
 * Tests the ScrollBar control inside a probe parent that logs each message it receives. Set-up
 * gives a 200 × 20 horizontal bar the range 0..100 with a page of 10 and position 0, then clears
 * the log. Seen collects the WM_HSCROLL notes the parent got and clears the log, so each call
 * returns only what came since the last one. The parent leaves the position alone, so clicks and
 * keys only ask for moves.
 */
#include "ProbeWindow.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

namespace
{
using probe::Log;

// One WM_HSCROLL note: the code from the low word and the position from the high word.
struct Scroll
{
    int code;
    int pos;
    bool operator==(const Scroll&) const = default;
};

class ScrollBar : public probe::Fixture
{
protected:
    void SetUp() override
    {
        probe::Fixture::SetUp();
        gf::ui::RegisterControlClasses();
        m_parent = Make(nullptr, {0, 0, 300, 100});
        // 200 × 20: arrows of 20, a track of 160.
        m_bar = CreateWindowEx(0, u"ScrollBar", u"", WS_CHILD | WS_VISIBLE | SBS_HORZ, 10, 10, 200, 20, m_parent,
                               reinterpret_cast<HMENU>(5), nullptr, nullptr);
        ASSERT_NE(m_bar, nullptr);
        // The fields in order are size, mask, min 0, max 100, page 10, position 0 and track
        // position 0.
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 0, 0};
        SendMessage(m_bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
        gf::testing::RunUntilIdle();
        Log().clear();
    }
    std::vector<Scroll> Seen()
    {
        std::vector<Scroll> out;
        for (const probe::Seen& s : Log())
            if (s.hwnd == m_parent && s.message == WM_HSCROLL)
            {
                EXPECT_EQ(reinterpret_cast<HWND>(s.lParam), m_bar);
                // The high word is read as signed.
                out.push_back({LOWORD(s.wParam), static_cast<short>(HIWORD(s.wParam))});
            }
        Log().clear();
        return out;
    }
    HWND m_parent = nullptr;
    HWND m_bar = nullptr;
};

TEST_F(ScrollBar, PositionsStayInsideTheRangeLessThePage)
{
    struct Case
    {
        int set;
        int got;
    };
    // The highest position is max - page + 1 = 100 - 10 + 1 = 91, so 200 gives 91 and -5 gives 0.
    for (const Case& c : {Case{50, 50}, Case{200, 91}, Case{91, 91}, Case{-5, 0}})
    {
        SendMessage(m_bar, SBM_SETPOS, static_cast<WPARAM>(c.set), TRUE);
        EXPECT_EQ(SendMessage(m_bar, SBM_GETPOS, 0, 0), c.got) << c.set;
    }
    SendMessage(m_bar, SBM_SETPOS, 80, TRUE);
    // The new range 0..50 with the page of 10 allows at most 50 - 10 + 1 = 41, so 80 becomes 41.
    SendMessage(m_bar, SBM_SETRANGE, 0, 50);
    EXPECT_EQ(SendMessage(m_bar, SBM_GETPOS, 0, 0), 41) << "a smaller range pulls the position in";
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    SendMessage(m_bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&si));
    EXPECT_EQ(si.nMax, 50);
    EXPECT_EQ(si.nPage, 10u);
    EXPECT_EQ(si.nTrackPos, 41);
}

TEST_F(ScrollBar, ClicksOnArrowsAndTrackAskTheParent)
{
    SendMessage(m_bar, SBM_SETPOS, 45, TRUE);
    struct Case
    {
        int x;
        int code;
    };
    // x 5 falls on the left arrow (0..20) and x 195 on the right one (180..200). x 25 and x 175
    // fall on the track on either side of the thumb at 45.
    for (const Case& c : {Case{5, SB_LINELEFT}, Case{195, SB_LINERIGHT}, Case{25, SB_PAGELEFT}, Case{175, SB_PAGERIGHT}})
    {
        gf::testing::Click(m_bar, {c.x, 10});
        gf::testing::RunUntilIdle();
        EXPECT_EQ(Seen(), (std::vector<Scroll>{{c.code, 0}, {SB_ENDSCROLL, 0}})) << c.x;
        // The probe parent does not act on WM_HSCROLL, so the position stays at 45.
        EXPECT_EQ(SendMessage(m_bar, SBM_GETPOS, 0, 0), 45) << "the parent moves it";
    }
}

TEST_F(ScrollBar, DraggingTheThumbTracksThenSetsThePosition)
{
    // At 0 the thumb (160 × 10 / 101 = 15 wide) starts at 20.
    gf::testing::MouseDown(m_bar, {25, 10});
    // The track position is 29 × 91 / 145 = 18.2, which gives 18; nPos stays 0 until the release.
    gf::testing::MouseMove(m_bar, {25 + 29, 10}); // 29 of the 145 pixels of travel
    gf::testing::RunUntilIdle();
    SCROLLINFO si{sizeof si, SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0, 0};
    SendMessage(m_bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&si));
    EXPECT_EQ(si.nTrackPos, 18);
    EXPECT_EQ(si.nPos, 0);
    // Far past the track, the track position is held to the highest position, 91.
    gf::testing::MouseMove(m_bar, {400, 10}); // beyond the end
    gf::testing::MouseUp(m_bar, {400, 10});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(Seen(), (std::vector<Scroll>{{SB_THUMBTRACK, 18}, {SB_THUMBTRACK, 91}, {SB_THUMBPOSITION, 91},
                                           {SB_ENDSCROLL, 0}}));
    // Releasing the button gives the capture back.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ScrollBar, KeysAskForLinesPagesAndEnds)
{
    SetFocus(m_bar);
    // Cleared after SetFocus so its focus messages don't reach Seen.
    Log().clear();
    struct Case
    {
        UINT vk;
        int code;
    };
    for (const Case& c : {Case{VK_LEFT, SB_LINELEFT}, Case{VK_RIGHT, SB_LINERIGHT}, Case{VK_PRIOR, SB_PAGELEFT},
                          Case{VK_NEXT, SB_PAGERIGHT}, Case{VK_HOME, SB_LEFT}, Case{VK_END, SB_RIGHT}})
    {
        gf::testing::PressKey(c.vk);
        gf::testing::RunUntilIdle();
        EXPECT_EQ(Seen(), (std::vector<Scroll>{{c.code, 0}, {SB_ENDSCROLL, 0}})) << c.vk;
    }
}
} // namespace
