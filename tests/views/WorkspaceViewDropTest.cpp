// Files, kinds and strip images dropped on the workspace view, and where pastes land.

#include "WorkspaceViewTest.h"

namespace workspace_view_test
{
namespace
{
// --- Drops ---

TEST(WorkspaceDropClasses, TheLastFourCharactersDecide)
{
    using V = CImageConnectionView;
    // Only the last four characters count, and case is ignored. "JPEG" and ".jpeg" end in "jpeg"
    // and are ignored, and a bare "png" is too short to end in ".png".
    const struct
    {
        const char16_t* name;
        V::DropClass c;
    } cases[] = {
        {u"/a/b.png", V::kDropImage},        {u"PHOTO.JPG", V::kDropImage},
        {u"x.Tif", V::kDropImage},           {u"x.psd", V::kDropImage},
        {u"picture.jpeg", V::kDropIgnored},  {u"photo.JPEG", V::kDropIgnored},
        {u"p.flow", V::kDropProject},        {u"c.box", V::kDropComponent},
        {u"e.vfbox", V::kDropVirtualEffect}, {u"a.farch", V::kDropIgnored},
        {u"a.fcp", V::kDropIgnored},         {u"png", V::kDropIgnored},
    };
    for (const auto& c : cases)
        EXPECT_EQ(V::ClassifyDroppedFile(c.name), c.c) << CString(c.name).ToUtf8();
}

// A picture file of the test's folder, written for real.
static std::u16string WriteDropPicture(const TempDir& dir, const char* name, int type)
{
    // Writes a 6×4 24-bit picture filled with the byte 90; a 0 from Create and Save means success.
    // EXPECT is used instead of ASSERT because a function that returns a value cannot hold gtest's
    // ASSERT.
    CISImageEx img;
    EXPECT_EQ(img.Create(6, 4, 24), 0);
    std::memset(img.GetBits(), 90, static_cast<size_t>(img.GetRowBytes()) * 4);
    const CString path = CString::FromUtf8(dir.Path() + "/" + name);
    EXPECT_EQ(img.Save(path, type), 0);
    return std::u16string(path.GetString());
}

TEST_F(WorkspaceView, ImagesDroppedOnEmptyWorkspaceBecomeImageObjectsInARow)
{
    TempDir dir;
    const std::u16string a_png = WriteDropPicture(dir, "a.png", IMAGEFILE_PNG);
    const std::u16string b_jpg = WriteDropPicture(dir, "b.jpg", IMAGEFILE_JPG);
    PointAt(400, 300);
    Pump();
    const int before = doc.m_Flow.GetNodeCount();
    // Both files land at the pointer's place, so the pointer is placed there first.
    ASSERT_TRUE(gf::ui::DropFiles(frame.m_hWnd, POINT{400, 300}, {a_png, b_jpg}));
    Pump();
    ASSERT_EQ(doc.m_Flow.GetNodeCount(), before + 2);
    CGraphNode* a = doc.m_Flow.m_Nodes[before];
    CGraphNode* b = doc.m_Flow.m_Nodes[before + 1];
    EXPECT_EQ(a->m_nType, NODE_INPUT);
    // The first object's corner is 50 left of and 25 above the drop point (400,300). The second
    // sits 50 right of and 35 below the first.
    EXPECT_EQ(CPoint(a->m_nX, a->m_nY), CPoint(350, 275));
    EXPECT_EQ(CPoint(b->m_nX, b->m_nY), CPoint(400, 310));
    EXPECT_EQ(Utf8(b->GetParamLabel(1)), Utf8(CString(b_jpg.c_str())));
    // Both objects come from one drop, so together they make a single undo step.
    EXPECT_EQ(UndoSteps(), 1);
    EXPECT_TRUE(doc.IsModified());
}

// Dropped files that are no pictures are told in one message and become no
// objects; the good ones of the same drop are placed. A drop on an Image object
// keeps its file when the new one is bad.
TEST_F(WorkspaceView, BadPicturesDroppedOnTheWorkspaceAreToldAndAddNothing)
{
    std::vector<std::string> told;
    // Only the message function is replaced, and only while this object lives. Each text is
    // recorded and answered OK.
    const DocumentAnswers answers([&](const CString& text, UINT) {
        told.push_back(Utf8(text));
        return IDOK;
    });
    TempDir dir;
    const std::u16string good = WriteDropPicture(dir, "good.png", IMAGEFILE_PNG);
    const std::string base = dir.Path() + "/";
    std::ofstream(base + "empty.jpg").close();
    std::ofstream(base + "notes.png") << "no picture here";
    std::filesystem::create_directory(base + "folder.bmp");
    // Four ways to fail: an empty file, text under a picture name, a folder with a picture name,
    // and a path that does not exist.
    const std::u16string bad[] = {CString::FromUtf8(base + "empty.jpg").GetString(),
                                  CString::FromUtf8(base + "notes.png").GetString(),
                                  CString::FromUtf8(base + "folder.bmp").GetString(),
                                  CString::FromUtf8(base + "gone.tif").GetString()};
    PointAt(400, 300);
    Pump();
    const int before = doc.m_Flow.GetNodeCount();
    for (const std::u16string& file : bad)
    {
        SCOPED_TRACE(Utf8(CString(file.c_str())));
        told.clear();
        ASSERT_TRUE(gf::ui::DropFiles(frame.m_hWnd, POINT{400, 300}, {file}));
        Pump();
        ASSERT_EQ(told.size(), 1u);
        // rfind with position 0 is a starts-with test: the message must begin with "Cannot open",
        // the file's name and a line break.
        EXPECT_EQ(told[0].rfind("Cannot open " + Utf8(gf::PathFileName(CString(file.c_str()))) + "\n", 0), 0u)
            << told[0];
        EXPECT_EQ(doc.m_Flow.GetNodeCount(), before);
        EXPECT_FALSE(doc.IsModified());
        EXPECT_EQ(UndoSteps(), 0);
    }

    told.clear();
    // In a mixed drop the two bad files are told together by their count in one message, and the
    // good file still becomes an object.
    ASSERT_TRUE(gf::ui::DropFiles(frame.m_hWnd, POINT{400, 300}, {bad[0], good, bad[1]}));
    Pump();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind("Cannot open 2 files\n", 0), 0u) << told[0];
    ASSERT_EQ(doc.m_Flow.GetNodeCount(), before + 1);
    CGraphNode* image = doc.m_Flow.m_Nodes[before];
    EXPECT_EQ(image->GetParamLabel(1), CString(good.c_str()));

    // Onto the Image object just made: a bad file leaves it with its own.
    PointAt(image->m_nX + 20, image->m_nY + 10);
    Pump();
    told.clear();
    // The point 20 right of and 10 below the object's corner lies on the object, so the drop goes
    // to it instead of making a new one.
    ASSERT_TRUE(gf::ui::DropFiles(frame.m_hWnd, POINT{image->m_nX + 20, image->m_nY + 10}, {bad[1]}));
    Pump();
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(image->GetParamLabel(1), CString(good.c_str()));
    EXPECT_EQ(doc.m_Flow.GetNodeCount(), before + 1);
}

TEST_F(WorkspaceView, OnlyTheFirstProjectOfADropIsOpenedAfterTheSaveQuestion)
{
    TempDir dir;
    const CString project = CString::FromUtf8(dir.Path() + "/b.flow");
    {
        CGlowFurnaceDoc other;
        other.m_Flow.NewFlow();
        AddPlain(other.m_Flow, u"From File", u"", 600, 600);
        ASSERT_TRUE(other.WriteProjectFile(project));
    }
    // A modified document makes the drop ask about saving first; shell.asked counts the questions.
    doc.SetModifiedFlag(TRUE);
    PointAt(400, 300);
    ASSERT_TRUE(
        gf::ui::DropFiles(frame.m_hWnd, POINT{400, 300},
                          {u"/nowhere/a.png", std::u16string(project.GetString()), u"/nowhere/c.png"}));
    Pump();
    EXPECT_EQ(shell.asked, 1);
    // The two picture paths do not exist and no Image object is made for them. The flow becomes
    // the project's, with "From File" as its third object.
    ASSERT_EQ(doc.m_Flow.GetNodeCount(), 3);
    EXPECT_EQ(Utf8(doc.m_Flow.m_Nodes[2]->m_strName), "From File");
    for (CGraphNode* node : doc.m_Flow.m_Nodes)
        EXPECT_NE(node->m_nType, NODE_INPUT);
}

TEST_F(WorkspaceView, AProjectDropCancelledAtTheSaveQuestionChangesNothing)
{
    AddPlain(doc.m_Flow, u"Mine", u"", 500, 400);
    doc.SetModifiedFlag(TRUE);
    // Cancel at the save question stops the load, so the flow keeps its own two objects plus
    // "Mine".
    shell.answer = IDCANCEL;
    ASSERT_TRUE(gf::ui::DropFiles(frame.m_hWnd, POINT{400, 300}, {u"/nowhere/b.flow"}));
    Pump();
    EXPECT_EQ(shell.asked, 1);
    EXPECT_EQ(doc.m_Flow.GetNodeCount(), 3);
}

// A flow that replaced another starts its own history: Backspace deletes from
// it, Undo brings the object back, and no Undo reaches the flow from before.
TEST_F(WorkspaceView, UndoAfterAReplacingLoadBringsBackTheDeletedObjectNeverTheOldFlow)
{
    TempDir dir;
    const CString project = CString::FromUtf8(dir.Path() + "/b.flow");
    {
        CGlowFurnaceDoc other;
        other.m_Flow.NewFlow();
        AddPlain(other.m_Flow, u"From File", u"", 600, 600);
        ASSERT_TRUE(other.WriteProjectFile(project));
    }
    // Each way of replacing the flow goes through the same steps: opening an example and dropping
    // a project.
    const std::vector<std::function<void()>> loads = {
        [&] { doc.OpenExample(u"soft-glow.flow"); },
        [&] {
            ASSERT_TRUE(gf::ui::DropFiles(frame.m_hWnd, POINT{400, 300}, {std::u16string(project.GetString())}));
            Pump();
        },
    };
    for (size_t i = 0; i < loads.size(); ++i)
    {
        SCOPED_TRACE(i);
        doc.OnNewDocument();
        AddPlain(doc.m_Flow, u"Mine", u"", 500, 400);
        // Two checkpoints give the old flow undo history that must not be reachable after the
        // load.
        doc.m_Flow.Checkpoint();
        AddPlain(doc.m_Flow, u"Mine too", u"", 500, 500);
        doc.m_Flow.Checkpoint();
        doc.SetModifiedFlag(TRUE);
        shell.asked = 0;
        // "No" declines saving, so the load goes ahead.
        shell.answer = IDNO;
        loads[i]();
        EXPECT_EQ(shell.asked, 1) << "unsaved work is offered for saving first";
        const int loaded = doc.m_Flow.GetNodeCount();
        ASSERT_GT(loaded, 2);
        for (CGraphNode* node : doc.m_Flow.m_Nodes)
            ASSERT_NE(Utf8(node->m_strName).rfind("Mine", 0), 0u);
        // The loaded flow starts with one undo step and nothing to redo.
        EXPECT_EQ(UndoSteps(), 1);
        EXPECT_TRUE(doc.m_Flow.m_RedoList.IsEmpty());

        // The third object is used so that an object of the loaded content is deleted, not one of
        // the first two.
        CGraphNode* victim = doc.m_Flow.m_Nodes[2];
        ASSERT_GT(victim->m_nID, 2);
        const int victimId = victim->m_nID;
        doc.m_Flow.m_nSelectedID = victimId;
        Key(VK_BACK);
        ASSERT_EQ(doc.m_Flow.GetNodeCount(), loaded - 1);
        doc.OnEditUndo();
        EXPECT_EQ(doc.m_Flow.GetNodeCount(), loaded);
        EXPECT_NE(doc.m_Flow.FindNode(victimId), nullptr) << "the deleted object is back";
        // These Undos go past the start of the new history and must leave the loaded flow as it
        // is.
        doc.OnEditUndo();
        doc.OnEditUndo();
        EXPECT_EQ(doc.m_Flow.GetNodeCount(), loaded);
        for (CGraphNode* node : doc.m_Flow.m_Nodes)
            EXPECT_NE(Utf8(node->m_strName).rfind("Mine", 0), 0u) << "never the flow from before the load";
        doc.m_Flow.Stop();
    }
}

TEST_F(WorkspaceView, AComponentDropOnlyOffersTheUserLibrary)
{
    std::vector<std::string> asked;
    int answer = IDNO;
    // Each question is recorded and given the current answer, which the test changes between the
    // two drops.
    SetMessageBoxHook(
        [&](const CString& text, UINT)
        {
            asked.push_back(Utf8(text));
            return answer;
        });
    ASSERT_TRUE(gf::ui::DropFiles(frame.m_hWnd, POINT{400, 300}, {u"/lib/Glow.box", u"/nowhere/a.png"}));
    Pump();
    // The picture in the same drop raises no question of its own; only the component's reaches the
    // hook.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0],
              "Add Component to User Library\nAdd the component 'Glow.box' file to the User Library?");
    // Declining means the frame is not asked to import the component.
    EXPECT_FALSE(frame.Called("ImportComponent /lib/Glow.box"));
    answer = IDYES;
    ASSERT_TRUE(gf::ui::DropFiles(frame.m_hWnd, POINT{400, 300}, {u"/lib/Glow.box"}));
    Pump();
    EXPECT_TRUE(frame.Called("ImportComponent /lib/Glow.box"));
    // Importing touches the library only: the flow keeps its two objects and stays unmodified.
    EXPECT_EQ(doc.m_Flow.GetNodeCount(), 2);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(WorkspaceView, ADropOfIgnoredFilesLeavesTheDocumentUnmodified)
{
    // Each name is one the classification table marks as ignored.
    ASSERT_TRUE(gf::ui::DropFiles(frame.m_hWnd, POINT{400, 300}, {u"/x/a.farch", u"/x/b.fcp", u"/x/c.jpeg"}));
    Pump();
    EXPECT_EQ(doc.m_Flow.GetNodeCount(), 2);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(UndoSteps(), 0);
}

TEST_F(WorkspaceView, DroppedKindsArePlacedByTheirOffsetFromThePointer)
{
    view.m_bAutoBump = 0;
    // No link under the drop point.
    doc.m_Flow.FindNode(doc.m_Flow.m_nOutputID)->m_nInput1 = 0;
    const struct
    {
        int kind, x, y;
    } cases[] = {{NODE_PIN, 180, 93}, {NODE_GAUSSIANBLUR, 150, 75}};
    for (const auto& c : cases)
    {
        PointAt(200, 100);
        // Hand mode is set so the test can see a drop return the view to normal mode.
        view.m_nMode = CImageConnectionView::kModeHand;
        const int steps = UndoSteps();
        EXPECT_EQ(view.SendMessage(WM_DROP_OBJECT, static_cast<WPARAM>(c.kind), 0), 1);
        CGraphNode* node = doc.m_Flow.GetSelectedNode();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->m_nType, c.kind);
        EXPECT_EQ(CPoint(node->m_nX, node->m_nY), CPoint(c.x, c.y)) << c.kind;
        EXPECT_EQ(view.m_nMode, CImageConnectionView::kModeNormal);
        EXPECT_EQ(UndoSteps(), steps + 1);
        // Deleting the node lets the next case start from the same flow.
        doc.m_Flow.DeleteNode(node->m_nID);
    }
}

TEST_F(WorkspaceView, ADropNamingNoKindCreatesNothingAndTakesNoCheckpoint)
{
    PointAt(200, 100);
    const int count = doc.m_Flow.GetNodeCount();
    // A kind of -1 names no kind; the message still reports 1 but nothing is added.
    EXPECT_EQ(view.SendMessage(WM_DROP_OBJECT, static_cast<WPARAM>(static_cast<unsigned int>(-1)), 0), 1);
    EXPECT_EQ(doc.m_Flow.GetNodeCount(), count);
    EXPECT_EQ(UndoSteps(), 0);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(WorkspaceView, AStripImageOnEmptySpaceBecomesAnImageObject)
{
    PointAt(600, 500);
    const CString path = u"/pictures/c.png";
    EXPECT_EQ(view.SendMessage(WM_DROP_IMAGEFILE, 3, reinterpret_cast<LPARAM>(&path)), 1);
    CGraphNode* node = doc.m_Flow.GetSelectedNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->m_nType, NODE_INPUT);
    // The image object's corner is placed 50 left of and 25 above the pointer at (600,500).
    EXPECT_EQ(CPoint(node->m_nX, node->m_nY), CPoint(550, 475));
    EXPECT_EQ(Utf8(node->GetParamLabel(1)), "/pictures/c.png");
    EXPECT_EQ(UndoSteps(), 1);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(WorkspaceView, AStripImageOnAnImageObjectReplacesItsFileAndResetsItsCrop)
{
    const int id = doc.m_Flow.AddImageNode(u"/pictures/old.png", 400, 300);
    auto* image = dynamic_cast<CGraphInput*>(doc.m_Flow.FindNode(id));
    ASSERT_NE(image, nullptr);
    // The crop and angle are set to non-zero values so the test can see the new file reset them to
    // 0.
    image->m_dCropLeft = 0.3;
    image->m_dAngle = 0.5;
    const int count = doc.m_Flow.GetNodeCount();
    // (420,320) lies inside the image object made at (400,300).
    PointAt(420, 320);
    const CString path = u"/pictures/new.png";
    view.SendMessage(WM_DROP_IMAGEFILE, 0, reinterpret_cast<LPARAM>(&path));
    EXPECT_EQ(doc.m_Flow.GetNodeCount(), count);
    EXPECT_EQ(Utf8(image->GetParamLabel(1)), "/pictures/new.png");
    EXPECT_EQ(image->m_dCropLeft, 0.0);
    EXPECT_EQ(image->m_dAngle, 0.0);
    EXPECT_EQ(UndoSteps(), 1);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(WorkspaceView, PasteAndInsertPoints)
{
    view.ScrollTo(100, 40, TRUE);
    PointAt(300, 200);
    // Scrolled by (100,40) with the pointer at (300,200), the paste point is (300+100-50,
    // 200+40-50) = (350,190). The insert point ignores the pointer: a third across and half down,
    // plus the scroll.
    EXPECT_EQ(view.GetPastePoint(), CPoint(350, 190));
    EXPECT_EQ(view.GetInsertPoint(), CPoint(kWidth / 3 + 100, kHeight / 2 + 40));
    PointAt(-30, 200);
    gf::testing::MouseMove(frame.m_hWnd, POINT{900, 700});
    // With the pointer left of the view and then moved off it, the paste point is (200,90) instead
    // of following the pointer.
    EXPECT_EQ(view.GetPastePoint(), CPoint(200, 90));
}
} // namespace
} // namespace workspace_view_test
