// The thumbnails of the kinds of generators.

#include "tools/make_program_data/PictureShapes.h"

#include <iterator>
#include <utility>

namespace datagen::pictures
{
// Builds one cairo drawing per keyword and adds them all to the table in one insert, at the end.
void AddGeneratorPictures(PictureTable& table)
{
    const std::pair<const std::string, Draw> pictures[] = {
        // --- Generators ---
        {"generator",
         [](cairo_t* cr) {
             // Seven bars 9.2 wide starting at x = 8 end at 72.4. That is why the ramp below them
             // is 64.4 wide rather than 64.
             const uint32_t c[] = {0xC0C0C0, 0xC0C000, 0x00C0C0, 0x00C000, 0xC000C0, 0xC00000, 0x0000C0};
             for (int i = 0; i < 7; ++i)
                 Box(cr, 8 + i * 9.2, 6, 9.2, 30, c[i]);
             Ramp(cr, 8, 36, 64.4, 8, 0x000000, 0xFFFFFF);
         }},
        {"noise",
         [](cairo_t* cr) {
             // A 30 by 19 grid of 2-point cells covers x 10 to 70 and y 6 to 44. Each cell takes
             // one value from d for red, green and blue alike, so every cell is a grey.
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
             // The half-point offsets centre the 1.5-point stroke just inside the ramp's edges,
             // which run from 8 to 72 and from 6 to 44.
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
             // The triangle is a raw cairo path filled with the source set by Colour. close_path
             // joins (52, 38) back to (62, 16).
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
             // The scale holds only between save and restore. It stretches the glow of radius 12
             // to 19.2 across and 12 tall, centred at (40, 25) by the translate, and the restore
             // returns later drawing to plain coordinates.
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
             // The axes cross at the centre (40, 25). The two small glows sit 12 across and 7 down
             // on either side, at (28, 18) and (52, 32), mirrored through that centre.
             Line(cr, 8, 25, 72, 25, 0x606060, 1);
             Line(cr, 40, 4, 40, 46, 0x606060, 1);
             Glow(cr, 40, 25, 8, 0xFFFFFF);
             Glow(cr, 28, 18, 4, kMake);
             Glow(cr, 52, 32, 4, kMake);
         }},
        {"neural",
         [](cairo_t* cr) {
             // Each row of ys holds one layer's node heights, and entries past counts[l] are
             // padding that is never read. Layer l sits at x = 18 + 22l, giving 18, 40 and 62.
             const double ys[3][3] = {{12, 25, 38}, {16, 34, 0}, {25, 0, 0}};
             const int counts[3] = {3, 2, 1};
             // Links are drawn first so the discs drawn after them cover the link ends. There are
             // 3×2 + 2×1 = 8 links.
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
                 // Each wave is sampled every 4 points from x 8 to 72. Odd waves have amplitude 6
                 // instead of 4, and the phase shift of i × 1.3 keeps neighbouring waves out of
                 // step.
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
                 // r takes the values 4, 9, 14 and 19. Each arc starts at 0.3r radians and sweeps
                 // 4.5, and its centre moves 0.2r to the right, so the rings spiral. Stroking each
                 // arc separately keeps cairo from joining them with straight segments.
                 cairo_arc(cr, 40 + r * 0.2, 25, r, 0.3 * r, 0.3 * r + 4.5);
                 cairo_stroke(cr);
             }
         }},
        {"harmonics",
         [](cairo_t* cr) {
             // Curve k swings 0.4/k around 0.5 at k times the first curve's frequency, and each
             // box sits 2 points lower. So k = 2 swings 0.2 and k = 3 about 0.13.
             for (int k = 1; k <= 3; ++k)
                 Curve(cr, 8, 6 + (k - 1) * 2, 64, 36,
                       [k](double t) { return 0.5 + 0.4 / k * std::sin(2 * kPi * k * t); },
                       k == 1 ? kMake : k == 2 ? kTone : kShape, 2);
         }},
        {"harmblend",
         [](cairo_t* cr) {
             Disc(cr, 30, 25, 15, kMake, 0.8);
             Disc(cr, 50, 25, 15, kMix, 0.8);
             // sin(4πt) completes two full cycles for each unit of t.
             Curve(cr, 8, 6, 64, 38, [](double t) { return 0.5 + 0.35 * std::sin(4 * kPi * t); }, 0xFFFFFF, 1.5);
         }},
        {"diffuse",
         [](cairo_t* cr) {
             Box(cr, 10, 8, 26, 34, kMake);
             Dice d{9};
             // The specks start at x 36, where the solid box ends, so the block seems to crumble
             // at its right edge.
             for (int i = 0; i < 40; ++i)
                 Box(cr, 36 + d.Next() * 26, 8 + d.Next() * 34, 2, 2, kMake);
         }},
    };
    table.insert(std::begin(pictures), std::end(pictures));
}
} // namespace datagen::pictures
