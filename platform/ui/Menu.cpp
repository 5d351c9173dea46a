// Menu handles and their items, menu resources and accelerator tables.

#include "platform/ui/Menu.h"

#include "platform/ui/Input.h"
#include "platform/ui/MenuInternal.h"
#include "platform/ui/Window.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace
{
// Keeps menus and accelerator tables in one process-wide store. Both are addressed by numeric
// handles drawn from a shared counter, with a mutex guarding the maps. Menu data is reached
// through detail::Menu, which returns a shared pointer, and the Win32-style functions find items
// by position, or by command through sub-menus, before reading or changing them. Resources come
// from lookup functions the program installs: LoadMenu builds a menu from a template,
// LoadAccelerators copies a table, and TranslateAccelerator turns matching key messages into
// WM_COMMAND. CMenu wraps a handle and destroys it only when it owns it.
std::atomic<gf::ui::MenuLookup> g_menus{nullptr};
std::atomic<gf::ui::AcceleratorLookup> g_accelerators{nullptr};

struct Store
{
    std::mutex mutex;
    // One counter serves both maps, so a menu and an accelerator table never share a handle.
    // Starting at 1 means no handle is null.
    uintptr_t next = 1;
    std::map<uintptr_t, std::shared_ptr<gf::ui::detail::MenuData>> menus;
    std::map<uintptr_t, std::vector<ACCEL>> accelerators;
};

Store& TheStore()
{
    // Allocated once and never freed, so the store stays usable during static destruction at exit.
    static Store* s = new Store;
    return *s;
}

uintptr_t Key(const void* handle)
{
    return reinterpret_cast<uintptr_t>(handle);
}

HMENU NewMenu(bool popup)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The handle is the key cast to a pointer. Keys are never reused, so a destroyed handle stays
    // unknown rather than naming a newer menu.
    const uintptr_t id = s.next++;
    auto data = std::make_shared<gf::ui::detail::MenuData>();
    data->popup = popup;
    s.menus[id] = data;
    return reinterpret_cast<HMENU>(id);
}

using gf::ui::detail::MenuItem;

// The item addressed by position or by command; by command the search goes into
// sub-menus, and *owner is the menu that holds it.
MenuItem* FindItem(HMENU menu, UINT item, UINT flags, HMENU* owner = nullptr, size_t* index = nullptr)
{
    auto data = gf::ui::detail::Menu(menu);
    if (!data)
        return nullptr;
    if (flags & MF_BYPOSITION)
    {
        if (item >= data->items.size())
            return nullptr;
        if (owner)
            *owner = menu;
        if (index)
            *index = item;
        // By position, only this menu's own items count; there is no descent into sub-menus.
        return &data->items[item];
    }
    for (size_t i = 0; i < data->items.size(); ++i)
    {
        MenuItem& it = data->items[i];
        // The search is depth-first: a sub-menu's items are searched before the items after it, so
        // the first match wins. A destroyed sub-menu yields nothing and the search goes on.
        if (it.sub)
        {
            if (MenuItem* found = FindItem(it.sub, item, flags, owner, index))
                return found;
        }
        else if (!(it.flags & MF_SEPARATOR) && it.id == item)
        {
            if (owner)
                *owner = menu;
            if (index)
                *index = i;
            // The pointer is into the owning menu's item vector, and it lasts only until items are
            // inserted into or erased from that vector.
            return &it;
        }
    }
    return nullptr;
}

MenuItem MakeItem(UINT flags, UINT_PTR item, LPCTSTR text)
{
    MenuItem it;
    // Only the state and kind bits are kept, so MF_BYPOSITION never reaches a stored item.
    it.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP | MF_DEFAULT);
    if (flags & MF_POPUP)
        it.sub = reinterpret_cast<HMENU>(item);
    else
        it.id = static_cast<UINT>(item);
    // Separators keep no text.
    if (text && !(flags & MF_SEPARATOR))
        it.text = text;
    return it;
}

// Sets the bits of mask in an item to those of value; the previous bits, -1 without the item.
DWORD ChangeState(HMENU menu, UINT item, UINT flags, UINT mask)
{
    MenuItem* it = FindItem(menu, item, flags);
    if (!it)
        return static_cast<DWORD>(-1);
    const DWORD before = it->flags & mask;
    // flags carries both the address mode and the new bits. For example, CheckMenuItem(menu, 7,
    // MF_CHECKED) on an unchecked item sets bit 8 and returns 0.
    it->flags = (it->flags & ~mask) | (flags & mask);
    return before;
}
} // namespace

namespace gf::ui::detail
{
std::shared_ptr<MenuData> Menu(HMENU menu)
{
    Store& s = TheStore();
    // The returned shared pointer keeps the data alive after the lock is dropped, even if the menu
    // is destroyed meanwhile.
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.menus.find(Key(menu));
    return it == s.menus.end() ? nullptr : it->second;
}
} // namespace gf::ui::detail

HMENU CreateMenu()
{
    return NewMenu(false);
}

HMENU CreatePopupMenu()
{
    return NewMenu(true);
}

BOOL DestroyMenu(HMENU menu)
{
    std::shared_ptr<gf::ui::detail::MenuData> data;
    {
        Store& s = TheStore();
        std::lock_guard<std::mutex> lock(s.mutex);
        auto it = s.menus.find(Key(menu));
        if (it == s.menus.end())
            return FALSE;
        data = it->second;
        // The entry is erased under the lock, but sub-menus are destroyed after the lock is
        // released, because each recursive call takes the same non-recursive mutex.
        s.menus.erase(it);
    }
    // data still holds the items after the erase, so their sub-menu handles can still be walked
    // here.
    for (const MenuItem& it : data->items)
        if (it.sub)
            DestroyMenu(it.sub);
    return TRUE;
}

BOOL IsMenu(HMENU menu)
{
    return gf::ui::detail::Menu(menu) != nullptr;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR item, LPCTSTR text)
{
    auto data = gf::ui::detail::Menu(menu);
    // A pop-up item must name a live menu, and this menu then holds that handle.
    if (!data || ((flags & MF_POPUP) && !IsMenu(reinterpret_cast<HMENU>(item))))
        return FALSE;
    data->items.push_back(MakeItem(flags, item, text));
    return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCTSTR text)
{
    if ((flags & MF_POPUP) && !IsMenu(reinterpret_cast<HMENU>(item)))
        return FALSE;
    HMENU owner = menu;
    size_t index = 0;
    // Found by command, owner is the menu that holds the command (possibly a sub-menu), and the
    // new item goes before it there.
    if (!FindItem(menu, position, flags, &owner, &index))
    {
        // Past the end (or an unknown command) appends.
        return AppendMenu(menu, flags & ~MF_BYPOSITION, item, text);
    }
    auto data = gf::ui::detail::Menu(owner);
    data->items.insert(data->items.begin() + static_cast<std::ptrdiff_t>(index), MakeItem(flags, item, text));
    return TRUE;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCTSTR text)
{
    MenuItem* it = FindItem(menu, position, flags);
    if (!it)
        return FALSE;
    // A replaced sub-menu is destroyed unless the same handle is passed again.
    if (it->sub && it->sub != reinterpret_cast<HMENU>(item))
        DestroyMenu(it->sub);
    *it = MakeItem(flags, item, text);
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags)
{
    HMENU owner = nullptr;
    size_t index = 0;
    // Erases from the menu that holds the item, which by command may be a sub-menu. A removed
    // pop-up's sub-menu stays alive.
    if (!FindItem(menu, position, flags, &owner, &index))
        return FALSE;
    auto data = gf::ui::detail::Menu(owner);
    data->items.erase(data->items.begin() + static_cast<std::ptrdiff_t>(index));
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags)
{
    MenuItem* it = FindItem(menu, position, flags);
    if (!it)
        return FALSE;
    // The handle is read first, because RemoveMenu erases the item that the pointer refers to.
    HMENU sub = it->sub;
    RemoveMenu(menu, position, flags);
    if (sub)
        DestroyMenu(sub);
    return TRUE;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags)
{
    return ChangeState(menu, item, flags, MF_CHECKED);
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags)
{
    // Returns the previous disabled bits, or -1 as a BOOL when there is no such item.
    return static_cast<BOOL>(ChangeState(menu, item, flags, MF_GRAYED | MF_DISABLED));
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    const MenuItem* it = FindItem(menu, item, flags);
    if (!it)
        return static_cast<UINT>(-1);
    // For a pop-up, the low byte holds the flags and the bits above hold the sub-menu's item
    // count: a grayed pop-up with 3 items gives 0x311.
    if (it->sub)
        return (it->flags & 0xFF) | (static_cast<UINT>(GetMenuItemCount(it->sub)) << 8);
    return it->flags;
}

int GetMenuItemCount(HMENU menu)
{
    auto data = gf::ui::detail::Menu(menu);
    return data ? static_cast<int>(data->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position)
{
    auto data = gf::ui::detail::Menu(menu);
    if (!data || position < 0 || position >= static_cast<int>(data->items.size()))
        return static_cast<UINT>(-1);
    const MenuItem& it = data->items[static_cast<size_t>(position)];
    return it.sub ? static_cast<UINT>(-1) : it.id;
}

HMENU GetSubMenu(HMENU menu, int position)
{
    auto data = gf::ui::detail::Menu(menu);
    if (!data || position < 0 || position >= static_cast<int>(data->items.size()))
        return nullptr;
    return data->items[static_cast<size_t>(position)].sub;
}

int GetMenuString(HMENU menu, UINT item, LPTSTR buffer, int maxCount, UINT flags)
{
    const MenuItem* it = FindItem(menu, item, flags);
    if (!it)
        return 0;
    // Without a buffer the full length is returned. Otherwise the text is cut to maxCount - 1
    // units plus a terminator, so Open with maxCount 3 gives Op and returns 2.
    if (!buffer || maxCount <= 0)
        return static_cast<int>(it->text.size());
    const size_t n = std::min(it->text.size(), static_cast<size_t>(maxCount) - 1);
    std::copy_n(it->text.begin(), n, buffer);
    buffer[n] = 0;
    return static_cast<int>(n);
}

namespace gf::ui
{
void SetMenuLookup(MenuLookup lookup)
{
    // Stored atomically, so LoadMenu can read the pointer once without the store's lock.
    g_menus = lookup;
}

void SetAcceleratorLookup(AcceleratorLookup lookup)
{
    g_accelerators = lookup;
}

HMENU MenuFromTemplate(const MenuTemplate& items)
{
    HMENU menu = CreateMenu();
    for (const MenuItemTemplate& t : items)
    {
        // A template item without text becomes a separator. One with sub-items or id 0 becomes a
        // pop-up, built recursively and marked popup though created by CreateMenu. The rest become
        // commands.
        if (!t.text)
            AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        else if (!t.items.empty() || t.id == 0)
        {
            HMENU sub = MenuFromTemplate(t.items);
            gf::ui::detail::Menu(sub)->popup = true;
            AppendMenu(menu, MF_POPUP | t.flags, reinterpret_cast<UINT_PTR>(sub), t.text);
        }
        else
            AppendMenu(menu, MF_STRING | t.flags, t.id, t.text);
    }
    // The outer menu itself stays a non-popup menu, serving as a menu bar.
    return menu;
}
} // namespace gf::ui

HMENU LoadMenu(HINSTANCE, LPCTSTR name)
{
    const gf::ui::MenuLookup lookup = g_menus;
    // The instance is ignored. A name giving resource number 0, or no installed lookup, yields
    // null.
    const UINT id = gf::ui::ResourceNumber(name);
    const MenuTemplate* t = lookup && id ? lookup(id) : nullptr;
    return t ? gf::ui::MenuFromTemplate(*t) : nullptr;
}

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count)
{
    if (!entries || count <= 0)
        return nullptr;
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    const uintptr_t id = s.next++;
    // The entries are copied, so the caller's array need not outlive the call.
    s.accelerators[id].assign(entries, entries + count);
    return reinterpret_cast<HACCEL>(id);
}

BOOL DestroyAcceleratorTable(HACCEL table)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.accelerators.erase(Key(table)) ? TRUE : FALSE;
}

int CopyAcceleratorTable(HACCEL table, LPACCEL out, int count)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.accelerators.find(Key(table));
    if (it == s.accelerators.end())
        return 0;
    const int n = static_cast<int>(it->second.size());
    // A null out asks only for the count. Otherwise at most count entries are copied, and the
    // number copied is returned.
    if (!out)
        return n;
    const int copied = std::min(n, count);
    std::copy_n(it->second.begin(), copied, out);
    return copied;
}

HACCEL LoadAccelerators(HINSTANCE, LPCTSTR name)
{
    const gf::ui::AcceleratorLookup lookup = g_accelerators;
    const UINT id = gf::ui::ResourceNumber(name);
    const std::vector<ACCEL>* t = lookup && id ? lookup(id) : nullptr;
    return t ? CreateAcceleratorTable(t->data(), static_cast<int>(t->size())) : nullptr;
}

int TranslateAccelerator(HWND hwnd, HACCEL table, LPMSG msg)
{
    if (!msg || !IsWindow(hwnd))
        return 0;
    const bool keyDown = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    const bool character = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
    if (!keyDown && !character)
        return 0;
    std::vector<ACCEL> entries;
    {
        Store& s = TheStore();
        std::lock_guard<std::mutex> lock(s.mutex);
        auto it = s.accelerators.find(Key(table));
        if (it == s.accelerators.end())
            return 0;
        // The entries are copied and the lock is released before WM_COMMAND is sent, so the
        // command's handler may itself create or destroy tables.
        entries = it->second;
    }
    // Each key state's sign bit reports whether Shift, Ctrl or Alt is currently held.
    const BYTE mods = static_cast<BYTE>((GetKeyState(VK_SHIFT) < 0 ? FSHIFT : 0) |
                                        (GetKeyState(VK_CONTROL) < 0 ? FCONTROL : 0) |
                                        (GetKeyState(VK_MENU) < 0 ? FALT : 0));
    for (const ACCEL& a : entries)
    {
        bool match;
        // A virtual-key entry needs a key-down message and the exact modifier set, so an entry
        // with FCONTROL alone does not fire on Ctrl+Shift. A character entry compares the
        // character code, ignores Shift and Ctrl, and demands Alt only when FALT is set.
        if (a.fVirt & FVIRTKEY)
            match = keyDown && a.key == msg->wParam && (a.fVirt & (FSHIFT | FCONTROL | FALT)) == mods;
        else
            match = character && a.key == msg->wParam && (!(a.fVirt & FALT) || (mods & FALT));
        if (match)
        {
            // The first matching entry wins; a HIWORD of 1 marks the command as coming from an
            // accelerator.
            SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
            return 1;
        }
    }
    return 0;
}

BOOL CMenu::LoadMenu(UINT id)
{
    // A failed load gives null, which Attach rejects.
    return Attach(::LoadMenu(nullptr, MAKEINTRESOURCE(id)));
}

BOOL CMenu::Attach(HMENU menu)
{
    // Attach refuses when a handle is already held or the handle names no live menu. An attached
    // menu becomes owned and is destroyed along with this object.
    if (m_hMenu || !IsMenu(menu))
        return FALSE;
    m_hMenu = menu;
    m_owned = true;
    return TRUE;
}

HMENU CMenu::Detach()
{
    // Detach hands over the handle together with the duty to destroy it.
    m_owned = false;
    return std::exchange(m_hMenu, nullptr);
}

BOOL CMenu::DestroyMenu()
{
    // Sub-menu wrappers never own their handles, so deleting them leaves the sub-menus to be
    // destroyed along with the owned outer menu.
    for (CMenu* sub : m_subMenus)
        delete sub;
    m_subMenus.clear();
    const bool owned = m_owned;
    HMENU menu = Detach();
    // A handle that is not owned is only forgotten.
    return owned && menu ? ::DestroyMenu(menu) : FALSE;
}

CMenu* CMenu::GetSubMenu(int position)
{
    HMENU sub = ::GetSubMenu(m_hMenu, position);
    if (!sub)
        return nullptr;
    // Asking twice for the same sub-menu returns the same wrapper. Wrappers live until DestroyMenu
    // or this object's destructor.
    for (CMenu* w : m_subMenus)
        if (w->m_hMenu == sub)
            return w;
    auto* w = new CMenu;
    w->m_hMenu = sub; // a view of this menu's sub-menu: not owned
    m_subMenus.push_back(w);
    return w;
}

CString CMenu::GetMenuString(UINT item, UINT flags) const
{
    // First asks for the length, then fills a buffer with room for the terminator; a missing item
    // gives an empty string.
    const int n = ::GetMenuString(m_hMenu, item, nullptr, 0, flags);
    std::u16string text(static_cast<size_t>(n) + 1, u'\0');
    ::GetMenuString(m_hMenu, item, text.data(), n + 1, flags);
    text.resize(static_cast<size_t>(n));
    return CString(text.c_str());
}
