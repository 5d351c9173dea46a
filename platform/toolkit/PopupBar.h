#pragma once
// CPopupBar: a menu shown as a pop-up at a screen point. Its items are updated
// through the owner's CCmdUI handlers first (commands without a handler are
// disabled); the chosen command is sent to the owner as WM_COMMAND, or with
// TPM_RETURNCMD | TPM_NONOTIFY returned and not sent.

#include "platform/ui/Menu.h"
#include "platform/ui/Wnd.h"

class CPopupBar
{
public:
    // With TPM_RETURNCMD: the chosen command (0: none). Otherwise TRUE once the menu is done.
    static UINT TrackPopupMenu(HMENU menu, UINT flags, int x, int y, CWnd* owner);
};
