// The toolkit headless: layout of bars, panes and splitter; menu keys and
// accelerators; toolbar buttons, prompts and checks; the find box; saved
// layouts; the standalone toolbar.
#include "ToolkitFixture.h"
#include "platform/base/Time.h"

#include "platform/files/Profile.h"
#include "platform/toolkit/ColorPicker.h"
#include "platform/toolkit/ColorPopup.h"
#include "platform/toolkit/CustomizeSheet.h"
#include "platform/toolkit/ImageManager.h"
#include "platform/ui/Controls.h"
#include "platform/toolkit/PopupBar.h"
#include "platform/ui/Input.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ToolTip.h"
#include "platform/ui/Testing.h"
#include "resources/CommandIds.h"
#include "resources/Menus.h"
#include "tests/support/EnvVar.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <ostream>
#include <utility>

namespace
{
// Returns its argument unchanged, so a RECT returned by value can be bound to a const reference
// and its address passed within one full expression, as the IsRectEmpty check on a caption
// button's rectangle needs; the temporary lives until that expression ends.
const RECT& Const(const RECT& r)
{
    return r;
}

// The comparisons are strict, so rectangles that only share an edge do not count: {0,0,10,10} and
// {10,0,20,10} give b.left 10 < a.right 10, which is false. Bars and panes that sit flush against
// each other therefore pass.
bool Overlap(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

using demo::RectIn;

// The shared fixture plus a key helper, so every test starts from a fresh profile, reset input and
// resources, and gets its frame from Make.
class Toolkit : public demo::ToolkitFixture
{
protected:
    // The keys are pressed, but no messages are pumped here. Callers pump afterwards, or a modal
    // call that follows, such as a pop-up's tracking loop, reads them.
    void Keys(std::initializer_list<UINT> keys)
    {
        // Each key is a full press and release in list order, so {VK_END, VK_UP} moves to the end
        // before stepping up.
        for (UINT vk : keys)
            gf::testing::PressKey(vk);
    }
};
} // namespace

TEST_F(Toolkit, BarsPanesAndSplitterTileTheFrameWithoutOverlap)
{
    // Two frame sizes, so that the layout is checked both with room to spare and when it is
    // tighter.
    for (SIZE size : {SIZE{1280, 800}, SIZE{800, 600}})
    {
        // Make replaces the fixture's frame, which destroys the previous one, so each size is laid
        // out by a new frame.
        demo::DemoFrame& f = Make(size.cx, size.cy);
        // Each window has a label, which goes into every failure message so that a failing pair
        // can be named.
        std::vector<std::pair<const char*, HWND>> parts{
            {"menu", f.GetCommandBars()->GetMenuBar()->GetSafeHwnd()},
            {"standard", f.GetCommandBars()->GetAt(0)->GetSafeHwnd()},
            {"tools", f.GetCommandBars()->GetAt(1)->GetSafeHwnd()},
            {"status", f.status.GetSafeHwnd()},
            {"tabs", f.tabs.GetSafeHwnd()},
            {"splitter", f.splitter.GetSafeHwnd()}};
        // The four panes share the label "pane"; their own width and height checks further down
        // tell them apart.
        for (UINT id : {253u, 254u, 255u, 259u})
            parts.push_back({"pane", f.panes.FindPane(id)->GetPaneHwnd()});
        // The client rectangle has its origin at 0,0, so the bounds check below compares the parts
        // against 0 and against the right and bottom edges.
        RECT client;
        GetClientRect(f, &client);
        // Each pair is checked once, with j starting after i. The ten parts give 45 overlap checks
        // for each size.
        for (size_t i = 0; i < parts.size(); ++i)
        {
            const RECT a = RectIn(f, parts[i].second);
            EXPECT_TRUE(IsWindowVisible(parts[i].second)) << parts[i].first;
            EXPECT_GT(a.right - a.left, 0) << parts[i].first;
            EXPECT_GT(a.bottom - a.top, 0) << parts[i].first;
            // Every part must lie inside the client area as well as be visible and non-empty.
            EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= client.right && a.bottom <= client.bottom)
                << parts[i].first;
            for (size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(Overlap(a, RectIn(f, parts[j].second))) << parts[i].first << " " << parts[j].first;
        }
        // The status bar lies along the bottom, the 21-pixel bar right above it.
        const RECT status = RectIn(f, f.status), tabs = RectIn(f, f.tabs);
        // The status bar must reach the very bottom edge, with no gap left below it.
        EXPECT_EQ(status.bottom, client.bottom);
        EXPECT_EQ(tabs.bottom, status.top);
        EXPECT_EQ(tabs.bottom - tabs.top, 21);
        // Pane 259 shares the right column below 254.
        const RECT adjust = RectIn(f, f.panes.FindPane(254)->GetPaneHwnd());
        const RECT help = RectIn(f, f.panes.FindPane(259)->GetPaneHwnd());
        EXPECT_EQ(help.left, adjust.left);
        EXPECT_EQ(help.top, adjust.bottom);
        // Panes 253 and 254 are docked 200 pixels wide, and pane 255 is 80 pixels high. Later
        // tests reuse these numbers to predict how the splitter moves.
        EXPECT_EQ(adjust.right - adjust.left, 200);
        // Pane 253's rectangle is fetched twice only to take its width.
        EXPECT_EQ(RectIn(f, f.panes.FindPane(253)->GetPaneHwnd()).right -
                      RectIn(f, f.panes.FindPane(253)->GetPaneHwnd()).left,
                  200);
        EXPECT_EQ(RectIn(f, f.panes.FindPane(255)->GetPaneHwnd()).bottom -
                      RectIn(f, f.panes.FindPane(255)->GetPaneHwnd()).top,
                  80);
        // Every pane asked for its window once.
        EXPECT_EQ(f.attached.size(), 4u);
    }
}

// Whatever room a pane gives up goes to the splitter: closing frees its whole size, while
// auto-hiding frees its size less the strip.
TEST_F(Toolkit, AClosedPanesRoomGoesToTheSplitter)
{
    demo::DemoFrame& f = Make();
    const RECT before = RectIn(f, f.splitter);
    // Pane 253 is docked 200 wide on the left, so closing it should move the splitter's left edge
    // 200 pixels left and leave its right edge in place.
    f.panes.ClosePane(253);
    // The layout change only takes effect once messages are pumped.
    demo::Pump(&f);
    const RECT after = RectIn(f, f.splitter);
    EXPECT_FALSE(IsWindowVisible(f.panes.FindPane(253)->GetPaneHwnd()));
    EXPECT_EQ(after.left, before.left - 200);
    EXPECT_EQ(after.right, before.right);
    // Auto-hidden, a pane leaves a tab strip instead of its size.
    f.panes.HidePane(255);
    demo::Pump(&f);
    // Pane 255 was 80 high. Auto-hidden, it gives back 80 but takes a 24-pixel strip, so the
    // splitter's bottom moves down by 56.
    EXPECT_EQ(RectIn(f, f.splitter).bottom, before.bottom + 80 - 24);
    EXPECT_TRUE(f.panes.FindPane(255)->IsHidden());
}

// One case per row, then checks of the lit title, a greyed item, Alt during a click, and an
// accelerator.
TEST_F(Toolkit, MenuBarKeysSendTheFirstEnabledItemAndAcceleratorsTheirCommands)
{
    demo::DemoFrame& f = Make();
    CMenuBar* bar = f.GetCommandBars()->GetMenuBar();
    // A pop-up the keyboard opens has its first enabled item lit: Enter alone chooses it.
    struct Case
    {
        // The case's name, printed with any failure.
        const char* what;
        UINT opener; // 'F' for Alt+F, VK_MENU for Alt alone, VK_F10
        // Copied into the frame before the case, so the File pop-up's first item is disabled when
        // this is TRUE.
        BOOL disableOpenImage;
        // The keys pressed after the opener, in order.
        std::initializer_list<UINT> keys;
        // The commands the frame should receive, in order; an empty list means none at all.
        std::vector<UINT> sent;
    };
    // Trace of "F10, End, Enter": F10 lights the first title, End moves to the last, the first
    // Enter opens its pop-up with the first item lit, and the second Enter chooses kAppAbout. In
    // the Esc case, Esc closes only the pop-up, Right lights the next title, and the two Enters
    // open it and choose kEditUndo.
    const Case cases[] = {
        {"Alt+F, Enter", 'F', FALSE, {VK_RETURN}, {cmd::kOpenMainImage}},
        {"the first item disabled", 'F', TRUE, {VK_RETURN}, {cmd::kOpenQuickAccessFolder}},
        {"Down, Home", 'F', FALSE, {VK_DOWN, VK_DOWN, VK_HOME, VK_RETURN}, {cmd::kOpenMainImage}},
        {"End, Up past the greyed recent files", 'F', FALSE, {VK_END, VK_UP, VK_RETURN}, {cmd::kSaveFlowSnapshot}},
        {"the underlined letter", 'F', FALSE, {'S'}, {cmd::kFileSave}},
        {"Right opens the next pop-up lit", 'F', FALSE, {VK_RIGHT, VK_RETURN}, {cmd::kEditUndo}},
        {"Alt alone, Right, Down", VK_MENU, FALSE, {VK_RIGHT, VK_DOWN, VK_RETURN}, {cmd::kEditUndo}},
        {"F10, Down", VK_F10, FALSE, {VK_DOWN, VK_RETURN}, {cmd::kOpenMainImage}},
        {"F10, End, Enter", VK_F10, FALSE, {VK_END, VK_RETURN, VK_RETURN}, {cmd::kAppAbout}},
        {"Esc closes the pop-up alone; its title stays lit", 'F', FALSE, {VK_ESCAPE, VK_RIGHT, VK_RETURN, VK_RETURN},
         {cmd::kEditUndo}},
        {"Esc twice leaves the bar", 'F', FALSE, {VK_ESCAPE, VK_ESCAPE, VK_RETURN}, {}},
    };
    // Each case clears the frame's record of commands and sets the disable flag before its opener,
    // so no case's result leaks into the next.
    for (const Case& c : cases)
    {
        f.commands.clear();
        f.disableOpenImage = c.disableOpenImage;
        // For Alt+F, Alt is held across the F press and released before the case's keys, so the
        // chord opens File rather than acting as Alt alone.
        if (c.opener == 'F')
        {
            gf::testing::KeyDown(VK_MENU);
            gf::testing::PressKey('F');
            gf::testing::KeyUp(VK_MENU);
        }
        else
            gf::testing::PressKey(c.opener);
        Keys(c.keys);
        demo::Pump(&f);
        EXPECT_EQ(f.commands, c.sent) << c.what;
        // Every case must end with the bar out of keyboard mode, or the next case's opener would
        // start from a lit title.
        EXPECT_FALSE(bar->IsKeyboardMode()) << c.what;
    }
    // Restored so that the checks after the loop see File's first item enabled.
    f.disableOpenImage = FALSE;
    // The recent-files item has no command handler of the frame's: it stays greyed.
    HMENU file = GetSubMenu(bar->GetMenu(), 0);
    // A nonzero result shows the MF_GRAYED bit is set on the recent-files item.
    EXPECT_NE(GetMenuState(file, cmd::kFileMruFirst, MF_BYCOMMAND) & MF_GRAYED, 0u);
    // Alt alone and F10 light the first title of the bar; Esc leaves it, sending nothing.
    for (UINT opener : {VK_MENU, VK_F10})
    {
        f.commands.clear();
        gf::testing::PressKey(opener);
        demo::Pump(&f);
        EXPECT_TRUE(bar->IsKeyboardMode());
        EXPECT_EQ(bar->GetHotIndex(), 0);
        Keys({VK_END});
        demo::Pump(&f);
        // End lights the last title, whose index is the control count minus one.
        EXPECT_EQ(bar->GetHotIndex(), bar->GetControlCount() - 1);
        gf::testing::PressKey(VK_ESCAPE);
        demo::Pump(&f);
        EXPECT_FALSE(bar->IsKeyboardMode());
        // A hot index of -1 means no title is lit.
        EXPECT_EQ(bar->GetHotIndex(), -1);
        EXPECT_TRUE(f.commands.empty());
    }
    // Alt held through a click (a drag with Alt) is no Alt alone: its release lights nothing.
    gf::testing::KeyDown(VK_MENU);
    demo::Pump(&f);
    gf::testing::Click(f.splitter, POINT{20, 20});
    gf::testing::KeyUp(VK_MENU);
    demo::Pump(&f);
    EXPECT_FALSE(bar->IsKeyboardMode());
    // Ctrl+N and "=" are accelerators.
    f.commands.clear();
    // Ctrl is held only around the N press, so the frame's accelerator, not the menu bar, takes
    // it.
    gf::testing::KeyDown(VK_CONTROL);
    gf::testing::PressKey('N');
    gf::testing::KeyUp(VK_CONTROL);
    demo::Pump(&f);
    EXPECT_EQ(f.commands, std::vector<UINT>{cmd::kFileNew});
}

// With the return flag, the pop-up gives back the chosen id and the frame hears nothing. Without
// it, the command is sent to the frame.
TEST_F(Toolkit, APopupBarReturnsTheCommandOrSendsIt)
{
    demo::DemoFrame& f = Make();
    CMenu menu;
    // Loads the menu resource with this id, whose first sub-menu is tracked below.
    ASSERT_TRUE(menu.LoadMenu(319));
    // Queued before the call, so the pop-up's own loop reads Down and Enter while it tracks.
    Keys({VK_DOWN, VK_RETURN});
    // The id of the sub-menu's item at position 0, which these keys are expected to choose.
    const UINT first = GetMenuItemID(GetSubMenu(menu, 0), 0);
    // TPM_RETURNCMD makes the result the chosen command id, and TPM_NONOTIFY keeps notifications
    // from the frame.
    EXPECT_EQ(CPopupBar::TrackPopupMenu(GetSubMenu(menu, 0), TPM_RETURNCMD | TPM_NONOTIFY, 100, 100, &f), first);
    demo::Pump(&f);
    // After a pump, nothing has reached the frame: the id was only returned.
    EXPECT_TRUE(f.commands.empty());
    Keys({VK_DOWN, VK_RETURN});
    // With flags 0, the call returns nonzero and the chosen item's command goes to the frame.
    EXPECT_TRUE(CPopupBar::TrackPopupMenu(GetSubMenu(menu, 0), 0, 100, 100, &f));
    EXPECT_EQ(f.commands, std::vector<UINT>{first});
}

// Covers a checked button's colour, hover prompts, a click, and tooltip texts.
TEST_F(Toolkit, ToolbarButtonsShowChecksSendCommandsAndPromptInTheStatusBar)
{
    demo::DemoFrame& f = Make();
    CToolBar* standard = f.GetCommandBars()->GetAt(0);
    CBarControl* zoom = standard->FindControl(cmd::kActualPixels);
    ASSERT_NE(zoom, nullptr);
    const RECT r = zoom->GetRect();
    CPaintManager* pm = CCommandBars::GetPaintManager();
    // UpdateWindow forces any pending paint first, so the pixel two in from the button's top-left
    // corner shows the current state and not a stale one.
    auto corner = [&] {
        UpdateWindow(*standard);
        return gf::testing::WindowPixels(*standard).At(r.left + 2, r.top + 2);
    };
    EXPECT_NE(corner(), pm->GetColor(COLOR_CHECKED));
    // The frame's update handler reads checkZoom. The pump runs the idle update, which checks the
    // button.
    f.checkZoom = TRUE;
    demo::Pump(&f);
    EXPECT_TRUE(zoom->GetChecked());
    EXPECT_EQ(corner(), pm->GetColor(COLOR_CHECKED));

    // Hovering shows the prompt; leaving the bar shows "Ready" again.
    const RECT save = standard->FindControl(cmd::kFileSave)->GetRect();
    // Hovering over the centre of the Save button.
    gf::testing::MouseMove(*standard, POINT{(save.left + save.right) / 2, (save.top + save.bottom) / 2});
    demo::Pump(&f);
    EXPECT_EQ(std::u16string(f.status.GetPaneText(0)), u"Save Project");
    // Moving over the splitter takes the pointer off the toolbar, which should restore the idle
    // text.
    gf::testing::MouseMove(f.splitter, POINT{50, 50});
    demo::Pump(&f);
    EXPECT_EQ(std::u16string(f.status.GetPaneText(0)), u"Ready");

    // A click at the same centre sends the button's command once.
    gf::testing::Click(*standard, POINT{(save.left + save.right) / 2, (save.top + save.bottom) / 2});
    demo::Pump(&f);
    EXPECT_EQ(f.commands, std::vector<UINT>{cmd::kFileSave});

    // Tooltips are the strings' texts after the line break.
    auto tip = [&](UINT id) {
        int index = -1;
        for (int i = 0; i < standard->GetControlCount(); ++i)
            if (standard->GetControl(i)->GetID() == id)
                index = i;
        // The buffer holds 80 characters, the same count passed to TTM_GETTEXT, and it is zeroed
        // so that a tool with no text gives an empty string.
        TCHAR text[80]{};
        TOOLINFO ti{};
        ti.cbSize = sizeof(ti);
        ti.hwnd = *standard;
        ti.uId = static_cast<UINT_PTR>(index + 1);
        ti.lpszText = text;
        SendMessage(standard->GetToolTipWindow(), TTM_GETTEXT, 80, reinterpret_cast<LPARAM>(&ti));
        return std::u16string(text);
    };
    EXPECT_EQ(tip(cmd::kFileSave), u"Save Project");
    EXPECT_EQ(tip(cmd::kZoomFit), u"Fit To Screen");
    EXPECT_EQ(tip(cmd::kFindNext), u"Search <F3>");
}

// Covers the box's width, typing, notification on Enter, and a case-blind search of its list.
TEST_F(Toolkit, TheFindBoxNotifiesOnEnterAndFindsWithoutRegardToCase)
{
    demo::DemoFrame& f = Make();
    ASSERT_NE(f.find, nullptr);
    // The box is 100 wide and has no separator before it.
    EXPECT_EQ(f.find->GetWidth(), 100);
    EXPECT_FALSE(f.find->GetBeginGroup()) << "the separator before the box is gone";
    SetFocus(f.find->GetEditCtrl());
    // Virtual keys for letters without Shift held type lowercase, hence the text "blur".
    Keys({'B', 'L', 'U', 'R'});
    demo::Pump(&f);
    EXPECT_EQ(std::u16string(f.find->GetEditText()), u"blur");
    gf::testing::PressKey(VK_RETURN);
    demo::Pump(&f);
    // Enter in the edit makes the box notify the frame once, with CBN_XTP_EXECUTE.
    EXPECT_EQ(f.notified, std::vector<UINT>{CBN_XTP_EXECUTE});

    f.find->InsertString(0, u"Blur");
    // The second insert runs only if the first left no exact match. A count of 1 therefore shows
    // the first insert was found and nothing was added twice.
    if (f.find->FindStringExact(-1, u"Blur") < 0)
        f.find->InsertString(0, u"Blur");
    EXPECT_EQ(f.find->GetCount(), 1);
    // A start index of -1 searches the whole list. "blur" finds "Blur" at index 0 because the
    // match ignores case.
    EXPECT_EQ(f.find->FindStringExact(-1, u"blur"), 0);
    EXPECT_EQ(f.find->SetCurSel(0), 0);
    f.find->SelectAllEditText();
    // The stored entry keeps the case it was inserted with, even though the search ignored it.
    EXPECT_EQ(std::u16string(f.find->GetLBText(0)), u"Blur");
}

// Covers a round trip, then damaged, foreign and partial layouts. Each one must give back the
// first arrangement.
TEST_F(Toolkit, ASavedLayoutPutsEveryPaneBackAndADamagedOneGivesTheDefault)
{
    demo::DemoFrame& f = Make();
    // Records id, state, direction, width and height for the four panes in a fixed order, so that
    // two captures compare element by element.
    auto capture = [&] {
        std::vector<std::tuple<UINT, int, int, LONG, LONG>> out;
        for (UINT id : {253u, 254u, 255u, 259u})
        {
            CDockingPane* p = f.panes.FindPane(id);
            const RECT r = RectIn(f, p->GetPaneHwnd());
            out.emplace_back(id, p->GetState(), p->GetDirection(), r.right - r.left, r.bottom - r.top);
        }
        return out;
    };
    // This is the frame's first arrangement, which is also the default one, and later checks
    // compare against it.
    const auto saved = capture();
    f.panes.CreateLayout()->Save(u"NormalLayout");
    // Floating pane 254 and auto-hiding pane 255 make the arrangement differ from the saved one.
    f.panes.FloatPane(f.panes.FindPane(254), RECT{300, 200, 500, 450});
    f.panes.HidePane(255);
    demo::Pump(&f);
    EXPECT_TRUE(f.panes.FindPane(254)->IsFloating());
    EXPECT_NE(capture(), saved);
    // The layout is loaded by name from the profile, then applied as a whole.
    CDockingPaneLayout layout(&f.panes);
    ASSERT_TRUE(layout.Load(u"NormalLayout"));
    f.panes.SetLayout(&layout);
    demo::Pump(&f);
    EXPECT_EQ(capture(), saved);

    // Cut short: the default arrangement, without an error.
    std::vector<BYTE> bytes = f.panes.CreateLayout()->GetBytes();
    bytes.resize(bytes.size() - 5);
    WriteProfileBinary(u"NormalLayout", u"DockingLayout", bytes.data(), static_cast<UINT>(bytes.size()));
    // Pane 253 is closed first, so that getting the saved arrangement back shows the default was
    // applied and reopened it.
    f.panes.ClosePane(253);
    CDockingPaneLayout damaged(&f.panes);
    // Load still succeeds on damaged data, but falls back to the default arrangement.
    EXPECT_TRUE(damaged.Load(u"NormalLayout"));
    EXPECT_TRUE(damaged.IsDefault());
    f.panes.SetLayout(&damaged);
    demo::Pump(&f);
    // The default arrangement equals the frame's starting one, so the capture matches again.
    EXPECT_EQ(capture(), saved);
    // A layout naming a pane that does not exist applies to the others.
    CDockingPaneLayout foreign(&f.panes);
    // A copy of the current layout, given an entry for id 999, which no pane has, and with its
    // first entry changed to auto-hidden.
    f.panes.GetLayout(&foreign);
    foreign.m_entries.push_back({999, xtpPaneStateDocked, xtpPaneDockTop, 10, 10, 0, 7, {}, 0});
    foreign.m_entries[0].state = xtpPaneStateAutoHidden;
    f.panes.SetLayout(&foreign);
    // Applying it skips the unknown entry and still hides the first pane. No pump is needed for
    // the state to change.
    EXPECT_TRUE(f.panes.FindPane(foreign.m_entries[0].id)->IsHidden());
    // Panes a layout leaves out take their default places.
    f.panes.ClosePane(259);
    f.panes.HidePane(254);
    CDockingPaneLayout partial(&f.panes);
    partial.m_entries = {{253, xtpPaneStateDocked, xtpPaneDockLeft, 200, 500, 0, 2, {}, 0},
                         {255, xtpPaneStateDocked, xtpPaneDockBottom, 400, 80, 0, 1, {}, 0}};
    f.panes.SetLayout(&partial);
    demo::Pump(&f);
    // The panes left out return to their defaults, so the whole capture equals the first one.
    EXPECT_EQ(capture(), saved);
}

// The bar state survives a save and load, while a state missing its last byte, or two stray bytes,
// is refused.
TEST_F(Toolkit, CommandBarStateRoundTripsAndRefusesForeignBytes)
{
    demo::DemoFrame& f = Make();
    CCommandBars* bars = f.GetCommandBars();
    bars->SaveBarState(u"CommandBars");
    // The tools bar is hidden after saving, so loading must show it again.
    bars->GetAt(1)->ShowWindow(SW_HIDE);
    EXPECT_TRUE(bars->LoadBarState(u"CommandBars"));
    EXPECT_TRUE(bars->GetAt(1)->IsWindowVisible());
    std::vector<BYTE> state = bars->GetState();
    // Dropping the last byte is enough for SetState to return false.
    state.pop_back();
    EXPECT_FALSE(bars->SetState(state));
    EXPECT_FALSE(bars->SetState(std::vector<BYTE>{'x', 'y'}));
}

namespace
{
// A window holding a standalone toolbar, as the editors do.
class ToolHost : public CWnd
{
public:
    // The ids of every command the host has received, in order.
    std::vector<UINT> commands;
    // The current tool. It starts as kMaskPaint, so that button is checked before any click.
    UINT tool = cmd::kMaskPaint;
    // Records the command and makes it the current tool. The next update then moves the check to
    // it.
    void OnTool(UINT id) { commands.push_back(id); tool = id; }
    // Every id in the range is enabled, and only the one equal to tool is checked, so at most one
    // button shows checked at a time.
    void OnUpdateTool(CCmdUI* ui)
    {
        ui->Enable(TRUE);
        ui->SetCheck(ui->m_nID == tool);
    }
    DECLARE_MESSAGE_MAP()
};
// Only ids from kMaskMagicWand to kMaskClear reach the host's handlers.
BEGIN_MESSAGE_MAP(ToolHost, CWnd)
ON_COMMAND_RANGE(cmd::kMaskMagicWand, cmd::kMaskClear, OnTool)
ON_UPDATE_COMMAND_UI_RANGE(cmd::kMaskMagicWand, cmd::kMaskClear, OnUpdateTool)
END_MESSAGE_MAP()
} // namespace

// The toolbar here lives in a child of the splitter's lower pane, not in the frame's command bars,
// so its commands must go to its host.
TEST_F(Toolkit, AStandaloneToolbarStacksItsButtonsAndTalksToItsWindow)
{
    // Inside a view, as the editors lie over the workspace.
    demo::DemoFrame& f = Make();
    // The host is a 400×500 child of the splitter's lower pane.
    ToolHost host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 500},
                              f.splitter.GetPane(1, 0), 0));
    CToolBar bar;
    // The bar is created with this control id, and the check below shows it keeps it.
    ASSERT_TRUE(bar.Create(&host, WS_CHILD | WS_VISIBLE, 0xE800));
    ASSERT_TRUE(bar.LoadToolBar(305));
    EXPECT_EQ(bar.GetDlgCtrlID(), 0xE800);
    // The loaded toolbar must have 11 controls, buttons and separators together, for the index
    // checks below to make sense.
    ASSERT_EQ(bar.GetControlCount(), 11);
    // A vertical docking layout, committed so that the controls take their positions. The bar is
    // then sized to what it returns.
    const CSize size = bar.CalcDockingLayout(32000, LM_VERTDOCK | LM_COMMIT);
    bar.MoveWindow(0, 0, size.cx, size.cy);
    // Each control has the same left edge as the one before it and starts at or below its bottom,
    // so they form one column.
    for (int i = 1; i < bar.GetControlCount(); ++i)
    {
        const RECT a = bar.GetControl(i - 1)->GetRect(), b = bar.GetControl(i)->GetRect();
        EXPECT_EQ(a.left, b.left);
        EXPECT_GE(b.top, a.bottom);
    }
    // A strict gap between controls 5 and 6 is where the separator sits.
    EXPECT_GT(bar.GetControl(6)->GetRect().top, bar.GetControl(5)->GetRect().bottom) << "a separator between";
    // The update asks the host, through OnUpdateTool, for each button's enabled and checked state.
    bar.OnUpdateCmdUI(&host, TRUE);
    EXPECT_TRUE(bar.FindControl(cmd::kMaskPaint)->GetChecked());
    const RECT wand = bar.FindControl(cmd::kMaskMagicWand)->GetRect();
    gf::testing::Click(bar, POINT{(wand.left + wand.right) / 2, (wand.top + wand.bottom) / 2});
    // The bar is not part of the frame, so the message queue is run directly rather than through
    // the frame's pump.
    gf::testing::RunUntilIdle();
    EXPECT_EQ(host.commands, std::vector<UINT>{cmd::kMaskMagicWand});
    // The frame's idle update reaches the editor's toolbar, which asks its window.
    demo::Pump(&f);
    EXPECT_TRUE(f.commands.empty()) << "the frame does not hear the editor's commands";
    EXPECT_TRUE(bar.FindControl(cmd::kMaskMagicWand)->GetChecked());
    EXPECT_FALSE(bar.FindControl(cmd::kMaskPaint)->GetChecked());
    // Setting a control pressed is read back directly, without any update pass.
    bar.FindControl(cmd::kMaskErase)->SetPressed(TRUE);
    EXPECT_TRUE(bar.FindControl(cmd::kMaskErase)->GetPressed());
}

// Covers the first row's starting size and a drag of the bar.
TEST_F(Toolkit, TheSplitterKeepsItsFirstRowAndItsBarMovesIt)
{
    demo::DemoFrame& f = Make();
    int current = 0, minimum = -1;
    f.splitter.GetRowInfo(0, current, minimum);
    // Row 0 starts 150 high with a minimum of 0.
    EXPECT_EQ(current, 150);
    EXPECT_EQ(minimum, 0);
    RECT client;
    f.splitter.GetClientRect(&client);
    const RECT bottom = RectIn(f.splitter, f.splitter.GetPane(1, 0)->GetSafeHwnd());
    // The lower pane starts right after the bar, which begins at row 0's height of 150.
    EXPECT_EQ(bottom.top, 150 + CSplitterWnd::kBarSize);
    EXPECT_EQ(bottom.bottom, client.bottom);
    // The upper pane has this control id.
    EXPECT_EQ(f.splitter.GetPane(0, 0)->GetDlgCtrlID(), 0xE900);
    // Dragging the bar 40 pixels down.
    EXPECT_EQ(f.splitter.HitTestBar(POINT{100, 153}), 0);
    gf::testing::MouseDown(f.splitter, POINT{100, 153});
    demo::Pump(&f);
    // A 40-pixel drag down, ending at y 193, makes row 0 150 + 40 = 190 high.
    gf::testing::MouseMove(f.splitter, POINT{100, 193});
    demo::Pump(&f);
    gf::testing::MouseUp(f.splitter, POINT{100, 193});
    demo::Pump(&f);
    f.splitter.GetRowInfo(0, current, minimum);
    EXPECT_EQ(current, 190);
}

namespace
{
// Keeps the colour messages it gets.
class ColourOwner : public CWnd
{
public:
    // The wParam of each colour message, in the order received.
    std::vector<WPARAM> colours;
    // Records the value and returns 0 for every colour message.
    LRESULT OnColour(WPARAM wParam, LPARAM)
    {
        colours.push_back(wParam);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ColourOwner, CWnd)
ON_MESSAGE(WM_XTP_COLORSELECT, OnColour)
END_MESSAGE_MAP()
} // namespace

// Covers clicking a swatch, pressing Esc, and where the pop-up opens near the screen's edges.
TEST_F(Toolkit, TheColourPopupPostsTheClickedSwatchAndEscPostsNothing)
{
    ColourOwner owner;
    // A top-level window, which owns each pop-up below.
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 300}, nullptr, 0));
    // Three swatch indexes, from the first onward, each in a pop-up of its own.
    for (int swatch : {0, 13, 39})
    {
        // Allocated with new and not deleted in this test. After a click, the check below expects
        // its window to be gone.
        auto* popup = new CColorPopup;
        ASSERT_TRUE(popup->Create(RECT{20, 20, 100, 40}, &owner, 6, RGB(1, 2, 3), RGB(9, 9, 9)));
        popup->SetFocus();
        HWND h = popup->GetSafeHwnd();
        // The clicked point is the swatch's centre, in the pop-up's own coordinates.
        const RECT r = popup->SwatchRect(swatch);
        gf::testing::Click(h, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        gf::testing::RunUntilIdle();
        EXPECT_FALSE(IsWindow(h)) << "the pop-up is gone (and deleted itself)";
        ASSERT_FALSE(owner.colours.empty());
        // The colour the owner receives must equal the table's colour for that swatch index.
        EXPECT_EQ(owner.colours.back(), CColorPopup::SwatchColour(swatch));
    }
    // Cleared, so the Esc case can show that no new message arrives.
    owner.colours.clear();
    auto* popup = new CColorPopup;
    ASSERT_TRUE(popup->Create(RECT{20, 20, 100, 40}, &owner, 6, RGB(1, 2, 3), RGB(9, 9, 9)));
    popup->SetFocus();
    HWND h = popup->GetSafeHwnd();
    // Esc closes the pop-up without posting a colour.
    gf::testing::PressKey(VK_ESCAPE);
    gf::testing::RunUntilIdle();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_TRUE(owner.colours.empty());

    // Opened from a control at the screen's bottom right corner, it stays on the screen,
    // above the control; from the top left, it opens below it, at its left.
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // One anchor is 25×20 and touches the screen's bottom edge near its right; the other sits at
    // 20,20 near the top-left.
    for (const RECT anchor : {RECT{sw - 30, sh - 20, sw - 5, sh}, RECT{20, 20, 100, 40}})
    {
        auto* corner = new CColorPopup;
        ASSERT_TRUE(corner->Create(anchor, &owner, 6, RGB(1, 2, 3), RGB(9, 9, 9)));
        RECT r{};
        ::GetWindowRect(corner->GetSafeHwnd(), &r);
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.right, sw);
        EXPECT_LE(r.bottom, sh);
        // The two anchors are told apart by their left edge of 20.
        if (anchor.left == 20)
            EXPECT_EQ((std::pair{r.left, r.top}), (std::pair{anchor.left, anchor.bottom}));
        else
            EXPECT_EQ(r.bottom, anchor.top);
        // No swatch is clicked here, so the pop-up is closed explicitly.
        corner->DestroyWindow();
    }
}

// Tearing the pane off by its caption, then dropping it on the frame's left edge.
TEST_F(Toolkit, ADraggedCaptionFloatsThePaneAndDroppingAtAnEdgeDocksItThere)
{
    demo::DemoFrame& f = Make();
    CDockingPane* adjust = f.panes.FindPane(254);
    HWND paneWnd = adjust->GetPaneHwnd();
    // A non-empty caption rectangle is needed, because the drag starts inside it.
    const RECT cap = f.panes.GetCaptionRect(adjust);
    ASSERT_GT(cap.bottom, cap.top) << "captions show by default";
    // Torn off by its caption: a floating frame under the mouse.
    gf::testing::MouseDown(paneWnd, POINT{40, cap.top + 5});
    demo::Pump(&f);
    // Moving well left of the pane tears it off into a floating frame.
    gf::testing::MouseMove(paneWnd, POINT{-200, cap.top + 100});
    demo::Pump(&f);
    ASSERT_TRUE(adjust->IsFloating());
    // The pane window's parent is now the floating frame, not the main frame.
    HWND floating = GetParent(paneWnd);
    ASSERT_NE(floating, f.GetSafeHwnd());
    // The pane's content window is still a child of the pane window, so it travelled with it.
    EXPECT_EQ(GetParent(adjust->GetChild()->GetSafeHwnd()), paneWnd) << "the content went along";
    // Dragged to the frame's left edge and dropped: docked at the left, outside pane 253.
    POINT edge{5, 400};
    MapWindowPoints(f, floating, &edge, 1);
    gf::testing::MouseMove(floating, edge);
    demo::Pump(&f);
    // The floating frame has moved with the mouse, so the same frame point must be mapped again
    // before the release.
    edge = POINT{5, 400}; // the frame moved with the mouse
    MapWindowPoints(f, floating, &edge, 1);
    gf::testing::MouseUp(floating, edge);
    demo::Pump(&f);
    EXPECT_FALSE(adjust->IsFloating());
    EXPECT_EQ(adjust->GetDirection(), xtpPaneDockLeft);
    // Docking destroys the floating frame and makes the main frame the pane's parent again.
    EXPECT_FALSE(IsWindow(floating));
    EXPECT_EQ(GetParent(paneWnd), f.GetSafeHwnd());
    const RECT dockedAt = RectIn(f, paneWnd);
    const RECT images = RectIn(f, f.panes.FindPane(253)->GetPaneHwnd());
    // The docked pane's right edge meets pane 253's left edge, so it docked outside 253 and not
    // inside it.
    EXPECT_EQ(dockedAt.right, images.left);
    // Pane 259 stays on the right, now in a group of its own.
    EXPECT_EQ(f.panes.FindPane(259)->GetDirection(), xtpPaneDockRight);
    EXPECT_TRUE(IsWindowVisible(f.panes.FindPane(259)->GetPaneHwnd()));
}

// The frame a pane floats in draws its own caption above the pane, and closing it
// closes the pane unless the pane may not be closed.
TEST_F(Toolkit, AFloatingFrameShowsItsCaptionAndClosingItClosesThePane)
{
    // Each pass floats pane 254, checks the floating frame's caption colour, closes the frame, and
    // docks the pane back.
    demo::DemoFrame& f = Make();
    CDockingPaneTheme* theme = f.panes.GetCurrentTheme();
    // The caption and dock face colours must differ, or the pixel check could not tell the caption
    // from the background.
    ASSERT_NE(theme->GetColor(COLOR_CAPTION), theme->GetColor(COLOR_DOCK_FACE));
    // One pass with no options, and one where the pane may not be closed.
    for (const DWORD options : {DWORD{0}, DWORD{xtpPaneNoCloseable}})
    {
        // Failure messages carry the options value, so each pass can be identified.
        SCOPED_TRACE(options);
        CDockingPane* adjust = f.panes.FindPane(254);
        adjust->SetOptions(options);
        f.panes.FloatPane(adjust, RECT{300, 200, 500, 450});
        demo::Pump(&f);
        ASSERT_TRUE(adjust->IsFloating());
        HWND floating = GetParent(adjust->GetPaneHwnd());
        RECT r;
        GetClientRect(floating, &r);
        // The caption must be more than 2 pixels high, so that caption / 2 falls inside it.
        const int caption = theme->GetFloatingCaptionHeight();
        ASSERT_GT(caption, 2);
        const gf::Pixels px = gf::testing::WindowPixels(floating);
        // Right of the title, which ends 40 pixels short of the caption's end.
        EXPECT_EQ(px.At(r.right - 12, caption / 2), theme->GetColor(COLOR_CAPTION));
        // Closing the floating frame as the system would.
        SendMessage(floating, WM_CLOSE, 0, 0);
        demo::Pump(&f);
        // The pane is closed only when no options were set; with xtpPaneNoCloseable it stays open.
        EXPECT_EQ(adjust->IsClosed(), options == 0);
        // In both cases the pane's window survives the close.
        EXPECT_TRUE(IsWindow(adjust->GetPaneHwnd()));
        // Docked back on the right, so the next pass starts from the same place.
        f.panes.DockPane(adjust, xtpPaneDockRight);
        demo::Pump(&f);
    }
}

TEST_F(Toolkit, AnAutoHiddenPaneSlidesOutFromItsTabAndCaptionButtonsFollowTheOptions)
{
    // Clicks at one point pair into double-clicks by the rule alone, not by the machine's speed.
    gf::ManualClock clock;
    // The manual clock is in effect while this object is in scope, so clicks are timed by the test
    // and not by the machine.
    gf::ScopedClock scoped(clock);
    demo::DemoFrame& f = Make();
    CDockingPane* browser = f.panes.FindPane(255);
    // Auto-hidden at the bottom, the pane leaves a 24-pixel strip with a tab.
    f.panes.HidePane(browser);
    demo::Pump(&f);
    EXPECT_FALSE(IsWindowVisible(browser->GetPaneHwnd()));
    const RECT strip = f.panes.GetAutoHideStripRect(xtpPaneDockBottom);
    EXPECT_EQ(strip.bottom - strip.top, 24);
    // The tab's rectangle is in the strip's coordinates, so the strip's origin is added to find
    // the strip's window in the frame.
    const RECT tab = f.panes.GetAutoHideTabRect(browser);
    POINT at{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2};
    HWND stripWnd = ChildWindowFromPoint(f, POINT{strip.left + at.x, strip.top + at.y});
    ASSERT_NE(stripWnd, nullptr);
    // Clicking the tab slides the pane out over the client area.
    gf::testing::Click(stripWnd, at);
    demo::Pump(&f);
    EXPECT_EQ(f.panes.GetSlidOutPane(), browser);
    EXPECT_TRUE(IsWindowVisible(browser->GetPaneHwnd()));
    const RECT over = RectIn(f, browser->GetPaneHwnd());
    // The slid-out pane sits right above the strip and keeps its docked height of 80.
    EXPECT_EQ(over.bottom, strip.top) << "over the client, along the strip";
    EXPECT_EQ(over.bottom - over.top, 80);
    // The clock has not moved, so this click at the same point comes as a double-click. It still
    // slides the pane back in.
    gf::testing::Click(stripWnd, at);
    demo::Pump(&f);
    EXPECT_EQ(f.panes.GetSlidOutPane(), nullptr);

    // Options: 253 can be neither closed nor hidden; 259 has both buttons.
    CDockingPane* images = f.panes.FindPane(253);
    CDockingPane* help = f.panes.FindPane(259);
    // An empty close-button rectangle shows that pane 253 has no close button.
    EXPECT_TRUE(IsRectEmpty(&Const(f.panes.GetCaptionButtonRect(images, XTP_IDS_DOCKINGPANE_CLOSE))));
    const RECT close = f.panes.GetCaptionButtonRect(help, XTP_IDS_DOCKINGPANE_CLOSE);
    ASSERT_FALSE(IsRectEmpty(&close));
    // The close button's rectangle is in the pane window's coordinates, where the click is
    // delivered.
    gf::testing::Click(help->GetPaneHwnd(), POINT{(close.left + close.right) / 2, (close.top + close.bottom) / 2});
    demo::Pump(&f);
    EXPECT_TRUE(help->IsClosed());
    // Showing the pane again reopens it and puts the focus on its content.
    f.panes.ShowPane(259);
    EXPECT_FALSE(help->IsClosed());
    EXPECT_EQ(GetFocus(), help->GetChild()->GetSafeHwnd()) << "shown with the focus";
    // Without captions (a locked layout) the content fills the pane.
    f.panes.GetCurrentTheme()->SetShowCaption(FALSE);
    f.panes.RecalcFrameLayout();
    RECT content;
    GetWindowRect(images->GetChild()->GetSafeHwnd(), &content);
    RECT pane;
    GetWindowRect(images->GetPaneHwnd(), &pane);
    // With no caption, the content starts at the pane's own top.
    EXPECT_EQ(content.top, pane.top);
}

namespace
{
// Reads a list box's items in order. Each read uses a zeroed 256-character buffer.
std::vector<std::u16string> ListTexts(HWND list)
{
    std::vector<std::u16string> out;
    const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
    {
        TCHAR text[256]{};
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        out.emplace_back(text);
    }
    return out;
}

// What the probe saw inside the customise window, kept for the test to check once the modal loop
// has returned.
struct SheetSeen
{
    std::vector<std::u16string> categories;
    std::vector<std::u16string> firstCommands;
    std::vector<std::u16string> editCommands;
};
// Global, because a window procedure has nowhere else to leave its results.
SheetSeen g_sheetSeen;

// Looks at the open customise window, picks the second category, then closes it.
LRESULT SheetProbe(HWND h, UINT m, WPARAM w, LPARAM l)
{
    // Only WM_APP runs the probe; every other message gets default handling.
    if (m != WM_APP)
        return DefWindowProc(h, m, w, l);
    // While DoModal runs, the customise window is the active window, so it can be found without a
    // handle.
    HWND sheet = GetActiveWindow();
    HWND categories = GetDlgItem(sheet, CCustomizeSheet::kCategoryList);
    HWND commands = GetDlgItem(sheet, CCustomizeSheet::kCommandList);
    g_sheetSeen.categories = ListTexts(categories);
    g_sheetSeen.firstCommands = ListTexts(commands);
    // LB_SETCURSEL does not notify the list's parent, so the selection change is sent by hand to
    // make the sheet refill the command list.
    SendMessage(categories, LB_SETCURSEL, 1, 0);
    SendMessage(sheet, WM_COMMAND, MAKEWPARAM(CCustomizeSheet::kCategoryList, LBN_SELCHANGE),
                reinterpret_cast<LPARAM>(categories));
    g_sheetSeen.editCommands = ListTexts(commands);
    // Posted rather than sent, so the cancel is handled by the modal loop after the probe returns.
    PostMessage(sheet, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return 0;
}
} // namespace

// The probe runs inside the sheet's modal loop, reads both lists, switches to the second category,
// and cancels.
TEST_F(Toolkit, TheCustomiseWindowListsTheMenusCommandsByCategoryAndCloses)
{
    demo::DemoFrame& f = Make();
    WNDCLASS wc{};
    wc.lpfnWndProc = SheetProbe;
    wc.lpszClassName = u"SheetProbe";
    // The probe gets a window class of its own, and it is unregistered at the end so that another
    // test run can register it again.
    RegisterClass(&wc);
    HWND probe = CreateWindowEx(0, u"SheetProbe", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    CCustomizeSheet sheet(f.GetCommandBars());
    sheet.AddCategories(128);
    // Posted before DoModal, so it is dispatched by the sheet's loop once the sheet is open.
    PostMessage(probe, WM_APP, 0, 0);
    // The probe's cancel ends the loop, so DoModal returns IDCANCEL.
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(g_sheetSeen.categories,
              (std::vector<std::u16string>{u"File", u"Edit", u"View", u"Objects", u"Groups", u"Library",
                                           u"Virtual Effect", u"Tools", u"Help", u"All Commands", u"Built-in Menus",
                                           u"New Menu"}));
    ASSERT_GE(g_sheetSeen.firstCommands.size(), 3u);
    EXPECT_EQ(g_sheetSeen.firstCommands[0], u"Open Main Image");
    EXPECT_EQ(g_sheetSeen.firstCommands[4], u"New Project");
    ASSERT_GE(g_sheetSeen.editCommands.size(), 6u);
    EXPECT_EQ(g_sheetSeen.editCommands[0], u"Undo");
    // The fifth command of the second category comes from a sub-menu, so the command list includes
    // items nested below the top level.
    EXPECT_EQ(g_sheetSeen.editCommands[4], u"Main Image (Text Path)") << "sub-menus are searched too";
    DestroyWindow(probe);
    // Unregistered with the same name it was registered under.
    UnregisterClass(u"SheetProbe", nullptr);
}

// Loading an icon strip gives icons to its commands. The status bar is checked for the panes it
// was given.
TEST_F(Toolkit, MenuIconsComeFromTheirStripAndTheStatusBarShowsItsPanes)
{
    demo::DemoFrame& f = Make();
    CImageManager& images = CImageManager::Instance();
    // No icon before the strip with this id is loaded.
    EXPECT_FALSE(images.HasIcon(cmd::kFindFirstError));
    ASSERT_TRUE(images.SetIcons(243));
    EXPECT_TRUE(images.HasIcon(cmd::kFindFirstError));
    EXPECT_TRUE(images.HasIcon(cmd::kFindSelectedObject));
    // An id with no strip makes SetIcons return false.
    EXPECT_FALSE(images.SetIcons(99999));

    // id starts at 1, so reading 0 back shows that GetPaneInfo wrote it.
    UINT id = 1, style = 0;
    int width = 0;
    f.status.GetPaneInfo(0, id, style, width);
    EXPECT_EQ(id, 0u);
    // Pane 0 stretches and has no border.
    EXPECT_EQ(style, static_cast<UINT>(SBPS_STRETCH | SBPS_NOBORDERS));
    EXPECT_EQ(width, 500);
    f.status.GetPaneInfo(1, id, style, width);
    EXPECT_EQ(style, static_cast<UINT>(SBPS_NORMAL));
    EXPECT_EQ(width, 200);
    // Five panes, and pane 2 shows "CAP".
    EXPECT_EQ(f.status.GetCount(), 5);
    EXPECT_EQ(std::u16string(f.status.GetPaneText(2)), u"CAP");
    RECT stretch, fixed, status;
    f.status.GetItemRect(0, &stretch);
    f.status.GetItemRect(1, &fixed);
    f.status.GetClientRect(&status);
    EXPECT_EQ(fixed.right - fixed.left, 200);
    // The stretching pane is wider than its nominal 500 because it takes the room the fixed panes
    // leave.
    EXPECT_GT(stretch.right - stretch.left, 500) << "the first pane takes what the others leave";
    f.status.SetPaneText(1, u"50 %");
    EXPECT_EQ(std::u16string(f.status.GetPaneText(1)), u"50 %");
    // The idle text is the first pane's.
    EXPECT_EQ(std::u16string(f.status.GetPaneText(0)), u"Ready");
}

namespace
{
// -1 until the probe has run, so a probe that never ran cannot pass for zero red pixels.
int g_iconRed = -1;
// Counts the menu's red icon pixels, then closes the menu.
LRESULT MenuProbe(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m != WM_APP)
        return DefWindowProc(h, m, w, l);
    // The menu window that the tracking loop currently shows.
    HWND menu = gf::ui::TrackedMenuWindow();
    // Painting is forced before the pixels are read.
    UpdateWindow(menu);
    const gf::Pixels px = gf::testing::WindowPixels(menu);
    g_iconRed = 0;
    // Only the leftmost 24 columns of each row are scanned, and every pixel of exactly this colour
    // counts.
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < 24; ++x)
            g_iconRed += px.At(x, y) == RGB(0xC0, 0x20, 0x20);
    // Ends the tracking, so the TrackPopupMenu call that opened the menu returns.
    EndMenu();
    return 0;
}
} // namespace

// Opens the Edit pop-up twice: with no icons loaded, then with the strip loaded. The probe counts
// the red icon pixels each time.
TEST_F(Toolkit, PopupMenusShowTheIconsOfTheImageManager)
{
    demo::DemoFrame& f = Make();
    WNDCLASS wc{};
    wc.lpfnWndProc = MenuProbe;
    wc.lpszClassName = u"MenuProbe";
    RegisterClass(&wc);
    HWND probe = CreateWindowEx(0, u"MenuProbe", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    HMENU edit = GetSubMenu(f.GetCommandBars()->GetMenuBar()->GetMenu(), 1);
    // All icons are removed, so the first count must be 0.
    CImageManager::Instance().RemoveAll();
    PostMessage(probe, WM_APP, 0, 0);
    // The call blocks in its own loop, which dispatches the probe's posted WM_APP and gets closed
    // by it.
    CPopupBar::TrackPopupMenu(edit, TPM_RETURNCMD, 100, 100, &f);
    EXPECT_EQ(g_iconRed, 0);
    // After the strip is loaded, an item of the Edit pop-up draws pixels of the probe's colour.
    ASSERT_TRUE(CImageManager::Instance().SetIcons(243));
    PostMessage(probe, WM_APP, 0, 0);
    CPopupBar::TrackPopupMenu(edit, TPM_RETURNCMD, 100, 100, &f);
    EXPECT_GT(g_iconRed, 0) << "\"Find First Error\" shows its mark";
    DestroyWindow(probe);
    UnregisterClass(u"MenuProbe", nullptr);
}

// Drags pane 253's sizing edge 50 pixels to the right. The pane, the splitter and the saved layout
// must all follow.
TEST_F(Toolkit, DraggingAPanesInnerEdgeResizesItsGroup)
{
    demo::DemoFrame& f = Make();
    CDockingPane* images = f.panes.FindPane(253);
    HWND pane = images->GetPaneHwnd();
    const RECT before = RectIn(f, pane);
    const RECT splitterBefore = RectIn(f, f.splitter);
    // The sizing edge is 4 pixels wide, in the pane window's coordinates.
    const RECT edge = f.panes.GetSizingEdge(images);
    ASSERT_EQ(edge.right - edge.left, 4);
    // The middle of the edge, 200 pixels down.
    const POINT grab{(edge.left + edge.right) / 2, 200};
    // The point, mapped to frame coordinates, hits the pane window itself and not its content, so
    // the press reaches the pane.
    EXPECT_EQ(ChildWindowFromPoint(f, POINT{before.left + grab.x, before.top + grab.y}), pane)
        << "the content leaves the edge free";
    gf::testing::MouseDown(pane, grab);
    demo::Pump(&f);
    gf::testing::MouseMove(pane, POINT{grab.x + 50, 200});
    demo::Pump(&f);
    gf::testing::MouseUp(pane, POINT{grab.x + 50, 200});
    demo::Pump(&f);
    const RECT after = RectIn(f, pane);
    // The pane's width grows by the 50-pixel drag.
    EXPECT_EQ(after.right - after.left, before.right - before.left + 50);
    // The docked width becomes 200 + 50 = 250.
    EXPECT_EQ(images->GetDockedSize().cx, 250);
    // The splitter's left edge moves right by the same 50.
    EXPECT_EQ(RectIn(f, f.splitter).left, splitterBefore.left + 50);
    // Kept in a saved layout.
    EXPECT_EQ(f.panes.CreateLayout()->m_entries[1].cx, 250);
}

TEST_F(Toolkit, AClickOpensAMenuBarItemAndTheMouseMovesOnToItsNeighbour)
{
    demo::DemoFrame& f = Make();
    CMenuBar* bar = f.GetCommandBars()->GetMenuBar();
    // The centre of the i-th control of the bar, in the bar's coordinates.
    auto centre = [&](int i) {
        const RECT r = bar->GetControl(i)->GetRect();
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    // The click opens File. Moving over the next title moves the open pop-up on to it, so the keys
    // act on Edit's pop-up.
    gf::testing::Click(*bar, centre(0));
    gf::testing::MouseMove(*bar, centre(1));
    Keys({VK_DOWN, VK_RETURN});
    demo::Pump(&f);
    EXPECT_EQ(f.commands, std::vector<UINT>{cmd::kEditUndo}) << "the first item of \"&Edit\"";
}

// Checks that the File title is shown dark while its command runs, and that it lights again on the
// next pointer motion.
TEST_F(Toolkit, AMenuBarItemIsDarkWhileItsCommandRunsAndTheFirstMotionLightsItAgain)
{
    // The command may run a dialog whose loop never finds the queue idle (the user's input keeps
    // coming until it closes): the item lit while its pop-up was open is dark on the screen
    // before the command starts, so that the pointer coming back over it shows it lit.
    demo::DemoFrame& f = Make();
    CMenuBar* bar = f.GetCommandBars()->GetMenuBar();
    const RECT file = bar->GetControl(0)->GetRect();
    const POINT centre{(file.left + file.right) / 2, (file.top + file.bottom) / 2};
    // All pixels of the File title's rectangle, row by row, so that two captures compare exactly.
    auto item = [&] {
        const gf::Pixels px = gf::testing::WindowPixels(*bar);
        std::vector<COLORREF> out;
        for (int y = file.top; y < file.bottom; ++y)
            for (int x = file.left; x < file.right; ++x)
                out.push_back(px.At(x, y));
        return out;
    };
    // The title before the pointer has touched it.
    const std::vector<COLORREF> dark = item();
    gf::testing::MouseMove(*bar, centre);
    demo::Pump(&f);
    const std::vector<COLORREF> lit = item();
    // The test relies on hovering changing the title's pixels.
    ASSERT_NE(lit, dark) << "the pointer over the item does not light it";
    // Starts as true, so the check below fails if the callback never ran.
    bool waiting = true;
    std::vector<COLORREF> asItRuns;
    // Runs while the command executes. GetUpdateRect returns FALSE when nothing of the bar is
    // waiting to be painted.
    f.onCommand = [&](UINT) {
        RECT due{};
        waiting = GetUpdateRect(*bar, &due, FALSE) != FALSE;
        asItRuns = item();
    };
    // Opens File with a click, then chooses its first item with the keys.
    gf::testing::Click(*bar, centre);
    Keys({VK_DOWN, VK_RETURN});
    demo::Pump(&f);
    // Cleared, so no later command calls into this test's locals.
    f.onCommand = nullptr;
    ASSERT_EQ(f.commands, std::vector<UINT>{cmd::kOpenMainImage});
    EXPECT_FALSE(waiting) << "the bar waits to be painted as the command runs";
    EXPECT_EQ(asItRuns, dark) << "the item shows lit as the command runs";
    // The pointer, still over the item, moves: it lights.
    gf::testing::MouseMove(*bar, POINT{centre.x + 1, centre.y});
    demo::Pump(&f);
    EXPECT_EQ(item(), lit) << "the first motion after the command did not light the item";
}

namespace
{
// The presses a window's own procedure is handed, in order, before it handles them.
WNDPROC g_barProc = nullptr;
// WM_LBUTTONDOWN or WM_LBUTTONDBLCLK values, in the order they arrive.
std::vector<UINT> g_barPresses;
// Records a press before passing every message unchanged to the procedure it replaced.
LRESULT NotePresses(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK)
        g_barPresses.push_back(m);
    return CallWindowProc(g_barProc, h, m, w, l);
}
} // namespace

// Two clicks half the double-click time apart arrive as a press and a double-click, and the button
// sends its command for each.
TEST_F(Toolkit, TwoQuickClicksOnAToolbarButtonSendItsCommandTwice)
{
    // The second comes within the double-click time, at the same point: the layer makes it a
    // double-click, whatever the machine's speed, and the button takes it as a click.
    gf::ManualClock clock;
    gf::ScopedClock scoped(clock);
    demo::DemoFrame& f = Make();
    CToolBar* standard = f.GetCommandBars()->GetAt(0);
    const RECT r = standard->FindControl(cmd::kActualPixels)->GetRect();
    const POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    g_barPresses.clear();
    // SetWindowLongPtr returns the previous procedure, which NotePresses forwards to.
    g_barProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(*standard, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NotePresses)));
    ASSERT_NE(g_barProc, nullptr);
    gf::testing::Click(*standard, p);
    // The manual clock moves half the double-click time, so the second click falls within it
    // however fast the machine runs.
    clock.Advance(GetDoubleClickTime() / 2);
    gf::testing::Click(*standard, p);
    demo::Pump(&f);
    // The toolbar's own procedure is put back before the assertions, so a failed ASSERT cannot
    // leave the probe installed.
    SetWindowLongPtr(*standard, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_barProc));
    ASSERT_EQ(g_barPresses, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}))
        << "the two clicks did not make a double-click";
    // The double-click counts as a second click, so the command is sent twice.
    EXPECT_EQ(f.commands, (std::vector<UINT>{cmd::kActualPixels, cmd::kActualPixels}));
}

TEST_F(Toolkit, ButtonsThatDoNotFitWaitBehindTheOverflowButton)
{
    // A 400-pixel-wide frame is too narrow for the standard toolbar, so some buttons overflow.
    demo::DemoFrame& f = Make(400, 500);
    CToolBar* standard = f.GetCommandBars()->GetAt(0);
    ASSERT_TRUE(standard->HasOverflow());
    CBarControl* large = standard->FindControl(cmd::kLargePreview);
    // The Large Preview and Manual buttons are among the hidden ones.
    EXPECT_TRUE(large->IsHidden());
    EXPECT_TRUE(standard->FindControl(cmd::kOpenManual)->IsHidden());
    for (int i = 0; i < standard->GetControlCount(); ++i)
    {
        if (!standard->GetControl(i)->IsHidden())
        {
            // Each visible button ends at or before the overflow button's left edge.
            EXPECT_LE(standard->GetControl(i)->GetRect().right, standard->GetOverflowRect().left);
        }
    }
    // The overflow button offers the hidden ones; the last of them is chosen.
    const RECT more = standard->GetOverflowRect();
    // Pressing the overflow button opens the list of hidden buttons, and the keys then choose
    // within it.
    gf::testing::MouseDown(*standard, POINT{(more.left + more.right) / 2, (more.top + more.bottom) / 2});
    Keys({VK_UP, VK_RETURN});
    demo::Pump(&f);
    EXPECT_EQ(f.commands, std::vector<UINT>{cmd::kOpenManual}) << "the manual's button is the toolbar's last";
}

namespace
{
// A dialog-like window with a placeholder, keeping the commands it hears.
class PickerHost : public CWnd
{
public:
    // Each WM_COMMAND as a pair of control id and notification code.
    std::vector<std::pair<int, int>> commands; // id, code
    // The low word of wParam is the control id and the high word is the notification code.
    LRESULT OnCommandMessage(WPARAM wParam, LPARAM)
    {
        commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
// WM_COMMAND is taken as a raw message, so every command the host receives is recorded.
BEGIN_MESSAGE_MAP(PickerHost, CWnd)
ON_MESSAGE(WM_COMMAND, OnCommandMessage)
END_MESSAGE_MAP()
} // namespace

TEST_F(Toolkit, TheColourPickerReplacesItsPlaceholderAndReportsAPickedSwatch)
{
    // The picker takes over the placeholder's place but has an id of its own.
    constexpr int kPlaceholderId = 1052, kPickerId = 1001;
    PickerHost host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 300}, nullptr, 0));
    // The control classes are registered before the "Static" placeholder is created.
    gf::ui::RegisterControlClasses();
    // The placeholder sits at 30,40 and is 60×20 in the host's client area.
    HWND placeholder =
        CreateWindowEx(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 30, 40, 60, 20, host.GetSafeHwnd(),
                       reinterpret_cast<HMENU>(kPlaceholderId), nullptr, nullptr);
    CColorPicker picker;
    // The picker takes the placeholder's rectangle and hides it.
    ASSERT_TRUE(picker.CreateOver(&host, kPlaceholderId, kPickerId));
    EXPECT_FALSE(::IsWindowVisible(placeholder));
    RECT r;
    picker.GetWindowRect(&r);
    ::MapWindowPoints(nullptr, host.GetSafeHwnd(), reinterpret_cast<LPPOINT>(&r), 2);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    // The picker's right edge is 30 + 60 = 90, the placeholder's own.
    EXPECT_EQ(r.right, 90);
    EXPECT_EQ(::GetDlgCtrlID(picker.GetSafeHwnd()), kPickerId);
    picker.SetColor(RGB(10, 20, 30));
    picker.SetDefaultColor(RGB(10, 20, 30));
    // Queued messages, paint included, run before the pixel is read.
    gf::testing::RunUntilIdle();
    // The pixel at 10,10 in the picker shows the colour set above.
    EXPECT_EQ(gf::testing::WindowPixels(picker.GetSafeHwnd()).At(10, 10), RGB(10, 20, 30)) << "it shows its colour";

    // ShowPopup returns the pop-up it opened, whose swatches are clicked like those of a
    // standalone pop-up.
    CColorPopup* popup = picker.ShowPopup();
    ASSERT_NE(popup, nullptr);
    HWND h = popup->GetSafeHwnd();
    const RECT swatch = popup->SwatchRect(13);
    gf::testing::Click(h, POINT{(swatch.left + swatch.right) / 2, (swatch.top + swatch.bottom) / 2});
    gf::testing::RunUntilIdle();
    EXPECT_FALSE(IsWindow(h));
    // The clicked swatch's colour becomes the picker's.
    EXPECT_EQ(picker.GetColor(), CColorPopup::SwatchColour(13));
    ASSERT_EQ(host.commands.size(), 1u);
    // The host gets exactly one WM_COMMAND, carrying the picker's id and CPN_COLOURCHANGED.
    EXPECT_EQ(host.commands[0], std::make_pair(kPickerId, int(CPN_COLOURCHANGED)));
    // The picker is destroyed before the host that holds it.
    picker.DestroyWindow();
    host.DestroyWindow();
}
