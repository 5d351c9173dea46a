#pragma once
// Window classes, window handles and the registry of live windows.
//
// A window handle names an entry in one registry; IsWindow of a destroyed
// handle is false and a handle is never reused while the program runs. Windows
// belong to the thread that created them; messages for them are handled on
// that thread (see Messages.h). Painting is in Paint.h, input in Input.h.
//
// A child's position is kept in its parent's client coordinates, a top-level
// window's in screen coordinates. The client area is what WM_NCCALCSIZE leaves
// of the window rectangle; the rest is the non-client frame, painted on
// WM_NCPAINT (see Paint.h) and hit-tested on WM_NCHITTEST.

#include "platform/base/Types.h"
#include "platform/ui/Messages.h"

typedef WORD ATOM;

// Class styles.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_SAVEBITS 0x0800
#define CS_GLOBALCLASS 0x4000

// Window styles.
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L

// Extended styles.
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L

#define CW_USEDEFAULT ((int)0x80000000)

// Indexes of GetWindowLongPtr / SetWindowLongPtr; 0 and above address the
// class's extra window bytes.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
// Indexes of GetClassLongPtr.
#define GCLP_HCURSOR (-12)
#define GCLP_HBRBACKGROUND (-10)
#define GCLP_HICON (-14)
#define GCL_STYLE (-26)

struct WNDCLASS
{
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCTSTR lpszMenuName;
    LPCTSTR lpszClassName;
};

struct CREATESTRUCT
{
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCTSTR lpszName;
    LPCTSTR lpszClass;
    DWORD dwExStyle;
};
typedef CREATESTRUCT* LPCREATESTRUCT;

// Class names compare without regard to ASCII case. 0 when the name is taken.
ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCTSTR className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, LPCTSTR className, WNDCLASS* wc);
// The name the window's class was registered with; the count copied (0 for a dead handle).
int GetClassName(HWND hwnd, LPTSTR buffer, int maxCount);

// Creates a window of a registered class owned by the calling thread and sends
// it WM_NCCREATE and WM_CREATE (lParam: the CREATESTRUCT). A WS_CHILD window
// takes parent as its parent and menu as its id; any other takes parent as its
// owner. Null when the class or the parent does not exist, or when WM_NCCREATE
// returns FALSE or WM_CREATE returns -1 (the window is then destroyed again).
HWND CreateWindowEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
inline HWND CreateWindow(LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y, int width,
                         int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menu, instance,
                          param);
}
// Only the owner thread may destroy a window. Owned windows go first; then
// WM_DESTROY reaches the window and then its children, and WM_NCDESTROY the
// children and then the window, after which each handle is dead: its timers
// are killed and its posted messages dropped.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);

LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
// Returns the previous value (0 for a window that does not exist or a bad index).
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
// The window's class: its cursor, background brush, icon or style. 0 for a dead
// window or a bad index.
ULONG_PTR GetClassLongPtr(HWND hwnd, int index);
inline LONG GetWindowLong(HWND hwnd, int index)
{
    return static_cast<LONG>(GetWindowLongPtr(hwnd, index));
}
inline LONG SetWindowLong(HWND hwnd, int index, LONG value)
{
    return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value));
}
// Calls a window procedure kept from subclassing; 0 when it is null.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The default handling: WM_NCCREATE TRUE; WM_CLOSE DestroyWindow; the standard
// frame on WM_NCCALCSIZE, WM_NCPAINT and WM_NCHITTEST; WM_SETCURSOR asks the
// parent first and then sets the class cursor (the arrow outside the client
// area); WM_NCLBUTTONDOWN on the caption moves the window with the mouse
// (WM_SYSCOMMAND SC_MOVE); WM_PRINT draws the parts its flags ask for; unhandled
// wheel turns go to the parent. Everything else: 0.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

HWND GetParent(HWND hwnd);
// Moves a child window under another parent (keeping its position numbers, now in
// the new parent's client coordinates); the old parent, or null when hwnd is not a
// child or newParent is no window or lies inside hwnd.
HWND SetParent(HWND hwnd, HWND newParent);
// The owner thread's id (0 for a dead handle); *processId gets the process id.
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId);

inline LRESULT DefWindowProcW(HWND h, UINT m, WPARAM w, LPARAM l)
{
    return DefWindowProc(h, m, w, l);
}
inline LRESULT CallWindowProcW(WNDPROC p, HWND h, UINT m, WPARAM w, LPARAM l)
{
    return CallWindowProc(p, h, m, w, l);
}

// WM_NCCALCSIZE with wParam TRUE: rgrc[0] holds the new window rectangle (parent
// client or screen coordinates) and becomes the client rectangle; rgrc[1] and
// rgrc[2] hold the old window and client rectangles. With wParam FALSE lParam
// points at one RECT used the same way.
struct NCCALCSIZE_PARAMS
{
    RECT rgrc[3];
    struct WINDOWPOS* lppos;
};
typedef NCCALCSIZE_PARAMS* LPNCCALCSIZE_PARAMS;

#define WVR_ALIGNTOP 0x0010
#define WVR_ALIGNLEFT 0x0020
#define WVR_ALIGNBOTTOM 0x0040
#define WVR_ALIGNRIGHT 0x0080
#define WVR_HREDRAW 0x0100
#define WVR_VREDRAW 0x0200
#define WVR_REDRAW (WVR_HREDRAW | WVR_VREDRAW)
#define WVR_VALIDRECTS 0x0400

// WM_NCHITTEST results.
#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTSIZE 4
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTMINBUTTON 8
#define HTMAXBUTTON 9
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18
#define HTCLOSE 20
#define HTHELP 21

// WM_SYSCOMMAND (the low four bits are the system's own).
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120

// The window rectangle whose client area is *rect for windows of these styles
// with the default frame (a menu bar is never counted: windows here have none).
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
inline BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu)
{
    return AdjustWindowRectEx(rect, style, menu, 0);
}

struct STYLESTRUCT
{
    DWORD styleOld;
    DWORD styleNew;
};

struct WINDOWPOS
{
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};
typedef WINDOWPOS* LPWINDOWPOS;

// GetWindow.
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
// GetAncestor.
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

// ShowWindow.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// SetWindowPos.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_NOREPOSITION SWP_NOOWNERZORDER
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)

// WM_SIZE.
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

// WM_ACTIVATE.
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// ChildWindowFromPointEx.
#define CWP_ALL 0x0000
#define CWP_SKIPINVISIBLE 0x0001
#define CWP_SKIPDISABLED 0x0002
#define CWP_SKIPTRANSPARENT 0x0004

// GetSystemMetrics.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_MOUSEPRESENT 19
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CXDRAG 68
#define SM_CYDRAG 69
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_CMOUSEBUTTONS 43
#define SM_SWAPBUTTON 23
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80

typedef BOOL (*WNDENUMPROC)(HWND, LPARAM);

// Tree and z-order. Children are kept topmost first; a new window goes on top
// of its siblings (top-level windows: below any WS_EX_TOPMOST ones, unless it is one).
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetTopWindow(HWND hwnd); // null: the topmost top-level window
HWND GetAncestor(HWND hwnd, UINT flags);
BOOL IsChild(HWND parent, HWND hwnd);
// Every descendant in z-order, each followed by its own descendants; stops when proc returns FALSE.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
// Top-level windows in z-order.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);
HWND GetDlgItem(HWND parent, int id);
int GetDlgCtrlID(HWND hwnd);

// Visibility and enabling. ShowWindow returns whether the window was visible;
// EnableWindow whether it was disabled, and sends WM_ENABLE on a change. A
// disabled window loses the focus and the capture.
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL IsWindowVisible(HWND hwnd); // the window and all its ancestors have WS_VISIBLE
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
namespace gf::ui
{
// The window rectangle a maximised top-level window returns to when it is restored; false
// when the window is not maximised or has no such rectangle.
bool RestoredWindowRect(HWND hwnd, RECT* rect);
} // namespace gf::ui

// Placement: WM_WINDOWPOSCHANGING (the window may change the WINDOWPOS), then
// WM_NCCALCSIZE when the size changes or SWP_FRAMECHANGED asks for it (e.g.
// after a style change), then WM_WINDOWPOSCHANGED, WM_MOVE (client origin) and
// WM_SIZE (client size) for what changed. x, y are parent client coordinates
// for a child.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// Centres the window on its owner or parent (the screen without one, and for a
// top-level window when that one is hidden or minimised).
BOOL CenterWindow(HWND hwnd, HWND alternate = nullptr);

BOOL GetClientRect(HWND hwnd, LPRECT rect);
BOOL GetWindowRect(HWND hwnd, LPRECT rect); // screen coordinates
BOOL ClientToScreen(HWND hwnd, LPPOINT pt);
BOOL ScreenToClient(HWND hwnd, LPPOINT pt);
// From one window's client coordinates to another's (null: the screen).
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
// The deepest visible, enabled window under the screen point (a disabled child
// gives its parent); null outside every window.
HWND WindowFromPoint(POINT pt);
// The child directly under the client point, or parent itself; null outside the parent.
HWND ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags);
HWND ChildWindowFromPoint(HWND parent, POINT pt);

// Activation: WM_ACTIVATE to the window losing it (WA_INACTIVE) and the one
// gaining it; unless the focus is inside it, the focus goes to the window in it that had
// the focus when the focus last left it (while that window is still shown and enabled), else
// to the active window itself. Only top-level windows are activated (a child activates its top-level window).
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
// The window owned by hwnd (directly or further down) that was active last;
// hwnd itself when that window is gone or none was active.
HWND GetLastActivePopup(HWND hwnd);
// The context help id given to a window (0: none).
BOOL SetWindowContextHelpId(HWND hwnd, DWORD helpId);
DWORD GetWindowContextHelpId(HWND hwnd);

// Text through WM_SETTEXT / WM_GETTEXT / WM_GETTEXTLENGTH.
BOOL SetWindowText(HWND hwnd, LPCTSTR text);
int GetWindowText(HWND hwnd, LPTSTR buffer, int maxCount);
int GetWindowTextLength(HWND hwnd);

// Named properties; names compare exactly. RemoveProp returns the value.
BOOL SetProp(HWND hwnd, LPCTSTR name, HANDLE data);
HANDLE GetProp(HWND hwnd, LPCTSTR name);
HANDLE RemoveProp(HWND hwnd, LPCTSTR name);

int GetSystemMetrics(int index);

inline BOOL SetWindowTextW(HWND h, LPCTSTR t)
{
    return SetWindowText(h, t);
}
inline int GetWindowTextW(HWND h, LPTSTR b, int n)
{
    return GetWindowText(h, b, n);
}
