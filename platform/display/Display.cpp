#include "platform/display/Display.h"
#include "platform/display/DesktopClipboard.h"
#include "platform/display/ScreenState.h"
#include "platform/gdi/SurfaceDC.h"
#include "platform/base/String.h"
#include "platform/base/UserFeedback.h"
#include "platform/imagelib/PictureExchange.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/EventPump.h"
#include "platform/ui/Input.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Sound.h"
#include "platform/ui/Window.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <thread>
#include <utility>

namespace gf::display
{
ScreenState* g_screen = nullptr;

namespace
{
Mode g_mode = Mode::Headless;

void PumpScreen()
{
    if (!g_screen)
        return;
    SyncWindows();
    FollowPositions();
    DeliverHeldInput();
    SDL_Event e;
    g_screen->inputTime = 0;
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

// While a window waits for its map the pump runs at least this often: the server's report of
// the map is taken before SDL sees it (no event of SDL's ends the wait), and the map is asked
// for again at times.
constexpr uint32_t kMapCheckMs = 100;

bool ScreenWaitForEvent(uint32_t timeoutMs)
{
    if (WindowsAwaitMap())
        timeoutMs = std::min(timeoutMs, kMapCheckMs);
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

// A function of the Xlib SDL loaded, or null where none is loaded (Wayland alone).
void* X11Function(const char* name)
{
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    return x11 ? ::dlsym(x11, name) : nullptr;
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
    // The clipboard's connection writes into other programs' windows, which may go away
    // at any moment.
    if (DesktopClipboard::IsConnection(display))
        return 0;
    return g_previousXErrorHandler ? g_previousXErrorHandler(display, report) : 0;
}

// The X server went away (it ended, or the connection broke): nothing more can be shown
// or asked, and Xlib must not return from here. The program ends at once with one line
// and a failure code, through quick_exit: no static destructor runs while the other
// threads are still at work (a thread object destroyed running would abort), and the
// handlers registered for that end still run (a print job's file is removed).
int DisplayLost(void*)
{
    static const char line[] = "GlowFurnace: the connection to the display was lost.\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, sizeof line - 1);
    std::quick_exit(1);
}

using IOHandler = int (*)(void*);
IOHandler g_previousIOHandler = nullptr;
bool g_ioHandlerSet = false;

IOHandler SetIOErrorHandler(IOHandler handler)
{
    using SetIOHandler = IOHandler (*)(IOHandler);
    auto set = reinterpret_cast<SetIOHandler>(X11Function("XSetIOErrorHandler"));
    return set ? set(handler) : nullptr;
}

void EndWhenTheDisplayIsLost()
{
    const IOHandler previous = SetIOErrorHandler(&DisplayLost);
    if (previous != &DisplayLost)
        g_previousIOHandler = previous;
    g_ioHandlerSet = true;
}

// After Stop the process's other connections (a test's own) get Xlib's handling back.
void RestoreIOErrorHandler()
{
    if (!std::exchange(g_ioHandlerSet, false))
        return;
    SetIOErrorHandler(g_previousIOHandler);
}

void LetLostWakeUpsPass()
{
    using SetHandler = XErrorHandlerFn (*)(XErrorHandlerFn);
    if (auto set = reinterpret_cast<SetHandler>(X11Function("XSetErrorHandler")))
    {
        const XErrorHandlerFn previous = set(&LostWakeUpIsNoError);
        if (previous != &LostWakeUpIsNoError)
            g_previousXErrorHandler = previous;
    }
}

// Pictures (and the text other programs offer) on the desktop's clipboard, connected at
// first use; X11 only.
std::unique_ptr<DesktopClipboard> g_clipboard;
std::thread::id g_screenThread;
bool g_x11Clipboard = false;
std::chrono::milliseconds g_clipboardPatience = DesktopClipboard::kPatience;

DesktopClipboard* Clipboard()
{
    if (!g_screen || !g_x11Clipboard)
        return nullptr;
    if (!g_clipboard)
    {
        g_clipboard = DesktopClipboard::Connect("");
        if (!g_clipboard)
            return nullptr;
        g_clipboard->onTaken = [] { gf::ui::PictureClipboardTaken(); };
        g_clipboard->SetPatience(g_clipboardPatience);
        // The program's own windows may be the clipboard's owner (SDL keeps the text
        // there): they answer while the screen's events are read.
        g_clipboard->whileWaiting = [] {
            if (std::this_thread::get_id() == g_screenThread)
                SDL_PumpEvents();
        };
    }
    return g_clipboard.get();
}

bool OfferPicture(const void* dib, size_t size)
{
    DesktopClipboard* clipboard = Clipboard();
    if (!clipboard)
        return false;
    if (!dib)
    {
        clipboard->Withdraw();
        return true;
    }
    std::vector<BYTE> bmp = gf::imagelib::DibToBmpFile(dib, size);
    return !bmp.empty() && clipboard->Offer(std::move(bmp));
}

HGLOBAL ReadPicture()
{
    DesktopClipboard* clipboard = Clipboard();
    if (!clipboard)
        return nullptr;
    bool unanswered = false;
    const std::vector<BYTE> file = clipboard->ReadPicture(&unanswered);
    if (unanswered)
        gf::ui::ClipboardOwnerDidNotAnswer();
    return file.empty() ? nullptr : gf::imagelib::PictureFileToDib(file.data(), file.size());
}

bool HasPicture()
{
    DesktopClipboard* clipboard = Clipboard();
    return clipboard && clipboard->HasPicture();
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
    {
        g_screen->x11 = true;
        LetLostWakeUpsPass();
        // Pictures go through the X clipboard; under Wayland alone they stay in the program.
        g_screenThread = std::this_thread::get_id();
        g_x11Clipboard = true;
        gf::ui::SetPictureClipboardBridge({&OfferPicture, &ReadPicture, &HasPicture});
        // Connected now: what the clipboard's owner offers is known before a menu asks.
        Clipboard();
        EndWhenTheDisplayIsLost();
        // SDL marks a bare window for the window manager only where the atom of that mark
        // exists already, as a running manager makes it: a manager that starts after the
        // program would frame the bare windows (a second caption over a dialog's own).
        if (::Display* x = XOpenDisplay(nullptr))
        {
            XInternAtom(x, "_MOTIF_WM_HINTS", False);
            XCloseDisplay(x);
        }
    }
    // The screen the windows are placed and maximised on is the desktop's first display.
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0)
        gf::SetScreenSize(bounds.w, bounds.h);
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    // The raw X events tell when each input happened (see NoteInputTime).
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_StartTextInput();
    BeginSound();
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
    gf::ui::SetPictureClipboardBridge({});
    g_clipboard.reset();
    g_x11Clipboard = false;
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
        CloseShown(s);
    EndMapWatch();
    EndSound();
    delete g_screen;
    g_screen = nullptr;
    g_mode = Mode::Headless;
    gf::SetScreenSize(1920, 1080);
    SDL_Quit();
    RestoreIOErrorHandler();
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
    if (!g_screen)
        return false;
    // Lines on the desktop end in a line feed alone.
    std::u16string lines;
    lines.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != u'\r' || i + 1 >= text.size() || text[i + 1] != u'\n')
            lines += text[i];
    return SDL_SetClipboardText(gf::Utf16ToUtf8(lines).c_str()) == 0;
}

std::u16string GetClipboardText()
{
    if (!g_screen)
        return {};
    std::u16string got;
    // On X11 the text is read by the clipboard's own connection, which takes answers in
    // steps: SDL's reader leaves such an owner waiting for ever.
    if (DesktopClipboard* clipboard = Clipboard())
    {
        bool unanswered = false;
        got = gf::Utf8ToUtf16(clipboard->ReadText(&unanswered));
        if (unanswered)
            gf::ui::ClipboardOwnerDidNotAnswer();
    }
    else
    {
        char* text = SDL_GetClipboardText();
        got = text ? gf::Utf8ToUtf16(text) : std::u16string();
        SDL_free(text);
    }
    // The program's text has its lines end in CR LF.
    std::u16string out;
    out.reserve(got.size());
    for (size_t i = 0; i < got.size(); ++i)
    {
        if (got[i] == u'\n' && (i == 0 || got[i - 1] != u'\r'))
            out += u'\r';
        out += got[i];
    }
    return out;
}

void SetClipboardPatience(std::chrono::milliseconds patience)
{
    g_clipboardPatience = patience;
    if (g_clipboard)
        g_clipboard->SetPatience(patience);
}

bool ClipboardHasText()
{
    if (!g_screen)
        return false;
    if (DesktopClipboard* clipboard = Clipboard())
        return clipboard->HasText();
    return SDL_HasClipboardText() == SDL_TRUE;
}
} // namespace gf::display
