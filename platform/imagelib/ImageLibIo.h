#pragma once
// Inside of the file side of the imaging library: the source and destination objects
// behind HISSRC / HISDEST, and small helpers every codec uses. Not for callers.

#include "platform/imagelib/ImageLibFiles.h"
#include "platform/imagelib/LastError.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

struct IS5Source
{
    virtual ~IS5Source() = default;
    // Reads up to n bytes; fewer only at the end of the data or on a read error.
    virtual size_t Read(void* p, size_t n) = 0;
    virtual bool SeekTo(uint64_t pos) = 0;
    virtual uint64_t Tell() const = 0;
    virtual uint64_t Size() const = 0;

    bool ReadExact(void* p, size_t n) { return Read(p, n) == n; }
    bool Skip(uint64_t n) { return Tell() + n <= Size() && SeekTo(Tell() + n); }
    uint64_t Remaining() const
    {
        const uint64_t t = Tell(), s = Size();
        return t < s ? s - t : 0;
    }
};

struct IS5Dest
{
    virtual ~IS5Dest() = default;
    virtual bool Write(const void* p, size_t n) = 0;
    virtual bool SeekTo(uint64_t pos) = 0;
    virtual uint64_t Tell() const = 0;
    // Reads back what was written (libtiff does so while it writes).
    virtual size_t ReadBack(void* p, size_t n) = 0;
    // Bytes held: the largest extent written.
    virtual uint64_t Extent() const = 0;
    virtual bool Finish() { return !failed; }

    bool failed = false;
};

namespace gf::imagelib
{
// A pixel block for callers, GlobalAlloc'ed after the size is checked against
// kImageLibMaxBlockBytes. Null with IS_ERR_MEM otherwise.
BYTE* AllocBlock(uint64_t rowBytes, uint64_t rows, bool zero = false);

// True when a format whose coded data cannot expand beyond `ratio` output bytes per
// input byte could produce `outBytes` from `available` bytes; a header that claims more
// lies, and the reader refuses it before allocating.
inline bool DataCanHold(uint64_t outBytes, uint64_t available, uint64_t ratio)
{
    return outBytes <= available * ratio + 65536;
}

inline uint64_t RowBytesFor(uint64_t width, uint32_t bpp)
{
    return bpp == 1 ? (width + 7) / 8 : width * (bpp / 8);
}

inline uint16_t Le16(const BYTE* p)
{
    return uint16_t(p[0] | p[1] << 8);
}
inline uint32_t Le32(const BYTE* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t Be16(const BYTE* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}
inline uint32_t Be32(const BYTE* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Little helper to build byte images of headers.
struct ByteWriter
{
    std::vector<BYTE> bytes;
    void U8(uint32_t v) { bytes.push_back(BYTE(v)); }
    void Le16(uint32_t v)
    {
        U8(v);
        U8(v >> 8);
    }
    void Le32(uint32_t v)
    {
        Le16(v);
        Le16(v >> 16);
    }
    void Be16(uint32_t v)
    {
        U8(v >> 8);
        U8(v);
    }
    void Be32(uint32_t v)
    {
        Be16(v >> 16);
        Be16(v);
    }
    void Raw(const void* p, size_t n)
    {
        const BYTE* b = static_cast<const BYTE*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
};

// Writes all of w to the destination; IS_ERR_FILEWRITE on failure.
bool Put(IS5Dest* d, const void* p, size_t n);
inline bool Put(IS5Dest* d, const ByteWriter& w)
{
    return Put(d, w.bytes.data(), w.bytes.size());
}

// Common argument checks of the writers: a destination, pixels and a size.
bool WriterArgsOk(IS5Dest* d, const BYTE* bits, UINT32 width, UINT32 height, UINT32 rowBytes, UINT32 bpp);

// Sets palette to the grey ramp of `count` entries spread over 0..255.
void GreyRamp(RGBQUAD* palette, UINT32 count);

// The end of a successful size query of a reader that rewinds: stores what the caller
// asked for, rewinds the source for the read that usually follows and sets IS_ERR_OK.
inline BOOL ReportDims(IS5Source* source, UINT32* width, UINT32* height, UINT32* bpp, UINT32 w, UINT32 h,
                       UINT32 b)
{
    if (width)
        *width = w;
    if (height)
        *height = h;
    if (bpp)
        *bpp = b;
    source->SeekTo(0);
    _is5_SetLastError(IS_ERR_OK);
    return TRUE;
}

// Likewise for a palette query: the `count` entries at `entries`.
inline BOOL ReportPalette(IS5Source* source, UINT32* colorCount, RGBQUAD* palette, const RGBQUAD* entries,
                          UINT32 count)
{
    if (colorCount)
        *colorCount = count;
    if (palette)
        std::copy(entries, entries + count, palette);
    source->SeekTo(0);
    _is5_SetLastError(IS_ERR_OK);
    return TRUE;
}

// Bytes written by a writer: the destination's extent growth since `start`.
inline UINT32 WrittenSince(IS5Dest* d, uint64_t start)
{
    if (d->failed)
        return Fail(IS_ERR_FILEWRITE);
    const uint64_t e = d->Extent();
    _is5_SetLastError(IS_ERR_OK);
    return UINT32(e > start ? e - start : 0);
}
} // namespace gf::imagelib
