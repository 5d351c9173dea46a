#pragma once
// The fixture of a test on a private Xvfb server: while the test runs, DISPLAY points at
// the server and no Wayland display is offered; the screen back end is stopped at its
// end. The test is skipped, saying why, when no Xvfb can be started: a fixture that adds
// to SetUp calls this one's first and returns when IsSkipped().
#include "platform/display/Display.h"
#include "tests/support/EnvVar.h"
#include "tests/support/Xvfb.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

class PrivateScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_server.Running())
            GTEST_SKIP() << "Xvfb could not be started";
        m_display.emplace("DISPLAY", m_server.Name());
        m_wayland.emplace("WAYLAND_DISPLAY", std::nullopt);
    }
    void TearDown() override { gf::display::Stop(); }
    // The server's display name (":N").
    const std::string& ServerName() const { return m_server.Name(); }

private:
    Xvfb m_server;
    std::optional<EnvVar> m_display;
    std::optional<EnvVar> m_wayland;
};
