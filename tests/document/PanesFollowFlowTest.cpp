// The panes follow the flow: after every command that adds, removes or replaces
// objects, the Adjustment pane shows the flow's selected object (or its current
// group, or nothing) and the status bar counts the objects that are there. The
// pane stand-in keeps an id only, as the Adjustment pane does, and reads the shown
// object through the flow after each command, so that under GF_ASAN a pane left
// with an object that has gone is a report, not a quiet wrong value.
#include "DocFakes.h"

#include "document/DocCommandIds.h"
#include "flow/GraphGroup.h"

#include <functional>

using namespace doctest;

namespace
{
class PanesFollowFlow : public DocTest
{
protected:
    PanesFollowFlow()
    {
        // Main Image -> Resize -> Output, and a second Resize beside it: two objects to group.
        CGraphMaster& flow = doc.m_Flow;
        first = flow.AddNodeAt(NODE_RESIZE, 300, 100, nullptr);
        flow.Connect(flow.m_nMainImageID, first, 1);
        flow.Connect(first, flow.m_nOutputID, 1);
        second = flow.AddNodeAt(NODE_RESIZE, 300, 300, nullptr);
        flow.Checkpoint();
        ShowSelected(second);
    }

    // The user clicks an object: it is selected and the panes show it.
    void ShowSelected(int id)
    {
        doc.m_Flow.m_nSelectedID = id;
        doc.UpdatePanels(1);
        ASSERT_EQ(frame.shownObject, id);
    }

    // What the panes show matches the flow: the selected object, else the current group,
    // else nothing; and the counts are the flow's.
    void ExpectPanesFollow(const std::string& command)
    {
        SCOPED_TRACE(command);
        CGraphMaster& flow = doc.m_Flow;
        CGraphNode* selected = flow.GetSelectedNode();
        if (selected)
        {
            EXPECT_EQ(frame.shownObject, selected->m_nID);
        }
        else if (CGraphGroup* group = flow.GetCurrentGroup())
        {
            EXPECT_EQ(frame.shownObject, 0);
            EXPECT_EQ(frame.shownGroup, group->m_nID);
        }
        else
        {
            EXPECT_EQ(frame.shownObject, 0);
        }
        if (frame.shownObject)
        {
            // A slider move reaches the object through the flow, by the id the pane keeps.
            CGraphNode* shown = flow.FindNode(frame.shownObject);
            ASSERT_NE(shown, nullptr) << "the pane shows an object that left the flow";
            EXPECT_EQ(shown->m_strName, frame.shownName);
            shown->SetParamValue(0, shown->GetParamValue(0));
        }
        CString counts;
        counts.Format(u"Objects: %d, Groups: %d", flow.GetNodeCount(), static_cast<int>(flow.m_Groups.GetSize()));
        EXPECT_EQ(Utf8(frame.status), Utf8(counts));
    }

    int first = 0, second = 0;
};
} // namespace

TEST_F(PanesFollowFlow, EveryCommandThatChangesTheObjectsLeavesThePanesOnTheFlowAsItIs)
{
    SetMessageBoxHook([](const CString&, UINT) { return IDYES; });
    const std::string project = dir.Utf8("two.flow");
    ASSERT_TRUE(doc.OnSaveDocument(CString::FromUtf8(project)));

    struct Step
    {
        const char* name;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"Delete", [&] { doc.OnDeleteObject(); }},
        {"Undo brings the deleted object back", [&] { doc.OnEditUndo(); }},
        {"Redo deletes it again", [&] { doc.OnEditRedo(); }},
        {"Undo once more", [&] { doc.OnEditUndo(); }},
        {"Cut (no handler)", [&] { workspace.OnCmdMsg(doccmd::kEditCut, CN_COMMAND, nullptr); }},
        {"Copy and Paste",
         [&]
         {
             ShowSelected(second);
             doc.OnEditCopy();
             doc.OnEditPaste();
         }},
        {"Undo the paste while its object is shown",
         [&]
         {
             int pasted = 0;
             for (CGraphNode* node : doc.m_Flow.m_Nodes)
                 pasted = node->m_nID; // the last one added
             ShowSelected(pasted);
             doc.OnEditUndo();
         }},
        {"Group",
         [&]
         {
             doc.m_Flow.FindNode(first)->m_bMultiSelected = 1;
             doc.m_Flow.FindNode(second)->m_bMultiSelected = 2;
             doc.OnGroup();
         }},
        {"Ungroup", [&] { doc.OnUngroup(); }},
        {"Undo the ungroup", [&] { doc.OnEditUndo(); }},
        {"Object Crumbs' Add of three linked objects",
         [&] { doc.AddObjectsFromCrumbs(u"ID1, 41, 0, 0, 10, 10, 0, P\r\nID2, 41, 1, 0, 200, 10, 0, P\r\n"
                                        u"ID3, 41, 2, 0, 400, 10, 0, P"); }},
        {"Open a project",
         [&]
         {
             ShowSelected(second);
             doc.OpenFileByType(CString::FromUtf8(project));
         }},
    };
    for (const Step& step : steps)
    {
        step.run();
        ExpectPanesFollow(step.name);
    }
}

TEST_F(PanesFollowFlow, UndoOfAnAddedObjectTakesItOutOfThePane)
{
    const int added = doc.m_Flow.AddNodeAt(NODE_RESIZE, 500, 100, nullptr);
    doc.m_Flow.Checkpoint();
    ShowSelected(added);
    doc.OnEditUndo();
    ASSERT_EQ(doc.m_Flow.FindNode(added), nullptr);
    EXPECT_NE(frame.shownObject, added);
    ExpectPanesFollow("Undo");
    EXPECT_EQ(Utf8(frame.status), "Objects: 4, Groups: 0");
}

TEST_F(PanesFollowFlow, ObjectCrumbsCountTheAddedObjects)
{
    EXPECT_EQ(doc.AddObjectsFromCrumbs(u"ID1, 41, 0, 0, 10, 10, 0, P\r\nID2, 41, 1, 0, 200, 10, 0, P"), 2);
    EXPECT_EQ(Utf8(frame.status), "Objects: 6, Groups: 0");
}

TEST_F(PanesFollowFlow, PasteCountsThePastedObjects)
{
    doc.OnEditCopy();
    doc.OnEditPaste();
    doc.OnEditPaste();
    EXPECT_EQ(Utf8(frame.status), "Objects: 6, Groups: 0");
}
