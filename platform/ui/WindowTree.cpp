// The window tree: z-order, visibility, enabling, placement, coordinates,
// activation, text, properties and system metrics.

#include "platform/ui/Window.h"
#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"
#include "platform/ui/UiState.h"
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
std::vector<HWND>& SiblingsLocked(const WindowData& win)
{
    if (win.parent)
    {
        if (auto p = FindWindowLocked(win.parent))
            return p->children;
    }
    return State().topLevel;
}

bool IsTopmostLocked(HWND h)
{
    auto w = FindWindowLocked(h);
    return w && (w->exStyle & WS_EX_TOPMOST);
}

// Puts the window into its sibling list: first, or (top-level) first below the topmost ones.
void InsertOnTopLocked(WindowData& win)
{
    auto& list = SiblingsLocked(win);
    auto at = list.begin();
    if (!win.parent && !(win.exStyle & WS_EX_TOPMOST))
        at = std::find_if(list.begin(), list.end(), [](HWND h) { return !IsTopmostLocked(h); });
    list.insert(at, win.hwnd);
}

void RemoveFromSiblingsLocked(WindowData& win)
{
    std::erase(SiblingsLocked(win), win.hwnd);
}

bool IsChildLockedHelper(HWND parent, HWND hwnd)
{
    auto w = FindWindowLocked(hwnd);
    while (w && w->parent)
    {
        if (w->parent == parent)
            return true;
        w = FindWindowLocked(w->parent);
    }
    return false;
}

bool Contains(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
} // namespace

WindowLeftovers::~WindowLeftovers()
{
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
    for (HWND* h : {&st.active, &st.focus, &st.capture, &st.trackLeave, &st.hover, &st.lastClickWnd})
    {
        if (*h == win.hwnd)
            *h = nullptr;
    }
    out.surface = std::exchange(win.surface, nullptr);
    out.update = std::exchange(win.update, nullptr);
    out.damage = std::exchange(win.damage, nullptr);
}

bool IsVisibleLocked(const WindowData& win)
{
    const WindowData* w = &win;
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
    return !(win.style & WS_DISABLED);
}

std::shared_ptr<WindowData> TopLevelLocked(const WindowData& win)
{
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
    const POINT pt{windowPt.x - win.client.left, windowPt.y - win.client.top};
    if (!Contains(win.ClientRect(), pt))
        return win.hwnd;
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
        InsertOnTopLocked(*win);
    }
    // What the child covered in its old parent shows again; in the new one it is drawn anew.
    RedrawWindow(old, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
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
    UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
    if (cmd == SW_SHOWNA || cmd == SW_SHOWNOACTIVATE || cmd == SW_SHOWMINNOACTIVE || cmd == SW_HIDE)
        flags |= SWP_NOACTIVATE;
    if (show != wasVisible)
        SendMessage(hwnd, WM_SHOWWINDOW, show, 0);
    {
        Lock lock(gf::wait::Mutex());
        if (auto win = FindWindowLocked(hwnd))
        {
            // Showing or hiding as it is keeps a maximised or minimised window so.
            if (cmd != SW_SHOW && cmd != SW_SHOWNA && cmd != SW_HIDE)
            {
                win->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
                if (cmd == SW_SHOWMAXIMIZED)
                    win->style |= WS_MAXIMIZE;
                else if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE)
                    win->style |= WS_MINIMIZE;
            }
            if (cmd == SW_SHOWMAXIMIZED && !(style & (WS_MAXIMIZE | WS_CHILD)))
                win->restore = rect;
        }
    }
    // A top-level window maximised fills the screen; restored, it returns to where it was.
    const bool top = !(style & WS_CHILD);
    if (top && cmd == SW_SHOWMAXIMIZED && !(style & WS_MAXIMIZE))
    {
        flags &= ~static_cast<UINT>(SWP_NOSIZE | SWP_NOMOVE);
        SetWindowPos(hwnd, nullptr, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), flags);
        return wasVisible ? TRUE : FALSE;
    }
    const bool restoring = cmd != SW_SHOW && cmd != SW_SHOWNA && cmd != SW_HIDE && cmd != SW_SHOWMAXIMIZED &&
                           cmd != SW_MINIMIZE && cmd != SW_SHOWMINIMIZED && cmd != SW_SHOWMINNOACTIVE;
    if (top && restoring && (style & WS_MAXIMIZE) && restore.right > restore.left && restore.bottom > restore.top)
    {
        flags &= ~static_cast<UINT>(SWP_NOSIZE | SWP_NOMOVE);
        SetWindowPos(hwnd, nullptr, restore.left, restore.top, restore.right - restore.left,
                     restore.bottom - restore.top, flags);
        return wasVisible ? TRUE : FALSE;
    }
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
        if (wasDisabled == !enable)
            return wasDisabled;
        if (enable)
            win->style &= ~WS_DISABLED;
        else
            win->style |= WS_DISABLED;
        UiState& st = State();
        dropFocus = !enable && st.focus && (st.focus == hwnd || IsChildLockedHelper(hwnd, st.focus));
        dropCapture = !enable && st.capture == hwnd;
    }
    if (dropFocus)
        SetFocus(nullptr);
    if (dropCapture)
        ReleaseCapture();
    SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    Lock lock(gf::wait::Mutex());
    auto win = FindWindowLocked(hwnd);
    return win && IsEnabledLocked(*win) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd)
{
    return (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd)
{
    return (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_MAXIMIZE) ? TRUE : FALSE;
}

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
    p.rgrc[2] = Offset(oldClient, before.left, before.top);
    p.lppos = wp;
    SendMessage(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
    const int w = after.right - after.left, h = after.bottom - after.top;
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
    SendMessage(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&proposed));
    const int w = r.right - r.left, h = r.bottom - r.top;
    RECT c = Offset(proposed, -r.left, -r.top);
    c.left = std::clamp<LONG>(c.left, 0, w);
    c.top = std::clamp<LONG>(c.top, 0, h);
    c.right = std::clamp<LONG>(c.right, c.left, w);
    c.bottom = std::clamp<LONG>(c.bottom, c.top, h);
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
    const bool showing = (flags & SWP_SHOWWINDOW) && !(style & WS_VISIBLE);
    const bool hiding = (flags & SWP_HIDEWINDOW) && (style & WS_VISIBLE);
    if (!(wp.flags & SWP_NOSENDCHANGING))
        SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    wp.cx = std::max(wp.cx, 0);
    wp.cy = std::max(wp.cy, 0);
    const RECT after{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
    const bool resized = (after.right - after.left) != (before.right - before.left) ||
                         (after.bottom - after.top) != (before.bottom - before.top);
    const bool frameChanged = (wp.flags & SWP_FRAMECHANGED) != 0;
    const RECT client = resized || frameChanged ? CalcClient(hwnd, after, before, oldClient, &wp) : oldClient;
    const bool moved = after.left + client.left != before.left + oldClient.left ||
                       after.top + client.top != before.top + oldClient.top;
    const bool sized = resized || (client.right - client.left) != (oldClient.right - oldClient.left) ||
                       (client.bottom - client.top) != (oldClient.bottom - oldClient.top);
    HWND parent = nullptr;
    bool wasVisible = false;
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
            const HWND insert = wp.hwndInsertAfter;
            if (!win->parent && insert == HWND_TOPMOST)
                win->exStyle |= WS_EX_TOPMOST;
            else if (!win->parent && insert == HWND_NOTOPMOST)
                win->exStyle &= ~WS_EX_TOPMOST;
            RemoveFromSiblingsLocked(*win);
            auto& list = SiblingsLocked(*win);
            if (insert == HWND_BOTTOM)
                list.push_back(hwnd);
            else if (insert == HWND_TOP || insert == HWND_TOPMOST || insert == HWND_NOTOPMOST)
                InsertOnTopLocked(*win);
            else
            {
                auto it = std::find(list.begin(), list.end(), insert);
                list.insert(it == list.end() ? list.begin() : it + 1, hwnd);
            }
        }
    }
    ResizeSurface(hwnd);
    const bool redraw = !(wp.flags & SWP_NOREDRAW);
    if (redraw && (moved || sized || showing || hiding || !(wp.flags & SWP_NOZORDER) || frameChanged))
    {
        // What the window covered before and covers now is painted again.
        if (parent && wasVisible)
        {
            InvalidateRect(parent, &before, TRUE);
        }
        if (IsWindowVisible(hwnd))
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
    if (hiding)
    {
        Lock lock(gf::wait::Mutex());
        UiState& st = State();
        // A hidden window keeps no capture and no mouse tracking.
        if (st.capture == hwnd)
            st.capture = nullptr;
        if (st.trackLeave == hwnd)
            st.trackLeave = nullptr;
    }
    if (showing && !parent && !(wp.flags & SWP_NOACTIVATE))
        SetActiveWindow(hwnd);
    SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    if (moved)
        SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(after.left + client.left, after.top + client.top));
    if (sized)
        SendMessage(hwnd, WM_SIZE, (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED,
                    MAKELPARAM(client.right - client.left, client.bottom - client.top));
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd)
{
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL CenterWindow(HWND hwnd, HWND alternate)
{
    RECT me, area;
    if (!GetWindowRect(hwnd, &me))
        return FALSE;
    HWND around = alternate ? alternate : GetParent(hwnd);
    if (!around || !GetWindowRect(around, &area))
        area = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const int w = me.right - me.left, h = me.bottom - me.top;
    POINT p{area.left + (area.right - area.left - w) / 2, area.top + (area.bottom - area.top - h) / 2};
    if (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD)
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
    POINT o = ScreenOriginLocked(*win);
    o.x -= win->client.left;
    o.y -= win->client.top;
    *rect = RECT{o.x, o.y, o.x + win->Width(), o.y + win->Height()};
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    POINT a{0, 0}, b{0, 0};
    {
        Lock lock(gf::wait::Mutex());
        auto f = from ? FindWindowLocked(from) : nullptr;
        auto t = to ? FindWindowLocked(to) : nullptr;
        if ((from && !f) || (to && !t))
            return 0;
        if (f)
            a = ScreenOriginLocked(*f);
        if (t)
            b = ScreenOriginLocked(*t);
    }
    const int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i)
    {
        points[i].x += dx;
        points[i].y += dy;
    }
    return MAKELONG(static_cast<WORD>(static_cast<short>(dx)), static_cast<WORD>(static_cast<short>(dy)));
}

BOOL ClientToScreen(HWND hwnd, LPPOINT pt)
{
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

HWND WindowFromPoint(POINT pt)
{
    Lock lock(gf::wait::Mutex());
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
    if (!Contains(win->ClientRect(), pt))
        return nullptr;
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
    return ChildWindowFromPointEx(parent, pt, CWP_ALL);
}

HWND SetActiveWindow(HWND hwnd)
{
    HWND old;
    HWND top = hwnd ? GetAncestor(hwnd, GA_ROOT) : nullptr;
    if (hwnd && !top)
        return nullptr;
    {
        Lock lock(gf::wait::Mutex());
        old = State().active;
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
    if (old)
        SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(top));
    if (top)
    {
        SendMessage(top, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
        HWND focus = GetFocus();
        if (GetActiveWindow() == top && focus != top && !IsChild(top, focus))
            SetFocus(top);
    }
    return old;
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
    if (!popup || popup->destroying || !(popup->style & WS_VISIBLE))
        return hwnd;
    return win->lastActivePopup;
}

BOOL SetWindowContextHelpId(HWND hwnd, DWORD helpId)
{
    Lock lock(gf::wait::Mutex());
    auto win = FindWindowLocked(hwnd);
    if (!win)
        return FALSE;
    win->helpId = helpId;
    return TRUE;
}

DWORD GetWindowContextHelpId(HWND hwnd)
{
    Lock lock(gf::wait::Mutex());
    auto win = FindWindowLocked(hwnd);
    return win ? win->helpId : 0;
}

BOOL SetForegroundWindow(HWND hwnd)
{
    if (!IsWindow(hwnd))
        return FALSE;
    SetActiveWindow(hwnd);
    return TRUE;
}

HWND GetForegroundWindow()
{
    return GetActiveWindow();
}

BOOL SetWindowText(HWND hwnd, LPCTSTR text)
{
    if (!IsWindow(hwnd))
        return FALSE;
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowText(HWND hwnd, LPTSTR buffer, int maxCount)
{
    if (!buffer || maxCount <= 0)
        return 0;
    buffer[0] = 0;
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
    if (!win || !name)
        return {nullptr, {}};
    auto& list = win->props;
    return {&list, std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.first == name; })};
}
} // namespace

BOOL SetProp(HWND hwnd, LPCTSTR name, HANDLE data)
{
    Lock lock(gf::wait::Mutex());
    auto [list, it] = FindPropLocked(hwnd, name);
    if (!list)
        return FALSE;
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
    return list && it != list->end() ? it->second : nullptr;
}

HANDLE RemoveProp(HWND hwnd, LPCTSTR name)
{
    Lock lock(gf::wait::Mutex());
    auto [list, it] = FindPropLocked(hwnd, name);
    if (!list || it == list->end())
        return nullptr;
    HANDLE v = it->second;
    list->erase(it);
    return v;
}

int GetSystemMetrics(int index)
{
    HDC screen = GetDC(nullptr);
    const int w = screen ? GetDeviceCaps(screen, HORZRES) : 1920;
    const int h = screen ? GetDeviceCaps(screen, VERTRES) : 1080;
    if (screen)
        ReleaseDC(nullptr, screen);
    switch (index)
    {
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
    default:
        return 0;
    }
}
