// The thumbnails of the kinds of geometry, edges and shapes.

#include "tools/make_program_data/PictureShapes.h"

#include <iterator>
#include <utility>

namespace datagen::pictures
{
// Adds the geometry, edge and shape thumbnails to the table, one drawing lambda per keyword. Each
// lambda works in the 80 by 50 thumbnail's pixels, on top of the dark ground that DrawKindPicture
// has already painted. The entries are gathered in a local array and put into the table by one
// range insert at the end, so a keyword already there from an earlier family keeps its picture.
// Keys are compared exactly, so "Scaleif", "Margin", "Mosaic" and "Emboss" match only with those
// capitals. The lambdas share only the cairo context they are given and the helpers of
// PictureShapes.h.
void AddShapePictures(PictureTable& table)
{
    const std::pair<const std::string, Draw> pictures[] = {
        // --- Geometry ---
        {"resize",
         [](cairo_t* cr) {
             Frame(cr, 12.5, 14.5, 24, 18, kShape);
             // The larger frame starts where the small one's top right corner lies, so the arrow
             // reads as the small box growing into the large one.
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
             // With no current point, the arc begins afresh at its left end and sweeps over the
             // top and a little past the right, so the line below continues from there down to the
             // stem's foot at y 31.
             cairo_arc(cr, 66, 20, 5, kPi, 2.3 * kPi); // a question mark
             cairo_line_to(cr, 66, 31);
             cairo_stroke(cr);
             Disc(cr, 66, 37, 1.5, kShape);
         }},
        {"flip",
         [](cairo_t* cr) {
             Line(cr, 40, 4, 40, 46, 0xFFFFFF, 1);
             Colour(cr, kShape);
             // The left triangle and its copy at half alpha mirror each other about the white line
             // at x 40, each sitting 4 pixels from it.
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
             // The rings come out at radii 6, 13 and 20, and the next step, 27, ends the loop; the
             // spokes reach one pixel past the outer ring.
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
             // The picture is inset 8 pixels left and right and 6 above and below inside the white
             // sheet, which leaves a visible margin.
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
                     // Each wave has 33 points 2 pixels apart, spanning x 8 to 72; adding i to the
                     // phase shifts each row's wave against the one above it.
                     const double x = 8 + k * 2, y = 8 + i * 7 + 3 * std::sin(k / 4.0 + i);
                     if (k == 0)
                         cairo_move_to(cr, x, y);
                     else
                         cairo_line_to(cr, x, y);
                 }
                 // Stroking once per row keeps the six waves as separate lines, rather than
                 // joining each row's end to the next row's start.
                 cairo_stroke(cr);
             }
         }},
        {"Mosaic",
         [](cairo_t* cr) {
             // A fixed seed gives the same tiles each time. v of 0 gives the colour (0.3, 0.7,
             // 0.8) and v of 1 gives (0.9, 0.4, 0.3).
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
             // The round caps are set on the shared context, so this puts back Cairo's default
             // butt cap once the strokes are done.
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
             // A white outline at radius 12 just inside a black one at 13.5 gives a light and a
             // dark rim along the same edge.
             Blob(cr, 40, 25, 13.5, 0x000000, false, 1.5);
         }},
        {"Emboss",
         [](cairo_t* cr) {
             Box(cr, 8, 4, 64, 42, 0x808080);
             Disc(cr, 39, 24, 13, 0xF0F0F0);
             Disc(cr, 41, 26, 13, 0x303030);
             // The grey disc drawn last covers all but a light crescent at the top left and a dark
             // one at the bottom right, from the two discs offset by one pixel.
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
                 // Each rectangle is inset 5 pixels left and right and 3.5 above and below from
                 // the one before, and brighter, ending at 12 by 6 when i is 4.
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
             // The white lines follow the edges of the four coloured boxes above, so the regions
             // read as segments with boundaries.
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
    };
    // A keyword that is already in the table keeps its picture; std::map's range insert skips
    // equal keys.
    table.insert(std::begin(pictures), std::end(pictures));
}
} // namespace datagen::pictures
