// "Batch Process": the output names, the chain of files on the test clock with a
// fake full-size run, Stop, failures, the settings, the file list and the
// document's command around the dialog.
#include "DocumentWindowsScope.h"
#include "DocFakes.h"
#include "ShownControl.h"

#include "document/dialogs/BatchFolders.h"
#include "document/dialogs/BatchProcessDlg.h"
#include "imaging/FileProblem.h"
#include "platform/base/Time.h"
#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Testing.h"
#include "resources/CommandIds.h"
#include "resources/DialogItems.h"
#include "resources/Menus.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace fs = std::filesystem;
using namespace doctest;

namespace
{
// A document whose full-size run is the test's: each run is counted and its
// "result" is a small filled picture, finished when the test says so.
class BatchDoc : public CGlowFurnaceDoc
{
public:
    // Counts every call to RunFullSize. Tests read it to see when the timer chain has started the
    // next file; for example, it stays at 1 until 200 ms after the first file is finished.
    int fullRuns = 0;
    int dialogsShown = 0;
    CBatchProcessDlg* seenDialog = nullptr;
    CStringArray* seenList = nullptr;
    // Stands in for running the flow. It puts a solid 8 x 6 picture into the flow's output image,
    // so the dialog has a result to save when the test calls OnBatchFileFinished.
    void RunFullSize() override
    {
        ++fullRuns;
        m_Flow.GetOutputImage()->Create(8, 6);
        m_Flow.GetOutputImage()->Fill(RGB(40, 90, 160), 255);
    }
    // Records what the batch command hands its dialog window step: whether m_pBatchDlg points at
    // the dialog while it is shown, and which list the dialog edits. It then adds one file, so the
    // command test can see whether that file survives the command.
    void ShowBatchDialog(CBatchProcessDlg& dialog)
    {
        ++dialogsShown;
        seenDialog = dynamic_cast<CBatchProcessDlg*>(m_pBatchDlg);
        seenList = dialog.m_pFileList;
        m_arrBatchFiles.Add(u"/added/while/open.png");
    }

private:
    // Installs the window steps for as long as this document lives, so the batch command reaches
    // ShowBatchDialog rather than showing a modal window.
    gf::testing::DocumentWindowsScope m_windows{
        gf::docdialogs::WindowSteps{.batch = [this](CBatchProcessDlg& dialog) { ShowBatchDialog(dialog); }}};
};

// Folder services answered by the test.
class FakeFolders : public IBatchFolders
{
public:
    // The folder PickFolder hands back. An empty value stands for a cancelled choice, and
    // PickFolder then returns FALSE.
    CString picked;
    // One entry per PickFolder call, written as title|instruction|initial, so a test can check the
    // exact prompt and starting folder.
    std::vector<std::string> asked;
    // Appended by CollectImageFiles whatever folder is asked for, so the test decides which files
    // a folder holds.
    CStringArray found;
    BOOL PickFolder(const CString& title, const CString& instruction, const CString& initial,
                    CString& folder) override
    {
        asked.push_back(Utf8(title) + "|" + Utf8(instruction) + "|" + Utf8(initial));
        folder = picked;
        return !picked.IsEmpty();
    }
    void CollectImageFiles(const CString&, CStringArray& files) override { files.Append(found); }
    // Really creates the folders on disk. It returns 0 when the path is a directory afterwards and
    // 2 otherwise, so a plain file in the way fails here just as it would on disk.
    int EnsurePathExists(const CString& path) override
    {
        std::error_code error;
        fs::create_directories(path.ToUtf8(), error);
        return fs::is_directory(path.ToUtf8(), error) ? 0 : 2;
    }
};

class BatchTest : public DocTest
{
protected:
    // Resources are installed before any dialog is created from its template. The fake folder
    // services stay in place until the destructor resets them.
    BatchTest()
    {
        gf::res::InstallResources();
        batchDoc.SetFrame(&frame);
        batchDoc.SetShell(&shell);
        batchDoc.SetTitle(u"Untitled");
        batchDoc.OnNewDocument();
        SetBatchFolders(&folders);
    }
    ~BatchTest() override
    {
        // Cleared before the dialog is destroyed, so the document never points at a dead dialog.
        batchDoc.m_pBatchDlg = nullptr;
        if (dialog.GetSafeHwnd())
            dialog.DestroyWindow();
        // Lets queued messages and timers run out while the fake folder services are still set.
        gf::testing::RunUntilIdle();
        SetBatchFolders(nullptr);
    }
    // Pictures named in the test folder, put in the document's batch list.
    void AddPictures(const std::vector<std::string>& names)
    {
        // Each picture is written as a PNG and added by its full path. The list order is the order
        // the batch runs them.
        for (const std::string& name : names)
        {
            WritePicture(dir.Utf8(name.c_str()), IMAGEFILE_PNG);
            batchDoc.m_arrBatchFiles.Add(CString::FromUtf8(dir.Utf8(name.c_str())));
        }
    }
    // The dialog as the batch command opens it, made modeless so the test can drive it.
    void Open()
    {
        // m_pBatchDlg is set so that progress and finish calls made through the document reach
        // this dialog.
        dialog.m_pDoc = &batchDoc;
        dialog.m_pFileList = &batchDoc.m_arrBatchFiles;
        batchDoc.m_pBatchDlg = &dialog;
        // Created modeless rather than through DoModal, so the test keeps control between steps.
        // RunUntilIdle lets initialisation and painting finish before any check.
        ASSERT_TRUE(dialog.Create(CBatchProcessDlg::IDD));
        dialog.ShowWindow(SW_SHOW);
        gf::testing::RunUntilIdle();
    }
    // Sends BN_CLICKED straight to the dialog, so the handler is reached whether or not the button
    // is enabled. Tests check the enabled state separately.
    void Click(int id) { ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // Sets the radio's check state and then sends its click, the same pair a user's click
    // produces.
    void ChooseType(int radio)
    {
        ::CheckRadioButton(dialog, IDC_BATCH_SAME_FOLDER, IDC_BATCH_RELATIVE_FOLDERS, radio);
        Click(radio);
    }
    void SetText(int id, const char16_t* text) { ::SetWindowText(::GetDlgItem(dialog, id), text); }
    std::string Text(int id) { return Utf8(dialog.GetItemText(id)); }
    bool Visible(int id) { return ::IsWindowVisible(::GetDlgItem(dialog, id)); }
    bool Enabled(int id) { return ::IsWindowEnabled(::GetDlgItem(dialog, id)); }
    // Advances the manual clock the dialog's timers run on, so time-driven steps happen only when
    // a test says so.
    void Tick(uint64_t ms) { gf::testing::AdvanceClock(clock, ms); }
    // The current file's run takes ms, then finishes; the next starts 200 ms later.
    void FinishFile(uint64_t ms)
    {
        // The time passes before the finish, so the elapsed time feeds the estimate. With 10000 ms
        // per file and 3 files left, the estimate shows 30 sec.
        Tick(ms);
        dialog.OnBatchFileFinished();
    }

    // Members are destroyed in reverse order: the dialog first, then the document, the folders,
    // the scoped clock and the clock. This way the clock outlives everything that reads it.
    gf::ManualClock clock;
    gf::ScopedClock scoped{clock};
    FakeFolders folders;
    BatchDoc batchDoc;
    CBatchProcessDlg dialog;
};
} // namespace

TEST_F(BatchTest, OutputNamesFollowTheSettingsAndNeverHitAnInputOrEachOther)
{
    const std::string d = dir.Utf8("pics");
    fs::create_directories(d);
    // A plain file named "blocked", so the sub-folder "blocked/" in the last case cannot be made.
    std::ofstream(dir.Utf8("blocked")).put('x');
    // Type 0 is the input's own folder, 1 is one folder and 2 is a sub-path of the input's folder.
    // Format 0 writes .jpg, 1 writes .png and 2 writes .tif, as the expected names show.
    const struct
    {
        int type;
        const char* prefix;
        const char* suffix;
        std::string path;
        int format;
        std::string input;
        std::string output;
    } cases[] = {
        {0, "", "", "", 0, d + "/a.jpg", d + "/a_pr.jpg"},
        {0, "", "_proc", "", 0, d + "/a.jpg", d + "/a_proc.jpg"},
        {0, "", "_proc", "", 1, d + "/a.jpg", d + "/a_proc.png"},
        {0, "", "_proc", "", 2, d + "/a.jpg", d + "/a_proc.tif"},
        {0, "p_", "", "", 0, d + "/a.jpg", d + "/p_a.jpg"},
        {0, "", "_proc", "", 0, d + "/noext", d + "/noext_proc.jpg"},
        {1, "", "", d, 0, d + "/a.jpg", d + "/a_pr.jpg"},
        {1, "", "", d + "/", 0, d + "/a.JPG", d + "/a_pr.jpg"},
        {1, "", "_proc", dir.Utf8("out"), 0, d + "/a.jpg", dir.Utf8("out") + "/a_proc.jpg"},
        {2, "", "_proc", "Processed/", 0, d + "/a.jpg", d + "/Processed/a_proc.jpg"},
        {2, "", "_proc", "/deep/", 0, d + "/a.jpg", d + "/deep/a_proc.jpg"},
        // A sub-folder that cannot be made: the input's own folder takes the file.
        {2, "", "_proc", "blocked/", 0, dir.Utf8("a.jpg"), dir.Utf8("a_proc.jpg")},
    };
    // A fresh dialog for each case, so names handed out in one case never push a later case to a
    // numbered name.
    for (const auto& c : cases)
    {
        CBatchProcessDlg fresh;
        fresh.m_nOutputType = c.type;
        fresh.m_strPrefix = CString::FromUtf8(c.prefix);
        fresh.m_strSuffix = CString::FromUtf8(c.suffix);
        fresh.m_strPath = CString::FromUtf8(c.path);
        fresh.m_nFormat = c.format;
        EXPECT_EQ(Utf8(fresh.BuildOutputPath(CString::FromUtf8(c.input))), c.output)
            << c.type << " '" << c.prefix << "' '" << c.suffix << "' " << c.path << " " << c.input;
    }
    // BuildOutputPath creates the relative sub-folder as it builds the name, not only when the
    // file is saved.
    EXPECT_TRUE(fs::is_directory(d + "/Processed")) << "the sub-folder is created";

    // One dialog for all four inputs, with its starting settings (suffix _proc, .jpg). It
    // remembers the names it has already given.
    CBatchProcessDlg batch;
    // a.png and a.tif would both become a_proc.jpg, which is already taken, so they get _2 and _3.
    // A.jpg differs from a.jpg only in letter case and keeps the plain name.
    const std::pair<std::string, std::string> inOrder[] = {
        {"/a.jpg", "/a_proc.jpg"},
        {"/a.png", "/a_proc_2.jpg"},
        {"/a.tif", "/a_proc_3.jpg"},
        {"/A.jpg", "/A_proc.jpg"}, // this file system tells the letter case apart
    };
    for (const auto& [input, output] : inOrder)
        EXPECT_EQ(Utf8(batch.BuildOutputPath(CString::FromUtf8(d + input))), d + output) << input;
}

TEST_F(BatchTest, FourFilesRunOneAfterAnotherWithAnEstimateAndEndFinished)
{
    AddPictures({"a1.png", "a2.png", "a3.png", "a4.png"});
    Open();
    // The header and the list both count the four files added before opening.
    EXPECT_EQ(Text(IDC_BATCH_FILES_HEAD), "4 files in Batch");
    EXPECT_EQ(dialog.m_wndList.GetCount(), 4);
    EXPECT_EQ(Text(IDC_BATCH_OUTPUT_FOLDER), "<same as original>");
    EXPECT_FALSE(Visible(IDC_BATCH_STOP));
    EXPECT_FALSE(Visible(IDC_BATCH_STOPPING));

    // Start runs the first file at once, without waiting for a timer.
    Click(IDOK);
    EXPECT_EQ(batchDoc.fullRuns, 1);
    EXPECT_EQ(dialog.m_bProcessing, 1);
    EXPECT_EQ(Text(IDC_BATCH_INPUT_FILE), "Input: a1.png");
    EXPECT_EQ(Text(IDC_BATCH_OUTPUT_FILE), "Output: a1_proc.jpg");
    EXPECT_TRUE(Visible(IDC_BATCH_STOP));
    for (int id : {IDOK, IDCANCEL, IDC_BATCH_ADD_FOLDER, IDC_BATCH_REMOVE_ALL, IDC_BATCH_SAME_FOLDER,
                   IDC_BATCH_FORMAT, IDC_BATCH_OUTPUT_FOLDER})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_FALSE(Visible(IDC_BATCH_PREFIX));
    ::SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    // Close sent while processing leaves the dialog open.
    EXPECT_TRUE(dialog.IsWindowVisible()) << "Close does nothing while a batch runs";

    // Progress reported for the output node sets the file bar to 60, adds one memory sample, and
    // shows that node's name as the status.
    dialog.OnBatchProgress(&batchDoc.m_Flow, 60, batchDoc.m_Flow.m_nOutputID);
    EXPECT_EQ(dialog.m_wndFileBar.GetPos(), 60);
    EXPECT_EQ(dialog.m_wndMemory.m_Values.size(), 1u);
    EXPECT_EQ(dialog.GetStatus(), batchDoc.m_Flow.FindNode(batchDoc.m_Flow.m_nOutputID)->m_strName);

    // 10 s for the first file, times 3 files left, gives 30 sec.
    FinishFile(10000);
    EXPECT_EQ(Text(IDC_BATCH_TIME), "Remaining Time: 0 min 30 sec");
    EXPECT_TRUE(fs::exists(dir.Utf8("a1_proc.jpg")));
    // At 199 ms nothing new has started; the 200th millisecond starts the second file.
    Tick(199);
    EXPECT_EQ(batchDoc.fullRuns, 1);
    Tick(1);
    EXPECT_EQ(batchDoc.fullRuns, 2) << "the next file starts 200 ms after the last was saved";
    // The total bar is in percent of files done: 1 of 4 gives 25, and 3 of 4 gives 75 below.
    EXPECT_EQ(dialog.m_wndTotalBar.GetPos(), 25);
    EXPECT_TRUE(dialog.m_wndMemory.m_Values.empty()) << "each file has its own memory graph";
    FinishFile(10000);
    // The second file also took 10 s, and 2 files are left: 20 sec.
    EXPECT_EQ(Text(IDC_BATCH_TIME), "Remaining Time: 0 min 20 sec");
    Tick(200);
    FinishFile(10000);
    Tick(200);
    EXPECT_EQ(dialog.m_wndTotalBar.GetPos(), 75);
    FinishFile(10000);
    // The 200 ms after the last file ends the batch. Status, time text and bars are reset and the
    // buttons come back.
    Tick(200);

    EXPECT_EQ(batchDoc.fullRuns, 4);
    EXPECT_EQ(Utf8(dialog.GetStatus()), "Finished");
    EXPECT_EQ(Text(IDC_BATCH_TIME), "");
    EXPECT_EQ(dialog.m_bProcessing, 0);
    EXPECT_EQ(dialog.m_wndTotalBar.GetPos(), 0);
    EXPECT_TRUE(Enabled(IDOK));
    EXPECT_TRUE(Enabled(IDCANCEL));
    EXPECT_FALSE(Visible(IDC_BATCH_STOP));
    EXPECT_FALSE(Visible(IDC_BATCH_STOPPING));
    for (const char* name : {"a1_proc.jpg", "a2_proc.jpg", "a3_proc.jpg", "a4_proc.jpg"})
        EXPECT_TRUE(fs::exists(dir.Utf8(name))) << name;
    EXPECT_TRUE(dialog.IsWindowVisible()) << "the dialog stays open after the batch";
}

TEST_F(BatchTest, StopDuringTheSecondOfFiveFilesEndsAborted)
{
    AddPictures({"b1.png", "b2.png", "b3.png", "b4.png", "b5.png"});
    Open();
    Click(IDOK);
    // The first file is finished and, 200 ms later, the second is running; the stop comes during
    // that second run.
    FinishFile(1000);
    Tick(200);
    ASSERT_EQ(batchDoc.fullRuns, 2);
    dialog.OnBatchProgress(&batchDoc.m_Flow, 40, 0);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(ShownAsItPaints(dialog.GetItem(IDC_BATCH_STOP)), "") << "Stop while the batch goes";
    // Clicked where it shows.
    HWND stop = dialog.GetItem(IDC_BATCH_STOP);
    RECT r;
    ::GetClientRect(stop, &r);
    // A real mouse click at the button's centre, so the Stop button must be shown and enabled to
    // respond, unlike with Click.
    gf::testing::Click(stop, POINT{r.right / 2, r.bottom / 2});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(Utf8(dialog.GetStatus()), "Aborted") << "without a worker the batch ends at once";
    EXPECT_EQ(dialog.m_wndFileBar.GetPos(), 0);
    EXPECT_EQ(dialog.m_wndTotalBar.GetPos(), 0);
    EXPECT_TRUE(Enabled(IDOK));
    EXPECT_TRUE(Enabled(IDCANCEL));
    EXPECT_FALSE(Visible(IDC_BATCH_STOP));
    EXPECT_FALSE(Visible(IDC_BATCH_STOPPING));
    Tick(1000);
    EXPECT_EQ(batchDoc.fullRuns, 2) << "no file starts after the stop";
    // The file that was running when Stop came is never saved.
    EXPECT_FALSE(fs::exists(dir.Utf8("b2_proc.jpg")));
}

TEST_F(BatchTest, FilesThatAreNotWrittenAreCountedAndTheFirstIsNamed)
{
    AddPictures({"c1.png", "c2.png", "c3.png", "c4.png"});
    const std::string out = dir.Utf8("out");
    // Folders in the way of every output: nobody can write these files, not even root.
    for (const char* name : {"c1.jpg", "c2.jpg", "c3.jpg", "c4.jpg"})
        fs::create_directories(out + "/" + name);
    // TempOut holds the folder that One Folder uses. With an empty suffix and a folder other than
    // the inputs', each output is named like its input (c1.jpg), which is where the blocking
    // folders sit.
    WriteProfileString(u"Batch", u"TempOut", CString::FromUtf8(out));
    WriteProfileString(u"Batch", u"Suffix", u"");
    // A dialog built after the profile write reads the empty suffix at construction.
    CBatchProcessDlg configured;
    EXPECT_TRUE(configured.m_strSuffix.IsEmpty());
    // The fixture's dialog was built before the profile write, so its suffix is emptied by hand.
    dialog.m_strSuffix.Empty();
    Open();
    ChooseType(IDC_BATCH_ONE_FOLDER);
    // Choosing One Folder fills the path box from TempOut.
    EXPECT_EQ(Text(IDC_BATCH_OUTPUT_FOLDER), out);
    Click(IDOK);
    for (int i = 0; i < 4; ++i)
    {
        FinishFile(100);
        Tick(200);
    }
    // All four saves fail. Each one is counted, and the first is named in the label below.
    EXPECT_EQ(Utf8(dialog.GetStatus()), "Finished (4 not written)");
    EXPECT_TRUE(Visible(IDC_BATCH_STOPPING));
    EXPECT_EQ(Text(IDC_BATCH_STOPPING), "Not written: " + out + "/c1.jpg");
    // Drawn on its one line, a long path is shortened in its middle: the file's name stays.
    const HWND label = dialog.GetItem(IDC_BATCH_STOPPING);
    // The label's style asks Windows to shorten a path that is too long in its middle.
    EXPECT_EQ(::GetWindowLong(label, GWL_STYLE) & SS_ELLIPSISMASK, SS_PATHELLIPSIS);
    RECT r{};
    ::GetClientRect(label, &r);
    HDC dc = ::GetDC(label);
    // The label's own font is selected so CompactPath measures text just as the label draws it.
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessage(label, WM_GETFONT, 0, 0)));
    // A short folder and one far too long for the label are both shortened to the label's width.
    // In each case the shown text must still begin with the prefix and end with the file's name.
    for (const std::string& folder : {out, out + "/a/much/longer/folder/name/than/the/line/can/hold/at/all"})
    {
        const std::string shown = Utf8(CString(
            gf::CompactPath(dc, CString::FromUtf8("Not written: " + folder + "/c1.jpg").GetString(), r.right).c_str()));
        EXPECT_EQ(shown.substr(0, 13), "Not written: ") << folder;
        EXPECT_EQ(shown.substr(shown.size() - 7), "/c1.jpg") << folder;
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(label, dc);
}

TEST_F(BatchTest, AnInputThatDoesNotLoadIsSkippedAndTheBatchGoesOn)
{
    AddPictures({"d1.png"});
    // gone.png is listed but never written, so loading it fails.
    batchDoc.m_arrBatchFiles.Add(CString::FromUtf8(dir.Utf8("gone.png")));
    AddPictures({"d3.png"});
    Open();
    Click(IDOK);
    // After d1 is finished, the next start tries gone.png. The load fails, the file is skipped
    // without a full run, and the status shows Error!.
    FinishFile(100);
    Tick(200);
    EXPECT_EQ(Utf8(dialog.GetStatus()), "Error!");
    EXPECT_TRUE(Visible(IDC_BATCH_STOPPING));
    EXPECT_EQ(Text(IDC_BATCH_STOPPING), "Load Error (skipped): gone.png");
    // Still 1: the skipped file never reached RunFullSize.
    EXPECT_EQ(batchDoc.fullRuns, 1);
    Tick(200);
    EXPECT_EQ(batchDoc.fullRuns, 2) << "the file after the bad one runs";
    FinishFile(100);
    Tick(200);
    // The skipped input counts as not written along with any failed save, so the count is 1.
    EXPECT_EQ(Utf8(dialog.GetStatus()), "Finished (1 not written)");
    EXPECT_TRUE(fs::exists(dir.Utf8("d3_proc.jpg")));
}

// Inputs that cannot be read are skipped and the batch goes on; once it ends,
// one message names each of them with its reason, and the status is no success.
TEST_F(BatchTest, BadInputsAreNamedWithTheirReasonOnceTheBatchEnds)
{
    WritePicture(dir.Utf8("whole.jpg"), IMAGEFILE_JPG);
    const std::string jpeg = ReadFileBytes(dir.Utf8("whole.jpg"));
    // Filler bytes that form no picture, stored under a .jpg name.
    std::string junk(3000, '\0');
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<char>(i * 7919 % 251);
    const struct
    {
        const char* name;
        std::function<void(const std::string&)> make;
        FileProblem problem;
    } bad[] = {
        {"cut.jpg", [&](const std::string& p) { WriteFileBytes(p, jpeg.substr(0, 20)); }, FileProblem::Damaged},
        {"empty.png", [](const std::string& p) { WriteFileBytes(p, ""); }, FileProblem::Empty},
        // Under a picture's name, bytes that are no picture read as a damaged one.
        {"noise.jpg", [&](const std::string& p) { WriteFileBytes(p, junk); }, FileProblem::Damaged},
        {"notes.png", [](const std::string& p) { WriteFileBytes(p, "just some text\n"); }, FileProblem::Damaged},
        {"folder.jpg", [](const std::string& p) { fs::create_directory(p); }, FileProblem::Folder},
        {"pipe.png", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, FileProblem::CannotRead},
        {"gone.png", [](const std::string&) {}, FileProblem::Missing},
    };
    AddPictures({"first.png"});
    for (const auto& b : bad)
    {
        b.make(dir.Utf8(b.name));
        batchDoc.m_arrBatchFiles.Add(CString::FromUtf8(dir.Utf8(b.name)));
    }
    AddPictures({"last.png"});
    Open();
    Click(IDOK);
    // The first file is finished. Each 200 ms tick after it tries the next bad input, and each is
    // skipped and named in the label.
    FinishFile(100);
    // No message box appears while the batch runs; the bad inputs are only gathered.
    for (size_t i = 0; i < std::size(bad); ++i)
    {
        Tick(200);
        EXPECT_EQ(Text(IDC_BATCH_STOPPING), std::string("Load Error (skipped): ") + bad[i].name);
        EXPECT_TRUE(messages.empty()) << "the batch is not held up while it runs";
    }
    // The tick after the seventh bad input starts last.png, the second file that loads.
    Tick(200);
    EXPECT_EQ(batchDoc.fullRuns, 2);
    FinishFile(100);
    Tick(200);

    EXPECT_EQ(Utf8(dialog.GetStatus()), "Finished (7 not written)");
    EXPECT_TRUE(fs::exists(dir.Utf8("first_proc.jpg")));
    EXPECT_TRUE(fs::exists(dir.Utf8("last_proc.jpg")));
    ASSERT_EQ(messages.size(), 1u);
    // A single message opens with the count line and names each bad path with its reason text.
    EXPECT_EQ(messages[0].rfind("Cannot open 7 files\n", 0), 0u) << messages[0];
    for (const auto& b : bad)
        EXPECT_NE(messages[0].find(dir.Utf8(b.name) + ": " + Utf8(FileProblemReason(b.problem))), std::string::npos)
            << b.name << "\n" << messages[0];

    // A batch with one bad input names it in the single file's words.
    batchDoc.m_arrBatchFiles.RemoveAll();
    // Only one bad input this time, so the message uses the single-file wording of
    // FileProblemText.
    batchDoc.m_arrBatchFiles.Add(CString::FromUtf8(dir.Utf8("gone.png")));
    messages.clear();
    Click(IDOK);
    // One tick brings the failed load and the end of the batch, and with it the one message.
    Tick(200);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], Utf8(FileProblemText(CString::FromUtf8(dir.Utf8("gone.png")), FileProblem::Missing)));
}

TEST_F(BatchTest, StartRefusesWhatCannotRun)
{
    // A plain file named "file", so a folder "file/inside" cannot be made beneath it.
    std::ofstream(dir.Utf8("file")).put('x');
    // Each case gives the file list state, the output type, the path box text, and the expected
    // message and status. An empty message means none is shown.
    const struct
    {
        bool files;
        int type;
        std::string path;
        std::string message;
        std::string status;
    } cases[] = {
        {false, 0, "", "Error Input Files\nNo input files defined", "Progress"},
        {true, 2, "", "", "Error"},
        {true, 2, "My Folder", "Error Sub-path\nSome of the characters in the sub path are invalid.",
         "Error"},
        {true, 2, "a#b/", "Error Sub-path\nSome of the characters in the sub path are invalid.", "Error"},
        {true, 2, "a/b", "Error Sub-path\nSome of the characters in the sub path are invalid.", "Error"},
        // An output folder under a plain file cannot be made.
        {true, 1, dir.Utf8("file/inside"), "", "Error"},
    };
    for (const auto& c : cases)
    {
        batchDoc.m_arrBatchFiles.RemoveAll();
        if (c.files)
            batchDoc.m_arrBatchFiles.Add(CString::FromUtf8(dir.Utf8("any.png")));
        CBatchProcessDlg one;
        one.m_pDoc = &batchDoc;
        one.m_pFileList = &batchDoc.m_arrBatchFiles;
        // A separate dialog per case, created modeless and never set as the document's batch
        // dialog.
        ASSERT_TRUE(one.Create(CBatchProcessDlg::IDD));
        ::CheckRadioButton(one, IDC_BATCH_SAME_FOLDER, IDC_BATCH_RELATIVE_FOLDERS,
                           c.type == 2   ? IDC_BATCH_RELATIVE_FOLDERS
                           : c.type == 1 ? IDC_BATCH_ONE_FOLDER
                                         : IDC_BATCH_SAME_FOLDER);
        ::SendMessage(one, WM_COMMAND,
                      MAKEWPARAM(c.type == 2   ? IDC_BATCH_RELATIVE_FOLDERS
                                 : c.type == 1 ? IDC_BATCH_ONE_FOLDER
                                               : IDC_BATCH_SAME_FOLDER,
                                 BN_CLICKED),
                      0);
        ::SetWindowText(::GetDlgItem(one, IDC_BATCH_OUTPUT_FOLDER), CString::FromUtf8(c.path));
        messages.clear();
        ::SendMessage(one, WM_COMMAND, IDOK, 0);
        // A sub-path with a space, a # or a slash inside it is refused with a message, while
        // "Processed/" elsewhere is accepted. An empty sub-path, or a folder that cannot be made,
        // only sets the status to Error.
        EXPECT_EQ(messages.empty() ? "" : messages[0], c.message) << c.path;
        EXPECT_EQ(Utf8(one.GetStatus()), c.status) << c.path;
        EXPECT_EQ(one.m_bProcessing, 0);
        EXPECT_EQ(batchDoc.fullRuns, 0);
        one.DestroyWindow();
    }
}

TEST_F(BatchTest, TheOutputTypeSetsThePathAndTheSettingsAreKept)
{
    Open();
    // Browse is disabled while the output goes to the input's own folder.
    EXPECT_FALSE(Enabled(IDC_BATCH_BROWSE)) << "no folder to choose for the input's own folder";
    ChooseType(IDC_BATCH_RELATIVE_FOLDERS);
    // Switching to relative folders fills in Processed/, and switching back shows the placeholder
    // text again.
    EXPECT_EQ(Text(IDC_BATCH_OUTPUT_FOLDER), "Processed/");
    EXPECT_TRUE(Enabled(IDC_BATCH_BROWSE));
    ChooseType(IDC_BATCH_SAME_FOLDER);
    EXPECT_EQ(Text(IDC_BATCH_OUTPUT_FOLDER), "<same as original>");
    ChooseType(IDC_BATCH_RELATIVE_FOLDERS);
    SetText(IDC_BATCH_OUTPUT_FOLDER, u"Done/");
    SetText(IDC_BATCH_PREFIX, u"pre_");
    SetText(IDC_BATCH_SUFFIX, u"_post");
    ::CheckDlgButton(dialog, IDC_BATCH_KEEP_FILES, BST_CHECKED);
    ::SendMessage(::GetDlgItem(dialog, IDC_BATCH_FORMAT), CB_SETCURSEL, 1, 0);
    ::SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    // Close writes the settings to the profile. The dialog is destroyed afterwards only if Close
    // left it standing.
    gf::testing::RunUntilIdle();
    if (dialog.GetSafeHwnd())
        dialog.DestroyWindow();

    EXPECT_EQ(GetProfileInt(u"Batch", u"OutputType", 0), 2u);
    EXPECT_EQ(GetProfileInt(u"Batch", u"Format", 0), 1u);
    // The key is spelled KeppFiles, as the code reads and writes it.
    EXPECT_EQ(GetProfileInt(u"Batch", u"KeppFiles", 0), 1u);
    EXPECT_EQ(Utf8(GetProfileString(u"Batch", u"Prefix", u"")), "pre_");
    EXPECT_EQ(Utf8(GetProfileString(u"Batch", u"Suffix", u"")), "_post");
    // The relative folder is stored under both Path and SubFolder.
    EXPECT_EQ(Utf8(GetProfileString(u"Batch", u"Path", u"")), "Done/");
    EXPECT_EQ(Utf8(GetProfileString(u"Batch", u"SubFolder", u"")), "Done/");

    // A new dialog reads the saved settings at construction, and Create then puts them into the
    // controls.
    CBatchProcessDlg next;
    EXPECT_EQ(next.m_nOutputType, 2);
    EXPECT_EQ(next.m_nFormat, 1);
    EXPECT_EQ(next.m_bKeepFiles, 1);
    EXPECT_EQ(Utf8(next.m_strPrefix), "pre_");
    EXPECT_EQ(Utf8(next.m_strSuffix), "_post");
    ASSERT_TRUE(next.Create(CBatchProcessDlg::IDD));
    EXPECT_EQ(::IsDlgButtonChecked(next, IDC_BATCH_RELATIVE_FOLDERS), 1u)
        << "the dialog opens with the last output type";
    EXPECT_EQ(Utf8(next.GetItemText(IDC_BATCH_OUTPUT_FOLDER)), "Done/") << "and that type's folder";
    EXPECT_EQ(Utf8(next.GetItemText(IDC_BATCH_SUFFIX)), "_post");
    EXPECT_EQ(::SendMessage(::GetDlgItem(next, IDC_BATCH_FORMAT), CB_GETCURSEL, 0, 0), 1);
    next.DestroyWindow();
}

TEST_F(BatchTest, AddFolderAppendsItsImagesAndRemoveAllEmptiesTheList)
{
    AddPictures({"first.png"});
    // The folder picker starts from the addfolder profile entry and stores the chosen folder back
    // there.
    WriteProfileString(u"Batch", u"addfolder", u"/last/used");
    folders.picked = CString::FromUtf8(dir.Utf8("more"));
    folders.found.Add(CString::FromUtf8(dir.Utf8("more/x.png")));
    folders.found.Add(CString::FromUtf8(dir.Utf8("more/y.cr2")));
    Open();
    Click(IDC_BATCH_ADD_FOLDER);
    ASSERT_EQ(folders.asked.size(), 1u);
    EXPECT_EQ(folders.asked[0], "Select Directory|Input Images|/last/used");
    EXPECT_EQ(Utf8(GetProfileString(u"Batch", u"addfolder", u"")), dir.Utf8("more"));
    // One listed picture plus the two files found gives 3. CollectImageFiles decides what a folder
    // holds, so y.cr2 is kept.
    EXPECT_EQ(batchDoc.m_arrBatchFiles.GetSize(), 3);
    EXPECT_EQ(Text(IDC_BATCH_FILES_HEAD), "3 files in Batch");
    // The list shows file names only, while its selected data holds the full path.
    EXPECT_EQ(Utf8(dialog.m_wndList.m_names[1]), "x.png");
    EXPECT_EQ(Utf8(dialog.m_wndList.GetSelectedData()), dir.Utf8("more/x.png"))
        << "the first new file is selected";

    // The first Browse comes while the output still goes to the input's own folder. Only the
    // Browse after choosing One Folder is checked.
    folders.picked = u"/chosen/out";
    Click(IDC_BATCH_BROWSE);
    ChooseType(IDC_BATCH_ONE_FOLDER);
    Click(IDC_BATCH_BROWSE);
    EXPECT_EQ(Text(IDC_BATCH_OUTPUT_FOLDER), "/chosen/out");
    EXPECT_EQ(Utf8(GetProfileString(u"Batch", u"TempOut", u"")), "/chosen/out");

    // Remove All empties both the document's list and the dialog's list, and updates the header.
    Click(IDC_BATCH_REMOVE_ALL);
    EXPECT_EQ(batchDoc.m_arrBatchFiles.GetSize(), 0);
    EXPECT_EQ(Text(IDC_BATCH_FILES_HEAD), "0 files in Batch");
    EXPECT_EQ(dialog.m_wndList.GetCount(), 0);
}

TEST_F(BatchTest, TheCommandKeepsTheListOnlyWhenAskedAndPutsTheMainImageBack)
{
    // With no main image loaded, the command shows a message and opens no dialog.
    EXPECT_TRUE(batchDoc.OnCmdMsg(cmd::kBatchProcess, CN_COMMAND, nullptr));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "Not yet ready\nYou need to load and preview at least one image in the current flow to "
              "make sure there are no errors and that it runs fine.");
    EXPECT_EQ(batchDoc.dialogsShown, 0);

    const std::string photo = dir.Utf8("photo.png");
    WritePicture(photo, IMAGEFILE_PNG);
    // Loads a main image so the command will open the dialog.
    ASSERT_TRUE(batchDoc.LoadMainImage(CString::FromUtf8(photo), 0));
    batchDoc.m_arrBatchFiles.Add(u"/old/one.png");
    batchDoc.OnBatchProcess();
    EXPECT_EQ(batchDoc.dialogsShown, 1);
    EXPECT_NE(batchDoc.seenDialog, nullptr) << "the run code sees the dialog while it is open";
    EXPECT_EQ(batchDoc.seenList, &batchDoc.m_arrBatchFiles);
    // The pointer is cleared again once the dialog has closed.
    EXPECT_EQ(batchDoc.m_pBatchDlg, nullptr);
    // The main image path and picture are the same as before the batch, even though the batch
    // loaded other files.
    EXPECT_EQ(Utf8(batchDoc.m_strMainImagePath), photo);
    EXPECT_TRUE(batchDoc.m_MainImage.IsValid());
    // Only the file ShowBatchDialog added is left, so /old/one.png was dropped before the dialog
    // showed.
    ASSERT_EQ(batchDoc.m_arrBatchFiles.GetSize(), 1) << "without KeppFiles the old list is dropped";

    WriteProfileInt(u"Batch", u"KeppFiles", 1);
    batchDoc.OnBatchProcess();
    // With KeppFiles set to 1 the old list is kept: 1 plus the one added while open gives 2.
    EXPECT_EQ(batchDoc.m_arrBatchFiles.GetSize(), 2) << "with KeppFiles the list goes on";

    // A paused flow gets a message and no dialog, so dialogsShown stays at 2.
    batchDoc.m_Flow.m_bPaused = 1;
    messages.clear();
    batchDoc.OnBatchProcess();
    EXPECT_EQ(messages, std::vector<std::string>{"Paused\nYou need to un-pause the process first."});
    EXPECT_EQ(batchDoc.dialogsShown, 2);
    batchDoc.m_Flow.m_bPaused = 0;
}
