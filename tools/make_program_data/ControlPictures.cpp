// The thumbnails of the kinds of controls and helpers.

#include "tools/make_program_data/PictureShapes.h"

#include <iterator>
#include <utility>

namespace datagen::pictures
{
// Builds one cairo drawing per keyword and adds them all to the table in one insert. Each lambda
// draws on the context it is given, within roughly x 10 to 72 and y 4 to 46.
void AddControlPictures(PictureTable& table)
{
    const std::pair<const std::string, Draw> pictures[] = {
        // --- Controls and helpers ---
        {"knob", [](cairo_t* cr) { Knob(cr, 0.8, kControl); }},
        {"knoblog",
         [](cairo_t* cr) {
             Knob(cr, -0.8, kControl);
             // log10(1 + 9t) gives 0 at t = 0 and 1 at t = 1, and about 0.74 at t = 0.5, so the
             // curve rises fast and then flattens.
             Curve(cr, 58, 8, 16, 16, [](double t) { return std::log10(1 + 9 * t); }, kTone, 1.5);
         }},
        {"slider",
         [](cairo_t* cr) {
             Line(cr, 10, 25, 70, 25, 0x707880, 4);
             // Drawn over the first bar from the same start, this covers it up to x = 46, just
             // under the thumb box that spans x 42 to 51.
             Line(cr, 10, 25, 46, 25, kControl, 4);
             Box(cr, 42, 14, 9, 22, kControl);
         }},
        {"switch",
         [](cairo_t* cr) {
             Disc(cr, 14, 16, 4, kControl);
             Disc(cr, 14, 34, 4, kControl);
             Disc(cr, 64, 25, 4, kControl);
             // The blade leaves the upper contact's edge (centre 14, radius 4) and stops at x 58,
             // short of the right contact's edge at 60, so the switch shows open.
             Line(cr, 18, 16, 58, 24, kControl, 3);
         }},
        {"Switchb",
         [](cairo_t* cr) {
             Disc(cr, 12, 30, 4, kControl);
             Disc(cr, 68, 30, 4, kControl);
             Line(cr, 16, 30, 40, 14, kControl, 3);
             // Raw cairo paths use the source colour and line width set here, because they pass
             // through no helper. The curve bows below the two contacts, between their edges at x
             // 16 and 64.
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
             // Angles are in radians from the +x axis. Starting at 0.4 and ending 0.4 short of a
             // full turn leaves a gap on the right; the arc ends near (53, 19.5), where the arrow
             // sits.
             cairo_arc(cr, 40, 25, 14, 0.4, 2 * kPi - 0.4);
             cairo_stroke(cr);
             Arrow(cr, 54, 16, 53, 22, kControl, 2);
             Disc(cr, 40, 25, 4, kTone);
         }},
        {"label",
         [](cairo_t* cr) {
             // The tag is a rectangle from x 12 to 56 with a point at x 68. cairo_close_path joins
             // the last corner back to (12, 14) before the fill.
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
             // Five rules 7 apart, at y 12, 19, 26, 33 and 40. The last one (i == 4) ends 12
             // earlier, at x 43.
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
             // Each arc is stroked on its own, because cairo_arc adds a straight segment from any
             // current point; without the stroke between them, the two brackets would be joined.
             // The angles 2.3 to 3.98 lie around pi, on the left side, and -0.84 to 0.84 lie
             // around 0, on the right.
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
             // The half-point offset with a width of 1 puts the stroke between 14 and 15, just
             // inside the box's left edge. The same holds on the other sides.
             Frame(cr, 14.5, 6.5, 51, 37, kControl, 1);
             const double len[] = {30, 22, 36, 18};
             for (int i = 0; i < 4; ++i)
                 Line(cr, 20 + (i == 1 || i == 2 ? 6 : 0), 13 + i * 8, 20 + len[i], 13 + i * 8,
                      i % 2 ? kTone : 0x80C0F0, 2);
         }},
        {"setdpi",
         [](cairo_t* cr) {
             // An 8 by 5 grid of dots, 8 apart, from (12, 9) to (68, 41), above a line at y 46.
             for (int y = 0; y < 5; ++y)
                 for (int x = 0; x < 8; ++x)
                     Disc(cr, 12 + x * 8, 9 + y * 8, 1.6, kControl);
             Line(cr, 12, 46, 68, 46, kTone, 1.5);
         }},
    };
    table.insert(std::begin(pictures), std::end(pictures));
}
} // namespace datagen::pictures
