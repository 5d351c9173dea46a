#pragma once
// A private desktop for tests that drive the real program from outside: an Xvfb server, the
// openbox window manager, the program started as its own process with a fresh home folder,
// and real X input (XTest). Positions come from the X server's own window geometry and from
// what the screen shows; nothing reaches into the program. Every wait blocks on the X
// connection (window, property, focus and Damage events) or on the program's output and end,
// up to a deadline; what no event tells (a grab let go) is looked at again after a rest of a
// few milliseconds. A wait that runs out keeps a picture of the screen at that moment, which
// the fixture writes when the test fails. A step of input that cannot be made (the pointer
// never got there, the server never took a button, no window of the program took the
// keyboard) fails the test at that step and ends it (StepFailed).
//
// Steps read as a user acts:
//   Desktop desk;  desk.Start(&why);
//   Program app(desk, home);  app.Start({GF_PROGRAM});
//   X11Window main = desk.WaitForWindow("GlowFurnace");
//   desk.Click(desk.ClientOrigin(main) + offset);  desk.Type("name");
//   desk.WaitFor([&] { return ...; });  desk.Screenshot("step.png");
// X defines macros (None, Status) that gtest uses as names: gtest comes first.
#include "tests/e2e/StepFailure.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/Xvfb.h"
#include "tests/e2e/ScreenPixels.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <poll.h>
#include <source_location>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace desk
{
using X11Window = ::Window;

constexpr int kDefaultWaitMs = 15000;
// For the program's first window: a process starting on a loaded machine (its libraries read,
// its fonts and resources loaded) may take far longer than a step of it.
constexpr int kStartWaitMs = 60000;

class Desktop
{
public:
    Desktop() = default;
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;
    ~Desktop()
    {
        if (m_x)
        {
            if (m_damage)
                XDamageDestroy(m_x, m_damage);
            XCloseDisplay(m_x);
        }
        if (m_wm > 0)
        {
            // Killed, not asked: the window manager keeps nothing of a test's, and one asked to
            // end while it was still starting was seen to stay up, holding the test for ever.
            kill(m_wm, SIGKILL);
            waitpid(m_wm, nullptr, 0);
        }
    }

    // Starts the server and the window manager (which keeps its settings in `home`); false
    // with the reason when either cannot run.
    bool Start(const std::string& home, std::string* why, const char* screen = "1400x950x24")
    {
        m_server = std::make_unique<Xvfb>(screen);
        if (!m_server->Running())
            return Fail(why, "Xvfb could not start");
        m_x = XOpenDisplay(m_server->Name().c_str());
        if (!m_x)
            return Fail(why, "the private X server took no connection");
        // Windows come and go while they are looked at: a query of one just gone fails quietly.
        XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(m_x, &event, &error, &major, &minor))
            return Fail(why, "the X server has no XTest");
        if (!XDamageQueryExtension(m_x, &m_damageEvent, &error))
            return Fail(why, "the X server has no Damage extension");
        m_root = DefaultRootWindow(m_x);
        XSelectInput(m_x, m_root, SubstructureNotifyMask | PropertyChangeMask);
        m_damage = XDamageCreate(m_x, m_root, XDamageReportNonEmpty);
        const pid_t pid = fork();
        if (pid == 0)
        {
            prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives the test
            setenv("DISPLAY", m_server->Name().c_str(), 1);
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
            setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
            setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid < 0)
            return Fail(why, "could not start openbox");
        m_wm = pid;
        // The manager announces itself on the root window. One that cannot run ends at once
        // (its end is looked for between the events); one slow to start on a loaded machine
        // is given as long as the program's start, rather than the test skipped.
        bool ended = false;
        const bool announced = Until([&] {
            ended = waitpid(m_wm, nullptr, WNOHANG) == m_wm;
            return ended || WindowProperty(m_root, "_NET_SUPPORTING_WM_CHECK").has_value();
        }, kStartWaitMs, 50);
        if (ended)
            m_wm = -1;
        if (!announced || ended)
            return Fail(why, ended ? "openbox could not run (is it installed?)" : "openbox did not start");
        return true;
    }

    ::Display* X() const { return m_x; }
    const std::string& DisplayName() const { return m_server->Name(); }

    // Runs until `done` holds or `ms` pass; false on the deadline, with the screen kept for the
    // failure report. Wakes for every X event (windows, properties, drawing) and for output or
    // the end of a watched program.
    bool WaitFor(const std::function<bool()>& done, int ms = kDefaultWaitMs,
                 std::source_location where = std::source_location::current())
    {
        if (Until(done, ms, -1))
            return true;
        KeepScreen(where, ms);
        return false;
    }
    // Like WaitFor, for a wait whose running out is an answer, not a failure (the screen
    // staying still): nothing is kept.
    bool WaitQuietly(const std::function<bool()>& done, int ms) { return Until(done, ms, -1); }
    // Lets `ms` pass while the server's events are handled.
    void Idle(int ms)
    {
        Until([] { return false; }, ms, -1);
    }

    // A pipe whose output (or end) also wakes WaitFor; `read` takes what came.
    void Watch(int fd, std::function<void(int)> read) { m_watched.push_back({fd, std::move(read)}); }
    void Unwatch(int fd)
    {
        m_watched.erase(std::remove_if(m_watched.begin(), m_watched.end(), [fd](const auto& w) { return w.first == fd; }),
                        m_watched.end());
    }

    // Pictures of the screen where waits ran out (the newest few), written as PNG files named
    // `prefix`-<file>-<line>.png; their paths.
    std::vector<std::string> SaveKeptScreens(const std::string& prefix)
    {
        std::vector<std::string> paths;
        for (const Kept& k : m_kept)
        {
            const std::string path = prefix + "-" + k.where + ".png";
            if (cairo_surface_write_to_png(k.picture.get(), path.c_str()) == CAIRO_STATUS_SUCCESS)
                paths.push_back(path + " (a wait of " + std::to_string(k.ms) + " ms ran out)");
        }
        return paths;
    }

    // --- Windows ---

    // The managed top-level windows (the program's windows the manager framed), bottom to top.
    std::vector<X11Window> Clients()
    {
        std::vector<X11Window> out;
        for (unsigned long w : CardinalList(m_root, "_NET_CLIENT_LIST_STACKING"))
            out.push_back(static_cast<X11Window>(w));
        return out;
    }
    std::string Title(X11Window w)
    {
        std::string title = StringProperty(w, "_NET_WM_NAME", "UTF8_STRING");
        if (title.empty())
        {
            char* name = nullptr;
            if (XFetchName(m_x, w, &name) && name)
            {
                title = name;
                XFree(name);
            }
        }
        return title;
    }
    // The newest managed window with exactly this title (0: none).
    X11Window FindWindow(const std::string& title)
    {
        const std::vector<X11Window> all = Clients();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (Title(*it) == title)
                return *it;
        return 0;
    }
    X11Window WaitForWindow(const std::string& title, int ms = kDefaultWaitMs,
                            std::source_location where = std::source_location::current())
    {
        X11Window found = 0;
        if (!WaitFor([&] { return (found = FindWindow(title)) != 0 && Viewable(found); }, ms, where))
            return 0;
        return found;
    }
    bool WaitForWindowGone(X11Window w, int ms = kDefaultWaitMs,
                           std::source_location where = std::source_location::current())
    {
        return WaitFor([&] {
            const std::vector<X11Window> all = Clients();
            return std::find(all.begin(), all.end(), w) == all.end();
        }, ms, where);
    }
    bool Viewable(X11Window w)
    {
        XWindowAttributes a{};
        return XGetWindowAttributes(m_x, w, &a) && a.map_state == IsViewable;
    }
    // The window's own area (without the manager's frame) on the screen.
    Rect ClientRect(X11Window w)
    {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(m_x, w, &a))
            return {};
        int x = 0, y = 0;
        X11Window child = 0;
        XTranslateCoordinates(m_x, w, m_root, 0, 0, &x, &y, &child);
        return {x, y, a.width, a.height};
    }
    // The program's untitled windows on the screen (its menus and dropped lists), top first.
    std::vector<std::pair<X11Window, Rect>> Popups()
    {
        std::vector<std::pair<X11Window, Rect>> out;
        const std::vector<X11Window> all = Clients();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (Title(*it).empty() && Viewable(*it))
                out.push_back({*it, ClientRect(*it)});
        return out;
    }
    // The top untitled window that appears near `p` (a menu opened there).
    std::optional<Rect> WaitForPopupNear(Point p, int ms = kDefaultWaitMs,
                                         std::source_location where = std::source_location::current())
    {
        std::optional<Rect> found;
        WaitFor([&] {
            for (const auto& [w, r] : Popups())
                if (std::abs(r.x - p.x) < 40 && std::abs(r.y - p.y) < 40)
                {
                    found = r;
                    return true;
                }
            return false;
        }, ms, where);
        return found;
    }
    // Waits until no large untitled window (a splash screen, not a tip or a menu) is on the
    // screen: for after the main window showed, which the splash comes before (on a loaded
    // machine it may be gone by then). One that stays fails the test there and ends it.
    bool WaitForPopupToPass(int ms = kDefaultWaitMs, std::source_location where = std::source_location::current())
    {
        const auto splashShows = [&] {
            for (const auto& [w, r] : Popups())
                if (r.w >= 300 && r.h >= 200)
                    return true;
            return false;
        };
        if (!Until([&] { return !splashShows(); }, ms, -1))
            FailStep("a splash screen stayed on the screen for " + std::to_string(ms) + " ms", where);
        return true;
    }
    bool WaitForNoPopup(int ms = kDefaultWaitMs, std::source_location where = std::source_location::current())
    {
        return WaitFor([&] { return Popups().empty(); }, ms, where);
    }
    // The top-level window the screen shows at `p` (a window manager's frame, or a window of
    // its own), whoever made it: a click there goes to it or into it.
    X11Window TopLevelAt(Point p)
    {
        int x = 0, y = 0;
        X11Window child = 0;
        XTranslateCoordinates(m_x, m_root, m_root, p.x, p.y, &x, &y, &child);
        return child;
    }
    // The top-level window that holds `w`: the manager's frame around it, or `w` itself.
    X11Window TopLevelOf(X11Window w)
    {
        for (;;)
        {
            X11Window root = 0, parent = 0, *children = nullptr;
            unsigned int n = 0;
            if (!XQueryTree(m_x, w, &root, &parent, &children, &n))
                return 0;
            if (children)
                XFree(children);
            if (parent == root || parent == 0)
                return w;
            w = parent;
        }
    }
    // Waits until nothing lies over `window` at `p`: a window that just went may leave the
    // manager's frame behind for a moment, and that takes the clicks meanwhile.
    bool WaitUncovered(X11Window window, Point p, int ms = kDefaultWaitMs,
                       std::source_location where = std::source_location::current())
    {
        return WaitFor([&] { return TopLevelAt(p) == TopLevelOf(window); }, ms, where);
    }
    X11Window ActiveWindow()
    {
        auto w = WindowProperty(m_root, "_NET_ACTIVE_WINDOW");
        return w ? *w : 0;
    }
    // The window that holds the server's keyboard focus (0: none, or the pointer's window).
    X11Window KeyboardFocus()
    {
        X11Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_x, &focus, &revert);
        return focus == PointerRoot ? 0 : focus;
    }
    // Whether the server's keyboard focus is in `w` (the window or one inside it).
    bool HoldsFocus(X11Window w)
    {
        const X11Window focus = KeyboardFocus();
        return w && focus && (focus == w || Inside(focus, w));
    }
    // Waits until `w` is the window the manager calls active and holds the server's keyboard
    // focus as well, so that keys sent now reach it; where it does not by the deadline the
    // test fails there and ends (StepFailed).
    bool WaitForFocus(X11Window w, int ms = kDefaultWaitMs, std::source_location where = std::source_location::current())
    {
        // The server tells of the focus coming to the window (the manager's property change
        // wakes the wait anyway).
        XSelectInput(m_x, w, FocusChangeMask);
        if (!Until([&] { return ActiveWindow() == w && HoldsFocus(w); }, ms, kRecheckMs))
            FailStep((Title(w).empty() ? std::string("an untitled window") : "\"" + Title(w) + "\"") +
                         " did not take the keyboard focus within " + std::to_string(ms) + " ms (" + FocusName() + ")",
                     where);
        return true;
    }
    // Whether the server's keyboard focus is in one of the program's windows (a managed one).
    bool ProgramHoldsFocus()
    {
        const X11Window focus = KeyboardFocus();
        if (!focus || focus == m_root)
            return false;
        for (X11Window w : Clients())
            if (focus == w || Inside(focus, w))
                return true;
        return false;
    }
    // The managed window drawn over all others.
    X11Window TopWindow()
    {
        const std::vector<X11Window> all = Clients();
        return all.empty() ? 0 : all.back();
    }
    // Waits until the manager stacks `w` over all others; false at the deadline.
    bool WaitForTop(X11Window w, int ms = kDefaultWaitMs, std::source_location where = std::source_location::current())
    {
        return WaitFor([&] { return TopWindow() == w; }, ms, where);
    }
    std::optional<X11Window> TransientFor(X11Window w)
    {
        X11Window owner = 0;
        if (!XGetTransientForHint(m_x, w, &owner))
            return std::nullopt;
        return owner;
    }
    // The frame the manager put around the window: left, right, top, bottom.
    std::vector<unsigned long> FrameExtents(X11Window w) { return CardinalList(w, "_NET_FRAME_EXTENTS"); }
    bool HasState(X11Window w, const char* state)
    {
        const Atom want = XInternAtom(m_x, state, False);
        for (unsigned long a : CardinalList(w, "_NET_WM_STATE", XA_ATOM))
            if (a == want)
                return true;
        return false;
    }
    // Asks the manager to maximise or restore the window, as its title-bar button does.
    void SetMaximized(X11Window w, bool on)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(m_x, "_NET_WM_STATE", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = on ? 1 : 0; // add or remove
        e.xclient.data.l[1] = static_cast<long>(XInternAtom(m_x, "_NET_WM_STATE_MAXIMIZED_VERT", False));
        e.xclient.data.l[2] = static_cast<long>(XInternAtom(m_x, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
        e.xclient.data.l[3] = 2; // from a pager: the user's own request
        XSendEvent(m_x, DefaultRootWindow(m_x), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XFlush(m_x);
    }
    bool HasType(X11Window w, const char* type)
    {
        const Atom want = XInternAtom(m_x, type, False);
        for (unsigned long a : CardinalList(w, "_NET_WM_WINDOW_TYPE", XA_ATOM))
            if (a == want)
                return true;
        return false;
    }

    // --- Input ---

    // Where the server has the pointer, and its buttons, as far as it has handled the input.
    struct PointerState
    {
        int x = -1, y = -1;
        unsigned int buttons = 0;
    };
    PointerState Pointer()
    {
        X11Window root = 0, child = 0;
        int wx = 0, wy = 0;
        PointerState at;
        if (!XQueryPointer(m_x, m_root, &root, &child, &at.x, &at.y, &wx, &wy, &at.buttons))
            return {};
        return at;
    }

    // Each move and each button waits until the server has taken it, as a hand is never that
    // quick: a window manager that gives the focus on a click holds the pointer until it lets
    // the click through, and input sent meanwhile waits in the server to be handed on where
    // the pointer has got to by then (a release, or the next click, lands at the point the
    // test moves to after it). Nothing wakes the wait but its own look at the server, so it
    // looks again every few milliseconds. A move or a button the server never takes (a point
    // off the screen, a pointer held elsewhere) fails the test there and ends it (StepFailed).
    void MoveTo(Point p, std::source_location where = std::source_location::current())
    {
        XTestFakeMotionEvent(m_x, -1, p.x, p.y, CurrentTime);
        XFlush(m_x);
        WaitPointerAt(p, where);
    }
    void Press(unsigned int button, bool down, std::source_location where = std::source_location::current())
    {
        XTestFakeButtonEvent(m_x, button, down ? True : False, CurrentTime);
        XFlush(m_x);
        m_pressed = true;
        if (button < 1 || button > 5)
            return;
        if (!Until([&] { return ((Pointer().buttons & (Button1Mask << (button - 1))) != 0) == down; }, kDefaultWaitMs,
                   kRecheckMs))
            FailStep("the server did not take button " + std::to_string(button) + (down ? " down" : " up") +
                         " within " + std::to_string(kDefaultWaitMs) + " ms (button state " +
                         std::to_string(Pointer().buttons) + ")",
                     where);
    }
    void Click(Point p, unsigned int button = 1, std::source_location where = std::source_location::current())
    {
        MoveTo(p, where);
        Press(button, true, where);
        Press(button, false, where);
    }
    // Both clicks go in one request, which the server stamps as it takes it: they are a
    // double-click however long the test is kept from running between them.
    void DoubleClick(Point p, std::source_location where = std::source_location::current())
    {
        XTestFakeMotionEvent(m_x, -1, p.x, p.y, CurrentTime);
        for (int i = 0; i < 2; ++i)
        {
            XTestFakeButtonEvent(m_x, 1, True, CurrentTime);
            XTestFakeButtonEvent(m_x, 1, False, CurrentTime);
        }
        XFlush(m_x);
        m_pressed = true;
        WaitPointerAt(p, where);
    }
    // Keys go once a click made before is through and one of the program's windows holds the
    // keyboard focus; where that never comes the test fails there and ends (StepFailed), so
    // these return true. (The bool is kept for the tests that assert on it.)
    bool Key(KeySym sym, bool shift = false, std::source_location where = std::source_location::current())
    {
        ReadyForKeys(where);
        const KeyCode shiftCode = XKeysymToKeycode(m_x, XK_Shift_L);
        const KeyCode code = XKeysymToKeycode(m_x, sym);
        if (shift)
            XTestFakeKeyEvent(m_x, shiftCode, True, CurrentTime);
        XTestFakeKeyEvent(m_x, code, True, CurrentTime);
        XTestFakeKeyEvent(m_x, code, False, CurrentTime);
        if (shift)
            XTestFakeKeyEvent(m_x, shiftCode, False, CurrentTime);
        XFlush(m_x);
        return true;
    }
    // A key pressed while a modifier (Control, Shift, Alt) is held, as a hand does it.
    bool KeyWith(KeySym modifier, KeySym sym, std::source_location where = std::source_location::current())
    {
        ReadyForKeys(where);
        const KeyCode held = XKeysymToKeycode(m_x, modifier);
        const KeyCode code = XKeysymToKeycode(m_x, sym);
        XTestFakeKeyEvent(m_x, held, True, CurrentTime);
        XTestFakeKeyEvent(m_x, code, True, CurrentTime);
        XTestFakeKeyEvent(m_x, code, False, CurrentTime);
        XTestFakeKeyEvent(m_x, held, False, CurrentTime);
        XFlush(m_x);
        return true;
    }
    // A key held down, or let go, as a hand holds Alt across what its letter does.
    bool HoldKey(KeySym sym, bool down, std::source_location where = std::source_location::current())
    {
        ReadyForKeys(where);
        XTestFakeKeyEvent(m_x, XKeysymToKeycode(m_x, sym), down ? True : False, CurrentTime);
        XFlush(m_x);
        return true;
    }
    // A key held down for `ms` as a slow hand holds it, then let go; the server repeats it
    // meanwhile once the hold passes its repeat delay (see KeyRepeat). `look` is called at each
    // event of the server's while the key is down (what the screen shows meanwhile).
    bool HoldKeyFor(KeySym sym, int ms, const std::function<void()>& look = {},
                    std::source_location where = std::source_location::current())
    {
        HoldKey(sym, true, where);
        Until([&] {
            if (look)
                look();
            return false;
        }, ms, -1);
        return HoldKey(sym, false, where);
    }
    // Whether the server repeats a key held down (switched on where it was off), and after how
    // many milliseconds it starts.
    bool KeyRepeat(unsigned* delayMs = nullptr)
    {
        XKeyboardState state{};
        XGetKeyboardControl(m_x, &state);
        if (state.global_auto_repeat != AutoRepeatModeOn)
        {
            XKeyboardControl on{};
            on.auto_repeat_mode = AutoRepeatModeOn;
            XChangeKeyboardControl(m_x, KBAutoRepeatMode, &on);
            XGetKeyboardControl(m_x, &state);
        }
        unsigned delay = 0, interval = 0;
        if (delayMs)
            *delayMs = XkbGetAutoRepeatRate(m_x, XkbUseCoreKbd, &delay, &interval) ? delay : 0;
        return state.global_auto_repeat == AutoRepeatModeOn;
    }
    // Types a character that no key of the server's keyboard map gives (an é on a US map), as
    // a layout with such a key does: a key code that gives nothing is given the character
    // first, and keeps it (the program reads the new map before the key, in the server's
    // order). False where no key code is spare.
    bool TypeUnmapped(KeySym sym, std::source_location where = std::source_location::current())
    {
        ReadyForKeys(where);
        int first = 0, last = 0, per = 0;
        XDisplayKeycodes(m_x, &first, &last);
        KeySym* map = XGetKeyboardMapping(m_x, static_cast<KeyCode>(first), last - first + 1, &per);
        if (!map)
            return false;
        int spare = 0;
        for (int code = last; code >= first && !spare; --code)
            if (std::all_of(map + (code - first) * per, map + (code - first + 1) * per,
                            [](KeySym k) { return k == NoSymbol; }))
                spare = code;
        XFree(map);
        if (!spare)
            return false;
        KeySym both[2] = {sym, sym};
        XChangeKeyboardMapping(m_x, spare, 2, both, 1);
        XTestFakeKeyEvent(m_x, static_cast<unsigned>(spare), True, CurrentTime);
        XTestFakeKeyEvent(m_x, static_cast<unsigned>(spare), False, CurrentTime);
        XFlush(m_x);
        return true;
    }
    // The window that holds the desktop's clipboard (0: none). The first call asks the
    // server to tell of every change of holder, which wakes WaitFor.
    X11Window ClipboardOwner()
    {
        const Atom clipboard = XInternAtom(m_x, "CLIPBOARD", False);
        int event = 0, error = 0;
        if (!m_clipboardWatched && XFixesQueryExtension(m_x, &event, &error))
            XFixesSelectSelectionInput(m_x, m_root, clipboard, XFixesSetSelectionOwnerNotifyMask);
        m_clipboardWatched = true;
        return XGetSelectionOwner(m_x, clipboard);
    }
    // The text of the desktop's clipboard as another program reads it (xclip); empty when
    // nobody holds it or xclip is missing.
    std::string ClipboardText()
    {
        return CommandOutput("DISPLAY=" + DisplayName() + " timeout 10 xclip -o -selection clipboard 2>/dev/null");
    }

    // Puts text on the desktop's clipboard as another program does (xclip, which stays to
    // hand it out until someone else takes the clipboard); false when xclip cannot run.
    // xclip's first process ends before the one it leaves behind has told the server it
    // holds the clipboard: the step ends once the server names a new holder, and where it
    // names none by the deadline the test fails there and ends (StepFailed).
    bool PutClipboardText(const std::string& text, std::source_location where = std::source_location::current())
    {
        const X11Window before = ClipboardOwner();
        const std::string command =
            "DISPLAY=" + DisplayName() + " xclip -i -selection clipboard >/dev/null 2>&1";
        FILE* pipe = popen(command.c_str(), "w");
        if (!pipe)
            return false;
        fwrite(text.data(), 1, text.size(), pipe);
        if (pclose(pipe) != 0)
            return false;
        if (!Until([&] {
                const X11Window now = ClipboardOwner();
                return now != 0 && now != before;
            }, kDefaultWaitMs, -1))
            FailStep("xclip never took the clipboard", where);
        return true;
    }

    // Types plain ASCII text on the server's keyboard map, key by key as Key does.
    bool Type(const std::string& text, std::source_location where = std::source_location::current())
    {
        for (char c : text)
        {
            KeySym sym = 0;
            bool shift = false;
            switch (c)
            {
            case '/': sym = XK_slash; break;
            case '.': sym = XK_period; break;
            case '-': sym = XK_minus; break;
            case '_': sym = XK_underscore; shift = true; break;
            case ' ': sym = XK_space; break;
            default:
                if (c >= 'A' && c <= 'Z')
                {
                    sym = XK_a + (c - 'A');
                    shift = true;
                }
                else
                    sym = static_cast<KeySym>(static_cast<unsigned char>(c));
                break;
            }
            // A symbol that only the shifted level of its key gives needs Shift.
            const KeyCode code = XKeysymToKeycode(m_x, sym);
            if (!shift && code && XkbKeycodeToKeysymCompat(code, 0) != sym)
                shift = true;
            Key(sym, shift, where);
        }
        return true;
    }

    // The X server's clock now (it stamps a change of a property of the root window).
    Time ServerTime()
    {
        const Atom probe = XInternAtom(m_x, "_GF_E2E_CLOCK", False);
        XChangeProperty(m_x, m_root, probe, XA_CARDINAL, 32, PropModeAppend, nullptr, 0);
        XEvent e;
        XIfEvent(m_x, &e, [](::Display*, XEvent* ev, XPointer atom) {
            return ev->type == PropertyNotify && ev->xproperty.atom == *reinterpret_cast<Atom*>(atom) ? True : False;
        }, reinterpret_cast<XPointer>(const_cast<Atom*>(&probe)));
        return e.xproperty.time;
    }
    // Waits until no client holds the pointer (a window manager holding a click back); where
    // one still does at the deadline the test fails there and ends (StepFailed). A grab let go
    // sends no event: each look is a round trip, a few milliseconds apart.
    bool WaitPointerFree(int ms = kDefaultWaitMs, std::source_location where = std::source_location::current())
    {
        if (!Until([&] {
                if (XGrabPointer(m_x, m_root, False, 0, GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime) != GrabSuccess)
                    return false;
                XUngrabPointer(m_x, CurrentTime);
                XSync(m_x, False);
                return true;
            }, ms, kRecheckMs))
            FailStep("a client still held the pointer after " + std::to_string(ms) +
                         " ms (a click the window manager never let through)",
                     where);
        return true;
    }
    // Waits until the server's clock has moved on from everything sent so far; where it has
    // not by the deadline the test fails there and ends (StepFailed).
    bool NextServerTime(int ms = kDefaultWaitMs, std::source_location where = std::source_location::current())
    {
        const Time now = ServerTime();
        if (!Until([&] { return ServerTime() != now; }, ms, 1))
            FailStep("the X server's clock stood still for " + std::to_string(ms) + " ms", where);
        return true;
    }
    // Points at `target` and clicks once `probe` lights up under the pointer; false when it
    // never did (the click is made all the same).
    bool ClickWhenLit(Point target, Point probe, std::source_location where = std::source_location::current())
    {
        const Rgb before = Pixel(probe);
        MoveTo(target, where);
        const bool lit = WaitFor([&] { return Pixel(probe) != before; }, kDefaultWaitMs, where);
        Press(1, true, where);
        Press(1, false, where);
        return lit;
    }
    // Proves that the program has handled the input sent before, with no rest: the pointer
    // goes onto `spot`, whose look changes under it (a toolbar button lighting up), and back to
    // where it was. The program takes input in the order the server took it, so once the light
    // has come and gone it has handled everything sent before the first move. False (the screen
    // kept for the failure report) when the spot never lit or never went back to its look.
    bool AnswersProbe(Point spot, std::source_location where = std::source_location::current())
    {
        const PointerState from = Pointer();
        const Rect around{spot.x - 8, spot.y - 8, 16, 16};
        const std::vector<Rgb> before = Pixels(around);
        MoveTo(spot, where);
        const bool lit = WaitFor([&] { return Pixels(around) != before; }, kDefaultWaitMs, where);
        MoveTo({from.x, from.y}, where);
        return WaitFor([&] { return Pixels(around) == before; }, kDefaultWaitMs, where) && lit;
    }
    // Points at a menu item, waits for it to light up, and clicks it, as a hand does: once the
    // menu under it is on the screen there, framed by the manager and drawn (a menu just
    // mapped is all one colour for a moment, and that colour changing is no light). False,
    // with no click, when no menu shows there; false when the item never lit.
    bool PickMenuItem(Point item, std::source_location where = std::source_location::current())
    {
        if (!WaitFor([&] {
                for (const auto& [w, r] : Popups())
                    if (r.Contains(item))
                        return TopLevelAt(item) == TopLevelOf(w) && Colours(Pixels(r)) >= 3;
                return false;
            }, kDefaultWaitMs, where))
            return false;
        return ClickWhenLit(item, item, where);
    }
    // Clicks an item of a window's menu bar (bringing the window back by its title bar first,
    // as a user does when it lost the focus) and waits for its menu; `why` says what failed.
    std::optional<Rect> OpenMenu(X11Window window, Point item, std::string* why = nullptr,
                                 std::source_location where = std::source_location::current())
    {
        if (ActiveWindow() != window)
        {
            const Rect r = ClientRect(window);
            Click(r.At(r.w / 2, -8), 1, where);
            if (!WaitFor([&] { return ActiveWindow() == window; }, kDefaultWaitMs, where))
            {
                Fail(why, "the window did not take the focus back");
                return std::nullopt;
            }
        }
        if (!ClickWhenLit(item, item + Point{-10, 0}, where))
        {
            Fail(why, "the menu bar does not answer the mouse");
            return std::nullopt;
        }
        std::optional<Rect> menu = WaitForPopupNear(Point{item.x - 12, item.y + 10}, kDefaultWaitMs, where);
        if (!menu)
            Fail(why, "no menu opened under the click");
        return menu;
    }

    // --- Screen ---

    Rgb Pixel(Point p) { return ReadPixel(m_x, m_root, p); }
    // The pixels of a rectangle of the screen, row by row.
    std::vector<Rgb> Pixels(Rect r) { return ReadPixels(m_x, m_root, r); }
    // How many different colours the pixels have, counted up to 8.
    static int Colours(const std::vector<Rgb>& px) { return CountColours(px); }
    // The whole screen as a Cairo picture (the caller destroys it); null where it cannot be read.
    cairo_surface_t* CaptureScreen() { return ReadScreen(m_x, m_root); }
    // Writes the whole screen as a PNG.
    bool Screenshot(const std::string& path)
    {
        cairo_surface_t* s = CaptureScreen();
        if (!s)
            return false;
        const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(s);
        return ok;
    }

private:
    // How long a wait for what no event tells rests between two looks.
    static constexpr int kRecheckMs = 5;

    static bool Fail(std::string* why, const char* text)
    {
        if (why)
            *why = text;
        return false;
    }
    // The wait under all others: until `done` holds or `ms` pass, blocked on the X connection
    // and the watched pipes; with `recheckMs` >= 0 it also looks again after that rest.
    bool Until(const std::function<bool()>& done, int ms, int recheckMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;)
        {
            Drain();
            if (done())
                return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0)
                return false;
            std::vector<pollfd> fds{{ConnectionNumber(m_x), POLLIN, 0}};
            for (const auto& w : m_watched)
                fds.push_back({w.first, POLLIN, 0});
            if (!XPending(m_x))
                poll(fds.data(), fds.size(), static_cast<int>(recheckMs >= 0 ? std::min<long>(left, recheckMs) : left));
            // A reader may unwatch its pipe (its end came): the readers are taken as they were.
            const auto watched = m_watched;
            for (size_t i = 1; i < fds.size(); ++i)
                if (fds[i].revents)
                    for (const auto& w : watched)
                        if (w.first == fds[i].fd)
                            w.second(w.first);
        }
    }
    // Whether `w` lies inside `ancestor`.
    bool Inside(X11Window w, X11Window ancestor)
    {
        for (int depth = 0; w && depth < 32; ++depth)
        {
            X11Window root = 0, parent = 0, *children = nullptr;
            unsigned int n = 0;
            if (!XQueryTree(m_x, w, &root, &parent, &children, &n))
                return false;
            if (children)
                XFree(children);
            if (parent == ancestor)
                return true;
            if (parent == root)
                return false;
            w = parent;
        }
        return false;
    }
    // Before keys: a click made just before is through (a window manager that gives the focus
    // on a click holds the pointer until it lets the click through, and keys meanwhile would
    // reach the program first; a key it has handled already, one that opens a menu, cannot
    // wait for the click), the server's clock has moved on so that the keys never tie with the
    // click, and one of the program's windows holds the server's keyboard focus. Where one of
    // them never comes the test fails at the key and ends.
    void ReadyForKeys(const std::source_location& where)
    {
        if (std::exchange(m_pressed, false))
            WaitPointerFree(kDefaultWaitMs, where);
        NextServerTime(kDefaultWaitMs, where);
        if (!Until([&] { return ProgramHoldsFocus(); }, kDefaultWaitMs, kRecheckMs))
            FailStep("no window of the program took the keyboard focus within " + std::to_string(kDefaultWaitMs) +
                         " ms (" + FocusName() + ")",
                     where);
    }
    // Waits for the pointer at `p` (the server takes a move in its own time, and no event
    // tells of it); one that never gets there fails the step.
    void WaitPointerAt(Point p, const std::source_location& where)
    {
        PointerState at;
        if (!Until([&] {
                at = Pointer();
                return at.x == p.x && at.y == p.y;
            }, kDefaultWaitMs, kRecheckMs))
            FailStep("the pointer did not get to " + std::to_string(p.x) + ", " + std::to_string(p.y) + " within " +
                         std::to_string(kDefaultWaitMs) + " ms (it is at " + std::to_string(at.x) + ", " +
                         std::to_string(at.y) + ")",
                     where);
    }
    // What holds the keyboard, for a failure message.
    std::string FocusName()
    {
        const X11Window focus = KeyboardFocus();
        std::string holder = focus ? "a window nobody framed" : "no window";
        for (X11Window w : Clients())
            if (focus && (focus == w || Inside(focus, w)))
                holder = "\"" + Title(w) + "\"";
        return "active: \"" + Title(ActiveWindow()) + "\", keyboard focus in " + holder;
    }
    [[noreturn]] void FailStep(const std::string& what, const std::source_location& where)
    {
        EndTestAtStep(CaptureScreen(), what, where);
    }
    // Keeps a picture of the screen where a wait ran out (the newest few).
    void KeepScreen(const std::source_location& where, int ms)
    {
        cairo_surface_t* s = CaptureScreen();
        if (!s)
            return;
        if (m_kept.size() >= 4)
            m_kept.erase(m_kept.begin());
        m_kept.push_back({PlaceName(where) + "-" + std::to_string(++m_keptCount), ms, {s, &cairo_surface_destroy}});
    }
    void Drain()
    {
        while (XPending(m_x))
        {
            XEvent e;
            XNextEvent(m_x, &e);
            if (e.type == m_damageEvent + XDamageNotify)
                XDamageSubtract(m_x, m_damage, 0, 0);
        }
    }
    KeySym XkbKeycodeToKeysymCompat(KeyCode code, int level)
    {
        int per = 0;
        KeySym* syms = XGetKeyboardMapping(m_x, code, 1, &per);
        const KeySym s = syms && level < per ? syms[level] : 0;
        if (syms)
            XFree(syms);
        return s;
    }
    std::vector<unsigned long> CardinalList(X11Window w, const char* name, Atom type = AnyPropertyType)
    {
        std::vector<unsigned long> out;
        Atom actual = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_x, w, XInternAtom(m_x, name, False), 0, 4096, False, type, &actual, &format, &n,
                               &after, &data) == Success &&
            data && format == 32)
        {
            const auto* v = reinterpret_cast<const unsigned long*>(data);
            out.assign(v, v + n);
        }
        if (data)
            XFree(data);
        return out;
    }
    std::optional<X11Window> WindowProperty(X11Window w, const char* name)
    {
        const std::vector<unsigned long> v = CardinalList(w, name);
        if (v.empty() || v[0] == 0)
            return std::nullopt;
        return static_cast<X11Window>(v[0]);
    }
    std::string StringProperty(X11Window w, const char* name, const char* type)
    {
        Atom actual = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        std::string out;
        if (XGetWindowProperty(m_x, w, XInternAtom(m_x, name, False), 0, 1024, False, XInternAtom(m_x, type, False),
                               &actual, &format, &n, &after, &data) == Success &&
            data && format == 8)
            out.assign(reinterpret_cast<const char*>(data), n);
        if (data)
            XFree(data);
        return out;
    }

    std::unique_ptr<Xvfb> m_server;
    ::Display* m_x = nullptr;
    X11Window m_root = 0;
    Damage m_damage = 0;
    int m_damageEvent = 0;
    pid_t m_wm = -1;
    bool m_pressed = false; // a button was pressed since the last key
    bool m_clipboardWatched = false;
    std::vector<std::pair<int, std::function<void(int)>>> m_watched;
    struct Kept
    {
        std::string where;
        int ms = 0;
        std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> picture;
    };
    std::vector<Kept> m_kept;
    int m_keptCount = 0;
};
} // namespace desk

// The program under test, started on the desktop.
#include "tests/e2e/DesktopProgram.h"
