// The program as `make run` starts it, on a bare X server: a first start opens maximised over
// the whole screen, down to the tab bar and the status bar at its bottom edge.
#include "tests/app/AppFixture.h"

#include "platform/gdi/Testing.h"
#include "tests/support/TestSurface.h"
#include "tests/support/Xvfb.h"

#include "tests/support/ScreenSession.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/support/XScreenGrab.h"
#include "tests/support/PumpUntil.h"

#include <chrono>
#include <thread>

namespace
{
class AppOnScreenTest : public AppFixture
{
};

RECT RectOf(HWND w)
{
    RECT r{};
    ::GetWindowRect(w, &r);
    return r;
}

} // namespace

TEST_F(AppOnScreenTest, AFirstStartFillsTheScreenDownToTheTabAndStatusBars)
{
    GF_OPEN_SCREEN("1024x700x24");
    Start();
    ASSERT_TRUE(IsZoomed(Frame()->GetSafeHwnd()));
    const RECT frame = RectOf(Frame()->GetSafeHwnd());
    EXPECT_EQ(frame.left, 0);
    EXPECT_EQ(frame.top, 0);
    EXPECT_EQ(frame.right, 1024);
    EXPECT_EQ(frame.bottom, 700);
    const RECT status = RectOf(Frame()->GetStatusBar().GetSafeHwnd());
    const RECT tabs = RectOf(Frame()->GetTabBar().GetSafeHwnd());
    EXPECT_LE(status.bottom, 700);
    EXPECT_EQ(tabs.bottom, status.top);
    // The four panes: Images at the left, Adjustment and Quick Help at the right, Browser at the side.
    CDockingPaneManager& panes = Frame()->GetPaneManager();
    const RECT images = RectOf(panes.FindPane(CMainFrame::kImagesPane)->GetPaneHwnd());
    const RECT adjust = RectOf(panes.FindPane(CMainFrame::kAdjustmentPane)->GetPaneHwnd());
    EXPECT_LT(images.right, adjust.left);
    EXPECT_LE(adjust.right, 1024);
    struct Probe
    {
        const char* what;
        POINT at;
        COLORREF colour;
    };
    const Probe probes[] = {
        {"status bar top row", {status.left + 30, status.top}, RGB(84, 191, 255)},
        {"tab bar's selection strip", {tabs.left + 5, tabs.top}, RGB(86, 152, 233)},
    };
    gf::Pixels shot;
    bool ok = false;
    gf::testing::PumpUntil(x, nullptr, [] { gf::testing::RunUntilIdle(); }, [&] {
        ok = GrabScreen(x, shot);
        for (const Probe& p : probes)
            ok = ok && p.at.x < shot.width && p.at.y < shot.height && shot.At(p.at.x, p.at.y) == p.colour;
        return ok;
    });
    if (!ok)
    {
        for (const Probe& p : probes)
            if (p.at.x < shot.width && p.at.y < shot.height)
                EXPECT_EQ(shot.At(p.at.x, p.at.y), p.colour) << p.what;
            else
                ADD_FAILURE() << p.what << " off the screen";
        ADD_FAILURE() << "screen kept in " << gf::SaveFailureImage(shot, "AppOnScreen.FirstStart");
    }
    app.reset();
    Drain();
}
