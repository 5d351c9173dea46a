// The SDL2 back end on a private Xvfb server: the demo window appears on the
// screen with its tiles, and a click on a tile changes what the screen shows.
#include "platform/display/Display.h"
#include "tools/demo/WindowDemo.h"
#include "tests/support/EnvVar.h"
#include "tests/support/Xvfb.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
// The colour the X server shows at a root-window point.
COLORREF ScreenPixel(Display* x, int px, int py)
{
    XImage* img = XGetImage(x, DefaultRootWindow(x), px, py, 1, 1, AllPlanes, ZPixmap);
    if (!img)
        return CLR_INVALID;
    const unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// Pumps the loop until the screen shows `color` at a point (or about two seconds pass).
COLORREF WaitForPixel(Display* x, POINT pt, COLORREF color)
{
    COLORREF seen = CLR_INVALID;
    for (int i = 0; i < 200; ++i)
    {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        XSync(x, False);
        seen = ScreenPixel(x, pt.x, pt.y);
        if (seen == color)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return seen;
}

void PushButton(uint32_t windowId, Uint32 type, int x, int y)
{
    SDL_Event e{};
    e.type = type;
    e.button.windowID = windowId;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}
} // namespace

TEST(ScreenDisplay, DemoAppearsAndAClickChangesIt)
{
    Xvfb server;
    if (!server.Running())
        GTEST_SKIP() << "Xvfb could not be started";
    EnvVar display("DISPLAY", server.Name());
    EnvVar wayland("WAYLAND_DISPLAY", std::nullopt);
    std::string error;
    ASSERT_TRUE(gf::display::Start(gf::display::Mode::Screen, &error)) << error;
    Display* x = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(x, nullptr);
    {
        const POINT at{40, 30};
        gf::demo::DemoWindow demo;
        ASSERT_TRUE(demo.Create(at.x, at.y));
        auto screenPoint = [&](int tile) {
            const RECT r = gf::demo::DemoWindow::TileRect(tile);
            return POINT{at.x + (r.left + r.right) / 2, at.y + (r.top + r.bottom) / 2};
        };
        // Every tile and the background between them are on the screen.
        for (int i = 0; i < gf::demo::TileCount; ++i)
            EXPECT_EQ(WaitForPixel(x, screenPoint(i), gf::demo::TileOff), gf::demo::TileOff) << "tile " << i;
        EXPECT_EQ(WaitForPixel(x, POINT{at.x + 5, at.y + 5}, gf::demo::Background), gf::demo::Background);

        // A click on tile 2 turns it on; its neighbours stay as they were.
        const uint32_t id = gf::display::ScreenWindowId(demo.GetSafeHwnd());
        ASSERT_NE(id, 0u);
        const RECT r = gf::demo::DemoWindow::TileRect(2);
        PushButton(id, SDL_MOUSEBUTTONDOWN, r.left + 3, r.top + 3);
        PushButton(id, SDL_MOUSEBUTTONUP, r.left + 3, r.top + 3);
        EXPECT_EQ(WaitForPixel(x, screenPoint(2), gf::demo::TileOn), gf::demo::TileOn);
        EXPECT_TRUE(demo.tiles[2]->on);
        EXPECT_FALSE(demo.tiles[1]->on);
        EXPECT_EQ(ScreenPixel(x, screenPoint(1).x, screenPoint(1).y), gf::demo::TileOff);

        // Closing the SDL window asks the window to close, which destroys it.
        SDL_Event close{};
        close.type = SDL_WINDOWEVENT;
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        close.window.windowID = id;
        SDL_PushEvent(&close);
        MSG msg;
        int got = -1;
        for (int i = 0; i < 200 && got != 0; ++i)
        {
            if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            {
                if (msg.message == WM_QUIT)
                    got = 0;
                DispatchMessage(&msg);
            }
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(got, 0);
        EXPECT_FALSE(IsWindow(demo.GetSafeHwnd()));
    }
    XCloseDisplay(x);
    gf::display::Stop();
}

TEST(ScreenDisplay, NoDisplayFailsWithAReason)
{
    EnvVar display("DISPLAY", std::nullopt);
    EnvVar wayland("WAYLAND_DISPLAY", std::nullopt);
    std::string error;
    EXPECT_FALSE(gf::display::Start(gf::display::Mode::Screen, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(gf::display::CurrentMode(), gf::display::Mode::Headless);
}
