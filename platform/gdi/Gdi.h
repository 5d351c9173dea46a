#pragma once
// The drawing layer: handles and functions, the framework's wrappers and fonts.
//
// Device contexts draw on 32-bit image surfaces (B, G, R, A in memory, rows
// top-down): memory DCs on the bitmap selected into them, surface DCs (SurfaceDC.h)
// on a surface owned by the window layer. Everything drawn is opaque.
//
// Pixel rules, as the program's callers expect them:
// - Lines leave out their end point; 1-pixel pens are exact Bresenham lines, styled
//   1-pixel pens fill their gaps with the background colour while the background
//   mode is OPAQUE. Wider pens are stroked with round caps and joins (dashed and
//   dotted ones stay dashed, with flat ends).
// - Filled shapes cover the pixels whose centres lie inside them. Rectangle,
//   RoundRect and Ellipse with a pen cover (left, top) to (right - 1, bottom - 1),
//   the outline on the outermost pixels; without a pen the fill is one pixel smaller
//   on the right and at the bottom. Polygons fill by the polygon fill mode, their
//   outline passing through every vertex.
// - No anti-aliasing for shapes; text is smoothed in grey levels.
// - StretchBlt/StretchDIBits: COLORONCOLOR (and the other non-halftone modes) take
//   the nearest source pixel; HALFTONE averages areas when shrinking and
//   interpolates linearly when enlarging.
// - Bottom-up DIBs: the first stored row is the bottom row; source rectangles of
//   SetDIBitsToDevice and StretchDIBits count their y from the bottom.
// - Deleting an object that is still selected somewhere is allowed: it goes when its
//   last selection ends. Stock objects are never deleted.
//
// Threads: objects may be created, selected and deleted on any thread, and shared
// between threads; a device context is used by one thread at a time. Handles are
// counters never reused: a deleted handle is refused (calls fail or return 0/null)
// and never names a later object.
//
// Tests read pixels and keep PNGs of failures through Testing.h.

#include "platform/gdi/DC.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Win32Gdi.h"
