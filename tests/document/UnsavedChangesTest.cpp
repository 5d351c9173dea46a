// The project is changed exactly when what a save writes has changed: after a save,
// every change of the flow, with an undo step or without one (a wrap, the effect
// editor, publishing, bypass, group toggles), makes New Project and Open Project ask
// before it is dropped, and a further save clears it again; a selection, a rubber
// band, a scroll or a zoom asks nothing.
#include "DocFakes.h"

#include <functional>

using namespace doctest;

namespace
{
class UnsavedChanges : public EffectDocTest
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
    // The effect editor answered with OK in group mode after edit made its changes.
    void EditGroup(const std::function<void(CVirtualDeviceDlg&)>& edit)
    {
        doc.editor = [edit](CVirtualDeviceDlg& dialog)
        {
            dialog.FillFromFlow();
            if (edit)
                edit(dialog);
            dialog.StoreIntoGroup();
            return INT_PTR(IDOK);
        };
    }
    // The flow inside the selected effect.
    CGraphMaster& InnerFlow()
    {
        auto* effect = dynamic_cast<CGraphVirtualDevice*>(doc.m_Flow.GetSelectedNode());
        EXPECT_NE(effect, nullptr);
        return effect ? effect->m_Flow : doc.m_Flow;
    }
    // A preview region of the main image (a small picture loaded first): the part
    // shown and the zoom.
    void ShowRegion(int left, int top, double zoom)
    {
        if (!doc.IsMainImageValid())
        {
            const std::string picture = dir.Utf8("main.png");
            WritePicture(picture, IMAGEFILE_PNG);
            ASSERT_TRUE(doc.LoadMainImage(CString::FromUtf8(picture), 1));
        }
        doc.SetPreviewRegionAndProcess(left, top, left + 400, top + 300, zoom);
        // As the run it starts does: the counts reset, the size and zoom told to the objects.
        doc.m_Flow.ResetForPreview();
        doc.m_Flow.SendSizeInfo(6, 4, 0, 0, 1, 1, zoom);
    }

    int a = 0, b = 0;
};

struct Change
{
    const char* name;
    std::function<void()> before; // done before the save (may be empty)
    std::function<void()> change; // done after it
    bool asks = true;             // false: nothing a save writes changed
};

} // namespace

TEST_F(UnsavedChanges, EachChangeAfterASaveMakesNewAndOpenAskAndASelectionScrollOrZoomDoesNot)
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
        // Changes that take no undo step.
        {"wrap into a virtual effect", [this] { doc.m_Flow.Connect(doc.m_Flow.m_nMainImageID, a, 1); },
         [this] {
             doc.editor = [](CVirtualDeviceDlg& dialog)
             {
                 dialog.m_strTitle = u"Wrapped";
                 return CreateLikeOK(dialog);
             };
             ASSERT_TRUE(doc.CreateVirtualEffect(0));
         }},
        {"effect editor: title and colours", [this] { doc.AddParametersGroupObject(); },
         [this] {
             EditGroup([](CVirtualDeviceDlg& dialog) {
                 dialog.m_strTitle = u"Glow";
                 dialog.m_clrBox = 0x102030;
                 dialog.m_clrText = 0x405060;
             });
             doc.EditParametersGroup();
         }},
        {"publish a parameter", [this] { doc.AddParametersGroupObject(); },
         [this] {
             EditGroup(nullptr);
             doc.AddParameterToGroup(a, 1);
         }},
        {"bypass", [this] { Select(a); }, [this] { doc.OnBypassObject(); }},
        {"beams", [this] { Select(a); }, [this] { doc.OnConnectWithBeams(); }},
        {"original size",
         [this] {
             Node(a)->m_nWidth += 40;
             Select(a);
         },
         [this] { doc.OnRestoreBoxSize(); }},
        {"ungroup", [this] { GroupAAndB(); }, [this] { doc.OnUngroup(); }},
        {"black box", [this] { GroupAAndB(); }, [this] { doc.OnMinimizeToBlackBox(); }},
        {"device box", [this] { GroupAAndB(); }, [this] { doc.OnDeviceBox(); }},
        {"remove from group",
         [this] {
             GroupAAndB();
             Select(a);
         },
         [this] { doc.OnRemoveFromGroup(); }},
        // What changes no byte a save writes.
        {"a band over nothing", nullptr, [this] { Drag(CPoint(1300, 1000), CPoint(1600, 1300)); }, false},
        {"a band around objects", nullptr, [this] { Drag(CPoint(550, 350), CPoint(1200, 1000)); }, false},
        {"a click selection", nullptr, [this] { Drag(Centre(b), Centre(b)); }, false},
        {"a scroll", [this] { ShowRegion(0, 0, 1.0); }, [this] { ShowRegion(200, 100, 1.0); }, false},
        {"a zoom after an export's run", [this] { doc.m_Flow.ResetForFinal(); },
         [this] { ShowRegion(0, 0, 2.0); }, false},
        {"a zoom over a wrapped flow after its full-size run",
         [this] {
             doc.m_Flow.Connect(doc.m_Flow.m_nMainImageID, a, 1);
             doc.editor = CreateLikeOK;
             ASSERT_TRUE(doc.CreateVirtualEffect(0));
             InnerFlow().ResetForFinal(); // as the effect's run at the picture's own size leaves it
         },
         [this] {
             ShowRegion(0, 0, 2.0);
             InnerFlow().ResetForPreview(); // as the effect's run of a smaller preview does
         },
         false},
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
        if (!c.asks)
        {
            // Nothing to ask about: New goes ahead without a word.
            EXPECT_FALSE(doc.IsModified());
            shell.answer = IDCANCEL;
            shell.asked.clear();
            EXPECT_TRUE(doc.SaveModified()) << "as Open and Exit ask";
            EXPECT_TRUE(doc.NewDocumentFile());
            EXPECT_TRUE(shell.asked.empty());
            continue;
        }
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
