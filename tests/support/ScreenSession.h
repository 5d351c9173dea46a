#pragma once
// The SDL2 back end on a private Xvfb screen for a whole program's on-screen test: DISPLAY
// points at the screen, no Wayland display is offered, the configuration lives in a fresh
// folder, and a connection reads what the screen shows. All of it is undone on destruction.
// Include it after gtest: X defines macros (None) that gtest uses as names.
#include "platform/display/Display.h"
#include "platform/files/Profile.h"
#include "tests/support/EnvVar.h"
#include "tests/support/TempDir.h"
#include "tests/support/Xvfb.h"

#include <X11/Xlib.h>

#include <optional>
#include <string>

class ScreenSession
{
public:
    // `server` must be running and outlive the session.
    explicit ScreenSession(const Xvfb& server)
        : m_display("DISPLAY", server.Name()), m_wayland("WAYLAND_DISPLAY", std::nullopt),
          m_config("XDG_CONFIG_HOME", m_dir.Path())
    {
        gf::ResetProfileStore();
        m_started = gf::display::Start(gf::display::Mode::Screen, &m_error);
        if (m_started)
            m_x = XOpenDisplay(server.Name().c_str());
    }
    ~ScreenSession()
    {
        if (m_x)
            XCloseDisplay(m_x);
        if (m_started)
            gf::display::Stop();
        gf::ResetProfileStore();
    }
    ScreenSession(const ScreenSession&) = delete;
    ScreenSession& operator=(const ScreenSession&) = delete;

    // Whether the back end runs on the screen; Error() says why not.
    bool Started() const { return m_started; }
    const std::string& Error() const { return m_error; }
    // The connection that reads the screen; null when it could not be opened.
    Display* X() const { return m_x; }

private:
    EnvVar m_display;
    EnvVar m_wayland;
    TempDir m_dir;
    EnvVar m_config;
    std::string m_error;
    bool m_started = false;
    Display* m_x = nullptr;
};

// Starts a private screen of `size` ("WxHxD") and a session on it, declaring `server`,
// `session` and the reading connection `x`; skips the test when no Xvfb can be started.
#define GF_OPEN_SCREEN(size)                                                                       \
    Xvfb server(size);                                                                             \
    if (!server.Running())                                                                         \
        GTEST_SKIP() << "Xvfb could not be started";                                               \
    ScreenSession session(server);                                                                 \
    ASSERT_TRUE(session.Started()) << session.Error();                                             \
    Display* x = session.X();                                                                      \
    ASSERT_NE(x, nullptr)
