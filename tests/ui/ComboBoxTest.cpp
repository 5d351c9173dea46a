/*
 * Tests combo box controls built from in-memory dialog templates. Each test drives the controls
 * with messages, simulated keys and clicks, then checks the selection, the dropped state and the
 * WM_COMMAND notifications that ParentProc records in g_notices. The ComboBox fixture makes one
 * drop-down list and one sorted editable drop-down, each holding three items. It clears the log
 * after setup, so each test sees only what it caused. A standalone test instead watches a plain
 * parent window through the probe log. The DroppedList fixture sizes its item count from how many
 * rows its dropped list shows, and reads scroll position, item rectangles and bar location from
 * the pop-up list window that the combo owns.
 */
#include "ProbeWindow.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <algorithm>
#include <string>

namespace combo_box_test
{
namespace
{
// Holds the control id and notification code of each WM_COMMAND the dialog receives, in arrival
// order. Both fixtures share it and clear it before they act, so a test reads only its own
// notices.
std::vector<std::pair<int, int>> g_notices;

// Returns FALSE for every message, which leaves each one to the dialog's default handling; the
// procedure only records what it sees.
INT_PTR ParentProc(HWND, UINT message, WPARAM wParam, LPARAM)
{
    // For WM_COMMAND the low word of wParam is the sender's id and the high word is the
    // notification code.
    if (message == WM_COMMAND)
        g_notices.push_back({LOWORD(wParam), HIWORD(wParam)});
    return FALSE;
}

// A drop-down list, a drop-down with an edit, and the id the edit inside a drop-down carries.
constexpr int kDropList = 10, kDropDown = 11, kInnerEdit = 1001;

// The fixture holds a dialog with two combo boxes side by side. m_list has no edit field. m_edit
// is the editable box itself; its inner edit is reached with GetDlgItem(m_edit, kInnerEdit).
class ComboBox : public probe::Fixture
{
protected:
    void SetUp() override
    {
        probe::Fixture::SetUp();
        g_notices.clear();
        // The second box has CBS_SORT, so its items come out in alphabetical order rather than
        // insertion order, which ItemsSelectionAndText relies on.
        const DialogTemplate t{
            WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 120, u"", u"MS Sans Serif", 8,
            {{u"ComboBox", kDropList, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 5, 5, 80, 60},
             {u"ComboBox", kDropDown, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN | CBS_SORT, 0, 100, 5, 80,
              60}}};
        m_dlg = CreateDialogIndirectParam(nullptr, &t, nullptr, ParentProc, 0);
        ASSERT_NE(m_dlg, nullptr);
        m_list = GetDlgItem(m_dlg, kDropList);
        m_edit = GetDlgItem(m_dlg, kDropDown);
        // Both boxes get the same strings in the same order. The list keeps them as one, two,
        // three, while the sorted box holds one, three, two.
        for (HWND c : {m_list, m_edit})
            for (const char16_t* s : {u"one", u"two", u"three"})
                SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        // Creation and the adds raise notices of their own. These are handled and then dropped, so
        // every test starts with an empty log.
        gf::testing::RunUntilIdle();
        g_notices.clear();
    }
    void TearDown() override
    {
        // Destroying the dialog also destroys both boxes, since they are its children.
        DestroyWindow(m_dlg);
        probe::Fixture::TearDown();
    }
    // A key pressed, with Alt held around it when asked, and what it caused handled.
    void Press(UINT vk, bool alt)
    {
        // Alt goes down as a key of its own before the press and comes up after it, so the box
        // sees the key with Alt held, as in Alt+Down.
        if (alt)
            gf::testing::KeyDown(VK_MENU);
        gf::testing::PressKey(vk);
        if (alt)
            gf::testing::KeyUp(VK_MENU);
        // Whatever the key caused is handled through the dialog before the caller reads any state.
        probe::PumpDialog(m_dlg);
    }
    std::u16string TextOf(HWND h)
    {
        // The buffer is zero-filled and holds 64 units, so longer text would be cut off; the test
        // strings are far shorter.
        char16_t buffer[64]{};
        GetWindowText(h, buffer, 64);
        return buffer;
    }
    HWND m_dlg = nullptr;
    HWND m_list = nullptr;
    HWND m_edit = nullptr;
};

TEST_F(ComboBox, ItemsSelectionAndText)
{
    EXPECT_EQ(SendMessage(m_list, CB_GETCOUNT, 0, 0), 3);
    // A box filled only by CB_ADDSTRING has no selection yet.
    EXPECT_EQ(SendMessage(m_list, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessage(m_list, CB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(TextOf(m_list), u"two");
    // In the sorted box index 2 is "two", not "three".
    EXPECT_EQ(SendMessage(m_edit, CB_SETCURSEL, 2, 0), 2);
    EXPECT_EQ(TextOf(m_edit), u"two") << "sorted: one, three, two";
    // An index past the three items fails and leaves the box with no selection, as the next line
    // checks.
    EXPECT_EQ(SendMessage(m_list, CB_SETCURSEL, 7, 0), CB_ERR);
    EXPECT_EQ(SendMessage(m_list, CB_GETCURSEL, 0, 0), CB_ERR);
    // With wParam -1 the search starts at the beginning. It matches the whole string without
    // regard to case, so "THREE" finds index 2 of the unsorted list.
    EXPECT_EQ(SendMessage(m_list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"THREE")),
              2);
    SendMessage(m_list, CB_SETITEMDATA, 0, 55);
    EXPECT_EQ(SendMessage(m_list, CB_GETITEMDATA, 0, 0), 55);
    // An editable box takes text that is not one of its items.
    EXPECT_EQ(SetWindowText(m_edit, u"free text"), TRUE);
    EXPECT_EQ(TextOf(m_edit), u"free text");
    // None of the selections made above by message may have raised CBN_SELCHANGE.
    for (const auto& [id, code] : g_notices)
        EXPECT_NE(code, CBN_SELCHANGE) << "selection by message notifies nobody of it";
}

TEST_F(ComboBox, KeysChangeTheSelectionWithSelChange)
{
    SetFocus(m_list);
    gf::testing::RunUntilIdle();
    // The notices from gaining focus are dropped before the key cases start.
    g_notices.clear();
    struct Case
    {
        UINT vk;
        int selected;
        bool change;
    };
    // Traced from no selection: Down picks 0, Down picks 1, End picks 2, Down at the last item
    // stays at 2 with no notice, and Home goes back to 0.
    for (const Case& c : {Case{VK_DOWN, 0, true}, Case{VK_DOWN, 1, true}, Case{VK_END, 2, true},
                          Case{VK_DOWN, 2, false}, Case{VK_HOME, 0, true}})
    {
        g_notices.clear();
        gf::testing::PressKey(c.vk);
        probe::PumpDialog(m_dlg);
        EXPECT_EQ(SendMessage(m_list, CB_GETCURSEL, 0, 0), c.selected) << c.vk;
        // The count of matching notices becomes true when there is at least one.
        const bool changed =
            std::count(g_notices.begin(), g_notices.end(), std::pair<int, int>{kDropList, CBN_SELCHANGE});
        EXPECT_EQ(changed, c.change) << c.vk;
    }
}

TEST_F(ComboBox, AltDownAltUpAndF4OpenTheListEnterTakesTheLitEntryEscapeLeavesIt)
{
    struct Opener
    {
        const char* name;
        UINT vk;
        bool alt;
    };
    const Opener openers[] = {{"Alt+Down", VK_DOWN, true}, {"Alt+Up", VK_UP, true}, {"F4", VK_F4, false}};
    // Each of the two boxes is tried with each of three openers and each of two closers, giving
    // twelve runs.
    for (HWND combo : {m_list, m_edit})
        for (const Opener& o : openers)
            for (UINT closer : {VK_RETURN, VK_ESCAPE})
            {
                SCOPED_TRACE(std::string(o.name) + (combo == m_list ? " in a list" : " in an editable box") +
                             (closer == VK_RETURN ? ", Enter" : ", Escape"));
                // Every run starts with item 0 chosen.
                SendMessage(combo, CB_SETCURSEL, 0, 0);
                // In the editable box keys arrive at its inner edit, so that edit takes the focus.
                SetFocus(combo == m_list ? combo : GetDlgItem(combo, kInnerEdit));
                probe::PumpDialog(m_dlg);
                g_notices.clear();
                Press(o.vk, o.alt);
                ASSERT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0)) << "the keys open the list";
                // Two Down presses from item 0 light item 2 in the open list.
                Press(VK_DOWN, false);
                Press(VK_DOWN, false);
                EXPECT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0)) << "Down moves in the open list";
                Press(closer, false);
                EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
                const int id = GetDlgCtrlID(combo);
                std::vector<int> codes;
                for (const auto& [from, code] : g_notices)
                {
                    // An open list takes Enter and Escape for itself, so neither may reach the
                    // dialog as OK or Cancel.
                    EXPECT_NE(from, IDOK) << "the dialog's default button was pressed";
                    EXPECT_NE(from, IDCANCEL) << "the dialog was cancelled";
                    // Focus and edit notices are filtered out, so only the drop, close and
                    // selection sequence is compared.
                    if (from == id && code != CBN_SETFOCUS && code != CBN_KILLFOCUS && code != CBN_EDITCHANGE &&
                        code != CBN_EDITUPDATE)
                        codes.push_back(code);
                }
                if (closer == VK_RETURN)
                {
                    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2) << "Enter takes the lit entry";
                    EXPECT_EQ(codes, (std::vector<int>{CBN_DROPDOWN, CBN_CLOSEUP, CBN_SELCHANGE, CBN_SELENDOK}));
                }
                else
                {
                    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0) << "Escape leaves the choice";
                    EXPECT_EQ(codes, (std::vector<int>{CBN_DROPDOWN, CBN_CLOSEUP, CBN_SELENDCANCEL}));
                }
                // The same key closes what it opened, taking the lit entry.
                Press(o.vk, o.alt);
                ASSERT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
                Press(VK_UP, false);
                Press(o.vk, o.alt);
                EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
                EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), closer == VK_RETURN ? 1 : 0);
            }
}

TEST_F(ComboBox, TheFieldLightsItsChoiceAgainOnceItsListClosesByAnyKey)
{
    struct Closer
    {
        const char* name;
        UINT vk;
        bool alt;
    };
    const Closer closers[] = {{"Enter", VK_RETURN, false},
                              {"Escape", VK_ESCAPE, false},
                              {"F4", VK_F4, false},
                              {"Alt+Up", VK_UP, true},
                              {"Alt+Down", VK_DOWN, true}};
    // Runs pending work first, so the pixels read are those of the finished paint.
    auto field = [&]
    {
        gf::testing::RunUntilIdle();
        return gf::testing::WindowPixels(m_list).bgra;
    };
    SendMessage(m_list, CB_SETCURSEL, 0, 0);
    SetFocus(m_edit);
    // The baseline look is taken while the other box holds the focus.
    const auto unfocused = field();
    for (const Closer& c : closers)
    {
        SCOPED_TRACE(c.name);
        SetFocus(m_list);
        probe::PumpDialog(m_dlg);
        // F4 opens the list and Down lights row 1; then the case's key closes it.
        Press(VK_F4, false);
        ASSERT_TRUE(SendMessage(m_list, CB_GETDROPPEDSTATE, 0, 0));
        Press(VK_DOWN, false);
        Press(c.vk, c.alt);
        ASSERT_FALSE(SendMessage(m_list, CB_GETDROPPEDSTATE, 0, 0));
        const auto shown = field();
        // Forcing a full repaint and comparing shows that the look right after closing matches
        // what fresh painting gives.
        InvalidateRect(m_list, nullptr, TRUE);
        EXPECT_EQ(shown, field()) << "the field still shows its look from while the list was open";
        EXPECT_NE(shown, unfocused) << "the field shows nothing of the focus";
        // Enter and the opener keys leave row 1 chosen, so the choice is reset to keep each case
        // starting at item 0.
        SendMessage(m_list, CB_SETCURSEL, 0, 0);
    }
}

TEST_F(ComboBox, TabAwayFromAnOpenListClosesItTakingTheLitEntry)
{
    for (HWND combo : {m_list, m_edit})
    {
        SCOPED_TRACE(combo == m_list ? "a list" : "an editable box");
        SendMessage(combo, CB_SETCURSEL, 0, 0);
        SetFocus(combo == m_list ? combo : GetDlgItem(combo, kInnerEdit));
        probe::PumpDialog(m_dlg);
        // Both keys are queued and handled by one pump: F4 opens the list and Down lights row 1.
        gf::testing::PressKey(VK_F4);
        gf::testing::PressKey(VK_DOWN);
        probe::PumpDialog(m_dlg);
        ASSERT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
        gf::testing::PressKey(VK_TAB);
        probe::PumpDialog(m_dlg);
        EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
        // Tab closes the list and keeps lit row 1 as the choice.
        EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
    }
}

TEST_F(ComboBox, WithTheListClosedEnterAndEscapeAreTheDialogs)
{
    SetFocus(m_list);
    probe::PumpDialog(m_dlg);
    for (UINT vk : {VK_RETURN, VK_ESCAPE})
    {
        g_notices.clear();
        gf::testing::PressKey(vk);
        probe::PumpDialog(m_dlg);
        // With the list closed, Enter shows up as a BN_CLICKED from IDOK and Escape as one from
        // IDCANCEL.
        EXPECT_NE(std::find(g_notices.begin(), g_notices.end(),
                            std::pair<int, int>{vk == VK_RETURN ? IDOK : IDCANCEL, BN_CLICKED}),
                  g_notices.end())
            << vk;
    }
}

TEST_F(ComboBox, APickInTheDroppedListClosesItAndNotifies)
{
    // A click in the field opens the list.
    gf::testing::Click(m_list, {5, 5});
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(SendMessage(m_list, CB_GETDROPPEDSTATE, 0, 0));
    // The pop-up list sits below the field; its second item.
    HWND popup = nullptr;
    // Walks every top-level window and keeps the last one owned by the combo, which is taken as
    // its pop-up list.
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
        if (GetWindow(h, GW_OWNER) == m_list)
            popup = h;
    ASSERT_NE(popup, nullptr);
    const int itemHeight = static_cast<int>(SendMessage(popup, LB_GETITEMHEIGHT, 0, 0));
    // The click lands in the middle of the second row. With a row height of 16 that is y = 16 + 8
    // = 24, which picks item 1.
    gf::testing::Click(popup, {5, itemHeight + itemHeight / 2});
    gf::testing::RunUntilIdle();
    EXPECT_FALSE(SendMessage(m_list, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessage(m_list, CB_GETCURSEL, 0, 0), 1);
    std::vector<int> codes;
    for (const auto& [id, code] : g_notices)
        if (id == kDropList)
            codes.push_back(code);
    // Focus notices aside, the order of the rest is fixed.
    std::vector<int> withoutFocus;
    for (int c : codes)
        if (c != CBN_SETFOCUS && c != CBN_KILLFOCUS)
            withoutFocus.push_back(c);
    EXPECT_EQ(withoutFocus, (std::vector<int>{CBN_DROPDOWN, CBN_CLOSEUP, CBN_SELCHANGE, CBN_SELENDOK}));
}

TEST_F(ComboBox, TypingInTheEditableFieldSendsEditChange)
{
    SetFocus(GetDlgItem(m_edit, kInnerEdit));
    gf::testing::RunUntilIdle();
    g_notices.clear();
    // 'A' pressed without Shift types a lowercase "a".
    gf::testing::PressKey('A');
    probe::PumpDialog(m_dlg);
    EXPECT_EQ(TextOf(m_edit), u"a");
    EXPECT_NE(std::find(g_notices.begin(), g_notices.end(), std::pair<int, int>{kDropDown, CBN_EDITCHANGE}),
              g_notices.end());
}
} // namespace

namespace
{
TEST(ComboBoxField, TextTheComboBoxWritesItselfIsNoTyping)
{
    gf::ui::RegisterControlClasses();
    probe::Log().clear();
    WNDCLASS wc{};
    // The "Probe" class is registered only if it does not already exist, so repeated runs do not
    // register it twice.
    if (!GetClassInfo(nullptr, u"Probe", &wc))
    {
        wc.lpfnWndProc = probe::Proc;
        wc.lpszClassName = u"Probe";
        RegisterClass(&wc);
    }
    HWND parent = CreateWindowEx(0, u"Probe", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                                 nullptr);
    // The HMENU argument gives the child the control id 4.
    HWND combo = CreateWindowEx(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 0, 0, 100, 80, parent,
                                reinterpret_cast<HMENU>(4), nullptr, nullptr);
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Alpha"));
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Beta"));
    probe::Log().clear();
    // The box is not sorted, so its items stay Alpha, Beta. CB_SELECTSTRING matches the start of
    // an item without regard to case, so "be" selects Beta at index 1.
    EXPECT_EQ(SendMessage(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"be")), 1);
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    SetWindowText(combo, u"Other");
    // Of the parent's WM_COMMANDs, none may be CBN_EDITUPDATE, since all of this text came from
    // messages rather than typing.
    for (const probe::Seen& s : probe::Log())
    {
        if (s.hwnd == parent && s.message == WM_COMMAND)
        {
            EXPECT_NE(HIWORD(s.wParam), CBN_EDITUPDATE);
        }
    }
    char16_t text[16];
    GetWindowText(combo, text, 16);
    EXPECT_EQ(std::u16string(text), u"Other");
    DestroyWindow(parent);
    // Pending work from the destruction is handled before the test ends.
    gf::testing::RunUntilIdle();
}
} // namespace

namespace
{
// The id of the single combo box in each DroppedList dialog.
constexpr int kTall = 20;

// A dialog holding one drop-down list with `extra` items more than its dropped list shows
// (none more when 0), made with the given extra style. The rows it shows are read by opening it
// once, or taken from the list made before when `rowsKnown`.
class DroppedList : public probe::Fixture
{
protected:
    void Make(DWORD style, int extra, bool rowsKnown = false)
    {
        g_notices.clear();
        const auto kind = static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | style);
        const DialogTemplate t{WS_POPUP | WS_VISIBLE,
                               0,
                               0,
                               0,
                               200,
                               120,
                               u"",
                               u"MS Sans Serif",
                               8,
                               {{u"ComboBox", kTall, u"", kind, 0, 5, 5, 80, 60}}};
        m_dlg = CreateDialogIndirectParam(nullptr, &t, nullptr, ParentProc, 0);
        ASSERT_NE(m_dlg, nullptr);
        m_combo = GetDlgItem(m_dlg, kTall);
        // The last top-level window owned by the combo is taken as its pop-up list.
        for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
            if (GetWindow(h, GW_OWNER) == m_combo)
                m_popup = h;
        ASSERT_NE(m_popup, nullptr);
        // When rowsKnown is set, m_rows keeps the value measured by an earlier Make in the same
        // test. This lets a new list be tested without ever having been opened.
        if (!rowsKnown)
        {
            // How many rows the dropped list shows, read from it once opened.
            SendMessage(m_combo, CB_SHOWDROPDOWN, TRUE, 0);
            RECT client{};
            GetClientRect(m_popup, &client);
            SendMessage(m_combo, CB_SHOWDROPDOWN, FALSE, 0);
            // The row count is the list's client height divided by the item height, for example 96
            // / 16 = 6 rows.
            m_rows = client.bottom / Height();
        }
        // Later tests need more than two rows, so they can scroll by one row and still see others.
        ASSERT_GT(m_rows, 2);
        // The list then holds extra items more than it shows, so the highest top index it can
        // scroll to is extra.
        m_count = m_rows + extra;
        for (int i = 0; i < m_count; ++i)
        {
            // Items are named "item a", "item b" and so on, one letter each by index.
            const std::u16string text = u"item " + std::u16string(1, static_cast<char16_t>(u'a' + i));
            SendMessage(m_combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        // The list starts with item 0 chosen and the focus on the box, with setup notices dropped.
        SendMessage(m_combo, CB_SETCURSEL, 0, 0);
        SetFocus(m_combo);
        probe::PumpDialog(m_dlg);
        g_notices.clear();
    }
    void TearDown() override
    {
        // A test may already have destroyed the dialog and set m_dlg to null.
        if (m_dlg)
            DestroyWindow(m_dlg);
        probe::Fixture::TearDown();
    }
    int Height() const { return static_cast<int>(SendMessage(m_popup, LB_GETITEMHEIGHT, 0, 0)); }
    int Top() const { return static_cast<int>(SendMessage(m_popup, LB_GETTOPINDEX, 0, 0)); }
    bool Dropped() const { return SendMessage(m_combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }
    int Choice() const { return static_cast<int>(SendMessage(m_combo, CB_GETCURSEL, 0, 0)); }
    RECT Client() const
    {
        RECT r{};
        GetClientRect(m_popup, &r);
        return r;
    }
    RECT Item(int i) const
    {
        RECT r{};
        SendMessage(m_popup, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    // Where the bar's arrows are, when the list shows one: the middles of the squares at the two
    // ends of its right edge.
    POINT DownArrow() const
    {
        // Points at the middle of the bottom-right square. With a client area of 80 by 96 and both
        // metrics at 17, this gives ((160-17)/2, (192-17)/2) = (71, 87).
        const RECT c = Client();
        const int bar = GetSystemMetrics(SM_CXVSCROLL), arrow = GetSystemMetrics(SM_CYVSCROLL);
        return {(2 * c.right - bar) / 2, (2 * c.bottom - arrow) / 2};
    }
    // Same x as the down arrow, and half an arrow height from the top.
    POINT UpArrow() const { return {DownArrow().x, GetSystemMetrics(SM_CYVSCROLL) / 2}; }
    void Open()
    {
        // A click near the corner of the field opens the list.
        gf::testing::Click(m_combo, {5, 5});
        probe::PumpDialog(m_dlg);
    }
    void ClickList(POINT pt)
    {
        gf::testing::Click(m_popup, pt);
        probe::PumpDialog(m_dlg);
    }
    // Keeps only this combo's notices, dropping focus notices.
    std::vector<int> Codes() const
    {
        std::vector<int> codes;
        for (const auto& [id, code] : g_notices)
            if (id == kTall && code != CBN_SETFOCUS && code != CBN_KILLFOCUS)
                codes.push_back(code);
        return codes;
    }
    HWND m_dlg = nullptr;
    HWND m_combo = nullptr;
    HWND m_popup = nullptr;
    int m_rows = 0;
    int m_count = 0;
};

// The dropped list of a box with the vertical scroll style shows a bar exactly when it holds more
// than it shows; without the style it shows none, as the system's boxes do.
TEST_F(DroppedList, ShowsABarOnlyWithTheScrollStyleAndMoreItemsThanRows)
{
    struct Case
    {
        const char* name;
        DWORD style;
        int extra;
        bool bar;
    };
    for (const Case& c : {Case{"scroll style, three items more than rows", WS_VSCROLL, 3, true},
                          Case{"scroll style, as many items as rows", WS_VSCROLL, 0, false},
                          Case{"no scroll style, three items more than rows", 0, 3, false}})
    {
        SCOPED_TRACE(c.name);
        Make(c.style, c.extra);
        // No choice: no row is lit where an arrow would be.
        SendMessage(m_combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        Open();
        ASSERT_TRUE(Dropped());
        const int bar = GetSystemMetrics(SM_CXVSCROLL);
        // When a bar shows, each row ends a bar's width short of the client's right edge.
        EXPECT_EQ(Item(0).right, Client().right - (c.bar ? bar : 0)) << "the rows leave a bar its room";
        gf::testing::RunUntilIdle();
        const gf::Pixels shown = gf::testing::WindowPixels(m_popup);
        const POINT down = DownArrow(), up = UpArrow();
        // The expected colour of an arrow glyph and of an empty row at that point.
        const COLORREF arrow = RGB(96, 96, 96), empty = RGB(255, 255, 255);
        EXPECT_EQ(shown.At(down.x, down.y), c.bar ? arrow : empty) << "the bar's down arrow";
        EXPECT_EQ(shown.At(up.x, up.y), c.bar ? arrow : empty) << "the bar's up arrow";
        if (!c.bar)
        {
            // Where an arrow would be, a click picks the row there and closes the list.
            const int under = LOWORD(SendMessage(m_popup, LB_ITEMFROMPOINT, 0, MAKELPARAM(down.x, down.y)));
            ClickList(down);
            EXPECT_FALSE(Dropped());
            EXPECT_EQ(Choice(), under);
        }
        // The dialog is destroyed between cases, and both handles are nulled so that Make must
        // find a fresh pop-up and TearDown skips the destroyed dialog.
        DestroyWindow(m_dlg);
        m_dlg = nullptr;
        m_popup = nullptr;
    }
}

// The bar's down arrow scrolls the open list a row at a time and leaves it open with its choice;
// the last item, brought into view, is then picked by a click.
TEST_F(DroppedList, TheDownArrowScrollsTheOpenListAndTheLastItemCanThenBePicked)
{
    Make(WS_VSCROLL, 3);
    Open();
    ASSERT_TRUE(Dropped());
    ASSERT_EQ(Top(), 0);
    // With three items beyond the rows, the top index moves 1, 2, 3 and then stays at 3.
    for (int step = 1; step <= 4; ++step)
    {
        ClickList(DownArrow());
        EXPECT_TRUE(Dropped()) << "a press on the bar closes nothing";
        EXPECT_EQ(Top(), std::min(step, 3)) << "a row a press, no further than the last row";
        EXPECT_EQ(Choice(), 0) << "the bar chooses nothing";
    }
    // The up arrow scrolls back one row, to 2. The next down press returns to 3, where the last
    // item is in view.
    ClickList(UpArrow());
    EXPECT_EQ(Top(), 2);
    ClickList(DownArrow());
    // Scrolling raised nothing beyond the drop itself.
    EXPECT_EQ(Codes(), (std::vector<int>{CBN_DROPDOWN}));

    const RECT last = Item(m_count - 1);
    ASSERT_GE(last.top, 0);
    ASSERT_LE(last.bottom, Client().bottom) << "the last item shows whole";
    ClickList({(last.left + last.right) / 2, (last.top + last.bottom) / 2});
    EXPECT_FALSE(Dropped());
    EXPECT_EQ(Choice(), m_count - 1);
    EXPECT_EQ(Codes(), (std::vector<int>{CBN_DROPDOWN, CBN_CLOSEUP, CBN_SELCHANGE, CBN_SELENDOK}));
}

// The thumb dragged, the wheel turned and the keys pressed in the open list scroll it; only a pick
// or Enter closes it.
TEST_F(DroppedList, TheThumbTheWheelAndTheKeysScrollTheOpenList)
{
    Make(WS_VSCROLL, 4);
    Open();
    ASSERT_TRUE(Dropped());
    const int x = DownArrow().x, arrow = GetSystemMetrics(SM_CYVSCROLL);
    // The press falls just below the up arrow, where the thumb sits while the list is at the top.
    gf::testing::MouseDown(m_popup, {x, arrow + 2});
    gf::testing::MouseMove(m_popup, {x, Client().bottom / 2});
    gf::testing::MouseMove(m_popup, {x, Client().bottom - 1});
    gf::testing::MouseUp(m_popup, {x, Client().bottom - 1});
    probe::PumpDialog(m_dlg);
    EXPECT_EQ(Top(), 4) << "the thumb dragged to the bottom shows the last row";
    EXPECT_TRUE(Dropped());
    EXPECT_EQ(Choice(), 0);

    // One notch up from top 4 moves three rows, to 1.
    gf::testing::Wheel(m_popup, {10, 10}, WHEEL_DELTA);
    probe::PumpDialog(m_dlg);
    EXPECT_EQ(Top(), 1) << "three rows a notch";
    EXPECT_TRUE(Dropped());

    // End lights the last item and scrolls to the highest top, 4.
    gf::testing::PressKey(VK_END);
    probe::PumpDialog(m_dlg);
    EXPECT_EQ(Top(), 4) << "the lit last item is brought into view";
    EXPECT_TRUE(Dropped());
    gf::testing::PressKey(VK_RETURN);
    probe::PumpDialog(m_dlg);
    EXPECT_FALSE(Dropped());
    EXPECT_EQ(Choice(), m_count - 1);
}

// A list opens showing its choice: at the top, or with the last row at the bottom when the choice
// is near the end; a list scrolled away from its choice and closed opens at it again, and one
// whose choice was made before it ever opened shows no empty space below its last item.
TEST_F(DroppedList, OpensAtItsChoice)
{
    Make(WS_VSCROLL, 3);
    // The choice is made while the list is closed, before it opens.
    SendMessage(m_combo, CB_SETCURSEL, 1, 0);
    Open();
    ASSERT_TRUE(Dropped());
    EXPECT_EQ(Top(), 1) << "the choice at the top";
    // One notch down from top 1 would give 4, but with three items beyond the rows the top stops
    // at 3.
    gf::testing::Wheel(m_popup, {10, 10}, -WHEEL_DELTA);
    probe::PumpDialog(m_dlg);
    ASSERT_EQ(Top(), 3);
    gf::testing::PressKey(VK_ESCAPE);
    probe::PumpDialog(m_dlg);
    ASSERT_FALSE(Dropped());
    // The choice goes back to 0 while the list is closed and scrolled away from it.
    SendMessage(m_combo, CB_SETCURSEL, 0, 0);
    Open();
    EXPECT_EQ(Top(), 0) << "opened again at its choice";
    gf::testing::PressKey(VK_ESCAPE);
    probe::PumpDialog(m_dlg);
    DestroyWindow(m_dlg);

    // The second dialog reuses the first's row count, so this list is never opened before its
    // choice is set.
    Make(WS_VSCROLL, 3, true);
    SendMessage(m_combo, CB_SETCURSEL, static_cast<WPARAM>(m_count - 1), 0);
    Open();
    ASSERT_TRUE(Dropped());
    // The last item chosen gives a top of m_count minus m_rows, which is 3, so no empty space
    // shows below it.
    EXPECT_EQ(Top(), 3) << "scrolled to its end, the last row whole at the bottom";
}
} // namespace
} // namespace combo_box_test
