#pragma once
// CWnd: the framework's window object, attached to a window handle. Messages
// reach it through its message map (the macros below), each class's entries
// first and then its base class's; what no entry takes goes to the default
// procedure (the subclassed window's old procedure, if any).

#include "platform/base/Geometry.h"
#include "platform/base/Types.h"
#include "platform/ui/CmdTarget.h"
#include "platform/ui/Input.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"

class CWnd;

struct GfMessageMapEntry
{
    UINT message;
    LRESULT (*call)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);
    // Command entries (CmdUI.h) cover the ids message..last (0: message alone) and,
    // for notifications, the code.
    UINT last = 0;
    UINT code = 0;
};

struct GfMessageMap
{
    const GfMessageMap* (*base)();
    const GfMessageMapEntry* entries; // ends with a null call
};

#define DECLARE_MESSAGE_MAP()                                                                                  \
public:                                                                                                        \
    static const GfMessageMap* StaticMessageMap();                                                             \
                                                                                                               \
protected:                                                                                                     \
    const GfMessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                 \
    const GfMessageMap* theClass::GetMessageMap() const                                                        \
    {                                                                                                          \
        return StaticMessageMap();                                                                             \
    }                                                                                                          \
    const GfMessageMap* theClass::StaticMessageMap()                                                           \
    {                                                                                                          \
        using ThisClass = theClass;                                                                            \
        using TheBaseClass = baseClass;                                                                        \
        static const GfMessageMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                                                      \
    {0, nullptr}                                                                                               \
    }                                                                                                          \
    ;                                                                                                          \
    static const GfMessageMap map{&TheBaseClass::StaticMessageMap, entries};                                   \
    return &map;                                                                                               \
    }

// LRESULT Handler(WPARAM, LPARAM), for the program's own message numbers.
#define ON_MESSAGE(message, handler)                                                                           \
    {static_cast<UINT>(message),                                                                               \
     [](CCmdTarget* w, WPARAM wp, LPARAM lp) -> LRESULT { return static_cast<ThisClass*>(w)->handler(wp, lp); }},

#define GF_ON_VOID(message, handler)                                                                           \
    {message, [](CCmdTarget* w, WPARAM, LPARAM) -> LRESULT {                                                         \
         static_cast<ThisClass*>(w)->handler();                                                                \
         return 0;                                                                                             \
     }},
#define GF_ON_MOUSE(message, handler)                                                                          \
    {message, [](CCmdTarget* w, WPARAM wp, LPARAM lp) -> LRESULT {                                                   \
         static_cast<ThisClass*>(w)->handler(static_cast<UINT>(wp), CPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp))); \
         return 0;                                                                                             \
     }},

#define ON_WM_PAINT() GF_ON_VOID(WM_PAINT, OnPaint)
#define ON_WM_DESTROY() GF_ON_VOID(WM_DESTROY, OnDestroy)
#define ON_WM_CLOSE() GF_ON_VOID(WM_CLOSE, OnClose)
#define ON_WM_MOUSEMOVE() GF_ON_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() GF_ON_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() GF_ON_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() GF_ON_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() GF_ON_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() GF_ON_MOUSE(WM_RBUTTONUP, OnRButtonUp)
// BOOL OnEraseBkgnd(CDC*) takes the device context as an HDC here.
#define ON_WM_ERASEBKGND()                                                                                     \
    {WM_ERASEBKGND, [](CCmdTarget* w, WPARAM wp, LPARAM) -> LRESULT {                                                \
         return static_cast<ThisClass*>(w)->OnEraseBkgnd(reinterpret_cast<HDC>(wp));                           \
     }},
#define ON_WM_SIZE()                                                                                           \
    {WM_SIZE, [](CCmdTarget* w, WPARAM wp, LPARAM lp) -> LRESULT {                                                   \
         static_cast<ThisClass*>(w)->OnSize(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp));                    \
         return 0;                                                                                             \
     }},
#define ON_WM_TIMER()                                                                                          \
    {WM_TIMER, [](CCmdTarget* w, WPARAM wp, LPARAM) -> LRESULT {                                                     \
         static_cast<ThisClass*>(w)->OnTimer(static_cast<UINT_PTR>(wp));                                       \
         return 0;                                                                                             \
     }},
#define ON_WM_CREATE()                                                                                         \
    {WM_CREATE, [](CCmdTarget* w, WPARAM, LPARAM lp) -> LRESULT {                                                    \
         return static_cast<ThisClass*>(w)->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lp));                   \
     }},
#define ON_WM_MOUSEWHEEL()                                                                                     \
    {WM_MOUSEWHEEL, [](CCmdTarget* w, WPARAM wp, LPARAM lp) -> LRESULT {                                             \
         return static_cast<ThisClass*>(w)->OnMouseWheel(GET_KEYSTATE_WPARAM(wp), GET_WHEEL_DELTA_WPARAM(wp),  \
                                                         CPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)));          \
     }},

// Reflection: what a control tells its parent (WM_COMMAND, WM_DRAWITEM,
// WM_MEASUREITEM, WM_HSCROLL, WM_VSCROLL, WM_CTLCOLOR*) is offered to the
// control's own object too (see CWnd::OnChildNotify); these entries take it there.
#define WM_REFLECT_BASE 0xBC00
#define WM_CTLCOLOR 0x0019
#define GF_REFLECTED_COMMAND(code) (0x10000u + static_cast<UINT>(code))
// BOOL handler(): FALSE lets the parent have the notification too.
#define ON_CONTROL_REFLECT_EX(code, handler)                                                                   \
    {GF_REFLECTED_COMMAND(code),                                                                               \
     [](CCmdTarget* w, WPARAM, LPARAM) -> LRESULT { return static_cast<ThisClass*>(w)->handler(); }},
// void handler(): the parent does not see the notification.
#define ON_CONTROL_REFLECT(code, handler)                                                                      \
    {GF_REFLECTED_COMMAND(code), [](CCmdTarget* w, WPARAM, LPARAM) -> LRESULT {                                       \
         static_cast<ThisClass*>(w)->handler();                                                                \
         return TRUE;                                                                                          \
     }},
// HBRUSH CtlColor(HDC, UINT ctlColor): a null brush leaves the answer to the parent.
#define ON_WM_CTLCOLOR_REFLECT()                                                                               \
    {WM_REFLECT_BASE + WM_CTLCOLOR, [](CCmdTarget* w, WPARAM wp, LPARAM lp) -> LRESULT {                             \
         return reinterpret_cast<LRESULT>(                                                                     \
             static_cast<ThisClass*>(w)->CtlColor(reinterpret_cast<HDC>(wp), static_cast<UINT>(lp)));           \
     }},

// RunModalLoop flags.
#define MLF_NOIDLEMSG 0x0001
#define MLF_NOKICKIDLE 0x0002
#define MLF_SHOWONIDLE 0x0004

class CWnd : public CCmdTarget
{
public:
    CWnd() = default;
    // Destroys the window it created; a window it only attached or subclassed stays.
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    // Creates a window whose messages go to this object. A null class name
    // uses the framework's own class (with double-clicks); a window of another
    // class is subclassed once created.
    virtual BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                          CWnd* parent, UINT id, LPVOID param = nullptr);
    virtual BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                        UINT id, LPVOID param = nullptr);
    virtual BOOL DestroyWindow();

    // Binds an existing window to this object without changing its procedure.
    BOOL Attach(HWND hwnd);
    HWND Detach();
    // Replaces the window's procedure so that its messages reach this object;
    // UnsubclassWindow puts the old one back and detaches.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();
    // The object attached to a handle, or null.
    static CWnd* FromHandlePermanent(HWND hwnd);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessage(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::PostMessage(m_hWnd, message, wParam, lParam);
    }
    BOOL ShowWindow(int cmd) const { return ::ShowWindow(m_hWnd, cmd); }
    BOOL EnableWindow(BOOL enable = TRUE) const { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    void Invalidate(BOOL erase = TRUE) const { ::InvalidateRect(m_hWnd, nullptr, erase); }
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE) const { ::InvalidateRect(m_hWnd, rect, erase); }
    void UpdateWindow() const { ::UpdateWindow(m_hWnd); }
    void GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
    void GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
    void MoveWindow(int x, int y, int w, int h, BOOL repaint = TRUE) const
    {
        ::MoveWindow(m_hWnd, x, y, w, h, repaint);
    }
    BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) const
    {
        return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
    }
    void SetWindowText(LPCTSTR text) const { ::SetWindowText(m_hWnd, text); }
    CWnd* SetFocus() const { return FromHandlePermanent(::SetFocus(m_hWnd)); }
    CWnd* SetCapture() const { return FromHandlePermanent(::SetCapture(m_hWnd)); }
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) const
    {
        return ::SetTimer(m_hWnd, id, elapse, proc);
    }
    BOOL KillTimer(UINT_PTR id) const { return ::KillTimer(m_hWnd, id); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    HWND GetOwnerOrParent() const;

    // Runs a message loop until EndModalLoop and returns its value; the owner
    // (or parent) and the thread's other top-level windows are disabled meanwhile
    // and enabled again afterwards (a gf::ui::ModalRun). WM_QUIT ends the loop
    // with -1 and is posted again for the outer loop.
    virtual int RunModalLoop(DWORD flags = 0);
    virtual void EndModalLoop(int result);
    virtual BOOL ContinueModal() { return m_continueModal; }

    // Called with each message before the loop translates and dispatches it;
    // TRUE when it was handled. The default handles nothing.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Offers the message to the objects of its window and its parents up to
    // `stop` (a top-level window ends the walk); TRUE when one handled it.
    static BOOL WalkPreTranslateTree(HWND stop, MSG* msg);

    // The message-map dispatch; what no entry takes goes to DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Called after WM_NCDESTROY, once the handle is gone.
    virtual void PostNcDestroy() {}
    // Called by SubclassWindow once the object is bound, before its procedure takes over.
    virtual void PreSubclassWindow() {}
    // A notification the control sent its parent (message as the parent got it);
    // TRUE when the control consumed it, *result then being the parent's answer.
    // The default offers it to the reflection entries of the message map.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    static const GfMessageMap* StaticMessageMap();

    HWND m_hWnd = nullptr;

protected:
    const GfMessageMap* GetMessageMap() const override;

    WNDPROC m_pfnSuper = nullptr; // the procedure replaced by subclassing
    bool m_created = false; // made by CreateEx: destroyed with the object
    bool m_continueModal = false;
    int m_modalResult = -1;

private:
    static LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
};

// The window object of a window for a call that takes a CWnd*, such as a dialog's
// placeholder control: the window's own object when it has one, else one made for
// the scope that lets go of the window (without destroying it) at its end.
class CWndHandle
{
public:
    explicit CWndHandle(HWND hwnd)
    {
        m_pWnd = CWnd::FromHandlePermanent(hwnd);
        if (!m_pWnd && m_scoped.Attach(hwnd))
            m_pWnd = &m_scoped;
    }
    ~CWndHandle()
    {
        if (m_pWnd == &m_scoped)
            m_scoped.Detach();
    }
    CWndHandle(const CWndHandle&) = delete;
    CWndHandle& operator=(const CWndHandle&) = delete;
    // Null when hwnd was no window.
    CWnd* Get() const { return m_pWnd; }

private:
    CWnd m_scoped;
    CWnd* m_pWnd = nullptr;
};

namespace gf::ui
{
// Offers a notification that parent received to the object of the control that
// sent it (CWnd::OnChildNotify); TRUE when that consumed it.
BOOL ReflectToChild(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
} // namespace gf::ui
