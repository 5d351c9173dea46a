#pragma once
// The display back end, chosen once at start on the UI thread. Headless keeps
// windows in memory only (what tests use); Screen shows every visible top-level
// window as an SDL2 window, presents the parts of its surface that painting
// changed, follows the layer's moves and sizes, shows the cursor SetCursor
// chose, and turns SDL's mouse, wheel, key, text, close, move, resize and file
// drop events into the window layer's input. A window with a caption or a sizing
// frame keeps the desktop's decorations, which stand for its frame: its SDL
// window shows the client area. Any other window is shown borderless, whole,
// frame included (it paints its own). Sounds are played through SDL audio.

#include "platform/base/Types.h"

#include <cstdint>
#include <chrono>
#include <string>

namespace gf::display
{
enum class Mode
{
    Headless,
    Screen
};

// Starts the back end. Screen fails (false, the reason in *error) when no display
// can be opened; the layer then stays headless. Calling it again while one runs fails.
bool Start(Mode mode, std::string* error = nullptr);
// Closes the SDL windows and SDL itself; the layer is headless again.
void Stop();
Mode CurrentMode();

// Reads the display's events and presents changed windows at once (the message
// loop does this by itself on the UI thread).
void Pump();

// The id of the SDL window showing a top-level window (0: none).
uint32_t ScreenWindowId(HWND hwnd);

// The desktop's text clipboard; empty text / false when headless or unavailable.
// The program's lines end in CR LF, the desktop's in a line feed alone: the text
// is converted both ways. When another program copies, the layer's clipboard
// hears of it (ClipboardTakenElsewhere).
bool SetClipboardText(const std::u16string& text);
std::u16string GetClipboardText();
// Whether another program offers text, from what it announced: never waits on it.
bool ClipboardHasText();
// How long a paste waits for the program holding the desktop's clipboard, in all, before
// it gives up (2 s); tests that must not give up on a loaded machine lengthen it.
void SetClipboardPatience(std::chrono::milliseconds patience);
} // namespace gf::display
