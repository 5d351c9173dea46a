// The film presets (colour lookup images in the Hald layout) and the textures the
// program ships in its "film" and "textures" folders.

#include "tools/make_program_data/Pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace datagen
{
namespace
{
struct Rgb
{
    double r, g, b;
};

double Smooth(double v, double amount)
{
    // An S-curve through (0, 0), (0.5, 0.5) and (1, 1).
    const double s = v * v * (3 - 2 * v);
    return v + (s - v) * amount;
}

Rgb WarmPrint(Rgb c)
{
    // Red is lifted (gamma 0.92, then given a floor of 0.03) and blue is lowered (gamma 1.08, then
    // scaled to 0.9), with green in between. All three share the same contrast curve.
    return {Smooth(std::pow(c.r, 0.92), 0.35) * 0.97 + 0.03, Smooth(std::pow(c.g, 0.97), 0.35),
            Smooth(std::pow(c.b, 1.08), 0.35) * 0.9};
}

Rgb CoolFade(Rgb c)
{
    // These are the Rec. 709 luma weights.
    const double y = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
    // Each channel moves 20% toward y, then is squeezed into 0.07..0.93 before its gain. So black
    // becomes 0.07 in every channel, and white becomes 0.93 in green and about 0.98 in blue.
    auto fade = [&](double v, double gain) { return 0.07 + 0.86 * (y + (v - y) * 0.8) * gain; };
    return {fade(c.r, 0.96), fade(c.g, 1.0), fade(c.b, 1.06)};
}

Rgb SilverMono(Rgb c)
{
    // A single contrast-curved grey is tinted slightly warm by lifting red 2% and cutting blue 4%.
    // Values above 1 are clipped later by Pack.
    const double y = Smooth(0.25 * c.r + 0.65 * c.g + 0.1 * c.b, 0.5);
    return {y * 1.02, y, y * 0.96};
}

uint32_t Pack(Rgb c)
{
    // Each channel is clamped to 0..1, scaled to 255 and rounded. For example, (1, 0.5, 0) gives
    // 255, 128 (lround rounds 127.5 away from zero) and 0, packed as 0xFF8000.
    auto byte = [](double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    // CAIRO_FORMAT_RGB24 stores each pixel as a native 32-bit word with red in bits 16..23, so the
    // packed value can be stored straight into surface memory.
    return (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

// A level-L Hald image: L^3 x L^3 pixels, entry i = r + g L^2 + b L^4 in reading order.
cairo_surface_t* Hald(int level, Rgb (*look)(Rgb))
{
    // There are n = L² steps per channel and the image is L³ on a side. Level 8 gives 64 steps on
    // a 512×512 image, whose 262144 pixels hold every one of the 64³ colours once.
    const int n = level * level, side = n * level;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, side, side);
    // cairo needs a flush before its pixels are written directly, and mark_dirty after the writes.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int i = 0; i < side * side; ++i)
    {
        // At level 8, i = 65 gives r = 1, g = 1 and b = 0. Dividing by n − 1 makes the first and
        // last steps exactly 0 and 1.
        const int r = i % n, g = (i / n) % n, b = i / (n * n);
        const Rgb in{r / double(n - 1), g / double(n - 1), b / double(n - 1)};
        // Row i / side starts at its stride offset, because stride can exceed side × 4 bytes.
        reinterpret_cast<uint32_t*>(data + (i / side) * stride)[i % side] = Pack(look(in));
    }
    cairo_surface_mark_dirty(s);
    return s;
}

struct Dice
{
    uint32_t state;
    double Next()
    {
        // A 32-bit linear congruential step, where unsigned overflow wraps modulo 2³². Bits 8..23
        // divided by 65535 give a value from 0 to 1 inclusive. The fixed seeds make each texture
        // come out the same on every run.
        state = state * 1103515245u + 12345u;
        return ((state >> 8) & 0xFFFF) / 65535.0;
    }
};

// Paper: a warm white with soft blotches and fine fibres.
cairo_surface_t* Paper()
{
    constexpr int side = 256;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, side, side);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0.93, 0.91, 0.86);
    cairo_paint(cr);
    Dice d{21};
    for (int i = 0; i < 60; ++i)
    {
        const double x = d.Next() * side, y = d.Next() * side, r = 10 + d.Next() * 30;
        cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, r);
        cairo_pattern_add_color_stop_rgba(p, 0, 0.80, 0.76, 0.68, 0.18);
        cairo_pattern_add_color_stop_rgba(p, 1, 0.80, 0.76, 0.68, 0);
        cairo_set_source(cr, p);
        cairo_arc(cr, x, y, r, 0, 6.2832);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    }
    cairo_set_line_width(cr, 0.6);
    // The fibres keep drawing from the same d, so their positions follow on from the blotches'
    // draws. Each fibre is a stroke of 3 to 12 points at a random angle.
    for (int i = 0; i < 400; ++i)
    {
        const double x = d.Next() * side, y = d.Next() * side, a = d.Next() * 6.2832, l = 3 + d.Next() * 9;
        cairo_set_source_rgba(cr, 0.6, 0.56, 0.5, 0.25);
        cairo_move_to(cr, x, y);
        cairo_rel_line_to(cr, std::cos(a) * l, std::sin(a) * l);
        cairo_stroke(cr);
    }
    // The context is destroyed and the surface flushed before the surface is returned. The caller
    // gets the surface's reference.
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
}

// Canvas: a woven pattern of threads, lighter where they cross over.
cairo_surface_t* Canvas()
{
    constexpr int side = 256;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, side, side);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    Dice d{33};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const double across = 0.5 + 0.5 * std::sin(x * 2 * 3.14159265 / 4);
            const double down = 0.5 + 0.5 * std::sin(y * 2 * 3.14159265 / 4);
            // 4×4 cells alternate like a checkerboard between the horizontal and vertical thread
            // waves, each with a period of 4 pixels. For example, x = 1 in an over cell gives
            // across = 1 and v = 0.84, before noise of ±0.03.
            const bool over = ((x / 4) + (y / 4)) % 2 == 0;
            const double v = 0.62 + 0.22 * (over ? across : down) + 0.06 * (d.Next() - 0.5);
            reinterpret_cast<uint32_t*>(data + y * stride)[x] = Pack({v * 0.98, v * 0.94, v * 0.84});
        }
    cairo_surface_mark_dirty(s);
    return s;
}
} // namespace

std::vector<NamedPicture> LookPictures()
{
    // Each entry takes ownership of a new surface; none is destroyed here.
    return {{"film/Warm Print.png", Hald(8, WarmPrint)},
            {"film/Cool Fade.png", Hald(8, CoolFade)},
            {"film/Silver Mono.png", Hald(8, SilverMono)},
            {"textures/paper.png", Paper()},
            {"textures/canvas.png", Canvas()}};
}
} // namespace datagen
