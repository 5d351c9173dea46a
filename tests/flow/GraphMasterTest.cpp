// The flow model: the default flow, the factory, the Bridge Pin, the queries.
#include "FlowTestObjects.h"
#include "flow/GraphGroup.h"
#include "flow/GraphPin.h"
#include "flow/NodeRegistry.h"
#include "platform/base/Exceptions.h"

#include <gtest/gtest.h>

#include <new>

using namespace flowtest;

namespace
{
// Checks the two default objects: Main Image (id 1, no inputs, at (15, 15)) and Output (id 2, at
// (300, 200), fed by id 1). It also checks the master's ids and back pointers, with the selection
// as the caller expects.
void ExpectDefaultFlow(const CGraphMaster& flow, int selected)
{
    ASSERT_EQ(flow.GetNodeCount(), 2);
    const CGraphNode* main = flow.m_Nodes[0];
    const CGraphNode* output = flow.m_Nodes[1];
    // Nothing here names the Main Image class: its registration must have
    // survived static linking.
    EXPECT_EQ(main->m_nID, 1);
    EXPECT_EQ(main->m_nType, NODE_MAINIMAGE);
    EXPECT_EQ(main->m_strName, u"Main Image");
    EXPECT_EQ(main->m_nInputs, 0);
    EXPECT_EQ(main->m_clrBox, 0x25285Au);
    EXPECT_EQ(CPoint(main->m_nX, main->m_nY), CPoint(15, 15));
    EXPECT_EQ(output->m_nID, 2);
    EXPECT_EQ(output->m_nType, NODE_OUTPUT);
    EXPECT_EQ(output->m_clrBox, 0x5F3221u);
    EXPECT_EQ(CPoint(output->m_nX, output->m_nY), CPoint(300, 200));
    EXPECT_EQ(output->m_nInput1, 1);
    EXPECT_EQ(flow.m_nMainImageID, 1);
    EXPECT_EQ(flow.m_nOutputID, 2);
    EXPECT_EQ(flow.m_nNextID, 2);
    EXPECT_EQ(flow.m_nSelectedID, selected);
    EXPECT_EQ(main->m_pMaster, &flow);
    EXPECT_EQ(output->m_pMaster, &flow);
}

TEST(GraphMaster, NewFlowHoldsMainImageWiredToOutput)
{
    CGraphMaster flow;
    ExpectDefaultFlow(flow, 0);
    EXPECT_EQ(flow.m_nDpi, 300);
    EXPECT_EQ(flow.m_nProgressMsg, 2049u);
    EXPECT_EQ(flow.m_nDoneCmd, PROCESSFINISHED);
    EXPECT_EQ(flow.m_nAbortCmd, PROCESSABORTED);
    EXPECT_EQ(flow.m_bShowSelection, 1);
    EXPECT_EQ(flow.m_bSearchMark, 0) << "only a search marks the selection red";
    EXPECT_EQ(flow.m_bUndoMoves, 1);

    // Adding an object and changing the dpi must both be undone by NewFlow, which leaves Main
    // Image (id 1) selected.
    Add(flow, new CInvert, 1);
    flow.m_nDpi = 72;
    flow.NewFlow();
    ExpectDefaultFlow(flow, 1);
    EXPECT_EQ(flow.m_nDpi, 300);
}

// A stand-in for the Bridge Pin class that counts OnCreate.
int g_pinCreates = 0;
// OnCreate only bumps g_pinCreates, so the test can see when the factory calls it.
struct CountingPin : CGraphPin
{
    void OnCreate() override { ++g_pinCreates; }
};

// Installs a maker for one type id and puts back the maker SetNodeClass returned when it goes out
// of scope.
class ScopedNodeClass
{
public:
    ScopedNodeClass(int type, NodeMaker maker) : m_type(type), m_previous(SetNodeClass(type, maker)) {}
    ~ScopedNodeClass() { SetNodeClass(m_type, m_previous); }

private:
    int m_type;
    NodeMaker m_previous;
};

TEST(GraphMaster, UnknownTypeIdsGiveABridgePinWithoutOnCreate)
{
    ScopedNodeClass pin(NODE_PIN, []() -> CGraphNode* { return new CountingPin; });
    CGraphMaster flow;
    g_pinCreates = 0;
    // 118 is one past the last type id (GetNodeTypeCount is 118); -1 and 0xFFFFFE are out of range
    // as well.
    for (int type : {118, -1, 0xFFFFFE})
    {
        SCOPED_TRACE(type);
        const int next = flow.m_nNextID;
        std::unique_ptr<CGraphNode> node(flow.CreateNode(type, 1));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->m_nType, NODE_PIN);
        EXPECT_EQ(node->m_strName, u"Bridge Pin");
        EXPECT_EQ(node->m_nID, next + 1);
        EXPECT_EQ(node->m_pMaster, &flow);
        EXPECT_EQ(CSize(node->m_nWidth, node->m_nHeight), CSize(40, 15));
        EXPECT_TRUE(node->m_bBridgePin);
        node->m_nX = 100;
        node->m_nY = 60;
        // On the 40 x 15 pin, the input socket sits 1 pixel in from the left and the output 39 in,
        // both 7 pixels down.
        EXPECT_EQ(node->GetInputSocketPos(1), CPoint(101, 67));
        EXPECT_EQ(node->GetOutputSocketPos(), CPoint(139, 67));
        EXPECT_EQ(flow.GetNodeCount(), 2) << "the factory does not add";
    }
    // A Bridge Pin made as a fallback for an unknown id never has OnCreate called.
    EXPECT_EQ(g_pinCreates, 0);
    std::unique_ptr<CGraphNode> real(flow.CreateNode(NODE_PIN, 1));
    EXPECT_EQ(g_pinCreates, 1) << "a pin made for its own id is created for use";
}

TEST(GraphMaster, ConstructionOutOfMemoryGivesABridgePin)
{
    CGraphMaster flow;
    const NodeMaker throwers[] = {
        []() -> CGraphNode* { throw std::bad_alloc(); },
        []() -> CGraphNode* { throw CMemoryException(); },
    };
    for (NodeMaker maker : throwers)
    {
        // Each maker is installed only for one pass of the loop and replaced at the end of it.
        ScopedNodeClass film(NODE_FILM, maker);
        std::unique_ptr<CGraphNode> node(flow.CreateNode(NODE_FILM, 1));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->m_nType, NODE_PIN);
        EXPECT_EQ(node->m_strName, u"Bridge Pin");
    }
}

TEST(GraphMaster, OutputIsAPlainObjectWithoutOutput)
{
    CGraphMaster flow;
    std::unique_ptr<CGraphNode> node(flow.CreateNode(NODE_OUTPUT, 0));
    EXPECT_EQ(node->m_strName, u"Output");
    EXPECT_EQ(node->m_strKeyword, u"output");
    EXPECT_EQ(node->m_nInputs, 1);
    EXPECT_EQ(node->m_nOutputs, 0);
    // There are 118 node types, which makes 118 the first unknown id.
    EXPECT_EQ(CGraphMaster::GetNodeTypeCount(), 118);
}

TEST(GraphMaster, TypeInfoUsesUpAnIdAndDescribesUnknownIdsAsPin)
{
    CGraphMaster flow;
    std::vector<BYTE> icon(8 * 6 * 3, 0);
    CString name, tags, description;
    BYTE category = 9;
    // Asking about an unknown type describes a Bridge Pin; the icon buffer is 8 x 6 at 3 bytes per
    // pixel.
    ASSERT_EQ(flow.GetNodeTypeInfo(500, icon.data(), 8, 6, name, tags, description, category), 1);
    EXPECT_EQ(name, u"Bridge Pin");
    EXPECT_EQ(category, CATEGORY_BUILDINGBLOCK);
    // Even an info query uses up an id (2 to 3) without adding an object.
    EXPECT_EQ(flow.m_nNextID, 3);
    EXPECT_EQ(flow.GetNodeCount(), 2);
    ASSERT_EQ(flow.GetNodeTypeInfo(NODE_OUTPUT, icon.data(), 8, 6, name, tags, description, category), 1);
    EXPECT_EQ(name, u"Output");
    // The second info query took id 4, so the next added object gets 5.
    EXPECT_EQ(flow.AddNodeAt(NODE_OUTPUT, 0, 0, nullptr), 5);
}

TEST(GraphPin, DefaultsAndPassThroughProcessing)
{
    CGraphPin pin;
    EXPECT_EQ(pin.m_clrBox, 0x404040u);
    EXPECT_EQ(pin.GetParamValue(1), 0x404040);
    EXPECT_EQ(pin.GetParamValue(2), 0x010101);
    EXPECT_EQ(pin.GetParamValue(3), 0xBEBEBE);
    EXPECT_EQ(pin.GetParamType(0), TYPE_EDIT);
    EXPECT_EQ(pin.GetParamCount(), 5);
    EXPECT_EQ(pin.m_nCategory, CATEGORY_BUILDINGBLOCK);
    EXPECT_TRUE(pin.m_bHelper);
    CQuickBitmap input;
    input.Create(3, 2);
    input.Fill(RGB(9, 8, 7), 255);
    // Process reports success but leaves the pin's own output empty.
    EXPECT_EQ(pin.Process(&input), 1);
    EXPECT_FALSE(pin.m_bmpOutput.IsValid()) << "the run fills a pin's output, not the pin";
}

TEST(GraphMaster, AddNodeAtKeepsBoxesOnTheWorkspace)
{
    struct Case
    {
        int x, y;
        CPoint expected;
    };
    // Output boxes are 100 x 50.
    const Case cases[] = {{0, -5, {10, 10}}, {2950, 1980, {2890, 1940}}, {500, 400, {500, 400}}};
    CGraphMaster flow;
    for (const Case& c : cases)
    {
        const int id = flow.AddNodeAt(NODE_OUTPUT, c.x, c.y, nullptr);
        const CGraphNode* node = flow.FindNode(id);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(CPoint(node->m_nX, node->m_nY), c.expected);
        // Each added object becomes the selected one.
        EXPECT_EQ(flow.m_nSelectedID, id);
    }
}

TEST(GraphMaster, ResolveNodeWalksPinsAndPassesTagsAlong)
{
    CGraphMaster flow;
    auto* blur = Add(flow, new CInvert, 1);
    auto* b = Add(flow, new CGraphPin, blur->m_nID);
    auto* a = Add(flow, new CGraphPin, b->m_nID);
    blur->m_bmpOutput.m_nColorModel = 3;
    b->m_bmpOutput.m_nColorModel = 2;
    a->m_bmpOutput.m_nColorModel = 0;
    // GetInputSourceId looks past both pins to blur but changes no colour model.
    EXPECT_EQ(flow.GetInputSourceId(a, 1), blur->m_nID) << "the query has no side effect";
    EXPECT_EQ(b->m_bmpOutput.m_nColorModel, 2);
    EXPECT_EQ(flow.ResolveNode(a->m_nID), blur);
    // After the walk, b holds blur's 3 and a holds 2, which was b's value before the walk.
    EXPECT_EQ(b->m_bmpOutput.m_nColorModel, 3);
    EXPECT_EQ(a->m_bmpOutput.m_nColorModel, 2);

    b->m_nInput1 = 0;
    // With b's input cleared, the chain reaches no real object, and both queries give nothing.
    EXPECT_EQ(flow.ResolveNode(a->m_nID), nullptr);
    EXPECT_EQ(flow.GetInputSourceId(a, 1), 0);
    // Two pins feeding each other lead nowhere, and the walk ends.
    b->m_nInput1 = a->m_nID;
    EXPECT_EQ(flow.ResolveNode(a->m_nID), nullptr);
    EXPECT_EQ(flow.ResolveConsumer(b), a);
}

TEST(GraphMaster, ConsumersCountEachInputAndSkipBindingTargets)
{
    CGraphMaster flow;
    auto* both = Add(flow, new CTwoInputs, 1, 1);
    auto* control = Add(flow, new CInvert, 1);
    control->SetBindingValues();
    int which = -1;
    // The consumers of id 1 are listed in order: Output's input 1, then both's input 1, then
    // both's input 2. The control is skipped once SetBindingValues is applied.
    EXPECT_EQ(flow.GetConsumer(1, 0, &which), flow.FindNode(2));
    EXPECT_EQ(which, 1);
    EXPECT_EQ(flow.GetConsumer(1, 1, &which), both);
    EXPECT_EQ(which, 1);
    EXPECT_EQ(flow.GetConsumer(1, 2, &which), both);
    EXPECT_EQ(which, 2);
    EXPECT_EQ(flow.GetConsumer(1, 3, &which), nullptr);
    // Past the last consumer, the result is null and which is set to 0.
    EXPECT_EQ(which, 0);
}

TEST(GraphMaster, GroupsAreFoundByIdOrMaskPinCode)
{
    CGraphMaster flow;
    for (int id : {3, 1500000})
    {
        auto* g = new CGraphGroup;
        g->m_nID = id;
        g->m_strName = CString(u"Group");
        flow.m_Groups.Add(g);
    }
    // 1000003 is found as group 3 through the mask pin code, while 1500000 matches a group with
    // that exact id.
    ASSERT_NE(flow.FindGroup(1000003), nullptr);
    EXPECT_EQ(flow.FindGroup(1000003)->m_nID, 3);
    ASSERT_NE(flow.FindGroup(1500000), nullptr);
    EXPECT_EQ(flow.FindGroup(1500000)->m_nID, 1500000);
    EXPECT_EQ(flow.FindGroup(1000004), nullptr);
    // GroupExists does not accept the mask pin code, but GetGroupName does.
    EXPECT_EQ(flow.GroupExists(1000003), 0);
    EXPECT_EQ(flow.GetGroupName(1000003), u"Group");
    EXPECT_TRUE(flow.GetGroupName(7).IsEmpty());
}

TEST(GraphMaster, MultiSelectionRectangle)
{
    CGraphMaster flow;
    CRect rect(1, 2, 3, 4);
    // With nothing multi-selected, the result is 1 and the rectangle is emptied.
    EXPECT_EQ(flow.GetMultiSelectionRect(rect), 1);
    EXPECT_TRUE(rect.IsRectEmpty());
    flow.m_Nodes[0]->m_bMultiSelected = 1;
    flow.m_Nodes[1]->m_bMultiSelected = 2;
    EXPECT_EQ(flow.GetMultiSelectionRect(rect), 3);
    // Main Image at (15, 15) and Output's box (300, 200, 400, 250) unite to (15, 15, 400, 250).
    EXPECT_EQ(rect, CRect(15, 15, 400, 250));
}

TEST(GraphMaster, SetMainImageMakesAValidOutputAndAnIcon)
{
    CGraphMaster flow;
    SetRampMainImage(flow, 200, 100);
    EXPECT_TRUE(flow.IsChanged());
    CGraphNode* main = flow.FindNode(1);
    EXPECT_EQ(main->IsOutputValid(), 1);
    EXPECT_EQ(main->m_bDirty, 0);
    EXPECT_EQ(CSize(main->m_bmpOutput.GetWidth(), main->m_bmpOutput.GetHeight()), CSize(200, 100));
    // Byte 4 * 5 + 2 is the red of ramp pixel 5, which is 3 * 5 = 15.
    EXPECT_EQ(main->m_bmpOutput.GetBits()[4 * 5 + 2], 15);
    // The icon is a quarter of the 200 x 100 image on each side.
    EXPECT_EQ(CSize(main->m_bmpIcon.GetWidth(), main->m_bmpIcon.GetHeight()), CSize(50, 25));
    EXPECT_EQ(flow.GetMainImage(), &main->m_bmpOutput);

    CQuickBitmap out, icon;
    // The bitmaps are copied out before FreeAllOutputs so they can be put back afterwards, which
    // also marks the output valid again.
    flow.GetMainImageBitmaps(&out, &icon);
    flow.FreeAllOutputs();
    EXPECT_FALSE(flow.GetMainImage()->IsValid());
    flow.SetMainImageBitmaps(&out, &icon);
    EXPECT_EQ(flow.GetMainImage()->GetWidth(), 200);
    EXPECT_EQ(main->m_bOutputValid, 1);
}

TEST(GraphMaster, UseCountsAreSavedAndRestoredByIndex)
{
    CGraphMaster flow;
    flow.m_Nodes[0]->m_nUses = 4;
    flow.m_Nodes[1]->m_nUses = 7;
    flow.SaveUseCounts();
    flow.m_Nodes[0]->m_nUses = flow.m_Nodes[1]->m_nUses = 0;
    // Counts are restored by position in m_Nodes, so the order must not change between save and
    // restore.
    flow.RestoreUseCounts();
    EXPECT_EQ(flow.m_Nodes[0]->m_nUses, 4);
    EXPECT_EQ(flow.m_Nodes[1]->m_nUses, 7);
}
} // namespace
