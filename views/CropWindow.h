#pragma once
// The crop and rotation editor laid over the workspace: a borderless child
// dialog with a vertical toolbar along its left edge and the canvas filling the
// rest. The workspace reads the five values back when the edit is applied.

#include "objects/compose/CropEditing.h"
#include "platform/toolkit/ToolBar.h"
#include "platform/ui/Dialog.h"
#include "views/CropWnd.h"

class CCmdUI;

class CCropWindow : public CDialog, public ICropWindow
{
public:
    static constexpr UINT kTemplate = 296;
    static constexpr UINT kToolBar = 306;

    CCropWindow();
    ~CCropWindow() override;

    // Creates window from the editors' template as a child of view, over its whole
    // client area and shown; the creation result (nothing placed on failure).
    static BOOL CreateOverView(CDialog* window, CWnd* view);

    // The uncropped picture and the five values; the preview is built at the next paint.
    void SetImageAndTransform(const CQuickBitmap* picture, double left, double top, double right, double bottom,
                              double angle);
    void GetTransform(double* left, double* top, double* right, double* bottom, double* angle) const;
    // The whole picture and no rotation.
    void ResetAll();

    // ICropWindow
    void SetImage(const CQuickBitmap* image, const CMainImageCrop& crop, int objectId) override;
    CMainImageCrop GetCrop() const override;
    BOOL CreateOverView(CWnd* parent) override { return CreateOverView(this, parent); }

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    virtual void OnToolCommand(UINT id);

    CCropWnd& GetCanvas() { return m_wndCanvas; }
    CToolBar& GetToolBar() { return m_wndToolBar; }

    // The Image object being cropped; 0 for the main image.
    int m_nObjectID = 0;

    DECLARE_MESSAGE_MAP()

protected:
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(HDC hdc);
    void OnUpdateTool(CCmdUI* ui);
    void Layout();

private:
    CCropWnd m_wndCanvas;
    CToolBar m_wndToolBar;
};

// The host the program registers with SetCropEditorHost: it makes the crop
// editor windows the workspace lays over itself.
ICropEditorHost* GetCropWindowHost();
