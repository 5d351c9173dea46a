// Mirrors in place.

#include "platform/imagelib/ImageLibOps.h"
#include "platform/imagelib/LastError.h"

#include <cstring>
#include <new>
#include <vector>

using gf::imagelib::Fail;
using gf::imagelib::Ok;

// Swaps pixel l with pixel r, moving inward from both ends, so the middle pixel of an odd width
// stays where it is. Pixels of up to 8 bytes are accepted because each swap passes through an
// 8-byte temporary.
BOOL _is5_HorizontalFlipImage(BYTE* bits, UINT width, UINT height, UINT bytesPerPixel, UINT rowBytes,
                              UINT /*flags*/)
{
    if (!bits || bytesPerPixel == 0 || bytesPerPixel > 8 ||
        uint64_t(rowBytes) < uint64_t(width) * bytesPerPixel)
        return Fail(IS_ERR_BADPARAM);
    for (UINT y = 0; y < height; ++y)
    {
        BYTE* row = bits + size_t(y) * rowBytes;
        // For width 0 or 1, r starts at 0, so the loop does not run.
        for (UINT l = 0, r = width ? width - 1 : 0; l < r; ++l, --r)
        {
            BYTE tmp[8];
            std::memcpy(tmp, row + size_t(l) * bytesPerPixel, bytesPerPixel);
            std::memcpy(row + size_t(l) * bytesPerPixel, row + size_t(r) * bytesPerPixel, bytesPerPixel);
            std::memcpy(row + size_t(r) * bytesPerPixel, tmp, bytesPerPixel);
        }
    }
    return Ok();
}

// Swaps rows from the top and bottom inward through a one-row buffer; the whole rowBytes, padding
// included, is moved. A height of 0 or 1 leaves the image unchanged.
BOOL _is5_VerticalFlipImage(BYTE* bits, UINT rowBytes, UINT height)
{
    if (!bits)
        return Fail(IS_ERR_BADPARAM);
    std::vector<BYTE> tmp;
    try
    {
        tmp.resize(rowBytes);
    }
    catch (const std::bad_alloc&)
    {
        return Fail(IS_ERR_MEM);
    }
    for (UINT t = 0, b = height ? height - 1 : 0; t < b; ++t, --b)
    {
        BYTE* rt = bits + size_t(t) * rowBytes;
        BYTE* rb = bits + size_t(b) * rowBytes;
        std::memcpy(tmp.data(), rt, rowBytes);
        std::memcpy(rt, rb, rowBytes);
        std::memcpy(rb, tmp.data(), rowBytes);
    }
    return Ok();
}

BOOL _is5_FlipHorizontal1Bit(BYTE* bits, UINT width, UINT height, UINT rowBytes)
{
    if (!bits || rowBytes < (width + 7) / 8)
        return Fail(IS_ERR_BADPARAM);
    for (UINT y = 0; y < height; ++y)
    {
        BYTE* row = bits + size_t(y) * rowBytes;
        // Mirrored bits are toggled with XOR only when they differ, since equal bits already
        // match.
        for (UINT l = 0, r = width ? width - 1 : 0; l < r; ++l, --r)
        {
            const BYTE ml = BYTE(0x80 >> (l & 7)), mr = BYTE(0x80 >> (r & 7));
            const bool bl = row[l >> 3] & ml, br = row[r >> 3] & mr;
            if (bl == br)
                continue;
            row[l >> 3] ^= ml;
            row[r >> 3] ^= mr;
        }
    }
    return Ok();
}
