#pragma once
// CFrameWnd: a main window that holds bars along its edges and a client pane
// (the child with id AFX_IDW_PANE_FIRST) in what they leave. It routes commands
// to its active view before its own message map, keeps its menus' and bars'
// command states up to date (WM_INITMENUPOPUP and WM_IDLEUPDATECMDUI through
// CCmdUI), translates its accelerators, and shows command prompts and the idle
// text "Ready" in its status bar (the child AFX_IDW_STATUS_BAR, which takes
// pane 0's text through WM_SETTEXT). Commands nothing in the frame takes go on
// to the application.

#include "platform/base/String.h"
#include "platform/ui/ControlBar.h"
#include "platform/ui/RuntimeClass.h"

class CDocument;

class CFrameWnd : public CWnd
{
public:
    ~CFrameWnd() override;
    // Creates the frame with the first line of string resource resourceId as its
    // title; context names the document and view class the client's views get.
    // The frame is not shown yet (InitialUpdateFrame shows it). FALSE when
    // PreCreateWindow or the creation fails.
    virtual BOOL LoadFrame(UINT resourceId, DWORD style, CWnd* parent = nullptr, CCreateContext* context = nullptr);
    // Adjusts the creation values (position, size, styles); FALSE stops creation.
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Makes the document's first view active when none is, gives each of its views
    // the initial update and, with makeVisible, activates the frame.
    void InitialUpdateFrame(CDocument* document, BOOL makeVisible);
    // Shows the frame; -1 takes the application's show command (SW_SHOW without one).
    virtual void ActivateFrame(int cmdShow = -1);
    // The active view's document; null without an active view.
    CDocument* GetActiveDocument() const;
    // Lays the bars and the client pane out again; the toolkit's frame adds its own bars.
    virtual void RecalcLayout(BOOL notify = TRUE);
    // Called by WM_CREATE once the window exists; makes the client pane. FALSE stops creation.
    virtual BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context);
    // Commands go to the active view first, then to the frame's own map.
    BOOL OnCmdMsg(UINT id, int code, void* extra) override;
    // Accelerators of the frame.
    BOOL PreTranslateMessage(MSG* msg) override;
    // Keys for the frame's menu, offered (by the application's message loop) before
    // the window with the keyboard sees them, wherever inside the frame that is;
    // TRUE when used. A frame without a menu of its own takes none.
    virtual BOOL PreTranslateMenuKey(MSG*) { return FALSE; }

    // Idle time: every bar inside the frame updates its commands; the status bar shows "Ready"
    // unless a prompt is on show. The message loop calls it when its queue is empty.
    virtual void OnIdleUpdateCmdUI();
    // The prompt of a command (the text before the line break of its string) or
    // the idle text for AFX_IDS_IDLEMESSAGE, in the status bar's first pane.
    void SetMessageText(UINT id);
    void SetMessageText(LPCTSTR text);
    // The status-bar prompt of a command id: its string up to the line break.
    static CString CommandPrompt(UINT id);
    // The window title after the document's title changed: "<document> - <title
    // the frame was made with>", or that title alone without a document.
    virtual void OnUpdateFrameTitle(CDocument* document);

    CWnd* GetActiveView() const { return m_pViewActive; }
    // Makes view the active view, the one commands reach first. With notify the
    // view that loses and the view that gains the place hear it through
    // OnActivateView (which gives the new one the focus); a view clicked or
    // focused inside the frame calls this itself.
    void SetActiveView(CWnd* view, BOOL notify = TRUE);
    BOOL LoadAccelTable(UINT id);
    HACCEL GetAccelTable() const { return m_hAccelTable; }
    // The client rectangle that the layout left for the client pane.
    RECT GetPaneRect() const { return m_paneRect; }

    static const GfMessageMap* StaticMessageMap();

protected:
    const GfMessageMap* GetMessageMap() const override;
    LRESULT OnCreateMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnSizeMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnInitMenuPopupMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    LRESULT OnDestroyMessage(WPARAM wParam, LPARAM lParam);
    // Places the client pane (AFX_IDW_PANE_FIRST) over rect.
    void PlaceClientPane(const RECT& rect);
    // The bar toggles AFX_IDW_TOOLBAR and AFX_IDW_STATUS_BAR: the frame's child bar of
    // that id is shown or hidden, and checked while shown; without one the command has
    // no handler. TRUE when taken.
    BOOL OnBarCommand(UINT id, int code, void* extra);

    CWnd* m_pViewActive = nullptr;
    HACCEL m_hAccelTable = nullptr;
    UINT m_nIDTracking = 0;     // the command whose prompt is shown (0: the idle text)
    bool m_idleShown = false;   // the idle text is in the status bar
    RECT m_paneRect{};
    CCreateContext* m_pContext = nullptr; // for OnCreateClient, set by the caller of CreateEx
    CString m_strTitle; // the title the frame was made with (the program's name)
    bool m_titleKnown = false;
};
