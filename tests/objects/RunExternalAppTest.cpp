// Run External App: working files, the program start, recent programs and the
// one-second change check.
#include "EnvVar.h"
#include "FileDialogAnswer.h"
#include "ObjectHarness.h"
#include "OutputTestSupport.h"
#include "PrintCString.h"
#include "SourceTestSupport.h"
#include "TempDir.h"
#include "objects/compose/outputs/GraphRunEx.h"
#include "platform/base/Time.h"
#include "platform/files/Paths.h"
#include "platform/files/Profile.h"
#include "platform/files/Programs.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Testing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

using namespace objtest;
using namespace outputtest;
using namespace sourcetest;

namespace
{
// Exercises the Run External App object through a fixture that replaces the outside world. SetUp
// hooks message boxes and program starts, so each test records what was asked or started and
// chooses the answers. It also points TMPDIR and XDG_CONFIG_HOME at fresh temporary folders and
// gives the flow a 24×16 main image backed by a PNG file. Tests add objects with AddObject and
// drive them through Broadcast (the full-size notice that creates and loads the working file),
// OnParamChanged, OnButton and a manual clock whose one-second ticks run the change check. They
// check the working file's name, format and lifetime, argument splitting, the recent-program list
// in the profile, and the object's face.
const ObjectEntry kRunEx = {.type = NODE_RUNEX, .isClass = IsA<CGraphRunEx>};

// One recorded call of the program-start hook: the program path and its argument words, with no
// shell between them.
struct StartedProgram
{
    CString program;
    std::vector<CString> args;
};

// Lists the plain file names in a folder, sorted so counts and comparisons don't depend on
// directory order; tests use it on the TMPDIR folder to see which temporary files objects left
// behind.
std::vector<std::string> TempFilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class RunExternalApp : public ::testing::Test
{
protected:
    // Hooks are installed before any object exists, so no test reaches a real message box or
    // starts a real program; the previous hooks are kept for TearDown.
    void SetUp() override
    {
        // Recent programs are read from and written to the profile, so each test starts from an
        // empty store.
        gf::ResetProfileStore();
        // Each message box records its text and returns m_answer, which tests switch between IDYES
        // and IDNO.
        m_previousBox = SetMessageBoxHook([this](const CString& text, UINT) {
            m_asked.push_back(text);
            return m_answer;
        });
        // Each program start is recorded and returns m_startError; zero counts as started, while a
        // nonzero value such as ENOENT is shown to the user as the system's error text.
        m_previousStarter = gf::SetProgramStarter([this](const CString& program, const std::vector<CString>& args) {
            m_started.push_back({program, args});
            return m_startError;
        });
        // The flow gets a 24×16 main image, and the document maps the flow to main.png, the file a
        // new working file is copied from.
        SetTestMainImage(m_flow, 24, 16);
        ASSERT_TRUE(WriteTestPng(m_files / "main.png", 24, 16));
        m_document.mainImages[&m_flow] = m_files / "main.png";
        // A small script that exists on disk, so checks for a missing program pass; it is never
        // run because the starter is hooked.
        std::ofstream(m_files.Utf8("editor")) << "#!/bin/sh\n";
        m_editor = m_files / "editor";
    }
    void TearDown() override
    {
        // Restored in reverse order of SetUp, then pending idle work is run so nothing queued by a
        // test runs against the next test's hooks.
        gf::SetProgramStarter(m_previousStarter);
        SetMessageBoxHook(m_previousBox);
        gf::testing::RunUntilIdle();
        gf::ResetProfileStore();
    }
    // A new object in the flow, with the flow's full-size broadcast given.
    CGraphRunEx* AddObject(int format = CGraphRunEx::kFormatBmp)
    {
        // Created with the flow's own factory and added to it, so node IDs and deletion go through
        // the flow.
        auto* node = static_cast<CGraphRunEx*>(m_flow.CreateNode(NODE_RUNEX, 1));
        m_flow.AddNode(node);
        node->SetParamValue(CGraphRunEx::kRowFormat, format);
        return node;
    }
    // Sends full size 24×16 twice at scale 1.0; the object answers 1 once it has a working file
    // loaded into m_bmpOutput, and 0 when, for example, the width is 0.
    static int Broadcast(CGraphRunEx& node) { return node.OnSizeInfo(24, 16, 24, 16, 0, 0, 1, 1, 1.0); }
    std::string TmpPath() const { return m_tmp.Path(); }

    // Member order matters: the TempDir members are built before the EnvVar members that point
    // TMPDIR and XDG_CONFIG_HOME at them, and m_clock before the ScopedClock that installs it;
    // destruction runs the other way.
    TempDir m_tmp, m_config, m_files;
    EnvVar m_tmpdir{"TMPDIR", m_tmp.Path()};
    EnvVar m_xdg{"XDG_CONFIG_HOME", m_config.Path()};
    gf::ManualClock m_clock;
    gf::ScopedClock m_scopedClock{m_clock};
    FakeDocument m_document;
    FakeFrame m_frame;
    CGraphMaster m_flow;
    CString m_editor;
    MessageBoxHook m_previousBox;
    gf::ProgramStarter m_previousStarter;
    std::vector<CString> m_asked;
    // The answer every message box gives unless a test changes it.
    int m_answer = IDYES;
    std::vector<StartedProgram> m_started;
    int m_startError = 0;
};
} // namespace

TEST_F(RunExternalApp, PassesTheHarness)
{
    ExpectIdentity(kRunEx);
    ExpectRunsInFlow(kRunEx);
    // The harness creates and destroys objects; an empty TMPDIR folder afterwards shows each
    // object deleted the temporary working file it made.
    EXPECT_TRUE(TempFilesIn(TmpPath()).empty()) << "the object took its temporary file with it";
}

TEST_F(RunExternalApp, ComesBackFromASavedFlowWithItsRows)
{
    CGraphRunEx* node = AddObject(CGraphRunEx::kFormatPng);
    node->m_Params.SetLabel(CGraphRunEx::kRowProgram, m_editor);
    node->m_Params.SetLabel(CGraphRunEx::kRowArguments, u"-x \"a b\"");
    node->m_Params.SetLabel(CGraphRunEx::kRowFile, m_files / "kept.png");
    ASSERT_TRUE(WriteTestPng(m_files / "kept.png", 8, 8));
    // Storing, loading into a fresh flow and storing again must give the same bytes, so no row or
    // field is lost or added on the way.
    const std::vector<BYTE> bytes = StoreBody(m_flow);
    CGraphMaster copy;
    ASSERT_NO_THROW(LoadBody(copy, bytes));
    EXPECT_EQ(StoreBody(copy), bytes);
    auto* loaded = dynamic_cast<CGraphRunEx*>(copy.FindNode(node->m_nID));
    ASSERT_NE(loaded, nullptr);
    for (int i = 0; i < node->GetParamCount(); ++i)
    {
        EXPECT_EQ(loaded->GetParamLabel(i), node->GetParamLabel(i)) << "row " << i;
        EXPECT_EQ(loaded->GetParamValue(i), node->GetParamValue(i)) << "row " << i;
    }
    EXPECT_EQ(loaded->m_strWorkFile, m_files / "kept.png");
    // The format is rebuilt from the working file's extension, here .png.
    EXPECT_EQ(loaded->m_nFormat, CGraphRunEx::kFormatPng) << "from the file's name";

    // The same bytes are loaded after the file is removed: the file row is cleared rather than
    // left naming a path that no longer exists.
    std::remove(m_files.Utf8("kept.png").c_str());
    CGraphMaster missing;
    LoadBody(missing, bytes);
    auto* gone = dynamic_cast<CGraphRunEx*>(missing.FindNode(node->m_nID));
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->GetParamLabel(CGraphRunEx::kRowFile), u"") << "a missing working file is forgotten";
    EXPECT_TRUE(gone->m_strWorkFile.IsEmpty());
}

TEST_F(RunExternalApp, EachObjectGetsANewWorkingFileFromTheMainImage)
{
    CGraphMaster other;
    SetTestMainImage(other, 24, 16);
    m_document.mainImages[&other] = m_files / "main.png";
    auto* first = AddObject(CGraphRunEx::kFormatPng);
    auto* second = static_cast<CGraphRunEx*>(other.CreateNode(NODE_RUNEX, 1));
    other.AddNode(second);
    second->SetParamValue(CGraphRunEx::kRowFormat, CGraphRunEx::kFormatPng);
    // Both objects share ID 7 in different flows, so their names can differ only in the part after
    // the ID prefix.
    first->m_nID = second->m_nID = 7;

    ASSERT_EQ(Broadcast(*first), 1);
    ASSERT_EQ(Broadcast(*second), 1);
    for (CGraphRunEx* node : {first, second})
    {
        const std::string name = gf::PathFileName(node->m_strWorkFile).ToUtf8();
        // The working file lives directly in the temporary folder (TMPDIR here); its name starts
        // with temp, the object's ID and an underscore, and ends with the chosen format's
        // extension.
        EXPECT_EQ(gf::PathFolder(node->m_strWorkFile) + u"/", gf::GetTempFolder());
        EXPECT_EQ(name.rfind("temp7_", 0), 0u) << name;
        EXPECT_EQ(name.substr(name.size() - 4), ".png");
        EXPECT_EQ(node->GetParamLabel(CGraphRunEx::kRowFile), node->m_strWorkFile);
        EXPECT_TRUE(node->m_bOutputValid);
        EXPECT_EQ(node->m_nStatus, STATUS_OK);
        ASSERT_EQ(node->m_bmpOutput.GetWidth(), 24);
        // Channel 0 at (3, 4) reads 90, the value WriteTestPng put in main.png, so the output was
        // read back from the copy of the main image file.
        EXPECT_EQ(Pixel(node->m_bmpOutput, 3, 4)[0], 90) << "the main image file's blue";
        EXPECT_TRUE(node->IsOwnTempFile(node->m_strWorkFile));
    }
    EXPECT_NE(first->m_strWorkFile, second->m_strWorkFile);
    // Exactly two files: one per object.
    EXPECT_EQ(TempFilesIn(TmpPath()).size(), 2u);
}

TEST_F(RunExternalApp, WithoutAMainImageFileTheWorkingFileIsBlack)
{
    // With no file mapped for the flow, the working file is written from a blank image, so its red
    // channel reads 0.
    m_document.mainImages.clear();
    auto* node = AddObject(CGraphRunEx::kFormatBmp);
    ASSERT_EQ(Broadcast(*node), 1);
    EXPECT_EQ(gf::PathExtension(node->m_strWorkFile), u".bmp");
    EXPECT_EQ(Pixel(node->m_bmpOutput, 10, 10)[2], 0);
    // A zero width in the broadcast is refused.
    EXPECT_EQ(node->OnSizeInfo(0, 16, 24, 16, 0, 0, 1, 1, 1.0), 0);
}

TEST_F(RunExternalApp, TheMainImageFileIsResampledToTheFullSize)
{
    ASSERT_TRUE(WriteTestPng(m_files / "small.png", 12, 8));
    m_document.mainImages[&m_flow] = m_files / "small.png";
    // A 12×8 main file with the TIFF format: the working file must come out at the broadcast's
    // 24×16, with 32 bits per pixel because the TIFF keeps alpha.
    auto* node = AddObject(CGraphRunEx::kFormatTiff);
    ASSERT_EQ(Broadcast(*node), 1);
    EXPECT_EQ(gf::PathExtension(node->m_strWorkFile), u".tiff");
    CISImageEx written;
    written.m_bWantAlpha = 1;
    ASSERT_EQ(written.Load(node->m_strWorkFile, IMAGEFILE_AUTO, 0), 0);
    EXPECT_EQ(written.m_nWidth, 24);
    EXPECT_EQ(written.m_nHeight, 16);
    EXPECT_EQ(written.m_nBpp, 32);
}

TEST_F(RunExternalApp, StartsTheProgramWithoutAShellOnTheWorkingFile)
{
    auto* node = AddObject();
    Broadcast(*node);
    // Each argument text and the words the program must receive; the working file always follows
    // as the last word.
    struct Case
    {
        const char16_t* arguments;
        std::vector<CString> words; // then the working file
    } cases[] = {
        {u"", {}},
        {u"-x", {CString(u"-x")}},
        {u"  -a   \"two words\" $(touch x);|>y  ", {CString(u"-a"), CString(u"two words"), CString(u"$(touch"),
                                                    CString(u"x);|>y")}},
    };
    node->m_Params.SetLabel(CGraphRunEx::kRowProgram, m_editor);
    // Setting the program row starts the program at once, and because the user chose it, no
    // question is asked.
    ASSERT_EQ(node->OnParamChanged(CGraphRunEx::kRowProgram), 1);
    ASSERT_EQ(m_started.size(), 1u) << "choosing a program starts it";
    EXPECT_TRUE(m_asked.empty()) << "a program the user chose is not asked about";
    // Shell characters stay literal: only spaces split words and only double quotes group, so
    // $(touch and x);|>y arrive as plain words.
    for (const Case& c : cases)
    {
        m_started.clear();
        node->m_Params.SetLabel(CGraphRunEx::kRowArguments, c.arguments);
        // OnButton on the run row returns 1 after a start, and also when the start fails below.
        EXPECT_EQ(node->OnButton(CGraphRunEx::kRowRun, 1), 1);
        ASSERT_EQ(m_started.size(), 1u);
        std::vector<CString> expected = c.words;
        expected.push_back(node->m_strWorkFile);
        EXPECT_EQ(m_started[0].program, m_editor);
        EXPECT_EQ(m_started[0].args, expected) << CString(c.arguments).ToUtf8();
    }
    // A failed start is reported with the system's text for the error, and the working file is
    // kept so the user can try again.
    m_startError = ENOENT;
    EXPECT_EQ(node->OnButton(CGraphRunEx::kRowRun, 1), 1);
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0], gf::SystemErrorText(ENOENT)) << "the system's message";
    EXPECT_TRUE(gf::FileExists(node->m_strWorkFile)) << "the working file stays";
}

TEST_F(RunExternalApp, RefusesWhatCannotRunAndAsksAboutAProjectsProgram)
{
    auto* node = AddObject();
    gf::testing::ClearBeeps();
    // Refusals return 0; with no program the only feedback is one beep.
    EXPECT_EQ(node->OnButton(CGraphRunEx::kRowRun, 1), 0) << "no program";
    EXPECT_EQ(gf::testing::Beeps().size(), 1u);

    node->m_Params.SetLabel(CGraphRunEx::kRowProgram, m_editor);
    // The main-image check comes before the program question: only the main-image message is asked
    // here.
    EXPECT_EQ(node->OnButton(CGraphRunEx::kRowRun, 1), 0) << "no main image yet";
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0], u"Error\nYou need to have Main Image loaded in order to run external application");

    Broadcast(*node);
    m_asked.clear();
    node->m_Params.SetLabel(CGraphRunEx::kRowProgram, m_files / "nothere");
    // After the broadcast, a path that does not exist gets a message starting Program Not Found.
    EXPECT_EQ(node->OnButton(CGraphRunEx::kRowRun, 1), 0) << "a missing program is reported";
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].Left(17), u"Program Not Found");

    // The program a loaded project names, not among the user's own.
    m_asked.clear();
    // The editor is not yet in the recent list, as with a program named by a loaded project, so
    // running it first asks Run Program; IDNO stops without starting.
    node->m_Params.SetLabel(CGraphRunEx::kRowProgram, m_editor);
    m_answer = IDNO;
    EXPECT_EQ(node->OnButton(CGraphRunEx::kRowRun, 1), 0);
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].Left(12), u"Run Program\n");
    EXPECT_TRUE(m_started.empty());
    m_answer = IDYES;
    // Once agreed, the program is put at the front of the recent list, so the next run starts
    // without asking.
    EXPECT_EQ(node->OnButton(CGraphRunEx::kRowRun, 1), 1);
    EXPECT_EQ(m_started.size(), 1u);
    m_asked.clear();
    EXPECT_EQ(node->OnButton(CGraphRunEx::kRowRun, 1), 1);
    EXPECT_TRUE(m_asked.empty()) << "agreed once, it joins the recent programs";
    EXPECT_EQ(m_started.size(), 2u);
    EXPECT_EQ(node->m_RecentPrograms.front(), m_editor);
}

TEST_F(RunExternalApp, KeepsTenRecentProgramsInTheProfile)
{
    auto* node = AddObject();
    // Ten programs fill the list; the last added, prog9, is first.
    for (int i = 0; i < 10; ++i)
        node->AddRecentProgram(CString::FromUtf8("/opt/p" + std::to_string(i) + "/prog" + std::to_string(i)));
    EXPECT_EQ(node->m_RecentPrograms.front(), u"/opt/p9/prog9");
    // A program already in the list keeps its place; the list neither reorders nor grows.
    node->AddRecentProgram(u"/opt/p5/prog5");
    EXPECT_EQ(node->m_RecentPrograms.front(), u"/opt/p9/prog9") << "a known one changes nothing";
    // An eleventh program goes first and pushes out the oldest, prog0, leaving prog1 last.
    node->AddRecentProgram(u"/opt/new/newest");
    ASSERT_EQ(node->m_RecentPrograms.size(), 10u);
    EXPECT_EQ(node->m_RecentPrograms.front(), u"/opt/new/newest");
    EXPECT_EQ(node->m_RecentPrograms.back(), u"/opt/p1/prog1") << "the oldest is dropped";
    // The list is mirrored to the profile under Settings as LastRunPrgs0 to LastRunPrgs9, first to
    // last.
    EXPECT_EQ(GetProfileString(u"Settings", u"LastRunPrgs0"), u"/opt/new/newest");
    EXPECT_EQ(GetProfileString(u"Settings", u"LastRunPrgs9"), u"/opt/p1/prog1");
    // The recent row shows file names only, joined by | in list order, and its range runs 0 to 9
    // for ten entries.
    EXPECT_EQ(node->GetParamLabel(CGraphRunEx::kRowRecent).Left(21), u"newest|prog9|prog8|pr");
    EXPECT_EQ(node->GetParamRecord(CGraphRunEx::kRowRecent)->dMax, 9);

    // Picking one moves it first without starting it.
    node->SetParamValue(CGraphRunEx::kRowRecent, 3);
    // Index 3 of newest, prog9, prog8, prog7 is prog7: it goes into the program row and to the
    // front, the row value returns to 0, and OnParamChanged returns 0 because nothing was started.
    EXPECT_EQ(node->OnParamChanged(CGraphRunEx::kRowRecent), 0);
    EXPECT_EQ(node->GetParamLabel(CGraphRunEx::kRowProgram), u"/opt/p7/prog7");
    EXPECT_EQ(node->m_RecentPrograms.front(), u"/opt/p7/prog7");
    EXPECT_EQ(node->m_RecentPrograms[1], u"/opt/new/newest");
    EXPECT_EQ(node->GetParamValue(CGraphRunEx::kRowRecent), 0);
    EXPECT_TRUE(m_started.empty());
    EXPECT_EQ(GetProfileString(u"Settings", u"LastRunPrgs0"), u"/opt/p7/prog7");

    // A new object reads the list and takes the first program.
    auto* fresh = AddObject();
    // The new object reads the list from the profile when created and takes the first entry as its
    // program.
    EXPECT_EQ(fresh->m_RecentPrograms, node->m_RecentPrograms);
    EXPECT_EQ(fresh->GetParamLabel(CGraphRunEx::kRowProgram), u"/opt/p7/prog7");
}

TEST_F(RunExternalApp, AChangedFileAsksForARerunEveryTickUntilReloaded)
{
    auto* node = AddObject(CGraphRunEx::kFormatPng);
    // The broadcast records the working file's state; three ticks later nothing differs, so no
    // re-run is requested.
    ASSERT_EQ(Broadcast(*node), 1);
    const std::string file = node->m_strWorkFile.ToUtf8();
    gf::testing::AdvanceClock(m_clock, 3000);
    EXPECT_TRUE(m_frame.requests.empty()) << "unchanged";

    // Saved again within the same second with the same size.
    const auto before = std::filesystem::last_write_time(file);
    // A write time one millisecond newer, with an unchanged size, must still count as a change.
    std::filesystem::last_write_time(file, before + std::chrono::milliseconds(1));
    gf::testing::AdvanceClock(m_clock, 1000);
    // The next one-second tick asks the frame to re-run this object, passing 4 with the request.
    ASSERT_EQ(m_frame.requests.size(), 1u);
    EXPECT_EQ(m_frame.requests[0].first, node);
    EXPECT_EQ(m_frame.requests[0].second, 4);
    // The request repeats on each tick until the file is loaded again.
    gf::testing::AdvanceClock(m_clock, 1000);
    EXPECT_EQ(m_frame.requests.size(), 2u) << "asked again until the reload";

    // The re-run's broadcast loads the file again and records it in m_strLoadedFile, which stops
    // the requests.
    ASSERT_EQ(Broadcast(*node), 1) << "the re-run's broadcast reloads";
    EXPECT_EQ(node->m_strLoadedFile, node->m_strWorkFile);
    gf::testing::AdvanceClock(m_clock, 2000);
    EXPECT_EQ(m_frame.requests.size(), 2u);

    // A removed working file cannot be read, and the check treats that as a change too.
    std::remove(file.c_str());
    gf::testing::AdvanceClock(m_clock, 1000);
    EXPECT_EQ(m_frame.requests.size(), 3u) << "a file that cannot be read counts as changed";
}

TEST_F(RunExternalApp, TheFormatFollowsTheWorkingFilesName)
{
    auto* node = AddObject();
    struct Case
    {
        const char16_t* name;
        int format;
    } cases[] = {{u"/x/a.tif", 1}, {u"/x/a.TIFF", 1}, {u"/x/a.png", 2}, {u"/x/a.JPG", 3},
                 {u"/x/a.bmp", 0}, {u"/x/a.gif", 0}, {u"/x/b.Png", 2},  {u"/x/b.gif", 2}};
    // Extensions match without regard to case: tif and tiff give 1, png 2, jpg 3, bmp 0. An
    // unknown one such as gif keeps the previous format, so a.gif after a.bmp stays 0 and b.gif
    // after b.Png stays 2.
    for (const Case& c : cases)
    {
        node->m_Params.SetLabel(CGraphRunEx::kRowFile, c.name);
        // SyncFormatFromFile sets both the format row and m_nFormat from the file row's label.
        node->SyncFormatFromFile();
        EXPECT_EQ(node->GetParamValue(CGraphRunEx::kRowFormat), c.format) << CString(c.name).ToUtf8();
        EXPECT_EQ(node->m_nFormat, c.format);
    }
}

TEST_F(RunExternalApp, DeletesOnlyItsOwnTemporaryFiles)
{
    // A file in the temporary folder that a loaded project names.
    const CString foreign = CString::FromUtf8(TmpPath() + "/temp7.png");
    // temp7.png has no underscore after the ID, unlike the temp7_ names the object makes, so
    // IsOwnTempFile does not claim it even though it sits in the temporary folder.
    ASSERT_TRUE(WriteTestPng(foreign, 24, 16));
    {
        auto* node = AddObject(CGraphRunEx::kFormatPng);
        node->m_Params.SetLabel(CGraphRunEx::kRowFile, foreign);
        CMemFile file;
        {
            CArchive ar(&file, CArchive::load);
            // After this load step, the working file is the one named in the file row.
            node->SerializeData(ar, 0);
        }
        EXPECT_EQ(node->m_strWorkFile, foreign);
        EXPECT_FALSE(node->IsOwnTempFile(foreign));
        // The broadcast uses the existing file instead of making a new temporary one.
        ASSERT_EQ(Broadcast(*node), 1);
        EXPECT_EQ(node->m_strWorkFile, foreign) << "the project's file is used";

        // Choosing another file in row 8 leaves the foreign one alone.
        ASSERT_TRUE(WriteTestPng(m_files / "other.png", 24, 16));
        node->m_Params.SetLabel(CGraphRunEx::kRowFile, m_files / "other.png");
        // Choosing another file returns 1 and asks the frame for a re-run with 4; the previous
        // file is not the object's own, so it is not deleted.
        EXPECT_EQ(node->OnParamChanged(CGraphRunEx::kRowFile), 1);
        EXPECT_TRUE(gf::FileExists(foreign));
        ASSERT_EQ(m_frame.requests.size(), 1u);
        EXPECT_EQ(m_frame.requests[0].second, 4);
        // Deleting the object also leaves the foreign file in place.
        m_flow.DeleteNode(node->m_nID);
    }
    EXPECT_TRUE(gf::FileExists(foreign));

    auto* node = AddObject(CGraphRunEx::kFormatBmp);
    ASSERT_EQ(Broadcast(*node), 1);
    const CString own = node->m_strWorkFile;
    // Replaced through row 8: the own temporary file goes.
    node->m_Params.SetLabel(CGraphRunEx::kRowFile, foreign);
    // Here the replaced working file is the object's own, so it is deleted.
    node->OnParamChanged(CGraphRunEx::kRowFile);
    EXPECT_FALSE(gf::FileExists(own));
    EXPECT_TRUE(gf::FileExists(foreign));

    // Reset makes a new own file; deleting the object removes it, not the foreign one.
    ASSERT_EQ(node->OnButton(CGraphRunEx::kRowReset, 1), 1);
    const CString fresh = node->m_strWorkFile;
    EXPECT_NE(fresh, foreign);
    EXPECT_TRUE(gf::FileExists(fresh));
    // Deleting the object removes only its own file.
    m_flow.DeleteNode(node->m_nID);
    EXPECT_FALSE(gf::FileExists(fresh));
    EXPECT_TRUE(gf::FileExists(foreign));
}

TEST_F(RunExternalApp, AFormatChangeMakesANewTemporaryFile)
{
    const CString permanent = m_files / "picture.png";
    ASSERT_TRUE(WriteTestPng(permanent, 24, 16));
    auto* node = AddObject(CGraphRunEx::kFormatPng);
    node->m_Params.SetLabel(CGraphRunEx::kRowFile, permanent);
    // A file outside the temporary folder becomes the working file as it is.
    node->OnParamChanged(CGraphRunEx::kRowFile);
    ASSERT_EQ(node->m_strWorkFile, permanent);

    node->SetParamValue(CGraphRunEx::kRowFormat, CGraphRunEx::kFormatJpg);
    // Changing the format of a file that is not the object's own asks Copy to Temporary; IDNO puts
    // the format row back to PNG and still returns 1.
    m_answer = IDNO;
    EXPECT_EQ(node->OnParamChanged(CGraphRunEx::kRowFormat), 1);
    EXPECT_EQ(node->GetParamValue(CGraphRunEx::kRowFormat), CGraphRunEx::kFormatPng) << "put back";
    EXPECT_EQ(m_asked.back().Left(18), u"Copy to Temporary\n");

    m_answer = IDYES;
    // With IDYES the picture is written into a new own temporary file with the new extension, and
    // the original stays.
    node->SetParamValue(CGraphRunEx::kRowFormat, CGraphRunEx::kFormatTiff);
    EXPECT_EQ(node->OnParamChanged(CGraphRunEx::kRowFormat), 1);
    EXPECT_EQ(gf::PathExtension(node->m_strWorkFile), u".tiff");
    EXPECT_TRUE(node->IsOwnTempFile(node->m_strWorkFile));
    EXPECT_TRUE(gf::FileExists(permanent)) << "a permanent file is never deleted";

    // From 32 to 24 bits the user is asked; the old temporary file goes.
    const CString tiff = node->m_strWorkFile;
    m_asked.clear();
    // TIFF to BMP drops alpha, so the user is asked first; the replaced TIFF was the object's own
    // and is deleted.
    node->SetParamValue(CGraphRunEx::kRowFormat, CGraphRunEx::kFormatBmp);
    EXPECT_EQ(node->OnParamChanged(CGraphRunEx::kRowFormat), 1);
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].Left(23), u"Removing Alpha Channel\n");
    EXPECT_EQ(gf::PathExtension(node->m_strWorkFile), u".bmp");
    EXPECT_FALSE(gf::FileExists(tiff));
    // A change event when the format is already in place does nothing and returns 0.
    EXPECT_EQ(node->OnParamChanged(CGraphRunEx::kRowFormat), 0) << "the same format again";
}

// Words split on spaces and tabs. Double quotes group text and are removed, so "" gives one empty
// word and --name="a b" gives --name=a b. Tilde, globs, $ variables and backticks pass through
// unexpanded.
TEST(ProgramWords, SplitWithoutExpansion)
{
    struct Case
    {
        const char16_t* text;
        std::vector<CString> words;
    } cases[] = {
        {u"", {}},
        {u"   ", {}},
        {u"-x", {CString(u"-x")}},
        {u"a\tb  c", {CString(u"a"), CString(u"b"), CString(u"c")}},
        {u"\"\"", {CString(u"")}},
        {u"--name=\"a b\" ~/x *.png $HOME `id`",
         {CString(u"--name=a b"), CString(u"~/x"), CString(u"*.png"), CString(u"$HOME"), CString(u"`id`")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gf::SplitArgumentWords(c.text), c.words) << CString(c.text).ToUtf8();
}

TEST_F(RunExternalApp, SaveAsCopiesTheWorkingFileToAPermanentPlace)
{
    auto* node = AddObject(CGraphRunEx::kFormatPng);
    // Without a working file the button still returns 1 but does nothing.
    EXPECT_EQ(node->OnButton(CGraphRunEx::kRowSaveAs, 1), 1) << "no working file: nothing happens";
    ASSERT_EQ(Broadcast(*node), 1);
    const CString temp = node->m_strWorkFile;
    {
        // An empty answer cancels the dialog: it was shown with its title, but the working file
        // stays the temporary one.
        FileDialogAnswer cancel(u"");
        EXPECT_EQ(node->OnButton(CGraphRunEx::kRowSaveAs, 1), 1);
        EXPECT_EQ(cancel.m_title, u"Save temporaty image as");
        EXPECT_EQ(node->m_strWorkFile, temp);
    }
    gf::testing::ResetInput();
    const std::u16string target = gf::Utf8ToUtf16(m_files.Utf8("kept.png"));
    {
        FileDialogAnswer save(target);
        EXPECT_EQ(node->OnButton(CGraphRunEx::kRowSaveAs, 1), 1);
    }
    gf::testing::ResetInput();
    // After saving, the copy is both the working file and the file row, and the save row drops the
    // temporary wording.
    EXPECT_EQ(node->m_strWorkFile, CString(target.c_str()));
    EXPECT_EQ(node->GetParamLabel(CGraphRunEx::kRowFile), CString(target.c_str()));
    EXPECT_EQ(node->GetParamLabel(CGraphRunEx::kRowSaveAs), u"Save Copy As...");
    EXPECT_TRUE(node->m_strLoadedFile.IsEmpty()) << "the next broadcast loads the copy";
    EXPECT_TRUE(gf::FileExists(CString(target.c_str())));

    // Drawing updates the face: the file row is marked 0 for a permanent file, the full name comes
    // back, and the height is 65 because an image is loaded.
    DrawOnCanvas(*node);
    EXPECT_EQ(node->GetParamSpecial(CGraphRunEx::kRowFile), 0) << "a permanent file";
    EXPECT_EQ(node->m_strName, u"Run External App") << "the long name is put back";
    EXPECT_EQ(node->m_nHeight, 65) << "an image is loaded";
}

TEST_F(RunExternalApp, TheFaceShowsTheProgramAndTheFileKind)
{
    auto* node = AddObject(CGraphRunEx::kFormatBmp);
    // Before any broadcast there is no image, and the face is 20 high.
    DrawOnCanvas(*node);
    EXPECT_EQ(node->m_nHeight, 20);
    EXPECT_EQ(node->GetParamLabel(CGraphRunEx::kRowSaveAs), u"Save Copy As...");
    ASSERT_EQ(Broadcast(*node), 1);
    DrawOnCanvas(*node);
    EXPECT_EQ(node->m_nHeight, 65);
    // With an own temporary working file, the save row names the temporary file and ends in *, and
    // the file row is marked 1.
    EXPECT_EQ(node->GetParamLabel(CGraphRunEx::kRowSaveAs), u"Save Temporary File As...*");
    EXPECT_EQ(node->GetParamSpecial(CGraphRunEx::kRowFile), 1);
    // The output socket sits 110 to the right of and 10 below the object's corner.
    EXPECT_EQ(node->GetOutputSocketPos(), CPoint(node->m_nX + 110, node->m_nY + 10));

    // A dropped file becomes the source of a new temporary working file.
    const CString old = node->m_strWorkFile;
    ASSERT_TRUE(WriteTestPng(m_files / "dropped.png", 24, 16, 200));
    // A dropped file is copied into a new own temporary file rather than used directly; the next
    // broadcast loads it, and the 200 passed to WriteTestPng shows in channel 0.
    node->SetDroppedFile(m_files / "dropped.png");
    EXPECT_NE(node->m_strWorkFile, old);
    EXPECT_TRUE(node->IsOwnTempFile(node->m_strWorkFile));
    ASSERT_EQ(Broadcast(*node), 1);
    EXPECT_EQ(Pixel(node->m_bmpOutput, 2, 2)[0], 200);
}
