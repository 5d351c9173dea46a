#pragma once
// The shell of the editors laid over the workspace (crop, mask): a borderless
// child dialog from the editors' template with a vertical toolbar along its left
// edge and the editor's canvas filling the rest. Enter and Esc never close it;
// every command goes to OnToolCommand first.

#include "platform/toolkit/ToolBar.h"
#include "platform/ui/Dialog.h"

class CEditorWindow : public CDialog
{
public:
    static constexpr UINT kTemplate = 296;

    explicit CEditorWindow(UINT toolBarId);

    // Creates window from the editors' template as a child of view, over its whole
    // client area and shown; the creation result (nothing placed on failure).
    static BOOL CreateOverView(CDialog* window, CWnd* view);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    virtual void OnToolCommand(UINT id) = 0;

    CToolBar& GetToolBar() { return m_wndToolBar; }

protected:
    // Creates the canvas as a child of this window, filling rect.
    virtual void CreateCanvas(const RECT& rect) = 0;
    virtual CWnd& Canvas() = 0;
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(HDC hdc);
    void Layout();
    DECLARE_MESSAGE_MAP()

    CToolBar m_wndToolBar;

private:
    UINT m_nToolBar;
};
