#pragma once
// The program as its own process on a private desktop (tests/e2e/Desktop.h): started with a
// home folder of its own, its output kept for the failure report, its end waited for with the
// desktop's other events.
#include "tests/e2e/Desktop.h"

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace desk
{
// The program as its own process on the desktop, with a home folder of its own; its output
// is kept for the failure report, with how it ended.
class Program
{
public:
    Program(Desktop& desk, std::string home) : m_desk(desk), m_home(std::move(home)) {}
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
        {
            m_desk.Unwatch(m_out);
            close(m_out);
        }
        if (m_ended >= 0)
        {
            m_desk.Unwatch(m_ended);
            close(m_ended);
        }
    }
    bool Start(const std::vector<std::string>& args)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        const pid_t pid = fork();
        if (pid == 0)
        {
            prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives the test
            dup2(fds[1], STDOUT_FILENO);
            dup2(fds[1], STDERR_FILENO);
            close(fds[0]);
            close(fds[1]);
            setenv("DISPLAY", m_desk.DisplayName().c_str(), 1);
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("SDL_VIDEODRIVER");
            setenv("HOME", m_home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (m_home + "/.config").c_str(), 1);
            setenv("XDG_DATA_HOME", (m_home + "/.local/share").c_str(), 1);
            setenv("XDG_CACHE_HOME", (m_home + "/.cache").c_str(), 1);
            // No desktop session: no portal, no secret service, no sound server.
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            std::vector<char*> argv;
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        if (pid < 0)
        {
            close(fds[0]);
            return false;
        }
        m_pid = pid;
        m_out = fds[0];
        fcntl(m_out, F_SETFL, O_NONBLOCK);
        m_desk.Watch(m_out, [this](int fd) { ReadOutput(fd); });
        // The end of the program wakes a wait too (where the kernel gives a descriptor of it).
        m_ended = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        if (m_ended >= 0)
            m_desk.Watch(m_ended, [this](int) { Reap(false); });
        return true;
    }
    // Waits for the program to end by itself; its exit code, or -1 on the deadline.
    int WaitForExit(int ms = kDefaultWaitMs)
    {
        m_desk.WaitFor([&] {
            Reap(m_ended < 0 && m_outputEnded);
            return m_pid < 0;
        }, ms);
        return m_pid < 0 ? m_code : -1;
    }
    const std::string& Output() const { return m_output; }
    pid_t Pid() const { return m_pid; }
    // Where each thread of the program still running stands (gdb's backtraces), for a failure
    // report of a program that never showed what the test waited for.
    std::string Stacks()
    {
        if (!Running())
            return "";
        const std::string command = "timeout 60 gdb -nx -batch -p " + std::to_string(m_pid) +
                                    " -ex 'thread apply all bt 40' 2>&1";
        std::string text;
        if (FILE* pipe = popen(command.c_str(), "r"))
        {
            char buffer[4096];
            for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                text.append(buffer, n);
            if (pclose(pipe) != 0 && text.empty())
                text = "(gdb could not be run)";
        }
        return text;
    }
    // Whether the program is still there (it has neither ended nor been ended).
    bool Running()
    {
        Reap(false);
        return m_pid > 0;
    }

private:
    // Takes the program's exit status once it ended; `block` waits for it (its output ended,
    // and no descriptor of its end is there to wake a wait).
    void Reap(bool block)
    {
        int status = 0;
        if (m_pid > 0 && waitpid(m_pid, &status, block ? 0 : WNOHANG) == m_pid)
        {
            m_pid = -1;
            m_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            // Said with its output, so that a failure report shows a program that went away.
            m_output += WIFEXITED(status) ? "\n[the program ended with code " + std::to_string(m_code) + "]\n"
                                          : "\n[the program died of signal " + std::to_string(WTERMSIG(status)) + "]\n";
        }
        if (m_pid < 0 && m_ended >= 0)
        {
            m_desk.Unwatch(m_ended);
            close(m_ended);
            m_ended = -1;
        }
    }
    void ReadOutput(int fd)
    {
        char buffer[4096];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0)
            m_output.append(buffer, static_cast<size_t>(n));
        if (n == 0)
        {
            m_desk.Unwatch(fd); // the program closed its end
            m_outputEnded = true;
        }
    }

    Desktop& m_desk;
    std::string m_home;
    pid_t m_pid = -1;
    int m_out = -1;
    int m_ended = -1; // a descriptor of the program's end
    int m_code = -1;
    std::string m_output;
    bool m_outputEnded = false;
};
} // namespace desk
