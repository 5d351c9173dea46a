// The thumbnails of the kinds of tone, blur and sharpen.

#include "tools/make_program_data/PictureShapes.h"

#include <iterator>
#include <utility>

namespace datagen::pictures
{
// Adds the tone, blur and sharpen thumbnails to the table, one drawing lambda per keyword, all
// drawn on the dark ground DrawKindPicture paints first. Many tone entries hand a transfer
// function to ToneChart, which samples it at 41 points and clamps it to 0..1 before plotting, so a
// function that leaves that range appears flattened at the chart's edge. Because Table() calls
// this family before all the others, its entries take precedence over any later family that uses
// the same keyword. Keys are case-sensitive, so "Contrast" and "contrast" are separate entries
// with different curves.
void AddTonePictures(PictureTable& table)
{
    const std::pair<const std::string, Draw> pictures[] = {
        // --- Tone: a curve over a tone chart ---
        {"Contrast", [](cairo_t* cr) { ToneChart(cr, [](double t) { return 0.1 + (t - 0.5) * 1.5 + 0.5; }); }},
        {"Curves", [](cairo_t* cr) { ToneChart(cr, [](double t) { return t + 0.25 * std::sin(2 * kPi * t); }); }},
        {"Levels",
         [](cairo_t* cr) {
             const double h[] = {0.1, 0.3, 0.6, 0.9, 0.7, 0.5, 0.6, 0.4, 0.2, 0.1};
             // Ten bars across 44 pixels gives a step of 4.4, with each bar 3.4 wide.
             Bars(cr, h, 10, 18, 6, 44, 28, 0x9098A8);
             // The markers at 18, 40 and 62 sit at the histogram's left edge, middle and right
             // edge, and are coloured black, grey and white to match the input levels.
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
             // The bars occupy x 28 to 52, and the arrows start just outside that range and point
             // outward, showing the range being stretched.
             Bars(cr, h, 5, 28, 8, 24, 30, 0x9098A8);
             Arrow(cr, 26, 42, 10, 42, kTone);
             Arrow(cr, 54, 42, 70, 42, kTone);
         }},
        {"histoeq",
         [](cairo_t* cr) {
             // Nearly equal heights stand for the flat histogram that equalization aims for.
             const double h[] = {0.6, 0.62, 0.58, 0.6, 0.61, 0.59, 0.6, 0.6};
             Bars(cr, h, 8, 16, 8, 48, 34, kTone);
         }},
        {"exposure",
         [](cairo_t* cr) {
             Glow(cr, 40, 25, 20, 0xFFD070);
             for (int i = 0; i < 8; ++i)
             {
                 const double a = i * kPi / 4;
                 // The eight rays run from radius 10 to 20 at 45 degree steps. The disc drawn
                 // after them hides their inner ends.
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
             // A 35% black overlay on the left half, split by the line at x 40, shows the same
             // picture before and after mapping.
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
                 // The knob's offset along its 12-pixel track grows with i: x = 14, 39, 64 on
                 // tracks starting at 12, 34 and 56.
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
             // A saturation of 0.6 pulls each component toward 0.5, so a full 1 becomes 0.8 and a
             // 0 becomes 0.2, giving a muted wheel beside a square-root gamma curve.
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
             // The grid spans 25 to 55 by 10 to 40, so this box fills the centre cell (35 to 45,
             // 20 to 30) with a one-pixel inset.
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
             // Specks are scattered over x 8 to 36 and y 8 to 42 on the left, with the smooth glow
             // on the right after the arrow.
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
             // The dark strip just before the edge at x 40 and the white strip just after it form
             // the overshoot halo that sharpening adds.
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
             // Indices 0, 2, 6 and 8 are the grid's corner cells: x 28 or 48, y 13 or 33.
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
             // A light outline at radius 11 drawn just outside a dark one at radius 10 leaves only
             // the edge detail on the flat grey.
             Blob(cr, 40, 25, 10, 0x303030, false, 1);
         }},
    };
    table.insert(std::begin(pictures), std::end(pictures));
}
} // namespace datagen::pictures
