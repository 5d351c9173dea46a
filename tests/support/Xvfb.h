#pragma once
// A private Xvfb server for on-screen tests and benchmarks.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// An Xvfb server on the first free display number from 90; not running when Xvfb cannot start.
class Xvfb
{
public:
    // screen: width x height x depth.
    explicit Xvfb(const char* screen = "800x600x24")
    {
        for (int n = 90; n < 140 && m_pid <= 0; ++n)
        {
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            if (std::filesystem::exists(lock) || std::filesystem::exists(socket))
                continue;
            const pid_t pid = fork();
            if (pid == 0)
            {
                const std::string name = ":" + std::to_string(n);
                execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                       static_cast<char*>(nullptr));
                _exit(127);
            }
            if (pid < 0)
                return;
            for (int i = 0; i < 100; ++i)
            {
                if (std::filesystem::exists(socket))
                {
                    m_pid = pid;
                    m_name = ":" + std::to_string(n);
                    return;
                }
                int status;
                if (waitpid(pid, &status, WNOHANG) == pid)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (m_pid <= 0 && waitpid(pid, nullptr, WNOHANG) == 0)
            {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
    }
    ~Xvfb()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool Running() const { return m_pid > 0; }
    const std::string& Name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};
