#pragma once
// Points, rectangles and colours of the screen a real-program test looks at, and the readers
// of its pixels from the X server. Include it after gtest: X defines macros (None, Status)
// that gtest uses as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace desk
{
struct Point
{
    int x = 0;
    int y = 0;
    Point operator+(Point o) const { return {x + o.x, y + o.y}; }
};

struct Rect
{
    int x = 0, y = 0, w = 0, h = 0;
    Point At(int dx, int dy) const { return {x + dx, y + dy}; }
    // A point measured from the right and bottom edges.
    Point FromEnd(int dx, int dy) const { return {x + w - dx, y + h - dy}; }
    bool Contains(Point p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
};

struct Rgb
{
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};

// The sum of the channels' differences.
inline int Distance(Rgb a, Rgb b)
{
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// The colour of one pixel of `root` ({-1, -1, -1} where it cannot be read).
inline Rgb ReadPixel(Display* dpy, ::Window root, Point p)
{
    XImage* img = XGetImage(dpy, root, p.x, p.y, 1, 1, AllPlanes, ZPixmap);
    if (!img)
        return {-1, -1, -1};
    const unsigned long v = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    return {static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF),
            static_cast<int>(v & 0xFF)};
}

// The pixels of a rectangle of `root`, row by row.
inline std::vector<Rgb> ReadPixels(Display* dpy, ::Window root, Rect r)
{
    std::vector<Rgb> out;
    if (r.w <= 0 || r.h <= 0)
        return out;
    XImage* img = XGetImage(dpy, root, r.x, r.y, static_cast<unsigned>(r.w), static_cast<unsigned>(r.h),
                            AllPlanes, ZPixmap);
    if (!img)
        return out;
    out.reserve(static_cast<size_t>(r.w) * r.h);
    for (int y = 0; y < r.h; ++y)
        for (int col = 0; col < r.w; ++col)
        {
            const unsigned long v = XGetPixel(img, col, y);
            out.push_back({static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                           static_cast<int>(v & 0xFF)});
        }
    XDestroyImage(img);
    return out;
}

// How many different colours the pixels have, counted up to 8.
inline int CountColours(const std::vector<Rgb>& px)
{
    std::vector<Rgb> seen;
    for (const Rgb& c : px)
        if (std::find(seen.begin(), seen.end(), c) == seen.end())
        {
            seen.push_back(c);
            if (seen.size() >= 8)
                break;
        }
    return static_cast<int>(seen.size());
}

// The whole of `root` as a Cairo picture (the caller destroys it); null where it cannot be read.
inline cairo_surface_t* ReadScreen(Display* dpy, ::Window root)
{
    XWindowAttributes a{};
    XGetWindowAttributes(dpy, root, &a);
    XImage* img = XGetImage(dpy, root, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!img)
        return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, a.width, a.height);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < a.height; ++y)
        for (int col = 0; col < a.width; ++col)
            reinterpret_cast<uint32_t*>(data + size_t(y) * stride)[col] =
                static_cast<uint32_t>(XGetPixel(img, col, y) & 0xFFFFFF);
    cairo_surface_mark_dirty(s);
    XDestroyImage(img);
    return s;
}
} // namespace desk
