/*
 * Tests CUserData, which places named folders below an overridable documents folder, fills them on
 * first use from defaults in the program folder's matching subfolder, and records a per-folder
 * version under the profile section "Sync". A higher version refills missing defaults without
 * overwriting edited files, while version 0 fills once and records nothing. HoldFirstFills defers
 * folder creation, RunHeldFills does the deferred fills on another thread with one callback, and
 * WaitForHeldFills waits for that thread. The remaining tests check listing order, file-name
 * cleanup, separator stripping and existence checks.
 */
#include "objects/common/UserData.h"

#include "platform/files/Paths.h"
#include "platform/files/Profile.h"
#include "tests/support/EnvVar.h"
#include "tests/support/FileContents.h"
#include "tests/support/PrintCString.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

namespace
{
// Sets the documents override on construction and clears it with an empty CString on destruction,
// so later tests never see this temporary folder, even when checks here fail.
struct DocumentsAt
{
    explicit DocumentsAt(const CString& folder) { CUserData::SetDocumentsFolderOverride(folder); }
    ~DocumentsAt() { CUserData::SetDocumentsFolderOverride(CString()); }
};
} // namespace

TEST(UserData, FoldersAreMadeBelowTheDocumentsFolder)
{
    TempDir dir;
    // The override is given with a trailing slash, and the check below expects the folder without
    // it.
    DocumentsAt docs(CString::FromUtf8(dir.Path() + "/"));
    CUserData data(_T("GlowFurnace"), 0);

    EXPECT_EQ(CUserData::GetDocumentsFolder(), CString::FromUtf8(dir.Path()));
    // CreateFolder joins the application name and the subfolder below the documents folder and
    // makes the folder on disk.
    const CString film = data.CreateFolder(_T("film"));
    EXPECT_EQ(film, dir / "GlowFurnace/film");
    EXPECT_TRUE(gf::FolderExists(film));

    // GetFilePath makes the subfolder but not the file, as the next checks show.
    const CString tex = data.GetFilePath(_T("Textures"), _T("photo.jpg"));
    EXPECT_EQ(tex, dir / "GlowFurnace/Textures/photo.jpg");
    EXPECT_TRUE(gf::FolderExists(dir / "GlowFurnace/Textures"));
    EXPECT_FALSE(CUserData::FileExists(tex));
}

TEST(UserData, InvalidFileNameCharactersBecomeUnderscores)
{
    EXPECT_EQ(CUserData::MakeValidFileName(_T("a<b>c:d\"e/f\\g|h?i*j.k")), CString(_T("a_b_c_d_e_f_g_h_i_j.k")));
    EXPECT_EQ(CUserData::MakeValidFileName(_T("plain name")), CString(_T("plain name")));
}

namespace
{
// A fresh settings folder, documents folder and program folder whose "Library"
// holds two default items.
class UserDataSync : public ::testing::Test
{
protected:
    // m_dir is declared before m_config, so it is built first and its path is ready for the
    // XDG_CONFIG_HOME value; it is also destroyed after the variable is restored.
    UserDataSync() : m_config("XDG_CONFIG_HOME", m_dir.Utf8("config"))
    {
        // The profile store is reset here and in the destructor so that versions recorded by one
        // test are not read by the next.
        gf::ResetProfileStore();
        std::filesystem::create_directories(m_dir.Utf8("docs"));
        std::filesystem::create_directories(m_dir.Utf8("program/Library"));
        WriteFileBytes(m_dir.Utf8("program/Library/a.fcp"), "default a");
        WriteFileBytes(m_dir.Utf8("program/Library/b.fcp"), "default b");
        CUserData::SetDocumentsFolderOverride(m_dir / "docs");
        CUserData::SetProgramFolderOverride(m_dir / "program");
    }
    ~UserDataSync() override
    {
        CUserData::SetDocumentsFolderOverride(CString());
        CUserData::SetProgramFolderOverride(CString());
        gf::ResetProfileStore();
    }
    std::string Library(const char* name) const { return m_dir.Utf8("docs/GlowFurnace/Library/") + name; }
    // Passing -1 as the default lets the tests tell "never recorded" apart from any recorded
    // version.
    static int Recorded(const char* sub) { return static_cast<int>(GetProfileInt(_T("Sync"), CString::FromUtf8(sub), -1)); }

    TempDir m_dir;
    EnvVar m_config;
};
} // namespace

TEST_F(UserDataSync, FirstUseCreatesFillsAndRecordsTheVersion)
{
    // There is no record and the version is 1, so GetFolder makes the folder, copies both defaults
    // and records 1.
    CUserData data(_T("GlowFurnace"), 1);
    EXPECT_EQ(data.GetFolder(_T("Library")), m_dir / "docs/GlowFurnace/Library");
    EXPECT_EQ(ReadFileBytes(Library("a.fcp")), "default a");
    EXPECT_EQ(ReadFileBytes(Library("b.fcp")), "default b");
    EXPECT_EQ(Recorded("Library"), 1);

    // A second call copies nothing: a deleted default stays deleted, an edited one edited.
    std::filesystem::remove(Library("a.fcp"));
    WriteFileBytes(Library("b.fcp"), "edited");
    // The recorded version equals this object's version, so nothing is copied.
    data.GetFolder(_T("Library"));
    EXPECT_FALSE(std::filesystem::exists(Library("a.fcp")));
    EXPECT_EQ(ReadFileBytes(Library("b.fcp")), "edited");

    // A higher version brings the deleted one back and still keeps the edited one.
    CUserData newer(_T("GlowFurnace"), 2);
    // Version 2 is above the recorded 1, so the missing a.fcp is copied again while the existing
    // b.fcp is left as it is.
    newer.GetFolder(_T("Library"));
    EXPECT_EQ(ReadFileBytes(Library("a.fcp")), "default a");
    EXPECT_EQ(ReadFileBytes(Library("b.fcp")), "edited");
    EXPECT_EQ(Recorded("Library"), 2);
}

TEST_F(UserDataSync, VersionZeroFillsOnFirstUseWithoutRecording)
{
    // The objects' callers pass 0: no sync, only the first-use fill.
    CUserData data(_T("GlowFurnace"), 0);
    // The folder is filled, but the record stays at the -1 default.
    data.GetFolder(_T("Library"));
    EXPECT_EQ(ReadFileBytes(Library("a.fcp")), "default a");
    EXPECT_EQ(Recorded("Library"), -1);
}

TEST_F(UserDataSync, RecordedVersionWithMissingFolderFillsWithoutTouchingTheProfile)
{
    // The record already says 1 but the folder does not exist; SyncFolderVersion(1) returns 0 and
    // changes nothing, and the fill comes from GetFolder finding the folder missing.
    WriteProfileInt(_T("Sync"), _T("Library"), 1);
    CUserData data(_T("GlowFurnace"), 1);
    EXPECT_EQ(data.SyncFolderVersion(1, _T("Library")), 0);
    data.GetFolder(_T("Library"));
    EXPECT_EQ(ReadFileBytes(Library("b.fcp")), "default b");
    EXPECT_EQ(Recorded("Library"), 1);
}

TEST_F(UserDataSync, AFailedFillIsNotRecordedAndIsRetried)
{
    // A file where the folder belongs: nothing can be copied into it.
    std::filesystem::create_directories(m_dir.Utf8("docs/GlowFurnace"));
    // A plain file stands where the folder must go; SyncFolderVersion returns 1 and records
    // nothing, so once the file is removed the next GetFolder fills the folder and records 1.
    WriteFileBytes(m_dir.Utf8("docs/GlowFurnace/Library"), "in the way");
    CUserData data(_T("GlowFurnace"), 1);
    EXPECT_EQ(data.SyncFolderVersion(1, _T("Library")), 1);
    EXPECT_EQ(Recorded("Library"), -1);

    std::filesystem::remove(m_dir.Utf8("docs/GlowFurnace/Library"));
    data.GetFolder(_T("Library"));
    EXPECT_EQ(ReadFileBytes(Library("a.fcp")), "default a");
    EXPECT_EQ(Recorded("Library"), 1);
}

TEST_F(UserDataSync, FoldersAskedForAtStartAreFilledOnceOffTheCallersThread)
{
    // While the hold is on, both a versioned and a version-0 request return their paths without
    // touching disk.
    CUserData::HoldFirstFills();
    CUserData library(_T("GlowFurnace"), 1);
    CStringArray files;
    // While held: the path and what is there already; nothing made, copied or recorded.
    EXPECT_EQ(library.ListFolderFiles(_T("Library"), _T("fcp"), files), m_dir / "docs/GlowFurnace/Library");
    EXPECT_EQ(files.GetSize(), 0);
    EXPECT_EQ(library.GetFolder(_T("Library")), m_dir / "docs/GlowFurnace/Library");
    EXPECT_EQ(CUserData(_T("GlowFurnace"), 0).GetFolder(_T("Thumbnails")), m_dir / "docs/GlowFurnace/Thumbnails");
    EXPECT_FALSE(std::filesystem::exists(m_dir.Utf8("docs/GlowFurnace")));
    EXPECT_EQ(Recorded("Library"), -1);

    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id filler;
    int calls = 0;
    bool changed = false;
    // The callback runs once, on the filling thread, with true when something was made.
    CUserData::RunHeldFills([&](bool made) {
        filler = std::this_thread::get_id();
        ++calls;
        changed = made;
    });
    // Used at once: filled before the listing, whichever thread got there first.
    files.RemoveAll();
    // This listing starts right after the fills are launched, and the count of 2 shows it never
    // sees a half-filled folder.
    library.ListFolderFiles(_T("Library"), _T("fcp"), files);
    EXPECT_EQ(files.GetSize(), 2);
    // The counters and the thread id are read only after the wait, since the filling thread writes
    // them.
    CUserData::WaitForHeldFills();
    EXPECT_EQ(calls, 1);
    EXPECT_NE(filler, caller);
    EXPECT_TRUE(changed);
    EXPECT_EQ(ReadFileBytes(Library("a.fcp")), "default a");
    EXPECT_TRUE(std::filesystem::is_directory(m_dir.Utf8("docs/GlowFurnace/Thumbnails")));
    EXPECT_EQ(Recorded("Library"), 1);

    // The next start: the same folders held and run again copy nothing and change nothing.
    std::filesystem::remove(Library("a.fcp"));
    // The record is now 1, equal to the version, so the held fill restores nothing and reports
    // false.
    CUserData::HoldFirstFills();
    library.GetFolder(_T("Library"));
    CUserData::RunHeldFills([&](bool made) {
        ++calls;
        changed = made;
    });
    CUserData::WaitForHeldFills();
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(changed);
    EXPECT_FALSE(std::filesystem::exists(Library("a.fcp")));

    // Nothing asked for while held: no thread, no call; and no hold afterwards.
    CUserData::HoldFirstFills();
    // With nothing queued, no thread is started and the callback is never called.
    CUserData::RunHeldFills([&](bool) { ++calls; });
    CUserData::WaitForHeldFills();
    EXPECT_EQ(calls, 2);
    // After the wait the hold is over, so a plain GetFolder makes Scripts at once.
    CUserData(_T("GlowFurnace"), 0).GetFolder(_T("Scripts"));
    EXPECT_TRUE(std::filesystem::is_directory(m_dir.Utf8("docs/GlowFurnace/Scripts")));
}

TEST_F(UserDataSync, AMissingDocumentsFolderIsMade)
{
    // Neither the documents folder nor its parents exist, and the first GetFolder makes the whole
    // chain.
    CUserData::SetDocumentsFolderOverride(m_dir / "fresh/Documents");
    CUserData data(_T("GlowFurnace"), 1);
    EXPECT_EQ(data.GetFolder(_T("Library")), m_dir / "fresh/Documents/GlowFurnace/Library");
    EXPECT_EQ(ReadFileBytes(m_dir.Utf8("fresh/Documents/GlowFurnace/Library/a.fcp")), "default a");
    EXPECT_EQ(Recorded("Library"), 1);
}

TEST_F(UserDataSync, AMissingDefaultFolderStillCreatesAndRecords)
{
    CUserData data(_T("GlowFurnace"), 1);
    // The program folder has no Scripts subfolder; the folder is still made and version 1 still
    // recorded.
    EXPECT_EQ(data.GetFolder(_T("Scripts")), m_dir / "docs/GlowFurnace/Scripts");
    EXPECT_TRUE(gf::FolderExists(m_dir / "docs/GlowFurnace/Scripts"));
    EXPECT_EQ(Recorded("Scripts"), 1);
}

TEST_F(UserDataSync, ListingIsSortedByNameWithoutCaseAndSkipsFolders)
{
    // The defaults are removed so that only the entries written below are listed.
    std::filesystem::remove(m_dir.Utf8("program/Library/a.fcp"));
    std::filesystem::remove(m_dir.Utf8("program/Library/b.fcp"));
    // A folder named x.fcp matches the extension but is skipped, d.txt is skipped by extension,
    // and c.FCP is listed because the extension check ignores case.
    std::filesystem::create_directories(Library("x.fcp"));
    for (const char* name : {"b.fcp", "A.fcp", "c.FCP", "d.txt"})
        WriteFileBytes(Library(name), "x");

    CUserData data(_T("GlowFurnace"), 1);
    CStringArray files;
    // The earlier entry stays in the array and is sorted together with the listed paths.
    files.Add(_T("kept"));
    EXPECT_EQ(data.ListFolderFiles(_T("Library"), _T("fcp"), files), m_dir / "docs/GlowFurnace/Library");
    std::vector<CString> got(files.begin(), files.end());
    const std::vector<CString> want = {m_dir / "docs/GlowFurnace/Library/A.fcp",
                                       m_dir / "docs/GlowFurnace/Library/b.fcp",
                                       m_dir / "docs/GlowFurnace/Library/c.FCP", CString(_T("kept"))};
    EXPECT_EQ(got, want) << "the whole array is sorted, what it held before included";
}

TEST(UserData, SortingLowersOnlyAToZAndKeepsEqualEntriesInOrder)
{
    TempDir dir;
    CStringArray files;
    // Entries already in the array are sorted with the listed ones; only A-Z are
    // lowered, so an accented capital keeps its own place. They lie under the listed
    // folder, so that where the temporary folder is does not decide the order.
    for (const char* entry : {"a/\u00e9", "a/\u00c9", "a/Ab", "a/aB", "a/AB"})
        files.Add(dir / entry);
    WriteFileBytes(dir.Utf8("B.x"), "x");
    CUserData::ListFiles(CString::FromUtf8(dir.Path() + "/"), _T("x"), files, TRUE);
    const std::vector<CString> want = {dir / "a/Ab",       dir / "a/aB",       dir / "a/AB",
                                       dir / "a/\u00c9", dir / "a/\u00e9", dir / "B.x"};
    EXPECT_EQ(std::vector<CString>(files.begin(), files.end()), want);
}

TEST(UserData, SmallStringRules)
{
    // Two invalid characters in a row give two underscores, and an empty name stays empty.
    EXPECT_EQ(CUserData::MakeValidFileName(_T("a<b>:c")), CString(_T("a_b__c")));
    EXPECT_EQ(CUserData::MakeValidFileName(CString()), CString());
    // One trailing separator of either kind is removed, and "/a//" keeps one of its two slashes; a
    // path without one is returned unchanged.
    EXPECT_EQ(CUserData::StripTrailingBackslash(_T("/a//")), CString(_T("/a/")));
    EXPECT_EQ(CUserData::StripTrailingBackslash(_T("C:\\\\")), CString(_T("C:\\")));
    EXPECT_EQ(CUserData::StripTrailingBackslash(_T("/a")), CString(_T("/a")));
    EXPECT_EQ(CUserData::StripTrailingBackslash(CString()), CString());
}

TEST(UserData, FileExistsAnswersForFilesAndFolders)
{
    TempDir dir;
    WriteFileBytes(dir.Utf8("f"), "x");
    EXPECT_TRUE(CUserData::FileExists(dir / "f"));
    // FileExists is true for a folder too.
    EXPECT_TRUE(CUserData::FileExists(CString::FromUtf8(dir.Path())));
    EXPECT_FALSE(CUserData::FileExists(dir / "none"));
}

TEST(UserData, ADocumentsFolderAtTheRootGetsOneSeparator)
{
    // The root keeps its single slash in both forms of GetDocumentsFolder, and joining gives
    // "/GlowFurnace" rather than a doubled separator.
    CUserData::SetDocumentsFolderOverride(_T("/"));
    EXPECT_EQ(CUserData::GetDocumentsFolder(), CString(_T("/")));
    CString out;
    CUserData::GetDocumentsFolder(&out);
    EXPECT_EQ(out, CString(_T("/")));
    EXPECT_EQ(gf::PathJoin(CUserData::GetDocumentsFolder(), _T("GlowFurnace")), CString(_T("/GlowFurnace")));
    CUserData::SetDocumentsFolderOverride(CString());
}
