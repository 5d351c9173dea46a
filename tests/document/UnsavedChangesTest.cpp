// Every change the user can take back by Undo, and an undo or a redo, is a change of
// the project: after a save, New Project and Open Project ask before it is dropped,
// and a further save clears it again.
#include "DocFakes.h"

#include <functional>

using namespace doctest;

namespace
{
class UnsavedChanges : public DocTest
{
protected:
    // Main Image -> Output, and two Resize objects away from both: a linked into
    // nothing, b on its own.
    void SetUp() override
    {
        a = doc.m_Flow.AddNodeAt(41, 600, 400, nullptr);
        b = doc.m_Flow.AddNodeAt(41, 900, 700, nullptr);
        ASSERT_GT(a, 2);
        ASSERT_GT(b, a);
        doc.m_Flow.StartHistory();
    }

    CGraphNode* Node(int id) { return doc.m_Flow.FindNode(id); }
    CPoint Centre(int id) { return Node(id)->GetCenter(); }
    // A press, one drag step and a release on the workspace, as the view passes them.
    void Drag(CPoint from, CPoint to)
    {
        doc.m_Flow.OnLButtonDown(from, nullptr);
        doc.m_Flow.OnMouseDrag(to, 0);
        doc.m_Flow.OnLButtonUp(to);
    }
    void Select(int id) { doc.m_Flow.m_nSelectedID = id; }
    void Paste()
    {
        Select(a);
        doc.OnEditCopy();
        workspace.pastePoint = CPoint(1200, 300);
        doc.OnEditPaste();
    }
    void GroupAAndB()
    {
        Node(a)->m_bMultiSelected = 1;
        Node(b)->m_bMultiSelected = 2;
        doc.OnGroup();
    }

    int a = 0, b = 0;
};

struct Change
{
    const char* name;
    std::function<void()> before; // done before the save (may be empty)
    std::function<void()> change; // done after it
};

} // namespace

TEST_F(UnsavedChanges, EachUndoableChangeAfterASaveMakesNewAndOpenAskAndASaveClearsIt)
{
    const std::vector<Change> changes = {
        {"paste", nullptr, [this] { Paste(); }},
        {"paste twice", nullptr,
         [this] {
             Paste();
             doc.OnEditPaste();
         }},
        {"drag", nullptr, [this] { Drag(Centre(a), Centre(a) + CPoint(60, 40)); }},
        {"a further drag of the object dragged before the save",
         [this] { Drag(Centre(a), Centre(a) + CPoint(60, 40)); },
         [this] { Drag(Centre(a), Centre(a) + CPoint(30, 20)); }},
        {"delete", nullptr,
         [this] {
             Select(a);
             doc.OnDeleteObject();
         }},
        {"reset", [this] { Node(a)->SetParamValue(0, 150); },
         [this] {
             Select(a);
             doc.OnResetObject();
         }},
        {"wire", nullptr, [this] { Drag(Node(a)->GetOutputSocketPos(), Node(b)->GetInputSocketPos(1)); }},
        {"unwire", [this] { doc.m_Flow.Connect(a, b, 1); },
         [this] { Drag(Node(b)->GetInputSocketPos(1), CPoint(1500, 1500)); }},
        {"group", nullptr, [this] { GroupAAndB(); }},
        {"circuit board", [this] { GroupAAndB(); }, [this] { doc.OnMakeCircuitBoard(); }},
        {"object crumbs", nullptr, [this] { doc.AddObjectsFromCrumbs(u"ID3, 41, 0, 0, 10, 10, 0, P, 150"); }},
        {"parameters group", nullptr, [this] { doc.AddParametersGroupObject(); }},
        {"undo", [this] { Paste(); }, [this] { doc.OnEditUndo(); }},
        {"redo",
         [this] {
             Paste();
             doc.OnEditUndo();
         },
         [this] { doc.OnEditRedo(); }},
    };
    const CString saved = CString::FromUtf8(dir.Utf8("saved.flow"));
    const CString other = CString::FromUtf8(dir.Utf8("other.flow"));
    ASSERT_TRUE(doc.WriteProjectFile(other));
    for (const Change& c : changes)
    {
        SCOPED_TRACE(c.name);
        // Each change starts from the same flow with its own history.
        ASSERT_TRUE(doc.OpenFileByType(other));
        doc.m_Flow.m_nSelectedID = doc.m_Flow.m_nMainImageID;
        if (c.before)
            c.before();
        ASSERT_TRUE(doc.DoSave(saved));
        ASSERT_FALSE(doc.IsModified());
        const std::string atSave = Body(doc.m_Flow);

        c.change();
        const std::string changed = Body(doc.m_Flow);
        EXPECT_TRUE(changed != atSave) << "the change changed the flow";
        EXPECT_TRUE(doc.IsModified());

        // Cancel in the question keeps the flow, its name and the mark.
        shell.answer = IDCANCEL;
        shell.asked.clear();
        EXPECT_FALSE(doc.NewDocumentFile());
        EXPECT_FALSE(doc.OpenDocumentFile(other));
        EXPECT_EQ(shell.asked, (std::vector<std::string>{"saved.flow", "saved.flow"}));
        EXPECT_TRUE(Body(doc.m_Flow) == changed) << "the flow is kept";
        EXPECT_EQ(Utf8(doc.GetPathName()), Utf8(saved));
        EXPECT_TRUE(doc.IsModified());

        // A save clears it: New goes ahead without a word.
        ASSERT_TRUE(doc.DoFileSave());
        EXPECT_FALSE(doc.IsModified());
        shell.asked.clear();
        EXPECT_TRUE(doc.NewDocumentFile());
        EXPECT_TRUE(shell.asked.empty());
        EXPECT_EQ(doc.m_Flow.GetNodeCount(), 2) << "the default flow";
        EXPECT_FALSE(doc.IsModified()) << "a new project is unchanged";
    }
}
