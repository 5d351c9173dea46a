// The window tree: linking and unlinking windows, the sibling lists, the walk up and
// down the tree (relatives, enumeration, the window at a point) and the origins of windows.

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

namespace gf::ui
{
namespace
{
// Keeps the window tree: each window names its parent and holds an ordered child list, while
// windows without a parent live in the shared top-level list. Each sibling list is z-order, first
// on top, and top-level windows marked topmost are kept ahead of the others. Functions ending in
// Locked expect the wait hub's mutex to be held; the public calls take it themselves, and the
// enumerators copy handle lists under the lock and call back without it. A window's rect is placed
// in its parent's client area (screen for top-level windows) and its client rect is an offset
// inside its own rect, so origins and hit tests add or subtract these offsets level by level.
bool IsTopmostLocked(HWND h)
{
    auto w = FindWindowLocked(h);
    return w && (w->exStyle & WS_EX_TOPMOST);
}

bool Contains(const RECT& r, POINT p)
{
    // Half-open: for a rect from 0 to 10, x = 9 is inside and x = 10 is not.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
} // namespace

std::vector<HWND>& SiblingsLocked(const WindowData& win)
{
    // A window whose parent handle no longer resolves falls back to the top-level list.
    if (win.parent)
    {
        if (auto p = FindWindowLocked(win.parent))
            return p->children;
    }
    return State().topLevel;
}

// Puts the window into its sibling list: first, or (top-level) first below the topmost ones.
void InsertOnTopLocked(WindowData& win)
{
    auto& list = SiblingsLocked(win);
    auto at = list.begin();
    // Example: with [T1, T2, A] where T1 and T2 are topmost, a new non-topmost top-level window
    // goes before A, at index 2; children and topmost windows go to the very front.
    if (!win.parent && !(win.exStyle & WS_EX_TOPMOST))
        at = std::find_if(list.begin(), list.end(), [](HWND h) { return !IsTopmostLocked(h); });
    list.insert(at, win.hwnd);
}

void RemoveFromSiblingsLocked(WindowData& win)
{
    // Removes every occurrence of the handle from the list it currently belongs to.
    std::erase(SiblingsLocked(win), win.hwnd);
}

bool IsChildLockedHelper(HWND parent, HWND hwnd)
{
    auto w = FindWindowLocked(hwnd);
    // Only windows strictly above hwnd count, so a window is not its own child; the walk stops
    // when a parent lookup fails.
    while (w && w->parent)
    {
        if (w->parent == parent)
            return true;
        w = FindWindowLocked(w->parent);
    }
    return false;
}

WindowLeftovers::~WindowLeftovers()
{
    // Owns what UnlinkWindowLocked took from the window and destroys each non-null piece when the
    // holder goes away.
    if (surface)
        cairo_surface_destroy(surface);
    if (update)
        cairo_region_destroy(update);
    if (damage)
        cairo_region_destroy(damage);
}

void LinkWindowLocked(WindowData& win)
{
    InsertOnTopLocked(win);
}

void UnlinkWindowLocked(WindowData& win, WindowLeftovers& out)
{
    RemoveFromSiblingsLocked(win);
    UiState& st = State();
    // Every global slot naming the window is cleared so none of them later points at a destroyed
    // window.
    for (HWND* h : {&st.active, &st.focus, &st.capture, &st.trackLeave, &st.hover, &st.lastClickWnd})
    {
        if (*h == win.hwnd)
            *h = nullptr;
    }
    // exchange nulls the window's pointers, so each resource is owned by out alone.
    out.surface = std::exchange(win.surface, nullptr);
    out.update = std::exchange(win.update, nullptr);
    out.damage = std::exchange(win.damage, nullptr);
}

bool IsVisibleLocked(const WindowData& win)
{
    const WindowData* w = &win;
    // Visible only if the window and every ancestor carry WS_VISIBLE; a parent that cannot be
    // found makes the result false.
    while (w)
    {
        if (!(w->style & WS_VISIBLE))
            return false;
        if (!w->parent)
            return true;
        auto p = FindWindowLocked(w->parent);
        w = p.get();
    }
    return false;
}

bool IsEnabledLocked(const WindowData& win)
{
    // Looks at the window's own style only, not at its ancestors.
    return !(win.style & WS_DISABLED);
}

std::shared_ptr<WindowData> TopLevelLocked(const WindowData& win)
{
    // Looked up again by handle to get a shared owner; returns null if the window itself is not
    // registered, and a missing parent ends the walk at the last window found.
    auto w = FindWindowLocked(win.hwnd);
    while (w && w->parent)
    {
        auto p = FindWindowLocked(w->parent);
        if (!p)
            break;
        w = p;
    }
    return w;
}

POINT TopOriginLocked(const WindowData& win)
{
    POINT o{win.client.left, win.client.top};
    const WindowData* w = &win;
    std::shared_ptr<WindowData> hold;
    // Example: a child with client offset (0,0) at rect.left 10 in a parent whose client left is 4
    // gives x = 0 + 10 + 4 = 14 within the top-level window; hold keeps each parent alive while w
    // points into it.
    while (w && w->parent)
    {
        hold = FindWindowLocked(w->parent);
        if (!hold)
            break;
        o.x += w->rect.left + hold->client.left;
        o.y += w->rect.top + hold->client.top;
        w = hold.get();
    }
    return o;
}

POINT ScreenOriginLocked(const WindowData& win)
{
    POINT o = TopOriginLocked(win);
    if (auto top = TopLevelLocked(win))
    {
        // Adding the top-level rect turns the result into screen coordinates, e.g. 14 + 100 = 114
        // for a top-level window at x = 100.
        o.x += top->rect.left;
        o.y += top->rect.top;
    }
    return o;
}
} // namespace gf::ui

using namespace gf::ui;

namespace
{
using Lock = std::lock_guard<std::mutex>;

// The deepest window at a point of `win` (window coordinates), descending into the
// client areas of children that pass `ok`.
HWND DeepestLocked(const WindowData& win, POINT windowPt, bool (*ok)(const WindowData&))
{
    // The point is shifted into client coordinates; outside the client area, on a frame or
    // caption, the window itself is the answer.
    const POINT pt{windowPt.x - win.client.left, windowPt.y - win.client.top};
    if (!Contains(win.ClientRect(), pt))
        return win.hwnd;
    // Children are tried in z-order, so the first that passes `ok` and contains the point wins; a
    // covering child that fails `ok` is skipped, letting one below it answer.
    for (HWND c : win.children)
    {
        auto child = FindWindowLocked(c);
        if (!child || !ok(*child) || !Contains(child->rect, pt))
            continue;
        return DeepestLocked(*child, POINT{pt.x - child->rect.left, pt.y - child->rect.top}, ok);
    }
    return win.hwnd;
}

bool VisibleAndEnabled(const WindowData& w)
{
    return (w.style & WS_VISIBLE) && !(w.style & WS_DISABLED);
}

void EnumTree(HWND parent, std::vector<HWND>& out)
{
    // The children are copied under the lock and the lock is dropped before recursing, giving a
    // depth-first, parent-before-children list; a window gone by then contributes no descendants.
    std::vector<HWND> kids;
    {
        Lock lock(gf::wait::Mutex());
        if (auto w = FindWindowLocked(parent))
            kids = w->children;
    }
    for (HWND k : kids)
    {
        out.push_back(k);
        EnumTree(k, out);
    }
}
} // namespace

namespace gf::ui
{
HWND DeepestTargetLocked(const WindowData& win, POINT windowPt)
{
    return DeepestLocked(win, windowPt, VisibleAndEnabled);
}
} // namespace gf::ui

HWND GetWindow(HWND hwnd, UINT cmd)
{
    Lock lock(gf::wait::Mutex());
    auto win = FindWindowLocked(hwnd);
    if (!win)
        return nullptr;
    // GW_OWNER and GW_CHILD are answered from the window itself; the other commands search its
    // sibling list, where NEXT moves down the z-order and PREV moves up.
    if (cmd == GW_OWNER)
        return win->owner;
    if (cmd == GW_CHILD)
        return win->children.empty() ? nullptr : win->children.front();
    const auto& list = SiblingsLocked(*win);
    auto it = std::find(list.begin(), list.end(), hwnd);
    if (it == list.end())
        return nullptr;
    switch (cmd)
    {
    case GW_HWNDFIRST:
        return list.front();
    case GW_HWNDLAST:
        return list.back();
    case GW_HWNDNEXT:
        return it + 1 == list.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return it == list.begin() ? nullptr : *(it - 1);
    default:
        return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd)
{
    // A null handle means the desktop: the answer is the first, top-most, top-level window.
    if (hwnd)
        return GetWindow(hwnd, GW_CHILD);
    Lock lock(gf::wait::Mutex());
    return State().topLevel.empty() ? nullptr : State().topLevel.front();
}

HWND GetAncestor(HWND hwnd, UINT flags)
{
    Lock lock(gf::wait::Mutex());
    auto win = FindWindowLocked(hwnd);
    if (!win)
        return nullptr;
    switch (flags)
    {
    case GA_PARENT:
        return win->parent;
    case GA_ROOT:
        return TopLevelLocked(*win)->hwnd;
    case GA_ROOTOWNER:
    {
        auto w = TopLevelLocked(*win);
        // Follows owners from each top-level window until there is none or it cannot be found,
        // then returns that root.
        while (w->owner)
        {
            auto o = FindWindowLocked(w->owner);
            if (!o)
                break;
            w = TopLevelLocked(*o);
        }
        return w->hwnd;
    }
    default:
        return nullptr;
    }
}

HWND SetParent(HWND hwnd, HWND newParent)
{
    HWND old = nullptr;
    {
        Lock lock(gf::wait::Mutex());
        auto win = FindWindowLocked(hwnd);
        auto parent = FindWindowLocked(newParent);
        // Only children move: a top-level window's surface is its own.
        if (!win || !parent || !win->parent || !(win->style & WS_CHILD) || hwnd == newParent ||
            IsChildLockedHelper(hwnd, newParent))
            return nullptr;
        old = win->parent;
        if (old == newParent)
            return old;
        RemoveFromSiblingsLocked(*win);
        win->parent = newParent;
        // The moved child goes to the top of the new parent's z-order.
        InsertOnTopLocked(*win);
    }
    // What the child covered in its old parent shows again; in the new one it is drawn anew.
    RedrawWindow(old, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    // Both redraws run after the lock scope has ended.
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return old;
}

BOOL IsChild(HWND parent, HWND hwnd)
{
    Lock lock(gf::wait::Mutex());
    return IsChildLockedHelper(parent, hwnd) ? TRUE : FALSE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam)
{
    if (!proc)
        return FALSE;
    std::vector<HWND> all;
    // The whole list is taken before any callback, so windows created during enumeration are not
    // visited; a callback returning false stops it with FALSE.
    EnumTree(parent, all);
    for (HWND h : all)
    {
        // Windows destroyed by an earlier call are skipped.
        if (IsWindow(h) && !proc(h, lParam))
            return FALSE;
    }
    return TRUE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam)
{
    if (!proc)
        return FALSE;
    std::vector<HWND> tops;
    {
        Lock lock(gf::wait::Mutex());
        // Only top-level windows are visited, without descending into children.
        tops = State().topLevel;
    }
    for (HWND h : tops)
    {
        if (IsWindow(h) && !proc(h, lParam))
            return FALSE;
    }
    return TRUE;
}

HWND GetDlgItem(HWND parent, int id)
{
    Lock lock(gf::wait::Mutex());
    auto win = FindWindowLocked(parent);
    if (!win)
        return nullptr;
    // Only direct children are searched, in z-order, and the first matching id wins.
    for (HWND c : win->children)
    {
        auto child = FindWindowLocked(c);
        if (child && child->id == static_cast<UINT_PTR>(id))
            return c;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    return static_cast<int>(GetWindowLongPtr(hwnd, GWLP_ID));
}

HWND WindowFromPoint(POINT pt)
{
    Lock lock(gf::wait::Mutex());
    // Top-level windows are tried in z-order; the first visible one containing the screen point
    // answers, and enabled state is not checked at that level.
    for (HWND h : State().topLevel)
    {
        auto top = FindWindowLocked(h);
        if (!top || !(top->style & WS_VISIBLE) || !Contains(top->rect, pt))
            continue;
        return DeepestLocked(*top, POINT{pt.x - top->rect.left, pt.y - top->rect.top}, VisibleAndEnabled);
    }
    return nullptr;
}

HWND ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags)
{
    Lock lock(gf::wait::Mutex());
    auto win = FindWindowLocked(parent);
    if (!win)
        return nullptr;
    // pt is in the parent's client coordinates; a point outside the client area gives nullptr, and
    // a point in it with no matching child gives the parent itself.
    if (!Contains(win->ClientRect(), pt))
        return nullptr;
    // Only direct children are tested, without descending further.
    for (HWND c : win->children)
    {
        auto child = FindWindowLocked(c);
        if (!child || !Contains(child->rect, pt))
            continue;
        if ((flags & CWP_SKIPINVISIBLE) && !(child->style & WS_VISIBLE))
            continue;
        if ((flags & CWP_SKIPDISABLED) && (child->style & WS_DISABLED))
            continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (child->exStyle & WS_EX_TRANSPARENT))
            continue;
        return c;
    }
    return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT pt)
{
    // CWP_ALL sets no skip flags, so any child under the point counts.
    return ChildWindowFromPointEx(parent, pt, CWP_ALL);
}
