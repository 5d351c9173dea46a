// The main frame's dark look: the bars drawn by its themes, in memory and on a private Xvfb screen.
#include "app/MainFrame.h"
#include "platform/display/Display.h"
#include "platform/files/Profile.h"
#include "platform/gdi/Testing.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/MenuBar.h"
#include "platform/ui/Testing.h"
#include "resources/Menus.h"
#include "tests/support/EnvVar.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestSurface.h"
#include "tests/support/Xvfb.h"
#include "ui/controls/BlackCommandBarsTheme.h"
#include "ui/controls/BlackDockingPaneTheme.h"

#include <gtest/gtest.h>

// After gtest: X defines macros (None) that gtest uses as names.
#include "tests/support/ScreenSession.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/support/XScreenGrab.h"
#include "tests/support/PumpUntil.h"
// X names a fill style so; the paint manager names a function.
#undef FillSolid

#include <chrono>
#include <optional>
#include <thread>

namespace
{
// Takes every WM_QUIT left in the queue, such as one the frame's destruction may post, so that
// none reaches a later pump or test.
void DrainQuit()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
    {
    }
}
} // namespace

TEST(MainFrameLook, TheFrameInstallsTheDarkThemesAndItsBarsDrawThroughThem)
{
    // A fresh config directory, and a profile store reset on both sides of the frame's scope, keep
    // earlier tests' settings out and this test's settings from leaking on.
    TempDir dir;
    EnvVar config{"XDG_CONFIG_HOME", dir.Path()};
    gf::ResetProfileStore();
    gf::res::InstallResources();
    {
        // The inner scope destroys the frame before the closing ResetProfileStore.
        CMainFrame frame;
        ASSERT_TRUE(frame.LoadFrame(u"GlowFurnace"));
        // The paint manager is reached through CCommandBars rather than the frame: the cast checks
        // that loading the frame made the dark command bars theme the one in use.
        auto* theme = dynamic_cast<CBlackCommandBarsTheme*>(CCommandBars::GetPaintManager());
        ASSERT_NE(theme, nullptr);
        EXPECT_NE(dynamic_cast<CBlackDockingPaneTheme*>(frame.GetPaneManager().GetCurrentTheme()), nullptr);
        // The pane theme starts with captions off, as a locked layout has them.
        EXPECT_FALSE(frame.GetPaneManager().GetCurrentTheme()->GetShowCaption()) << "the layout starts locked";

        // The "Tools" toolbar docked at the left: gripper dots in a row at y 6, shadow line on the right edge.
        CToolBar* tools = frame.GetCommandBars()->GetAt(1);
        ASSERT_NE(tools, nullptr);
        // The probes below assume the left-docked layout: a horizontal gripper row at the top and
        // a shadow line down the right edge.
        ASSERT_EQ(tools->GetPosition(), xtpBarLeft);
        const RECT body = tools->GetBodyRect();
        const int w = body.right - body.left, h = body.bottom - body.top;
        // The size floors keep every probe inside the body; the dot loop below needs w of at least
        // 18 to reach its two dots.
        ASSERT_GT(w, 16);
        ASSERT_GT(h, 40);
        // The surface is 4 pixels larger than the body's right and bottom, so the last column and
        // row the theme paints can still be read.
        TestSurface s(body.right + 4, body.bottom + 4);
        theme->PaintBarBackground(s.dc, tools);
        // Asked to draw with a DC and TRUE, the gripper reports no size; asked with no DC and
        // FALSE, it reports 9 pixels of height and no width.
        EXPECT_EQ(theme->PaintGripper(s.dc, tools, TRUE), CSize(0, 0));
        EXPECT_EQ(theme->PaintGripper(nullptr, tools, FALSE), CSize(0, 9));
        const gf::Pixels px = gf::ReadPixels(s.dc);
        const COLORREF dot = RGB(80, 85, 100), panel = RGB(132, 137, 150), line = RGB(59, 59, 59);
        int dots = 0;
        // Dots start at x 5 and repeat every 4 pixels, each made of two diagonal pixels, (x,6) and
        // (x+1,7); for w 40 that gives x 5, 9, … 29, which is seven dots.
        for (int x = 5; x < w - 8; x += 4, ++dots)
            for (const POINT p : {POINT{x, 6}, POINT{x + 1, 7}})
                EXPECT_EQ(px.At(body.left + p.x, body.top + p.y), dot) << p.x << "," << p.y;
        EXPECT_GE(dots, 2);
        // x 7 falls between the dots at 5 and 9.
        EXPECT_EQ(px.At(body.left + 7, body.top + 6), panel) << "between two dots";
        EXPECT_EQ(px.At(body.left + 5, body.top + 9), panel) << "only one row";
        // The line covers y 5 to h-3 inclusive; the two probes below check the first pixel above
        // it and the pixel below it.
        for (int y : {5, h / 2, h - 3})
            EXPECT_EQ(px.At(body.right - 1, body.top + y), line) << y;
        EXPECT_NE(px.At(body.right - 1, body.top + 4), line) << "the line starts 5 pixels down";
        EXPECT_NE(px.At(body.right - 1, body.bottom - 2), line) << "and is 7 pixels shorter than the bar";
        EXPECT_EQ(px.At(body.left + 4, body.top + 1), dot) << "the 3-pixel margin at the top";

        // A narrow menu bar is still filled as far as half the screen.
        CMenuBar* menu = frame.GetCommandBars()->GetMenuBar();
        ASSERT_NE(menu, nullptr);
        // Half the screen width is the least the theme fills for a menu bar, however narrow it is.
        const int half = GetSystemMetrics(SM_CXSCREEN) / 2;
        RECT old;
        menu->GetWindowRect(&old);
        // Only the size changes, to 100 by 22; SWP_NOMOVE keeps the bar where it was.
        menu->SetWindowPos(nullptr, 0, 0, 100, 22, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The surface is 10 pixels wider than half, so a pixel past the fill still shows the
        // surface's own background.
        TestSurface m(half + 10, 22);
        theme->PaintBarBackground(m.dc, menu);
        const gf::Pixels mp = gf::ReadPixels(m.dc);
        // x 50 lies inside the 100-pixel bar, and half-1 lies well past it yet is still filled;
        // half+5 stays the surface background.
        EXPECT_EQ(mp.At(50, 10), dot);
        EXPECT_EQ(mp.At(half - 1, 10), dot);
        EXPECT_EQ(mp.At(half + 5, 10), TestSurface::kBack);
        // The frame is destroyed, pending work is run, and any quit it posted is dropped, all
        // before the scope ends.
        frame.DestroyWindow();
        gf::testing::RunUntilIdle();
        DrainQuit();
    }
    gf::ResetProfileStore();
}

TEST(MainFrameLook, OnScreenTheMenuBarToolbarsAndStatusBarAreDark)
{
    // The x that GrabScreen and PumpUntil take below comes from this macro's session.
    GF_OPEN_SCREEN("1024x768x24");
    gf::res::InstallResources();
    // A normal frame placed inside the screen.
    WriteProfileInt(u"Frame", u"Status", SW_SHOWNORMAL);
    WriteProfileInt(u"Frame", u"Top", 0);
    WriteProfileInt(u"Frame", u"Left", 0);
    WriteProfileInt(u"Frame", u"Bottom", 700);
    WriteProfileInt(u"Frame", u"Right", 1000);
    {
        CMainFrame frame;
        ASSERT_TRUE(frame.LoadFrame(u"GlowFurnace"));
        auto rectOf = [](HWND w) {
            RECT r{};
            ::GetWindowRect(w, &r);
            return r;
        };
        const RECT menu = rectOf(frame.GetCommandBars()->GetMenuBar()->GetSafeHwnd());
        CToolBar* standard = frame.GetCommandBars()->GetAt(0);
        const RECT tool = rectOf(standard->GetSafeHwnd());
        // The body rect is relative to the toolbar window, so the probes add it to the window's
        // screen origin.
        const RECT body = standard->GetBodyRect();
        const RECT status = rectOf(frame.GetStatusBar().GetSafeHwnd());
        struct Probe
        {
            const char* what;
            POINT at;
            COLORREF colour;
        };
        // Each probe pairs a screen point with the colour the dark theme should leave there.
        const Probe probes[] = {
            {"menu bar, right of its items", {menu.right - 4, (menu.top + menu.bottom) / 2}, RGB(80, 85, 100)},
            {"toolbar body", {tool.left + body.left + 4, tool.top + body.top + 2}, RGB(132, 137, 150)},
            {"toolbar shadow line", {tool.left + body.left + 8, tool.top + body.bottom - 1}, RGB(59, 59, 59)},
            {"status bar top row", {status.left + 30, status.top}, RGB(84, 191, 255)},
            {"status bar face", {status.left + 1, status.bottom - 2}, RGB(80, 85, 100)},
        };
        gf::Pixels shot;
        auto grab = [&] { return GrabScreen(x, shot); };
        // Returns false as soon as any probe falls outside the shot or differs in colour.
        auto allDark = [&] {
            for (const Probe& p : probes)
                if (p.at.x < 0 || p.at.y < 0 || p.at.x >= shot.width || p.at.y >= shot.height ||
                    shot.At(p.at.x, p.at.y) != p.colour)
                    return false;
            return true;
        };
        bool ok = false;
        // Each round runs idle work and then grabs the screen; ok keeps the last round's outcome,
        // since PumpUntil's own result is not used.
        gf::testing::PumpUntil(x, nullptr, [] { gf::testing::RunUntilIdle(); }, [&] { return ok = grab() && allDark(); });
        // On failure each probe is reported on its own, off-screen ones included, and the grab is
        // saved so the wrong colours can be seen.
        if (!ok)
        {
            for (const Probe& p : probes)
                if (p.at.x >= 0 && p.at.y >= 0 && p.at.x < shot.width && p.at.y < shot.height)
                    EXPECT_EQ(shot.At(p.at.x, p.at.y), p.colour) << p.what << " at " << p.at.x << "," << p.at.y;
                else
                    ADD_FAILURE() << p.what << " off the screen at " << p.at.x << "," << p.at.y;
            ADD_FAILURE() << "screen kept in " << gf::SaveFailureImage(shot, "MainFrameLook.OnScreen");
        }
        frame.DestroyWindow();
        gf::testing::RunUntilIdle();
        DrainQuit();
    }
}
