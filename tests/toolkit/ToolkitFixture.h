#pragma once
// The headless toolkit tests' fixture: a fresh profile in a folder of its own, the
// program's resources, input reset, and the demo frame made on demand.

#include "DemoFrame.h"

#include "platform/files/Profile.h"
#include "platform/ui/Testing.h"
#include "resources/Menus.h"
#include "tests/support/EnvVar.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace demo
{
// A child's rectangle in the frame's client coordinates.
inline RECT RectIn(HWND frame, HWND child)
{
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class ToolkitFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gf::ResetProfileStore();
        gf::res::InstallResources();
        gf::testing::ResetInput();
    }
    void TearDown() override
    {
        frame.reset();
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
        gf::ResetProfileStore();
    }
    // The demo frame at the screen's corner, active and with the focus.
    DemoFrame& Make(int width = 1280, int height = 800)
    {
        frame = std::make_unique<DemoFrame>();
        EXPECT_TRUE(frame->Make(0, 0, width, height));
        SetActiveWindow(*frame);
        SetFocus(*frame);
        Pump(frame.get());
        return *frame;
    }
    TempDir dir;
    EnvVar config{"XDG_CONFIG_HOME", dir.Path()};
    std::unique_ptr<DemoFrame> frame;
};
} // namespace demo
