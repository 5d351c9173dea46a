#pragma once
// Mouse and keyboard input: capture, focus, key state and the entry points a
// display back end (or a test) hands raw input to.
//
// A mouse event goes to the capture window, else to the deepest visible,
// enabled window under the point (a disabled child passes it to its parent); the
// wheel goes to that window too (none over a disabled top-level window), and to the
// focus window while the mouse is captured. The window under the mouse is asked
// WM_NCHITTEST and then WM_SETCURSOR first (not while the mouse is captured): a
// point in its client area gives the client message (the target's client
// coordinates, wParam the MK_ flags), any other hit the WM_NC* message (screen
// coordinates, wParam the hit-test code); HTNOWHERE gives none. A second press of the same button on
// the same window within the double-click time and distance becomes a
// double-click when the window's class has CS_DBLCLKS. Keys go to the focus
// window (the active window when nothing has the focus); keys for a window whose
// top-level window is disabled are dropped.

#include "platform/base/Types.h"
#include "platform/ui/Messages.h"

#include <cstdint>

typedef short SHORT;

#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

#define WHEEL_DELTA 120
#define GET_WHEEL_DELTA_WPARAM(w) ((short)HIWORD(w))
#define GET_KEYSTATE_WPARAM(w) (LOWORD(w))

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE

#define MAPVK_VK_TO_VSC 0
#define MAPVK_VSC_TO_VK 1
#define MAPVK_VK_TO_CHAR 2
#define MAPVK_VSC_TO_VK_EX 3

#define TME_HOVER 0x00000001
#define TME_LEAVE 0x00000002
#define TME_QUERY 0x40000000
#define TME_CANCEL 0x80000000
#define HOVER_DEFAULT 0xFFFFFFFF

struct TRACKMOUSEEVENT
{
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
};
typedef TRACKMOUSEEVENT* LPTRACKMOUSEEVENT;

// The window that gets all mouse input until released; WM_CAPTURECHANGED
// (lParam: the new capture window) goes to the window that loses it.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

// WM_KILLFOCUS (wParam: the new focus) to the old focus window, then
// WM_SETFOCUS (wParam: the old one) to the new; activates the new one's
// top-level window. Returns the old focus window.
HWND SetFocus(HWND hwnd);
HWND GetFocus();

// TME_LEAVE: WM_MOUSELEAVE is posted once the mouse leaves the window (at once
// when it is not over it). Hover tracking is not supported: FALSE.
BOOL TrackMouseEvent(LPTRACKMOUSEEVENT tme);

// Key state as of the last key or mouse message retrieved by the thread: high
// bit set while down, low bit toggled by each press.
SHORT GetKeyState(int vk);
// Key state as the input arrived.
SHORT GetAsyncKeyState(int vk);
// Translates between virtual keys, scan codes and (unshifted, US layout) characters.
UINT MapVirtualKey(UINT code, UINT mapType);
BOOL GetCursorPos(LPPOINT pt);
UINT GetDoubleClickTime();

inline UINT MapVirtualKeyW(UINT c, UINT t)
{
    return MapVirtualKey(c, t);
}

namespace gf::ui
{
// Raw mouse input at a point of a top-level window (its client coordinates; its
// frame lies outside the client rectangle):
// WM_MOUSEMOVE, WM_[LRM]BUTTONDOWN/UP, WM_MOUSEWHEEL/WM_MOUSEHWHEEL with `wheel`
// as the signed delta.
void MouseInput(HWND topLevel, UINT message, POINT pt, int wheel = 0);
// The pointer left a top-level window (for another window, or off the program's
// windows): its windows hear that the mouse is gone, as from a move far outside,
// while GetCursorPos keeps the last position the pointer really had.
void MouseLeft(HWND topLevel);
// A raw key going down or up.
void KeyInput(UINT vk, bool down);
// A key found held as a window of the program got the keyboard (pressed while another
// window had it): it is down from now on, but no window hears it go down; its release
// comes through KeyInput as usual.
void KeyFoundDown(UINT vk);
// The desktop asks to close a top-level window (its close box, the window manager's
// close request): WM_CLOSE is posted to it, unless the window is disabled (as under a
// modal dialog), whose close box does nothing. True when the request was passed on.
bool CloseRequest(HWND topLevel);
// The button message of VK_LBUTTON, VK_RBUTTON or VK_MBUTTON going down or up.
UINT ButtonMessage(UINT button, bool down);
// With a display's text input on, TranslateMessage makes only the control
// characters (Enter, Tab, Backspace, Escape, Ctrl+letter); the printable ones
// come from the display through CharInput, in the user's own layout.
void SetDisplayTextInput(bool on);
// A typed character: WM_CHAR to the focus window (the active window without one);
// a letter or digit typed with Alt (and without Ctrl) is WM_SYSCHAR. `ownKey`: the key that
// typed it was handed over as no key (it has no virtual key here: é, ü, ß, a dead key's
// result, the digits of an AZERTY row), so the character is a keystroke of its own, never
// the rest of the key pressed before it.
void CharInput(TCHAR ch, bool ownKey = false);
// The display's own time (its server's clock in ms; 0: none) of the input the calling thread
// hands over next, until set again. The queue hands out such input in the order of these
// times: a window manager that holds a click back while it gives the focus lets keys typed
// after the click arrive first, and the click's messages then go ahead of theirs, so that
// the keys reach the window the click put the focus in.
void SetInputTime(uint32_t displayTime);
// Whether mouse input the calling thread was handed is still in its queue. The mouse's
// messages are addressed when they come (to the window under the pointer, or the one holding
// the mouse), so a display hands over the next piece of mouse input only once the pieces
// before it were taken: a button let go ends the hold of the mouse before the next click is
// addressed, however late the program comes to them.
bool MouseInputWaiting();
// The key of `msg` (a key press, or the character of the key pressed last) chose a command: a
// menu's item, or a dialog's button by its letter or Enter. The rest of that keystroke belongs
// to what it chose: its characters, its repeats and its release are dropped, wherever the
// focus has gone, until the key comes up, so that a window the command opens (a question, a
// file name proposed) hears nothing of it, however long the key is held. A repeat is a press
// of the key still down, or a press with the very time of the release before it (the
// server's repeat where it cannot be told from a release). Characters of other keys pass,
// those of keys without a virtual key included. Nothing happens when the key is up already,
// unless `msg` is the release that pressed a button (Space): then a press of the same time
// after it, the server's repeat, and what follows of it are spent.
void SpendKeystroke(const MSG& msg);
// Forgets the key and button state (tests start from all keys up).
void ResetInputState();
// A key message that types a character: no Ctrl, no Alt, and a printable
// character (WM_CHAR, or the WM_KEYDOWN that makes one).
bool TypesCharacter(const MSG& msg);
// A key that edits text, pressed in a box that edits text (a control that keeps a text
// selection: an edit box, the code editor): Ctrl+C, Ctrl+X, Ctrl+V, Ctrl+A, Ctrl+Z,
// Ctrl+Insert, Shift+Insert and Shift+Delete. The box takes it before its frame's
// accelerators, which would copy, paste or undo something else.
bool IsTextBoxEditingKey(const MSG& msg);
} // namespace gf::ui
