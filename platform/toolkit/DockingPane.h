#pragma once
// CDockingPane: one pane of a CDockingPaneManager: its id and title, where it
// docks and how large it is there, its options (cannot be closed, cannot be
// hidden), its state (docked, auto-hidden, floating, closed) and the window it
// holds, which its owner attaches when the pane first needs it.

#include "platform/base/Geometry.h"
#include "platform/base/String.h"
#include "platform/ui/Wnd.h"

enum XTPDockingPaneDirection
{
    xtpPaneDockLeft = 0,
    xtpPaneDockRight = 1,
    xtpPaneDockTop = 2,
    xtpPaneDockBottom = 3
};

// Pane options.
#define xtpPaneNoCloseable 1
#define xtpPaneNoHideable 2

enum DockingPaneState
{
    xtpPaneStateDocked = 0,
    xtpPaneStateAutoHidden = 1,
    xtpPaneStateFloating = 2,
    xtpPaneStateClosed = 3
};

class CDockingPaneManager;

class CDockingPane
{
public:
    UINT GetID() const { return m_id; }
    CString GetTitle() const { return m_title; }
    void SetTitle(LPCTSTR title) { m_title = title; }
    DWORD GetOptions() const { return m_options; }
    void SetOptions(DWORD options) { m_options = options; }
    XTPDockingPaneDirection GetDirection() const { return m_direction; }
    // The size it takes when docked (width at the left or right, height at the top or bottom).
    CSize GetDockedSize() const { return m_size; }
    DockingPaneState GetState() const { return m_state; }
    BOOL IsClosed() const { return m_state == xtpPaneStateClosed; }
    BOOL IsHidden() const { return m_state == xtpPaneStateAutoHidden; }
    BOOL IsFloating() const { return m_state == xtpPaneStateFloating; }
    // The pane docked with it whose group it joined (0: its own group).
    UINT GetNeighbour() const { return m_neighbour; }
    RECT GetFloatingRect() const { return m_floatRect; }

    // The window shown in the pane; it becomes a child of the pane's window.
    void Attach(CWnd* content);
    // The attached window's object; null once that window is gone.
    CWnd* GetChild() const;
    // The pane's own window (caption and frame around the content); null until first shown.
    HWND GetPaneHwnd() const { return m_wnd; }
    CDockingPaneManager* GetDockingPaneManager() const { return m_manager; }

private:
    friend class CDockingPaneManager;
    friend class CDockingPaneLayout;
    CDockingPaneManager* m_manager = nullptr;
    UINT m_id = 0;
    CString m_title;
    DWORD m_options = 0;
    XTPDockingPaneDirection m_direction = xtpPaneDockLeft;
    CSize m_size;
    DockingPaneState m_state = xtpPaneStateDocked;
    UINT m_neighbour = 0;
    int m_order = 0; // when its group was docked: later groups lie outside earlier ones
    RECT m_floatRect{};
    HWND m_content = nullptr; // the attached window; its object belongs to the owner
    HWND m_wnd = nullptr;
    HWND m_floatWnd = nullptr;
    bool m_slidOut = false; // an auto-hidden pane shown over the client area
};
