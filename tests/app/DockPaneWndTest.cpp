// A pane dialog as a docking pane holds it: a one-pixel frame and the toolkit's font.
#include "app/DockPaneWnd.h"
#include "platform/ui/Testing.h"
#include "resources/Menus.h"
#include "ui/controls/BlackDlg.h"

#include <gtest/gtest.h>

TEST(DockPaneWnd, TheContentSitsInsideAOnePixelFrameInTheToolkitsFont)
{
    gf::res::InstallResources();
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 600}, nullptr, 0));
    CDockPaneWnd<CBlackPaneDlg> pane(234);
    ASSERT_TRUE(pane.Create(&host));
    RECT window{}, client{};
    pane.GetWindowRect(&window);
    pane.GetClientRect(&client);
    // The client area is two pixels smaller than the window each way, one frame pixel per side: a
    // window 200 wide gives a client width of 198.
    EXPECT_EQ(client.right, window.right - window.left - 2);
    EXPECT_EQ(client.bottom, window.bottom - window.top - 2);
    POINT origin{0, 0};
    ClientToScreen(pane.GetSafeHwnd(), &origin);
    // The client origin lies one pixel inside the window's corner, so the frame is split evenly
    // rather than sitting on one side.
    EXPECT_EQ(origin.x, window.left + 1);
    EXPECT_EQ(origin.y, window.top + 1);
    CPaintManager* paint = CCommandBars::GetPaintManager();
    // With no toolkit paint manager, the stock GUI font is the expected one.
    const HFONT expected = paint ? paint->GetRegularFont() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    EXPECT_EQ(reinterpret_cast<HFONT>(pane.SendMessage(WM_GETFONT)), expected);
    pane.DestroyWindow();
    host.DestroyWindow();
    // Drains the messages the two destroyed windows leave, so none reach a later test.
    gf::testing::RunUntilIdle();
}
