#pragma once
// The pictures of the mask editor's and the crop editor's toolbar buttons.

#include "platform/base/Types.h"
#include "resources/Raster.h"

namespace gf::res
{
// Draws the 16 x 15 picture of command id at x; false for a command that is not
// one of the two editors' tools.
bool DrawEditorToolPicture(Raster& r, int x, UINT id);
} // namespace gf::res
