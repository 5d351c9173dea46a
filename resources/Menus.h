#pragma once
// The program's menus and accelerator tables by resource id.

#include "platform/ui/Menu.h"

namespace gf::res
{
// Null for an id without a menu / table.
const MenuTemplate* FindMenu(UINT id);
const std::vector<ACCEL>* FindAccelerators(UINT id);
// Installs the dialog templates, menus, accelerator tables, bitmaps, strings and toolbars as the lookups of
// platform/ui; the program calls it once at start-up.
void InstallResources();
} // namespace gf::res
