#pragma once
// CCommandFrameWnd: the frame base of a main window with command bars. Its
// layout stacks, from the outside in: the menu bar and the top toolbars (one
// row each), the control bars (status bar at the bottom, then the others such
// as a tab bar), the left and right toolbars (one column each), the docking
// panes of its docking-pane manager, and the client pane (the splitter) in what
// is left. Keys reach the menu bar before the frame's accelerators.

#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/DockingPaneManager.h"
#include "platform/ui/FrameWnd.h"

#include <memory>

class CCommandFrameWnd : public CFrameWnd
{
public:
    CCommandFrameWnd();
    ~CCommandFrameWnd() override;

    // Makes the frame's command bars (once).
    BOOL InitCommandBars();
    CCommandBars* GetCommandBars() const { return m_commandBars.get(); }
    // The docking-pane manager installed on this frame (CDockingPaneManager::InstallDockingPanes).
    CDockingPaneManager* GetDockingPaneManager() const { return m_paneManager; }
    void SetDockingPaneManager(CDockingPaneManager* manager) { m_paneManager = manager; }

    void RecalcLayout(BOOL notify = TRUE) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    // The menu bar's keys, from any window inside the frame.
    BOOL PreTranslateMenuKey(MSG* msg) override;

protected:
    // The key menu (WM_SYSCOMMAND SC_KEYMENU, from Alt+letter that no window took)
    // goes to the menu bar; the frame's deactivation ends the menu bar's keyboard mode.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    std::unique_ptr<CCommandBars> m_commandBars;
    CDockingPaneManager* m_paneManager = nullptr;
    bool m_inLayout = false;
};
