#pragma once
// CFile: an unbuffered binary file over a POSIX descriptor, with the framework's
// open modes and error reporting (Open returns FALSE, the other calls throw
// CFileException).

#include "platform/base/Exceptions.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

// What CFile::GetStatus reports of a file. Times are seconds since 1970 (UTC).
struct CFileStatus
{
    LONGLONG m_ctime = 0; // status change
    LONGLONG m_mtime = 0; // last modification
    LONGLONG m_atime = 0; // last access
    ULONGLONG m_size = 0;
    BYTE m_attribute = 0; // CFile::Attribute flags
    CString m_szFullName;
};

class CFile
{
public:
    enum OpenFlags : UINT
    {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000
    };
    enum SeekPosition : UINT
    {
        begin = 0,
        current = 1,
        end = 2
    };
    enum Attribute : BYTE
    {
        normal = 0x00,
        readOnly = 0x01,
        hidden = 0x02,
        system = 0x04,
        volume = 0x08,
        directory = 0x10,
        archive = 0x20
    };
    static constexpr int hFileNull = -1;

    CFile() = default;
    // Opens the file or throws CFileException.
    CFile(LPCTSTR fileName, UINT openFlags);
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile();

    // FALSE on failure; the cause goes to *error when given.
    virtual BOOL Open(LPCTSTR fileName, UINT openFlags, CFileException* error = nullptr);

    // Returns the number of bytes read: fewer than asked at the end of the file.
    virtual UINT Read(void* buffer, UINT count);
    virtual void Write(const void* buffer, UINT count);
    // Returns the new position; a position before the start throws (badSeek).
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG newLength);
    virtual ULONGLONG GetPosition() const;
    virtual void Flush();
    // Closing a closed file does nothing; a failing close throws, and so does the close
    // of a file that lost a write where no one could be told (KeepLostWrite).
    virtual void Close();
    // Closes without throwing; a lost write is forgotten.
    virtual void Abort();
    // Keeps a write that failed where the failure could not be thrown (the final flush
    // of an archive that was not closed), for Close to throw.
    void KeepLostWrite(int cause, LONG osError);

    BOOL IsOpen() const { return m_hFile != hFileNull; }
    CString GetFilePath() const { return m_strFileName; }
    // The part after the last '/' or '\'.
    CString GetFileName() const;
    // The file name without its extension.
    CString GetFileTitle() const;

    // FALSE when nothing exists at the path. The full name is the absolute path.
    static BOOL GetStatus(LPCTSTR fileName, CFileStatus& status);

    // Both throw CFileException on failure.
    static void Remove(LPCTSTR fileName);
    static void Rename(LPCTSTR oldName, LPCTSTR newName);

    // The descriptor; hFileNull when closed.
    int m_hFile = hFileNull;

protected:
    // Throws the write kept by KeepLostWrite, if any, and forgets it.
    void ThrowLostWrite();
    void ForgetLostWrite() { m_nLostWriteCause = 0; }

    CString m_strFileName;

private:
    int m_nLostWriteCause = 0; // CFileException's cause; 0 (none): no write lost
    LONG m_lLostWriteError = -1;
};

namespace gf
{
// The framework's cause for an errno value.
int FileExceptionCause(int err);
} // namespace gf
