/*
 * Holds hooks that another layer installs as plain function pointers in atomics. Each Make
 * function returns null while no maker is set, and PaintDisc also does nothing for a null DC.
 */
#include "flow/WorkspaceServices.h"

#include <atomic>

namespace
{
std::atomic<OffscreenSurfaceMaker> s_surfaceMaker{nullptr};
std::atomic<HistogramRendererMaker> s_histogramMaker{nullptr};
std::atomic<DiscPainter> s_discPainter{nullptr};
} // namespace

void SetOffscreenSurfaceMaker(OffscreenSurfaceMaker maker)
{
    s_surfaceMaker = maker;
}

IOffscreenSurface* MakeOffscreenSurface(CDC* target, const CRect& rect, double scale)
{
    // The pointer is read once into a local, so the null check and the call use the same value
    // even if a Set runs on another thread.
    const OffscreenSurfaceMaker maker = s_surfaceMaker;
    return maker ? maker(target, rect, scale) : nullptr;
}

void SetHistogramRendererMaker(HistogramRendererMaker maker)
{
    s_histogramMaker = maker;
}

IHistogramRenderer* MakeHistogramRenderer()
{
    const HistogramRendererMaker maker = s_histogramMaker;
    return maker ? maker() : nullptr;
}

void SetDiscPainter(DiscPainter painter)
{
    s_discPainter = painter;
}

void PaintDisc(CDC* dc, int diameter, int cx, int cy, COLORREF color)
{
    const DiscPainter painter = s_discPainter;
    if (painter && dc)
        painter(dc, diameter, cx, cy, color);
}

bool HasOffscreenSurfaceMaker()
{
    return s_surfaceMaker.load() != nullptr;
}

bool HasHistogramRendererMaker()
{
    return s_histogramMaker.load() != nullptr;
}

bool HasDiscPainter()
{
    return s_discPainter.load() != nullptr;
}
