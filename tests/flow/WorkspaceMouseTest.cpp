// Presses, drags and releases on the workspace, driven with workspace points
// and key states.
#include "FlowTestObjects.h"
#include "flow/GraphGroup.h"
#include "flow/NodeRegistry.h"
#include "platform/ui/Testing.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace
{
// A 120 x 60 object with one input and an output.
class CMouseBox : public CGraphNode
{
public:
    // The 120 x 60 size makes (m_nX + 60, m_nY + 30) the middle of every box, the point the tests
    // press to grab one. The edge test's limits 2990 - 120 and 1990 - 60 also follow from it. The
    // single parameter is index 0, the one the parameter-change case sets to 70.
    CMouseBox() : CGraphNode(u"Mouse box", u"", u"mousebox")
    {
        m_nWidth = 120;
        m_nHeight = 60;
        AddParameter(u"Amount", 25, 0, 100, TYPE_SLIDER);
    }
};

// Hands every message to DefWindowProc; the key window only has to exist and hold the focus.
LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    return DefWindowProc(h, m, w, l);
}

// Holds a key down as the thread's key state sees it: the key messages go to a
// focused window and are retrieved.
class ScopedKey
{
public:
    // The result of RegisterClass is not checked, so every ScopedKey after the first creates its
    // window from the class the first one registered.
    explicit ScopedKey(UINT vk) : m_vk(vk)
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = u"GfMouseKeys";
        RegisterClass(&wc);
        m_hwnd = CreateWindowEx(0, u"GfMouseKeys", u"", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        // Focus has to be set before KeyDown so the key message goes to this window. RunUntilIdle
        // then retrieves it, which is what updates the thread's key state.
        SetFocus(m_hwnd);
        gf::testing::KeyDown(vk);
        gf::testing::RunUntilIdle();
    }
    // Runs in reverse order to the constructor: the key-up is pumped while the window still
    // exists, so the key reads as released before the next press or test.
    ~ScopedKey()
    {
        gf::testing::KeyUp(m_vk);
        gf::testing::RunUntilIdle();
        DestroyWindow(m_hwnd);
    }

private:
    UINT m_vk;
    HWND m_hwnd = nullptr;
};

// Each test gets a fresh CGraphMaster and a CMouseBox registered under a node type no other class
// holds.
class WorkspaceMouse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The empty body is intended: the loop only advances type to the first number from 60
        // upward that has no class. ASSERT_LT stops SetUp before SetNodeClass could write past
        // NODE_LAST when every slot is taken.
        for (type = 60; type < NODE_LAST && FindNodeClass(type); ++type)
        {
        }
        ASSERT_LT(type, NODE_LAST);
        SetNodeClass(type, []() -> CGraphNode* { return new CMouseBox; });
        // Input is reset in both SetUp and TearDown, so a key still held from one test never
        // reaches the next.
        gf::testing::ResetInput();
    }
    void TearDown() override
    {
        // Frees the type slot again, so the next SetUp's scan finds the same number.
        SetNodeClass(type, nullptr);
        gf::testing::ResetInput();
    }

    // The position and input are set before AddNode, so the flow sees the box complete. An input1
    // of 0 leaves the box unlinked.
    CGraphNode* AddBox(int x, int y, int input1 = 0)
    {
        CGraphNode* node = flow.CreateNode(type, 1);
        node->m_nX = x;
        node->m_nY = y;
        node->m_nInput1 = input1;
        flow.AddNode(node);
        return node;
    }
    // Tests take this count before an action and compare afterwards to see how many undo
    // checkpoints the action made.
    int Checkpoints() const { return static_cast<int>(flow.m_UndoList.GetCount()); }
    // One whole gesture: press, a single drag, release. A grabbed box moves by to - from. For
    // example, (560,530) to (600,530) moves a box at x 500 to 540.
    int Drag(CPoint from, CPoint to)
    {
        flow.OnLButtonDown(from, nullptr);
        flow.OnMouseDrag(to, 0);
        return flow.OnLButtonUp(to);
    }

    int type = 0;
    CGraphMaster flow;
};

// A selected box wins over another object's output socket lying under it; without a selection the
// socket wins.
TEST_F(WorkspaceMouse, SelectedBoxCoversTheOutputSocketUnderIt)
{
    CGraphNode* below = AddBox(800, 800);
    CGraphNode* above = AddBox(0, 0);
    const CPoint socket = below->GetOutputSocketPos();
    // Put the selected box over the lower object's output socket.
    above->m_nX = socket.x - 60;
    above->m_nY = socket.y - 30;
    flow.m_nSelectedID = above->m_nID;
    EXPECT_EQ(flow.OnLButtonDown(socket, nullptr), above->m_nID);
    EXPECT_EQ(flow.m_nDragMode, 1);
    EXPECT_EQ(flow.m_bLinkDrag, 0);
    flow.OnLButtonUp(socket);

    // Nothing selected: the same press starts a link from the lower object.
    flow.m_nSelectedID = 0;
    // Moving the upper box to x 1000 takes it off the socket, so the same press reaches the lower
    // object.
    above->m_nX = 1000;
    EXPECT_EQ(flow.OnLButtonDown(socket, nullptr), below->m_nID);
    EXPECT_EQ(flow.m_nDragMode, 3);
    EXPECT_EQ(flow.m_nLinkSource, below->m_nID);
}

// A link dropped on empty workspace changes no input, not even the Output object's, which keeps
// the main image as its source.
TEST_F(WorkspaceMouse, LinkDroppedOnEmptyWorkspaceMakesNothing)
{
    CGraphNode* a = AddBox(100, 700);
    CGraphNode* b = AddBox(600, 700);
    Drag(a->GetOutputSocketPos(), CPoint(1500, 1500));
    EXPECT_EQ(b->m_nInput1, 0);
    EXPECT_EQ(flow.FindNode(flow.m_nOutputID)->m_nInput1, flow.m_nMainImageID);
    EXPECT_EQ(flow.m_bLinkDrag, 0);
    EXPECT_EQ(flow.m_nDragMode, 0);

    // Dropped on the other box it links.
    const CPoint onB(b->m_nX + 60, b->m_nY + 30);
    // Any point on B's body counts as a drop target, not only its input socket. The drop also
    // selects B.
    Drag(a->GetOutputSocketPos(), onB);
    EXPECT_EQ(b->m_nInput1, a->m_nID);
    EXPECT_EQ(flow.m_nSelectedID, b->m_nID);
    EXPECT_TRUE(flow.IsChanged());
}

// The press on B's linked input socket returns the source A and clears B's input at once, before
// any drag. Dropping the link on nothing keeps it removed and costs exactly one checkpoint.
TEST_F(WorkspaceMouse, TornLinkStaysRemovedWithOneCheckpoint)
{
    CGraphNode* a = AddBox(100, 700);
    CGraphNode* b = AddBox(600, 700, a->m_nID);
    const int before = Checkpoints();
    EXPECT_EQ(flow.OnLButtonDown(b->GetInputSocketPos(1), nullptr), a->m_nID);
    EXPECT_EQ(flow.m_nDragMode, 2);
    EXPECT_EQ(b->m_nInput1, 0);
    flow.OnMouseDrag(CPoint(1500, 1500), 0);
    flow.OnLButtonUp(CPoint(1500, 1500));
    EXPECT_EQ(b->m_nInput1, 0);
    EXPECT_TRUE(flow.IsChanged());
    EXPECT_EQ(Checkpoints(), before + 1);
}

// Without a current group, Shift and Ctrl behave alike. Marks are numbered in order: the box
// already selected gets 1, then 2 and 3. Clicking a marked box again sets its mark back to 0.
TEST_F(WorkspaceMouse, ModifierClickMarksOrAsksTheGroupQuestion)
{
    CGraphNode* a = AddBox(100, 700);
    CGraphNode* b = AddBox(400, 700);
    CGraphNode* c = AddBox(700, 700);
    const CPoint onA(a->m_nX + 60, a->m_nY + 30), onB(b->m_nX + 60, b->m_nY + 30), onC(c->m_nX + 60, c->m_nY + 30);
    struct Case
    {
        UINT key;
    } cases[] = {{VK_SHIFT}, {VK_CONTROL}};
    for (const Case& k : cases)
    {
        // Clearing the marks for each key restarts the numbering at 1.
        flow.ClearMultiSelection();
        flow.m_nCurrentGroup = 0;
        flow.m_nSelectedID = a->m_nID;
        // The key stays down for the rest of this pass of the loop and is released when key is
        // destroyed.
        ScopedKey key(k.key);
        flow.OnLButtonDown(onB, nullptr);
        flow.OnLButtonUp(onB);
        EXPECT_EQ(a->m_bMultiSelected, 1);
        EXPECT_EQ(b->m_bMultiSelected, 2);
        flow.OnLButtonDown(onC, nullptr);
        flow.OnLButtonUp(onC);
        EXPECT_EQ(c->m_bMultiSelected, 3);
        flow.OnLButtonDown(onB, nullptr);
        flow.OnLButtonUp(onB);
        EXPECT_EQ(b->m_bMultiSelected, 0);
    }

    // With a group current, Shift asks instead of marking; "Yes" joins, then leaves.
    flow.ClearMultiSelection();
    flow.AddGroup(7);
    a->m_nGroup = 7;
    flow.m_nCurrentGroup = 7;
    {
        // The inner scope releases Shift before the question is answered, so the answering press
        // is a plain one.
        ScopedKey shift(VK_SHIFT);
        flow.OnLButtonDown(onC, nullptr);
        flow.OnLButtonUp(onC);
    }
    EXPECT_EQ(c->m_bMultiSelected, 0);
    ASSERT_TRUE(flow.m_MiniBox.IsShown());
    EXPECT_EQ(flow.m_MiniBox.GetQuestionId(), 1);
    EXPECT_EQ(flow.m_MiniBox.GetQuestion(), CString(u"Add object to Group?"));
    // Puts the two buttons at known rectangles; the press at (25,5) falls inside the second one,
    // which answers yes. That press returns C's id.
    flow.m_MiniBox.SetButtonRects(CRect(0, 0, 10, 10), CRect(20, 0, 30, 10));
    EXPECT_EQ(flow.OnLButtonDown(CPoint(25, 5), nullptr), c->m_nID);
    EXPECT_EQ(c->m_nGroup, 7);

    // The current group is set to 7 again before the second question is asked.
    flow.m_nCurrentGroup = 7;
    {
        ScopedKey shift(VK_SHIFT);
        flow.OnLButtonDown(onC, nullptr);
        flow.OnLButtonUp(onC);
    }
    ASSERT_TRUE(flow.m_MiniBox.IsShown());
    EXPECT_EQ(flow.m_MiniBox.GetQuestionId(), 2);
    EXPECT_EQ(flow.m_MiniBox.GetQuestion(), CString(u"Remove Object from the Group?"));
    flow.m_MiniBox.SetButtonRects(CRect(0, 0, 10, 10), CRect(20, 0, 30, 10));
    flow.OnLButtonDown(CPoint(25, 5), nullptr);
    EXPECT_EQ(c->m_nGroup, 0);
    // Removing C leaves A, the group's other member, in the group.
    EXPECT_EQ(a->m_nGroup, 7);
}

// Centres are a (1060,1030), b (1260,1030) and c (1460,1030). The band is drawn from bottom right
// to top left and covers x 1050..1280, y 1020..1100. It therefore takes a and b, numbered 1 and 2,
// and drops c's earlier mark.
TEST_F(WorkspaceMouse, RubberBandMarksCentresAndClearsWhenEmpty)
{
    CGraphNode* a = AddBox(1000, 1000);
    CGraphNode* b = AddBox(1200, 1000);
    CGraphNode* c = AddBox(1400, 1000);
    c->m_bMultiSelected = 1;
    // Band around the centres of a and b only.
    Drag(CPoint(1280, 1100), CPoint(1050, 1020));
    EXPECT_EQ(a->m_bMultiSelected, 1);
    EXPECT_EQ(b->m_bMultiSelected, 2);
    EXPECT_EQ(c->m_bMultiSelected, 0);
    EXPECT_TRUE(flow.m_rcBand.IsRectEmpty());

    // A band catching nothing clears every mark.
    Drag(CPoint(2500, 1800), CPoint(2600, 1900));
    // The band at (2500,1800)-(2600,1900) holds no centre, so every mark, a's and b's included,
    // goes back to 0.
    EXPECT_EQ(a->m_bMultiSelected, 0);
    EXPECT_EQ(b->m_bMultiSelected, 0);
    EXPECT_EQ(flow.FindFirstMultiSelected(), 0);
}

// A right press inside the box, on its output socket, or on empty workspace returns A's id each
// time. None of them leaves a drag running, so the following OnMouseDrag does not move A.
TEST_F(WorkspaceMouse, RightPressSelectsAndLeavesNoDrag)
{
    CGraphNode* a = AddBox(500, 500);
    const CPoint cases[] = {CPoint(560, 530), a->GetOutputSocketPos(), CPoint(2000, 1500)};
    const int expected[] = {a->m_nID, a->m_nID, a->m_nID};
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(flow.OnRButtonDown(cases[i]), expected[i]) << i;
        EXPECT_EQ(flow.m_nDragMode, 0);
        EXPECT_EQ(flow.m_bButtonDown, 0);
        EXPECT_EQ(flow.m_bLinkDrag, 0);
        const CPoint before(a->m_nX, a->m_nY);
        flow.OnMouseDrag(CPoint(900, 900), 0);
        EXPECT_EQ(CPoint(a->m_nX, a->m_nY), before);
    }
}

// The box is grabbed at its middle (560,530). A drag moves it only along the axis that changed,
// and that axis stops at the limit. Right: x = 2990 - 120 = 2870. Left: x = 10. Bottom: y = 1990 -
// 60 = 1930. Top: y = 10.
TEST_F(WorkspaceMouse, DraggedBoxesStopAtTheWorkspaceEdges)
{
    CGraphNode* a = AddBox(500, 500);
    struct Case
    {
        CPoint to;
        CPoint expected;
    } cases[] = {
        {CPoint(5000, 530), CPoint(2990 - 120, 500)},
        {CPoint(-400, 530), CPoint(10, 500)},
        {CPoint(560, 5000), CPoint(500, 1990 - 60)},
        {CPoint(560, -50), CPoint(500, 10)},
    };
    for (const Case& c : cases)
    {
        // Drag moves the box relative to where it is, so each case starts again from (500,500).
        a->m_nX = 500;
        a->m_nY = 500;
        Drag(CPoint(560, 530), c.to);
        EXPECT_EQ(CPoint(a->m_nX, a->m_nY), c.expected);
    }
}

// A press on the selection tag grabs the whole marked selection and returns A's id. The drag asks
// for (-50,-680). The top box A, at y 200, stops at 38, so both boxes move by -162: A goes to 38
// and B to 138. Along x the full -50 applies, so A ends at 450.
TEST_F(WorkspaceMouse, MultiSelectionStopsWithItsTopBoxAt38)
{
    CGraphNode* a = AddBox(500, 200);
    CGraphNode* b = AddBox(700, 300);
    a->m_bMultiSelected = 1;
    b->m_bMultiSelected = 2;
    flow.m_rcSelectionTag = CRect(480, 170, 840, 190);
    const int before = Checkpoints();
    EXPECT_EQ(flow.OnLButtonDown(CPoint(600, 180), nullptr), a->m_nID);
    EXPECT_EQ(flow.m_nDragMode, 5);
    EXPECT_EQ(flow.OnMouseDrag(CPoint(550, -500), 0), 0);
    flow.OnLButtonUp(CPoint(550, -500));
    EXPECT_EQ(a->m_nY, 38);
    EXPECT_EQ(b->m_nY, 138);
    EXPECT_EQ(a->m_nX, 450);
    EXPECT_EQ(Checkpoints(), before + 1);

    // Moving left by 1000 stops when the leftmost box reaches 10. A moves by -440 and B moves the
    // same amount, from 650 to 210, so their spacing is kept.
    flow.MoveMultiSelection(-1000, 0);
    EXPECT_EQ(a->m_nX, 10);
    EXPECT_EQ(b->m_nX, 210);
}

// Each drag adds 40, so A goes 500 -> 620. All three drags together make a single checkpoint.
TEST_F(WorkspaceMouse, RepeatedDragsOfOneObjectMakeOneCheckpoint)
{
    CGraphNode* a = AddBox(500, 500);
    const int before = Checkpoints();
    Drag(CPoint(560, 530), CPoint(600, 530));
    Drag(CPoint(600, 530), CPoint(640, 530));
    Drag(CPoint(640, 530), CPoint(680, 530));
    EXPECT_EQ(a->m_nX, 620);
    EXPECT_EQ(Checkpoints(), before + 1);
    // A press without a drag takes none.
    flow.OnLButtonDown(CPoint(2500, 1800), nullptr);
    flow.OnLButtonUp(CPoint(2500, 1800));
    EXPECT_EQ(Checkpoints(), before + 1);
}

// Whatever the mouse changes is one step the flow's owner hears of (the document
// marks itself changed by it): a drag, a further drag of the same object, a new link,
// a link torn off. A press without a drag and a new flow are none.
TEST_F(WorkspaceMouse, EveryStepOfTheMouseIsToldAndANewFlowIsNot)
{
    // The "dragged twice" case is told two steps, although the same two drags make one checkpoint
    // in the repeated-drag test.
    struct Case
    {
        const char* name;
        std::function<void(CGraphNode* a, CGraphNode* b)> act;
        int steps;
    };
    const std::vector<Case> cases = {
        {"drag", [&](CGraphNode*, CGraphNode*) { Drag(CPoint(560, 530), CPoint(600, 530)); }, 1},
        {"the same object dragged twice",
         [&](CGraphNode*, CGraphNode*) {
             Drag(CPoint(560, 530), CPoint(600, 530));
             Drag(CPoint(600, 530), CPoint(640, 530));
         },
         2},
        {"new link",
         [&](CGraphNode* a, CGraphNode* b) { Drag(a->GetOutputSocketPos(), b->GetInputSocketPos(1)); }, 1},
        {"link torn off",
         [&](CGraphNode* a, CGraphNode* b) {
             b->m_nInput1 = a->m_nID;
             Drag(b->GetInputSocketPos(1), CPoint(1500, 1500));
         },
         1},
        {"press without a drag",
         [&](CGraphNode*, CGraphNode*) {
             flow.OnLButtonDown(CPoint(560, 530), nullptr);
             flow.OnLButtonUp(CPoint(560, 530));
         },
         0},
        {"new flow",
         [&](CGraphNode*, CGraphNode*) {
             flow.NewFlow();
             flow.StartHistory();
         },
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The handler is cleared first because its lambda holds steps by reference, and that steps
        // belongs to the previous pass of the loop. Clearing it also keeps the new flow and boxes
        // set up below from being counted.
        flow.SetStepHandler(nullptr);
        flow.NewFlow();
        CGraphNode* a = AddBox(500, 500);
        CGraphNode* b = AddBox(900, 900);
        flow.StartHistory();
        int steps = 0;
        // The handler is set only after StartHistory, so only the steps of c.act are counted.
        flow.SetStepHandler([&steps] { ++steps; });
        c.act(a, b);
        EXPECT_EQ(steps, c.steps);
    }
}

// An undo or a redo forgets the object last moved: dragging it again takes its own
// checkpoint, so the next undo takes back that drag and nothing before it.
TEST_F(WorkspaceMouse, UndoAfterARepeatedDragUndoesOnlyThatDrag)
{
    // Each pass is run once plainly and once with a redo before the undo.
    for (const bool redoFirst : {false, true})
    {
        flow.NewFlow();
        CGraphNode* a = AddBox(500, 500);
        flow.Checkpoint();
        AddBox(900, 900); // the last object added, which an undo of a move must leave
        flow.Checkpoint();
        // The object count is taken after both checkpoints. An undo that reached back past the
        // second checkpoint would show up as fewer objects.
        const int objects = int(flow.m_Nodes.GetSize());
        const int aId = a->m_nID;

        Drag(CPoint(560, 530), CPoint(600, 530));
        flow.Undo();
        if (redoFirst)
        {
            flow.Redo();
            flow.Undo();
        }
        // After an undo the node is looked up again by id rather than through the pointer kept
        // from before.
        a = flow.FindNode(aId);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->m_nX, 500);
        // A is at x 500 again, so this drag of +80 puts it at 580. The undo that follows must
        // bring it back to 500 and not further.
        Drag(CPoint(560, 530), CPoint(640, 530));
        EXPECT_EQ(flow.FindNode(aId)->m_nX, 580);
        flow.Undo();

        EXPECT_EQ(int(flow.m_Nodes.GetSize()), objects) << "redo first " << redoFirst;
        ASSERT_NE(flow.FindNode(aId), nullptr);
        EXPECT_EQ(flow.FindNode(aId)->m_nX, 500) << "redo first " << redoFirst;
    }
}

// Repeated drags of one object are one step that ends where the last of them left
// it; a drag of another object after them is a step of its own.
TEST_F(WorkspaceMouse, RepeatedDragsAreOneStepEndingWhereTheLastLeftTheObject)
{
    // The trace runs as follows. A moves (+40,0) to 540,500, then (+40,+30) to 580,530, then
    // (+40,+40) to 620,570. B is grabbed at its middle (960,930) and moves +40 to 940,900.
    const int aId = AddBox(500, 500)->m_nID;
    const int bId = AddBox(900, 900)->m_nID;
    flow.Checkpoint();
    // The lambda looks each node up by id every time, so it keeps working across undo and redo.
    auto at = [&](int id) { return std::pair(flow.FindNode(id)->m_nX, flow.FindNode(id)->m_nY); };

    Drag(CPoint(560, 530), CPoint(600, 530));
    Drag(CPoint(600, 530), CPoint(640, 560));
    Drag(CPoint(640, 560), CPoint(680, 600));
    ASSERT_EQ(at(aId), std::pair(620, 570));
    Drag(CPoint(960, 930), CPoint(1000, 930));
    ASSERT_EQ(at(bId), std::pair(940, 900));

    flow.Undo();
    EXPECT_EQ(at(bId), std::pair(900, 900)) << "B's drag undone";
    EXPECT_EQ(at(aId), std::pair(620, 570)) << "A stays where its third drag left it";
    flow.Undo();
    EXPECT_EQ(at(aId), std::pair(500, 500)) << "the three drags of A are one step";
    EXPECT_EQ(at(bId), std::pair(900, 900));
    flow.Redo();
    EXPECT_EQ(at(aId), std::pair(620, 570));
    EXPECT_EQ(at(bId), std::pair(900, 900));
    flow.Redo();
    EXPECT_EQ(at(aId), std::pair(620, 570));
    EXPECT_EQ(at(bId), std::pair(940, 900));
    // After the two redos both steps are back in place and nothing is left to redo.
    EXPECT_TRUE(flow.m_RedoList.IsEmpty());
}

// Another step between two drags of one object ends the run: the second drag is a
// step of its own, undone alone and brought back by redo.
TEST_F(WorkspaceMouse, AnotherStepBetweenDragsOfOneObjectMakesTheNextDragItsOwnStep)
{
    enum class Between { ParameterChange, LinkDrawn, UndoAndRedo };
    for (const Between between : {Between::ParameterChange, Between::LinkDrawn, Between::UndoAndRedo})
    {
        // The trace shows the case's index in the order the enum declares.
        SCOPED_TRACE(static_cast<int>(between));
        flow.NewFlow();
        const int aId = AddBox(500, 500)->m_nID;
        CGraphNode* b = AddBox(900, 900);
        const int bId = b->m_nID;
        flow.Checkpoint();
        auto a = [&] { return flow.FindNode(aId); };
        // Whether the step between is in the flow (an undo and a redo leave no trace).
        auto changed = [&] {
            const CGraphNode* node = flow.FindNode(bId);
            if (between == Between::UndoAndRedo)
                return true;
            return between == Between::ParameterChange ? node->GetParamValue(0) == 70 : node->m_nInput1 == aId;
        };

        // The first drag puts A at 540, so A's middle is at (600,530), where the second drag
        // starts.
        Drag(CPoint(560, 530), CPoint(600, 530));
        ASSERT_EQ(a()->m_nX, 540);
        if (between == Between::ParameterChange)
        {
            b->SetParamValue(0, 70);
            // The explicit Checkpoint makes the parameter change an undo step of its own, sitting
            // between the two drags.
            flow.Checkpoint();
        }
        else if (between == Between::LinkDrawn)
        {
            // A's output socket is taken from A's position after the first drag.
            Drag(a()->GetOutputSocketPos(), b->GetInputSocketPos(1));
        }
        else
        {
            flow.Undo();
            flow.Redo();
        }
        ASSERT_TRUE(changed());
        // This drag adds 60 and puts A at 600.
        Drag(CPoint(600, 530), CPoint(660, 530));
        ASSERT_EQ(a()->m_nX, 600);

        flow.Undo();
        EXPECT_EQ(a()->m_nX, 540) << "only the last drag is undone";
        EXPECT_TRUE(changed()) << "the step between stays";
        flow.Redo();
        EXPECT_EQ(a()->m_nX, 600) << "redo brings the drag back";
        EXPECT_TRUE(changed());
        flow.Undo();
        // For an undo and redo there is no step in between, so the next undo already takes back
        // the first drag.
        if (between != Between::UndoAndRedo)
        {
            flow.Undo();
            EXPECT_FALSE(changed()) << "the step between is undone on its own";
        }
        EXPECT_EQ(a()->m_nX, 540);
        flow.Undo();
        EXPECT_EQ(a()->m_nX, 500);
    }
}

// B at (550,520) overlaps A. The point (560,530) lies in both and reports B, the box added later;
// (505,505) lies only in A.
TEST_F(WorkspaceMouse, HitTestsReportTopmostObjectsAndGroupPins)
{
    CGraphNode* a = AddBox(500, 500);
    CGraphNode* b = AddBox(550, 520, a->m_nID);
    EXPECT_EQ(flow.HitTestNode(CPoint(560, 530)), b->m_nID);
    EXPECT_EQ(flow.HitTestNode(CPoint(505, 505)), a->m_nID);
    EXPECT_EQ(flow.HitTestNode(CPoint(2900, 1900)), 0);
    EXPECT_EQ(flow.HitTestSockets(a->GetOutputSocketPos()), a->m_nID);
    EXPECT_EQ(flow.FindFirstGroupMember(3), 0);

    CGraphGroup* group = flow.AddGroup(3);
    group->m_rcFrame = CRect(1000, 1000, 1200, 1200);
    group->m_bHasMask = 1;
    const CPoint pin = group->GetMaskPinPos();
    // The group's mask pin answers with 1000003 rather than an object id. HitTestSockets gives
    // that answer only once the group has a mask source.
    EXPECT_EQ(flow.FindDropTarget(pin), 1000003);
    EXPECT_EQ(flow.HitTestSockets(pin), 0); // no mask source yet
    group->m_nMaskSource = a->m_nID;
    EXPECT_EQ(flow.HitTestSockets(pin), 1000003);
    a->m_nGroup = 3;
    EXPECT_EQ(flow.FindFirstGroupMember(3), a->m_nID);
}
} // namespace

namespace
{
// X -> A -> B, with W feeding A's second input.
class MoveMode : public WorkspaceMouse
{
protected:
    // SetNumInputs(2) is called before A's second input is set. The chain runs X (x 100) -> A
    // (500) -> B (900), all at y 700, with W below at y 1100.
    void SetUp() override
    {
        WorkspaceMouse::SetUp();
        x = AddBox(100, 700);
        a = AddBox(500, 700, x->m_nID);
        a->SetNumInputs(2);
        w = AddBox(500, 1100);
        a->m_nInput2 = w->m_nID;
        b = AddBox(900, 700, a->m_nID);
    }
    // Grabs A in its middle and moves its box to (toX, toY).
    int MoveA(int toX, int toY)
    {
        // The move is left open, without EndMoveNode, so each test can check the relink state
        // before the drop.
        EXPECT_EQ(flow.BeginMoveNode(CPoint(a->m_nX + 60, a->m_nY + 30), nullptr), a->m_nID);
        flow.MoveNodeDrag(CPoint(toX + 60, toY + 30));
        return 0;
    }
    CGraphNode *x = nullptr, *a = nullptr, *w = nullptr, *b = nullptr;
};

// A move of (+10,-10) only repositions the box. EndMoveNode returns 0, keeps every link, takes no
// checkpoint and clears m_nMovingID.
TEST_F(MoveMode, SmallDropOnlyMoves)
{
    const int before = Checkpoints();
    MoveA(510, 690);
    EXPECT_EQ(flow.EndMoveNode(), 0);
    EXPECT_EQ(CPoint(a->m_nX, a->m_nY), CPoint(510, 690));
    EXPECT_EQ(a->m_nInput1, x->m_nID);
    EXPECT_EQ(b->m_nInput1, a->m_nID);
    EXPECT_EQ(Checkpoints(), before);
    EXPECT_EQ(flow.m_nMovingID, 0);
}

// There is no link under (1500,1500), so no relink source is found. On the drop, B takes X as its
// source, A's first input is cleared and its second still comes from W. The whole drop is one
// checkpoint.
TEST_F(MoveMode, DropOnEmptyWorkspaceTakesTheObjectOutOfItsChain)
{
    const int before = Checkpoints();
    MoveA(1500, 1500);
    EXPECT_EQ(CPoint(a->m_nX, a->m_nY), CPoint(500, 700)); // stays until the drop
    EXPECT_EQ(flow.m_nRelinkSource, 0);
    EXPECT_EQ(flow.EndMoveNode(), a->m_nID);
    EXPECT_EQ(CPoint(a->m_nX, a->m_nY), CPoint(1500, 1500));
    EXPECT_EQ(b->m_nInput1, x->m_nID);
    EXPECT_EQ(a->m_nInput1, 0);
    EXPECT_EQ(a->m_nInput2, w->m_nID);
    EXPECT_EQ(Checkpoints(), before + 1);
}

TEST_F(MoveMode, RelinkOverItsOwnLinks)
{
    struct Case
    {
        int toX;
        int source, target;
    } cases[] = {
        {720, 0, 0},  // over A -> B: source becomes A's own input #1 source
        {280, 0, -1}, // over X -> A: no target
    };
    // The ids exist only after SetUp, so the expected sources and targets are filled in here.
    cases[0].source = x->m_nID;
    cases[0].target = b->m_nID;
    cases[1].source = x->m_nID;
    cases[1].target = 0;
    for (const Case& c : cases)
    {
        MoveA(c.toX, 700);
        EXPECT_EQ(flow.m_nRelinkSource, c.source) << c.toX;
        EXPECT_EQ(flow.m_nRelinkTarget, c.target) << c.toX;
        flow.EndMoveNode();
        // EndMoveNode rearranged A and its links, so the chain is restored before the next case.
        a->m_nX = 500;
        a->m_nY = 700;
        a->m_nInput1 = x->m_nID;
        b->m_nInput1 = a->m_nID;
    }
}

TEST_F(MoveMode, CtrlDropCopiesOnlyIntoALink)
{
    // Ctrl is held down for the whole test.
    ScopedKey ctrl(VK_CONTROL);
    const int count = flow.GetNodeCount();
    const int before = Checkpoints();

    // Away from links: nothing changes, no copy is left over.
    MoveA(1500, 1500);
    // With Ctrl held and no link under the drop, nothing happens: no copy is made, and A itself
    // stays at (500,700).
    EXPECT_EQ(flow.EndMoveNode(), 0);
    EXPECT_EQ(flow.GetNodeCount(), count);
    EXPECT_EQ(CPoint(a->m_nX, a->m_nY), CPoint(500, 700));
    EXPECT_EQ(b->m_nInput1, a->m_nID);

    // The Output object dropped onto X -> A makes no copy.
    CGraphNode* output = flow.FindNode(flow.m_nOutputID);
    const CPoint start(output->m_nX, output->m_nY);
    ASSERT_EQ(flow.BeginMoveNode(CPoint(output->m_nX + 5, output->m_nY + 5), nullptr), output->m_nID);
    // The Output object's box is placed at (300,700), over the X -> A link; the press and drag
    // both use an offset of +5. The link is found as relink source, yet the drop makes no copy,
    // leaves the object where it was and takes no checkpoint.
    flow.MoveNodeDrag(CPoint(300 + 5, 700 + 5));
    EXPECT_EQ(flow.m_nRelinkSource, x->m_nID);
    EXPECT_EQ(flow.EndMoveNode(), 0);
    EXPECT_EQ(flow.GetNodeCount(), count);
    EXPECT_EQ(CPoint(output->m_nX, output->m_nY), start);
    EXPECT_EQ(Checkpoints(), before);

    // A onto X -> A: a copy is fed from X.
    MoveA(280, 700);
    // The copy is fed from X and its output stays free. A keeps its place and its link. The copy
    // becomes the selection, and the whole drop is one checkpoint.
    const int copy = flow.EndMoveNode();
    ASSERT_NE(copy, 0);
    EXPECT_EQ(flow.GetNodeCount(), count + 1);
    EXPECT_EQ(flow.FindNode(copy)->m_nInput1, x->m_nID);
    EXPECT_EQ(a->m_nInput1, x->m_nID); // no target: the copy's output stays free
    EXPECT_EQ(CPoint(a->m_nX, a->m_nY), CPoint(500, 700));
    EXPECT_EQ(flow.m_nSelectedID, copy);
    EXPECT_EQ(Checkpoints(), before + 1);
}

// X -> A -> B and C -> D: A, with one input or two, dropped away from links or into C -> D.
struct MoveDropCase
{
    int inputs;
    bool intoLink;
};

class MoveModeDrops : public WorkspaceMouse, public ::testing::WithParamInterface<MoveDropCase>
{
};

TEST_P(MoveModeDrops, ObjectLeavesItsChainAndJoinsTheLinkUnderIt)
{
    const MoveDropCase c = GetParam();
    CGraphNode* x = AddBox(100, 700);
    CGraphNode* a = AddBox(500, 700, x->m_nID);
    CGraphNode* w = AddBox(500, 1100);
    a->SetNumInputs(c.inputs);
    if (c.inputs == 2)
        a->m_nInput2 = w->m_nID;
    CGraphNode* b = AddBox(900, 700, a->m_nID);
    CGraphNode* cc = AddBox(100, 300);
    CGraphNode* d = AddBox(900, 300, cc->m_nID);

    // A's box at (500,300) puts its middle on the C -> D link, which runs from x 100 to 900 at y
    // 300. (1500,1500) is away from every link.
    const CPoint to = c.intoLink ? CPoint(500, 300) : CPoint(1500, 1500);
    ASSERT_EQ(flow.BeginMoveNode(CPoint(a->m_nX + 60, a->m_nY + 30), nullptr), a->m_nID);
    flow.MoveNodeDrag(to + CPoint(60, 30));
    EXPECT_EQ(flow.m_nRelinkSource, c.intoLink ? cc->m_nID : 0);
    // In all four cases the drop returns A's id.
    EXPECT_EQ(flow.EndMoveNode(), a->m_nID);

    EXPECT_EQ(b->m_nInput1, x->m_nID); // the gap A leaves is closed
    EXPECT_EQ(a->GetInputId(1), c.intoLink ? cc->m_nID : 0);
    // Dropped into the link, A sits between C and D. Dropped away from links, D keeps C as its
    // source.
    EXPECT_EQ(d->m_nInput1, c.intoLink ? a->m_nID : cc->m_nID);
    if (c.inputs == 2)
    {
        EXPECT_EQ(a->m_nInput2, w->m_nID); // the second input keeps its source
    }
}

INSTANTIATE_TEST_SUITE_P(OneAndTwoInputs, MoveModeDrops,
                         ::testing::Values(MoveDropCase{1, false}, MoveDropCase{1, true}, MoveDropCase{2, false},
                                           MoveDropCase{2, true}),
                         [](const ::testing::TestParamInfo<MoveDropCase>& info) {
                             // Each case gets a name such as "2InputIntoLink" for {2, true}.
                             return std::to_string(info.param.inputs) + (info.param.intoLink ? "InputIntoLink" : "InputAway");
                         });
} // namespace
