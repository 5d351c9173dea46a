// The mask editor over the workspace.

#include "views/MaskWindow.h"

#include "platform/gdi/DC.h"
#include "platform/ui/CmdUI.h"
#include "views/CropWindow.h"

namespace
{
constexpr COLORREF kMaskEditorBack = RGB(80, 85, 100);

// Toolbar commands and the canvas tools they choose.
struct MaskToolCommand
{
    UINT command;
    int tool;
};
constexpr MaskToolCommand kMaskTools[] = {{32870, 0}, {32871, 1}, {32869, 5}, {32867, 4}, {32868, 3},
                                          {32872, 2}, {32873, 6}, {32874, 7}, {32875, 8}};
constexpr UINT kCmdInvert = 32891;
constexpr UINT kCmdClear = 32893;

class MaskWindowHost : public IMaskEditorHost
{
public:
    IMaskWindow* CreateMaskWindow() override { return new CMaskWindow; }
};
} // namespace

BEGIN_MESSAGE_MAP(CMaskWindow, CDialog)
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_UPDATE_COMMAND_UI_RANGE(32867, 32875, OnUpdateTool)
ON_UPDATE_COMMAND_UI_RANGE(32891, 32893, OnUpdateTool)
END_MESSAGE_MAP()

IMaskEditorHost* GetMaskWindowHost()
{
    static MaskWindowHost host;
    return &host;
}

int RouteKeyToMaskWindow(CWnd* editor, int key)
{
    auto* window = dynamic_cast<CMaskWindow*>(editor);
    return window && ::IsWindow(window->GetSafeHwnd()) ? window->HandleKey(key) : 0;
}

CMaskWindow::CMaskWindow() : CDialog(CCropWindow::kTemplate)
{
}

CMaskWindow::~CMaskWindow()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

BOOL CMaskWindow::CreateOverView(CWnd* parent)
{
    return CCropWindow::CreateOverView(this, parent);
}

BOOL CMaskWindow::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE, 0xE800);
    m_wndToolBar.LoadToolBar(kToolBar);
    m_wndCanvas.CreateIn(this);
    Layout();
    return TRUE;
}

void CMaskWindow::OnSize(UINT, int, int)
{
    Layout();
}

void CMaskWindow::Layout()
{
    if (!m_hWnd || !m_wndToolBar.GetSafeHwnd() || !m_wndCanvas.GetSafeHwnd())
        return;
    RECT client;
    GetClientRect(&client);
    const CSize bar = m_wndToolBar.CalcDockingLayout(32000, LM_VERTDOCK | LM_COMMIT);
    m_wndToolBar.MoveWindow(0, 0, bar.cx, bar.cy);
    m_wndCanvas.MoveWindow(bar.cx, 0, client.right - bar.cx, client.bottom);
}

BOOL CMaskWindow::OnEraseBkgnd(HDC hdc)
{
    RECT client;
    GetClientRect(&client);
    CDC dc;
    dc.Attach(hdc);
    dc.FillSolidRect(&client, kMaskEditorBack);
    dc.Detach();
    return FALSE;
}

BOOL CMaskWindow::PreTranslateMessage(MSG* msg)
{
    // Enter and Esc never close the editor (the canvas has had them through the application's key routing).
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

BOOL CMaskWindow::OnCommand(WPARAM wParam, LPARAM lParam)
{
    OnToolCommand(LOWORD(wParam));
    return CDialog::OnCommand(wParam, lParam);
}

void CMaskWindow::OnToolCommand(UINT id)
{
    if (m_wndToolBar.GetSafeHwnd())
        for (int i = 0; i < m_wndToolBar.GetControlCount(); ++i)
            if (CBarControl* control = m_wndToolBar.GetControl(i); control->GetID() != id)
                control->SetPressed(FALSE);
    for (const MaskToolCommand& t : kMaskTools)
        if (t.command == id)
        {
            m_wndCanvas.SetTool(t.tool);
            return;
        }
    if (id == kCmdInvert)
        ResetMask(2);
    else if (id == kCmdClear)
        ResetMask(1);
}

void CMaskWindow::OnUpdateTool(CCmdUI* ui)
{
    ui->Enable(TRUE);
    for (const MaskToolCommand& t : kMaskTools)
        if (t.command == ui->m_nID)
        {
            ui->SetCheck(m_wndCanvas.GetTool() == t.tool);
            return;
        }
}

void CMaskWindow::ResetMask(int mode)
{
    if (mode == 1)
        m_wndCanvas.ClearMask();
    else if (mode == 2)
        m_wndCanvas.InvertMask();
}

int CMaskWindow::HandleKey(int key)
{
    return m_wndCanvas.HandleKey(key);
}

void CMaskWindow::SetImageAndMask(const CQuickBitmap* image, CQuickBitmap8* mask)
{
    m_wndCanvas.SetImageAndMask(image, mask);
}

void CMaskWindow::SetImage(const CQuickBitmap* image)
{
    m_wndCanvas.SetImage(image);
}

void CMaskWindow::GetMask(CQuickBitmap8* mask)
{
    m_wndCanvas.GetMask(mask);
}

void CMaskWindow::SetBrush(CGraphNode* object, CGeneralBrush* brush)
{
    m_pOwner = object;
    m_wndCanvas.SetBrush(brush);
}
