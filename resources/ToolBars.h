#pragma once
// The program's toolbars by resource id, and their picture strips.

#include "platform/ui/Resource.h"

namespace gf::res
{
// Null for an id without a toolbar.
const ToolBarTemplate* FindToolBar(UINT id);
// The picture strip of a toolbar (one 16 x 15 picture per command, magenta
// transparent); null for an id without a toolbar.
HBITMAP MakeToolBarBitmap(UINT id);
} // namespace gf::res
