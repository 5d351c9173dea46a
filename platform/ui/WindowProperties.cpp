// What a window holds beside the tree: its text, its context help id, its named
// properties; and the system metrics.

#include "platform/ui/Window.h"
#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"
#include "platform/ui/UiState.h"
#include "platform/ui/WindowTree.h"
#include "platform/gdi/SurfaceDC.h"
#include "platform/gdi/Win32Gdi.h"
#include "platform/threads/WaitHub.h"

#include <algorithm>
#include <utility>
#include <cstring>

using namespace gf::ui;

namespace
{
using Lock = std::lock_guard<std::mutex>;
} // namespace

// Keeps the data a window holds beside the tree: a context help id and a list of named handles,
// each read or changed under the wait hub's mutex after the window is looked up by handle. Window
// text is not stored here; it goes through WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH, so the
// window's own procedure decides what is kept and returned. System metrics combine the screen DC's
// size with fixed values.
BOOL SetWindowContextHelpId(HWND hwnd, DWORD helpId)
{
    Lock lock(gf::wait::Mutex());
    auto win = FindWindowLocked(hwnd);
    if (!win)
        return FALSE;
    win->helpId = helpId;
    return TRUE;
}

// Returns 0 both for a dead handle and for a window whose id was never set, so callers cannot tell
// the two apart.
DWORD GetWindowContextHelpId(HWND hwnd)
{
    Lock lock(gf::wait::Mutex());
    auto win = FindWindowLocked(hwnd);
    return win ? win->helpId : 0;
}

BOOL SetWindowText(HWND hwnd, LPCTSTR text)
{
    // A dead handle gives FALSE without sending; otherwise the result is whatever the window
    // procedure returns for WM_SETTEXT, mapped to TRUE or FALSE.
    if (!IsWindow(hwnd))
        return FALSE;
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowText(HWND hwnd, LPTSTR buffer, int maxCount)
{
    if (!buffer || maxCount <= 0)
        return 0;
    // Cleared first so the caller sees an empty string if the window's procedure writes nothing
    // into the buffer.
    buffer[0] = 0;
    // maxCount travels as wParam, the buffer's capacity in characters including the terminator;
    // the return is the procedure's answer.
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount),
                                        reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd)
{
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

namespace
{
using PropList = std::vector<std::pair<std::u16string, HANDLE>>;

// The window's property list and the named entry in it (end when missing); null list for a dead window.
std::pair<PropList*, PropList::iterator> FindPropLocked(HWND hwnd, LPCTSTR name)
{
    auto win = FindWindowLocked(hwnd);
    // A null name is treated like a dead window, so SetProp, GetProp and RemoveProp all fail for
    // it.
    if (!win || !name)
        return {nullptr, {}};
    auto& list = win->props;
    // Linear search comparing whole strings exactly, so names that differ only in case are
    // different properties.
    return {&list, std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.first == name; })};
}
} // namespace

BOOL SetProp(HWND hwnd, LPCTSTR name, HANDLE data)
{
    Lock lock(gf::wait::Mutex());
    auto [list, it] = FindPropLocked(hwnd, name);
    if (!list)
        return FALSE;
    // An existing name is overwritten, so each name appears at most once; new names are appended.
    if (it != list->end())
        it->second = data;
    else
        list->emplace_back(name, data);
    return TRUE;
}

HANDLE GetProp(HWND hwnd, LPCTSTR name)
{
    Lock lock(gf::wait::Mutex());
    auto [list, it] = FindPropLocked(hwnd, name);
    // nullptr means either no such property or a property stored as nullptr.
    return list && it != list->end() ? it->second : nullptr;
}

HANDLE RemoveProp(HWND hwnd, LPCTSTR name)
{
    Lock lock(gf::wait::Mutex());
    auto [list, it] = FindPropLocked(hwnd, name);
    if (!list || it == list->end())
        return nullptr;
    // Read before the erase, which invalidates the iterator.
    HANDLE v = it->second;
    list->erase(it);
    return v;
}

int GetSystemMetrics(int index)
{
    // The screen size is fetched on every call, and the DC is released before the switch; without
    // a screen DC a fixed size is used.
    HDC screen = GetDC(nullptr);
    const int w = screen ? GetDeviceCaps(screen, HORZRES) : 1920;
    const int h = screen ? GetDeviceCaps(screen, VERTRES) : 1080;
    if (screen)
        ReleaseDC(nullptr, screen);
    switch (index)
    {
    // All four width kinds report the same single screen width, consistent with one monitor being
    // reported below.
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXMAXIMIZED:
    case SM_CXVIRTUALSCREEN:
        return w;
    case SM_CYSCREEN:
    case SM_CYFULLSCREEN:
    case SM_CYMAXIMIZED:
    case SM_CYVIRTUALSCREEN:
        return h;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return 17;
    case SM_CYCAPTION:
        return 23;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYMENU:
        return 20;
    case SM_CXSIZE:
    case SM_CYSIZE:
        return 18;
    case SM_CXMIN:
        return 112;
    case SM_CYMIN:
        return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    case SM_MOUSEPRESENT:
    case SM_CMONITORS:
        return 1;
    case SM_CMOUSEBUTTONS:
        return 3;
    // Any index not listed yields 0.
    default:
        return 0;
    }
}
