#include "platform/display/Display.h"
#include "platform/gdi/SurfaceDC.h"
#include "platform/base/String.h"
#include "platform/base/UserFeedback.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/EventPump.h"
#include "platform/ui/Input.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Sound.h"
#include "platform/ui/Window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace gf::display
{
namespace
{
struct Shown
{
    SDL_Window* window = nullptr;
    bool decorated = false; // the desktop draws the frame: the SDL window shows the client area only
    int w = 0;
    int h = 0;
    // Where the SDL window is as its events tell (mouse positions are relative to it), and where
    // it was last asked to go; moves asked for and not yet reported.
    POINT at{};
    POINT asked{};
    std::deque<POINT> pendingMoves;
    bool placing = false; // the first placement may still be the desktop's
    int placeTries = 0;   // moves made to put the content where it was asked to go
    bool checkPosition = true; // the desktop may have moved the window: ask the X server
    POINT placeAt{};      // where the content was asked to go
    std::u16string title; // the window's text as the desktop shows it
    bool dialog = false;
    bool ownerKnown = false; // the desktop was told which window owns it
};

struct ScreenState
{
    std::map<HWND, Shown> shown;
    uint64_t presentedSerial = ~uint64_t{0};
    bool dirty = true;
    SDL_AudioDeviceID audio = 0;
    SDL_AudioSpec audioSpec{};
    bool audioFailed = false;
    // The keyboard went to another program's window: checked once the events at hand are handled.
    bool focusLost = false;
    std::vector<HWND> focusBeforeLeaving; // the focus window and its parents, for the return
    std::vector<std::u16string> drops;
    std::map<HCURSOR, SDL_Cursor*> cursors;
    HCURSOR shownCursor = nullptr;
    bool cursorShown = true;
    gf::WaitCursorHandler previousWaitHandler = nullptr;
};

Mode g_mode = Mode::Headless;
ScreenState* g_screen = nullptr;
// The cursor SetCursor asked for, shown by the next pump on the display's thread.
std::atomic<HCURSOR> g_wantCursor{nullptr};
std::atomic<bool> g_cursorVisible{true};

// The part of a top-level window an SDL window shows, in screen coordinates.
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

HWND WindowOf(Uint32 windowId)
{
    for (auto& [hwnd, s] : g_screen->shown)
        if (SDL_GetWindowID(s.window) == windowId)
            return hwnd;
    return nullptr;
}

UINT VkOf(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<UINT>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<UINT>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return static_cast<UINT>(VK_F1 + (key - SDLK_F1));
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return static_cast<UINT>(VK_NUMPAD1 + (key - SDLK_KP_1));
    static const std::pair<SDL_Keycode, UINT> table[] = {
        {SDLK_RETURN, VK_RETURN},   {SDLK_KP_ENTER, VK_RETURN}, {SDLK_ESCAPE, VK_ESCAPE},
        {SDLK_BACKSPACE, VK_BACK},  {SDLK_TAB, VK_TAB},         {SDLK_SPACE, VK_SPACE},
        {SDLK_DELETE, VK_DELETE},   {SDLK_INSERT, VK_INSERT},   {SDLK_HOME, VK_HOME},
        {SDLK_END, VK_END},         {SDLK_PAGEUP, VK_PRIOR},    {SDLK_PAGEDOWN, VK_NEXT},
        {SDLK_LEFT, VK_LEFT},       {SDLK_RIGHT, VK_RIGHT},     {SDLK_UP, VK_UP},
        {SDLK_DOWN, VK_DOWN},       {SDLK_LSHIFT, VK_SHIFT},    {SDLK_RSHIFT, VK_SHIFT},
        {SDLK_LCTRL, VK_CONTROL},   {SDLK_RCTRL, VK_CONTROL},   {SDLK_LALT, VK_MENU},
        {SDLK_RALT, VK_MENU},       {SDLK_CAPSLOCK, VK_CAPITAL}, {SDLK_KP_0, VK_NUMPAD0},
        {SDLK_KP_PLUS, VK_ADD},     {SDLK_KP_MINUS, VK_SUBTRACT}, {SDLK_KP_MULTIPLY, VK_MULTIPLY},
        {SDLK_KP_DIVIDE, VK_DIVIDE}, {SDLK_KP_PERIOD, VK_DECIMAL}, {SDLK_MINUS, VK_OEM_MINUS},
        {SDLK_EQUALS, VK_OEM_PLUS}, {SDLK_COMMA, VK_OEM_COMMA}, {SDLK_PERIOD, VK_OEM_PERIOD},
        {SDLK_SLASH, VK_OEM_2},     {SDLK_SEMICOLON, VK_OEM_1}, {SDLK_QUOTE, VK_OEM_7},
        {SDLK_LEFTBRACKET, VK_OEM_4}, {SDLK_RIGHTBRACKET, VK_OEM_6}, {SDLK_BACKSLASH, VK_OEM_5},
        {SDLK_BACKQUOTE, VK_OEM_3}, {SDLK_PAUSE, VK_PAUSE},     {SDLK_PRINTSCREEN, VK_SNAPSHOT},
        {SDLK_APPLICATION, VK_APPS},
    };
    for (const auto& [k, vk] : table)
        if (k == key)
            return vk;
    return 0;
}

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

void MarkOwnedX(::Display* x, ::Window w, SDL_Window* owner, bool dialog);

// Tells an X window manager that a window belongs to its owner's window (so it stays above
// it) and, for a dialog, that it is one (placed and focused as one). Set before the window is mapped: managers read both as it appears.
void MarkOwned(SDL_Window* window, SDL_Window* owner, bool dialog)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    ::Display* x = info.info.x11.display;
    const ::Window w = info.info.x11.window;
    GuardedX(x, [&] { MarkOwnedX(x, w, owner, dialog); });
}

void MarkOwnedX(::Display* x, ::Window w, SDL_Window* owner, bool dialog)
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
        SDL_Window* win = SDL_CreateWindow(gf::Utf16ToUtf8(title).c_str(), r.left, r.top, w, h, flags);
        if (!win)
            continue;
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
            if (owner || dialog)
                MarkOwned(win, owner, dialog);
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
        shown.asked = shown.at;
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

void MouseAt(const SDL_Event& e, UINT message, int x, int y, int wheel = 0)
{
    HWND hwnd = WindowOf(e.type == SDL_MOUSEWHEEL ? e.wheel.windowID
                         : e.type == SDL_MOUSEMOTION ? e.motion.windowID
                                                      : e.button.windowID);
    if (!hwnd)
        return;
    // The mouse passes through the picture dragged along with the pointer: the pointer is over
    // it only after the drag's button came up, and the window below has that point already.
    // (The layer moves that window without the desktop telling where it went, so a point read
    // from it would also be off.)
    if (GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_TRANSPARENT)
        return;
    // The event is relative to where the SDL window was when it came; the layer wants the
    // window's client coordinates as they are now.
    const Shown& s = g_screen->shown[hwnd];
    POINT client{0, 0};
    ClientToScreen(hwnd, &client);
    gf::ui::MouseInput(hwnd, message, POINT{s.at.x + x - client.x, s.at.y + y - client.y}, wheel);
}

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

// The virtual key of an SDL mouse button (0: none the layer knows).
UINT ButtonVk(Uint8 button)
{
    return button == SDL_BUTTON_LEFT ? VK_LBUTTON
         : button == SDL_BUTTON_RIGHT ? VK_RBUTTON
         : button == SDL_BUTTON_MIDDLE ? VK_MBUTTON
                                       : 0;
}

void WindowEvent(const SDL_WindowEvent& e)
{
    HWND hwnd = WindowOf(e.windowID);
    if (!hwnd)
        return;
    // Whatever the desktop did to the window, the next pass asks where it is.
    g_screen->shown[hwnd].checkPosition = true;
    switch (e.event)
    {
    case SDL_WINDOWEVENT_CLOSE:
        PostMessage(hwnd, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    {
        auto& s = g_screen->shown[hwnd];
        if (s.w != e.data1 || s.h != e.data2)
        {
            // The frame the layer keeps around the shown area stays as it is.
            RECT shown = ShownArea(hwnd, s.decorated), window{};
            GetWindowRect(hwnd, &window);
            s.w = e.data1;
            s.h = e.data2;
            SetWindowPos(hwnd, nullptr, 0, 0, e.data1 + (window.right - window.left) - (shown.right - shown.left),
                         e.data2 + (window.bottom - window.top) - (shown.bottom - shown.top),
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        g_screen->dirty = true;
        break;
    }
    case SDL_WINDOWEVENT_MOVED:
        g_screen->shown[hwnd].checkPosition = true;
        break;
    // The desktop maximised, minimised or restored the window: the layer's state follows,
    // so that the program sees what the user did (the size and place come as their own events).
    case SDL_WINDOWEVENT_MAXIMIZED:
        if (!IsZoomed(hwnd))
            ShowWindow(hwnd, SW_SHOWMAXIMIZED);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        if (!IsIconic(hwnd))
            ShowWindow(hwnd, SW_SHOWMINNOACTIVE);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        if (IsZoomed(hwnd) || IsIconic(hwnd))
            ShowWindow(hwnd, SW_SHOWNOACTIVATE);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // A window disabled by a modal dialog passes the focus on to that dialog, which the
        // desktop is asked to bring up (a late focus event for the owner must not take the
        // keyboard from the dialog that opened over it).
        if (!IsWindowEnabled(hwnd))
        {
            HWND popup = GetLastActivePopup(hwnd);
            auto it = popup != hwnd ? g_screen->shown.find(popup) : g_screen->shown.end();
            if (it != g_screen->shown.end() && IsWindowEnabled(popup))
            {
                SetActiveWindow(popup);
                SDL_RaiseWindow(it->second.window);
            }
            break;
        }
        // A window that is never active (a dropped list, a menu) leaves the
        // active window and the focus where they are, as a click on it does.
        if (SendMessage(hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, 0)) !=
            MA_NOACTIVATE)
            SetActiveWindow(hwnd);
        // Back from another program: the focus returns where it was (or to the nearest
        // parent of it still there).
        if (!GetFocus())
            for (HWND was : g_screen->focusBeforeLeaving)
                if (IsWindow(was) && GetAncestor(was, GA_ROOT) == GetAncestor(hwnd, GA_ROOT))
                {
                    SetFocus(was);
                    break;
                }
        g_screen->focusBeforeLeaving.clear();
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        g_screen->focusLost = true;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        g_screen->dirty = true;
        break;
    case SDL_WINDOWEVENT_LEAVE:
        // The pointer is elsewhere now, not at a made-up point: a window it entered (the
        // picture dragged along with it, say) may well lie over this one.
        gf::ui::MouseLeft(hwnd);
        break;
    default:
        break;
    }
}

// The X server's time of the input event SDL hands over next: SDL passes each X event on
// raw (as a window-system event) just before the events it makes of it.
uint32_t g_inputTime = 0;

void NoteInputTime(const SDL_SysWMmsg* msg)
{
    if (!msg || msg->subsystem != SDL_SYSWM_X11)
        return;
    const XEvent& x = msg->msg.x11.event;
    switch (x.type)
    {
    case KeyPress:
    case KeyRelease:
        g_inputTime = static_cast<uint32_t>(x.xkey.time);
        break;
    case ButtonPress:
    case ButtonRelease:
        g_inputTime = static_cast<uint32_t>(x.xbutton.time);
        break;
    case MotionNotify:
        g_inputTime = static_cast<uint32_t>(x.xmotion.time);
        break;
    default:
        break;
    }
}

void HandleEvent(const SDL_Event& e)
{
    if (e.type == SDL_SYSWMEVENT)
    {
        NoteInputTime(e.syswm.msg);
        return;
    }
    // Input goes into the queue in the order the X server stamped it.
    const bool input = e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP ||
                       e.type == SDL_MOUSEWHEEL || e.type == SDL_KEYDOWN || e.type == SDL_KEYUP ||
                       e.type == SDL_TEXTINPUT;
    gf::ui::SetInputTime(input ? g_inputTime : 0);
    switch (e.type)
    {
    case SDL_MOUSEMOTION:
        MouseAt(e, WM_MOUSEMOVE, e.motion.x, e.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (UINT vk = ButtonVk(e.button.button))
            MouseAt(e, gf::ui::ButtonMessage(vk, e.type == SDL_MOUSEBUTTONDOWN), e.button.x, e.button.y);
        break;
    case SDL_MOUSEWHEEL:
    {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        int dy = e.wheel.y, dx = e.wheel.x;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
        {
            dy = -dy;
            dx = -dx;
        }
        if (dy)
            MouseAt(e, WM_MOUSEWHEEL, x, y, dy * WHEEL_DELTA);
        if (dx)
            MouseAt(e, WM_MOUSEHWHEEL, x, y, dx * WHEEL_DELTA);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (UINT vk = VkOf(e.key.keysym.sym))
            gf::ui::KeyInput(vk, e.type == SDL_KEYDOWN);
        break;
    case SDL_TEXTINPUT:
        for (char16_t c : gf::Utf8ToUtf16(e.text.text))
            gf::ui::CharInput(c);
        break;
    case SDL_WINDOWEVENT:
        WindowEvent(e.window);
        break;
    case SDL_DROPFILE:
        if (e.drop.file)
        {
            g_screen->drops.push_back(gf::Utf8ToUtf16(e.drop.file));
            SDL_free(e.drop.file);
        }
        break;
    case SDL_DROPCOMPLETE:
        if (HWND hwnd = WindowOf(e.drop.windowID); hwnd && !g_screen->drops.empty())
        {
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            gf::ui::DropFiles(hwnd, POINT{x, y}, g_screen->drops);
        }
        g_screen->drops.clear();
        break;
    default:
        break;
    }
}

void NoteCursor(HCURSOR cursor, bool visible)
{
    g_wantCursor = cursor;
    g_cursorVisible = visible;
}

// The SDL cursor of a standard shape or a picture, made once.
SDL_Cursor* ScreenCursor(HCURSOR cursor)
{
    auto it = g_screen->cursors.find(cursor);
    if (it != g_screen->cursors.end())
        return it->second;
    SDL_Cursor* made = nullptr;
    static const std::pair<UINT, SDL_SystemCursor> shapes[] = {
        {32512, SDL_SYSTEM_CURSOR_ARROW},    {32513, SDL_SYSTEM_CURSOR_IBEAM},    {32514, SDL_SYSTEM_CURSOR_WAIT},
        {32515, SDL_SYSTEM_CURSOR_CROSSHAIR}, {32516, SDL_SYSTEM_CURSOR_ARROW},   {32642, SDL_SYSTEM_CURSOR_SIZENWSE},
        {32643, SDL_SYSTEM_CURSOR_SIZENESW}, {32644, SDL_SYSTEM_CURSOR_SIZEWE},  {32645, SDL_SYSTEM_CURSOR_SIZENS},
        {32646, SDL_SYSTEM_CURSOR_SIZEALL},  {32648, SDL_SYSTEM_CURSOR_NO},      {32649, SDL_SYSTEM_CURSOR_HAND},
        {32650, SDL_SYSTEM_CURSOR_WAITARROW}, {32651, SDL_SYSTEM_CURSOR_ARROW},
    };
    if (const UINT id = gf::ui::StandardCursorId(cursor))
    {
        for (const auto& [idc, shape] : shapes)
            if (idc == id)
                made = SDL_CreateSystemCursor(shape);
    }
    else if (gf::ui::CursorImage image; gf::ui::CursorPicture(cursor, &image))
    {
        SDL_Surface* pic = SDL_CreateRGBSurfaceWithFormatFrom(image.pixels.data(), image.width, image.height, 32,
                                                              image.width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (pic)
        {
            made = SDL_CreateColorCursor(pic, image.hotSpot.x, image.hotSpot.y);
            SDL_FreeSurface(pic);
        }
    }
    g_screen->cursors[cursor] = made;
    return made;
}

void ShowWantedCursor()
{
    const HCURSOR want = g_wantCursor;
    const bool visible = g_cursorVisible && want;
    if (visible != g_screen->cursorShown)
    {
        g_screen->cursorShown = visible;
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }
    if (want == g_screen->shownCursor || !want)
        return;
    g_screen->shownCursor = want;
    if (SDL_Cursor* c = ScreenCursor(want))
        SDL_SetCursor(c);
}

void PumpScreen()
{
    if (!g_screen)
        return;
    SyncWindows();
    FollowPositions();
    SDL_Event e;
    g_inputTime = 0;
    while (SDL_PollEvent(&e))
        HandleEvent(e);
    gf::ui::SetInputTime(0);
    // No window of the program has the keyboard any more: another program's window has it.
    // The focus window loses the focus, as it would to a window of ours (an in-place edit
    // ends and reports its text), and gets it back when the program is chosen again.
    if (g_screen->focusLost)
    {
        g_screen->focusLost = false;
        if (!SDL_GetKeyboardFocus() && GetFocus())
        {
            g_screen->focusBeforeLeaving.clear();
            for (HWND w = GetFocus(); w; w = GetParent(w))
                g_screen->focusBeforeLeaving.push_back(w);
            SetFocus(nullptr);
        }
    }
    SyncWindows();
    FollowPositions();
    Present();
    ShowWantedCursor();
}

// What UpdateWindow painted in a top-level window goes on the screen at once: the windows
// the program shows get their SDL windows, and what was drawn is presented. Events wait
// for the next pump.
void PresentScreenNow()
{
    if (!g_screen)
        return;
    SyncWindows();
    Present();
}

// The UI thread sleeps in SDL's queue while it waits for messages; another thread
// that changes what it waits for ends the sleep with an event of our own type.
Uint32 g_wakeEvent = 0;

bool ScreenWaitForEvent(uint32_t timeoutMs)
{
    const int timeout = timeoutMs > static_cast<uint32_t>(INT32_MAX) ? -1 : static_cast<int>(timeoutMs);
    return SDL_WaitEventTimeout(nullptr, timeout) == 1;
}

void ScreenWake()
{
    if (g_wakeEvent == 0 || g_wakeEvent == static_cast<Uint32>(-1))
        return;
    SDL_Event e{};
    e.type = g_wakeEvent;
    SDL_PushEvent(&e);
}

// ALSA, which SDL loads for its sound, reports a machine without a sound card on
// standard error, line after line. The program says nothing there: ALSA is loaded
// first and given a handler that keeps its reports to itself.
void QuietSoundLibrary(const char*, int, const char*, int, const char*, ...) {}

void SilenceSoundLibrary()
{
    static const bool done = []
    {
        void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (!alsa)
            return true;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler")))
            set(&QuietSoundLibrary);
        return true; // the library stays loaded, with its handler, for SDL
    }();
    (void)done;
}

// The desktop's bell, for a sound on a machine without a sound device: the X server's
// own, over a connection of its own (SDL gives no bell; its X11 library is loaded).
void RingBell()
{
    using Open = void* (*)(const char*);
    using Bell = int (*)(void*, int);
    using Flush = int (*)(void*);
    static void* const x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    static void* const display = [] {
        auto open = x11 ? reinterpret_cast<Open>(::dlsym(x11, "XOpenDisplay")) : nullptr;
        return open ? open(nullptr) : nullptr;
    }();
    if (!display)
        return;
    auto bell = reinterpret_cast<Bell>(::dlsym(x11, "XBell"));
    auto flush = reinterpret_cast<Flush>(::dlsym(x11, "XFlush"));
    if (bell && flush)
    {
        bell(display, 0);
        flush(display);
    }
}

// Another thread's wake-up (SDL_PushEvent while the UI thread waits) is sent by SDL as a
// message to one of the program's X windows, over a connection of its own; when that window
// is being destroyed at the same moment, the X server answers BadWindow, and Xlib's default
// handler ends the program. That one answer is harmless (the UI thread wakes with the
// destruction's own events) and is let pass; every other error goes to the handler before.
struct XErrorReport // Xlib's XErrorEvent
{
    int type;
    void* display;
    unsigned long resourceid;
    unsigned long serial;
    unsigned char error_code;
    unsigned char request_code;
    unsigned char minor_code;
};
using XErrorHandlerFn = int (*)(void*, XErrorReport*);
XErrorHandlerFn g_previousXErrorHandler = nullptr;

int LostWakeUpIsNoError(void* display, XErrorReport* report)
{
    constexpr unsigned char kBadWindow = 3, kSendEvent = 25;
    if (report && report->error_code == kBadWindow && report->request_code == kSendEvent)
        return 0;
    return g_previousXErrorHandler ? g_previousXErrorHandler(display, report) : 0;
}

void LetLostWakeUpsPass()
{
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    using SetHandler = XErrorHandlerFn (*)(XErrorHandlerFn);
    if (auto set = x11 ? reinterpret_cast<SetHandler>(::dlsym(x11, "XSetErrorHandler")) : nullptr)
    {
        const XErrorHandlerFn previous = set(&LostWakeUpIsNoError);
        if (previous != &LostWakeUpIsNoError)
            g_previousXErrorHandler = previous;
    }
}

// Square-wave tone, queued on the audio device.
// The audio device is opened with the first sound; false when there is none.
bool OpenAudio()
{
    if (!g_screen)
        return false;
    if (g_screen->audio || g_screen->audioFailed)
        return g_screen->audio != 0;
    SilenceSoundLibrary();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
    {
        SDL_AudioSpec want{};
        want.freq = 44100;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 1024;
        g_screen->audio = SDL_OpenAudioDevice(nullptr, 0, &want, &g_screen->audioSpec, 0);
    }
    g_screen->audioFailed = g_screen->audio == 0;
    return g_screen->audio != 0;
}

void PlayTone(DWORD frequency, DWORD durationMs)
{
    if (!OpenAudio())
        return;
    const SDL_AudioSpec& audio = g_screen->audioSpec;
    const size_t n = static_cast<size_t>(audio.freq) * durationMs / 1000;
    std::vector<int16_t> samples(n * audio.channels);
    const double period = static_cast<double>(audio.freq) / frequency;
    for (size_t i = 0; i < n; ++i)
    {
        const int16_t v = std::fmod(static_cast<double>(i), period) < period / 2 ? 6000 : -6000;
        for (int c = 0; c < audio.channels; ++c)
            samples[i * audio.channels + c] = v;
    }
    SDL_QueueAudio(g_screen->audio, samples.data(), static_cast<Uint32>(samples.size() * sizeof(int16_t)));
    SDL_PauseAudioDevice(g_screen->audio, 0);
}

// A WAVE file converted to the device's format and queued.
void PlayWave(const std::u16string& path)
{
    if (!OpenAudio())
        return;
    SDL_AudioSpec wave{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(gf::Utf16ToUtf8(path).c_str(), &wave, &data, &length))
        return;
    const SDL_AudioSpec& device = g_screen->audioSpec;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, wave.format, wave.channels, wave.freq, device.format, device.channels,
                          device.freq) >= 0)
    {
        std::vector<Uint8> buffer(static_cast<size_t>(length) * static_cast<size_t>(cvt.len_mult));
        std::memcpy(buffer.data(), data, length);
        cvt.buf = buffer.data();
        cvt.len = static_cast<int>(length);
        if (SDL_ConvertAudio(&cvt) == 0)
        {
            SDL_QueueAudio(g_screen->audio, buffer.data(), static_cast<Uint32>(cvt.len_cvt));
            SDL_PauseAudioDevice(g_screen->audio, 0);
        }
    }
    SDL_FreeWAV(data);
}

void PlaySound(const gf::sound::BeepRecord& r)
{
    // Without a sound device every sound, a file too, is the desktop's beep.
    if (!OpenAudio())
    {
        RingBell();
        return;
    }
    if (r.kind == gf::sound::BeepRecord::Tone)
        PlayTone(r.frequency, r.duration);
    else if (r.kind == gf::sound::BeepRecord::File)
        PlayWave(r.file);
    else
        PlayTone(r.type == MB_ICONHAND ? 440 : 880, 120);
}
} // namespace

bool Start(Mode mode, std::string* error)
{
    if (g_screen)
    {
        if (error)
            *error = "a display is already running";
        return false;
    }
    if (mode == Mode::Headless)
    {
        g_mode = Mode::Headless;
        return true;
    }
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland))
    {
        if (error)
            *error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    // SIGINT and SIGTERM end the program as usual rather than becoming SDL events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!std::getenv("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 && *x11 ? "x11" : "wayland");
    // Window surfaces are the desktop's own framebuffers: SDL's texture-backed stand-in would send
    // the whole window for every changed rectangle.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A click that brings a window forward also acts where it lands, as on the program's home
    // platform: SDL would otherwise drop every press that comes just after the window took the
    // focus (the click on an inactive window, the first click after a dialog closed).
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    // SDL falls back to drawing off screen when there is no desktop; that is no display.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver != "x11" && driver != "wayland")
    {
        if (error)
            *error = "no X11 or Wayland display could be opened";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        return false;
    }
    g_screen = new ScreenState;
    g_mode = Mode::Screen;
    if (driver == "x11")
        LetLostWakeUpsPass();
    // The screen the windows are placed and maximised on is the desktop's first display.
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0)
        gf::SetScreenSize(bounds.w, bounds.h);
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    // The raw X events tell when each input happened (see NoteInputTime).
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_StartTextInput();
    gf::sound::SetPlayer(PlaySound);
    gf::ui::SetDisplayTextInput(true);
    gf::ui::SetEventPump(PumpScreen);
    gf::ui::SetPresentNow(PresentScreenNow);
    if (g_wakeEvent == 0)
        g_wakeEvent = SDL_RegisterEvents(1);
    if (g_wakeEvent != static_cast<Uint32>(-1))
        gf::ui::SetEventWait(ScreenWaitForEvent, ScreenWake);
    NoteCursor(GetCursor(), true);
    gf::ui::SetCursorHook(NoteCursor);
    g_screen->previousWaitHandler = gf::SetWaitCursorHandler(gf::ui::ShowWaitCursor);
    return true;
}

void Stop()
{
    if (!g_screen)
    {
        g_mode = Mode::Headless;
        return;
    }
    gf::ui::SetEventWait(nullptr, nullptr);
    gf::ui::SetPresentNow(nullptr);
    gf::ui::SetEventPump(nullptr);
    gf::ui::SetCursorHook(nullptr);
    gf::SetWaitCursorHandler(g_screen->previousWaitHandler);
    for (auto& [cursor, c] : g_screen->cursors)
        if (c)
            SDL_FreeCursor(c);
    gf::ui::SetDisplayTextInput(false);
    gf::sound::SetPlayer(nullptr);
    for (auto& [hwnd, s] : g_screen->shown)
        SDL_DestroyWindow(s.window);
    if (g_screen->audio)
        SDL_CloseAudioDevice(g_screen->audio);
    delete g_screen;
    g_screen = nullptr;
    g_mode = Mode::Headless;
    gf::SetScreenSize(1920, 1080);
    SDL_Quit();
}

Mode CurrentMode()
{
    return g_mode;
}

void Pump()
{
    PumpScreen();
}

uint32_t ScreenWindowId(HWND hwnd)
{
    if (!g_screen)
        return 0;
    auto it = g_screen->shown.find(hwnd);
    return it == g_screen->shown.end() ? 0 : SDL_GetWindowID(it->second.window);
}

bool SetClipboardText(const std::u16string& text)
{
    return g_screen && SDL_SetClipboardText(gf::Utf16ToUtf8(text).c_str()) == 0;
}

std::u16string GetClipboardText()
{
    if (!g_screen)
        return {};
    char* text = SDL_GetClipboardText();
    std::u16string out = text ? gf::Utf8ToUtf16(text) : std::u16string();
    SDL_free(text);
    return out;
}

bool PlayWav(const char* path)
{
    if (!path || !OpenAudio())
        return false;
    SDL_AudioSpec wav{};
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV(path, &wav, &buf, &len))
        return false;
    SDL_AudioCVT cvt;
    const SDL_AudioSpec& out = g_screen->audioSpec;
    if (SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, out.format, out.channels, out.freq) < 0)
    {
        SDL_FreeWAV(buf);
        return false;
    }
    std::vector<Uint8> data(static_cast<size_t>(len) * std::max(1, cvt.len_mult));
    std::copy(buf, buf + len, data.begin());
    SDL_FreeWAV(buf);
    cvt.buf = data.data();
    cvt.len = static_cast<int>(len);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0)
        return false;
    const Uint32 bytes = cvt.needed ? static_cast<Uint32>(cvt.len_cvt) : len;
    SDL_QueueAudio(g_screen->audio, data.data(), bytes);
    SDL_PauseAudioDevice(g_screen->audio, 0);
    return true;
}
} // namespace gf::display
