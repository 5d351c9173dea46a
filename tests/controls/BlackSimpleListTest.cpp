/*
 * Checks the dark simple list by placing it over a placeholder in a bare host window, driving it
 * with synthetic mouse input and reading back its members (m_nOffset, m_nSelected, m_nLowest,
 * m_rcThumb) and its painted pixels. The host keeps every WM_HSCROLL it receives, so tests can
 * tell which actions notify the parent. Tests that follow the spring-back animation install a
 * ManualClock before dragging, so the offset only changes when AdvanceClock ticks it. Rows are
 * sixteen pixels high in an eighty-pixel view, and most of the expected offsets and thumb
 * positions follow from those two numbers.
 */
#include "ThemedDialog.h"

#include "platform/base/Time.h"
#include "platform/ui/ControlObjects.h"
#include "platform/ui/Cursor.h"
#include "resources/Menus.h"
#include "ui/controls/BlackSimpleList.h"
#include "ui/controls/Palette.h"

#include <memory>
#include <vector>

namespace
{
// A top-level window that records the scroll notifications posted to it.
class ListHost : public CWnd
{
public:
    // One entry per WM_HSCROLL, in arrival order. The tests read first as MAKEWPARAM(code, value)
    // and second as the sending control's HWND.
    std::vector<std::pair<WPARAM, LPARAM>> scrolls;

protected:
    // Recording is the handler's only effect. Returning 0 marks the message as handled.
    LRESULT OnScroll(WPARAM w, LPARAM l)
    {
        scrolls.emplace_back(w, l);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

// Routes WM_HSCROLL to OnScroll. A single-row selection is expected to add exactly one entry here,
// and drags none.
BEGIN_MESSAGE_MAP(ListHost, CWnd)
ON_MESSAGE(WM_HSCROLL, OnScroll)
END_MESSAGE_MAP()

class BlackSimpleList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Input is reset before any window exists, so button or capture state left by an earlier
        // test cannot reach the new list.
        gf::testing::ResetInput();
        gf::res::InstallResources();
        gf::ui::RegisterControlClasses();
        // The host is an unparented 300 x 300 popup. It is the parent of both the placeholder and
        // the list, so the tests' rectangles are in its client coordinates.
        ASSERT_TRUE(m_host.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 300}, nullptr, 0));
        // The placeholder covers (10,10)-(110,90), which is 100 x 80 pixels, with ID 77. The list
        // inherits this size, which gives every test an 80-pixel-high view and puts the indicator
        // strip near x 89..99.
        ASSERT_TRUE(m_placeholder.CreateEx(0, u"Static", u"", WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 90}, &m_host, 77));
        m_list = std::make_unique<CBlackSimpleList>();
        // A width of 0 keeps the placeholder's width. TakesThePlaceOfItsPlaceholder shows that a
        // non-zero value moves the right edge instead.
        ASSERT_TRUE(m_list->CreateAtPlaceholder(&m_host, &m_placeholder, 0));
    }
    void TearDown() override
    {
        // The list object is released before its parent host window is destroyed. RunUntilIdle
        // then drains whatever the destruction queued.
        m_list.reset();
        m_host.DestroyWindow();
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
    }
    // Row i gets the name rowI.png, the data /pictures/rowI.png and the tag i + 1, so tag 9 finds
    // row 8. The closing Paint matters because m_nLowest only takes its real value when the list
    // paints.
    void AddRows(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            CString name, data;
            name.Format(u"row%d.png", i);
            data.Format(u"/pictures/row%d.png", i);
            m_list->AddItem(name, data, i + 1);
        }
        Paint();
    }
    // Invalidate followed by RunUntilIdle makes the WM_PAINT run now. Paint-computed state such as
    // m_nLowest and m_rcThumb is therefore current when the pixels are captured.
    gf::Pixels Paint()
    {
        m_list->Invalidate();
        gf::testing::RunUntilIdle();
        return gf::testing::WindowPixels(*m_list);
    }
    // Press at one y, move to another and release there.
    void Drag(int fromY, int toY, int x = 30)
    {
        // After each event the queue is run, so the list handles the press, move and release in
        // that order. The default x of 30 lies over the rows, left of the strip.
        gf::testing::ResetInput();
        gf::testing::MouseDown(*m_list, POINT{x, fromY});
        gf::testing::RunUntilIdle();
        gf::testing::MouseMove(*m_list, POINT{x, toY});
        gf::testing::RunUntilIdle();
        gf::testing::MouseUp(*m_list, POINT{x, toY});
        gf::testing::RunUntilIdle();
    }
    // The offsets after each spring-back tick until it stops.
    std::vector<int> SpringBack(gf::ManualClock& clock)
    {
        // The first element is the offset at release. Each later element follows one 15 ms tick,
        // for at most 40 ticks. The loop stops at the first tick that leaves the offset unchanged,
        // so the last element is where the list came to rest.
        std::vector<int> offsets{m_list->m_nOffset};
        for (int i = 0; i < 40; ++i)
        {
            gf::testing::AdvanceClock(clock, 15);
            // The repeated value is not pushed, so the vector never ends with a duplicate.
            if (m_list->m_nOffset == offsets.back())
                break;
            offsets.push_back(m_list->m_nOffset);
        }
        return offsets;
    }

    ListHost m_host;
    CWnd m_placeholder;
    std::unique_ptr<CBlackSimpleList> m_list;
};

TEST_F(BlackSimpleList, TakesThePlaceOfItsPlaceholder)
{
    RECT r;
    m_list->GetWindowRect(&r);
    // Both corners are mapped from screen coordinates into host client coordinates, so they can be
    // compared with the placeholder's (10,10,110,90).
    MapWindowPoints(nullptr, m_host, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right, 110);
    EXPECT_EQ(r.bottom, 90);
    // The list gets the ID 123457 from CreateAtPlaceholder, not the placeholder's 77.
    EXPECT_EQ(m_list->GetDlgCtrlID(), 123457);
    EXPECT_TRUE(m_list->IsWindowVisible());
    EXPECT_FALSE(m_placeholder.IsWindowVisible());
    // Before the first paint m_nLowest holds 12. Only painting replaces it with the value computed
    // from the rows.
    EXPECT_EQ(m_list->m_nLowest, 12) << "until first painted";

    CBlackSimpleList wider;
    // A second list reuses the same placeholder with width 150, and only its right edge is
    // checked, landing at 150 in host coordinates.
    ASSERT_TRUE(wider.CreateAtPlaceholder(&m_host, &m_placeholder, 150));
    wider.GetWindowRect(&r);
    MapWindowPoints(nullptr, m_host, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.right, 150);
}

TEST_F(BlackSimpleList, PullingPastTheTopSpringsBackInSevenths)
{
    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    AddRows(10);
    // A 100-pixel pull from y 10 to 110 with no rows above the top leaves the offset at +100 on
    // release.
    Drag(10, 110);
    EXPECT_EQ(m_list->m_nSelected, -1) << "a drag selects nothing";
    EXPECT_TRUE(m_host.scrolls.empty());
    // Each tick keeps roughly five sevenths of the offset, truncated: 100 to 71, 71 to 50, 50 to
    // 35, down to 8 and then 5. The final step goes from 5 straight to 0.
    EXPECT_EQ(SpringBack(clock), (std::vector<int>{100, 71, 50, 35, 25, 17, 12, 8, 5, 0}));
}

TEST_F(BlackSimpleList, PullingPastTheBottomFallsBackToTheLowestOffset)
{
    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    AddRows(10);
    // With ten rows the lowest offset is 80 − 10 × 16 = −80. An upward 60-pixel drag ends at −60,
    // which is still in range.
    Drag(60, 0);
    const std::vector<int> offsets = SpringBack(clock);
    EXPECT_EQ(offsets.front(), -60);
    // This drag starts where the first one rested, at −60, and ends at −120, which is 40 past the
    // lowest offset. The first tick closes a fifth of that gap: −120 + 40 / 5 = −112.
    Drag(60, 0);
    const std::vector<int> more = SpringBack(clock);
    EXPECT_EQ(more.front(), -120);
    EXPECT_EQ(more[1], -112) << "a fifth of the distance";
    EXPECT_EQ(more.back(), -80);
}

TEST_F(BlackSimpleList, TenRowsInEightyPixelsGiveASixteenPixelThumb)
{
    AddRows(10);
    const gf::Pixels px = Paint();
    // 80 − 160 = −80: the offset at which the last row's bottom meets the view's bottom.
    EXPECT_EQ(m_list->m_nLowest, -80);
    const RECT& t = m_list->m_rcThumb;
    EXPECT_EQ(t.bottom - t.top, 16);
    EXPECT_EQ(t.top, 0);
    EXPECT_EQ(t.right - t.left, 12);
    // x 89 is 100 − 11, inside the 12-pixel-wide thumb column at the right edge.
    EXPECT_EQ(px.At(100 - 11, 40), RGB(92, 97, 110)) << "the indicator strip";
    EXPECT_EQ(px.At(0, 0), RGB(64, 64, 64)) << "the frame";
    EXPECT_EQ(px.At(30, 20), RGB(162, 168, 180)) << "a plain row";

    m_list->m_nOffset = -80;
    Paint();
    // The thumb travels 80 − 16 = 64 pixels, so at the lowest offset it covers 64..80.
    EXPECT_EQ(m_list->m_rcThumb.top, 64) << "at the bottom";
    EXPECT_EQ(m_list->m_rcThumb.bottom, 80);
}

TEST_F(BlackSimpleList, APressOnTheStripJumpsAndTheThumbDrags)
{
    AddRows(10);
    gf::testing::ResetInput();
    // x 95 lies in the strip. A press there jumps the offset straight away: (60 − 8) / 64 × −80 =
    // −65, where 8 matches half the thumb's 16 pixels and 64 its travel.
    gf::testing::MouseDown(*m_list, POINT{95, 60});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(m_list->m_nOffset, -65) << "(60 − 8) / 64 × −80";
    EXPECT_EQ(m_list->m_bIndicatorDragged, 1);
    EXPECT_EQ(m_list->m_nPressed, -1);
    // Moving far below the view drags the thumb, and the offset is clamped at −80.
    gf::testing::MouseMove(*m_list, POINT{95, 200});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(m_list->m_nOffset, -80) << "never past the lowest offset";
    gf::testing::MouseUp(*m_list, POINT{95, 200});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(m_list->m_nSelected, -1);
    EXPECT_EQ(m_list->m_bIndicatorDragged, 0);
}

TEST_F(BlackSimpleList, AMoveOfFourPixelsStillSelectsTheRow)
{
    AddRows(10);
    // y 20 falls in row 1 (16..32). A move of 4 pixels is still a click, so on release the row is
    // selected and the parent is notified.
    Drag(20, 24);
    EXPECT_EQ(m_list->m_nSelected, 1);
    EXPECT_EQ(m_list->GetSelectedData(), u"/pictures/row1.png");
    ASSERT_EQ(m_host.scrolls.size(), 1u);
    // The low word carries SB_ENDSCROLL and the high word carries 1.
    EXPECT_EQ(m_host.scrolls[0].first, MAKEWPARAM(SB_ENDSCROLL, 1));
    EXPECT_EQ(m_host.scrolls[0].second, reinterpret_cast<LPARAM>(m_list->m_hWnd));
    const gf::Pixels px = Paint();
    EXPECT_EQ(px.At(30, 16), RGB(149, 182, 223)) << "the selected row's gradient starts at its top";

    // A 5-pixel move counts as a drag. The selection stays on row 1 and no second notification is
    // posted.
    Drag(50, 55);
    EXPECT_EQ(m_list->m_nSelected, 1) << "five pixels make a drag";
    EXPECT_EQ(m_host.scrolls.size(), 1u);
}

TEST_F(BlackSimpleList, DraggingShowsTheHandCursor)
{
    AddRows(10);
    ASSERT_NE(m_list->m_hDragCursor, nullptr);
    gf::testing::ResetInput();
    // A 20-pixel move with the button held is enough to switch the cursor to the list's drag
    // cursor.
    gf::testing::MouseDown(*m_list, POINT{30, 10});
    gf::testing::MouseMove(*m_list, POINT{30, 30});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(GetCursor(), m_list->m_hDragCursor);
    gf::testing::MouseUp(*m_list, POINT{30, 30});
    gf::testing::RunUntilIdle();
}

TEST_F(BlackSimpleList, FewOrNoRowsNeverScrollAndNeverDivideByZero)
{
    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    Paint();
    // With no rows, m_nLowest is 80 − 0 = 80. A positive lowest offset means nothing can scroll.
    EXPECT_EQ(m_list->m_nLowest, 80);
    Drag(10, 12);
    EXPECT_EQ(m_list->GetSelectedData(), u"") << "no row to select";
    EXPECT_TRUE(m_host.scrolls.empty());
    // No thumb strip is drawn when nothing scrolls, so a press where one would be starts no
    // indicator drag.
    gf::testing::MouseDown(*m_list, POINT{95, 40}); // where a strip would be
    gf::testing::MouseUp(*m_list, POINT{95, 40});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(m_list->m_bIndicatorDragged, 0);

    AddRows(2);
    // 80 − 2 × 16 = 48, still positive, so the two rows fit without scrolling.
    EXPECT_EQ(m_list->m_nLowest, 48);
    EXPECT_NE(Paint().At(100 - 11, 40), RGB(92, 97, 110)) << "no strip";
    Drag(10, 40);
    EXPECT_EQ(SpringBack(clock).back(), 0);
    Drag(40, 10);
    const std::vector<int> up = SpringBack(clock);
    // An upward drag of 30 pixels moves the rows to −30 on release. Because the lowest offset is
    // positive, they spring back to 0 rather than to 48.
    EXPECT_EQ(up.front(), -30);
    EXPECT_EQ(up.back(), 0) << "rows that fit stay at the top";
}

TEST_F(BlackSimpleList, SelectItemFindsByNameDataOrTagAndScrollsIntoView)
{
    AddRows(10);
    // Empty name and data fall through to the tag, and tag 9 is row 8. Row 8's top is at 128, so
    // the offset 48 − 128 = −80 shows it at 48.
    EXPECT_TRUE(m_list->SelectItem(u"", u"", 9)); // row 8
    EXPECT_EQ(m_list->m_nSelected, 8);
    EXPECT_EQ(m_list->m_nOffset, 48 - 8 * 16) << "the row's top at 48";
    // The name is compared without regard to case and is checked before data and tag. Row 0 is
    // above the view, so the offset returns to 0.
    EXPECT_TRUE(m_list->SelectItem(u"ROW0.PNG", u"/pictures/row5.png", 3));
    EXPECT_EQ(m_list->m_nSelected, 0) << "the name wins, ignoring case";
    EXPECT_EQ(m_list->m_nOffset, 0) << "a row above the top goes to the top";
    // The data string is also matched without regard to case: "/Pictures/Row5.png" finds row 5.
    EXPECT_TRUE(m_list->SelectItem(u"", u"/Pictures/Row5.png", 3));
    EXPECT_EQ(m_list->m_nSelected, 5);
    // When nothing matches, the call returns false and leaves both the selection and the offset as
    // they were.
    EXPECT_FALSE(m_list->SelectItem(u"", u"", 0));
    EXPECT_FALSE(m_list->SelectItem(u"nothing", u"", 0));
    EXPECT_EQ(m_list->m_nSelected, 5) << "unchanged";
    gf::testing::RunUntilIdle();
    // Selecting through SelectItem posts no WM_HSCROLL. Only a mouse selection notifies.
    EXPECT_TRUE(m_host.scrolls.empty()) << "no notification";

    // RemoveAll empties the rows but keeps the index in m_nSelected. GetSelectedData nevertheless
    // returns an empty string for the now-missing row.
    m_list->RemoveAll();
    EXPECT_EQ(m_list->GetCount(), 0);
    EXPECT_EQ(m_list->m_nSelected, 5) << "the selection stays";
    EXPECT_EQ(m_list->GetSelectedData(), u"");
}

TEST_F(BlackSimpleList, RowPicturesComeFromTheBitmap)
{
    // A bitmap ID that cannot be loaded leaves m_bHasImages at 0, and the rows are drawn without
    // pictures.
    m_list->LoadImageList(9999, 16);
    EXPECT_EQ(m_list->m_bHasImages, 0) << "no such bitmap";
    // Bitmap 286 sliced at a width of 16 yields a single image.
    m_list->LoadImageList(286, 16);
    EXPECT_EQ(m_list->m_bHasImages, 1);
    EXPECT_EQ(m_list->m_images.GetImageCount(), 1);
    AddRows(3);
    const gf::Pixels px = Paint();
    // Row 1 starts at y 16 and its picture is drawn 2 pixels lower, 4 pixels from the left. Column
    // 4 itself is transparent, so it shows the plain row colour.
    EXPECT_EQ(px.At(4 + 1, 16 + 2), RGB(0x30, 0x38, 0x48)) << "the picture's frame, 4 px from the left";
    EXPECT_EQ(px.At(4, 16 + 2), RGB(162, 168, 180)) << "its transparent column";
}
} // namespace
