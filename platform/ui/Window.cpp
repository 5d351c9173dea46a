/*
 * Keeps one process-wide table of window classes and windows behind the mutex from
 * gf::wait::Mutex, and builds the Win32-style registration, creation, destruction, window-long
 * access and default message handling on it. Class names are stored under a key folded to
 * lowercase ASCII. Windows are held by shared pointers keyed by handle, so data found under the
 * lock stays alive after it is unlocked. Creation fills the table under the lock and then sends
 * WM_NCCREATE and WM_CREATE with the lock released. Destruction hides a visible child, destroys
 * owned windows, sends WM_DESTROY top-down, then WM_NCDESTROY bottom-up, and removes each entry.
 */
#include "platform/ui/Window.h"
#include "platform/ui/UiState.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Input.h"
#include "platform/ui/ModalRun.h"
#include "platform/threads/Threads.h"
#include "platform/threads/WaitHub.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <type_traits>
#include <unistd.h>

namespace gf::ui
{
// Takes no lock itself; every caller in this file holds gf::wait::Mutex while it reads or changes
// the maps.
UiState& State()
{
    // Never destroyed: threads that end during exit still clean up their queues.
    static UiState* s = new UiState;
    return *s;
}

// The caller must hold gf::wait::Mutex. A null, unknown or already removed handle gives null. The
// shared pointer keeps the window's data alive even if the entry is erased afterwards.
std::shared_ptr<WindowData> FindWindowLocked(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    auto& windows = State().windows;
    auto it = windows.find(hwnd);
    return it == windows.end() ? nullptr : it->second;
}
} // namespace gf::ui

using namespace gf::ui;

namespace
{
// Only A to Z are folded, so "MyEdit" and "MYEDIT" give the same key "myedit". A null name gives
// an empty key.
std::u16string ClassKey(LPCTSTR name)
{
    std::u16string key = name ? name : u"";
    for (char16_t& c : key)
    {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return key;
}

// Returns 0 for a null or empty name, a null procedure, or a name already registered in any letter
// case. Negative extra sizes are stored as 0.
ATOM Register(UINT style, WNDPROC proc, int clsExtra, int wndExtra, HINSTANCE instance, HICON icon,
              HCURSOR cursor, HBRUSH background, LPCTSTR className)
{
    if (!className || !*className || !proc)
        return 0;
    std::u16string key = ClassKey(className);
    std::lock_guard<std::mutex> lock(gf::wait::Mutex());
    UiState& st = State();
    if (st.classes.count(key))
        return 0;
    auto cls = std::make_shared<WindowClassData>();
    cls->name = className;
    // Atoms come from a counter that only grows, so an atom is not handed out again after its
    // class is unregistered.
    cls->atom = ++st.lastAtom;
    cls->style = style;
    cls->proc = proc;
    cls->clsExtra = clsExtra < 0 ? 0 : clsExtra;
    cls->wndExtra = wndExtra < 0 ? 0 : wndExtra;
    cls->instance = instance;
    cls->icon = icon;
    cls->cursor = cursor;
    cls->background = background;
    st.classes.emplace(key, cls);
    return cls->atom;
}

// The procedure is copied under the lock so that it can be called after the lock is released.
// Gives null for an unknown handle.
WNDPROC ProcOf(HWND hwnd)
{
    std::lock_guard<std::mutex> lock(gf::wait::Mutex());
    auto win = FindWindowLocked(hwnd);
    return win ? win->proc : nullptr;
}

// The predicate runs while the mutex is held, so it must not call any function here that takes the
// lock.
std::vector<HWND> WindowsWhere(const std::function<bool(const WindowData&)>& pred)
{
    std::lock_guard<std::mutex> lock(gf::wait::Mutex());
    // Handles are paired with their numeric value so that sorting them gives creation order (see
    // how CreateWindowEx makes them).
    std::vector<std::pair<uintptr_t, HWND>> found;
    for (auto& [h, w] : State().windows)
    {
        if (pred(*w))
            found.emplace_back(reinterpret_cast<uintptr_t>(h), h);
    }
    // Creation order, so that destruction is predictable.
    std::sort(found.begin(), found.end());
    std::vector<HWND> result;
    for (auto& f : found)
        result.push_back(f.second);
    return result;
}

// The procedure is looked up again on each send, so a procedure replaced through GWLP_WNDPROC
// during creation receives the later messages.
LRESULT SendDirect(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc = ProcOf(hwnd);
    return gf::ui::CallProcGuarded(proc, hwnd, message, wParam, lParam);
}

// The children are listed only after the parent's WM_DESTROY handler has returned, so children
// that the handler added or removed are taken into account.
void SendDestroyTree(HWND hwnd)
{
    SendDirect(hwnd, WM_DESTROY, 0, 0);
    for (HWND child : WindowsWhere([hwnd](const WindowData& w) { return w.parent == hwnd; }))
        SendDestroyTree(child);
}

// Children go first, and the entry is erased only after WM_NCDESTROY, so the procedure can still
// read its window during that message.
void FinalDestroyTree(HWND hwnd)
{
    for (HWND child : WindowsWhere([hwnd](const WindowData& w) { return w.parent == hwnd; }))
        FinalDestroyTree(child);
    SendDirect(hwnd, WM_NCDESTROY, 0, 0);
    // Declared outside the locked block, so whatever UnlinkWindowLocked moves into it is released
    // only after the mutex is unlocked.
    WindowLeftovers leftovers;
    {
        std::lock_guard<std::mutex> lock(gf::wait::Mutex());
        ForgetWindowLocked(hwnd);
        if (auto win = FindWindowLocked(hwnd))
            UnlinkWindowLocked(*win, leftovers);
        State().windows.erase(hwnd);
    }
    gf::wait::NotifyAll();
}
} // namespace

// A null pointer gives 0; otherwise Register's rules apply.
ATOM RegisterClass(const WNDCLASS* wc)
{
    if (!wc)
        return 0;
    return Register(wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance, wc->hIcon,
                    wc->hCursor, wc->hbrBackground, wc->lpszClassName);
}

// The instance is ignored. Returns FALSE when the class is not registered or any live window still
// uses it.
BOOL UnregisterClass(LPCTSTR className, HINSTANCE)
{
    std::u16string key = ClassKey(className);
    std::lock_guard<std::mutex> lock(gf::wait::Mutex());
    UiState& st = State();
    auto it = st.classes.find(key);
    if (it == st.classes.end())
        return FALSE;
    // A class in use by a live window stays registered.
    for (auto& [h, w] : st.windows)
    {
        if (w->cls == it->second)
            return FALSE;
    }
    st.classes.erase(it);
    return TRUE;
}

// lpszClassName points into the stored class's name, so it is valid only while that class data
// lives.
BOOL GetClassInfo(HINSTANCE, LPCTSTR className, WNDCLASS* wc)
{
    std::lock_guard<std::mutex> lock(gf::wait::Mutex());
    auto it = State().classes.find(ClassKey(className));
    if (it == State().classes.end())
        return FALSE;
    if (wc)
    {
        const WindowClassData& c = *it->second;
        *wc = WNDCLASS{};
        wc->style = c.style;
        wc->lpfnWndProc = c.proc;
        wc->cbClsExtra = c.clsExtra;
        wc->cbWndExtra = c.wndExtra;
        wc->hInstance = c.instance;
        wc->hIcon = c.icon;
        wc->hCursor = c.cursor;
        wc->hbrBackground = c.background;
        wc->lpszClassName = c.name.c_str();
    }
    return TRUE;
}

// Returns null for an unknown class, an unknown parent, or WS_CHILD without a parent.
HWND CreateWindowEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    auto win = std::make_shared<WindowData>();
    {
        std::lock_guard<std::mutex> lock(gf::wait::Mutex());
        UiState& st = State();
        auto cls = st.classes.find(ClassKey(className));
        if (cls == st.classes.end())
            return nullptr;
        if (parent && !FindWindowLocked(parent))
            return nullptr;
        if ((style & WS_CHILD) && !parent)
            return nullptr;
        auto q = CurrentQueueLocked();
        // Handles count up and are never given out twice.
        st.lastHwnd += 2;
        // For example, a counter at 0 becomes 2 and gives handle 0x20, and the next window gets
        // 0x40. Handles are never null and they rise with creation order.
        win->hwnd = reinterpret_cast<HWND>(st.lastHwnd << 4);
        win->cls = cls->second;
        win->proc = cls->second->proc;
        win->style = style;
        win->exStyle = exStyle;
        // For a child, parent is its parent and menu is its id. For a top-level window, parent
        // becomes its owner.
        if (style & WS_CHILD)
        {
            win->parent = parent;
            win->id = reinterpret_cast<UINT_PTR>(menu);
        }
        else
        {
            win->owner = parent;
        }
        win->instance = instance;
        // CW_USEDEFAULT becomes 0 for the position and for the size. A window created entirely
        // with defaults starts as an empty rectangle at the origin.
        int left = x == CW_USEDEFAULT ? 0 : x;
        int top = y == CW_USEDEFAULT ? 0 : y;
        int w = width == CW_USEDEFAULT ? 0 : width;
        int h = height == CW_USEDEFAULT ? 0 : height;
        win->rect = RECT{left, top, left + w, top + h};
        win->client = RECT{0, 0, w, h};
        win->threadId = q->threadId;
        win->text = windowName ? windowName : u"";
        // Zeroed bytes of the size the class asks for. GetWindowLongPtr and SetWindowLongPtr reach
        // them through non-negative indexes.
        win->extra.assign(static_cast<size_t>(cls->second->wndExtra), 0);
        st.windows.emplace(win->hwnd, win);
        LinkWindowLocked(*win);
    }
    EnsurePaintHooks();
    HWND hwnd = win->hwnd;
    CREATESTRUCT cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cy = win->rect.bottom - win->rect.top;
    cs.cx = win->rect.right - win->rect.left;
    cs.y = win->rect.top;
    cs.x = win->rect.left;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // A refused WM_NCCREATE tears the window down without WM_DESTROY. IsWindow is checked because
    // the handler may already have destroyed it.
    if (!SendDirect(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)))
    {
        if (IsWindow(hwnd))
            FinalDestroyTree(hwnd);
        return nullptr;
    }
    if (IsWindow(hwnd))
        InitialClient(hwnd);
    // A WM_CREATE answer of -1 goes through the full DestroyWindow, so the window still gets
    // WM_DESTROY.
    if (IsWindow(hwnd) && SendDirect(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1)
    {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!IsWindow(hwnd))
        return nullptr;
    // Visible top-level windows are handed to HoldShownWindow. Every visible window is then
    // invalidated, with erase and frame.
    if ((style & WS_VISIBLE) && !(style & WS_CHILD))
        gf::ui::HoldShownWindow(hwnd);
    if (style & WS_VISIBLE)
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    return hwnd;
}

// Only the thread that created the window can destroy it; from any other thread the call returns
// FALSE. A call made while the window is already being destroyed returns TRUE and does nothing
// more.
BOOL DestroyWindow(HWND hwnd)
{
    HWND uncovered = nullptr;
    RECT covered{};
    {
        std::lock_guard<std::mutex> lock(gf::wait::Mutex());
        auto win = FindWindowLocked(hwnd);
        if (!win || win->threadId != GetCurrentThreadId())
            return FALSE;
        if (win->destroying)
            return TRUE;
        win->destroying = true;
        // A child is hidden before it goes, and its place painted again by the parent and the
        // siblings under it, as hiding it does; else its last picture stays there. Hidden first, because its
        // going may let the queue run (a wait that pumps), and a paint of the parent then
        // must not leave its place out.
        if (win->parent && IsVisibleLocked(*win))
        {
            uncovered = win->parent;
            covered = win->rect;
            win->style &= ~WS_VISIBLE;
        }
    }
    if (uncovered)
        InvalidateUncovered(uncovered, covered, nullptr);
    // Owned windows go before this window's own WM_DESTROY, each through a full DestroyWindow of
    // its own.
    for (HWND owned : WindowsWhere([hwnd](const WindowData& w) { return w.owner == hwnd; }))
        DestroyWindow(owned);
    SendDestroyTree(hwnd);
    // A handler of WM_DESTROY may already have removed the window.
    if (IsWindow(hwnd))
        FinalDestroyTree(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    std::lock_guard<std::mutex> lock(gf::wait::Mutex());
    return FindWindowLocked(hwnd) ? TRUE : FALSE;
}

// Named indexes are handled first. Any other index is a byte offset into the extra bytes, with
// room needed for a whole LONG_PTR. With 16 extra bytes and an 8-byte LONG_PTR, offsets 0 to 8 can
// be read and 9 gives 0. memcpy allows offsets that are not aligned.
LONG_PTR GetWindowLongPtr(HWND hwnd, int index)
{
    std::lock_guard<std::mutex> lock(gf::wait::Mutex());
    auto win = FindWindowLocked(hwnd);
    if (!win)
        return 0;
    switch (index)
    {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(win->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(win->instance);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(win->parent ? win->parent : win->owner);
    case GWLP_ID:
        return static_cast<LONG_PTR>(win->id);
    case GWL_STYLE:
        return static_cast<LONG_PTR>(win->style);
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(win->exStyle);
    case GWLP_USERDATA:
        return win->userData;
    default:
        break;
    }
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > win->extra.size())
        return 0;
    LONG_PTR v;
    std::memcpy(&v, win->extra.data() + index, sizeof v);
    return v;
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    // Style changes are made with the lock released around the two messages. The stored value is
    // whatever ss.styleNew holds after WM_STYLECHANGING. A window destroyed during that message
    // gives 0 and nothing is stored.
    if (index == GWL_STYLE || index == GWL_EXSTYLE)
    {
        // The window hears of the change before and after; it may alter the new value.
        if (!IsWindow(hwnd))
            return 0;
        const WPARAM which = static_cast<WPARAM>(index);
        STYLESTRUCT ss{static_cast<DWORD>(GetWindowLongPtr(hwnd, index)), static_cast<DWORD>(value)};
        SendMessage(hwnd, WM_STYLECHANGING, which, reinterpret_cast<LPARAM>(&ss));
        {
            std::lock_guard<std::mutex> lock(gf::wait::Mutex());
            auto win = FindWindowLocked(hwnd);
            if (!win)
                return 0;
            (index == GWL_STYLE ? win->style : win->exStyle) = ss.styleNew;
        }
        SendMessage(hwnd, WM_STYLECHANGED, which, reinterpret_cast<LPARAM>(&ss));
        return static_cast<LONG_PTR>(ss.styleOld);
    }
    std::lock_guard<std::mutex> lock(gf::wait::Mutex());
    auto win = FindWindowLocked(hwnd);
    if (!win)
        return 0;
    LONG_PTR old = 0;
    switch (index)
    {
    case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(win->proc);
        win->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(win->instance);
        win->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    case GWLP_HWNDPARENT:
        // Sets the owner of a top-level window, as on Windows.
        old = reinterpret_cast<LONG_PTR>(win->owner);
        // For a child, nothing changes, but its stored owner is still returned.
        if (!(win->style & WS_CHILD))
            win->owner = reinterpret_cast<HWND>(value);
        return old;
    case GWLP_ID:
        old = static_cast<LONG_PTR>(win->id);
        win->id = static_cast<UINT_PTR>(value);
        return old;
    case GWLP_USERDATA:
        old = win->userData;
        win->userData = value;
        return old;
    default:
        break;
    }
    // The same offset rule as GetWindowLongPtr: the old bytes are read, then overwritten, and an
    // index out of range changes nothing and gives 0.
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > win->extra.size())
        return 0;
    std::memcpy(&old, win->extra.data() + index, sizeof old);
    std::memcpy(win->extra.data() + index, &value, sizeof value);
    return old;
}

namespace
{
// The class field an index names.
LONG_PTR ClassLong(HWND hwnd, int index)
{
    // Reads the class data the window currently points to. An unknown index or handle gives 0.
    std::lock_guard<std::mutex> lock(gf::wait::Mutex());
    auto win = FindWindowLocked(hwnd);
    if (!win)
        return 0;
    const WindowClassData& c = *win->cls;
    switch (index)
    {
    case GCLP_HCURSOR:
        return reinterpret_cast<LONG_PTR>(c.cursor);
    case GCLP_HBRBACKGROUND:
        return reinterpret_cast<LONG_PTR>(c.background);
    case GCLP_HICON:
        return reinterpret_cast<LONG_PTR>(c.icon);
    case GCL_STYLE:
        return static_cast<LONG_PTR>(c.style);
    default:
        return 0;
    }
}
} // namespace

ULONG_PTR GetClassLongPtr(HWND hwnd, int index)
{
    return static_cast<ULONG_PTR>(ClassLong(hwnd, index));
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null procedure gives 0 and calls nothing.
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

// Messages not listed here give 0.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_NCCREATE:
        return TRUE;
    case WM_SETTEXT:
    {
        std::lock_guard<std::mutex> lock(gf::wait::Mutex());
        auto win = FindWindowLocked(hwnd);
        if (!win)
            return FALSE;
        auto text = reinterpret_cast<LPCTSTR>(lParam);
        win->text = text ? text : u"";
        return TRUE;
    }
    case WM_GETTEXT:
    {
        auto buffer = reinterpret_cast<LPTSTR>(lParam);
        // Copies at most wParam - 1 characters and then writes the terminator. For "Hello" with
        // wParam 4 the buffer gets "Hel" and the result is 3. A null buffer or a wParam of 0
        // writes nothing.
        if (!buffer || wParam == 0)
            return 0;
        std::lock_guard<std::mutex> lock(gf::wait::Mutex());
        auto win = FindWindowLocked(hwnd);
        size_t n = win ? std::min<size_t>(win->text.size(), wParam - 1) : 0;
        if (n)
            std::memcpy(buffer, win->text.data(), n * sizeof(TCHAR));
        buffer[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
    {
        std::lock_guard<std::mutex> lock(gf::wait::Mutex());
        auto win = FindWindowLocked(hwnd);
        return win ? static_cast<LRESULT>(win->text.size()) : 0;
    }
    case WM_PAINT:
    {
        // Begins and ends a paint with nothing drawn, so the pending paint is used up.
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return EraseWithClassBrush(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_NCCALCSIZE:
        return DefNcCalcSize(hwnd, wParam, lParam);
    case WM_NCPAINT:
    {
        HDC dc = GetWindowDC(hwnd);
        DrawDefaultFrame(hwnd, dc);
        ReleaseDC(hwnd, dc);
        return 0;
    }
    case WM_NCHITTEST:
        return DefNcHitTest(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_SETCURSOR:
        return DefSetCursor(hwnd, reinterpret_cast<HWND>(wParam), LOWORD(lParam), HIWORD(lParam));
    case WM_NCLBUTTONDOWN:
        if (wParam == HTCAPTION)
            SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of wParam are masked off, so the SC_MOVE | HTCAPTION that
        // WM_NCLBUTTONDOWN sends is still taken as SC_MOVE.
        if ((wParam & 0xFFF0) == SC_MOVE)
            MoveWithMouse(hwnd);
        else if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessage(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_PRINT:
        PrintWindowParts(hwnd, reinterpret_cast<HDC>(wParam), static_cast<UINT>(lParam));
        return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    {
        // Unhandled wheel turns go up to the parent.
        HWND parent = (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
        return parent ? SendMessage(parent, message, wParam, lParam) : 0;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    // A right-button release, Shift+F10 and the menu key ask for a context menu: at the
    // pointer's screen point, or at (-1, -1) from the keyboard. A window that does not
    // answer it passes it up to its parent.
    case WM_RBUTTONUP:
    {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // WM_CONTEXTMENU carries screen coordinates, while the button message carries client
        // coordinates.
        ClientToScreen(hwnd, &pt);
        SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(pt.x, pt.y));
        return 0;
    }
    case WM_NCRBUTTONUP:
        SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), lParam);
        return 0;
    case WM_SYSKEYDOWN:
        // A negative key state means Shift is held down.
        if (wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0)
            SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), static_cast<LPARAM>(-1));
        return 0;
    // Alt+letter that no window took asks the top-level window for its key menu.
    case WM_SYSCHAR:
        if (HWND root = GetAncestor(hwnd, GA_ROOT))
            SendMessage(root, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
        return 0;
    case WM_KEYUP:
        if (wParam == VK_APPS)
            SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), static_cast<LPARAM>(-1));
        return 0;
    case WM_CONTEXTMENU:
    {
        // The request passes from child to parent and stops at the first top-level window, which
        // answers 0.
        HWND parent = (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
        return parent ? SendMessage(parent, WM_CONTEXTMENU, wParam, lParam) : 0;
    }
    default:
        return 0;
    }
}

HWND GetParent(HWND hwnd)
{
    std::lock_guard<std::mutex> lock(gf::wait::Mutex());
    auto win = FindWindowLocked(hwnd);
    if (!win)
        return nullptr;
    // A child gives its parent; a top-level window gives its owner, which may be null.
    return win->parent ? win->parent : win->owner;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId)
{
    std::lock_guard<std::mutex> lock(gf::wait::Mutex());
    auto win = FindWindowLocked(hwnd);
    // The process id is this process's id for a known window and 0 otherwise. The result is the
    // creating thread's id, or 0 for an unknown handle.
    if (processId)
        *processId = win ? static_cast<DWORD>(getpid()) : 0;
    return win ? win->threadId : 0;
}
