// Library items and devices: the item's file name and the name inside, the
// thumbnails, the Replace question, device export and import.
#include "DocFakes.h"
#include "DocumentWindowsScope.h"

#include "document/dialogs/AddToLibraryDlg.h"
#include "flow/GraphGroup.h"
#include "objects/common/UserData.h"
#include "platform/files/File.h"
#include "platform/files/Paths.h"

#include <filesystem>

using namespace doctest;

namespace
{
// Fields read from the start of a library item file. They stay zero or empty when the file cannot
// be opened.
struct ComponentHeader
{
    int magic = 0;
    std::string name;
    int thumbWidth = 0, thumbHeight = 0;
};

// Reads an int, a string, then a serialized thumbnail, in that order. The order must match what
// the document writes, or every later field is read from the wrong bytes.
ComponentHeader ReadHeader(const CString& path)
{
    ComponentHeader h;
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return h;
    CArchive ar(&file, CArchive::load);
    CString name;
    ar >> h.magic >> name;
    // Converted to UTF-8 so tests can compare it with plain std::string literals.
    h.name = Utf8(name);
    CISImageEx thumbnail;
    CISImageEx::Serialize(thumbnail, ar);
    h.thumbWidth = thumbnail.m_nWidth;
    h.thumbHeight = thumbnail.m_nHeight;
    return h;
}

// Records each path passed to ImportComponentAtCenter instead of importing it, so a test can check
// which file the document handed to its views.
struct ImportingWorkspace : FakeWorkspace
{
    std::vector<std::string> imported;
    void ImportComponentAtCenter(const CString& path) override { imported.push_back(Utf8(path)); }
};

// A document whose library dialog and open-file dialog are answered.
class LibraryDoc : public RecordingDoc
{
public:
    // Returned by the add-to-library step; FALSE acts as Cancel.
    BOOL answer = TRUE;
    CString typedName; // empty: keep the proposed name
    // Copied into dialog.m_nSource, choosing which thumbnail the dialog hands back.
    int source = 0;
    CQuickBitmap chosen; // put into m_bmpThumbnail when valid
    std::vector<std::string> shown; // "<title>|<name>|<export mode>|<preview w>x<h>"
    CString openPath;
    // Installs the add-to-library step for the lifetime of the document. The lambda captures this,
    // so fields a test sets later still take effect when the dialog is shown.
    gf::testing::DocumentWindowsScope windows{gf::docdialogs::WindowSteps{
        .addToLibrary = [this](CAddToLibraryDlg& dialog) -> BOOL
        {
            // Recorded before any field is changed, so shown holds what the document proposed, not
            // what the test typed.
            shown.push_back(Utf8(dialog.m_strTitle) + "|" + Utf8(dialog.m_strName) + "|" +
                            std::to_string(dialog.m_bExportMode) + "|" +
                            std::to_string(dialog.m_bmpPreview.GetWidth()) + "x" +
                            std::to_string(dialog.m_bmpPreview.GetHeight()));
            if (!typedName.IsEmpty())
                dialog.m_strName = typedName;
            dialog.m_nSource = source;
            if (chosen.IsValid())
                dialog.m_bmpThumbnail.CopyFrom(&chosen);
            return answer;
        }}};
    // An empty openPath answers as Cancel, returning FALSE and leaving path untouched.
    BOOL PromptOpenFileName(const CString&, const CString&, const CString&, const CString&, const CString&,
                            CString& path) override
    {
        if (openPath.IsEmpty())
            return FALSE;
        path = openPath;
        return TRUE;
    }
};

class LibraryTest : public ::testing::Test
{
protected:
    // dir is declared before config, so it is constructed first and its config folder path exists
    // when XDG_CONFIG_HOME is pointed at it.
    LibraryTest() : config("XDG_CONFIG_HOME", dir.Utf8("config"))
    {
        // Cleared here and in the destructor so profile strings from other tests do not leak in.
        gf::ResetProfileStore();
        CUserData::SetDocumentsFolderOverride(CString::FromUtf8(dir.Utf8("docs")));
        CUserData::SetProgramFolderOverride(CString::FromUtf8(dir.Utf8("program")));
        // Records each message box text and answers with boxAnswer, read at call time so a test
        // can change the answer between calls.
        oldHook = SetMessageBoxHook([this](const CString& text, UINT) {
            messages.push_back(Utf8(text));
            return boxAnswer;
        });
        // Frame, shell and workspace view are attached before OnNewDocument runs.
        doc.SetFrame(&frame);
        doc.SetShell(&shell);
        doc.AddView(&workspace);
        doc.OnNewDocument();
    }
    ~LibraryTest() override
    {
        // Restores the previous hook and clears the folder overrides so later tests see the normal
        // folders.
        SetMessageBoxHook(oldHook);
        CUserData::SetDocumentsFolderOverride(CString());
        CUserData::SetProgramFolderOverride(CString());
        gf::ResetProfileStore();
    }

    // A group of two Resize objects, current, named name.
    void MakeGroup(const CString& name)
    {
        // Two nodes 200 apart. The connection is later checked after import, through the last
        // node's m_nInput1.
        const int a = doc.m_Flow.AddNodeAt(41, 200, 300, nullptr);
        const int b = doc.m_Flow.AddNodeAt(41, 400, 300, nullptr);
        doc.m_Flow.Connect(a, b, 1);
        // Both nodes are marked multi-selected so GroupSelection takes them into one group.
        doc.m_Flow.FindNode(a)->m_bMultiSelected = 1;
        doc.m_Flow.FindNode(b)->m_bMultiSelected = 1;
        doc.m_Flow.GroupSelection();
        // A fatal assertion here returns only from this helper, not from the calling test.
        ASSERT_NE(doc.m_Flow.GetCurrentGroup(), nullptr);
        doc.m_Flow.GetCurrentGroup()->m_strName = name;
    }
    // Library items live under the overridden documents folder.
    std::string LibraryPath(const char* file) { return dir.Utf8("docs") + "/GlowFurnace/Library/" + file; }

    TempDir dir;
    EnvVar config;
    MessageBoxHook oldHook;
    // IDOK is not IDYES, so by default the Replace question keeps the existing file.
    int boxAnswer = IDOK;
    std::vector<std::string> messages;
    FakeFrame frame;
    FakeShell shell;
    ImportingWorkspace workspace;
    LibraryDoc doc;
};
} // namespace

// The name "a/b?" becomes the file a_b_.fcp, with '/' and '?' each turned into '_', while the
// header and m_strLibItemName keep the name unchanged.
TEST_F(LibraryTest, GroupItemFileNameIsMadeValidAndTheNameInsideIsKept)
{
    MakeGroup(u"a/b?");
    doc.OnAddToLibrary();
    ASSERT_EQ(doc.shown.size(), 1u);
    // Format is title|name|export mode|preview size; an add to the library uses export mode 0.
    EXPECT_EQ(doc.shown[0], "Add Group to Library|a/b?|0|160x100");
    const std::string path = LibraryPath("a_b_.fcp");
    ASSERT_TRUE(std::filesystem::exists(path));
    const ComponentHeader h = ReadHeader(CString::FromUtf8(path));
    EXPECT_EQ(h.magic, 333444);
    EXPECT_EQ(h.name, "a/b?");
    EXPECT_EQ(h.thumbWidth, 160);
    EXPECT_EQ(h.thumbHeight, 100);
    EXPECT_EQ(Utf8(doc.m_strLibItemName), "a/b?");

    // Imported again, it gives the same group.
    CGlowFurnaceDoc other;
    other.OnNewDocument();
    const int before = other.m_Flow.GetNodeCount();
    // ImportComponent returns 1 and adds the group's two nodes.
    EXPECT_EQ(other.m_Flow.ImportComponent(CString::FromUtf8(path), 100, 100), 1);
    EXPECT_EQ(other.m_Flow.GetNodeCount(), before + 2);
    // The last node added keeps its group name, and its first input is the node added just before
    // it, so the connection survives the round trip.
    const CGraphNode* last = other.m_Flow.m_Nodes[other.m_Flow.GetNodeCount() - 1];
    EXPECT_NE(last->m_nGroup, 0);
    EXPECT_EQ(Utf8(other.m_Flow.GetGroupName(last->m_nGroup)), "a/b?");
    EXPECT_EQ(last->m_nInput1, other.m_Flow.m_Nodes[other.m_Flow.GetNodeCount() - 2]->m_nID);
}

// The first call is answered IDOK, so the file still holds "old". After IDYES the second call
// overwrites it with a real item.
TEST_F(LibraryTest, ExistingItemIsReplacedOnlyAfterYes)
{
    MakeGroup(u"Glow");
    const std::string path = LibraryPath("Glow.fcp");
    std::filesystem::create_directories(dir.Utf8("docs") + "/GlowFurnace/Library");
    WriteFileBytes(path, "old");
    doc.OnAddToLibrary();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Library Item Exist\nLibrary Item under the name 'Glow' already exists.\nReplace?");
    EXPECT_EQ(ReadFileBytes(path), "old");
    boxAnswer = IDYES;
    doc.OnAddToLibrary();
    EXPECT_EQ(ReadHeader(CString::FromUtf8(path)).name, "Glow");
}

// With no current group, both Add and Export show a message and write nothing. Cancelling the
// dialog also writes no file, though the proposed name is already stored.
TEST_F(LibraryTest, CancelAndNoGroupWriteNothing)
{
    doc.OnAddToLibrary();
    EXPECT_EQ(messages, (std::vector<std::string>{"No Group\nNo Selected Group to Add"}));
    doc.OnExportGroupToFile();
    EXPECT_EQ(messages.size(), 2u);
    MakeGroup(u"g");
    doc.answer = FALSE;
    doc.OnAddToLibrary();
    EXPECT_FALSE(std::filesystem::exists(LibraryPath("g.fcp")));
    EXPECT_EQ(Utf8(doc.m_strLibItemName), "g"); // the group's name was proposed
}

// The source is scaled to fit 160x100 and keeps its aspect ratio. For example, 400x100 scales by
// 0.4 to 160x40, 100x400 by 0.25 to 25x100, and 320x200 by 0.5 to fill the whole thumbnail.
// 10000x1 still keeps a height of 1.
TEST_F(LibraryTest, ThumbnailFitsWithBands)
{
    struct Case
    {
        int w, h;
        int fitW, fitH;
    };
    const Case cases[] = {{400, 100, 160, 40}, {100, 400, 25, 100}, {320, 200, 160, 100}, {10000, 1, 160, 1}};
    for (const Case& c : cases)
    {
        CQuickBitmap source, thumbnail;
        source.Create(c.w, c.h);
        source.Fill(RGB(250, 10, 10), 255);
        CGlowFurnaceDoc::FitThumbnail(source, thumbnail, RGB(102, 107, 121));
        ASSERT_EQ(thumbnail.GetWidth(), 160);
        ASSERT_EQ(thumbnail.GetHeight(), 100);
        // The picture's extent: its widest row and its tallest column.
        int across = 0, down = 0;
        // Pixels are 4 bytes, rows are 160 wide, and byte 2 holds the red value. The picture's red
        // is 250 and the band colour's is 102, so they can be told apart.
        const BYTE* bits = thumbnail.GetBits();
        for (int y = 0; y < 100; ++y)
        {
            int n = 0;
            for (int x = 0; x < 160; ++x)
                n += bits[(y * 160 + x) * 4 + 2] == 250;
            across = std::max(across, n);
        }
        for (int x = 0; x < 160; ++x)
        {
            int n = 0;
            for (int y = 0; y < 100; ++y)
                n += bits[(y * 160 + x) * 4 + 2] == 250;
            down = std::max(down, n);
        }
        EXPECT_EQ(across, c.fitW) << c.w << "x" << c.h;
        EXPECT_EQ(down, c.fitH) << c.w << "x" << c.h;
        // The top-left pixel is picture only when the picture fills the thumbnail; otherwise it is
        // band colour.
        EXPECT_EQ(bits[2], c.fitW == 160 && c.fitH == 100 ? 250 : 102) << c.w << "x" << c.h;
    }
}

// ChosenThumbnail returns the loaded bitmap only while the source is kLoadFromFile; otherwise it
// returns the rendered preview.
TEST_F(LibraryTest, ChosenThumbnailFollowsTheSource)
{
    CAddToLibraryDlg dialog;
    CQuickBitmap rendered;
    rendered.Create(160, 100);
    EXPECT_EQ(dialog.ChosenThumbnail(&rendered), &rendered); // nothing chosen
    dialog.m_bmpThumbnail.Create(160, 100);
    dialog.m_nSource = CAddToLibraryDlg::kLoadFromFile;
    EXPECT_EQ(dialog.ChosenThumbnail(&rendered), &dialog.m_bmpThumbnail);
    dialog.m_nSource = CAddToLibraryDlg::kCurrentPreview; // loaded, then back to the preview
    EXPECT_EQ(dialog.ChosenThumbnail(&rendered), &rendered);
    // A file that is no picture leaves the chosen thumbnail as it was.
    WriteFileBytes(dir.Utf8("bad.png"), "not a picture");
    CAddToLibraryDlg other;
    // A failed load returns FALSE and leaves m_bmpThumbnail invalid.
    EXPECT_FALSE(other.LoadThumbnailFile(CString::FromUtf8(dir.Utf8("bad.png"))));
    EXPECT_FALSE(other.m_bmpThumbnail.IsValid());
    WritePicture(dir.Utf8("wide.png"), IMAGEFILE_PNG);
    EXPECT_TRUE(other.LoadThumbnailFile(CString::FromUtf8(dir.Utf8("wide.png"))));
    // A loaded picture is fitted to the 160x100 thumbnail size.
    EXPECT_EQ(other.m_bmpThumbnail.GetWidth(), 160);
    EXPECT_EQ(other.m_bmpThumbnail.GetHeight(), 100);
}

// The dialog hands back a 160x100 image chosen as kOutputImage, yet the stored thumbnail is 80x50.
TEST_F(LibraryTest, VirtualEffectItemHasAnEightyByFiftyThumbnail)
{
    const int id = doc.m_Flow.AddNodeAt(NODE_VIRTUALDEVICE, 300, 300, nullptr);
    ASSERT_NE(id, 0);
    CGraphNode* node = doc.m_Flow.FindNode(id);
    ASSERT_EQ(node->m_nType, NODE_VIRTUALDEVICE);
    node->m_strName = u"My Effect";
    // Making the node selected is what makes it the item to add.
    doc.m_Flow.m_nSelectedID = id;
    doc.chosen.Create(160, 100);
    doc.source = CAddToLibraryDlg::kOutputImage;
    doc.OnAddToLibrary();
    ASSERT_EQ(doc.shown.size(), 1u);
    // The first 40 characters cover only the title and the name; the mode and preview size are not
    // checked.
    EXPECT_EQ(doc.shown[0].substr(0, 40), "Add Virtual Effect to Library|My Effect|");
    const ComponentHeader h = ReadHeader(CString::FromUtf8(LibraryPath("My Effect.fcp")));
    EXPECT_EQ(h.name, "My Effect");
    EXPECT_EQ(h.thumbWidth, 80);
    EXPECT_EQ(h.thumbHeight, 50);
}

// The export writes "New Component" into the header, yet an import restores the group name "Blur
// Pair". The dialog is shown with an empty title, the file name and export mode 1.
TEST_F(LibraryTest, DeviceExportStoresTheLibraryItemNameAndRoundTrips)
{
    MakeGroup(u"Blur Pair");
    const std::string path = dir.Utf8("out/pair.dvbox");
    std::filesystem::create_directories(dir.Utf8("out"));
    shell.chosen = CString::FromUtf8(path);
    doc.OnExportGroupToFile();
    EXPECT_EQ(Utf8(shell.shownTitle), "Export Device");
    EXPECT_EQ(Utf8(shell.shownName), "Blur Pair");
    ASSERT_EQ(doc.shown.size(), 1u);
    EXPECT_EQ(doc.shown[0], "|pair.dvbox|1|160x100");
    EXPECT_EQ(ReadHeader(shell.chosen).name, "New Component");
    // The folder of the exported file is remembered under Document/outPathGroup.
    EXPECT_EQ(Utf8(GetProfileString(u"Document", u"outPathGroup", u"")), dir.Utf8("out"));

    // Imported from file: every workspace view imports it at its centre.
    doc.openPath = shell.chosen;
    // openPath answers the open dialog. The workspace view receives the path, and its folder is
    // saved under Document/Path1.
    doc.OnImportDeviceFile();
    EXPECT_EQ(workspace.imported, (std::vector<std::string>{path}));
    EXPECT_EQ(Utf8(GetProfileString(u"Document", u"Path1", u"")), dir.Utf8("out"));

    CGlowFurnaceDoc other;
    other.OnNewDocument();
    const int before = other.m_Flow.GetNodeCount();
    EXPECT_EQ(other.m_Flow.ImportComponent(shell.chosen, 50, 50), 1);
    EXPECT_EQ(other.m_Flow.GetNodeCount(), before + 2);
    // m_Nodes[before] is the first node the import added.
    EXPECT_EQ(Utf8(other.m_Flow.GetGroupName(other.m_Flow.m_Nodes[before]->m_nGroup)), "Blur Pair");
}
