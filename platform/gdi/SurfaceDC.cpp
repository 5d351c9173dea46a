// Device contexts over surfaces of the window layer, its GetDC hooks and the screen size.

#include "platform/gdi/SurfaceDC.h"
#include "platform/gdi/GdiInternal.h"

#include <algorithm>

namespace gf::gdi
{
// Atomic, so the screen size can be set and read from different threads without a data race.
std::atomic<int> g_screenW{1920};
std::atomic<int> g_screenH{1080};
// Both hooks stay null until SetWindowDCHooks installs them.
std::atomic<WindowDCHook> g_getHook{nullptr};
std::atomic<WindowDCReleaseHook> g_releaseHook{nullptr};
} // namespace gf::gdi

using namespace gf::gdi;

namespace gf
{
HDC CreateSurfaceDC(cairo_surface_t* surface, POINT origin, HRGN visible)
{
    // Only ARGB32 image surfaces are accepted. A null surface or any other kind gives a null HDC,
    // and no DC is made.
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
        return nullptr;
    DC* dc = NewDC(DC::Type::Surface);
    // The DC holds its own reference, so the caller may release theirs.
    dc->surface = cairo_surface_reference(surface);
    const auto h = HandleOf<HDC>(dc);
    SetSurfaceDCGeometry(h, origin, visible);
    return h;
}

void SetSurfaceDCGeometry(HDC hdc, POINT origin, HRGN visible)
{
    auto dc = AsDC(hdc);
    // Does nothing for a bad handle or a DC that is not a surface DC.
    if (!dc || dc->type != DC::Type::Surface)
        return;
    dc->surfaceOrigin = origin;
    // The old clip is freed first. The new one is a copy, so the caller keeps ownership of
    // `visible` and may delete it at once.
    if (dc->baseClip)
        cairo_region_destroy(dc->baseClip);
    auto v = AsRegion(visible);
    dc->baseClip = v ? cairo_region_copy(v->rgn) : nullptr;
}

void SetWindowDCHooks(WindowDCHook get, WindowDCReleaseHook release)
{
    g_getHook = get;
    g_releaseHook = release;
}

void SetScreenSize(int width, int height)
{
    // Clamped to at least 1, so 0 or a negative size reports 1.
    g_screenW = std::max(width, 1);
    g_screenH = std::max(height, 1);
}

cairo_surface_t* BitmapSurface(HBITMAP h)
{
    auto b = AsBitmap(h);
    // A null or non-bitmap handle gives a null surface.
    if (b)
        Settle(b);
    return b ? b->surface : nullptr;
}
} // namespace gf
