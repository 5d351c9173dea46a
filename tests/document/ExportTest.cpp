// "Export Output Image...": the settings step, the proposed name and filter, the
// "Save Final Image" dialog on the test clock, its graphs and its end sound.
#include "DocumentWindowsScope.h"
#include "DocFakes.h"

#include "document/dialogs/ExportSettings.h"
#include "document/dialogs/FinalExport.h"
#include "document/dialogs/MemoryGraphWnd.h"
#include "document/dialogs/SoundOrBeep.h"
#include "platform/base/Time.h"
#include "platform/gdi/Testing.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Sound.h"
#include "platform/ui/Testing.h"
#include "resources/CommandIds.h"
#include "resources/DialogItems.h"
#include "resources/Menus.h"
#include "ui/controls/MemDC2.h"

#include <filesystem>
#include <fstream>
#include <set>

using namespace doctest;

namespace
{
// A document whose modal steps are answered by the test.
class ExportDoc : public CGlowFurnaceDoc
{
public:
    // Fields the test sets to answer the steps or reads to see how often and with what they ran.
    int settingsAnswer = IDOK;
    int settingsType = 0;
    int settingsShown = 0;
    int fullRuns = 0;
    std::vector<std::string> finalExports;
    std::function<void(CExportSettings&)> onSettings; // what happens while the dialog is open
    // Counts the call and runs onSettings while the dialog counts as open. It then overwrites the
    // export type with settingsType, so onSettings cannot change the type. It answers true only
    // when settingsAnswer is IDOK.
    BOOL AskExportSettings(CExportSettings& settings)
    {
        ++settingsShown;
        if (onSettings)
            onSettings(settings);
        settings.m_nExportType = settingsType;
        return settingsAnswer == IDOK;
    }
    // Records the dialog's target path instead of showing the dialog.
    void ShowFinalExport(CFinalExport& dialog) { finalExports.push_back(Utf8(dialog.m_strPath)); }
    void RunFullSize() override { ++fullRuns; }

private:
    // Sends the document's settings and final-export steps to the members above. It is declared
    // after the public fields, so those fields are constructed before these lambdas can run.
    gf::testing::DocumentWindowsScope m_windows{gf::docdialogs::WindowSteps{
        .exportSettings = [this](CExportSettings& settings) { return AskExportSettings(settings); },
        .finalExport = [this](CFinalExport& dialog) { ShowFinalExport(dialog); }}};
};

class Export : public DocTest
{
protected:
    Export()
    {
        gf::res::InstallResources();
        exporter.SetFrame(&frame);
        exporter.SetShell(&shell);
        exporter.SetTitle(u"Untitled");
        exporter.OnNewDocument();
        WritePicture(photo, IMAGEFILE_PNG);
        // The photo is loaded, so every export starts from an image named "photo".
        EXPECT_TRUE(exporter.LoadMainImage(CString::FromUtf8(photo), 0));
    }
    // The user's pass-key set and at hand, or kept in the desktop's keyring on a start without one.
    void PutPassKey(bool inReach)
    {
        // Points the protected store at a private file under the test's directory before writing.
        gf::ResetProtectedStore(gf::MakePrivateFileBackend(dir.Utf8("config/keys")));
        // With the key in reach it is stored protected. Otherwise only a note that it is kept in
        // the keyring is written, and no key can be read.
        if (inReach)
            WriteProfileProtectedString(u"Settings", u"EbedPSK", kUserKey);
        else
            WriteProfileString(u"Settings", u"EbedPSKKept", u"keyring");
    }
    std::string photo = dir.Utf8("photo.png");
    ExportDoc exporter;
};
} // namespace

TEST_F(Export, WithoutTheStepQualityAndLockAreFixedAndAJpgIsProposed)
{
    // The settings step is off, and quality 40 with lock 1 is stored before the export.
    WriteProfileInt(u"Settings", u"UseExportStep", 0);
    WriteProfileInt(u"Settings", u"JPGQuality", 40);
    WriteProfileInt(u"Settings", u"LockEmbed", 1);
    shell.chosen = CString::FromUtf8(dir.Utf8("out/first.jpg"));
    EXPECT_EQ(Utf8(exporter.ExportOutputImage()), dir.Utf8("out/first.jpg"));
    EXPECT_EQ(exporter.settingsShown, 0);
    // The export without the step writes quality 92 and lock 0 back into the settings, whatever
    // was stored.
    EXPECT_EQ(GetProfileInt(u"Settings", u"JPGQuality", 0), 92u);
    EXPECT_EQ(GetProfileInt(u"Settings", u"LockEmbed", 1), 0u);
    EXPECT_EQ(Utf8(shell.shownTitle), "Save Final Image");
    EXPECT_EQ(Utf8(shell.shownDefExt), "*.jpg");
    EXPECT_EQ(shell.exportOffered, 1);
    // The proposed name is the image's base name with "_Final" added: "photo" becomes
    // "photo_Final".
    EXPECT_EQ(Utf8(shell.shownName), "photo_Final");
    // The folder of the chosen file is stored for the next export.
    EXPECT_EQ(Utf8(GetProfileString(u"Document", u"outPath", u"")), dir.Utf8("out"));
    EXPECT_EQ(exporter.m_bExportPng32, 0);

    // The next export proposes the file chosen last, in the folder chosen last.
    EXPECT_FALSE(exporter.ExportOutputImage().IsEmpty());
    EXPECT_EQ(Utf8(shell.shownName), "first");
    EXPECT_EQ(Utf8(shell.shownFolder), dir.Utf8("out"));
}

TEST_F(Export, TheChosenFilterDecidesA32BitPng)
{
    shell.chosen = CString::FromUtf8(dir.Utf8("a.png"));
    const struct
    {
        // settingsType is the step's answer and flowFormat the flow's stored format. offered is
        // the filter the save dialog opens on, picked the filter the user picks, and png32 the
        // expected result.
        int settingsType, flowFormat, offered, picked, png32;
        const char* defExt;
    } cases[] = {
        {0, 0, 1, 3, 1, "*.jpg"}, // the save dialog's choice wins over "Standard RGB"
        {0, 1, 2, 0, 0, "*.png"}, {0, 2, 3, 0, 1, "*.png"}, {0, 3, 4, 0, 0, "*.bmp"},
        {1, 0, 3, 2, 0, "*.png"},
    };
    for (const auto& c : cases)
    {
        exporter.settingsType = c.settingsType;
        exporter.m_Flow.m_nExportFormat = c.flowFormat;
        shell.exportPicks = c.picked;
        EXPECT_FALSE(exporter.ExportOutputImage().IsEmpty());
        EXPECT_EQ(shell.exportOffered, c.offered) << c.settingsType << " " << c.flowFormat;
        EXPECT_EQ(Utf8(shell.shownDefExt), c.defExt) << c.flowFormat;
        EXPECT_EQ(exporter.m_bExportPng32, c.png32) << c.settingsType << " " << c.picked;
    }
    // The settings step ran once for each of the five rows.
    EXPECT_EQ(exporter.settingsShown, 5);
    EXPECT_NE(Utf8(shell.shownFilter).find("Portable Graphics 32-bit with Alpha (*.png)|*.png|"), std::string::npos);
}

TEST_F(Export, CancellingAnyStepExportsNothing)
{
    // Cancelling the settings stops the export before any file is asked for.
    exporter.settingsAnswer = IDCANCEL;
    shell.chosen = CString::FromUtf8(dir.Utf8("x.jpg"));
    exporter.OnExportOutputImage();
    EXPECT_EQ(shell.prompts, 0);
    exporter.settingsAnswer = IDOK;
    // An empty choice stands for a cancelled save dialog, so no final export runs.
    shell.chosen.Empty();
    exporter.OnExportOutputImage();
    EXPECT_TRUE(exporter.finalExports.empty());
    shell.chosen = CString::FromUtf8(dir.Utf8("x.jpg"));
    // Exchange-mode sending is set before the menu command. The run must clear it and the export
    // target.
    exporter.m_bSendToHost = 1;
    EXPECT_TRUE(exporter.OnCmdMsg(cmd::kExportOutputImage, CN_COMMAND, nullptr))
        << "the menu's command reaches the export";
    EXPECT_EQ(exporter.finalExports, std::vector<std::string>{dir.Utf8("x.jpg")});
    EXPECT_EQ(exporter.m_bSendToHost, 0);
    EXPECT_TRUE(exporter.m_strExportTarget.IsEmpty()) << "the target is cleared after the run";
}

namespace
{
// Runs step with every question answered by answer; gives the questions asked.
template <class Step> std::vector<std::string> Answering(int answer, Step step)
{
    std::vector<std::string> asked;
    // The previous hook is kept and put back after step, so questions outside step reach it again.
    const MessageBoxHook before = SetMessageBoxHook(
        [&](const CString& text, UINT type)
        {
            asked.push_back(Utf8(text));
            // Every question must be a yes/no box. Another type would make the fixed answer
            // meaningless.
            EXPECT_EQ(type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO)) << Utf8(text);
            return answer;
        });
    // step runs here, while the hook is installed, so asked and answer stay valid as references.
    step();
    SetMessageBoxHook(before);
    return asked;
}
} // namespace

// A locked export whose pass-key is out of reach would let the flow out unlocked: only a
// file that carries the flow (a JPEG) asks first, and No writes nothing and says so.
TEST_F(Export, OnlyAJpegAsksWhenTheLockingKeyIsOutOfReach)
{
    const struct
    {
        const char* file;
        int settingsType, picked;
        bool carries;
    } types[] = {
        {"out.jpg", 0, 1, true},    {"out.png", 0, 2, false}, {"alpha.png", 1, 0, false},
        {"out.bmp", 0, 4, false},   {"out.tif", 0, 5, false}, {"out.gif", 0, 1, false},
        {"alpha.jpg", 0, 3, false}, // a 32-bit PNG under a JPEG's name carries no flow
    };
    for (const auto& t : types)
        for (const int lock : {0, 1})
            for (const bool inReach : {true, false})
            {
                SCOPED_TRACE(testing::Message() << t.file << " lock " << lock << " in reach " << inReach);
                // The key store is reset every round, so one round's key cannot reach the next.
                PutPassKey(inReach);
                WriteProfileInt(u"Settings", u"LockEmbed", lock);
                exporter.settingsType = t.settingsType;
                shell.exportPicks = t.picked;
                shell.chosen = CString::FromUtf8(dir.Utf8(t.file));
                exporter.finalExports.clear();
                // Cleared so that the previous round's "was not written" status cannot count.
                frame.status.Empty();
                const auto asked = Answering(IDNO, [&] { exporter.OnExportOutputImage(); });
                // Of the 28 rounds (7 types, 2 lock states, key in reach or not), only out.jpg
                // with lock 1 and no key in reach asks.
                const bool asks = t.carries && lock && !inReach;
                ASSERT_EQ(asked.size(), asks ? 1u : 0u);
                EXPECT_EQ(exporter.finalExports.empty(), asks) << "No runs and writes nothing";
                const std::string status = Utf8(frame.status);
                EXPECT_EQ(status.find(std::string(t.file) + " was not written") != std::string::npos, asks)
                    << status;
                if (asks)
                {
                    EXPECT_NE(asked[0].find("Pass-Key not available"), std::string::npos) << asked[0];
                    EXPECT_NE(asked[0].find("desktop's keyring"), std::string::npos) << asked[0];
                }
            }
}

// The question for a JPEG comes once the file is chosen; Yes writes it unlocked. An archive
// kept beside the image carries the flow whatever the image's type. The question names
// what goes out unlocked: the flow in the JPEG, the archive beside the image, or both.
TEST_F(Export, TheLockQuestionFollowsTheFlowItProtects)
{
    // Locking is on for every case.
    WriteProfileInt(u"Settings", u"LockEmbed", 1);
    const struct
    {
        const char* what;
        const char* file;
        int picked, embed, keepArchive, answer;
        bool asked, exported;
        const char* names;
    } cases[] = {
        {"written unlocked", "locked.jpg", 1, 1, 0, IDYES, true, true, "Without it the embedded flow is written"},
        {"only the archive beside it", "locked.jpg", 1, 0, 1, IDNO, true, false,
         "Without it the flow archive kept beside the image (locked.farch) is written"},
        {"an archive beside a PNG", "locked.png", 2, 0, 1, IDNO, true, false,
         "Without it the flow archive kept beside the image (locked.farch) is written"},
        {"an archive beside a PNG while JPEGs embed", "locked.png", 2, 1, 1, IDNO, true, false,
         "Without it the flow archive kept beside the image (locked.farch) is written"},
        {"both in a JPEG", "locked.jpg", 1, 1, 1, IDNO, true, false,
         "Without it the flow, embedded in the image and kept beside it as locked.farch, is written"},
        {"no flow written at all", "locked.jpg", 1, 0, 0, IDNO, false, true, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The key is out of reach in every case, so only the flow's carriers decide the question.
        PutPassKey(false);
        WriteProfileInt(u"Settings", u"EmbedData", c.embed);
        WriteProfileInt(u"Settings", u"KeepFarch", c.keepArchive);
        shell.exportPicks = c.picked;
        shell.chosen = CString::FromUtf8(dir.Utf8(c.file));
        // The prompt count before this case. It must rise by exactly one even when the question is
        // declined.
        const int prompts = shell.prompts;
        CString path;
        const auto asked = Answering(c.answer, [&] { path = exporter.ExportOutputImage(); });
        EXPECT_EQ(!path.IsEmpty(), c.exported);
        EXPECT_EQ(shell.prompts, prompts + 1) << "the file is chosen before the question";
        ASSERT_EQ(asked.size(), c.asked ? 1u : 0u);
        if (c.asked)
        {
            // The expected wording depends on embed and keepArchive. Both on with a JPEG names the
            // image and locked.farch together; neither on asks nothing and exports.
            EXPECT_NE(asked[0].find(std::string(c.names) + " unlocked"), std::string::npos) << asked[0];
        }
    }
}

namespace
{
class FinalExportDialog : public Export
{
protected:
    FinalExportDialog()
    {
        // The output image gets pixels, so the run has a real image to write.
        exporter.m_Flow.GetOutputImage()->Create(8, 6);
        exporter.m_Flow.GetOutputImage()->Fill(RGB(40, 90, 160), 255);
    }
    // A dialog as the export opens it, made modeless so the test can drive it.
    void Open(CFinalExport& d, const std::string& target)
    {
        // The dialog gets its target and document before creation. The document is told of the
        // dialog before Create, so reports during the opening reach it.
        d.m_strPath = CString::FromUtf8(target);
        d.m_pDoc = &exporter;
        exporter.m_pFinalExportDlg = &d;
        ASSERT_TRUE(d.Create(CFinalExport::IDD));
        d.ShowWindow(SW_SHOW);
        // Drains pending messages so the dialog is fully shown before the test checks it.
        gf::testing::RunUntilIdle();
    }
    void Open(const std::string& target) { Open(dialog, target); }
    void Close(CFinalExport& d)
    {
        // The document forgets the dialog before it is destroyed, so no later report reaches a
        // dead window.
        exporter.m_pFinalExportDlg = nullptr;
        // The dialog may already have no window when Close is called, so it is destroyed only
        // while a handle remains.
        if (d.GetSafeHwnd())
            d.DestroyWindow();
        gf::testing::RunUntilIdle();
    }
    // Closes the fixture's own dialog. Tests that make their own dialogs close those themselves.
    ~FinalExportDialog() override { Close(dialog); }
    bool Visible(int id) { return ::IsWindowVisible(::GetDlgItem(dialog, id)); }
    bool Enabled(int id) { return ::IsWindowEnabled(::GetDlgItem(dialog, id)); }
    // Moves the manual clock, which fires the dialog's time-driven steps.
    void Tick(uint64_t ms) { gf::testing::AdvanceClock(clock, ms); }

    // The clock is declared before scoped, which refers to it, so it is built first and outlives
    // it.
    gf::ManualClock clock;
    gf::ScopedClock scoped{clock};
    CFinalExport dialog;
};
} // namespace

TEST_F(FinalExportDialog, StartsItselfRunsAndWritesTheImage)
{
    Open(dir.Utf8("final.jpg"));
    EXPECT_EQ(exporter.fullRuns, 0);
    EXPECT_FALSE(Visible(IDC_FINAL_EXPORT_DONE));
    EXPECT_FALSE(Visible(IDC_FINAL_EXPORT_ABORT));
    // Nothing runs until 100 ms have passed since opening.
    Tick(100);
    EXPECT_EQ(exporter.fullRuns, 1) << "the run starts 100 ms after the dialog opens";
    EXPECT_EQ(Utf8(dialog.GetStatus()), "Processing...");
    EXPECT_TRUE(Visible(IDC_FINAL_EXPORT_ABORT));
    EXPECT_FALSE(Enabled(IDOK));
    EXPECT_FALSE(Enabled(IDCANCEL));
    Tick(500);
    // 500 ms after the start the status shows seconds with two decimals.
    EXPECT_EQ(Utf8(dialog.GetStatus()), "Processing: 0.50 s");

    const int id = exporter.m_Flow.m_nMainImageID;
    // The first report adds a memory sample only. The second adds a time sample too.
    dialog.OnProcessProgress(&exporter.m_Flow, 40, id);
    EXPECT_EQ(dialog.m_wndProgress.GetPos(), 40);
    EXPECT_EQ(dialog.m_wndMemory.m_Values.size(), 1u);
    EXPECT_TRUE(dialog.m_wndTime.m_Values.empty()) << "no object had run before the first report";
    dialog.OnProcessProgress(&exporter.m_Flow, 80, id);
    EXPECT_EQ(dialog.m_wndTime.m_Values.size(), 1u);

    Tick(1500);
    dialog.OnProcessFinished();
    // The run began at 100 ms and ends at 2100 ms. The 2000 ms between are shown as "2s".
    EXPECT_EQ(Utf8(dialog.GetStatus()), "Process Finished in 2s");
    EXPECT_TRUE(std::filesystem::exists(dir.Utf8("final.jpg")));
    EXPECT_TRUE(Visible(IDC_FINAL_EXPORT_DONE));
    EXPECT_FALSE(Visible(IDOK));
    EXPECT_TRUE(Enabled(IDCANCEL));
    // The progress bar is reset to 0 on finishing.
    EXPECT_EQ(dialog.m_wndProgress.GetPos(), 0);
    Tick(2000);
    EXPECT_TRUE(dialog.IsWindowVisible()) << "no auto-close unless asked";
}

TEST_F(FinalExportDialog, AFailedWriteSaysSoAndStaysOpen)
{
    // The folder does not exist, so the write fails.
    Open(dir.Utf8("missing/folder/final.jpg"));
    Tick(100);
    dialog.OnProcessFinished();
    EXPECT_EQ(Utf8(dialog.GetStatus()), "Image didn't Save (Read only?, No access?)");
    EXPECT_TRUE(dialog.IsWindowVisible());
}

// A file that was not written is said so and the dialog stays open, with
// auto-close on too; in exchange mode the host is never told it was served.
TEST_F(FinalExportDialog, AFailedWriteIsNeverReportedAsDoneWithAutoCloseOrInExchangeMode)
{
    for (const int sendToHost : {0, 1})
    {
        SCOPED_TRACE(sendToHost);
        messages.clear();
        exporter.m_bSendToHost = sendToHost;
        CFinalExport failing;
        // Auto-close is on, yet the failure must keep the dialog open.
        failing.m_bAutoClose = 1;
        ASSERT_NO_FATAL_FAILURE(Open(failing, dir.Utf8("missing/folder/final.png")));
        Tick(100);
        failing.OnProcessFinished();
        EXPECT_EQ(Utf8(failing.GetStatus()), "Image didn't Save (Read only?, No access?)");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(StartsWith(messages[0], "Image didn't Save\nThe file could not be written:\n")) << messages[0];
        EXPECT_NE(messages[0].find("missing/folder/final.png"), std::string::npos);
        EXPECT_EQ(messages[0].find("has been sent"), std::string::npos);
        // Only in exchange mode does the message add that the output was not sent.
        EXPECT_EQ(messages[0].find("has not been sent") != std::string::npos, sendToHost == 1);
        Tick(2000);
        EXPECT_TRUE(failing.IsWindowVisible()) << "no auto-close over a failure";
        // No second message appears after the wait.
        EXPECT_EQ(messages.size(), 1u);
        Close(failing);
    }
}

TEST_F(FinalExportDialog, AbortWithoutAWorkerEndsAtOnce)
{
    Open(dir.Utf8("final.jpg"));
    Tick(100);
    ::SendMessage(dialog, WM_COMMAND, IDC_FINAL_EXPORT_ABORT, 0);
    EXPECT_EQ(Utf8(dialog.GetStatus()), "Process Aborted");
    EXPECT_EQ(dialog.m_bAborted, 1);
    EXPECT_TRUE(Visible(IDC_FINAL_EXPORT_DONE));
    EXPECT_EQ(Utf8(dialog.GetItemText(IDC_FINAL_EXPORT_DONE)), "Aborted");
    EXPECT_FALSE(Visible(IDC_FINAL_EXPORT_ABORT));
    EXPECT_TRUE(Enabled(IDCANCEL));
    // An aborted run writes no file.
    EXPECT_FALSE(std::filesystem::exists(dir.Utf8("final.jpg")));
}

// Once the run has ended, "Start" is gone and Enter presses the button shown instead:
// the dialog closes, from wherever the focus is, as that button closes it.
TEST_F(FinalExportDialog, EnterPressesDoneOnceTheRunHasEnded)
{
    struct Case
    {
        bool aborted;
        int focus; // 0: where the run left it
    };
    for (const Case& c : {Case{false, 0}, Case{false, IDC_FINAL_EXPORT_AUTO_CLOSE}, Case{true, 0}})
    {
        SCOPED_TRACE(testing::Message() << c.aborted << " " << c.focus);
        // The stored setting is 1 while the dialog's box is 0. After Enter the stored value is 0,
        // so it comes from the box as Done reads it.
        WriteProfileInt(u"Settings", u"autoclose", 1);
        CFinalExport run;
        run.m_bAutoClose = 0;
        ASSERT_NO_FATAL_FAILURE(Open(run, dir.Utf8("enter.jpg")));
        Tick(100);
        // While it runs, Enter presses nothing.
        MSG early{::GetFocus(), WM_KEYDOWN, VK_RETURN, 0, 0, {}};
        ::IsDialogMessage(run, &early);
        gf::testing::RunUntilIdle();
        ASSERT_TRUE(run.IsWindowVisible());
        if (c.aborted)
            ::SendMessage(run, WM_COMMAND, IDC_FINAL_EXPORT_ABORT, 0);
        else
            run.OnProcessFinished();
        if (c.focus)
            ::SetFocus(::GetDlgItem(run, c.focus));
        HWND focus = ::GetFocus();
        // Enter is only sent to a focused control that is shown, as a real key press would be.
        ASSERT_TRUE(focus && ::IsChild(run, focus) && ::IsWindowVisible(focus)) << "the focus is on a shown control";
        MSG enter{focus, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
        EXPECT_TRUE(::IsDialogMessage(run, &enter));
        gf::testing::RunUntilIdle();
        EXPECT_FALSE(run.IsWindowVisible()) << "Enter closed the dialog";
        EXPECT_EQ(GetProfileInt(u"Settings", u"autoclose", 1), 0u) << "as Done does, with the box read back";
        Close(run);
    }
}

TEST_F(FinalExportDialog, AutoCloseInExchangeModeTellsTheHostIsServed)
{
    WriteProfileInt(u"Settings", u"autoclose", 1);
    exporter.m_bSendToHost = 1;
    CFinalExport fresh;
    // A new dialog takes its auto-close value from the stored setting.
    EXPECT_EQ(fresh.m_bAutoClose, 1);
    dialog.m_bAutoClose = 1;
    Open(dir.Utf8("host.png"));
    Tick(100);
    dialog.OnProcessFinished();
    EXPECT_TRUE(messages.empty());
    // 499 ms after finishing the dialog is still open; one more millisecond closes it. Auto-close
    // waits 500 ms.
    Tick(499);
    EXPECT_TRUE(dialog.IsWindowVisible());
    Tick(1);
    EXPECT_FALSE(dialog.IsWindowVisible());
    ASSERT_EQ(messages.size(), 1u);
    // The "sent to the host" message appears only when the dialog closes, not when the run
    // finishes.
    EXPECT_EQ(messages[0], "Finished\nThe Output has been sent to the Host software.\nYou may now close Glow-Furnace "
                           "if you don't need it anymore.");
    // Auto-closing keeps the stored setting at 1.
    EXPECT_EQ(GetProfileInt(u"Settings", u"autoclose", 0), 1u);
}

namespace
{
// Rows of the graph's picture that hold the dotted lines' grey.
std::vector<int> GreyRows(const CMemoryGraphWnd& graph)
{
    // Paints the graph into a 160 by 80 memory bitmap and reads its pixels back.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.Attach(CreateCompatibleBitmap(dc.m_hDC, 160, 80));
    // The bitmap selected before is put back, so the bitmap is not left selected when the objects
    // are destroyed.
    HGDIOBJ old = dc.SelectObject(static_cast<HGDIOBJ>(bitmap.m_hObject));
    graph.PaintInto(&dc, RECT{0, 0, 160, 80});
    const gf::Pixels px = gf::ReadPixels(dc.m_hDC);
    dc.SelectObject(old);
    std::vector<int> rows;
    // The outer rows 0 and 79 are skipped.
    for (int y = 1; y < 79; ++y)
    {
        int grey = 0;
        for (int x = 40; x < 150; ++x)
            grey += px.At(x, y) == RGB(64, 64, 64);
        // A row counts as a dotted line when more than 20 of its 110 sampled pixels are the grey.
        if (grey > 20)
            rows.push_back(y);
    }
    return rows;
}
} // namespace

TEST(MemoryGraph, OneSampleDrawsNoMaximumLine)
{
    CMemoryGraphWnd graph;
    // An empty graph has the range 0 to 100.
    EXPECT_EQ(graph.m_nMin, 0u);
    EXPECT_EQ(graph.m_nMax, 100u);
    graph.AddValue(50);
    // One sample makes the minimum and maximum both that value, 50.
    EXPECT_EQ(graph.m_nMin, 50u);
    EXPECT_EQ(graph.m_nMax, 50u);
    EXPECT_EQ(GreyRows(graph), std::vector<int>{71}) << "only the bottom line";
    graph.AddValue(80);
    graph.AddValue(20);
    EXPECT_EQ(graph.m_nMin, 20u);
    EXPECT_EQ(graph.m_nMax, 80u);
    // After 80 and 20 the range is 20 to 80 and two grey rows appear.
    EXPECT_EQ(GreyRows(graph).size(), 2u) << "the maximum's line joins the bottom one";

    CMemoryGraphWnd zeros;
    zeros.AddValue(0);
    zeros.AddValue(0);
    // A range of 0 to 0 must still draw its lines.
    EXPECT_FALSE(GreyRows(zeros).empty()) << "samples that are all 0 still draw";
}

TEST(SoundOrBeep, NumbersBeepAndFilesPlay)
{
    TempDir dir;
    const std::string wav = dir.Utf8("done.wav");
    {
        std::ofstream out(wav, std::ios::binary);
        // sizeof counts the embedded zero bytes, and the minus one drops only the literal's
        // closing NUL.
        const char header[] = "RIFF\x24\0\0\0WAVEfmt ";
        out.write(header, sizeof header - 1);
    }
    using gf::sound::BeepRecord;
    const struct
    {
        std::string text;
        int duration;
        std::vector<BeepRecord> heard;
    } cases[] = {
        {"", 100, {}},
        {"880", 100, {gf::sound::Tone(880, 100)}},
        {"-5", 100, {}},
        {"20", 0, {gf::sound::Tone(440, 50)}},
        {"99999", 9000, {gf::sound::Tone(440, 5000)}},
        {dir.Utf8("missing.wav"), 300, {gf::sound::Tone(440, 300)}},
        {wav, 300, {gf::sound::File(CString::FromUtf8(wav).str())}},
    };
    for (const auto& c : cases)
    {
        // The recording is cleared so each case sees only its own sound.
        gf::sound::ClearRecorded();
        PlaySoundOrBeep(CString::FromUtf8(c.text), c.duration);
        EXPECT_EQ(gf::sound::Recorded(), c.heard) << c.text;
    }
}

TEST_F(Export, TheSettingsPreviewShowsTransparencyOnlyForA32BitPng)
{
    CExportSettings settings;
    settings.m_bmpOutput.Create(60, 40);
    settings.m_bmpOutput.Fill(RGB(200, 20, 20), 0); // fully transparent red
    // Type 1 is the 32-bit PNG, under which the transparent image should show the checkerboard.
    settings.m_nExportType = 1;
    ASSERT_TRUE(settings.Create(CExportSettings::IDD));
    settings.ShowWindow(SW_SHOW);
    gf::testing::RunUntilIdle();
    auto colours = [&] {
        const gf::Pixels px = gf::testing::WindowPixels(settings.m_wndPreview.GetSafeHwnd());
        std::set<COLORREF> seen;
        // Samples the middle column over the middle third of the preview's height.
        for (int y = px.height / 3; y < 2 * px.height / 3; ++y)
            seen.insert(px.At(px.width / 2, y));
        return seen;
    };
    const std::set<COLORREF> board = colours();
    EXPECT_TRUE(board.count(0x636363) && board.count(0x818181)) << "the dark checkerboard shows through";
    ::CheckRadioButton(settings, IDC_EXPORT_SETTINGS_STANDARD_RGB, IDC_EXPORT_SETTINGS_PNG_32,
                       IDC_EXPORT_SETTINGS_STANDARD_RGB);
    ::SendMessage(settings, WM_COMMAND, MAKEWPARAM(IDC_EXPORT_SETTINGS_STANDARD_RGB, BN_CLICKED), 0);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(settings.m_nExportType, 0);
    EXPECT_TRUE(colours().count(RGB(200, 20, 20))) << "a standard image shows its colours";
    settings.DestroyWindow();
}

TEST_F(Export, TheSettingsShowTheStoredJpgQuality)
{
    WriteProfileInt(u"Settings", u"JPGQuality", 57);
    CExportSettings settings;
    ASSERT_TRUE(settings.Create(CExportSettings::IDD));
    // The edit and the slider both show the stored quality.
    EXPECT_EQ(settings.GetItemText(IDC_EXPORT_SETTINGS_JPG_QUALITY_EDIT), u"57");
    EXPECT_EQ(settings.GetSliderPos(IDC_EXPORT_SETTINGS_JPG_QUALITY), 57);
    settings.DestroyWindow();
}

TEST_F(Export, TheSettingsPreviewShowsAPreviewRunThatEndsWhileItIsOpen)
{
    // Opening the dialog takes the focus from an edit of the parameter pane: its last value
    // reaches the flow then, and the preview run that starts ends while the dialog is open.
    CGraphNode* output = exporter.m_Flow.FindNode(exporter.m_Flow.m_nOutputID);
    ASSERT_NE(output, nullptr);
    output->m_bmpOutput.Create(30, 20);
    output->m_bmpOutput.Fill(RGB(10, 10, 10), 255);
    CQuickBitmap shownFirst, shownThen;
    // Copies the preview as the dialog opens. It then changes the output and reports a finished
    // run while the dialog is open, and copies the preview again.
    exporter.onSettings = [&](CExportSettings& settings) {
        shownFirst.CopyFrom(&settings.m_bmpOutput);
        output->m_bmpOutput.Fill(RGB(240, 200, 20), 255);
        exporter.OnProcessFinished();
        shownThen.CopyFrom(&settings.m_bmpOutput);
    };
    shell.chosen = CString::FromUtf8(dir.Utf8("out.jpg"));
    EXPECT_FALSE(exporter.ExportOutputImage().IsEmpty());
    ASSERT_TRUE(shownFirst.IsValid());
    ASSERT_TRUE(shownThen.IsValid());
    // Byte 2 holds red and byte 1 green, as RGB(240, 200, 20) shows in the checks below.
    EXPECT_EQ(shownFirst.GetBits()[2], 10) << "the output as the dialog opened";
    EXPECT_EQ(shownThen.GetBits()[2], 240) << "the output of the run that ended";
    EXPECT_EQ(shownThen.GetBits()[1], 200);
    // Once the dialog is gone, a run that ends shows nowhere.
    exporter.onSettings = nullptr;
    // With the dialog gone, a finished run must not reach it; the test only needs this call to
    // pass without fault.
    exporter.OnProcessFinished();
}
