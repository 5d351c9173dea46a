#pragma once
// CMemFile: a file in memory. Either it owns a block that grows as it is written,
// or it works over the caller's bytes without copying them: writable in place but
// not growable (growBytes 0), or read-only when the bytes are const.

#include "platform/files/File.h"

class CMemFile : public CFile
{
public:
    explicit CMemFile(UINT growBytes = 1024);
    CMemFile(BYTE* buffer, UINT bufferSize, UINT growBytes = 0);
    CMemFile(const BYTE* buffer, UINT bufferSize);
    ~CMemFile() override;

    // Takes the caller's bytes (the previous content is released). With growBytes
    // above 0 the block must come from malloc: it may be reallocated and is freed
    // by Close.
    void Attach(BYTE* buffer, UINT bufferSize, UINT growBytes = 0);
    // Hands the block to the caller (free it with free()) and empties the file.
    BYTE* Detach();

    BOOL Open(LPCTSTR fileName, UINT openFlags, CFileException* error = nullptr) override;
    UINT Read(void* buffer, UINT count) override;
    // Growing beyond a fixed buffer or failing to allocate throws CMemoryException;
    // writing into read-only bytes throws CFileException (accessDenied).
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetLength() const override { return m_nFileSize; }
    void SetLength(ULONGLONG newLength) override;
    ULONGLONG GetPosition() const override { return m_nPosition; }
    void Flush() override {}
    void Close() override;
    void Abort() override;

    // The current content (valid until the next write or close).
    const BYTE* GetData() const { return m_lpBuffer; }

private:
    void Reset();
    void Grow(size_t newSize);

    BYTE* m_lpBuffer = nullptr;
    size_t m_nBufferSize = 0;
    size_t m_nFileSize = 0;
    size_t m_nPosition = 0;
    UINT m_nGrowBytes = 1024;
    bool m_bAutoDelete = true;
    bool m_bReadOnly = false;
};
