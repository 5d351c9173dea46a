/*
 * Tests the button and static controls by building one dialog with one control of each kind, then
 * driving it with synthetic mouse clicks, keys and messages. It checks the resulting check states,
 * the WM_COMMAND notifications and the painted pixels. ParentProc, the dialog procedure, appends
 * each WM_COMMAND to g_notices and each WM_DRAWITEM item state to g_drawStates, which the tests
 * read afterwards. The Controls fixture creates the dialog in SetUp, pumps messages and then
 * clears both logs, so messages sent during creation never reach a test. Item, Middle and
 * ClickItem find a control and click its client centre, pumping after the click so its
 * notification has already arrived.
 */
#include "ProbeWindow.h"
#include "platform/base/Time.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/gdi/Win32Gdi.h"

#include <algorithm>
#include <vector>

namespace controls_test
{
namespace
{
// One WM_COMMAND as the parent saw it: the control id from LOWORD(wParam) and the notification
// code from HIWORD(wParam). The defaulted == lets tests compare whole vectors of notices with
// EXPECT_EQ.
struct Notice
{
    int id;
    int code;
    bool operator==(const Notice&) const = default;
};

// Globals, because the dialog procedure is a plain function with no per-test object to write into.
// SetUp clears them so each test starts empty.
std::vector<Notice> g_notices;
std::vector<UINT> g_drawStates;

// Returns TRUE for the two messages it handles and FALSE for all others, which leaves every other
// message to the dialog manager's default handling.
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
        // The state is recorded before painting, so OwnerDrawnButtonsGetTheirStateInDrawItem can
        // read the ODS_ flags of the latest draw from the back of the vector.
        g_drawStates.push_back(dis->itemState);
        // Owner drawing paints the whole item.
        HBRUSH b = CreateSolidBrush(RGB(10, 200, 30));
        // The whole rcItem gets one colour, so the pixel check at the button's centre must see
        // exactly RGB(10, 200, 30) and nothing drawn by the button itself.
        FillRect(dis->hDC, &dis->rcItem, b);
        DeleteObject(b);
        return TRUE;
    }
    return FALSE;
}

// Shared style for controls that are tab stops. The second radio button and the statics are built
// without WS_TABSTOP.
constexpr DWORD kVis = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

// The controls of the fixture's dialog, one of each kind of button and static.
constexpr int kPush = 1, kAutoCheck = 2, kManualCheck = 3, kThreeState = 4, kRadio1 = 5, kRadio2 = 6, kOwnerDraw = 7,
              kNotifyStatic = 8, kQuietStatic = 9, kGroupBox = 10;

class Controls : public probe::Fixture
{
protected:
    void SetUp() override
    {
        probe::Fixture::SetUp();
        g_notices.clear();
        g_drawStates.clear();
        // Coordinates are in dialog units. WS_GROUP on R1 and on Owner makes R1 and R2 one radio
        // group that ends before Owner; AutoRadioButtonsClearTheirGroup depends on that grouping.
        const DialogTemplate t{
            WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 150, u"", u"MS Sans Serif", 8,
            {
                {u"Button", kPush, u"Push", kVis | BS_PUSHBUTTON, 0, 5, 5, 50, 14},
                {u"Button", kAutoCheck, u"Auto", kVis | BS_AUTOCHECKBOX, 0, 5, 25, 60, 10},
                {u"Button", kManualCheck, u"Manual", kVis | BS_CHECKBOX, 0, 5, 40, 60, 10},
                {u"Button", kThreeState, u"Three", kVis | BS_AUTO3STATE, 0, 5, 55, 60, 10},
                {u"Button", kRadio1, u"R1", kVis | BS_AUTORADIOBUTTON | WS_GROUP, 0, 100, 5, 40, 10},
                {u"Button", kRadio2, u"R2", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 100, 20, 40, 10},
                {u"Button", kOwnerDraw, u"Owner", kVis | BS_OWNERDRAW | WS_GROUP, 0, 100, 40, 50, 14},
                {u"Static", kNotifyStatic, u"Notify", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 0, 5, 75, 50, 10},
                {u"Static", kQuietStatic, u"Quiet", WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 5, 90, 50, 10},
                {u"Button", kGroupBox, u"Group", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 100, 70, 90, 40},
            }};
        // A modeless dialog with no owner and a creation parameter of 0. TearDown destroys it.
        m_dlg = CreateDialogIndirectParam(nullptr, &t, nullptr, ParentProc, 0);
        ASSERT_NE(m_dlg, nullptr);
        // Lets the creation-time painting and notifications happen now, so the clears that follow
        // remove them from the logs.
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
    // The centre in client coordinates, with integer halving: a client 75 pixels wide gives x =
    // 37.
    POINT Middle(int id) const
    {
        RECT r;
        GetClientRect(Item(id), &r);
        return {r.right / 2, r.bottom / 2};
    }
    // Pumps after the click so the BN_CLICKED or STN_CLICKED has reached ParentProc before the
    // caller looks at g_notices.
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
    // The clock does not advance, so every click lands at the same instant and at the same point.
    // The expectations below show each one still acting as a single click: one BN_CLICKED, and one
    // step of the check.
    gf::ScopedClock scoped(clock);
    struct Case
    {
        int id;
        std::vector<UINT> checksAfterClicks; // the check after each of three clicks
    };
    // The three-state box cycles checked, indeterminate, unchecked. The auto radio stays checked,
    // because clicking a checked radio button does not clear it. Push and plain check box report 0
    // yet still notify.
    const Case cases[] = {
        {kPush, {0, 0, 0}},
        {kAutoCheck, {BST_CHECKED, BST_UNCHECKED, BST_CHECKED}},
        {kManualCheck, {0, 0, 0}}, // a plain check box leaves its check to the parent
        {kThreeState, {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}},
        {kRadio1, {BST_CHECKED, BST_CHECKED, BST_CHECKED}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        for (UINT expected : c.checksAfterClicks)
        {
            // Cleared before every click so each comparison sees only that click's notice.
            g_notices.clear();
            ClickItem(c.id);
            EXPECT_EQ(SendMessage(Item(c.id), BM_GETCHECK, 0, 0), static_cast<LRESULT>(expected));
            EXPECT_EQ(g_notices, (std::vector<Notice>{{c.id, BN_CLICKED}}));
        }
    }
}

// Clicking R2 clears R1 because WS_GROUP on R1 starts their group. The auto check box comes before
// that group and keeps its state.
TEST_F(Controls, AutoRadioButtonsClearTheirGroup)
{
    ClickItem(kRadio1);
    ClickItem(kRadio2);
    EXPECT_EQ(IsDlgButtonChecked(m_dlg, kRadio1), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(m_dlg, kRadio2), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(m_dlg, kAutoCheck), BST_UNCHECKED) << "outside the group";
}

// Pressing the button shows it pushed and captures the mouse. Moving to (-20, -20), outside its
// client area, drops the pushed look. Releasing there sends no BN_CLICKED and releases the
// capture.
TEST_F(Controls, APressReleasedOutsideIsNoClick)
{
    HWND push = Item(kPush);
    gf::testing::MouseDown(push, Middle(kPush));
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

// Space on the focused auto check box toggles it. BM_CLICK is sent, so its notice is already
// logged with no pump. A disabled push button ignores both BM_CLICK and a real click, and a group
// box ignores BM_CLICK; none of these adds a notice.
TEST_F(Controls, SpaceAndClickMessagePressButtonsButNotDisabledOnes)
{
    SetFocus(Item(kAutoCheck));
    gf::testing::PressKey(VK_SPACE);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(IsDlgButtonChecked(m_dlg, kAutoCheck), BST_CHECKED);
    SendMessage(Item(kPush), BM_CLICK, 0, 0);
    // The order proves that the Space press was logged before the BM_CLICK.
    EXPECT_EQ(g_notices, (std::vector<Notice>{{kAutoCheck, BN_CLICKED}, {kPush, BN_CLICKED}}));
    g_notices.clear();
    EnableWindow(Item(kPush), FALSE);
    SendMessage(Item(kPush), BM_CLICK, 0, 0);
    ClickItem(kPush);
    SendMessage(Item(kGroupBox), BM_CLICK, 0, 0);
    EXPECT_TRUE(g_notices.empty());
}

// BM_SETCHECK is limited to what the style allows: a two-state auto box turns indeterminate into
// checked, while push buttons and group boxes keep no check at all.
TEST_F(Controls, SetCheckKeepsToWhatTheStyleAllows)
{
    struct Case
    {
        int id;
        UINT set;
        UINT got;
    };
    const Case cases[] = {{kAutoCheck, BST_INDETERMINATE, BST_CHECKED},
                          {kThreeState, BST_INDETERMINATE, BST_INDETERMINATE},
                          {kManualCheck, BST_CHECKED, BST_CHECKED},
                          {kPush, BST_CHECKED, BST_UNCHECKED},
                          {kGroupBox, BST_CHECKED, BST_UNCHECKED}};
    for (const Case& c : cases)
    {
        SendMessage(Item(c.id), BM_SETCHECK, c.set, 0);
        EXPECT_EQ(SendMessage(Item(c.id), BM_GETCHECK, 0, 0), static_cast<LRESULT>(c.got)) << c.id;
    }
    EXPECT_TRUE(g_notices.empty()) << "setting a check notifies nobody";
}

// The owner-drawn button answers like an ordinary push button, and the group box answers as a
// static rather than a button.
TEST_F(Controls, DialogCodes)
{
    struct Case
    {
        int id;
        LRESULT code;
    };
    for (const Case& c :
         {Case{kPush, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON}, Case{kAutoCheck, DLGC_BUTTON},
          Case{kRadio1, DLGC_BUTTON | DLGC_RADIOBUTTON}, Case{kOwnerDraw, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
          Case{kNotifyStatic, DLGC_STATIC}, Case{kGroupBox, DLGC_STATIC}})
        EXPECT_EQ(SendMessage(Item(c.id), WM_GETDLGCODE, 0, 0), c.code) << c.id;
}

// UpdateWindow paints the dialog now, so the clear that follows drops the initial draws. Pressing
// then reports selected and focused, releasing leaves only focused, and disabling leaves only
// ODS_DISABLED.
TEST_F(Controls, OwnerDrawnButtonsGetTheirStateInDrawItem)
{
    HWND owner = Item(kOwnerDraw);
    UpdateWindow(m_dlg);
    g_drawStates.clear();
    gf::testing::MouseDown(owner, Middle(kOwnerDraw));
    gf::testing::RunUntilIdle();
    ASSERT_FALSE(g_drawStates.empty());
    EXPECT_EQ(g_drawStates.back(), static_cast<UINT>(ODS_SELECTED | ODS_FOCUS));
    gf::testing::MouseUp(owner, Middle(kOwnerDraw));
    gf::testing::RunUntilIdle();
    EXPECT_EQ(g_drawStates.back(), static_cast<UINT>(ODS_FOCUS));
    EnableWindow(owner, FALSE);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(g_drawStates.back(), static_cast<UINT>(ODS_DISABLED));
    const gf::Pixels pixels = gf::testing::WindowPixels(m_dlg);
    RECT r;
    GetWindowRect(owner, &r);
    // Two POINTs passed as one RECT turn the screen rectangle into dialog client coordinates.
    MapWindowPoints(nullptr, m_dlg, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(pixels.At((r.left + r.right) / 2, (r.top + r.bottom) / 2), RGB(10, 200, 30));
}

// Both controls are clicked first so that each shows its checked mark.
TEST_F(Controls, RadioButtonsAreRoundAndCheckBoxesSquare)
{
    ClickItem(kRadio1);
    ClickItem(kAutoCheck);
    const gf::Pixels pixels = gf::testing::WindowPixels(m_dlg);
    // The 13-pixel box at the left of the control, vertically centred.
    const auto box = [&](int id)
    {
        RECT r;
        GetWindowRect(Item(id), &r);
        MapWindowPoints(nullptr, m_dlg, reinterpret_cast<POINT*>(&r), 2);
        // Example: a control spanning rows 40 to 56 (16 pixels) gives a box top of (40 + 56 - 13)
        // / 2 = 41, so the 13-pixel box sits centred.
        return POINT{r.left, (r.top + r.bottom - 13) / 2};
    };
    const COLORREF edge = RGB(51, 51, 51), mark = RGB(0, 0, 0);
    const struct
    {
        int id;
        bool round;
    } cases[] = {{kRadio1, true}, {kAutoCheck, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        const POINT b = box(c.id);
        EXPECT_EQ(pixels.At(b.x, b.y + 6), edge) << "the middle of the left edge";
        EXPECT_EQ(pixels.At(b.x + 6, b.y), edge) << "the middle of the top edge";
        EXPECT_EQ(pixels.At(b.x + 6, b.y + 6), mark) << "checked";
        // A square box's edge runs through its corners; a round one leaves its corners off the
        // edge colour.
        EXPECT_EQ(pixels.At(b.x, b.y) == edge, !c.round) << "the corner";
        EXPECT_EQ(pixels.At(b.x + 12, b.y + 12) == edge, !c.round) << "the opposite corner";
        EXPECT_NE(pixels.At(b.x + 3, b.y + 3), mark) << "neither a dot nor a tick reaches the inside's corner";
    }
    // Unchecked, the radio button's middle is white.
    ClickItem(kRadio2);
    // Clicking R2 has cleared R1, so R1's middle must now be white.
    const POINT b = box(kRadio1);
    EXPECT_EQ(gf::testing::WindowPixels(m_dlg).At(b.x + 6, b.y + 6), RGB(255, 255, 255));
}

// Each row string is read left to right as x 0 to 6, and the array index is y, starting from the
// box's inner corner.
TEST_F(Controls, ATickedCheckBoxShowsATickAndAnUndecidedOneAGreySquare)
{
    // The seven by seven pixels inside the box's three-pixel margin: '#' black, '-' grey, '.' white.
    const char* const tick[] = {"......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#...."};
    const char* const grey[] = {"-------", "-------", "-------", "-------", "-------", "-------", "-------"};
    const char* const empty[] = {".......", ".......", ".......", ".......", ".......", ".......", "......."};
    const struct
    {
        int id;
        UINT check;
        const char* const* mark;
    } cases[] = {
        {kAutoCheck, BST_CHECKED, tick},        {kManualCheck, BST_CHECKED, tick},
        {kThreeState, BST_CHECKED, tick},       {kThreeState, BST_INDETERMINATE, grey},
        {kAutoCheck, BST_UNCHECKED, empty},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.check);
        SendMessage(Item(c.id), BM_SETCHECK, c.check, 0);
        gf::testing::RunUntilIdle();
        const gf::Pixels pixels = gf::testing::WindowPixels(m_dlg);
        RECT r;
        GetWindowRect(Item(c.id), &r);
        MapWindowPoints(nullptr, m_dlg, reinterpret_cast<POINT*>(&r), 2);
        // The box's top left plus the three-pixel margin on both axes, using the same centring as
        // the box lambda in the test above.
        const POINT inside{r.left + 3, (r.top + r.bottom - 13) / 2 + 3};
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x)
            {
                const char want = c.mark[y][x];
                // Any character other than '#' or '-' stands for white.
                const COLORREF colour = want == '#' ? RGB(0, 0, 0) : want == '-' ? RGB(160, 160, 160) : RGB(255, 255, 255);
                EXPECT_EQ(pixels.At(inside.x + x, inside.y + y), colour) << x << "," << y;
            }
    }
}

// A static with the path-ellipsis style draws its text on one line, shortened in its middle
// as DrawText's path ellipsis shortens it: it looks as a one-line static given that text.
TEST_F(Controls, APathEllipsisStaticShowsItsTextOnOneLineShortenedInItsMiddle)
{
    // Long enough not to fit in 180 pixels, which the assertion below checks before any pixels are
    // compared.
    const std::u16string text = u"Not written: /home/someone/Pictures/holidays/2026/summer/results/beach-0001.jpg";
    // Creates a 180 x 30 child of the dialog at x 5. Its size and position are in pixels, unlike
    // the template items.
    auto make = [this](DWORD style, const std::u16string& caption, int y)
    {
        return CreateWindowEx(0, u"Static", caption.c_str(), WS_CHILD | WS_VISIBLE | style, 5, y, 180, 30, m_dlg,
                              nullptr, nullptr, nullptr);
    };
    HWND shortened = make(SS_LEFT | SS_PATHELLIPSIS, text, 110);
    std::u16string expected;
    {
        // The control's own font is selected, so CompactPath shortens the text exactly as the
        // control would. The old object is restored before the DC is released.
        HDC dc = GetDC(shortened);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(shortened, WM_GETFONT, 0, 0)));
        expected = gf::CompactPath(dc, text, 180);
        SelectObject(dc, old);
        ReleaseDC(shortened, dc);
    }
    ASSERT_NE(expected, text);
    // The last 18 characters show that the shortening kept the file name and replaced the middle
    // with "...".
    ASSERT_EQ(expected.substr(expected.size() - 18), u".../beach-0001.jpg");
    // Placed at the same spot as the shortened static, so both cover the same pixel rectangle.
    HWND oneLine = make(SS_LEFTNOWORDWRAP, expected, 110);
    gf::testing::RunUntilIdle();
    // The two statics overlap, so only one is shown at a time. The function reads x 5 to 184 and y
    // 110 to 139, exactly the area the statics cover, and hides the static again.
    auto pixelsOf = [this](HWND h)
    {
        ShowWindow(h, SW_SHOW);
        UpdateWindow(m_dlg);
        gf::testing::RunUntilIdle();
        const gf::Pixels all = gf::testing::WindowPixels(m_dlg);
        std::vector<COLORREF> inside;
        for (int y = 110; y < 140; ++y)
            for (int x = 5; x < 185; ++x)
                inside.push_back(all.At(x, y));
        ShowWindow(h, SW_HIDE);
        return inside;
    };
    // Both are hidden first so that neither covers the other when the first capture is taken.
    ShowWindow(shortened, SW_HIDE);
    ShowWindow(oneLine, SW_HIDE);
    const std::vector<COLORREF> drawn = pixelsOf(shortened), wanted = pixelsOf(oneLine);
    EXPECT_EQ(drawn, wanted);
    // Counts pixels that differ from the first one. A nonzero count means something besides a
    // blank background was drawn, so two empty rectangles cannot pass.
    EXPECT_NE(std::count_if(drawn.begin(), drawn.end(), [&](COLORREF c) { return c != drawn.front(); }), 0)
        << "text was drawn";
    DestroyWindow(shortened);
    DestroyWindow(oneLine);
}

// Only the SS_NOTIFY static sends STN_CLICKED; the SS_LEFT one is clicked too but adds nothing.
TEST_F(Controls, StaticsNotifyOnlyWithTheNotifyStyle)
{
    ClickItem(kNotifyStatic);
    ClickItem(kQuietStatic);
    EXPECT_EQ(g_notices, (std::vector<Notice>{{kNotifyStatic, STN_CLICKED}}));
}
} // namespace
} // namespace controls_test
