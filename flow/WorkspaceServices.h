#pragma once
// What the workspace drawing takes from the layers above it: the off-screen
// surface that shrinks the picture drawn at three times the window size, the
// histogram renderer behind the histogram icons, and the disc painter that marks
// objects with published parameters. The upper layers register their makers at
// start-up; until they do, the drawing paints straight onto the target, leaves
// histogram icons as they are and paints no discs.

#include "platform/base/Geometry.h"
#include "platform/base/Types.h"

class CDC;
class CQuickBitmap;

// An off-screen surface over a rectangle of a target device context, drawn in
// the target's coordinates. Destroying it copies the picture back: plainly when
// the scale is exactly 1, else shrunk or grown by the scale with halftone
// stretching (rectangle corners multiplied by the scale).
class IOffscreenSurface
{
public:
    virtual ~IOffscreenSurface() = default;
    virtual CDC* GetDC() = 0;
};

// Null when no surface can be made (a printing target draws straight through).
using OffscreenSurfaceMaker = IOffscreenSurface* (*)(CDC* target, const CRect& rect, double scale);
void SetOffscreenSurfaceMaker(OffscreenSurfaceMaker maker);
IOffscreenSurface* MakeOffscreenSurface(CDC* target, const CRect& rect, double scale);

// A histogram renderer that is never shown as a window.
class IHistogramRenderer
{
public:
    virtual ~IHistogramRenderer() = default;
    virtual void SetSize(int width, int height) = 0;
    virtual void SetLevels(int low, int high, int mid) = 0;
    virtual void SetChannelMode(int mode) = 0;
    // Keeps the arrays by pointer and renders at once; the three colour arrays
    // may be smoothed in place.
    virtual void SetHistogram(int* red, int* green, int* blue, int* brightness, int bins) = 0;
    // The rendered picture.
    virtual const CQuickBitmap* GetPicture() const = 0;
};

using HistogramRendererMaker = IHistogramRenderer* (*)();
void SetHistogramRendererMaker(HistogramRendererMaker maker);
IHistogramRenderer* MakeHistogramRenderer();

// Fills a disc of the diameter in pixels centred on (cx, cy), pixel by pixel.
using DiscPainter = void (*)(CDC* dc, int diameter, int cx, int cy, COLORREF color);
void SetDiscPainter(DiscPainter painter);
void PaintDisc(CDC* dc, int diameter, int cx, int cy, COLORREF color);

// Whether each maker or painter above is installed (start-up checks them).
bool HasOffscreenSurfaceMaker();
bool HasHistogramRendererMaker();
bool HasDiscPainter();
