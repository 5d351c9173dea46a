// The SDL2 back end on a private Xvfb server, and a connection to read its screen.
#pragma once

#include "platform/display/Display.h"
#include "tests/support/PrivateScreenTest.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <string>

class OnScreen : public PrivateScreenTest
{
protected:
    void SetUp() override
    {
        PrivateScreenTest::SetUp();
        if (IsSkipped())
            return;
        std::string error;
        ASSERT_TRUE(gf::display::Start(gf::display::Mode::Screen, &error)) << error;
        x = XOpenDisplay(ServerName().c_str());
        ASSERT_NE(x, nullptr);
    }
    void TearDown() override
    {
        if (x)
            XCloseDisplay(x);
        PrivateScreenTest::TearDown();
    }
    Display* x = nullptr;
};
