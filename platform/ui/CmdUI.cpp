// Command routing through the message map and CCmdUI.

#include "platform/ui/CmdUI.h"

#include "platform/ui/Menu.h"

namespace
{
// The entry of map kind `kind` whose id range holds id (and, for notifications, code).
const GfMessageMapEntry* FindCommandEntry(const GfMessageMap* map, UINT kind, UINT id, UINT code)
{
    const UINT key = kind | (id & 0xFFFF);
    for (; map; map = map->base ? map->base() : nullptr)
        for (const GfMessageMapEntry* e = map->entries; e->call; ++e)
        {
            if ((e->message & 0xF0000000u) != kind)
                continue;
            const UINT last = e->last ? e->last : e->message;
            if (key >= e->message && key <= last && (kind != GF_NOTIFY_ENTRY || e->code == code))
                return e;
        }
    return nullptr;
}
} // namespace

const GfMessageMap* CCmdTarget::StaticMessageMap()
{
    static const GfMessageMapEntry entries[] = {{0, nullptr}};
    static const GfMessageMap map{nullptr, entries};
    return &map;
}

const GfMessageMap* CCmdTarget::GetMessageMap() const
{
    return StaticMessageMap();
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void* extra)
{
    const GfMessageMap* map = GetMessageMap();
    if (code == CN_COMMAND)
    {
        const GfMessageMapEntry* e = FindCommandEntry(map, GF_COMMAND_ENTRY, id, 0);
        if (!e)
            return FALSE;
        if (!extra) // a non-null extra only asks whether there is a handler
            e->call(this, id, 0);
        return TRUE;
    }
    if (code == CN_UPDATE_COMMAND_UI)
    {
        auto* ui = static_cast<CCmdUI*>(extra);
        const GfMessageMapEntry* e = FindCommandEntry(map, GF_UPDATE_ENTRY, id, 0);
        if (!e || !ui)
            return FALSE;
        ui->m_bContinueRouting = FALSE;
        e->call(this, id, reinterpret_cast<LPARAM>(ui));
        return !ui->m_bContinueRouting;
    }
    if (HIWORD(static_cast<UINT>(code)) == WM_NOTIFY)
    {
        auto* info = static_cast<GfNotifyInfo*>(extra);
        const GfMessageMapEntry* e =
            info ? FindCommandEntry(map, GF_NOTIFY_ENTRY, id, LOWORD(static_cast<UINT>(code))) : nullptr;
        if (!e)
            return FALSE;
        LRESULT dummy = 0;
        e->call(this, reinterpret_cast<WPARAM>(info->header),
                reinterpret_cast<LPARAM>(info->result ? info->result : &dummy));
        return TRUE;
    }
    return FALSE;
}

void CCmdUI::Enable(BOOL on)
{
    if (m_hMenu)
        ::EnableMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check)
{
    if (m_hMenu)
        ::CheckMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
}

void CCmdUI::SetText(LPCTSTR text)
{
    if (m_hMenu && text)
    {
        const UINT state = ::GetMenuState(m_hMenu, m_nIndex, MF_BYPOSITION);
        ::ModifyMenu(m_hMenu, m_nIndex, MF_BYPOSITION | MF_STRING | (state & (MF_GRAYED | MF_CHECKED)), m_nID,
                     text);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler)
{
    if (!target)
        return FALSE;
    m_bEnableChanged = FALSE;
    const BOOL handled = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this);
    if (!handled && disableIfNoHandler && !m_bEnableChanged)
    {
        // Probing for a command handler runs nothing.
        int probe = 0;
        Enable(target->OnCmdMsg(m_nID, CN_COMMAND, &probe));
    }
    return handled;
}

namespace gf::ui
{
void UpdateMenuCommands(HMENU menu, CWnd* target, BOOL disableIfNoHandler)
{
    const int n = ::GetMenuItemCount(menu);
    CCmdUI ui;
    ui.m_hMenu = menu;
    ui.m_nIndexMax = static_cast<UINT>(n);
    // A handler may put items in place of its own (the recent files): it leaves
    // m_nIndex on the last item it made, and the walk goes on after it.
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i)
    {
        const UINT id = ::GetMenuItemID(menu, i);
        if (id == 0 || id == static_cast<UINT>(-1))
            continue; // separators and sub-menus
        ui.m_nIndex = static_cast<UINT>(i);
        ui.m_nID = id;
        ui.DoUpdate(target, disableIfNoHandler);
        i = static_cast<int>(ui.m_nIndex);
    }
}
} // namespace gf::ui
