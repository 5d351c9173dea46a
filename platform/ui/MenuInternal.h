#pragma once
// The items of a menu, shared by the menu functions and the pop-up menu window.

#include "platform/ui/Menu.h"

#include <memory>
#include <string>
#include <vector>

namespace gf::ui::detail
{
struct MenuItem
{
    UINT flags = 0;
    UINT id = 0;
    HMENU sub = nullptr; // owned by the menu
    std::u16string text;
};

struct MenuData
{
    bool popup = false;
    std::vector<MenuItem> items;
};

// Null for a menu that does not exist.
std::shared_ptr<MenuData> Menu(HMENU menu);
} // namespace gf::ui::detail
