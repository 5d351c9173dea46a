#pragma once
// Mouse cursors. The standard shapes have fixed handles; the program's own
// cursors come from a loader it installs (platform/ never sees resources/) or
// are made from pixels. SetCursor records the cursor shown; a display back end
// follows it through a hook and shows it on the screen.
//
// Before each mouse message that is not captured, the window under the mouse
// gets WM_NCHITTEST and then WM_SETCURSOR (wParam: that window, lParam: the
// hit-test code and the mouse message); see DefWindowProc for the default.

#include "platform/base/Types.h"

#include <cstdint>
#include <vector>

#ifndef MAKEINTRESOURCE
#define MAKEINTRESOURCE(i) (reinterpret_cast<LPCTSTR>(static_cast<uintptr_t>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<uintptr_t>(p) >> 16) == 0)
#endif

#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_HAND MAKEINTRESOURCE(32649)
#define IDC_APPSTARTING MAKEINTRESOURCE(32650)
#define IDC_HELP MAKEINTRESOURCE(32651)

// A standard shape (null instance and an IDC_ value), or the program's cursor
// with that resource id (through the installed loader). The same handle comes
// back each time; null when there is no such cursor.
HCURSOR LoadCursor(HINSTANCE instance, LPCTSTR name);
inline HCURSOR LoadCursorW(HINSTANCE instance, LPCTSTR name)
{
    return LoadCursor(instance, name);
}
// Shows the cursor (null: none) and returns the one shown before.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// Frees a cursor made from pixels; loaded cursors are shared and stay. FALSE for a bad handle.
BOOL DestroyCursor(HCURSOR cursor);
// The display count: the cursor shows while it is 0 or more. Returns the new count.
int ShowCursor(BOOL show);

namespace gf::ui
{
// A cursor picture: BGRA pixels, top-down, premultiplied alpha.
struct CursorImage
{
    int width = 0;
    int height = 0;
    POINT hotSpot{};
    std::vector<uint32_t> pixels;
};

// Makes a cursor of its own from a picture (freed by DestroyCursor); null for an empty picture.
HCURSOR CreateCursorFromImage(const CursorImage& image);
// The program's cursors: the loader makes the cursor for a resource id (null when it has none).
// LoadCursor calls it once per id.
using CursorLoader = HCURSOR (*)(UINT id);
void SetCursorLoader(CursorLoader loader);

// The program's icons, which a static of the SS_ICON style names by its text in the
// form "#<id>" and draws at its top left: the lookup gives the picture of a
// resource id (false when it has none).
using IconLookup = bool (*)(UINT id, CursorImage* out);
void SetIconLookup(IconLookup lookup);
bool LoadIconPicture(UINT id, CursorImage* out);

// What a cursor is: the IDC_ number of a standard shape (0 for others), its
// picture for those made from one (false otherwise).
UINT StandardCursorId(HCURSOR cursor);
bool CursorPicture(HCURSOR cursor, CursorImage* out);

// The wait cursor of gf::WaitCursor scopes (install it with gf::SetWaitCursorHandler):
// IDC_WAIT from the first scope's start to the last one's end, when the cursor
// shown before comes back. Meanwhile WM_SETCURSOR is not sent. Any thread.
void ShowWaitCursor(bool show);
bool WaitCursorShown();

// Called with each cursor SetCursor shows and each change of the display count
// (the display back end shows it); null: none.
using CursorHook = void (*)(HCURSOR cursor, bool visible);
void SetCursorHook(CursorHook hook);
} // namespace gf::ui
