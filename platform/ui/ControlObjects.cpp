// The framework's objects over the standard controls.

#include "platform/ui/ControlObjects.h"

#include "platform/ui/Dialog.h"

// Only WM_DRAWITEM is handled here. Any other reflected message goes to CWnd. The TRUE result
// tells the sender that the item was drawn.
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message != WM_DRAWITEM)
        return CWnd::OnChildNotify(message, wParam, lParam, result);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    *result = TRUE;
    return TRUE;
}

// List boxes answer both drawing and measuring. Each sets *result to TRUE; anything else falls
// through to CWnd.
BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_DRAWITEM)
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    else if (message == WM_MEASUREITEM)
        MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
    else
        return CWnd::OnChildNotify(message, wParam, lParam, result);
    *result = TRUE;
    return TRUE;
}

namespace
{
// A tool of wnd: with neither rect nor id the whole window is the tool.
TOOLINFO Tool(CWnd* wnd, UINT_PTR id, LPCRECT rect, LPCTSTR text)
{
    // The zero initialisation leaves uFlags and rect empty unless set below.
    TOOLINFO ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = wnd ? wnd->m_hWnd : nullptr;
    ti.uId = id;
    // A given rect makes a rectangle tool with id. No rect and no id makes the window itself the
    // tool, keyed by its handle. No rect with a nonzero id sets neither.
    if (rect)
        ti.rect = *rect;
    else if (wnd && !id)
    {
        ti.uFlags = TTF_IDISHWND;
        ti.uId = reinterpret_cast<UINT_PTR>(wnd->m_hWnd);
    }
    ti.lpszText = const_cast<LPTSTR>(text);
    return ti;
}
} // namespace

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style)
{
    // Registers the framework's control classes first, so the tooltip class name can be created.
    gf::ui::RegisterControlClasses();
    return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | style, RECT{0, 0, 0, 0}, parent, 0);
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCTSTR text, LPCRECT rect, UINT_PTR id) const
{
    TOOLINFO ti = Tool(wnd, id, rect, text);
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
}
