/*
 * Resamples a 32-bit bitmap with the imaging library's _is5_ResizeImage, either replacing the
 * bitmap's own pixels or filling another bitmap. Resampled allocates a fresh w x h block and frees
 * it again when the resize fails, and callers attach the block only on success, so a failure
 * leaves every bitmap as it was. CopyBitmapResizedWithFilter resamples straight into dst's
 * existing pixels when dst already has the target size, and copies src's colour tags in both
 * branches.
 */
#include "objects/common/BitmapResize.h"

#include "imaging/QuickBitmap.h"
#include "platform/imagelib/ImageLibOps.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

namespace
{
// A w x h 32-bit block holding src resampled, or null when it cannot be had.
BYTE* Resampled(const CQuickBitmap* src, int w, int h, int mode)
{
    // The size is computed in 64 bits so that it cannot overflow: 30000 x 20000 x 4 = 2.4e9 is
    // above INT_MAX and gives null.
    const int64_t bytes = static_cast<int64_t>(w) * h * 4;
    if (bytes > INT_MAX)
        return nullptr;
    BYTE* block = static_cast<BYTE*>(std::malloc(static_cast<size_t>(bytes)));
    if (!block)
        return nullptr;
    const int sw = src->GetWidth(), sh = src->GetHeight();
    // Both row strides are passed as width x 4, four bytes per pixel with no padding.
    if (!_is5_ResizeImage(src->GetBits(), sw, sh, sw * 4, block, w, h, w * 4, 4, mode, 0))
    {
        std::free(block);
        return nullptr;
    }
    return block;
}
} // namespace

int ResizeBitmapInPlaceWithFilter(CGraphNode*, CQuickBitmap* bitmap, int w, int h, int mode)
{
    // Every case with nothing to resample returns 1.
    if (!bitmap || !bitmap->IsValid() || (w == bitmap->GetWidth() && h == bitmap->GetHeight()) || w <= 0 ||
        h <= 0)
        return 1;
    BYTE* block = Resampled(bitmap, w, h, mode);
    if (!block)
        return 0;
    bitmap->Attach(block, w, h);
    return 1;
}

int ResizeBitmapInPlace(CGraphNode* node, CQuickBitmap* bitmap, int w, int h)
{
    return ResizeBitmapInPlaceWithFilter(node, bitmap, w, h, kResizeModeBicubic);
}

int CopyBitmapResized(CQuickBitmap* dst, const CQuickBitmap* src, int w, int h)
{
    return CopyBitmapResizedWithFilter(dst, src, w, h, kResizeModeBicubic);
}

int CopyBitmapResizedWithFilter(CQuickBitmap* dst, const CQuickBitmap* src, int w, int h, int mode)
{
    if (!dst || !src || !src->IsValid() || dst == src)
        return 1;
    if (w == src->GetWidth() && h == src->GetHeight())
    {
        dst->CopyFrom(src);
        return 1;
    }
    if (w <= 0 || h <= 0)
        return 1;
    // Fresh blocks of this size cost page faults; a block of the size is reused.
    if (dst->IsValid() && dst->GetWidth() == w && dst->GetHeight() == h)
    {
        const int sw = src->GetWidth(), sh = src->GetHeight();
        if (!_is5_ResizeImage(src->GetBits(), sw, sh, sw * 4, dst->GetBits(), w, h, w * 4, 4, mode, 0))
            return 0;
        // The pixels were rewritten through GetBits, so whatever the bitmap keeps derived from the
        // old pixels is dropped.
        dst->DropCache();
    }
    else
    {
        BYTE* block = Resampled(src, w, h, mode);
        if (!block)
            return 0;
        dst->Attach(block, w, h);
    }
    dst->CopyColorTags(src);
    return 1;
}
