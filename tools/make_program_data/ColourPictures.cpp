// The thumbnails of the kinds of colour, channels and colour models.

#include "tools/make_program_data/PictureShapes.h"

#include <iterator>
#include <utility>

namespace datagen::pictures
{
// Adds each colour picture to the table as a name and a cairo drawing function, all at once from
// the array.
void AddColourPictures(PictureTable& table)
{
    const std::pair<const std::string, Draw> pictures[] = {
        // --- Colour ---
        {"hue", [](cairo_t* cr) { Wheel(cr, 40, 25, 20); }},
        {"hueshift",
         [](cairo_t* cr) {
             // The wheel shrinks to radius 18 so that the white arc at radius 22 runs outside it,
             // from -2.2 to -0.6 radians; the arrow sits near the arc's end, about (58, 12.6).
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
             // Odd bars start 4 lower and are 4 shorter, so every bar ends at y = 40 (10 + 30 and
             // 14 + 26).
             for (int i = 0; i < 5; ++i)
                 Box(cr, 12 + i * 12, 10 + (i % 2) * 4, 9, 30 - (i % 2) * 4, c[i]);
         }},
        {"Temperature",
         [](cairo_t* cr) {
             Ramp(cr, 10, 20, 60, 10, 0x4080FF, 0xFF9030);
             Ring(cr, 40, 38, 5, 0xFFFFFF, 2);
             // The thermometer stem stops at y = 33, the top of the bulb ring (38 - 5).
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
                 // The wheels centre at x = 16, 40 and 64 with radius 10, each with a white dot 3
                 // to the right and 2 up.
                 Wheel(cr, 16 + i * 24, 25, 10, 0.5 + i * 0.25);
                 Disc(cr, 16 + i * 24 + 3, 23, 2, 0xFFFFFF);
             }
         }},
        {"bw",
         [](cairo_t* cr) {
             Landscape(cr, 14, 6, 52, 36);
             cairo_save(cr);
             // Only the right part of the landscape, from x = 40 to its edge at 66, is clipped and
             // painted; save and restore undo the clip and the operator afterwards.
             cairo_rectangle(cr, 40, 6, 26, 36);
             cairo_clip(cr);
             cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
             // The saturation operator keeps that part's hue and lightness but takes grey's
             // saturation, which is zero, so it turns monochrome.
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
             // Difference against white gives 1 minus each colour channel, inverting the right
             // part.
             cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
             cairo_paint(cr);
             cairo_restore(cr);
         }},
        {"polarize",
         [](cairo_t* cr) {
             Box(cr, 10, 8, 30, 34, 0x2040A0);
             Box(cr, 40, 8, 30, 34, 0xF0C040);
             // The disc straddles the boundary between the two boxes at x = 40.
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
             // Nine sprocket holes per edge step 7.5 apart from x = 9 to 69, along the top and
             // bottom of the strip that runs from y = 8 to 42.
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
                 // Each line fans out from (30, 25) to just before its box's left edge, at y = 10,
                 // 25 and 40, near the boxes' middles.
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
                 // Mirrors split: the lines leave each box's right edge at x = 30 and meet at (50,
                 // 25), beside the merged picture.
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
    };
    table.insert(std::begin(pictures), std::end(pictures));
}
} // namespace datagen::pictures
