#pragma once
// The one wait of the on-screen tests: handle the program's messages until a condition
// holds, or give up after a generous deadline and fail with a picture of the screen.
// What the tests wait for is drawn by a private X server in its own time, so between
// two looks the helper rests a few milliseconds of real time; no test waits otherwise.
// Include it after gtest: X defines macros (None) that gtest uses as names.

#include "tests/support/XScreenGrab.h"

#include "platform/gdi/Testing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace gf::testing
{
// Long enough for a loaded machine; a condition that holds at all holds far sooner.
inline constexpr std::chrono::seconds kScreenDeadline{20};

// Calls pump() (which handles the calling thread's messages), waits for the X server to
// catch up (XSync), then asks done(); again and again until done() is true. False when
// the deadline passed first: then, unless `what` is null, the test fails naming `what`,
// with the screen kept in an image named after it.
template <class Pump, class Done>
bool PumpUntil(Display* x, const char* what, Pump&& pump, Done&& done,
               std::chrono::milliseconds deadline = kScreenDeadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;)
    {
        pump();
        if (x)
            XSync(x, False);
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (what)
    {
        gf::Pixels shot;
        const bool grabbed = x && GrabScreen(x, shot);
        ADD_FAILURE() << what << ": not so after " << deadline.count() << " ms"
                      << (grabbed ? " (screen kept in " + gf::SaveFailureImage(shot, what) + ")" : std::string());
    }
    return false;
}
} // namespace gf::testing
