// The real program after a sound, with the system's own audio driver (not the silent one the
// other tests give it): once a message box has sounded and been answered, and nobody touches
// the program, no thread of SDL's audio is left and nothing of the program's sound wakes.
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include "tests/e2e/ProgramFixture.h"
#include "tests/e2e/SyscallTrace.h"

#include <X11/XKBlib.h>
#include <cairo.h>

#include <filesystem>
#include <fstream>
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
bool IsAudioThread(const std::string& name)
{
    return name.find("SDLAudio") != std::string::npos || name.find("SDLHotplug") != std::string::npos;
}

std::vector<std::string> AudioThreads(pid_t pid)
{
    std::vector<std::string> audio;
    for (const std::string& name : ThreadNames(pid))
        if (IsAudioThread(name))
            audio.push_back(name);
    return audio;
}

// The desktop's bell, heard through the X keyboard extension's notices on a connection of
// the test's own: where the machine has no sound device the program's sounds ring it.
class BellWatch
{
public:
    explicit BellWatch(const std::string& display)
    {
        int major = XkbMajorVersion, minor = XkbMinorVersion, error = 0, reason = 0;
        m_x = XkbOpenDisplay(display.c_str(), &m_event, &error, &major, &minor, &reason);
        if (m_x)
        {
            XkbSelectEvents(m_x, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
            XSync(m_x, False);
        }
    }
    ~BellWatch()
    {
        if (m_x)
            XCloseDisplay(m_x);
    }
    BellWatch(const BellWatch&) = delete;
    BellWatch& operator=(const BellWatch&) = delete;
    bool Ready() const { return m_x != nullptr; }
    // The bells rung since the watch began.
    int Rung()
    {
        while (m_x && XPending(m_x))
        {
            XEvent e;
            XNextEvent(m_x, &e);
            if (e.type == m_event && reinterpret_cast<XkbEvent*>(&e)->any.xkb_type == XkbBellNotify)
                ++m_rung;
        }
        return m_rung;
    }

private:
    ::Display* m_x = nullptr;
    int m_event = 0;
    int m_rung = 0;
};

// A system call of the program's sound: one made by a thread of SDL's audio (`thread` as
// SyscallTrace describes it), or one that reaches for a sound device, the sound library's
// files or a sound server.
bool IsAudioCall(const std::string& thread, const std::string& call)
{
    if (IsAudioThread(thread))
        return true;
    for (const char* mark : {"/dev/snd", "asound", "/alsa", "pulse/", "pipewire"})
        if (call.find(mark) != std::string::npos)
            return true;
    return false;
}

class RealProgramSound : public desk::ProgramFixture
{
protected:
    bool WritePhoto(const std::string& path) override { return desk::WritePlainPhoto(path, 0.5, 0.5, 0.5, 160, 100); }
};
} // namespace

TEST_F(RealProgramSound, AfterAMessageBoxsSoundNoAudioIsLeft)
{
    // A plug-in library the user was never asked about: the program asks at its start, in a
    // message box that sounds.
    const std::string plugins = m_home + "/.local/share/GlowFurnace/Plugins";
    std::filesystem::create_directories(plugins);
    std::ofstream(plugins + "/effects.so") << "not loaded";
    std::filesystem::permissions(plugins + "/effects.so",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    BellWatch bells(m_desk.DisplayName());
    ASSERT_TRUE(bells.Ready()) << "the desktop's bell cannot be heard (no X keyboard extension)";
    // The system's audio driver, as a user's program has it.
    m_app = std::make_unique<desk::Program>(m_desk, m_home);
    ASSERT_TRUE(m_app->Start({"/usr/bin/env", "-u", "SDL_AUDIODRIVER", GF_PROGRAM}));
    const pid_t pid = m_app->Pid();
    const desk::X11Window main = m_desk.WaitForWindow("Untitled - GlowFurnace");
    ASSERT_NE(main, 0u) << "the main window did not appear";
    const desk::X11Window question = m_desk.WaitForWindow("GlowFurnace");
    ASSERT_NE(question, 0u) << "no question about the plug-in";
    EXPECT_TRUE(m_desk.WaitFor([&] { return m_desk.ActiveWindow() == question; })) << "the question has no focus";
    // Its sound was played: on the audio device SDL opened for it (its thread feeding the
    // device is seen), or, on a machine without one, as the desktop's bell.
    bool deviceOpen = false;
    EXPECT_TRUE(m_desk.WaitFor([&] {
        for (const std::string& name : AudioThreads(pid))
            deviceOpen = deviceOpen || name.find("SDLAudioP") != std::string::npos;
        return deviceOpen || bells.Rung() > 0;
    })) << "the question's sound was not played";
    Shot("sound-00-question");
    m_desk.Key(XK_Escape);
    ASSERT_TRUE(m_desk.WaitForWindowGone(question));
    ASSERT_TRUE(m_desk.WaitFor([&] { return m_desk.ActiveWindow() == main; })) << "the main window has no focus";

    // SDL's audio is shut once the sound has played (or its device could not be opened): no
    // thread of it is left.
    std::vector<std::string> audio;
    EXPECT_TRUE(m_desk.WaitFor([&] { return (audio = AudioThreads(pid)).empty(); }))
        << "a thread of SDL's audio is left: " << audio.front();

    // Three seconds without input: no system call of the program's sound, and no thread of
    // SDL's audio comes back. Other calls (a late event of the window manager, a message of
    // the session's bus) are not the sound's.
    desk::SyscallTrace trace;
    std::string why;
    if (!trace.Start(pid, m_dir.Path() + "/syscalls.txt", &why))
        GTEST_SKIP() << "the program's system calls cannot be watched: " << why;
    std::vector<std::string> seen;
    m_desk.WaitQuietly([&] {
        for (std::string& name : AudioThreads(pid))
            seen.push_back(std::move(name));
        return false;
    }, 3000);
    std::string calls; // by thread, how many and the first
    for (const auto& [tid, list] : trace.Stop())
    {
        const std::string thread = trace.Describe(tid);
        std::vector<std::string> audioCalls;
        for (const std::string& call : list)
            if (IsAudioCall(thread, call))
                audioCalls.push_back(call);
        if (!audioCalls.empty())
            calls += "\n  " + thread + ": " + std::to_string(audioCalls.size()) + " calls, the first: " +
                     audioCalls.front();
    }
    EXPECT_TRUE(calls.empty()) << "the program's sound made system calls at rest:" << calls;
    EXPECT_TRUE(seen.empty()) << "a thread of SDL's audio ran at rest: " << seen.front();
    Shot("sound-01-at-rest");
}
