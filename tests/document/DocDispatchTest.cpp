/*
 * Drives the document's open, save, close and new-document paths end to end against the fakes from
 * DocFakes.h, and checks what each step leaves behind. Each test works on the fixture's doc
 * together with the shell, frame, workspace and preview fakes and the shared messages list, which
 * collects every error the document reports. Files are created inside the fixture's dir, so every
 * real path comes from dir.Utf8. The document's modes vector logs each hand-over to exchange,
 * effect, export or effect saving as one string, so a test can check which path a file took.
 */
#include "DocFakes.h"

#include "imaging/ISImageEx.h"
#include "platform/files/AtomicFileWriter.h"
#include "platform/ui/Testing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

using namespace doctest;

namespace
{
// Counts every entry directly inside folder, files and subfolders alike, without recursing. Tests
// compare the count before and after a save to prove that no extra or half-written file was left
// behind.
size_t FilesIn(const std::string& folder)
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

// Installs a save fault hook for one block and removes it when the block ends. A throwing hook
// therefore cannot leak into later tests, even when an expectation inside the block fails.
struct ScopedFaultHook
{
    explicit ScopedFaultHook(gf::SaveFaultHook hook) { gf::SetSaveFaultHook(hook); }
    ~ScopedFaultHook() { gf::SetSaveFaultHook(nullptr); }
};

using DocDispatch = DocTest;
} // namespace

// Each case opens one name in a fresh RecordingDoc and checks four things: the result, the logged
// hand-over, whether the main image loaded, and that a host output path and effect path set
// beforehand are cleared. Endings match regardless of case (a.JPG, x.FUR). The .vfb rows differ
// only in length: the eight-character abcd.vfb goes to the effect hand-over instead of the project
// reader.
TEST_F(DocDispatch, OpenGoesByTheNamesEnd)
{
    WritePicture(dir.Utf8("a.JPG"), IMAGEFILE_JPG);
    WritePicture(dir.Utf8("photo.jpeg"), IMAGEFILE_JPG);
    WritePicture(dir.Utf8("scan.tiff"), IMAGEFILE_TIFF);
    // One row per name: the expected return of OpenFileByType, the single hand-over string to be
    // logged, and whether the main image ends up valid.
    struct Case
    {
        std::string path;
        BOOL result;
        std::string mode;      // the hand-over recorded, "" for none
        bool mainImageLoaded;
    } cases[] = {
        {dir.Utf8("a.JPG"), TRUE, "", true},
        {dir.Utf8("photo.jpeg"), TRUE, "", true},
        {dir.Utf8("scan.tiff"), TRUE, "", true},
        {"abc.vfb", FALSE, "", false}, // 7 characters: read as a project, and there is no such file
        {"h.furnace", TRUE, "exchange h.furnace", false},
        {dir.Utf8("x.FUR"), TRUE, "exchange " + dir.Utf8("x.FUR"), false},
        {dir.Utf8("e.vfbox"), TRUE, "effect " + dir.Utf8("e.vfbox"), false},
        {"abcd.vfb", TRUE, "effect abcd.vfb", false},
    };
    for (const Case& c : cases)
    {
        RecordingDoc d;
        // OnNewDocument gives every case the default flow first. The two paths are then made
        // non-empty so the test can see each kind of open clear them.
        d.OnNewDocument();
        d.m_strHostOutputPath = u"/host/out.png";
        d.m_strEffectPath = u"/old.vfbox";
        EXPECT_EQ(d.OpenFileByType(CString::FromUtf8(c.path)), c.result) << c.path;
        // An empty mode stands for no hand-over logged at all, not for one empty entry.
        EXPECT_EQ(d.modes, c.mode.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.mode}) << c.path;
        EXPECT_EQ(d.GetMainImage()->IsValid() != FALSE, c.mainImageLoaded) << c.path;
        if (c.mainImageLoaded)
        {
            // A loaded picture also becomes the main image path, kept exactly as it was passed in.
            EXPECT_EQ(Utf8(d.m_strMainImagePath), c.path);
        }
        EXPECT_TRUE(d.m_strHostOutputPath.IsEmpty()) << "every open leaves exchange mode";
        EXPECT_TRUE(d.m_strEffectPath.IsEmpty());
    }
    // Only the project that is not there is said so.
    ASSERT_EQ(messages.size(), 1u);
    // messages collects reports from every RecordingDoc in the loop. A single entry for the whole
    // table therefore shows that the other seven opens reported nothing, and only the prefix is
    // compared.
    EXPECT_TRUE(StartsWith(messages[0], "Cannot open abc.vfb\nThe file does not exist.")) << messages[0];
}

// A plain text file given to OpenDocumentFile is refused with one message, and neither the flow
// nor the path name changes. shell.answer is IDNO so that any question about saving the unsaved
// resize first is declined, and the open goes on to read the file.
TEST_F(DocDispatch, ATextFileIsNoProjectAndChangesNothing)
{
    AddResize(doc);
    // Body renders the flow as text; comparing it before and after proves that the failed read
    // left every node as it was.
    const std::string before = Body(doc.m_Flow);
    doc.SetPathName(CString::FromUtf8(dir.Utf8("mine.flow")), FALSE);
    const std::string text = dir.Utf8("notes.txt");
    WriteFileBytes(text, "these are notes, not a flow\n");
    shell.answer = IDNO;
    EXPECT_FALSE(doc.OpenDocumentFile(CString::FromUtf8(text)));
    EXPECT_EQ(messages, std::vector<std::string>{"Error opening file\nThis isn't GlowFurnace Project file"});
    EXPECT_EQ(Body(doc.m_Flow), before);
    EXPECT_EQ(Utf8(doc.GetPathName()), dir.Utf8("mine.flow"));
}

// A project written by one document and opened in another through OpenDocumentFile takes the full
// path as its path name and the bare file name as its title. It is also put at the front of the
// recent file list.
TEST_F(DocDispatch, OpeningThroughTheFrameworkNamesTheDocumentAndListsIt)
{
    AddResize(doc);
    const std::string path = dir.Utf8("p.flow");
    ASSERT_TRUE(doc.WriteProjectFile(CString::FromUtf8(path)));
    RecordingDoc other;
    other.OnNewDocument();
    ASSERT_TRUE(other.OpenDocumentFile(CString::FromUtf8(path)));
    EXPECT_EQ(Utf8(other.GetPathName()), path);
    EXPECT_EQ(Utf8(other.GetTitle()), "p.flow");
    // A successful open leaves the document marked modified rather than clean.
    EXPECT_TRUE(other.IsModified());
    EXPECT_EQ(gf::ui::GetRecentFileList().front(), other.GetPathName());
}

// Two failures, a path that does not exist and a folder named like a project, must each give
// exactly one "Cannot open" report naming only the file name. Both leave the flow and the path
// name as they were.
TEST_F(DocDispatch, AFileThatCannotBeOpenedLeavesTheDocument)
{
    AddResize(doc);
    doc.SetModifiedFlag(FALSE); // as saved: the open asks nothing first
    const std::string before = Body(doc.m_Flow);
    doc.SetPathName(CString::FromUtf8(dir.Utf8("mine.flow")), FALSE);
    // A directory with the .flow ending passes any check on the ending, so its failure must come
    // from trying to read it.
    std::filesystem::create_directories(dir.Utf8("folder.flow"));
    for (const char* name : {"none.flow", "folder.flow"})
    {
        // Cleared for each name, so each pass counts only its own report.
        messages.clear();
        EXPECT_FALSE(doc.OpenDocumentFile(CString::FromUtf8(dir.Utf8(name)))) << name;
        EXPECT_EQ(Body(doc.m_Flow), before) << name;
        EXPECT_EQ(Utf8(doc.GetPathName()), dir.Utf8("mine.flow"));
        ASSERT_EQ(messages.size(), 1u) << name;
        EXPECT_TRUE(StartsWith(messages[0], std::string("Cannot open ") + name + "\n")) << messages[0];
    }
}

// Cutting the last six bytes off a valid saved project makes the reader run out early. The report
// names the file, says damaged or incomplete, and ends with the full path.
TEST_F(DocDispatch, ADamagedProjectIsReportedAndTheDocumentStaysAsItWas)
{
    AddResize(doc);
    const std::string path = dir.Utf8("p.flow");
    ASSERT_TRUE(doc.WriteProjectFile(CString::FromUtf8(path)));
    const std::string bytes = ReadFileBytes(path);
    WriteFileBytes(path, bytes.substr(0, bytes.size() - 6));
    // Pointing the path name at a different file makes any switch to p.flow visible.
    doc.SetPathName(CString::FromUtf8(dir.Utf8("mine.flow")), FALSE);
    const std::string before = Body(doc.m_Flow);
    EXPECT_FALSE(doc.OpenDocumentFile(CString::FromUtf8(path)));
    EXPECT_EQ(messages, std::vector<std::string>{"Cannot open p.flow\nThe file is damaged or incomplete.\n" + path});
    EXPECT_EQ(Body(doc.m_Flow), before);
    EXPECT_EQ(Utf8(doc.GetPathName()), dir.Utf8("mine.flow"));
}

// DoSave(nullptr) asks the shell for a name, and the fake answers with shell.chosen. Whatever
// ending was chosen, the file is written as a project: x.txt becomes x.flow, my.dir/x gains .flow,
// and y.FLOW keeps its upper-case ending without getting a second one. Each save also stores the
// target folder under Document/outPath in the profile.
TEST_F(DocDispatch, SaveAsGivesEveryNameTheProjectExtension)
{
    // A folder with a dot in its name shows that the ending is judged from the file name alone,
    // not from the first dot in the path.
    std::filesystem::create_directories(dir.Utf8("my.dir"));
    struct Case
    {
        std::string chosen;
        std::string written;
    } cases[] = {
        {dir.Utf8("x.txt"), dir.Utf8("x.flow")},
        {dir.Utf8("my.dir/x"), dir.Utf8("my.dir/x.flow")},
        {dir.Utf8("y.FLOW"), dir.Utf8("y.FLOW")},
    };
    for (const Case& c : cases)
    {
        shell.chosen = CString::FromUtf8(c.chosen);
        ASSERT_TRUE(doc.DoSave(nullptr)) << c.chosen;
        EXPECT_EQ(Utf8(doc.GetPathName()), c.written);
        // The first four bytes must match the fixed signature that every saved project is expected
        // to start with; the rest of the format is not checked here.
        EXPECT_EQ(ReadFileBytes(c.written).substr(0, 4), std::string("\x0B\x3C\x42\x0D", 4));
        EXPECT_EQ(Utf8(GetProfileString(u"Document", u"outPath")), std::filesystem::path(c.written).parent_path().string());
    }
    EXPECT_EQ(Utf8(shell.shownTitle), "Save Project");
    EXPECT_EQ(Utf8(shell.shownFilter), "Glow-Furnace Project (*.flow)|*.flow||");
    // These come from the third prompt, made while the path name was still my.dir/x.flow from the
    // second case. That is why the offered name is x and the folder is my.dir.
    EXPECT_EQ(Utf8(shell.shownName), "x") << "the current name without folder and extension";
    EXPECT_EQ(Utf8(shell.shownFolder), dir.Utf8("my.dir"));
}

// An untitled document offers its title as the starting name: "Holiday shots" is offered as
// "Holiday". An empty answer from the shell cancels, and DoSave returns FALSE after a single
// prompt.
TEST_F(DocDispatch, SaveAsOfANewDocumentStartsFromItsTitle)
{
    doc.SetTitle(u"Holiday shots");
    shell.chosen.Empty();
    EXPECT_FALSE(doc.DoSave(nullptr));
    EXPECT_EQ(Utf8(shell.shownName), "Holiday");
    EXPECT_EQ(shell.prompts, 1);
}

// An opened picture becomes the path name, yet a plain save does not overwrite it. The project is
// written beside it with the ending swapped to .flow, and no prompt is shown.
TEST_F(DocDispatch, SavingAnOpenedImageWritesAProjectBesideIt)
{
    const std::string photo = dir.Utf8("photo.jpg");
    WritePicture(photo, IMAGEFILE_JPG);
    ASSERT_TRUE(doc.OpenDocumentFile(CString::FromUtf8(photo)));
    EXPECT_EQ(Utf8(doc.GetPathName()), photo);
    ASSERT_TRUE(doc.DoFileSave());
    EXPECT_EQ(Utf8(doc.GetPathName()), dir.Utf8("photo.flow"));
    EXPECT_EQ(ReadFileBytes(dir.Utf8("photo.flow")).substr(0, 4), std::string("\x0B\x3C\x42\x0D", 4));
    EXPECT_EQ(shell.prompts, 0);
}

// A .furnace path name together with a host output path puts the document in exchange mode. A save
// there logs an export to the host output, sets m_bSendToHost, leaves m_bExportPng32 at 0, returns
// FALSE and keeps the modified flag. The folder's entry count proves that no project file
// appeared.
TEST_F(DocDispatch, InExchangeModeSaveSendsTheOutputAndWritesNoProject)
{
    const std::string exchange = dir.Utf8("h.furnace");
    doc.SetPathName(CString::FromUtf8(exchange), FALSE);
    doc.m_strHostOutputPath = u"/host/result.png";
    doc.SetModifiedFlag(TRUE);
    const size_t files = FilesIn(dir.Path());
    EXPECT_TRUE(doc.IsExternalImageMode());
    EXPECT_FALSE(doc.DoFileSave());
    EXPECT_EQ(doc.modes, std::vector<std::string>{"export /host/result.png"});
    EXPECT_EQ(doc.m_bSendToHost, 1);
    EXPECT_EQ(doc.m_bExportPng32, 0);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(FilesIn(dir.Path()), files) << "no project written";

    // Without a host the name is saved like any other.
    doc.m_strHostOutputPath.Empty();
    // Once the host output path is empty, the same .furnace name is saved as an ordinary project
    // with its ending swapped: h.furnace becomes h.flow.
    EXPECT_TRUE(doc.DoFileSave());
    EXPECT_EQ(Utf8(doc.GetPathName()), dir.Utf8("h.flow"));
}

// With a .vfbox path name, DoFileSave logs a "save effect" hand-over and returns FALSE instead of
// writing a project.
TEST_F(DocDispatch, SavingUnderAVirtualEffectNameWritesTheEffect)
{
    doc.SetPathName(CString::FromUtf8(dir.Utf8("fx.vfbox")), FALSE);
    EXPECT_FALSE(doc.DoFileSave());
    EXPECT_EQ(doc.modes, std::vector<std::string>{"save effect"});
}

// A document that is not modified, or one with the reminder off, returns TRUE without asking. When
// both apply, Cancel gives FALSE, No gives TRUE without writing, and Yes writes s.flow and returns
// TRUE. The file is removed before each case, so its existence shows whether that case saved.
TEST_F(DocDispatch, SaveModifiedAsksOnlyWhenItShould)
{
    struct Case
    {
        BOOL modified;
        int remind;
        int answer;
        BOOL result;
        size_t asked;
        bool written;
    } cases[] = {
        {FALSE, 1, IDCANCEL, TRUE, 0, false}, {TRUE, 0, IDCANCEL, TRUE, 0, false},
        {TRUE, 1, IDCANCEL, FALSE, 1, false}, {TRUE, 1, IDNO, TRUE, 1, false},
        {TRUE, 1, IDYES, TRUE, 1, true},
    };
    const std::string path = dir.Utf8("s.flow");
    for (const Case& c : cases)
    {
        std::filesystem::remove(path);
        doc.SetPathName(CString::FromUtf8(path), FALSE);
        doc.SetModifiedFlag(c.modified);
        doc.m_bRemindToSave = c.remind;
        shell.answer = c.answer;
        shell.asked.clear();
        EXPECT_EQ(doc.SaveModified(), c.result);
        EXPECT_EQ(shell.asked.size(), c.asked);
        EXPECT_EQ(std::filesystem::exists(path), c.written);
    }
    // Only the last case's question is left in shell.asked, and it shows the file name without its
    // folder.
    EXPECT_EQ(shell.asked, std::vector<std::string>{"s.flow"});
}

// The folder "missing" does not exist, so Yes leads to a failed save. SaveModified passes that
// failure on as FALSE and the error goes to messages. The ticked don't-remind box still clears
// m_bRemindToSave.
TEST_F(DocDispatch, YesGivesTheSavesResultAndDontRemindTurnsTheReminderOff)
{
    doc.SetPathName(CString::FromUtf8(dir.Utf8("missing/s.flow")), FALSE);
    doc.SetModifiedFlag(TRUE);
    shell.answer = IDYES;
    shell.tickDontRemind = TRUE;
    EXPECT_FALSE(doc.SaveModified()) << "the save failed";
    EXPECT_EQ(doc.m_bRemindToSave, 0);
    EXPECT_FALSE(messages.empty());
    // A new untitled document shows its title.
    doc.ClearPathName();
    // With no path name and an empty title, the question falls back to the name Untitled.
    doc.SetTitle(u"");
    doc.m_bRemindToSave = 1;
    shell.answer = IDNO;
    shell.asked.clear();
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_EQ(shell.asked, std::vector<std::string>{"Untitled"});
}

// A first good write provides the old bytes, then a fault hook throws during the second write. The
// old file must survive byte for byte, one message must name the path, the document must stay
// modified, and no partial file may remain in the folder.
TEST_F(DocDispatch, AFailedSaveLeavesTheOldProjectByteForByte)
{
    const std::string path = dir.Utf8("keep.flow");
    ASSERT_TRUE(doc.WriteProjectFile(CString::FromUtf8(path)));
    const std::string old = ReadFileBytes(path);
    const size_t files = FilesIn(dir.Path());
    AddResize(doc);
    doc.SetModifiedFlag(TRUE);
    {
        // The hook is removed as this block closes, before the checks read the file back.
        ScopedFaultHook hook([](const char*) { throw std::runtime_error("the disk went away"); });
        EXPECT_FALSE(doc.WriteProjectFile(CString::FromUtf8(path)));
    }
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_EQ(messages,
              std::vector<std::string>{"Failed to save document.\nThe file could not be written:\n" + path});
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(FilesIn(dir.Path()), files) << "no half-written file beside it";
}

// Mode 0555 makes the folder read-only, so the save cannot create its file there. The permissions
// are restored before the old file is read back.
TEST_F(DocDispatch, ASaveIntoAReadOnlyFolderLeavesTheOldProject)
{
    const std::string folder = dir.Utf8("ro");
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/keep.flow";
    ASSERT_TRUE(doc.WriteProjectFile(CString::FromUtf8(path)));
    const std::string old = ReadFileBytes(path);
    ::chmod(folder.c_str(), 0555);
    // Some users, such as root, can still write into a 0555 folder. The test then restores the
    // mode and skips, because the refusal it needs cannot happen.
    if (::access(folder.c_str(), W_OK) == 0)
    {
        ::chmod(folder.c_str(), 0755);
        GTEST_SKIP() << "this user writes into read-only folders";
    }
    AddResize(doc);
    EXPECT_FALSE(doc.WriteProjectFile(CString::FromUtf8(path)));
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(ReadFileBytes(path), old);
    // Unlike the hook failure, a refusal from the system appends the system's error text as a
    // third line.
    EXPECT_EQ(messages,
              std::vector<std::string>{"Failed to save document.\nThe file could not be written:\n" + path +
                                       "\nPermission denied"});
}

// A parent folder that does not exist is reported under "Incorrect filename." instead of "Failed
// to save document.", still followed by the path and the system's error text.
TEST_F(DocDispatch, ASaveIntoAMissingFolderIsAnIncorrectName)
{
    EXPECT_FALSE(doc.WriteProjectFile(CString::FromUtf8(dir.Utf8("nowhere/x.flow"))));
    EXPECT_EQ(messages, std::vector<std::string>{"Incorrect filename.\nThe file could not be written:\n" +
                                                 dir.Utf8("nowhere/x.flow") + "\nNo such file or directory"});
}

// A successful write asks the preview for exactly one immediate redraw.
TEST_F(DocDispatch, ASuccessfulSaveRepaintsThePreviews)
{
    preview.calls.clear();
    ASSERT_TRUE(doc.WriteProjectFile(CString::FromUtf8(dir.Utf8("r.flow"))));
    EXPECT_EQ(preview.calls, std::vector<std::string>{"RedrawNow"});
}

// OnNewDocument replaces a modified flow with the two-node default and selects its main image
// node. It also resets the monitor lock and clears the path name and modified flag, but keeps the
// picture loaded by LoadMainImage.
TEST_F(DocDispatch, NewDocumentMakesTheDefaultFlowAndKeepsTheMainImage)
{
    const std::string photo = dir.Utf8("m.png");
    WritePicture(photo, IMAGEFILE_PNG);
    ASSERT_TRUE(doc.LoadMainImage(CString::FromUtf8(photo), 1));
    AddResize(doc);
    doc.m_nMonitorLockId = 5;
    doc.SetPathName(CString::FromUtf8(dir.Utf8("old.flow")), FALSE);
    doc.SetModifiedFlag(TRUE);
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.m_Flow.GetNodeCount(), 2);
    EXPECT_EQ(doc.m_Flow.m_nSelectedID, doc.m_Flow.m_nMainImageID);
    EXPECT_EQ(doc.m_nMonitorLockId, 0);
    EXPECT_TRUE(doc.GetPathName().IsEmpty());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(doc.GetMainImage()->IsValid());
}

// With both editors open, a new document ends them with cancel, mask before crop, while a save
// ends them with apply in the same order.
TEST_F(DocDispatch, OpenAndNewEndAnOpenCropOrMaskEditorFirst)
{
    CWnd editor;
    doc.m_pCropEditor = &editor;
    doc.m_pMaskEditor = &editor;
    workspace.calls.clear();
    doc.OnNewDocument();
    EXPECT_EQ(workspace.calls, (std::vector<std::string>{"EndMask cancel", "EndCrop cancel"}));
    workspace.calls.clear();
    doc.OnSaveDocument(CString::FromUtf8(dir.Utf8("e.flow")));
    EXPECT_EQ(workspace.calls, (std::vector<std::string>{"EndMask apply", "EndCrop apply"}));
    // The pointers are cleared before the local CWnd goes out of scope, so the document is left
    // pointing at nothing.
    doc.m_pCropEditor = doc.m_pMaskEditor = nullptr;
}

// When no long run is busy, closing tells the frame to drop its document and makes no beep.
TEST_F(DocDispatch, ClosingLetsThePanesGoWhenNoLongRunIsBusy)
{
    // Not busy: the panes let go of the document.
    frame.calls.clear();
    gf::testing::ClearBeeps();
    doc.OnCloseDocument();
    EXPECT_EQ(frame.calls, std::vector<std::string>{"SetDocument null"});
    EXPECT_TRUE(gf::testing::Beeps().empty());
}

// Each name in m_TempFiles is deleted when the document is destroyed at the end of the inner
// block. A listed name that is already gone does not stop the others, and files not in the list
// stay.
TEST_F(DocDispatch, TheTemporaryFilesGoWithTheDocument)
{
    const std::string a = dir.Utf8("t1.jpg"), b = dir.Utf8("t2.jpg"), other = dir.Utf8("other.jpg");
    for (const std::string& f : {a, b, other})
        WriteFileBytes(f, "x");
    {
        CGlowFurnaceDoc d;
        d.m_TempFiles.Add(CString::FromUtf8(a));
        d.m_TempFiles.Add(CString::FromUtf8(b));
        d.m_TempFiles.Add(CString::FromUtf8(dir.Utf8("already-gone.jpg")));
    }
    EXPECT_FALSE(std::filesystem::exists(a));
    EXPECT_FALSE(std::filesystem::exists(b));
    EXPECT_TRUE(std::filesystem::exists(other));
}

// UpdateStatusCounts writes object and group counts to the status bar: the two default nodes plus
// one resize give 3 objects.
TEST_F(DocDispatch, TheSmallServicesReachTheirWindows)
{
    frame.calls.clear();
    workspace.calls.clear();
    preview.calls.clear();
    AddResize(doc);
    doc.UpdateStatusCounts();
    EXPECT_EQ(Utf8(frame.status), "Objects: 3, Groups: 0");

    // m_Nodes[2] is the resize added after the two default nodes.
    const int resize = doc.m_Flow.m_Nodes[2]->m_nID;
    doc.SelectAndShowObject(resize);
    EXPECT_EQ(doc.m_Flow.m_nSelectedID, resize);
    EXPECT_EQ(workspace.calls, std::vector<std::string>{"ScrollToObject " + std::to_string(resize) + ",1"});
    workspace.calls.clear();
    // An id with no node leaves both the selection and the view untouched.
    doc.SelectAndShowObject(99);
    EXPECT_TRUE(workspace.calls.empty());
    EXPECT_EQ(doc.m_Flow.m_nSelectedID, resize);

    doc.ZoomFitPreviews();
    doc.CloseBrowsers();
    doc.FocusPreviewView();
    doc.ToggleLargePreview(); // no main image: nothing
    // Each of these services reaches the preview once, in call order, and the large preview stays
    // off.
    EXPECT_EQ(preview.calls, (std::vector<std::string>{"ZoomFit", "CloseBrowser", "TakeFocus"}));
    EXPECT_EQ(doc.m_bLargePreview, 0);
    // GetLongPath returns a path like /a/b unchanged.
    EXPECT_EQ(CGlowFurnaceDoc::GetLongPath(u"/a/b"), CString(u"/a/b"));
    EXPECT_GT(workspace.updates, 0);
}

// Checks the starting values of a fresh document. The crop spans the whole picture from 0 to 1
// with no angle, with resize 100 and rotation 0, and the resolution is 72 by 72 with unit 2. The
// visible part is the full 0 to 1 range at zoom 1, transparency is shown and the reminder is on.
TEST_F(DocDispatch, ANewDocumentStartsWithTheDocumentedValues)
{
    CGlowFurnaceDoc d;
    EXPECT_FALSE(d.m_MainImage.IsValid());
    EXPECT_TRUE(d.m_strMainImagePath.IsEmpty());
    EXPECT_EQ((std::vector<double>{d.m_dCropLeft, d.m_dCropTop, d.m_dCropRight, d.m_dCropBottom, d.m_dCropAngle}),
              (std::vector<double>{0, 0, 1, 1, 0}));
    EXPECT_EQ(d.m_nLoadedResize, 100);
    EXPECT_EQ(d.m_nLoadedRotation, 0);
    EXPECT_EQ(d.m_dResolutionX, 72.0);
    EXPECT_EQ(d.m_dResolutionY, 72.0);
    EXPECT_EQ(d.m_nResolutionUnit, 2);
    EXPECT_EQ((std::vector<double>{d.m_dVisibleLeft, d.m_dVisibleRight, d.m_dVisibleTop, d.m_dVisibleBottom, d.m_dZoom}),
              (std::vector<double>{0, 1, 0, 1, 1}));
    EXPECT_EQ(d.m_bShowTransparency, 1);
    EXPECT_EQ(d.m_bRemindToSave, 1);
    EXPECT_EQ(Utf8(d.m_strLibItemName), "New Component");
    EXPECT_EQ(d.m_bEmptyCanvas + d.m_bSplitView + d.m_bLargePreview + d.m_nMonitorLockId + d.m_bExportPng32 +
                  d.m_bSendToHost + d.m_bCheckImagesPending + d.m_bPreviewInputValid,
              0);
    EXPECT_EQ(d.m_pFinalExportDlg, nullptr);
    EXPECT_EQ(d.m_pBatchDlg, nullptr);
    EXPECT_EQ(d.m_pCropEditor, nullptr);
    EXPECT_EQ(d.m_pMaskEditor, nullptr);
}

// UpdatePanels shows the selected object's parameters and its three help texts. With id 0 and no
// current group it shows "none" and three empty texts.
TEST_F(DocDispatch, PanelsShowTheSelectedObjectOrNothing)
{
    frame.calls.clear();
    doc.UpdatePanels(1);
    EXPECT_EQ(frame.calls, (std::vector<std::string>{"ShowObjectParameters 1,1", "Help Main Image"}));
    ASSERT_EQ(frame.shownHelp.size(), 3u);
    EXPECT_FALSE(frame.shownHelp[0].empty()) << "the object's description";
    frame.calls.clear();
    doc.m_Flow.m_nSelectedID = 0;
    doc.UpdatePanels(0);
    // With neither a selected object nor a current group the object help is shown with three
    // empty texts: nothing of the object shown before stays.
    EXPECT_EQ(frame.calls, (std::vector<std::string>{"ShowObjectParameters none,0", "Help "}));
    EXPECT_EQ(frame.shownHelp, (std::vector<std::string>{"", "", ""}));
    frame.calls.clear();
    doc.FindFirstError(); // no object in error: only the views are told
    // When no object is in error, the frame receives no call.
    EXPECT_TRUE(frame.calls.empty());
}
