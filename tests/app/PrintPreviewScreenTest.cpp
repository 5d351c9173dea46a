// The print preview on a real screen (a private Xvfb): it opens over the main
// frame, zooms and closes. With GF_PRINT_SHOTS naming a folder, the screens are
// kept there as PNG files.
#include "tests/app/AppFixture.h"

#include "platform/gdi/Testing.h"
#include "platform/ui/Print.h"
#include "platform/ui/PrintPreview.h"
#include "tests/support/Xvfb.h"
#include "tests/support/ProgramLoop.h"

#include <gtest/gtest.h>

#include "tests/support/ScreenSession.h"

#include <X11/Xlib.h>

#include "tests/support/PumpUntil.h"
#include "tests/support/XScreenGrab.h"

#include <cstdlib>
#include <functional>

namespace
{
void PumpAll()
{
    gf::testing::PumpProgramLoop();
}

// Grabs the screen until `shows` holds for it (the server catches up with what the
// program presented); the last grab stays in `shot`.
bool ScreenShows(Display* x, gf::Pixels& shot, const std::function<bool(const gf::Pixels&)>& shows)
{
    return gf::testing::PumpUntil(x, nullptr, PumpAll, [&] { return GrabScreen(x, shot) && shows(shot); });
}

void Keep(const gf::Pixels& shot, const char* name)
{
    if (const char* folder = std::getenv("GF_PRINT_SHOTS"))
        gf::WritePng(shot, std::string(folder) + "/" + name + ".png");
}

COLORREF At(const gf::Pixels& px, POINT p)
{
    return px.At(p.x, p.y);
}
} // namespace

TEST(PrintPreviewOnScreen, OpensOverTheFrameZoomsAndCloses)
{
    GF_OPEN_SCREEN("1280x800x24");
    TempDir dir;
    EnvVar data{"XDG_DATA_HOME", dir.Path() + "/data"};
    EnvVar cups{"CUPS_SERVER", dir.Path() + "/no-cups.sock"};
    gf::res::InstallResources();
    CSplashWnd::EnableSplashScreen(FALSE);
    WriteProfileInt(u"Settings", u"WelcomeStart", 0);
    gf::print::SessionChoice() = gf::print::Choice{};
    {
        RecordingApp app;
        ASSERT_TRUE(StartAsTheProgram(app));
        CMainFrame* frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
        PumpAll();
        gf::Pixels shot;

        frame->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
        CPrintPreviewWnd* preview = CPrintPreviewWnd::Current();
        ASSERT_NE(preview, nullptr);
        // Where the preview's sheet and its grey ground lie on the screen.
        auto onScreen = [&](POINT p) {
            ::ClientToScreen(preview->GetSafeHwnd(), &p);
            return p;
        };
        const CRect sheet = preview->SheetRect();
        const POINT ground = onScreen(POINT{sheet.left - 20, sheet.CenterPoint().y});
        const POINT paper = onScreen(POINT{sheet.CenterPoint().x, sheet.bottom - 6});
        const POINT drawn = onScreen(POINT{sheet.left + 6, sheet.top + 6});
        const POINT bar = onScreen(POINT{4, 4});
        const bool shown = ScreenShows(x, shot, [&](const gf::Pixels& s) {
            return At(s, ground) == CPrintPreviewWnd::kBackground && At(s, paper) == RGB(255, 255, 255) &&
                   At(s, drawn) != RGB(255, 255, 255) && At(s, bar) == RGB(240, 240, 240);
        });
        Keep(shot, "preview-open");
        EXPECT_TRUE(shown) << "the preview did not show: " << gf::SaveFailureImage(shot, "PrintPreviewOnScreen.open");

        // Zoom In: the sheet doubles and covers the grey ground at its left.
        const int width = sheet.Width();
        ::SendMessage(preview->GetSafeHwnd(), WM_COMMAND, CPrintPreviewWnd::IDC_PREVIEW_ZOOM_IN, 0);
        EXPECT_EQ(preview->GetZoom(), 1);
        EXPECT_NEAR(preview->SheetRect().Width(), 2 * width, 2);
        const bool zoomed =
            ScreenShows(x, shot, [&](const gf::Pixels& s) { return At(s, ground) != CPrintPreviewWnd::kBackground; });
        Keep(shot, "preview-zoomed");
        EXPECT_TRUE(zoomed) << gf::SaveFailureImage(shot, "PrintPreviewOnScreen.zoom");

        // Esc closes it: the frame's own windows show again where the bar and the paper were.
        ::SetFocus(preview->GetSafeHwnd());
        gf::testing::PressKey(VK_ESCAPE);
        PumpAll();
        EXPECT_EQ(CPrintPreviewWnd::Current(), nullptr);
        const bool closed = ScreenShows(x, shot, [&](const gf::Pixels& s) {
            return At(s, bar) != RGB(240, 240, 240) && At(s, paper) != RGB(255, 255, 255);
        });
        Keep(shot, "preview-closed");
        EXPECT_TRUE(closed) << gf::SaveFailureImage(shot, "PrintPreviewOnScreen.close");
        frame->DestroyWindow();
        PumpAll();
        gf::testing::RunUntilIdle();
    }
    gf::print::SessionChoice() = gf::print::Choice{};
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
    {
    }
}
