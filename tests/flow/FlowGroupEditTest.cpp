// Group editing: grouping, Black Boxes, opening and leaving, moving as a whole.
#include "FlowTestObjects.h"
#include "flow/GraphGroup.h"
#include "flow/GraphPin.h"

#include <gtest/gtest.h>

#include <vector>

using namespace flowtest;

namespace
{
// Creates an invert object through Add with the given input, then sets its place and its group.
CInvert* AddAt(CGraphMaster& flow, int x, int y, int input = 0, int group = 0)
{
    auto* node = Add(flow, new CInvert, input);
    node->m_nX = x;
    node->m_nY = y;
    node->m_nGroup = group;
    return node;
}

CPoint Pos(const CGraphNode* node)
{
    return CPoint(node->m_nX, node->m_nY);
}

// The Main Image (1) and the Output (2) are multi-selected but stay out of the group. B leaves
// group 3 for the new group 4 and loses its circuit flag. The selection and the multi-select flags
// are cleared, and group 3, now empty, is removed.
TEST(GroupEdit, GroupSelectionLeavesTheFixedObjectsOut)
{
    CGraphMaster flow;
    CInvert* a = AddAt(flow, 100, 100, 1);
    CInvert* b = AddAt(flow, 250, 120, a->m_nID, 3);
    flow.AddGroup(3);
    b->m_bOnCircuit = 1;
    for (CGraphNode* node : {flow.FindNode(1), flow.FindNode(2), static_cast<CGraphNode*>(a),
                             static_cast<CGraphNode*>(b)})
        node->m_bMultiSelected = 1;
    flow.m_nSelectedID = a->m_nID;
    flow.GroupSelection();
    EXPECT_EQ(a->m_nGroup, 4);
    EXPECT_EQ(b->m_nGroup, 4) << "an object of another group moves in";
    EXPECT_EQ(b->m_bOnCircuit, 0);
    EXPECT_EQ(flow.FindNode(1)->m_nGroup, 0);
    EXPECT_EQ(flow.FindNode(2)->m_nGroup, 0);
    EXPECT_EQ(flow.m_nCurrentGroup, 4);
    EXPECT_EQ(flow.m_nSelectedID, 0);
    EXPECT_EQ(flow.FindNode(1)->m_bMultiSelected, 0);
    EXPECT_EQ(flow.FindGroup(3), nullptr) << "the group left empty is removed";
    ASSERT_NE(flow.FindGroup(4), nullptr);
    EXPECT_EQ(flow.FindGroup(4)->GetName(), u"Group 4");
}

TEST(GroupEdit, BlackBoxFoldsAndUnfolds)
{
    CGraphMaster flow;
    CInvert* a = AddAt(flow, 100, 100, 1, 1);
    CInvert* b = AddAt(flow, 250, 120, a->m_nID, 1);
    CInvert* c = AddAt(flow, 400, 100, b->m_nID, 1);
    flow.FindNode(2)->m_nInput1 = c->m_nID;
    flow.AddGroup(1);
    flow.m_nCurrentGroup = 1;
    // Folding stacks every member on the first one's place (100, 100) and records each member's
    // offset from there. Group parameter 1 follows the minimized flag.
    flow.MinimizeToBlackBox();
    const CGraphGroup* group = flow.FindGroup(1);
    EXPECT_EQ(group->m_bMinimized, 1);
    EXPECT_EQ(group->m_Params.GetValue(1), 1);
    const CPoint offsets[] = {{0, 0}, {150, 20}, {300, 0}};
    const CGraphNode* members[] = {a, b, c};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Pos(members[i]), CPoint(100, 100));
        EXPECT_EQ(members[i]->m_ptBlackBoxOffset, offsets[i]);
        EXPECT_EQ(members[i]->m_bInBlackBox, 1);
    }
    flow.MinimizeToBlackBox();
    EXPECT_EQ(b->m_ptBlackBoxOffset, CPoint(150, 20)) << "a Black Box is not folded twice";

    // Unfolding adds the stored offsets back, restoring each member's place, and clears the flags.
    flow.ExpandBlackBox();
    EXPECT_EQ(group->m_bMinimized, 0);
    EXPECT_EQ(group->m_Params.GetValue(1), 0);
    EXPECT_EQ(Pos(a), CPoint(100, 100));
    EXPECT_EQ(Pos(b), CPoint(250, 120));
    EXPECT_EQ(Pos(c), CPoint(400, 100));
    EXPECT_EQ(b->m_bInBlackBox, 0);
}

TEST(GroupEdit, BlackBoxStacksItsPinsOnBothSides)
{
    CGraphMaster flow;
    CInvert* inner = AddAt(flow, 200, 200, 0, 1);
    auto* in1 = Add(flow, new CGraphPin, 1);
    auto* in2 = Add(flow, new CGraphPin, 1);
    auto* out = Add(flow, new CGraphPin, inner->m_nID);
    inner->m_nInput1 = in1->m_nID;
    for (CGraphNode* pin : {static_cast<CGraphNode*>(in1), static_cast<CGraphNode*>(in2),
                            static_cast<CGraphNode*>(out)})
    {
        pin->m_nGroup = 1;
        pin->m_nX = 220;
        pin->m_nY = 220;
    }
    flow.AddGroup(1);
    flow.m_nCurrentGroup = 1;
    CRect rect;
    // The rectangle is read before folding; the pins are placed relative to it.
    flow.GetGroupRect(1, rect);
    flow.MinimizeToBlackBox();
    // The entry pins are stacked left of the frame, 30 apart vertically. The exit pin sits at left
    // + 40, top + 5 and gets the output-pin flag.
    EXPECT_EQ(Pos(in1), CPoint(rect.left - 30, rect.top - 10));
    EXPECT_EQ(Pos(in2), CPoint(rect.left - 30, rect.top + 20));
    EXPECT_EQ(Pos(out), CPoint(rect.left + 40, rect.top + 5));
    EXPECT_EQ(out->m_bOutputPin, 1);
    EXPECT_EQ(in1->m_bOutputPin, 0);
}

TEST(GroupEdit, ExpandingNearTheTopBringsTheGroupOnScreen)
{
    CGraphMaster flow;
    CInvert* a = AddAt(flow, 100, 5, 0, 1);
    CInvert* b = AddAt(flow, 300, 60, 0, 1);
    flow.AddGroup(1);
    flow.m_nCurrentGroup = 1;
    flow.MinimizeToBlackBox();
    flow.ExpandBlackBox();
    // Both members move down by the same 33 after unfolding, so their distance from each other is
    // kept.
    EXPECT_EQ(Pos(a), CPoint(100, 38));
    EXPECT_EQ(Pos(b), CPoint(300, 93));
}

TEST(GroupEdit, MoveCurrentGroupStaysOnScreen)
{
    struct Case
    {
        CPoint start, move, moved;
    };
    // A move is cut short where the group would leave the screen: from x 30 only -20 of the -50 is
    // applied, and from y 50 only -12 of the -30. Objects outside the group never move.
    const Case cases[] = {
        {{30, 100}, {-50, 0}, {-20, 0}},
        {{30, 100}, {40, 25}, {40, 25}},
        {{300, 50}, {0, -30}, {0, -12}},
        {{300, 50}, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases)
    {
        CGraphMaster flow;
        CInvert* a = AddAt(flow, c.start.x, c.start.y, 0, 1);
        CInvert* b = AddAt(flow, c.start.x + 200, c.start.y + 40, 0, 1);
        CInvert* other = AddAt(flow, 600, 600);
        flow.AddGroup(1);
        flow.m_nCurrentGroup = 1;
        flow.MoveCurrentGroup(c.move.x, c.move.y);
        EXPECT_EQ(Pos(a), c.start + c.moved);
        EXPECT_EQ(Pos(b), CPoint(c.start.x + 200, c.start.y + 40) + c.moved);
        EXPECT_EQ(Pos(other), CPoint(600, 600));
    }
}

TEST(GroupEdit, EnterAndLeaveRestoreTheBlackBox)
{
    CGraphMaster flow;
    CInvert* a = AddAt(flow, 100, 100, 1, 1);
    CInvert* b = AddAt(flow, 300, 140, a->m_nID, 1);
    flow.AddGroup(1);
    flow.m_nCurrentGroup = 1;
    flow.MinimizeToBlackBox();
    a->m_bMultiSelected = 1;
    // Entering unfolds the Black Box, selects member a and clears its multi-select flag.
    flow.EnterGroup(1);
    EXPECT_EQ(flow.m_nOpenGroup, 1);
    EXPECT_EQ(flow.m_nSelectedID, a->m_nID);
    EXPECT_EQ(Pos(b), CPoint(300, 140));
    EXPECT_EQ(a->m_bMultiSelected, 0);
    // While open, links leaving the group are refused and new objects join it.
    flow.Connect(b->m_nID, 2, 1);
    EXPECT_NE(flow.FindNode(2)->m_nInput1, b->m_nID);
    // Leaving closes the group, makes it current and folds it again, so b goes back onto a's
    // place.
    flow.LeaveGroup();
    EXPECT_EQ(flow.m_nOpenGroup, 0);
    EXPECT_EQ(flow.m_nCurrentGroup, 1);
    EXPECT_EQ(flow.FindGroup(1)->m_bMinimized, 1);
    EXPECT_EQ(Pos(b), CPoint(100, 100));

    flow.EnterGroup(9);
    EXPECT_EQ(flow.m_nOpenGroup, 0) << "no such group";
}

TEST(GroupEdit, UngroupDissolvesTheCurrentGroup)
{
    CGraphMaster flow;
    CInvert* a = AddAt(flow, 100, 100, 1, 2);
    CInvert* b = AddAt(flow, 300, 140, a->m_nID, 2);
    flow.AddGroup(2);
    flow.m_nCurrentGroup = 2;
    flow.MinimizeToBlackBox();
    b->m_nHideSockets = 3;
    // Ungroup unfolds the Black Box first, so b is back at its own place. It also clears every
    // member's group and hidden sockets, removes the group and resets the current group.
    flow.Ungroup();
    EXPECT_EQ(a->m_nGroup, 0);
    EXPECT_EQ(b->m_nGroup, 0);
    EXPECT_EQ(b->m_nHideSockets, 0);
    EXPECT_EQ(Pos(b), CPoint(300, 140));
    EXPECT_EQ(flow.m_Groups.GetSize(), 0);
    EXPECT_EQ(flow.m_nCurrentGroup, 0);
}

TEST(GroupEdit, OutputMemberBypassAndHitTest)
{
    CGraphMaster flow;
    CInvert* a = AddAt(flow, 100, 100, 1, 1);
    CInvert* b = AddAt(flow, 300, 100, a->m_nID, 1);
    CInvert* helper = AddAt(flow, 300, 300, 0, 1);
    helper->SetHelperObject();
    flow.FindNode(2)->m_nInput1 = b->m_nID;
    // B feeds the Output, so it is the group's output member; the unknown group 5 gives 0.
    EXPECT_EQ(flow.GetGroupOutputId(1), b->m_nID);
    EXPECT_EQ(flow.GetGroupOutputId(5), 0);
    // Bypassing sets the flag on the processing members but not on the helper object.
    flow.BypassGroup(1, 1);
    EXPECT_EQ(a->m_bBypass, 1);
    EXPECT_EQ(helper->m_bBypass, 0);

    CGraphGroup* g1 = flow.AddGroup(1);
    CGraphGroup* g2 = flow.AddGroup(2);
    g1->m_rcFrame = CRect(0, 0, 500, 500);
    g2->m_rcFrame = CRect(200, 200, 600, 600);
    g2->m_rcTitle = CRect(200, 180, 600, 200);
    // The point lies in both frames. Group 1 wins until group 2 is current, and a point in group
    // 2's title also counts. While group 1 is open, the point finds no group.
    EXPECT_EQ(flow.HitTestGroup(CPoint(250, 250)), 1);
    flow.m_nCurrentGroup = 2;
    EXPECT_EQ(flow.HitTestGroup(CPoint(250, 250)), 2) << "the current group first";
    EXPECT_EQ(flow.HitTestGroup(CPoint(550, 190)), 2);
    EXPECT_EQ(flow.HitTestGroup(CPoint(700, 700)), 0);
    flow.m_nOpenGroup = 1;
    EXPECT_EQ(flow.HitTestGroup(CPoint(250, 250)), 0);
}

TEST(GroupEdit, ObjectPlacedOnAPlainGroupAsksToJoinIt)
{
    CGraphMaster flow;
    AddAt(flow, 400, 400, 0, 1);
    CGraphGroup* group = flow.AddGroup(1);
    group->m_rcFrame = CRect(380, 380, 700, 600);
    const int id = flow.AddNodeAt(NODE_OUTPUT, 450, 420, nullptr);
    // The question box appears at the placed point offset by (5, 20). Its first tag is the new
    // object's id and its second is the group's id.
    EXPECT_TRUE(flow.m_MiniBox.IsShown());
    EXPECT_EQ(flow.m_MiniBox.GetQuestionId(), 1);
    EXPECT_EQ(flow.m_MiniBox.GetQuestion(), u"Add object to the Group?");
    EXPECT_EQ(flow.m_MiniBox.GetPosition(), CPoint(455, 440));
    EXPECT_EQ(flow.m_MiniBox.GetTag1(), id);
    EXPECT_EQ(flow.m_MiniBox.GetTag2(), 1);

    flow.m_MiniBox.HitTest(CPoint(0, 0));
    group->m_bMinimized = 1;
    flow.AddNodeAt(NODE_OUTPUT, 450, 420, nullptr);
    EXPECT_FALSE(flow.m_MiniBox.IsShown()) << "a Black Box is not joined this way";
}
} // namespace

namespace
{
TEST(GroupEdit, DeviceBoxShowsOnlyTheControls)
{
    CGraphMaster flow;
    auto* in = Add(flow, new CGraphPin, 1);
    CInvert* work = AddAt(flow, 200, 200, in->m_nID, 1);
    CInvert* knob = AddAt(flow, 200, 300, 0, 1);
    knob->SetHelperObject();
    auto* out = Add(flow, new CGraphPin, work->m_nID);
    flow.FindNode(2)->m_nInput1 = out->m_nID;
    in->m_nGroup = out->m_nGroup = 1;
    in->m_nX = 150;
    in->m_nY = 200;
    out->m_nX = 350;
    out->m_nY = 200;
    auto* elsewhere = Add(flow, new CGraphPin);
    elsewhere->SetParamValue(2, 0xBFBFBF);
    flow.AddGroup(1);
    flow.m_nCurrentGroup = 1;
    // The processing member is hidden and the helper is shown with both sockets hidden. The entry
    // pin is left only its input and the exit pin only its output, and the entry pin's parameter 2
    // keeps its value. Group parameter 2 is set to 1.
    flow.MakeDeviceBox(1);
    EXPECT_EQ(flow.FindGroup(1)->m_bDevice, 1);
    EXPECT_EQ(flow.FindGroup(1)->m_Params.GetValue(2), 1);
    EXPECT_EQ(work->m_bHiddenInDevice, 1);
    EXPECT_EQ(knob->m_bShownInDevice, 1);
    EXPECT_EQ(knob->m_nHideSockets, 3);
    EXPECT_EQ(in->m_nHideSockets, 2) << "an entry pin shows only its input";
    EXPECT_EQ(out->m_nHideSockets, 1) << "an exit pin shows only its output";
    EXPECT_EQ(in->GetParamValue(2), 0xBFBFBF);
    EXPECT_EQ(flow.m_MiniBox.GetQuestionId(), 3);
    EXPECT_EQ(flow.m_MiniBox.GetQuestion(), u"Device hides all connections and non UI objects");

    // Opening clears the device flags and the hidden sockets, and sets parameter 2 back to
    // 0x010101 on every pin, including the pin outside the group.
    flow.OpenDeviceBox();
    EXPECT_EQ(flow.FindGroup(1)->m_bDevice, 0);
    EXPECT_EQ(work->m_bHiddenInDevice, 0);
    EXPECT_EQ(in->m_nHideSockets, 0);
    EXPECT_EQ(in->GetParamValue(2), 0x010101);
    EXPECT_EQ(elsewhere->GetParamValue(2), 0x010101) << "pins of other Device Boxes get their colour back";
}

TEST(GroupEdit, CircuitBoardStacksTheProcessingMembers)
{
    CGraphMaster flow;
    CInvert* a = AddAt(flow, 100, 200, 1, 1);
    CInvert* b = AddAt(flow, 300, 260, a->m_nID, 1);
    CInvert* knob = AddAt(flow, 500, 200, 0, 1);
    knob->SetHelperObject();
    flow.AddGroup(1);
    flow.m_nCurrentGroup = 1;
    // Only the processing members are stacked on a's place, with b's offset (200, 60) recorded.
    // The helper stays off the board at its own place.
    flow.MakeCircuitBoard();
    EXPECT_EQ(flow.FindGroup(1)->m_bCircuit, 1);
    EXPECT_EQ(Pos(b), CPoint(100, 200));
    EXPECT_EQ(b->m_ptCircuitOffset, CPoint(200, 60));
    EXPECT_EQ(knob->m_bOnCircuit, 0);
    EXPECT_EQ(Pos(knob), CPoint(500, 200));
    // Pulling from the board restores each member from its offset and clears the flags.
    flow.PullFromCircuitBoard();
    EXPECT_EQ(flow.FindGroup(1)->m_bCircuit, 0);
    EXPECT_EQ(Pos(a), CPoint(100, 200));
    EXPECT_EQ(Pos(b), CPoint(300, 260));
    EXPECT_EQ(b->m_bOnCircuit, 0);
}
} // namespace
