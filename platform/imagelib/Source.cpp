// Sources and destinations of the imaging library: files by UTF-16 path and memory.

#include "platform/imagelib/ImageLibIo.h"

#include "platform/base/String.h"
#include "platform/files/AtomicFileWriter.h"

#include <algorithm>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace
{
// Records `code` as the library's last error and returns a null pointer of the requested type, so
// each open function can fail in one statement.
template <typename T> T* FailNull(UINT32 code)
{
    _is5_SetLastError(code);
    return nullptr;
}

std::string NarrowPath(LPCWSTR path)
{
    return gf::Utf16ToUtf8(std::u16string_view(path));
}

class FileSource final : public IS5Source
{
public:
    // Takes ownership of `f`, which the destructor closes. The size is read once here; if fstat
    // fails or the file is empty, m_size stays 0 and every seek past 0 is refused.
    explicit FileSource(FILE* f) : m_f(f)
    {
        // A 64 KiB fully buffered stream, so the small Reads a decoder makes do not each become a
        // system call.
        setvbuf(m_f, nullptr, _IOFBF, 1 << 16);
        struct stat st
        {
        };
        if (fstat(fileno(m_f), &st) == 0 && st.st_size > 0)
            m_size = uint64_t(st.st_size);
    }
    ~FileSource() override { fclose(m_f); }
    size_t Read(void* p, size_t n) override
    {
        if (n == 0)
            return 0;
        // A short count means end of file or an error; m_pos grows only by what was read, which
        // keeps Tell in step with the stream.
        const size_t got = fread(p, 1, n, m_f);
        m_pos += got;
        return got;
    }
    bool SeekTo(uint64_t pos) override
    {
        // Positions stay within 0..m_size; seeking to exactly m_size is allowed, and the next Read
        // then returns 0.
        if (pos > m_size)
            return false;
        if (fseeko(m_f, off_t(pos), SEEK_SET) != 0)
            return false;
        m_pos = pos;
        return true;
    }
    uint64_t Tell() const override { return m_pos; }
    uint64_t Size() const override { return m_size; }

private:
    FILE* m_f;
    uint64_t m_size = 0;
    uint64_t m_pos = 0;
};

class MemorySource final : public IS5Source
{
public:
    // Keeps only the caller's pointer, so the block must outlive the source.
    MemorySource(const BYTE* data, size_t length) : m_data(data), m_size(length) {}
    size_t Read(void* p, size_t n) override
    {
        // k is what remains past m_pos, capped at n: size 10, pos 8, n 5 gives k = 2. At or past
        // the end k is 0, and memcpy is skipped.
        const size_t k = std::min<uint64_t>(n, m_pos < m_size ? m_size - m_pos : 0);
        if (k)
            std::memcpy(p, m_data + m_pos, k);
        m_pos += k;
        return k;
    }
    bool SeekTo(uint64_t pos) override
    {
        if (pos > m_size)
            return false;
        m_pos = pos;
        return true;
    }
    uint64_t Tell() const override { return m_pos; }
    uint64_t Size() const override { return m_size; }

private:
    const BYTE* m_data;
    uint64_t m_size;
    uint64_t m_pos = 0;
};

// Writes a file. Replacing goes through gf::AtomicFileWriter, so a failed save never
// destroys the file that was there before; appending writes the target itself.
class FileDest final : public IS5Dest
{
public:
    // Takes ownership of `appendTo`; Prepare moves to the end, so Tell and Extent start at the
    // existing length.
    explicit FileDest(FILE* appendTo) : m_f(appendTo) { Prepare(); }
    explicit FileDest(std::unique_ptr<gf::AtomicFileWriter> writer)
        : m_writer(std::move(writer)), m_f(m_writer->Stream())
    {
        Prepare();
    }
    ~FileDest() override
    {
        // An unfinished replacement is removed by the writer; the old file stays.
        if (!m_writer && m_f)
            fclose(m_f);
    }
    bool Write(const void* p, size_t n) override
    {
        // Once a write has failed, each later Write is refused, so Finish reports the failure.
        if (failed)
            return false;
        if (n && fwrite(p, 1, n, m_f) != n)
        {
            failed = true;
            return false;
        }
        m_pos += n;
        // Extent is the furthest byte written. After seeking back to patch a header, writing 4
        // bytes at 8 with extent 100 leaves extent at 100.
        m_extent = std::max(m_extent, m_pos);
        return true;
    }
    bool SeekTo(uint64_t pos) override
    {
        if (fseeko(m_f, off_t(pos), SEEK_SET) != 0)
            return false;
        m_pos = pos;
        return true;
    }
    uint64_t Tell() const override { return m_pos; }
    size_t ReadBack(void* p, size_t n) override
    {
        const size_t got = fread(p, 1, n, m_f);
        m_pos += got;
        return got;
    }
    uint64_t Extent() const override { return m_extent; }
    // _is5_CloseDest calls this before deleting. For a replacement, the result is Commit's; for
    // appending, flush, stream and fclose errors all count. m_f is nulled so the destructor does
    // not close it again.
    bool Finish() override
    {
        if (m_writer)
        {
            if (failed || !m_writer->Commit())
                failed = true;
            m_writer->Abandon();
            m_writer.reset();
            m_f = nullptr;
            return !failed;
        }
        if (fflush(m_f) != 0 || ferror(m_f))
            failed = true;
        if (fclose(m_f) != 0)
            failed = true;
        m_f = nullptr;
        return !failed;
    }

private:
    void Prepare()
    {
        setvbuf(m_f, nullptr, _IOFBF, 1 << 16);
        // A fresh replacement ends at 0. An appended file starts at its old length: a 1200-byte
        // file gives Tell and Extent 1200.
        if (fseeko(m_f, 0, SEEK_END) == 0)
            m_extent = m_pos = uint64_t(ftello(m_f));
    }

    std::unique_ptr<gf::AtomicFileWriter> m_writer; // null when appending
    FILE* m_f;
    uint64_t m_pos = 0;
    uint64_t m_extent = 0;
};

class MemoryDest final : public IS5Dest
{
public:
    // With a caller buffer, writes past its size fail. Without one, bytes go into an owned vector
    // that grows as needed, and `size` only reserves space.
    MemoryDest(BYTE* buffer, size_t size) : m_fixed(buffer), m_capacity(buffer ? size : 0)
    {
        if (!buffer && size)
            m_own.reserve(size);
    }
    bool Write(const void* p, size_t n) override
    {
        if (failed)
            return false;
        const uint64_t end = m_pos + n;
        if (m_fixed)
        {
            if (end > m_capacity)
            {
                failed = true;
                return false;
            }
            std::memcpy(m_fixed + m_pos, p, n);
        }
        else
        {
            try
            {
                // resize zero-fills any gap left by a seek past the end. It may throw bad_alloc,
                // which is turned into a lasting failure.
                if (end > m_own.size())
                    m_own.resize(size_t(end));
            }
            catch (const std::bad_alloc&)
            {
                failed = true;
                return false;
            }
            if (n)
                std::memcpy(m_own.data() + m_pos, p, n);
        }
        m_pos = end;
        m_extent = std::max(m_extent, m_pos);
        return true;
    }
    bool SeekTo(uint64_t pos) override
    {
        // Only a fixed buffer bounds seeks; the owned vector grows on the next Write instead.
        if (m_fixed && pos > m_capacity)
            return false;
        m_pos = pos;
        return true;
    }
    uint64_t Tell() const override { return m_pos; }
    size_t ReadBack(void* p, size_t n) override
    {
        // Only bytes already written, up to m_extent, can be read back.
        const size_t k = size_t(std::min<uint64_t>(n, m_pos < m_extent ? m_extent - m_pos : 0));
        if (k)
            std::memcpy(p, Data() + m_pos, k);
        m_pos += k;
        return k;
    }
    uint64_t Extent() const override { return m_extent; }
    // The owned vector may reallocate as it grows, so a pointer taken here holds only until the
    // next Write.
    const BYTE* Data() const { return m_fixed ? m_fixed : m_own.data(); }

private:
    BYTE* m_fixed;
    uint64_t m_capacity;
    std::vector<BYTE> m_own;
    uint64_t m_pos = 0;
    uint64_t m_extent = 0;
};
} // namespace

namespace gf::imagelib
{
BYTE* AllocBlock(uint64_t rowBytes, uint64_t rows, bool zero)
{
    // Dividing the limit by rows rather than multiplying rowBytes by rows cannot overflow: with
    // rows 4 and a limit of 1000, rowBytes up to 250 pass. Zero sizes are refused too.
    if (rowBytes == 0 || rows == 0 || rowBytes > kImageLibMaxBlockBytes / rows)
        return FailBits(IS_ERR_MEM);
    // GPTR returns zero-filled memory and GMEM_FIXED leaves it uninitialised.
    BYTE* p = static_cast<BYTE*>(GlobalAlloc(zero ? GPTR : GMEM_FIXED, size_t(rowBytes * rows)));
    if (!p)
        return FailBits(IS_ERR_MEM);
    return p;
}

// Turns any failed write into IS_ERR_FILEWRITE, so a writer can chain Put calls and return on the
// first false.
bool Put(IS5Dest* d, const void* p, size_t n)
{
    if (!d->Write(p, n))
    {
        _is5_SetLastError(IS_ERR_FILEWRITE);
        return false;
    }
    return true;
}

bool WriterArgsOk(IS5Dest* d, const BYTE* bits, UINT32 width, UINT32 height, UINT32 rowBytes, UINT32 bpp)
{
    // rowBytes must hold at least the packed row from RowBytesFor; a larger stride with padding
    // passes.
    if (!d || !bits || width == 0 || height == 0 || rowBytes < RowBytesFor(width, bpp))
    {
        _is5_SetLastError(IS_ERR_BADPARAM);
        return false;
    }
    return true;
}

void GreyRamp(RGBQUAD* palette, UINT32 count)
{
    if (!palette || count == 0)
        return;
    for (UINT32 i = 0; i < count; ++i)
    {
        // Spreads the greys evenly from 0 to 255: count 4 gives 0, 85, 170, 255. A single entry is
        // black, which avoids dividing by zero.
        const BYTE v = BYTE(count == 1 ? 0 : i * 255 / (count - 1));
        palette[i] = RGBQUAD{v, v, v, 0};
    }
}
} // namespace gf::imagelib

// Nothing is set up: the argument is ignored and only the last error is cleared.
BOOL _is5_Initialize(const char*)
{
    _is5_SetLastError(IS_ERR_OK);
    return TRUE;
}

void _is5_Exit()
{
    _is5_SetLastError(IS_ERR_OK);
}

HISSRC _is5_OpenFileSourceW(LPCWSTR path)
{
    if (!path || !*path)
        return FailNull<IS5Source>(IS_ERR_BADPARAM);
    // The "e" flag opens the descriptor close-on-exec.
    FILE* f = fopen(NarrowPath(path).c_str(), "rbe");
    if (!f)
        return FailNull<IS5Source>(IS_ERR_FILEOPEN);
    struct stat st
    {
    };
    // fopen can succeed on a directory, so a directory is rejected here and its stream closed.
    if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode))
    {
        fclose(f);
        return FailNull<IS5Source>(IS_ERR_FILEOPEN);
    }
    _is5_SetLastError(IS_ERR_OK);
    return new FileSource(f);
}

HISSRC _is5_OpenMemorySource(const BYTE* data, UINT32 length)
{
    // A null pointer with length 0 is accepted and gives an empty source.
    if (!data && length)
        return FailNull<IS5Source>(IS_ERR_BADPARAM);
    _is5_SetLastError(IS_ERR_OK);
    return new MemorySource(data, length);
}

BOOL _is5_Seek(HISSRC source, INT32 offset, UINT32 origin)
{
    if (!source || origin > 2)
        return gf::imagelib::Fail(IS_ERR_BADPARAM);
    // Origins 0, 1 and 2 count from the start, the current position and the end. With Tell 100,
    // origin 1 and offset -30, the position is 70. Signed arithmetic catches a negative result
    // before the unsigned conversion.
    const int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(source->Tell()) : int64_t(source->Size());
    const int64_t pos = base + offset;
    if (pos < 0 || !source->SeekTo(uint64_t(pos)))
        return gf::imagelib::Fail(IS_ERR_FILEREAD);
    _is5_SetLastError(IS_ERR_OK);
    return TRUE;
}

UINT32 _is5_CloseSource(HISSRC source)
{
    if (!source)
        return gf::imagelib::Fail(IS_ERR_BADPARAM);
    // The final position is read before deletion and clamped to the largest UINT32.
    const UINT32 pos = UINT32(std::min<uint64_t>(source->Tell(), UINT32(-1)));
    delete source;
    _is5_SetLastError(IS_ERR_OK);
    return pos;
}

HISDEST _is5_OpenFileDestW(LPCWSTR path, BOOL append)
{
    if (!path || !*path)
        return FailNull<IS5Dest>(IS_ERR_BADPARAM);
    std::string target = NarrowPath(path);
    if (append)
    {
        // "a+" lets the stream append and also read, which ReadBack needs.
        FILE* f = fopen(target.c_str(), "a+be");
        if (!f)
            return FailNull<IS5Dest>(IS_ERR_FILEOPEN);
        _is5_SetLastError(IS_ERR_OK);
        return new FileDest(f);
    }
    auto writer = std::make_unique<gf::AtomicFileWriter>();
    if (!writer->Open(target))
        return FailNull<IS5Dest>(IS_ERR_FILEOPEN);
    _is5_SetLastError(IS_ERR_OK);
    return new FileDest(std::move(writer));
}

HISDEST _is5_OpenMemoryDest(BYTE* buffer, UINT32 size, UINT32)
{
    // A caller buffer needs room. A null buffer gives a growing owned one, with `size` only a
    // hint. The third argument is ignored.
    if (buffer && size == 0)
        return FailNull<IS5Dest>(IS_ERR_BADPARAM);
    _is5_SetLastError(IS_ERR_OK);
    return new MemoryDest(buffer, size);
}

const BYTE* _is5_GetMemoryDestBuffer(HISDEST dest, UINT32* length)
{
    // dynamic_cast rejects a null or file destination; *length is then set to 0.
    auto* m = dynamic_cast<MemoryDest*>(dest);
    if (!m)
    {
        if (length)
            *length = 0;
        return gf::imagelib::FailBits(IS_ERR_BADPARAM);
    }
    // Length is the extent truncated to 32 bits. The buffer still belongs to the destination, and
    // after _is5_CloseDest it is gone.
    if (length)
        *length = UINT32(m->Extent());
    _is5_SetLastError(IS_ERR_OK);
    return m->Data();
}

UINT32 _is5_CloseDest(HISDEST dest)
{
    if (!dest)
        return gf::imagelib::Fail(IS_ERR_BADPARAM);
    // Finish runs before Extent is read and before delete, so the write's outcome is known while
    // the object exists. The size returned is clamped to UINT32.
    const bool ok = dest->Finish();
    const uint64_t extent = dest->Extent();
    delete dest;
    if (!ok)
        return gf::imagelib::Fail(IS_ERR_FILEWRITE);
    _is5_SetLastError(IS_ERR_OK);
    return UINT32(std::min<uint64_t>(extent, UINT32(-1)));
}
