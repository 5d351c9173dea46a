// The kinds' thumbnails: each on the same dark ground (the workspace adds its box
// tint to the picture), with a motif of its family in the family's colour and a
// detail of its own.

#include "tools/make_program_data/PictureShapes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>

namespace datagen
{
using namespace pictures;

namespace
{
const PictureTable& Table()
{
    static const PictureTable table = []
    {
        PictureTable t;
        AddTonePictures(t);
        AddColourPictures(t);
        AddControlPictures(t);
        AddGeneratorPictures(t);
        AddShapePictures(t);
        AddImagePictures(t);
        return t;
    }();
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
