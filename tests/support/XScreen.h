#pragma once
// Reading a private X server's screen and feeding the SDL2 back end mouse buttons, for the
// on-screen tests. Include it after gtest: X defines macros (None) that gtest uses as names.
#include "platform/base/Types.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/support/XScreenGrab.h"

#include <cstdint>

// The colour the X server shows at a root-window point; CLR_INVALID when it cannot be read.
inline COLORREF ScreenPixel(Display* x, int px, int py)
{
    XImage* img = XGetImage(x, DefaultRootWindow(x), px, py, 1, 1, AllPlanes, ZPixmap);
    if (!img)
        return CLR_INVALID;
    const unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// Queues a single-click left-button event (SDL_MOUSEBUTTONDOWN or SDL_MOUSEBUTTONUP) at a
// client point of the SDL window `windowId`.
inline void PushButton(uint32_t windowId, Uint32 type, int x, int y)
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
