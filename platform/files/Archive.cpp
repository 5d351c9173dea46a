/*
 * Implements a buffered binary archive over a CFile. When loading, FillBuffer reads a block into
 * m_buffer and reads hand out bytes from m_nCur up to m_nMax. When storing, bytes collect in
 * m_buffer and Flush hands them to the file once the buffer is full, on Close, or in the
 * destructor. Every typed value goes through Store/Write or ReadExact/Read as little-endian bytes,
 * whatever the host's byte order. Strings are written as a variable-width length prefix followed
 * by the characters. Each public read or write first checks that the archive is attached and in
 * the matching mode.
 */
#include "platform/files/Archive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <string>

namespace
{
// Writes the lowest byte first, so WORD 0x1234 becomes 34 12; the unsigned copy keeps the shifts
// defined for negative values.
template <typename T> void PutLE(BYTE* p, T v)
{
    using U = std::make_unsigned_t<T>;
    U u = static_cast<U>(v);
    for (size_t i = 0; i < sizeof(T); ++i)
    {
        p[i] = static_cast<BYTE>(u & 0xFF);
        u = static_cast<U>(u >> 8);
    }
}

template <typename T> T GetLE(const BYTE* p)
{
    using U = std::make_unsigned_t<T>;
    U u = 0;
    // Walks from the last byte down, so the first byte ends up lowest: bytes 34 12 give 0x1234.
    for (size_t i = sizeof(T); i-- > 0;)
        u = static_cast<U>((u << 8) | p[i]);
    return static_cast<T>(u);
}

// Goes through Write, so the mode check and buffering apply to every stored value.
template <typename T> void Store(CArchive& ar, T v)
{
    BYTE b[sizeof(T)];
    PutLE(b, v);
    ar.Write(b, sizeof(T));
}

// Long strings are read in pieces of this many code units, so that a damaged
// length cannot make a huge allocation before the data runs out.
constexpr ULONGLONG kStringChunk = 1 << 16;
} // namespace

// m_nUncaught lets the destructor tell whether it runs during unwinding.
CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void*)
    : m_pFile(file), m_nMode(mode), m_nUncaught(std::uncaught_exceptions())
{
    // The framework's minimum buffer; a caller-supplied buffer is not needed here.
    if (bufferSize < 128)
        bufferSize = 128;
    try
    {
        // An allocation failure is reported as CMemoryException, like the other memory errors in
        // this class.
        m_buffer.resize(static_cast<size_t>(bufferSize));
    }
    catch (const std::bad_alloc&)
    {
        throw CMemoryException();
    }
}

CArchive::~CArchive()
{
    // Only a storing archive that is still attached and has no bNoFlushOnDelete flag flushes here;
    // Close and Abort detach, so after either one nothing happens.
    if (m_pFile && IsStoring() && !(m_nMode & bNoFlushOnDelete))
    {
        bool lost = false;
        int cause = CFileException::genericException;
        LONG osError = -1;
        try
        {
            Flush();
        }
        catch (const CFileException& e)
        {
            lost = true;
            cause = e.m_cause;
            osError = e.m_lOsError;
        }
        catch (...)
        {
            // Memory for the file's content ran out.
            lost = true;
            osError = ENOMEM;
        }
        // A failure is recorded on the file only if no newer exception is unwinding, because such
        // an exception already reports the failed write.
        if (lost && std::uncaught_exceptions() <= m_nUncaught)
            m_pFile->KeepLostWrite(cause, osError);
    }
    m_pFile = nullptr;
}

void CArchive::CheckLoading() const
{
    if (!m_pFile)
        throw CArchiveException(CArchiveException::genericException);
    if (!IsLoading())
        throw CArchiveException(CArchiveException::writeOnly);
}

void CArchive::CheckStoring() const
{
    if (!m_pFile)
        throw CArchiveException(CArchiveException::genericException);
    if (IsLoading())
        throw CArchiveException(CArchiveException::readOnly);
}

void CArchive::Flush()
{
    if (!m_pFile)
        return;
    if (IsStoring())
    {
        // m_nCur is reset before the file write, so if the write throws, a later Flush (for
        // example from the destructor) does not write the same bytes again.
        if (m_nCur > 0)
        {
            const size_t n = m_nCur;
            m_nCur = 0;
            m_pFile->Write(m_buffer.data(), static_cast<UINT>(n));
        }
    }
    else if (m_nMax > m_nCur)
    {
        // Steps the file back over the bytes that were read ahead but not used: with 4096 read and
        // 100 consumed, it seeks back 3996.
        m_pFile->Seek(-static_cast<LONGLONG>(m_nMax - m_nCur), CFile::current);
        m_nCur = m_nMax = 0;
    }
    else
        m_nCur = m_nMax = 0;
}

void CArchive::Close()
{
    if (!m_pFile)
        return;
    Flush();
    m_pFile = nullptr;
}

void CArchive::Abort()
{
    // Buffered bytes are dropped, and the destructor skips its flush because m_pFile is null.
    m_pFile = nullptr;
    m_nCur = m_nMax = 0;
}

void CArchive::FillBuffer()
{
    m_nCur = 0;
    m_nMax = m_pFile->Read(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
}

UINT CArchive::Read(void* buffer, UINT count)
{
    CheckLoading();
    BYTE* out = static_cast<BYTE*>(buffer);
    UINT done = 0;
    while (done < count)
    {
        // Refills only when every buffered byte has been used, so no data is skipped.
        if (m_nCur == m_nMax)
        {
            // Large reads go straight to the file.
            if (count - done >= m_buffer.size())
            {
                // A short direct read means the data has ended, so the loop stops with the partial
                // count.
                const UINT n = m_pFile->Read(out + done, count - done);
                done += n;
                break;
            }
            FillBuffer();
            if (m_nMax == 0)
                break;
        }
        // With 100 bytes left in a 4096-byte buffer and 10000 requested, this copies 100; the
        // remaining 9900 then go straight to the file.
        const size_t n = std::min<size_t>(count - done, m_nMax - m_nCur);
        std::memcpy(out + done, m_buffer.data() + m_nCur, n);
        m_nCur += n;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CArchive::ReadExact(void* buffer, size_t count)
{
    // This fast path needs the same conditions that Read's CheckLoading would enforce, so skipping
    // that check changes nothing.
    if (m_pFile && IsLoading() && m_nMax - m_nCur >= count)
    {
        std::memcpy(buffer, m_buffer.data() + m_nCur, count);
        m_nCur += count;
        return;
    }
    // Any shortfall becomes endOfFile, so typed reads either fill the whole value or throw.
    if (Read(buffer, static_cast<UINT>(count)) != count)
        throw CArchiveException(CArchiveException::endOfFile);
}

void CArchive::Write(const void* buffer, UINT count)
{
    CheckStoring();
    const BYTE* in = static_cast<const BYTE*>(buffer);
    while (count > 0)
    {
        if (m_nCur == m_buffer.size())
            Flush();
        // Data at least a buffer long goes straight to the file, but only when the buffer is
        // empty, which keeps the byte order.
        if (m_nCur == 0 && count >= m_buffer.size())
        {
            m_pFile->Write(in, count);
            return;
        }
        // With m_nCur 100, a 4096-byte buffer and 5000 bytes, this copies 3996, flushes on the
        // next pass, then buffers the last 1004.
        const size_t n = std::min<size_t>(count, m_buffer.size() - m_nCur);
        std::memcpy(m_buffer.data() + m_nCur, in, n);
        m_nCur += n;
        in += n;
        count -= static_cast<UINT>(n);
    }
}

void CArchive::WriteString(LPCTSTR text)
{
    // A null text writes nothing; there is no length prefix, so the reader must find the line ends
    // itself.
    if (!text)
        return;
    const std::string s = CString(text).ToUtf8();
    Write(s.data(), static_cast<UINT>(s.size()));
}

BOOL CArchive::ReadString(CString& line)
{
    CheckLoading();
    std::string bytes;
    bool any = false;
    for (;;)
    {
        // Lines longer than the buffer build up across refills until a '\n' or the end of the
        // data.
        if (m_nCur == m_nMax)
        {
            FillBuffer();
            if (m_nMax == 0)
                break;
        }
        any = true;
        const BYTE* start = m_buffer.data() + m_nCur;
        const BYTE* nl = static_cast<const BYTE*>(std::memchr(start, '\n', m_nMax - m_nCur));
        if (nl)
        {
            bytes.append(reinterpret_cast<const char*>(start), static_cast<size_t>(nl - start));
            // Moves past the '\n' so the next call starts on the following line.
            m_nCur += static_cast<size_t>(nl - start) + 1;
            break;
        }
        bytes.append(reinterpret_cast<const char*>(start), m_nMax - m_nCur);
        m_nCur = m_nMax;
    }
    // Only a '\r' at the very end is removed, including on a last line with no '\n'.
    if (!bytes.empty() && bytes.back() == '\r')
        bytes.pop_back();
    line = CString::FromUtf8(bytes);
    // any stays false only when the data had already ended before this call, so an empty line
    // still returns TRUE.
    return any;
}

CArchive& CArchive::operator<<(bool v)
{
    // Any true value is stored as the byte 1.
    return *this << static_cast<BYTE>(v ? 1 : 0);
}
CArchive& CArchive::operator<<(char v)
{
    Store(*this, static_cast<BYTE>(v));
    return *this;
}
CArchive& CArchive::operator<<(signed char v)
{
    Store(*this, static_cast<BYTE>(v));
    return *this;
}
CArchive& CArchive::operator<<(BYTE v)
{
    Store(*this, v);
    return *this;
}
CArchive& CArchive::operator<<(short v)
{
    Store(*this, v);
    return *this;
}
CArchive& CArchive::operator<<(WORD v)
{
    Store(*this, v);
    return *this;
}
CArchive& CArchive::operator<<(char16_t v)
{
    Store(*this, static_cast<WORD>(v));
    return *this;
}
CArchive& CArchive::operator<<(int v)
{
    Store(*this, v);
    return *this;
}
CArchive& CArchive::operator<<(unsigned v)
{
    Store(*this, v);
    return *this;
}
CArchive& CArchive::operator<<(long long v)
{
    Store(*this, static_cast<int64_t>(v));
    return *this;
}
CArchive& CArchive::operator<<(unsigned long long v)
{
    Store(*this, static_cast<uint64_t>(v));
    return *this;
}
CArchive& CArchive::operator<<(float v)
{
    // The float's bit pattern is copied and stored as little-endian bytes, so the value comes back
    // exactly.
    uint32_t u;
    std::memcpy(&u, &v, 4);
    Store(*this, u);
    return *this;
}
CArchive& CArchive::operator<<(double v)
{
    uint64_t u;
    std::memcpy(&u, &v, 8);
    Store(*this, u);
    return *this;
}

CArchive& CArchive::operator<<(LPCTSTR s)
{
    // A null pointer is written as an empty string, that is, the marked prefix with length 0.
    const std::u16string_view v(s ? s : u"");
    WriteStringLength(v.size(), true);
    // Code units little-endian, written in pieces through a small stack buffer.
    BYTE b[1024];
    size_t i = 0;
    while (i < v.size())
    {
        // The 1024-byte buffer holds 512 code units: a string of 1300 units goes out as pieces of
        // 512, 512 and 276.
        const size_t n = std::min<size_t>(v.size() - i, sizeof b / 2);
        for (size_t k = 0; k < n; ++k)
            PutLE(b + 2 * k, static_cast<WORD>(v[i + k]));
        Write(b, static_cast<UINT>(2 * n));
        i += n;
    }
    return *this;
}

CArchive& CArchive::operator<<(const CString& s)
{
    return *this << s.GetString();
}

void CArchive::WriteStringLength(ULONGLONG length, bool unicode)
{
    if (unicode)
    {
        *this << static_cast<BYTE>(0xFF);
        *this << static_cast<WORD>(0xFFFE);
    }
    // Each wider field is announced by the all-ones value of the field before it. WORD lengths
    // stop below 0xFFFE because that value is the UTF-16 mark: 300 gives FF 2C 01, while 65534
    // needs FF FF FF and a DWORD.
    if (length < 0xFF)
        *this << static_cast<BYTE>(length);
    else if (length < 0xFFFE)
    {
        *this << static_cast<BYTE>(0xFF);
        *this << static_cast<WORD>(length);
    }
    else if (length < 0xFFFFFFFF)
    {
        *this << static_cast<BYTE>(0xFF);
        *this << static_cast<WORD>(0xFFFF);
        *this << static_cast<DWORD>(length);
    }
    else
    {
        *this << static_cast<BYTE>(0xFF);
        *this << static_cast<WORD>(0xFFFF);
        *this << static_cast<DWORD>(0xFFFFFFFF);
        *this << static_cast<ULONGLONG>(length);
    }
}

ULONGLONG CArchive::ReadStringLength(bool& unicode)
{
    unicode = false;
    BYTE b;
    *this >> b;
    if (b < 0xFF)
        return b;
    WORD w;
    *this >> w;
    // After the FF FE FF mark the length starts again with its one-byte form.
    if (w == 0xFFFE)
    {
        unicode = true;
        *this >> b;
        if (b < 0xFF)
            return b;
        *this >> w;
    }
    if (w < 0xFFFF)
        return w;
    DWORD d;
    *this >> d;
    if (d < 0xFFFFFFFF)
        return d;
    ULONGLONG q;
    *this >> q;
    return q;
}

CArchive& CArchive::operator>>(CString& s)
{
    bool unicode = false;
    const ULONGLONG length = ReadStringLength(unicode);
    // Lengths above the int range are rejected before any allocation.
    if (length > static_cast<ULONGLONG>(std::numeric_limits<int>::max()))
        throw CArchiveException(CArchiveException::genericException);
    try
    {
        std::u16string text;
        std::vector<BYTE> raw;
        ULONGLONG left = length;
        while (left > 0)
        {
            // Reads at most 65536 code units at a time: a UTF-16 string of 100000 units takes
            // 131072 bytes, then 68928.
            const size_t n = static_cast<size_t>(std::min(left, kStringChunk));
            const size_t bytes = unicode ? 2 * n : n;
            raw.resize(bytes);
            ReadExact(raw.data(), bytes);
            const size_t at = text.size();
            if (unicode)
            {
                text.resize(at + n);
                for (size_t k = 0; k < n; ++k)
                    text[at + k] = static_cast<char16_t>(GetLE<WORD>(raw.data() + 2 * k));
            }
            else
                text += gf::Cp1252ToUtf16(std::string_view(reinterpret_cast<const char*>(raw.data()), n));
            left -= n;
        }
        // s is assigned only after every chunk has been read, so a read that throws leaves s
        // unchanged.
        s = CString(std::move(text));
    }
    catch (const std::bad_alloc&)
    {
        throw CMemoryException();
    }
    return *this;
}

// Each generated operator reads sizeof(U) bytes and converts them with GetLE, matching the widths
// that the operator<< overloads write.
#define GF_LOAD(T, U)                                                                                        \
    CArchive& CArchive::operator>>(T& v)                                                                     \
    {                                                                                                        \
        BYTE b[sizeof(U)];                                                                                   \
        ReadExact(b, sizeof b);                                                                              \
        v = static_cast<T>(GetLE<U>(b));                                                                     \
        return *this;                                                                                        \
    }
GF_LOAD(char, BYTE)
GF_LOAD(signed char, BYTE)
GF_LOAD(BYTE, BYTE)
GF_LOAD(short, uint16_t)
GF_LOAD(WORD, uint16_t)
GF_LOAD(char16_t, uint16_t)
GF_LOAD(int, uint32_t)
GF_LOAD(unsigned, uint32_t)
GF_LOAD(long long, uint64_t)
GF_LOAD(unsigned long long, uint64_t)
#undef GF_LOAD

CArchive& CArchive::operator>>(bool& v)
{
    BYTE b;
    *this >> b;
    // Any nonzero byte reads as true.
    v = b != 0;
    return *this;
}

CArchive& CArchive::operator>>(float& v)
{
    // The four bytes are read as an integer and copied bit for bit into the float.
    uint32_t u;
    *this >> u;
    std::memcpy(&v, &u, 4);
    return *this;
}

CArchive& CArchive::operator>>(double& v)
{
    ULONGLONG u;
    *this >> u;
    std::memcpy(&v, &u, 8);
    return *this;
}
