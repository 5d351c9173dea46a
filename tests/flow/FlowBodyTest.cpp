// The flow body, copy and paste, undo snapshots and library components, and
// damaged input to each of them.
#include "FlowTestObjects.h"
#include "RecordBytes.h"
#include "TempDir.h"
#include "flow/GraphGroup.h"
#include "flow/NodeRegistry.h"
#include "imaging/ISImageEx.h"
#include "platform/base/Exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>
#include <memory>

namespace flow_body_test
{

using namespace recordtest;

namespace
{
// An object kind that stores one int of class data.
class CDataNode : public CGraphNode
{
public:
    // One slider, so parameter 0 exists for the published and undo tests.
    CDataNode() : CGraphNode(u"Data test", u"", u"data") { AddParameter(u"v", 0, 0, 100, TYPE_SLIDER); }
    // Writes and reads extra after the common record; AddData sets it to id * 100 so a round trip
    // shows which object's data arrived.
    void SerializeData(CArchive& ar, int) override
    {
        if (ar.IsStoring())
            ar << extra;
        else
            ar >> extra;
    }
    // Counts calls so a load can be shown to call OnLoaded once per object.
    void OnLoaded() override { ++loaded; }
    int extra = 0;
    int loaded = 0;
};

// Registers CDataNode under a free type id for the life of a test.
class FlowRecords : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Takes the first type id from 60 up that has no class, so the test kind replaces no
        // registered one; TearDown clears it again.
        for (type = 60; type < NODE_LAST && FindNodeClass(type); ++type)
        {
        }
        ASSERT_LT(type, NODE_LAST);
        SetNodeClass(type, []() -> CGraphNode* { return new CDataNode; });
    }
    void TearDown() override { SetNodeClass(type, nullptr); }

    // Adds a data object with the given id at (x, y), fed by input.
    CDataNode* AddData(CGraphMaster& flow, int id, int x, int y, int input = 0, int group = 0)
    {
        // The fixed id replaces the one CreateNode gave; raising m_nNextID to at least id keeps
        // the counter from handing it out again.
        auto* node = static_cast<CDataNode*>(flow.CreateNode(type, 1));
        node->m_nID = id;
        flow.m_nNextID = std::max(flow.m_nNextID, id);
        node->m_nX = x;
        node->m_nY = y;
        node->m_nInput1 = input;
        node->m_nGroup = group;
        node->extra = id * 100;
        flow.AddNode(node);
        return node;
    }

    int type = 0;
};

// Flag 0 gives the file form, which carries no open group; flag 1 the snapshot form, which starts
// with the open group.
std::vector<BYTE> Body(CGraphMaster& flow, int flag)
{
    return Store([&](CArchive& ar) { flow.Serialize(ar, flag); });
}

void ReadBody(CGraphMaster& flow, const std::vector<BYTE>& bytes, int flag)
{
    Load(bytes, [&](CArchive& ar) { flow.Serialize(ar, flag); });
}

// Deletes every object, the default Main Image and Output included, leaving a flow with none.
void Empty(CGraphMaster& flow)
{
    for (CGraphNode* node : flow.m_Nodes)
        delete node;
    flow.m_Nodes.RemoveAll();
}

std::vector<int> Ids(const CGraphMaster& flow)
{
    std::vector<int> ids;
    for (const CGraphNode* node : flow.m_Nodes)
        ids.push_back(node->m_nID);
    return ids;
}

std::vector<BYTE> FileBytes(const CString& path)
{
    std::ifstream in(path.ToUtf8(), std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const CString& path, const std::vector<BYTE>& bytes)
{
    std::ofstream out(path.ToUtf8(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// --- Flow body ---

TEST_F(FlowRecords, DefaultFlowBodyReadsBackLinked)
{
    CGraphMaster source;
    const auto bytes = Body(source, 0);
    EXPECT_EQ(IntAt(bytes, 0), 1);
    EXPECT_EQ(IntAt(bytes, 4), 2);
    EXPECT_EQ(IntAt(bytes, 8), 2);
    EXPECT_EQ(IntAt(bytes, 12), NODE_MAINIMAGE);

    CGraphMaster target;
    // The target starts with an extra object and open group 4; the load replaces all objects but
    // under flag 0 keeps the open group.
    AddData(target, 9, 50, 50, 1);
    target.m_nOpenGroup = 4;
    ReadBody(target, bytes, 0);
    ASSERT_EQ(Ids(target), (std::vector<int>{1, 2}));
    EXPECT_EQ(target.m_Nodes[0]->m_nType, NODE_MAINIMAGE);
    EXPECT_EQ(target.m_Nodes[1]->m_nType, NODE_OUTPUT);
    EXPECT_EQ(target.m_Nodes[1]->m_nInput1, 1);
    // The counter is set to the highest id read, 2.
    EXPECT_EQ(target.m_nNextID, 2);
    EXPECT_EQ(target.m_nOpenGroup, 4) << "files carry no open group";
    // A load marks the flow as changed.
    EXPECT_EQ(target.IsChanged(), 1);
    // Storing again gives the same bytes, so nothing is lost or added on the way.
    EXPECT_EQ(Body(target, 0), bytes);
}

TEST_F(FlowRecords, EmptyFlowAndOpenGroup)
{
    CGraphMaster flow;
    Empty(flow);
    Bytes expected;
    expected.I(INT_MAX).I(0).I(0).I(0).I(0);
    EXPECT_EQ(Body(flow, 0), expected.data);

    CGraphMaster withGroup;
    withGroup.m_nOpenGroup = 5;
    // Flag 1 stores the open group first, and reading with flag 1 sets it back.
    const auto snapshot = Body(withGroup, 1);
    EXPECT_EQ(IntAt(snapshot, 0), 5);
    withGroup.m_nOpenGroup = 0;
    ReadBody(withGroup, snapshot, 1);
    EXPECT_EQ(withGroup.m_nOpenGroup, 5);
}

TEST_F(FlowRecords, BodyCarriesClassDataGroupsAndCallsOnLoaded)
{
    CGraphMaster flow;
    AddData(flow, 3, 100, 100, 1, 1);
    AddData(flow, 7, 200, 100, 3, 1);
    flow.AddGroup(1)->m_bHasMask = 1;
    flow.AddGroup(6); // empty: tidied away before a file is written
    auto* orphan = AddData(flow, 8, 300, 300, 7, 9);
    // Writing a file body changes the source too: empty group 6 is removed and group 9 is made for
    // the orphan, leaving groups 1 and 9.
    const auto bytes = Body(flow, 0);
    ASSERT_EQ(flow.m_Groups.GetSize(), 2);
    EXPECT_EQ(flow.m_Groups[1]->m_nID, 9) << "a missing group is made for its members";
    EXPECT_EQ(flow.m_Groups[1]->GetName(), u"Group 9");
    EXPECT_EQ(orphan->m_nGroup, 9);

    CGraphMaster back;
    ReadBody(back, bytes, 0);
    ASSERT_EQ(Ids(back), (std::vector<int>{1, 2, 3, 7, 8}));
    auto* data = static_cast<CDataNode*>(back.FindNode(7));
    // 700 is the extra AddData gave object 7, read back through SerializeData.
    EXPECT_EQ(data->extra, 700);
    EXPECT_EQ(data->loaded, 1);
    EXPECT_EQ(data->m_nInput1, 3);
    // The counter is the highest id read, 8.
    EXPECT_EQ(back.m_nNextID, 8);
    ASSERT_EQ(back.m_Groups.GetSize(), 2);
    EXPECT_EQ(back.m_Groups[0]->m_bHasMask, 1);
}

TEST_F(FlowRecords, UndoGivesBackTheEarlierBodyByteForByte)
{
    CGraphMaster flow;
    AddData(flow, 3, 100, 100, 1, 1);
    flow.AddGroup(1);
    // A checkpoint before and after the edits gives Undo a snapshot to return to.
    flow.Checkpoint();
    const auto before = Body(flow, 1);

    AddData(flow, 4, 300, 300, 3);
    flow.FindNode(3)->SetParamValue(0, 42);
    flow.FindNode(3)->m_nX = 500;
    flow.m_Groups[0]->SetName(u"Edited");
    flow.Checkpoint();
    EXPECT_NE(Body(flow, 1), before);

    // Undo restores the flag 1 body byte for byte, position, parameter and group name included;
    // Redo brings the value 42 back.
    flow.Undo();
    EXPECT_EQ(Body(flow, 1), before);
    EXPECT_EQ(flow.m_Groups[0]->GetName(), u"Group 1");
    flow.Redo();
    EXPECT_EQ(flow.FindNode(3)->GetParamValue(0), 42);
}

TEST_F(FlowRecords, PublishedParametersFollowTheList)
{
    CGraphMaster flow;
    CDataNode* a = AddData(flow, 3, 0, 0);
    CDataNode* b = AddData(flow, 4, 0, 0);
    // b starts published and a does not; the list names only a's parameter 0 and an object 99 that
    // does not exist.
    b->MarkParamPublished(0);
    b->m_bPublished = 1;
    CGraphParameter list;
    list.Add(u"v", 0, 0, 1, TYPE_SLIDER, 0, 3, 0);
    list.Add(u"gone", 0, 0, 1, TYPE_SLIDER, 0, 99, 0);
    // Marking follows the list alone: a is set, b is cleared, and the entry for 99 is skipped.
    flow.MarkPublishedParams(list);
    EXPECT_EQ(a->m_bPublished, 1);
    EXPECT_EQ(a->GetParamRecord(0)->bPublished, 1);
    EXPECT_EQ(b->m_bPublished, 0);
    EXPECT_EQ(b->GetParamRecord(0)->bPublished, 0);

    flow.ApplyParamsGroup();
    EXPECT_EQ(a->GetParamRecord(0)->bPublished, 0) << "no Parameters Group: no published parameters";
}

TEST_F(FlowRecords, GroupBookkeeping)
{
    CGraphMaster flow;
    // A flow with no groups gets 1.
    EXPECT_EQ(flow.NewGroupId(), 1);
    flow.AddGroup(9); // no members: does not count for new ids
    AddData(flow, 3, 100, 100, 0, 4);
    CGraphNode* pin = flow.CreateNode(NODE_PIN, 1);
    pin->m_nX = 400;
    pin->m_nY = 50;
    pin->m_nWidth = 21;
    pin->m_nHeight = 30;
    pin->m_nGroup = 4;
    flow.AddNode(pin);
    // 5 is one above the highest group any object is in, 4; the empty group 9 is ignored.
    EXPECT_EQ(flow.NewGroupId(), 5);

    CRect rect;
    EXPECT_EQ(flow.GetGroupRect(4, rect), 0) << "no group record yet";
    EXPECT_TRUE(rect.IsRectEmpty());
    flow.RepairGroups();
    ASSERT_EQ(flow.m_Groups.GetSize(), 2);
    EXPECT_EQ(flow.m_Groups[1]->GetName(), u"Group 4");
    EXPECT_EQ(flow.m_Groups[1]->m_Params.GetLabel(0), u"Group 4");

    // The pin counts with a strip at its centre only.
    EXPECT_EQ(flow.GetGroupRect(4, rect), 3);
    // Object 3 spans 100..200 by 100..150; the pin adds its top 50 and a right edge near its
    // centre, 412, but not its left 400.
    EXPECT_EQ(rect, CRect(100, 50, 400 + 21 - 10 + 1, 150));
    flow.m_Groups[1]->m_bHasMask = 1;
    flow.GetGroupRect(4, rect);
    // A mask adds 6 to the bottom: 150 becomes 156.
    EXPECT_EQ(rect.bottom, 156);
    pin->m_bInBlackBox = 1;
    EXPECT_EQ(flow.GetGroupRect(4, rect), 3);
    // A pin in the black box counts no more, leaving object 3's 100 x 50 box plus the mask's 6.
    EXPECT_EQ(rect, CRect(100, 100, 200, 156));

    flow.m_nCurrentGroup = 4;
    flow.FindNode(1)->m_nGroup = 4;
    // The Main Image is put in group 4 to show that even as a member it is never marked; its group
    // is reset after.
    EXPECT_TRUE(flow.MarkGroupMembers());
    EXPECT_EQ(flow.IsMarked(1), 0) << "the Main Image is never marked";
    EXPECT_EQ(flow.IsMarked(3), 1);
    flow.FindNode(1)->m_nGroup = 0;

    // One empty group per call; a removed open group closes.
    flow.AddGroup(11);
    flow.m_nOpenGroup = 9;
    // Groups are 9, 4 and 11 here; one call removes only the first empty one, 9, and since 9 was
    // open the open group becomes 0; the next call removes 11.
    flow.RemoveEmptyGroups();
    EXPECT_EQ(flow.m_nOpenGroup, 0);
    ASSERT_EQ(flow.m_Groups.GetSize(), 2);
    EXPECT_EQ(flow.m_Groups[1]->m_nID, 11);
    flow.RemoveEmptyGroups();
    EXPECT_EQ(flow.m_Groups.GetSize(), 1);

    flow.AddGroup(4);
    flow.AddGroup(4);
    // Three records of group 4: each call removes one copy, and the current group 4 is reset to 0.
    flow.RemoveDuplicateGroup();
    EXPECT_EQ(flow.m_Groups.GetSize(), 2);
    EXPECT_EQ(flow.m_nCurrentGroup, 0);
    flow.RemoveDuplicateGroup();
    EXPECT_EQ(flow.m_Groups.GetSize(), 1);
}

// --- Damaged bodies ---

TEST_F(FlowRecords, DamagedBodyLeavesTheFlowUnchanged)
{
    CGraphMaster source;
    AddData(source, 3, 100, 100, 1, 1);
    source.AddGroup(1);
    // An icon puts image bytes in the body, so the cuts below also fall inside an image record.
    source.FindNode(3)->m_bStoreIcon = 1;
    source.FindNode(3)->m_bmpIcon.Create(4, 4);
    const auto bytes = Body(source, 0);

    CGraphMaster target;
    AddData(target, 5, 10, 10, 1);
    target.AddGroup(2);
    const auto before = Body(target, 1);
    const int nextId = target.m_nNextID;
    const auto expectUnchanged = [&](const char* what, size_t n) {
        EXPECT_EQ(Body(target, 1), before) << what << " " << n;
        EXPECT_EQ(target.m_nNextID, nextId) << what << " " << n;
    };
    // Every shorter prefix must throw and leave the target's snapshot and counter as they were, so
    // a read that fails partway changes nothing.
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        const std::vector<BYTE> cut(bytes.begin(), bytes.begin() + n);
        EXPECT_THROW(ReadBody(target, cut, 0), CArchiveException) << "cut at " << n;
        expectUnchanged("cut", n);
    }

    // Absurd counts: objects, groups, parameters.
    const size_t groupCountAt = bytes.size() - 8 - Store([&](CArchive& ar) {
                                                       source.m_Groups[0]->Serialize(ar, 0);
                                                   }).size();
    // Byte 8 and groupCountAt hold the object count and the group count; INT_MAX, -1 and 1000000
    // must each be refused.
    for (size_t at : {size_t(8), groupCountAt})
    {
        for (int count : {INT_MAX, -1, 1000000})
        {
            auto damaged = bytes;
            Bytes value;
            value.I(count);
            std::copy(value.data.begin(), value.data.end(), damaged.begin() + static_cast<long>(at));
            EXPECT_THROW(ReadBody(target, damaged, 0), CArchiveException) << at << " " << count;
            expectUnchanged("count", at);
        }
    }
}

// Objects stored with the ids 7, <middle> and 3. A middle id that is not positive, or from
// which the counter could run past the largest int, is refused and the flow kept; below that
// bound the body reads, and every id the counter then gives is above every id read.
TEST_F(FlowRecords, StoredIdsTheCounterCannotFollowAreRefused)
{
    CGraphMaster target;
    AddData(target, 5, 10, 10, 1);
    const auto before = Body(target, 1);
    const int nextId = target.m_nNextID;
    const int limit = CGraphMaster::kStoredIdLimit;
    const struct
    {
        int middle;
        bool reads;
    } cases[] = {{INT_MAX, false}, {0, false},     {-7, false}, {INT_MIN, false},
                 {limit, false},   {limit - 1, true}, {9, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.middle);
        CGraphMaster source;
        Empty(source);
        AddData(source, 7, 100, 100);
        AddData(source, c.middle, 200, 100);
        // AddData raised the counter to at least the middle id; setting it back to 7 lets
        // CreateNode make the third object, since a counter at INT_MAX makes none, as the end of
        // this test shows.
        source.m_nNextID = 7;
        AddData(source, 3, 300, 100);
        const auto bytes = Body(source, 0);
        if (!c.reads)
        {
            EXPECT_THROW(ReadBody(target, bytes, 0), CArchiveException);
            EXPECT_EQ(Body(target, 1), before);
            EXPECT_EQ(target.m_nNextID, nextId);
            continue;
        }
        CGraphMaster flow;
        ReadBody(flow, bytes, 0);
        // Ids keep their stored order, so the largest need not come last.
        ASSERT_EQ(Ids(flow), (std::vector<int>{7, c.middle, 3}));
        std::vector<int> ids = Ids(flow);
        const int largest = std::max(7, c.middle);
        for (int i = 0; i < 4; ++i)
        {
            std::unique_ptr<CGraphNode> made(flow.CreateNode(type, 1));
            ASSERT_NE(made, nullptr);
            EXPECT_GT(made->m_nID, largest) << "object " << i << " made after the load";
            EXPECT_EQ(std::count(ids.begin(), ids.end(), made->m_nID), 0) << "an id taken";
            ids.push_back(made->m_nID);
            flow.AddNode(made.release());
        }
    }

    // A counter with no id left makes no object rather than run over.
    target.m_nNextID = INT_MAX;
    EXPECT_EQ(target.CreateNode(type, 1), nullptr);
    EXPECT_EQ(target.m_nNextID, INT_MAX);
}

TEST_F(FlowRecords, HugeImageSizeInAnIconIsRefused)
{
    CGraphMaster source;
    Empty(source);
    CDataNode* node = AddData(source, 1, 0, 0);
    node->m_bStoreIcon = 1;
    node->m_bmpIcon.Create(2, 2);
    auto bytes = Body(source, 0);
    // The image record follows the has-icon int: has image, width, height.
    const size_t typeAndId = 12 + 4;
    size_t at = 0;
    // Starting at 16 keeps the header ints out of the match; at lands on the width, 8 bytes after
    // the has-icon flag.
    for (size_t k = typeAndId; k + 12 <= bytes.size(); ++k)
    {
        if (IntAt(bytes, k) == 1 && IntAt(bytes, k + 4) == 1 && IntAt(bytes, k + 8) == 2 &&
            IntAt(bytes, k + 12) == 2)
        {
            at = k + 8;
            break;
        }
    }
    ASSERT_NE(at, 0u);
    Bytes huge;
    huge.I(100000).I(100000);
    std::copy(huge.data.begin(), huge.data.end(), bytes.begin() + static_cast<long>(at));
    CGraphMaster target;
    const auto before = Body(target, 1);
    EXPECT_THROW(ReadBody(target, bytes, 0), CArchiveException);
    EXPECT_EQ(Body(target, 1), before);
}

// --- Copy and paste ---

TEST_F(FlowRecords, CopyStoresRelativeIdsAndDropsOutsideLinks)
{
    CGraphMaster flow;
    AddData(flow, 4, 400, 400);
    AddData(flow, 7, 100, 100);
    AddData(flow, 9, 200, 150, 7);
    AddData(flow, 12, 300, 120, 4);
    // Object 1, the Main Image, is selected too but is not copied.
    for (int id : {7, 9, 12, 1})
        flow.FindNode(id)->m_bMultiSelected = 1;
    CMemFile buffer;
    flow.CopySelection(&buffer);
    // CopySelection clears the multi-selection.
    EXPECT_EQ(flow.FindNode(9)->m_bMultiSelected, 0);
    EXPECT_EQ(flow.IsMarked(1), 0) << "the Main Image is never copied";

    std::vector<int> ids, links;
    std::vector<CPoint> places;
    buffer.SeekToBegin();
    {
        CArchive ar(&buffer, CArchive::load);
        int count = 0;
        ar >> count;
        ASSERT_EQ(count, 3);
        for (int i = 0; i < count; ++i)
        {
            int t = 0;
            ar >> t;
            EXPECT_EQ(t, type);
            CDataNode node;
            node.Serialize(ar, 0, 0, 0, FALSE, FALSE, 0);
            ids.push_back(node.m_nID);
            links.push_back(node.m_nInput1);
            places.emplace_back(node.m_nX, node.m_nY);
        }
    }
    // Ids are shifted so the smallest copied, 7, becomes 1: 9 becomes 3 and 12 becomes 6. 9's link
    // to 7 becomes 1, 12's link to 4, outside the copy, becomes 0, and places are relative to the
    // top-left (100, 100).
    EXPECT_EQ(ids, (std::vector<int>{1, 3, 6}));
    EXPECT_EQ(links, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(places, (std::vector<CPoint>{{0, 0}, {100, 50}, {200, 20}}));

    CGraphMaster target;
    AddData(target, 20, 50, 50, 0, 3);
    target.AddGroup(3);
    // Paste adds the counter plus one, 20 + 1 = 21, so 1, 3 and 6 become 22, 24 and 27; positions
    // add the drop point, (500, 600) + (100, 50) = (600, 650).
    EXPECT_EQ(target.Paste(&buffer, 500, 600), 1);
    ASSERT_EQ(Ids(target), (std::vector<int>{1, 2, 20, 22, 24, 27}));
    EXPECT_EQ(target.FindNode(24)->m_nInput1, 22);
    EXPECT_EQ(target.FindNode(27)->m_nInput1, 0);
    EXPECT_EQ(CPoint(target.FindNode(24)->m_nX, target.FindNode(24)->m_nY), CPoint(600, 650));
    EXPECT_EQ(static_cast<CDataNode*>(target.FindNode(24))->extra, 900);
    // Group 3 exists, so the pasted objects go into a new group 4, which becomes current.
    EXPECT_EQ(target.m_nCurrentGroup, 4);
    ASSERT_NE(target.GetCurrentGroup(), nullptr);
    for (int id : {22, 24, 27})
        EXPECT_EQ(target.FindNode(id)->m_nGroup, 4) << id;
    // The counter ends at the highest new id, and the last pasted object is selected.
    EXPECT_EQ(target.m_nNextID, 27);
    EXPECT_EQ(target.m_nSelectedID, 27);
}

TEST_F(FlowRecords, CopyWithNothingToCopyWritesNothing)
{
    CGraphMaster flow;
    // Only the Main Image and the Output are selected, and neither is copied, so the buffer stays
    // empty; the same holds for the Output as single selection.
    flow.m_Nodes[0]->m_bMultiSelected = 1;
    flow.m_Nodes[1]->m_bMultiSelected = 1;
    CMemFile buffer;
    flow.CopySelection(&buffer);
    EXPECT_EQ(buffer.GetLength(), 0u);
    flow.ClearMultiSelection();
    flow.m_nSelectedID = 2;
    flow.CopySelection(&buffer);
    EXPECT_EQ(buffer.GetLength(), 0u);
}

TEST_F(FlowRecords, PasteSingleObjectAndIntoAnOpenGroup)
{
    CGraphMaster flow;
    AddData(flow, 3, 100, 100);
    flow.m_nSelectedID = 3;
    CMemFile one;
    flow.CopySelection(&one);
    // The counter is 3, so the copied object lands as 5; a single object makes no group.
    EXPECT_EQ(flow.Paste(&one, 10, 20), 1);
    CGraphNode* pasted = flow.FindNode(5);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->m_nGroup, 0);
    EXPECT_EQ(flow.m_nSelectedID, 5);
    EXPECT_EQ(flow.m_Groups.GetSize(), 0);

    // Object 6 sits in the black box with offset (30, 40).
    AddData(flow, 6, 300, 300, 5, 2)->m_bInBlackBox = 1;
    flow.FindNode(6)->m_ptBlackBoxOffset = CPoint(30, 40);
    flow.FindNode(5)->m_nGroup = 2;
    flow.AddGroup(2);
    flow.m_nCurrentGroup = 2;
    // With nothing selected and group 2 current, the copy takes group 2's members, objects 5 and
    // 6.
    flow.m_nSelectedID = 0;
    CMemFile group;
    flow.CopySelection(&group);
    flow.m_nOpenGroup = 2;
    const INT_PTR groups = flow.m_Groups.GetSize();
    // With group 2 open the pasted objects join it and stay selected instead of getting a new
    // group; counter 6 gives them ids 8 and 9.
    flow.Paste(&group, 0, 0);
    EXPECT_EQ(flow.m_Groups.GetSize(), groups) << "no group is made inside an open group";
    for (int id : {8, 9})
    {
        ASSERT_NE(flow.FindNode(id), nullptr) << id;
        EXPECT_EQ(flow.FindNode(id)->m_nGroup, 2);
        EXPECT_EQ(flow.FindNode(id)->m_bMultiSelected, 1);
    }
    EXPECT_EQ(flow.FindNode(9)->m_nInput1, 8);
    EXPECT_EQ(flow.FindNode(9)->m_bInBlackBox, 0);
    // Relative to the copy's top-left (10, 20), object 6 sits at (290, 280); leaving the black box
    // adds its offset (30, 40) and clears the black-box flag.
    EXPECT_EQ(CPoint(flow.FindNode(9)->m_nX, flow.FindNode(9)->m_nY), CPoint(290 + 30, 280 + 40));
}

TEST_F(FlowRecords, DamagedPasteBufferChangesNothing)
{
    CGraphMaster flow;
    AddData(flow, 3, 100, 100);
    AddData(flow, 4, 200, 100, 3);
    flow.FindNode(3)->m_bMultiSelected = flow.FindNode(4)->m_bMultiSelected = 1;
    CMemFile buffer;
    flow.CopySelection(&buffer);
    // The copy cleared the selection; object 4 is selected again before the snapshot is taken.
    flow.FindNode(4)->m_bMultiSelected = 1;
    std::vector<BYTE> bytes(static_cast<size_t>(buffer.GetLength()));
    buffer.SeekToBegin();
    buffer.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    const auto before = Body(flow, 1);
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        // Each prefix of the buffer must throw without adding objects or groups.
        CMemFile cut(bytes.data(), static_cast<UINT>(n));
        EXPECT_THROW(flow.Paste(&cut, 0, 0), CArchiveException) << n;
        EXPECT_EQ(Body(flow, 1), before) << n;
        EXPECT_EQ(flow.m_Groups.GetSize(), 0) << n;
    }
}

// --- Library components ---

class Components : public FlowRecords
{
protected:
    // Objects 3 <- 1, 4 <- 3, 5 <- 4 in group 1 named name; the Output takes 5.
    void MakeGroupComponent(const CString& path, LPCTSTR groupName)
    {
        // Objects 3, 4 and 5 form a chain from the Main Image inside group 1; object 4's two curve
        // points make it the selected object after an import.
        CGraphMaster flow;
        AddData(flow, 3, 100, 100, 1, 1);
        AddData(flow, 4, 200, 120, 3, 1)->SetCurvePointCount(2);
        AddData(flow, 5, 300, 100, 4, 1);
        flow.FindNode(2)->m_nInput1 = 5;
        flow.AddGroup(1)->SetName(groupName);
        flow.m_nCurrentGroup = 1;
        ASSERT_TRUE(flow.MarkGroupMembers());
        CQuickBitmap thumbnail;
        thumbnail.Create(16, 8);
        ASSERT_TRUE(flow.SaveGroupAsComponent(path, &thumbnail, u"Comp"));
    }
    TempDir dir;
};

TEST_F(Components, GroupComponentLayout)
{
    const CString path = dir / "c.box";
    MakeGroupComponent(path, u"G");
    const auto bytes = FileBytes(path);
    Load(bytes, [&](CArchive& ar) {
        // Layout read back: magic, name, thumbnail image, three ints, the group record, the object
        // count, then for each object its type, record and three ints, and a closing 0.
        int magic = 0, keep = -1, section = 0, hasGroup = 0, count = 0;
        CString name;
        ar >> magic >> name;
        EXPECT_EQ(magic, 333444);
        EXPECT_EQ(name, u"Comp");
        CISImageEx thumbnail;
        CISImageEx::Serialize(thumbnail, ar);
        EXPECT_EQ(thumbnail.m_nWidth, 16);
        EXPECT_EQ(thumbnail.m_nBpp, 24);
        ar >> keep >> section >> hasGroup;
        EXPECT_EQ(keep, 0);
        EXPECT_EQ(section, 1);
        ASSERT_EQ(hasGroup, 1);
        CGraphGroup group;
        group.Serialize(ar, 0);
        EXPECT_EQ(group.GetName(), u"G");
        ar >> count;
        ASSERT_EQ(count, 3);
        // Stored ids are 1..3 with links relative to them: the first object's link to the Main
        // Image is stored as 0 with its own flag 1, and only the last feeds the Output.
        const int mainLinks[] = {1, 0, 0}, feeds[] = {0, 0, 1}, links[] = {0, 1, 2};
        for (int i = 0; i < count; ++i)
        {
            int t = 0, mainLink = -1, feedsOutput = -1, zero = -1;
            ar >> t;
            CDataNode node;
            node.Serialize(ar, 0, 0, 0, FALSE, FALSE, 0);
            ar >> mainLink >> feedsOutput >> zero;
            EXPECT_EQ(node.m_nID, i + 1);
            EXPECT_EQ(node.m_nInput1, links[i]);
            EXPECT_EQ(mainLink, mainLinks[i]);
            EXPECT_EQ(feedsOutput, feeds[i]);
            EXPECT_EQ(zero, 0);
        }
        int end = -1;
        ar >> end;
        EXPECT_EQ(end, 0);
    });
}

TEST_F(Components, ImportedTwiceGivesTwoSeparateGroups)
{
    const CString path = dir / "c.box";
    MakeGroupComponent(path, u"");
    CGraphMaster flow;
    ASSERT_EQ(flow.ImportComponent(path, 100, 100), 1);
    ASSERT_EQ(flow.ImportComponent(path, 100, 400), 1);
    // Each import adds the counter plus one: 2 + 1 = 3 gives 4..6, then 6 + 1 = 7 gives 8..10.
    ASSERT_EQ(Ids(flow), (std::vector<int>{1, 2, 4, 5, 6, 8, 9, 10}));
    ASSERT_EQ(flow.m_Groups.GetSize(), 2);
    EXPECT_EQ(flow.m_Groups[0]->m_nID, 1);
    EXPECT_EQ(flow.m_Groups[1]->m_nID, 2);
    EXPECT_EQ(flow.m_Groups[0]->GetName(), u"Comp") << "an unnamed group takes the component's name";
    // The first object of each import loses its Main Image link.
    const int expectedLinks[][2] = {{4, 0}, {5, 4}, {6, 5}, {8, 0}, {9, 8}, {10, 9}};
    for (const auto& link : expectedLinks)
        EXPECT_EQ(flow.FindNode(link[0])->m_nInput1, link[1]) << link[0];
    for (int id : {4, 5, 6})
        EXPECT_EQ(flow.FindNode(id)->m_nGroup, 1);
    for (int id : {8, 9, 10})
        EXPECT_EQ(flow.FindNode(id)->m_nGroup, 2);
    // Object 4 stored at (200, 120), 100 right of and 20 below the group's top-left, lands at
    // (100, 400) + (100, 20) = (200, 420).
    EXPECT_EQ(CPoint(flow.FindNode(9)->m_nX, flow.FindNode(9)->m_nY), CPoint(200, 420));
    EXPECT_EQ(flow.m_nSelectedID, 9) << "the object with curve points is selected";
    EXPECT_EQ(flow.m_nNextID, 10);
}

TEST_F(Components, ImportIntoAnOpenGroupMakesNoGroup)
{
    const CString path = dir / "c.box";
    MakeGroupComponent(path, u"G");
    CGraphMaster flow;
    AddData(flow, 3, 0, 0, 0, 7);
    flow.AddGroup(7);
    flow.m_nOpenGroup = 7;
    ASSERT_EQ(flow.ImportComponent(path, 0, 0), 1);
    // Counter 3 plus one gives the imported objects 5, 6 and 7, all put into open group 7.
    EXPECT_EQ(flow.m_Groups.GetSize(), 1);
    EXPECT_EQ(flow.GetNodeCount(), 6);
    for (int id : {5, 6, 7})
        EXPECT_EQ(flow.FindNode(id)->m_nGroup, 7) << id;
}

TEST_F(Components, SingleObjectItem)
{
    CGraphMaster flow;
    AddData(flow, 3, 140, 90, 1)->m_nGroup = 0;
    flow.m_nSelectedID = 3;
    const CString path = dir / "one.fcp";
    ASSERT_TRUE(flow.SaveObjectAsComponent(path, nullptr, u"One"));
    EXPECT_FALSE(flow.SaveObjectAsComponent(dir / "missing/one.fcp", nullptr, u"One"));

    // Away from the Main Image -> Output link.
    CGraphMaster target;
    // A single item lands at the drop point itself, and counter 2 gives it id 4.
    ASSERT_EQ(target.ImportComponent(path, 30, 400), 1);
    ASSERT_EQ(Ids(target), (std::vector<int>{1, 2, 4}));
    CGraphNode* node = target.FindNode(4);
    EXPECT_EQ(CPoint(node->m_nX, node->m_nY), CPoint(30, 400));
    EXPECT_EQ(node->m_nInput1, 0) << "the links of a single item are dropped";
    EXPECT_EQ(node->m_nGroup, 0);
    EXPECT_EQ(target.m_nSelectedID, 4);
    EXPECT_EQ(target.m_Groups.GetSize(), 0);
}

TEST_F(Components, SingleObjectDroppedOnALinkJoinsItAndItsNeighboursMakeRoom)
{
    CGraphMaster flow;
    AddData(flow, 3, 140, 90, 1)->m_nGroup = 0;
    flow.m_nSelectedID = 3;
    const CString path = dir / "one.fcp";
    ASSERT_TRUE(flow.SaveObjectAsComponent(path, nullptr, u"One"));

    // Main Image (15, 15) -> A (300, 150) -> Output (700, 200); the wire from the Main Image's output
    // (115, 40) to A's input (300, 175) passes through the dropped box (200, 120, 100 x 50).
    CGraphMaster target;
    CGraphNode* a = AddData(target, 3, 300, 150, 1);
    CGraphNode* output = target.FindNode(2);
    output->m_nX = 700;
    output->m_nInput1 = 3;
    ASSERT_EQ(target.ImportComponent(path, 200, 120), 1);
    ASSERT_EQ(Ids(target), (std::vector<int>{1, 2, 3, 5}));
    const CGraphNode* node = target.FindNode(5);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(CPoint(node->m_nX, node->m_nY), CPoint(200, 120));
    // The new object takes A's place on the wire: it reads the Main Image and A now reads it.
    EXPECT_EQ(node->m_nInput1, 1);
    EXPECT_EQ(a->m_nInput1, 5);
    EXPECT_EQ(output->m_nInput1, 3);
    EXPECT_EQ(target.m_nSelectedID, 5);
    // A starts inside the box grown by 30 and moves right by its width; the Output lies below its rows.
    EXPECT_EQ(a->m_nX, 300 + 130);
    EXPECT_EQ(CPoint(output->m_nX, output->m_nY), CPoint(700, 200));
}

TEST_F(Components, RefusedFiles)
{
    CGraphMaster flow;
    // A missing file and a file whose magic is not 333444 both give 0 and add nothing.
    EXPECT_EQ(flow.ImportComponent(dir / "none.box", 0, 0), 0);
    Bytes wrong;
    wrong.I(333445).S(u"x");
    WriteBytes(dir / "wrong.box", wrong.data);
    EXPECT_EQ(flow.ImportComponent(dir / "wrong.box", 0, 0), 0);
    EXPECT_EQ(flow.GetNodeCount(), 2);

    CGraphMaster empty;
    Empty(empty);
    // With no objects there is no group to save.
    EXPECT_FALSE(empty.SaveGroupAsComponent(dir / "e.box", nullptr, u"e"));
}

TEST_F(Components, DamagedComponentImportsNothing)
{
    const CString path = dir / "c.box";
    MakeGroupComponent(path, u"G");
    const auto bytes = FileBytes(path);
    CGraphMaster flow;
    AddData(flow, 3, 0, 0, 1)->m_bMultiSelected = 1;
    const auto before = Body(flow, 1);
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        // A new file for each length: truncating one file over and over is slow on some file systems.
        const CString cutPath = dir / ("cut" + std::to_string(n) + ".box").c_str();
        // Every prefix of the file must throw, with the flow's snapshot and its groups unchanged.
        WriteBytes(cutPath, std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(n)));
        EXPECT_THROW(flow.ImportComponent(cutPath, 0, 0), CArchiveException) << n;
        EXPECT_EQ(Body(flow, 1), before) << n;
        EXPECT_EQ(flow.m_Groups.GetSize(), 0) << n;
    }
}
} // namespace
} // namespace flow_body_test
