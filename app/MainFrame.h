#pragma once
// The program's main window: the menu bar, the "Standard" and "Tools" toolbars,
// the status bar, the tab bar, the four docking panes and the client splitter
// with the preview view above the workspace view, in the dark look of its
// themes. It takes its placement from the profile when it is made and writes
// it back, with its bars, pane layout and preview height, when it is asked to
// close; it ends the message loop when it is destroyed.
//
// It is the switchboard between the document, the views and the panes: the
// document and the views reach the panes only through its forwarders, the flow
// run's notifications reach the document through it, and commands are offered
// to the document's other views before the active one. The pane dialogs come
// from factories registered by id; until one is registered its pane stays
// empty and the forwarders to it do nothing.

#include "app/TabBar.h"
#include "document/DocumentSeams.h"
#include "objects/compose/sources/SourceHosts.h"
#include "views/PreviewSeams.h"
#include "views/ViewFrame.h"
#include "platform/base/Collections.h"
#include "platform/toolkit/CommandFrameWnd.h"
#include "platform/toolkit/ControlComboBox.h"
#include "platform/toolkit/StatusBar.h"
#include "ui/controls/BlackSplitterWnd.h"

#include <functional>
#include <memory>

class CGlowFurnaceDoc;
class CImageConnectionView;
class CPaneDlg;
class CPane2Dlg;
class CPaneBottom;

class CMainFrame : public CCommandFrameWnd,
                   public IDocFrame,
                   public IViewFrame,
                   public IPreviewFrame,
                   public IGraphRequestReceiver
{
public:
    // The pane ids.
    static constexpr UINT kImagesPane = 253;
    static constexpr UINT kAdjustmentPane = 254;
    static constexpr UINT kBrowserPane = 255;
    static constexpr UINT kQuickHelpPane = 259;
    // The welcome timer.
    static constexpr UINT_PTR kWelcomeTimer = 0;
    static constexpr UINT kWelcomeDelay = 800;

    ~CMainFrame() override;

    // Fills in the creation rectangle and style and sets ShowCommand() (and the
    // application's show command) from the profile's "Frame" section.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    using CCommandFrameWnd::LoadFrame;
    // Creates the frame without a document and shows it with ShowCommand().
    BOOL LoadFrame(LPCTSTR title);
    int ShowCommand() const { return m_showCommand; }

    CStatusBar& GetStatusBar() { return m_wndStatusBar; }
    CTabBar& GetTabBar() { return m_wndTabBar; }
    CDockingPaneManager& GetPaneManager() { return m_paneManager; }
    CBlackSplitterWnd& GetSplitter() { return m_wndSplitter; }
    // The preview row's height from the stored "splitter" setting for a client this high:
    // 312 when unset or not positive, at least 100, at most clientHeight - 80.
    static int SplitterHeight(int stored, int clientHeight);
    // The toolbar's "Find Object" box; null until the toolbar asked for it.
    CControlComboBox* GetFindCombo() const { return m_pFindCombo; }
    int IsLayoutLocked() const { return m_bLayoutLocked; }

    // Registration points. A pane factory makes the dialog a pane shows, as a
    // child of the frame (null when it cannot); it is asked when the pane is
    // first shown. The welcome and tutorial pages and the mask editor's keys are
    // handed to whoever registered for them; without one nothing happens.
    using PaneFactory = std::function<CWnd*(CMainFrame* frame, UINT paneId)>;
    static void RegisterPaneFactory(UINT paneId, PaneFactory factory);
    using PageShower = std::function<void(CMainFrame* frame)>;
    static void SetWelcomeShower(PageShower shower);
    static void SetTutorialShower(PageShower shower);
    // The open mask editor of a document takes a key: TRUE when it used it.
    using MaskKeyHandler = std::function<BOOL(CWnd* maskEditor, UINT key)>;
    static void SetMaskKeyHandler(MaskKeyHandler handler);
    // Whether each registration point above holds something (start-up checks them).
    static bool HasPaneFactory(UINT paneId);
    static bool HasWelcomeShower();
    static bool HasTutorialShower();
    static bool HasMaskKeyHandler();
    // A pane's dialog window, null before the pane was first shown.
    CWnd* GetPaneDialog(UINT paneId) const;
    // The Images pane's dialog once its window exists, else null.
    CPaneDlg* ImagesPane() const;
    // The Adjustment pane's dialog once its window exists, else null.
    CPane2Dlg* AdjustmentPane() const;
    // The Quick Access pane's dialog once its window exists, else null.
    CPaneBottom* QuickAccessPane() const;

    // The document of the frame (null: none).
    CGlowFurnaceDoc* GetActiveGlowDocument() const;
    // The workspace views of the active document, in its view order.
    std::vector<CImageConnectionView*> WorkspaceViews() const;
    // Escape in the Find Object box (from, the window that has the key): the focus
    // goes back to the workspace (to the active view while the workspace is
    // hidden). FALSE when from is not the box or its list is open.
    BOOL LeaveFindBox(HWND from);

    // An object's request to open or close its editor, handed to the workspace views.
    LRESULT OnGraphNodeRequest(CGraphNode* node, int code) override;

    // Forwarders of the document and the views.
    void SetDocument(CGlowFurnaceDoc* document) override;
    void SetStatusText(int pane, const CString& text) override;
    void ShowObjectParameters(CGraphNode* node, int flag) override;
    void ShowGroupParameters(CGraphGroup* group) override;
    void RefreshObjectHistogram(int id) override;
    void ShowObjectHelp(const CString& description, const CString& name, const CString& helpList) override;
    void RefreshMainImagePreview() override;
    void SelectMainImageName(const CString& path) override;
    void SetQuickAccessTitle(const CString& text) override;
    CWnd* GetNotifyWindow() override { return this; }
    void AddObject(int type, const CString& text, const CString& text2);
    void SetPanelSearchText(const CString& text, int flag) override;
    void ImportComponent(const CString& path) override;
    void RefreshUserLibrary();
    // Posted from any thread once the per-user folders held at start-up are filled:
    // the Objects pane lists the user's library again.
    static constexpr UINT kUserFoldersFilled = WM_APP + 0x3B0;
    // Lists the object kinds and the plug-ins the manager holds now in the Images pane.
    void RefreshObjectLists();
    void SetNavigatorRect(CView* view, double left, double top, double right, double bottom) override;
    void SetQuickAccessFiles(const CStringArray& files, const CString& folder) override;
    void RefreshQuickAccess() override;
    void InvalidateQuickAccess(BOOL erase);
    void InvalidateQuickAccess() override { InvalidateQuickAccess(TRUE); }
    void ShowHelp(const CString& topic, const CString& title, const CString& text, int objectHelp) override;
    void OpenExample(const CString& name);
    // The Find Object text, remembered at the top of the box's history.
    CString GetFindText() override;
    void SetFindText(const CString& text) override;
    void SetTabValue(int index, int value) override;
    void SelectTab(int index) override;
    void HidePreviewView() override;
    void HideWorkspaceView() override;
    void ShowAllViews() override;
    // A long run of the document's flow is going on.
    BOOL IsProcessing();
    void AfterNewProject();
    BOOL RouteKeyToMaskEditor(UINT key);
    // Locked: panes can be neither closed nor hidden, captions hidden.
    void SetPaneOptions(int locked);

    BOOL OnCmdMsg(UINT id, int code, void* extra) override;
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    int OnCreate(LPCREATESTRUCT cs);
    void OnClose();
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnMoveMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnCreateControl(WPARAM wParam, LPARAM lParam);
    LRESULT OnDockingPaneNotify(WPARAM wParam, LPARAM lParam);
    LRESULT OnProcessProgress(WPARAM wParam, LPARAM lParam);
    LRESULT OnGraphNodeRequestMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnDropFiles(WPARAM wParam, LPARAM lParam);
    LRESULT OnUserFoldersFilled(WPARAM wParam, LPARAM lParam);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    void OnTimer(UINT_PTR id);
    void OnProcessFinished();
    void OnProcessAborted();
    void OnCustomize();
    void OnResetLayout();
    void OnLockLayout();
    void OnUpdateLockLayout(CCmdUI* cmdUI);
    void OnShowImagesPane();
    void OnUpdateShowImagesPane(CCmdUI* cmdUI);
    void OnShowAdjustmentPane();
    void OnUpdateShowAdjustmentPane(CCmdUI* cmdUI);
    void OnShowQuickAccessPane();
    void OnUpdateShowQuickAccessPane(CCmdUI* cmdUI);
    void OnShowQuickHelpPane();
    void OnUpdateShowQuickHelpPane(CCmdUI* cmdUI);
    void OnShowTutorial();
    void OnUpdateShowTutorial(CCmdUI* cmdUI);
    void OnShowWelcome();
    DECLARE_MESSAGE_MAP()

private:
    void NoteNormalRect();
    void TogglePane(UINT id);
    void UpdatePaneCheck(UINT id, CCmdUI* cmdUI);

    CBlackSplitterWnd m_wndSplitter;
    DWORD m_dwLastWheel = 0; // tick of the last wheel message
    CTabBar m_wndTabBar;
    int m_bLayoutLocked = 0;
    CStatusBar m_wndStatusBar;
    // The pane dialogs, by pane: Images, Adjustment, Browser, Quick Help (they outlive the manager).
    std::unique_ptr<CWnd> m_paneDialogs[4];
    CDockingPaneManager m_paneManager;
    CControlComboBox* m_pFindCombo = nullptr; // owned by its toolbar
    CGlowFurnaceDoc* m_pDocument = nullptr; // the document whose views the client holds
    int m_showCommand = SW_SHOWMAXIMIZED;
    RECT m_normal{}; // the rectangle when neither maximised nor minimised (screen coordinates)
};
