// The flow snapshot: the preview side, the proposed name, the caption and the
// file written through the final-image writer with the flow embedded.
#include "DocumentWindowsScope.h"
#include "DocFakes.h"

#include "document/dialogs/ExportSettings.h"
#include "platform/files/Paths.h"
#include "platform/imagelib/ImageLibFiles.h"

#include <filesystem>

using namespace doctest;

namespace
{
// A document that answers the export settings dialog itself: it counts the calls, records the mode
// and picture sizes it was shown, writes showInOut into the settings, and returns answer, TRUE to
// go on or FALSE to cancel.
class SnapshotDoc : public RecordingDoc
{
public:
    BOOL answer = TRUE;
    int showInOut = 1;
    int asked = 0;
    // -1 until the dialog has been asked.
    int snapshotMode = -1;
    int shownFlowWidth = 0, shownComposedHeight = 0;
    BOOL AskExportSettings(CExportSettings& settings)
    {
        ++asked;
        snapshotMode = settings.m_bSnapshotMode;
        shownFlowWidth = settings.m_bmpOutput.GetWidth();
        shownComposedHeight = settings.m_bmpComposed.GetHeight();
        settings.m_bShowInOut = showInOut;
        return answer;
    }

private:
    // For the document's lifetime, the export settings dialog is routed to AskExportSettings
    // instead of a window.
    gf::testing::DocumentWindowsScope m_windows{gf::docdialogs::WindowSteps{
        .exportSettings = [this](CExportSettings& settings) { return AskExportSettings(settings); }}};
};

// Whether the JPEG carries an APP2 segment (the embedded flow).
bool HasApp2(const CString& path)
{
    // False when the file can't be opened.
    HISSRC source = _is5_OpenFileSourceW(path);
    if (!source)
        return false;
    // The markers read stay in the library after the source is closed, so they are counted and
    // read from there.
    _is5_ReadJPGMarkers(source, 0);
    _is5_CloseSource(source);
    bool found = false;
    for (UINT32 i = 0; i < _is5_GetJPGInputMarkerCount(); ++i)
    {
        UINT32 length = 0, type = 0;
        _is5_GetJPGInputMarkerInfo(i, &length, &type);
        found = found || type == 226;
    }
    // Cleared so the next call starts with no markers.
    _is5_ClearJPGInputMarkers();
    return found;
}

class SnapshotTest : public ::testing::Test
{
protected:
    // Profile settings go to a config folder inside the temporary folder, and the store is reset
    // before and after each test.
    SnapshotTest() : config("XDG_CONFIG_HOME", dir.Utf8("config"))
    {
        gf::ResetProfileStore();
        oldHook = SetMessageBoxHook([this](const CString& text, UINT) {
            messages.push_back(Utf8(text));
            return IDOK;
        });
        doc.SetFrame(&frame);
        doc.SetShell(&shell);
        // The title dream.flow gives the proposed file name dream_snapshot.
        doc.SetTitle(u"dream.flow");
        doc.OnNewDocument();
    }
    ~SnapshotTest() override
    {
        SetMessageBoxHook(oldHook);
        gf::ResetProfileStore();
    }
    TempDir dir;
    EnvVar config;
    MessageBoxHook oldHook;
    std::vector<std::string> messages;
    FakeFrame frame;
    FakeShell shell;
    SnapshotDoc doc;
};
} // namespace

TEST(SnapshotRules, PreviewSideAndProposedName)
{
    // The expected sides match (width − 40) / 2 in whole numbers, held to at most 350: 600 gives
    // 280, 738 gives 349, 740 and 800 give 350, and 41 gives 0.
    const std::pair<int, int> sides[] = {{600, 280}, {800, 350}, {740, 350}, {738, 349}, {41, 0}};
    for (const auto& [width, side] : sides)
        EXPECT_EQ(CGlowFurnaceDoc::SnapshotPreviewSide(width), side) << width;
    // A title ending in .flow loses only that ending and gains _snapshot, so a.b.flow keeps a.b
    // and .flow gives _snapshot alone; a space, '#', '\\' or '%' cuts the name before it with no
    // suffix; an empty title gives Untitled, and a title without .flow is kept.
    const std::pair<const char16_t*, const char*> names[] = {
        {u"dream.flow", "dream_snapshot"}, {u"My Flow.flow", "My"},    {u"", "Untitled"},
        {u"a.b.flow", "a.b_snapshot"},     {u"x#y.flow", "x"},         {u"plain", "plain"},
        {u"dir\\pic.flow", "dir"},         {u"50%.flow", "50"},        {u".flow", "_snapshot"},
    };
    for (const auto& [title, name] : names)
        EXPECT_EQ(Utf8(CGlowFurnaceDoc::ProposedSnapshotName(title)), name) << Utf8(title);
}

TEST(SnapshotRules, CaptionIsDrawnInTheLowerRightCorner)
{
    CISImageEx image;
    ASSERT_EQ(image.Create(300, 120, 24), 0);
    image.FillColor(RGB(255, 255, 255));
    CGlowFurnaceDoc::DrawSnapshotCaption(image);
    // Dark ink only inside the box that ends 10 pixels from the right and 5 from the bottom.
    int inkLeft = 300, inkRight = -1, inkTop = 120, inkBottom = -1;
    const BYTE* bits = image.GetBits();
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 300; ++x)
        {
            // Rows are GetRowBytes long with 3 bytes per pixel, and a pixel counts as ink when all
            // three bytes are below 128.
            const BYTE* p = bits + y * image.GetRowBytes() + x * 3;
            if (p[0] < 128 && p[1] < 128 && p[2] < 128)
            {
                inkLeft = std::min(inkLeft, x), inkRight = std::max(inkRight, x);
                inkTop = std::min(inkTop, y), inkBottom = std::max(inkBottom, y);
            }
        }
    ASSERT_GE(inkRight, 0) << "no caption drawn";
    // The caption's right end lies 10 to 20 pixels from the right edge, its left end no further
    // left than 150 of 300, and its top and bottom between rows 90 and 115 of 120.
    EXPECT_LE(inkRight, 290);
    EXPECT_GE(inkRight, 280);
    EXPECT_GE(inkLeft, 150);
    EXPECT_LE(inkBottom, 115);
    EXPECT_GE(inkTop, 90);
    // An image too small or not 24 bits is left alone.
    CISImageEx tiny;
    // The call is made only to see it return; nothing here checks the pixels.
    ASSERT_EQ(tiny.Create(4, 4, 8), 0);
    CGlowFurnaceDoc::DrawSnapshotCaption(tiny);
}

TEST_F(SnapshotTest, WritesAJpegThatCarriesTheFlowWhateverTheSettingSays)
{
    // Embedding is switched off in the settings, yet the snapshot must still carry the flow.
    WriteProfileInt(u"Settings", u"EmbedData", 0);
    std::filesystem::create_directories(dir.Utf8("out"));
    // The path the fake save prompt answers with.
    shell.chosen = CString::FromUtf8(dir.Utf8("out/dream_snapshot.jpg"));
    doc.OnSaveFlowSnapshot();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(doc.asked, 1);
    // The dialog is asked once, in snapshot mode.
    EXPECT_EQ(doc.snapshotMode, 1);
    EXPECT_EQ(Utf8(shell.shownTitle), "Save Final Image");
    EXPECT_EQ(Utf8(shell.shownName), "dream_snapshot");
    EXPECT_EQ(Utf8(shell.shownFilter), "JPG File with Embedded flow (*.jpg)|*.jpg||");
    ASSERT_TRUE(std::filesystem::exists(dir.Utf8("out/dream_snapshot.jpg")));
    EXPECT_TRUE(HasApp2(shell.chosen));
    EXPECT_EQ(Utf8(doc.m_strExportTarget), dir.Utf8("out/dream_snapshot.jpg"));
    // The written file's folder is stored as the next output path.
    EXPECT_EQ(Utf8(GetProfileString(u"Document", u"outPath", u"")), dir.Utf8("out"));
    // No ".farch" is left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Utf8("out")))
        EXPECT_NE(entry.path().extension(), ".farch");

    // The composed picture is taller than the flow picture (previews under it);
    // without them the file is the flow picture alone.
    CISImageEx composed;
    // With previews on (showInOut 1), the file has the width of the flow picture and the height of
    // the composed picture that the dialog was shown.
    ASSERT_EQ(composed.Load(shell.chosen, IMAGEFILE_AUTO, 0), 0);
    EXPECT_EQ(composed.m_nWidth, doc.shownFlowWidth);
    EXPECT_EQ(composed.m_nHeight, doc.shownComposedHeight);
    // A second save to the same path with previews off must come out shorter.
    doc.showInOut = 0;
    doc.OnSaveFlowSnapshot();
    CISImageEx plain;
    ASSERT_EQ(plain.Load(shell.chosen, IMAGEFILE_AUTO, 0), 0);
    EXPECT_LT(plain.m_nHeight, composed.m_nHeight);
}

TEST_F(SnapshotTest, CancelWritesNothing)
{
    shell.chosen = CString::FromUtf8(dir.Utf8("cancel.jpg"));
    // A FALSE answer from the settings dialog stops before the file prompt.
    doc.answer = FALSE;
    doc.OnSaveFlowSnapshot();
    EXPECT_EQ(shell.prompts, 0);
    doc.answer = TRUE;
    // With an empty chosen path, the file prompt is shown once and gives no file, so nothing is
    // written.
    shell.chosen.Empty();
    doc.OnSaveFlowSnapshot();
    EXPECT_EQ(shell.prompts, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.Utf8("cancel.jpg")));
}

TEST_F(SnapshotTest, NoPictureOfTheFlowShowsAMessageAndWritesNothing)
{
    // A flow that gives no picture (here: no objects at all) stands for a
    // drawing surface that cannot be had.
    std::vector<CGraphNode*> saved;
    // The objects are kept aside, taken out of the array, and put back after the call, so the flow
    // is whole again for the checks and the teardown.
    for (INT_PTR i = 0; i < doc.m_Flow.m_Nodes.GetSize(); ++i)
        saved.push_back(doc.m_Flow.m_Nodes[i]);
    doc.m_Flow.m_Nodes.RemoveAll();
    shell.chosen = CString::FromUtf8(dir.Utf8("none.jpg"));
    doc.OnSaveFlowSnapshot();
    for (CGraphNode* node : saved)
        doc.m_Flow.AddNode(node);
    // Only the message is shown: the dialog is never asked and no file is written.
    EXPECT_EQ(messages, (std::vector<std::string>{"Save Flow Snapshot\nThe picture of the flow is too large to be made."}));
    EXPECT_EQ(doc.asked, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.Utf8("none.jpg")));
}

// A locked snapshot whose pass-key is kept in a keyring this start has not: No to writing
// it unlocked writes nothing and says so in the status bar; Yes writes it.
TEST_F(SnapshotTest, NoToAnUnlockedSnapshotWritesNothingAndSaysSo)
{
    // A file-backed protected store in the temporary folder replaces the real one for this test
    // and is reset at the end, so later tests don't use it.
    gf::ResetProtectedStore(gf::MakePrivateFileBackend(dir.Utf8("config/keys")));
    WriteProfileString(u"Settings", u"EbedPSKKept", u"keyring");
    WriteProfileInt(u"Settings", u"LockEmbed", 1);
    shell.chosen = CString::FromUtf8(dir.Utf8("locked.jpg"));
    for (const int answer : {IDNO, IDYES})
    {
        SCOPED_TRACE(answer);
        messages.clear();
        frame.status.Empty();
        // Each round installs a hook that records the text and gives this round's answer.
        SetMessageBoxHook(
            [&](const CString& text, UINT)
            {
                messages.push_back(Utf8(text));
                return answer;
            });
        doc.OnSaveFlowSnapshot();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(StartsWith(messages[0], "Pass-Key not available")) << messages[0];
        // Only Yes writes the file, and only No puts "nothing was written" in the status bar.
        EXPECT_EQ(std::filesystem::exists(dir.Utf8("locked.jpg")), answer == IDYES);
        EXPECT_EQ(Utf8(frame.status).find("nothing was written") != std::string::npos, answer == IDNO)
            << Utf8(frame.status);
    }
    gf::ResetProtectedStore(nullptr);
}
