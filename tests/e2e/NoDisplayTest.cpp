// The program started where there is no display, or losing the one it has: one clear
// line, and a failure code.
#include "tests/support/TempDir.h"
#include "tests/support/Xvfb.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
// What one run gave: the exit code, or -1 where the program never exited normally (pipe or fork
// failed, or a signal ended it), and all it wrote to standard error.
struct Outcome
{
    int code = -1;
    std::string err;
};

// Runs the program with DISPLAY and WAYLAND_DISPLAY taken out of its environment.
Outcome RunWithoutDisplay()
{
    Outcome out;
    int fds[2];
    // Without a pipe the default Outcome comes back, code -1 and no text, which the test then
    // fails on.
    if (pipe(fds) != 0)
        return out;
    const pid_t pid = fork();
    if (pid == 0)
    {
        // In the child, standard error goes into the pipe and both original ends are closed, so
        // the parent's read sees end of file once the program exits.
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        execl(GF_PROGRAM, GF_PROGRAM, static_cast<char*>(nullptr));
        // Reached only when exec failed; 127 lets the test tell "never started" from the program's
        // own failure code.
        _exit(127);
    }
    // The parent must close its write end, or read never returns 0 and the loop below blocks for
    // ever.
    close(fds[1]);
    char buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        out.err.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        out.code = WEXITSTATUS(status);
    return out;
}
} // namespace

TEST(NoDisplayTest, SaysSoInOneLineAndFails)
{
    const Outcome out = RunWithoutDisplay();
    EXPECT_NE(out.code, 0);
    EXPECT_NE(out.code, 127) << "the program did not start";
    ASSERT_FALSE(out.err.empty());
    // The only newline must be the last character: for "x\n", find gives 1 and size - 1 is 1. The
    // empty case was stopped by the assertion above.
    EXPECT_EQ(out.err.find('\n'), out.err.size() - 1) << "one line: " << out.err;
    EXPECT_NE(out.err.find("no display"), std::string::npos) << out.err;
}

namespace
{
// Waits for a window whose name holds `title` to be mapped on the server; false at the
// deadline.
bool WaitForMappedWindow(::Display* x, const char* title, int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;)
    {
        // Drains every queued event; only MapNotify, selected on the root window by the caller, is
        // looked at.
        while (XPending(x) > 0)
        {
            XEvent e;
            XNextEvent(x, &e);
            if (e.type != MapNotify)
                continue;
            char* name = nullptr;
            // Windows with no name are passed over, and each fetched name is freed whether it
            // matches or not.
            if (XFetchName(x, e.xmap.window, &name) && name)
            {
                const bool match = std::string(name).find(title) != std::string::npos;
                XFree(name);
                if (match)
                    return true;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // Sleeps until the connection has something to read or the deadline comes, then the loop
        // drains the queue again.
        pollfd p{ConnectionNumber(x), POLLIN, 0};
        poll(&p, 1, static_cast<int>(left.count()));
    }
}

// Reads what the pipe holds until its end or the deadline.
std::string ReadToEnd(int fd, int ms)
{
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        // Returns what was gathered once the time is up or nothing arrives within it.
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return out;
        char buffer[512];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // A read of 0 means every write end is closed: the program has exited or closed its
        // standard error.
        if (n <= 0)
            return out;
        out.append(buffer, static_cast<size_t>(n));
    }
}
} // namespace

TEST(NoDisplayTest, WhenTheDisplayGoesTheProgramEndsWithOneLineAndAFailureCode)
{
    TempDir home;
    const std::string config = home.Path() + "/.config/Brightmoor/GlowFurnace";
    std::filesystem::create_directories(config);
    std::ofstream(config + "/settings.ini") << "[Settings]\n\"WelcomeStart\"=dword:00000000\n";
    Xvfb server("1024x768x24");
    if (!server.Running())
        GTEST_SKIP() << "Xvfb could not start";
    ::Display* x = XOpenDisplay(server.Name().c_str());
    if (!x)
        GTEST_SKIP() << "the private X server took no connection";
    // The selection is made before the fork, and XSync waits until the server has it, so the
    // program's first map cannot be missed.
    XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
    XSync(x, False);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0)
    {
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        setenv("DISPLAY", server.Name().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("HOME", home.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home.Path() + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home.Path() + "/.local/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home.Path() + "/.cache").c_str(), 1);
        execl(GF_PROGRAM, GF_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    ASSERT_GT(pid, 0);
    const bool shown = WaitForMappedWindow(x, "GlowFurnace", 60000);
    // The test's own connection goes first: the server's end is the program's alone to meet.
    XCloseDisplay(x);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    const std::string before = ReadToEnd(fds[0], 0);
    fcntl(fds[0], F_SETFL, 0);
    // Stopping the server is the display's loss; what the program writes from here is read until
    // its standard error closes or 60 s pass.
    server.Stop();
    const std::string after = ReadToEnd(fds[0], 60000);
    close(fds[0]);
    // The program's end, waited for up to the deadline.
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (ended >= 0)
    {
        pollfd p{ended, POLLIN, 0};
        poll(&p, 1, 60000);
        close(ended);
    }
    int status = 0;
    // With WNOHANG, a program still running after the 60 s poll is killed and reaped, and the test
    // fails.
    if (waitpid(pid, &status, ended >= 0 ? WNOHANG : 0) != pid)
    {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the program went on without its display";
    }
    // Checked only after the child is reaped, so a failed assertion leaves no process behind.
    ASSERT_TRUE(shown) << "the main window never showed: " << before << after;
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0)
                                   << ": " << after;
    if (WIFEXITED(status))
    {
        EXPECT_EQ(WEXITSTATUS(status), 1);
    }
    EXPECT_EQ(after, "GlowFurnace: the connection to the display was lost.\n");
    // The C++ runtime prints "terminate called" when an exception escapes, so the program must end
    // by its own code path.
    EXPECT_EQ((before + after).find("terminate called"), std::string::npos);
}
