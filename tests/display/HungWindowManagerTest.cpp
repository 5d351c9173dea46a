// The SDL2 back end under a window manager that takes the map requests of the program's
// windows and leaves them unanswered (hung, or busy for long): the program goes on, its
// message loop runs and it answers the desktop's pings, and SDL is not told the window is
// shown. A window mapped later (the manager coming back to life, or going away so that the
// program's request is made again on a bare server) shows what was painted, in the state the
// program gave it; a window never mapped closes without a wait.
#include "platform/display/Display.h"
#include "platform/ui/Messages.h"
#include "tests/support/PaintSolid.h"
#include "tests/support/PrivateScreenTest.h"

#include <gtest/gtest.h>

// After gtest: X defines macros (None) that gtest uses as names.
#include "tests/support/PumpUntil.h"
#include "tests/support/StubWindowManager.h"
#include "tests/support/XScreen.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace
{
constexpr COLORREF kPainted = RGB(30, 160, 90);
constexpr UINT kProbe = WM_APP + 1; // lParam: a new std::shared_ptr<std::promise<Probe>>
constexpr UINT kClose = WM_APP + 2;
constexpr auto kDeadline = gf::testing::kScreenDeadline;

// What the program's window thread says of its window when it handles a probe.
struct Probe
{
    bool zoomed = false;
    bool sdlShown = false; // SDL counts the window as shown
};

LRESULT ProbedProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg)
    {
    case WM_PAINT:
        PaintSolid(hwnd, kPainted);
        return 0;
    case kProbe:
    {
        std::unique_ptr<std::shared_ptr<std::promise<Probe>>> answer(
            reinterpret_cast<std::shared_ptr<std::promise<Probe>>*>(lp));
        Probe p;
        p.zoomed = IsZoomed(hwnd) != FALSE;
        SDL_Window* window = SDL_GetWindowFromID(gf::display::ScreenWindowId(hwnd));
        p.sdlShown = window && (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN);
        (*answer)->set_value(p);
        return 0;
    }
    case kClose:
        DestroyWindow(hwnd);
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(hwnd, msg, wp, lp);
    }
}

enum class Then
{
    ManagerMapsIt, // the manager comes back to life and maps what it took
    ManagerQuits,  // the manager goes away: the program's request, made again, maps it
    NeverMapped,   // the window is closed unmapped
};

struct Case
{
    const char* name;
    DWORD style;
    bool maximised;
    Then then;
};
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// The program: the screen back end on a thread of its own, one window made, shown, painted
// at once (UpdateWindow, as the splash screen is), then the message loop.
void RunProgram(const Case& c, std::promise<HWND>& made)
{
    std::string error;
    if (!gf::display::Start(gf::display::Mode::Screen, &error))
    {
        ADD_FAILURE() << error;
        made.set_value(nullptr);
        return;
    }
    WNDCLASS wc{};
    wc.lpfnWndProc = ProbedProc;
    wc.lpszClassName = u"HungManagerProbe";
    RegisterClass(&wc);
    HWND hwnd = CreateWindowEx(0, wc.lpszClassName, u"Waiting for the manager", c.style, 60, 50, 320, 200, nullptr,
                               nullptr, nullptr, nullptr);
    if (hwnd)
    {
        ShowWindow(hwnd, c.maximised ? SW_SHOWMAXIMIZED : SW_SHOW);
        made.set_value(hwnd);
        UpdateWindow(hwnd);
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0)
            DispatchMessage(&msg);
    }
    else
        made.set_value(nullptr);
    UnregisterClass(wc.lpszClassName, nullptr);
    gf::display::Stop();
}

// Posts a probe to the window; false when the window's thread does not handle it in time.
bool AskWindow(HWND hwnd, Probe* out)
{
    auto answer = std::make_shared<std::promise<Probe>>();
    std::future<Probe> said = answer->get_future();
    PostMessage(hwnd, kProbe, 0, reinterpret_cast<LPARAM>(new std::shared_ptr<std::promise<Probe>>(answer)));
    if (said.wait_for(kDeadline) != std::future_status::ready)
        return false;
    *out = said.get();
    return true;
}

class HungWindowManager : public PrivateScreenTest, public ::testing::WithParamInterface<Case>
{
};
} // namespace

TEST_P(HungWindowManager, TheProgramGoesOnAndItsWindowShowsOnceMapped)
{
    const Case& c = GetParam();
    StubWindowManager wm(ServerName());
    ASSERT_TRUE(wm.Running()) << "the stand-in window manager could not take the screen";
    Display* x = XOpenDisplay(ServerName().c_str());
    ASSERT_NE(x, nullptr);
    std::promise<HWND> made;
    std::promise<void> ended;
    std::future<HWND> madeSaid = made.get_future();
    std::future<void> endSaid = ended.get_future();
    std::thread program([&] {
        RunProgram(c, made);
        ended.set_value();
    });
    const HWND hwnd = madeSaid.get();
    if (!hwnd)
    {
        program.join();
        XCloseDisplay(x);
        FAIL() << "the window could not be made";
    }
    ::Window window = 0;
    EXPECT_TRUE(wm.WaitFor([&] { return !wm.Requested().empty(); }, kDeadline)) << "the window was not asked to map";
    if (!wm.Requested().empty())
        window = wm.Requested().front();

    // The window is not mapped: the program goes on all the same.
    Probe before;
    const bool answered = AskWindow(hwnd, &before);
    EXPECT_TRUE(answered) << "the program's message loop stopped while its window waits for the manager";
    if (window)
    {
        const long ping = wm.Ping(window);
        EXPECT_TRUE(wm.WaitFor([&] { return wm.Answered(ping); }, kDeadline))
            << "the program does not answer the desktop's ping while its window waits for the manager";
    }
    if (answered)
    {
        EXPECT_FALSE(before.sdlShown) << "SDL counts a window the server never mapped as shown";
        EXPECT_EQ(before.zoomed, c.maximised);
    }
    else
        wm.MapAll(); // ends the wait the program is stuck in, so that the test can end

    if (c.then == Then::ManagerMapsIt)
        wm.MapAll();
    else if (c.then == Then::ManagerQuits)
        wm.Quit();
    if (c.then != Then::NeverMapped && window)
    {
        const ::Window root = DefaultRootWindow(x);
        gf::testing::PumpUntil(x, "the window mapped late shows what was painted", [] {}, [&] {
            XWindowAttributes a{};
            if (!XGetWindowAttributes(x, window, &a) || a.map_state != IsViewable)
                return false;
            int rx = 0, ry = 0;
            ::Window child = 0;
            XTranslateCoordinates(x, window, root, a.width / 2, a.height / 2, &rx, &ry, &child);
            return ScreenPixel(x, rx, ry) == kPainted;
        });
        Probe after;
        EXPECT_TRUE(AskWindow(hwnd, &after));
        EXPECT_TRUE(after.sdlShown) << "SDL was not told the window is shown once it was mapped";
        EXPECT_EQ(after.zoomed, c.maximised) << "the window's first map was taken for a restore";
    }

    PostMessage(hwnd, kClose, 0, 0);
    const bool closed = endSaid.wait_for(kDeadline) == std::future_status::ready;
    EXPECT_TRUE(closed) << "the program did not close its window and end";
    if (!closed && wm.Running())
        wm.MapAll();
    program.join();
    XCloseDisplay(x);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, HungWindowManager,
    ::testing::Values(Case{"ASplashLikePopUpMappedLate", WS_POPUP | WS_VISIBLE, false, Then::ManagerMapsIt},
                      Case{"AMaximisedWindowMappedLate", WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME, true, Then::ManagerMapsIt},
                      Case{"AWindowLeftByAManagerThatWentAway", WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME, false, Then::ManagerQuits},
                      Case{"AWindowClosedNeverMapped", WS_POPUP, false, Then::NeverMapped}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
