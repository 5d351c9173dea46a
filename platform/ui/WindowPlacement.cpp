// Placement of windows: position, size and z-order (SetWindowPos and its kin), the client
// area the window asks for, and coordinates between windows and the screen.

#include "platform/ui/Window.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Input.h"
#include "platform/ui/ModalRun.h"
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

namespace
{
RECT Offset(RECT r, int dx, int dy)
{
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Asks the window for its client area within `after` (parent client or screen coordinates) and
// returns it in window coordinates, kept inside the window.
RECT CalcClient(HWND hwnd, const RECT& after, const RECT& before, const RECT& oldClient, WINDOWPOS* wp)
{
    NCCALCSIZE_PARAMS p{};
    p.rgrc[0] = after;
    p.rgrc[1] = before;
    // The old client rectangle is kept in window coordinates, so it is shifted by the old window
    // origin. For example, before at (10,20) and an old client at (2,30) give rgrc[2] starting at
    // (12,50).
    p.rgrc[2] = Offset(oldClient, before.left, before.top);
    p.lppos = wp;
    SendMessage(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
    const int w = after.right - after.left, h = after.bottom - after.top;
    // The reply is converted back to window coordinates and clamped into the window. For example,
    // after {100,100,400,300} (300x200) and a reply {95,130,410,290} give {-5,30,310,190}, which
    // clamps to {0,30,300,190}. Any WVR_ return value is ignored.
    RECT c = Offset(p.rgrc[0], -after.left, -after.top);
    c.left = std::clamp<LONG>(c.left, 0, w);
    c.top = std::clamp<LONG>(c.top, 0, h);
    c.right = std::clamp<LONG>(c.right, c.left, w);
    c.bottom = std::clamp<LONG>(c.bottom, c.top, h);
    return c;
}
} // namespace

namespace gf::ui
{
RECT InitialClient(HWND hwnd)
{
    RECT r;
    {
        Lock lock(gf::wait::Mutex());
        auto win = FindWindowLocked(hwnd);
        if (!win)
            return RECT{};
        r = win->rect;
    }
    RECT proposed = r;
    // With wParam FALSE the message carries one RECT, the current window rectangle, which the
    // handler replaces with the client rectangle.
    SendMessage(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&proposed));
    const int w = r.right - r.left, h = r.bottom - r.top;
    RECT c = Offset(proposed, -r.left, -r.top);
    c.left = std::clamp<LONG>(c.left, 0, w);
    c.top = std::clamp<LONG>(c.top, 0, h);
    c.right = std::clamp<LONG>(c.right, c.left, w);
    c.bottom = std::clamp<LONG>(c.bottom, c.top, h);
    // The lock is taken again after the message, because the handler may have destroyed the
    // window; c is returned either way. ncDirty is set only for windows that have a frame.
    Lock lock(gf::wait::Mutex());
    if (auto win = FindWindowLocked(hwnd))
    {
        win->client = c;
        win->ncDirty = win->HasFrame();
    }
    return c;
}
} // namespace gf::ui

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    // SWP_NOMOVE and SWP_NOSIZE are filled with the current values below, so the
    // WM_WINDOWPOSCHANGING handler sees real numbers.
    WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
    RECT before, oldClient;
    DWORD style;
    {
        Lock lock(gf::wait::Mutex());
        auto win = FindWindowLocked(hwnd);
        if (!win)
            return FALSE;
        before = win->rect;
        oldClient = win->client;
        style = win->style;
        if (flags & SWP_NOMOVE)
        {
            wp.x = before.left;
            wp.y = before.top;
        }
        if (flags & SWP_NOSIZE)
        {
            wp.cx = before.right - before.left;
            wp.cy = before.bottom - before.top;
        }
    }
    // Showing and hiding count only for a real change, and they come from the caller's flags. A
    // handler that edits the show or hide bits in wp.flags does not affect them.
    const bool showing = (flags & SWP_SHOWWINDOW) && !(style & WS_VISIBLE);
    const bool hiding = (flags & SWP_HIDEWINDOW) && (style & WS_VISIBLE);
    // Everything after this point reads wp, which the handler may have changed, rather than the
    // arguments.
    if (!(wp.flags & SWP_NOSENDCHANGING))
        SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    wp.cx = std::max(wp.cx, 0);
    wp.cy = std::max(wp.cy, 0);
    const RECT after{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
    // Only a size change asks for a new client area. A pure move keeps the old client, which is
    // still valid because it is in window coordinates.
    const bool resized = (after.right - after.left) != (before.right - before.left) ||
                         (after.bottom - after.top) != (before.bottom - before.top);
    const bool frameChanged = (wp.flags & SWP_FRAMECHANGED) != 0;
    const RECT client = resized || frameChanged ? CalcClient(hwnd, after, before, oldClient, &wp) : oldClient;
    // This compares the client origin in parent coordinates. A frame change that grows the top
    // border from 0 to 20 sends WM_MOVE even though the window itself stays put.
    const bool moved = after.left + client.left != before.left + oldClient.left ||
                       after.top + client.top != before.top + oldClient.top;
    const bool sized = resized || (client.right - client.left) != (oldClient.right - oldClient.left) ||
                       (client.bottom - client.top) != (oldClient.bottom - oldClient.top);
    HWND parent = nullptr;
    bool wasVisible = false;
    std::vector<HWND> risen; // siblings that went above the window
    {
        Lock lock(gf::wait::Mutex());
        auto win = FindWindowLocked(hwnd);
        if (!win)
            return FALSE;
        wasVisible = IsVisibleLocked(*win);
        parent = win->parent;
        win->rect = after;
        win->client = client;
        if (!win->HasFrame())
            win->ncDirty = false;
        if (showing)
            win->style |= WS_VISIBLE;
        if (hiding)
            win->style &= ~WS_VISIBLE;
        if (!(wp.flags & SWP_NOZORDER))
        {
            const auto& siblings = SiblingsLocked(*win);
            // The siblings above the window are recorded before it is moved, so that the list can
            // be compared with the new order.
            const std::vector<HWND> above(siblings.begin(), std::find(siblings.begin(), siblings.end(), hwnd));
            const HWND insert = wp.hwndInsertAfter;
            // The topmost flag is changed only for top-level windows.
            if (!win->parent && insert == HWND_TOPMOST)
                win->exStyle |= WS_EX_TOPMOST;
            else if (!win->parent && insert == HWND_NOTOPMOST)
                win->exStyle &= ~WS_EX_TOPMOST;
            RemoveFromSiblingsLocked(*win);
            auto& list = SiblingsLocked(*win);
            // The list is kept topmost first, so the bottom is its end.
            if (insert == HWND_BOTTOM)
                list.push_back(hwnd);
            else if (insert == HWND_TOP || insert == HWND_TOPMOST || insert == HWND_NOTOPMOST)
                InsertOnTopLocked(*win);
            else
            {
                auto it = std::find(list.begin(), list.end(), insert);
                // The window goes right after the given sibling; a sibling not in the list puts it
                // at the front.
                list.insert(it == list.end() ? list.begin() : it + 1, hwnd);
            }
            // This applies to child windows only: the siblings now above that were not above
            // before. Each must repaint the part of the window it now covers. For top-level
            // windows the list stays empty.
            for (auto it = list.begin(); win->parent && it != list.end() && *it != hwnd; ++it)
            {
                if (std::find(above.begin(), above.end(), *it) == above.end())
                    risen.push_back(*it);
            }
        }
    }
    ResizeSurface(hwnd);
    const bool redraw = !(wp.flags & SWP_NOREDRAW);
    if (redraw && (moved || sized || showing || hiding || !(wp.flags & SWP_NOZORDER) || frameChanged))
    {
        // What the window uncovered is painted again by whatever shows there now, the parent
        // and its other children alike; what it covers now, by the window (and a parent that
        // does not clip it).
        const bool visible = IsWindowVisible(hwnd);
        // The old area is invalidated only if the window was showing before the move.
        if (parent && wasVisible)
            InvalidateUncovered(parent, before, visible ? &after : nullptr, risen);
        if (visible)
        {
            if (parent)
                InvalidateRect(parent, &after, TRUE);
            RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        }
    }
    else if (frameChanged || resized)
    {
        // Without redrawing the client, a new frame is still drawn.
        InvalidateFrame(hwnd);
    }
    bool passFocus = false;
    // Capture and leave tracking are cleared directly under the lock, without messages.
    if (hiding)
    {
        Lock lock(gf::wait::Mutex());
        UiState& st = State();
        // A hidden window keeps no capture and no mouse tracking.
        if (st.capture == hwnd)
            st.capture = nullptr;
        if (st.trackLeave == hwnd)
            st.trackLeave = nullptr;
        // Only a child window whose subtree holds the focus passes it on.
        passFocus = (style & WS_CHILD) && st.focus && (st.focus == hwnd || IsChildLockedHelper(hwnd, st.focus));
    }
    // A hidden child keeps no focus: a dialog's control hands it to the next control.
    if (passFocus)
        gf::ui::PassFocusOn(hwnd);
    // A window that shows while a modal dialog runs waits, disabled and inactive, for its end.
    const bool held = showing && !parent && gf::ui::HoldShownWindow(hwnd);
    // A top-level window that becomes visible is activated, unless SWP_NOACTIVATE is set or the
    // window is held while a modal dialog runs.
    if (showing && !parent && !held && !(wp.flags & SWP_NOACTIVATE))
        SetActiveWindow(hwnd);
    SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    if (moved)
        SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(after.left + client.left, after.top + client.top));
    // This uses the style from before the call. ShowWindow sets WS_MAXIMIZE before calling here,
    // so a maximise reports SIZE_MAXIMIZED, and SIZE_MINIMIZED is never sent.
    if (sized)
        SendMessage(hwnd, WM_SIZE, (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED,
                    MAKELPARAM(client.right - client.left, client.bottom - client.top));
    // TRUE is returned even if a message handler destroyed the window after the second update.
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    // The z-order is kept and the window is never activated. With repaint FALSE a resize only
    // invalidates the frame.
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL CenterWindow(HWND hwnd, HWND alternate)
{
    RECT me, area;
    if (!GetWindowRect(hwnd, &me))
        return FALSE;
    HWND around = alternate ? alternate : GetParent(hwnd);
    const bool child = (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) != 0;
    // A window off the screen (hidden, or minimised) gives no place to centre a top-level
    // window over: the screen does (a question asked before the main window shows).
    if (around && !child && (!IsWindowVisible(around) || IsIconic(around)))
        around = nullptr;
    if (!around || !GetWindowRect(around, &area))
        area = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const int w = me.right - me.left, h = me.bottom - me.top;
    // The window's size is centred in the area, with integer division rounding toward zero. A
    // 400x300 window on {0,0,1920,1080} goes to (760,390); a window larger than the area gets a
    // negative position.
    POINT p{area.left + (area.right - area.left - w) / 2, area.top + (area.bottom - area.top - h) / 2};
    // The centre is computed in screen coordinates, so a child converts it to its own parent's
    // client coordinates, even when alternate was used as the area.
    if (child)
        ScreenToClient(GetParent(hwnd), &p);
    return SetWindowPos(hwnd, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    Lock lock(gf::wait::Mutex());
    auto win = FindWindowLocked(hwnd);
    if (!win || !rect)
        return FALSE;
    *rect = win->ClientRect();
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    Lock lock(gf::wait::Mutex());
    auto win = FindWindowLocked(hwnd);
    if (!win || !rect)
        return FALSE;
    // ScreenOriginLocked is the client origin on the screen, and moving back by the client offset
    // gives the window corner. For example, a client origin at (110,140) with a client offset of
    // (5,30) puts the window at (105,110).
    POINT o = ScreenOriginLocked(*win);
    o.x -= win->client.left;
    o.y -= win->client.top;
    *rect = RECT{o.x, o.y, o.x + win->Width(), o.y + win->Height()};
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    // A null handle stands for the screen, with its origin at (0,0).
    POINT a{0, 0}, b{0, 0};
    {
        Lock lock(gf::wait::Mutex());
        auto f = from ? FindWindowLocked(from) : nullptr;
        auto t = to ? FindWindowLocked(to) : nullptr;
        // A dead handle returns 0, which is also what a mapping with no offset returns.
        if ((from && !f) || (to && !t))
            return 0;
        if (f)
            a = ScreenOriginLocked(*f);
        if (t)
            b = ScreenOriginLocked(*t);
    }
    const int dx = a.x - b.x, dy = a.y - b.y;
    // With a null points array only the offset is computed.
    for (UINT i = 0; points && i < count; ++i)
    {
        points[i].x += dx;
        points[i].y += dy;
    }
    // Each offset is truncated to 16 bits, so a dx of -5 becomes 0xFFFB in the low word.
    return MAKELONG(static_cast<WORD>(static_cast<short>(dx)), static_cast<WORD>(static_cast<short>(dy)));
}

BOOL ClientToScreen(HWND hwnd, LPPOINT pt)
{
    // The handle is checked here because MapWindowPoints returns 0 both for failure and for a zero
    // offset.
    if (!pt || !IsWindow(hwnd))
        return FALSE;
    MapWindowPoints(hwnd, nullptr, pt, 1);
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT pt)
{
    if (!pt || !IsWindow(hwnd))
        return FALSE;
    MapWindowPoints(nullptr, hwnd, pt, 1);
    return TRUE;
}
