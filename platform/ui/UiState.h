#pragma once
// Inner state of the window layer: the window registry, the window classes and
// the per-thread queues. Everything here is guarded by gf::wait::Mutex(); window
// procedures are always called with that lock released. Later parts of the
// layer (painting, input, dialogs) keep their per-window data in WindowData.

#include "platform/base/ErrorRecord.h"
#include "platform/base/Types.h"
#include "platform/ui/Window.h"

#include <cairo.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace gf::ui
{
struct WindowClassData
{
    std::u16string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtra = 0;
    int wndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
};

struct WindowData
{
    HWND hwnd = nullptr;
    std::shared_ptr<WindowClassData> cls;
    WNDPROC proc = nullptr;
    LONG_PTR userData = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT_PTR id = 0;
    HWND parent = nullptr;
    HWND owner = nullptr;
    HWND lastActivePopup = nullptr; // unowned windows: the last of their owned windows to be active
    // Top-level windows: the window in them that had the focus when it last left them (for
    // another top-level window, or for none as they were disabled); their activation gives
    // it the focus back.
    HWND lastFocus = nullptr;
    DWORD helpId = 0;
    HINSTANCE instance = nullptr;
    RECT rect{};
    RECT client{}; // the client area in window coordinates (0, 0 is the window's top-left corner)
    RECT restore{}; // top-level windows while maximised: the rectangle they return to
    DWORD threadId = 0;
    std::u16string text;
    std::vector<BYTE> extra;
    bool destroying = false;
    std::vector<HWND> children; // z-order, topmost first
    std::vector<std::pair<std::u16string, HANDLE>> props;
    cairo_surface_t* surface = nullptr; // top-level windows: what the window and its children draw on
    cairo_region_t* update = nullptr;   // client coordinates; null when nothing waits to be painted
    bool erase = false;                 // WM_ERASEBKGND due with the next BeginPaint
    bool ncDirty = false;               // WM_NCPAINT due (only windows with a frame)
    cairo_region_t* damage = nullptr;   // top-level windows: surface area drawn on since the display took it

    int Width() const { return rect.right - rect.left; }
    int Height() const { return rect.bottom - rect.top; }
    // The client rectangle in client coordinates.
    RECT ClientRect() const { return RECT{0, 0, client.right - client.left, client.bottom - client.top}; }
    bool HasFrame() const
    {
        return client.left != 0 || client.top != 0 || client.right != Width() || client.bottom != Height();
    }
};

// A message sent from another thread, waiting for its owner thread.
struct SentMessage
{
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool done = false;
};

struct Timer
{
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    uint64_t due = 0;
    uint64_t order = 0; // creation order, breaks ties between equal due times
};

// A posted message. Keyboard input from the device is addressed when it is taken from the
// queue, to the window that has the focus then: keys typed right after a click go where the
// click puts the focus, even when the loop had not handled the click yet.
struct PostedMessage : MSG
{
    bool toFocus = false;
    uint32_t inputTime = 0; // the display's time of the input it carries (0: none)
    bool mouse = false;     // mouse input, addressed when it came
    // A character typed by a key that reached no window as a key (one with no virtual key
    // here: é, ü, ß, a dead key's result, AZERTY's digits row): a keystroke of its own.
    bool ownKey = false;
};

struct ThreadQueue
{
    DWORD threadId = 0;
    std::deque<PostedMessage> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::vector<Timer> timers;
    bool quit = false;
    int quitCode = 0;
    bool dead = false; // the thread has ended
    UINT_PTR lastThreadTimerId = 0;
    std::optional<gf::ErrorRecord> handlerError; // see gf::ui::LastHandlerError
};

struct UiState
{
    std::unordered_map<HWND, std::shared_ptr<WindowData>> windows;
    std::unordered_map<std::u16string, std::shared_ptr<WindowClassData>> classes; // key: lower-case name
    std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
    uintptr_t lastHwnd = 0;
    ATOM lastAtom = 0xC000;
    uint64_t lastTimerOrder = 0;
    std::vector<HWND> topLevel; // z-order, topmost first
    HWND active = nullptr;
    HWND focus = nullptr;
    HWND capture = nullptr;
    HWND trackLeave = nullptr; // window that gets WM_MOUSELEAVE when the mouse leaves it
    HWND hover = nullptr;      // window the mouse was last over
    POINT cursor{};            // screen coordinates
    std::array<BYTE, 256> keys{};      // key state as the retrieved messages saw it (GetKeyState)
    std::array<BYTE, 256> asyncKeys{}; // key state as input arrived (GetAsyncKeyState)
    UINT lastKeyTaken = 0; // the last key (not Shift, Ctrl or Alt) whose press was retrieved
    // The key whose release was the last key input, and the display's time of it: a press of
    // that key with the same time is the server's repeat (KeyInput).
    UINT lastKeyUp = 0;
    uint32_t lastKeyUpTime = 0;
    // A keystroke that chose a command (SpendKeystroke): its key, until it comes up, and
    // whether the characters arriving now are still that key's. Once its release came, the
    // key waits for the next key: its own press repeating it (a release and a press of one
    // time) is still the keystroke's; anything else ends it.
    UINT spentKey = 0;
    bool spentChars = false;
    bool spentUp = false;
    // The last button press, for double-clicks.
    HWND lastClickWnd = nullptr;
    UINT lastClickMsg = 0;
    DWORD lastClickTime = 0;
    POINT lastClickPt{};
    bool lastClickWasDouble = false;
};

UiState& State();
std::shared_ptr<WindowData> FindWindowLocked(HWND hwnd);
// The calling thread's queue, made on first use. Lock NOT held.
std::shared_ptr<ThreadQueue> CurrentQueue();
// Same, lock held.
std::shared_ptr<ThreadQueue> CurrentQueueLocked();
// Earliest due time of the calling thread's timers (UINT64_MAX without one).
uint64_t NextTimerDueLocked(const ThreadQueue& q);
// Drops the window's timers and posted messages (lock held).
void ForgetWindowLocked(HWND hwnd);

// Window tree (lock held). A child's rect is in its parent's client coordinates,
// a top-level window's in screen coordinates; `client` places the client area in it.
void LinkWindowLocked(WindowData& win);
// Unlinks a dying window and clears focus, capture and the rest that name it;
// what must be freed outside the lock is returned.
struct WindowLeftovers
{
    cairo_surface_t* surface = nullptr;
    cairo_region_t* update = nullptr;
    cairo_region_t* damage = nullptr;
    ~WindowLeftovers();
};
void UnlinkWindowLocked(WindowData& win, WindowLeftovers& out);
bool IsVisibleLocked(const WindowData& win);
bool IsEnabledLocked(const WindowData& win);
// The top-level ancestor (the window itself for a top-level window).
std::shared_ptr<WindowData> TopLevelLocked(const WindowData& win);
// Client origin in screen coordinates, and on its top-level window's surface
// (whose (0, 0) is the top-level window's top-left corner).
POINT ScreenOriginLocked(const WindowData& win);
POINT TopOriginLocked(const WindowData& win);
// The deepest visible, enabled window at a point of win's window coordinates:
// children are entered through their client areas only.
HWND DeepestTargetLocked(const WindowData& win, POINT windowPt);

// Sends WM_NCCALCSIZE (wParam FALSE) for a new window and keeps the client
// area it leaves; returns it in window coordinates.
RECT InitialClient(HWND hwnd);
// The standard frame's thickness on each side for these styles (RECT of insets).
RECT DefaultFrameInsets(DWORD style, DWORD exStyle);

// The default handling of the standard frame (DefWindowProc). Lock NOT held.
LRESULT DefNcCalcSize(HWND hwnd, WPARAM wParam, LPARAM lParam);
// Draws the frame on a DC whose (0, 0) is the window's top-left corner.
void DrawDefaultFrame(HWND hwnd, HDC dc);
LRESULT DefNcHitTest(HWND hwnd, POINT screen);
LRESULT DefSetCursor(HWND hwnd, HWND cursorWnd, UINT hit, UINT mouseMessage);
// Moves the window with the mouse until the left button goes up (Esc puts it back).
void MoveWithMouse(HWND hwnd);
void PrintWindowParts(HWND hwnd, HDC dc, UINT flags);

// Painting (lock held): the next window of the queue waiting for WM_PAINT, or null;
// hwndFilter as in PeekMessage.
HWND NextPaintWindowLocked(const ThreadQueue& q, HWND hwndFilter);
// Key and button state for the retrieved message (lock held).
void NoteRetrievedLocked(const MSG& msg);
// Whether keyboard input arriving (in the order the keyboard gave it) is the rest of a
// keystroke that chose a command, which nobody hears; notes its key state then (lock held).
bool SpentLocked(const PostedMessage& msg);
// Activates `top` for the focus that the caller gives one of its windows next: the window
// that last had the focus in it does not get it back first (SetActiveWindow).
void ActivateForFocus(HWND top);
// Posts keyboard input for the window that has the focus (or, without one, is active) when
// the message is taken from the queue; hwnd, whose thread gets it, when no window of that
// thread has the focus then. `ownKey`: a character whose key reached no window as a key.
// Takes the lock.
BOOL PostKeyboardInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool ownKey = false);
// The display's time of the input the calling thread hands over now (SetInputTime; 0: none).
uint32_t CurrentInputTime();
// Posts mouse input, in the order of the display's time set by SetInputTime.
BOOL PostMouseInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Marks the frame of a window that has one for WM_NCPAINT.
void InvalidateFrame(HWND hwnd);
// Sends WM_NCPAINT when the frame waits for it; true when it was sent.
bool PaintFrameIfDue(HWND hwnd);
// WM_PAINT to a window that waits for painting: through proc (SendMessage when
// null) when its client area waits, then WM_NCPAINT when its frame still waits.
LRESULT DeliverPaint(HWND hwnd, WNDPROC proc);
// Registers the GetDC hooks of the drawing layer once.
void EnsurePaintHooks();
} // namespace gf::ui
