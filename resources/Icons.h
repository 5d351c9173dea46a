#pragma once
// The program's icons by resource id, drawn here.

#include "platform/ui/Cursor.h"

namespace gf::res
{
// The picture of an icon (32 x 32, opaque or clear pixels); false for an id without one.
bool IconPictureFor(UINT id, gf::ui::CursorImage* out);
} // namespace gf::res
