#pragma once
// A frame with everything the toolkit offers a main window: menu 128, toolbars
// 128 and 264 with the "Find Object" box, the status bar, a 21-pixel control
// bar at the bottom, the four panes and a two-row splitter; it records the
// commands and notifications it gets. Used by the headless and the on-screen tests.

#include "platform/toolkit/CommandFrameWnd.h"
#include "platform/toolkit/ControlComboBox.h"
#include "platform/toolkit/StatusBar.h"
#include "platform/ui/SplitterWnd.h"

#include <memory>
#include <functional>
#include <vector>

namespace demo
{
// A view that fills itself with one colour.
class ColourView : public CWnd
{
    DECLARE_DYNCREATE(ColourView)
public:
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};

// A bar along the bottom, 21 pixels high, as a tab bar would be.
class BottomBar : public CControlBar
{
public:
    BOOL Create(CWnd* parent, DWORD style, UINT id);
    CSize CalcFixedLayout(BOOL, BOOL) override { return CSize(32767, 21); }
};

class DemoFrame : public CCommandFrameWnd
{
public:
    ~DemoFrame() override;
    // The window at (x, y) of that size, with all its parts.
    BOOL Make(int x, int y, int width, int height);

    std::vector<UINT> commands;  // WM_COMMAND ids in the order they came
    std::function<void(UINT)> onCommand; // told of each command as it comes
    std::vector<UINT> notified;  // WM_NOTIFY codes from the find box
    std::vector<UINT> attached;  // panes that asked for their window
    BOOL checkZoom = FALSE;      // Actual Pixels shows checked
    BOOL disableOpenImage = FALSE; // Open Main Image disabled

    CStatusBar status;
    BottomBar tabs;
    CSplitterWnd splitter;
    CDockingPaneManager panes;
    CControlComboBox* find = nullptr;
    std::vector<std::unique_ptr<CWnd>> paneWindows;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    void OnAnyCommand(UINT id);
    void OnUpdateZoom(CCmdUI* ui);
    void OnUpdateOpenImage(CCmdUI* ui);
    void OnFind(NMHDR* header, LRESULT* result);
    LRESULT OnCreateControl(WPARAM, LPARAM lParam);
    LRESULT OnPaneNotify(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

// Dispatches the calling thread's messages as the program's loop does
// (pre-translation included) until none is left, then runs the idle update.
void Pump(DemoFrame* frame);

constexpr COLORREF ViewTop = RGB(30, 120, 200);
constexpr COLORREF ViewBottom = RGB(200, 120, 30);
} // namespace demo
