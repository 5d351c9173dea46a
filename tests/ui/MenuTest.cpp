/*
 * Tests the menu layer: building and editing menus with the Win32-style calls, tracking a popup by
 * keyboard and by mouse, menu-bar popups, accelerator tables, and loading menus from installed
 * templates. The Popup fixture gives each test a visible, focused owner window and a fresh sample
 * menu. Keys are pressed before TrackPopupMenu is called, so the menu's own loop reads them.
 * Clicks need a menu window that exists only while tracking, so tests post WM_APP to the owner,
 * and ClickingOwner makes the clicks from the shared g_clicks queue. Results are checked through
 * return values and through the probe log of messages the owner received.
 */
#include "ProbeWindow.h"
#include "platform/ui/Menu.h"
#include "resources/CommandIds.h"

#include <deque>
#include <string>

namespace
{
using probe::Log;

// Open (1), a separator, Save (2, disabled), Close (3), and a sub-menu "More" with Zoom (4).
HMENU Sample()
{
    // The sub-menu is built first so that its handle can be appended to the top menu as the "More"
    // pop-up item.
    HMENU sub = CreatePopupMenu();
    AppendMenu(sub, MF_STRING, 4, u"&Zoom\tCtrl+1");
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 1, u"&Open");
    // The separator takes position 1, so from Save on positions and ids differ: Save is at
    // position 2, Close at 3 and More at 4.
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING | MF_GRAYED, 2, u"&Save");
    AppendMenu(menu, MF_STRING, 3, u"&Close");
    AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"&More");
    return menu;
}

TEST(MenuItems, StatesPositionsAndTexts)
{
    HMENU menu = Sample();
    EXPECT_EQ(GetMenuItemCount(menu), 5);
    EXPECT_EQ(GetMenuItemID(menu, 0), 1u);
    // GetMenuItemID gives -1 for a pop-up item, which is why More at position 4 has no command id.
    EXPECT_EQ(GetMenuItemID(menu, 4), static_cast<UINT>(-1)) << "a sub-menu has no id";
    HMENU sub = GetSubMenu(menu, 4);
    ASSERT_TRUE(IsMenu(sub));
    // CheckMenuItem returns the previous check state: the first call finds Close unchecked, and
    // the second finds the check that the first call set.
    EXPECT_EQ(CheckMenuItem(menu, 3, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_EQ(CheckMenuItem(menu, 3, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    // Id 4 is not an item of the top menu, yet the by-command search reaches Zoom in "More"; the
    // next check reads sub position 0 to show that the mark landed there.
    EXPECT_EQ(CheckMenuItem(menu, 4, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED))
        << "by command the search goes into sub-menus";
    EXPECT_EQ(GetMenuState(sub, 0, MF_BYPOSITION) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    // An id found nowhere gives -1 rather than a state.
    EXPECT_EQ(CheckMenuItem(menu, 99, MF_BYCOMMAND), static_cast<DWORD>(-1));
    // EnableMenuItem also returns the previous state: Save was appended grayed, and position 0
    // (Open) was enabled until this call.
    EXPECT_EQ(EnableMenuItem(menu, 2, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(menu, 0, MF_BYPOSITION | MF_GRAYED), MF_ENABLED);
    // Reading Open by command (id 1) confirms that the by-position graying at position 0 hit the
    // same item.
    EXPECT_EQ(GetMenuState(menu, 1, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
    char16_t text[32];
    // The result is the length without the terminator, and the ampersand and tab are kept: "&Zoom"
    // is 5, the tab is 1 and "Ctrl+1" is 6, which makes 12.
    EXPECT_EQ(GetMenuString(menu, 4, text, 32, MF_BYCOMMAND), 12);
    EXPECT_EQ(std::u16string(text), u"&Zoom\tCtrl+1");
    // Inserting at position 0 moves every item down one place; deleting id 9 by command moves Open
    // back to position 0.
    EXPECT_TRUE(InsertMenu(menu, 0, MF_BYPOSITION | MF_STRING, 9, u"First"));
    EXPECT_EQ(GetMenuItemID(menu, 0), 9u);
    EXPECT_TRUE(DeleteMenu(menu, 9, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemID(menu, 0), 1u);
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(IsMenu(menu));
    // Destroying the top menu also destroys the sub-menu appended to it.
    EXPECT_FALSE(IsMenu(sub)) << "sub-menus go with their menu";
}

// One scripted click: the menu level whose window receives it, and the point within that window.
struct MenuClick
{
    int depth; // the menu level
    POINT pt;  // in its client coordinates
};
// Shared by the test and ClickingOwner: each case fills it before tracking, and the owner drains
// it one click per WM_APP.
std::deque<MenuClick> g_clicks;

// An owner that, told to with WM_APP while a menu runs, makes the next click of
// g_clicks and asks for the following one after that click's input.
LRESULT ClickingOwner(HWND h, UINT m, WPARAM w, LPARAM l)
{
    // Only WM_APP with clicks pending is handled here; everything else goes to probe::Proc, as for
    // other probe windows.
    if (m == WM_APP && !g_clicks.empty())
    {
        const MenuClick c = g_clicks.front();
        g_clicks.pop_front();
        // If no menu window exists at that depth, the click is dropped, but the queue still
        // advances.
        if (HWND level = gf::ui::TrackedMenuWindow(c.depth))
        {
            gf::testing::MouseMove(level, c.pt);
            gf::testing::Click(level, c.pt);
        }
        // The next WM_APP is posted only after this click's input, so it is handled after that
        // input; a depth-1 click therefore finds the sub-menu that the previous click opened.
        if (!g_clicks.empty())
            PostMessage(h, WM_APP, 0, 0);
        return 0;
    }
    return probe::Proc(h, m, w, l);
}

class Popup : public probe::Fixture
{
protected:
    // The class is registered only if GetClassInfo does not find it, because SetUp runs once for
    // each test and a second registration of the same name is not needed.
    void SetUp() override
    {
        probe::Fixture::SetUp();
        WNDCLASS wc{};
        if (!GetClassInfo(nullptr, u"ClickingOwner", &wc))
        {
            wc.lpfnWndProc = ClickingOwner;
            wc.lpszClassName = u"ClickingOwner";
            RegisterClass(&wc);
        }
        m_owner = CreateWindowEx(0, u"ClickingOwner", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                 nullptr, nullptr);
        // Activation and focus are set before the menu opens, and RunUntilIdle lets their messages
        // settle so that the log clear below removes them.
        SetActiveWindow(m_owner);
        SetFocus(m_owner);
        gf::testing::RunUntilIdle();
        m_menu = Sample();
        Log().clear();
    }
    // The menu is destroyed before its owner window.
    void TearDown() override
    {
        DestroyMenu(m_menu);
        DestroyWindow(m_owner);
        probe::Fixture::TearDown();
    }
    // The keys are pressed first and then read by TrackPopupMenu's own loop; with TPM_RETURNCMD
    // the result is the chosen id, or 0 when nothing is chosen.
    UINT Keys(std::initializer_list<UINT> keys)
    {
        for (UINT vk : keys)
            gf::testing::PressKey(vk);
        return static_cast<UINT>(TrackPopupMenu(m_menu, TPM_RETURNCMD, 50, 40, 0, m_owner, nullptr));
    }
    HWND m_owner = nullptr;
    HMENU m_menu = nullptr;
};

TEST_F(Popup, PickedByKeyboardReturnsTheCommand)
{
    struct Case
    {
        std::initializer_list<UINT> keys;
        UINT chosen;
    };
    // Worked cases: End lights More and Up moves to Close, giving 3; 'M' opens More and 'Z' picks
    // Zoom, giving 4; Up from nothing lit lands on More, then Close, then passes Save and the
    // separator to reach Open, giving 1.
    const Case cases[] = {
        {{VK_DOWN, VK_RETURN}, 1},
        {{VK_DOWN, VK_DOWN, VK_RETURN}, 3},                 // the separator and the disabled item are passed
        {{VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN, VK_RETURN}, 4}, // Enter opens a sub-menu, its first item lit
        {{VK_UP, VK_UP, VK_UP, VK_RETURN}, 1},              // upwards too, and round
        {{VK_END, VK_UP, VK_RETURN}, 3},
        {{VK_DOWN, VK_DOWN, VK_HOME, VK_RETURN}, 1},
        {{VK_UP, VK_RIGHT, VK_RETURN}, 4},                  // into the sub-menu
        {{VK_UP, VK_RIGHT, VK_LEFT, VK_UP, VK_RETURN}, 3},  // and back out
        {{VK_UP, VK_RIGHT, VK_ESCAPE, VK_UP, VK_RETURN}, 3}, // Esc closes one level
        {{'C'}, 3},                                         // the underlined letter
        {{'M', 'Z'}, 4},
        {{'S', VK_RETURN, VK_ESCAPE}, 0},                   // a disabled item's letter lights nothing
        {{VK_RETURN, VK_ESCAPE}, 0},                        // nothing lit: Enter chooses nothing
        {{VK_ESCAPE}, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Keys(c.keys), c.chosen);
        // After every case, including those ended with Esc, no tracked menu window may remain.
        EXPECT_EQ(gf::ui::TrackedMenuWindow(), nullptr) << "the menu is gone";
    }
    // Across all the cases, a command returned through TPM_RETURNCMD never reached the owner as
    // WM_COMMAND.
    EXPECT_TRUE(probe::MessagesOf(m_owner, {WM_COMMAND}).empty()) << "a returned command is not sent";
}

TEST_F(Popup, WithoutReturnCommandTheChoiceIsPostedToTheOwner)
{
    gf::testing::PressKey('C');
    // Without TPM_RETURNCMD, TrackPopupMenu returns success rather than the id, and the choice is
    // posted.
    EXPECT_TRUE(TrackPopupMenu(m_menu, 0, 50, 40, 0, m_owner, nullptr));
    // The posted WM_COMMAND is handled only when the queue runs, after TrackPopupMenu has
    // returned.
    gf::testing::RunUntilIdle();
    std::vector<WPARAM> commands;
    for (const probe::Seen& s : Log())
        if (s.hwnd == m_owner && s.message == WM_COMMAND)
            commands.push_back(s.wParam);
    EXPECT_EQ(commands, std::vector<WPARAM>{3});
    // Only the top menu opened, so exactly one WM_INITMENUPOPUP is expected.
    EXPECT_EQ(probe::MessagesOf(m_owner, {WM_INITMENUPOPUP}).size(), 1u);
}

TEST_F(Popup, MouseClicksChooseAndAClickElsewhereDismisses)
{
    // Level 0 starts at (50, 40); items are 21 high after a 3-pixel edge: "&Close" is at y 3 + 21 + 7 + 21.
    struct Case
    {
        std::vector<MenuClick> clicks;
        int chosen;
    };
    // The item bands are Open 3–24, separator 24–31, Save 31–52, Close 52–73 and More 73–94. So y
    // 62 is Close; y 41 is the disabled Save, and x -30 lies left of the menu; y 83 opens More,
    // and level 1 at y 13 is Zoom.
    const Case cases[] = {
        {{{0, {20, 3 + 21 + 7 + 21 + 10}}}, 3},
        {{{0, {20, 3 + 21 + 7 + 10}}, {0, {-30, 10}}}, 0}, // the disabled item, then outside
        {{{0, {20, 3 + 21 + 7 + 21 + 21 + 10}}, {1, {20, 3 + 10}}}, 4}, // into the sub-menu
    };
    for (const Case& c : cases)
    {
        g_clicks.assign(c.clicks.begin(), c.clicks.end());
        // The WM_APP is posted before tracking starts, so the menu's loop hands it to the owner
        // once the menu is up.
        PostMessage(m_owner, WM_APP, 0, 0);
        EXPECT_EQ(TrackPopupMenu(m_menu, TPM_RETURNCMD, 50, 40, 0, m_owner, nullptr), c.chosen);
        // Every scripted click must have been made, including the one on the sub-menu.
        EXPECT_TRUE(g_clicks.empty());
    }
}

// The lit values follow the cases: 1 lights the first enabled item, -1 the last, and 0 none. The
// MenuBarEnd fields record step, byKey and escaped.
TEST_F(Popup, AMenuBarsPopupOpenedByTheKeyboardLightsItsFirstEnabledItem)
{
    struct Case
    {
        const char* what;
        int lit;
        bool firstDisabled;
        std::initializer_list<UINT> keys;
        UINT chosen;
        gf::ui::MenuBarEnd end;
    };
    // The disabled-first case grays Open, so lighting starts at Close past the separator and
    // grayed Save, and Enter gives 3. In the last-item case, Enter on More opens Zoom lit and a
    // second Enter gives 4.
    const Case cases[] = {
        {"the first item lit", 1, false, {VK_RETURN}, 1, {}},
        {"a disabled first item passed", 1, true, {VK_RETURN}, 3, {}},
        {"the last item lit", -1, false, {VK_RETURN, VK_RETURN}, 4, {}},
        {"none lit (the mouse's)", 0, false, {VK_RETURN, VK_ESCAPE}, 0, {0, false, true}},
        {"Right to the next pop-up", 1, false, {VK_RIGHT}, 0, {1, true, false}},
        {"Left to the previous", 1, false, {VK_LEFT}, 0, {-1, true, false}},
        {"Esc in the sub-menu closes it alone", -1, false, {VK_RETURN, VK_ESCAPE, VK_ESCAPE}, 0, {0, false, true}},
    };
    for (const Case& c : cases)
    {
        if (c.firstDisabled)
            EnableMenuItem(m_menu, 1, MF_BYCOMMAND | MF_GRAYED);
        for (UINT vk : c.keys)
            gf::testing::PressKey(vk);
        // The end is preset to values that no case expects, so every field must be written by the
        // call, or the checks fail.
        gf::ui::MenuBarEnd end{9, true, true};
        EXPECT_EQ(gf::ui::TrackMenuBarPopup(m_menu, 50, 40, m_owner, &end, nullptr, -1, c.lit), c.chosen) << c.what;
        EXPECT_EQ(end.step, c.end.step) << c.what;
        EXPECT_EQ(end.byKey, c.end.byKey) << c.what;
        EXPECT_EQ(end.escaped, c.end.escaped) << c.what;
        EXPECT_EQ(gf::ui::TrackedMenuWindow(), nullptr) << c.what;
        // Open is re-enabled after every case, so one case's graying never carries into the next.
        EnableMenuItem(m_menu, 1, MF_BYCOMMAND | MF_ENABLED);
        gf::testing::RunUntilIdle();
    }
}

TEST_F(Popup, EveryMenuShownIsAnnouncedToTheOwnerFirst)
{
    // Up lights More, Right opens its sub-menu, the first Esc closes the sub-menu and the second
    // closes the menu.
    Keys({VK_UP, VK_RIGHT, VK_ESCAPE, VK_ESCAPE});
    std::vector<WPARAM> announced;
    for (const probe::Seen& s : Log())
        if (s.hwnd == m_owner && s.message == WM_INITMENUPOPUP)
            announced.push_back(s.wParam);
    // The top menu is announced before the sub-menu, each once.
    EXPECT_EQ(announced, (std::vector<WPARAM>{reinterpret_cast<WPARAM>(m_menu),
                                              reinterpret_cast<WPARAM>(GetSubMenu(m_menu, 4))}));
}

class Accelerators : public probe::Fixture
{
};

TEST_F(Accelerators, KeysWithTheirExactModifiersBecomeCommands)
{
    HWND frame = Make(nullptr, {0, 0, 100, 100});
    SetActiveWindow(frame);
    SetFocus(frame);
    gf::testing::RunUntilIdle();
    const ACCEL table[] = {
        {FVIRTKEY | FCONTROL, 'C', cmd::kEditCopy},
        {FVIRTKEY, VK_F6, cmd::kNextPane},
        {FVIRTKEY | FSHIFT, VK_F6, cmd::kPrevPane},
        {FVIRTKEY | FALT, VK_BACK, cmd::kEditUndo},
    };
    // With a null buffer, CopyAcceleratorTable returns the number of entries, here 4.
    HACCEL accel = CreateAcceleratorTable(table, 4);
    ASSERT_NE(accel, nullptr);
    EXPECT_EQ(CopyAcceleratorTable(accel, nullptr, 0), 4);
    struct Case
    {
        std::vector<UINT> held;
        UINT key;
        int command; // 0: none
    };
    // Modifiers must match exactly: 'C' without Ctrl gives nothing, and Ctrl+F6 matches neither
    // the plain nor the Shift entry for F6.
    const Case cases[] = {
        {{VK_CONTROL}, 'C', cmd::kEditCopy},
        {{}, 'C', 0},
        {{}, VK_F6, cmd::kNextPane},
        {{VK_SHIFT}, VK_F6, cmd::kPrevPane},
        {{VK_CONTROL}, VK_F6, 0},
        {{VK_MENU}, VK_BACK, cmd::kEditUndo},
    };
    for (const Case& c : cases)
    {
        Log().clear();
        for (UINT vk : c.held)
            gf::testing::KeyDown(vk);
        gf::testing::PressKey(c.key);
        // The message loop of the frame.
        MSG msg;
        // TranslateAccelerator goes first, so a matched key becomes WM_COMMAND and is not also
        // translated and dispatched as a key.
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!TranslateAccelerator(frame, accel, &msg))
            {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        // Modifiers are released only after the loop, so they are still down while the keys are
        // translated.
        for (UINT vk : c.held)
            gf::testing::KeyUp(vk);
        gf::testing::RunUntilIdle();
        std::vector<WPARAM> commands;
        for (const probe::Seen& s : Log())
            if (s.hwnd == frame && s.message == WM_COMMAND)
                commands.push_back(s.wParam);
        SCOPED_TRACE(c.key);
        if (c.command)
            EXPECT_EQ(commands, std::vector<WPARAM>{MAKEWPARAM(c.command, 1)});
        else
            EXPECT_TRUE(commands.empty());
    }
    EXPECT_TRUE(DestroyAcceleratorTable(accel));
    // The second destroy fails because the handle was already freed.
    EXPECT_FALSE(DestroyAcceleratorTable(accel));
}

TEST(MenuResources, LoadMenuBuildsTheInstalledTemplate)
{
    // The template has one pop-up, "Library", holding Remove, a separator (null text) and Import.
    static const MenuTemplate library{
        {u"Library",
         0,
         0,
         {{u"Remove Item", cmd::kLibraryRemoveItem, 0, {}},
          {nullptr, 0, 0, {}},
          {u"Import From File", cmd::kLibraryImport, 0, {}}}},
    };
    // Only id 292 maps to the template; any other id finds nothing, which is why LoadMenu of id 1
    // returns null below.
    gf::ui::SetMenuLookup([](UINT id) -> const MenuTemplate* { return id == 292 ? &library : nullptr; });
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(292));
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetMenuItemCount(), 3);
    EXPECT_EQ(popup->GetMenuItemID(0), cmd::kLibraryRemoveItem);
    EXPECT_EQ(popup->GetMenuState(1, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(popup->GetMenuString(cmd::kLibraryImport, MF_BYCOMMAND), u"Import From File");
    EXPECT_EQ(LoadMenu(nullptr, MAKEINTRESOURCE(1)), nullptr);
    // The lookup is cleared so that later tests do not see the template.
    gf::ui::SetMenuLookup(nullptr);
}
} // namespace
