#include "platform/display/Display.h"
#include "platform/display/ScreenState.h"
#include "platform/gdi/SurfaceDC.h"
#include "platform/base/String.h"
#include "platform/base/UserFeedback.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/EventPump.h"
#include "platform/ui/Input.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Sound.h"
#include "platform/ui/Window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

// Xlib's hook on the conversion of the server's events as they are read (Xlibint.h, whose
// macros stay out of this file).
struct _xEvent;
extern "C" Bool (*XESetWireToEvent(Display*, int, Bool (*)(Display*, XEvent*, _xEvent*)))(Display*, XEvent*,
                                                                                         _xEvent*);

namespace gf::display
{
namespace
{
// The edges of a bare window with a thick frame: the desktop sizes the window by them,
// as the window's own hit test names them.
SDL_HitTestResult FrameEdgeHitTest(SDL_Window*, const SDL_Point* area, void* data)
{
    const HWND hwnd = static_cast<HWND>(data);
    if (!IsWindow(hwnd))
        return SDL_HITTEST_NORMAL;
    RECT w{};
    GetWindowRect(hwnd, &w);
    const LRESULT hit = SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(w.left + area->x, w.top + area->y));
    switch (hit)
    {
    case HTLEFT:
        return SDL_HITTEST_RESIZE_LEFT;
    case HTRIGHT:
        return SDL_HITTEST_RESIZE_RIGHT;
    case HTTOP:
        return SDL_HITTEST_RESIZE_TOP;
    case HTBOTTOM:
        return SDL_HITTEST_RESIZE_BOTTOM;
    case HTTOPLEFT:
        return SDL_HITTEST_RESIZE_TOPLEFT;
    case HTTOPRIGHT:
        return SDL_HITTEST_RESIZE_TOPRIGHT;
    case HTBOTTOMLEFT:
        return SDL_HITTEST_RESIZE_BOTTOMLEFT;
    case HTBOTTOMRIGHT:
        return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
    default:
        return SDL_HITTEST_NORMAL;
    }
}
} // namespace

// The part of a top-level window an SDL window shows, in screen coordinates.
RECT ShownArea(HWND hwnd, bool decorated)
{
    RECT r{};
    if (decorated)
    {
        GetClientRect(hwnd, &r);
        MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    }
    else
        GetWindowRect(hwnd, &r);
    return r;
}

namespace
{
// The top-left corner of the shown area in the window's surface.
POINT ShownOffset(HWND hwnd, bool decorated)
{
    if (!decorated)
        return POINT{0, 0};
    RECT w{};
    GetWindowRect(hwnd, &w);
    POINT c{0, 0};
    ClientToScreen(hwnd, &c);
    return POINT{c.x - w.left, c.y - w.top};
}

// Asks SDL to put the window's content at `p` (it moves the desktop's frame so that the
// content lands there, once the frame's size is known).
void MoveShown(Shown& s, POINT p)
{
    SDL_SetWindowPosition(s.window, p.x, p.y);
    s.checkPosition = true;
}
} // namespace

HWND WindowOf(Uint32 windowId)
{
    for (auto& [hwnd, s] : g_screen->shown)
        if (SDL_GetWindowID(s.window) == windowId)
            return hwnd;
    return nullptr;
}

namespace
{
// Counts the X errors of requests about windows that may be going away meanwhile (a window
// the desktop or the owner just destroyed); the default handler would end the program.
int g_xErrors = 0;
int CountXError(::Display*, XErrorEvent*)
{
    ++g_xErrors;
    return 0;
}

// Runs X requests with errors counted rather than fatal; false when any failed.
template <class F>
bool GuardedX(::Display* x, F&& requests)
{
    XSync(x, False);
    const int before = g_xErrors;
    auto* previous = XSetErrorHandler(CountXError);
    requests();
    XSync(x, False);
    XSetErrorHandler(previous);
    return g_xErrors == before;
}

// The X connection SDL shows a window through and the window's X id; false off X (Wayland).
bool OnX(SDL_Window* window, ::Display** x, ::Window* w)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    *x = info.info.x11.display;
    *w = info.info.x11.window;
    return true;
}

void MarkOwnedX(::Display* x, ::Window w, SDL_Window* owner, bool dialog, bool modal);

// Tells an X window manager that a window belongs to its owner's window (so it stays above
// it), for a dialog that it is one (placed and focused as one), and for a modal dialog that
// its owner waits for it. Set before the window is mapped: managers read them as it appears.
void MarkOwned(SDL_Window* window, SDL_Window* owner, bool dialog, bool modal = false)
{
    ::Display* x = nullptr;
    ::Window w = 0;
    if (OnX(window, &x, &w))
        GuardedX(x, [&] { MarkOwnedX(x, w, owner, dialog, modal); });
}

// Adds states to a window's _NET_WM_STATE, which a window manager reads as the window appears.
void AddStates(::Display* x, ::Window w, std::initializer_list<const char*> names)
{
    const Atom state = XInternAtom(x, "_NET_WM_STATE", False);
    for (const char* name : names)
    {
        const Atom value = XInternAtom(x, name, False);
        XChangeProperty(x, w, state, XA_ATOM, 32, PropModeAppend, reinterpret_cast<const unsigned char*>(&value), 1);
    }
}

// Asks the desktop to maximise a window as it shows it. (SDL is not told: it would take the
// window's first map, which it may see before it is told the window is shown, for the window
// coming back from being maximised. It learns the state from the desktop.)
void MarkMaximised(SDL_Window* window)
{
    ::Display* x = nullptr;
    ::Window w = 0;
    if (OnX(window, &x, &w))
        GuardedX(x, [&] { AddStates(x, w, {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}); });
}

// Whether a window manager runs on the window's screen (as it announces itself on the root
// window): only then does a window asked to be maximised get the screen's size.
bool DesktopManages(SDL_Window* window)
{
    ::Display* x = nullptr;
    ::Window w = 0;
    if (!OnX(window, &x, &w))
        return false;
    unsigned long count = 0;
    GuardedX(x, [&] {
        const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", True);
        if (check == 0)
            return;
        Atom type = 0;
        int format = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                               &after, &data) != Success)
            count = 0;
        if (data)
            XFree(data);
    });
    return count == 1;
}

void MarkOwnedX(::Display* x, ::Window w, SDL_Window* owner, bool dialog, bool modal)
{
    ::Display* ownerX = nullptr;
    ::Window ownerWindow = 0;
    if (OnX(owner, &ownerX, &ownerWindow))
        XSetTransientForHint(x, w, ownerWindow);
    if (!dialog)
    {
        // A pop-up (a menu, a dropped list) never takes the keyboard from its owner: given the
        // focus by the desktop, the owner would lose it and the menu would close.
        XWMHints* hints = XGetWMHints(x, w);
        XWMHints fresh{};
        XWMHints* h = hints ? hints : &fresh;
        h->flags |= InputHint;
        h->input = False;
        XSetWMHints(x, w, h);
        if (hints)
            XFree(hints);
    }
    if (dialog)
    {
        const Atom type = XInternAtom(x, "_NET_WM_WINDOW_TYPE", False);
        const Atom value = XInternAtom(x, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        XChangeProperty(x, w, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
    }
    if (modal)
        AddStates(x, w, {"_NET_WM_STATE_MODAL"});
}

// The SDL window of the window that owns a top-level window, when it is shown.
SDL_Window* OwnerWindow(HWND hwnd)
{
    for (HWND owner = GetWindow(hwnd, GW_OWNER); owner; owner = GetWindow(owner, GW_OWNER))
    {
        auto it = g_screen->shown.find(owner);
        if (it != g_screen->shown.end())
            return it->second.window;
    }
    return nullptr;
}

BOOL CollectTopLevel(HWND hwnd, LPARAM lParam)
{
    reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
    return TRUE;
}

// --- Showing without waiting on the desktop ---
//
// SDL shows a window on X by asking for its map and then waiting, with no deadline, for the
// server to report it mapped; hiding, likewise, waits for the unmap. A window manager takes
// the map requests of every window: one that is hung or busy, and never maps the window,
// would hold the program there for good. So the layer asks for the map itself, waits for it
// a moment at most (a manager that answers maps the window by then, and the program goes on
// as it would after SDL's show), and tells SDL the window is shown only once the server has
// mapped it, when SDL's show has nothing left to wait for. Until then the program goes on,
// and the request is made again now and then (a window manager that starts later takes it).
// The server's report of that map, which SDL's own show would have taken, is taken as Xlib
// reads it: handed to SDL, it would pass for the window coming back from being minimised or
// maximised.

using WireToEvent = Bool (*)(::Display*, XEvent*, _xEvent*);

struct MapWatch
{
    std::mutex lock;
    ::Display* x = nullptr;           // SDL's connection, whose reading is watched
    WireToEvent previous = nullptr;   // Xlib's conversion of a MapNotify
    std::set<::Window> awaited;       // windows whose next MapNotify the layer takes
    std::set<::Window> mapped;        // of those, the ones the server reported mapped since
    std::set<::Window> fresh;         // asked for since AwaitMaps last waited
};
MapWatch g_maps;

// Watches `x` (null: none) through the hook around `previous`; g_maps.lock held.
void ResetMapWatchLocked(::Display* x, WireToEvent previous)
{
    g_maps.x = x;
    g_maps.previous = previous;
    g_maps.awaited.clear();
    g_maps.mapped.clear();
    g_maps.fresh.clear();
}

// The first request is made again after a second, later ones after twice as long each time,
// up to every 8 s.
constexpr Uint64 kAskAgainFirstMs = 1000;
constexpr Uint64 kAskAgainMostMs = 8000;
// How long a window asked to be shown is waited for before the program goes on without it
// (it is shown, and drawn, whenever the server maps it); each window is waited for once.
constexpr std::chrono::milliseconds kMapPatience{750};

// Xlib's conversion of a MapNotify read from SDL's connection: one the layer awaits is noted
// and dropped.
Bool TakeAwaitedMap(::Display* x, XEvent* event, _xEvent* wire)
{
    std::lock_guard<std::mutex> lock(g_maps.lock);
    const Bool queued = g_maps.previous ? g_maps.previous(x, event, wire) : False;
    if (!queued || x != g_maps.x || event->type != MapNotify || event->xmap.event != event->xmap.window ||
        !g_maps.awaited.erase(event->xmap.window))
        return queued;
    g_maps.mapped.insert(event->xmap.window);
    return False;
}

void WatchMaps(::Display* x)
{
    {
        std::lock_guard<std::mutex> lock(g_maps.lock);
        if (g_maps.x == x)
            return;
    }
    // The connection is held (as Xlib holds it when it calls the hook) until the hook finds
    // the conversion it wraps.
    XLockDisplay(x);
    const WireToEvent previous = XESetWireToEvent(x, MapNotify, &TakeAwaitedMap);
    {
        std::lock_guard<std::mutex> lock(g_maps.lock);
        ResetMapWatchLocked(x, previous);
    }
    XUnlockDisplay(x);
}

// Stops taking a window's maps; whether the server had reported it mapped.
bool ForgetMap(::Window w)
{
    std::lock_guard<std::mutex> lock(g_maps.lock);
    g_maps.awaited.erase(w);
    g_maps.fresh.erase(w);
    return g_maps.mapped.erase(w) != 0;
}

// A MapNotify the layer puts before the server's events, marked as its own.
constexpr int kStandInMark = 0x4746;
Bool IsStandIn(::Display*, XEvent* e, XPointer w)
{
    return e->type == MapNotify && e->xmap.send_event && e->xmap.override_redirect == kStandInMark &&
           e->xmap.window == *reinterpret_cast<::Window*>(w);
}
Bool NoEvent(::Display*, XEvent*, XPointer)
{
    return False;
}

// Tells SDL that a window the server mapped is shown. SDL asks for the map again, and waits
// for it, when it finds the window unmapped (a window manager took it back meanwhile): a
// MapNotify of the layer's, queued first, ends that wait at once, and the server's report of
// the new map is taken as it comes.
void TellShown(Shown& s, ::Display* x, ::Window w)
{
    s.mapPending = false;
    ForgetMap(w);
    XEvent standIn{};
    standIn.xmap.type = MapNotify;
    standIn.xmap.send_event = True;
    standIn.xmap.display = x;
    standIn.xmap.event = w;
    standIn.xmap.window = w;
    standIn.xmap.override_redirect = kStandInMark;
    XPutBackEvent(x, &standIn);
    // Without a window manager SDL gives the window the keyboard, which fails for a window
    // that is no longer viewable: that is no reason to end the program.
    GuardedX(x, [&] { SDL_ShowWindow(s.window); });
    XEvent left;
    if (!XCheckIfEvent(x, &left, IsStandIn, reinterpret_cast<XPointer>(&w)))
    {
        std::lock_guard<std::mutex> lock(g_maps.lock);
        g_maps.awaited.insert(w);
    }
}

// Asks for a new window's map. Without a window manager (or for a window it leaves alone)
// the server maps it at once, and SDL is told so now.
void AskToShow(Shown& s)
{
    ::Display* x = nullptr;
    ::Window w = 0;
    if (!OnX(s.window, &x, &w))
    {
        SDL_ShowWindow(s.window); // Wayland: the compositor answers there
        return;
    }
    WatchMaps(x);
    {
        std::lock_guard<std::mutex> lock(g_maps.lock);
        g_maps.awaited.insert(w);
        g_maps.mapped.erase(w);
    }
    XMapRaised(x, w);
    XSync(x, False); // what the server did is read by then
    s.mapPending = true;
    s.mapAskEvery = kAskAgainFirstMs;
    s.mapAskAgainAt = SDL_GetTicks64() + s.mapAskEvery;
    if (ForgetMap(w))
        TellShown(s, x, w);
    else
    {
        std::lock_guard<std::mutex> lock(g_maps.lock);
        g_maps.awaited.insert(w);
        g_maps.fresh.insert(w);
    }
}

// Whether a window manager has taken the window in (it marks the windows it manages).
bool Managed(::Display* x, ::Window w)
{
    const Atom wmState = XInternAtom(x, "WM_STATE", True);
    if (wmState == 0)
        return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool has = XGetWindowProperty(x, w, wmState, 0, 1, False, AnyPropertyType, &type, &format, &count, &after,
                                        &data) == Success &&
                     type != 0;
    if (data)
        XFree(data);
    return has;
}

// Tells SDL of the windows the server mapped since; asks again for the maps of those that a
// window manager has neither mapped nor taken in for a while.
void ShowMapped()
{
    const Uint64 now = SDL_GetTicks64();
    for (auto& [hwnd, s] : g_screen->shown)
    {
        ::Display* x = nullptr;
        ::Window w = 0;
        if (!s.mapPending || !OnX(s.window, &x, &w))
            continue;
        bool mapped = false;
        {
            std::lock_guard<std::mutex> lock(g_maps.lock);
            mapped = g_maps.mapped.count(w) != 0;
        }
        if (!mapped && now >= s.mapAskAgainAt)
        {
            XWindowAttributes a{};
            bool managed = false;
            GuardedX(x, [&] {
                if (!XGetWindowAttributes(x, w, &a))
                    a.map_state = IsUnmapped;
                managed = a.map_state == IsUnmapped && Managed(x, w);
                if (a.map_state == IsUnmapped && !managed)
                    XMapRaised(x, w);
            });
            mapped = a.map_state != IsUnmapped;
            // A window manager that took the window in shows it as it decides (on another
            // desktop, minimised): asked no more.
            if (managed)
            {
                s.mapPending = false;
                ForgetMap(w);
                continue;
            }
            s.mapAskEvery = std::min(s.mapAskEvery * 2, kAskAgainMostMs);
            s.mapAskAgainAt = now + s.mapAskEvery;
        }
        if (mapped)
            TellShown(s, x, w);
    }
}
} // namespace

// Closes a window's SDL window. It is withdrawn first: SDL, finding it unmapped, does not
// wait for the unmap.
void CloseShown(Shown& s)
{
    ::Display* x = nullptr;
    ::Window w = 0;
    if (OnX(s.window, &x, &w))
    {
        ForgetMap(w);
        XWithdrawWindow(x, w, DefaultScreen(x));
    }
    SDL_DestroyWindow(s.window);
    s.window = nullptr;
}

bool WindowsAwaitMap()
{
    if (!g_screen)
        return false;
    return std::any_of(g_screen->shown.begin(), g_screen->shown.end(),
                       [](const auto& entry) { return entry.second.mapPending; });
}

bool AwaitMaps(std::chrono::milliseconds patience)
{
    ::Display* x = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_maps.lock);
        x = g_maps.x;
        if (!x || g_maps.fresh.empty())
            return false;
    }
    // Whether a window asked for since the last wait is still unmapped; forgets those that are
    // not, and all of them once the wait is over.
    const auto anyUnmapped = [](bool over) {
        std::lock_guard<std::mutex> lock(g_maps.lock);
        std::erase_if(g_maps.fresh, [](::Window w) { return !g_maps.awaited.count(w); });
        const bool any = !g_maps.fresh.empty();
        if (over)
            g_maps.fresh.clear();
        return any;
    };
    const auto end = std::chrono::steady_clock::now() + patience;
    for (;;)
    {
        // Reads what the server sent (the watch notes the maps among it); the rest stays queued.
        XEvent unused;
        XCheckIfEvent(x, &unused, NoEvent, nullptr);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (!anyUnmapped(left.count() <= 0))
            return true;
        if (left.count() <= 0)
            return true;
        pollfd p{ConnectionNumber(x), POLLIN, 0};
        poll(&p, 1, static_cast<int>(left.count()));
    }
}

void EndMapWatch()
{
    ::Display* x = nullptr;
    WireToEvent previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_maps.lock);
        x = g_maps.x;
        previous = g_maps.previous;
    }
    if (!x)
        return;
    XLockDisplay(x);
    XESetWireToEvent(x, MapNotify, previous);
    {
        std::lock_guard<std::mutex> lock(g_maps.lock);
        ResetMapWatchLocked(nullptr, nullptr);
    }
    XUnlockDisplay(x);
}

// Gives every visible top-level window an SDL window and closes those of the rest.
void SyncWindows()
{
    ShowMapped();
    std::vector<HWND> tops;
    EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&tops));
    for (auto it = g_screen->shown.begin(); it != g_screen->shown.end();)
    {
        if (std::find(tops.begin(), tops.end(), it->first) == tops.end() || !IsWindowVisible(it->first))
        {
            CloseShown(it->second);
            it = g_screen->shown.erase(it);
        }
        else
            ++it;
    }
    for (HWND hwnd : tops)
    {
        if (!IsWindowVisible(hwnd) || g_screen->shown.count(hwnd))
            continue;
        const DWORD style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
        // A pop-up with a thick frame and no caption draws its own title: the desktop adds
        // none (one caption, not two), and the frame's edges still size it.
        const bool decorated =
            (style & WS_CAPTION) == WS_CAPTION || ((style & WS_THICKFRAME) && !(style & WS_POPUP));
        const RECT r = ShownArea(hwnd, decorated);
        // Made hidden, and shown once the desktop knows whose window it is.
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (!decorated)
            flags |= SDL_WINDOW_BORDERLESS;
        if (style & WS_THICKFRAME)
            flags |= SDL_WINDOW_RESIZABLE;
        // Maximised through the desktop alone (MarkMaximised).
        const bool maximised = IsZoomed(hwnd);
        // Topmost windows (busy windows, tips) stay above the others on the desktop too.
        if (GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST)
            flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        // A window the mouse passes through (the picture dragged along with the pointer) is
        // left alone by the desktop: managed, it would be given the focus as it appears under
        // the pointer, and the drag would lose the mouse.
        if (GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_TRANSPARENT)
            flags |= SDL_WINDOW_TOOLTIP;
        std::u16string title(static_cast<size_t>(GetWindowTextLength(hwnd)) + 1, u'\0');
        title.resize(static_cast<size_t>(GetWindowText(hwnd, title.data(), static_cast<int>(title.size()))));
        const int w = std::max(1, static_cast<int>(r.right - r.left));
        const int h = std::max(1, static_cast<int>(r.bottom - r.top));
        // A maximised window is made at the size it is restored to: the desktop keeps the
        // size a window was made at as the one to return to. (With no desktop to maximise it,
        // it is given the screen's size below.)
        RECT made = r, restored{}, window{};
        if (maximised && gf::ui::RestoredWindowRect(hwnd, &restored))
        {
            GetWindowRect(hwnd, &window);
            made = RECT{restored.left + (r.left - window.left), restored.top + (r.top - window.top),
                        restored.right - (window.right - r.right), restored.bottom - (window.bottom - r.bottom)};
            if (made.right <= made.left || made.bottom <= made.top)
                made = r;
        }
        SDL_Window* win = SDL_CreateWindow(gf::Utf16ToUtf8(title).c_str(), made.left, made.top,
                                           static_cast<int>(made.right - made.left),
                                           static_cast<int>(made.bottom - made.top), flags);
        if (!win)
            continue;
        if ((made.left != r.left || made.top != r.top || made.right != r.right || made.bottom != r.bottom) &&
            !DesktopManages(win))
        {
            SDL_SetWindowPosition(win, r.left, r.top);
            SDL_SetWindowSize(win, w, h);
        }
        if (!decorated && (style & WS_THICKFRAME) && (style & WS_POPUP))
            SDL_SetWindowHitTest(win, &FrameEdgeHitTest, hwnd);
        // Owned windows (dialogs, message boxes, pop-ups) stay above their owner; dialogs
        // are typed as such, framed or drawing their own caption.
        bool dialog = false, ownerKnown = false;
        {
            TCHAR cls[16] = {};
            GetClassName(hwnd, cls, 16);
            dialog = std::u16string_view(cls) == u"#32770";
            SDL_Window* owner = OwnerWindow(hwnd);
            ownerKnown = owner != nullptr;
            const bool modal = gf::ui::IsModalWindow(hwnd);
            if (owner || dialog || modal)
                MarkOwned(win, owner, dialog, modal);
        }
        if (maximised)
            MarkMaximised(win);
        Shown shown;
        shown.dialog = dialog;
        shown.ownerKnown = ownerKnown;
        shown.window = win;
        shown.decorated = decorated;
        shown.w = w;
        shown.h = h;
        SDL_GetWindowPosition(win, &shown.at.x, &shown.at.y);
        shown.asked = maximised ? POINT{r.left, r.top} : shown.at;
        // A desktop that decorates the window may put its frame, not the content, at the point
        // asked for; the first move it reports tells, and the content is then put in its place.
        shown.placing = decorated && !maximised;
        shown.placeAt = POINT{r.left, r.top};
        shown.title = title;
        AskToShow(g_screen->shown[hwnd] = shown);
        g_screen->dirty = true;
    }
    // The windows asked to be shown are given a moment to be mapped, so that what they show is
    // drawn once they are; a window manager usually maps them within milliseconds.
    if (AwaitMaps(kMapPatience))
        ShowMapped();
    // A window shown before its owner (the splash screen, shown while the main window is
    // made) is told its owner once that shows, so that it stays above it.
    for (auto& [hwnd, s] : g_screen->shown)
    {
        if (s.ownerKnown)
            continue;
        if (SDL_Window* owner = OwnerWindow(hwnd))
        {
            MarkOwned(s.window, owner, s.dialog);
            s.ownerKnown = true;
        }
    }
    // Windows moved, sized or retitled by the program take their SDL windows along.
    for (auto& [hwnd, s] : g_screen->shown)
    {
        std::u16string title(static_cast<size_t>(GetWindowTextLength(hwnd)) + 1, u'\0');
        title.resize(static_cast<size_t>(GetWindowText(hwnd, title.data(), static_cast<int>(title.size()))));
        if (title != s.title)
        {
            s.title = title;
            SDL_SetWindowTitle(s.window, gf::Utf16ToUtf8(title).c_str());
        }
        const RECT r = ShownArea(hwnd, s.decorated);
        const int w = std::max(1, static_cast<int>(r.right - r.left));
        const int h = std::max(1, static_cast<int>(r.bottom - r.top));
        if (r.left != s.asked.x || r.top != s.asked.y)
        {
            s.asked = POINT{r.left, r.top};
            s.pendingMoves.push_back(s.asked);
            MoveShown(s, s.asked);
        }
        if (w != s.w || h != s.h)
        {
            s.w = w;
            s.h = h;
            SDL_SetWindowSize(s.window, w, h);
            g_screen->dirty = true;
        }
    }
}

// Copies the drawn parts of each window's surface to its SDL window and shows them; everything
// after the display asked for it (new window, exposure, resize).
void Present()
{
    const uint64_t serial = gf::ui::DrawSerial();
    if (!g_screen->dirty && serial == g_screen->presentedSerial)
        return;
    g_screen->presentedSerial = serial;
    const bool all = std::exchange(g_screen->dirty, false);
    std::vector<RECT> damage;
    std::vector<SDL_Rect> rects;
    for (auto& [hwnd, s] : g_screen->shown)
    {
        damage.clear();
        const bool drawn = gf::ui::TakeDamage(hwnd, &damage);
        if (!all && !drawn)
            continue;
        POINT origin{};
        cairo_surface_t* surface = gf::ui::WindowSurface(hwnd, &origin);
        if (!surface)
            continue;
        cairo_surface_flush(surface);
        SDL_Surface* dst = SDL_GetWindowSurface(s.window);
        SDL_Surface* src = dst && cairo_image_surface_get_data(surface)
                               ? SDL_CreateRGBSurfaceWithFormatFrom(
                                     cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                                     cairo_image_surface_get_height(surface), 32,
                                     cairo_image_surface_get_stride(surface), SDL_PIXELFORMAT_ARGB8888)
                               : nullptr;
        if (src)
        {
            SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
            // The SDL window shows the surface from `offset` on.
            const POINT offset = ShownOffset(hwnd, s.decorated);
            rects.clear();
            if (all)
            {
                if (src->w - offset.x < dst->w || src->h - offset.y < dst->h)
                    SDL_FillRect(dst, nullptr, 0);
                rects.push_back(SDL_Rect{0, 0, dst->w, dst->h});
            }
            else
            {
                for (const RECT& d : damage)
                {
                    SDL_Rect r{static_cast<int>(d.left - offset.x), static_cast<int>(d.top - offset.y),
                               static_cast<int>(d.right - d.left), static_cast<int>(d.bottom - d.top)};
                    const SDL_Rect bounds{0, 0, dst->w, dst->h};
                    if (SDL_IntersectRect(&r, &bounds, &r))
                        rects.push_back(r);
                }
            }
            // Window surfaces of 32-bit X visuals hold the bytes in cairo's order: rows are copied as
            // they are; anything else goes through SDL's conversion.
            const bool sameBytes = (dst->format->format == SDL_PIXELFORMAT_RGB888 ||
                                    dst->format->format == SDL_PIXELFORMAT_ARGB8888) &&
                                   !SDL_MUSTLOCK(dst);
            for (SDL_Rect r : rects)
            {
                SDL_Rect from{r.x + static_cast<int>(offset.x), r.y + static_cast<int>(offset.y), r.w, r.h};
                const SDL_Rect srcBounds{0, 0, src->w, src->h};
                if (!SDL_IntersectRect(&from, &srcBounds, &from))
                    continue;
                r.w = from.w;
                r.h = from.h;
                if (!sameBytes)
                {
                    SDL_BlitSurface(src, &from, dst, &r);
                    continue;
                }
                for (int y = 0; y < from.h; ++y)
                    std::memcpy(static_cast<uint8_t*>(dst->pixels) + size_t(r.y + y) * dst->pitch + size_t(r.x) * 4,
                                static_cast<const uint8_t*>(src->pixels) + size_t(from.y + y) * src->pitch +
                                    size_t(from.x) * 4,
                                size_t(from.w) * 4);
            }
            SDL_FreeSurface(src);
            if (!rects.empty())
                SDL_UpdateWindowSurfaceRects(s.window, rects.data(), static_cast<int>(rects.size()));
        }
        cairo_surface_destroy(surface);
    }
}

namespace
{
// The SDL window's content is now at `p` on the screen: the desktop put it there, or a move the
// layer asked for came through.
void NoteMoved(HWND hwnd, Shown& s, POINT p)
{
    s.at = p;
    if (s.placing)
    {
        if (p.x == s.placeAt.x && p.y == s.placeAt.y)
        {
            s.placing = false;
            s.pendingMoves.clear();
            s.asked = s.placeAt;
            return;
        }
        // Put where its frame, not its content, was asked to go: moved again now that the
        // frame is known, so that the content lands where the layer has it.
        if (++s.placeTries <= 3)
        {
            s.asked = s.placeAt;
            MoveShown(s, s.placeAt);
            return;
        }
        s.placing = false; // the desktop insists: the layer follows
    }
    auto echo = std::find_if(s.pendingMoves.begin(), s.pendingMoves.end(),
                             [&](POINT q) { return q.x == p.x && q.y == p.y; });
    if (echo != s.pendingMoves.end())
    {
        // The move the layer asked for: nothing to tell it.
        s.pendingMoves.erase(s.pendingMoves.begin(), echo + 1);
        return;
    }
    s.asked = s.at;
    const POINT offset = ShownOffset(hwnd, s.decorated);
    SetWindowPos(hwnd, nullptr, p.x - offset.x, p.y - offset.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Where the window's content really is on the screen, and whether the desktop has framed it
// yet, as the X server says. Move events are no guide: SDL reports none for a position it
// learnt while waiting for a move of its own, and a window manager's late synthetic
// configure events report positions the window has already left.
bool RealOrigin(SDL_Window* window, POINT* at, bool* framed)
{
    ::Display* x = nullptr;
    ::Window w = 0;
    if (!OnX(window, &x, &w))
    {
        SDL_GetWindowPosition(window, &at->x, &at->y);
        *framed = true;
        return true;
    }
    const ::Window root = DefaultRootWindow(x);
    ::Window child = 0, parent = 0, rootReturn = 0, *children = nullptr;
    unsigned int n = 0;
    int rx = 0, ry = 0;
    bool queried = false, translated = false;
    if (!GuardedX(x, [&] {
            queried = XQueryTree(x, w, &rootReturn, &parent, &children, &n) != 0;
            translated = XTranslateCoordinates(x, w, root, 0, 0, &rx, &ry, &child) != 0;
        }))
        queried = false;
    if (children)
        XFree(children);
    if (!queried || !translated)
        return false;
    *at = POINT{rx, ry};
    *framed = parent != root;
    return true;
}
} // namespace

// Follows the windows the desktop may have moved (told by their window events) or that the
// layer just moved, by asking the X server where they are.
void FollowPositions()
{
    for (auto& [hwnd, s] : g_screen->shown)
    {
        if (!s.checkPosition || !IsWindow(hwnd))
            continue;
        s.checkPosition = false;
        POINT p{};
        bool framed = true;
        if (!RealOrigin(s.window, &p, &framed))
            continue;
        // A decorated window is where it belongs only once the desktop has framed it.
        if (s.placing && s.decorated && !framed)
        {
            s.checkPosition = true;
            continue;
        }
        if (p.x != s.at.x || p.y != s.at.y || s.placing)
            NoteMoved(hwnd, s, p);
    }
}
} // namespace gf::display
