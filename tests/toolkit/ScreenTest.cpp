// The demo frame on a private Xvfb server: it appears with its bars and panes,
// and a click on a toolbar button pushed through SDL reaches the frame as its command.
#include "DemoFrame.h"

#include "platform/display/Display.h"
#include "platform/files/Profile.h"
#include "resources/CommandIds.h"
#include "resources/Menus.h"
#include "tests/support/Xvfb.h"

#include <gtest/gtest.h>

// After gtest: X defines macros (None) that gtest uses as names.
#include "tests/support/ScreenSession.h"
#include "tests/support/XScreen.h"
#include "tests/support/PumpUntil.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <optional>
#include <thread>

namespace
{
// Pumps the loop until pred holds (or the deadline passes).
template <typename Pred>
bool PumpUntil(demo::DemoFrame& frame, Display* x, Pred pred)
{
    return gf::testing::PumpUntil(x, nullptr, [&] { demo::Pump(&frame); }, pred);
}
} // namespace

TEST(ToolkitOnScreen, TheDemoFrameAppearsAndTakesAToolbarClick)
{
    GF_OPEN_SCREEN("1024x768x24");
    gf::res::InstallResources();
    {
        demo::DemoFrame frame;
        ASSERT_TRUE(frame.Make(0, 0, 1000, 700));
        // The splitter's top view shows its colour where the layout put it.
        const RECT pane = frame.GetPaneRect();
        const POINT inView{pane.left + 40, pane.top + 40};
        EXPECT_TRUE(PumpUntil(frame, x, [&] { return ScreenPixel(x, inView.x, inView.y) == demo::ViewTop; }))
            << "the top view at " << inView.x << "," << inView.y;

        CToolBar* standard = frame.GetCommandBars()->GetAt(0);
        const RECT button = standard->FindControl(cmd::kFileOpen)->GetRect();
        POINT at{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
        MapWindowPoints(standard->GetSafeHwnd(), frame.GetSafeHwnd(), &at, 1);
        const uint32_t id = gf::display::ScreenWindowId(frame.GetSafeHwnd());
        ASSERT_NE(id, 0u);
        PushButton(id, SDL_MOUSEBUTTONDOWN, at.x, at.y);
        PushButton(id, SDL_MOUSEBUTTONUP, at.x, at.y);
        EXPECT_TRUE(PumpUntil(frame, x, [&] { return !frame.commands.empty(); }));
        EXPECT_EQ(frame.commands, std::vector<UINT>{cmd::kFileOpen});
    }
}
