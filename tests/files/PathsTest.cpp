/*
 * Checks the path helpers against fixed cases and real temporary folders. It covers splitting and
 * joining path strings, checks for files and folders, creating nested folders, folders looked up
 * from HOME, TMPDIR and the XDG variables, unique temporary files and finding the program's data
 * folder, and the CFileFind wildcard search. Tests that change environment variables do so through
 * scoped EnvVar objects, so each block sees only the values it sets. Tests that touch the disk
 * work in their own TempDir.
 */
#include "platform/files/FileFind.h"
#include "platform/files/Paths.h"
#include "tests/support/EnvVar.h"
#include "tests/support/TempDir.h"

#include "tests/support/PrintCString.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace gf;

TEST(Paths, SplitAtTheLastSlashOrBackslash)
{
    // Each row gives the expected folder, file name, extension and path without extension for one
    // input path.
    struct Case
    {
        const char16_t* path;
        const char16_t* folder;
        const char16_t* name;
        const char16_t* ext;
        const char16_t* noExt;
    } cases[] = {
        {u"/home/u/pic.JPG", u"/home/u", u"pic.JPG", u".JPG", u"/home/u/pic"},
        {u"C:\\Photos\\a.b\\img", u"C:\\Photos\\a.b", u"img", u"", u"C:\\Photos\\a.b\\img"},
        {u"mixed/dir\\file.tar.gz", u"mixed/dir", u"file.tar.gz", u".gz", u"mixed/dir\\file.tar"},
        {u"/x/.hidden", u"/x", u".hidden", u"", u"/x/.hidden"},
        {u"plain", u"", u"plain", u"", u"plain"},
        {u"/root.flow", u"/", u"root.flow", u".flow", u"/root"},
        {u"dir/", u"dir", u"", u"", u"dir/"},
        {u"", u"", u"", u"", u""},
    };
    for (const Case& c : cases)
    {
        const CString p(c.path);
        EXPECT_EQ(PathFolder(p), c.folder) << p.ToUtf8();
        EXPECT_EQ(PathFileName(p), c.name) << p.ToUtf8();
        EXPECT_EQ(PathExtension(p), c.ext) << p.ToUtf8();
        EXPECT_EQ(PathRemoveExtension(p), c.noExt) << p.ToUtf8();
    }
    // PathJoin adds a slash only where the folder lacks one, and an empty folder gives the name
    // alone.
    EXPECT_EQ(PathJoin(CString(_T("/a")), CString(_T("b"))), _T("/a/b"));
    EXPECT_EQ(PathJoin(CString(_T("/a/")), CString(_T("b"))), _T("/a/b"));
    EXPECT_EQ(PathJoin(CString(), CString(_T("b"))), _T("b"));
}

TEST(Paths, ExistenceAndFolderCreation)
{
    TempDir dir;
    std::ofstream(dir.Utf8("f")) << "x";
    EXPECT_TRUE(FileExists(dir / "f"));
    EXPECT_FALSE(FolderExists(dir / "f"));
    EXPECT_FALSE(FileExists(CString::FromUtf8(dir.Path())));
    EXPECT_TRUE(FolderExists(CString::FromUtf8(dir.Path())));
    EXPECT_FALSE(FileExists(dir / "missing"));
    EXPECT_FALSE(FileExists(CString()));

    EXPECT_TRUE(CreateFolders(dir / "a/b/c"));
    EXPECT_TRUE(FolderExists(dir / "a/b/c"));
    // Creating folders that already exist succeeds, even with a trailing slash.
    EXPECT_TRUE(CreateFolders(dir / "a/b/c/"));
    // A file in the way.
    EXPECT_FALSE(CreateFolders(dir / "f/sub"));
}

TEST(Paths, XdgFoldersFollowTheEnvironment)
{
    TempDir dir;
    {
        EnvVar home("HOME", dir.Path());
        // std::nullopt unsets the variable, so the HOME based defaults are used.
        EnvVar data("XDG_DATA_HOME", std::nullopt);
        EnvVar config("XDG_CONFIG_HOME", std::nullopt);
        EXPECT_EQ(GetHomeFolder(), CString::FromUtf8(dir.Path()));
        EXPECT_EQ(GetCommonAppDataFolder(), dir / ".local/share/GlowFurnace");
        EXPECT_EQ(GetSettingsFolder(), dir / ".config/Brightmoor/GlowFurnace");
    }
    {
        // HOME is back to its outer value here, because the first block's EnvVar objects are gone.
        // The absolute XDG values alone decide both folders.
        EnvVar data("XDG_DATA_HOME", dir.Path() + "/data");
        EnvVar config("XDG_CONFIG_HOME", dir.Path() + "/cfg");
        EXPECT_EQ(GetCommonAppDataFolder(), dir / "data/GlowFurnace");
        EXPECT_EQ(GetSettingsFolder(), dir / "cfg/Brightmoor/GlowFurnace");
    }
    {
        // Relative XDG values are ignored.
        EnvVar home("HOME", dir.Path());
        EnvVar config("XDG_CONFIG_HOME", "relative/cfg");
        EXPECT_EQ(GetSettingsFolder(), dir / ".config/Brightmoor/GlowFurnace");
    }
}

// A home and a configuration folder of the test's own, as the user folders are looked up in.
class UserFolders : public ::testing::Test
{
protected:
    // Members are initialised in declaration order, so dir exists before home and config read
    // dir.Path(). The EnvVar members are destroyed before dir.
    TempDir dir;
    EnvVar home{"HOME", dir.Path()};
    EnvVar config{"XDG_CONFIG_HOME", dir.Path() + "/cfg"};
};

// The folders the user's configuration names are asked of xdg-user-dir.
class UserDirsFile : public UserFolders
{
protected:
    void SetUp() override
    {
        // These tests need the xdg-user-dir program at this exact path and are skipped where it
        // cannot be run.
        if (::access("/usr/bin/xdg-user-dir", X_OK) != 0)
            GTEST_SKIP() << "xdg-user-dir is not installed";
    }
};

TEST_F(UserFolders, DocumentsFolderFallsBackToDocumentsInHome)
{
    // Nothing configured: ~/Documents.
    EXPECT_EQ(GetDocumentsFolder(), dir / "Documents");
}

TEST_F(UserDirsFile, DocumentsFolderFromUserDirs)
{
    ASSERT_TRUE(CreateFolders(dir / "cfg"));
    // user-dirs.dirs is read from XDG_CONFIG_HOME, and $HOME is expanded to the test's own home.
    std::ofstream(dir.Utf8("cfg/user-dirs.dirs")) << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    EXPECT_EQ(GetDocumentsFolder(), dir / "Dokumente");
}

TEST_F(UserDirsFile, DocumentsFolderFollowsItsOwnVariable)
{
    EXPECT_EQ(GetDocumentsFolder(), dir / "Documents");
    // The same home and configuration, but the folder named by the environment: the
    // answer asked before must not stand for it.
    EnvVar docs("XDG_DOCUMENTS_DIR", dir.Path() + "/Papers");
    EXPECT_EQ(GetDocumentsFolder(), dir / "Papers");
}

TEST_F(UserDirsFile, UserFolderFromUserDirsEmptyWhenItIsHome)
{
    ASSERT_TRUE(CreateFolders(dir / "cfg"));
    std::ofstream(dir.Utf8("cfg/user-dirs.dirs")) << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                                                  << "XDG_MUSIC_DIR=\"$HOME/\"\n";
    EXPECT_EQ(GetUserFolder("PICTURES"), dir / "Bilder");
    // An entry that names the home folder itself counts as not configured and gives an empty
    // string.
    EXPECT_EQ(GetUserFolder("MUSIC"), CString());
}

TEST(Paths, TempFolderAndUniqueTempFiles)
{
    TempDir dir;
    {
        EnvVar tmp("TMPDIR", dir.Path());
        // The temporary folder is returned with a trailing slash.
        EXPECT_EQ(GetTempFolder(), CString::FromUtf8(dir.Path() + "/"));
        const CString a = CreateTempFile(CString(_T("thumb")), CString(_T(".jpg")));
        const CString b = CreateTempFile(CString(_T("thumb")), CString(_T(".jpg")));
        ASSERT_FALSE(a.IsEmpty());
        // Two calls with the same prefix and extension give distinct files, and each file is
        // already created.
        EXPECT_NE(a, b);
        EXPECT_TRUE(FileExists(a));
        EXPECT_EQ(PathFolder(a), CString::FromUtf8(dir.Path()));
        EXPECT_EQ(PathFileName(a).Left(5), _T("thumb"));
        EXPECT_EQ(PathExtension(a), _T(".jpg"));
        struct stat st;
        ASSERT_EQ(::stat(a.ToUtf8().c_str(), &st), 0);
        // The file is created readable and writable by its owner only.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // A prefix cannot lead the file out of the temporary folder.
        const CString c = CreateTempFile(CString(_T("../x")));
        // The prefix "../x" is not resolved as a path, so the file stays directly in the temporary
        // folder.
        EXPECT_EQ(PathFolder(c), CString::FromUtf8(dir.Path()));
    }
    {
        EnvVar tmp("TMPDIR", dir.Path() + "/missing");
        // A TMPDIR that names a missing folder falls back to /tmp/.
        EXPECT_EQ(GetTempFolder(), _T("/tmp/"));
    }
}

TEST(Paths, ProgramFolderHoldsModulesOrIsTheExecutableFolder)
{
    const CString exe = GetExecutableFolder();
    ASSERT_FALSE(exe.IsEmpty());
    EXPECT_TRUE(FolderExists(exe));
    const CString program = GetProgramFolder();
    // Any of the three outcomes is accepted, because the answer depends on where the test binary
    // runs.
    EXPECT_TRUE(program == exe || FolderExists(PathJoin(program, CString(_T("Modules")))) ||
                program.Find(_T("share/glowfurnace")) >= 0);
}

// The build tree keeps the data beside the program; an installed program finds it
// in ../share/glowfurnace; without either it goes without its data.
TEST(Paths, ProgramFolderOfTheBuildTreeAndOfAnInstalledTree)
{
    struct Case
    {
        const char* name;
        // Only these folders exist in each case. Files are never needed, because the lookup checks
        // for folders alone.
        std::vector<const char*> folders; // made under the temporary folder
        const char* exe;                  // the executable's folder
        const char* expected;             // the program folder
    } cases[] = {
        {"build tree", {"build/app/Modules"}, "build/app", "build/app"},
        {"installed", {"prefix/bin", "prefix/share/glowfurnace/Modules"}, "prefix/bin", "prefix/share/glowfurnace"},
        {"installed, reached through a trailing slash",
         {"prefix/bin", "prefix/share/glowfurnace/Modules"}, "prefix/bin/", "prefix/share/glowfurnace"},
        {"the folder beside the program wins",
         {"prefix/bin/Modules", "prefix/share/glowfurnace/Modules"}, "prefix/bin", "prefix/bin"},
        {"a share folder without the data", {"prefix/bin", "prefix/share/glowfurnace"}, "prefix/bin", "prefix/bin"},
        {"no data at all", {"lonely/bin"}, "lonely/bin", "lonely/bin"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const char* folder : c.folders)
            ASSERT_TRUE(CreateFolders(dir / folder));
        const CString found = FindProgramFolder(dir / c.exe);
        // canonical resolves both sides, so a trailing slash or a different spelling of the same
        // folder still compares equal. It needs the path to exist.
        const std::string expected = std::filesystem::canonical(dir.Path() + "/" + c.expected).string();
        EXPECT_EQ(std::filesystem::canonical(found.ToUtf8()).string(), expected);
        // The share folder must be given already resolved, not as bin/../share/...
        EXPECT_EQ(found.Find(u".."), -1) << "an installed folder is given without its ../";
    }
}

TEST(FileFind, WildcardMatching)
{
    // Matching ignores case, '?' stands for exactly one character, and a '*' in the name is an
    // ordinary character. An empty pattern matches nothing, while "*" matches even an empty name.
    struct Case
    {
        const char16_t* pattern;
        const char16_t* name;
        bool match;
    } cases[] = {
        {u"*.jpg", u"a.jpg", true},
        {u"*.jpg", u"A.JPG", true},
        {u"*.jpg", u"a.jpeg", false},
        {u"*.*", u"noext", true},
        {u"*", u"", true},
        {u"?.png", u"a.png", true},
        {u"?.png", u"ab.png", false},
        {u"img*0?.tif", u"img_2001.tif", true},
        {u"img*0?.tif", u"img.tif", false},
        {u"*a*b*", u"xxaxxbxx", true},
        {u"*a*b*", u"xxbxxaxx", false},
        {u"abc", u"abc", true},
        {u"abc", u"abcd", false},
        {u"*b", u"*ab", true},
        {u"", u"a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFileFind::MatchPattern(CString(c.pattern), CString(c.name)), c.match)
            << CString(c.pattern).ToUtf8() << " / " << CString(c.name).ToUtf8();
}

TEST(FileFind, ListsMatchesOfOneFolder)
{
    TempDir dir;
    std::ofstream(dir.Utf8("b.jpg")) << "12345";
    std::ofstream(dir.Utf8("a.JPG")) << "1";
    std::ofstream(dir.Utf8("c.png")) << "";
    ASSERT_TRUE(CreateFolders(dir / "sub.jpg"));
    // The file inside sub.jpg must not be listed: the search covers one folder only.
    std::ofstream(dir.Utf8("sub.jpg/inner.jpg")) << "";

    CFileFind ff;
    std::vector<CString> names;
    // FindFile returns whether anything matches. Each FindNextFile then moves to the next match
    // and returns whether another one follows. The loop therefore reads the current entry after
    // that call.
    BOOL more = ff.FindFile(dir / "*.jpg");
    EXPECT_TRUE(more);
    while (more)
    {
        more = ff.FindNextFile();
        names.push_back(ff.GetFileName());
        if (ff.GetFileName() == _T("b.jpg"))
        {
            EXPECT_EQ(ff.GetLength(), 5u);
            EXPECT_EQ(ff.GetFilePath(), dir / "b.jpg");
            EXPECT_EQ(ff.GetFileTitle(), _T("b"));
            EXPECT_FALSE(ff.IsDirectory());
        }
        if (ff.GetFileName() == _T("sub.jpg"))
        {
            EXPECT_TRUE(ff.IsDirectory());
            EXPECT_FALSE(ff.IsDots());
        }
    }
    // Matching folders are listed, c.png is not, and the names are expected in this sorted order.
    EXPECT_EQ(names,
              (std::vector<CString>{CString(_T("a.JPG")), CString(_T("b.jpg")), CString(_T("sub.jpg"))}));
    EXPECT_EQ(ff.GetRoot(), CString::FromUtf8(dir.Path()));
    ff.Close();
    // Close clears the current entry.
    EXPECT_EQ(ff.GetFileName(), CString());
}

TEST(FileFind, DotsAndEmptyResults)
{
    TempDir dir;
    CFileFind ff;
    int dots = 0, count = 0;
    // In an empty folder "*.*" matches only the two dot entries, because the pattern also matches
    // names without a dot.
    BOOL more = ff.FindFile(dir / "*.*");
    while (more)
    {
        more = ff.FindNextFile();
        ++count;
        dots += ff.IsDots() ? 1 : 0;
    }
    EXPECT_EQ(dots, 2);
    EXPECT_EQ(count, 2);

    EXPECT_FALSE(ff.FindFile(dir / "*.tif"));
    // After a FindFile that found nothing there is no next entry.
    EXPECT_FALSE(ff.FindNextFile());
    EXPECT_FALSE(ff.FindFile(dir / "missing/*.*"));
    // A failed search over a missing folder leaves no current path.
    EXPECT_EQ(ff.GetFilePath(), CString());
}

TEST(Paths, ReadWholeFileTakesEveryByteOrNothing)
{
    TempDir dir;
    std::string big(200000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    std::ofstream(dir.Utf8("big.bin"), std::ios::binary) << big;
    std::ofstream(dir.Utf8("empty.bin"), std::ios::binary);
    // The earlier content must be replaced, not appended to.
    std::string bytes = "left over";
    EXPECT_TRUE(gf::ReadWholeFile(dir.Utf8("big.bin"), bytes));
    EXPECT_EQ(bytes, big) << "more than one read's worth, NUL bytes included";
    EXPECT_TRUE(gf::ReadWholeFile(dir.Utf8("empty.bin"), bytes));
    EXPECT_TRUE(bytes.empty());
    bytes = "left over";
    EXPECT_FALSE(gf::ReadWholeFile(dir.Utf8("missing.bin"), bytes));
    // A failed read empties the output instead of leaving its old content.
    EXPECT_TRUE(bytes.empty());
    bytes = "left over";
    EXPECT_FALSE(gf::ReadWholeFile(dir.Path(), bytes)) << "a folder is not a file";
    EXPECT_TRUE(bytes.empty());
}
