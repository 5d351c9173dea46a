#pragma once
// The window tree's own helpers, shared by its files: the sibling lists, which keep the
// z-order (first on top), and the walk up the parents. Called with the layer's lock held.

#include "platform/ui/UiState.h"

#include <vector>

namespace gf::ui
{
std::vector<HWND>& SiblingsLocked(const WindowData& win);
// Puts the window into its sibling list: first, or (top-level) first below the topmost ones.
void InsertOnTopLocked(WindowData& win);
void RemoveFromSiblingsLocked(WindowData& win);
bool IsChildLockedHelper(HWND parent, HWND hwnd);
} // namespace gf::ui
