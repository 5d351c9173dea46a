#include "ProbeWindow.h"
#include "platform/base/Time.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

namespace controls_test
{
namespace
{
struct Notice
{
    int id;
    int code;
    bool operator==(const Notice&) const = default;
};

std::vector<Notice> g_notices;
std::vector<UINT> g_drawStates;

INT_PTR ParentProc(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
    {
        g_notices.push_back({LOWORD(wParam), HIWORD(wParam)});
        return TRUE;
    }
    if (message == WM_DRAWITEM)
    {
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        g_drawStates.push_back(dis->itemState);
        // Owner drawing paints the whole item.
        HBRUSH b = CreateSolidBrush(RGB(10, 200, 30));
        FillRect(dis->hDC, &dis->rcItem, b);
        DeleteObject(b);
        return TRUE;
    }
    return FALSE;
}

constexpr DWORD kVis = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

class Controls : public probe::Fixture
{
protected:
    void SetUp() override
    {
        probe::Fixture::SetUp();
        g_notices.clear();
        g_drawStates.clear();
        const DialogTemplate t{
            WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 150, u"", u"MS Sans Serif", 8,
            {
                {u"Button", 1, u"Push", kVis | BS_PUSHBUTTON, 0, 5, 5, 50, 14},
                {u"Button", 2, u"Auto", kVis | BS_AUTOCHECKBOX, 0, 5, 25, 60, 10},
                {u"Button", 3, u"Manual", kVis | BS_CHECKBOX, 0, 5, 40, 60, 10},
                {u"Button", 4, u"Three", kVis | BS_AUTO3STATE, 0, 5, 55, 60, 10},
                {u"Button", 5, u"R1", kVis | BS_AUTORADIOBUTTON | WS_GROUP, 0, 100, 5, 40, 10},
                {u"Button", 6, u"R2", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 100, 20, 40, 10},
                {u"Button", 7, u"Owner", kVis | BS_OWNERDRAW | WS_GROUP, 0, 100, 40, 50, 14},
                {u"Static", 8, u"Notify", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 0, 5, 75, 50, 10},
                {u"Static", 9, u"Quiet", WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 5, 90, 50, 10},
                {u"Button", 10, u"Group", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 100, 70, 90, 40},
            }};
        m_dlg = CreateDialogIndirectParam(nullptr, &t, nullptr, ParentProc, 0);
        ASSERT_NE(m_dlg, nullptr);
        gf::testing::RunUntilIdle();
        g_notices.clear();
        g_drawStates.clear();
    }
    void TearDown() override
    {
        DestroyWindow(m_dlg);
        probe::Fixture::TearDown();
    }
    HWND Item(int id) const { return GetDlgItem(m_dlg, id); }
    POINT Middle(int id) const
    {
        RECT r;
        GetClientRect(Item(id), &r);
        return {r.right / 2, r.bottom / 2};
    }
    void ClickItem(int id)
    {
        gf::testing::Click(Item(id), Middle(id));
        gf::testing::RunUntilIdle();
    }
    HWND m_dlg = nullptr;
};

TEST_F(Controls, ClicksToggleTheAutomaticButtonsAndNotify)
{
    // Clicks at one point pair into double-clicks by the rule alone, not by the machine's speed.
    gf::ManualClock clock;
    gf::ScopedClock scoped(clock);
    struct Case
    {
        int id;
        std::vector<UINT> checksAfterClicks; // the check after each of three clicks
    };
    const Case cases[] = {
        {1, {0, 0, 0}},
        {2, {BST_CHECKED, BST_UNCHECKED, BST_CHECKED}},
        {3, {0, 0, 0}}, // a plain check box leaves its check to the parent
        {4, {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}},
        {5, {BST_CHECKED, BST_CHECKED, BST_CHECKED}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        for (UINT expected : c.checksAfterClicks)
        {
            g_notices.clear();
            ClickItem(c.id);
            EXPECT_EQ(SendMessage(Item(c.id), BM_GETCHECK, 0, 0), static_cast<LRESULT>(expected));
            EXPECT_EQ(g_notices, (std::vector<Notice>{{c.id, BN_CLICKED}}));
        }
    }
}

TEST_F(Controls, AutoRadioButtonsClearTheirGroup)
{
    ClickItem(5);
    ClickItem(6);
    EXPECT_EQ(IsDlgButtonChecked(m_dlg, 5), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(m_dlg, 6), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(m_dlg, 2), BST_UNCHECKED) << "outside the group";
}

TEST_F(Controls, APressReleasedOutsideIsNoClick)
{
    HWND push = Item(1);
    gf::testing::MouseDown(push, Middle(1));
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(SendMessage(push, BM_GETSTATE, 0, 0) & BST_PUSHED);
    EXPECT_EQ(GetCapture(), push);
    gf::testing::MouseMove(push, {-20, -20});
    gf::testing::RunUntilIdle();
    EXPECT_FALSE(SendMessage(push, BM_GETSTATE, 0, 0) & BST_PUSHED);
    gf::testing::MouseUp(push, {-20, -20});
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(g_notices.empty());
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Controls, SpaceAndClickMessagePressButtonsButNotDisabledOnes)
{
    SetFocus(Item(2));
    gf::testing::PressKey(VK_SPACE);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(IsDlgButtonChecked(m_dlg, 2), BST_CHECKED);
    SendMessage(Item(1), BM_CLICK, 0, 0);
    EXPECT_EQ(g_notices, (std::vector<Notice>{{2, BN_CLICKED}, {1, BN_CLICKED}}));
    g_notices.clear();
    EnableWindow(Item(1), FALSE);
    SendMessage(Item(1), BM_CLICK, 0, 0);
    ClickItem(1);
    SendMessage(Item(10), BM_CLICK, 0, 0);
    EXPECT_TRUE(g_notices.empty());
}

TEST_F(Controls, SetCheckKeepsToWhatTheStyleAllows)
{
    struct Case
    {
        int id;
        UINT set;
        UINT got;
    };
    const Case cases[] = {{2, BST_INDETERMINATE, BST_CHECKED}, {4, BST_INDETERMINATE, BST_INDETERMINATE},
                          {3, BST_CHECKED, BST_CHECKED}, {1, BST_CHECKED, BST_UNCHECKED},
                          {10, BST_CHECKED, BST_UNCHECKED}};
    for (const Case& c : cases)
    {
        SendMessage(Item(c.id), BM_SETCHECK, c.set, 0);
        EXPECT_EQ(SendMessage(Item(c.id), BM_GETCHECK, 0, 0), static_cast<LRESULT>(c.got)) << c.id;
    }
    EXPECT_TRUE(g_notices.empty()) << "setting a check notifies nobody";
}

TEST_F(Controls, DialogCodes)
{
    struct Case
    {
        int id;
        LRESULT code;
    };
    for (const Case& c : {Case{1, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON}, Case{2, DLGC_BUTTON},
                          Case{5, DLGC_BUTTON | DLGC_RADIOBUTTON}, Case{7, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
                          Case{8, DLGC_STATIC}, Case{10, DLGC_STATIC}})
        EXPECT_EQ(SendMessage(Item(c.id), WM_GETDLGCODE, 0, 0), c.code) << c.id;
}

TEST_F(Controls, OwnerDrawnButtonsGetTheirStateInDrawItem)
{
    HWND owner = Item(7);
    UpdateWindow(m_dlg);
    g_drawStates.clear();
    gf::testing::MouseDown(owner, Middle(7));
    gf::testing::RunUntilIdle();
    ASSERT_FALSE(g_drawStates.empty());
    EXPECT_EQ(g_drawStates.back(), static_cast<UINT>(ODS_SELECTED | ODS_FOCUS));
    gf::testing::MouseUp(owner, Middle(7));
    gf::testing::RunUntilIdle();
    EXPECT_EQ(g_drawStates.back(), static_cast<UINT>(ODS_FOCUS));
    EnableWindow(owner, FALSE);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(g_drawStates.back(), static_cast<UINT>(ODS_DISABLED));
    const gf::Pixels pixels = gf::testing::WindowPixels(m_dlg);
    RECT r;
    GetWindowRect(owner, &r);
    MapWindowPoints(nullptr, m_dlg, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(pixels.At((r.left + r.right) / 2, (r.top + r.bottom) / 2), RGB(10, 200, 30));
}

TEST_F(Controls, StaticsNotifyOnlyWithTheNotifyStyle)
{
    ClickItem(8);
    ClickItem(9);
    EXPECT_EQ(g_notices, (std::vector<Notice>{{8, STN_CLICKED}}));
}
} // namespace
} // namespace controls_test
