/*
 * Tests the tooltip control with two tools side by side on a 300 × 100 owner window at screen
 * (100, 100). Relay moves the pointer and hands a mouse message to the tip, as an owner would. A
 * manual clock installed for the whole fixture drives every delay, so time passes only through
 * AdvanceClock. Shown returns the tip's text only while it is visible, which lets each test check
 * both visibility and which tool it belongs to.
 */
#include "ProbeWindow.h"
#include "platform/ui/ControlsInternal.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ToolTip.h"

#include <string>

namespace
{
class ToolTip : public probe::Fixture
{
protected:
    void SetUp() override
    {
        probe::Fixture::SetUp();
        gf::ui::RegisterControlClasses();
        m_owner = Make(nullptr, {100, 100, 400, 200});
        // TTS_ALWAYSTIP lets the tip show even when its owner is not the active window;
        // WS_EX_TOPMOST keeps it above other windows.
        m_tip = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                               m_owner, nullptr, nullptr, nullptr);
        ASSERT_NE(m_tip, nullptr);
        // Two tools side by side, 16 × 12 each, as a row of small buttons.
        for (UINT id : {1u, 2u})
        {
            TOOLINFO ti{};
    ti.cbSize = sizeof ti;
            ti.hwnd = m_owner;
            ti.uId = id;
            // Tool 1 covers x 5..21 and tool 2 covers x 24..40, each from y 0 to 15.
            ti.rect = RECT{static_cast<LONG>((id - 1) * 19 + 5), 0, static_cast<LONG>((id - 1) * 19 + 21), 15};
            std::u16string text = id == 1 ? u"Bypass" : u"Update Immediately";
            // The string is destroyed at the end of each pass, yet later tests read "Bypass" back,
            // so the control keeps its own copy of the text.
            ti.lpszText = text.data();
            ASSERT_TRUE(SendMessage(m_tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
        }
    }
    void TearDown() override
    {
        // The tip goes before the fixture destroys its owner.
        DestroyWindow(m_tip);
        probe::Fixture::TearDown();
    }
    // Relays a mouse message at a point of the owner, as its PreTranslateMessage would.
    void Relay(UINT message, POINT pt)
    {
        // Moving the real pointer first matters because the tip is placed from the pointer's
        // position.
        if (message == WM_MOUSEMOVE)
            gf::testing::MouseMove(m_owner, pt);
        // The fields are window, message, wParam, the point in lParam, time and the point in
        // screen form, left empty.
        MSG m{m_owner, message, 0, MAKELPARAM(pt.x, pt.y), 0, {}};
        SendMessage(m_tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    }
    std::u16string Shown()
    {
        if (!IsWindowVisible(m_tip))
            return u"";
        return gf::ui::detail::TextOf(m_tip);
    }
    gf::ManualClock m_clock;
    // Installs m_clock for the fixture's lifetime.
    gf::ScopedClock m_use{m_clock};
    HWND m_owner = nullptr;
    HWND m_tip = nullptr;
};

TEST_F(ToolTip, ShowsTheToolsTextAfterTheInitialDelayBelowThePointer)
{
    EXPECT_EQ(SendMessage(m_tip, TTM_GETTOOLCOUNT, 0, 0), 2);
    Relay(WM_MOUSEMOVE, {10, 5});
    // The initial delay is 500 ms: at 499 nothing shows, and one more millisecond shows it.
    gf::testing::AdvanceClock(m_clock, 499);
    EXPECT_EQ(Shown(), u"");
    gf::testing::AdvanceClock(m_clock, 1);
    EXPECT_EQ(Shown(), u"Bypass");
    RECT r;
    GetWindowRect(m_tip, &r);
    // Client (10, 5) is screen (110, 105): the tip starts at the pointer's x, 20 pixels below it.
    EXPECT_EQ(r.left, 110);
    EXPECT_EQ(r.top, 125);
    // Showing the tip does not take activation from the owner.
    EXPECT_EQ(GetActiveWindow() == m_tip, false);
    // The tip paints its text on the pale background.
    const gf::Pixels px = gf::testing::WindowPixels(m_tip);
    // (2, 2) is inside, on the pale fill; (0, 0) is the black border.
    EXPECT_EQ(px.At(2, 2), RGB(255, 255, 225));
    EXPECT_EQ(px.At(0, 0), RGB(0, 0, 0));
}

TEST_F(ToolTip, MovingToAnotherToolRestartsTheDelay)
{
    Relay(WM_MOUSEMOVE, {10, 5});
    gf::testing::AdvanceClock(m_clock, 500);
    // (30, 5) is on tool 2, so the tip for tool 1 hides and a new 500 ms delay begins.
    Relay(WM_MOUSEMOVE, {30, 5});
    EXPECT_EQ(Shown(), u"") << "leaving a tool hides its tip";
    gf::testing::AdvanceClock(m_clock, 500);
    EXPECT_EQ(Shown(), u"Update Immediately");
    Relay(WM_MOUSEMOVE, {200, 50});
    EXPECT_EQ(Shown(), u"");
    gf::testing::AdvanceClock(m_clock, 1000);
    EXPECT_EQ(Shown(), u"") << "outside every tool nothing shows";
}

TEST_F(ToolTip, AButtonPressHidesTheTipUntilTheMouseMovesOn)
{
    Relay(WM_MOUSEMOVE, {10, 5});
    // After a button press, moves inside the same tool keep the tip hidden; only reaching another
    // tool starts a new delay.
    Relay(WM_LBUTTONDOWN, {10, 5});
    gf::testing::AdvanceClock(m_clock, 1000);
    EXPECT_EQ(Shown(), u"");
    Relay(WM_MOUSEMOVE, {11, 5});
    gf::testing::AdvanceClock(m_clock, 1000);
    EXPECT_EQ(Shown(), u"") << "still the same tool";
    Relay(WM_MOUSEMOVE, {30, 5});
    gf::testing::AdvanceClock(m_clock, 500);
    EXPECT_EQ(Shown(), u"Update Immediately");
}

TEST_F(ToolTip, PopsAfterTheAutoPopTimeAndStaysQuietWhenInactive)
{
    Relay(WM_MOUSEMOVE, {10, 5});
    gf::testing::AdvanceClock(m_clock, 500);
    EXPECT_EQ(Shown(), u"Bypass");
    // After 5000 ms on screen the tip hides by itself.
    gf::testing::AdvanceClock(m_clock, 5000);
    EXPECT_EQ(Shown(), u"");
    // Once deactivated, no tool shows a tip, even after the delay.
    SendMessage(m_tip, TTM_ACTIVATE, FALSE, 0);
    Relay(WM_MOUSEMOVE, {30, 5});
    gf::testing::AdvanceClock(m_clock, 1000);
    EXPECT_EQ(Shown(), u"");
}

TEST_F(ToolTip, TextUpdatesAndToolsGo)
{
    TOOLINFO ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = m_owner;
    ti.uId = 1;
    std::u16string text = u"Pause";
    ti.lpszText = text.data();
    // The tool is found by its owner window and id, here tool 1.
    SendMessage(m_tip, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&ti));
    char16_t buffer[80] = {};
    ti.lpszText = buffer;
    // wParam gives the buffer's length in characters.
    SendMessage(m_tip, TTM_GETTEXT, 80, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(std::u16string(buffer), u"Pause");
    // Removes tool 1, so the count drops from 2 to 1 and its area shows nothing.
    SendMessage(m_tip, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(SendMessage(m_tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    Relay(WM_MOUSEMOVE, {10, 5});
    gf::testing::AdvanceClock(m_clock, 1000);
    EXPECT_EQ(Shown(), u"");
}
} // namespace
