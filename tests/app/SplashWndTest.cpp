/*
 * Tests the static switch that shows the splash window. Showing does nothing until splash screens
 * are enabled, and a second show while one is up reuses the same window. The window is owned by
 * the host, measures 518 by 350 pixels and is painted with a black frame as soon as it shows. It
 * is destroyed after exactly 1500 ms of the manual clock.
 */
#include "app/SplashWnd.h"

#include "platform/base/Time.h"
#include "platform/ui/Testing.h"
#include "resources/Menus.h"

#include <gtest/gtest.h>

namespace
{
class SplashWndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gf::res::InstallResources();
        host.CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 0);
    }
    void TearDown() override
    {
        // The enable flag and the current splash are static, so TearDown destroys any splash a
        // test left up and disables splash screens again, keeping them out of the next test.
        if (CSplashWnd* s = CSplashWnd::Current())
            s->DestroyWindow();
        CSplashWnd::EnableSplashScreen(FALSE);
        host.DestroyWindow();
        gf::testing::RunUntilIdle();
    }
    // The scoped clock routes the program's time to this manual clock, so the splash timeout moves
    // only when AdvanceClock is called.
    gf::ManualClock clock;
    gf::ScopedClock scoped{clock};
    CWnd host;
};

TEST_F(SplashWndTest, NothingUntilEnabled)
{
    CSplashWnd::ShowSplashScreen(&host);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

TEST_F(SplashWndTest, ShowsOnceAndIsGoneAfterOneAndAHalfSeconds)
{
    CSplashWnd::EnableSplashScreen(TRUE);
    CSplashWnd::ShowSplashScreen(&host);
    CSplashWnd* splash = CSplashWnd::Current();
    ASSERT_NE(splash, nullptr);
    CSplashWnd::ShowSplashScreen(&host);
    EXPECT_EQ(CSplashWnd::Current(), splash) << "a second call while it is up shows no second splash";
    EXPECT_TRUE(splash->IsWindowVisible());
    EXPECT_EQ(::GetWindow(*splash, GW_OWNER), static_cast<HWND>(host));
    RECT r;
    splash->GetWindowRect(&r);
    EXPECT_EQ(r.right - r.left, 518);
    EXPECT_EQ(r.bottom - r.top, 350);
    // Painted at once, framed in black, the glow in the middle.
    const gf::Pixels px = gf::testing::WindowPixels(*splash);
    EXPECT_EQ(px.At(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(px.At(517, 349), RGB(0, 0, 0));
    EXPECT_NE(px.At(259, 175), px.At(5, 175));

    // 1499 ms keeps the splash up and one more millisecond removes it, which pins the timeout at
    // exactly 1.5 s.
    gf::testing::AdvanceClock(clock, 1499);
    EXPECT_EQ(CSplashWnd::Current(), splash);
    gf::testing::AdvanceClock(clock, 1);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}
} // namespace
