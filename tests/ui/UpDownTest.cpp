/*
 * Drives an up-down control bound to an edit buddy inside a plain parent window. SetUp registers
 * the control classes, creates the parent, the edit and the spin, sets the range 1..29 and binds
 * the buddy. Up and Down click the upper or lower half of the spin and let pending messages run.
 * The test checks that each step starts from the number the buddy shows, stops at the top of the
 * range, and that the position and range messages agree with the text.
 */
#include "ProbeWindow.h"
#include "platform/base/Time.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/UpDown.h"

namespace
{
// Child ids of the edit and the spin; Shown finds the buddy through the parent by kBuddy.
constexpr int kBuddy = 1058, kSpin = 1060;

class UpDown : public probe::Fixture
{
protected:
    void SetUp() override
    {
        probe::Fixture::SetUp();
        gf::ui::RegisterControlClasses();
        m_parent = Make(nullptr, {0, 0, 300, 200});
        m_edit = CreateWindowEx(WS_EX_CLIENTEDGE, u"Edit", u"", WS_CHILD | WS_VISIBLE, 10, 10, 40, 16, m_parent,
                                reinterpret_cast<HMENU>(kBuddy), nullptr, nullptr);
        m_spin = CreateWindowEx(0, UPDOWN_CLASS, u"", WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT, 50, 10, 12, 16,
                                m_parent, reinterpret_cast<HMENU>(kSpin), nullptr, nullptr);
        ASSERT_NE(m_spin, nullptr);
        // Low end in wParam and high end in lParam; the buddy's first text of 1 is this low end.
        SendMessage(m_spin, UDM_SETRANGE32, 1, 29);
        SendMessage(m_spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(m_edit), 0);
        gf::testing::RunUntilIdle();
    }
    // Reads the buddy's text as a signed number, so it depends on the edit staying a child of
    // m_parent with id kBuddy.
    int Shown() { return static_cast<int>(GetDlgItemInt(m_parent, kBuddy, nullptr, TRUE)); }
    void Up()
    {
        // In the 12 x 16 spin, (6,3) lies in the upper half, the up arrow.
        gf::testing::Click(m_spin, POINT{6, 3});
        gf::testing::RunUntilIdle();
    }
    void Down()
    {
        // (6,13) lies in the lower half, the down arrow.
        gf::testing::Click(m_spin, POINT{6, 13});
        gf::testing::RunUntilIdle();
    }
    HWND m_parent = nullptr, m_edit = nullptr, m_spin = nullptr;
};

TEST_F(UpDown, StepsFromWhatTheBuddyShowsWithinTheRange)
{
    // Clicks at one point pair into double-clicks by the rule alone, not by the machine's speed.
    gf::ManualClock clock;
    gf::ScopedClock scoped(clock);
    EXPECT_EQ(Shown(), 1) << "the buddy shows the position kept in the range";
    Up();
    EXPECT_EQ(Shown(), 2);
    // Steps follow the text: the next Up reads 28 and gives 29, and the one after is held at 29.
    SetDlgItemInt(m_parent, kBuddy, 28, TRUE); // typed by the user
    Up();
    Up();
    EXPECT_EQ(Shown(), 29) << "no step past the top";
    Down();
    EXPECT_EQ(Shown(), 28);
    EXPECT_EQ(SendMessage(m_spin, UDM_GETPOS32, 0, 0), 28);
    // Setting 0 returns the old 28, and the buddy then shows 1, so a position below the range is
    // held at the low end.
    EXPECT_EQ(SendMessage(m_spin, UDM_SETPOS32, 0, 0), 28) << "the old position";
    EXPECT_EQ(Shown(), 1);
    int low = 0, high = 0;
    SendMessage(m_spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 29);
    const std::vector<UINT> heard = probe::MessagesOf(m_parent, {WM_VSCROLL});
    // Four clicks were made, the one held at the top included, and each sent WM_VSCROLL;
    // UDM_SETPOS32 sent none.
    EXPECT_EQ(heard.size(), 4u) << "each step tells the parent";
}
} // namespace
