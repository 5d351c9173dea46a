#pragma once
// What the screen back end's files share: the SDL window that shows each top-level
// window, the state of the running back end, and the routines one file calls in another.

#include "platform/base/UserFeedback.h"
#include "platform/display/Display.h"
#include "platform/display/ScreenSound.h"
#include "platform/threads/Threads.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Sound.h"
#include "platform/ui/Window.h"

#include <SDL.h>

#include <chrono>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace gf::display
{
struct Shown
{
    SDL_Window* window = nullptr;
    bool decorated = false; // the desktop draws the frame: the SDL window shows the client area only
    int w = 0;
    int h = 0;
    // Where the SDL window is as its events tell (mouse positions are relative to it), and where
    // it was last asked to go; moves asked for and not yet reported.
    POINT at{};
    POINT asked{};
    std::deque<POINT> pendingMoves;
    bool placing = false; // the first placement may still be the desktop's
    int placeTries = 0;   // moves made to put the content where it was asked to go
    bool checkPosition = true; // the desktop may have moved the window: ask the X server
    POINT placeAt{};      // where the content was asked to go
    std::u16string title; // the window's text as the desktop shows it
    bool dialog = false;
    bool ownerKnown = false; // the desktop was told which window owns it
    // Its map asked for, not yet made by the server (a window manager may take its time, or
    // never map it): SDL is not told it is shown yet, and the map is asked for again at times.
    bool mapPending = false;
    Uint64 mapAskAgainAt = 0; // SDL_GetTicks64
    Uint64 mapAskEvery = 0;
};

struct ScreenState
{
    std::map<HWND, Shown> shown;
    uint64_t presentedSerial = ~uint64_t{0};
    bool dirty = true;
    SDL_AudioDeviceID audio = 0;
    SDL_AudioSpec audioSpec{};
    bool audioFailed = false;
    // The keyboard went to another program's window: checked once the events at hand are handled.
    bool focusLost = false;
    std::vector<HWND> focusBeforeLeaving; // the focus window and its parents, for the return
    std::vector<std::u16string> drops;
    std::map<HCURSOR, SDL_Cursor*> cursors;
    HCURSOR shownCursor = nullptr;
    bool cursorShown = true;
    gf::WaitCursorHandler previousWaitHandler = nullptr;
    // The X server's time of the input event SDL hands over next: SDL passes each X event
    // on raw (as a window-system event) just before the events it makes of it.
    uint32_t inputTime = 0;
    // On an X server: the last event SDL passed on raw from it. A key SDL reports down
    // without a key press of the server's behind it is one it found held as its window got
    // the keyboard. (Under Wayland alone no such events come.)
    bool x11 = false;
    int lastServerEvent = 0;
    // The server's connection SDL reads (an Xlib Display), from its raw key events.
    void* x11Display = nullptr;
    // The server's key code of the key it pressed last, and of each key the program heard go
    // down (by virtual key).
    unsigned lastKeyCode = 0;
    std::map<UINT, unsigned> keyCodes;
    // Whether the key the server pressed last reached the program as a key: the text it types
    // is then that key's; else (no virtual key for it) the text is a keystroke of its own.
    bool lastKeyNamed = true;
    // Keys SDL let go of as a window of the program lost the keyboard, which the server still
    // holds down (the letter that chose a menu item, held as the window it opened comes): the
    // program keeps them down until the server lets them go, and SDL's next report of such a
    // key going down, which it thinks a fresh press, is the server's repeat. By virtual key:
    // the server's key code.
    std::map<UINT, unsigned> carriedKeys;
    // Mouse input that came while mouse input handed over before was still queued, kept
    // until the program has taken that: where it goes (the window holding the mouse, say) is
    // decided as the program comes to it. The point is on the screen, as it was when it came.
    // Keys and typed text that come while mouse input is kept wait behind it, in the order
    // the server gave them, so that they follow the click that came before them.
    struct HeldInput
    {
        enum Kind
        {
            Mouse,    // message, screen, wheel; message 0: the pointer left the window
            Key,      // vk going down or up
            KeyFound, // vk found held as a window of the program got the keyboard
            Text,     // ch typed
        };
        Kind kind;
        HWND window = nullptr;
        UINT message = 0;
        POINT screen{0, 0};
        int wheel = 0;
        uint32_t inputTime = 0;
        UINT vk = 0;
        bool down = false;
        char16_t ch = 0;
        bool ownKey = false; // Text: typed by a key the program heard as no key
    };
    std::deque<HeldInput> heldInput;
};

// The running screen back end; null when headless.
extern ScreenState* g_screen;

// The windows (ScreenWindows.cpp).
// The part of a top-level window an SDL window shows, in screen coordinates.
RECT ShownArea(HWND hwnd, bool decorated);
// The top-level window an SDL window shows (null: none).
HWND WindowOf(Uint32 windowId);
// Gives every visible top-level window an SDL window and closes those of the rest.
void SyncWindows();
// Copies the drawn parts of each window's surface to its SDL window and shows them.
void Present();
// Follows the windows the desktop may have moved or that the layer just moved.
void FollowPositions();
// Closes a window's SDL window without waiting for the server.
void CloseShown(Shown& s);
// Whether a window asked to be shown waits for its map.
bool WindowsAwaitMap();
// Waits up to `patience` for the windows asked to be shown since the last such wait to be
// mapped (the next SyncWindows tells SDL); the server's other events stay queued. False when
// there was none to wait for.
bool AwaitMaps(std::chrono::milliseconds patience);
// Stops watching SDL's connection for maps (before SDL closes it).
void EndMapWatch();

// Input (ScreenInput.cpp).
void HandleEvent(const SDL_Event& e);
// Hands over the input held back, in order: each piece of mouse input once the program has
// no mouse input of its own queued, the keys and text behind it as they come to the front.
void DeliverHeldInput();

// The cursor (ScreenCursor.cpp).
void NoteCursor(HCURSOR cursor, bool visible);
void ShowWantedCursor();
} // namespace gf::display
