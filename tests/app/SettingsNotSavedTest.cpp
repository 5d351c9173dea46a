// Settings that the settings file cannot take: the windows that write them on OK say so
// once and keep them for the run; the exit says so on standard error, in no box.
#include "app/MainFrame.h"
#include "app/SettingsDlg.h"
#include "document/dialogs/ExportSettings.h"

#include "platform/files/AtomicFileWriter.h"
#include "platform/files/Paths.h"
#include "platform/files/Profile.h"
#include "platform/files/ProtectedStore.h"
#include "platform/ui/Document.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Testing.h"
#include "resources/DialogItems.h"
#include "resources/Menus.h"
#include "tests/support/DrivenDialog.h"
#include "tests/support/EnvVar.h"
#include "tests/support/FileContents.h"
#include "tests/support/MemorySecrets.h"
#include "tests/support/PrintCString.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// Every write of the settings file fails, as on a full disk.
int NoRoomForTheSettings(const char* target)
{
    return std::string_view(target).ends_with("/settings.ini") ? ENOSPC : 0;
}

// Ways a settings file cannot be written that stop root as well as any user.
struct Fault
{
    const char* what;
    std::function<void(const std::string& folder)> make, mend; // folder: the settings folder
    const char* reason;
};

const Fault kFaults[] = {
    {"the settings file is a folder",
     [](const std::string& folder)
     {
         std::filesystem::remove(folder + "/settings.ini");
         std::filesystem::create_directories(folder + "/settings.ini");
     },
     [](const std::string& folder) { std::filesystem::remove_all(folder + "/settings.ini"); }, "Is a directory"},
    {"a file where the settings folder belongs",
     [](const std::string& folder)
     {
         std::filesystem::rename(folder, folder + "-away");
         std::ofstream(folder) << "";
     },
     [](const std::string& folder)
     {
         std::filesystem::remove(folder);
         std::filesystem::rename(folder + "-away", folder);
     },
     "Not a directory"},
    {"a full disk", [](const std::string&) { gf::SetOpenFaultHook(&NoRoomForTheSettings); },
     [](const std::string&) { gf::SetOpenFaultHook(nullptr); }, "No space left on device"},
};

class SettingsNotSaved : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gf::res::InstallResources();
        gf::ResetProfileStore();
        gf::ResetProtectedStore(nullptr);
        gf::testing::ResetInput();
        before = SetMessageBoxHook(
            [this](const CString& text, UINT)
            {
                said.push_back(text.ToUtf8());
                return IDOK;
            });
    }
    void TearDown() override
    {
        SetMessageBoxHook(before);
        gf::SetOpenFaultHook(nullptr);
        gf::testing::RunUntilIdle();
        gf::ResetProtectedStore(nullptr);
        gf::ResetProfileStore();
    }
    std::string Folder() const { return gf::GetSettingsFolder().ToUtf8(); }
    std::string FileAt() const { return gf::GetProfileStore().GetFilePath().ToUtf8(); }
    // The settings file's bytes, empty where there is no such file.
    std::string FileBytes() const
    {
        std::error_code ec;
        return std::filesystem::is_regular_file(FileAt(), ec) ? ReadFileBytes(FileAt()) : std::string();
    }

    TempDir dir;
    EnvVar config{"XDG_CONFIG_HOME", dir.Path()};
    MessageBoxHook before;
    std::vector<std::string> said;
};

// One choice of a window that writes its settings on OK: ticked, then OK.
struct Choice
{
    const char* window;
    const char16_t* entry; // its key in the section "Settings" (default 0)
    std::function<void()> tickAndOk;
};

const Choice kChoices[] = {
    {"General Settings", u"KeepFarch",
     []
     {
         gf::testing::DrivenDialog<CSettingsDlg> dlg;
         dlg.during = [](gf::testing::DrivenDialog<CSettingsDlg>& d)
         {
             ::SendMessage(d.GetItem(IDC_SETTINGS_ARCHIVE_BACKUP), BM_SETCHECK, BST_CHECKED, 0);
             d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
         };
         EXPECT_EQ(dlg.DoModal(), IDOK);
     }},
    {"Export Settings", u"RunAfter",
     []
     {
         gf::testing::DrivenDialog<CExportSettings> dlg;
         dlg.during = [](gf::testing::DrivenDialog<CExportSettings>& d)
         {
             ::SendMessage(d.GetItem(IDC_EXPORT_SETTINGS_OPEN_IN_VIEWER), BM_SETCHECK, BST_CHECKED, 0);
             d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
         };
         EXPECT_EQ(dlg.DoModal(), IDOK);
     }},
};
} // namespace

// OK with a settings file that cannot be written: one message, naming the file and the
// system's reason; the choice holds for the rest of the run (a window opened again shows
// it); the file is as it was, so the next start has the earlier choice. With the file
// writable again, the next OK saves without a word.
TEST_F(SettingsNotSaved, OkSaysOnceThatTheChoicesCouldNotBeSavedAndKeepsThemForTheRun)
{
    for (const Choice& choice : kChoices)
        for (const Fault& fault : kFaults)
        {
            SCOPED_TRACE(std::string(choice.window) + ", " + fault.what);
            gf::ResetProfileStore();
            ASSERT_TRUE(WriteProfileInt(u"Settings", choice.entry, 0));
            const std::string folder = Folder(), path = FileAt();
            fault.make(folder);
            const std::string bytes = FileBytes();
            said.clear();

            choice.tickAndOk();
            ASSERT_EQ(said.size(), 1u);
            const std::string& text = said[0];
            EXPECT_EQ(text.substr(0, text.find('\n')), "Settings could not be saved");
            EXPECT_NE(text.find(path + "\n" + fault.reason), std::string::npos) << text;
            EXPECT_NE(text.find("kept until the program ends"), std::string::npos) << text;
            EXPECT_EQ(GetProfileInt(u"Settings", choice.entry, 0), 1u) << "kept for the run";
            EXPECT_EQ(FileBytes(), bytes);
            EXPECT_EQ(gf::ProfileStore(CString::FromUtf8(path)).GetInt(u"Settings", choice.entry, 0), 0u)
                << "the next start has the earlier choice";

            fault.mend(folder);
            said.clear();
            choice.tickAndOk();
            EXPECT_TRUE(said.empty()) << said.front();
            EXPECT_EQ(gf::ProfileStore(CString::FromUtf8(path)).GetInt(u"Settings", choice.entry, 0), 1u);
        }
}

// The pass-key of earlier versions, kept in the clear in the settings file, removed while
// that file cannot be written: the one message says that it may be set again at the next
// start, as it is, and no store has taken it meanwhile.
TEST_F(SettingsNotSaved, APassKeyOfEarlierVersionsThatCannotBeRemovedIsSaid)
{
    gf::testing::MemorySecrets ring;
    gf::ResetProtectedStore(std::make_unique<gf::testing::MemorySecretBackend>(ring));
    ASSERT_TRUE(WriteProfileString(u"Settings", u"EbedPSK", u"Old-0"));
    gf::SetOpenFaultHook(&NoRoomForTheSettings);
    gf::testing::DrivenDialog<CSettingsDlg> dlg;
    dlg.during = [](gf::testing::DrivenDialog<CSettingsDlg>& d)
    {
        ::SetWindowText(d.GetItem(IDC_SETTINGS_PASS_KEY), u"");
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    };
    EXPECT_EQ(dlg.m_strPassKey, CString(u"Old-0"));
    dlg.DoModal();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].substr(0, said[0].find('\n')), "Settings could not be saved");
    EXPECT_NE(said[0].find("Your earlier pass-key may be set again at the next start"), std::string::npos)
        << said[0];
    EXPECT_TRUE(ring.values.empty());

    gf::SetOpenFaultHook(nullptr);
    gf::ResetProfileStore();
    gf::ResetProtectedStore(std::make_unique<gf::testing::MemorySecretBackend>(ring));
    EXPECT_EQ(CSettingsDlg().m_strPassKey, CString(u"Old-0")) << "as the message said";
}

namespace
{
// Closes a frame as the user does and runs its loop to the end; what it wrote on standard error.
std::string CloseAndReadStandardError(CMainFrame& frame)
{
    ::testing::internal::CaptureStderr();
    PostMessage(frame, WM_CLOSE, 0, 0);
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0)
        DispatchMessage(&msg);
    return ::testing::internal::GetCapturedStderr();
}

int Count(const std::string& text, std::string_view what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}
} // namespace

// The exit writes the window layout; the recent files were written as they changed. Where the
// settings file takes neither, one line on standard error says so, naming the file and the
// reason, and no box holds the exit up. A settings file writable again by the exit takes
// them all, and nothing is said.
TEST_F(SettingsNotSaved, TheExitSaysOnStandardErrorWhenTheLayoutAndRecentFilesCouldNotBeSaved)
{
    for (const Fault& fault : kFaults)
        for (const bool mendedBeforeExit : {false, true})
        {
            SCOPED_TRACE(std::string(fault.what) + (mendedBeforeExit ? ", mended before the exit" : ""));
            std::filesystem::remove_all(Folder());
            gf::ResetProfileStore();
            ASSERT_TRUE(WriteProfileInt(u"Frame", u"Status", SW_SHOWMAXIMIZED));
            const std::string folder = Folder(), path = FileAt();
            CMainFrame frame;
            ASSERT_TRUE(frame.LoadFrame(u"GlowFurnace"));
            fault.make(folder);
            const std::string bytes = FileBytes();
            ShowWindow(frame, SW_SHOWNORMAL);
            MoveWindow(frame, 70, 60, 500, 300, TRUE);
            gf::ui::AddToRecentFileList(CString::FromUtf8(dir.Path() + "/work.flow"));
            if (mendedBeforeExit)
                fault.mend(folder);
            said.clear();

            const std::string error = CloseAndReadStandardError(frame);
            EXPECT_TRUE(said.empty()) << said.front();
            if (mendedBeforeExit)
            {
                EXPECT_EQ(Count(error, "could not be saved"), 0) << error;
                gf::ProfileStore nextStart(CString::FromUtf8(path));
                EXPECT_EQ(static_cast<int>(nextStart.GetInt(u"Frame", u"Left", 0)), 70);
                EXPECT_EQ(nextStart.GetString(u"Recent File List", u"File1"),
                          CString::FromUtf8(dir.Path() + "/work.flow"));
                continue;
            }
            EXPECT_EQ(Count(error, "could not be saved"), 1) << error;
            EXPECT_NE(error.find("glowfurnace: the window layout and the recent files could not be saved to " + path +
                                 ": " + fault.reason + "\n"),
                      std::string::npos)
                << error;
            EXPECT_EQ(FileBytes(), bytes) << "nothing reached the file";
            fault.mend(folder);
        }
}
