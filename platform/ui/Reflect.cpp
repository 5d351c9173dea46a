// Reflection of control notifications to the control's own object.

#include "platform/ui/Controls.h"
#include "platform/ui/Wnd.h"

namespace
{
// The control a notification comes from; null when it names none.
HWND Sender(HWND parent, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
        // For these messages lParam carries the control's handle. A WM_COMMAND from a menu or
        // accelerator has 0 there, which names no sender.
        return reinterpret_cast<HWND>(lParam);
    case WM_DRAWITEM:
        return lParam ? reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem : nullptr;
    case WM_MEASUREITEM:
        // WM_MEASUREITEM carries only the control id in wParam, so the sender is looked up among
        // the parent's children.
        return ::GetDlgItem(parent, static_cast<int>(wParam));
    default:
        // This range covers all the WM_CTLCOLOR* messages, each of which carries the control in
        // lParam.
        if (message >= WM_CTLCOLOREDIT && message <= WM_CTLCOLORSTATIC)
            return reinterpret_cast<HWND>(lParam);
        return nullptr;
    }
}
} // namespace

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    LRESULT answer = 0;
    if (message == WM_COMMAND)
    {
        // A reflected command handler answers whether it consumed the notification.
        if (!OnWndMsg(GF_REFLECTED_COMMAND(HIWORD(wParam)), wParam, lParam, &answer) || !answer)
            return FALSE;
        *result = 0;
        return TRUE;
    }
    if (message >= WM_CTLCOLOREDIT && message <= WM_CTLCOLORSTATIC)
    {
        // The colour kind: CTLCOLOR_EDIT (1) .. CTLCOLOR_STATIC (6).
        const UINT kind = message - (WM_CTLCOLOREDIT - 1);
        // A zero answer means no brush, so the parent goes on to colour the control itself.
        if (!OnWndMsg(WM_REFLECT_BASE + WM_CTLCOLOR, wParam, kind, &answer) || !answer)
            return FALSE;
        *result = answer;
        return TRUE;
    }
    if (!OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, &answer))
        return FALSE;
    *result = message == WM_DRAWITEM || message == WM_MEASUREITEM ? TRUE : answer;
    return TRUE;
}

namespace gf::ui
{
BOOL ReflectToChild(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    HWND child = Sender(parent, message, wParam, lParam);
    // Only a direct child other than the parent itself is a sender; any other handle is left to
    // the parent.
    if (!child || child == parent || ::GetParent(child) != parent)
        return FALSE;
    // Only a window with a permanent CWnd object can take a reflected notification.
    CWnd* object = CWnd::FromHandlePermanent(child);
    return object && object->OnChildNotify(message, wParam, lParam, result);
}
} // namespace gf::ui
