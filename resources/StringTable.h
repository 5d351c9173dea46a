#pragma once
// The program's string table.

#include "platform/base/Types.h"

namespace gf::res
{
// Null for an id without a string.
const char16_t* FindString(UINT id);
} // namespace gf::res
