/*
 * Tests the tab bar's layout, painting and mouse handling. A fixture builds a two-tab bar along
 * the bottom of a 200 by 100 host window that records every WM_COMMAND it receives. Tab edges are
 * checked against text widths measured in 11-pixel Arial, painting against fixed colours and a
 * golden image, and presses against the commands the host records. A subclass that reports 8 bits
 * per pixel checks the solid fills drawn at low colour depth.
 */
#include "app/TabBar.h"

#include "platform/ui/Testing.h"
#include "resources/CommandIds.h"
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace
{
// A top-level window that records the commands it is sent or posted.
class CommandHost : public CWnd
{
public:
    std::vector<WPARAM> commands;
    // The map chains to CWnd's map and routes WM_COMMAND to OnCommandMessage, and the zero entry
    // ends the table.
    static const GfMessageMap* StaticMessageMap()
    {
        using ThisClass = CommandHost;
        static const GfMessageMapEntry entries[] = {ON_MESSAGE(WM_COMMAND, OnCommandMessage){0, nullptr}};
        static const GfMessageMap map{&CWnd::StaticMessageMap, entries};
        return &map;
    }

protected:
    const GfMessageMap* GetMessageMap() const override { return StaticMessageMap(); }
    LRESULT OnCommandMessage(WPARAM wParam, LPARAM)
    {
        // Only wParam is kept, so a command sent with notification code 0 compares equal to the
        // plain command id.
        commands.push_back(wParam);
        return 0;
    }
};

// A bar on a display of 256 colours.
class LowColourTabBar : public CTabBar
{
protected:
    // Reports 8 bits per pixel whatever the display, so the bar takes its low-colour drawing path.
    int BitsPerPixel(CDC*) const override { return 8; }
};

// The frame's bar: "Main Flow" and "Edit Inside" along a 200-px bottom edge.
template <class Bar>
class TabBarFixture
{
public:
    TabBarFixture()
    {
        gf::testing::ResetInput();
        host.CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr, 0);
        bar.Create(&host, CBRS_BOTTOM | CBRS_HIDE_INPLACE, 260);
        bar.AddTab(u"Main Flow", cmd::kShowMainFlow, 0);
        bar.AddTab(u"Edit Inside", cmd::kShowInsideGroup, 1);
        // Placed at y = 79 with a height of 21, the bar ends exactly at the host's bottom edge,
        // 100.
        bar.MoveWindow(0, 79, 200, CTabBar::kHeight);
        gf::testing::RunUntilIdle();
    }
    ~TabBarFixture()
    {
        host.DestroyWindow();
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
    }
    gf::Pixels Paint()
    {
        bar.Invalidate();
        gf::testing::RunUntilIdle();
        return gf::testing::WindowPixels(bar);
    }
    // Measures with the same 11-pixel Arial that the expected tab edges are based on, so edges
    // follow directly from text widths.
    int TextWidth(const char16_t* text)
    {
        CDC dc;
        dc.Attach(::GetDC(bar.m_hWnd));
        CFont font;
        font.CreateFont(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, u"Arial");
        CFont* old = dc.SelectObject(&font);
        const int w = dc.GetTextExtent(CString(text)).cx;
        // The previous font is selected back before the DC is detached and released.
        dc.SelectObject(old);
        ::ReleaseDC(bar.m_hWnd, dc.Detach());
        return w;
    }

    CommandHost host;
    Bar bar;
};

using TabBarTest = ::testing::Test;

std::filesystem::path GoldenPath()
{
    return std::filesystem::path(GF_APP_TEST_DATA) / "tabbar-200x21.ppm";
}

TEST_F(TabBarTest, BarIs21HighAndMatchesItsGoldenImage)
{
    TabBarFixture<CTabBar> f;
    EXPECT_EQ(f.bar.CalcFixedLayout(TRUE, TRUE).cy, 21);
    const gf::Pixels px = f.Paint();
    ASSERT_EQ(px.height, 21);
    gf::testing::ExpectMatchesGolden(px, GoldenPath(), "TabBar");
}

TEST_F(TabBarTest, TabsStartAt20AndAreTheirTextWidthPlus20)
{
    TabBarFixture<CTabBar> f;
    f.Paint();
    const int main = f.TextWidth(u"Main Flow"), inside = f.TextWidth(u"Edit Inside");
    ASSERT_GT(main, 0);
    // Edges are cumulative from 0, and each tab adds its text width plus 20; with "Main Flow" at
    // 50 pixels the edges are 0, 70 and 70 plus the second width plus 20.
    const std::vector<UINT> expected{0, UINT(main + 20), UINT(main + 20 + inside + 20)};
    EXPECT_EQ(f.bar.TabEdges(), expected);
    // The selected first tab: its blue fill starts right of x = 20 and ends before its right edge.
    const gf::Pixels px = f.Paint();
    // TabEdges starts at 0 but the tabs start at x = 20, so the first tab's right edge lies at 20
    // + main + 20.
    const int right = 20 + main + 20;
    EXPECT_EQ(px.At(right, 10), RGB(30, 31, 32)) << "outline at the first tab's right edge";
    EXPECT_EQ(px.At(0, 0), RGB(86, 152, 233)) << "the blue strip of the selected style-0 tab";
}

TEST_F(TabBarTest, HidingTheSelectedTabSelectsTheFirstAtTheNextPaint)
{
    TabBarFixture<CTabBar> f;
    f.bar.SetCurSel(1);
    EXPECT_EQ(f.Paint().At(0, 0), RGB(231, 143, 140)); // the rose strip of "Edit Inside"
    f.bar.SetTabValue(1, 0);
    EXPECT_EQ(f.bar.GetCurSel(), 1);
    const gf::Pixels px = f.Paint();
    EXPECT_EQ(f.bar.GetCurSel(), 0);
    EXPECT_EQ(px.At(0, 0), RGB(86, 152, 233));
    const std::vector<UINT>& edges = f.bar.TabEdges();
    ASSERT_EQ(edges.size(), 3u);
    EXPECT_EQ(edges[2], edges[1]) << "a hidden tab takes no room";
    // Indexes beyond the tabs: SetTabValue ignores it, a selection there draws no strip.
    f.bar.SetTabValue(7, 0);
    f.bar.SetCurSel(5);
    // With the selection at 5, past both tabs, the corner shows the bar's background colour
    // instead of a tab strip.
    EXPECT_EQ(f.Paint().At(0, 0), RGB(80, 85, 100));
    EXPECT_EQ(f.bar.GetCurSel(), 5);
}

TEST_F(TabBarTest, PressingATabAndReleasingOffTheBarPostsItsCommand)
{
    TabBarFixture<CTabBar> f;
    f.Paint();
    gf::testing::MouseDown(f.bar, POINT{30, 10});
    gf::testing::RunUntilIdle();
    // The release at y = -60 is above the bar, yet the pressed tab's command is still posted.
    gf::testing::MouseUp(f.bar, POINT{30, -60});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(f.host.commands, std::vector<WPARAM>{cmd::kShowMainFlow});
    EXPECT_EQ(f.bar.GetCurSel(), 0);
}

TEST_F(TabBarTest, TwoQuickPressesOnATabPostItsCommandTwice)
{
    TabBarFixture<CTabBar> f;
    f.Paint();
    // The second press comes at once at the same point: a double-click to a class that asks for one.
    gf::testing::Click(f.bar, POINT{30, 10});
    gf::testing::Click(f.bar, POINT{30, 10});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(f.host.commands, (std::vector<WPARAM>{cmd::kShowMainFlow, cmd::kShowMainFlow}));
    WNDCLASS wc{};
    ASSERT_TRUE(GetClassInfo(nullptr, u"GfTabBar", &wc));
    // The class has no CS_DBLCLKS, so the second quick click arrives as a plain press and posts
    // the command again.
    EXPECT_EQ(wc.style & CS_DBLCLKS, 0u);
}

TEST_F(TabBarTest, PressingBetweenOrBeyondTheTabsPostsNothingAndKeepsTheSelection)
{
    TabBarFixture<CTabBar> f;
    f.bar.SetCurSel(1);
    f.Paint();
    // Adding the 20-pixel start to the last edge gives the x where the tabs end; 5 and 20 lie at
    // or before the first tab's start, while end + 1 and 199 lie beyond the last tab.
    const int end = 20 + static_cast<int>(f.bar.TabEdges().back());
    for (int x : {5, 20, end + 1, 199})
    {
        // Resetting input before each click keeps clicks at nearby points from pairing into
        // double-clicks.
        gf::testing::ResetInput();
        gf::testing::Click(f.bar, POINT{x, 10});
        gf::testing::RunUntilIdle();
        EXPECT_EQ(f.bar.GetCurSel(), 1) << "x = " << x;
    }
    EXPECT_TRUE(f.host.commands.empty());
    gf::testing::ResetInput();
    // Five pixels inside the end of the last tab, "Edit Inside".
    gf::testing::Click(f.bar, POINT{end - 5, 10});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(f.host.commands, std::vector<WPARAM>{cmd::kShowInsideGroup});
}

TEST_F(TabBarTest, AtEightBitsOrFewerTheFillsAreSolid)
{
    TabBarFixture<LowColourTabBar> f;
    const gf::Pixels px = f.Paint();
    // Background right of the tabs, below the selection line: solid top colour.
    for (int y = 3; y < 21; ++y)
        EXPECT_EQ(px.At(195, y), RGB(80, 85, 100)) << "y = " << y;
    // A normal bar's same column differs between y = 3 and y = 19, so the solid fill comes from
    // the 8-bit override alone.
    TabBarFixture<CTabBar> g;
    const gf::Pixels grad = g.Paint();
    EXPECT_NE(grad.At(195, 3), grad.At(195, 19)) << "a gradient at full colour";
}
} // namespace
