// The thumbnails of the kinds of blending, masks, images, monitors and outputs.

#include "tools/make_program_data/PictureShapes.h"

#include <iterator>
#include <utility>

namespace datagen::pictures
{
// Builds one cairo drawing per keyword for blending, masks, images, monitors and outputs, then
// adds them all to the table in one insert.
void AddImagePictures(PictureTable& table)
{
    const std::pair<const std::string, Draw> pictures[] = {
        // --- Blending and masks ---
        {"blend",
         [](cairo_t* cr) {
             Disc(cr, 31, 25, 15, 0x4080FF, 0.85);
             // With centres 18 apart and radius 15, the discs overlap by 12 points, and the second
             // is drawn over the first.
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
             // A soft glow of radius 20 on a black field, with a solid core of radius 10 drawn on
             // top.
             Disc(cr, 40, 25, 10, 0xFFFFFF);
         }},
        {"vignette",
         [](cairo_t* cr) {
             Landscape(cr, 8, 4, 64, 42);
             // The radial pattern runs from the circle of radius 8 to the circle of radius 40
             // around (40, 25). It is clear inside and rises to 0.95 black at the outer circle,
             // and the fill covers the landscape's whole box. The pattern is destroyed after the
             // fill, since cairo_set_source takes its own reference.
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
             // The box, offset 4 right and 4 down, is drawn first. The landscape then covers it
             // and only its lower and right edges show, like a second picture behind.
             Box(cr, 14, 9, 56, 36, 0xB0B4BC);
             Landscape(cr, 10, 5, 56, 36);
         }},
        {"output",
         [](cairo_t* cr) {
             Landscape(cr, 10, 5, 48, 40);
             // The arrow starts at x 58, the landscape's right edge (10 + 48).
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
                 // For x from 21 to 59, the base height falls from 30 to 10, so the specks form a
                 // band rising to the right. The second value from d only adds up to 6 points of
                 // jitter below it.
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
                 // Boxes sit at x 18, 35 and 52, each 11 wide. The links from 29 to 35 and from 46
                 // to 52 bridge each 6-point gap, so only the first two boxes get one.
                 Box(cr, 18 + i * 17, 19, 11, 10, i == 1 ? kTone : kBlur);
                 if (i < 2)
                     Line(cr, 29 + i * 17, 24, 35 + i * 17, 24, 0xFFFFFF, 1);
             }
         }},
    };
    table.insert(std::begin(pictures), std::end(pictures));
}
} // namespace datagen::pictures
