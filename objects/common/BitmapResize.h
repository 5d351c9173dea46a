#pragma once
// Resizes of a 32-bit image through the imaging library's resampler, shared by
// the objects. Each reports 0 only when the new pixels could not be had, and
// leaves the images unchanged then; otherwise 1, also when nothing was to do.

class CGraphNode;
class CQuickBitmap;

// The bitmap resampled to w x h with an imaging-library resize mode. Nothing
// when the bitmap is empty, already w x h, or w or h is below 1.
int ResizeBitmapInPlaceWithFilter(CGraphNode* node, CQuickBitmap* bitmap, int w, int h, int mode);
// The same with the smooth bicubic mode.
int ResizeBitmapInPlace(CGraphNode* node, CQuickBitmap* bitmap, int w, int h);
// dst becomes src resampled to w x h (bicubic), or a plain copy when src is w x h
// already. Nothing when src is empty or w or h is below 1.
int CopyBitmapResized(CQuickBitmap* dst, const CQuickBitmap* src, int w, int h);
// The same with a resize mode: the result of copying src into dst and resizing
// dst in place, without the full-size copy. dst's block is reused when it has
// the size already; the tags are src's.
int CopyBitmapResizedWithFilter(CQuickBitmap* dst, const CQuickBitmap* src, int w, int h, int mode);

// The imaging library's smooth bicubic resize mode.
inline constexpr int kResizeModeBicubic = 17;
