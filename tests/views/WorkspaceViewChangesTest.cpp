// What the user changes on the workspace with the mouse and the keys after a save is a
// change of the project: a project dropped on the view then asks before it replaces it.

#include "WorkspaceViewTest.h"

namespace workspace_view_test
{
namespace
{
TEST_F(WorkspaceView, EachChangeOnTheWorkspaceAfterASaveMakesADroppedProjectAsk)
{
    TempDir dir;
    const CString saved = CString::FromUtf8(dir.Path() + "/saved.flow");
    const std::u16string dropped = CString::FromUtf8(dir.Path() + "/dropped.flow").GetString();
    {
        CGlowFurnaceDoc other;
        other.m_Flow.NewFlow();
        ASSERT_TRUE(other.WriteProjectFile(dropped.c_str()));
    }
    SetMessageBoxHook([](const CString&, UINT) { return IDYES; });
    view.m_bAutoBump = 0;
    // A press, two steps of the pointer and a release in the view's window.
    auto drag = [&](CPoint from, CPoint to) {
        gf::testing::MouseDown(view.m_hWnd, POINT{from.x, from.y});
        Pump();
        gf::testing::MouseMove(view.m_hWnd, POINT{(from.x + to.x) / 2, (from.y + to.y) / 2});
        Pump();
        gf::testing::MouseMove(view.m_hWnd, POINT{to.x, to.y});
        Pump();
        gf::testing::MouseUp(view.m_hWnd, POINT{to.x, to.y});
        Pump();
    };
    struct Change
    {
        const char* name;
        bool linked; // A wired into B before the save
        std::function<void(CGraphNode* a, CGraphNode* b)> make;
    };
    const std::vector<Change> changes = {
        {"an object dragged", false,
         [&](CGraphNode* a, CGraphNode*) { drag(a->GetCenter(), a->GetCenter() + CPoint(80, 60)); }},
        {"a link drawn", false,
         [&](CGraphNode* a, CGraphNode* b) { drag(a->GetOutputSocketPos(), b->GetInputSocketPos(1)); }},
        {"a link torn off", true,
         [&](CGraphNode*, CGraphNode* b) { drag(b->GetInputSocketPos(1), CPoint(700, 550)); }},
        {"Delete", false,
         [&](CGraphNode* a, CGraphNode*) {
             doc.m_Flow.m_nSelectedID = a->m_nID;
             Key(VK_DELETE);
         }},
        {"Backspace", false,
         [&](CGraphNode*, CGraphNode* b) {
             doc.m_Flow.m_nSelectedID = b->m_nID;
             Key(VK_BACK);
         }},
    };
    for (const Change& c : changes)
    {
        SCOPED_TRACE(c.name);
        doc.OnNewDocument();
        CGraphNode* a = AddPlain(doc.m_Flow, u"A", u"", 200, 300);
        CGraphNode* b = AddPlain(doc.m_Flow, u"B", u"", 450, 420);
        if (c.linked)
            doc.m_Flow.Connect(a->m_nID, b->m_nID, 1);
        doc.m_Flow.StartHistory();
        ASSERT_TRUE(doc.WriteProjectFile(saved));
        ASSERT_FALSE(doc.IsModified());
        const int steps = UndoSteps();

        c.make(a, b);
        EXPECT_EQ(UndoSteps(), steps + 1) << "one step to undo";
        EXPECT_TRUE(doc.IsModified());

        // The project dropped on the view asks first; Cancel keeps the flow.
        const int objects = doc.m_Flow.GetNodeCount();
        shell.asked = 0;
        shell.answer = IDCANCEL;
        ASSERT_TRUE(gf::ui::DropFiles(frame.m_hWnd, POINT{400, 300}, {dropped}));
        Pump();
        EXPECT_EQ(shell.asked, 1);
        EXPECT_EQ(doc.m_Flow.GetNodeCount(), objects);
        EXPECT_TRUE(doc.IsModified());
    }
}
} // namespace
} // namespace workspace_view_test
