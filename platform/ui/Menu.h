#pragma once
// Menus and accelerators: menu handles with their items (commands, separators,
// sub-menus; checks and disabled states), menu resources, TrackPopupMenu (a
// pop-up window with its own loop, driven by mouse and keys), and accelerator
// tables that turn keys into WM_COMMAND in the message loop.

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Resource.h"

#include <vector>

#define MF_INSERT 0x00000000L
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_STRING 0x00000000L
#define MF_POPUP 0x00000010L
#define MF_DEFAULT 0x00001000L

#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L

#define WM_INITMENU 0x0116

// Accelerators.
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

struct ACCEL
{
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
typedef ACCEL* LPACCEL;

// A menu resource: items with their sub-menus.
struct MenuItemTemplate
{
    const char16_t* text; // null for a separator
    UINT id;              // 0 for a sub-menu
    UINT flags;           // MF_GRAYED, MF_CHECKED...
    std::vector<MenuItemTemplate> items; // a sub-menu's items
};
using MenuTemplate = std::vector<MenuItemTemplate>;

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its sub-menus.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// item: the command id, or with MF_POPUP the sub-menu's handle (the menu then owns it).
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR item, LPCTSTR text);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCTSTR text);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCTSTR text);
// RemoveMenu leaves a sub-menu alive; DeleteMenu destroys it.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
// By command (searching sub-menus too) or by position; the previous state, -1
// when there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuItemCount(HMENU menu);
// -1 for a sub-menu or a bad position.
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuString(HMENU menu, UINT item, LPTSTR buffer, int maxCount, UINT flags);

// Shows the pop-up with its top-left corner at the screen point (x, y) and runs
// until an item is chosen or the menu is dismissed (Esc, a click elsewhere).
// owner gets WM_INITMENUPOPUP for each pop-up shown. With TPM_RETURNCMD the
// chosen id is returned (0 when none) and nothing is sent; otherwise the choice
// is posted to owner as WM_COMMAND (unless TPM_NONOTIFY) and TRUE returned.
// Keys: Up and Down light the previous and next enabled item, Home and End the
// first and last; Right opens the lit sub-menu with its first enabled item lit,
// Left and Esc close the innermost level; Enter chooses the lit item; a letter
// lights the next enabled item that underlines it, and chooses it when it is
// the only one.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
// Closes the menu being tracked, as if dismissed.
BOOL EndMenu();

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
int CopyAcceleratorTable(HACCEL table, LPACCEL out, int count);
// A key message that matches an entry (virtual keys with the exact Shift, Ctrl
// and Alt states, or a character) becomes WM_COMMAND (HIWORD 1) sent to hwnd;
// TRUE when it did.
int TranslateAccelerator(HWND hwnd, HACCEL table, LPMSG msg);

namespace gf::ui
{
// Where menus and accelerator tables come from by resource id; the program
// installs its resources here.
using MenuLookup = const MenuTemplate* (*)(UINT id);
using AcceleratorLookup = const std::vector<ACCEL>* (*)(UINT id);
void SetMenuLookup(MenuLookup lookup);
void SetAcceleratorLookup(AcceleratorLookup lookup);
// Builds a menu from a resource's items (a menu bar whose entries are pop-ups).
HMENU MenuFromTemplate(const MenuTemplate& items);
// The window of the pop-up menu being tracked on this thread at that depth (0
// the outermost), or null; for tests and for EndMenu.
HWND TrackedMenuWindow(int depth = 0);
// How a menu bar's pop-up ended besides the command chosen: step is the move to a
// neighbour of the bar (0: none), byKey whether the keyboard made that move, and
// escaped whether Escape closed the pop-up itself (its sub-menus all closed).
struct MenuBarEnd
{
    int step = 0;
    bool byKey = false;
    bool escaped = false;
};
// A menu bar's pop-up: tracked as TrackPopupMenu with TPM_RETURNCMD, except that
// Left on the outer level, or Right on an item without a sub-menu, ends it with
// step -1 or +1, so that the bar opens its neighbour; and, given the bar's items
// (screen rectangles) and the one whose pop-up this is, the mouse moving onto
// another item ends it with step that item's index minus current. lit 1 lights
// the first enabled item as the pop-up opens (a pop-up opened by the keyboard),
// -1 the last one, 0 none. What the keys light stays lit whatever lies under the
// pointer: the pointer lights an item only once it moves.
UINT TrackMenuBarPopup(HMENU menu, int x, int y, HWND owner, MenuBarEnd* end,
                       const std::vector<RECT>* barItems = nullptr, int current = -1, int lit = 0);
// The colours pop-up menus are drawn in; a toolkit theme sets its own.
struct MenuLook
{
    COLORREF face;
    COLORREF frame;
    COLORREF checkColumn;
    COLORREF highlight;
    COLORREF text;
    COLORREF highlightText;
    COLORREF disabledText;
    COLORREF separator;
};
void SetMenuLook(const MenuLook& look);
MenuLook GetMenuLook();
// Draws the icon of a command in a pop-up menu's check-mark column (16 x 15 at
// x, y); false when the command has none. Null: menus show no icons.
using MenuIconPainter = bool (*)(UINT id, HDC dc, int x, int y, bool enabled);
void SetMenuIconPainter(MenuIconPainter painter);
} // namespace gf::ui

HMENU LoadMenu(HINSTANCE instance, LPCTSTR name);
HACCEL LoadAccelerators(HINSTANCE instance, LPCTSTR name);

// The framework's menu object over a handle; it destroys a menu it loaded or created.
class CMenu
{
public:
    CMenu() = default;
    ~CMenu() { DestroyMenu(); }
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }
    BOOL LoadMenu(UINT id);
    BOOL CreateMenu() { return Attach(::CreateMenu()); }
    BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
    BOOL Attach(HMENU menu);
    HMENU Detach();
    BOOL DestroyMenu();
    // A wrapper of the sub-menu that lives as long as this object; null when none.
    CMenu* GetSubMenu(int position);
    BOOL AppendMenu(UINT flags, UINT_PTR item = 0, LPCTSTR text = nullptr)
    {
        return ::AppendMenu(m_hMenu, flags, item, text);
    }
    UINT CheckMenuItem(UINT item, UINT flags) { return ::CheckMenuItem(m_hMenu, item, flags); }
    UINT EnableMenuItem(UINT item, UINT flags) { return ::EnableMenuItem(m_hMenu, item, flags); }
    UINT GetMenuState(UINT item, UINT flags) const { return ::GetMenuState(m_hMenu, item, flags); }
    int GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
    UINT GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
    CString GetMenuString(UINT item, UINT flags) const;
    BOOL TrackPopupMenu(UINT flags, int x, int y, HWND owner, const RECT* rect = nullptr)
    {
        return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner, rect);
    }

    HMENU m_hMenu = nullptr;

private:
    std::vector<CMenu*> m_subMenus;
    bool m_owned = false;
};
