// The workspace painting of a whole flow: background, links, selection marks,
// search pointer, groups and the question box, drawn at three times the size and
// shrunk as the view does.
#include "FlowTestObjects.h"
#include "WorkspaceFakes.h"
#include "flow/DrawTools.h"
#include "flow/GraphGroup.h"

#include <gtest/gtest.h>

using namespace flowtest;

namespace
{
// Workspace coordinates land on canvas pixels one to one, so an object at (100,100) sized 100 x 50
// covers pixels 100..199 by 100..149.
constexpr int kW = 600, kH = 400;
// The background expected when the white option is off.
constexpr COLORREF kNormalBack = RGB(102, 107, 121);

class WorkspaceDraw : public ::testing::Test
{
protected:
    // Each test begins with only its own objects in view, with no selection and no search mark.
    void SetUp() override
    {
        // The default objects stay out of the way.
        for (CGraphNode* node : flow.m_Nodes)
        {
            node->m_nX = 2800;
            node->m_nY = 1800;
        }
        flow.m_nSelectedID = 0;
        flow.m_bSearchMark = 0;
    }

    // Each object is 100 x 50 and of type 50. input1 is handed to Add as the source of the first
    // input.
    CGraphNode* Node(int x, int y, int input1 = 0, int inputs = 1)
    {
        auto* node = Add(flow, new CGraphNode(u"Draw test", u"", u""), input1);
        node->SetType(50);
        node->SetNumInputs(inputs);
        node->m_nX = x;
        node->m_nY = y;
        node->m_nWidth = 100;
        node->m_nHeight = 50;
        return node;
    }

    // The canvas starts as RGB(1,2,3), so pixels the paint never touches can be told apart from
    // white. sx and sy scroll the view, and 3.0 is the drawing scale.
    gf::Pixels Paint(BOOL white = TRUE, int sx = 0, int sy = 0)
    {
        Canvas canvas(kW, kH, RGB(1, 2, 3));
        flow.Draw(&canvas.dc, sx, sy, CRect(0, 0, kW, kH), 3.0f, white);
        return canvas.Read();
    }

    // Members are built in declaration order and destroyed in reverse, so flow exists only while
    // the services do.
    ScopedWorkspaceServices services;
    CGraphMaster flow;
};

// Pixels in an area that differ from a colour.
int CountOther(const gf::Pixels& px, COLORREF color, const CRect& area)
{
    // Only pixels inside area are counted; its right and bottom edges are excluded.
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            n += px.At(x, y) != color ? 1 : 0;
    return n;
}

// The bounding box of pure red.
CRect RedBounds(const gf::Pixels& px)
{
    // The start rectangle is inverted and so empty, which makes the first union yield just the
    // matched pixel.
    CRect r(px.width, px.height, -1, -1);
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x)
        {
            const COLORREF c = px.At(x, y);
            // Shades close to pure red also count: red above 240 with green and blue below 20.
            if (GetRValue(c) > 240 && GetGValue(c) < 20 && GetBValue(c) < 20)
                r.UnionRect(&r, CRect(x, y, x + 1, y + 1));
        }
    // right is still -1 only when no pixel matched, and then an empty rectangle is returned.
    return r.right < 0 ? CRect() : r;
}
} // namespace

TEST_F(WorkspaceDraw, BackgroundAndIdTagsFollowTheWhiteOption)
{
    Node(100, 100);
    flow.m_bShowIds = 1;
    for (BOOL white : {TRUE, FALSE})
    {
        SCOPED_TRACE(white);
        const gf::Pixels px = Paint(white);
        // Draw keeps the white flag it was given in m_bWhiteBackground.
        EXPECT_EQ(flow.m_bWhiteBackground, white);
        // The corner pixel lies far from the object, so it shows the bare background.
        EXPECT_EQ(px.At(kW - 5, kH - 5), white ? RGB(255, 255, 255) : kNormalBack);
        EXPECT_EQ(CountColor(px, RGB(255, 255, 240)) > 20, white == TRUE) << "id tag 0xF0FFFF";
        EXPECT_EQ(CountColor(px, RGB(255, 249, 205)) > 20, white == FALSE) << "id tag 0xCDF9FF";
        KeepOnFailure(px, "background");
    }
}

TEST_F(WorkspaceDraw, LinkWithBothEndsOutsideTheViewIsNotDrawn)
{
    CGraphNode* a = Node(100, 300);
    // At x = 1500 the consumer is off the right side as well, so the link must not show. At x =
    // 400 it is in view, and the link must.
    for (int consumerX : {1500, 400})
    {
        SCOPED_TRACE(consumerX);
        CGraphNode* b = Node(consumerX, 300, a->m_nID);
        // Scrolled so that a lies left of the view.
        const gf::Pixels px = Paint(TRUE, -300, -200);
        // With the scroll of -200, objects at y = 300 span rows 100..149 of the view, so this band
        // crosses the link's height.
        const CRect band(0, 110, kW, 140);
        EXPECT_EQ(CountOther(px, RGB(255, 255, 255), band) > 0, consumerX == 400);
        // Unwiring b and moving it away leaves only a for the next round.
        b->m_nInput1 = 0;
        b->m_nX = 2800;
        b->m_nY = 1800;
        KeepOnFailure(px, "offscreen_link");
    }
}

TEST_F(WorkspaceDraw, SelectedGroupMemberLiesOverLaterGroupFrames)
{
    CGraphNode* a = Node(100, 100);
    CGraphNode* c = Node(120, 170);
    a->m_clrBox = RGB(0, 200, 0);
    a->m_nGroup = 1;
    c->m_nGroup = 2;
    flow.AddGroup(1);
    flow.AddGroup(2);
    flow.m_nCurrentGroup = 0;
    flow.m_nSelectedID = a->m_nID;
    const gf::Pixels px = Paint();
    // (150,135) lies inside a's box; its green 200 is expected lightened to 220, with red and blue
    // raised to 20.
    EXPECT_EQ(px.At(150, 135), RGB(20, 220, 20)) << "the selected box, lightened, over group 2's frame";
    KeepOnFailure(px, "selected_over_groups");
}

TEST_F(WorkspaceDraw, SelectionMarksFollowTheShowFlag)
{
    CGraphNode* a = Node(100, 100);
    CGraphNode* b = Node(300, 120);
    a->m_bMultiSelected = 1;
    b->m_bMultiSelected = 2;
    flow.m_nSelectedID = a->m_nID;
    for (int show : {1, 0})
    {
        SCOPED_TRACE(show);
        flow.m_bShowSelection = show;
        const gf::Pixels px = Paint();
        // m_nMultiNext is 3 after the paint, one more than b's mark of 2, and it does not depend
        // on the show flag.
        EXPECT_EQ(flow.m_nMultiNext, 3);
        EXPECT_EQ(CountColor(px, RGB(127, 131, 143)) > 20, show == 1) << "halo";
        EXPECT_EQ(CountColor(px, RGB(102, 107, 131)) > 20, show == 1) << "selection frame";
        EXPECT_EQ(CountColor(px, RGB(227, 175, 0)) > 20, show == 1) << "title and numbers";
        // The selection tag's rectangle is filled in only when the marks are shown.
        EXPECT_EQ(flow.m_rcSelectionTag.IsRectEmpty(), show == 0);
        KeepOnFailure(px, "selection_marks");
    }
}

TEST_F(WorkspaceDraw, SearchPointerApproachesAndDisappears)
{
    struct Case
    {
        int y;
        int counter;
        bool above;
    } cases[] = {{300, 100, true}, {300, 0, true}, {300, -1, true}, {20, 100, false}, {20, 0, false}};
    CGraphNode* a = Node(200, 300);
    flow.m_nSelectedID = a->m_nID;
    flow.m_bSearchMark = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.y << " counter " << c.counter);
        a->m_nY = c.y;
        flow.m_nPointerAnim = c.counter;
        const gf::Pixels px = Paint();
        const CRect red = RedBounds(px);
        if (c.counter < 0)
        {
            EXPECT_TRUE(red.IsRectEmpty());
            continue;
        }
        ASSERT_FALSE(red.IsRectEmpty());
        // The pointer is centred on the object: 200 + 100 / 2 = 250.
        EXPECT_NEAR(red.CenterPoint().x, 250, 2);
        if (c.above)
            EXPECT_NEAR(red.bottom, c.y - c.counter, 2);
        else
            EXPECT_NEAR(red.top, c.y + 50 + c.counter, 2);
        KeepOnFailure(px, "search_pointer");
    }
}

TEST_F(WorkspaceDraw, RelinkHighlight)
{
    CGraphNode* a = Node(100, 100);
    CGraphNode* b = Node(300, 100, a->m_nID);
    CGraphNode* c = Node(500, 100, b->m_nID);
    CGraphNode* d = Node(100, 300);
    CGraphNode* e = Node(300, 300, d->m_nID);
    EXPECT_EQ(flow.GetRelinkHighlight(a->m_nID, b), 0) << "nothing moves";
    flow.m_nMovingID = b->m_nID;
    flow.m_nOldSource = flow.m_nRelinkSource = a->m_nID;
    flow.m_nOldTarget = flow.m_nRelinkTarget = c->m_nID;
    flow.m_nOldInput = flow.m_nRelinkInput = 1;
    // While the relink source and target still equal the old ones, nothing is highlighted.
    EXPECT_EQ(flow.GetRelinkHighlight(a->m_nID, b), 0) << "the drop keeps the old links";
    flow.m_nRelinkSource = d->m_nID;
    flow.m_nRelinkTarget = e->m_nID;
    // With the drop moved onto d -> e, both of b's links (a -> b and b -> c) and the link d -> e
    // are highlighted. a -> e, which is not among them, is not.
    EXPECT_EQ(flow.GetRelinkHighlight(a->m_nID, b), 1) << "links of the moved object go";
    EXPECT_EQ(flow.GetRelinkHighlight(b->m_nID, c), 1);
    EXPECT_EQ(flow.GetRelinkHighlight(d->m_nID, e), 1) << "the link it drops into";
    EXPECT_EQ(flow.GetRelinkHighlight(a->m_nID, e), 0);
}

TEST_F(WorkspaceDraw, GroupFramesAndTitles)
{
    CGraphNode* a = Node(100, 10);
    CGraphNode* b = Node(300, 30);
    a->m_bMultiSelected = b->m_bMultiSelected = 1;
    flow.GroupSelection();
    CGraphGroup* group = flow.GetCurrentGroup();
    ASSERT_NE(group, nullptr);
    Paint();
    // The members span x 100..400 and y 10..80 (b's 30 + 50); grown by 20 each way, that gives
    // 80..420 and -10..100.
    EXPECT_EQ(group->m_rcFrame, CRect(80, -10, 420, 100));
    EXPECT_EQ(group->m_rcTitle.top, 0) << "the frame starts at y = 8";
    EXPECT_EQ(group->m_rcTitle.bottom, 16);

    // A solid device panel starts at y = 16 and has no title.
    flow.MakeDeviceBox(0);
    group->m_clrSolid = RGB(0, 0, 200);
    flow.m_nCurrentGroup = 0;
    const gf::Pixels px = Paint();
    EXPECT_TRUE(group->m_rcTitle.IsRectEmpty());
    // Row 14 above the panel still shows the white background, and row 18 inside it shows the
    // solid colour.
    EXPECT_EQ(px.At(250, 14), RGB(255, 255, 255));
    EXPECT_EQ(px.At(250, 18), RGB(0, 0, 200));
    KeepOnFailure(px, "device_panel");
}

TEST_F(WorkspaceDraw, AnObjectWhoseProcessingThrewShowsTheReasonOverItsBadge)
{
    CGraphNode* node = Node(100, 100);
    // The error alone gives the badge's red area, which is kept as the reference for the label
    // check.
    node->SetError();
    const CRect badge = RedBounds(Paint());
    ASSERT_FALSE(badge.IsRectEmpty());
    node->SetFailure(u"Out of memory");
    const gf::Pixels px = Paint();
    const CRect label = RedBounds(px);
    KeepOnFailure(px, "failure_label");
    EXPECT_GT(label.Width(), badge.Width() + 20) << "the text's red label reaches past the badge";
    EXPECT_LT(label.left, badge.left) << "centred on the box's left edge";
}

TEST_F(WorkspaceDraw, BlackBoxFrameNameAndOneErrorBadge)
{
    CGraphNode* a = Node(100, 100);
    CGraphNode* b = Node(300, 120);
    CGraphNode* c = Node(200, 200);
    a->m_bMultiSelected = b->m_bMultiSelected = c->m_bMultiSelected = 1;
    flow.GroupSelection();
    CGraphGroup* group = flow.GetCurrentGroup();
    ASSERT_NE(group, nullptr);
    flow.MinimizeToBlackBox();
    flow.m_nCurrentGroup = 0;

    int redWithOne = 0;
    for (int failing : {0, 1, 3})
    {
        SCOPED_TRACE(failing);
        a->m_nStatus = failing >= 1 ? 1 : 0;
        b->m_nStatus = c->m_nStatus = failing >= 3 ? 1 : 0;
        const gf::Pixels px = Paint();
        // The frame is 50 x 20 grown by 20, which puts the Black Box at (100,100) to (150,120).
        EXPECT_EQ(group->m_rcFrame, CRect(80, 80, 170, 140)) << "50 x 20 grown by 20";
        const int red = CountColor(px, RGB(255, 0, 0));
        // With no failing member there is no red. One or three failing members must give the same
        // red count, because only one badge is drawn.
        if (failing == 0)
            EXPECT_EQ(red, 0);
        else if (failing == 1)
            redWithOne = red;
        else
            EXPECT_EQ(red, redWithOne);
        KeepOnFailure(px, "black_box");
    }
    // This makes sure the shared badge was actually painted and the equality above is not trivial.
    EXPECT_GT(redWithOne, 50);

    for (BYTE mask : {0, 1})
    {
        SCOPED_TRACE(int(mask));
        group->m_bHasMask = mask;
        Paint();
        const int y = group->m_rcTitle.CenterPoint().y;
        // The mask flag moves the title's centre from the frame's bottom edge to its top edge.
        EXPECT_EQ(y, mask ? group->m_rcFrame.top : group->m_rcFrame.bottom);
    }
}

TEST_F(WorkspaceDraw, QuestionBoxButtonsAreRecordedWhereDrawn)
{
    CFont font;
    flowdraw::MakeMenuFont(font, -33);
    Canvas measure(10, 10);
    measure.dc.SelectObject(&font);
    auto half = [&](const char16_t* text) {
        // The text is measured with the scaled font, then halved and divided by the scale of 3,
        // plus 5: a width of 60 gives 60 / 2 / 3 + 5 = 15.
        return int(measure.dc.GetTextExtent(CString(text)).cx / 2.0 / 3.0 + 5);
    };

    flow.m_MiniBox.Ask(u"Add object to the Group?", u"No", u"Yes", 200, 100, 0, 0, 1);
    EXPECT_EQ(flow.m_MiniBox.HitTest(CPoint(233, 165)), 1) << "a click before the first paint";
    EXPECT_EQ(flow.m_MiniBox.GetAnswer(), 0);
    // The question is asked again so the paint starts from an unanswered box.
    flow.m_MiniBox.Ask(u"Add object to the Group?", u"No", u"Yes", 200, 100, 0, 0, 1);
    const gf::Pixels px = Paint();
    const int mNo = half(u"No"), mYes = half(u"Yes");
    // The two buttons are centred at x = 233 and 267 and share rows 157..172, whose middle is the
    // hit row 165.
    EXPECT_EQ(flow.m_MiniBox.m_rcFirst, CRect(233 - mNo, 157, 233 + mNo, 173));
    EXPECT_EQ(flow.m_MiniBox.m_rcSecond, CRect(267 - mYes, 157, 267 + mYes, 173));
    EXPECT_GT(CountColor(px, RGB(218, 183, 101)), 1000) << "the box";
    EXPECT_GT(CountColor(px, RGB(53, 113, 202)), 50) << "the buttons";
    EXPECT_EQ(flow.m_MiniBox.HitTest(CPoint(267, 165)), 1);
    // A hit on the second button's centre records answer 2.
    EXPECT_EQ(flow.m_MiniBox.GetAnswer(), 2);
    KeepOnFailure(px, "question_box");

    // With the final argument 3 and an empty second label, only one button is drawn, centred at x
    // = 250.
    flow.m_MiniBox.Ask(u"Object has no parameters", u"Ok", u"", 200, 100, 0, 0, 3);
    Paint();
    const int mOk = half(u"Ok");
    EXPECT_EQ(flow.m_MiniBox.m_rcFirst, CRect(250 - mOk, 157, 250 + mOk, 173));
    EXPECT_TRUE(flow.m_MiniBox.m_rcSecond.IsRectEmpty());
}

TEST_F(WorkspaceDraw, CircuitPictureFollowsItsMembers)
{
    CGraphNode* a = Node(100, 100);
    CGraphNode* b = Node(300, 100, a->m_nID);
    a->m_bMultiSelected = b->m_bMultiSelected = 1;
    flow.GroupSelection();
    const int g = flow.m_nCurrentGroup;
    flow.MakeCircuitBoard();
    flow.EnterGroup(g);
    ASSERT_EQ(flow.m_nOpenGroup, g);
    CGraphGroup* group = flow.FindGroup(g);

    const gf::Pixels before = Paint();
    EXPECT_FALSE(flow.m_rcCircuit.IsRectEmpty());
    // The board's picture is cached by the first paint.
    EXPECT_TRUE(group->m_bmpCircuit.HasCache()) << "the board lies inside the view";
    EXPECT_EQ(CountColor(before, RGB(255, 0, 0)), 0);
    b->m_nStatus = 1;
    const gf::Pixels after = Paint();
    // The repaint must show b's new error, so the cached picture is not reused unchanged.
    EXPECT_GT(CountColor(after, RGB(255, 0, 0)), 20) << "the new error shows on the board";
    KeepOnFailure(after, "circuit");
}

TEST_F(WorkspaceDraw, MovedObjectShowsGhostCopyAndRelinkPreview)
{
    CGraphNode* a = Node(50, 100);
    CGraphNode* b = Node(250, 100, a->m_nID);
    CGraphNode* c = Node(450, 100, b->m_nID);
    CGraphNode* d = Node(50, 250);
    CGraphNode* e = Node(450, 250, d->m_nID);
    b->m_clrBox = RGB(0, 0, 160);
    flow.m_nSelectedID = b->m_nID;
    flow.m_nMovingID = b->m_nID;
    flow.m_ptMoveFrom = CPoint(250, 100);
    flow.m_ptMoveTo = CPoint(250, 250);
    flow.m_nOldSource = flow.m_nRelinkSource = a->m_nID;
    flow.m_nOldTarget = flow.m_nRelinkTarget = c->m_nID;
    flow.m_nOldInput = flow.m_nRelinkInput = 1;
    const COLORREF preview = RGB(255, 221, 0), highlight = RGB(126, 115, 134);

    gf::Pixels px = Paint();
    // (300,140) lies in b's starting box at (250,100), where only the grey copy remains.
    EXPECT_EQ(px.At(300, 140), RGB(0xC0, 0xC0, 0xC0)) << "a grey ghost at the start";
    // (300,290) lies in b's box at the drag target (250,250); its blue 160 is lightened to 180,
    // with red and green raised to 20.
    EXPECT_EQ(px.At(300, 290), RGB(20, 20, 180)) << "the object, selected, at the drag position";
    // The relink source and target still match the old ones, so no preview colour appears.
    EXPECT_EQ(CountColor(px, preview), 0) << "no change, no preview";

    // Over the link d -> e: that link and the object's own links would change.
    flow.m_nRelinkSource = d->m_nID;
    flow.m_nRelinkTarget = e->m_nID;
    px = Paint();
    EXPECT_GT(CountColor(px, preview), 100);
    EXPECT_GT(CountColor(px, highlight), 20);
    KeepOnFailure(px, "move_mode");
}
