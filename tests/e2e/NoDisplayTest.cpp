// The program started where there is no display: one clear line, and a failure code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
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
    if (pipe(fds) != 0)
        return out;
    const pid_t pid = fork();
    if (pid == 0)
    {
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        execl(GF_PROGRAM, GF_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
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
    EXPECT_EQ(out.err.find('\n'), out.err.size() - 1) << "one line: " << out.err;
    EXPECT_NE(out.err.find("no display"), std::string::npos) << out.err;
}
