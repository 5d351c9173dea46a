// Sources and destinations: files by UTF-16 path, memory blocks, seeking, byte counts.

#include "CodecTestSupport.h"

#include "platform/base/String.h"
#include "platform/imagelib/ImageLibIo.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace codectest;

namespace
{
// The process id in the name keeps concurrent test runs from sharing files. The result is UTF-16
// because the open calls take UTF-16 paths.
std::u16string TempPath(const char* name)
{
    const char* dir = getenv("TMPDIR");
    std::string p =
        std::string(dir && *dir ? dir : "/tmp") + "/gf_src_" + std::to_string(getpid()) + "_" + name;
    return gf::Utf8ToUtf16(p);
}
} // namespace

TEST(ImageLibSource, FileDestinationAndSourceUseUtf16Paths)
{
    // The non-ASCII letters check that the UTF-16 path reaches the file system intact.
    const std::u16string path = TempPath("bild-ä-ö.bin");
    HISDEST d = _is5_OpenFileDestW(path.c_str(), 0);
    ASSERT_NE(d, nullptr);
    const BYTE data[5] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(d->Write(data, 5));
    EXPECT_EQ(_is5_CloseDest(d), 5u);

    HISSRC s = _is5_OpenFileSourceW(path.c_str());
    ASSERT_NE(s, nullptr);
    BYTE back[8] = {};
    // Read returns the count it actually delivered: 5 of the 8 requested.
    EXPECT_EQ(s->Read(back, 8), 5u);
    EXPECT_EQ(0, std::memcmp(back, data, 5));
    // Origins 0, 1 and 2 act as start, current and end here. Two bytes back from the end reads 4
    // and 5. Then 1 from the start plus 1 from the current position lands on the third byte, which
    // is 3.
    ASSERT_TRUE(_is5_Seek(s, -2, 2));
    EXPECT_EQ(s->Read(back, 8), 2u);
    EXPECT_EQ(back[0], 4);
    ASSERT_TRUE(_is5_Seek(s, 1, 0));
    ASSERT_TRUE(_is5_Seek(s, 1, 1));
    EXPECT_EQ(s->Read(back, 1), 1u);
    EXPECT_EQ(back[0], 3);
    EXPECT_FALSE(_is5_Seek(s, 10, 0)) << "seeking past the end fails";
    EXPECT_EQ(_is5_GetLastError(), IS_ERR_FILEREAD);
    _is5_CloseSource(s);
    unlink(gf::Utf16ToUtf8(path).c_str());
}

TEST(ImageLibSource, MissingFileAndDirectoryGiveOpenError)
{
    EXPECT_EQ(_is5_OpenFileSourceW(u"/nonexistent/dir/x.jpg"), nullptr);
    EXPECT_EQ(_is5_GetLastError(), IS_ERR_FILEOPEN);
    // A directory opened as a source fails with the same error as a missing file.
    EXPECT_EQ(_is5_OpenFileSourceW(u"/tmp"), nullptr);
    EXPECT_EQ(_is5_GetLastError(), IS_ERR_FILEOPEN);
    EXPECT_EQ(_is5_OpenFileDestW(u"/nonexistent/dir/x.jpg", 0), nullptr);
    EXPECT_EQ(_is5_GetLastError(), IS_ERR_FILEOPEN);
    EXPECT_EQ(_is5_OpenFileSourceW(u""), nullptr);
}

TEST(ImageLibSource, MemoryDestinationWithCallerBufferNeverWritesBeyondIt)
{
    BYTE buffer[8];
    std::memset(buffer, 0xEE, sizeof buffer);
    // Only 6 of the 8 buffer bytes are offered, so the 0xEE at index 6 shows whether the
    // destination kept within that count.
    HISDEST d = _is5_OpenMemoryDest(buffer, 6, 0);
    ASSERT_NE(d, nullptr);
    const BYTE data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(d->Write(data, 4));
    EXPECT_FALSE(d->Write(data, 4)) << "the fifth to eighth bytes do not fit";
    EXPECT_EQ(buffer[6], 0xEE);
    EXPECT_EQ(_is5_CloseDest(d), 0u) << "a destination that lost bytes reports nothing written";
    EXPECT_EQ(_is5_GetLastError(), IS_ERR_FILEWRITE);
}

TEST(ImageLibSource, GrowingMemoryDestinationShowsItsBytesAndCount)
{
    // A null buffer gives a destination that grows past its initial size of 2, to hold the whole
    // 100 x 100 x 3 pattern.
    HISDEST d = _is5_OpenMemoryDest(nullptr, 2, 0);
    const Bytes big = Pattern(100, 100, 3);
    ASSERT_TRUE(d->Write(big.data(), big.size()));
    UINT32 len = 0;
    // The bytes and their count can be read before closing, and closing then reports the same
    // count.
    const BYTE* p = _is5_GetMemoryDestBuffer(d, &len);
    ASSERT_EQ(len, big.size());
    EXPECT_EQ(0, std::memcmp(p, big.data(), big.size()));
    EXPECT_EQ(_is5_CloseDest(d), big.size());
}

TEST(ImageLibSource, WriterIntoTooSmallCallerBufferFailsCleanly)
{
    const Bytes rgb = Pattern(64, 64, 3);
    std::vector<BYTE> buffer(100);
    HISDEST d = _is5_OpenMemoryDest(buffer.data(), 100, 0);
    // A JPEG of 64 x 64 pixels does not fit in 100 bytes, so the writer returns 0 and sets the
    // write error, and closing reports nothing written.
    EXPECT_EQ(_is5_WriteJPG(d, rgb.data(), 64, 64, 24, 64 * 3, 90, nullptr, 0), 0u);
    EXPECT_EQ(_is5_GetLastError(), IS_ERR_FILEWRITE);
    EXPECT_EQ(_is5_CloseDest(d), 0u);
}

namespace
{
// A fresh folder of its own, so that left-over files can be counted.
std::string MakeFolder(const char* name)
{
    // Each test uses its own folder, so any temporary file the destination leaves behind shows up
    // among the entries.
    std::string folder = gf::Utf16ToUtf8(TempPath(name));
    mkdir(folder.c_str(), 0700);
    return folder;
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str()))
    {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    // The directory order of readdir is not fixed, so the names are sorted before being compared
    // with expected lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

void RemoveFolder(const std::string& folder)
{
    for (const std::string& name : FolderEntries(folder))
        unlink((folder + "/" + name).c_str());
    rmdir(folder.c_str());
}
} // namespace

TEST(ImageLibSource, FailedFileWriteKeepsThePreviousFileAndLeavesNothingBehind)
{
    const std::string folder = MakeFolder("keep");
    const std::string path = folder + "/photo.jpg";
    WriteText(path, "the old picture");

    HISDEST d = _is5_OpenFileDestW(gf::Utf8ToUtf16(path).c_str(), 0);
    ASSERT_NE(d, nullptr);
    const char part[] = "half a new pic";
    ASSERT_TRUE(d->Write(part, sizeof part - 1));
    // Marking the destination failed before closing makes the close report 0 and leave the
    // existing file untouched.
    d->failed = true; // the encoder gave up half way
    EXPECT_EQ(_is5_CloseDest(d), 0u);

    EXPECT_EQ(FileText(path), "the old picture");
    // No extra entry may remain beside the original file.
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"photo.jpg"});
    RemoveFolder(folder);
}

TEST(ImageLibSource, CompletedFileWriteReplacesTheFileKeepingItsModeAndLinks)
{
    const std::string folder = MakeFolder("replace");
    const std::string path = folder + "/photo.jpg";
    const std::string link = folder + "/link.jpg";
    WriteText(path, "the old picture, longer than the new one");
    chmod(path.c_str(), 0640);
    ASSERT_EQ(symlink("photo.jpg", link.c_str()), 0);

    // Writing through the symbolic link must replace the contents of its target while the link
    // itself stays in place. The target's 0640 mode must survive, and the folder must end up with
    // just the two names.
    HISDEST d = _is5_OpenFileDestW(gf::Utf8ToUtf16(link).c_str(), 0);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->Write("new", 3));
    EXPECT_EQ(_is5_CloseDest(d), 3u);

    EXPECT_EQ(FileText(path), "new");
    struct stat st
    {
    };
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"link.jpg", "photo.jpg"}));
    RemoveFolder(folder);
}

TEST(ImageLibSource, AbandonedFileDestinationKeepsThePreviousFile)
{
    const std::string folder = MakeFolder("save");
    const std::string path = folder + "/out.png";
    WriteText(path, "the old picture");

    // A destination dropped without being finished leaves the old file as it was.
    HISDEST d = _is5_OpenFileDestW(gf::Utf8ToUtf16(path).c_str(), 0);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->Write("xyz", 3));
    // Deleting without closing must leave the old contents and no extra file.
    delete d;
    EXPECT_EQ(FileText(path), "the old picture");
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"out.png"});
    RemoveFolder(folder);
}
