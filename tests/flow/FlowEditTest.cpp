// Editing a flow: placement, insertion, deletion, resetting, link finding and the
// wire geometry.
#include "FlowTestObjects.h"
#include "flow/BezierArrow.h"
#include "flow/GraphGroup.h"
#include "flow/GraphPin.h"
#include "flow/NodeRegistry.h"
#include "platform/ui/MessageBox.h"

#include <gtest/gtest.h>

#include <vector>

using namespace flowtest;

namespace
{
// A 120 x 60 object with one slider, "Amount" 0..100 at 25.
class CBox : public CGraphNode
{
public:
    // Each box is 120 wide and 60 high; the insertion and shifting tests below step by this width
    // plus a gap of 50, so 120 + 50 = 170.
    CBox() : CGraphNode(u"Box test", u"", u"box")
    {
        m_nWidth = 120;
        m_nHeight = 60;
        AddParameter(u"Amount", 25, 0, 100, TYPE_SLIDER);
    }
};

// Answers every question with one answer and records the texts.
class ScopedAnswers
{
public:
    // The hook stores every message text and returns the same answer each time, so a test can
    // check both the prompt and what a yes or no does without a real dialog.
    explicit ScopedAnswers(int answer)
    {
        m_previous = SetMessageBoxHook([this, answer](const CString& text, UINT) {
            texts.push_back(text);
            return answer;
        });
    }
    // Puts back the hook that was active before, so no later prompt reaches the lambda, which
    // captured this.
    ~ScopedAnswers() { SetMessageBoxHook(m_previous); }
    std::vector<CString> texts;

private:
    // The hook that was active when this object was built; the destructor restores it.
    MessageBoxHook m_previous;
};

class FlowEdit : public ::testing::Test
{
protected:
    // The empty loop does its work in the condition: it walks the ids from 60 upward and stops at
    // the first one with no registered node class, so the test never overwrites a real one.
    void SetUp() override
    {
        for (type = 60; type < NODE_LAST && FindNodeClass(type); ++type)
        {
        }
        ASSERT_LT(type, NODE_LAST);
        // The registration is global, so from here on CreateNode(type, ...) on any flow builds a
        // CBox.
        SetNodeClass(type, []() -> CGraphNode* { return new CBox; });
    }
    // Unregisters the id again so that the next test's scan finds it free.
    void TearDown() override { SetNodeClass(type, nullptr); }

    // Input1 is set before the node is added to the flow; 0 leaves the box unlinked, and the tests
    // pass 1 to feed it from the Main Image.
    CGraphNode* AddBox(int x, int y, int input1 = 0)
    {
        CGraphNode* node = flow.CreateNode(type, 1);
        node->m_nX = x;
        node->m_nY = y;
        node->m_nInput1 = input1;
        flow.AddNode(node);
        return node;
    }
    CGraphNode* Main() const { return flow.FindNode(flow.m_nMainImageID); }
    CGraphNode* Output() const { return flow.FindNode(flow.m_nOutputID); }

    // This stays 0 until SetUp finds a free id.
    int type = 0;
    // A fresh flow for each test; it already holds the Main Image and the Output.
    CGraphMaster flow;
};

// Each case gives the value, the box size, the margin and the expected X and Y. The cases fit an
// upper bound of 3000 - size - margin for X and 2000 - size - margin for Y: 2995 with size 100 and
// margin 10 gives 2890 and 1890, -5 rises to the margin of 10, and with size 50 and no margin,
// 1950 is only capped in Y (2000 - 50).
TEST(FlowPlacement, ClampKeepsBoxesInsideTheMargin)
{
    struct Case
    {
        int v, size, margin, x, y;
    };
    const Case cases[] = {
        {2995, 100, 10, 2890, 1890}, {-5, 100, 10, 10, 10}, {500, 100, 10, 500, 500}, {1950, 50, 0, 1950, 1950},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CGraphMaster::ClampX(c.v, c.size, c.margin), c.x) << c.v;
        EXPECT_EQ(CGraphMaster::ClampY(c.v, c.size, c.margin), c.y) << c.v;
    }
}

// AddNodeAt clamps: the Output (100 wide) asked for at x 2980 lands at 3000 - 100 - 10 = 2890, and
// y 5 rises to the margin of 10.
TEST(FlowPlacement, AddNodeAtTheRightEdge)
{
    CGraphMaster flow;
    const CGraphNode* node = flow.FindNode(flow.AddNodeAt(NODE_OUTPUT, 2980, 5, nullptr));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(CPoint(node->m_nX, node->m_nY), CPoint(2890, 10));
}

TEST_F(FlowEdit, RowEndFollowsTheLastObjectOnTheRow)
{
    AddBox(500, 300);
    AddBox(800, 320);
    struct Case
    {
        int y, x;
    };
    // Rows reach from top - 80 to bottom + 10, both exclusive; the Output (300, 200, 100 x 50) and the
    // Main Image (15, 15) are in the flow too.
    // The last object in array order whose row holds y decides: Main Image 165, Output 450, the boxes
    // 670 and 970.
    const Case cases[] = {{1000, 290}, {220, 450}, {300, 970}, {239, 670}, {240, 670},
                          {389, 970}, {390, 290}, {120, 290}, {50, 165}};
    // The row ends are each object's x plus its width plus 50. The boundaries are exclusive: y 220
    // is the first box's top - 80, so the Output decides (450). At y 240 the second box's row has
    // not started yet (670). At y 389 its row still holds (970), and at 390 it has ended, so the
    // fallback 290 is returned.
    for (const Case& c : cases)
        EXPECT_EQ(flow.GetRowEndX(c.y), c.x) << c.y;
}

// With no selection, the new box takes the Output's place at (300, 200). The Output moves right by
// 120 + 50, the box is fed by the Main Image, the Output is fed by the box, and the new box
// becomes the selection.
TEST_F(FlowEdit, InsertBeforeTheOutputWithNothingSelected)
{
    const int id = flow.InsertNodeAfterSelection(type, nullptr, CRect(0, 0, 3000, 2000));
    const CGraphNode* node = flow.FindNode(id);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(CPoint(node->m_nX, node->m_nY), CPoint(300, 200));
    EXPECT_EQ(CPoint(Output()->m_nX, Output()->m_nY), CPoint(300 + 120 + 50, 200));
    EXPECT_EQ(node->m_nInput1, flow.m_nMainImageID);
    EXPECT_EQ(Output()->m_nInput1, id);
    EXPECT_EQ(flow.m_nSelectedID, id);

    // A narrow window sends the Output to the next row.
    CGraphMaster narrow;
    SetNodeClass(type, []() -> CGraphNode* { return new CBox; });
    // In a window 500 wide, the Output's new place at 470 plus its width of 100 runs past the
    // right edge, so it wraps to (290, 340).
    narrow.InsertNodeAfterSelection(type, nullptr, CRect(0, 0, 500, 400));
    const CGraphNode* output = narrow.FindNode(narrow.m_nOutputID);
    EXPECT_EQ(CPoint(output->m_nX, output->m_nY), CPoint(290, 340));
}

// The Output at x 270 sits exactly where the new box goes (100 + 120 + 50), which is why it must
// be shifted.
TEST_F(FlowEdit, InsertAfterTheSelectionGoesBetweenItAndItsConsumer)
{
    CGraphNode* a = AddBox(100, 200, flow.m_nMainImageID);
    Output()->m_nInput1 = a->m_nID;
    Output()->m_nX = 270;
    flow.m_nSelectedID = a->m_nID;
    const int id = flow.InsertNodeAfterSelection(type, nullptr, CRect(0, 0, 3000, 2000));
    const CGraphNode* node = flow.FindNode(id);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(CPoint(node->m_nX, node->m_nY), CPoint(100 + 120 + 50, 200));
    EXPECT_EQ(node->m_nInput1, a->m_nID);
    EXPECT_EQ(Output()->m_nInput1, id);
    // The Output overlapped the new place and moved right by the new width and the gap.
    EXPECT_EQ(Output()->m_nX, 270 + 120 + 50);
    EXPECT_EQ(Main()->m_nX, 15) << "objects off the row stay";

    // Past the window's right edge the object starts the next row.
    flow.m_nSelectedID = id;
    // The next place would be 270 + 170 = 440, and 440 + 120 = 560 is past the width of 500, so
    // the box wraps to the next row.
    const CGraphNode* next = flow.FindNode(flow.InsertNodeAfterSelection(type, nullptr, CRect(0, 0, 500, 900)));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->m_nY, 340);
    EXPECT_EQ(next->m_nX, 290);
}

// After B is deleted, C takes B's own input (A), and the selection that pointed at B falls back to
// the Output. Deleting S clears T's second input without relinking it. The count of 5 is Main,
// Output, A, C and T.
TEST_F(FlowEdit, DeletingRewiresAsTheChainRequires)
{
    // Main -> A -> B -> C -> Output; S feeds input #2 of T.
    CGraphNode* a = AddBox(100, 100, 1);
    CGraphNode* b = AddBox(300, 100, a->m_nID);
    CGraphNode* c = AddBox(500, 100, b->m_nID);
    Output()->m_nInput1 = c->m_nID;
    auto* s = Add(flow, new CSource(4, 4, 9));
    auto* t = Add(flow, new CTwoInputs, c->m_nID, s->m_nID);
    flow.m_nSelectedID = b->m_nID;
    const int bId = b->m_nID;

    EXPECT_EQ(flow.DeleteNode(bId), bId);
    EXPECT_EQ(flow.FindNode(bId), nullptr);
    EXPECT_EQ(c->m_nInput1, a->m_nID);
    EXPECT_EQ(flow.m_nSelectedID, flow.m_nOutputID);
    EXPECT_TRUE(flow.IsChanged());

    const int sId = s->m_nID;
    EXPECT_EQ(flow.DeleteNode(sId), sId);
    EXPECT_EQ(t->m_nInput2, 0);
    EXPECT_EQ(t->m_nInput1, c->m_nID) << "input #1 is not relinked from the deleted feeder";

    // Id 0, the two fixed objects and an unknown id are all refused with 0, and nothing is
    // removed.
    for (int refused : {0, flow.m_nMainImageID, flow.m_nOutputID, 999})
        EXPECT_EQ(flow.DeleteNode(refused), 0) << refused;
    EXPECT_EQ(flow.GetNodeCount(), 5);
}

// Deleting A clears the group's mask source and the control's input. The control's label turns to
// "No Link", but its parameter type is kept. The publish mark on the other box survives until the
// Parameters Group object (NODE_VFBOXPARAMS) is deleted.
TEST_F(FlowEdit, DeletingClearsMaskSourcesControlsAndPublishedMarks)
{
    CGraphNode* a = AddBox(100, 100, 1);
    CGraphNode* control = AddBox(100, 300, a->m_nID);
    control->SetBindingValues();
    control->RedefineParameter(0, u"Amount", 0, 0, 0, TYPE_ONEOFMANY);
    CGraphGroup* group = flow.AddGroup(1);
    group->m_bHasMask = 1;
    group->m_nMaskSource = a->m_nID;
    CGraphNode* published = AddBox(500, 100);
    published->MarkParamPublished(0);
    CGraphNode* params = AddBox(700, 100);
    params->SetType(NODE_VFBOXPARAMS);

    const int aId = a->m_nID;
    ASSERT_EQ(flow.DeleteNode(aId), aId);
    EXPECT_EQ(group->m_nMaskSource, 0);
    EXPECT_EQ(control->m_nInput1, 0);
    EXPECT_EQ(control->GetParamLabel(0), u"No Link");
    EXPECT_EQ(control->GetParamType(0), TYPE_ONEOFMANY);
    EXPECT_EQ(published->GetParamRecord(0)->bPublished, 1) << "only a Parameters Group clears the marks";

    const int paramsId = params->m_nID;
    ASSERT_EQ(flow.DeleteNode(paramsId), paramsId);
    EXPECT_EQ(published->GetParamRecord(0)->bPublished, 0);
}

// The Main Image is multi-selected too. With IDNO, all 4 objects stay after the single prompt.
// With IDYES, only A and B go: 2 are left, the Output is fed by the Main Image, and the Main
// Image's multi-select flag is cleared.
TEST_F(FlowEdit, MultiSelectionDeleteAsksAndKeepsTheFixedObjects)
{
    CGraphNode* a = AddBox(100, 100, 1);
    CGraphNode* b = AddBox(300, 100, a->m_nID);
    Output()->m_nInput1 = b->m_nID;
    for (CGraphNode* node : {a, b, Main()})
        node->m_bMultiSelected = 1;
    {
        ScopedAnswers no(IDNO);
        EXPECT_EQ(flow.DeleteSelection(0), 0);
        ASSERT_EQ(no.texts.size(), 1u);
        EXPECT_EQ(no.texts[0], u"Multiple Selection Delete\nDo you want to delete multiple objects in the selection ?");
        EXPECT_EQ(flow.GetNodeCount(), 4);
    }
    ScopedAnswers yes(IDYES);
    flow.DeleteSelection(0);
    EXPECT_EQ(flow.GetNodeCount(), 2);
    EXPECT_EQ(Output()->m_nInput1, flow.m_nMainImageID) << "the chain closes over the deleted objects";
    EXPECT_EQ(Main()->m_bMultiSelected, 0);
}

// With a current group and argument 0, the prompt names the group. A and B are deleted, C is
// relinked to the Main Image, the group is removed and the current group is reset to 0. Main,
// Output and C remain.
TEST_F(FlowEdit, GroupDeleteBridgesTheGap)
{
    CGraphNode* a = AddBox(100, 100, 1);
    CGraphNode* b = AddBox(300, 100, a->m_nID);
    CGraphNode* c = AddBox(500, 100, b->m_nID);
    Output()->m_nInput1 = c->m_nID;
    flow.AddGroup(4)->SetName(u"Tone");
    a->m_nGroup = b->m_nGroup = 4;
    flow.m_nCurrentGroup = 4;
    ScopedAnswers yes(IDYES);
    flow.DeleteSelection(0);
    ASSERT_EQ(yes.texts.size(), 1u);
    EXPECT_EQ(yes.texts[0], u"Group Delete\nDo you want to delete the selected group 'Tone' with all its objects?");
    EXPECT_EQ(flow.GetNodeCount(), 3);
    EXPECT_EQ(c->m_nInput1, flow.m_nMainImageID);
    EXPECT_EQ(flow.FindGroup(4), nullptr);
    EXPECT_EQ(flow.m_nCurrentGroup, 0);
}

// With argument 1, only the selected B is deleted, with no prompt, and its id is returned. Main,
// Output and A remain.
TEST_F(FlowEdit, DeleteFromGroupTakesOnlyTheSelectedObject)
{
    CGraphNode* a = AddBox(100, 100, 1);
    CGraphNode* b = AddBox(300, 100, a->m_nID);
    flow.AddGroup(4);
    a->m_nGroup = b->m_nGroup = 4;
    flow.m_nCurrentGroup = 4;
    flow.m_nSelectedID = b->m_nID;
    ScopedAnswers yes(IDYES);
    const int bId = b->m_nID;
    EXPECT_EQ(flow.DeleteSelection(1), bId);
    EXPECT_TRUE(yes.texts.empty());
    EXPECT_EQ(flow.GetNodeCount(), 3);
}

// A reset puts the value back to its default of 25 and clears the publish mark, but keeps the
// place and the input. It refuses the same ids as DeleteNode.
TEST_F(FlowEdit, ResetRestoresParametersAndKeepsPlaceAndLinks)
{
    CGraphNode* a = AddBox(140, 160, 1);
    a->SetParamValue(0, 80);
    a->MarkParamPublished(0);
    EXPECT_EQ(flow.ResetNode(a->m_nID), a->m_nID);
    EXPECT_EQ(a->GetParamValue(0), 25);
    EXPECT_EQ(a->GetParamRecord(0)->bPublished, 0);
    EXPECT_EQ(CPoint(a->m_nX, a->m_nY), CPoint(140, 160));
    EXPECT_EQ(a->m_nInput1, 1);
    for (int refused : {0, flow.m_nMainImageID, flow.m_nOutputID, 999})
        EXPECT_EQ(flow.ResetNode(refused), 0);

    CGraphNode* b = AddBox(300, 160);
    a->SetParamValue(0, 70);
    b->SetParamValue(0, 60);
    a->m_bMultiSelected = b->m_bMultiSelected = 1;
    ScopedAnswers yes(IDYES);
    // With both boxes multi-selected and the prompt answered yes, both are reset and b's id is
    // returned.
    EXPECT_EQ(flow.ResetSelection(), b->m_nID);
    EXPECT_EQ(a->GetParamValue(0), 25);
    EXPECT_EQ(b->GetParamValue(0), 25);
}

// A Main Image or Image stand-in with a switch and a number.
class CImageLike : public CGraphNode
{
public:
    // Parameter 1 is the one whose label receives the image path in AddImageNode.
    CImageLike() : CGraphNode(u"Image test", u"", u"image")
    {
        AddParameter(u"Fit", 0, 0, 1, TYPE_CHECKBOX);
        AddParameter(u"File", 0, 0, 100, TYPE_SLIDER);
    }
};

TEST(FlowPlacement, ImageObjectsAndTheNewMainImage)
{
    // The previous makers are kept so the global registrations can be restored at the end.
    const NodeMaker previousInput = SetNodeClass(NODE_INPUT, []() -> CGraphNode* { return new CImageLike; });
    const NodeMaker previousMain = SetNodeClass(NODE_MAINIMAGE, []() -> CGraphNode* { return new CImageLike; });
    {
        CGraphMaster flow;
        // Unlike AddNodeAt, the position (2995, -4) is not clamped.
        const int id = flow.AddImageNode(u"/photos/a.jpg", 2995, -4);
        const CGraphNode* image = flow.FindNode(id);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->m_nType, NODE_INPUT);
        EXPECT_EQ(image->GetParamLabel(1), u"/photos/a.jpg");
        EXPECT_EQ(CPoint(image->m_nX, image->m_nY), CPoint(2995, -4)) << "placed as given";
        EXPECT_EQ(flow.m_nSelectedID, id);
        EXPECT_TRUE(flow.IsChanged());

        CGraphNode* main = flow.FindNode(flow.m_nMainImageID);
        main->m_nX = 40;
        main->m_nY = 70;
        main->SetParamValue(0, 1);
        main->SetParamValue(1, 42.75);
        // The new Main Image replaces the old object at m_Nodes[0] and keeps its id, place and
        // parameter values, with 42.75 coming back as 42. The Output stays linked by id, and the
        // count remains 3.
        flow.RecreateMainImage();
        CGraphNode* fresh = flow.m_Nodes[0];
        EXPECT_NE(fresh, main);
        EXPECT_EQ(fresh->m_nID, flow.m_nMainImageID);
        EXPECT_EQ(CPoint(fresh->m_nX, fresh->m_nY), CPoint(40, 70));
        EXPECT_EQ(fresh->GetParamValue(0), 1);
        EXPECT_EQ(fresh->GetParamValue(1), 42);
        EXPECT_EQ(flow.FindNode(flow.m_nOutputID)->m_nInput1, flow.m_nMainImageID);
        EXPECT_EQ(flow.GetNodeCount(), 3);
    }
    SetNodeClass(NODE_INPUT, previousInput);
    SetNodeClass(NODE_MAINIMAGE, previousMain);
}

// Forward wires get both control points at the middle x, at the start's and the end's height: (100
// + 301) / 2 = 200. A backward wire gets (from.x + 50, to.y) and (to.x - 50, from.y), that is
// (350, 200) and (50, 100). Bottom set to 1 moves the second point to (to.x, to.y + 80), that is
// (300, 260).
TEST(BezierArrow, ControlPoints)
{
    struct Case
    {
        CPoint from, to;
        int bottom;
        CPoint p1, p2;
    };
    const Case cases[] = {
        {{300, 100}, {100, 200}, 0, {350, 200}, {50, 100}},
        {{100, 100}, {301, 180}, 0, {200, 100}, {200, 180}},
        {{100, 100}, {300, 180}, 1, {200, 100}, {300, 260}},
    };
    for (const Case& c : cases)
    {
        CPoint p1, p2;
        BezierArrow::GetControlPoints(c.from.x, c.from.y, c.to.x, c.to.y, c.bottom, p1, p2);
        EXPECT_EQ(p1, c.p1);
        EXPECT_EQ(p2, c.p2);
    }
}

TEST(BezierArrow, CurvePointsAndHitTest)
{
    CPoint points[4];
    // At t = 1/3 the cubic gives x = 44.4 + 44.4 + 11.1 = 100 and y = 20 + 3.3 = 23.3, which is
    // stored as 23.
    BezierArrow::ComputeBezierPoints(points, 0, 0, 300, 90, 100, 0, 200, 90, 4);
    EXPECT_EQ(points[0], CPoint(0, 0));
    EXPECT_EQ(points[1], CPoint(100, 23));
    EXPECT_EQ(points[3], CPoint(300, 90));

    BezierArrow arrow;
    // The straight wire at y 100 crosses the rectangle with y 95..105 but not the one starting at
    // 101.
    EXPECT_EQ(arrow.HitTestLink(100, 100, 101, 101, CRect(0, 0, 500, 500), 0), 0) << "ends within 1 unit";
    EXPECT_EQ(arrow.HitTestLink(100, 100, 300, 100, CRect(190, 95, 210, 105), 0), 1);
    EXPECT_EQ(arrow.HitTestLink(100, 100, 300, 100, CRect(190, 101, 210, 120), 0), 0);
    // The backwards wire bulges right of its start and left of its end.
    EXPECT_EQ(arrow.HitTestLink(300, 100, 100, 200, CRect(302, 105, 330, 135), 0), 1);
    EXPECT_EQ(arrow.HitTestLink(300, 100, 100, 200, CRect(120, 100, 280, 130), 0), 0);
    // HitTestLink sets the point count back to 4 even when it was 2 before the call.
    arrow.m_nPoints = 2;
    arrow.HitTestLink(100, 100, 300, 100, CRect(0, 0, 1, 1), 0);
    EXPECT_EQ(arrow.m_nPoints, 4);
}

TEST_F(FlowEdit, ObjectPlacedOnALinkIsInsertedIntoIt)
{
    // Main Image (15, 15, 100 x 50) feeds the Output at (300, 200): the wire runs from (115, 40) to (300, 225).
    CGraphNode* box = AddBox(150, 100);
    int source = -1, target = -1, input = -1;
    // The box's rectangle (150..270, 100..160) crosses the wire. The id of the target's input is
    // reported as well.
    ASSERT_EQ(flow.FindLinkAt(CRect(150, 100, 270, 160), source, target, input), 1);
    EXPECT_EQ(source, flow.m_nMainImageID);
    EXPECT_EQ(target, flow.m_nOutputID);
    EXPECT_EQ(input, 1);
    // A miss returns 0 and resets source to 0.
    EXPECT_EQ(flow.FindLinkAt(CRect(1000, 1000, 1100, 1100), source, target, input), 0);
    EXPECT_EQ(source, 0);

    ASSERT_EQ(flow.InsertIntoLinkAt(box->m_nID), 1);
    EXPECT_EQ(box->m_nInput1, flow.m_nMainImageID);
    EXPECT_EQ(Output()->m_nInput1, box->m_nID);

    // This box is far from every wire, so it is not inserted and stays unlinked.
    CGraphNode* away = AddBox(1500, 1500);
    EXPECT_EQ(flow.InsertIntoLinkAt(away->m_nID), 0);
    EXPECT_EQ(away->m_nInput1, 0);
}

// The wire from A to B lies wholly inside group 3, so it is found only while group 3 is open, even
// though group 3 was never added with AddGroup.
TEST_F(FlowEdit, LinksInsideOneGroupAreNotFoundFromOutside)
{
    CGraphNode* a = AddBox(100, 400);
    CGraphNode* b = AddBox(400, 400, a->m_nID);
    a->m_nGroup = b->m_nGroup = 3;
    int source = 0, target = 0, input = 0;
    const CRect onWire(300, 420, 320, 440);
    EXPECT_EQ(flow.FindLinkAt(onWire, source, target, input), 0);
    flow.m_nOpenGroup = 3;
    EXPECT_EQ(flow.FindLinkAt(onWire, source, target, input), 1);
    EXPECT_EQ(target, b->m_nID);
}

TEST_F(FlowEdit, ShiftNodesRightOnlyWhenSomethingOverlaps)
{
    CGraphNode* a = AddBox(400, 500);
    CGraphNode* b = AddBox(700, 520);
    CGraphNode* left = AddBox(100, 500);
    CGraphNode* below = AddBox(700, 800);
    // The arguments are x, y, width and height. A shift happens only when some object overlaps
    // that area.
    flow.ShiftNodesRight(1000, 500, 100, 80);
    EXPECT_EQ(a->m_nX, 400) << "no overlap, nothing moves";
    // The area 450..620 by 500..590 overlaps a, so a and b move by 170. Left, which ends at 220,
    // and below, outside the band, stay.
    flow.ShiftNodesRight(450, 500, 170, 90);
    EXPECT_EQ(a->m_nX, 570);
    EXPECT_EQ(b->m_nX, 870);
    EXPECT_EQ(left->m_nX, 100);
    EXPECT_EQ(below->m_nX, 700);
    CGraphNode* edge = AddBox(2800, 520);
    // The box at 2800 would move to 3000, but it is held at 3000 - 10 - 120.
    flow.ShiftNodesRight(2800, 500, 200, 90);
    EXPECT_EQ(edge->m_nX, 2990 - 120);
}

TEST_F(FlowEdit, MakeRoomPushesNeighboursOrThePlacedBox)
{
    // A crowded right side: the objects right of x move by w; the placed object's source stays.
    CGraphNode* source = AddBox(200, 500);
    CGraphNode* placed = AddBox(150, 500, source->m_nID);
    CGraphNode* right = AddBox(250, 510);
    CGraphNode* below = AddBox(250, 700);
    int x = 120, y = 470, w = 180, h = 120;
    // The area is 120..300 by 470..590. Right, at 250 and in the band, moves by w = 180. The
    // placed box's source and the box below stay, and x is left as it was.
    flow.MakeRoomForNode(placed->m_nID, x, y, w, h);
    EXPECT_EQ(source->m_nX, 200);
    EXPECT_EQ(right->m_nX, 430);
    EXPECT_EQ(below->m_nX, 250);
    EXPECT_EQ(x, 120);

    // An object that covers x with its centre inside the box pushes the box past it: by the overlap (50)
    // and by how much the box is wider than the object (60).
    AddBox(50, 500);
    flow.MakeRoomForNode(placed->m_nID, x, y, w, h);
    EXPECT_EQ(x, 120 + 50 + 60);
    EXPECT_EQ(y, 470);
    EXPECT_EQ(right->m_nX, 430);

    // Nothing near: nothing moves.
    int x2 = 1500, y2 = 1500, w2 = 180, h2 = 120;
    // With nothing near the area, neither the neighbours nor x change.
    flow.MakeRoomForNode(placed->m_nID, x2, y2, w2, h2);
    EXPECT_EQ(x2, 1500);
}

TEST_F(FlowEdit, NearestSourceToTheLeft)
{
    CGraphNode* control = AddBox(600, 300);
    CGraphNode* near = AddBox(400, 300);
    AddBox(800, 300);              // right of the control
    CGraphNode* grouped = AddBox(480, 300);
    grouped->m_nGroup = 2;
    auto* pin = Add(flow, new CGraphPin);
    pin->m_nX = 500;
    pin->m_nY = 300;
    // The closer candidates are skipped: the grouped box at 480 and the pin at 500. The box at
    // 800, right of the control, is not a candidate.
    EXPECT_EQ(flow.FindNearestSource(control->m_nID, 300), near->m_nID);
    EXPECT_EQ(flow.FindNearestSource(control->m_nID, 199), 0);
    // The bound is inclusive and compares x positions: 600 - 400 = 200 passes, and 199 fails.
    EXPECT_EQ(flow.FindNearestSource(control->m_nID, 200), near->m_nID);
}
} // namespace
