// The crop and rotation editor over the workspace.

#include "views/CropWindow.h"

#include "platform/gdi/DC.h"
#include "platform/ui/CmdUI.h"
#include "resources/CommandIds.h"

namespace
{

// Each CreateCropWindow call returns a new CCropWindow, which the host does not keep.
class CropWindowHost : public ICropEditorHost
{
public:
    ICropWindow* CreateCropWindow() override { return new CCropWindow; }
};
} // namespace

BEGIN_MESSAGE_MAP(CCropWindow, CEditorWindow)
ON_UPDATE_COMMAND_UI_RANGE(cmd::kCropMode, cmd::kCropGolden, OnUpdateTool)
END_MESSAGE_MAP()

ICropEditorHost* GetCropWindowHost()
{
    // A function-local static: one host for the whole program, built on the first call.
    static CropWindowHost host;
    return &host;
}

CCropWindow::CCropWindow() : CEditorWindow(kToolBar)
{
}

CCropWindow::~CCropWindow()
{
    // The window is destroyed here while it still exists, which also destroys the canvas child
    // window before the members go.
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

void CCropWindow::OnToolCommand(UINT id)
{
    switch (id)
    {
    // Mode 0 is the crop rectangle and mode 1 the rotation; the canvas draws and handles presses
    // by this value.
    case cmd::kCropMode: m_wndCanvas.SetMode(0); break;
    case cmd::kCropRotateMode: m_wndCanvas.SetMode(1); break;
    // Reset Rotation keeps the crop rectangle and clears only the angle.
    case cmd::kCropResetRotation: m_wndCanvas.ResetRotation(); break;
    // Reset All, from the toolbar or the workspace's crop menu: crop and angle.
    case cmd::kCropResetAll: ResetAll(); break;
    case cmd::kCropGolden: m_wndCanvas.NextGoldenOverlay(); break;
    default: break;
    }
}

// Every tool is enabled; only the two modes and the golden overlay can show a check, and the reset
// commands always show none.
void CCropWindow::OnUpdateTool(CCmdUI* ui)
{
    ui->Enable(TRUE);
    switch (ui->m_nID)
    {
    case cmd::kCropMode: ui->SetCheck(m_wndCanvas.GetMode() == 0); break;
    case cmd::kCropRotateMode: ui->SetCheck(m_wndCanvas.GetMode() == 1); break;
    case cmd::kCropGolden: ui->SetCheck(m_wndCanvas.GetGoldenOverlay() != 0); break;
    default: ui->SetCheck(0); break;
    }
}

void CCropWindow::SetImageAndTransform(const CQuickBitmap* picture, double left, double top, double right,
                                       double bottom, double angle)
{
    m_wndCanvas.SetSourceImage(picture);
    // Image first: SetSourceImage frees the old preview, then SetTransform stores the values and
    // asks for a repaint.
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
    // The crop's five values go in the order left, top, right, bottom, angle.
    SetImageAndTransform(image, crop.left, crop.top, crop.right, crop.bottom, crop.angle);
}

CMainImageCrop CCropWindow::GetCrop() const
{
    CMainImageCrop crop;
    GetTransform(&crop.left, &crop.top, &crop.right, &crop.bottom, &crop.angle);
    return crop;
}
