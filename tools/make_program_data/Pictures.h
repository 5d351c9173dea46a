#pragma once
// The program folder's pictures, drawn with Cairo: one thumbnail per object kind
// (named after the kind's keyword), the generic library picture, the Quick
// Access strip's save-project picture and the program's icon.

#include <cairo.h>

#include <string>
#include <vector>

namespace datagen
{
constexpr int kThumbWidth = 80; // the size the Objects pane shows a kind at
constexpr int kThumbHeight = 50;

// A new RGB24 surface holding the thumbnail of the kind with this keyword; a
// keyword without a picture of its own gets a plain mark in a colour of its own.
cairo_surface_t* DrawKindPicture(const std::string& keyword);
// True when the keyword has a picture of its own.
bool HasOwnPicture(const std::string& keyword);
// The generic picture of library items (160 x 100).
cairo_surface_t* DrawLibraryPicture();
// The save-project picture of the empty Quick Access strip (40 x 40).
cairo_surface_t* DrawSaveProjectPicture();
// The program's icon, size x size (a glowing furnace mouth over a flow of three boxes).
cairo_surface_t* DrawProgramIcon(int size);

struct NamedPicture
{
    std::string name; // relative to the program folder
    cairo_surface_t* surface;
};
// The film presets (film/*.png, level-8 colour lookup images) and the textures
// (textures/*.png).
std::vector<NamedPicture> LookPictures();
} // namespace datagen
