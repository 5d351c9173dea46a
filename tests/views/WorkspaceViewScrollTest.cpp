// The workspace view's scrolling, the wheel, the hand and tear modes, and the
// mouse on objects and groups.

#include "WorkspaceViewTest.h"

#include "resources/CommandIds.h"

namespace workspace_view_test
{
namespace
{
// --- Scrolling ---

TEST_F(WorkspaceView, RangesLeaveRoomForTheBarsAndClampThePosition)
{
    // Both bounds start at -1, so a range message that filled neither value would fail the checks
    // rather than pass by chance.
    int min = -1, max = -1;
    view.m_wndHScroll.SendMessage(SBM_GETRANGE, reinterpret_cast<WPARAM>(&min),
                                  reinterpret_cast<LPARAM>(&max));
    EXPECT_EQ(min, 0);
    // The maximum is the workspace width less the client width left beside the bar: with kWidth
    // 800 that is 3000 - 788 = 2212.
    EXPECT_EQ(max, 3000 - (kWidth - 12));
    view.m_wndVScroll.SendMessage(SBM_GETRANGE, reinterpret_cast<WPARAM>(&min),
                                  reinterpret_cast<LPARAM>(&max));
    // The vertical range follows the same rule: 2000 - (600 - 12) = 1412.
    EXPECT_EQ(max, 2000 - (kHeight - 12));
    // Both coordinates lie out of range: x 5000 is clamped to 2212 and y -20 to 0, and the bar's
    // thumb is set to the clamped value, not the requested one.
    view.ScrollTo(5000, -20, TRUE);
    EXPECT_EQ(view.GetScrollX(), 3000 - (kWidth - 12));
    EXPECT_EQ(view.GetScrollY(), 0);
    EXPECT_EQ(view.m_wndHScroll.SendMessage(SBM_GETPOS), 3000 - (kWidth - 12));
}

TEST_F(WorkspaceView, AClientBiggerThanTheWorkspaceDoesNotScroll)
{
    // A client of 3012 by 2012 leaves 3000 by 2000 beside the bars, so nothing remains to scroll
    // and both ranges collapse to zero.
    view.MoveWindow(0, 0, 3012, 2012);
    Pump();
    // With empty ranges any requested position is clamped back to the origin.
    view.ScrollTo(400, 300, TRUE);
    EXPECT_EQ(view.GetScrollX(), 0);
    EXPECT_EQ(view.GetScrollY(), 0);
    int min = -1, max = -1;
    view.m_wndHScroll.SendMessage(SBM_GETRANGE, reinterpret_cast<WPARAM>(&min),
                                  reinterpret_cast<LPARAM>(&max));
    EXPECT_EQ(max, 0);
    view.m_wndVScroll.SendMessage(SBM_GETRANGE, reinterpret_cast<WPARAM>(&min),
                                  reinterpret_cast<LPARAM>(&max));
    EXPECT_EQ(max, 0);
}

TEST_F(WorkspaceView, TheBarsLieAlongTheRightAndBottomEdges)
{
    RECT v, h, self;
    view.GetWindowRect(&self);
    view.m_wndVScroll.GetWindowRect(&v);
    view.m_wndHScroll.GetWindowRect(&h);
    // Each bar is 13 pixels thick; the vertical one stops 13 short of the bottom so it does not
    // overlap the horizontal one, which spans the full width.
    EXPECT_EQ(v.right - v.left, 13);
    EXPECT_EQ(v.bottom - v.top, kHeight - 13);
    EXPECT_EQ(h.bottom - h.top, 13);
    EXPECT_EQ(h.right - h.left, kWidth);
    EXPECT_EQ(h.top - self.top, kHeight - 13);
}

TEST_F(WorkspaceView, TheWheelOverEmptySpaceMovesFiftyWhateverTheDelta)
{
    view.ScrollTo(200, 500, TRUE);
    view.SetFocus();
    // Each turn moves the view by 50 whatever its size: negative deltas scroll down and positive
    // ones up, so y runs 500, 550, 600, 550, 500, 550.
    const struct
    {
        int delta, y;
    } turns[] = {{-120, 550}, {-480, 600}, {120, 550}, {480, 500}, {-240, 550}};
    for (const auto& t : turns)
    {
        gf::testing::Wheel(view.m_hWnd, POINT{400, 300}, t.delta);
        Pump();
        EXPECT_EQ(view.GetScrollY(), t.y) << "delta " << t.delta;
        EXPECT_EQ(view.GetScrollX(), 200) << "delta " << t.delta;
    }
    EXPECT_EQ(view.m_wndVScroll.SendMessage(SBM_GETPOS), 550);
    // At the top an upward turn is clamped, so y stays at 0.
    view.ScrollTo(0, 0, TRUE);
    gf::testing::Wheel(view.m_hWnd, POINT{400, 300}, 120);
    Pump();
    EXPECT_EQ(view.GetScrollY(), 0);
}

TEST_F(WorkspaceView, HandModePansByTheDragAndTheButtonEndsIt)
{
    // Hand mode pans by the pointer's movement in the opposite direction: dragging from (200,200)
    // to (150,170) moves the scroll by (50,30), from (300,300) to (350,330).
    view.ScrollTo(300, 300, TRUE);
    view.m_nMode = CImageConnectionView::kModeHand;
    gf::testing::MouseDown(view.m_hWnd, POINT{200, 200});
    Pump();
    EXPECT_EQ(view.m_bDragging, 1);
    gf::testing::MouseMove(view.m_hWnd, POINT{150, 170});
    Pump();
    EXPECT_EQ(view.GetScrollX(), 350);
    EXPECT_EQ(view.GetScrollY(), 330);
    // Releasing the button ends the drag, so the later move without a press leaves x at 350.
    gf::testing::MouseUp(view.m_hWnd, POINT{150, 170});
    Pump();
    EXPECT_EQ(view.m_bDragging, 0);
    gf::testing::MouseMove(view.m_hWnd, POINT{100, 100});
    Pump();
    EXPECT_EQ(view.GetScrollX(), 350);
}

TEST_F(WorkspaceView, EachModeShowsItsCursor)
{
    // The cursors are loaded by resource id; a null handle stops the test before any cursor
    // comparison.
    const HCURSOR hand = ::LoadCursor(reinterpret_cast<HINSTANCE>(1), MAKEINTRESOURCE(147));
    const HCURSOR tear = ::LoadCursor(reinterpret_cast<HINSTANCE>(1), MAKEINTRESOURCE(224));
    const HCURSOR tearCopy = ::LoadCursor(reinterpret_cast<HINSTANCE>(1), MAKEINTRESOURCE(225));
    ASSERT_NE(hand, nullptr);
    ASSERT_NE(tear, nullptr);
    ASSERT_NE(tearCopy, nullptr);
    view.m_nMode = CImageConnectionView::kModeHand;
    gf::testing::MouseMove(view.m_hWnd, POINT{700, 500});
    Pump();
    EXPECT_EQ(::GetCursor(), hand);
    view.m_nMode = CImageConnectionView::kModeTear;
    gf::testing::MouseMove(view.m_hWnd, POINT{701, 500});
    Pump();
    EXPECT_EQ(::GetCursor(), tear);
    // Holding Ctrl in tear mode makes the next move show the tearCopy cursor instead of the tear
    // one.
    view.SetFocus();
    gf::testing::KeyDown(VK_CONTROL);
    Pump();
    gf::testing::MouseMove(view.m_hWnd, POINT{702, 500});
    Pump();
    EXPECT_EQ(::GetCursor(), tearCopy);
    gf::testing::KeyUp(VK_CONTROL);
    Pump();
}

TEST_F(WorkspaceView, TearModeMovesTheDraggedObject)
{
    // With auto bump off, the object's final place can be compared with the bare drag offset.
    view.m_bAutoBump = 0;
    CGraphNode* node = AddPlain(doc.m_Flow, u"Blur", u"", 500, 400);
    view.SendMessage(WM_COMMAND, cmd::kTearMode, 0);
    // The press at (520,420) falls inside the 100 by 50 object placed at (500,400); the drag of
    // (100,50) carries it to (600,450).
    gf::testing::MouseDown(view.m_hWnd, POINT{520, 420});
    Pump();
    EXPECT_EQ(view.m_bDragging, 1);
    gf::testing::MouseMove(view.m_hWnd, POINT{620, 470});
    Pump();
    gf::testing::MouseUp(view.m_hWnd, POINT{620, 470});
    Pump();
    EXPECT_EQ(view.m_bDragging, 0);
    EXPECT_EQ(CPoint(node->m_nX, node->m_nY), CPoint(600, 450));
    // Ending the drag does not leave the mode the command set.
    EXPECT_EQ(view.m_nMode, CImageConnectionView::kModeTear);
}

TEST_F(WorkspaceView, TheBarsScrollByLinesPagesAndTheThumb)
{
    // From y 100 a line moves 5 and a page 20; the thumb codes take the position from the high
    // word of wParam, and 5000 is clamped to 1412.
    view.ScrollTo(100, 100, TRUE);
    const struct
    {
        int code, thumb, y;
    } cases[] = {{SB_LINEDOWN, 0, 105},
                 {SB_LINEUP, 0, 100},
                 {SB_PAGEDOWN, 0, 120},
                 {SB_PAGEUP, 0, 100},
                 {SB_THUMBTRACK, 700, 700},
                 {SB_THUMBPOSITION, 5000, 2000 - (kHeight - 12)},
                 {SB_ENDSCROLL, 0, 2000 - (kHeight - 12)}};
    for (const auto& c : cases)
    {
        // The bar's own handle goes in lParam, as a scroll bar control reports its events.
        view.SendMessage(WM_VSCROLL, MAKEWPARAM(c.code, c.thumb),
                         reinterpret_cast<LPARAM>(view.m_wndVScroll.m_hWnd));
        EXPECT_EQ(view.GetScrollY(), c.y) << c.code;
        EXPECT_EQ(view.m_wndVScroll.SendMessage(SBM_GETPOS), c.y) << c.code;
    }
    // The horizontal bar uses the same line step: 100 - 5 = 95.
    view.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINELEFT, 0),
                     reinterpret_cast<LPARAM>(view.m_wndHScroll.m_hWnd));
    EXPECT_EQ(view.GetScrollX(), 95);
}

TEST_F(WorkspaceView, DoubleClicksOnAGroupMinimiseExpandOrGoInside)
{
    CGraphMaster& flow = doc.m_Flow;
    CGraphNode* a = AddPlain(flow, u"A", u"", 600, 300);
    CGraphNode* b = AddPlain(flow, u"B", u"", 760, 300);
    a->m_bMultiSelected = b->m_bMultiSelected = 1;
    flow.GroupSelection();
    const int group = flow.m_nCurrentGroup;
    ASSERT_NE(group, 0);
    // A client point on the group's frame or title as last painted.
    auto groupPoint = [&]() -> CPoint
    {
        ::RedrawWindow(view.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        Pump();
        // The group is hit-tested on every second pixel of an area around the objects at x 600 and
        // 760; (-1,-1) means no pixel hit it.
        for (int y = 200; y < 420; y += 2)
            for (int x = 540; x < 900; x += 2)
                if (flow.HitTestGroup(CPoint(x, y)) == group)
                    return CPoint(x, y);
        return CPoint(-1, -1);
    };
    auto doubleClick = [&](CPoint at)
    {
        // The double-click goes straight to the view, with client coordinates packed into lParam.
        view.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(at.x, at.y));
        Pump();
    };
    CPoint at = groupPoint();
    ASSERT_NE(at.x, -1);
    // The first double-click on an expanded group minimises it.
    doubleClick(at);
    ASSERT_NE(flow.FindGroup(group), nullptr);
    EXPECT_EQ(flow.FindGroup(group)->m_bMinimized, 1);
    // Minimised, "Double-Click Go Inside Group" off: expanded again.
    at = groupPoint();
    ASSERT_NE(at.x, -1);
    doubleClick(at);
    EXPECT_EQ(flow.FindGroup(group)->m_bMinimized, 0);
    // Minimised with the parameter on: the inside is shown.
    flow.m_nCurrentGroup = group;
    flow.MinimizeToBlackBox();
    flow.FindGroup(group)->m_Params.SetValue(9, 1);
    at = groupPoint();
    ASSERT_NE(at.x, -1);
    doubleClick(at);
    // Going inside opens the group and asks the main frame to select tab 1.
    EXPECT_EQ(flow.m_nOpenGroup, group);
    EXPECT_TRUE(frame.Called("SelectTab 1"));
}

TEST_F(WorkspaceView, APressShowsThePressedObjectInTheStatusBar)
{
    doc.m_strMainImagePath = u"/pictures/main.png";
    const int image = doc.m_Flow.AddImageNode(u"/pictures/leaf.png", 400, 300);
    CGraphNode* plain = AddPlain(doc.m_Flow, u"Soft Glow", u"", 600, 300);
    const struct
    {
        POINT at;
        const char* status;
    } cases[] = {
        {{50, 40}, "Main Image: (/pictures/main.png)"},
        {{420, 320}, "Image (/pictures/leaf.png)"},
        {{620, 320}, "Soft Glow"},
    };
    for (const auto& c : cases)
    {
        // The clicks land on empty space, on the Image object and on the plain object; status pane
        // 0 shows the main image path, the image's file or the object's name.
        gf::testing::Click(view.m_hWnd, c.at);
        Pump();
        EXPECT_EQ(Utf8(docFrame.status), c.status);
    }
    (void)image;
    (void)plain;
    // A press also records a SetTabValue 1,0 call on the main frame.
    EXPECT_TRUE(frame.Called("SetTabValue 1,0"));
}
} // namespace
} // namespace workspace_view_test
