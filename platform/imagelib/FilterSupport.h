#pragma once
// Helpers shared by the filter operations: argument checks, overlap handling and
// the thread count for bands of rows.

#include "platform/base/Parallel.h"
#include "platform/base/Types.h"
#include "platform/imagelib/ImageLibCore.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace gf::filters
{

// A buffer description is usable: pointer, positive sizes, bytes per pixel 1..4 and a
// row length that holds a row. Sets IS_ERR_BADPARAM otherwise.
inline bool CheckBuffer(const void* p, int width, int height, int bytesPerPixel, int rowBytes)
{
    if (!p || width <= 0 || height <= 0 || bytesPerPixel < 1 || bytesPerPixel > 4 || rowBytes < 0 ||
        (long long)rowBytes < (long long)width * bytesPerPixel)
    {
        _is5_SetLastError(IS_ERR_BADPARAM);
        return false;
    }
    return true;
}

// The channel flags limited to the pixel's bytes; 0 (nothing selected) sets IS_ERR_BADPARAM.
inline UINT32 ChannelMask(UINT32 flags, int bytesPerPixel)
{
    UINT32 mask = flags & ((1u << bytesPerPixel) - 1u);
    if (mask == 0)
        _is5_SetLastError(IS_ERR_BADPARAM);
    return mask;
}

inline bool Overlaps(const BYTE* a, size_t aBytes, const BYTE* b, size_t bBytes)
{
    return a < b + bBytes && b < a + aBytes;
}

inline size_t SpanBytes(int height, int rowBytes, int width, int bytesPerPixel)
{
    return size_t(height - 1) * size_t(rowBytes) + size_t(width) * size_t(bytesPerPixel);
}

// Where source and destination share memory the filter must read a private copy: the
// copy (packed rows) lands in `keep` and the function returns it with its row length.
inline const BYTE* SourceFor(const BYTE* src, int width, int height, int bpp, int& srcRowBytes,
                             const BYTE* dst, int dstRowBytes, std::vector<BYTE>& keep)
{
    if (!Overlaps(src, SpanBytes(height, srcRowBytes, width, bpp), dst,
                  SpanBytes(height, dstRowBytes, width, bpp)))
        return src;
    const size_t row = size_t(width) * bpp;
    keep.resize(row * height);
    for (int y = 0; y < height; ++y)
        std::memcpy(keep.data() + row * y, src + size_t(y) * srcRowBytes, row);
    srcRowBytes = int(row);
    return keep.data();
}

// Copies the selected bytes of every pixel.
inline void CopyChannels(const BYTE* src, int width, int height, int bpp, int srcRowBytes, BYTE* dst,
                         int dstRowBytes, UINT32 mask)
{
    const bool all = mask == (1u << bpp) - 1u;
    for (int y = 0; y < height; ++y)
    {
        const BYTE* s = src + size_t(y) * srcRowBytes;
        BYTE* d = dst + size_t(y) * dstRowBytes;
        if (all)
        {
            std::memmove(d, s, size_t(width) * bpp);
            continue;
        }
        for (int x = 0; x < width; ++x, s += bpp, d += bpp)
            for (int c = 0; c < bpp; ++c)
                if (mask & (1u << c))
                    d[c] = s[c];
    }
}

// 0xFF at the bytes of a row of `rowLen` bytes that belong to a channel of `mask`, else 0.
inline std::vector<BYTE> SelectedBytes(size_t rowLen, int bpp, UINT32 mask)
{
    std::vector<BYTE> selected(rowLen, 0);
    for (size_t i = 0; i < rowLen; ++i)
        selected[i] = (mask & (1u << (i % bpp))) ? 0xFF : 0x00;
    return selected;
}

// Copies the bytes of `row` that `selected` marks (SelectedBytes) to d, sixteen at a time.
inline void StoreSelected(BYTE* d, const BYTE* row, const BYTE* selected, size_t n)
{
    typedef BYTE U8x16 __attribute__((vector_size(16)));
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
    {
        U8x16 v, old, keep;
        std::memcpy(&v, row + i, 16);
        std::memcpy(&old, d + i, 16);
        std::memcpy(&keep, selected + i, 16);
        const U8x16 out = (v & keep) | (old & ~keep);
        std::memcpy(d + i, &out, 16);
    }
    for (; i < n; ++i)
        if (selected[i])
            d[i] = row[i];
}

inline int ClampInt(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

inline BYTE ClampByte(int v)
{
    return BYTE(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Calls run(bppTag, maskTag) with the pixel size and the channel mask as compile-time
// constants (std::integral_constant) for the common layouts, so that the inner loops
// unroll; mask tag 0 stands for any other mask, which the callee tests per pixel.
template <class Run> void WithLayout(int bpp, UINT32 mask, const Run& run)
{
    using std::integral_constant;
    if (bpp == 4 && mask == 7)
        run(integral_constant<int, 4>(), integral_constant<UINT32, 7>());
    else if (bpp == 4 && mask == 15)
        run(integral_constant<int, 4>(), integral_constant<UINT32, 15>());
    else if (bpp == 3 && mask == 7)
        run(integral_constant<int, 3>(), integral_constant<UINT32, 7>());
    else if (bpp == 1)
        run(integral_constant<int, 1>(), integral_constant<UINT32, 1>());
    else if (bpp == 2)
        run(integral_constant<int, 2>(), integral_constant<UINT32, 0>());
    else if (bpp == 3)
        run(integral_constant<int, 3>(), integral_constant<UINT32, 0>());
    else
        run(integral_constant<int, 4>(), integral_constant<UINT32, 0>());
}

// Number of worker threads for a job of `rows` rows when each band should have at least
// `minRows` rows and the job costs about `work` elementary steps in all.
inline int BandCount(int rows, int minRows, double work)
{
    return gf::BandsFor(rows, minRows, work, 2.0e5);
}

// Runs a filter body that returns false after setting its own error, turning allocation
// failures (and sizes no vector can hold) into IS_ERR_MEM; success sets IS_ERR_OK.
template <class Fn> BOOL Guarded(Fn&& fn)
{
    try
    {
        if (!fn())
            return FALSE;
    }
    catch (const std::bad_alloc&)
    {
        _is5_SetLastError(IS_ERR_MEM);
        return FALSE;
    }
    catch (const std::length_error&) // a size beyond what a vector can hold
    {
        _is5_SetLastError(IS_ERR_MEM);
        return FALSE;
    }
    _is5_SetLastError(IS_ERR_OK);
    return TRUE;
}

} // namespace gf::filters
