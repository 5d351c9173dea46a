// The real program started under a window manager that takes the map requests of its windows
// and leaves them unanswered (hung, or busy for long): the program still starts (its splash
// screen shown, the main window made) and answers the desktop's pings; once the manager maps
// what it took, the main window shows what the program drew.
#include "tests/support/CommandOutput.h"
#include "tests/support/TempDir.h"
#include "tests/support/Xvfb.h"

#include <gtest/gtest.h>

// After gtest: X defines macros (None, Status) that gtest uses as names.
#include "tests/e2e/ScreenPixels.h"
#include "tests/support/StubWindowManager.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
// A start on a loaded machine (libraries read, fonts and resources loaded) may take long.
constexpr std::chrono::seconds kStart{60};
constexpr std::chrono::seconds kStep{15};

std::string WindowTitle(Display* x, ::Window w)
{
    char* name = nullptr;
    std::string title;
    if (XFetchName(x, w, &name) && name)
        title = name;
    if (name)
        XFree(name);
    return title;
}

// Starts the program on `display` with `home` as its home folder, its output into `log`.
pid_t StartProgram(const std::string& display, const std::string& home, const std::string& log)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives the test
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    execl(GF_PROGRAM, GF_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
}

// Where each thread of the program stands (gdb), for the report of a program that hung.
std::string ThreadsOf(pid_t pid)
{
    return CommandOutput("timeout 60 gdb -nx -batch -p " + std::to_string(pid) + " -ex 'thread apply all bt 30' 2>&1");
}
} // namespace

TEST(RealProgramUnderAHungWindowManager, StartsAnswersAndShowsItsWindowOnceMapped)
{
    TempDir dir;
    const std::string home = dir.Path() + "/home", config = home + "/.config/Brightmoor/GlowFurnace";
    std::filesystem::create_directories(config);
    // No welcome page: the main window alone.
    std::ofstream(config + "/settings.ini") << "[Settings]\n\"WelcomeStart\"=dword:00000000\n";
    Xvfb server("1400x950x24");
    if (!server.Running())
        GTEST_SKIP() << "no desktop to test on: Xvfb could not start";
    StubWindowManager wm(server.Name());
    ASSERT_TRUE(wm.Running()) << "the stand-in window manager could not take the screen";
    Display* x = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(x, nullptr);
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }); // windows come and go
    const std::string log = dir.Path() + "/output.txt";
    const pid_t pid = StartProgram(server.Name(), home, log);
    ASSERT_GT(pid, 0);

    // The splash screen and the main window are asked for, and the start goes on although
    // neither is mapped.
    ::Window main = 0;
    const bool made = wm.WaitFor([&] {
        for (::Window w : wm.Requested())
            if (WindowTitle(x, w).find("GlowFurnace") != std::string::npos)
                main = w;
        return main != 0;
    }, kStart);
    EXPECT_TRUE(made) << "the program's start stopped before its main window was made";
    if (main)
    {
        const long ping = wm.Ping(main);
        EXPECT_TRUE(wm.WaitFor([&] { return wm.Answered(ping); }, kStep))
            << "the program does not answer while its windows wait for the manager";
    }
    wm.MapAll();
    if (main)
    {
        EXPECT_TRUE(wm.WaitFor([&] { return wm.Mapped(main); }, kStep)) << "the main window was not mapped";
        // What the program draws (menus, bars, panes) is on the screen.
        const ::Window root = DefaultRootWindow(x);
        const auto end = std::chrono::steady_clock::now() + kStep;
        int colours = 0;
        for (;;)
        {
            XWindowAttributes a{};
            int rx = 0, ry = 0;
            ::Window child = 0;
            if (XGetWindowAttributes(x, main, &a) && XTranslateCoordinates(x, main, root, 0, 0, &rx, &ry, &child))
                colours = desk::CountColours(desk::ReadPixels(x, root, desk::Rect{rx, ry, a.width, a.height}));
            if (colours >= 4 || std::chrono::steady_clock::now() >= end)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the server draws in its own time
        }
        EXPECT_GE(colours, 4) << "the main window mapped late shows nothing of the program";
        const long ping = wm.Ping(main);
        EXPECT_TRUE(wm.WaitFor([&] { return wm.Answered(ping); }, kStep))
            << "the program does not answer once its window is shown";
    }
    if (HasFailure())
    {
        std::ifstream in(log);
        std::stringstream out;
        out << in.rdbuf();
        std::printf("program output:\n%s\nthe program's threads at the failure:\n%s\n", out.str().c_str(),
                    ThreadsOf(pid).c_str());
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(x);
}
