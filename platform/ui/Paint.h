#pragma once
// Painting of windows. Each top-level window draws into its own surface; a child
// draws into its top-level window's surface, clipped to its visible part: its
// client area inside every ancestor, without its visible children when it has
// WS_CLIPCHILDREN and without the visible siblings above it when it (or an
// ancestor on the way) has WS_CLIPSIBLINGS.
//
// Invalidation adds to a window's update region; the window's thread is woken
// (also when another thread invalidates) and gets WM_PAINT once nothing else
// waits in its queue, parents before their children. BeginPaint sends
// WM_ERASEBKGND when the invalidation asked for erasing, validates the window and
// gives a device context clipped to what was invalid.

#include "platform/base/Types.h"
#include "platform/gdi/Win32Gdi.h"

#include <cairo.h>

#include <vector>

struct PAINTSTRUCT
{
    HDC hdc;
    BOOL fErase; // TRUE when the background still needs erasing (WM_ERASEBKGND returned 0)
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

// WM_PRINT flags (lParam).
#define PRF_CHECKVISIBLE 0x00000001L
#define PRF_NONCLIENT 0x00000002L
#define PRF_CLIENT 0x00000004L
#define PRF_ERASEBKGND 0x00000008L
#define PRF_CHILDREN 0x00000010L
#define PRF_OWNED 0x00000020L

// A window with a frame (see Window.h) gets WM_NCPAINT (wParam 1) before its
// background is erased, whenever its frame has been invalidated: with
// RDW_FRAME, by invalidating a parent's area over it, and when its size or frame
// changes. A window whose frame alone waits is sent WM_NCPAINT instead of WM_PAINT.
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);

// rect / region in client coordinates; both null: the whole client area.
// Children are included with RDW_ALLCHILDREN, left out with RDW_NOCHILDREN, and
// otherwise included unless the window has WS_CLIPCHILDREN. Hidden windows are
// not invalidated. RDW_UPDATENOW / RDW_ERASENOW paint at once.
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
// Sends WM_PAINT at once to the window and its children that wait for painting.
BOOL UpdateWindow(HWND hwnd);
// A device context for the whole window (its (0, 0) is the window's top-left
// corner), clipped to its visible part; released with ReleaseDC.
HDC GetWindowDC(HWND hwnd);

// The bounds of the update region (client coordinates); FALSE when it is empty.
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);

namespace gf::ui
{
// A child of `parent` that showed over `before` (parent client coordinates) now shows over
// `after` (null: nowhere, hidden or going). What it uncovered is invalidated (erase too) in
// the parent and in every window inside it that shows there, siblings and their children
// alike; `risen` are siblings that went above it, invalidated where it still is. What the
// child covers now is left to the caller.
void InvalidateUncovered(HWND parent, const RECT& before, const RECT* after,
                         const std::vector<HWND>& risen = {});
// Fills the client area with the class background brush; 1 when there is one.
LRESULT EraseWithClassBrush(HWND hwnd, HDC dc);
// Gives a top-level window a surface of its current size, keeping what it shows.
void ResizeSurface(HWND hwnd);
// The surface a window draws on and its client origin there; the surface is
// referenced for the caller (null for a dead window).
cairo_surface_t* WindowSurface(HWND hwnd, POINT* origin);
// Grows each time a window's painting or GetDC drawing ends: a display presents
// the surfaces again when it has changed.
uint64_t DrawSerial();
// The parts of a top-level window's surface drawn on since the last call
// (surface coordinates, appended to *rects), and forgets them; false when none.
bool TakeDamage(HWND topLevel, std::vector<RECT>* rects);
} // namespace gf::ui
