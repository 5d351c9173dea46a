#pragma once
// Device contexts over surfaces that someone else owns: the window layer plugs its
// window surfaces in here.

#include "platform/gdi/Win32Gdi.h"

#include <cairo.h>

namespace gf
{
// A device context drawing on an ARGB32 image surface: device (0, 0) lies at
// `origin` on the surface and drawing stays inside `visible` (device coordinates;
// null = the whole surface). The surface is referenced until DeleteDC.
HDC CreateSurfaceDC(cairo_surface_t* surface, POINT origin, HRGN visible);
void SetSurfaceDCGeometry(HDC dc, POINT origin, HRGN visible);

// GetDC and ReleaseDC of a window go to these hooks; GetDC(nullptr) is the screen.
using WindowDCHook = HDC (*)(HWND);
using WindowDCReleaseHook = int (*)(HWND, HDC);
void SetWindowDCHooks(WindowDCHook get, WindowDCReleaseHook release);

// The pixel size the screen reports (HORZRES, VERTRES); 1920 x 1080 unless set.
void SetScreenSize(int width, int height);

// The image surface a bitmap draws on (ARGB32, top-down), or null.
cairo_surface_t* BitmapSurface(HBITMAP bitmap);
} // namespace gf
