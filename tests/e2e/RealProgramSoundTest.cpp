// The real program after a sound, with the system's own audio driver (not the silent one the
// other tests give it): once a message box has sounded and been answered, and nobody touches
// the program, no thread of SDL's audio is left and no thread of the program wakes.
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include "tests/e2e/ProgramFixture.h"
#include "tests/e2e/SyscallTrace.h"

#include <cairo.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The names of the threads of process pid.
std::vector<std::string> ThreadNames(pid_t pid)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    {
        std::string name = desk::ReadFile(it->path().string() + "/comm");
        while (!name.empty() && name.back() == '\n')
            name.pop_back();
        names.push_back(name);
    }
    return names;
}

// SDL names the threads of its audio: the device's feeder and its ALSA back end's watch for
// sound cards plugged in.
std::vector<std::string> AudioThreads(pid_t pid)
{
    std::vector<std::string> audio;
    for (const std::string& name : ThreadNames(pid))
        if (name.find("SDLAudio") != std::string::npos || name.find("SDLHotplug") != std::string::npos)
            audio.push_back(name);
    return audio;
}

// How often the threads of pid have given up the processor: the count stands still while
// none of them wakes.
long long Switches(pid_t pid)
{
    long long n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    {
        std::istringstream status(desk::ReadFile(it->path().string() + "/status"));
        std::string line;
        while (std::getline(status, line))
            if (line.find("ctxt_switches:") != std::string::npos)
                n += std::stoll(line.substr(line.find(':') + 1));
    }
    return n;
}

class RealProgramSound : public desk::ProgramFixture
{
protected:
    bool WritePhoto(const std::string& path) override { return desk::WritePlainPhoto(path, 0.5, 0.5, 0.5, 160, 100); }
};
} // namespace

TEST_F(RealProgramSound, AfterAMessageBoxsSoundTheProgramRests)
{
    if (!desk::SyscallTrace::ToolPresent())
        GTEST_SKIP() << "strace is not installed: the program's rest cannot be watched";
    // A plug-in library the user was never asked about: the program asks at its start, in a
    // message box that sounds.
    const std::string plugins = m_home + "/.local/share/GlowFurnace/Plugins";
    std::filesystem::create_directories(plugins);
    std::ofstream(plugins + "/effects.so") << "not loaded";
    std::filesystem::permissions(plugins + "/effects.so",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    // The system's audio driver, as a user's program has it.
    m_app = std::make_unique<desk::Program>(m_desk, m_home);
    ASSERT_TRUE(m_app->Start({"/usr/bin/env", "-u", "SDL_AUDIODRIVER", GF_PROGRAM}));
    const desk::X11Window main = m_desk.WaitForWindow("Untitled - GlowFurnace");
    ASSERT_NE(main, 0u) << "the main window did not appear";
    const desk::X11Window question = m_desk.WaitForWindow("GlowFurnace");
    ASSERT_NE(question, 0u) << "no question about the plug-in";
    EXPECT_TRUE(m_desk.WaitFor([&] { return m_desk.ActiveWindow() == question; })) << "the question has no focus";
    // Its sound went to SDL's audio: the system's sound library was loaded for it.
    const std::string maps = "/proc/" + std::to_string(m_app->Pid()) + "/maps";
    EXPECT_TRUE(m_desk.WaitFor([&] { return desk::ReadFile(maps).find("libasound") != std::string::npos; }))
        << "no sound was played";
    Shot("sound-00-question");
    m_desk.Key(XK_Escape);
    ASSERT_TRUE(m_desk.WaitForWindowGone(question));
    ASSERT_TRUE(m_desk.WaitFor([&] { return m_desk.ActiveWindow() == main; })) << "the main window has no focus";

    // SDL's audio is shut once the sound has played (or its device could not be opened).
    std::vector<std::string> audio;
    EXPECT_TRUE(m_desk.WaitFor([&] { return (audio = AudioThreads(m_app->Pid())).empty(); }))
        << "a thread of SDL's audio is left: " << audio.front();

    // Once the main window has drawn itself again where the question stood, no thread wakes
    // for half a second (with SDL's audio up, its ALSA watch wakes several times a second).
    bool rested = false;
    for (int round = 0; round < 30 && !rested; ++round)
    {
        const long long before = Switches(m_app->Pid());
        m_desk.WaitFor([] { return false; }, 500);
        rested = Switches(m_app->Pid()) == before;
    }
    EXPECT_TRUE(rested) << "a thread of the program kept waking";

    // Five seconds without input: no thread of the program makes a system call (the
    // program's own timers are not running while its main window only waits). A late event of
    // the window manager or of a loaded machine may wake the window's thread once, so the
    // watch is taken again, up to four times; SDL's audio left up would wake in every one.
    auto watch = [&](int round) {
        desk::SyscallTrace trace;
        std::string why;
        const std::string log = m_dir.Path() + "/syscalls-" + std::to_string(round) + ".txt";
        EXPECT_TRUE(trace.Start(m_app->Pid(), log, &why)) << why;
        m_desk.WaitQuietly([] { return false; }, 5000);
        trace.Stop();
        // Each line strace wrote is a call that ended, or a thread's end, unless it is the call
        // a thread was still blocked in when strace left (begun before it came, or after a
        // call whose end is a line of its own).
        std::vector<std::string> woke;
        std::istringstream lines(desk::ReadFile(log));
        const std::regex thread(R"(^\d+ )");
        for (std::string line; std::getline(lines, line);)
            if (std::regex_search(line, thread) && !line.ends_with("<detached ...>") &&
                !line.ends_with("<unfinished ...>"))
                woke.push_back(line);
        return woke;
    };
    std::vector<std::string> first, woke;
    for (int round = 0; round < 4; ++round)
    {
        woke = watch(round);
        if (round == 0)
            first = woke;
        if (woke.empty() || HasFailure())
            break;
    }
    EXPECT_TRUE(woke.empty()) << "no quiet five seconds in four; the first watch saw " << first.size()
                              << " calls, the first of them: " << (first.empty() ? "" : first.front());
    EXPECT_TRUE(AudioThreads(m_app->Pid()).empty());
    Shot("sound-01-at-rest");
}
