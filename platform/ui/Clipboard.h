#pragma once
// The clipboard: one store for the program, opened by one window at a time,
// holding device-independent bitmaps (CF_DIB) and text. Data handed to
// SetClipboardData belongs to the clipboard from then on. Text also goes to and
// comes from other programs through a bridge the display back end installs;
// CF_TEXT (8-bit, UTF-8 here) and CF_UNICODETEXT are made from each other.

#include "platform/base/Memory.h"
#include "platform/base/Types.h"

#include <functional>
#include <string>

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_DIB 8
#define CF_UNICODETEXT 13

// FALSE while another window has it open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Empties the store; the opener becomes the owner. FALSE unless open.
BOOL EmptyClipboard();
// data: a GlobalAlloc block (a packed DIB, or zero-ended text); null on failure
// (not open, or a DIB whose header does not describe a sane size), the block
// then still belongs to the caller.
HANDLE SetClipboardData(UINT format, HANDLE data);
// A block the clipboard owns; null when absent or not open.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
HWND GetClipboardOwner();

namespace gf::ui
{
// The size in bytes of a packed DIB (header, colour table, pixels); 0 when the
// header is damaged or claims more than maxBytes.
size_t PackedDibSize(const void* dib, size_t maxBytes);

// Text exchange with other programs.
struct TextClipboardBridge
{
    std::function<bool(const std::u16string&)> set;
    std::function<std::u16string()> get;
};
void SetTextClipboardBridge(TextClipboardBridge bridge);
// Another program took the desktop's clipboard: what the program put in the store
// is gone, and text is read from the bridge again (at once, or when the store is
// next closed while a window has it open).
void ClipboardTakenElsewhere();
} // namespace gf::ui
