/*
 * Exercises CFile over real files in a temporary folder and CMemFile over growable or caller-given
 * memory: positioning, truncation, open failures and their causes, name parts, rename and remove,
 * and status queries. Errors surface as CFileException, or CMemoryException where memory cannot
 * grow, while Read past the end just returns a short count.
 */
#include "platform/files/File.h"
#include "platform/files/MemFile.h"
#include "tests/support/FileContents.h"
#include "tests/support/TempDir.h"

#include "tests/support/PrintCString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>

TEST(File, WriteSeekReadRoundTrip)
{
    TempDir dir;
    CFile f;
    ASSERT_TRUE(f.Open(dir / "a.bin", CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary));
    f.Write("hello world", 11);
    EXPECT_EQ(f.GetLength(), 11u);
    EXPECT_EQ(f.GetPosition(), 11u);
    // Seek returns the new position: 11 - 5 = 6.
    EXPECT_EQ(f.Seek(-5, CFile::end), 6u);
    char buf[16] = {};
    EXPECT_EQ(f.Read(buf, sizeof buf), 5u);
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(f.Seek(2, CFile::begin), 2u);
    EXPECT_EQ(f.Seek(1, CFile::current), 3u);
    f.SeekToBegin();
    EXPECT_EQ(f.GetPosition(), 0u);
    EXPECT_EQ(f.SeekToEnd(), 11u);
    // A position before the start throws.
    EXPECT_THROW(f.Seek(-1, CFile::begin), CFileException);
    // SetLength truncates, so the file ends as the four bytes "hell".
    f.SetLength(4);
    EXPECT_EQ(f.GetLength(), 4u);
    f.Flush();
    f.Close();
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(ReadFileBytes(dir.Utf8("a.bin")), "hell");
}

TEST(File, CreateTruncatesUnlessNoTruncate)
{
    TempDir dir;
    WriteFileBytes(dir.Utf8("t"), "123456");
    {
        // modeNoTruncate keeps the content and writes overwrite from the start: "123456" becomes
        // "ab3456".
        CFile f(dir / "t", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
        f.Write("ab", 2);
    }
    EXPECT_EQ(ReadFileBytes(dir.Utf8("t")), "ab3456");
    {
        // Plain modeCreate empties the file first.
        CFile f(dir / "t", CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive);
        f.Write("z", 1);
    }
    EXPECT_EQ(ReadFileBytes(dir.Utf8("t")), "z");
}

TEST(File, OpenFailuresReportTheCause)
{
    TempDir dir;
    WriteFileBytes(dir.Utf8("ro"), "x");
    // "ro" is a regular file, so a path through it gives badPath; the folder opened for reading
    // gives accessDenied; an empty path gives badPath.
    struct Case
    {
        CString path;
        UINT flags;
        int cause;
    } cases[] = {
        {dir / "missing", CFile::modeRead, CFileException::fileNotFound},
        {dir / "missing", CFile::modeWrite, CFileException::fileNotFound},
        {dir / "no/such/folder/f", CFile::modeCreate | CFile::modeWrite, CFileException::fileNotFound},
        {dir / "ro/below", CFile::modeRead, CFileException::badPath},
        {CString::FromUtf8(dir.Path()), CFile::modeRead | CFile::shareDenyNone, CFileException::accessDenied},
        {CString(), CFile::modeRead, CFileException::badPath},
    };
    for (const Case& c : cases)
    {
        CFile f;
        CFileException e;
        EXPECT_FALSE(f.Open(c.path, c.flags, &e)) << c.path.ToUtf8();
        EXPECT_EQ(e.m_cause, c.cause) << c.path.ToUtf8();
        EXPECT_FALSE(f.IsOpen());
        // Without an exception object the failure is only the result.
        EXPECT_FALSE(f.Open(c.path, c.flags));
    }
}

TEST(File, ConstructorThrowsOnFailure)
{
    TempDir dir;
    try
    {
        // The opening constructor throws the cause instead of returning a flag.
        CFile f(dir / "missing", CFile::modeRead);
        FAIL() << "no exception";
    }
    catch (const CFileException& e)
    {
        EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    }
}

TEST(File, ReadOnlyFileRejectsWrites)
{
    TempDir dir;
    WriteFileBytes(dir.Utf8("r"), "abc");
    CFile f(dir / "r", CFile::modeRead | CFile::shareDenyWrite);
    // A read-only file throws on Write but still reads: 3 bytes, then 0.
    EXPECT_THROW(f.Write("x", 1), CFileException);
    char buf[4] = {};
    EXPECT_EQ(f.Read(buf, 4), 3u);
    EXPECT_EQ(f.Read(buf, 4), 0u);
}

TEST(File, PathAndNameParts)
{
    TempDir dir;
    CFile f(dir / "photo.final.flow", CFile::modeCreate | CFile::modeWrite);
    EXPECT_EQ(f.GetFilePath(), dir / "photo.final.flow");
    EXPECT_EQ(f.GetFileName(), _T("photo.final.flow"));
    // Only the last extension is dropped from the title.
    EXPECT_EQ(f.GetFileTitle(), _T("photo.final"));
}

TEST(File, RemoveAndRename)
{
    TempDir dir;
    WriteFileBytes(dir.Utf8("a"), "1");
    WriteFileBytes(dir.Utf8("b"), "2");
    CFile::Rename(dir / "a", dir / "c");
    EXPECT_EQ(ReadFileBytes(dir.Utf8("c")), "1");
    // An existing target is not replaced.
    EXPECT_THROW(CFile::Rename(dir / "c", dir / "b"), CFileException);
    EXPECT_EQ(ReadFileBytes(dir.Utf8("b")), "2");
    CFile::Remove(dir / "c");
    try
    {
        // Removing again reports fileNotFound.
        CFile::Remove(dir / "c");
        FAIL() << "no exception";
    }
    catch (const CFileException& e)
    {
        EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    }
    // A folder cannot be removed with Remove.
    EXPECT_THROW(CFile::Remove(CString::FromUtf8(dir.Path())), CFileException);
}

TEST(File, ClosedFileThrowsInsteadOfCrashing)
{
    CFile f;
    char c;
    // An unopened file throws for Read, Write and GetLength, while Close does nothing.
    EXPECT_THROW(f.Read(&c, 1), CFileException);
    EXPECT_THROW(f.Write(&c, 1), CFileException);
    EXPECT_THROW(f.GetLength(), CFileException);
    EXPECT_NO_THROW(f.Close());
}

TEST(MemFile, GrowsAndReadsBack)
{
    // Written in 100 pieces of 10 bytes, so the block has to grow many times.
    CMemFile f(16);
    std::string data(1000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 13);
    for (size_t i = 0; i < data.size(); i += 10)
        f.Write(data.data() + i, 10);
    EXPECT_EQ(f.GetLength(), 1000u);
    f.SeekToBegin();
    std::string back(1200, '\0');
    // Asking for 1200 returns 1000, the actual length.
    EXPECT_EQ(f.Read(back.data(), 1200), 1000u);
    back.resize(1000);
    EXPECT_EQ(back, data);
    EXPECT_EQ(f.Read(back.data(), 1), 0u);
}

TEST(MemFile, SeekPastEndLeavesZeroGap)
{
    CMemFile f;
    f.Write("ab", 2);
    // Seeking past the end leaves the length alone; the next Write fills offsets 2 to 4 with
    // zeros.
    f.Seek(5, CFile::begin);
    EXPECT_EQ(f.GetLength(), 2u);
    f.Write("c", 1);
    EXPECT_EQ(f.GetLength(), 6u);
    ASSERT_NE(f.GetData(), nullptr);
    EXPECT_EQ(std::memcmp(f.GetData(), "ab\0\0\0c", 6), 0);
    // From 6, -7 would give -1, so it throws.
    EXPECT_THROW(f.Seek(-7, CFile::current), CFileException);
    f.SetLength(3);
    EXPECT_EQ(f.GetLength(), 3u);
    // Truncating below the position moves the position to the new end.
    EXPECT_EQ(f.GetPosition(), 3u);
}

TEST(MemFile, ReadOnlyOverCallerBytes)
{
    const BYTE bytes[] = {1, 2, 3, 4, 5};
    // Bytes that are const give a read-only file.
    CMemFile f(bytes, sizeof bytes);
    EXPECT_EQ(f.GetLength(), 5u);
    BYTE buf[8] = {};
    f.Seek(3, CFile::begin);
    EXPECT_EQ(f.Read(buf, 8), 2u);
    EXPECT_EQ(buf[0], 4);
    EXPECT_THROW(f.Write(buf, 1), CFileException);
    EXPECT_THROW(f.SetLength(1), CFileException);
    // The caller's bytes are neither copied nor released.
    EXPECT_EQ(f.GetData(), bytes);
    f.Close();
    EXPECT_EQ(bytes[0], 1);
}

TEST(MemFile, FixedBufferWritesInPlaceButDoesNotGrow)
{
    BYTE bytes[4] = {0, 0, 0, 0};
    // A non-const buffer with no growth: writes land in it, but 2 + 3 = 5 bytes overflow the 4 and
    // raise CMemoryException.
    CMemFile f(bytes, sizeof bytes);
    f.Write("xy", 2);
    EXPECT_EQ(bytes[0], 'x');
    EXPECT_THROW(f.Write("abc", 3), CMemoryException);
}

TEST(MemFile, AttachAndDetach)
{
    CMemFile f;
    f.Write("abc", 3);
    // Detach hands over the block and leaves the file empty.
    BYTE* owned = f.Detach();
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(std::memcmp(owned, "abc", 3), 0);
    EXPECT_EQ(f.GetLength(), 0u);

    // Growable attach: the file starts empty and may reallocate the block.
    f.Attach(owned, 3, 64);
    // The length starts at 0 although the block holds 3 bytes; the third argument lets the file
    // reallocate.
    EXPECT_EQ(f.GetLength(), 0u);
    f.Write("0123456789", 10);
    EXPECT_EQ(f.GetLength(), 10u);
    BYTE* again = f.Detach();
    EXPECT_EQ(std::memcmp(again, "0123456789", 10), 0);
    // The detached block is released with std::free.
    std::free(again);

    BYTE fixed[3] = {'q', 'r', 's'};
    // Without the growth argument the whole buffer counts as content, 3 bytes, and Detach returns
    // the same pointer.
    f.Attach(fixed, 3);
    EXPECT_EQ(f.GetLength(), 3u);
    EXPECT_EQ(f.Detach(), fixed);
}

TEST(MemFile, ImpossibleGrowthRaisesMemoryException)
{
    CMemFile f;
    // A length of ~0ULL cannot be allocated: CMemoryException, and the length stays 0.
    EXPECT_THROW(f.SetLength(~0ULL), CMemoryException);
    EXPECT_EQ(f.GetLength(), 0u);
}

TEST(File, GetStatusReportsSizeTimeAndKind)
{
    TempDir dir;
    WriteFileBytes(dir.Utf8("s.txt"), "12345");
    const time_t stamp = 1600000000;
    struct timespec times[2] = {{stamp, 0}, {stamp, 0}};
    // Sets the modification time so m_mtime can be compared exactly.
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.Utf8("s.txt").c_str(), times, 0), 0);

    CFileStatus st;
    ASSERT_TRUE(CFile::GetStatus(dir / "s.txt", st));
    EXPECT_EQ(st.m_size, 5u);
    EXPECT_EQ(st.m_mtime, stamp);
    EXPECT_EQ(st.m_attribute & CFile::directory, 0);
    // m_szFullName equals the path built from the folder.
    EXPECT_EQ(st.m_szFullName, dir / "s.txt");

    ASSERT_TRUE(CFile::GetStatus(CString::FromUtf8(dir.Path()), st));
    EXPECT_NE(st.m_attribute & CFile::directory, 0);
    // A missing path or an empty one returns false instead of throwing.
    EXPECT_FALSE(CFile::GetStatus(dir / "missing", st));
    EXPECT_FALSE(CFile::GetStatus(CString(), st));
}
