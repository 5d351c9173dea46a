#pragma once
// xclip as the other program on a test's private X server: one that offers a file on the
// desktop's clipboard until another program takes it, and one-off runs that print what
// the clipboard holds. DISPLAY names the server (a ScreenSession sets it).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace xclip
{
inline bool Installed()
{
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size())
    {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        if (::access((dirs.substr(start, end - start) + "/xclip").c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Starts a program with its output into `out` (or nowhere) and its input from nowhere.
// The arguments are made before the fork: the child only calls what is safe there.
inline pid_t Spawn(std::vector<std::string> args, int out)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(out >= 0 ? out : null, 1);
        dup2(null, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Runs a program to its end (killed after 20 s) and gives what it printed. `pump` runs
// between looks: the program's own windows may be the ones that have to answer it.
inline std::string Run(std::vector<std::string> args, const std::function<void()>& pump)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = Spawn(std::move(args), pipeFds[1]);
    close(pipeFds[1]);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            ADD_FAILURE() << "the program did not end";
            kill(pid, SIGKILL);
            break;
        }
        if (pump)
            pump();
        pollfd p{pipeFds[0], POLLIN, 0};
        if (poll(&p, 1, 10) <= 0)
            continue;
        char buffer[65536];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
    }
    close(pipeFds[0]);
    waitpid(pid, nullptr, 0);
    return text;
}

// xclip offering a file on the clipboard as `type`, in the foreground, on the X display
// `display` (empty: DISPLAY's); ended at destruction.
class Offer
{
public:
    Offer(const std::string& type, const std::string& file, const std::string& display = {})
        : m_pid(Spawn(display.empty()
                          ? std::vector<std::string>{"xclip", "-quiet", "-selection", "clipboard", "-t", type, "-i", file}
                          : std::vector<std::string>{"xclip", "-quiet", "-display", display, "-selection", "clipboard",
                                                     "-t", type, "-i", file},
                      -1))
    {
    }
    ~Offer()
    {
        if (m_pid > 0 && !Ended())
        {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Offer(const Offer&) = delete;
    Offer& operator=(const Offer&) = delete;
    // Whether xclip has ended, as it does once another program takes the clipboard.
    bool Ended()
    {
        int status = 0;
        if (!m_ended && m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == m_pid)
            m_ended = true;
        return m_ended;
    }

private:
    pid_t m_pid;
    bool m_ended = false;
};
} // namespace xclip

#define GF_SKIP_WITHOUT_XCLIP()                                                                    \
    if (!xclip::Installed())                                                                       \
    GTEST_SKIP() << "xclip is not installed (tools/debian-packages.txt)"
