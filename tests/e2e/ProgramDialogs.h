#pragma once
// Waits for the program's dialogs on the real screen, shared by the real-program walks.
// Include it after gtest: X defines macros (None) that gtest uses as names.
#include <gtest/gtest.h>

#include "tests/e2e/Desktop.h"

#include <optional>
#include <source_location>

namespace desk
{
// Waits until the dialog has drawn something other than black at its point `fromRight`,
// `fromBottom` from its client area's bottom-right corner (a button), standing where the
// manager placed it: its rectangle read again at every look, since the manager may move it
// after it first maps. Its rectangle then, or nothing (the screen kept under the caller's
// place).
inline std::optional<Rect> WaitDrawnWhereItStays(Desktop& desk, X11Window dialog, int fromRight,
                                                 int fromBottom,
                                                 std::source_location where = std::source_location::current())
{
    Rect r;
    const bool drawn = desk.WaitFor(
        [&]
        {
            const Rect before = desk.ClientRect(dialog);
            const bool lit = Distance(desk.Pixel(before.FromEnd(fromRight, fromBottom)), Rgb{0, 0, 0}) > 60;
            r = desk.ClientRect(dialog);
            return lit && r.x == before.x && r.y == before.y && r.w == before.w && r.h == before.h;
        },
        kDefaultWaitMs, where);
    if (!drawn)
        return std::nullopt;
    return r;
}

// Waits until the file dialog stands where the manager placed it, its face drawn in the
// light grey of the layer's dialogs; its rectangle then, or nothing.
inline std::optional<Rect> WaitFileDialogDrawn(Desktop& desk, X11Window dialog,
                                               std::source_location where = std::source_location::current())
{
    Rect r;
    const bool drawn = desk.WaitFor(
        [&]
        {
            r = desk.ClientRect(dialog);
            return desk.Pixel(r.At(4, r.h / 2)) == Rgb{240, 240, 240} &&
                   desk.Pixel(r.At(4, r.h - 4)) == Rgb{240, 240, 240};
        },
        kDefaultWaitMs, where);
    if (!drawn)
        return std::nullopt;
    return r;
}
} // namespace desk
