#pragma once
// The workspace view, the lower row of the main frame's splitter, in which the
// user edits the flow. The flow engine draws and hit-tests the objects; the view
// owns the window around them: a 3000 x 2000 workspace scrolled by two themed
// bars, the normal, hand and tear-and-re-connect modes with their cursors, the
// keys, the wheel, two one-shot timers, the object search, the crop and mask
// editors laid over it, drops from the desktop and from the program's own lists,
// its context menus and its commands.
//
// Workspace point = client point + scroll position, one unit per pixel.

#include "document/DocumentSeams.h"
#include "platform/base/Geometry.h"
#include "platform/base/String.h"
#include "platform/gdi/DC.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/RuntimeClass.h"
#include "platform/ui/View.h"
#include "ui/controls/BlackScrollBar.h"

class CGlowFurnaceDoc;
class CGraphMaster;
class CGraphNode;
class IViewFrame;

class CImageConnectionView : public CView, public IWorkspaceView
{
    DECLARE_DYNCREATE(CImageConnectionView)
public:
    // Interaction modes.
    static constexpr int kModeNormal = -1;
    static constexpr int kModeHand = 1;
    static constexpr int kModeTear = 2;
    // Timers: the delayed preview run and the pointer animation.
    static constexpr UINT_PTR kRefreshTimer = 10;
    static constexpr UINT_PTR kPointerTimer = 20;
    // Room taken by the scroll bars, and their thickness.
    static constexpr int kBarRoom = 12;
    static constexpr int kBarThickness = 13;

    CImageConnectionView();
    ~CImageConnectionView() override;

    CGlowFurnaceDoc* GetDocument() const;
    CGraphMaster* GetFlow() const;

    // The framework's slots.
    BOOL PreCreateWindow(CREATESTRUCT& cs);
    CWnd* GetScrollBarCtrl(int bar) const;
    BOOL PreTranslateMessage(MSG* msg) override;
    virtual void OnInitialUpdate();
    void OnDraw(CDC* dc) override;
    // The framework's DoPreparePrinting.
    BOOL OnPreparePrinting(CPrintInfo* info) override;
    // The workspace three printer dots a pixel, as OnDraw draws it, or smaller where that
    // would run it off the printable area.
    void OnPrint(CDC* dc, CPrintInfo* info) override;

    // Scrolling.
    void ScrollTo(int x, int y, BOOL now);
    void ScrollTo(int x, int y) override { ScrollTo(x, y, TRUE); }
    void ScrollToObject(int id, int flash) override;
    void UpdateScrollRanges();
    void StartRefreshTimer(UINT delayMs = kRefreshTimerMs) override;
    int GetScrollX() const { return m_nScrollX; }
    int GetScrollY() const { return m_nScrollY; }

    // Find Next: the next object whose name or search tags hold the Find Object box's text.
    void FindNext();

    // WM_GRAPHNODE_REQUEST, handed on by the main frame: code 0 toggles mask
    // editing of the sending Mask object, 3 crop editing (of the sending Image
    // object, else of the main image), 4 refreshes and runs the preview. Returns 0.
    LRESULT OnObjectNotify(CGraphNode* sender, int code);

    // The crop and mask editors over the client area.
    void BeginCropEditing(CGraphNode* image);
    void EndCropEditing(BOOL cancel) override;
    void BeginMaskEditing(CGraphNode* mask);
    void EndMaskEditing(BOOL cancel) override;
    CWnd* GetCropWindow() const { return m_pCropWindow; }

    // Drops: files from the desktop (the handle is finished here), object kinds
    // and library items from the object lists, image files from the Quick Access
    // strip. The last two read the cursor position themselves.
    void HandleDroppedFiles(HDROP drop);
    LRESULT OnDropObject(WPARAM wParam, LPARAM lParam);
    LRESULT OnDropImageFile(WPARAM wParam, LPARAM lParam);
    // What a dropped file's name makes of it (by its last four characters).
    enum DropClass
    {
        kDropIgnored,
        kDropImage,
        kDropProject,
        kDropComponent,
        kDropVirtualEffect
    };
    static DropClass ClassifyDroppedFile(const CString& name);

    // Objects added from the object lists and the document's placement points.
    void AddObjectFromPanel(int type, const CString& pluginPath);
    void ImportComponentAtCenter(const CString& path);
    CPoint GetPastePoint() const override;
    CPoint GetInsertPoint() const override;

    // Shows a menu resource's first sub-menu at a screen point ((-1, -1): the
    // window's client corner + (5, 5)). With returnCommand the chosen id is
    // returned; otherwise it is sent to the main frame and 0 is returned.
    UINT ShowContextMenu(UINT menuId, POINT point, CWnd* window, BOOL returnCommand);
    // The context menu for the view's state.
    UINT ContextMenuId() const;
    // Where a menu asked for at point opens: (-1, -1), the keyboard's menu,
    // opens at the window's client corner + (5, 5) in screen coordinates.
    static POINT ContextMenuPoint(POINT point, const CWnd* window);

    // The document's insertion of a ".vfbox" file as a Virtual Effect object
    // (TRUE when one was added and selected); set by the program, null: such
    // drops insert nothing.
    using AddVirtualEffectFn = BOOL (*)(CGlowFurnaceDoc* doc, const CString& path);
    static inline AddVirtualEffectFn m_pfnAddVirtualEffect = nullptr;

    // Members, in their order.
    int m_bDragging = 0;
    CPoint m_ptLast;
    int m_nMode = kModeNormal;
    int m_bOverSocket = 0;
    CWnd* m_pCropWindow = nullptr; // the crop editor's window, made and owned by the crop session
    int m_nSearchPos = 0;
    int m_bAutoBump = 1;
    int m_bWhiteBackground = 0;
    CSize m_szWorkspace;
    int m_nScrollY = 0;
    int m_nScrollX = 0;
    CBlackScrollBar m_wndHScroll;
    CBlackScrollBar m_wndVScroll;
    HCURSOR m_hHandCursor = nullptr;
    HCURSOR m_hSocketCursor = nullptr;
    HCURSOR m_hTearCursor = nullptr;
    HCURSOR m_hTearCopyCursor = nullptr;

    // Message handlers.
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(HDC dc);
    void OnPaint();
    LRESULT OnHScroll(WPARAM wParam, LPARAM lParam);
    LRESULT OnVScroll(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR id);
    LRESULT OnSetCursorMessage(WPARAM wParam, LPARAM lParam);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    LRESULT OnContextMenuMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnDropFilesMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnGraphNodeRequest(WPARAM wParam, LPARAM lParam);
    LRESULT OnInplaceChange(WPARAM wParam, LPARAM lParam);
    void OnFindNotify(NMHDR* header, LRESULT* result);

    // Commands.
    void OnHandTool();
    void OnNormalMode();
    void OnTearMode();
    void OnShowMainFlow();
    void OnShowInsideGroup();
    void OnFinishMaskEditing();
    void OnApplyCrop();
    void OnCancelCrop();
    void OnResetCrop();
    void OnFindNextCommand();
    void OnClearSearch();
    void OnWhiteBackground();
    void OnAutoBump();
    void OnUpdateHandTool(CCmdUI* ui);
    void OnUpdateNormalMode(CCmdUI* ui);
    void OnUpdateTearMode(CCmdUI* ui);
    void OnUpdateShowInsideGroup(CCmdUI* ui);
    void OnUpdateWhiteBackground(CCmdUI* ui);
    void OnUpdateAutoBump(CCmdUI* ui);
    void OnUpdateFindBox(CCmdUI* ui);

protected:
    DECLARE_MESSAGE_MAP()

private:
    CPoint ToWorkspace(CPoint client) const { return CPoint(client.x + m_nScrollX, client.y + m_nScrollY); }
    // The cursor in workspace coordinates.
    CPoint CursorWorkspacePoint() const;
    // Client size as the scroll ranges see it.
    void ClampScroll();
    void SetBarRange(CBlackScrollBar& bar, int max, int pos);
    void SetCursorForMode();
    void RedrawNow();
    IViewFrame* Frame() const;
    CWnd* MainFrameWnd() const;
    void SetTabValue(int tab, int value);
    void SetStatusText(const CString& text);
    // The pressed object's status-bar text after a normal-mode press.
    void ShowPressedStatus(int hit);
    // Scroll bars hidden and the preview row hidden while an editor is open; shown again.
    void HideForEditor();
    void ShowAfterEditor();
    // The document's mask editor window, cleared when it is no longer a window.
    CWnd* LiveMaskEditor();
    // The key handling of PreTranslateMessage; TRUE when the key was consumed.
    BOOL HandleKeyDown(UINT key);
    void DeleteSelection();
    BOOL MoveSelectionBy(UINT key);
    // After something was added or changed from outside: checkpoint, panels, redraw, preview.
    void FinishAdding(int panelsFlag, bool statusCounts);
    void RunPreviewIfChanged();
    void BumpNode(int id);
};
