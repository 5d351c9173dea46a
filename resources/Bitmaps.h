#pragma once
// The program's bitmaps by resource id, drawn here.

#include "platform/base/Types.h"

namespace gf::res
{
// A new bitmap the caller owns; null for an id without a bitmap.
HBITMAP MakeBitmap(UINT id);
} // namespace gf::res
