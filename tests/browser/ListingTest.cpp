// What the browser lists, in which order, and where navigation leads.
#include "BrowserFixture.h"

#include "browser/DriveRoots.h"
#include "imaging/FileProblem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

using browsertest::EntryPaths;
using browsertest::Touch;

namespace
{
// Adds nothing to BrowserEnvironment; the listing tests share its Work(), Home(), Root() and
// MakeBrowser() helpers under a fixture name of their own.
class BrowserListing : public browsertest::BrowserEnvironment
{
};
} // namespace

// Only the file name's ending counts, in any letter case: "myjpeg" counts as an image with no dot,
// while "/p/nef" and a file inside a folder called "p.nef" do not. Every row that is raw is also
// an image, and ".tiff", ".hdr" and ".gif" are neither.
TEST(BrowserFiles, ImageAndRawEndings)
{
    // The expected values are compared with EXPECT_EQ against the BOOL results, so the functions
    // must return exactly TRUE or FALSE, not just some non-zero value.
    struct Case
    {
        const char16_t* path;
        BOOL image;
        BOOL raw;
    };
    const Case cases[] = {
        {u"/p/a.JPG", TRUE, FALSE},     {u"/p/a.jpeg", TRUE, FALSE},     {u"/p/myjpeg", TRUE, FALSE},
        {u"/p/a.PSD", TRUE, FALSE},     {u"/p/a.tif", TRUE, FALSE},      {u"/p/a.tiff", FALSE, FALSE},
        {u"/p/a.png", TRUE, FALSE},     {u"/p/a.bmp", TRUE, FALSE},      {u"/p/a.CR2", TRUE, TRUE},
        {u"/p/a.Rw2", TRUE, TRUE},      {u"/p/a.x3f", TRUE, TRUE},       {u"/p/a.hdr", FALSE, FALSE},
        {u"/p/a.gif", FALSE, FALSE},    {u"/p/a.txt", FALSE, FALSE},     {u"/p/nef", FALSE, FALSE},
        {u"/p.nef/file", FALSE, FALSE}, {u"/p/archive.raw", TRUE, TRUE},
    };
    for (const Case& c : cases)
    {
        // Adds the row's path to any failure report, since every row runs in the same loop body.
        SCOPED_TRACE(CString(c.path).ToUtf8());
        EXPECT_EQ(CMultipleSelectorBrowser::IsImageFile(CString(c.path)), c.image);
        EXPECT_EQ(CMultipleSelectorBrowser::IsRawFile(CString(c.path)), c.raw);
    }
}

// The comparison ignores letter case, and equal keys stay in input order: "A" came before "a" in
// the input and stays before it, and "b" likewise stays before "B".
TEST(BrowserFiles, EqualKeysKeepTheirFoundOrder)
{
    CStringArray paths;
    for (const char16_t* p : {u"/f/b.png", u"/f/A.png", u"/f/a.png", u"/f/B.png", u"/f/_x.png"})
        paths.Add(CString(p));
    CMultipleSelectorBrowser::SortPaths(paths);
    std::vector<std::string> sorted;
    for (int i = 0; i < paths.GetSize(); ++i)
        sorted.push_back(paths[i].ToUtf8());
    // '_' (0x5F) sorts before the lower-case letters.
    EXPECT_EQ(sorted,
              (std::vector<std::string>{"/f/_x.png", "/f/A.png", "/f/a.png", "/f/b.png", "/f/B.png"}));
}

// ListFolder stores the folder with a trailing slash and lists the up entry first, then folders,
// then files. ".hidden.png" comes before "a.JPG" because '.' sorts before letters.
TEST_F(BrowserListing, DotFoldersAreHiddenAndFilesFollowTheUpEntry)
{
    std::filesystem::create_directories(Work() + "/.git");
    std::filesystem::create_directories(Work() + "/Sub");
    Touch(Work() + "/a.JPG");
    Touch(Work() + "/.hidden.png");
    auto b = MakeBrowser();
    b->ListFolder(CString::FromUtf8(Work()));
    EXPECT_EQ(b->m_strFolder, CString::FromUtf8(Work() + "/"));
    // A file whose name starts with a dot is listed; only folders are hidden so.
    EXPECT_EQ(EntryPaths(*b), (std::vector<std::string>{Work() + "/..", Work() + "/Sub",
                                                        Work() + "/.hidden.png", Work() + "/a.JPG"}));
    // Entry 0 is the up entry and entry 1 is Sub; both are folders. Entry 3 is a.JPG.
    EXPECT_TRUE(b->GetEntry(0).m_bFolder);
    EXPECT_TRUE(b->GetEntry(1).m_bFolder);
    EXPECT_FALSE(b->GetEntry(3).m_bFolder);
}

// ".gif", ".txt" and ".tiff" are dropped. The files kept follow the case-blind order, so "myjpeg"
// comes first and "w.Rw2" comes before "x.jpeg".
TEST_F(BrowserListing, OnlyTheSearchedEndingsAreListed)
{
    for (const char* name : {"myjpeg", "x.jpeg", "y.PSD", "z.CR2", "w.Rw2", "v.gif", "u.txt", "t.tiff"})
        Touch(Work() + "/" + name);
    auto b = MakeBrowser();
    b->ListFolder(CString::FromUtf8(Work()));
    EXPECT_EQ(EntryPaths(*b),
              (std::vector<std::string>{Work() + "/..", Work() + "/myjpeg", Work() + "/w.Rw2",
                                        Work() + "/x.jpeg", Work() + "/y.PSD", Work() + "/z.CR2"}));
}

// The names run f100 to f149 or f150, all of the same length, so text order matches the creation
// order and the last file is predictable.
TEST_F(BrowserListing, ASecondUpEntryFollowsMoreThanFiftyFiles)
{
    for (int files : {50, 51})
    {
        SCOPED_TRACE(files);
        const std::string folder = Work() + "/n" + std::to_string(files);
        std::filesystem::create_directories(folder);
        for (int i = 0; i < files; ++i)
            Touch(folder + "/f" + std::to_string(100 + i) + ".png");
        auto b = MakeBrowser();
        b->ListFolder(CString::FromUtf8(folder));
        const auto paths = EntryPaths(*b);
        // 50 files give 1 up entry + 50 = 51 entries. 51 files give 1 + 51 + a second up entry at
        // the end = 53.
        ASSERT_EQ(static_cast<int>(paths.size()), files == 50 ? 51 : 53);
        EXPECT_EQ(paths.front(), folder + "/..");
        EXPECT_EQ(paths.back(), files == 50 ? folder + "/f149.png" : folder + "/..");
        // With a search text neither up entry is listed.
        b->ClearEntries();
        // Every generated name contains "f1", so a count equal to the number of files shows that
        // no up entry was added.
        b->m_strSearch = u"f1";
        b->ListFolder(CString::FromUtf8(folder));
        EXPECT_EQ(b->GetEntryCount(), files);
    }
}

// The folder's own name contains "ab12" too, yet plain.jpg is dropped, so only each entry's name
// is searched. Folders are filtered as well: Tab1234 stays and Other goes.
TEST_F(BrowserListing, TheSearchMatchesTheNameNotTheFolder)
{
    const std::string folder = Work() + "/xab12x";
    std::filesystem::create_directories(folder + "/Tab1234");
    std::filesystem::create_directories(folder + "/Other");
    Touch(folder + "/CAB123.jpg");
    Touch(folder + "/plain.jpg");
    auto b = MakeBrowser();
    b->m_strSearch = u"AB12";
    b->ListFolder(CString::FromUtf8(folder));
    // ListFolder stores the search text in lower case, and the match ignores case ("CAB123" is
    // kept).
    EXPECT_EQ(b->m_strSearch, CString(u"ab12"));
    EXPECT_EQ(EntryPaths(*b), (std::vector<std::string>{folder + "/Tab1234", folder + "/CAB123.jpg"}));
}

// m_pFilesOut and m_pFoldersOut receive full paths in the same case-blind order as the entries:
// Y.bmp comes before z.png, and a comes before B.
TEST_F(BrowserListing, OutputsAreFilledAndAMissingFolderEmptiesThem)
{
    std::filesystem::create_directories(Work() + "/B");
    std::filesystem::create_directories(Work() + "/a");
    Touch(Work() + "/z.png");
    Touch(Work() + "/Y.bmp");
    auto b = MakeBrowser();
    CStringArray files, folders;
    b->m_pFilesOut = &files;
    b->m_pFoldersOut = &folders;
    b->ListFolder(CString::FromUtf8(Work()));
    ASSERT_EQ(files.GetSize(), 2);
    EXPECT_EQ(files[0].ToUtf8(), Work() + "/Y.bmp");
    ASSERT_EQ(folders.GetSize(), 2);
    EXPECT_EQ(folders[0].ToUtf8(), Work() + "/a");

    b->ClearEntries();
    // A folder that does not exist still gets its up entry, built from the path as given, and both
    // output arrays end up empty.
    b->ListFolder(CString::FromUtf8(Work() + "/missing"));
    EXPECT_EQ(EntryPaths(*b), (std::vector<std::string>{Work() + "/missing/.."}));
    EXPECT_EQ(files.GetSize(), 0);
    EXPECT_EQ(folders.GetSize(), 0);
}

namespace
{
// Opens `name` under the work folder: only the up entry is listed, and the note says why
// the folder could not be listed, or is empty when it could.
void ExpectOpenedFolderSays(CMultipleSelectorBrowser& b, const std::string& folder, bool listed,
                            FileProblem problem)
{
    // The folder is passed whole, and the note is compared with FolderProblemText for that same
    // path, so the helper checks both the wording and the folder it names.
    b.OpenFolder(CString::FromUtf8(folder), FALSE);
    EXPECT_EQ(EntryPaths(b), (std::vector<std::string>{folder + "/.."}));
    if (listed)
        EXPECT_TRUE(b.GetFolderNote().IsEmpty()) << b.GetFolderNote().ToUtf8();
    else
        EXPECT_EQ(b.GetFolderNote(), FolderProblemText(CString::FromUtf8(folder), problem));
}
} // namespace

// A folder that cannot be listed says why, rather than looking empty; the up
// entry stays so the user can go back. A folder that lists has no note.
TEST_F(BrowserListing, AFolderThatCannotBeListedSaysWhy)
{
    // A regular file opened as a folder reports Missing, as a nonexistent path does. One browser
    // serves every case, so each case also checks that a new open replaces the previous note and
    // entries.
    std::filesystem::create_directories(Work() + "/fine");
    Touch(Work() + "/plain.png");
    const struct
    {
        const char* name;
        bool listed;
        FileProblem problem;
    } cases[] = {
        {"fine", true, FileProblem::None},
        {"missing", false, FileProblem::Missing},
        {"plain.png", false, FileProblem::Missing},
    };
    auto b = MakeBrowser();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectOpenedFolderSays(*b, Work() + "/" + c.name, c.listed, c.problem);
    }
    // rfind with position 0 checks only for a prefix. The note names the last path part ("b") with
    // the trailing slash dropped.
    EXPECT_NE(FolderProblemText(u"/a/b/", FileProblem::Missing), FolderProblemText(u"/a/b/", FileProblem::CannotRead));
    EXPECT_EQ(FolderProblemText(u"/a/b/", FileProblem::Missing).ToUtf8().rfind("Cannot open the folder b\n", 0), 0u);
    // Going on to the top level leaves no note behind.
    b->OpenFolder(CString(), FALSE);
    EXPECT_TRUE(b->GetFolderNote().IsEmpty());
}

TEST_F(BrowserListing, AFolderWithoutReadPermissionSaysItCannotBeRead)
{
    const std::string locked = Work() + "/locked";
    std::filesystem::create_directories(locked);
    ::chmod(locked.c_str(), 0);
    // Root reads a folder of mode 0000 all the same.
    const bool canLock = ::access(locked.c_str(), R_OK) != 0;
    // Permissions are restored before skipping so that the work folder can still be removed
    // afterwards.
    if (!canLock)
    {
        ::chmod(locked.c_str(), 0700);
        GTEST_SKIP()
            << "running as root, which reads a folder of mode 0000: no folder here lacks read permission";
    }
    auto b = MakeBrowser();
    // The helper uses only EXPECT checks, so the final chmod that gives back permissions is
    // reached even when a check fails.
    ExpectOpenedFolderSays(*b, locked, false, FileProblem::CannotRead);
    b->OpenFolder(CString(), FALSE);
    EXPECT_TRUE(b->GetFolderNote().IsEmpty());
    ::chmod(locked.c_str(), 0700);
}

// CollectFolder appends to the outputs and leaves them otherwise untouched ("/kept.jpg" stays
// first). It sorts each folder's files separately, accepts a trailing slash, skips non-image
// files, and reports subfolders in the folder output. It neither lists entries nor sets
// m_strFolder.
TEST_F(BrowserListing, CollectingAppendsEachFolderSortedAndTouchesNothingElse)
{
    std::filesystem::create_directories(Work() + "/one");
    std::filesystem::create_directories(Work() + "/two/inner");
    for (const char* f : {"one/b.jpg", "one/A.jpg", "two/c.png", "two/B.png", "two/notes.txt"})
        Touch(Work() + "/" + f);
    auto b = MakeBrowser();
    CStringArray files, folders;
    files.Add(CString(u"/kept.jpg"));
    b->m_pFilesOut = &files;
    b->m_pFoldersOut = &folders;
    b->CollectFolder(CString::FromUtf8(Work() + "/one"));
    b->CollectFolder(CString::FromUtf8(Work() + "/two/"));
    std::vector<std::string> got;
    for (int i = 0; i < files.GetSize(); ++i)
        got.push_back(files[i].ToUtf8());
    EXPECT_EQ(got, (std::vector<std::string>{"/kept.jpg", Work() + "/one/A.jpg", Work() + "/one/b.jpg",
                                             Work() + "/two/B.png", Work() + "/two/c.png"}));
    ASSERT_EQ(folders.GetSize(), 1);
    EXPECT_EQ(folders[0].ToUtf8(), Work() + "/two/inner");
    EXPECT_EQ(b->GetEntryCount(), 0);
    EXPECT_TRUE(b->m_strFolder.IsEmpty());
}

TEST_F(BrowserListing, AWindowlessBrowserStartsNoLoader)
{
    auto b = MakeBrowser();
    b->LoadIcons();
    // m_hThread is read through load(), so it is an atomic handle that stays null when the browser
    // has no window.
    EXPECT_EQ(b->m_hThread.load(), nullptr);
}

// After an open nothing is selected. Index 0, the up entry, and index 5, past the two entries,
// both name no file. Only index 1 gives the file's full path.
TEST_F(BrowserListing, SelectedFilesNameOnlyASelectedFile)
{
    Touch(Work() + "/a.png");
    auto b = MakeBrowser();
    b->OpenFolder(CString::FromUtf8(Work()), FALSE);
    EXPECT_EQ(b->GetSelectedIndex(), -1);
    CStringArray out;
    b->GetSelectedFiles(out);
    EXPECT_EQ(out.GetSize(), 0);
    b->m_nSelected = 0; // the up entry
    b->GetSelectedFiles(out);
    EXPECT_EQ(out.GetSize(), 0);
    b->m_nSelected = 5;
    b->GetSelectedFiles(out);
    EXPECT_EQ(out.GetSize(), 0);
    b->m_nSelected = 1;
    b->GetSelectedFiles(out);
    ASSERT_EQ(out.GetSize(), 1);
    EXPECT_EQ(out[0].ToUtf8(), Work() + "/a.png");
}

// FolderUp and an explicit ".." both resolve to the parent with a trailing slash. The root "/" is
// an ordinary listed folder, not the top level.
TEST_F(BrowserListing, GoingUpListsTheParent)
{
    std::filesystem::create_directories(Work() + "/inner/deeper");
    auto b = MakeBrowser();
    b->OpenFolder(CString::FromUtf8(Work() + "/inner/deeper"), FALSE);
    b->FolderUp();
    EXPECT_EQ(b->m_strFolder, CString::FromUtf8(Work() + "/inner/"));
    b->OpenFolder(CString::FromUtf8(Work() + "/inner/.."), FALSE);
    EXPECT_EQ(b->m_strFolder, CString::FromUtf8(Work() + "/"));
    // A folder just below the root goes up to the root.
    b->OpenFolder(CString(u"/tmp/.."), FALSE);
    EXPECT_EQ(b->m_strFolder, CString(u"/"));
    EXPECT_FALSE(b->IsTopLevel());
}

// Home comes first and "/" second, and the "/" mount line adds no duplicate. proc, tmpfs, the
// iso9660 disc, the /srv ext4 mount and the malformed line are all dropped. "\040" decodes to a
// space. Mounts under /media and /run/media count as removable, nfs4 and fuse.sshfs as remote, and
// every path gains a trailing slash.
TEST(BrowserDrives, MountTableGivesHomeRootRemovableAndRemote)
{
    const std::string table = "proc /proc proc rw 0 0\n"
                              "/dev/sda1 / ext4 rw 0 0\n"
                              "tmpfs /mnt/ram tmpfs rw 0 0\n"
                              "/dev/sr0 /media/u/DISC iso9660 ro 0 0\n"
                              "/dev/sdb1 /media/u/My\\040Card vfat rw 0 0\n"
                              "server:/export /net/share nfs4 rw 0 0\n"
                              "/dev/sdc1 /srv/data ext4 rw 0 0\n"
                              "u@host:/p /home/u/remote fuse.sshfs rw 0 0\n"
                              "/dev/sdd1 /run/media/u/STICK exfat rw 0 0\n"
                              "broken line\n";
    const auto roots = ParseDriveRoots(table, CString(u"/home/u"));
    std::vector<std::pair<std::string, int>> got;
    for (const auto& r : roots)
        got.emplace_back(r.path.ToUtf8(), r.type);
    EXPECT_EQ(got,
              (std::vector<std::pair<std::string, int>>{{"/home/u/", BROWSER_DRIVE_FIXED},
                                                        {"/", BROWSER_DRIVE_FIXED},
                                                        {"/media/u/My Card/", BROWSER_DRIVE_REMOVABLE},
                                                        {"/net/share/", BROWSER_DRIVE_REMOTE},
                                                        {"/home/u/remote/", BROWSER_DRIVE_REMOTE},
                                                        {"/run/media/u/STICK/", BROWSER_DRIVE_REMOVABLE}}));
    // An unreadable table still gives home and the root.
    EXPECT_EQ(ReadDriveRoots(CString(u"/nonexistent/mounts"), CString(u"/home/u")).size(), 2u);
}

// The mount table written under Root() supplies the USB and /net/x drives expected below. The top
// level lists Desk and Pics under home, then home, the root and the drives.
TEST_F(BrowserListing, TheTopLevelListsSpecialFoldersThenDrives)
{
    Touch(Root() + "/mounts", "/dev/sdb1 /media/u/USB vfat rw 0 0\nsrv:/x /net/x nfs rw 0 0\n");
    std::filesystem::create_directories(Work() + "/inner");
    auto b = MakeBrowser();
    b->OpenFolder(CString::FromUtf8(Work() + "/inner"), FALSE);
    b->OpenFolder(CString(), FALSE);
    EXPECT_TRUE(b->IsTopLevel());
    EXPECT_EQ(EntryPaths(*b), (std::vector<std::string>{Home() + "/Desk", Home() + "/Pics", Home() + "/", "/",
                                                        "/media/u/USB/", "/net/x/"}));
    // The folder last listed stays.
    EXPECT_EQ(b->m_strFolder, CString::FromUtf8(Work() + "/inner/"));
    std::vector<std::string> captions;
    for (int i = 0; i < b->GetEntryCount(); ++i)
        captions.push_back(b->EntryCaption(b->GetEntry(i)).ToUtf8());
    EXPECT_EQ(captions, (std::vector<std::string>{"Desk", "Pics", "Home", "/", "USB", "x"}));
}

// Going up from either drive root, home or "/", reaches the top level and leaves m_strFolder at
// that root.
TEST_F(BrowserListing, UpFromADriveRootIsTheTopLevel)
{
    auto b = MakeBrowser();
    b->OpenFolder(CString::FromUtf8(Home()), FALSE);
    EXPECT_EQ(b->m_strFolder, CString::FromUtf8(Home() + "/"));
    b->FolderUp();
    EXPECT_TRUE(b->IsTopLevel());
    EXPECT_EQ(b->m_strFolder, CString::FromUtf8(Home() + "/"));
    b->OpenFolder(CString(u"/"), FALSE);
    b->FolderUp();
    EXPECT_TRUE(b->IsTopLevel());
    EXPECT_EQ(b->m_strFolder, CString(u"/"));
}

// Only the Home entry survives "HOM"; the "homely" folder under Work is not part of the top level.
// Clearing the search brings back the four entries: Desk, Pics, Home and "/".
TEST_F(BrowserListing, ASearchAtTheTopLevelFiltersTheTopLevel)
{
    std::filesystem::create_directories(Work() + "/homely");
    auto b = MakeBrowser();
    b->OpenFolder(CString::FromUtf8(Work()), FALSE);
    b->OpenFolder(CString(), FALSE);
    b->m_strSearch = u"HOM";
    b->ApplySearch();
    EXPECT_TRUE(b->IsTopLevel());
    EXPECT_EQ(EntryPaths(*b), (std::vector<std::string>{Home() + "/"}));
    b->m_strSearch.Empty();
    b->ApplySearch();
    EXPECT_EQ(b->GetEntryCount(), 4);
}

// With no folder listed yet, Refresh shows home and the root and nothing else, and no special
// folders.
TEST_F(BrowserListing, RefreshBeforeAnyListingShowsTheDrivesOnly)
{
    auto b = MakeBrowser();
    b->Refresh();
    EXPECT_EQ(EntryPaths(*b), (std::vector<std::string>{Home() + "/", "/"}));
}
