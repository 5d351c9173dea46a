#pragma once
// The crop and rotation editor laid over the workspace: a borderless child
// dialog with a vertical toolbar along its left edge and the canvas filling the
// rest. The workspace reads the five values back when the edit is applied.

#include "objects/compose/sources/CropEditing.h"
#include "views/CropWnd.h"
#include "views/EditorWindow.h"

class CCmdUI;

class CCropWindow : public CEditorWindow, public ICropWindow
{
public:
    static constexpr UINT kToolBar = 306;

    CCropWindow();
    ~CCropWindow() override;

    using CEditorWindow::CreateOverView;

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

    void OnToolCommand(UINT id) override;

    CCropWnd& GetCanvas() { return m_wndCanvas; }

    // The Image object being cropped; 0 for the main image.
    int m_nObjectID = 0;

    DECLARE_MESSAGE_MAP()

protected:
    void CreateCanvas(const RECT& rect) override { m_wndCanvas.CreateIn(this, rect); }
    CWnd& Canvas() override { return m_wndCanvas; }
    void OnUpdateTool(CCmdUI* ui);

private:
    CCropWnd m_wndCanvas;
};

// The host the program registers with SetCropEditorHost: it makes the crop
// editor windows the workspace lays over itself.
ICropEditorHost* GetCropWindowHost();
