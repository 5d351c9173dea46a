/*
 * Tests the trackbar control inside a probe parent that logs each message it receives. Set-up
 * makes a 216-pixel-wide bar whose channel starts at x 8, then clears the log. Seen turns the
 * parent's WM_HSCROLL messages into code and position pairs and clears the log after each read.
 * The tests cover what messages from the program do, what keys do, dragging, clicking beside the
 * thumb, and how the bar asks its parent for a background.
 */
#include "ProbeWindow.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

namespace
{
using probe::Log;

// One WM_HSCROLL note: the code from the low word and the position from the high word, read
// unsigned.
struct Note
{
    int code;
    int pos;
    bool operator==(const Note&) const = default;
};

class Trackbar : public probe::Fixture
{
protected:
    void SetUp() override
    {
        probe::Fixture::SetUp();
        gf::ui::RegisterControlClasses();
        m_parent = Make(nullptr, {0, 0, 300, 100});
        // 216 wide: a channel of 200 from x = 8, so range 0..100 is 2 px a step.
        m_bar = CreateWindowEx(0, TRACKBAR_CLASS, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 216, 24, m_parent,
                               reinterpret_cast<HMENU>(7), nullptr, nullptr);
        ASSERT_NE(m_bar, nullptr);
        gf::testing::RunUntilIdle();
        Log().clear();
    }
    std::vector<Note> Seen()
    {
        std::vector<Note> out;
        for (const probe::Seen& s : Log())
            if (s.hwnd == m_parent && s.message == WM_HSCROLL)
            {
                EXPECT_EQ(reinterpret_cast<HWND>(s.lParam), m_bar);
                out.push_back({LOWORD(s.wParam), HIWORD(s.wParam)});
            }
        Log().clear();
        return out;
    }
    int Pos() { return static_cast<int>(SendMessage(m_bar, TBM_GETPOS, 0, 0)); }
    HWND m_parent = nullptr;
    HWND m_bar = nullptr;
};

TEST_F(Trackbar, DefaultsAndRangeMessages)
{
    EXPECT_EQ(SendMessage(m_bar, TBM_GETRANGEMIN, 0, 0), 0);
    EXPECT_EQ(SendMessage(m_bar, TBM_GETRANGEMAX, 0, 0), 100);
    EXPECT_EQ(SendMessage(m_bar, TBM_GETLINESIZE, 0, 0), 1);
    EXPECT_EQ(SendMessage(m_bar, TBM_GETPAGESIZE, 0, 0), 20);
    // Returns the old line size, 1.
    EXPECT_EQ(SendMessage(m_bar, TBM_SETLINESIZE, 0, 3), 1);
    EXPECT_EQ(SendMessage(m_bar, TBM_GETLINESIZE, 0, 0), 3);
    // The minimum and maximum come packed in lParam; the position of 0 is pulled up to the new
    // minimum of 20.
    SendMessage(m_bar, TBM_SETRANGE, TRUE, MAKELONG(20, 99));
    EXPECT_EQ(SendMessage(m_bar, TBM_GETRANGEMIN, 0, 0), 20);
    EXPECT_EQ(SendMessage(m_bar, TBM_GETRANGEMAX, 0, 0), 99);
    EXPECT_EQ(Pos(), 20) << "the position follows the range";
    struct Case
    {
        int set;
        int got;
    };
    for (const Case& c : {Case{50, 50}, Case{200, 99}, Case{-5, 20}})
    {
        SendMessage(m_bar, TBM_SETPOS, TRUE, c.set);
        EXPECT_EQ(Pos(), c.got) << c.set;
    }
    // Programmatic changes send no notification.
    EXPECT_TRUE(Seen().empty()) << "messages from the program send no notification";
}

TEST_F(Trackbar, KeysStepByLineAndPageAndEndOnKeyUp)
{
    SendMessage(m_bar, TBM_SETPOS, TRUE, 50);
    SendMessage(m_bar, TBM_SETLINESIZE, 0, 2);
    SendMessage(m_bar, TBM_SETPAGESIZE, 0, 10);
    SetFocus(m_bar);
    struct Case
    {
        UINT vk;
        int code;
        int pos;
    };
    // With a line of 2 and a page of 10, from 50: right goes to 52 and left back to 50. Up goes to
    // 48, page down to 58 and page up to 48. End goes to 100. Down at 100 stays there but still
    // notifies. Home goes to 0.
    const Case cases[] = {
        {VK_RIGHT, TB_LINEDOWN, 52}, {VK_LEFT, TB_LINEUP, 50},  {VK_UP, TB_LINEUP, 48},
        {VK_NEXT, TB_PAGEDOWN, 58},  {VK_PRIOR, TB_PAGEUP, 48}, {VK_END, TB_BOTTOM, 100},
        {VK_DOWN, TB_LINEDOWN, 100}, {VK_HOME, TB_TOP, 0},
    };
    for (const Case& c : cases)
    {
        gf::testing::PressKey(c.vk);
        gf::testing::RunUntilIdle();
        EXPECT_EQ(Seen(), (std::vector<Note>{{c.code, 0}, {TB_ENDTRACK, 0}})) << c.vk;
        EXPECT_EQ(Pos(), c.pos) << c.vk;
    }
}

TEST_F(Trackbar, DraggingTheThumbTracksThenEnds)
{
    SendMessage(m_bar, TBM_SETPOS, TRUE, 10);
    RECT thumb;
    SendMessage(m_bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    // Position 10 puts the centre at 8 + 2 × 10 = 28.
    EXPECT_EQ((thumb.left + thumb.right) / 2, 8 + 20);
    const int y = (thumb.top + thumb.bottom) / 2;
    gf::testing::MouseDown(m_bar, {28, y});
    gf::testing::RunUntilIdle(); // the capture is taken before the moves arrive
    // (48 - 8) / 2 = 20, hence the first track note of 20.
    gf::testing::MouseMove(m_bar, {48, y});
    // Only one note of 20 is expected, so a move that leaves the position unchanged sends nothing.
    gf::testing::MouseMove(m_bar, {48, y + 3}); // across the channel: no change
    // Clamped to the maximum of 100.
    gf::testing::MouseMove(m_bar, {250, y}); // past the end: the maximum
    gf::testing::MouseUp(m_bar, {250, y});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(Seen(), (std::vector<Note>{{TB_THUMBTRACK, 20}, {TB_THUMBTRACK, 100}, {TB_THUMBPOSITION, 100},
                                         {TB_ENDTRACK, 0}}));
    EXPECT_EQ(Pos(), 100);
}

TEST_F(Trackbar, ClickBesideTheThumbPagesTowardsIt)
{
    SendMessage(m_bar, TBM_SETPOS, TRUE, 50);
    // x 200 lies right of the thumb at 50 (centre 108), so one page of 20 moves it to 70; the
    // click also takes the focus.
    gf::testing::Click(m_bar, {200, 12});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(Seen(), (std::vector<Note>{{TB_PAGEDOWN, 0}, {TB_ENDTRACK, 0}}));
    EXPECT_EQ(Pos(), 70);
    EXPECT_EQ(GetFocus(), m_bar);
}

TEST_F(Trackbar, AsksItsParentForTheBackground)
{
    Log().clear();
    InvalidateRect(m_bar, nullptr, TRUE);
    UpdateWindow(m_bar);
    // Repainting makes the bar send WM_CTLCOLORSTATIC to its parent, which logs it.
    EXPECT_EQ(probe::MessagesOf(m_parent, {WM_CTLCOLORSTATIC}), std::vector<UINT>{WM_CTLCOLORSTATIC});
}
} // namespace
