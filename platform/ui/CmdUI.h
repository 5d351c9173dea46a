#pragma once
// Commands in the message map: ON_COMMAND and ON_UPDATE_COMMAND_UI entries (and
// their ranges), ON_NOTIFY for WM_NOTIFY, and CCmdUI, through which an update
// handler enables, checks or renames whatever shows a command (a menu item, a
// toolbar button, a status-bar pane). Menus, bars and frames ask for updates
// when they are about to show something and when the program is idle.

#include "platform/ui/FrameworkIds.h"
#include "platform/ui/Wnd.h"

// The codes of CCmdTarget::OnCmdMsg.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI (-1)

// Frames and bars: an idle moment (wParam TRUE: disable commands without a handler).
#define WM_IDLEUPDATECMDUI 0x0363
// To a frame: show the prompt of command wParam (or, with wParam 0, the text in lParam) in the status bar.
#define WM_SETMESSAGESTRING 0x0362

// What a notification handler gets through CWnd::OnCmdMsg.
struct GfNotifyInfo
{
    NMHDR* header;
    LRESULT* result;
};

// The message-map keys of command entries; a command map entry's id range is
// message..last.
#define GF_COMMAND_ENTRY 0x40000000u
#define GF_UPDATE_ENTRY 0x50000000u
#define GF_NOTIFY_ENTRY 0x60000000u

// void handler()
#define ON_COMMAND(id, handler)                                                                                \
    {GF_COMMAND_ENTRY | static_cast<UINT>(id),                                                                 \
     [](CCmdTarget* w, WPARAM, LPARAM) -> LRESULT {                                                                  \
         static_cast<ThisClass*>(w)->handler();                                                                \
         return 0;                                                                                             \
     },                                                                                                        \
     GF_COMMAND_ENTRY | static_cast<UINT>(id), 0},
// void handler(UINT id)
#define ON_COMMAND_RANGE(first, last, handler)                                                                 \
    {GF_COMMAND_ENTRY | static_cast<UINT>(first),                                                              \
     [](CCmdTarget* w, WPARAM wp, LPARAM) -> LRESULT {                                                               \
         static_cast<ThisClass*>(w)->handler(static_cast<UINT>(wp));                                           \
         return 0;                                                                                             \
     },                                                                                                        \
     GF_COMMAND_ENTRY | static_cast<UINT>(last), 0},
// void handler(CCmdUI*)
#define ON_UPDATE_COMMAND_UI(id, handler)                                                                      \
    {GF_UPDATE_ENTRY | static_cast<UINT>(id),                                                                  \
     [](CCmdTarget* w, WPARAM, LPARAM lp) -> LRESULT {                                                               \
         static_cast<ThisClass*>(w)->handler(reinterpret_cast<CCmdUI*>(lp));                                   \
         return 0;                                                                                             \
     },                                                                                                        \
     GF_UPDATE_ENTRY | static_cast<UINT>(id), 0},
#define ON_UPDATE_COMMAND_UI_RANGE(first, last, handler)                                                       \
    {GF_UPDATE_ENTRY | static_cast<UINT>(first),                                                               \
     [](CCmdTarget* w, WPARAM, LPARAM lp) -> LRESULT {                                                               \
         static_cast<ThisClass*>(w)->handler(reinterpret_cast<CCmdUI*>(lp));                                   \
         return 0;                                                                                             \
     },                                                                                                        \
     GF_UPDATE_ENTRY | static_cast<UINT>(last), 0},
// void handler(NMHDR*, LRESULT*) for notification `code` from control `id`.
#define ON_NOTIFY(code, id, handler)                                                                           \
    {GF_NOTIFY_ENTRY | static_cast<UINT>(id),                                                                  \
     [](CCmdTarget* w, WPARAM wp, LPARAM lp) -> LRESULT {                                                            \
         static_cast<ThisClass*>(w)->handler(reinterpret_cast<NMHDR*>(wp), reinterpret_cast<LRESULT*>(lp));    \
         return 0;                                                                                             \
     },                                                                                                        \
     GF_NOTIFY_ENTRY | static_cast<UINT>(id), static_cast<UINT>(code)},

// One thing that shows a command. The base class updates a menu item (m_hMenu
// and m_nIndex set); bars derive their own for buttons and panes.
class CCmdUI
{
public:
    virtual ~CCmdUI() = default;

    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int check = 1); // 0 off, 1 on, 2 indeterminate
    virtual void SetRadio(BOOL on = TRUE) { SetCheck(on ? 1 : 0); }
    virtual void SetText(LPCTSTR text);
    // Lets the handler pass the update on to the next target of the routing.
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // Offers the update to target; when no update handler takes it and
    // disableIfNoHandler is set, the command is disabled unless target has a
    // command handler for it. TRUE when a handler took the update.
    BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    UINT m_nIndexMax = 0;
    HMENU m_hMenu = nullptr; // the menu of the item, when the update is for one
    CWnd* m_pOther = nullptr; // the bar or window showing the command, when not a menu
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
};

namespace gf::ui
{
// Updates every command item of a pop-up menu through target (what a frame does
// on WM_INITMENUPOPUP); items without a handler are disabled when
// disableIfNoHandler is set. Sub-menus are left to their own announcement.
void UpdateMenuCommands(HMENU menu, CWnd* target, BOOL disableIfNoHandler);
} // namespace gf::ui
