#pragma once
// The whole screen of a private X server as pixels, for the on-screen tests.
// Include it after gtest: X defines macros (None) that gtest uses as names.
#include "platform/gdi/Testing.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstddef>
#include <cstdint>

// The whole root window as pixels; false when the server gives no image.
inline bool GrabScreen(Display* x, gf::Pixels& shot)
{
    const int sw = DisplayWidth(x, DefaultScreen(x)), sh = DisplayHeight(x, DefaultScreen(x));
    XImage* img = XGetImage(x, DefaultRootWindow(x), 0, 0, sw, sh, AllPlanes, ZPixmap);
    if (!img)
        return false;
    shot.width = sw;
    shot.height = sh;
    shot.bgra.assign(size_t(sw) * sh * 4, 0);
    for (int j = 0; j < sh; ++j)
        for (int i = 0; i < sw; ++i)
        {
            const unsigned long p = XGetPixel(img, i, j);
            uint8_t* o = &shot.bgra[(size_t(j) * sw + i) * 4];
            o[0] = p & 0xFF;
            o[1] = (p >> 8) & 0xFF;
            o[2] = (p >> 16) & 0xFF;
            o[3] = 0xFF;
        }
    XDestroyImage(img);
    return true;
}
