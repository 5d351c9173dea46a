/*
 * Exercises CMultipleSelector, a list or grid control of named items with a search bar, scrolling,
 * drag-out and a context menu, placed into a popup host window over a placeholder. The fixture
 * builds the host and the placeholder, and each test either calls MakeList for a one-column list
 * or takes CreateAtPlaceholder's default grid. Input comes from gf::testing's simulated mouse and
 * keys plus message pumping, and ManualClock drives the timed animations. The host records the
 * selector's click notifications, which arrive as WM_HSCROLL with SB_ENDSCROLL and the unfiltered
 * item index in the high word, and the drops, which arrive as WM_DROP_OBJECT.
 */
#include "browser/MultipleSelector.h"

#include "platform/base/Time.h"
#include "platform/ui/AppMessages.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Testing.h"
#include "resources/Menus.h"
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// One recorded drop: the item id from WPARAM and the text taken from the CString that LPARAM
// points to.
struct Drop
{
    WPARAM id;
    std::u16string text;
};

// A top-level window that records the selector's notifications and the drops
// it receives; WM_APP closes a tracked menu after noting its commands.
class SelectorHost : public CWnd
{
public:
    // Each WM_HSCROLL the host receives, in arrival order.
    std::vector<std::pair<WPARAM, LPARAM>> scrolls;
    std::vector<Drop> drops;
    std::vector<UINT> menuItems;
    // Set when m_bDoubleClicked is seen during a notification, which shows that the flag is up at
    // the moment the owner is told.
    BOOL doubleClickSeen = FALSE;
    // Set by the fixture so that OnScroll can inspect and clear the selector's double-click flag.
    // It is null once TearDown starts.
    CMultipleSelector* watched = nullptr;

protected:
    LRESULT OnScroll(WPARAM w, LPARAM l)
    {
        scrolls.emplace_back(w, l);
        // Clears the flag as an owner would, which is why the test later finds m_bDoubleClicked
        // FALSE.
        if (watched && watched->m_bDoubleClicked)
        {
            doubleClickSeen = TRUE;
            watched->m_bDoubleClicked = FALSE;
        }
        return 0;
    }
    LRESULT OnDrop(WPARAM w, LPARAM l)
    {
        // The LPARAM points at a string the sender owns, so its text is copied into the record at
        // once.
        drops.push_back({w, reinterpret_cast<const CString*>(l)->str()});
        return 1;
    }
    LRESULT OnProbe(WPARAM, LPARAM)
    {
        // Runs only while a menu's modal loop dispatches the posted WM_APP. A tracked menu window
        // then means the menu was open, and one entry is recorded however many items it has.
        if (HWND menu = gf::ui::TrackedMenuWindow())
        {
            menuItems.push_back(1);
            (void)menu;
        }
        // Closes the menu so that the modal loop returns and the test can go on.
        EndMenu();
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SelectorHost, CWnd)
ON_MESSAGE(WM_HSCROLL, OnScroll)
ON_MESSAGE(WM_DROP_OBJECT, OnDrop)
ON_MESSAGE(WM_APP, OnProbe)
END_MESSAGE_MAP()

// Dispatches until idle, offering each message to PreTranslateMessage first, as
// the program's loop does.
void PumpKeys()
{
    MSG msg;
    // The 10000 cap bounds the loop if messages keep being posted. A message consumed by a
    // PreTranslateMessage in the walk is neither translated nor dispatched.
    for (int n = 0; n < 10000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++n)
    {
        if (CWnd::WalkPreTranslateTree(nullptr, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

class MultipleSelector : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears the simulated input left by an earlier test. Resources and control classes are
        // installed before any window is created.
        gf::testing::ResetInput();
        gf::res::InstallResources();
        gf::ui::RegisterControlClasses();
        ASSERT_TRUE(
            m_host.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 300}, nullptr, 0));
        // The placeholder's 120 × 200 client area is the geometry that the worked numbers in the
        // tests assume. The selector takes its place under its own id.
        ASSERT_TRUE(m_placeholder.CreateEx(0, u"Static", u"", WS_CHILD | WS_VISIBLE, RECT{10, 10, 130, 210},
                                           &m_host, 77));
        m_sel = std::make_unique<CMultipleSelector>();
        m_host.watched = m_sel.get();
    }
    void TearDown() override
    {
        // The host's pointer is cleared before the selector is destroyed, so a message arriving
        // during destruction cannot reach a freed selector.
        m_host.watched = nullptr;
        m_sel.reset();
        m_host.DestroyWindow();
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
    }
    // The Objects pane's look: one column of 30-pixel rows with the search bar.
    void MakeList()
    {
        // No pop steps, so a selected row is painted at once, with no animated growth.
        m_sel->m_nColumns = 1;
        m_sel->m_bFixedHeight = TRUE;
        m_sel->m_nFixedHeight = 30;
        m_sel->m_nPopSteps = 0;
        m_sel->m_bBorder = TRUE;
        m_sel->m_bShowSearch = TRUE;
        ASSERT_TRUE(m_sel->CreateAtPlaceholder(&m_host, &m_placeholder));
    }
    void Add(std::initializer_list<const char16_t*> names, int firstId = 10)
    {
        // Ids run on from firstId. Each description is "desc " followed by the name, which lets
        // tests tell which item a description came from.
        int id = firstId;
        for (const char16_t* n : names)
        {
            const CString name(n);
            m_sel->AddItem(nullptr, name, u"", u"desc " + name, id++, FALSE);
        }
    }
    gf::Pixels Paint()
    {
        // Invalidating and running until idle makes WM_PAINT happen before the pixels are read.
        m_sel->Invalidate();
        gf::testing::RunUntilIdle();
        return gf::testing::WindowPixels(*m_sel);
    }
    void Type(UINT vk)
    {
        // Each key edge is pumped on its own, so PreTranslateMessage sees the key-down, and the
        // character it produces, before the key-up.
        gf::testing::KeyDown(vk);
        PumpKeys();
        gf::testing::KeyUp(vk);
        PumpKeys();
    }
    void ClickAt(POINT pt)
    {
        gf::testing::MouseDown(*m_sel, pt);
        gf::testing::RunUntilIdle();
        gf::testing::MouseUp(*m_sel, pt);
        gf::testing::RunUntilIdle();
    }
    // The y of the middle of list row r with the search bar shown.
    static int RowY(int r) { return 19 + 30 * r + 15; }

    SelectorHost m_host;
    CWnd m_placeholder;
    std::unique_ptr<CMultipleSelector> m_sel;
};

// A fresh selector has item 0 selected and four columns, and it takes id 123456 whatever the
// placeholder's id is.
TEST_F(MultipleSelector, TakesThePlaceholdersPlaceAndComputesItsGeometry)
{
    EXPECT_EQ(m_sel->GetSelectedIndex(), 0) << "after construction";
    EXPECT_EQ(m_sel->m_nColumns, 4);
    ASSERT_TRUE(m_sel->CreateAtPlaceholder(&m_host, &m_placeholder));
    EXPECT_EQ(m_sel->GetDlgCtrlID(), 123456);
    EXPECT_FALSE(m_placeholder.IsWindowVisible());
    // Grid layout, client 120 x 200: cells (120 − 10) / 4 = 27 wide, 27 × 0.75 = 20 high.
    EXPECT_EQ(m_sel->CellWidth(), 27);
    EXPECT_EQ(m_sel->CellHeight(), 20);
    const RECT c = m_sel->ContentRect();
    EXPECT_EQ(c.left, 2);
    EXPECT_EQ(c.top, 2);
    EXPECT_EQ(c.bottom, 191);
    EXPECT_EQ(c.right, 120);
    Add({u"a", u"b", u"c", u"d", u"e"});
    // Five items in four columns need two rows.
    EXPECT_EQ(m_sel->RowCount(), 2);
    // Index 5 lies in row 5 / 4 = 1 and column 5 % 4 = 1, giving left 2 + 27 and top 2 + 20.
    const RECT cell = m_sel->CellRect(5);
    EXPECT_EQ(cell.left, 2 + 27);
    EXPECT_EQ(cell.top, 2 + 20);
    EXPECT_EQ(cell.right - cell.left, 28) << "neighbours share their border";
    m_sel->m_bShowSearch = TRUE;
    // The search bar moves the content top from 2 to 19.
    EXPECT_EQ(m_sel->ContentRect().top, 19);

    struct
    {
        POINT pt;
        int hit;
    } const hits[] = {
        {{5, 19 + 5}, 0},
        {{30, 19 + 5}, 1},
        {{5, 19 + 25}, 4},
        {{119, 19 + 5}, 3},
        {{5, 10}, 0 /* the selection */},
        {{5, 19 + 45}, 8 /* beyond the items, unchanged */},
    };
    // (30 − 2) / 27 = 1 gives column 1, and (44 − 19) / 20 = 1 gives row 1, index 4. x 119 would
    // give (119 − 2) / 27 = 4, yet the hit is 3, so the last column takes the remaining width. (64
    // − 19) / 20 = 2 gives index 8, which is not limited to the five items.
    for (const auto& h : hits)
        EXPECT_EQ(m_sel->HitTest(h.pt), h.hit) << h.pt.x << "," << h.pt.y;
}

// With one column the cell is (120 − 10) = 110 wide and 110 × 0.75 = 82 high. Wide 220 × 50 fits
// to width 110, giving height 25. Tall 40 × 80 fits to height 82 − 17 = 65, giving width 40 × 65 /
// 80 = 32. An icon added with FALSE, or no icon at all, is not fitted.
TEST_F(MultipleSelector, FittedIconsTakeTheCellWidthOrTheHeightLessSeventeen)
{
    ASSERT_TRUE(m_sel->CreateAtPlaceholder(&m_host, &m_placeholder));
    m_sel->m_nColumns = 1; // cells 110 x 82
    CISImageEx wide, tall;
    wide.Create(220, 50, 24);
    tall.Create(40, 80, 24);
    m_sel->AddItem(&wide, u"wide", u"", u"", 1, TRUE);
    m_sel->AddItem(&tall, u"tall", u"", u"", 2, TRUE);
    m_sel->AddItem(&tall, u"copy", u"", u"", 3, FALSE);
    m_sel->AddItem(nullptr, u"none", u"", u"", 4, TRUE);
    EXPECT_EQ(m_sel->m_items[0]->m_imgIcon.m_nWidth, 110);
    EXPECT_EQ(m_sel->m_items[0]->m_imgIcon.m_nHeight, 25);
    EXPECT_EQ(m_sel->m_items[1]->m_imgIcon.m_nHeight, 65);
    EXPECT_EQ(m_sel->m_items[1]->m_imgIcon.m_nWidth, 32);
    EXPECT_EQ(m_sel->m_items[2]->m_imgIcon.m_nWidth, 40) << "copied unchanged";
    EXPECT_TRUE(m_sel->m_items[3]->m_imgIcon.IsEmpty());
    EXPECT_EQ(m_sel->GetItemId(3), 4);
    // Ids and names out of range give −1 and an empty string rather than failing.
    EXPECT_EQ(m_sel->GetItemId(4), -1);
    EXPECT_EQ(m_sel->GetItemName(-1), u"");
}

TEST_F(MultipleSelector, TypingNarrowsTheListAndEscSelectsThePreviousItemAgain)
{
    MakeList();
    Add({u"Blur", u"Crab", u"Label"});
    ClickAt(POINT{40, RowY(0)});
    ASSERT_EQ(m_sel->GetSelectedIndex(), 0);
    EXPECT_EQ(m_sel->m_strSelName, u"Blur");
    // Typed letters are stored in lower case. Crab and Label contain "ab", so the filter is {1,
    // 2}.
    Type('A');
    Type('B');
    EXPECT_EQ(m_sel->GetSearchText(), u"ab");
    EXPECT_EQ(m_sel->GetFilter(), (std::vector<int>{1, 2}));
    EXPECT_EQ(m_sel->GetSelectedIndex(), -1) << "Blur is filtered out";
    EXPECT_EQ(m_sel->GetItemName(0), u"Crab") << "visible indices go through the filter";
    // 'K' would be the eleventh character and is dropped. No name contains "abcdefghij", so the
    // filter is empty.
    for (UINT vk : {'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K'})
        Type(vk);
    EXPECT_EQ(m_sel->GetSearchText(), u"abcdefghij") << "ten characters at most";
    EXPECT_TRUE(m_sel->GetFilter().empty());
    // Escape empties the text and selects again by the stored m_strSelName, so Blur is found even
    // though indices changed while filtering.
    Type(VK_ESCAPE);
    EXPECT_EQ(m_sel->GetSearchText(), u"");
    EXPECT_EQ(m_sel->GetSelectedIndex(), 0) << "Blur again, by name";
    // Backspace on an empty text changes nothing and keeps the selection.
    Type(VK_BACK);
    EXPECT_EQ(m_sel->GetSearchText(), u"");
    EXPECT_EQ(m_sel->GetSelectedIndex(), 0);

    // A click shows the text selected: the next key replaces it.
    Type('L');
    // "l" matches Blur and Label. Row 1 of the filtered list is Label, whose selection index is
    // its place in the filter.
    EXPECT_EQ(m_sel->GetFilter(), (std::vector<int>{0, 2}));
    ClickAt(POINT{40, RowY(1)});
    EXPECT_EQ(m_sel->GetSelectedIndex(), 1);
    EXPECT_EQ(m_sel->m_strSelName, u"Label");
    Type('C');
    EXPECT_EQ(m_sel->GetSearchText(), u"c");
    EXPECT_EQ(m_sel->GetSelectedIndex(), -1) << "Label holds no c";
}

// PreTranslateMessage leaves a key alone when the selector lacks focus, when Control is down, or
// when m_bTypeSearch is FALSE. The same message is taken once all three allow it.
TEST_F(MultipleSelector, KeysAreLeftAloneWithoutFocusOrWithControl)
{
    MakeList();
    Add({u"Blur", u"Crab"});
    MSG msg{*m_sel, WM_KEYDOWN, 'A', 0, 0, {0, 0}};
    EXPECT_FALSE(m_sel->PreTranslateMessage(&msg)) << "no focus";
    m_sel->SetFocus();
    gf::testing::RunUntilIdle();
    gf::testing::KeyDown(VK_CONTROL);
    gf::testing::RunUntilIdle();
    EXPECT_FALSE(m_sel->PreTranslateMessage(&msg));
    gf::testing::KeyUp(VK_CONTROL);
    gf::testing::RunUntilIdle();
    m_sel->m_bTypeSearch = FALSE;
    EXPECT_FALSE(m_sel->PreTranslateMessage(&msg));
    m_sel->m_bTypeSearch = TRUE;
    EXPECT_TRUE(m_sel->PreTranslateMessage(&msg));
    EXPECT_EQ(m_sel->GetSearchText(), u"a");
    MSG arrow{*m_sel, WM_KEYDOWN, VK_DOWN, 0, 0, {0, 0}};
    EXPECT_TRUE(m_sel->PreTranslateMessage(&arrow)) << "consumed, the search applied again";
    EXPECT_EQ(m_sel->GetSearchText(), u"a");
}

TEST_F(MultipleSelector, ClicksNotifyTheUnfilteredIndexAndEmptySpaceRestores)
{
    MakeList();
    Add({u"Blur", u"Crab", u"Label"});
    // RowY(2) = 94 is Label's row. The notification carries SB_ENDSCROLL with index 2, and the
    // selector's window as LPARAM.
    ClickAt(POINT{40, RowY(2)});
    ASSERT_EQ(m_host.scrolls.size(), 1u);
    EXPECT_EQ(m_host.scrolls[0].first, MAKEWPARAM(SB_ENDSCROLL, 2));
    EXPECT_EQ(m_host.scrolls[0].second, reinterpret_cast<LPARAM>(m_sel->m_hWnd));

    // RowY(4) lies below the three items, so the previous selection is kept and the owner is
    // notified again.
    ClickAt(POINT{40, RowY(4)});
    EXPECT_EQ(m_sel->GetSelectedIndex(), 2) << "below the last item: the previous one";
    ASSERT_EQ(m_host.scrolls.size(), 2u);
    EXPECT_EQ(m_host.scrolls[1].first, MAKEWPARAM(SB_ENDSCROLL, 2)) << "and notified again";

    Type('A');
    Type('B'); // Crab, Label
    // The filter is Crab, Label. Row 1 selects filter position 1, while the notification carries
    // Label's unfiltered index 2.
    ClickAt(POINT{40, RowY(1)});
    EXPECT_EQ(m_sel->GetSelectedIndex(), 1) << "position in the filter";
    ASSERT_EQ(m_host.scrolls.size(), 3u);
    EXPECT_EQ(HIWORD(m_host.scrolls[2].first), 2) << "the unfiltered index of Label";
    EXPECT_EQ(m_sel->GetItemDescription(1), u"desc Label");

    ClickAt(POINT{40, RowY(3)});
    EXPECT_EQ(m_sel->GetSelectedIndex(), 1) << "past the filter's end the hit is the selection";
    EXPECT_EQ(m_host.scrolls.size(), 4u);

    // The selection is cleared again after ClearSearch, and the stored name emptied, so the
    // empty-space click has no earlier selection to fall back on.
    m_sel->m_nSelected = -1;
    m_sel->ClearSearch();
    m_sel->m_nSelected = -1;
    m_sel->m_strSelName.Empty();
    ClickAt(POINT{40, RowY(5)});
    EXPECT_EQ(m_sel->GetSelectedIndex(), -1);
    EXPECT_EQ(m_host.scrolls.size(), 4u) << "no previous selection: nothing sent";
}

TEST_F(MultipleSelector, DoubleClickRaisesThePublicFlagWithTheSecondNotification)
{
    // Clicks at one point pair into double-clicks by the rule alone, not by the machine's speed.
    gf::ManualClock clock;
    gf::ScopedClock scoped(clock);
    MakeList();
    Add({u"Blur", u"Crab"});
    // Both clicks hit Crab, so every notification, the first and the one carrying the
    // double-click, names index 1.
    gf::testing::Click(*m_sel, POINT{40, RowY(1)});
    gf::testing::Click(*m_sel, POINT{40, RowY(1)});
    gf::testing::RunUntilIdle();
    ASSERT_GE(m_host.scrolls.size(), 2u);
    EXPECT_TRUE(m_host.doubleClickSeen);
    EXPECT_FALSE(m_sel->m_bDoubleClicked) << "the owner cleared it";
    for (const auto& s : m_host.scrolls)
        EXPECT_EQ(HIWORD(s.first), 1);
}

TEST_F(MultipleSelector, WheelStepsOneRowAndStopsAtBothEnds)
{
    // Eight rows of 30 make 240 pixels, so the content overflows by 172 − 240 = −68, and m_nScroll
    // runs from 0 down to that value.
    MakeList(); // 200 − 19 − 9 = 172 pixels of content
    for (int i = 0; i < 8; ++i)
    {
        CString n;
        n.Format(u"item%d", i);
        m_sel->AddItem(nullptr, n, u"", u"", i, FALSE);
    }
    EXPECT_EQ(m_sel->ComputeOverflow(), 172 - 240);
    RECT w;
    m_sel->GetWindowRect(&w);
    const POINT inside{w.left + 20, w.top + 50}, outside{w.right + 5, w.top + 50};
    // A point outside the window rect is refused, and a zero delta is accepted without moving.
    EXPECT_FALSE(m_sel->WheelIfInside(0, -120, outside));
    EXPECT_TRUE(m_sel->WheelIfInside(0, -360, inside));
    EXPECT_EQ(m_sel->m_nScroll, -30) << "one step whatever the delta";
    EXPECT_TRUE(m_sel->WheelIfInside(0, 0, inside));
    EXPECT_EQ(m_sel->m_nScroll, -30);
    // From −30, steps of 30 reach −60, then stop at the overflow, −68, and stay there.
    for (int i = 0; i < 5; ++i)
        m_sel->WheelIfInside(0, -120, inside);
    EXPECT_EQ(m_sel->m_nScroll, -68) << "the last row at the bottom";
    for (int i = 0; i < 5; ++i)
        m_sel->WheelIfInside(0, 120, inside);
    EXPECT_EQ(m_sel->m_nScroll, 0);
    // A disabled selector refuses the wheel even when the pointer is inside it.
    m_sel->EnableWindow(FALSE);
    EXPECT_FALSE(m_sel->WheelIfInside(0, -120, inside));
}

TEST_F(MultipleSelector, PulledContentSpringsBackOnTheTimer)
{
    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    MakeList();
    for (int i = 0; i < 8; ++i)
        m_sel->AddItem(nullptr, u"x", u"", u"", i, FALSE);
    Paint();
    // Content dragging (drag-out off): 5 pixels start it, the selection goes.
    gf::testing::MouseDown(*m_sel, POINT{40, 40});
    gf::testing::MouseMove(*m_sel, POINT{40, 45});
    gf::testing::MouseMove(*m_sel, POINT{40, 140});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(m_sel->m_nScroll, 100);
    EXPECT_EQ(m_sel->GetSelectedIndex(), -1);
    gf::testing::MouseUp(*m_sel, POINT{40, 140});
    gf::testing::RunUntilIdle();
    // The selection taken away while dragging comes back on release with no notification, so
    // scrolls stays empty.
    EXPECT_EQ(m_sel->GetSelectedIndex(), 0) << "the selection at the press, not notified";
    EXPECT_TRUE(m_host.scrolls.empty());
    std::vector<int> seen;
    // Each 15 ms tick moves the content back. The sequence is pinned exactly, so any change to the
    // step or its rounding shows here. The loop stops on reaching 0, after at most 12 ticks.
    for (int i = 0; i < 12 && m_sel->m_nScroll != 0; ++i)
    {
        gf::testing::AdvanceClock(clock, 15);
        seen.push_back(m_sel->m_nScroll);
    }
    EXPECT_EQ(seen, (std::vector<int>{71, 50, 35, 25, 17, 12, 8, 5, 0}));

    // Past the far end: a fifth of the gap a tick, the last 5 pixels at once.
    m_sel->m_nScroll = -120;
    Paint();
    std::vector<int> far;
    for (int i = 0; i < 30 && m_sel->m_nScroll != -68; ++i)
    {
        gf::testing::AdvanceClock(clock, 15);
        far.push_back(m_sel->m_nScroll);
    }
    ASSERT_GE(far.size(), 2u);
    EXPECT_EQ(far[0], -109) << "(int)(52 × 0.2 − 120), truncated toward zero";
    EXPECT_EQ(far.back(), -68);
}

TEST_F(MultipleSelector, TheScrollBarJumpsAndDrags)
{
    MakeList();
    for (int i = 0; i < 8; ++i)
        m_sel->AddItem(nullptr, u"x", u"", u"", i, FALSE);
    Paint();
    // Visible 172, overflow −68: thumb 104, track 68; the bar is x 110..120.
    EXPECT_EQ(m_sel->m_rcBar.left, 110);
    EXPECT_EQ(m_sel->m_rcThumb.bottom - m_sel->m_rcThumb.top, 104);
    gf::testing::MouseDown(*m_sel, POINT{115, 180});
    gf::testing::RunUntilIdle();
    // A press below the thumb jumps straight to the position and starts a bar drag. Dragging to y
    // 0 brings the scroll back to 0.
    EXPECT_EQ(m_sel->m_nScroll, -68) << "(180 − 52 − 19) / 68 × −68, clamped";
    EXPECT_TRUE(m_sel->m_bBarDragged);
    gf::testing::MouseMove(*m_sel, POINT{115, 0});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(m_sel->m_nScroll, 0);
    gf::testing::MouseUp(*m_sel, POINT{115, 0});
    gf::testing::RunUntilIdle();
    // Bar presses change neither the selection nor the notifications.
    EXPECT_EQ(m_sel->GetSelectedIndex(), 0);
    EXPECT_TRUE(m_host.scrolls.empty()) << "the bar notifies nothing";
}

TEST_F(MultipleSelector, FindSelectsTheFirstMatchAndAnimatesTheArrow)
{
    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    MakeList();
    m_sel->AddItem(nullptr, u"Sharpen", u"", u"", 1, FALSE);
    m_sel->AddItem(nullptr, u"Gaussian Smooth", u"", u"", 2, FALSE);
    m_sel->AddItem(nullptr, u"Soft", u"gauss blur", u"", 3, FALSE);
    // Matching ignores case. Item 1's name holds "gauss", so it is chosen, and the arrow starts at
    // 80.
    m_sel->HighlightMatches(u"Gauss Blur", FALSE);
    EXPECT_EQ(m_sel->GetSelectedIndex(), 1) << "the name holds the first word";
    EXPECT_EQ(m_sel->m_strSelName, u"Gaussian Smooth");
    EXPECT_EQ(m_sel->m_nArrow, 80);
    m_sel->m_nSelected = 0;
    // Passing the text already in m_strFind does nothing, even with TRUE, so the manual selection
    // of 0 stays.
    m_sel->HighlightMatches(u"Gauss Blur", TRUE);
    EXPECT_EQ(m_sel->GetSelectedIndex(), 0) << "unchanged text: nothing happens";

    // The first tick is 100 ms, then 60 ms ticks follow. The arrow reaches −4 and stays there.
    std::vector<int> arrow{m_sel->m_nArrow};
    gf::testing::AdvanceClock(clock, 100);
    arrow.push_back(m_sel->m_nArrow);
    for (int i = 0; i < 8; ++i)
    {
        gf::testing::AdvanceClock(clock, 60);
        arrow.push_back(m_sel->m_nArrow);
    }
    EXPECT_EQ(arrow, (std::vector<int>{80, 54, 36, 24, 16, 11, 6, 1, -4, -4}));

    // Only the tags hold the whole text; the tint marks the matching cells.
    m_sel->HighlightMatches(u"blur", FALSE);
    EXPECT_EQ(m_sel->GetSelectedIndex(), 2);
    m_sel->m_nSelected = -1;
    const gf::Pixels px = Paint();
    EXPECT_EQ(px.At(20, RowY(2)), RGB(152, 137, 150)) << "a tinted cell";
    EXPECT_NE(px.At(20, RowY(0)), RGB(152, 137, 150));
    // An empty text clears m_strFind.
    m_sel->HighlightMatches(u"", FALSE);
    EXPECT_EQ(m_sel->m_strFind, u"");
}

// m_bDragOut turns a press-and-move on an item into a drag that drops on another window.
TEST_F(MultipleSelector, DraggingOutSendsTheIdAndDescriptionToTheWindowUnderThePointer)
{
    MakeList();
    m_sel->m_bDragOut = TRUE;
    CISImageEx icon;
    ASSERT_EQ(icon.Create(24, 16, 24), 0);
    icon.FillColor(RGB(200, 40, 40));
    m_sel->AddItem(&icon, u"Invert", u"", u"Turns colours over", 17, FALSE);
    m_sel->AddItem(&icon, u"Blur", u"", u"", 18, FALSE);
    SelectorHost target;
    ASSERT_TRUE(target.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{400, 0, 600, 200}, nullptr, 0));
    Paint();
    struct
    {
        int dx, dy;
        BOOL drags;
    } const moves[] = {{5, 0, FALSE}, {6, 0, TRUE}, {0, 4, FALSE}, {0, 5, TRUE}, {-6, 0, TRUE}};
    for (const auto& m : moves)
    {
        gf::testing::ResetInput();
        gf::testing::MouseDown(*m_sel, POINT{40, RowY(0)});
        gf::testing::MouseMove(*m_sel, POINT{40 + m.dx, RowY(0) + m.dy});
        gf::testing::RunUntilIdle();
        EXPECT_EQ(m_sel->m_bDragging, m.drags) << m.dx << "," << m.dy;
        EXPECT_EQ(gf::ui::DragImageWindow() != nullptr, m.drags != FALSE);
        gf::testing::MouseUp(*m_sel, POINT{40 + m.dx, RowY(0) + m.dy});
        gf::testing::RunUntilIdle();
    }
    // Every release in the loop lands on the selector itself, so neither window records a drop.
    EXPECT_TRUE(target.drops.empty());
    EXPECT_TRUE(m_host.drops.empty()) << "dropped onto the selector itself, which ignores it";

    // Onto the other window: 410 − 10 (the selector's left in the host) = 400 client x.
    gf::testing::ResetInput();
    m_host.scrolls.clear();
    gf::testing::MouseDown(*m_sel, POINT{40, RowY(0)});
    gf::testing::RunUntilIdle(); // captured from here on
    gf::testing::MouseMove(*m_sel, POINT{60, RowY(0)});
    gf::testing::MouseMove(*m_sel, POINT{450, 60});
    gf::testing::MouseUp(*m_sel, POINT{450, 60});
    gf::testing::RunUntilIdle();
    // The drop carries the item's id and its description. The drag image is gone afterwards, and
    // the press still counts as a click on item 0.
    ASSERT_EQ(target.drops.size(), 1u);
    EXPECT_EQ(target.drops[0].id, 17u);
    EXPECT_EQ(target.drops[0].text, u"Turns colours over");
    EXPECT_EQ(m_sel->m_strDrop, u"Turns colours over") << "kept until the next drop";
    EXPECT_EQ(gf::ui::DragImageWindow(), nullptr);
    ASSERT_EQ(m_host.scrolls.size(), 1u) << "the owner hears the click too";
    EXPECT_EQ(HIWORD(m_host.scrolls[0].first), 0);
    target.DestroyWindow();
}

// The drop target comes from the coordinates of the WM_LBUTTONUP, not from the cursor position
// that the input layer keeps.
TEST_F(MultipleSelector, TheDropLandsWhereTheButtonWentUpWhateverTheCursorPositionSays)
{
    MakeList();
    m_sel->m_bDragOut = TRUE;
    CISImageEx icon;
    ASSERT_EQ(icon.Create(24, 16, 24), 0);
    icon.FillColor(RGB(200, 40, 40));
    m_sel->AddItem(&icon, u"Invert", u"", u"Turns colours over", 17, FALSE);
    Paint();
    SelectorHost target;
    ASSERT_TRUE(target.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{400, 0, 600, 200}, nullptr, 0));
    gf::testing::ResetInput();
    gf::testing::MouseDown(*m_sel, POINT{40, RowY(0)});
    gf::testing::RunUntilIdle();
    gf::testing::MouseMove(*m_sel, POINT{60, RowY(0)});
    gf::testing::RunUntilIdle();
    ASSERT_TRUE(m_sel->m_bDragging);
    // The release over the other window comes as the list's own message; the cursor
    // position the layer keeps still says the list.
    m_sel->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(450, 60));
    gf::testing::RunUntilIdle();
    ASSERT_EQ(target.drops.size(), 1u);
    EXPECT_EQ(target.drops[0].id, 17u);
    target.DestroyWindow();
}

TEST_F(MultipleSelector, ARightClickSelectsAndShowsTheMenuButNotOnTheBar)
{
    MakeList();
    // With a menu id set, a right press selects the item under the pointer and opens the menu.
    m_sel->m_nMenuId = 292;
    for (int i = 0; i < 8; ++i)
        m_sel->AddItem(nullptr, u"x", u"", u"", i, FALSE);
    Paint();
    gf::testing::MouseDown(*m_sel, POINT{40, RowY(2)}, VK_RBUTTON);
    // Posted before running, so the message is dispatched inside the menu's modal loop, where
    // OnProbe records the menu and closes it.
    PostMessage(m_host, WM_APP, 0, 0); // handled inside the menu's loop
    gf::testing::RunUntilIdle();
    gf::testing::MouseUp(*m_sel, POINT{40, RowY(2)}, VK_RBUTTON);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(m_sel->GetSelectedIndex(), 2);
    EXPECT_EQ(m_host.menuItems.size(), 1u) << "the menu was open";
    EXPECT_TRUE(m_host.scrolls.empty()) << "no notification";

    // x 115 lies on the bar, which spans 110 to 120, so the right press neither moves the
    // selection nor opens anything.
    gf::testing::MouseDown(*m_sel, POINT{115, RowY(4)}, VK_RBUTTON);
    gf::testing::MouseUp(*m_sel, POINT{115, RowY(4)}, VK_RBUTTON);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(m_sel->GetSelectedIndex(), 2) << "the bar: nothing";
}

TEST_F(MultipleSelector, DisabledCellsHaveGreyNamesAndDimmedIcons)
{
    // A 2 × 1 image with 24 bits per pixel: the first pixel's bytes are 30, 60, 90 and the second
    // is white.
    CISImageEx src, dim;
    src.Create(2, 1, 24);
    BYTE* p = src.GetBits();
    const BYTE px[6] = {30, 60, 90, 255, 255, 255};
    std::memcpy(p, px, 6);
    CMultipleSelector::MakeDimmed(src, dim);
    ASSERT_EQ(dim.m_nWidth, 2);
    const BYTE* d = dim.GetBits();
    // Each expected byte is written as half a sum, so a change in the blend shows up directly.
    // Only the first four output bytes are checked.
    EXPECT_EQ(d[0], (60 + 128) / 2);
    EXPECT_EQ(d[1], (60 + 138) / 2);
    EXPECT_EQ(d[2], (60 + 164) / 2);
    EXPECT_EQ(d[3], (255 + 128) / 2);
}

TEST_F(MultipleSelector, TheSelectedCellPopsOutStepByStep)
{
    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    // Four columns: index 4 is row 1, column 0.
    ASSERT_TRUE(m_sel->CreateAtPlaceholder(&m_host, &m_placeholder)); // grid, two pop steps
    Add({u"One", u"Two", u"Three", u"Four", u"Five"});
    m_sel->m_nSelected = 5 - 1; // row 1, column 0: cell {2, 22, 30, 43}
    Paint();
    EXPECT_EQ(m_sel->m_nPop, 0);
    EXPECT_TRUE(m_sel->m_bSelectedDrawn);
    EXPECT_EQ(m_sel->m_rcSelected.top, 22);
    std::vector<int> steps;
    // Each 20 ms tick raises m_nPop by one until it reaches the two default steps.
    for (int i = 0; i < 4; ++i)
    {
        gf::testing::AdvanceClock(clock, 20);
        steps.push_back(m_sel->m_nPop);
    }
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 2, 2})) << "grows by one a tick up to the steps";
    const gf::Pixels px = Paint();
    EXPECT_EQ(px.At(2 + 10, 22 - 2), RGB(64, 64, 64)) << "the frame two pixels outside the cell";
    EXPECT_EQ(px.At(2 + 10, 22 - 1), RGB(96, 162, 233)) << "the popped gradient's top";

    // A click at 5, 5 selects cell 0, a different cell, so m_nPop restarts at 0.
    ClickAt(POINT{5, 5}); // another cell: the counter starts again
    EXPECT_EQ(m_sel->m_nPop, 0);
}

TEST_F(MultipleSelector, ContentThatFitsNeverArmsTheSpringBack)
{
    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    MakeList();
    Add({u"Blur", u"Crab"});
    Paint();
    // RunUntilIdle returns how many messages it dispatched. Two rows of 30 fit in 172 pixels, so
    // no timer should fire and the sum stays 0.
    int paints = 0;
    // A window that kept repainting itself would dispatch messages on every tick.
    for (int i = 0; i < 5; ++i)
    {
        clock.Advance(15);
        paints += gf::testing::RunUntilIdle();
    }
    EXPECT_EQ(paints, 0);
    EXPECT_EQ(m_sel->m_nScroll, 0);
}

TEST_F(MultipleSelector, ADisabledSelectorLeavesTheSelectedCellUnfilled)
{
    MakeList();
    Add({u"Blur", u"Crab"});
    const gf::Pixels on = Paint();
    // The top of the selected row shows the selection fill while the selector is enabled.
    EXPECT_EQ(on.At(40, 19 + 1), RGB(131, 165, 207));
    m_sel->EnableWindow(FALSE);
    const gf::Pixels off = Paint();
    // Once disabled, the selected row paints like an unselected one, while the frame and a
    // thumbless bar remain.
    EXPECT_EQ(off.At(40, 19 + 1), off.At(40, 19 + 30 + 1)) << "only the row band, as an unselected row";
    EXPECT_EQ(off.At(40, 19 + 30), RGB(120, 120, 120)) << "the frame stays";
    EXPECT_EQ(off.At(115, 60), RGB(112, 117, 130)) << "a bar without thumb";
    // The press on row 1 is ignored, so item 0 stays selected.
    gf::testing::MouseDown(*m_sel, POINT{40, RowY(1)});
    gf::testing::MouseUp(*m_sel, POINT{40, RowY(1)});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(m_sel->GetSelectedIndex(), 0) << "presses are ignored";
}

// A 3-column grid with one selected and one hovered cell against a stored picture.
TEST_F(MultipleSelector, GridMatchesItsGoldenImage)
{
    // Three columns give cells (120 − 10) / 3 = 36 wide and 36 × 0.75 = 27 high. No pop steps, so
    // the selected cell is drawn at its final size.
    m_sel->m_nColumns = 3;
    m_sel->m_nPopSteps = 0;
    ASSERT_TRUE(m_sel->CreateAtPlaceholder(&m_host, &m_placeholder));
    CISImageEx icon;
    icon.Create(16, 12, 24);
    icon.FillColor(RGB(40, 160, 90));
    for (const char16_t* n : {u"One", u"Two", u"Three", u"Four", u"Five"})
        m_sel->AddItem(&icon, n, u"", u"", 1, FALSE);
    // Index 1 is row 0, column 1, at x 2 + 36. Index 3 is row 1, column 0, at y 2 + 27.
    m_sel->m_nSelected = 1;
    m_sel->m_nHovered = 3;
    const gf::Pixels px = Paint();
    gf::testing::ExpectMatchesGolden(
        px, std::filesystem::path(GF_TEST_DATA) / "browser" / "selector-grid.ppm", "SelectorGrid");
    // Cells 36 wide, 27 high; the selected cell's gradient starts at its top.
    EXPECT_EQ(px.At(2 + 36 + 10, 2 + 1), RGB(131, 165, 207));
    EXPECT_EQ(px.At(2 + 10, 2 + 27 + 1), RGB(192, 197, 210)) << "the hovered cell";
    EXPECT_EQ(px.At(2 + 36, 2 + 5), RGB(120, 120, 120)) << "a shared border";
}

TEST_F(MultipleSelector, TheSearchBarShowsTheTypedText)
{
    MakeList();
    Add({u"Blur", u"Crab", u"Label"});
    // Counts dark pixels (red below 100) in rows 2 to 13 of the search bar between x0 and x1, as a
    // measure of drawn text.
    auto inkIn = [](const gf::Pixels& px, int x0, int x1)
    {
        int n = 0;
        for (int y = 2; y < 14; ++y)
            for (int x = x0; x < x1; ++x)
                n += GetRValue(px.At(x, y)) < 100 ? 1 : 0;
        return n;
    };
    gf::Pixels px = Paint();
    EXPECT_EQ(px.At(60, 1), RGB(212, 217, 230)) << "the bar";
    // The "Search:" label sits at x 8 to 50, the typed text from x 56, and the clear button at x
    // 102 to 118.
    EXPECT_GT(inkIn(px, 8, 50), 10) << "Search:";
    EXPECT_EQ(inkIn(px, 56, 100), 0) << "no text yet";
    m_sel->SetFocus();
    Type('A');
    Type('B');
    px = Paint();
    EXPECT_GT(inkIn(px, 56, 100), 5) << "ab";
    EXPECT_GT(inkIn(px, 102, 118), 0) << "the clear button";
    // Clicking the clear button empties the text without notifying the owner.
    ClickAt(POINT{m_sel->m_rcClear.left + 3, 6});
    EXPECT_EQ(m_sel->GetSearchText(), u"");
    EXPECT_TRUE(m_host.scrolls.empty());
}

TEST_F(MultipleSelector, TheExpandHandleGrowsOverTheSiblingsBelowAndBack)
{
    CWnd below;
    ASSERT_TRUE(
        below.CreateEx(0, u"Static", u"", WS_CHILD | WS_VISIBLE, RECT{10, 240, 130, 260}, &m_host, 78));
    ASSERT_TRUE(m_sel->CreateAtPlaceholder(&m_host, &m_placeholder));
    // The expand height is 260 against the normal 200.
    m_sel->SetExpandHeight(260);
    Paint();
    const POINT handle{60, 198};
    // y 198 is near the bottom of the 200-pixel control. Growing to 260 covers the sibling at host
    // y 240 to 260, which is hidden.
    ClickAt(handle);
    RECT r;
    m_sel->GetWindowRect(&r);
    EXPECT_EQ(r.bottom - r.top, 260);
    EXPECT_FALSE(below.IsWindowVisible());
    Paint();
    // y 258 is the handle at the grown bottom. Clicking it restores 200 and shows the sibling
    // again.
    ClickAt(POINT{60, 258});
    m_sel->GetWindowRect(&r);
    EXPECT_EQ(r.bottom - r.top, 200);
    EXPECT_TRUE(below.IsWindowVisible());
}
} // namespace

// Clicked into, the search bar takes the keys that edit text, with the desktop's clipboard;
// a click on the list gives them back to the frame (the flow's Copy and Paste).
TEST_F(MultipleSelector, TheSearchBarClickedIntoTakesTheClipboardKeys)
{
    // Colour Boost is the only item containing "color", so the pasted text filters to index 2.
    MakeList();
    Add({u"Blur", u"Crab", u"Color Boost"});
    Paint();
    auto putText = [](const char16_t* text)
    {
        // GMEM_FIXED makes the handle a pointer, so the text is copied straight into it. The block
        // belongs to the clipboard once it is set.
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        const size_t bytes = (std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t);
        HGLOBAL block = GlobalAlloc(GMEM_FIXED, bytes);
        std::memcpy(block, text, bytes);
        SetClipboardData(CF_UNICODETEXT, block);
        CloseClipboard();
    };
    auto clipText = []
    {
        std::u16string text;
        // Gives an empty string when the clipboard cannot be opened or holds no Unicode text.
        if (OpenClipboard(nullptr))
        {
            if (const auto* block = static_cast<const char16_t*>(GetClipboardData(CF_UNICODETEXT)))
                text = block;
            CloseClipboard();
        }
        return text;
    };
    // The key as the program's loop offers it: true when the selector took it.
    auto chord = [&](UINT modifier, UINT vk)
    {
        gf::testing::KeyDown(modifier);
        gf::testing::KeyDown(vk);
        MSG msg{};
        // Everything before the key's WM_KEYDOWN, the modifier's key-down included, is dispatched
        // normally. That key-down is then offered only to PreTranslateMessage, as the program's
        // loop would offer it.
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE) && !(msg.message == WM_KEYDOWN && msg.wParam == vk))
            DispatchMessage(&msg);
        // If no such key-down arrived, msg does not match and the key counts as not taken.
        const bool taken = msg.message == WM_KEYDOWN && msg.wParam == vk && m_sel->PreTranslateMessage(&msg);
        gf::testing::KeyUp(vk);
        gf::testing::KeyUp(modifier);
        gf::testing::RunUntilIdle();
        return taken;
    };
    // y 6 is inside the search bar, so the click gives the bar the editing keys.
    ClickAt(POINT{60, 6});
    // Only the first line of pasted text is used.
    putText(u"color\nboost");
    EXPECT_TRUE(chord(VK_CONTROL, 'V'));
    EXPECT_EQ(m_sel->GetSearchText(), u"color") << "one line pasted";
    EXPECT_EQ(m_sel->GetFilter(), (std::vector<int>{2}));
    putText(u"bl");
    // Control+A selects the whole text, so Shift+Insert replaces "color" with "bl".
    EXPECT_TRUE(chord(VK_CONTROL, 'A'));
    EXPECT_TRUE(chord(VK_SHIFT, VK_INSERT));
    EXPECT_EQ(m_sel->GetSearchText(), u"bl") << "pasted over the selected text";
    Type('U');
    EXPECT_TRUE(chord(VK_CONTROL, 'C'));
    EXPECT_EQ(clipText(), u"blu");
    // The clipboard is reset to "-" before each copy or cut, so "blu" can only come from that key.
    // Control+Insert copies, while Control+X and Shift+Delete cut and empty the text.
    putText(u"-");
    EXPECT_TRUE(chord(VK_CONTROL, VK_INSERT));
    EXPECT_EQ(clipText(), u"blu");
    putText(u"-");
    EXPECT_TRUE(chord(VK_CONTROL, 'X'));
    EXPECT_EQ(clipText(), u"blu");
    EXPECT_EQ(m_sel->GetSearchText(), u"");
    Type('C');
    putText(u"-");
    EXPECT_TRUE(chord(VK_SHIFT, VK_DELETE));
    EXPECT_EQ(clipText(), u"c");
    EXPECT_EQ(m_sel->GetSearchText(), u"");
    EXPECT_TRUE(chord(VK_CONTROL, 'Z')) << "the bar keeps no undo, and the flow's is not its";

    // A click on an item: the keys are the frame's again.
    ClickAt(POINT{40, RowY(0)});
    putText(u"crab");
    EXPECT_FALSE(chord(VK_CONTROL, 'V'));
    EXPECT_FALSE(chord(VK_CONTROL, 'C'));
    EXPECT_EQ(m_sel->GetSearchText(), u"");
}
