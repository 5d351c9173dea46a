#pragma once
// Records the system calls every thread of a running process makes, through strace attached
// from outside, so that a test can see what a program does while nobody touches it. Start
// returns once strace holds every thread (and it follows those started later); Stop detaches
// it and gives the calls thread by thread. The call each thread was blocked in when strace
// came is left out: it began before; Describe names a thread by it.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace desk
{
class SyscallTrace
{
public:
    SyscallTrace() = default;
    SyscallTrace(const SyscallTrace&) = delete;
    SyscallTrace& operator=(const SyscallTrace&) = delete;
    ~SyscallTrace()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_err >= 0)
            close(m_err);
    }

    static bool ToolPresent() { return ::access("/usr/bin/strace", X_OK) == 0; }

    // Attaches to every thread of `pid`, writing to `log`; false with the reason when strace
    // is missing or may not attach.
    bool Start(pid_t pid, const std::string& log, std::string* why)
    {
        if (!ToolPresent())
            return Fail(why, "strace is not installed");
        m_log = log;
        m_target = pid;
        int fds[2];
        if (pipe(fds) != 0)
            return Fail(why, "no pipe");
        const pid_t child = fork();
        if (child == 0)
        {
            dup2(fds[1], STDERR_FILENO);
            close(fds[0]);
            close(fds[1]);
            const std::string target = std::to_string(pid);
            execl("/usr/bin/strace", "strace", "-f", "-e", "signal=none", "-o", log.c_str(), "-p", target.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (child < 0)
        {
            close(fds[0]);
            return Fail(why, "could not start strace");
        }
        m_pid = child;
        m_err = fds[0];
        // strace says on its error output when it holds the threads: in one line ("attached
        // with n threads") or a line for each.
        const size_t threads = ThreadCount(pid);
        std::string text;
        while (text.find(" attached with ") == std::string::npos && Count(text, " attached") < threads)
        {
            pollfd p{m_err, POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0)
                return Fail(why, "strace did not attach within 10 s");
            char buffer[1024];
            const ssize_t n = read(m_err, buffer, sizeof buffer);
            if (n <= 0)
                return Fail(why, ("strace could not attach: " + text).c_str());
            text.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }

    // Detaches strace; the calls each thread began since it was attached, by thread id, each
    // as strace wrote its line.
    std::map<int, std::vector<std::string>> Stop()
    {
        std::map<int, std::vector<std::string>> calls;
        if (m_pid <= 0)
            return calls;
        kill(m_pid, SIGINT);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        std::ifstream in(m_log);
        const std::regex entry(R"(^(\d+)\s+([a-z_0-9]+)\()");
        std::map<int, bool> seen;
        std::string line;
        while (std::getline(in, line))
        {
            std::smatch m;
            if (!std::regex_search(line, m, entry))
                continue;
            const int tid = std::stoi(m[1].str());
            // The first line of a thread is the call it was blocked in when strace came.
            const bool first = !seen[tid];
            seen[tid] = true;
            if (first && (m[2].str() == "restart_syscall" || line.find("<unfinished ...>") != std::string::npos))
            {
                m_blockedIn[tid] = line;
                continue;
            }
            calls[tid].push_back(line);
        }
        return calls;
    }

    // Names a thread of the watched process: its id, whether it is the main thread, the name
    // the system knows it by, and the call it was blocked in when the watch began.
    std::string Describe(int tid) const
    {
        std::string name;
        std::ifstream(std::string("/proc/") + std::to_string(m_target) + "/task/" + std::to_string(tid) + "/comm") >>
            name;
        std::string text = "thread " + std::to_string(tid) + (tid == m_target ? " (the main thread" : " (a worker");
        text += name.empty() ? ", gone since)" : ", \"" + name + "\")";
        const auto blocked = m_blockedIn.find(tid);
        if (blocked == m_blockedIn.end())
            return text + ", started or running as the watch began";
        const std::string& line = blocked->second;
        return text + ", blocked in: " + line.substr(std::min(line.size(), line.find_first_not_of(' ', line.find(' '))));
    }

private:
    static bool Fail(std::string* why, const char* text)
    {
        if (why)
            *why = text;
        return false;
    }
    static size_t ThreadCount(pid_t pid)
    {
        size_t n = 0;
        std::error_code ec;
        for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
            ++n;
        return std::max<size_t>(n, 1);
    }
    static size_t Count(const std::string& text, const std::string& word)
    {
        size_t n = 0;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
            ++n;
        return n;
    }

    pid_t m_pid = -1;
    pid_t m_target = -1;
    int m_err = -1;
    std::string m_log;
    std::map<int, std::string> m_blockedIn; // by thread, the line of the call it was in
};
} // namespace desk
