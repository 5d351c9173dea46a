// Pop-up menus of the toolkit.

#include "platform/toolkit/PopupBar.h"

#include "platform/ui/CmdUI.h"
#include "platform/ui/FrameWnd.h"

UINT CPopupBar::TrackPopupMenu(HMENU menu, UINT flags, int x, int y, CWnd* owner)
{
    if (!owner || !owner->GetSafeHwnd() || !::IsMenu(menu))
        return 0;
    // A frame updates its menus itself when they are announced.
    if (!dynamic_cast<CFrameWnd*>(owner))
        gf::ui::UpdateMenuCommands(menu, owner, TRUE);
    const UINT chosen =
        static_cast<UINT>(::TrackPopupMenu(menu, flags | TPM_RETURNCMD, x, y, 0, owner->GetSafeHwnd(), nullptr));
    if (flags & TPM_RETURNCMD)
        return chosen;
    if (chosen && !(flags & TPM_NONOTIFY) && ::IsWindow(owner->GetSafeHwnd()))
        ::SendMessage(owner->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return TRUE;
}
