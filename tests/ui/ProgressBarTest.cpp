/*
 * Tests the progress bar class against a 102 × 12 bar that a probe fixture creates inside a 300 ×
 * 200 top-level window. One test drives range and position through PBM messages and through the
 * CProgressCtrl wrapper, checking the values each returns. The other reads rendered pixels to
 * check how far the bar fills, horizontally and then vertically.
 */
#include "ProbeWindow.h"
#include "platform/ui/ControlObjects.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ProgressBar.h"

namespace
{
class ProgressBar : public probe::Fixture
{
protected:
    void SetUp() override
    {
        probe::Fixture::SetUp();
        gf::ui::RegisterControlClasses();
        m_parent = Make(nullptr, {0, 0, 300, 200});
        // 102 wide, so a one-pixel edge on each side leaves 100 inner pixels; id 7.
        m_bar = CreateWindowEx(0, PROGRESS_CLASS, u"", WS_CHILD | WS_VISIBLE, 10, 10, 102, 12, m_parent,
                               reinterpret_cast<HMENU>(7), nullptr, nullptr);
        ASSERT_NE(m_bar, nullptr);
        // Lets creation and the first paint finish before any test sends messages.
        gf::testing::RunUntilIdle();
    }
    int Send(UINT message, WPARAM w = 0, LPARAM l = 0) { return static_cast<int>(SendMessage(m_bar, message, w, l)); }
    HWND m_parent = nullptr;
    HWND m_bar = nullptr;
};

TEST_F(ProgressBar, RangeAndPositionMessages)
{
    // TRUE asks for the low limit, FALSE for the high one; the defaults are 0 and 100.
    EXPECT_EQ(Send(PBM_GETRANGE, TRUE), 0);
    EXPECT_EQ(Send(PBM_GETRANGE, FALSE), 100);
    EXPECT_EQ(Send(PBM_SETPOS, 30), 0) << "the old position";
    EXPECT_EQ(Send(PBM_DELTAPOS, 0), 30) << "a delta of 0 reads the position";
    // -10 cast to WPARAM moves 30 to 20 and returns the old 30.
    EXPECT_EQ(Send(PBM_DELTAPOS, static_cast<WPARAM>(-10)), 30);
    EXPECT_EQ(Send(PBM_GETPOS), 20);
    EXPECT_EQ(Send(PBM_SETPOS, 500), 20);
    EXPECT_EQ(Send(PBM_GETPOS), 100) << "kept in the range";
    // The 16-bit limits come packed in lParam, and the old range returns packed the same way; the
    // position of 100 is pulled down to the new high of 50.
    EXPECT_EQ(Send(PBM_SETRANGE, 0, MAKELPARAM(10, 50)), MAKELONG(0, 100)) << "the old range";
    EXPECT_EQ(Send(PBM_GETPOS), 50);
    // The 32-bit form takes the low limit in wParam and the high one in lParam; it still returns
    // the previous range packed into two 16-bit words.
    EXPECT_EQ(Send(PBM_SETRANGE32, 5, 70000), MAKELONG(10, 50));
    PBRANGE range{};
    EXPECT_EQ(Send(PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range)), 70000) << "32-bit limits";
    EXPECT_EQ(range.iLow, 5);
    EXPECT_EQ(range.iHigh, 70000);

    CProgressCtrl ctrl;
    ASSERT_TRUE(ctrl.Attach(m_bar));
    ctrl.SetRange(0, 200);
    ctrl.SetPos(150);
    // Returns the old 150 and leaves 160.
    EXPECT_EQ(ctrl.OffsetPos(10), 150);
    int low = -1, high = -1;
    ctrl.GetRange(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 200);
    EXPECT_EQ(ctrl.GetPos(), 160);
    ctrl.Detach();
}

TEST_F(ProgressBar, FillsInProportionAcrossOrFromTheBottom)
{
    Send(PBM_SETPOS, 50);
    gf::testing::RunUntilIdle();
    gf::Pixels px = gf::testing::WindowPixels(m_bar);
    // Row 6 is the middle of the 12-pixel height; x 1 and x 100 are the first and last inner
    // pixels.
    const COLORREF bar = px.At(1, 6);
    const COLORREF ground = px.At(100, 6);
    EXPECT_NE(bar, ground);
    EXPECT_EQ(px.At(50, 6), bar) << "half of the 100 inner pixels";
    EXPECT_EQ(px.At(51, 6), ground);

    // Made vertical and 12 × 102, the bar fills from the bottom: at 50 of 0..100, y 100 down to 51
    // hold the bar colour and y 50 holds the ground.
    SetWindowLong(m_bar, GWL_STYLE, GetWindowLong(m_bar, GWL_STYLE) | PBS_VERTICAL);
    SetWindowPos(m_bar, nullptr, 0, 0, 12, 102, SWP_NOMOVE | SWP_NOZORDER);
    InvalidateRect(m_bar, nullptr, TRUE);
    gf::testing::RunUntilIdle();
    px = gf::testing::WindowPixels(m_bar);
    EXPECT_EQ(px.At(6, 100), bar);
    EXPECT_EQ(px.At(6, 51), bar);
    EXPECT_EQ(px.At(6, 50), ground);
}
} // namespace
