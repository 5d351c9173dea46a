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
    HINSTANCE instance = nullptr;
    RECT rect{};
    DWORD threadId = 0;
    std::u16string text;
    std::vector<BYTE> extra;
    bool destroying = false;
    std::vector<HWND> children; // z-order, topmost first
    std::vector<std::pair<std::u16string, HANDLE>> props;
    cairo_surface_t* surface = nullptr; // top-level windows: what the window and its children draw on
    cairo_region_t* update = nullptr;   // client coordinates; null when nothing waits to be painted
    bool erase = false;                 // WM_ERASEBKGND due with the next BeginPaint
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

struct ThreadQueue
{
    DWORD threadId = 0;
    std::deque<MSG> posted;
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
// a top-level window's in screen coordinates; the client area is the whole window.
void LinkWindowLocked(WindowData& win);
// Unlinks a dying window and clears focus, capture and the rest that name it;
// what must be freed outside the lock is returned.
struct WindowLeftovers
{
    cairo_surface_t* surface = nullptr;
    cairo_region_t* update = nullptr;
    ~WindowLeftovers();
};
void UnlinkWindowLocked(WindowData& win, WindowLeftovers& out);
bool IsVisibleLocked(const WindowData& win);
bool IsEnabledLocked(const WindowData& win);
// The top-level ancestor (the window itself for a top-level window).
std::shared_ptr<WindowData> TopLevelLocked(const WindowData& win);
// Client origin in screen coordinates, and in its top-level's client coordinates.
POINT ScreenOriginLocked(const WindowData& win);
POINT TopOriginLocked(const WindowData& win);

// Painting (lock held): the next window of the queue waiting for WM_PAINT, or null;
// hwndFilter as in PeekMessage.
HWND NextPaintWindowLocked(const ThreadQueue& q, HWND hwndFilter);
// Key and button state for the retrieved message (lock held).
void NoteRetrievedLocked(const MSG& msg);
// Registers the GetDC hooks of the drawing layer once.
void EnsurePaintHooks();
} // namespace gf::ui
