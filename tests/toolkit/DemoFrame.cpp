/*
 * Builds the demo frame and handles what the toolkit sends it. Make creates the window, status
 * bar, menu and toolbars, four docking panes and the bottom bar; OnCreateClient fills the client
 * area with a two-row splitter of ColourViews. Command ids go through OnAnyCommand into commands
 * and onCommand, and the update handlers read checkZoom and disableOpenImage, which take effect
 * when Pump runs the idle update. A pane's window is made when the pane is shown and has none yet,
 * and paneWindows owns it.
 */
#include "DemoFrame.h"
#include "tests/support/ProgramLoop.h"

#include "platform/ui/Paint.h"
#include "resources/CommandIds.h"

namespace demo
{
IMPLEMENT_DYNCREATE(ColourView, CWnd)

BEGIN_MESSAGE_MAP(ColourView, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

void ColourView::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT r;
    GetClientRect(&r);
    // Only the view whose control id is 0xE900 paints ViewTop; any other id, such as 1253 for pane
    // 253's window, paints ViewBottom.
    HBRUSH b = CreateSolidBrush(GetDlgCtrlID() == 0xE900 ? ViewTop : ViewBottom);
    FillRect(dc, &r, b);
    DeleteObject(b);
    EndPaint(m_hWnd, &ps);
}

BOOL BottomBar::Create(CWnd* parent, DWORD style, UINT id)
{
    // The style goes into m_dwStyle while the window is made WS_CHILD | WS_VISIBLE and 100 by 21;
    // its height in the layout comes from CalcFixedLayout.
    m_dwStyle = style;
    return CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 21}, parent, id);
}

namespace
{
// Every command the demo's bars can send, but the recent-files item.
constexpr UINT kFirstCommand = 0x8000;
constexpr UINT kLastCommand = 59999;
} // namespace

// The two ranges cover 0x8000 to 59999 except cmd::kFileMruFirst, so that one id never reaches
// OnAnyCommand.
BEGIN_MESSAGE_MAP(DemoFrame, CCommandFrameWnd)
ON_COMMAND_RANGE(kFirstCommand, cmd::kFileMruFirst - 1, OnAnyCommand)
ON_COMMAND_RANGE(cmd::kFileMruFirst + 1, kLastCommand, OnAnyCommand)
ON_UPDATE_COMMAND_UI(cmd::kActualPixels, OnUpdateZoom)
ON_UPDATE_COMMAND_UI(cmd::kOpenMainImage, OnUpdateOpenImage)
ON_NOTIFY(CBN_XTP_EXECUTE, cmd::kFindObjectBox, OnFind)
ON_MESSAGE(WM_CREATECONTROL, OnCreateControl)
ON_MESSAGE(WM_DOCKINGPANE_NOTIFY, OnPaneNotify)
END_MESSAGE_MAP()

DemoFrame::~DemoFrame()
{
    // Runs before the members are destroyed, so the windows go while status, panes and paneWindows
    // still exist.
    DestroyWindow();
}

BOOL DemoFrame::Make(int x, int y, int width, int height)
{
    // The frame has to exist first: the status bar and command bars below are made as its
    // children.
    if (!CreateEx(0, nullptr, u"Toolkit demo", WS_POPUP | WS_CLIPCHILDREN, RECT{x, y, x + width, y + height},
                  nullptr, 0))
        return FALSE;
    // Two panes with id 0 come before the three lock indicators; pane 0 then stretches with width
    // 500 and pane 1 is fixed at 200.
    static const UINT indicators[] = {0, 0, cmd::kIndicatorCapsLock, cmd::kIndicatorNumLock,
                                      cmd::kIndicatorScrollLock};
    if (!status.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
        !status.SetIndicators(indicators, 5))
        return FALSE;
    status.SetPaneInfo(0, 0, SBPS_STRETCH | SBPS_NOBORDERS, 500);
    status.SetPaneInfo(1, 0, SBPS_NORMAL, 200);
    if (!InitCommandBars())
        return FALSE;
    CCommandBars* bars = GetCommandBars();
    if (!bars->SetMenu(u"Menu Bar", 128))
        return FALSE;
    CToolBar* standard = bars->Add(u"Standard", xtpBarTop);
    if (!standard || !standard->LoadToolBar(128))
        return FALSE;
    CToolBar* tools = bars->Add(u"Tools", xtpBarLeft);
    if (!tools || !tools->LoadToolBar(264))
        return FALSE;
    panes.InstallDockingPanes(this);
    CDockingPane* browser = panes.CreatePane(255, RECT{0, 0, 400, 80}, xtpPaneDockBottom);
    CDockingPane* images = panes.CreatePane(253, RECT{0, 0, 200, 500}, xtpPaneDockLeft);
    CDockingPane* adjust = panes.CreatePane(254, RECT{0, 0, 200, 250}, xtpPaneDockRight);
    // The fourth pane, 259, is created relative to adjust instead of taking a side of its own.
    panes.CreatePane(259, RECT{0, 0, 100, 80}, xtpPaneDockBottom, adjust);
    images->SetOptions(3);
    adjust->SetOptions(3);
    browser->SetOptions(3);
    tabs.Create(this, CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP | CBRS_HIDE_INPLACE, 260);
    LoadAccelTable(128);
    ShowWindow(SW_SHOW);
    // Lays out bars, panes and splitter once all of them exist.
    RecalcLayout();
    return TRUE;
}

BOOL DemoFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* context)
{
    if (!splitter.CreateStatic(this, 2, 1, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST) ||
        !splitter.CreateView(0, 0, RUNTIME_CLASS(ColourView), SIZE{0, 0}, context) ||
        !splitter.CreateView(1, 0, RUNTIME_CLASS(ColourView), SIZE{0, 0}, context))
        return FALSE;
    // The top row asks for 150 pixels with minimum 0; the bottom row takes the rest.
    splitter.SetRowInfo(0, 150, 0);
    return TRUE;
}

void DemoFrame::OnAnyCommand(UINT id)
{
    commands.push_back(id);
    if (onCommand)
        onCommand(id);
}

void DemoFrame::OnUpdateZoom(CCmdUI* ui)
{
    ui->SetCheck(checkZoom);
}

void DemoFrame::OnUpdateOpenImage(CCmdUI* ui)
{
    ui->Enable(!disableOpenImage);
}

void DemoFrame::OnFind(NMHDR* header, LRESULT* result)
{
    auto* nm = reinterpret_cast<NMBARCONTROL*>(header);
    // Only notifications from a combo box are recorded and answered 1; any other leaves result
    // untouched.
    if (nm->control && nm->control->GetType() == xtpControlComboBox)
    {
        notified.push_back(header->code);
        *result = 1;
    }
}

LRESULT DemoFrame::OnCreateControl(WPARAM, LPARAM lParam)
{
    auto* request = reinterpret_cast<CREATECONTROLSTRUCT*>(lParam);
    // Answering 0 lets the bar make its own control; only the find box on bar 128 becomes a
    // 100-pixel combo box.
    if (request->id != cmd::kFindObjectBox || request->barId != 128)
        return 0;
    find = new CControlComboBox(cmd::kFindObjectBox, 100, u"Find Object");
    request->control = find;
    request->beginGroup = FALSE;
    return 1;
}

LRESULT DemoFrame::OnPaneNotify(WPARAM wParam, LPARAM lParam)
{
    auto* pane = reinterpret_cast<CDockingPane*>(lParam);
    if (wParam != XTP_DPN_SHOWWINDOW || !pane)
        return 0;
    // A pane that already holds a window is answered 1 without being recorded again.
    if (pane->GetChild())
        return 1;
    attached.push_back(pane->GetID());
    auto w = std::make_unique<ColourView>();
    // The child id is 1000 plus the pane id, e.g. 1255; paneWindows keeps the window while the
    // pane holds only its pointer.
    w->Create(nullptr, u"", WS_CHILD, RECT{0, 0, 10, 10}, this, 1000 + pane->GetID());
    pane->Attach(w.get());
    paneWindows.push_back(std::move(w));
    return 1;
}

void Pump(DemoFrame* frame)
{
    // Messages first, then the idle update refreshes command UI state; with a null frame only the
    // messages are dispatched.
    gf::testing::PumpProgramLoop();
    if (frame)
        frame->OnIdleUpdateCmdUI();
}
} // namespace demo
