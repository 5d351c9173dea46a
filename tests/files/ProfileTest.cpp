/*
 * Checks ProfileStore, a settings file of sections with typed entries, through writes and fresh
 * stores that read the file back. Names ignore case and keep their first spelling. Entries of the
 * wrong type or damaged lines read as absent. The file is replaced as a whole with a new 0600
 * file. When the file cannot be written, the values stay in memory, Unsaved and
 * DescribeWriteFailure report it, and the disk keeps its old content until a later write succeeds.
 * Faults are injected through the global hooks SetSaveFaultHook and SetOpenFaultHook, and each
 * test resets any hook it sets. The process-wide store is rebuilt with ResetProfileStore so that
 * it follows XDG_CONFIG_HOME.
 */
#include "platform/files/Profile.h"
#include "platform/files/Paths.h"
#include "platform/files/AtomicFileWriter.h"
#include "tests/support/EnvVar.h"
#include "tests/support/FileContents.h"
#include "tests/support/TempDir.h"

#include "tests/support/PrintCString.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>
#include <vector>

using gf::ProfileStore;


TEST(Profile, ValuesSurviveReopening)
{
    TempDir dir;
    const CString path = dir / "cfg/settings.ini";
    // The bytes include 0x00, 0xFF and a newline byte, which a line-based file must encode.
    const BYTE blob[] = {0x00, 0xFF, 0x10, 0x0A};
    // The string mixes backslashes, quotes, a bracket, newline, tab and control characters, and
    // non-ASCII UTF-16 units, some of them unpaired. It must round-trip unchanged.
    const CString tricky(u"C:\\a \"b\" ]\n\t\u20AC\xD83D\xDE00 \x01 \xDC00 end");
    {
        // The inner scope closes this store, so the reads below come from the file alone.
        ProfileStore s(path);
        EXPECT_TRUE(s.WriteInt(_T("Settings"), _T("AutoRotateJPEG"), 0));
        EXPECT_TRUE(s.WriteInt(_T("Settings"), _T("splitter"), -5));
        EXPECT_TRUE(s.WriteString(_T("Settings"), _T("path"), tricky));
        EXPECT_TRUE(s.WriteString(_T("Recent File List"), _T("File1"), _T("")));
        EXPECT_TRUE(s.WriteBinary(_T("Layout"), _T("Panes"), blob, sizeof blob));
        // A null buffer of length 0 stores a present, empty binary value.
        EXPECT_TRUE(s.WriteBinary(_T("Layout"), _T("Empty"), nullptr, 0));
        // A section name with ']' and a backslash must survive the header syntax.
        EXPECT_TRUE(s.WriteString(u"Odd]Sec\\tion", _T("x"), _T("y")));
    }
    ProfileStore s(path);
    EXPECT_EQ(s.GetInt(_T("Settings"), _T("AutoRotateJPEG"), 1), 0u);
    // GetInt returns UINT, so -5 is compared after a cast back to int.
    EXPECT_EQ(static_cast<int>(s.GetInt(_T("Settings"), _T("splitter"), 312)), -5);
    EXPECT_EQ(s.GetString(_T("Settings"), _T("path")), tricky);
    EXPECT_EQ(s.GetString(_T("Recent File List"), _T("File1"), _T("default")), _T(""));
    std::vector<BYTE> data;
    EXPECT_TRUE(s.GetBinary(_T("Layout"), _T("Panes"), data));
    EXPECT_EQ(data, std::vector<BYTE>(blob, blob + sizeof blob));
    EXPECT_TRUE(s.GetBinary(_T("Layout"), _T("Empty"), data));
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(s.GetString(u"Odd]Sec\\tion", _T("x")), _T("y"));
}

TEST(Profile, MissingValuesGiveTheDefault)
{
    TempDir dir;
    ProfileStore s(dir / "settings.ini");
    s.WriteInt(_T("Settings"), _T("n"), 7);
    s.WriteString(_T("Settings"), _T("s"), _T("text"));
    EXPECT_EQ(s.GetInt(_T("Settings"), _T("missing"), 312), 312u);
    // The default -1 comes back as the UINT all-ones value.
    EXPECT_EQ(s.GetInt(_T("Nowhere"), _T("n"), -1), static_cast<UINT>(-1));
    EXPECT_EQ(s.GetString(_T("Settings"), _T("missing"), _T("dflt")), _T("dflt"));
    EXPECT_EQ(s.GetString(_T("Settings"), _T("missing")), _T(""));
    // A value of another type is not converted.
    EXPECT_EQ(s.GetInt(_T("Settings"), _T("s"), 9), 9u);
    EXPECT_EQ(s.GetString(_T("Settings"), _T("n"), _T("d")), _T("d"));
    std::vector<BYTE> data{1};
    // A failed GetBinary also clears the vector, so it does not keep its old byte.
    EXPECT_FALSE(s.GetBinary(_T("Settings"), _T("n"), data));
    EXPECT_TRUE(data.empty());
}

TEST(Profile, NamesIgnoreCaseAndKeepTheirFirstSpelling)
{
    TempDir dir;
    ProfileStore s(dir / "settings.ini");
    s.WriteInt(_T("Settings"), _T("WelcomeStart"), 1);
    // Differently cased names reach the same entry and overwrite it.
    s.WriteInt(_T("SETTINGS"), _T("welcomestart"), 0);
    EXPECT_EQ(s.GetInt(_T("settings"), _T("WELCOMESTART"), 5), 0u);
    const std::string text = ReadFileBytes(dir.Utf8("settings.ini"));
    EXPECT_NE(text.find("[Settings]"), std::string::npos);
    // The file keeps the first spelling and writes the value as eight hex digits.
    EXPECT_NE(text.find("\"WelcomeStart\"=dword:00000000"), std::string::npos);
}

TEST(Profile, RemovingEntriesAndSections)
{
    TempDir dir;
    const CString path = dir / "settings.ini";
    {
        ProfileStore s(path);
        s.WriteString(_T("A"), _T("x"), _T("1"));
        s.WriteString(_T("A"), _T("y"), _T("2"));
        s.WriteString(_T("B"), _T("z"), _T("3"));
        EXPECT_TRUE(s.WriteString(_T("A"), _T("x"), nullptr));
        EXPECT_TRUE(s.WriteString(_T("B"), nullptr, nullptr));
    }
    ProfileStore s(path);
    EXPECT_EQ(s.GetString(_T("A"), _T("x"), _T("gone")), _T("gone"));
    EXPECT_EQ(s.GetString(_T("A"), _T("y")), _T("2"));
    EXPECT_EQ(s.GetString(_T("B"), _T("z"), _T("gone")), _T("gone"));
}

TEST(Profile, DamagedLinesCostOnlyThemselves)
{
    TempDir dir;
    std::ofstream(dir.Utf8("settings.ini")) << "; comment\n"
                                               "\"orphan\"=dword:00000001\n"
                                               "[Settings]\r\n"
                                               "\"good\"=dword:0000002a\r\n"
                                               "\"bad1\"=dword:zz\n"
                                               "\"bad2\"=\"unterminated\n"
                                               "\"bad3\"=hex:0,1\n"
                                               "\"bad4\"=dword:123456789\n"
                                               "garbage line\n"
                                               "[unterminated\n"
                                               "\"after\"=\"lost section\"\n"
                                               "[Other]\n"
                                               "\"s\"=\"ok \\u0041\"\n"
                                               "\"bad5\"=\"\\u00\"\n";
    ProfileStore s(dir / "settings.ini");
    EXPECT_EQ(s.GetInt(_T("Settings"), _T("good"), 0), 42u);
    // "orphan" stood before any section, so it is not in Settings.
    for (const char16_t* name : {u"bad1", u"bad2", u"bad3", u"bad4", u"orphan"})
    {
        EXPECT_EQ(s.GetInt(_T("Settings"), name, -7), static_cast<UINT>(-7)) << CString(name).ToUtf8();
        EXPECT_EQ(s.GetString(_T("Settings"), name, _T("d")), _T("d"));
    }
    EXPECT_EQ(s.GetString(_T("Other"), _T("s")), _T("ok A"));
    EXPECT_EQ(s.GetString(_T("Other"), _T("bad5"), _T("d")), _T("d"));
}

TEST(Profile, WriteReplacesTheFileAtomically)
{
    TempDir dir;
    ProfileStore s(dir / "cfg/settings.ini");
    ASSERT_TRUE(s.WriteInt(_T("S"), _T("a"), 1));
    struct stat before;
    ASSERT_EQ(::stat(dir.Utf8("cfg/settings.ini").c_str(), &before), 0);
    // The first save creates the file with mode 0600.
    EXPECT_EQ(before.st_mode & 0777, 0600u);
    ASSERT_TRUE(s.WriteInt(_T("S"), _T("b"), 2));
    struct stat after;
    ASSERT_EQ(::stat(dir.Utf8("cfg/settings.ini").c_str(), &after), 0);
    // A new file took the old one's place; no temporary file is left behind.
    EXPECT_NE(before.st_ino, after.st_ino);
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path() + "/cfg"))
        files += e.is_regular_file() ? 1 : 0;
    // Only the settings file itself remains in cfg.
    EXPECT_EQ(files, 1);
}

TEST(ProfileDeathTest, AProcessKilledWhileSavingLeavesTheOldSettingsFile)
{
    // The fast style forks without re-running the binary, so the hook set inside the child never
    // reaches the parent.
    GTEST_FLAG_SET(death_test_style, "fast");
    TempDir dir;
    const CString path = dir / "settings.ini";
    ASSERT_TRUE(ProfileStore(path).WriteInt(_T("Settings"), _T("kept"), 1));
    const std::string before = ReadFileBytes(dir.Utf8("settings.ini"));
    // The hook ends the child with _exit(3) partway through the save. The file must then still
    // hold exactly the bytes of the earlier save.
    EXPECT_EXIT(
        {
            gf::SetSaveFaultHook([](const char*) { ::_exit(3); });
            ProfileStore(path).WriteInt(_T("Settings"), _T("lost"), 2);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(ReadFileBytes(dir.Utf8("settings.ini")), before);
    ProfileStore s(path);
    EXPECT_EQ(s.GetInt(_T("Settings"), _T("kept"), 0), 1u);
    EXPECT_EQ(s.GetInt(_T("Settings"), _T("lost"), 0), 0u);
}

TEST(Profile, UnwritableFolderReportsFailureButKeepsTheValue)
{
    TempDir dir;
    std::ofstream(dir.Utf8("blocker")) << "";
    // The settings folder cannot be made: a file is in the way.
    ProfileStore s(dir / "blocker/settings.ini");
    // The write fails because blocker is a file, but the value stays in memory for reads.
    EXPECT_FALSE(s.WriteInt(_T("S"), _T("a"), 3));
    EXPECT_EQ(s.GetInt(_T("S"), _T("a"), 0), 3u);
}

namespace
{
// Every write of the settings file fails, as on a full disk.
int FillTheSettingsDisk(const char* target)
{
    // The hook returns ENOSPC for any path ending in /settings.ini and 0 for all other paths, so
    // only the settings file's writes fail.
    return std::string_view(target).ends_with("/settings.ini") ? ENOSPC : 0;
}
} // namespace

// A settings file that cannot be written, in ways that stop root too: each value lasts for
// the run, the store says that the file holds less and why, and the file stays as it was.
// The first write that succeeds again puts every value in it.
TEST(Profile, AnUnwritableSettingsFileKeepsTheValuesForTheRunAndSaysWhy)
{
    // Each case has a fault to break the file or its folder, a mend to undo it, and the system
    // error text expected in the failure description.
    const struct
    {
        const char* what;
        std::function<void(TempDir&)> fault, mend;
        const char* reason;
    } cases[] = {
        {"the settings file is a folder",
         [](TempDir& d)
         {
             std::filesystem::remove(d.Utf8("cfg/settings.ini"));
             // The settings file is replaced by a folder of the same name.
             std::filesystem::create_directory(d.Utf8("cfg/settings.ini"));
         },
         [](TempDir& d) { std::filesystem::remove_all(d.Utf8("cfg/settings.ini")); }, "Is a directory"},
        {"a file where the settings folder belongs",
         [](TempDir& d)
         {
             std::filesystem::rename(d.Utf8("cfg"), d.Utf8("cfg-away"));
             std::ofstream(d.Utf8("cfg")) << "";
         },
         [](TempDir& d)
         {
             std::filesystem::remove(d.Utf8("cfg"));
             std::filesystem::rename(d.Utf8("cfg-away"), d.Utf8("cfg"));
         },
         "Not a directory"},
        {"a full disk", [](TempDir&) { gf::SetOpenFaultHook(&FillTheSettingsDisk); },
         [](TempDir&) { gf::SetOpenFaultHook(nullptr); }, "No space left on device"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const CString path = dir / "cfg/settings.ini";
        ProfileStore s(path);
        // This first write succeeds, so the file on disk holds KeepFarch 0 before the fault.
        ASSERT_TRUE(s.WriteInt(u"Settings", u"KeepFarch", 0));
        c.fault(dir);
        const auto fileBytes = [&]
        {
            std::error_code ec;
            // Where the path is not a regular file, the lambda gives "" instead of reading, and
            // error_code keeps is_regular_file from throwing.
            return std::filesystem::is_regular_file(path.ToUtf8(), ec) ? ReadFileBytes(path.ToUtf8()) : std::string();
        };
        const std::string before = fileBytes();

        EXPECT_FALSE(s.WriteInt(u"Settings", u"KeepFarch", 1));
        EXPECT_FALSE(s.WriteString(u"Recent File List", u"File1", u"/tmp/a.flow"));
        EXPECT_EQ(s.GetInt(u"Settings", u"KeepFarch", 0), 1u) << "kept for the run";
        EXPECT_EQ(s.GetString(u"Recent File List", u"File1"), CString(u"/tmp/a.flow"));
        EXPECT_TRUE(s.Unsaved());
        // The description is the file path, a newline, and then the system's text for the error.
        EXPECT_EQ(s.DescribeWriteFailure(), path + u"\n" + CString::FromUtf8(c.reason));
        // A second store reads the disk only, so it still sees the value saved before the fault.
        EXPECT_EQ(ProfileStore(path).GetInt(u"Settings", u"KeepFarch", 0), 0u) << "a later start has the old value";
        EXPECT_EQ(fileBytes(), before);

        c.mend(dir);
        EXPECT_TRUE(s.WriteInt(u"Settings", u"UseExportStep", 0));
        EXPECT_FALSE(s.Unsaved());
        ProfileStore later(path);
        EXPECT_EQ(later.GetInt(u"Settings", u"KeepFarch", 0), 1u);
        EXPECT_EQ(later.GetString(u"Recent File List", u"File1"), CString(u"/tmp/a.flow"));
        EXPECT_EQ(later.GetInt(u"Settings", u"UseExportStep", 1), 0u);
    }
}

// A failed write of several values at once changes nothing: neither the file nor what is
// read, nor whether the store holds values the file lacks.
TEST(Profile, AFailedWriteOfSeveralValuesLeavesTheStoreAsItWas)
{
    TempDir dir;
    ProfileStore s(dir / "settings.ini");
    ASSERT_TRUE(s.WriteString(u"Settings", u"EbedPSK", u"clear"));
    gf::SetOpenFaultHook(&FillTheSettingsDisk);
    // A nullopt value removes the key, but the failed write must undo the removal in memory too.
    EXPECT_FALSE(s.WriteStrings(u"Settings", {{CString(u"EbedPSK"), std::nullopt}}));
    // Nothing was pending before the failed write, so the store is still not marked unsaved.
    EXPECT_FALSE(s.Unsaved());
    EXPECT_EQ(s.GetString(u"Settings", u"EbedPSK"), CString(u"clear"));
    EXPECT_FALSE(s.WriteInt(u"Settings", u"KeepFarch", 1));
    EXPECT_FALSE(s.WriteStrings(u"Settings", {{CString(u"EbedPSK"), std::nullopt}}));
    EXPECT_TRUE(s.Unsaved()) << "the value written before is still not in the file";
    gf::SetOpenFaultHook(nullptr);
}

// A settings file the user made read-only is left as it is: replacing it by a new file
// would pass over the mode. Root writes any file whatever its mode.
TEST(Profile, AReadOnlySettingsFileIsLeftAsItIs)
{
    // Root may write a 0444 file, so the failure under test would not happen.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write a read-only file";
    TempDir dir;
    const CString path = dir / "settings.ini";
    ProfileStore s(path);
    ASSERT_TRUE(s.WriteInt(u"Settings", u"KeepFarch", 0));
    ASSERT_EQ(::chmod(path.ToUtf8().c_str(), 0444), 0);
    const std::string before = ReadFileBytes(path.ToUtf8());
    EXPECT_FALSE(s.WriteInt(u"Settings", u"KeepFarch", 1));
    EXPECT_EQ(s.GetInt(u"Settings", u"KeepFarch", 0), 1u);
    EXPECT_EQ(s.DescribeWriteFailure(), path + u"\nPermission denied");
    EXPECT_EQ(ReadFileBytes(path.ToUtf8()), before);
}

TEST(Profile, ConcurrentWritersLoseNothing)
{
    TempDir dir;
    const CString path = dir / "settings.ini";
    {
        ProfileStore s(path);
        std::vector<std::thread> threads;
        // Four threads each write ten keys, with the value t * 100 + i; for example, thread 3
        // writes k3_9 = 309.
        for (int t = 0; t < 4; ++t)
            threads.emplace_back(
                [&s, t]
                {
                    for (int i = 0; i < 10; ++i)
                    {
                        CString key;
                        key.Format(_T("k%d_%d"), t, i);
                        s.WriteInt(_T("T"), key, t * 100 + i);
                        // Each thread reads its own write straight back while the other threads
                        // write.
                        EXPECT_EQ(s.GetInt(_T("T"), key, -1), static_cast<UINT>(t * 100 + i));
                    }
                });
        for (auto& th : threads)
            th.join();
    }
    // After the first store is destroyed, a fresh store must find all 40 values in the file.
    ProfileStore s(path);
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 10; ++i)
        {
            CString key;
            key.Format(_T("k%d_%d"), t, i);
            EXPECT_EQ(s.GetInt(_T("T"), key, -1), static_cast<UINT>(t * 100 + i));
        }
}

TEST(Profile, ProcessWideStoreLivesUnderXdgConfigHome)
{
    TempDir dir;
    EnvVar config("XDG_CONFIG_HOME", dir.Path());
    // Reset drops the process-wide store, so the next call builds one under the current
    // XDG_CONFIG_HOME.
    gf::ResetProfileStore();
    EXPECT_EQ(GetProfileInt(_T("Settings"), _T("AutoRotateJPEG"), 1), 1u);
    EXPECT_TRUE(WriteProfileInt(_T("Settings"), _T("AutoRotateJPEG"), 0));
    EXPECT_TRUE(WriteProfileString(_T("Settings"), _T("path"), _T("/opt/gf")));
    const BYTE blob[] = {9, 8, 7};
    EXPECT_TRUE(WriteProfileBinary(_T("Bars"), _T("State"), blob, 3));
    // The file sits under XDG_CONFIG_HOME in the same vendor and program folders as
    // GetSettingsFolder.
    EXPECT_TRUE(gf::FileExists(dir / "Brightmoor/GlowFurnace/settings.ini"));

    // A second reset makes the reads below come from the file.
    gf::ResetProfileStore();
    EXPECT_EQ(GetProfileInt(_T("Settings"), _T("AutoRotateJPEG"), 1), 0u);
    EXPECT_EQ(GetProfileString(_T("Settings"), _T("path")), _T("/opt/gf"));
    BYTE* data = nullptr;
    UINT bytes = 0;
    ASSERT_TRUE(GetProfileBinary(_T("Bars"), _T("State"), &data, &bytes));
    ASSERT_EQ(bytes, 3u);
    EXPECT_EQ(data[2], 7);
    // GetProfileBinary hands over a buffer allocated with new[], which the caller frees.
    delete[] data;
    EXPECT_FALSE(GetProfileBinary(_T("Bars"), _T("Missing"), &data, &bytes));
    // On a missing entry the out pointer is set to null and the length to 0.
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(bytes, 0u);
    // The store is reset again so that later tests do not keep one rooted in this test's removed
    // temporary folder.
    gf::ResetProfileStore();
}
