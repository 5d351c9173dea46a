#pragma once
// Resources by number: the program installs lookups for its bitmaps (and, in
// Dialog.h and Menu.h, its dialog templates, menus and accelerators), so that
// platform/ never includes the program's resources.

#include "platform/base/Types.h"
#include "platform/base/String.h"
#include "platform/gdi/Win32Gdi.h"

#include <vector>

#ifndef MAKEINTRESOURCE // Cursor.h defines the same
#define MAKEINTRESOURCE(i) (reinterpret_cast<LPCTSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
#endif

namespace gf::ui
{
// The lookup returns a new bitmap the caller owns, or null.
using BitmapLookup = HBITMAP (*)(UINT id);
void SetBitmapLookup(BitmapLookup lookup);
// The resource number of a MAKEINTRESOURCE name; 0 for a name given as text.
inline UINT ResourceNumber(LPCTSTR name)
{
    return IS_INTRESOURCE(name) ? static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)) : 0;
}
} // namespace gf::ui

// A new bitmap made from resource id (MAKEINTRESOURCE), or null.
HBITMAP LoadBitmap(HINSTANCE instance, LPCTSTR name);

namespace gf::ui
{
// The string table: the lookup returns the text of an id, or null.
using StringLookup = const char16_t* (*)(UINT id);
void SetStringLookup(StringLookup lookup);
// The text of a string resource; empty when there is none.
CString LoadResourceString(UINT id);
} // namespace gf::ui

// A toolbar resource: the size of one button picture, and the command ids in
// order (0: a separator). Its pictures are the bitmap of the same id, one
// picture per command, left to right.
struct ToolBarTemplate
{
    int width;
    int height;
    std::vector<UINT> items;
};

namespace gf::ui
{
using ToolBarLookup = const ToolBarTemplate* (*)(UINT id);
void SetToolBarLookup(ToolBarLookup lookup);
// Null for an id without a toolbar.
const ToolBarTemplate* FindToolBarTemplate(UINT id);
} // namespace gf::ui
