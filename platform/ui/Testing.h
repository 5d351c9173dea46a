#pragma once
// What tests need of the window layer: run the calling thread's message loop
// until nothing is left, move a manual clock and fire the timers that fall due
// on the way, send mouse and key input at a point of a window, read a window's
// pixels and the sounds made so far. Without a display back end the layer is
// headless: windows live in memory and draw into their surfaces only.

#include "platform/base/Time.h"
#include "platform/gdi/Testing.h"
#include "platform/ui/Input.h"
#include "platform/ui/Sound.h"

#include <vector>

#include "platform/base/Types.h"

namespace gf::testing
{
// Dispatches sent and posted messages and due timers of the calling thread
// until none is left (a WM_QUIT stays in the queue). Returns how many messages
// were dispatched; stops after `limit` so a handler that keeps posting cannot
// hang a test.
int RunUntilIdle(int limit = 100000);

// Advances the clock by ms in steps, stopping at each due time of the calling
// thread's timers to run the loop, as a program pumping all along would see it;
// the loop runs once more at the end.
void AdvanceClock(gf::ManualClock& clock, uint64_t ms);

// Mouse input at a point in hwnd's client coordinates, handed to its top-level
// window as a display would. button: VK_LBUTTON, VK_RBUTTON or VK_MBUTTON.
void MouseMove(HWND hwnd, POINT pt);
void MouseDown(HWND hwnd, POINT pt, UINT button = VK_LBUTTON);
void MouseUp(HWND hwnd, POINT pt, UINT button = VK_LBUTTON);
void Click(HWND hwnd, POINT pt, UINT button = VK_LBUTTON);
void Wheel(HWND hwnd, POINT pt, int delta);
// The desktop's request to close a top-level window (its close box); false when the
// window refused it.
bool CloseBox(HWND topLevel);
// Key input to the focus window.
void KeyDown(UINT vk);
void KeyUp(UINT vk);
void PressKey(UINT vk);
// All keys and buttons up, no double-click pending, no mouse tracking.
void ResetInput();

// The pixels of the window's client area as its surface holds them.
gf::Pixels WindowPixels(HWND hwnd);
// The same for the whole window, frame included.
gf::Pixels WholeWindowPixels(HWND hwnd);

inline std::vector<gf::sound::BeepRecord> Beeps()
{
    return gf::sound::Recorded();
}
inline void ClearBeeps()
{
    gf::sound::ClearRecorded();
}
} // namespace gf::testing
