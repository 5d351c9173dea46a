#pragma once
// CArchive: the framework's binary archive over a CFile, byte-compatible with
// files written by the framework: little-endian integers, IEEE floats, strings in
// the length-prefixed form (FF FE FF marks UTF-16; the form without the mark holds
// 8-bit Windows-1252 characters). Data that ends early raises CArchiveException
// (endOfFile).

#include "platform/files/File.h"

#include <vector>

class CArchive
{
public:
    enum Mode : UINT
    {
        store = 0,
        load = 1,
        bNoFlushOnDelete = 2,
        bNoByteSwap = 4
    };

    CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    // Flushes a storing archive that was not closed. A destructor cannot throw: a failed
    // flush is kept on the file, whose Close throws it (unless the archive goes away
    // because of an exception, which already says the writing failed). Call Close to
    // see write errors at once.
    ~CArchive();

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    CFile* GetFile() const { return m_pFile; }

    // Storing: writes the buffer to the file. Loading: moves the file back to the
    // archive's position, so that the file can be used directly afterwards.
    void Flush();
    void Close();
    // Detaches without writing what is buffered and without throwing.
    void Abort();

    // Returns the number of bytes read: fewer only at the end of the data.
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);

    // Text lines in UTF-8. WriteString writes the text as it is (no line end added);
    // ReadString reads up to "\n", drops the "\n" and a "\r" before it, and returns
    // FALSE at the end of the data when nothing was read.
    void WriteString(LPCTSTR text);
    BOOL ReadString(CString& line);

    // Sizes: bool, char and BYTE 1 byte; short, WORD and char16_t 2; int, unsigned,
    // LONG and DWORD 4; LONGLONG and ULONGLONG 8. Plain long (and size_t) has no
    // overload: it is 8 bytes here but 4 in the framework's files, so archive code
    // names the width with LONG, DWORD, LONGLONG or ULONGLONG.
    CArchive& operator<<(bool v);
    CArchive& operator<<(char v);
    CArchive& operator<<(signed char v);
    CArchive& operator<<(BYTE v);
    CArchive& operator<<(short v);
    CArchive& operator<<(WORD v);
    CArchive& operator<<(char16_t v);
    CArchive& operator<<(int v);
    CArchive& operator<<(unsigned v);
    CArchive& operator<<(long v) = delete;
    CArchive& operator<<(unsigned long v) = delete;
    CArchive& operator<<(long long v);
    CArchive& operator<<(unsigned long long v);
    CArchive& operator<<(float v);
    CArchive& operator<<(double v);
    CArchive& operator<<(const CString& s);
    CArchive& operator<<(LPCTSTR s);
    // Other pointers would silently turn into bool.
    template <typename T> CArchive& operator<<(const T*) = delete;

    CArchive& operator>>(bool& v);
    CArchive& operator>>(char& v);
    CArchive& operator>>(signed char& v);
    CArchive& operator>>(BYTE& v);
    CArchive& operator>>(short& v);
    CArchive& operator>>(WORD& v);
    CArchive& operator>>(char16_t& v);
    CArchive& operator>>(int& v);
    CArchive& operator>>(unsigned& v);
    CArchive& operator>>(long& v) = delete;
    CArchive& operator>>(unsigned long& v) = delete;
    CArchive& operator>>(long long& v);
    CArchive& operator>>(unsigned long long& v);
    CArchive& operator>>(float& v);
    CArchive& operator>>(double& v);
    CArchive& operator>>(CString& s);

    // The string length prefix. Writing always uses the UTF-16 form; reading
    // reports whether the mark was there.
    void WriteStringLength(ULONGLONG length, bool unicode = true);
    ULONGLONG ReadStringLength(bool& unicode);

private:
    void ReadExact(void* buffer, size_t count);
    void FillBuffer();
    void CheckLoading() const;
    void CheckStoring() const;

    CFile* m_pFile;
    UINT m_nMode;
    // Exceptions in flight when the archive was made: more at its end means it ends
    // because of one.
    int m_nUncaught;
    std::vector<BYTE> m_buffer;
    size_t m_nCur = 0; // next byte in the buffer
    size_t m_nMax = 0; // loading: bytes held; storing: unused
};
