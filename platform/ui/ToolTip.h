#pragma once
// The tooltip control "tooltips_class32": a small top-most pop-up that shows a
// tool's text once the mouse has rested on the tool for the initial delay and
// hides it again when the mouse leaves, a button is pressed or the pop-up
// time is over. Its owner relays the mouse messages of the tools' windows
// with TTM_RELAYEVENT.

#include "platform/base/Types.h"
#include "platform/ui/Messages.h"

#define TOOLTIPS_CLASS u"tooltips_class32"

#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02

#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
#define TTF_SUBCLASS 0x0010

#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3

#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETDELAYTIME (WM_USER + 3)
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_GETDELAYTIME (WM_USER + 21)
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)
#define TTM_POP (WM_USER + 28)
#define TTM_ADDTOOL (WM_USER + 50)
#define TTM_DELTOOL (WM_USER + 51)
#define TTM_NEWTOOLRECT (WM_USER + 52)
#define TTM_GETTEXT (WM_USER + 56)
#define TTM_UPDATETIPTEXT (WM_USER + 57)

struct TOOLINFO
{
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;     // the window whose client coordinates rect is in
    UINT_PTR uId;  // the tool's id, or its window with TTF_IDISHWND
    RECT rect;
    HINSTANCE hinst;
    LPTSTR lpszText;
    LPARAM lParam;
    void* lpReserved;
};
typedef TOOLINFO* LPTOOLINFO;

namespace gf::ui
{
// Registers "tooltips_class32"; RegisterControlClasses calls it.
void RegisterToolTipClass();
} // namespace gf::ui
