#pragma once
// Whether a control shows on its dialog as it paints itself: its part of the window's
// surface read as it stands after the message loop ran, then read again after a repaint
// of the control forced at once. A control left under its parent's background reads as
// one flat colour the first time.

#include "platform/ui/Paint.h"
#include "platform/ui/Testing.h"

#include <set>
#include <string>

namespace doctest
{
inline std::string ShownAsItPaints(HWND control)
{
    if (!::IsWindowVisible(control))
        return "hidden";
    const gf::Pixels shown = gf::testing::WindowPixels(control);
    ::RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    const gf::Pixels painted = gf::testing::WindowPixels(control);
    std::set<COLORREF> colours;
    for (int y = 0; y < painted.height; ++y)
        for (int x = 0; x < painted.width; ++x)
            colours.insert(painted.At(x, y));
    if (colours.size() < 3)
        return "the control paints no picture of its own";
    std::set<COLORREF> seen;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x)
            seen.insert(shown.At(x, y));
    if (shown.bgra != painted.bgra)
        return "the screen shows " + std::to_string(seen.size()) + " colours where the control paints " +
               std::to_string(colours.size());
    return "";
}
} // namespace doctest
