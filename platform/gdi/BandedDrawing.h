#pragma once
// Painting a large memory bitmap over the worker pool. Between BeginBandedDrawing and
// EndBandedDrawing the shape, line, fill and text calls on memory device contexts
// drawing on the bitmap are kept, each with a copy of its device context's state,
// and painted at the end in bands of rows on several threads: every band replays the
// calls that reach it, clipped to its rows. The pixels are those the calls would
// have painted at once, in that order. Any other access to the bitmap's pixels (a
// blit from or onto it, reading pixels, a call that is not kept) paints what was kept
// first. A single-thread pool paints every call at once.

#include "platform/gdi/Win32Gdi.h"

namespace gf
{
// Starts keeping the calls that draw on the bitmap selected into the memory DC
// `dc`; nothing for another kind of DC or a DIB section. Calls may nest.
void BeginBandedDrawing(HDC dc);
// Paints what was kept for the bitmap selected into `dc` and, at the outermost
// call, stops keeping. The bitmap is the one selected at BeginBandedDrawing.
void EndBandedDrawing(HDC dc);

// Banded drawing on a DC for the life of the object.
class BandedDrawing
{
public:
    explicit BandedDrawing(HDC dc) : m_dc(dc) { BeginBandedDrawing(dc); }
    ~BandedDrawing() { EndBandedDrawing(m_dc); }
    BandedDrawing(const BandedDrawing&) = delete;
    BandedDrawing& operator=(const BandedDrawing&) = delete;

private:
    HDC m_dc;
};
} // namespace gf
