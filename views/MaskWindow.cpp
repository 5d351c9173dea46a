// The mask editor over the workspace.

#include "views/MaskWindow.h"

#include "platform/gdi/DC.h"
#include "platform/ui/CmdUI.h"
#include "resources/CommandIds.h"
#include "views/CropWindow.h"

namespace
{

// Toolbar commands and the canvas tools they choose.
struct MaskToolCommand
{
    UINT command;
    int tool;
};
// OnToolCommand and OnUpdateTool both scan this table, so one entry gives a command both tool
// selection and check state.
constexpr MaskToolCommand kMaskTools[] = {
    {cmd::kMaskPaint, 0},          {cmd::kMaskErase, 1},      {cmd::kMaskLive, 5},
    {cmd::kMaskMagicWand, 4},      {cmd::kMaskFromColor, 3},  {cmd::kMaskMoveImage, 2},
    {cmd::kMaskMarkBackground, 6}, {cmd::kMaskMarkObject, 7}, {cmd::kMaskRecognize, 8}};

class MaskWindowHost : public IMaskEditorHost
{
public:
    // Each call makes a new window; ownership passes to the caller.
    IMaskWindow* CreateMaskWindow() override { return new CMaskWindow; }
};
} // namespace

// The ranges cover every command ID between their bounds. An ID there with no table entry is
// enabled but never checked.
BEGIN_MESSAGE_MAP(CMaskWindow, CEditorWindow)
ON_UPDATE_COMMAND_UI_RANGE(cmd::kMaskMagicWand, cmd::kMaskRecognize, OnUpdateTool)
ON_UPDATE_COMMAND_UI_RANGE(cmd::kMaskInvert, cmd::kMaskClear, OnUpdateTool)
END_MESSAGE_MAP()

IMaskEditorHost* GetMaskWindowHost()
{
    // One function-local host serves the whole program run.
    static MaskWindowHost host;
    return &host;
}

int RouteKeyToMaskWindow(CWnd* editor, int key)
{
    auto* window = dynamic_cast<CMaskWindow*>(editor);
    // The result is 0 when the editor is not a mask window or its window is gone.
    return window && ::IsWindow(window->GetSafeHwnd()) ? window->HandleKey(key) : 0;
}

CMaskWindow::CMaskWindow() : CEditorWindow(kToolBar)
{
}

CMaskWindow::~CMaskWindow()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

BOOL CMaskWindow::CreateOverView(CWnd* parent)
{
    return CEditorWindow::CreateOverView(this, parent);
}

void CMaskWindow::OnToolCommand(UINT id)
{
    // Every other toolbar button is released, so tools behave like radio buttons.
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
    // Invert and clear are actions, not tools, so the canvas keeps its current tool.
    if (id == cmd::kMaskInvert)
        ResetMask(2);
    else if (id == cmd::kMaskClear)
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
    // Modes other than 1 and 2 do nothing.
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
