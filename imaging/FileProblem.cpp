#include "imaging/FileProblem.h"

#include "imaging/ISImageEx.h"
#include "platform/files/Paths.h"
#include "platform/imagelib/ImageLibCore.h"
#include "platform/imagelib/ImageLibFiles.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileProblem CheckReadableFile(const CString& path)
{
    const std::string name = path.ToUtf8();
    struct stat st{};
    if (name.empty() || ::stat(name.c_str(), &st) != 0)
        return errno == EACCES ? FileProblem::CannotRead : FileProblem::Missing;
    if (S_ISDIR(st.st_mode))
        return FileProblem::Folder;
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return FileProblem::CannotRead;
    ::close(fd);
    return st.st_size == 0 ? FileProblem::Empty : FileProblem::None;
}

FileProblem CheckPictureFile(const CString& path)
{
    const FileProblem plain = CheckReadableFile(path);
    if (plain != FileProblem::None || CISImageEx::IsRawExtension(path))
        return plain;
    IS5Source* source = _is5_OpenFileSourceW(path);
    if (!source)
        return FileProblem::CannotRead;
    const int type = CISImageEx::DetectFileType(source, path);
    _is5_CloseSource(source);
    return type == IMAGEFILE_AUTO ? FileProblem::NotAPicture : FileProblem::None;
}

FileProblem DiagnosePictureFile(const CString& path, int loadError)
{
    const FileProblem plain = CheckReadableFile(path);
    if (plain != FileProblem::None)
        return plain;
    if (loadError == IS_ERR_MEM)
        return FileProblem::TooLarge;
    IS5Source* source = _is5_OpenFileSourceW(path);
    if (!source)
        return FileProblem::CannotRead;
    const int type = CISImageEx::DetectFileType(source, path);
    _is5_CloseSource(source);
    return type == IMAGEFILE_AUTO ? FileProblem::NotAPicture : FileProblem::Damaged;
}

CString FileProblemText(const CString& path, FileProblem problem)
{
    const CString name = gf::PathFileName(path).IsEmpty() ? path : gf::PathFileName(path);
    CString why;
    switch (problem)
    {
    case FileProblem::None:
        why = u"It could not be opened.";
        break;
    case FileProblem::Missing:
        why = u"The file does not exist. It may have been moved, renamed or deleted.";
        break;
    case FileProblem::Folder:
        why = u"This is a folder, not a file. Choose a file inside it.";
        break;
    case FileProblem::CannotRead:
        why = u"The file cannot be read. Check that you have permission to read it.";
        break;
    case FileProblem::Empty:
        why = u"The file is empty (0 bytes).";
        break;
    case FileProblem::NotAPicture:
        why = u"This is not a picture in a format the program reads.";
        break;
    case FileProblem::Damaged:
        why = u"The file is damaged or incomplete.";
        break;
    case FileProblem::NotOurs:
        why = u"This is not a GlowFurnace file.";
        break;
    case FileProblem::TooLarge:
        why = u"The picture is too large to open.";
        break;
    case FileProblem::OutOfMemory:
        why = u"There is not enough memory to open it. Close other programs and try again.";
        break;
    }
    return u"Cannot open " + name + u"\n" + why + u"\n" + path;
}
