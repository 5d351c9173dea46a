// The kinds' thumbnails: each on the same dark ground (the workspace adds its box
// tint to the picture), with a motif of its family in the family's colour and a
// detail of its own.

#include "tools/make_program_data/Pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>

namespace datagen
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double H = kThumbHeight;

// Family colours.
constexpr uint32_t kTone = 0xF0C060, kBlur = 0x80B0F0, kSharp = 0xF0F0F0, kColour = 0xF07850, kChannel = 0x60D0A0,
                   kControl = 0xD0D8E0, kMake = 0xB090F0, kShape = 0x70D0F0, kEdge = 0xA0F070, kMix = 0xF090C0,
                   kOut = 0x90A0B0, kPaper = 0xE8E4D8;

void Colour(cairo_t* cr, uint32_t c, double alpha = 1.0)
{
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, alpha);
}

void Ground(cairo_t* cr, double h)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(p, 0, 0x34 / 255.0, 0x38 / 255.0, 0x42 / 255.0);
    cairo_pattern_add_color_stop_rgb(p, 1, 0x18 / 255.0, 0x1A / 255.0, 0x20 / 255.0);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
}

void Line(cairo_t* cr, double x0, double y0, double x1, double y1, uint32_t c, double width = 2)
{
    Colour(cr, c);
    cairo_set_line_width(cr, width);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
}

void Box(cairo_t* cr, double x, double y, double w, double h, uint32_t c, double alpha = 1.0)
{
    Colour(cr, c, alpha);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

void Frame(cairo_t* cr, double x, double y, double w, double h, uint32_t c, double width = 1.5)
{
    Colour(cr, c);
    cairo_set_line_width(cr, width);
    cairo_rectangle(cr, x, y, w, h);
    cairo_stroke(cr);
}

void Disc(cairo_t* cr, double x, double y, double r, uint32_t c, double alpha = 1.0)
{
    Colour(cr, c, alpha);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
    cairo_fill(cr);
}

void Ring(cairo_t* cr, double x, double y, double r, uint32_t c, double width = 2)
{
    Colour(cr, c);
    cairo_set_line_width(cr, width);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
    cairo_stroke(cr);
}

// A soft disc: full colour in the middle fading out at radius r.
void Glow(cairo_t* cr, double x, double y, double r, uint32_t c)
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
void Ramp(cairo_t* cr, double x, double y, double w, double h, uint32_t a, uint32_t b)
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
void Curve(cairo_t* cr, double x, double y, double w, double h, const std::function<double(double)>& f,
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
void ToneChart(cairo_t* cr, const std::function<double(double)>& f, uint32_t c = kTone)
{
    Ramp(cr, 22, 42, 36, 4, 0x000000, 0xFFFFFF);
    Frame(cr, 22.5, 4.5, 35, 35, 0x5A606C, 1);
    Line(cr, 23, 39, 57, 5, 0x5A606C, 1);
    Curve(cr, 23, 5, 34, 34, f, c);
}

void Bars(cairo_t* cr, const double* heights, int count, double x, double y, double w, double h, uint32_t c)
{
    const double step = w / count;
    for (int i = 0; i < count; ++i)
        Box(cr, x + i * step, y + h - heights[i] * h, step - 1, heights[i] * h, c);
}

// A small landscape picture: sky, sun and hill, as a stand-in for "an image".
void Landscape(cairo_t* cr, double x, double y, double w, double h)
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
void Arrow(cairo_t* cr, double x0, double y0, double x1, double y1, uint32_t c, double width = 2)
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
void Wheel(cairo_t* cr, double x, double y, double r, double saturation = 1.0)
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
void Knob(cairo_t* cr, double a, uint32_t c)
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
void Grid(cairo_t* cr, double x, double y, double cell, int n, uint32_t c)
{
    for (int i = 0; i <= n; ++i)
    {
        Line(cr, x + i * cell, y, x + i * cell, y + n * cell, c, 1);
        Line(cr, x, y + i * cell, x + n * cell, y + i * cell, c, 1);
    }
}

// Three channel bars in given colours, with labels drawn as short strokes.
void ChannelBars(cairo_t* cr, const uint32_t* colours, int count, double x)
{
    for (int i = 0; i < count; ++i)
        Box(cr, x + i * 10, 10 + i * 3, 7, 32 - i * 3, colours[i]);
}

void Screen(cairo_t* cr)
{
    Box(cr, 18, 5, 44, 32, 0x101214);
    Frame(cr, 18.5, 5.5, 43, 31, kOut, 2);
    Box(cr, 34, 38, 12, 4, kOut);
    Box(cr, 28, 42, 24, 3, kOut);
}

// A hexagon of radius r.
void Hexagon(cairo_t* cr, double x, double y, double r, uint32_t c, bool fill)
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
void Blob(cairo_t* cr, double x, double y, double r, uint32_t c, bool fill, double width = 2)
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

const std::map<std::string, Draw>& Table()
{
    static const std::map<std::string, Draw> table = {
        // --- Tone: a curve over a tone chart ---
        {"Contrast", [](cairo_t* cr) { ToneChart(cr, [](double t) { return 0.1 + (t - 0.5) * 1.5 + 0.5; }); }},
        {"Curves", [](cairo_t* cr) { ToneChart(cr, [](double t) { return t + 0.25 * std::sin(2 * kPi * t); }); }},
        {"Levels",
         [](cairo_t* cr) {
             const double h[] = {0.1, 0.3, 0.6, 0.9, 0.7, 0.5, 0.6, 0.4, 0.2, 0.1};
             Bars(cr, h, 10, 18, 6, 44, 28, 0x9098A8);
             for (double x : {18.0, 40.0, 62.0})
             {
                 Colour(cr, x == 18 ? 0x000000 : x == 40 ? 0x808080 : 0xFFFFFF);
                 cairo_move_to(cr, x, 36);
                 cairo_line_to(cr, x - 4, 44);
                 cairo_line_to(cr, x + 4, 44);
                 cairo_close_path(cr);
                 cairo_fill(cr);
             }
         }},
        {"histostretch",
         [](cairo_t* cr) {
             const double h[] = {0.2, 0.6, 0.9, 0.5, 0.3};
             Bars(cr, h, 5, 28, 8, 24, 30, 0x9098A8);
             Arrow(cr, 26, 42, 10, 42, kTone);
             Arrow(cr, 54, 42, 70, 42, kTone);
         }},
        {"histoeq",
         [](cairo_t* cr) {
             const double h[] = {0.6, 0.62, 0.58, 0.6, 0.61, 0.59, 0.6, 0.6};
             Bars(cr, h, 8, 16, 8, 48, 34, kTone);
         }},
        {"exposure",
         [](cairo_t* cr) {
             Glow(cr, 40, 25, 20, 0xFFD070);
             for (int i = 0; i < 8; ++i)
             {
                 const double a = i * kPi / 4;
                 Line(cr, 40 + std::cos(a) * 10, 25 + std::sin(a) * 10, 40 + std::cos(a) * 20,
                      25 + std::sin(a) * 20, kTone, 2);
             }
             Disc(cr, 40, 25, 8, 0xFFF0C0);
         }},
        {"threshold", [](cairo_t* cr) { ToneChart(cr, [](double t) { return t < 0.5 ? 0.0 : 1.0; }); }},
        {"clip", [](cairo_t* cr) { ToneChart(cr, [](double t) { return std::clamp((t - 0.2) * 1.7, 0.0, 1.0); }); }},
        {"tonemap",
         [](cairo_t* cr) {
             Landscape(cr, 14, 6, 52, 36);
             Box(cr, 14, 6, 26, 36, 0x000000, 0.35);
             Line(cr, 40, 6, 40, 42, kTone, 1.5);
         }},
        {"tonemapper", [](cairo_t* cr) { ToneChart(cr, [](double t) { return 1 - std::exp(-3 * t); }); }},
        {"smh",
         [](cairo_t* cr) {
             const uint32_t c[] = {0x303030, 0x808080, 0xE0E0E0};
             for (int i = 0; i < 3; ++i)
             {
                 Disc(cr, 18 + i * 22, 22, 9, c[i]);
                 Ring(cr, 18 + i * 22, 22, 9, kTone, 1.5);
                 Line(cr, 12 + i * 22, 40, 24 + i * 22, 40, kTone, 2);
                 Disc(cr, 14 + i * 22 + i * 3, 40, 2.5, 0xFFFFFF);
             }
         }},
        {"contrast", [](cairo_t* cr) { ToneChart(cr, [](double t) { return 0.5 + 0.5 * std::tanh(5 * (t - 0.5)); }); }},
        {"local",
         [](cairo_t* cr) {
             Landscape(cr, 14, 6, 52, 36);
             for (int i = 0; i < 3; ++i)
                 Ring(cr, 26 + i * 14, 24, 5, kSharp, 1.5);
         }},
        {"lights",
         [](cairo_t* cr) {
             Colour(cr, 0xFFF0B0, 0.35);
             cairo_move_to(cr, 14, 4);
             cairo_line_to(cr, 30, 46);
             cairo_line_to(cr, 66, 46);
             cairo_close_path(cr);
             cairo_fill(cr);
             Disc(cr, 14, 6, 5, 0xFFF0B0);
             Blob(cr, 48, 36, 7, 0xC08050, true);
         }},
        {"lightstudio",
         [](cairo_t* cr) {
             Glow(cr, 26, 22, 18, 0xFFC080);
             Glow(cr, 54, 22, 18, 0x80B0FF);
             Disc(cr, 40, 32, 9, 0xD0D0D0);
         }},
        {"gammasat", [](cairo_t* cr) {
             Wheel(cr, 24, 25, 15, 0.6);
             Curve(cr, 44, 8, 28, 34, [](double t) { return std::pow(t, 0.5); }, kTone);
         }},
        // --- Blur: soft shapes ---
        {"gaussian", [](cairo_t* cr) { Glow(cr, 40, 25, 22, kBlur); }},
        {"gaussian2",
         [](cairo_t* cr) {
             Glow(cr, 40, 25, 22, kBlur);
             Ring(cr, 40, 25, 8, 0xFFFFFF, 1);
             Arrow(cr, 52, 10, 46, 16, 0xFFFFFF, 1.5);
         }},
        {"stackblur",
         [](cairo_t* cr) {
             for (int i = 0; i < 3; ++i)
                 Glow(cr, 28 + i * 12, 30 - i * 5, 14, kBlur);
         }},
        {"motionblur",
         [](cairo_t* cr) {
             for (int i = 0; i < 6; ++i)
                 Disc(cr, 22 + i * 6, 25, 10, kBlur, 0.12 + i * 0.1);
             Disc(cr, 56, 25, 10, kBlur);
         }},
        {"mean",
         [](cairo_t* cr) {
             Grid(cr, 25, 10, 10, 3, kBlur);
             Box(cr, 36, 21, 8, 8, kBlur);
         }},
        {"median",
         [](cairo_t* cr) {
             Grid(cr, 25, 10, 10, 3, kBlur);
             Dice d{7};
             for (int i = 0; i < 9; ++i)
                 Disc(cr, 30 + (i % 3) * 10, 15 + (i / 3) * 10, 1.5 + 2.5 * d.Next(), i == 4 ? 0xFFFFFF : kBlur);
         }},
        {"bilateral",
         [](cairo_t* cr) {
             Glow(cr, 30, 25, 16, kBlur);
             Box(cr, 40, 6, 24, 38, 0xE0E8F0);
             Line(cr, 40, 6, 40, 44, 0xFFFFFF, 1.5);
         }},
        {"thblur",
         [](cairo_t* cr) {
             Glow(cr, 28, 25, 16, kBlur);
             Ramp(cr, 44, 10, 22, 30, 0x202020, 0xE0E0E0);
             Line(cr, 55, 6, 55, 44, kTone, 1.5);
         }},
        {"noisered",
         [](cairo_t* cr) {
             Dice d{11};
             for (int i = 0; i < 120; ++i)
                 Box(cr, 8 + d.Next() * 28, 8 + d.Next() * 34, 1.5, 1.5, 0xC0C8D0);
             Glow(cr, 58, 25, 16, kBlur);
             Arrow(cr, 37, 25, 45, 25, 0xFFFFFF, 1.5);
         }},
        {"meanshift",
         [](cairo_t* cr) {
             Blob(cr, 30, 26, 11, kBlur, true);
             Blob(cr, 52, 22, 8, 0xF0A070, true);
         }},
        {"shocksmooth",
         [](cairo_t* cr) {
             Glow(cr, 40, 25, 20, kBlur);
             Ring(cr, 40, 25, 14, 0xFFFFFF, 1.5);
         }},
        {"smudge",
         [](cairo_t* cr) {
             for (int i = 0; i < 5; ++i)
                 Line(cr, 14 + i * 3, 14 + i * 5, 64, 12 + i * 6, kBlur, 3 - i * 0.3);
             Disc(cr, 16, 25, 6, 0xFFFFFF);
         }},
        // --- Sharpen: crisp edges with a halo ---
        {"unsharp",
         [](cairo_t* cr) {
             Box(cr, 10, 8, 30, 34, 0x404850);
             Box(cr, 40, 8, 30, 34, 0xD0D8E0);
             Box(cr, 36, 8, 4, 34, 0x101010);
             Box(cr, 40, 8, 4, 34, 0xFFFFFF);
         }},
        {"sharpen",
         [](cairo_t* cr) {
             Colour(cr, kSharp);
             cairo_move_to(cr, 40, 4);
             cairo_line_to(cr, 52, 40);
             cairo_line_to(cr, 28, 40);
             cairo_close_path(cr);
             cairo_fill(cr);
             Line(cr, 18, 44, 62, 44, kSharp, 2);
         }},
        {"matrixsharp",
         [](cairo_t* cr) {
             Grid(cr, 25, 10, 10, 3, kSharp);
             Box(cr, 36, 21, 8, 8, 0xFFFFFF);
             for (int i : {0, 2, 6, 8})
                 Box(cr, 28 + (i % 3) * 10, 13 + (i / 3) * 10, 4, 4, 0x606870);
         }},
        {"shocksharp",
         [](cairo_t* cr) {
             Colour(cr, kSharp);
             cairo_set_line_width(cr, 2.5);
             cairo_move_to(cr, 8, 34);
             for (int i = 0; i < 8; ++i)
                 cairo_line_to(cr, 14 + i * 8, i % 2 ? 34 : 14);
             cairo_stroke(cr);
         }},
        {"highpass",
         [](cairo_t* cr) {
             Box(cr, 10, 6, 60, 38, 0x808080);
             Blob(cr, 40, 25, 11, 0xF0F0F0, false, 1.5);
             Blob(cr, 40, 25, 10, 0x303030, false, 1);
         }},
        // --- Colour ---
        {"hue", [](cairo_t* cr) { Wheel(cr, 40, 25, 20); }},
        {"hueshift",
         [](cairo_t* cr) {
             Wheel(cr, 40, 25, 18);
             Colour(cr, 0xFFFFFF);
             cairo_set_line_width(cr, 2);
             cairo_arc(cr, 40, 25, 22, -2.2, -0.6);
             cairo_stroke(cr);
             Arrow(cr, 52, 9, 57, 12, 0xFFFFFF, 2);
         }},
        {"boost",
         [](cairo_t* cr) {
             const uint32_t c[] = {0xFF2020, 0xFFC000, 0x20E040, 0x2080FF, 0xC020FF};
             for (int i = 0; i < 5; ++i)
                 Box(cr, 12 + i * 12, 10 + (i % 2) * 4, 9, 30 - (i % 2) * 4, c[i]);
         }},
        {"Temperature",
         [](cairo_t* cr) {
             Ramp(cr, 10, 20, 60, 10, 0x4080FF, 0xFF9030);
             Ring(cr, 40, 38, 5, 0xFFFFFF, 2);
             Line(cr, 40, 6, 40, 33, 0xFFFFFF, 3);
         }},
        {"tritone",
         [](cairo_t* cr) {
             Box(cr, 10, 8, 20, 34, 0x402060);
             Box(cr, 30, 8, 20, 34, 0xC06040);
             Box(cr, 50, 8, 20, 34, 0xF8E0A0);
         }},
        {"colorcorr",
         [](cairo_t* cr) {
             for (int i = 0; i < 3; ++i)
             {
                 Wheel(cr, 16 + i * 24, 25, 10, 0.5 + i * 0.25);
                 Disc(cr, 16 + i * 24 + 3, 23, 2, 0xFFFFFF);
             }
         }},
        {"bw",
         [](cairo_t* cr) {
             Landscape(cr, 14, 6, 52, 36);
             cairo_save(cr);
             cairo_rectangle(cr, 40, 6, 26, 36);
             cairo_clip(cr);
             cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
             cairo_set_operator(cr, CAIRO_OPERATOR_HSL_SATURATION);
             cairo_paint(cr);
             cairo_restore(cr);
         }},
        {"invert",
         [](cairo_t* cr) {
             Landscape(cr, 14, 6, 52, 36);
             cairo_save(cr);
             cairo_rectangle(cr, 40, 6, 26, 36);
             cairo_clip(cr);
             cairo_set_source_rgb(cr, 1, 1, 1);
             cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
             cairo_paint(cr);
             cairo_restore(cr);
         }},
        {"polarize",
         [](cairo_t* cr) {
             Box(cr, 10, 8, 30, 34, 0x2040A0);
             Box(cr, 40, 8, 30, 34, 0xF0C040);
             Disc(cr, 40, 25, 12, kColour);
         }},
        {"reducecol",
         [](cairo_t* cr) {
             const uint32_t c[] = {0x203040, 0x406080, 0x80A0C0, 0xC0D8F0};
             for (int i = 0; i < 4; ++i)
                 Box(cr, 10 + i * 15, 8, 15, 34, c[i]);
         }},
        {"Film",
         [](cairo_t* cr) {
             Box(cr, 6, 8, 68, 34, 0x202020);
             for (int i = 0; i < 9; ++i)
             {
                 Box(cr, 9 + i * 7.5, 10, 4, 3, 0xD0D0D0);
                 Box(cr, 9 + i * 7.5, 37, 4, 3, 0xD0D0D0);
             }
             Landscape(cr, 10, 15, 28, 20);
             Landscape(cr, 42, 15, 28, 20);
         }},
        // --- Channels and colour models ---
        {"hsv",
         [](cairo_t* cr) {
             Wheel(cr, 22, 25, 13);
             const uint32_t c[] = {0xFFFFFF, 0xA0A0A0, 0x606060};
             ChannelBars(cr, c, 3, 42);
         }},
        {"hsl",
         [](cairo_t* cr) {
             Wheel(cr, 22, 25, 13, 0.7);
             const uint32_t c[] = {0xE0E0E0, 0xB0B0B0, 0xFFFFFF};
             ChannelBars(cr, c, 3, 42);
         }},
        {"lab",
         [](cairo_t* cr) {
             Ramp(cr, 8, 8, 28, 16, 0x20C060, 0xE02080);
             Ramp(cr, 8, 26, 28, 16, 0x2060E0, 0xE0D020);
             const uint32_t c[] = {0xF0F0F0, 0xE02080, 0xE0D020};
             ChannelBars(cr, c, 3, 44);
         }},
        {"cmyk",
         [](cairo_t* cr) {
             const uint32_t c[] = {0x00B0E0, 0xE0008C, 0xF0E000, 0x202020};
             for (int i = 0; i < 4; ++i)
                 Disc(cr, 16 + i * 16, 25, 9, c[i]);
             Ring(cr, 64, 25, 9, 0x808080, 1);
         }},
        {"split",
         [](cairo_t* cr) {
             Landscape(cr, 6, 14, 22, 22);
             const uint32_t c[] = {0xFF4040, 0x40E040, 0x4080FF};
             for (int i = 0; i < 3; ++i)
             {
                 Line(cr, 30, 25, 48, 10 + i * 15, c[i], 1.5);
                 Box(cr, 50, 6 + i * 14, 22, 9, c[i]);
             }
         }},
        {"merge",
         [](cairo_t* cr) {
             const uint32_t c[] = {0xFF4040, 0x40E040, 0x4080FF};
             for (int i = 0; i < 3; ++i)
             {
                 Box(cr, 8, 6 + i * 14, 22, 9, c[i]);
                 Line(cr, 32, 10 + i * 15, 50, 25, c[i], 1.5);
             }
             Landscape(cr, 52, 14, 22, 22);
         }},
        {"alpha",
         [](cairo_t* cr) {
             for (int y = 0; y < 4; ++y)
                 for (int x = 0; x < 6; ++x)
                     Box(cr, 10 + x * 10, 5 + y * 10, 10, 10, (x + y) % 2 ? 0x909090 : 0x606060);
             Disc(cr, 40, 25, 14, kMix, 0.85);
         }},
        {"removealpha",
         [](cairo_t* cr) {
             for (int y = 0; y < 4; ++y)
                 for (int x = 0; x < 3; ++x)
                     Box(cr, 10 + x * 10, 5 + y * 10, 10, 10, (x + y) % 2 ? 0x909090 : 0x606060);
             Box(cr, 40, 5, 30, 40, 0xF0F0F0);
             Disc(cr, 40, 25, 14, kMix);
         }},
        // --- Controls and helpers ---
        {"knob", [](cairo_t* cr) { Knob(cr, 0.8, kControl); }},
        {"knoblog",
         [](cairo_t* cr) {
             Knob(cr, -0.8, kControl);
             Curve(cr, 58, 8, 16, 16, [](double t) { return std::log10(1 + 9 * t); }, kTone, 1.5);
         }},
        {"slider",
         [](cairo_t* cr) {
             Line(cr, 10, 25, 70, 25, 0x707880, 4);
             Line(cr, 10, 25, 46, 25, kControl, 4);
             Box(cr, 42, 14, 9, 22, kControl);
         }},
        {"switch",
         [](cairo_t* cr) {
             Disc(cr, 14, 16, 4, kControl);
             Disc(cr, 14, 34, 4, kControl);
             Disc(cr, 64, 25, 4, kControl);
             Line(cr, 18, 16, 58, 24, kControl, 3);
         }},
        {"Switchb",
         [](cairo_t* cr) {
             Disc(cr, 12, 30, 4, kControl);
             Disc(cr, 68, 30, 4, kControl);
             Line(cr, 16, 30, 40, 14, kControl, 3);
             Colour(cr, kControl);
             cairo_set_line_width(cr, 1.5);
             cairo_move_to(cr, 16, 36);
             cairo_curve_to(cr, 30, 46, 50, 46, 64, 36);
             cairo_stroke(cr);
         }},
        {"recall",
         [](cairo_t* cr) {
             Colour(cr, kControl);
             cairo_set_line_width(cr, 3);
             cairo_arc(cr, 40, 25, 14, 0.4, 2 * kPi - 0.4);
             cairo_stroke(cr);
             Arrow(cr, 54, 16, 53, 22, kControl, 2);
             Disc(cr, 40, 25, 4, kTone);
         }},
        {"label",
         [](cairo_t* cr) {
             Colour(cr, kPaper);
             cairo_move_to(cr, 12, 14);
             cairo_line_to(cr, 56, 14);
             cairo_line_to(cr, 68, 25);
             cairo_line_to(cr, 56, 36);
             cairo_line_to(cr, 12, 36);
             cairo_close_path(cr);
             cairo_fill(cr);
             Disc(cr, 56, 25, 3, 0x303030);
             Line(cr, 18, 22, 44, 22, 0x505050, 2);
             Line(cr, 18, 29, 38, 29, 0x505050, 2);
         }},
        {"note",
         [](cairo_t* cr) {
             Box(cr, 20, 4, 40, 42, 0xF8E890);
             for (int i = 0; i < 5; ++i)
                 Line(cr, 25, 12 + i * 7, 55 - (i == 4 ? 12 : 0), 12 + i * 7, 0x706040, 1.5);
         }},
        {"pin",
         [](cairo_t* cr) {
             Line(cr, 8, 25, 30, 25, kControl, 2);
             Disc(cr, 36, 25, 7, kTone);
             Ring(cr, 36, 25, 7, 0xFFFFFF, 1.5);
             Line(cr, 43, 25, 72, 25, kControl, 2);
         }},
        {"Math",
         [](cairo_t* cr) {
             Line(cr, 14, 16, 28, 16, kControl, 3); // plus
             Line(cr, 21, 9, 21, 23, kControl, 3);
             Line(cr, 50, 16, 64, 16, kControl, 3); // minus
             Line(cr, 15, 30, 27, 42, kControl, 3); // times
             Line(cr, 27, 30, 15, 42, kControl, 3);
             Line(cr, 50, 36, 64, 36, kControl, 3); // divide
             Disc(cr, 57, 30, 2, kControl);
             Disc(cr, 57, 42, 2, kControl);
         }},
        {"expression",
         [](cairo_t* cr) {
             Colour(cr, kControl);
             cairo_set_line_width(cr, 2.5);
             cairo_move_to(cr, 26, 8); // an f
             cairo_curve_to(cr, 20, 6, 18, 12, 18, 18);
             cairo_line_to(cr, 16, 42);
             cairo_stroke(cr);
             Line(cr, 12, 20, 26, 20, kControl, 2.5);
             cairo_set_line_width(cr, 2);
             cairo_arc(cr, 40, 26, 14, 2.3, 3.98); // ( x )
             cairo_stroke(cr);
             cairo_arc(cr, 46, 26, 14, -0.84, 0.84);
             cairo_stroke(cr);
             Line(cr, 38, 20, 48, 32, kTone, 2.5);
             Line(cr, 48, 20, 38, 32, kTone, 2.5);
         }},
        {"Scriptc",
         [](cairo_t* cr) {
             Box(cr, 14, 6, 52, 38, 0x202428);
             Frame(cr, 14.5, 6.5, 51, 37, kControl, 1);
             const double len[] = {30, 22, 36, 18};
             for (int i = 0; i < 4; ++i)
                 Line(cr, 20 + (i == 1 || i == 2 ? 6 : 0), 13 + i * 8, 20 + len[i], 13 + i * 8,
                      i % 2 ? kTone : 0x80C0F0, 2);
         }},
        {"setdpi",
         [](cairo_t* cr) {
             for (int y = 0; y < 5; ++y)
                 for (int x = 0; x < 8; ++x)
                     Disc(cr, 12 + x * 8, 9 + y * 8, 1.6, kControl);
             Line(cr, 12, 46, 68, 46, kTone, 1.5);
         }},
        // --- Generators ---
        {"generator",
         [](cairo_t* cr) {
             const uint32_t c[] = {0xC0C0C0, 0xC0C000, 0x00C0C0, 0x00C000, 0xC000C0, 0xC00000, 0x0000C0};
             for (int i = 0; i < 7; ++i)
                 Box(cr, 8 + i * 9.2, 6, 9.2, 30, c[i]);
             Ramp(cr, 8, 36, 64.4, 8, 0x000000, 0xFFFFFF);
         }},
        {"noise",
         [](cairo_t* cr) {
             Dice d{3};
             for (int y = 0; y < 19; ++y)
                 for (int x = 0; x < 30; ++x)
                 {
                     const double v = d.Next();
                     cairo_set_source_rgb(cr, v, v, v);
                     cairo_rectangle(cr, 10 + x * 2, 6 + y * 2, 2, 2);
                     cairo_fill(cr);
                 }
         }},
        {"fractal",
         [](cairo_t* cr) {
             Dice d{5};
             for (int i = 0; i < 14; ++i)
                 Glow(cr, 12 + d.Next() * 56, 8 + d.Next() * 34, 6 + d.Next() * 10, kMake);
         }},
        {"gradient", [](cairo_t* cr) { Ramp(cr, 8, 6, 64, 38, 0x2040C0, 0xF0A040); }},
        {"GradientA",
         [](cairo_t* cr) {
             Ramp(cr, 8, 6, 64, 38, 0x000000, 0xFFFFFF);
             Frame(cr, 8.5, 6.5, 63, 37, kMix, 1.5);
         }},
        {"primitive",
         [](cairo_t* cr) {
             Disc(cr, 22, 26, 11, kMake);
             Box(cr, 36, 12, 16, 16, kTone);
             Colour(cr, kShape);
             cairo_move_to(cr, 62, 16);
             cairo_line_to(cr, 72, 38);
             cairo_line_to(cr, 52, 38);
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"drawtext",
         [](cairo_t* cr) {
             Box(cr, 24, 8, 32, 6, kMake); // a capital T
             Box(cr, 37, 8, 6, 34, kMake);
             Line(cr, 58, 36, 68, 36, kMake, 2);
         }},
        {"impulse",
         [](cairo_t* cr) {
             Box(cr, 8, 4, 64, 42, 0x000000);
             cairo_save(cr);
             cairo_translate(cr, 40, 25);
             cairo_scale(cr, 1.6, 1);
             Glow(cr, 0, 0, 12, 0xFFFFFF);
             cairo_restore(cr);
         }},
        {"hexagon",
         [](cairo_t* cr) {
             Box(cr, 8, 4, 64, 42, 0x000000);
             Hexagon(cr, 40, 25, 15, 0xFFFFFF, true);
         }},
        {"fft",
         [](cairo_t* cr) {
             Box(cr, 8, 4, 64, 42, 0x000000);
             Line(cr, 8, 25, 72, 25, 0x606060, 1);
             Line(cr, 40, 4, 40, 46, 0x606060, 1);
             Glow(cr, 40, 25, 8, 0xFFFFFF);
             Glow(cr, 28, 18, 4, kMake);
             Glow(cr, 52, 32, 4, kMake);
         }},
        {"neural",
         [](cairo_t* cr) {
             const double ys[3][3] = {{12, 25, 38}, {16, 34, 0}, {25, 0, 0}};
             const int counts[3] = {3, 2, 1};
             for (int l = 0; l + 1 < 3; ++l)
                 for (int a = 0; a < counts[l]; ++a)
                     for (int b = 0; b < counts[l + 1]; ++b)
                         Line(cr, 18 + l * 22, ys[l][a], 40 + l * 22, ys[l + 1][b], 0x8088A0, 1);
             for (int l = 0; l < 3; ++l)
                 for (int a = 0; a < counts[l]; ++a)
                     Disc(cr, 18 + l * 22, ys[l][a], 4, kMake);
         }},
        {"turbulence",
         [](cairo_t* cr) {
             Colour(cr, kMake);
             cairo_set_line_width(cr, 2);
             for (int i = 0; i < 4; ++i)
             {
                 cairo_move_to(cr, 8, 10 + i * 10);
                 for (int x = 0; x <= 64; x += 4)
                     cairo_line_to(cr, 8 + x, 10 + i * 10 + 4 * std::sin(x / 6.0 + i * 1.3) * (1 + 0.5 * (i % 2)));
                 cairo_stroke(cr);
             }
         }},
        {"turb2",
         [](cairo_t* cr) {
             Colour(cr, kMake);
             cairo_set_line_width(cr, 2);
             for (double r = 4; r < 22; r += 5)
             {
                 cairo_arc(cr, 40 + r * 0.2, 25, r, 0.3 * r, 0.3 * r + 4.5);
                 cairo_stroke(cr);
             }
         }},
        {"harmonics",
         [](cairo_t* cr) {
             for (int k = 1; k <= 3; ++k)
                 Curve(cr, 8, 6 + (k - 1) * 2, 64, 36,
                       [k](double t) { return 0.5 + 0.4 / k * std::sin(2 * kPi * k * t); },
                       k == 1 ? kMake : k == 2 ? kTone : kShape, 2);
         }},
        {"harmblend",
         [](cairo_t* cr) {
             Disc(cr, 30, 25, 15, kMake, 0.8);
             Disc(cr, 50, 25, 15, kMix, 0.8);
             Curve(cr, 8, 6, 64, 38, [](double t) { return 0.5 + 0.35 * std::sin(4 * kPi * t); }, 0xFFFFFF, 1.5);
         }},
        {"diffuse",
         [](cairo_t* cr) {
             Box(cr, 10, 8, 26, 34, kMake);
             Dice d{9};
             for (int i = 0; i < 40; ++i)
                 Box(cr, 36 + d.Next() * 26, 8 + d.Next() * 34, 2, 2, kMake);
         }},
        // --- Geometry ---
        {"resize",
         [](cairo_t* cr) {
             Frame(cr, 12.5, 14.5, 24, 18, kShape);
             Frame(cr, 30.5, 6.5, 40, 36, kShape, 1);
             Arrow(cr, 36, 28, 62, 10, 0xFFFFFF, 1.5);
         }},
        {"scale",
         [](cairo_t* cr) {
             Landscape(cr, 8, 8, 34, 34);
             Arrow(cr, 44, 25, 56, 25, 0xFFFFFF, 1.5);
             Landscape(cr, 58, 16, 16, 16);
         }},
        {"Scaleif",
         [](cairo_t* cr) {
             Landscape(cr, 8, 8, 34, 34);
             Arrow(cr, 44, 25, 56, 25, 0xFFFFFF, 1.5);
             Colour(cr, kShape);
             cairo_set_line_width(cr, 2);
             cairo_arc(cr, 66, 20, 5, kPi, 2.3 * kPi); // a question mark
             cairo_line_to(cr, 66, 31);
             cairo_stroke(cr);
             Disc(cr, 66, 37, 1.5, kShape);
         }},
        {"flip",
         [](cairo_t* cr) {
             Line(cr, 40, 4, 40, 46, 0xFFFFFF, 1);
             Colour(cr, kShape);
             cairo_move_to(cr, 36, 10);
             cairo_line_to(cr, 36, 40);
             cairo_line_to(cr, 12, 40);
             cairo_close_path(cr);
             cairo_fill(cr);
             Colour(cr, kShape, 0.5);
             cairo_move_to(cr, 44, 10);
             cairo_line_to(cr, 44, 40);
             cairo_line_to(cr, 68, 40);
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"polar",
         [](cairo_t* cr) {
             for (int r = 6; r <= 20; r += 7)
                 Ring(cr, 40, 25, r, kShape, 1.5);
             for (int i = 0; i < 8; ++i)
                 Line(cr, 40, 25, 40 + 21 * std::cos(i * kPi / 4), 25 + 21 * std::sin(i * kPi / 4), kShape, 1);
         }},
        {"planet",
         [](cairo_t* cr) {
             Glow(cr, 40, 25, 24, 0x5080D0);
             Disc(cr, 40, 25, 12, 0x3C8C48);
             for (int i = 0; i < 6; ++i)
             {
                 const double a = i * kPi / 3;
                 Line(cr, 40 + 12 * std::cos(a), 25 + 12 * std::sin(a), 40 + 17 * std::cos(a),
                      25 + 17 * std::sin(a), 0x304030, 2);
             }
         }},
        {"Margin",
         [](cairo_t* cr) {
             Box(cr, 10, 5, 60, 40, 0xF0F0F0);
             Landscape(cr, 18, 11, 44, 28);
         }},
        {"pip",
         [](cairo_t* cr) {
             Landscape(cr, 8, 5, 64, 40);
             Box(cr, 44, 26, 24, 16, 0x303848);
             Frame(cr, 44.5, 26.5, 23, 15, 0xFFFFFF, 1);
             Disc(cr, 52, 34, 4, kMix);
         }},
        {"displacement",
         [](cairo_t* cr) {
             Colour(cr, kShape);
             cairo_set_line_width(cr, 1.5);
             for (int i = 0; i < 6; ++i)
             {
                 for (int k = 0; k <= 32; ++k)
                 {
                     const double x = 8 + k * 2, y = 8 + i * 7 + 3 * std::sin(k / 4.0 + i);
                     if (k == 0)
                         cairo_move_to(cr, x, y);
                     else
                         cairo_line_to(cr, x, y);
                 }
                 cairo_stroke(cr);
             }
         }},
        {"Mosaic",
         [](cairo_t* cr) {
             Dice d{13};
             for (int y = 0; y < 4; ++y)
                 for (int x = 0; x < 6; ++x)
                 {
                     const double v = d.Next();
                     cairo_set_source_rgb(cr, 0.3 + 0.6 * v, 0.4 + 0.3 * (1 - v), 0.8 - 0.5 * v);
                     cairo_rectangle(cr, 9 + x * 10.5, 5 + y * 10, 9.5, 9);
                     cairo_fill(cr);
                 }
         }},
        {"halftone",
         [](cairo_t* cr) {
             for (int y = 0; y < 5; ++y)
                 for (int x = 0; x < 8; ++x)
                     Disc(cr, 12 + x * 8, 9 + y * 8, 0.5 + x * 0.45, 0xF0F0F0);
         }},
        {"screenmask",
         [](cairo_t* cr) {
             for (int y = 0; y < 5; ++y)
                 for (int x = 0; x < 8; ++x)
                     Disc(cr, 12 + x * 8, 9 + y * 8, 2.8, (x + y) % 3 ? 0xE0E0E0 : kMix);
         }},
        {"painter",
         [](cairo_t* cr) {
             const uint32_t c[] = {0xE06040, 0x40A0E0, 0xF0D050, 0x60C060};
             for (int i = 0; i < 4; ++i)
             {
                 Colour(cr, c[i]);
                 cairo_set_line_width(cr, 6);
                 cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                 cairo_move_to(cr, 12 + i * 6, 10 + i * 9);
                 cairo_curve_to(cr, 30, 4 + i * 9, 50, 16 + i * 9, 68 - i * 4, 8 + i * 9);
                 cairo_stroke(cr);
             }
             cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
         }},
        // --- Edges and shapes ---
        {"edges",
         [](cairo_t* cr) {
             Box(cr, 8, 4, 64, 42, 0x000000);
             Blob(cr, 40, 25, 12, kEdge, false);
         }},
        {"simpledge",
         [](cairo_t* cr) {
             Box(cr, 8, 4, 64, 42, 0x000000);
             Frame(cr, 20.5, 12.5, 39, 25, kEdge, 1.5);
         }},
        {"gradnorm",
         [](cairo_t* cr) {
             Box(cr, 8, 4, 64, 42, 0x808080);
             Blob(cr, 40, 25, 12, 0xFFFFFF, false, 1.5);
             Blob(cr, 40, 25, 13.5, 0x000000, false, 1.5);
         }},
        {"Emboss",
         [](cairo_t* cr) {
             Box(cr, 8, 4, 64, 42, 0x808080);
             Disc(cr, 39, 24, 13, 0xF0F0F0);
             Disc(cr, 41, 26, 13, 0x303030);
             Disc(cr, 40, 25, 13, 0x808080);
         }},
        {"norme",
         [](cairo_t* cr) {
             Box(cr, 8, 4, 64, 42, 0x000000);
             Line(cr, 20, 38, 60, 12, kEdge, 2);
             Line(cr, 20, 38, 60, 38, 0x607060, 1);
             Line(cr, 60, 38, 60, 12, 0x607060, 1);
         }},
        {"skeleton",
         [](cairo_t* cr) {
             Blob(cr, 40, 25, 13, 0x505A50, true);
             Line(cr, 22, 25, 58, 25, kEdge, 2);
             Line(cr, 40, 25, 32, 10, kEdge, 2);
             Line(cr, 40, 25, 48, 40, kEdge, 2);
         }},
        {"distance",
         [](cairo_t* cr) {
             Box(cr, 8, 4, 64, 42, 0x000000);
             for (int r = 20; r > 0; r -= 4)
                 Blob(cr, 40, 25, r * 0.6, 0x102010 * (6 - r / 4) + 0x203020, true);
         }},
        {"shapeburst",
         [](cairo_t* cr) {
             Box(cr, 8, 4, 64, 42, 0x000000);
             for (int i = 0; i < 5; ++i)
             {
                 const double v = 0.2 + i * 0.2;
                 cairo_set_source_rgb(cr, v * 0.6, v, v * 0.4);
                 cairo_rectangle(cr, 14 + i * 5, 8 + i * 3.5, 52 - i * 10, 34 - i * 7);
                 cairo_fill(cr);
             }
         }},
        {"segment",
         [](cairo_t* cr) {
             Box(cr, 8, 4, 30, 20, 0x8060C0);
             Box(cr, 38, 4, 34, 20, 0xC0A040);
             Box(cr, 8, 24, 40, 22, 0x40A080);
             Box(cr, 48, 24, 24, 22, 0xC05050);
             Frame(cr, 8, 4, 64, 42, 0xFFFFFF, 1);
             Line(cr, 38, 4, 38, 24, 0xFFFFFF, 1);
             Line(cr, 8, 24, 72, 24, 0xFFFFFF, 1);
             Line(cr, 48, 24, 48, 46, 0xFFFFFF, 1);
         }},
        {"morpho",
         [](cairo_t* cr) {
             Blob(cr, 40, 25, 14, 0x405040, true);
             Blob(cr, 40, 25, 9, kEdge, true);
         }},
        {"expandmask",
         [](cairo_t* cr) {
             Box(cr, 8, 4, 64, 42, 0x000000);
             Disc(cr, 40, 25, 10, 0xFFFFFF);
             Ring(cr, 40, 25, 16, 0x808080, 1.5);
             Arrow(cr, 50, 25, 58, 25, kMix, 1.5);
             Arrow(cr, 30, 25, 22, 25, kMix, 1.5);
         }},
        // --- Blending and masks ---
        {"blend",
         [](cairo_t* cr) {
             Disc(cr, 31, 25, 15, 0x4080FF, 0.85);
             Disc(cr, 49, 25, 15, kMix, 0.7);
         }},
        {"gradblend",
         [](cairo_t* cr) {
             Ramp(cr, 8, 6, 64, 38, 0x4080FF, kMix);
             Disc(cr, 40, 25, 8, 0xFFFFFF, 0.6);
         }},
        {"mask",
         [](cairo_t* cr) {
             Box(cr, 8, 4, 64, 42, 0x000000);
             Glow(cr, 40, 25, 20, 0xFFFFFF);
             Disc(cr, 40, 25, 10, 0xFFFFFF);
         }},
        {"vignette",
         [](cairo_t* cr) {
             Landscape(cr, 8, 4, 64, 42);
             cairo_pattern_t* p = cairo_pattern_create_radial(40, 25, 8, 40, 25, 40);
             cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0);
             cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0.95);
             cairo_set_source(cr, p);
             cairo_rectangle(cr, 8, 4, 64, 42);
             cairo_fill(cr);
             cairo_pattern_destroy(p);
         }},
        // --- Images, monitors and outputs ---
        {"input", [](cairo_t* cr) { Landscape(cr, 10, 5, 60, 40); }},
        {"input2",
         [](cairo_t* cr) {
             Box(cr, 14, 9, 56, 36, 0xB0B4BC);
             Landscape(cr, 10, 5, 56, 36);
         }},
        {"output",
         [](cairo_t* cr) {
             Landscape(cr, 10, 5, 48, 40);
             Arrow(cr, 58, 25, 72, 25, 0xFFFFFF, 2);
         }},
        {"monitor",
         [](cairo_t* cr) {
             Screen(cr);
             Landscape(cr, 21, 8, 38, 26);
         }},
        {"scope",
         [](cairo_t* cr) {
             Screen(cr);
             Dice d{17};
             for (int i = 0; i < 60; ++i)
             {
                 const double x = 21 + d.Next() * 38;
                 Box(cr, x, 10 + 20 * (1 - (x - 21) / 38) + d.Next() * 6, 1.2, 1.2, 0x60F060);
             }
         }},
        {"write",
         [](cairo_t* cr) {
             Box(cr, 24, 6, 32, 38, 0x3060A0);
             Box(cr, 30, 6, 20, 12, 0xE0E0E0);
             Box(cr, 44, 8, 4, 8, 0x3060A0);
             Box(cr, 29, 26, 22, 16, 0x202020);
         }},
        {"editextern",
         [](cairo_t* cr) {
             Box(cr, 10, 10, 44, 32, 0x404650);
             Box(cr, 10, 10, 44, 6, 0x6A7484);
             Arrow(cr, 36, 30, 66, 8, kTone, 2.5);
         }},
        {"virtual",
         [](cairo_t* cr) {
             Box(cr, 12, 8, 56, 34, 0x303440);
             Frame(cr, 12.5, 8.5, 55, 33, kOut, 1.5);
             for (int i = 0; i < 3; ++i)
             {
                 Box(cr, 18 + i * 17, 19, 11, 10, i == 1 ? kTone : kBlur);
                 if (i < 2)
                     Line(cr, 29 + i * 17, 24, 35 + i * 17, 24, 0xFFFFFF, 1);
             }
         }},
    };
    return table;
}

// A plain mark for a keyword without a picture: a ring in a colour from its name.
void DrawFallback(cairo_t* cr, const std::string& keyword)
{
    uint32_t h = 2166136261u;
    for (char c : keyword)
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    const uint32_t colour = 0x404040 | (h & 0xBFBFBF);
    Ring(cr, 40, 25, 14, colour, 4);
    Disc(cr, 40, 25, 5, colour);
}

cairo_surface_t* NewSurface(int w, int h, cairo_t** cr)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    *cr = cairo_create(s);
    return s;
}
} // namespace

bool HasOwnPicture(const std::string& keyword)
{
    return Table().count(keyword) != 0;
}

cairo_surface_t* DrawKindPicture(const std::string& keyword)
{
    cairo_t* cr;
    cairo_surface_t* s = NewSurface(kThumbWidth, kThumbHeight, &cr);
    Ground(cr, H);
    const auto it = Table().find(keyword);
    if (it != Table().end())
        it->second(cr);
    else
        DrawFallback(cr, keyword);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
}

cairo_surface_t* DrawLibraryPicture()
{
    cairo_t* cr;
    cairo_surface_t* s = NewSurface(160, 100, &cr);
    Ground(cr, 100);
    // A component: a group box holding three wired objects, with a bookmark ribbon.
    Colour(cr, 0x2A2E36);
    cairo_rectangle(cr, 16, 18, 128, 66);
    cairo_fill(cr);
    Frame(cr, 16.5, 18.5, 127, 65, kOut, 2);
    const uint32_t boxes[] = {kBlur, kTone, kMix};
    for (int i = 0; i < 3; ++i)
    {
        Box(cr, 26 + i * 40, 38, 28, 24, boxes[i]);
        if (i < 2)
            Line(cr, 54 + i * 40, 50, 66 + i * 40, 50, 0xFFFFFF, 2);
    }
    Colour(cr, 0xE04848);
    cairo_move_to(cr, 122, 10);
    cairo_line_to(cr, 136, 10);
    cairo_line_to(cr, 136, 34);
    cairo_line_to(cr, 129, 28);
    cairo_line_to(cr, 122, 34);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
}

cairo_surface_t* DrawSaveProjectPicture()
{
    cairo_t* cr;
    cairo_surface_t* s = NewSurface(40, 40, &cr);
    // The strip's title box colour, so the picture sits in it without a visible edge.
    cairo_set_source_rgb(cr, 132 / 255.0, 137 / 255.0, 150 / 255.0);
    cairo_paint(cr);
    // A disk with a down arrow.
    Box(cr, 6, 8, 28, 28, 0x2A4E86);
    Box(cr, 11, 8, 18, 10, 0xE8ECF0);
    Box(cr, 23, 10, 4, 6, 0x2A4E86);
    Box(cr, 11, 24, 18, 12, 0x1A1E26);
    Arrow(cr, 20, 0, 20, 12, 0xF8F8F8, 3);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
}

cairo_surface_t* DrawProgramIcon(int size)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, size / 64.0, size / 64.0);
    // A rounded dark tile.
    const double r = 10;
    cairo_new_sub_path(cr);
    cairo_arc(cr, 64 - r - 2, r + 2, r, -kPi / 2, 0);
    cairo_arc(cr, 64 - r - 2, 64 - r - 2, r, 0, kPi / 2);
    cairo_arc(cr, r + 2, 64 - r - 2, r, kPi / 2, kPi);
    cairo_arc(cr, r + 2, r + 2, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 64);
    cairo_pattern_add_color_stop_rgb(p, 0, 0x3C / 255.0, 0x42 / 255.0, 0x50 / 255.0);
    cairo_pattern_add_color_stop_rgb(p, 1, 0x1E / 255.0, 0x20 / 255.0, 0x28 / 255.0);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // The furnace mouth's glow.
    Glow(cr, 32, 30, 22, 0xF8A040);
    Disc(cr, 32, 30, 8, 0xFFE8B0);
    // Three wired boxes along the bottom: a flow.
    for (int i = 0; i < 3; ++i)
    {
        Box(cr, 8 + i * 18, 46, 12, 9, i == 1 ? 0xF0C060 : 0xA0B0C8);
        if (i < 2)
            Line(cr, 20 + i * 18, 50.5, 26 + i * 18, 50.5, 0xFFFFFF, 1.5);
    }
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
}
} // namespace datagen
