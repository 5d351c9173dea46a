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

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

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

void MarkOwnedX(::Display* x, ::Window w, SDL_Window* owner, bool dialog, bool modal);

// Tells an X window manager that a window belongs to its owner's window (so it stays above
// it), for a dialog that it is one (placed and focused as one), and for a modal dialog that
// its owner waits for it. Set before the window is mapped: managers read them as it appears.
void MarkOwned(SDL_Window* window, SDL_Window* owner, bool dialog, bool modal = false)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    ::Display* x = info.info.x11.display;
    const ::Window w = info.info.x11.window;
    GuardedX(x, [&] { MarkOwnedX(x, w, owner, dialog, modal); });
}

// Whether a window manager runs on the window's screen (as it announces itself on the root
// window): only then does a window asked to be maximised get the screen's size.
bool DesktopManages(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    ::Display* x = info.info.x11.display;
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
    if (owner)
    {
        SDL_SysWMinfo ownerInfo;
        SDL_VERSION(&ownerInfo.version);
        if (SDL_GetWindowWMInfo(owner, &ownerInfo) && ownerInfo.subsystem == SDL_SYSWM_X11)
            XSetTransientForHint(x, w, ownerInfo.info.x11.window);
    }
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
    {
        const Atom state = XInternAtom(x, "_NET_WM_STATE", False);
        const Atom value = XInternAtom(x, "_NET_WM_STATE_MODAL", False);
        XChangeProperty(x, w, state, XA_ATOM, 32, PropModeAppend, reinterpret_cast<const unsigned char*>(&value), 1);
    }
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
} // namespace

// Gives every visible top-level window an SDL window and closes those of the rest.
void SyncWindows()
{
    std::vector<HWND> tops;
    EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&tops));
    for (auto it = g_screen->shown.begin(); it != g_screen->shown.end();)
    {
        if (std::find(tops.begin(), tops.end(), it->first) == tops.end() || !IsWindowVisible(it->first))
        {
            SDL_DestroyWindow(it->second.window);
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
        if (IsZoomed(hwnd))
            flags |= SDL_WINDOW_MAXIMIZED;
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
        if ((flags & SDL_WINDOW_MAXIMIZED) && gf::ui::RestoredWindowRect(hwnd, &restored))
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
        SDL_ShowWindow(win);
        Shown shown;
        shown.dialog = dialog;
        shown.ownerKnown = ownerKnown;
        shown.window = win;
        shown.decorated = decorated;
        shown.w = w;
        shown.h = h;
        SDL_GetWindowPosition(win, &shown.at.x, &shown.at.y);
        shown.asked = (flags & SDL_WINDOW_MAXIMIZED) ? POINT{r.left, r.top} : shown.at;
        // A desktop that decorates the window may put its frame, not the content, at the point
        // asked for; the first move it reports tells, and the content is then put in its place.
        shown.placing = decorated && !(flags & SDL_WINDOW_MAXIMIZED);
        shown.placeAt = POINT{r.left, r.top};
        shown.title = title;
        g_screen->shown[hwnd] = shown;
        g_screen->dirty = true;
    }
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
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    {
        SDL_GetWindowPosition(window, &at->x, &at->y);
        *framed = true;
        return true;
    }
    ::Display* x = info.info.x11.display;
    const ::Window root = DefaultRootWindow(x);
    ::Window child = 0, parent = 0, rootReturn = 0, *children = nullptr;
    unsigned int n = 0;
    int rx = 0, ry = 0;
    bool queried = false, translated = false;
    if (!GuardedX(x, [&] {
            queried = XQueryTree(x, info.info.x11.window, &rootReturn, &parent, &children, &n) != 0;
            translated = XTranslateCoordinates(x, info.info.x11.window, root, 0, 0, &rx, &ry, &child) != 0;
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
