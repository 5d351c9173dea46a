#pragma once
// The standard up-down control "msctls_updown32": two arrows that step a
// position within a range. With UDS_SETBUDDYINT the buddy window (an edit)
// shows the position, and a step starts from the number the buddy shows, so
// typing and stepping agree. Each step sends WM_VSCROLL (SB_THUMBPOSITION, the
// new position in the high word) to the parent.
// gf::ui::RegisterControlClasses (Dialog.h) registers it.

#include "platform/base/Types.h"
#include "platform/ui/Messages.h"

#define UPDOWN_CLASS u"msctls_updown32"

#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ARROWKEYS 0x0020

// UDM_SETBUDDY: wParam the buddy HWND; returns the old one.
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
// UDM_SETRANGE32: wParam low, lParam high. UDM_GETRANGE32: wParam and lParam point to ints.
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
// UDM_SETPOS32: lParam the position, kept in the range; returns the old one.
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)

namespace gf::ui
{
// Registers "msctls_updown32"; RegisterControlClasses calls it.
void RegisterUpDownClass();
} // namespace gf::ui
