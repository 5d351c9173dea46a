// Resizing by filter mode: two separable passes with fixed-point weights computed
// once per pass, rows split between threads (each output row is computed the same way
// whatever the split, so results are identical to a single-threaded run).

#include "platform/base/Parallel.h"
#include "platform/imagelib/ImageLibOps.h"
#include "platform/imagelib/LastError.h"
#include "platform/imagelib/ResizePasses.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

using gf::imagelib::Fail;

namespace
{
using gf::imagelib::resize::ComputeWeights;
using gf::imagelib::resize::FilterDef;
using gf::imagelib::resize::FilterForMode;
using gf::imagelib::resize::HArgs;
using gf::imagelib::resize::HorizontalRange;
using gf::imagelib::resize::Kind;
using gf::imagelib::resize::kNearest;
using gf::imagelib::resize::SliceWeights;
using gf::imagelib::resize::VArgs;
using gf::imagelib::resize::VerticalRange;
using gf::imagelib::resize::Weights;

// Output rows per band for a pass costing `work` per row.
size_t MinRows(size_t work)
{
    // Returns how many output rows a band needs so that it covers about 65536 units of work, and
    // never fewer than 1. For example, work 1000 gives 65 rows, and work 100000 gives 1.
    return std::max<size_t>(1, (1u << 16) / std::max<size_t>(1, work));
}

void HorizontalPass(const HArgs& a, int rows, int bpp)
{
    // The cost of one row is the output width times half the tap stride, with both the half stride
    // and the whole cost held to at least 1. For example, dstW 800 and stride 8 give 3200, so
    // bands get at least 20 rows.
    const size_t minRows = MinRows(size_t(a.dstW) * std::max(1, a.W->stride / 2));
    // Each range [y0, y1) of output rows goes to HorizontalRange with the same arguments and bytes
    // per pixel.
    gf::ParallelFor(rows, gf::SlicesFor(rows, gf::BandsFor(rows, minRows), minRows),
                    [&](size_t y0, size_t y1) { HorizontalRange(a, bpp, y0, y1); });
}

void VerticalPass(const VArgs& a, int dstH)
{
    // The vertical cost counts bytes per row (rowLen) rather than pixels, times half the vertical
    // tap stride.
    const size_t minRows = MinRows(a.rowLen * std::max(1, a.W->stride / 2));
    gf::ParallelFor(dstH, gf::SlicesFor(dstH, gf::BandsFor(dstH, minRows), minRows),
                    [&](size_t y0, size_t y1) { VerticalRange(a, y0, y1); });
}

// Horizontal then vertical, band by band of output rows: each band filters the source
// rows it needs into its own buffer a few output rows ahead, keeping rows the next
// output rows share, so the intermediate image stays in the cache. Every intermediate
// row is computed as a whole-image pass would, so the bytes are the same.
void HorizontalThenVertical(const BYTE* src, size_t srcRow, int w, BYTE* dst, size_t dstRow, int W, int H,
                            int bpp, const Weights& wx, const Weights& wy)
{
    // rowLen holds one horizontally filtered row. Buffered rows are packed this many bytes apart.
    const size_t rowLen = size_t(W) * bpp;
    const size_t minRows = MinRows(rowLen * std::max(1, wy.stride / 2));
    // Bands share the source rows at their edges, which each filters again: the slices
    // beyond one a thread take at least 16 times those rows of their own.
    const double srcRows = double(wy.left[H - 1] + wy.count[H - 1] - wy.left[0]);
    // The slice size scales with how many output rows each source row serves. For example, H 100,
    // stride 8 and srcRows 400 give 16*8*100/400 = 32 rows, unless minRows is larger.
    const long long sliceRows = std::max<long long>(
        minRows, std::llround(16.0 * std::max(1, wy.stride) * H / std::max(1.0, srcRows)));
    gf::ParallelFor(H, gf::SlicesFor(H, gf::BandsFor(H, minRows), sliceRows),
                    [&](size_t a, size_t b)
                    {
                        // Output rows are handled a few at a time. The buffer then only has to
                        // hold the source rows of one chunk plus the rows it keeps for the next.
                        constexpr size_t kChunk = 8; // output rows per step
                        // Each call of the lambda has its own buffer. Source row r sits at (r -
                        // first) * rowLen, and the buffer holds rows [first, end).
                        std::vector<BYTE> buf;
                        int first = 0, end = 0; // source rows held in buf
                        for (size_t c0 = a; c0 < b; c0 += kChunk)
                        {
                            const size_t c1 = std::min(b, c0 + kChunk);
                            // need0 and need1 become the union of the tap windows of the chunk's
                            // output rows, that is, the source rows the chunk reads.
                            int need0 = wy.left[c0], need1 = need0;
                            for (size_t y = c0; y < c1; ++y)
                            {
                                need0 = std::min(need0, wy.left[y]);
                                need1 = std::max(need1, wy.left[y] + wy.count[y]);
                            }
                            // When the chunk starts outside the held rows, everything held is
                            // dropped. This also covers the empty start, where first == end.
                            // Otherwise the rows before need0 are shifted off the front. memmove
                            // is used because source and destination overlap.
                            if (need0 < first || need0 >= end)
                                first = end = need0;
                            else if (need0 > first)
                            {
                                std::memmove(buf.data(), buf.data() + size_t(need0 - first) * rowLen,
                                             size_t(end - need0) * rowLen);
                                first = need0;
                            }
                            // Only rows [end, need1) are filtered; rows already held are reused.
                            // For example, holding 10..30 and needing 18..38 keeps 18..30 and
                            // filters 30..38. The buffer grows to need1 - first rows and is never
                            // shrunk.
                            if (need1 > end)
                            {
                                if (buf.size() < size_t(need1 - first) * rowLen)
                                    buf.resize(size_t(need1 - first) * rowLen);
                                const HArgs h{src + size_t(end) * srcRow,
                                              srcRow,
                                              w,
                                              buf.data() + size_t(end - first) * rowLen,
                                              rowLen,
                                              W,
                                              &wx};
                                // The source and destination pointers are already offset to row
                                // end, so the range is counted from 0.
                                HorizontalRange(h, bpp, 0, size_t(need1 - end));
                                end = need1;
                            }
                            // buf starts at source row first, so first is passed with it. Resample
                            // passes 0 there when its source starts at row 0.
                            VerticalRange(VArgs{buf.data(), rowLen, first, dst, dstRow, rowLen, &wy}, c0, c1);
                        }
                    });
}

// Nearest sampling takes the source pixel under each output pixel's centre: floor((2x + 1) * w /
// (2W)). For example, w 3 and W 5 give columns 0, 0, 1, 2, 2. The result is always below w. The
// products are 64-bit so they cannot overflow int.
void NearestResize(const BYTE* src, int w, int h, size_t srcRow, BYTE* dst, int W, int H, size_t dstRow,
                   int bpp)
{
    // Byte offsets of the source columns are computed once and shared by every row.
    std::vector<size_t> xs(W);
    for (int x = 0; x < W; ++x)
        xs[x] = size_t((2 * int64_t(x) + 1) * w / (2 * int64_t(W))) * bpp;
    gf::ParallelFor(H, gf::BandsFor(H, 64),
                    [&](size_t a, size_t b)
                    {
                        for (size_t y = a; y < b; ++y)
                        {
                            // Rows use the same centre rule as columns.
                            const BYTE* s =
                                src + size_t((2 * int64_t(y) + 1) * h / (2 * int64_t(H))) * srcRow;
                            BYTE* d = dst + y * dstRow;
                            for (int x = 0; x < W; ++x, d += bpp)
                                std::memcpy(d, s + xs[x], bpp);
                        }
                    });
}

// The common resampler. Returns the error code.
UINT Resample(const BYTE* src, int w, int h, size_t srcRow, BYTE* dst, int W, int H, size_t dstRow, int bpp,
              UINT mode)
{
    Kind kind;
    FilterDef f;
    // An unknown mode fails before anything is written to dst.
    if (!FilterForMode(mode, kind, f))
        return IS_ERR_BADPARAM;
    try
    {
        if (kind == kNearest)
        {
            NearestResize(src, w, h, srcRow, dst, W, H, dstRow, bpp);
            return IS_ERR_OK;
        }
        // Weights are built only for an axis whose size changes. The branches below never touch
        // the weights of an axis that keeps its size.
        Weights wx, wy;
        if (W != w)
            ComputeWeights(wx, w, W, kind, f);
        if (H != h)
            ComputeWeights(wy, h, H, kind, f);
        if (W == w && H == h)
        {
            // With equal sizes the image is copied row by row, w * bpp bytes each, so padding
            // beyond that in dst is left as it was.
            for (int y = 0; y < h; ++y)
                std::memcpy(dst + size_t(y) * dstRow, src + size_t(y) * srcRow, size_t(w) * bpp);
        }
        else if (H == h)
            HorizontalPass(HArgs{src, srcRow, w, dst, dstRow, W, &wx}, h, bpp);
        else if (W == w)
            VerticalPass(VArgs{src, srcRow, 0, dst, dstRow, size_t(w) * bpp, &wy}, H);
        else
        {
            // Do first the pass that leaves the smaller intermediate image.
            const double hFirst = double(W) * h * wx.stride + double(W) * H * wy.stride;
            // Each estimate is the size of the first pass's output times its stride, plus the
            // second pass's. For example, w 1000, h 100, W 500, H 2000 with both strides 4 give
            // hFirst 4.2M against vFirst 12M, so the horizontal pass goes first. A tie also goes
            // horizontal first.
            const double vFirst = double(w) * H * wy.stride + double(W) * H * wx.stride;
            if (hFirst <= vFirst)
                HorizontalThenVertical(src, srcRow, w, dst, dstRow, W, H, bpp, wx, wy);
            else
            {
                // The intermediate image is w pixels wide and H rows tall, packed w * bpp bytes
                // per row. A failed allocation returns IS_ERR_MEM instead of throwing.
                std::unique_ptr<BYTE[]> tmp(new (std::nothrow) BYTE[size_t(w) * bpp * H]);
                if (!tmp)
                    return IS_ERR_MEM;
                VerticalPass(VArgs{src, srcRow, 0, tmp.get(), size_t(w) * bpp, size_t(w) * bpp, &wy}, H);
                HorizontalPass(HArgs{tmp.get(), size_t(w) * bpp, w, dst, dstRow, W, &wx}, H, bpp);
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        // A bad_alloc thrown while building weights or buffers becomes IS_ERR_MEM. dst may then be
        // partly written.
        return IS_ERR_MEM;
    }
    return IS_ERR_OK;
}

// The window [X0, X0 + cw) x [Y0, Y0 + ch) of Resample's W x H result, each byte as the
// whole result has it: the same weights, the same order of the passes, the same
// intermediate rounding; only the source rows and columns the window needs are filtered.
UINT ResampleWindow(const BYTE* src, int w, int h, size_t srcRow, BYTE* dst, int W, int H, int X0, int Y0, int cw,
                    int ch, size_t dstRow, int bpp, UINT mode)
{
    Kind kind;
    FilterDef f;
    if (!FilterForMode(mode, kind, f))
        return IS_ERR_BADPARAM;
    try
    {
        if (kind == kNearest)
        {
            // The window uses the same centre rule as NearestResize with absolute coordinates X0 +
            // i and Y0 + j, so its pixels match the whole result.
            std::vector<size_t> xs(static_cast<size_t>(cw));
            for (int i = 0; i < cw; ++i)
                xs[i] = size_t((2 * int64_t(X0 + i) + 1) * w / (2 * int64_t(W))) * bpp;
            for (int j = 0; j < ch; ++j)
            {
                const BYTE* s = src + size_t((2 * int64_t(Y0 + j) + 1) * h / (2 * int64_t(H))) * srcRow;
                BYTE* d = dst + size_t(j) * dstRow;
                for (int i = 0; i < cw; ++i, d += bpp)
                    std::memcpy(d, s + xs[i], bpp);
            }
            return IS_ERR_OK;
        }
        Weights wx, wy;
        if (W != w)
            ComputeWeights(wx, w, W, kind, f);
        if (H != h)
            ComputeWeights(wy, h, H, kind, f);
        if (W == w && H == h)
        {
            // In the unscaled case the window is a plain crop: each row starts Y0 rows and X0
            // pixels into the source.
            for (int y = 0; y < ch; ++y)
                std::memcpy(dst + size_t(y) * dstRow, src + size_t(Y0 + y) * srcRow + size_t(X0) * bpp,
                            size_t(cw) * bpp);
            return IS_ERR_OK;
        }
        if (H == h)
        {
            // The last argument of SliceWeights goes with the source column the passed src starts
            // at. It is 0 here, since src is not shifted in x, and x0 further down, where src is
            // shifted by x0 pixels.
            const Weights sx = SliceWeights(wx, X0, cw, 0);
            // The heights are equal, so output row Y0 reads source row Y0, and src is moved down
            // that far.
            HorizontalPass(HArgs{src + size_t(Y0) * srcRow, srcRow, w, dst, dstRow, cw, &sx}, ch, bpp);
            return IS_ERR_OK;
        }
        const Weights sy = SliceWeights(wy, Y0, ch, 0);
        if (W == w)
        {
            // The widths are equal, so the window's columns are source columns X0 onward. Each row
            // carries cw * bpp bytes.
            VerticalPass(VArgs{src + size_t(X0) * bpp, srcRow, 0, dst, dstRow, size_t(cw) * bpp, &sy}, ch);
            return IS_ERR_OK;
        }
        // The order the whole image takes.
        const double hFirst = double(W) * h * wx.stride + double(W) * H * wy.stride;
        const double vFirst = double(w) * H * wy.stride + double(W) * H * wx.stride;
        if (hFirst <= vFirst)
        {
            const Weights sx = SliceWeights(wx, X0, cw, 0);
            HorizontalThenVertical(src, srcRow, w, dst, dstRow, cw, ch, bpp, sx, sy);
            return IS_ERR_OK;
        }
        // Vertically over the source columns the window's taps reach, then horizontally.
        int x0 = wx.left[X0], x1 = x0;
        for (int i = X0; i < X0 + cw; ++i)
        {
            x0 = std::min(x0, wx.left[i]);
            x1 = std::max(x1, wx.left[i] + wx.count[i]);
        }
        const Weights sx = SliceWeights(wx, X0, cw, x0);
        // The intermediate holds only those source columns, ch rows of them, packed tmpRow bytes
        // apart.
        const size_t tmpRow = size_t(x1 - x0) * bpp;
        std::unique_ptr<BYTE[]> tmp(new (std::nothrow) BYTE[tmpRow * ch]);
        if (!tmp)
            return IS_ERR_MEM;
        VerticalPass(VArgs{src + size_t(x0) * bpp, srcRow, 0, tmp.get(), tmpRow, tmpRow, &sy}, ch);
        HorizontalPass(HArgs{tmp.get(), tmpRow, x1 - x0, dst, dstRow, cw, &sx}, ch, bpp);
    }
    catch (const std::bad_alloc&)
    {
        return IS_ERR_MEM;
    }
    return IS_ERR_OK;
}

bool SizesOk(UINT w, UINT h, UINT srcRow, UINT W, UINT H, UINT dstRow, UINT bpp)
{
    // The limits keep width times 8 within int, so w * bpp and the casts to int in the callers
    // stay positive. Zero sizes are rejected here, so the resamplers never see an empty image.
    if (w == 0 || h == 0 || W == 0 || H == 0 || w > 0x7FFFFFFF / 8 || W > 0x7FFFFFFF / 8 || h > 0x7FFFFFFF ||
        H > 0x7FFFFFFF)
        return false;
    // With bpp 0 a row holds 1 bit per pixel, so it needs ceil(w / 8) bytes. For example, 10
    // pixels need 2 bytes.
    if (bpp == 0) // 1-bit rows
        return srcRow >= (w + 7) / 8 && dstRow >= (W + 7) / 8;
    // The products are taken in 64 bits so that a large width cannot wrap past the row size.
    return uint64_t(srcRow) >= uint64_t(w) * bpp && uint64_t(dstRow) >= uint64_t(W) * bpp;
}

// 1-bit rows to a plane of 0 / 255.
bool UnpackBits(const BYTE* src, UINT w, UINT h, UINT srcRow, std::vector<BYTE>& plane)
{
    try
    {
        plane.resize(size_t(w) * h);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    for (UINT y = 0; y < h; ++y)
    {
        const BYTE* s = src + size_t(y) * srcRow;
        BYTE* d = plane.data() + size_t(y) * w;
        for (UINT x = 0; x < w; ++x)
            d[x] = (s[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    }
    return true;
}
} // namespace

BOOL _is5_ResizeImage(const BYTE* src, UINT width, UINT height, UINT srcRowBytes, BYTE* dst, UINT newWidth,
                      UINT newHeight, UINT dstRowBytes, UINT bytesPerPixel, UINT mode, UINT /*flags*/)
{
    // Only 1, 3 or 4 bytes per pixel are accepted. flags is ignored.
    if (!src || !dst || (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4) ||
        !SizesOk(width, height, srcRowBytes, newWidth, newHeight, dstRowBytes, bytesPerPixel))
        return Fail(IS_ERR_BADPARAM);
    UINT err = Resample(src, int(width), int(height), srcRowBytes, dst, int(newWidth), int(newHeight),
                        dstRowBytes, int(bytesPerPixel), mode);
    // The last error is set on success as well as on failure.
    _is5_SetLastError(err);
    return err == IS_ERR_OK;
}

BOOL _is5_ResizeImageWindow(const BYTE* src, UINT width, UINT height, UINT srcRowBytes, BYTE* dst, UINT newWidth,
                            UINT newHeight, UINT left, UINT top, UINT windowWidth, UINT windowHeight,
                            UINT dstRowBytes, UINT bytesPerPixel, UINT mode)
{
    // left and top are checked against the new size before they are subtracted from it, so the
    // unsigned differences cannot wrap. SizesOk sees only the window, because dst holds only the
    // window. The full new size therefore gets its own limits at the end.
    if (!src || !dst || (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4) || windowWidth == 0 ||
        windowHeight == 0 || left >= newWidth || top >= newHeight || windowWidth > newWidth - left ||
        windowHeight > newHeight - top ||
        !SizesOk(width, height, srcRowBytes, windowWidth, windowHeight, dstRowBytes, bytesPerPixel) ||
        newWidth > 0x7FFFFFFF / 8 || newHeight > 0x7FFFFFFF)
        return Fail(IS_ERR_BADPARAM);
    UINT err = ResampleWindow(src, int(width), int(height), srcRowBytes, dst, int(newWidth), int(newHeight),
                              int(left), int(top), int(windowWidth), int(windowHeight), dstRowBytes,
                              int(bytesPerPixel), mode);
    _is5_SetLastError(err);
    return err == IS_ERR_OK;
}

BOOL _is5_ResizeImage8(const BYTE* src, UINT width, UINT height, UINT srcRowBytes, BYTE* dst, UINT newWidth,
                       UINT newHeight, UINT dstRowBytes, const RGBQUAD* palette, UINT colors, UINT mode,
                       UINT /*flags*/)
{
    if (!src || !dst || !palette || colors == 0 || colors > 256 ||
        !SizesOk(width, height, srcRowBytes, newWidth, newHeight, dstRowBytes, 1))
        return Fail(IS_ERR_BADPARAM);
    UINT err;
    // ramp holds only when every used entry i is the gray (i, i, i). The indices are then gray
    // levels and can be filtered directly.
    bool ramp = true;
    for (UINT i = 0; i < colors && ramp; ++i)
        ramp = palette[i].rgbRed == i && palette[i].rgbGreen == i && palette[i].rgbBlue == i;
    // Mode 18 also filters the indices directly, whatever the palette.
    if (mode == 18 || ramp)
    {
        err = Resample(src, int(width), int(height), srcRowBytes, dst, int(newWidth), int(newHeight),
                       dstRowBytes, 1, mode);
        if (err == IS_ERR_OK && ramp && mode != 18)
            for (UINT y = 0; y < newHeight; ++y) // overshooting kernels must not leave the palette
            {
                BYTE* d = dst + size_t(y) * dstRowBytes;
                // Filtered values can exceed the last used entry. For example, with 16 colours a
                // result of 20 becomes index 15.
                for (UINT x = 0; x < newWidth; ++x)
                    d[x] = BYTE(std::min<UINT>(d[x], colors - 1));
            }
    }
    else
    {
        // For any other palette the indices are expanded to RGB, filtered at 3 bytes per pixel,
        // and dithered back to the same palette. Both buffers are packed without padding.
        std::vector<BYTE> rgb, out;
        try
        {
            rgb.resize(size_t(width) * height * 3);
            out.resize(size_t(newWidth) * newHeight * 3);
        }
        catch (const std::bad_alloc&)
        {
            return Fail(IS_ERR_MEM);
        }
        _is5_8BitToRGB(src, width, height, srcRowBytes, rgb.data(), width * 3, colors, palette, 0);
        err = Resample(rgb.data(), int(width), int(height), size_t(width) * 3, out.data(), int(newWidth),
                       int(newHeight), size_t(newWidth) * 3, 3, mode);
        // When dithering fails, its own last error is reported.
        if (err == IS_ERR_OK && !_is5_RGBTo8BitDithered(out.data(), newWidth, newHeight, newWidth * 3, dst,
                                                        dstRowBytes, colors, palette, 0, 0, 0))
            err = _is5_GetLastError();
    }
    _is5_SetLastError(err);
    return err == IS_ERR_OK;
}

BOOL _is5_ResizeImage1(const BYTE* src, UINT width, UINT height, UINT srcRowBytes, BYTE* dst, UINT newWidth,
                       UINT newHeight, UINT dstRowBytes, UINT bias, UINT mode, UINT /*flags*/)
{
    // The 1-bit image is unpacked to 0 / 255 gray, filtered as 1 byte per pixel, and then
    // thresholded back to bits.
    if (!src || !dst || !SizesOk(width, height, srcRowBytes, newWidth, newHeight, dstRowBytes, 0))
        return Fail(IS_ERR_BADPARAM);
    std::vector<BYTE> plane, out;
    if (!UnpackBits(src, width, height, srcRowBytes, plane))
        return Fail(IS_ERR_MEM);
    try
    {
        out.resize(size_t(newWidth) * newHeight);
    }
    catch (const std::bad_alloc&)
    {
        return Fail(IS_ERR_MEM);
    }
    UINT err = Resample(plane.data(), int(width), int(height), width, out.data(), int(newWidth),
                        int(newHeight), newWidth, 1, mode);
    if (err != IS_ERR_OK)
        return Fail(err);
    for (UINT y = 0; y < newHeight; ++y)
    {
        BYTE* d = dst + size_t(y) * dstRowBytes;
        const BYTE* s = out.data() + size_t(y) * newWidth;
        // Each output row's ceil(newWidth / 8) bytes are cleared first, so only pixels at or above
        // bias set bits, and trailing bits in the last byte stay 0. For example, with bias 128 the
        // value 127 gives 0 and 128 gives 1. Bias 0 sets every bit.
        std::memset(d, 0, (newWidth + 7) / 8);
        for (UINT x = 0; x < newWidth; ++x)
            if (s[x] >= bias)
                d[x >> 3] |= BYTE(0x80 >> (x & 7));
    }
    // Success is recorded explicitly, because Fail covers only the failure paths above.
    _is5_SetLastError(IS_ERR_OK);
    return TRUE;
}

BOOL _is5_ResizeImage1To8Gray(const BYTE* src, UINT width, UINT height, UINT srcRowBytes, BYTE* dst,
                              UINT newWidth, UINT newHeight, UINT dstRowBytes, UINT mode, UINT /*flags*/)
{
    // SizesOk with bpp 0 checked dst only for packed bits. The gray output needs newWidth bytes
    // per row, so that is checked here.
    if (!src || !dst || !SizesOk(width, height, srcRowBytes, newWidth, newHeight, dstRowBytes, 0) ||
        dstRowBytes < newWidth)
        return Fail(IS_ERR_BADPARAM);
    std::vector<BYTE> plane;
    if (!UnpackBits(src, width, height, srcRowBytes, plane))
        return Fail(IS_ERR_MEM);
    // The filtered gray values go straight into dst, with no threshold applied.
    UINT err = Resample(plane.data(), int(width), int(height), width, dst, int(newWidth), int(newHeight),
                        dstRowBytes, 1, mode);
    _is5_SetLastError(err);
    return err == IS_ERR_OK;
}
