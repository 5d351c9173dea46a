#pragma once
// Window messages and the per-thread message queues: posting, sending (also
// across threads), retrieving, dispatching, WM_QUIT, timers and the pumping
// wait. Message numbers have their Windows values.
//
// Each thread that owns windows (or asks for messages) has one queue. A message
// sent to a window of another thread blocks the sender until the owner thread
// has handled it; the owner handles such messages inside GetMessage,
// PeekMessage and SendMessage (a thread blocked in SendMessage still handles
// messages sent to it, so two threads sending to each other do not deadlock).
// WM_TIMER is made when the queue is otherwise empty; due times are read on the
// clock of platform/base/Time.h.

#include "platform/base/ErrorRecord.h"
#include "platform/base/Types.h"

#include <optional>

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_SETTINGCHANGE 0x001A
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
// Answers to WM_MOUSEACTIVATE.
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4
#define WM_GETMINMAXINFO 0x0024
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_COPYDATA 0x004A
#define WM_NOTIFY 0x004E
#define WM_CONTEXTMENU 0x007B
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
#define WM_SETICON 0x0080
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_GETDLGCODE 0x0087
#define WM_NCACTIVATE 0x0086
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_NCRBUTTONDBLCLK 0x00A6
#define WM_NCMBUTTONDOWN 0x00A7
#define WM_NCMBUTTONUP 0x00A8
#define WM_NCMBUTTONDBLCLK 0x00A9
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_KEYLAST 0x0109
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_ENTERIDLE 0x0121
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSEHWHEEL 0x020E
#define WM_MOUSELAST 0x020E
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_SIZING 0x0214
#define WM_CAPTURECHANGED 0x0215
#define WM_MOVING 0x0216
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
#define WM_DROPFILES 0x0233
#define WM_MOUSELEAVE 0x02A3
#define WM_PRINT 0x0317
#define WM_PRINTCLIENT 0x0318
#define WM_USER 0x0400
#define WM_APP 0x8000

// PeekMessage flags.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// Wake masks of MsgWaitForMultipleObjects.
#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_ALLPOSTMESSAGE 0x0100
#define QS_RAWINPUT 0x0400
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY | QS_RAWINPUT)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY | QS_SENDMESSAGE)

#define USER_TIMER_MINIMUM 0x0000000A
#define USER_TIMER_MAXIMUM 0x7FFFFFFF

struct MSG
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG* LPMSG;

// The header of every WM_NOTIFY (lParam points at it, or at a larger structure
// that starts with it).
struct NMHDR
{
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
typedef NMHDR* LPNMHDR;

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

// Queues a message for the window's thread. A null window posts a thread
// message to the calling thread. FALSE for a window that does not exist.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// FALSE when that thread has no queue.
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure directly on the owner thread; from another thread
// waits until the owner has handled it and returns the procedure's result.
// 0 for a window that does not exist or whose thread ended meanwhile.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Handles pending sent messages, then returns the next posted message (window
// filter: null any, (HWND)-1 thread messages only; range 0, 0 = all), then
// WM_QUIT, then a due WM_TIMER. PM_REMOVE removes it (and restarts the timer).
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Waits for a message; 0 for WM_QUIT, -1 for a filter window that does not exist.
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Makes WM_CHAR (WM_SYSCHAR with Alt) from WM_KEYDOWN (WM_SYSKEYDOWN) through a
// US keyboard layout and the key state of the message; it is the next message
// retrieved. FALSE for other messages and keys without a character.
BOOL TranslateMessage(const MSG* msg);
// Calls the window procedure (or the TIMERPROC of a WM_TIMER) and returns its
// result; thread messages and messages for destroyed windows return 0.
LRESULT DispatchMessage(const MSG* msg);
// WM_QUIT is returned once the calling thread's posted messages are gone.
void PostQuitMessage(int exitCode);

// Timers of the calling thread. A window timer (hwnd not null) must belong to a
// window of the calling thread and replaces a timer with the same id; a thread
// timer (hwnd null) gets a fresh id unless id names one of the thread's timers.
// Elapse is limited to USER_TIMER_MINIMUM..USER_TIMER_MAXIMUM.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// Waits for one of the handles (or all with waitAll) or for input in the
// calling thread's queue of the kinds in wakeMask. WAIT_OBJECT_0 + count means
// input is there (it is not removed); WAIT_TIMEOUT at the time-out, read on the
// replaceable clock. Input counts while it waits in the queue, not only when new.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask);

namespace gf::ui
{
// A loop that must carry on after a message handler threw (the pumping waits)
// calls this inside its catch block: the exception's type and text become the
// calling thread's handler error and one line goes to standard error.
void RecordHandlerError() noexcept;
// The calling thread's last recorded handler error; empty when none.
std::optional<gf::ErrorRecord> LastHandlerError();
void ClearHandlerError();
// What a window procedure, a timer procedure or a message loop let out is reported
// here, inside the catch block, as the framework does: RecordHandlerError, then one
// message box with the exception's text ("Out of memory." for a failed allocation;
// while that box is up, further failures of the thread only go to standard error).
// For WM_PAINT the window's update region is validated, so that a painting that
// failed is not asked for again at once. Returns the message's answer: -1 for
// WM_CREATE (the window is not made), 0 otherwise.
LRESULT ReportHandlerException(HWND hwnd, UINT message) noexcept;
// Calls proc; an exception it lets out is reported as above and its answer returned.
LRESULT CallProcGuarded(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
} // namespace gf::ui

inline BOOL PostMessageW(HWND h, UINT m, WPARAM w, LPARAM l)
{
    return PostMessage(h, m, w, l);
}
inline LRESULT SendMessageW(HWND h, UINT m, WPARAM w, LPARAM l)
{
    return SendMessage(h, m, w, l);
}
inline BOOL PeekMessageW(LPMSG msg, HWND h, UINT a, UINT b, UINT f)
{
    return PeekMessage(msg, h, a, b, f);
}
inline BOOL GetMessageW(LPMSG msg, HWND h, UINT a, UINT b)
{
    return GetMessage(msg, h, a, b);
}
inline LRESULT DispatchMessageW(const MSG* msg)
{
    return DispatchMessage(msg);
}
