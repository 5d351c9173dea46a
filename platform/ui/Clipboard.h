#pragma once
// The clipboard: one store for the program, opened by one window at a time,
// holding device-independent bitmaps (CF_DIB) and text. Data handed to
// SetClipboardData belongs to the clipboard from then on. Text also goes to and
// comes from other programs through a bridge the display back end installs;
// CF_TEXT (8-bit, UTF-8 here) and CF_UNICODETEXT are made from each other. Text
// another program offers is read while the clipboard is open and kept only until
// it is closed: each paste takes the text on the desktop's clipboard then. Whether
// another program offers text or a picture is asked of the bridges, which answer
// from what that program announced, never by reading its data.
// Pictures go to and come from other programs through a bridge of their own: a DIB
// set here is offered to them, and without a DIB of the program's own CF_DIB is the
// picture another program offers, read while the clipboard is open.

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
    // The text another program offers; empty when there is none or it does not come.
    std::function<std::u16string()> get;
    // Whether another program offers text; without it, none is known to.
    std::function<bool()> available;
};
void SetTextClipboardBridge(TextClipboardBridge bridge);
// Another program took the desktop's clipboard: what the program put in the store
// is gone, and text is read from the bridge again (at once, or when the store is
// next closed while a window has it open).
void ClipboardTakenElsewhere();

// Picture exchange with other programs.
struct PictureClipboardBridge
{
    // Offers a packed DIB of `size` bytes to other programs; a null DIB withdraws the
    // offer. False when it cannot be offered.
    std::function<bool(const void* dib, size_t size)> set;
    // The picture another program offers, as a packed DIB (a GlobalAlloc block the
    // clipboard takes over); null when there is none.
    std::function<HGLOBAL()> get;
    // Whether another program offers a picture.
    std::function<bool()> available;
};
void SetPictureClipboardBridge(PictureClipboardBridge bridge);
// Another program took the desktop's clipboard over from the picture this program
// offered: the program's own DIB is gone, as it is from a clipboard another program
// emptied. Any thread may call it.
void PictureClipboardTaken();

// The bridges tell that the program holding the desktop's clipboard did not answer a
// read in time; the paste that asked reads it, until the clipboard is next opened.
void ClipboardOwnerDidNotAnswer();
bool ClipboardOwnerAnswered();
} // namespace gf::ui
