#pragma once
// The mask editor laid over the workspace (or the effect player's edit
// window): a borderless child dialog with a vertical toolbar of tools and
// actions along its left edge and the painting canvas filling the rest.

#include "document/DocumentSeams.h"
#include "objects/compose/sources/SourceHosts.h"
#include "views/EditorWindow.h"
#include "views/MaskWnd.h"
#include "views/PreviewSeams.h"

class CCmdUI;
class CGraphMask;

class CMaskWindow : public CEditorWindow, public IMaskWindow, public IMaskEditorUndo, public IPreviewZoomTarget
{
public:
    static constexpr UINT kToolBar = 305;

    CMaskWindow();
    ~CMaskWindow() override;

    // IMaskWindow
    void SetImageAndMask(const CQuickBitmap* image, CQuickBitmap8* mask) override;
    void SetImage(const CQuickBitmap* image) override;
    void GetMask(CQuickBitmap8* mask) override;
    void SetBrush(CGraphNode* object, CGeneralBrush* brush) override;
    BOOL CreateOverView(CWnd* parent) override;

    // Non-zero: the key was used and goes no further.
    int HandleKey(int key);
    // IMaskEditorUndo
    BOOL CanUndo() override { return m_wndCanvas.CanUndo(); }
    BOOL CanRedo() override { return m_wndCanvas.CanRedo(); }
    void Undo() override { m_wndCanvas.Undo(); }
    void Redo() override { m_wndCanvas.Redo(); }

    // IPreviewZoomTarget: the preview view's zoom commands while the editor is open.
    void ZoomActualPixels() override { m_wndCanvas.ZoomActualPixels(); }
    void ZoomFit() override { m_wndCanvas.ZoomFit(); }
    void ZoomIn() override { m_wndCanvas.ZoomIn(); }
    void ZoomOut() override { m_wndCanvas.ZoomOut(); }
    // 1 clears, 2 inverts.
    void ResetMask(int mode);

    void OnToolCommand(UINT id) override;

    CMaskWnd& GetCanvas() { return m_wndCanvas; }

    // The Mask object being edited (not owned).
    CGraphNode* m_pOwner = nullptr;

    DECLARE_MESSAGE_MAP()

protected:
    void CreateCanvas(const RECT&) override { m_wndCanvas.CreateIn(this); }
    CWnd& Canvas() override { return m_wndCanvas; }
    void OnUpdateTool(CCmdUI* ui);

private:
    CMaskWnd m_wndCanvas;
};

// The host the program registers with SetMaskEditorHost: it makes the mask
// editor windows the Mask object lays over the workspace.
IMaskEditorHost* GetMaskWindowHost();
// The open mask editor's key handling, for the application's key routing; 0 when editor is no mask editor.
int RouteKeyToMaskWindow(CWnd* editor, int key);
