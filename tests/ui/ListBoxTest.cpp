/*
 * Tests the list box control: sorting, item data and search, selection by click and key with its
 * notifications, item rectangles and hit-testing, owner-drawn items, and scrolling by wheel and
 * bar. The ListBox fixture builds a dialog with a sorted list and an owner-drawn list, and
 * ParentProc records what they tell their parent into g_notices and g_draws. SetUp clears both
 * only after the dialog has settled, so each test sees just what its own steps cause.
 * ScrollingList builds a separate window with one scrolling list for the scrolling tests.
 */
#include "ProbeWindow.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <string>

namespace
{
// Filled by ParentProc from WM_COMMAND, so each entry is a list's notification to its parent.
std::vector<std::pair<int, int>> g_notices; // id, code
// Each DRAWITEMSTRUCT is copied by value, because lParam points at it only for the length of the
// message.
std::vector<DRAWITEMSTRUCT> g_draws;

// Returns TRUE for the messages it handles and FALSE for the rest, so the dialog's default
// handling takes over for those.
INT_PTR ParentProc(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_COMMAND:
        g_notices.push_back({LOWORD(wParam), HIWORD(wParam)});
        return TRUE;
    case WM_MEASUREITEM:
        // Every owner-drawn row is 20 pixels high, so row i spans i*20 to i*20+20;
        // ItemRectsAndItemFromPoint and OwnerDrawnItemsCarryTheirDataAndState rely on this.
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 20;
        return TRUE;
    case WM_DRAWITEM:
        g_draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    default:
        return FALSE;
    }
}

constexpr int kSorted = 10, kOwnerDrawn = 11;

class ListBox : public probe::Fixture
{
protected:
    void SetUp() override
    {
        probe::Fixture::SetUp();
        g_notices.clear();
        g_draws.clear();
        // A plain sorted list with notifications; an owner-drawn fixed one, data only.
        const DialogTemplate t{
            WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 120, u"", u"MS Sans Serif", 8,
            {{u"ListBox", kSorted, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY | LBS_SORT, 0, 5, 5, 80, 40},
             {u"ListBox", kOwnerDrawn, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | LBS_OWNERDRAWFIXED, 0, 100, 5, 80, 100}}};
        // ASSERT_NE in SetUp stops the test at once if the dialog was not created.
        m_dlg = CreateDialogIndirectParam(nullptr, &t, nullptr, ParentProc, 0);
        ASSERT_NE(m_dlg, nullptr);
        m_list = GetDlgItem(m_dlg, kSorted);
        m_owner = GetDlgItem(m_dlg, kOwnerDrawn);
        // SortedStringsItemDataAndSearch expects "Banana" before "apple", so sorting is by code
        // unit, while the searches in that test ignore case.
        for (const char16_t* s : {u"pear", u"apple", u"fig", u"Banana", u"cherry", u"date", u"elder"})
            SendMessage(m_list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        // The owner-drawn list has no LBS_HASSTRINGS, so each lParam is kept as the item's data
        // and not read as text.
        for (ULONG_PTR d : {100u, 200u, 300u})
            SendMessage(m_owner, LB_ADDSTRING, 0, static_cast<LPARAM>(d));
        // Creation and first paint send notifications and draw requests; running until idle and
        // then clearing drops them.
        gf::testing::RunUntilIdle();
        g_notices.clear();
        g_draws.clear();
    }
    void TearDown() override
    {
        DestroyWindow(m_dlg);
        probe::Fixture::TearDown();
    }
    // The 64-character buffer holds any of the short fruit names added in SetUp.
    std::u16string ItemText(int i)
    {
        char16_t buffer[64]{};
        SendMessage(m_list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
        return buffer;
    }
    HWND m_dlg = nullptr;
    HWND m_list = nullptr;
    HWND m_owner = nullptr;
};

TEST_F(ListBox, SortedStringsItemDataAndSearch)
{
    std::vector<std::u16string> items;
    for (int i = 0; i < SendMessage(m_list, LB_GETCOUNT, 0, 0); ++i)
        items.push_back(ItemText(i));
    EXPECT_EQ(items, (std::vector<std::u16string>{u"Banana", u"apple", u"cherry", u"date", u"elder", u"fig",
                                                  u"pear"}));
    EXPECT_EQ(SendMessage(m_list, LB_SETITEMDATA, 2, 77), LB_OKAY);
    EXPECT_EQ(SendMessage(m_list, LB_GETITEMDATA, 2, 0), 77);
    EXPECT_EQ(SendMessage(m_list, LB_GETITEMDATA, 99, 0), LB_ERR);
    struct Case
    {
        UINT message;
        int start;
        const char16_t* text;
        LRESULT found;
    };
    // From -1 the search starts at the top. From 2 it starts after row 2, wraps round and finds
    // "cherry" at 2 again. "ch" is only a prefix, so the exact search fails.
    const Case cases[] = {
        {LB_FINDSTRING, -1, u"ch", 2},       {LB_FINDSTRING, -1, u"BAN", 0},
        {LB_FINDSTRING, 2, u"ch", 2},        // wraps round to the start
        {LB_FINDSTRINGEXACT, -1, u"ch", LB_ERR}, {LB_FINDSTRINGEXACT, -1, u"FIG", 5},
        {LB_FINDSTRING, -1, u"zz", LB_ERR},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendMessage(m_list, c.message, static_cast<WPARAM>(c.start), reinterpret_cast<LPARAM>(c.text)),
                  c.found)
            << c.start;
    // Deleting moves the selection with its item.
    SendMessage(m_list, LB_SETCURSEL, 4, 0);
    // Deleting row 1 ("apple") leaves 6 rows. The selection on row 4 ("elder") moves down to 3
    // with its item.
    EXPECT_EQ(SendMessage(m_list, LB_DELETESTRING, 1, 0), 6);
    EXPECT_EQ(SendMessage(m_list, LB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(ItemText(3), u"elder");
    SendMessage(m_list, LB_DELETESTRING, 3, 0);
    // Deleting the selected row leaves no selection.
    EXPECT_EQ(SendMessage(m_list, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessage(m_list, LB_DELETESTRING, 40, 0), LB_ERR);
    EXPECT_TRUE(g_notices.empty()) << "changes by message notify nobody";
}

TEST_F(ListBox, ClicksAndKeysSelectAndNotify)
{
    // Clicking at h + h/2 hits the middle of row 1; for h = 16 that is y = 24, inside rows 16 to
    // 31.
    const int h = static_cast<int>(SendMessage(m_list, LB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(h, 0);
    gf::testing::Click(m_list, {5, h + h / 2});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(SendMessage(m_list, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(GetFocus(), m_list);
    struct Case
    {
        UINT vk;
        int selected;
    };
    // Down at the end and Up at the top do not move the selection.
    for (const Case& c : {Case{VK_DOWN, 2}, Case{VK_END, 6}, Case{VK_DOWN, 6}, Case{VK_HOME, 0}, Case{VK_UP, 0}})
    {
        gf::testing::PressKey(c.vk);
        gf::testing::RunUntilIdle();
        EXPECT_EQ(SendMessage(m_list, LB_GETCURSEL, 0, 0), c.selected) << c.vk;
    }
    // A change of selection notifies; staying put does not.
    const std::vector<std::pair<int, int>> expected{{kSorted, LBN_SETFOCUS},
                                                    {kSorted, LBN_SELCHANGE},
                                                    {kSorted, LBN_SELCHANGE},
                                                    {kSorted, LBN_SELCHANGE},
                                                    {kSorted, LBN_SELCHANGE}};
    // Only four changes of selection happen: the click, Down, End and Home, so there are four
    // LBN_SELCHANGE after the focus notice.
    EXPECT_EQ(g_notices, expected);
    // The end is scrolled into view.
    SendMessage(m_list, LB_SETCURSEL, 6, 0);
    // The sorted list is 40 dialog units high, too short for all seven rows, so selecting the last
    // row must scroll.
    EXPECT_GT(SendMessage(m_list, LB_GETTOPINDEX, 0, 0), 0);
}

TEST_F(ListBox, ItemRectsAndItemFromPoint)
{
    EXPECT_EQ(SendMessage(m_owner, LB_GETITEMHEIGHT, 0, 0), 20) << "the owner measured the items";
    RECT client;
    GetClientRect(m_owner, &client);
    struct Case
    {
        int index;
        RECT rect;
    };
    // Rows span the whole client width; row 2 starts at 2*20 = 40.
    for (const Case& c : {Case{0, {0, 0, client.right, 20}}, Case{2, {0, 40, client.right, 60}}})
    {
        RECT r{};
        EXPECT_EQ(SendMessage(m_owner, LB_GETITEMRECT, static_cast<WPARAM>(c.index), reinterpret_cast<LPARAM>(&r)),
                  LB_OKAY);
        EXPECT_EQ(CRect(r), CRect(c.rect)) << c.index;
    }
    RECT r{};
    // There are only rows 0 to 2, so row 3 has no rectangle.
    EXPECT_EQ(SendMessage(m_owner, LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r)), LB_ERR);
    struct Point
    {
        POINT pt;
        int index;
        bool outside;
    };
    // LB_ITEMFROMPOINT gives the nearest row in the low word and a nonzero high word when the
    // point is outside. At y = 65 the point is below row 2, which ends at 60, so it reports row 2
    // and outside.
    const Point points[] = {{{5, 5}, 0, false}, {{5, 45}, 2, false}, {{5, 65}, 2, true}, {{-1, 5}, 0, true}};
    for (const Point& p : points)
    {
        const LRESULT v = SendMessage(m_owner, LB_ITEMFROMPOINT, 0, MAKELPARAM(p.pt.x, p.pt.y));
        EXPECT_EQ(LOWORD(v), p.index) << p.pt.y;
        EXPECT_EQ(HIWORD(v) != 0, p.outside) << p.pt.y;
    }
}

TEST_F(ListBox, OwnerDrawnItemsCarryTheirDataAndState)
{
    SendMessage(m_owner, LB_SETCURSEL, 1, 0);
    SetFocus(m_owner);
    g_draws.clear();
    // Painting the dialog draws the owner-drawn rows in index order, one WM_DRAWITEM each.
    UpdateWindow(m_dlg);
    ASSERT_EQ(g_draws.size(), 3u);
    for (UINT i = 0; i < 3; ++i)
    {
        EXPECT_EQ(g_draws[i].itemID, i);
        EXPECT_EQ(g_draws[i].itemData, (i + 1) * 100);
        EXPECT_EQ(g_draws[i].CtlType, static_cast<UINT>(ODT_LISTBOX));
        // Only row 1 is selected, and the list has the focus, so only that row is flagged selected
        // and focused.
        EXPECT_EQ(g_draws[i].itemState, i == 1 ? static_cast<UINT>(ODS_SELECTED | ODS_FOCUS) : 0u);
        EXPECT_EQ(g_draws[i].rcItem.top, static_cast<LONG>(i * 20));
    }
    ULONG_PTR data = 0;
    // Without strings, LB_GETTEXT writes the item's data into the buffer.
    SendMessage(m_owner, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(&data));
    EXPECT_EQ(data, 300u) << "without strings the text is the item data";
}
} // namespace

namespace
{
// A list of `count` rows with the vertical scroll style, 60 wide and 100 high, on its own window.
struct ScrollingList
{
    explicit ScrollingList(int count)
    {
        // A plain popup window is the parent, so no dialog handling comes between the tests and
        // the list.
        parent = CreateWindowEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, nullptr, nullptr,
                                nullptr, nullptr);
        list = CreateWindowEx(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY, 10, 10, 60, 100,
                              parent, nullptr, nullptr, nullptr);
        for (int i = 0; i < count; ++i)
        {
            // Texts cycle "item a" to "item z" and then repeat; the list is unsorted, so repeated
            // texts are fine.
            const std::u16string text = u"item " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26));
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        // The list takes the focus so the wheel and the keys reach it.
        SetFocus(list);
        gf::testing::RunUntilIdle();
    }
    ~ScrollingList() { DestroyWindow(parent); }
    int Top() const { return static_cast<int>(SendMessage(list, LB_GETTOPINDEX, 0, 0)); }
    // Counts the whole rows that fit in the list's 100-pixel height; for example, 16-pixel rows
    // give 6.
    int Rows() const { return 100 / static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0)); }
    RECT Item(int i) const
    {
        RECT r{};
        SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    void Wheel(int notches)
    {
        // A negative delta scrolls down, so positive notches raise the top index. The point (30,
        // 50) is in parent coordinates and lies over the list, which spans x 10 to 70 and y 10 to
        // 110.
        gf::testing::Wheel(parent, POINT{30, 50}, -WHEEL_DELTA * notches);
        gf::testing::RunUntilIdle();
    }
    HWND parent = nullptr;
    HWND list = nullptr;
};
} // namespace

// A list longer than its window scrolls by the wheel and by its bar, and scrolled to its end
// shows its last row whole.
TEST_F(ListBox, ALongListScrollsByWheelAndBarToItsLastRowWhole)
{
    ScrollingList l(30);
    const int rows = l.Rows(), bar = GetSystemMetrics(SM_CXVSCROLL);
    ASSERT_GT(rows, 2);
    ASSERT_LT(rows, 30);
    // The list has no border, so its rows end where the bar begins.
    EXPECT_EQ(l.Item(0).right, 60 - bar) << "the rows leave the bar its room";
    // The bar's arrows take its two ends; the thumb moves in the track between them.
    const int arrow = GetSystemMetrics(SM_CYVSCROLL);
    const gf::Pixels before = gf::testing::WindowPixels(l.parent);
    // The x coordinate 10 + 60 - bar/2 is the bar's middle column in the parent window; the y
    // coordinates fall just below the up arrow and just above the down arrow.
    EXPECT_EQ(before.At(10 + 60 - bar / 2, 10 + arrow + 2), RGB(192, 192, 192))
        << "the thumb at the top of the track";
    EXPECT_EQ(before.At(10 + 60 - bar / 2, 10 + 97 - arrow), RGB(240, 240, 240)) << "the track below it";
    // This rounds differently from 60 - bar/2 when the bar width is odd: for bar = 17, (120 -
    // 17)/2 = 51, whereas 60 - 8 = 52.
    const int middle = 10 + (2 * 60 - bar) / 2; // of the bar, as its arrows are drawn
    EXPECT_EQ(before.At(middle, 10 + arrow / 2), RGB(96, 96, 96)) << "the up arrow";
    EXPECT_EQ(before.At(middle, 10 + (2 * 100 - arrow) / 2), RGB(96, 96, 96)) << "the down arrow";

    l.Wheel(1);
    EXPECT_EQ(l.Top(), 3) << "three rows a notch";
    gf::testing::Wheel(l.parent, POINT{150, 50}, -WHEEL_DELTA);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(l.Top(), 3) << "a wheel turned away from the list is not the list's";
    // Minus five notches would give 3 - 15; the top stops at 0.
    l.Wheel(-5);
    EXPECT_EQ(l.Top(), 0);
    // Forty notches ask for row 120; the top stops at 30 - rows, for example 24 when 6 rows fit.
    l.Wheel(40);
    EXPECT_EQ(l.Top(), 30 - rows) << "no further than the last row";
    const RECT last = l.Item(29);
    EXPECT_GE(last.top, 0);
    EXPECT_LE(last.bottom, 100) << "the last row whole";
    const gf::Pixels after = gf::testing::WindowPixels(l.parent);
    EXPECT_EQ(after.At(10 + 60 - bar / 2, 10 + 97 - arrow), RGB(192, 192, 192)) << "the thumb at the bottom";

    // A press below the thumb turns a page back from the top; the arrows move a row; the thumb
    // dragged to the bottom ends it.
    SendMessage(l.list, LB_SETTOPINDEX, 0, 0);
    // This point is in the list's own coordinates, on the track just above the down arrow. A page
    // moves rows - 1, so the row that was last in view stays in view.
    gf::testing::Click(l.list, POINT{60 - bar / 2, 95 - arrow});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(l.Top(), rows - 1);
    // The middle of the down arrow moves one row; the up arrow at arrow/2 then moves one row back.
    gf::testing::Click(l.list, POINT{60 - bar / 2, 100 - arrow / 2});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(l.Top(), rows);
    gf::testing::Click(l.list, POINT{60 - bar / 2, arrow / 2});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(l.Top(), rows - 1);
    SendMessage(l.list, LB_SETTOPINDEX, 0, 0);
    // The drag starts on the thumb just below the up arrow and ends at the bottom of the bar,
    // which shows the end of the list.
    gf::testing::MouseDown(l.list, POINT{60 - bar / 2, arrow + 3});
    gf::testing::MouseMove(l.list, POINT{60 - bar / 2, 50});
    gf::testing::MouseMove(l.list, POINT{60 - bar / 2, 99});
    gf::testing::MouseUp(l.list, POINT{60 - bar / 2, 99});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(l.Top(), 30 - rows);
    EXPECT_EQ(SendMessage(l.list, LB_GETCURSEL, 0, 0), LB_ERR) << "the bar chooses no row";
}

TEST_F(ListBox, AListThatFitsHasNoBarAndLeavesTheWheel)
{
    // Three rows fit within 100 pixels, so the list gets no bar and the wheel leaves the top at 0.
    ScrollingList l(3);
    EXPECT_EQ(l.Item(0).right, 60) << "no bar";
    l.Wheel(2);
    EXPECT_EQ(l.Top(), 0);
}
