#pragma once
// The program's main window: the menu bar, the "Standard" and "Tools" toolbars,
// the status bar, the four docking panes (still empty) and the client splitter
// of two rows (still empty views), in the dark look of its themes. It takes its placement from the profile when
// it is made and writes it back, with its bars and pane layout, when it is
// closed; it ends the message loop when it is destroyed.

#include "platform/toolkit/CommandFrameWnd.h"
#include "platform/toolkit/ControlComboBox.h"
#include "platform/toolkit/StatusBar.h"
#include "app/TabBar.h"
#include "ui/controls/BlackSplitterWnd.h"

class CMainFrame : public CCommandFrameWnd
{
public:
    ~CMainFrame() override;
    // Fills in the creation rectangle and style and sets ShowCommand() from the
    // profile's "Frame" section; FALSE stops creation.
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Creates the frame and shows it with ShowCommand().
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

protected:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    int OnCreate(LPCREATESTRUCT cs);
    void OnClose();
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnMoveMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnCreateControl(WPARAM wParam, LPARAM lParam);
    LRESULT OnDockingPaneNotify(WPARAM wParam, LPARAM lParam);
    void OnCustomize();
    DECLARE_MESSAGE_MAP()

private:
    void NoteNormalRect();

    CBlackSplitterWnd m_wndSplitter;
    CStatusBar m_wndStatusBar;
    CTabBar m_wndTabBar;
    CDockingPaneManager m_paneManager;
    CControlComboBox* m_pFindCombo = nullptr; // owned by its toolbar
    int m_showCommand = SW_SHOWMAXIMIZED;
    RECT m_normal{}; // the rectangle when neither maximised nor minimised (screen coordinates)
};
