#pragma once
// CDockingPaneManager: the docking panes of a frame. Panes dock at the frame's
// sides in groups (a pane created beside a neighbour joins its group, stacked
// along the side); a group docked later lies outside the earlier ones. The
// frame's layout hands the manager the room left by its bars (Layout); the
// manager places auto-hide tab strips and groups along the edges and leaves the
// rest to the client. A pane without a window asks the frame for one with
// WM_DOCKINGPANE_NOTIFY (wParam XTP_DPN_SHOWWINDOW, lParam the pane) when it
// is first shown.
//
// Panes can be closed (unless xtpPaneNoCloseable), auto-hidden into a tab strip
// (unless xtpPaneNoHideable; a click on its tab slides the pane out over the
// client, a second click hides it again), and floated in a frame of their own:
// dragging a docked pane's caption floats it, dragging a floating frame by its
// caption moves it, and dropping it at one of the main frame's edges docks it there.
// Dragging a docked pane's inner edge makes its whole group thicker or thinner.

#include "platform/toolkit/DockingPane.h"
#include "platform/toolkit/DockingPaneLayout.h"
#include "platform/toolkit/DockingPaneTheme.h"

#include <memory>
#include <vector>

#define WM_DOCKINGPANE_NOTIFY 0x2AAD
#define XTP_DPN_SHOWWINDOW 1

class CDockingPaneManager
{
public:
    CDockingPaneManager();
    ~CDockingPaneManager();
    CDockingPaneManager(const CDockingPaneManager&) = delete;
    CDockingPaneManager& operator=(const CDockingPaneManager&) = delete;

    // The frame the panes live in; its layout calls Layout.
    BOOL InstallDockingPanes(CWnd* site);
    CWnd* GetSite() const { return m_site; }

    // A pane with its docked size (the rectangle's width and height) at a side of
    // the frame, or in neighbour's group (after it, in the side's direction).
    // The title is the string of the id. Null when the id is taken.
    CDockingPane* CreatePane(UINT id, const RECT& rect, XTPDockingPaneDirection direction,
                             CDockingPane* neighbour = nullptr);
    CDockingPane* FindPane(UINT id) const;
    int GetPaneCount() const { return static_cast<int>(m_panes.size()); }

    // Shows the pane where it belongs (docked, or floating when it floats; an
    // auto-hidden pane slides out), with the focus in its window when asked.
    void ShowPane(UINT id, BOOL setFocus = TRUE);
    void ShowPane(CDockingPane* pane, BOOL setFocus = TRUE);
    void ClosePane(CDockingPane* pane);
    void ClosePane(UINT id) { ClosePane(FindPane(id)); }
    // Into the side's tab strip.
    void HidePane(CDockingPane* pane);
    void HidePane(UINT id) { HidePane(FindPane(id)); }
    // Into a frame of its own at a screen rectangle.
    void FloatPane(CDockingPane* pane, const RECT& screenRect);
    // Docked at a side of the frame, as a group of its own outside the others.
    void DockPane(CDockingPane* pane, XTPDockingPaneDirection direction);
    // The auto-hidden pane that is slid out over the client (null: none).
    CDockingPane* GetSlidOutPane() const;
    // Slides an auto-hidden pane out (or back in).
    void SlideOut(CDockingPane* pane, BOOL out);

    // Places strips and docked groups inside *rest (frame client coordinates) and
    // leaves in *rest the client's room.
    void Layout(RECT* rest);
    // Lays the frame out again and redraws every pane.
    void RecalcFrameLayout();
    void RedrawPanes();

    // The theme panes are drawn with (the plain one until set); takes ownership.
    void SetTheme(CDockingPaneTheme* theme);
    CDockingPaneTheme* GetCurrentTheme() const { return m_theme.get(); }

    // Layouts: a new one (holding the current arrangement), the current
    // arrangement taken into one, and one applied.
    std::unique_ptr<CDockingPaneLayout> CreateLayout();
    void GetLayout(CDockingPaneLayout* layout) const;
    void SetLayout(const CDockingPaneLayout* layout);
    // The arrangement the panes were created with.
    void GetDefaultLayout(CDockingPaneLayout* layout) const;

    // Where the strip of a side's auto-hidden panes is (empty when none), and a tab's rectangle.
    RECT GetAutoHideStripRect(XTPDockingPaneDirection side) const;
    RECT GetAutoHideTabRect(CDockingPane* pane) const;
    // The strip along a docked pane's inner edge (towards the client) that the
    // mouse drags to make its group wider or narrower (pane window coordinates).
    RECT GetSizingEdge(CDockingPane* pane) const;
    // The caption rectangle of a pane's window (client coordinates of that window) and its buttons.
    RECT GetCaptionRect(CDockingPane* pane) const;
    RECT GetCaptionButtonRect(CDockingPane* pane, UINT button) const;

private:
    static LRESULT PaneProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT StripProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam);
    void EnsureWindow(CDockingPane* pane);
    void PlaceContent(CDockingPane* pane);
    void NotifyShow(CDockingPane* pane);
    void PaintPane(CDockingPane* pane, HDC dc);
    void PaintFloatingFrame(CDockingPane* pane, HDC dc);
    void PaneMouse(CDockingPane* pane, UINT message, POINT pt);
    void FloatMouse(CDockingPane* pane, UINT message, POINT pt);
    void StripClick(XTPDockingPaneDirection side, POINT pt);
    void UpdateVisibility();
    bool ShowsButton(CDockingPane* pane, UINT button) const;
    // The side of the frame whose edge a screen point is near; -1 when none.
    int DockSideAt(POINT screen) const;

    CWnd* m_site = nullptr;
    std::vector<std::unique_ptr<CDockingPane>> m_panes;
    std::vector<CDockingPaneLayout::Entry> m_defaults;
    std::unique_ptr<CDockingPaneTheme> m_theme;
    HWND m_strips[4]{};
    RECT m_stripRects[4]{};
    RECT m_clientRect{};
    int m_nextOrder = 1;
    // A caption drag in progress.
    CDockingPane* m_dragPane = nullptr;
    POINT m_dragStart{};
    POINT m_dragGrab{}; // from the floating frame's corner to the cursor
    bool m_dragging = false;
    // A docked group's inner edge being dragged to resize the group.
    bool m_sizing = false;
    int m_sizingPress = 0;     // where the press was, across the group (screen coordinates)
    int m_sizingThickness = 0; // the group's thickness then
};
