// The script dialog on a private Xvfb screen: opened from a script object, it shows the
// code editor, the console and the preview.

#include "scripting/editor/ScriptDlg.h"

#include "scripting/GraphScript.h"

#include "flow/GraphConstants.h"
#include "platform/display/Display.h"
#include "platform/gdi/Testing.h"
#include "platform/ui/Testing.h"
#include "resources/Menus.h"
#include "tests/objects/ObjectHarness.h"
#include "tests/support/Xvfb.h"
#include "ui/controls/Palette.h"

#include <gtest/gtest.h>

#include "tests/support/ScreenSession.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/support/XScreenGrab.h"
#include "tests/support/PumpUntil.h"

#include <chrono>
#include <functional>
#include <thread>

// The leak checker's suppressions for this program: fontconfig's caches (as the drawing
// layer gives them) and the D-Bus connection SDL opens on a screen and keeps for the
// process. Unused without the checker.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

namespace
{
// Runs `during` on the script dialog the object opens, from inside its modal loop.
class ScreenDialogDriver : public CWnd
{
public:
    std::function<void(CScriptDlg&)> during;
    bool found = false;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_APP)
            return CWnd::WindowProc(message, wParam, lParam);
        CScriptDlg* dlg = nullptr;
        ::EnumWindows(
            [](HWND h, LPARAM out) -> BOOL {
                auto* found = dynamic_cast<CScriptDlg*>(CWnd::FromHandlePermanent(h));
                if (found && ::IsWindowVisible(h))
                    *reinterpret_cast<CScriptDlg**>(out) = found;
                return found == nullptr;
            },
            reinterpret_cast<LPARAM>(&dlg));
        found = dlg != nullptr;
        if (dlg)
        {
            if (during)
                during(*dlg);
            dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
        return 0;
    }
};

COLORREF ScreenPixel(Display* x, POINT at)
{
    XImage* img = XGetImage(x, DefaultRootWindow(x), at.x, at.y, 1, 1, AllPlanes, ZPixmap);
    if (!img)
        return CLR_INVALID;
    const unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

} // namespace

TEST(ScriptDlgScreen, OpenedFromAScriptObjectItShowsEditorConsoleAndPreview)
{
    // The size the layer reports for the screen, so that the dialog (0.85 of it) is whole on it.
    GF_OPEN_SCREEN("1920x1080x24");
    gf::res::InstallResources();
    InstallScriptEditor();

    auto node = MakeObjectAs<CGraphScript>(NODE_SCRIPT);
    ASSERT_NE(node, nullptr);
    node->Host().m_strSource = CString(u"void main()\r\n{\r\n   image img(INPUT);\r\n   img.SetOutput();\r\n}\r\n");

    ScreenDialogDriver driver;
    ASSERT_TRUE(driver.CreateEx(0, nullptr, u"", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    driver.during = [&](CScriptDlg& d) {
        // A test run fills the preview with the object's input (the checkerboard).
        d.OnRun();
        struct Probe
        {
            const char* what;
            HWND wnd;
            POINT at; // screen point
            COLORREF drawn;
        };
        std::vector<Probe> probes;
        for (const auto& [what, wnd] : {std::pair{"editor", d.m_editor.m_hWnd}, std::pair{"console", d.m_console.m_hWnd},
                                        std::pair{"preview", d.m_preview.m_hWnd}})
        {
            ASSERT_NE(wnd, nullptr) << what;
            RECT r{};
            ::GetWindowRect(wnd, &r);
            // A point of the window's own drawing, away from its edges.
            const POINT local{(r.right - r.left) / 3, (r.bottom - r.top) / 3};
            probes.push_back({what, wnd, POINT{r.left + local.x, r.top + local.y}, 0});
        }
        gf::Pixels shot;
        bool ok = false;
        gf::testing::PumpUntil(x, nullptr, [] { gf::testing::RunUntilIdle(); }, [&] {
            ok = true;
            for (Probe& p : probes)
            {
                POINT client = p.at;
                ::ScreenToClient(p.wnd, &client);
                const gf::Pixels own = gf::testing::WindowPixels(p.wnd);
                if (client.x < 0 || client.y < 0 || client.x >= own.width || client.y >= own.height ||
                    p.at.x >= 1920 || p.at.y >= 1080)
                {
                    ok = false;
                    continue;
                }
                p.drawn = own.At(client.x, client.y);
                if (ScreenPixel(x, p.at) != p.drawn || p.drawn == gf::theme::kPanel)
                    ok = false;
            }
            return ok;
        });
        if (!ok && GrabScreen(x, shot))
        {
            for (const Probe& p : probes)
            {
                if (p.at.x < shot.width && p.at.y < shot.height)
                {
                    EXPECT_NE(p.drawn, gf::theme::kPanel) << p.what << ": the panel shows where it should be";
                    EXPECT_EQ(shot.At(p.at.x, p.at.y), p.drawn) << p.what << " at " << p.at.x << "," << p.at.y << " visible " << ::IsWindowVisible(p.wnd);
                }
                else
                    ADD_FAILURE() << p.what << " off the screen";
            }
            ADD_FAILURE() << "screen kept in " << gf::SaveFailureImage(shot, "ScriptDlgScreen.Opened");
        }
    };
    driver.PostMessage(WM_APP);
    EXPECT_EQ(node->OnDoubleClick(CPoint(0, 0)), 1);
    EXPECT_TRUE(driver.found);
    SetScriptEditor(nullptr);
    driver.DestroyWindow();
    gf::testing::RunUntilIdle();
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
    {
    }
}
