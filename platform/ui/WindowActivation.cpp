// Showing, enabling and activating windows, and the foreground window.

#include "platform/ui/Window.h"
#include "platform/ui/Dialog.h"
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

// The style, rectangle and restore rectangle are copied under the lock, and the lock is released
// before any message is sent. The window procedure runs inside SendMessage and may call functions
// here that take the same std::mutex, which is not recursive. The return value is the earlier
// visibility, not success.
BOOL ShowWindow(HWND hwnd, int cmd)
{
    DWORD style;
    RECT rect{}, restore{};
    {
        Lock lock(gf::wait::Mutex());
        auto win = FindWindowLocked(hwnd);
        if (!win)
            return FALSE;
        style = win->style;
        rect = win->rect;
        restore = win->restore;
    }
    const bool wasVisible = (style & WS_VISIBLE) != 0;
    const bool show = cmd != SW_HIDE;
    // Only visibility changes by default; the maximise and restore branches below clear SWP_NOSIZE
    // and SWP_NOMOVE when the window has to move.
    UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
    // These commands, and hiding, leave activation alone. Otherwise SetWindowPos activates a
    // top-level window that becomes visible.
    if (cmd == SW_SHOWNA || cmd == SW_SHOWNOACTIVATE || cmd == SW_SHOWMINNOACTIVE || cmd == SW_HIDE)
        flags |= SWP_NOACTIVATE;
    // WM_SHOWWINDOW is sent only when visibility actually changes, and it goes out while
    // WS_VISIBLE still has its old value.
    if (show != wasVisible)
        SendMessage(hwnd, WM_SHOWWINDOW, show, 0);
    {
        Lock lock(gf::wait::Mutex());
        // The WM_SHOWWINDOW handler may have destroyed the window, so it is looked up again; if it
        // is gone, SetWindowPos below returns FALSE and that result is ignored.
        if (auto win = FindWindowLocked(hwnd))
        {
            // Showing or hiding as it is keeps a maximised or minimised window so.
            if (cmd != SW_SHOW && cmd != SW_SHOWNA && cmd != SW_HIDE)
            {
                // SW_SHOWMAXIMIZED and SW_MAXIMIZE share the value 3. SW_RESTORE and SW_SHOWNORMAL
                // clear both bits and set neither.
                win->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
                if (cmd == SW_SHOWMAXIMIZED)
                    win->style |= WS_MAXIMIZE;
                else if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE)
                    win->style |= WS_MINIMIZE;
            }
            // The restore rectangle is saved only when the window was not already maximised, so
            // maximising twice keeps the first rectangle. Child windows never record one.
            if (cmd == SW_SHOWMAXIMIZED && !(style & (WS_MAXIMIZE | WS_CHILD)))
                win->restore = rect;
        }
    }
    // A top-level window maximised fills the screen; restored, it returns to where it was.
    const bool top = !(style & WS_CHILD);
    // This tests the style from before the call, so maximising an already maximised window falls
    // through to a plain show. On a 1920x1080 screen the new window rectangle is {0,0,1920,1080}.
    if (top && cmd == SW_SHOWMAXIMIZED && !(style & WS_MAXIMIZE))
    {
        flags &= ~static_cast<UINT>(SWP_NOSIZE | SWP_NOMOVE);
        SetWindowPos(hwnd, nullptr, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), flags);
        return wasVisible ? TRUE : FALSE;
    }
    const bool restoring = cmd != SW_SHOW && cmd != SW_SHOWNA && cmd != SW_HIDE && cmd != SW_SHOWMAXIMIZED &&
                           cmd != SW_MINIMIZE && cmd != SW_SHOWMINIMIZED && cmd != SW_SHOWMINNOACTIVE;
    // A saved rectangle of {100,50,900,650} gives SetWindowPos(100, 50, 800, 600). An empty saved
    // rectangle falls through with the old size, although WS_MAXIMIZE has already been cleared.
    if (top && restoring && (style & WS_MAXIMIZE) && restore.right > restore.left && restore.bottom > restore.top)
    {
        flags &= ~static_cast<UINT>(SWP_NOSIZE | SWP_NOMOVE);
        SetWindowPos(hwnd, nullptr, restore.left, restore.top, restore.right - restore.left,
                     restore.bottom - restore.top, flags);
        return wasVisible ? TRUE : FALSE;
    }
    // The zero position and size are ignored because SWP_NOSIZE and SWP_NOMOVE are still set.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, flags);
    return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    Lock lock(gf::wait::Mutex());
    auto win = FindWindowLocked(hwnd);
    return win && IsVisibleLocked(*win) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    bool wasDisabled;
    bool dropFocus = false, dropCapture = false;
    {
        Lock lock(gf::wait::Mutex());
        auto win = FindWindowLocked(hwnd);
        if (!win)
            return FALSE;
        wasDisabled = (win->style & WS_DISABLED) != 0;
        // This is true when the window is already in the state asked for; the function then
        // returns early and sends no WM_ENABLE. For example, with enable TRUE on an enabled
        // window, both sides are false.
        if (wasDisabled == !enable)
            return wasDisabled;
        if (enable)
            win->style &= ~WS_DISABLED;
        else
            win->style |= WS_DISABLED;
        UiState& st = State();
        // The focus is dropped only when disabling, and only when it rests on the window or on one
        // of its descendants.
        dropFocus = !enable && st.focus && (st.focus == hwnd || IsChildLockedHelper(hwnd, st.focus));
        dropCapture = !enable && st.capture == hwnd;
    }
    // Focus and capture are changed after the lock is released, because both send messages.
    if (dropFocus)
    {
        // A control of a dialog hands the focus on; elsewhere it goes nowhere.
        if (gf::ui::IsDialogChild(hwnd))
            gf::ui::PassFocusOn(hwnd);
        else
            SetFocus(nullptr);
    }
    if (dropCapture)
        ReleaseCapture();
    // WM_ENABLE arrives after the window has already lost the focus and the capture.
    SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    Lock lock(gf::wait::Mutex());
    auto win = FindWindowLocked(hwnd);
    return win && IsEnabledLocked(*win) ? TRUE : FALSE;
}

// A dead handle reads a style of 0 and so gives FALSE.
BOOL IsIconic(HWND hwnd)
{
    return (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd)
{
    return (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_MAXIMIZE) ? TRUE : FALSE;
}

bool gf::ui::RestoredWindowRect(HWND hwnd, RECT* rect)
{
    Lock lock(gf::wait::Mutex());
    auto win = FindWindowLocked(hwnd);
    // This needs the maximise bit and a non-empty saved rectangle; a null rect pointer also gives
    // false.
    if (!rect || !win || !(win->style & WS_MAXIMIZE) || win->restore.right <= win->restore.left ||
        win->restore.bottom <= win->restore.top)
        return false;
    *rect = win->restore;
    return true;
}

namespace
{
// The window that gets the focus as `top` is activated without it: the one that last had
// it there, while it is still there to take it; else `top` itself.
HWND FocusOnActivation(HWND top)
{
    HWND was;
    {
        Lock lock(gf::wait::Mutex());
        auto win = FindWindowLocked(top);
        was = win ? win->lastFocus : nullptr;
    }
    // The checks below take the lock themselves, so it is released first. The remembered window
    // must be top or a visible descendant of it.
    if (!was || (was != top && !IsChild(top, was)) || !IsWindowVisible(was))
        return top;
    // Every window from the remembered one up to top, excluding top, must be enabled. One disabled
    // window in between sends the focus to top.
    for (HWND h = was; h && h != top; h = GetParent(h))
        if (!IsWindowEnabled(h))
            return top;
    return was;
}

HWND Activate(HWND hwnd, bool giveFocus)
{
    HWND old;
    // Activating a child activates its root. A null hwnd clears the active window, and the old one
    // receives WA_INACTIVE.
    HWND top = hwnd ? GetAncestor(hwnd, GA_ROOT) : nullptr;
    // hwnd was given but has no root, so nothing changes.
    if (hwnd && !top)
        return nullptr;
    {
        Lock lock(gf::wait::Mutex());
        old = State().active;
        // No messages are sent when the window is already active.
        if (old == top)
            return old;
        State().active = top;
        if (top)
        {
            // The active window goes on top of its z-order group.
            if (auto win = FindWindowLocked(top))
            {
                RemoveFromSiblingsLocked(*win);
                InsertOnTopLocked(*win);
                // The first owner in the chain remembers its last active pop-up.
                auto root = win;
                // The owner chain is climbed to a window with no owner, or one whose owner is
                // gone. For example, if A owns B and B owns C, activating C sets A's
                // lastActivePopup to C. A window without an owner records itself.
                while (root->owner)
                {
                    auto owner = FindWindowLocked(root->owner);
                    if (!owner)
                        break;
                    root = owner;
                }
                root->lastActivePopup = top;
            }
        }
    }
    // The window losing activation receives the new one in lParam, and the window gaining it
    // receives the old one.
    if (old)
        SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(top));
    if (top)
    {
        SendMessage(top, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
        HWND focus = GetFocus();
        // The active window is checked again because a WM_ACTIVATE handler may have activated
        // another window. Focus that is already inside top stays where it is.
        if (giveFocus && GetActiveWindow() == top && focus != top && !IsChild(top, focus))
            SetFocus(FocusOnActivation(top));
    }
    return old;
}
} // namespace

HWND SetActiveWindow(HWND hwnd)
{
    return Activate(hwnd, true);
}

void gf::ui::ActivateForFocus(HWND top)
{
    // This changes activation but never moves the focus.
    Activate(top, false);
}

HWND GetActiveWindow()
{
    Lock lock(gf::wait::Mutex());
    return State().active;
}

HWND GetLastActivePopup(HWND hwnd)
{
    Lock lock(gf::wait::Mutex());
    auto win = FindWindowLocked(hwnd);
    if (!win)
        return nullptr;
    auto popup = FindWindowLocked(win->lastActivePopup);
    // When the stored handle finds no live window, or the pop-up is being destroyed or lacks
    // WS_VISIBLE, hwnd itself is returned.
    if (!popup || popup->destroying || !(popup->style & WS_VISIBLE))
        return hwnd;
    return win->lastActivePopup;
}
