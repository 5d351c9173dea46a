/*
 * Runs the shell dialog shared by the editors. OnInitDialog creates the toolbar from the resource
 * id given to the constructor, has the subclass create its canvas over the whole client area, and
 * then calls Layout. Layout puts the toolbar in a single column at the left and stretches the
 * canvas over the rest; OnSize calls Layout again on each resize. The background is filled with a
 * fixed colour, and every command reaches OnToolCommand before the dialog's own handling.
 */
#include "views/EditorWindow.h"

#include "platform/gdi/DC.h"
#include "platform/ui/Input.h"

namespace
{
constexpr COLORREF kEditorWindowBack = RGB(80, 85, 100);
} // namespace

BEGIN_MESSAGE_MAP(CEditorWindow, CDialog)
ON_WM_SIZE()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CEditorWindow::CEditorWindow(UINT toolBarId) : CDialog(kTemplate), m_nToolBar(toolBarId)
{
}

BOOL CEditorWindow::CreateOverView(CDialog* window, CWnd* view)
{
    // Returns FALSE and creates nothing when either pointer is null or the view has no window yet.
    if (!window || !view || !view->GetSafeHwnd())
        return FALSE;
    RECT client;
    // The client rectangle starts at 0,0, so the editor is placed at the view's top-left corner
    // and takes its full size.
    view->GetClientRect(&client);
    if (!window->Create(kTemplate, view))
        return FALSE;
    window->SetWindowPos(nullptr, client.left, client.top, client.right - client.left, client.bottom - client.top,
                         SWP_SHOWWINDOW | SWP_NOZORDER);
    return TRUE;
}

BOOL CEditorWindow::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE, 0xE800);
    m_wndToolBar.LoadToolBar(m_nToolBar);
    RECT client;
    GetClientRect(&client);
    // The canvas must exist before Layout runs. Layout returns early until both the toolbar and
    // the canvas have windows, so any WM_SIZE that arrives during creation does nothing.
    CreateCanvas(client);
    Layout();
    return TRUE;
}

void CEditorWindow::OnSize(UINT, int, int)
{
    Layout();
}

void CEditorWindow::Layout()
{
    if (!m_hWnd || !m_wndToolBar.GetSafeHwnd() || !Canvas().GetSafeHwnd())
        return;
    RECT client;
    GetClientRect(&client);
    // One column of buttons.
    const CSize bar = m_wndToolBar.CalcDockingLayout(32000, LM_VERTDOCK | LM_COMMIT);
    // For example, if the bar reports 40 by 600, the toolbar takes 0,0 to 40,600 and the canvas
    // starts at x 40 with the client's width minus 40 and the full height.
    m_wndToolBar.MoveWindow(0, 0, bar.cx, bar.cy);
    Canvas().MoveWindow(bar.cx, 0, client.right - bar.cx, client.bottom);
}

BOOL CEditorWindow::OnEraseBkgnd(HDC hdc)
{
    RECT client;
    GetClientRect(&client);
    CDC dc;
    dc.Attach(hdc);
    dc.FillSolidRect(&client, kEditorWindowBack);
    dc.Detach();
    return FALSE;
}

BOOL CEditorWindow::PreTranslateMessage(MSG* msg)
{
    // Enter and Esc never close the editor (the mask canvas has had them through the
    // application's key routing).
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

BOOL CEditorWindow::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only the low word, the command id, goes to the editor. The dialog's default handling still
    // runs afterwards with the full parameters.
    OnToolCommand(LOWORD(wParam));
    return CDialog::OnCommand(wParam, lParam);
}
