#pragma once
// CCommandBars: the command bars of a frame (its menu bar and toolbars), the
// keyboard access to the menu bar (Alt, Alt+letter, arrows), and their saved
// state. It also holds the process's current paint manager, which every bar
// draws with.

#include "platform/toolkit/MenuBar.h"
#include "platform/toolkit/ToolBar.h"

#include <memory>
#include <vector>

class CCommandBars
{
public:
    explicit CCommandBars(CWnd* frame);
    ~CCommandBars();

    CWnd* GetSite() const { return m_frame; }
    // The menu bar, built from a menu resource; null when the menu is missing.
    CMenuBar* SetMenu(LPCTSTR title, UINT menuId);
    CMenuBar* GetMenuBar() const { return m_menuBar.get(); }
    // A new empty toolbar at a side of the frame; load it with CToolBar::LoadToolBar.
    CToolBar* Add(LPCTSTR title, BarPosition position);
    int GetCount() const { return static_cast<int>(m_toolBars.size()); }
    CToolBar* GetAt(int index) const;
    CToolBar* FindToolBar(UINT barId) const;

    // Keys for the menu bar from any window inside the frame; TRUE when the message
    // was used. Alt+letter inside a dialog is left to the dialog's controls first.
    BOOL PreTranslateMessage(MSG* msg);
    // The key menu (WM_SYSCOMMAND SC_KEYMENU): a letter opens the item that
    // underlines it, 0 puts the menu bar into keyboard mode. FALSE when unused.
    BOOL OnKeyMenu(TCHAR letter);
    // The frame is no longer the active window (a dialog came up over it, another window
    // took the keyboard): an Alt held since is no Alt alone, and the menu bar goes dark.
    void OnFrameDeactivated();
    // Which bars show and where, under a profile name; a missing, damaged or
    // foreign value leaves the bars as they are (FALSE).
    void SaveBarState(LPCTSTR profileName) const;
    BOOL LoadBarState(LPCTSTR profileName);
    // The state as bytes (what SaveBarState stores), and back.
    std::vector<BYTE> GetState() const;
    BOOL SetState(const std::vector<BYTE>& bytes);

    // The paint manager every bar draws with (the plain one until a theme is set);
    // SetPaintManager takes ownership and redraws every bar.
    static CPaintManager* GetPaintManager();
    static void SetPaintManager(CPaintManager* manager);
    // Redraws every bar and pop-up look after a change of colours.
    static void RedrawCommandBars();
    static void RegisterBar(CCommandBar* bar);
    static void UnregisterBar(CCommandBar* bar);

private:
    CWnd* m_frame;
    std::unique_ptr<CMenuBar> m_menuBar;
    std::vector<std::unique_ptr<CToolBar>> m_toolBars;
    bool m_altAlone = false; // Alt went down and nothing else since
};
