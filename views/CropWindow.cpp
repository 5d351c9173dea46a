// The crop and rotation editor over the workspace.

#include "views/CropWindow.h"

#include "platform/gdi/DC.h"
#include "platform/ui/CmdUI.h"

namespace
{
constexpr COLORREF kEditorBack = RGB(80, 85, 100);

enum : UINT
{
    kCmdCropMode = 32883,
    kCmdRotateMode = 32884,
    kCmdResetRotation = 32885,
    kCmdResetAll = 32886,
    kCmdGolden = 32887,
};

class CropWindowHost : public ICropEditorHost
{
public:
    ICropWindow* CreateCropWindow() override { return new CCropWindow; }
};
} // namespace

BEGIN_MESSAGE_MAP(CCropWindow, CDialog)
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_UPDATE_COMMAND_UI_RANGE(kCmdCropMode, kCmdGolden, OnUpdateTool)
END_MESSAGE_MAP()

ICropEditorHost* GetCropWindowHost()
{
    static CropWindowHost host;
    return &host;
}

CCropWindow::CCropWindow() : CDialog(kTemplate)
{
}

CCropWindow::~CCropWindow()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

BOOL CCropWindow::CreateOverView(CDialog* window, CWnd* view)
{
    if (!window || !view || !view->GetSafeHwnd())
        return FALSE;
    RECT client;
    view->GetClientRect(&client);
    if (!window->Create(kTemplate, view))
        return FALSE;
    window->SetWindowPos(nullptr, client.left, client.top, client.right - client.left, client.bottom - client.top,
                         SWP_SHOWWINDOW | SWP_NOZORDER);
    return TRUE;
}

BOOL CCropWindow::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE, 0xE800);
    m_wndToolBar.LoadToolBar(kToolBar);
    RECT client;
    GetClientRect(&client);
    m_wndCanvas.CreateIn(this, client);
    Layout();
    return TRUE;
}

void CCropWindow::OnSize(UINT, int, int)
{
    Layout();
}

void CCropWindow::Layout()
{
    if (!m_hWnd || !m_wndToolBar.GetSafeHwnd() || !m_wndCanvas.GetSafeHwnd())
        return;
    RECT client;
    GetClientRect(&client);
    // One column of buttons.
    const CSize bar = m_wndToolBar.CalcDockingLayout(32000, LM_VERTDOCK | LM_COMMIT);
    m_wndToolBar.MoveWindow(0, 0, bar.cx, bar.cy);
    m_wndCanvas.MoveWindow(bar.cx, 0, client.right - bar.cx, client.bottom);
}

BOOL CCropWindow::OnEraseBkgnd(HDC hdc)
{
    RECT client;
    GetClientRect(&client);
    CDC dc;
    dc.Attach(hdc);
    dc.FillSolidRect(&client, kEditorBack);
    dc.Detach();
    return FALSE;
}

BOOL CCropWindow::PreTranslateMessage(MSG* msg)
{
    // Enter and Esc never close the editor.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

BOOL CCropWindow::OnCommand(WPARAM wParam, LPARAM lParam)
{
    OnToolCommand(LOWORD(wParam));
    return CDialog::OnCommand(wParam, lParam);
}

void CCropWindow::OnToolCommand(UINT id)
{
    switch (id)
    {
    case kCmdCropMode: m_wndCanvas.SetMode(0); break;
    case kCmdRotateMode: m_wndCanvas.SetMode(1); break;
    case kCmdResetRotation: m_wndCanvas.ResetRotation(); break;
    // Reset All, from the toolbar or the workspace's crop menu: crop and angle.
    case kCmdResetAll: ResetAll(); break;
    case kCmdGolden: m_wndCanvas.NextGoldenOverlay(); break;
    default: break;
    }
}

void CCropWindow::OnUpdateTool(CCmdUI* ui)
{
    ui->Enable(TRUE);
    switch (ui->m_nID)
    {
    case kCmdCropMode: ui->SetCheck(m_wndCanvas.GetMode() == 0); break;
    case kCmdRotateMode: ui->SetCheck(m_wndCanvas.GetMode() == 1); break;
    case kCmdGolden: ui->SetCheck(m_wndCanvas.GetGoldenOverlay() != 0); break;
    default: ui->SetCheck(0); break;
    }
}

void CCropWindow::SetImageAndTransform(const CQuickBitmap* picture, double left, double top, double right,
                                       double bottom, double angle)
{
    m_wndCanvas.SetSourceImage(picture);
    m_wndCanvas.SetTransform(left, top, right, bottom, angle);
}

void CCropWindow::GetTransform(double* left, double* top, double* right, double* bottom, double* angle) const
{
    m_wndCanvas.GetTransform(left, top, right, bottom, angle);
}

void CCropWindow::ResetAll()
{
    m_wndCanvas.ResetAll();
    if (m_hWnd)
        Invalidate(TRUE);
}

void CCropWindow::SetImage(const CQuickBitmap* image, const CMainImageCrop& crop, int objectId)
{
    m_nObjectID = objectId;
    SetImageAndTransform(image, crop.left, crop.top, crop.right, crop.bottom, crop.angle);
}

CMainImageCrop CCropWindow::GetCrop() const
{
    CMainImageCrop crop;
    GetTransform(&crop.left, &crop.top, &crop.right, &crop.bottom, &crop.angle);
    return crop;
}
