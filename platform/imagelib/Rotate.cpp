// Rotation by any angle and by quarter turns.

#include "platform/base/Parallel.h"
#include "platform/imagelib/ImageLibOps.h"
#include "platform/imagelib/LastError.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

using gf::imagelib::Fail;
using gf::imagelib::Ok;

namespace
{
// Source position (column, row) that destination (x, y) of a quarter turn reads.
inline void QuarterSource(UINT selector, UINT w, UINT h, UINT x, UINT y, UINT& sx, UINT& sy)
{
    // Selector 0 is a clockwise quarter turn, 1 a half turn, and any other value a
    // counter-clockwise quarter turn. For example, with w = 3 and h = 2, clockwise destination (0,
    // 0) reads source (0, 1), the bottom-left pixel.
    switch (selector)
    {
    case 0: // clockwise: the left column becomes the top row
        sx = y;
        sy = h - 1 - x;
        break;
    case 1:
        sx = w - 1 - x;
        sy = h - 1 - y;
        break;
    default: // counter-clockwise
        sx = w - 1 - y;
        sy = x;
        break;
    }
}

void QuarterTurn(const BYTE* src, UINT w, UINT h, size_t srcRow, BYTE* dst, size_t dstRow, UINT selector,
                 UINT bpp)
{
    // A half turn keeps the size; a quarter turn swaps width and height, so a 3 x 2 source gives a
    // 2 x 3 destination.
    const UINT dw = selector == 1 ? w : h, dh = selector == 1 ? h : w;
    // Each band writes only its own destination rows and reads only the source, so bands need no
    // coordination.
    gf::ParallelFor(dh, gf::BandsFor(dh, 256),
                    [&](size_t a, size_t b)
                    {
                        for (size_t y = a; y < b; ++y)
                        {
                            BYTE* d = dst + y * dstRow;
                            for (UINT x = 0; x < dw; ++x, d += bpp)
                            {
                                UINT sx, sy;
                                QuarterSource(selector, w, h, x, UINT(y), sx, sy);
                                // sx < w and sy < h for every destination pixel, so the read stays
                                // inside the source.
                                const BYTE* s = src + size_t(sy) * srcRow + size_t(sx) * bpp;
                                for (UINT c = 0; c < bpp; ++c)
                                    d[c] = s[c];
                            }
                        }
                    });
}
} // namespace

SIZE _is5_GetRotatedPixelSize(double radians, UINT width, UINT height)
{
    _is5_SetLastError(IS_ERR_OK);
    // The absolute values make the bounding box of the turned rectangle the same in every
    // quadrant.
    const double c = std::fabs(std::cos(radians)), s = std::fabs(std::sin(radians));
    // The small allowance keeps exact quarter turns from gaining a pixel to rounding.
    const double w = width * c + height * s, h = width * s + height * c;
    SIZE out;
    // Example: 4 x 2 at pi/2 gives w = 4 cos + 2 sin, slightly above 2 in floating point, which
    // would ceil to 3 without the allowance. The floor of 1 keeps the result at least one pixel.
    out.cx = LONG(std::max(1.0, std::ceil(w - 1e-6)));
    out.cy = LONG(std::max(1.0, std::ceil(h - 1e-6)));
    return out;
}

BOOL _is5_RotateImage(const BYTE* src, UINT width, UINT height, UINT bytesPerPixel, UINT srcRowBytes,
                      BYTE* dst, UINT dstRowBytes, double radians, UINT flags)
{
    // The limit of 8 bytes per pixel matches the 8 channel accumulators of the smooth path.
    if (!src || !dst || width == 0 || height == 0 || bytesPerPixel == 0 || bytesPerPixel > 8 ||
        uint64_t(srcRowBytes) < uint64_t(width) * bytesPerPixel || !std::isfinite(radians))
        return Fail(IS_ERR_BADPARAM);
    // The destination is written as rs.cx by rs.cy pixels.
    const SIZE rs = _is5_GetRotatedPixelSize(radians, width, height);
    if (uint64_t(dstRowBytes) < uint64_t(rs.cx) * bytesPerPixel)
        return Fail(IS_ERR_BADPARAM);
    const double c = std::cos(radians), s = std::sin(radians);
    // Source and destination centres make the turn pivot about the middle of each picture.
    const double scx = width / 2.0, scy = height / 2.0, dcx = rs.cx / 2.0, dcy = rs.cy / 2.0;
    // Flag bit 2 selects bilinear sampling; otherwise the nearest source pixel is copied.
    const bool smooth = (flags & 2) != 0;
    const UINT bpp = bytesPerPixel;
    gf::ParallelFor(
        rs.cy, gf::BandsFor(rs.cy, 64),
        [&](size_t a, size_t b)
        {
            for (size_t y = a; y < b; ++y)
            {
                BYTE* d = dst + y * dstRowBytes;
                // The + 0.5 samples at pixel centres rather than corners.
                const double dy = y + 0.5 - dcy;
                for (LONG x = 0; x < rs.cx; ++x, d += bpp)
                {
                    const double dx = x + 0.5 - dcx;
                    // Inverse mapping of a counter-clockwise turn with rows running down.
                    const double sx = c * dx - s * dy + scx, sy = s * dx + c * dy + scy;
                    if (!smooth)
                    {
                        // Destination pixels that map outside the source keep whatever the buffer
                        // already held.
                        if (sx < 0 || sy < 0 || sx >= width || sy >= height)
                            continue;
                        std::memcpy(d, src + size_t(sy) * srcRowBytes + size_t(sx) * bpp, bpp);
                        continue;
                    }
                    // Subtracting 0.5 turns centre coordinates into sample indices. For sx = 0.2,
                    // fx = -0.3, x0f = -1 and ax = 0.7: weight 0.3 falls on the background and 0.7
                    // on column 0, which softens the edge.
                    const double fx = sx - 0.5, fy = sy - 0.5;
                    const double x0f = std::floor(fx), y0f = std::floor(fy);
                    // Taps with x0f = -1 or y0f = -1 still touch the first column or row, so only
                    // pixels with no source tap at all are skipped.
                    if (x0f < -1 || y0f < -1 || x0f >= width || y0f >= height)
                        continue;
                    const int x0 = int(x0f), y0 = int(y0f);
                    const double ax = fx - x0f, ay = fy - y0f;
                    const double wt[4] = {(1 - ax) * (1 - ay), ax * (1 - ay), (1 - ax) * ay, ax * ay};
                    const int tx[4] = {x0, x0 + 1, x0, x0 + 1}, ty[4] = {y0, y0, y0 + 1, y0 + 1};
                    double acc[8] = {0};
                    for (int k = 0; k < 4; ++k)
                    {
                        const bool inside =
                            tx[k] >= 0 && ty[k] >= 0 && tx[k] < int(width) && ty[k] < int(height);
                        // Taps outside the picture take the destination's background.
                        const BYTE* p = inside ? src + size_t(ty[k]) * srcRowBytes + size_t(tx[k]) * bpp : d;
                        for (UINT ch = 0; ch < bpp; ++ch)
                            acc[ch] += wt[k] * p[ch];
                    }
                    for (UINT ch = 0; ch < bpp; ++ch)
                        d[ch] = BYTE(std::min(255.0, acc[ch] + 0.5));
                }
            }
        });
    return Ok();
}

BOOL _is5_QuickRotateImage(const BYTE* src, UINT width, UINT height, UINT srcRowBytes, BYTE* dst,
                           UINT dstRowBytes, UINT selector, UINT bytesPerPixel, UINT /*flags*/)
{
    if (!src || !dst || width == 0 || height == 0 || selector > 2 || bytesPerPixel == 0 || bytesPerPixel > 8)
        return Fail(IS_ERR_BADPARAM);
    // Quarter turns make a destination row as long as the source height.
    const UINT dw = selector == 1 ? width : height;
    if (uint64_t(srcRowBytes) < uint64_t(width) * bytesPerPixel ||
        uint64_t(dstRowBytes) < uint64_t(dw) * bytesPerPixel)
        return Fail(IS_ERR_BADPARAM);
    QuarterTurn(src, width, height, srcRowBytes, dst, dstRowBytes, selector, bytesPerPixel);
    return Ok();
}

BOOL _is5_QuickRotateImageInPlace(BYTE* bits, UINT width, UINT height, UINT selector, UINT bytesPerPixel,
                                  UINT /*flags*/)
{
    if (!bits || width == 0 || height == 0 || selector > 2 || bytesPerPixel == 0 || bytesPerPixel > 8)
        return Fail(IS_ERR_BADPARAM);
    // Both source and destination rows are taken as packed, with width times bytes per pixel and
    // no padding.
    const size_t row = size_t(width) * bytesPerPixel, total = row * height;
    std::vector<BYTE> copy;
    try
    {
        // A full copy is needed because output rows overwrite pixels that later rows still have to
        // read.
        copy.assign(bits, bits + total);
    }
    catch (const std::bad_alloc&)
    {
        return Fail(IS_ERR_MEM);
    }
    const UINT dw = selector == 1 ? width : height;
    // The destination row length is the turned width, so the buffer is reread as dh rows of dw
    // pixels.
    QuarterTurn(copy.data(), width, height, row, bits, size_t(dw) * bytesPerPixel, selector, bytesPerPixel);
    return Ok();
}

BOOL _is5_QuickRotate1Bit(const BYTE* src, UINT width, UINT height, UINT srcRowBytes, BYTE* dst,
                          UINT dstRowBytes, UINT selector)
{
    if (!src || !dst || width == 0 || height == 0 || selector > 2)
        return Fail(IS_ERR_BADPARAM);
    const UINT dw = selector == 1 ? width : height, dh = selector == 1 ? height : width;
    // One-bit rows hold eight pixels per byte, rounded up, so a width of 10 needs 2 bytes.
    if (srcRowBytes < (width + 7) / 8 || dstRowBytes < (dw + 7) / 8)
        return Fail(IS_ERR_BADPARAM);
    for (UINT y = 0; y < dh; ++y)
    {
        BYTE* d = dst + size_t(y) * dstRowBytes;
        // Clearing the row first lets the loop only OR in set bits, and it leaves the padding bits
        // of the last byte zero.
        std::memset(d, 0, (dw + 7) / 8);
        for (UINT x = 0; x < dw; ++x)
        {
            UINT sx, sy;
            QuarterSource(selector, width, height, x, y, sx, sy);
            // Pixels are packed most significant bit first: sx = 10 is byte 1, mask 0x20.
            if (src[size_t(sy) * srcRowBytes + (sx >> 3)] & (0x80 >> (sx & 7)))
                d[x >> 3] |= BYTE(0x80 >> (x & 7));
        }
    }
    return Ok();
}
