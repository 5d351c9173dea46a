/*
 * Implements CFile over a raw POSIX descriptor and maps errno values to CFileException causes.
 * Read and Write loop over partial transfers and EINTR, and the other calls throw through
 * ThrowErrno on failure. A write that failed where it could not be thrown is kept by KeepLostWrite
 * until Close throws it or Abort drops it. GetStatus, Remove and Rename work on the UTF-8 form of
 * the path.
 */
#include "platform/files/File.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gf
{
// ENOSPC, EDQUOT and EFBIG all become diskFull, 0 becomes none, and any value not listed becomes
// genericException. EEXIST counts as accessDenied, which is what Rename's refusal to replace a
// target reports.
int FileExceptionCause(int err)
{
    switch (err)
    {
    case 0:
        return CFileException::none;
    case ENOENT:
        return CFileException::fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
        return CFileException::badPath;
    case EMFILE:
    case ENFILE:
        return CFileException::tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case EEXIST:
        return CFileException::accessDenied;
    case ETXTBSY:
    case EBUSY:
        return CFileException::sharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return CFileException::diskFull;
    case EIO:
        return CFileException::hardIO;
    default:
        return CFileException::genericException;
    }
}
} // namespace gf

namespace
{
[[noreturn]] void ThrowErrno(int err)
{
    throw CFileException(gf::FileExceptionCause(err), err);
}

// Both '/' and '\\' separate: "dir/a.txt" gives "a.txt", and a path without a separator comes back
// whole.
CString AfterLastSlash(const CString& path)
{
    const std::u16string& s = path.str();
    const size_t p = s.find_last_of(u"/\\");
    return p == std::u16string::npos ? path : CString(s.substr(p + 1));
}
} // namespace

CFile::CFile(LPCTSTR fileName, UINT openFlags)
{
    CFileException e;
    if (!Open(fileName, openFlags, &e))
        throw e;
}

CFile::~CFile()
{
    if (m_hFile != hFileNull)
        ::close(m_hFile);
}

// Only the low two bits choose access, so the value 3 fails with EINVAL. modeCreate adds O_CREAT
// and, unless modeNoTruncate is given, O_TRUNC. A created file gets 0666 less the umask.
BOOL CFile::Open(LPCTSTR fileName, UINT openFlags, CFileException* error)
{
    auto fail = [&](int cause, int err)
    {
        if (error)
        {
            error->m_cause = cause;
            error->m_lOsError = err;
        }
        return FALSE;
    };
    // A second Open on an open object fails with EBUSY and leaves the held descriptor alone.
    if (m_hFile != hFileNull)
        return fail(CFileException::genericException, EBUSY);
    if (!fileName || !*fileName)
        return fail(CFileException::badPath, ENOENT);

    int flags = O_CLOEXEC;
    switch (openFlags & 3)
    {
    case modeRead:
        flags |= O_RDONLY;
        break;
    case modeWrite:
        flags |= O_WRONLY;
        break;
    case modeReadWrite:
        flags |= O_RDWR;
        break;
    default:
        return fail(CFileException::genericException, EINVAL);
    }
    if (openFlags & modeCreate)
    {
        flags |= O_CREAT;
        if (!(openFlags & modeNoTruncate))
            flags |= O_TRUNC;
    }
    // Sharing modes have no effect on Linux: they are accepted and ignored.
    const std::string path = CString(fileName).ToUtf8();
    int fd;
    do
        fd = ::open(path.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        const int err = errno;
        return fail(gf::FileExceptionCause(err), err);
    }
    struct stat st;
    // A folder opened read-only passes open, so fstat decides. A folder, or a failing fstat,
    // closes the descriptor and reports accessDenied with EISDIR.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
    {
        ::close(fd);
        return fail(CFileException::accessDenied, EISDIR);
    }
    m_hFile = fd;
    m_strFileName = fileName;
    if (error)
    {
        error->m_cause = CFileException::none;
        error->m_lOsError = 0;
    }
    return TRUE;
}

// Loops until count bytes arrive or read returns 0, so a short result means end of file. EINTR
// restarts the read; other errors throw.
UINT CFile::Read(void* buffer, UINT count)
{
    if (m_hFile == hFileNull)
        throw CFileException(CFileException::genericException, EBADF);
    char* p = static_cast<char*>(buffer);
    UINT done = 0;
    while (done < count)
    {
        const ssize_t n = ::read(m_hFile, p + done, count - done);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            ThrowErrno(errno);
        }
        if (n == 0)
            break;
        done += static_cast<UINT>(n);
    }
    return done;
}

// Writes the rest after each partial write. A write of 0 bytes is taken as a full disk (ENOSPC),
// so the loop cannot spin.
void CFile::Write(const void* buffer, UINT count)
{
    if (m_hFile == hFileNull)
        throw CFileException(CFileException::genericException, EBADF);
    const char* p = static_cast<const char*>(buffer);
    UINT done = 0;
    while (done < count)
    {
        const ssize_t n = ::write(m_hFile, p + done, count - done);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            ThrowErrno(errno);
        }
        if (n == 0)
            ThrowErrno(ENOSPC);
        done += static_cast<UINT>(n);
    }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    if (m_hFile == hFileNull)
        throw CFileException(CFileException::genericException, EBADF);
    const int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : from == end ? SEEK_END : -1;
    // Any other from throws badSeek before the position moves. A failing lseek throws badSeek with
    // its own errno, not the cause FileExceptionCause would give.
    if (whence < 0)
        throw CFileException(CFileException::badSeek, EINVAL);
    const off_t r = ::lseek(m_hFile, static_cast<off_t>(offset), whence);
    if (r < 0)
        throw CFileException(CFileException::badSeek, errno);
    return static_cast<ULONGLONG>(r);
}

ULONGLONG CFile::GetLength() const
{
    if (m_hFile == hFileNull)
        throw CFileException(CFileException::genericException, EBADF);
    struct stat st;
    if (::fstat(m_hFile, &st) != 0)
        ThrowErrno(errno);
    return static_cast<ULONGLONG>(st.st_size);
}

void CFile::SetLength(ULONGLONG newLength)
{
    if (m_hFile == hFileNull)
        throw CFileException(CFileException::genericException, EBADF);
    // Lengths above LLONG_MAX do not fit an off_t and throw EINVAL without calling ftruncate. The
    // same test then picks between EINVAL and ftruncate's errno.
    if (newLength > static_cast<ULONGLONG>(LLONG_MAX) ||
        ::ftruncate(m_hFile, static_cast<off_t>(newLength)) != 0)
        ThrowErrno(newLength > static_cast<ULONGLONG>(LLONG_MAX) ? EINVAL : errno);
}

ULONGLONG CFile::GetPosition() const
{
    if (m_hFile == hFileNull)
        throw CFileException(CFileException::genericException, EBADF);
    const off_t r = ::lseek(m_hFile, 0, SEEK_CUR);
    if (r < 0)
        ThrowErrno(errno);
    return static_cast<ULONGLONG>(r);
}

void CFile::Flush()
{
    if (m_hFile == hFileNull)
        return;
    // CFile keeps no buffer, so fsync pushes the data to the device. EINVAL and EROFS, which fsync
    // gives for descriptors that cannot be synced, are ignored.
    if (::fsync(m_hFile) != 0 && errno != EINVAL && errno != EROFS)
        ThrowErrno(errno);
}

// Handle and name are cleared before close, so a throwing close still leaves the object closed.
// EINTR counts as closed, since Linux releases the descriptor either way. A failing close throws
// its own error and forgets a kept lost write; otherwise the kept write is thrown, even for a file
// already closed.
void CFile::Close()
{
    if (m_hFile != hFileNull)
    {
        const int fd = m_hFile;
        m_hFile = hFileNull;
        m_strFileName.Empty();
        if (::close(fd) != 0 && errno != EINTR)
        {
            ForgetLostWrite();
            ThrowErrno(errno);
        }
    }
    ThrowLostWrite();
}

void CFile::Abort()
{
    if (m_hFile != hFileNull)
        ::close(m_hFile);
    m_hFile = hFileNull;
    m_strFileName.Empty();
    ForgetLostWrite();
}

void CFile::KeepLostWrite(int cause, LONG osError)
{
    if (m_nLostWriteCause != CFileException::none)
        return; // the first loss is the one to tell
    // A cause of none is stored as genericException, because none in m_nLostWriteCause means
    // nothing is kept.
    m_nLostWriteCause = cause != CFileException::none ? cause : CFileException::genericException;
    m_lLostWriteError = osError;
}

void CFile::ThrowLostWrite()
{
    if (m_nLostWriteCause == CFileException::none)
        return;
    const CFileException lost(m_nLostWriteCause, m_lLostWriteError);
    ForgetLostWrite();
    throw lost;
}

CString CFile::GetFileName() const
{
    return AfterLastSlash(m_strFileName);
}

// Cuts at the last dot: "report.tar.gz" gives "report.tar", and ".profile", whose only dot leads,
// gives an empty title.
CString CFile::GetFileTitle() const
{
    CString name = GetFileName();
    const int dot = name.ReverseFind(u'.');
    return dot < 0 ? name : name.Left(dot);
}

// stat follows symbolic links, so times and size are those of the file a link names. readOnly
// comes from access(W_OK) for this process. The full name falls back to the name as given when
// realpath fails.
BOOL CFile::GetStatus(LPCTSTR fileName, CFileStatus& status)
{
    const std::string path = CString(fileName).ToUtf8();
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return FALSE;
    status.m_ctime = static_cast<LONGLONG>(st.st_ctime);
    status.m_mtime = static_cast<LONGLONG>(st.st_mtime);
    status.m_atime = static_cast<LONGLONG>(st.st_atime);
    status.m_size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
    status.m_attribute = S_ISDIR(st.st_mode) ? directory : normal;
    if (::access(path.c_str(), W_OK) != 0)
        status.m_attribute |= readOnly;
    char real[PATH_MAX];
    status.m_szFullName = ::realpath(path.c_str(), real) ? CString::FromUtf8(real) : CString(fileName);
    return TRUE;
}

void CFile::Remove(LPCTSTR fileName)
{
    const std::string path = CString(fileName).ToUtf8();
    if (path.empty())
        throw CFileException(CFileException::badPath, ENOENT);
    struct stat st;
    // lstat, not stat: a link to a folder is unlinked as a link, while a real folder is refused
    // with EISDIR before unlink is tried.
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw CFileException(CFileException::accessDenied, EISDIR);
    if (::unlink(path.c_str()) != 0)
        ThrowErrno(errno);
}

void CFile::Rename(LPCTSTR oldName, LPCTSTR newName)
{
    const std::string from = CString(oldName).ToUtf8(), to = CString(newName).ToUtf8();
    if (from.empty() || to.empty())
        throw CFileException(CFileException::badPath, ENOENT);
    // Like the framework's rename, an existing target is never replaced.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return;
    // The code falls back only when renameat2 or its flag is unsupported (EINVAL, ENOSYS). It then
    // checks with lstat, which also counts a dangling link as existing, and does a plain rename.
    if (errno != EINVAL && errno != ENOSYS)
        ThrowErrno(errno);
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0)
        ThrowErrno(EEXIST);
    if (::rename(from.c_str(), to.c_str()) != 0)
        ThrowErrno(errno);
}
