/*
 * Tests of the main frame as LoadFrame builds it: its placement read from the "Frame" profile keys
 * and written back on close, its bars, tab bar, docking panes and splitter, the layout one frame
 * leaves for the next, the View menu's Status Bar toggle, and whether every check box label fits
 * the adjustment pane. Each test runs against a profile store reset around it, with the
 * configuration home pointed at a temporary directory. Closing a frame leaves WM_QUIT queued, so
 * each test either pumps until GetMessage returns 0 or strips that message before another loop can
 * see it.
 */
#include "app/MainFrame.h"
#include "app/DockPaneWnd.h"
#include "app/Pane2Dlg.h"
#include "flow/GraphConstants.h"
#include "flow/GraphNode.h"
#include "flow/NodeRegistry.h"
#include "platform/gdi/Win32Gdi.h"

#include <memory>
#include "platform/files/Profile.h"
#include "platform/ui/Testing.h"
#include "resources/Menus.h"
#include "tests/support/EnvVar.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace
{
class MainFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gf::ResetProfileStore();
        gf::res::InstallResources();
    }
    // Reset again so values one test writes never reach the next.
    void TearDown() override { gf::ResetProfileStore(); }
    TempDir dir;
    // Declared after dir, so dir.Path() exists when it is built; both are constructed before SetUp
    // resets the store.
    EnvVar config{"XDG_CONFIG_HOME", dir.Path()};
};

struct PlacementCase
{
    // Values written to the Frame section before LoadFrame reads them.
    int status, top, left, bottom, right;
    // The ShowCommand the frame is expected to choose.
    int show;
    // RECT order is left, top, right, bottom, unlike the fields above: {1, 20, 30, 420, 630}
    // expects {30, 20, 630, 420}.
    RECT rect; // when not maximised
};
} // namespace

TEST_F(MainFrameTest, PlacementComesFromTheProfile)
{
    // Used by the off-edge case. A 200 by 100 window stored at (cx − 10, cy − 10) is expected to
    // move so that its top-left sits an icon's width and height inside the screen's bottom-right
    // corner, with its size kept.
    const int cxIcon = GetSystemMetrics(SM_CXICON), cyIcon = GetSystemMetrics(SM_CYICON);
    const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    const PlacementCase cases[] = {
        {1, 20, 30, 420, 630, SW_SHOWNORMAL, {30, 20, 630, 420}},
        // A missing value (its default) anywhere: maximised.
        {1, 20, -10, 420, 630, SW_SHOWMAXIMIZED, {}},
        {1, -10, 30, 420, 630, SW_SHOWMAXIMIZED, {}},
        {1, 20, 30, -10, 630, SW_SHOWMAXIMIZED, {}},
        {1, 20, 30, 420, -10, SW_SHOWMAXIMIZED, {}},
        {-1, 20, 30, 420, 630, SW_SHOWMAXIMIZED, {}},
        // Kept on the screen by at least an icon's size.
        {1, cy - 10, cx - 10, cy + 90, cx + 190, SW_SHOWNORMAL,
         {cx - cxIcon, cy - cyIcon, cx - cxIcon + 200, cy - cyIcon + 100}},
        // Off every screen (a screen since removed): as if none was stored.
        {1, cy + 50, cx + 50, cy + 150, cx + 250, SW_SHOWMAXIMIZED, {}},
        {1, -500, -900, -100, -300, SW_SHOWMAXIMIZED, {}},
        // A saved hidden state still shows the frame.
        {0, 20, 30, 420, 630, SW_SHOWNORMAL, {30, 20, 630, 420}},
    };
    for (const auto& c : cases)
    {
        WriteProfileInt(u"Frame", u"Status", c.status);
        WriteProfileInt(u"Frame", u"Top", c.top);
        WriteProfileInt(u"Frame", u"Left", c.left);
        WriteProfileInt(u"Frame", u"Bottom", c.bottom);
        WriteProfileInt(u"Frame", u"Right", c.right);
        CMainFrame frame;
        ASSERT_TRUE(frame.LoadFrame(u"GlowFurnace"));
        // Streams status and left so a failing case can be told apart from the others.
        EXPECT_EQ(frame.ShowCommand(), c.show) << c.status << " " << c.left;
        EXPECT_EQ(IsZoomed(frame) != FALSE, c.show == SW_SHOWMAXIMIZED);
        EXPECT_TRUE(IsWindowVisible(frame));
        // Whatever the stored state, the frame has no caption and clips its children.
        const LONG style = GetWindowLong(frame, GWL_STYLE);
        EXPECT_EQ(style & WS_CAPTION, 0);
        EXPECT_NE(style & WS_CLIPCHILDREN, 0);
        if (c.show != SW_SHOWMAXIMIZED)
        {
            RECT r;
            GetWindowRect(frame, &r);
            EXPECT_EQ(r.left, c.rect.left);
            EXPECT_EQ(r.top, c.rect.top);
            EXPECT_EQ(r.right, c.rect.right);
            EXPECT_EQ(r.bottom, c.rect.bottom);
        }
        // The quit message left by the destroyed frame is removed so it cannot end the next case's
        // or a later test's message loop.
        frame.DestroyWindow();
        gf::testing::RunUntilIdle();
        MSG msg;
        while (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        {
        }
    }
}

TEST_F(MainFrameTest, CloseWritesThePlacementAndEndsTheLoop)
{
    CMainFrame frame;
    ASSERT_TRUE(frame.LoadFrame(u"GlowFurnace")); // empty profile: maximised
    EXPECT_TRUE(IsZoomed(frame));
    // Restored first so the status written on close is SW_SHOWNORMAL. Then 500 by 300 at (70, 60)
    // gives a right edge of 570 and a bottom of 360.
    ShowWindow(frame, SW_SHOWNORMAL);
    MoveWindow(frame, 70, 60, 500, 300, TRUE);
    PostMessage(frame, WM_CLOSE, 0, 0);
    MSG msg;
    int result = -1;
    // Pumps until the close posts WM_QUIT. GetMessage then returns 0, and msg.wParam carries the
    // exit code, which is expected to be 0.
    while ((result = GetMessage(&msg, nullptr, 0, 0)) > 0)
        DispatchMessage(&msg);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_FALSE(IsWindow(frame.GetSafeHwnd()));
    EXPECT_EQ(static_cast<int>(GetProfileInt(u"Frame", u"Status", -1)), SW_SHOWNORMAL);
    // The −10 defaults make a missing key fail these checks.
    EXPECT_EQ(static_cast<int>(GetProfileInt(u"Frame", u"Left", -10)), 70);
    EXPECT_EQ(static_cast<int>(GetProfileInt(u"Frame", u"Top", -10)), 60);
    EXPECT_EQ(static_cast<int>(GetProfileInt(u"Frame", u"Right", -10)), 570);
    EXPECT_EQ(static_cast<int>(GetProfileInt(u"Frame", u"Bottom", -10)), 360);

    // The next frame opens where this one was.
    CMainFrame again;
    // The stored normal status keeps this frame restored rather than maximised.
    ASSERT_TRUE(again.LoadFrame(u"GlowFurnace"));
    RECT r;
    GetWindowRect(again, &r);
    EXPECT_EQ(r.left, 70);
    EXPECT_EQ(r.bottom, 360);
    EXPECT_FALSE(IsZoomed(again));
}

TEST_F(MainFrameTest, TheFrameHasItsBarsPanesAndSplitterAndKeepsItsLayout)
{
    {
        // Scoped so this frame is destroyed before the second frame reads the layout it saved.
        CMainFrame frame;
        ASSERT_TRUE(frame.LoadFrame(u"GlowFurnace"));
        CCommandBars* bars = frame.GetCommandBars();
        ASSERT_NE(bars, nullptr);
        ASSERT_NE(bars->GetMenuBar(), nullptr);
        // The counts, ids and sizes below are those the frame builds. Changing its bars, panes or
        // resources moves them.
        EXPECT_EQ(bars->GetMenuBar()->GetControlCount(), 9);
        ASSERT_EQ(bars->GetCount(), 2);
        EXPECT_EQ(bars->GetAt(0)->GetResourceID(), 128u);
        EXPECT_EQ(bars->GetAt(1)->GetPosition(), xtpBarLeft);
        ASSERT_NE(frame.GetFindCombo(), nullptr);
        EXPECT_EQ(frame.GetFindCombo()->GetWidth(), 100);
        EXPECT_EQ(frame.GetStatusBar().GetDlgCtrlID(), AFX_IDW_STATUS_BAR);
        EXPECT_EQ(frame.GetSplitter().GetDlgCtrlID(), 0xE900);
        // The tab bar: 21 px along the bottom, just above the status bar.
        CTabBar& tabs = frame.GetTabBar();
        EXPECT_EQ(tabs.GetDlgCtrlID(), 260);
        EXPECT_EQ(tabs.GetBarStyle(), 0x8208u);
        EXPECT_EQ(tabs.GetTabCount(), 2);
        RECT tabRect{}, statusRect{};
        tabs.GetWindowRect(&tabRect);
        frame.GetStatusBar().GetWindowRect(&statusRect);
        EXPECT_EQ(tabRect.bottom - tabRect.top, 21);
        // A bottom edge touching the status bar's top, together with an equal width, puts the tab
        // bar right above the status bar across the frame.
        EXPECT_EQ(tabRect.bottom, statusRect.top);
        EXPECT_EQ(tabRect.right - tabRect.left, statusRect.right - statusRect.left);
        CDockingPaneManager& panes = frame.GetPaneManager();
        EXPECT_EQ(panes.GetPaneCount(), 4);
        // Pane 255 starts hidden and must stay so after reopening. Pane 259 is closed below to
        // check that a closed pane is remembered too.
        EXPECT_TRUE(panes.FindPane(255)->IsHidden());
        EXPECT_EQ(panes.FindPane(253)->GetOptions(), 3u);
        EXPECT_FALSE(panes.GetCurrentTheme()->GetShowCaption());
        // Closed and reopened, the frame keeps a closed pane closed and a hidden bar hidden.
        panes.ClosePane(259);
        bars->GetAt(1)->ShowWindow(SW_HIDE);
        // The close is pumped through to its WM_QUIT so it has run fully before the scope ends.
        PostMessage(frame, WM_CLOSE, 0, 0);
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0)
            DispatchMessage(&msg);
    }
    // A fresh frame reads back the layout the first one left.
    CMainFrame again;
    ASSERT_TRUE(again.LoadFrame(u"GlowFurnace"));
    EXPECT_TRUE(again.GetPaneManager().FindPane(259)->IsClosed());
    EXPECT_TRUE(again.GetPaneManager().FindPane(255)->IsHidden());
    EXPECT_FALSE(again.GetCommandBars()->GetAt(1)->IsWindowVisible());
    again.DestroyWindow();
    gf::testing::RunUntilIdle();
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
    {
    }
}

namespace
{
// View > Menu Bars, as the menu bar shows it: its items updated by the frame.
HMENU MenuBarsPopup(CMainFrame& frame, HMENU menu)
{
    // Searches the submenus of each top-level popup for one that holds the Status Bar command. The
    // outer loop stops after the first popup that yields one.
    HMENU bars = nullptr;
    for (int i = 0; i < GetMenuItemCount(menu) && !bars; ++i)
    {
        HMENU popup = GetSubMenu(menu, i);
        for (int j = 0; popup && j < GetMenuItemCount(popup); ++j)
            if (HMENU sub = GetSubMenu(popup, j);
                sub && GetMenuState(sub, cmd::kViewStatusBar, MF_BYCOMMAND) != static_cast<UINT>(-1))
                bars = sub;
    }
    // Has the frame set the items' checked and greyed states, as they would be before the menu
    // shows. A null result means no such submenu was found.
    if (bars)
        gf::ui::UpdateMenuCommands(bars, &frame, TRUE);
    return bars;
}

void CloseFrame(CMainFrame& frame)
{
    // Pumps until the WM_QUIT the close posts, so the frame's close handling has run when this
    // returns.
    PostMessage(frame, WM_CLOSE, 0, 0);
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0)
        DispatchMessage(&msg);
}
} // namespace

TEST_F(MainFrameTest, StatusBarShowsAndHidesItsBarWithACheckMarkAndTheLayoutKeepsIt)
{
    // The same menu serves all three frames and is destroyed only at the end.
    HMENU menu = LoadMenu(nullptr, MAKEINTRESOURCE(128));
    ASSERT_NE(menu, nullptr);
    {
        CMainFrame frame;
        ASSERT_TRUE(frame.LoadFrame(u"GlowFurnace"));
        HWND status = frame.GetStatusBar().GetSafeHwnd();
        HMENU bars = MenuBarsPopup(frame, menu);
        ASSERT_NE(bars, nullptr);
        struct Step
        {
            bool shown; // the status bar, after the step
        };
        // Shown at first; each "Status Bar" turns it over.
        for (const Step& s : {Step{true}, Step{false}, Step{true}})
        {
            SCOPED_TRACE(s.shown);
            EXPECT_EQ(IsWindowVisible(status) != FALSE, s.shown);
            // Updated on each step so the check mark follows the latest toggle.
            gf::ui::UpdateMenuCommands(bars, &frame, TRUE);
            const UINT state = GetMenuState(bars, cmd::kViewStatusBar, MF_BYCOMMAND);
            EXPECT_FALSE(state & MF_GRAYED) << "Status Bar is enabled";
            EXPECT_EQ((state & MF_CHECKED) != 0, s.shown) << "checked while shown";
            // The tab bar sits on the status bar, or on the frame's bottom without it.
            RECT tabs{}, client{}, bar{};
            frame.GetTabBar().GetWindowRect(&tabs);
            frame.GetClientRect(&client);
            // The client rect is mapped to screen coordinates so it can be compared with the
            // window rects.
            MapWindowPoints(frame, nullptr, reinterpret_cast<POINT*>(&client), 2);
            frame.GetStatusBar().GetWindowRect(&bar);
            EXPECT_EQ(tabs.bottom, s.shown ? bar.top : client.bottom);
            // The frame has no bar of the toolbar's id: "Toolbar" is greyed.
            EXPECT_TRUE(GetMenuState(bars, cmd::kViewToolbar, MF_BYCOMMAND) & MF_GRAYED);
            frame.SendMessage(WM_COMMAND, cmd::kViewStatusBar, 0);
        }
        // Hidden when this frame closes, so the next frame should open with it hidden.
        ASSERT_FALSE(IsWindowVisible(status));
        CloseFrame(frame);
    }
    // The layout saved at exit keeps the status bar hidden; shown again, it stays shown.
    {
        CMainFrame again;
        ASSERT_TRUE(again.LoadFrame(u"GlowFurnace"));
        EXPECT_FALSE(again.GetStatusBar().IsWindowVisible());
        HMENU bars = MenuBarsPopup(again, menu);
        ASSERT_NE(bars, nullptr);
        EXPECT_FALSE(GetMenuState(bars, cmd::kViewStatusBar, MF_BYCOMMAND) & MF_CHECKED);
        // Shown again before closing, so the third frame must open with it visible.
        again.SendMessage(WM_COMMAND, cmd::kViewStatusBar, 0);
        CloseFrame(again);
    }
    CMainFrame third;
    ASSERT_TRUE(third.LoadFrame(u"GlowFurnace"));
    EXPECT_TRUE(third.GetStatusBar().IsWindowVisible());
    third.DestroyWindow();
    gf::testing::RunUntilIdle();
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
    {
    }
    DestroyMenu(menu);
}

TEST_F(MainFrameTest, EveryCheckBoxRowOfEveryObjectFitsTheAdjustmentPane)
{
    // Only on a successful Create is the raw pointer handed over. On failure the unique_ptr
    // deletes the pane and null is returned.
    CMainFrame::RegisterPaneFactory(CMainFrame::kAdjustmentPane,
                                    [](CMainFrame* frame, UINT) -> CWnd*
                                    {
                                        auto pane = std::make_unique<CDockPaneWnd<CPane2Dlg>>();
                                        return pane->Create(frame) ? pane.release() : nullptr;
                                    });
    struct Unregister
    {
        // Clears the factory as the test leaves, even after a failed ASSERT, so later frames are
        // not given this one.
        ~Unregister() { CMainFrame::RegisterPaneFactory(CMainFrame::kAdjustmentPane, nullptr); }
    } unregister;
    CMainFrame frame;
    ASSERT_TRUE(frame.LoadFrame(u"GlowFurnace"));
    frame.ShowWindow(SW_SHOW);
    // The size at which the preview's two halves were found too narrow for their captions.
    frame.MoveWindow(0, 0, 669, 507);
    gf::testing::RunUntilIdle();
    CPane2Dlg* pane = frame.AdjustmentPane();
    ASSERT_NE(pane, nullptr);
    RECT client{};
    pane->m_wndEditor.GetClientRect(&client);
    // A check box row's text lies in (24, W - 5), W being the editor's right less the 15
    // pixels of an unmarked row's margin.
    const int room = (client.right - 15 - 5) - 24;
    HDC dc = ::GetDC(nullptr);
    // Labels are measured in an 11 pixel Arial font selected into the screen's DC.
    HFONT font = ::CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, u"Arial");
    HGDIOBJ old = ::SelectObject(dc, font);
    int widest = 0;
    CString widestText;
    for (int type : RegisteredNodeTypes())
    {
        // A node of each registered type is built through its class's factory and owned here only
        // to read its parameter rows.
        std::unique_ptr<CGraphNode> node(FindNodeClass(type)());
        for (int row = 0; row < node->m_Params.GetCount(); ++row)
        {
            if (node->m_Params.GetType(row) != TYPE_CHECKBOX)
                continue;
            const CString text = node->m_Params.GetLabel(row);
            RECT r{0, 0, 0, 0};
            ::DrawText(dc, text.GetString(), text.GetLength(), &r, DT_CALCRECT | DT_SINGLELINE);
            if (r.right > widest)
                widest = r.right, widestText = text;
        }
    }
    ::SelectObject(dc, old);
    ::DeleteObject(font);
    ::ReleaseDC(nullptr, dc);
    // Reports the widest label and the editor width so a failure names the caption that overflows.
    EXPECT_LE(widest, room) << widestText.ToUtf8() << " in an editor " << client.right << " wide";
}
