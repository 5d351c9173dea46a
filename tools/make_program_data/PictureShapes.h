#pragma once
// The pieces the kinds' thumbnails are drawn from (family colours, shapes, charts),
// and the families of thumbnails, each added to the table by its own file.

#include "tools/make_program_data/Pictures.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace datagen::pictures
{
constexpr double kPi = 3.14159265358979323846;
constexpr double H = kThumbHeight;

// Family colours.
constexpr uint32_t kTone = 0xF0C060, kBlur = 0x80B0F0, kSharp = 0xF0F0F0, kColour = 0xF07850, kChannel = 0x60D0A0,
                   kControl = 0xD0D8E0, kMake = 0xB090F0, kShape = 0x70D0F0, kEdge = 0xA0F070, kMix = 0xF090C0,
                   kOut = 0x90A0B0, kPaper = 0xE8E4D8;

inline void Colour(cairo_t* cr, uint32_t c, double alpha = 1.0)
{
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, alpha);
}

inline void Ground(cairo_t* cr, double h)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(p, 0, 0x34 / 255.0, 0x38 / 255.0, 0x42 / 255.0);
    cairo_pattern_add_color_stop_rgb(p, 1, 0x18 / 255.0, 0x1A / 255.0, 0x20 / 255.0);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
}

inline void Line(cairo_t* cr, double x0, double y0, double x1, double y1, uint32_t c, double width = 2)
{
    Colour(cr, c);
    cairo_set_line_width(cr, width);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
}

inline void Box(cairo_t* cr, double x, double y, double w, double h, uint32_t c, double alpha = 1.0)
{
    Colour(cr, c, alpha);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

inline void Frame(cairo_t* cr, double x, double y, double w, double h, uint32_t c, double width = 1.5)
{
    Colour(cr, c);
    cairo_set_line_width(cr, width);
    cairo_rectangle(cr, x, y, w, h);
    cairo_stroke(cr);
}

inline void Disc(cairo_t* cr, double x, double y, double r, uint32_t c, double alpha = 1.0)
{
    Colour(cr, c, alpha);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
    cairo_fill(cr);
}

inline void Ring(cairo_t* cr, double x, double y, double r, uint32_t c, double width = 2)
{
    Colour(cr, c);
    cairo_set_line_width(cr, width);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
    cairo_stroke(cr);
}

// A soft disc: full colour in the middle fading out at radius r.
inline void Glow(cairo_t* cr, double x, double y, double r, uint32_t c)
{
    cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, r);
    const double red = ((c >> 16) & 0xFF) / 255.0, green = ((c >> 8) & 0xFF) / 255.0, blue = (c & 0xFF) / 255.0;
    cairo_pattern_add_color_stop_rgba(p, 0, red, green, blue, 1);
    cairo_pattern_add_color_stop_rgba(p, 0.45, red, green, blue, 0.8);
    cairo_pattern_add_color_stop_rgba(p, 1, red, green, blue, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// A horizontal ramp from colour a to colour b.
inline void Ramp(cairo_t* cr, double x, double y, double w, double h, uint32_t a, uint32_t b)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(x, 0, x + w, 0);
    cairo_pattern_add_color_stop_rgb(p, 0, ((a >> 16) & 0xFF) / 255.0, ((a >> 8) & 0xFF) / 255.0, (a & 0xFF) / 255.0);
    cairo_pattern_add_color_stop_rgb(p, 1, ((b >> 16) & 0xFF) / 255.0, ((b >> 8) & 0xFF) / 255.0, (b & 0xFF) / 255.0);
    cairo_set_source(cr, p);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// A curve y = f(t), t and f in 0..1, in the box (x, y, w, h), rising upwards.
inline void Curve(cairo_t* cr, double x, double y, double w, double h, const std::function<double(double)>& f,
           uint32_t c, double width = 2)
{
    Colour(cr, c);
    cairo_set_line_width(cr, width);
    for (int i = 0; i <= 40; ++i)
    {
        const double t = i / 40.0;
        const double v = std::clamp(f(t), 0.0, 1.0);
        if (i == 0)
            cairo_move_to(cr, x + t * w, y + h - v * h);
        else
            cairo_line_to(cr, x + t * w, y + h - v * h);
    }
    cairo_stroke(cr);
}

// The tone chart: a grey ramp under a square plot with its diagonal faint.
inline void ToneChart(cairo_t* cr, const std::function<double(double)>& f, uint32_t c = kTone)
{
    Ramp(cr, 22, 42, 36, 4, 0x000000, 0xFFFFFF);
    Frame(cr, 22.5, 4.5, 35, 35, 0x5A606C, 1);
    Line(cr, 23, 39, 57, 5, 0x5A606C, 1);
    Curve(cr, 23, 5, 34, 34, f, c);
}

inline void Bars(cairo_t* cr, const double* heights, int count, double x, double y, double w, double h, uint32_t c)
{
    const double step = w / count;
    for (int i = 0; i < count; ++i)
        Box(cr, x + i * step, y + h - heights[i] * h, step - 1, heights[i] * h, c);
}

// A small landscape picture: sky, sun and hill, as a stand-in for "an image".
inline void Landscape(cairo_t* cr, double x, double y, double w, double h)
{
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.30, 0.55, 0.90);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.85, 0.75, 0.55);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    Disc(cr, x + w * 0.72, y + h * 0.35, h * 0.16, 0xFFE070);
    Colour(cr, 0x3C8C48);
    cairo_move_to(cr, x, y + h);
    cairo_curve_to(cr, x + w * 0.3, y + h * 0.45, x + w * 0.6, y + h * 0.9, x + w, y + h * 0.6);
    cairo_line_to(cr, x + w, y + h);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
    Frame(cr, x + 0.5, y + 0.5, w - 1, h - 1, 0xD0D4DC, 1);
}

// Arrow from (x0, y0) to (x1, y1) with a head at the end.
inline void Arrow(cairo_t* cr, double x0, double y0, double x1, double y1, uint32_t c, double width = 2)
{
    Line(cr, x0, y0, x1, y1, c, width);
    const double a = std::atan2(y1 - y0, x1 - x0);
    Colour(cr, c);
    cairo_move_to(cr, x1 + std::cos(a) * 3, y1 + std::sin(a) * 3);
    cairo_line_to(cr, x1 + std::cos(a + 2.5) * 6, y1 + std::sin(a + 2.5) * 6);
    cairo_line_to(cr, x1 + std::cos(a - 2.5) * 6, y1 + std::sin(a - 2.5) * 6);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// The colour wheel: twelve hue segments.
inline void Wheel(cairo_t* cr, double x, double y, double r, double saturation = 1.0)
{
    for (int i = 0; i < 12; ++i)
    {
        const double h = i / 12.0 * 6;
        const int k = static_cast<int>(h);
        const double f = h - k;
        double rgb[3];
        const double q = 1 - f, t = f;
        switch (k % 6)
        {
        case 0: rgb[0] = 1, rgb[1] = t, rgb[2] = 0; break;
        case 1: rgb[0] = q, rgb[1] = 1, rgb[2] = 0; break;
        case 2: rgb[0] = 0, rgb[1] = 1, rgb[2] = t; break;
        case 3: rgb[0] = 0, rgb[1] = q, rgb[2] = 1; break;
        case 4: rgb[0] = t, rgb[1] = 0, rgb[2] = 1; break;
        default: rgb[0] = 1, rgb[1] = 0, rgb[2] = q; break;
        }
        for (double& v : rgb)
            v = 0.5 + (v - 0.5) * saturation;
        cairo_set_source_rgb(cr, rgb[0], rgb[1], rgb[2]);
        cairo_move_to(cr, x, y);
        cairo_arc(cr, x, y, r, i * kPi / 6, (i + 1) * kPi / 6 + 0.02);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
}

// Pseudo-random numbers, the same on every run.
struct Dice
{
    uint32_t state;
    double Next()
    {
        state = state * 1103515245u + 12345u;
        return ((state >> 8) & 0xFFFF) / 65535.0;
    }
};

// A control knob with its pointer at angle a (radians from the top, clockwise).
inline void Knob(cairo_t* cr, double a, uint32_t c)
{
    Disc(cr, 40, 26, 15, 0x50565F);
    Ring(cr, 40, 26, 15, c, 2);
    Line(cr, 40, 26, 40 + std::sin(a) * 12, 26 - std::cos(a) * 12, c, 3);
    for (int i = 0; i <= 6; ++i)
    {
        const double t = -2.3 + i * 4.6 / 6;
        Line(cr, 40 + std::sin(t) * 18, 26 - std::cos(t) * 18, 40 + std::sin(t) * 21, 26 - std::cos(t) * 21, c, 1);
    }
}

// A three-by-three grid of cells in the box.
inline void Grid(cairo_t* cr, double x, double y, double cell, int n, uint32_t c)
{
    for (int i = 0; i <= n; ++i)
    {
        Line(cr, x + i * cell, y, x + i * cell, y + n * cell, c, 1);
        Line(cr, x, y + i * cell, x + n * cell, y + i * cell, c, 1);
    }
}

// Three channel bars in given colours, with labels drawn as short strokes.
inline void ChannelBars(cairo_t* cr, const uint32_t* colours, int count, double x)
{
    for (int i = 0; i < count; ++i)
        Box(cr, x + i * 10, 10 + i * 3, 7, 32 - i * 3, colours[i]);
}

inline void Screen(cairo_t* cr)
{
    Box(cr, 18, 5, 44, 32, 0x101214);
    Frame(cr, 18.5, 5.5, 43, 31, kOut, 2);
    Box(cr, 34, 38, 12, 4, kOut);
    Box(cr, 28, 42, 24, 3, kOut);
}

// A hexagon of radius r.
inline void Hexagon(cairo_t* cr, double x, double y, double r, uint32_t c, bool fill)
{
    Colour(cr, c);
    for (int i = 0; i < 6; ++i)
    {
        const double a = kPi / 6 + i * kPi / 3;
        if (i == 0)
            cairo_move_to(cr, x + r * std::cos(a), y + r * std::sin(a));
        else
            cairo_line_to(cr, x + r * std::cos(a), y + r * std::sin(a));
    }
    cairo_close_path(cr);
    if (fill)
        cairo_fill(cr);
    else
    {
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
}

// A blob shape (star-shaped outline) around (x, y).
inline void Blob(cairo_t* cr, double x, double y, double r, uint32_t c, bool fill, double width = 2)
{
    Colour(cr, c);
    for (int i = 0; i <= 60; ++i)
    {
        const double a = i * 2 * kPi / 60;
        const double k = r * (1 + 0.22 * std::sin(3 * a) + 0.1 * std::cos(5 * a));
        const double px = x + k * std::cos(a) * 1.3, py = y + k * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, px, py);
        else
            cairo_line_to(cr, px, py);
    }
    cairo_close_path(cr);
    if (fill)
        cairo_fill(cr);
    else
    {
        cairo_set_line_width(cr, width);
        cairo_stroke(cr);
    }
}

using Draw = std::function<void(cairo_t*)>;
using PictureTable = std::map<std::string, Draw>;

// Each family adds its keywords' pictures; a keyword already in the table keeps its picture.
void AddTonePictures(PictureTable& table);
void AddColourPictures(PictureTable& table);
void AddControlPictures(PictureTable& table);
void AddGeneratorPictures(PictureTable& table);
void AddShapePictures(PictureTable& table);
void AddImagePictures(PictureTable& table);
} // namespace datagen::pictures
