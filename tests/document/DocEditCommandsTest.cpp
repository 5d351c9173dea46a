// The Edit menu of the document: the object clipboard, pictures pasted from the
// system clipboard, undo and redo around the painted masks and the main image,
// Select All and the save reminder.
#include "DocFakes.h"

#include "document/DocCommandIds.h"
#include "objects/compose/compositing/GraphMask.h"
#include "platform/base/Memory.h"
#include "platform/files/Paths.h"
#include "platform/imagelib/GdiBridge.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Testing.h"

#include <algorithm>
#include <cstring>
#include <memory>

using namespace doctest;

namespace
{
// A packed bottom-up 24-bit DIB of w x h whose pixel (x, y from the top) is
// R = 10 + x, G = 20 + y, B = 30 + x + y.
HGLOBAL MakeCoordinateDib(int w, int h)
{
    // Header fields: its own size, width, a positive height for a bottom-up image, one plane, 24
    // bits, uncompressed; the remaining fields are 0.
    BITMAPINFOHEADER header{sizeof header, w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // Each row is padded to a multiple of four bytes: w = 3 gives 9 bytes, rounded up to 12.
    const size_t row = (static_cast<size_t>(w) * 3 + 3) & ~size_t(3);
    // The header and rows share one block, the packed form CF_DIB takes. Zero-init keeps the
    // padding bytes at 0.
    auto* block = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof header + row * h));
    std::memcpy(block, &header, sizeof header);
    for (int y = 0; y < h; ++y)
    {
        // In a bottom-up DIB, row y from the top is stored at h - 1 - y, so with h = 2 the top row
        // comes second.
        BYTE* p = block + sizeof header + row * (h - 1 - y);
        for (int x = 0; x < w; ++x, p += 3)
        {
            // Stored as B, G, R: pixel (2, 1) holds B 33, G 21, R 12.
            p[0] = static_cast<BYTE>(30 + x + y);
            p[1] = static_cast<BYTE>(20 + y);
            p[2] = static_cast<BYTE>(10 + x);
        }
    }
    return block;
}

// Replaces the whole clipboard; null data just leaves it empty.
void PutOnClipboard(UINT format, HGLOBAL data)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    if (data)
    {
        // Once SetClipboardData succeeds, the clipboard owns the block, so the caller never frees
        // it.
        ASSERT_EQ(SetClipboardData(format, data), data);
    }
    CloseClipboard();
}

void PutText(const std::string& text)
{
    // Zero-init leaves the terminating zero after the copied text.
    auto* block = static_cast<char*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, text.size() + 1));
    std::memcpy(block, text.c_str(), text.size());
    PutOnClipboard(CF_TEXT, block);
}

// The mask editor window as the document sees it: its canvas undo.
struct FakeMaskEditor : CWnd, IMaskEditorUndo
{
    // Undo is offered and redo is not until a test changes these flags. The counters show how
    // often the document forwarded each command.
    BOOL canUndo = TRUE, canRedo = FALSE;
    int undos = 0, redos = 0;
    BOOL CanUndo() override { return canUndo; }
    BOOL CanRedo() override { return canRedo; }
    void Undo() override { ++undos; }
    void Redo() override { ++redos; }
};


// Each test starts with an empty text clipboard bridge, an empty clipboard and no beeps, and the
// clipboard is emptied again afterwards. Pictures or text from one test therefore never reach the
// next.
class EditCommands : public DocTest
{
protected:
    EditCommands()
    {
        gf::ui::SetTextClipboardBridge({});
        PutOnClipboard(CF_TEXT, nullptr);
        gf::testing::ClearBeeps();
    }
    ~EditCommands() override { PutOnClipboard(CF_TEXT, nullptr); }

    // Counts the nodes of one type in the fixture document's flow; each match adds 1 through the
    // bool comparison.
    int Count(int type) const
    {
        int n = 0;
        for (CGraphNode* node : doc.m_Flow.m_Nodes)
            n += node->m_nType == type;
        return n;
    }
    // Runs the command update for one id through the workspace view and returns the enabled and
    // checked state as the menu would see it.
    SeenCmdUI Update(UINT id)
    {
        SeenCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(&workspace, TRUE);
        return ui;
    }
};
} // namespace

// Paste before any copy is routed by the view to the document, which changes neither the flow nor
// the undo list. The menu item stays disabled.
TEST_F(EditCommands, PasteWithoutACopyDoesNothing)
{
    const std::string before = Body(doc.m_Flow);
    const INT_PTR undo = doc.m_Flow.m_UndoList.GetCount();
    EXPECT_TRUE(workspace.OnCmdMsg(doccmd::kEditPaste, CN_COMMAND, nullptr))
        << "the view hands it to the document";
    EXPECT_EQ(Body(doc.m_Flow), before);
    EXPECT_EQ(doc.m_Flow.m_UndoList.GetCount(), undo);
    EXPECT_EQ(Update(doccmd::kEditPaste).enabled, 0);
}

// Copy with nothing selected stores nothing, so the paste that follows finds nothing to add.
TEST_F(EditCommands, ACopyOfNothingPastesNothing)
{
    doc.m_Flow.m_nSelectedID = 0;
    doc.OnEditCopy(); // Ctrl+C with nothing selected
    const std::string before = Body(doc.m_Flow);
    const INT_PTR undo = doc.m_Flow.m_UndoList.GetCount();
    doc.OnEditPaste();
    EXPECT_EQ(Body(doc.m_Flow), before);
    EXPECT_EQ(doc.m_Flow.m_UndoList.GetCount(), undo);
}

// One resize is copied and pasted twice. Each paste lands at the workspace paste point with a
// fresh id above the last one and adds exactly one undo step. With the original, that makes three
// type-41 nodes.
TEST_F(EditCommands, OneCopyPastesAgainAndAgainAtThePastePointEachAnUndoStep)
{
    AddResize(doc);
    const int original = doc.m_Flow.m_nSelectedID;
    // The copied node must lie past the ids of the default nodes.
    ASSERT_GT(original, 2);
    doc.OnEditCopy();
    // A stored clip file is what enables Paste.
    ASSERT_TRUE(doc.m_pClipFile);
    EXPECT_EQ(Update(doccmd::kEditPaste).enabled, 1);

    std::vector<int> ids;
    for (CPoint at : {CPoint(700, 500), CPoint(900, 800)})
    {
        workspace.pastePoint = at;
        const INT_PTR undo = doc.m_Flow.m_UndoList.GetCount();
        doc.OnEditPaste();
        CGraphNode* pasted = doc.m_Flow.m_Nodes[doc.m_Flow.GetNodeCount() - 1];
        EXPECT_EQ(pasted->m_nType, 41);
        EXPECT_EQ(CPoint(pasted->m_nX, pasted->m_nY), at);
        EXPECT_EQ(doc.m_Flow.m_UndoList.GetCount(), undo + 1) << "each paste one undo step";
        ids.push_back(pasted->m_nID);
    }
    EXPECT_EQ(Count(41), 3);
    EXPECT_GT(ids[0], original);
    EXPECT_GT(ids[1], ids[0]);
}

// A mask plane and a main image are set, then the undo list is cut down to one checkpoint. Undo
// has nothing earlier to load, yet it still runs its restore: the flow, plane and main image stay,
// and the call log begins with tab selection, a redraw and a preview refresh.
TEST_F(EditCommands, UndoWithOneSnapshotLoadsNothingButGivesMasksAndMainImageBack)
{
    auto* mask =
        static_cast<CGraphMask*>(doc.m_Flow.FindNode(doc.m_Flow.AddNodeAt(NODE_MASK, 400, 400, nullptr)));
    ASSERT_NE(mask, nullptr);
    mask->m_Plane.Create(4, 3);
    mask->m_Plane.GetData()[5] = 77;
    const BYTE pixels[2 * 2 * 4] = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
    doc.m_Flow.SetMainImage(pixels, 2, 2);
    // Deletes every stored snapshot so the Checkpoint below becomes the only one.
    while (doc.m_Flow.m_UndoList.GetCount() > 0)
        delete doc.m_Flow.m_UndoList.RemoveHead();
    doc.m_Flow.Checkpoint();
    const std::string before = Body(doc.m_Flow);

    std::vector<std::string> order;
    // One vector records calls from the view, frame and document in the order they happen.
    workspace.order = frame.order = doc.order = &order;
    EXPECT_EQ(Update(doccmd::kEditUndo).enabled, 0) << "one snapshot is nothing to undo";
    doc.OnEditUndo();
    EXPECT_EQ(Body(doc.m_Flow), before);
    EXPECT_EQ(mask->m_Plane.GetWidth(), 4);
    EXPECT_EQ(mask->m_Plane.GetData()[5], 77);
    ASSERT_TRUE(doc.m_Flow.GetMainImage()->IsValid());
    EXPECT_EQ(doc.m_Flow.GetMainImage()->GetWidth(), 2);
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 3),
              (std::vector<std::string>{"SelectTab 0", "redraw", "preview"}));
}

// Undo loads the first snapshot, without the resize, and redo loads the second. After each, the
// mask node is found again by id because loading replaces the node objects. Its painted plane and
// the main image must still be present, and the status line counts the restored flow's four nodes.
TEST_F(EditCommands, UndoAndRedoCarryThePaintedMasksAcrossTheSnapshots)
{
    const int maskId = doc.m_Flow.AddNodeAt(NODE_MASK, 400, 400, nullptr);
    doc.m_Flow.Checkpoint();
    auto* mask = static_cast<CGraphMask*>(doc.m_Flow.FindNode(maskId));
    mask->m_Plane.Create(5, 2);
    mask->m_Plane.GetData()[0] = 9;
    const BYTE pixels[4] = {1, 2, 3, 255};
    doc.m_Flow.SetMainImage(pixels, 1, 1);
    AddResize(doc);
    doc.m_Flow.Checkpoint();
    EXPECT_EQ(Update(doccmd::kEditUndo).enabled, 1);
    EXPECT_EQ(Update(doccmd::kEditRedo).enabled, 0);

    doc.OnEditUndo();
    EXPECT_EQ(Count(41), 0) << "the earlier snapshot was loaded";
    mask = static_cast<CGraphMask*>(doc.m_Flow.FindNode(maskId));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->m_Plane.GetWidth(), 5) << "the plane came back into the loaded object";
    EXPECT_EQ(mask->m_Plane.GetData()[0], 9);
    EXPECT_TRUE(doc.m_Flow.GetMainImage()->IsValid());
    EXPECT_EQ(Update(doccmd::kEditRedo).enabled, 1);

    doc.OnEditRedo();
    EXPECT_EQ(Count(41), 1);
    mask = static_cast<CGraphMask*>(doc.m_Flow.FindNode(maskId));
    EXPECT_EQ(mask->m_Plane.GetWidth(), 5);
    EXPECT_NE(std::find(frame.calls.begin(), frame.calls.end(), "SelectTab 0"), frame.calls.end());
    EXPECT_EQ(frame.calls.back(), "Status 1 Objects: 4, Groups: 0") << "the counts follow the restored flow";
}

// While the mask editor is open, the Undo and Redo states come from the editor's own CanUndo and
// CanRedo, and both commands go to the editor. The flow's snapshots stay untouched and the frame
// receives no call.
TEST_F(EditCommands, WhileTheMaskEditorIsOpenOnlyItsCanvasUndoes)
{
    AddResize(doc);
    doc.m_Flow.Checkpoint();
    AddResize(doc);
    doc.m_Flow.Checkpoint();
    FakeMaskEditor editor;
    doc.m_pMaskEditor = &editor;
    const std::string before = Body(doc.m_Flow);
    frame.calls.clear();

    EXPECT_EQ(Update(doccmd::kEditUndo).enabled, 1);
    editor.canUndo = FALSE;
    EXPECT_EQ(Update(doccmd::kEditUndo).enabled, 0) << "the editor's state, not the flow's";
    EXPECT_EQ(Update(doccmd::kEditRedo).enabled, 0);
    editor.canRedo = TRUE;
    EXPECT_EQ(Update(doccmd::kEditRedo).enabled, 1);

    doc.OnEditUndo();
    doc.OnEditRedo();
    EXPECT_EQ(editor.undos, 1);
    EXPECT_EQ(editor.redos, 1);
    EXPECT_EQ(Body(doc.m_Flow), before);
    EXPECT_TRUE(frame.calls.empty());
    // Cleared before the local editor is destroyed, so the fixture's document keeps no pointer to
    // it.
    doc.m_pMaskEditor = nullptr;
}

// Select All marks only free nodes outside any group, leaving out the main image and output nodes.
// A node that is already marked keeps its own nonzero value, and no undo step is added.
TEST_F(EditCommands, SelectAllMarksTheFreeObjectsOnly)
{
    const int a = doc.m_Flow.AddNodeAt(41, 400, 300, nullptr);
    const int b = doc.m_Flow.AddNodeAt(41, 600, 300, nullptr);
    const int grouped = doc.m_Flow.AddNodeAt(41, 800, 300, nullptr);
    doc.m_Flow.FindNode(grouped)->m_nGroup = 5;
    doc.m_Flow.FindNode(b)->m_bMultiSelected = 4;
    const INT_PTR undo = doc.m_Flow.m_UndoList.GetCount();

    doc.OnSelectAll();
    EXPECT_EQ(doc.m_Flow.FindNode(1)->m_bMultiSelected, 0) << "Main Image";
    EXPECT_EQ(doc.m_Flow.FindNode(2)->m_bMultiSelected, 0) << "Output";
    EXPECT_NE(doc.m_Flow.FindNode(a)->m_bMultiSelected, 0);
    EXPECT_EQ(doc.m_Flow.FindNode(b)->m_bMultiSelected, 4) << "already marked: kept";
    EXPECT_EQ(doc.m_Flow.FindNode(grouped)->m_bMultiSelected, 0) << "in a group";
    EXPECT_EQ(doc.CountMultiSelected(), 2);
    EXPECT_EQ(doc.m_Flow.m_UndoList.GetCount(), undo);

    // Everything in groups: nothing to select.
    doc.m_Flow.ClearMultiSelection();
    // Putting both remaining free nodes into group 5 leaves nothing to mark.
    doc.m_Flow.FindNode(a)->m_nGroup = doc.m_Flow.FindNode(b)->m_nGroup = 5;
    doc.OnSelectAll();
    EXPECT_EQ(doc.CountMultiSelected(), 0);
}

// A separate document with its own view pastes the same clipboard DIB twice. Each paste adds an
// input node at the view's insert point whose first parameter label is a new .bmp named
// paste_<id>_. That file is recorded in m_TempFiles and loads back at width 3, and the second node
// ends up selected.
TEST_F(EditCommands, ASecondaryImagePastedTwiceMakesTwoImageObjectsWithFilesOfTheirOwn)
{
    CStringArray files;
    {
        // The inner block ends the document's life, so the check after it can see its temporary
        // files deleted.
        RecordingDoc own;
        FakeWorkspace view;
        own.AddView(&view);
        own.OnNewDocument();
        view.insertPoint = CPoint(250, 350);
        PutOnClipboard(CF_DIB, MakeCoordinateDib(3, 2));
        own.OnPasteSecondaryImage();
        own.OnPasteSecondaryImage();

        std::vector<CGraphNode*> images;
        for (CGraphNode* node : own.m_Flow.m_Nodes)
            if (node->m_nType == NODE_INPUT)
                images.push_back(node);
        ASSERT_EQ(images.size(), 2u);
        for (CGraphNode* image : images)
        {
            const CString path = image->GetParamLabel(1);
            files.Add(path);
            EXPECT_EQ(CPoint(image->m_nX, image->m_nY), CPoint(250, 350));
            EXPECT_TRUE(gf::FileExists(path));
            EXPECT_TRUE(path.Right(4) == u".bmp");
            CString prefix;
            prefix.Format(u"paste_%d_", image->m_nID);
            EXPECT_EQ(gf::PathFileName(path).Left(prefix.GetLength()), prefix);
            bool recorded = false;
            for (INT_PTR i = 0; i < own.m_TempFiles.GetSize(); ++i)
                recorded |= own.m_TempFiles[i] == path;
            EXPECT_TRUE(recorded);
            CISImageEx read;
            ASSERT_EQ(read.Load(path, IMAGEFILE_AUTO, 0), 0);
            EXPECT_EQ(read.m_nWidth, 3);
        }
        EXPECT_NE(files[0], files[1]);
        EXPECT_EQ(own.m_Flow.m_nSelectedID, images[1]->m_nID);
        EXPECT_EQ(own.m_Flow.m_UndoList.GetCount(), 3) << "the new flow's own state and one undo step each";
        // The view is detached before both it and the document go out of scope.
        own.RemoveView(&view);
    }
    for (INT_PTR i = 0; i < files.GetSize(); ++i)
        EXPECT_FALSE(gf::FileExists(files[i])) << "deleted with the document";
}

// Every pixel of the 3 x 2 DIB must reach the main image as bottom-up B, G, R, A with the same
// values; top-left (0, 0), for example, has R 10, G 20, B 30. The crop left and angle set
// beforehand are reset to 0. The bitmap is kept as one temporary paste_main_ file, which becomes
// the main image path.
TEST_F(EditCommands, ABitmapPastedAsMainImageGivesItsPixelsWithTheCropReset)
{
    doc.m_dCropLeft = 0.5;
    doc.m_dCropAngle = 10;
    PutOnClipboard(CF_DIB, MakeCoordinateDib(3, 2));
    // With only a bitmap on the clipboard, both bitmap pastes are enabled and the path paste is
    // not.
    EXPECT_EQ(Update(doccmd::kPasteMainImageBitmap).enabled, 1);
    EXPECT_EQ(Update(doccmd::kPasteSecondaryImage).enabled, 1);
    EXPECT_EQ(Update(doccmd::kPasteMainImagePath).enabled, 0);
    doc.OnPasteMainImageBitmap();

    CQuickBitmap& image = doc.m_MainImage;
    ASSERT_EQ(image.GetWidth(), 3);
    ASSERT_EQ(image.GetHeight(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
        {
            // Row y from the top sits at 2 - 1 - y and each pixel takes four bytes, so (0, 0)
            // starts at byte 12.
            const BYTE* p = image.GetBits() + ((2 - 1 - y) * 3 + x) * 4; // bottom-up B, G, R, A
            EXPECT_EQ(p[2], 10 + x);
            EXPECT_EQ(p[1], 20 + y);
            EXPECT_EQ(p[0], 30 + x + y);
        }
    EXPECT_EQ(doc.m_dCropLeft, 0);
    EXPECT_EQ(doc.m_dCropAngle, 0);
    ASSERT_EQ(doc.m_TempFiles.GetSize(), 1);
    EXPECT_EQ(gf::PathFileName(doc.m_TempFiles[0]).Left(11), CString(u"paste_main_"));
    EXPECT_EQ(doc.m_strMainImagePath, doc.m_TempFiles[0]);
}

// Any text on the clipboard enables the path paste, but only a path to a readable picture is
// taken. A missing file, a text file, a non-picture with a .png ending and a folder each leave the
// path and crop alone and beep once.
TEST_F(EditCommands, ATextPathIsTakenOnlyWhenItNamesAPictureFile)
{
    const std::string picture = dir.Utf8("pic.png");
    WritePicture(picture, IMAGEFILE_PNG);
    const std::string text = dir.Utf8("notes.txt");
    WriteFileBytes(text, "not a picture");
    const std::string disguised = dir.Utf8("notes.png");
    WriteFileBytes(disguised, "not a picture either");
    doc.m_dCropLeft = 0.25;

    struct Case
    {
        std::string clip;
        bool taken;
    } cases[] = {
        {dir.Utf8("missing.png"), false},
        {text, false},
        {disguised, false},
        {dir.Utf8(""), false}, // a folder
        {picture, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.clip);
        const CString pathBefore = doc.m_strMainImagePath;
        const double cropBefore = doc.m_dCropLeft;
        gf::testing::ClearBeeps();
        PutText(c.clip);
        EXPECT_EQ(Update(doccmd::kPasteMainImagePath).enabled, 1);
        doc.OnPasteMainImagePath();
        if (c.taken)
        {
            EXPECT_EQ(Utf8(doc.m_strMainImagePath), c.clip);
            EXPECT_EQ(doc.m_dCropLeft, 0);
            // The picture written by WritePicture is 6 pixels wide.
            EXPECT_EQ(doc.m_MainImage.GetWidth(), 6);
        }
        else
        {
            EXPECT_EQ(doc.m_strMainImagePath, pathBefore);
            EXPECT_EQ(doc.m_dCropLeft, cropBefore);
            EXPECT_EQ(gf::testing::Beeps().size(), 1u);
        }
    }
}

// The reminder starts on and checked. Sending the command through the view turns it off, after
// which SaveModified returns TRUE for a modified document without asking.
TEST_F(EditCommands, RemindToSaveTogglesAndIsCheckedWhileOn)
{
    EXPECT_EQ(Update(doccmd::kRemindToSave).checked, 1);
    EXPECT_EQ(Update(doccmd::kRemindToSave).enabled, 1);
    workspace.OnCmdMsg(doccmd::kRemindToSave, CN_COMMAND, nullptr);
    EXPECT_EQ(doc.m_bRemindToSave, 0);
    EXPECT_EQ(Update(doccmd::kRemindToSave).checked, 0);
    doc.SetModifiedFlag(TRUE);
    EXPECT_TRUE(doc.SaveModified()) << "not asked while off";
    EXPECT_TRUE(shell.asked.empty());
}

TEST_F(EditCommands, CutHasNoHandler)
{
    // Cut reaches no handler: the view reports the command as unhandled and the menu item is
    // disabled.
    EXPECT_FALSE(workspace.OnCmdMsg(doccmd::kEditCut, CN_COMMAND, nullptr));
    EXPECT_EQ(Update(doccmd::kEditCut).enabled, 0);
}
