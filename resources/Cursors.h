#pragma once
// The program's own cursors by resource id, drawn here.

#include "platform/ui/Cursor.h"

namespace gf::res
{
// The picture of a cursor (32 x 32, hot spot set); false for an id without one.
bool CursorPictureFor(UINT id, gf::ui::CursorImage* out);
// A new cursor for LoadCursor's loader; null for an id without a picture.
HCURSOR MakeCursor(UINT id);
} // namespace gf::res
