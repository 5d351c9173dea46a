#pragma once
// What the real-program tests read off the main window: the photo they opened shown, and
// the toolbar's Find box taking what is typed.
// Include it after gtest: X defines macros (None) that gtest uses as names.
#include <gtest/gtest.h>

#include "tests/e2e/Desktop.h"

#include <optional>
#include <source_location>
#include <string>

namespace desk
{
// The orange of the photo the program opens: the fixture's plain photo, and the top of the
// orange-to-navy ones.
inline bool Orange(Rgb c)
{
    return c.r > 200 && c.g > 90 && c.g < 190 && c.b < 60;
}

// Waits until the fixture's photo shows in the preview of the main window whose client
// area is `placed`; the area's top-left corner, or nothing (the failure said, the screen
// kept under the caller's place).
inline std::optional<Point> WaitForThePhoto(Desktop& desk, const std::optional<Rect>& placed,
                                            std::source_location where = std::source_location::current())
{
    if (!placed)
        return std::nullopt;
    const Point c{placed->x, placed->y};
    const bool shown = desk.WaitFor(
        [&] {
            return Orange(desk.Pixel(c + Point{388, 150}));
        },
        kDefaultWaitMs, where);
    EXPECT_TRUE(shown) << "the photo did not open";
    if (!shown)
        return std::nullopt;
    return c;
}

// The text area of the toolbar's Find box in the main window whose client area starts at `c`.
inline Rect FindBoxText(Point c)
{
    return {c.x + 244, c.y + 29, 92, 14};
}

// Clicks into the Find box and, once it shows its caret, types `text`; true once the box
// shows what was typed, false with the step that failed in `why`. A wait that runs out
// keeps the screen under the caller's place.
inline bool TypeIntoFindBox(Desktop& desk, Point c, const std::string& text, std::string* why,
                            std::source_location where = std::source_location::current())
{
    auto inked = [&]
    {
        int n = 0;
        for (const Rgb& p : desk.Pixels(FindBoxText(c)))
            n += p.r + p.g + p.b < 300;
        return n;
    };
    desk.Click(c + Point{290, 37});
    if (!desk.WaitFor([&] { return inked() > 0; }, kDefaultWaitMs, where))
        *why = "the Find box took no focus";
    else if (!desk.Type(text))
        *why = "could not type " + text;
    else if (!desk.WaitFor([&] { return inked() > 30; }, kDefaultWaitMs, where))
        *why = "the Find box did not show what was typed";
    else
        return true;
    return false;
}

// Proves that the program whose main window's client area starts at `c` has handled the
// input sent before: its toolbar's Zoom In button lights up under the pointer and goes dark
// again once the pointer is back (Desktop::AnswersProbe).
inline bool AnswersProbe(Desktop& desk, Point c, std::source_location where = std::source_location::current())
{
    return desk.AnswersProbe(c + Point{406, 35}, where);
}
} // namespace desk
