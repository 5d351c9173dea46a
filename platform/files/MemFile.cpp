/*
 * Implements CMemFile over one block: m_nBufferSize is its room, m_nFileSize the content, and
 * m_nPosition may lie past both. Attach, Detach, Close, Abort and the destructor all go through
 * Reset. Write and SetLength go through Grow, which reallocates only an owned block with a
 * non-zero growth step.
 */
#include "platform/files/MemFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

CMemFile::CMemFile(UINT growBytes) : m_nGrowBytes(growBytes) {}

CMemFile::CMemFile(BYTE* buffer, UINT bufferSize, UINT growBytes)
{
    Attach(buffer, bufferSize, growBytes);
}

CMemFile::CMemFile(const BYTE* buffer, UINT bufferSize)
{
    Attach(const_cast<BYTE*>(buffer), bufferSize, 0);
    m_bReadOnly = true;
}

CMemFile::~CMemFile()
{
    Reset();
}

// Frees only an owned block, so attached fixed bytes stay the caller's. The object then owns
// again, with m_nGrowBytes unchanged.
void CMemFile::Reset()
{
    if (m_bAutoDelete)
        std::free(m_lpBuffer);
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
    m_bAutoDelete = true;
    m_bReadOnly = false;
}

void CMemFile::Attach(BYTE* buffer, UINT bufferSize, UINT growBytes)
{
    Reset();
    m_lpBuffer = buffer;
    m_nBufferSize = buffer ? bufferSize : 0;
    // A growable attached block starts empty, as the framework's does.
    m_nFileSize = growBytes == 0 ? m_nBufferSize : 0;
    m_nGrowBytes = growBytes;
    m_bAutoDelete = growBytes != 0;
}

BYTE* CMemFile::Detach()
{
    BYTE* p = m_lpBuffer;
    // Clearing the pointer before Reset keeps it from freeing the block being handed out.
    m_lpBuffer = nullptr;
    m_bAutoDelete = false;
    Reset();
    return p;
}

// A memory file has no path to open, so Open always fails with EINVAL.
BOOL CMemFile::Open(LPCTSTR, UINT, CFileException* error)
{
    if (error)
    {
        error->m_cause = CFileException::genericException;
        error->m_lOsError = EINVAL;
    }
    return FALSE;
}

// Takes at least 1.5 times the current room, rounded up to a multiple of m_nGrowBytes. With steps
// of 1024 and 3000 bytes of room, asking for 3001 gives max(3001, 4500) = 4500, rounded up to
// 5120. On a failed realloc the old block stays.
void CMemFile::Grow(size_t newSize)
{
    if (newSize <= m_nBufferSize)
        return;
    if (m_nGrowBytes == 0 || !m_bAutoDelete)
        throw CMemoryException();
    // Geometric growth keeps long sequences of small writes linear.
    size_t size = std::max(newSize, m_nBufferSize + m_nBufferSize / 2);
    size = (size + m_nGrowBytes - 1) / m_nGrowBytes * m_nGrowBytes;
    BYTE* p = static_cast<BYTE*>(std::realloc(m_lpBuffer, size));
    if (!p)
        throw CMemoryException();
    m_lpBuffer = p;
    m_nBufferSize = size;
}

UINT CMemFile::Read(void* buffer, UINT count)
{
    if (m_nPosition >= m_nFileSize || count == 0)
        return 0;
    const size_t n = std::min<size_t>(count, m_nFileSize - m_nPosition);
    std::memcpy(buffer, m_lpBuffer + m_nPosition, n);
    m_nPosition += n;
    return static_cast<UINT>(n);
}

void CMemFile::Write(const void* buffer, UINT count)
{
    if (count == 0)
        return;
    if (m_bReadOnly)
        throw CFileException(CFileException::accessDenied, EACCES);
    const size_t end = m_nPosition + count;
    // Grow runs before the zero fill and the copy, so a thrown CMemoryException changes nothing.
    Grow(end);
    // A gap left by seeking past the end reads as zeros.
    if (m_nPosition > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
    std::memcpy(m_lpBuffer + m_nPosition, buffer, count);
    m_nPosition = end;
    m_nFileSize = std::max(m_nFileSize, end);
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from)
{
    LONGLONG base = 0;
    if (from == current)
        base = static_cast<LONGLONG>(m_nPosition);
    else if (from == end)
        base = static_cast<LONGLONG>(m_nFileSize);
    else if (from != begin)
        throw CFileException(CFileException::badSeek, EINVAL);
    // Positions past the end are allowed. Only a negative result, such as -10 from the end of a
    // 4-byte file, or an overflow throws.
    if ((offset < 0 && base + offset < 0) ||
        (offset > 0 && offset > std::numeric_limits<LONGLONG>::max() - base))
        throw CFileException(CFileException::badSeek, EINVAL);
    m_nPosition = static_cast<size_t>(base + offset);
    return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG newLength)
{
    if (m_bReadOnly)
        throw CFileException(CFileException::accessDenied, EACCES);
    // Lengths above half of size_t's range are refused as out of memory before the cast.
    if (newLength > std::numeric_limits<size_t>::max() / 2)
        throw CMemoryException();
    const size_t n = static_cast<size_t>(newLength);
    Grow(n);
    if (n > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, n - m_nFileSize);
    m_nFileSize = n;
    // Shrinking pulls the position back to the new end.
    if (m_nPosition > n)
        m_nPosition = n;
}

void CMemFile::Close()
{
    // Reset runs first, so the block is freed even when a kept lost write is then thrown.
    Reset();
    ThrowLostWrite();
}

void CMemFile::Abort()
{
    ForgetLostWrite();
    Reset();
}
