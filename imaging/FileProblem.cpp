/*
 * Sorts out why a user's file or folder cannot be used and turns each problem into message text.
 * CheckReadableFile covers what the file system alone shows: existence, kind, permission and size.
 * CheckPictureFile adds a format check on the file's first bytes, and CheckPictureLoads goes on to
 * a full load. DiagnosePictureFile explains a load that already failed, in the same order: file
 * system, then the load's error code, then the content. FileProblemReason holds one sentence per
 * problem, which the text builders put under a heading naming the file.
 */
#include "imaging/FileProblem.h"

#include "imaging/ISImageEx.h"
#include "platform/files/Paths.h"
#include "platform/imagelib/ImageLibCore.h"
#include "platform/imagelib/ImageLibFiles.h"

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileProblem ReadFailureProblem(const CException& thrown)
{
    // Memory is tested first; a file exception is Missing only for a not-found or bad-path cause,
    // and anything else thrown counts as Damaged.
    if (dynamic_cast<const CMemoryException*>(&thrown))
        return FileProblem::OutOfMemory;
    if (const auto* file = dynamic_cast<const CFileException*>(&thrown))
        return file->m_cause == CFileException::fileNotFound || file->m_cause == CFileException::badPath
                   ? FileProblem::Missing
                   : FileProblem::CannotRead;
    return FileProblem::Damaged;
}

FileProblem CheckReadableFile(const CString& path)
{
    const std::string name = path.ToUtf8();
    struct stat st{};
    // An empty path, or any stat failure other than EACCES, is reported as Missing.
    if (name.empty() || ::stat(name.c_str(), &st) != 0)
        return errno == EACCES ? FileProblem::CannotRead : FileProblem::Missing;
    if (S_ISDIR(st.st_mode))
        return FileProblem::Folder;
    // A pipe or a device would hold the program waiting on its first read.
    if (!S_ISREG(st.st_mode))
        return FileProblem::CannotRead;
    // Opening tests read permission, which stat alone does not; the descriptor is closed at once.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return FileProblem::CannotRead;
    ::close(fd);
    // Size is checked last, so an empty file in a readable place is Empty rather than None.
    return st.st_size == 0 ? FileProblem::Empty : FileProblem::None;
}

FileProblem CheckPictureFile(const CString& path)
{
    const FileProblem plain = CheckReadableFile(path);
    // Names with a camera-RAW extension pass on the plain check alone, without content detection.
    if (plain != FileProblem::None || CISImageEx::IsRawExtension(path))
        return plain;
    IS5Source* source = _is5_OpenFileSourceW(path);
    if (!source)
        return FileProblem::CannotRead;
    const int type = CISImageEx::DetectFileType(source, path);
    _is5_CloseSource(source);
    // A detected type of IMAGEFILE_AUTO is taken to mean that no format was recognised.
    return type == IMAGEFILE_AUTO ? FileProblem::NotAPicture : FileProblem::None;
}

FileProblem DiagnosePictureFile(const CString& path, int loadError)
{
    const FileProblem plain = CheckReadableFile(path);
    if (plain != FileProblem::None)
        return plain;
    // IS_ERR_MEM from the image library is read as TooLarge, kept apart from the program's own
    // code 1.
    if (loadError == IS_ERR_MEM)
        return FileProblem::TooLarge;
    // The program's own code for memory that ran out while the file was read.
    if (loadError == 1)
        return FileProblem::OutOfMemory;
    IS5Source* source = _is5_OpenFileSourceW(path);
    if (!source)
        return FileProblem::CannotRead;
    const int type = CISImageEx::DetectFileType(source, path);
    _is5_CloseSource(source);
    // With the file readable and a code that says nothing of size or memory, a recognised format
    // means the content failed to decode, so it is Damaged.
    return type == IMAGEFILE_AUTO ? FileProblem::NotAPicture : FileProblem::Damaged;
}

FileProblem CheckPictureLoads(const CString& path)
{
    const FileProblem first = CheckPictureFile(path);
    // A RAW file is not loaded here; it passes on the readability check alone.
    if (first != FileProblem::None || CISImageEx::IsRawExtension(path))
        return first;
    CISImageEx picture;
    const int error = picture.Load(path, IMAGEFILE_AUTO, 0);
    // A load that reports success but yields an empty picture is still diagnosed, with the code 0
    // passed on, so the answer comes from the content check.
    if (error == 0 && !picture.IsEmpty())
        return FileProblem::None;
    return DiagnosePictureFile(path, error);
}

FileProblem CheckReadableFolder(const CString& path)
{
    const std::string name = path.ToUtf8();
    struct stat st{};
    if (name.empty() || ::stat(name.c_str(), &st) != 0)
        return errno == EACCES ? FileProblem::CannotRead : FileProblem::Missing;
    // A path that exists but is not a folder reads as Missing, the same as no path at all.
    if (!S_ISDIR(st.st_mode))
        return FileProblem::Missing;
    DIR* folder = ::opendir(name.c_str());
    if (!folder)
        return FileProblem::CannotRead;
    ::closedir(folder);
    return FileProblem::None;
}

CString FileProblemReason(FileProblem problem)
{
    switch (problem)
    {
    // None has no reason of its own and falls through to the general sentence at the end, as would
    // any value the switch does not list.
    case FileProblem::None:
        break;
    case FileProblem::Missing:
        return u"The file does not exist. It may have been moved, renamed or deleted.";
    case FileProblem::Folder:
        return u"This is a folder, not a file. Choose a file inside it.";
    case FileProblem::CannotRead:
        return u"The file cannot be read. Check that you have permission to read it.";
    case FileProblem::Empty:
        return u"The file is empty (0 bytes).";
    case FileProblem::NotAPicture:
        return u"This is not a picture in a format the program reads.";
    case FileProblem::Damaged:
        return u"The file is damaged or incomplete.";
    case FileProblem::NotOurs:
        return u"This is not a GlowFurnace file.";
    case FileProblem::TooLarge:
        return u"The picture is too large to open.";
    case FileProblem::OutOfMemory:
        return u"There is not enough memory to open it. Close other programs and try again.";
    }
    return u"It could not be opened.";
}

namespace
{
CString ShownName(const CString& path)
{
    const CString name = gf::PathFileName(path);
    // A path with no file-name part, such as one ending in a slash, is shown in full.
    return name.IsEmpty() ? path : name;
}
} // namespace

CString FileProblemText(const CString& path, FileProblem problem)
{
    // Example: "/pics/a.png" with Empty gives "Cannot open a.png", a line break, "The file is
    // empty (0 bytes).", another line break, then the full path.
    return u"Cannot open " + ShownName(path) + u"\n" + FileProblemReason(problem) + u"\n" + path;
}

CString FileProblemsText(const std::vector<FileProblemEntry>& files)
{
    if (files.empty())
        return CString();
    // A single file keeps the three-part form; two or more get one heading with the count and then
    // one "path: reason" line each.
    if (files.size() == 1)
        return FileProblemText(files[0].path, files[0].problem);
    CString text;
    text.Format(u"Cannot open %d files", static_cast<int>(files.size()));
    for (const FileProblemEntry& file : files)
        text += u"\n" + file.path + u": " + FileProblemReason(file.problem);
    return text;
}

CString FolderProblemText(const CString& path, FileProblem problem)
{
    CString folder = path;
    // Trailing slashes are trimmed but a lone "/" stays, so "/a/b//" becomes "/a/b", shown as "b".
    while (folder.GetLength() > 1 && folder[folder.GetLength() - 1] == u'/')
        folder = folder.Left(folder.GetLength() - 1);
    // Only CannotRead gets the permission wording; every other problem, None included, reads as a
    // missing folder.
    const CString why = problem == FileProblem::CannotRead
                            ? CString(u"The folder cannot be read. Check that you have permission to read it.")
                            : CString(u"The folder does not exist. It may have been moved, renamed or deleted.");
    return u"Cannot open the folder " + ShownName(folder) + u"\n" + why + u"\n" + folder;
}
