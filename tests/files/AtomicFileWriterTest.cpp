/*
 * Checks that gf::SaveFileSafely and AtomicFileWriter replace a target only at Commit, by writing
 * a hidden file beside it and renaming that over it, and that any failure keeps the old content
 * and leaves no extra file. Further tests cover link targets, permission bits, close-on-exec,
 * targets that cannot be replaced, and gf::SetSaveFaultHook, a hook run between writing and rename
 * that lets a test throw or end the process at that point.
 */
#include "platform/files/AtomicFileWriter.h"
#include "tests/support/FileContents.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

using gf::AtomicFileWriter;

namespace
{
// Sorted, so listings compare equal whatever the iteration order.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t ModeOf(const std::string& path)
{
    struct stat st
    {
    };
    // Returns only the permission bits, or 0 if stat fails.
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Sets the umask for one test and puts the old one back.
struct ScopedUmask
{
    explicit ScopedUmask(mode_t mask) : old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old); }
    mode_t old;
};

// Clears the fault hook however the test ends.
struct ScopedFaultHook
{
    explicit ScopedFaultHook(gf::SaveFaultHook hook) { gf::SetSaveFaultHook(hook); }
    ~ScopedFaultHook() { gf::SetSaveFaultHook(nullptr); }
};
} // namespace

TEST(AtomicFileWriter, CommitReplacesTheContentAndLeavesNoOtherFile)
{
    TempDir dir;
    const std::string path = dir.Utf8("a.txt");
    WriteFileBytes(path, "an old text that is longer than the new one");
    ASSERT_TRUE(gf::SaveFileSafely(path, "new"));
    EXPECT_EQ(ReadFileBytes(path), "new");
    // Only the target remains: the new file was renamed onto it, not left beside it.
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"a.txt"});
    // A new file, an empty one too.
    ASSERT_TRUE(gf::SaveFileSafely(dir.Utf8("b.txt"), ""));
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(ReadFileBytes(dir.Utf8("b.txt")), "");
}

TEST(AtomicFileWriter, UntilCommitTheOldFileStandsAndAnAbandonedWriteLeavesNothing)
{
    TempDir dir;
    const std::string path = dir.Utf8("a.txt");
    WriteFileBytes(path, "old");
    {
        AtomicFileWriter w;
        ASSERT_TRUE(w.Open(path));
        std::fputs("half of the new", w.Stream());
        // Flushed so the partial text really sits in the new file while the target still reads
        // old.
        std::fflush(w.Stream());
        EXPECT_EQ(ReadFileBytes(path), "old");
        EXPECT_EQ(Entries(dir.Path()).size(), 2u) << "the new file is written beside the target";
    }
    // Destroying the writer without Commit removes the new file.
    EXPECT_EQ(ReadFileBytes(path), "old");
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"a.txt"});

    AtomicFileWriter w;
    ASSERT_TRUE(w.Open(path));
    std::fputs("dropped", w.Stream());
    w.Abandon();
    // After Abandon there is no new file, so Commit fails and changes nothing.
    EXPECT_FALSE(w.Commit()) << "nothing left to commit";
    EXPECT_EQ(ReadFileBytes(path), "old");
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"a.txt"});
}

TEST(AtomicFileWriter, ALinkIsWrittenThroughAndTheReplacedFileKeepsItsMode)
{
    TempDir dir;
    const std::string real = dir.Utf8("real.ini");
    const std::string link = dir.Utf8("link.ini");
    WriteFileBytes(real, "old");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(::symlink("real.ini", link.c_str()), 0);

    // The 0600 asked for a new file is not applied: the replaced file keeps 0640, and the link's
    // target is rewritten while the link stays.
    ASSERT_TRUE(gf::SaveFileSafely(link, "new", 0600));
    struct stat st
    {
    };
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    EXPECT_EQ(ReadFileBytes(real), "new");
    EXPECT_EQ(ModeOf(real), 0640u) << "the replaced file's bits win over the new-file mode";
}

TEST(AtomicFileWriter, ANewFileGetsTheAskedModeLessTheUmask)
{
    TempDir dir;
    // With umask 027 the default mode comes out as 0640, and 0600 stays 0600.
    ScopedUmask mask(027);
    ASSERT_TRUE(gf::SaveFileSafely(dir.Utf8("shared.png"), "x"));
    EXPECT_EQ(ModeOf(dir.Utf8("shared.png")), 0640u);
    ASSERT_TRUE(gf::SaveFileSafely(dir.Utf8("private.ini"), "x", 0600));
    EXPECT_EQ(ModeOf(dir.Utf8("private.ini")), 0600u);
}

TEST(AtomicFileWriter, TheNewFileIsClosedOnExec)
{
    TempDir dir;
    AtomicFileWriter w;
    ASSERT_TRUE(w.Open(dir.Utf8("a.txt")));
    const int flags = ::fcntl(::fileno(w.Stream()), F_GETFD);
    ASSERT_NE(flags, -1);
    // FD_CLOEXEC keeps the new file's descriptor out of child processes.
    EXPECT_NE(flags & FD_CLOEXEC, 0);
}

TEST(AtomicFileWriter, TargetsThatCannotBeReplacedFailWithoutLeavingAFile)
{
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.Utf8("folder").c_str(), 0700), 0);
    struct Case
    {
        std::string target;
        int error;
    };
    // A folder gives EISDIR; a missing parent folder and an empty path give ENOENT.
    const Case cases[] = {
        {dir.Utf8("folder"), EISDIR},
        {dir.Utf8("missing/a.txt"), ENOENT},
        {"", ENOENT},
    };
    for (const Case& c : cases)
    {
        AtomicFileWriter w;
        errno = 0;
        EXPECT_FALSE(w.Open(c.target)) << c.target;
        EXPECT_EQ(errno, c.error) << c.target;
        EXPECT_EQ(w.Stream(), nullptr);
    }
    // No new file was left in either folder.
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"folder"});
    EXPECT_TRUE(Entries(dir.Utf8("folder")).empty());
}

TEST(AtomicFileWriter, AFailureBetweenWriteAndRenameKeepsTheOldFileAndRemovesTheNewOne)
{
    TempDir dir;
    const std::string path = dir.Utf8("a.txt");
    WriteFileBytes(path, "old");
    // The hook throws between writing and rename; the exception reaches the caller and the new
    // file is removed.
    ScopedFaultHook hook([](const char*) { throw std::runtime_error("fault before rename"); });
    EXPECT_THROW(gf::SaveFileSafely(path, "new"), std::runtime_error);
    EXPECT_EQ(ReadFileBytes(path), "old");
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"a.txt"});
}

TEST(AtomicFileWriterDeathTest, AProcessKilledBeforeTheRenameLeavesTheOldFileIntact)
{
    // The fast style forks, and _exit in the child skips all cleanup, so its files stay as it left
    // them.
    GTEST_FLAG_SET(death_test_style, "fast");
    TempDir dir;
    const std::string path = dir.Utf8("a.txt");
    WriteFileBytes(path, "old");
    EXPECT_EXIT(
        {
            gf::SetSaveFaultHook([](const char*) { ::_exit(3); });
            gf::SaveFileSafely(path, "the complete new text");
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(ReadFileBytes(path), "old");
    // The dead process could not clean up: its new file stands beside the target,
    // hidden, complete and synced before the rename would have come.
    const auto names = Entries(dir.Path());
    ASSERT_EQ(names.size(), 2u);
    // The one name that is not the target.
    const std::string& stray = names[0] == "a.txt" ? names[1] : names[0];
    // rfind at 0 tests the prefix: a dot, the target's name, a dot.
    EXPECT_EQ(stray.rfind(".a.txt.", 0), 0u) << stray;
    EXPECT_EQ(ReadFileBytes(dir.Utf8(stray.c_str())), "the complete new text");
}
