#include "app/MainFrame.h"
#include "platform/files/Profile.h"
#include "platform/toolkit/CustomizeSheet.h"
#include "platform/toolkit/ImageManager.h"
#include "platform/ui/Paint.h"
#include "ui/controls/BlackCommandBarsTheme.h"
#include "ui/controls/BlackDockingPaneTheme.h"
#include "ui/controls/ToolbarBitmapIcons.h"
#include "views/GlowFurnaceView.h"
#include "views/ImageConnectionView.h"

#include <algorithm>

namespace
{
constexpr DWORD FrameStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
// The rectangle a maximised frame returns to when it is restored.
constexpr RECT DefaultRect{100, 100, 1124, 868};

// Windows fill the whole screen here: the work area is the screen.
RECT WorkArea()
{
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

constexpr UINT kIndicators[] = {0, 0, 59137, 59138, 59139};
} // namespace

BEGIN_MESSAGE_MAP(CMainFrame, CCommandFrameWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_MESSAGE(WM_MOVE, OnMoveMessage)
ON_COMMAND(35001, OnCustomize)
ON_MESSAGE(WM_DOCKINGPANE_NOTIFY, OnDockingPaneNotify)
ON_MESSAGE(WM_CREATECONTROL, OnCreateControl)
END_MESSAGE_MAP()

CMainFrame::~CMainFrame()
{
    DestroyWindow();
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs)
{
    // The client splitter first (the framework frame's creation).
    if (CCommandFrameWnd::OnCreateMessage(0, reinterpret_cast<LPARAM>(cs)) == -1)
        return -1;
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_BOTTOM,
                               AFX_IDW_STATUS_BAR) ||
        !m_wndStatusBar.SetIndicators(kIndicators, 5))
        return -1;
    m_wndStatusBar.SetPaneInfo(0, 0, SBPS_STRETCH | SBPS_NOBORDERS, 500);
    m_wndStatusBar.SetPaneInfo(1, 0, SBPS_NORMAL, 200);
    // Made after the status bar, so that the layout places it just above.
    if (!m_wndTabBar.Create(this, CBRS_BOTTOM | CBRS_HIDE_INPLACE, 260))
        return -1;
    m_wndTabBar.AddTab(u"Main Flow", 32832, 0);
    m_wndTabBar.AddTab(u"Edit Inside", 32833, 1);
    if (!InitCommandBars())
        return -1;
    CCommandBars* bars = GetCommandBars();
    if (!bars->SetMenu(u"Menu Bar", 128))
        return -1;
    CToolBar* standard = bars->Add(u"Standard", xtpBarTop);
    if (!standard || !standard->LoadToolBar(128))
        return -1;
    CToolBar* tools = bars->Add(u"Tools", xtpBarLeft);
    if (!tools || !tools->LoadToolBar(264))
        return -1;
    bars->LoadBarState(u"CommandBars");
    LoadAccelTable(128);
    m_paneManager.InstallDockingPanes(this);
    CDockingPane* browser = m_paneManager.CreatePane(255, RECT{0, 0, 400, 80}, xtpPaneDockBottom);
    CDockingPane* images = m_paneManager.CreatePane(253, RECT{0, 0, 200, 500}, xtpPaneDockLeft);
    CDockingPane* adjust = m_paneManager.CreatePane(254, RECT{0, 0, 200, 250}, xtpPaneDockRight);
    m_paneManager.CreatePane(259, RECT{0, 0, 100, 80}, xtpPaneDockBottom, adjust);
    images->SetOptions(xtpPaneNoCloseable | xtpPaneNoHideable);
    adjust->SetOptions(xtpPaneNoCloseable | xtpPaneNoHideable);
    browser->SetOptions(xtpPaneNoCloseable | xtpPaneNoHideable);
    m_paneManager.ShowPane(253);
    m_paneManager.ShowPane(254);
    m_paneManager.HidePane(255);
    // The dark look: the toolbar pictures recoloured for it, then the bars' and the panes' themes
    // (the toolkit and the pane manager own them from here).
    for (UINT bitmap : {128u, 306u, 243u})
        LoadToolbarBitmapIcons(bitmap);
    CCommandBars::SetPaintManager(new CBlackCommandBarsTheme);
    m_paneManager.SetTheme(new CBlackDockingPaneTheme);
    CDockingPaneLayout layout(&m_paneManager);
    if (layout.Load(u"NormalLayout"))
        m_paneManager.SetLayout(&layout);
    // Pane captions stay hidden while the layout is locked, as it is at every start.
    m_paneManager.GetCurrentTheme()->SetShowCaption(FALSE);
    RecalcLayout();
    return 0;
}

BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* context)
{
    if (!m_wndSplitter.CreateStatic(this, 2, 1, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST) ||
        !m_wndSplitter.CreateView(0, 0, RUNTIME_CLASS(CGlowFurnaceView), SIZE{0, 0}, context) ||
        !m_wndSplitter.CreateView(1, 0, RUNTIME_CLASS(CImageConnectionView), SIZE{0, 0}, context))
        return FALSE;
    RECT client{};
    GetClientRect(&client);
    m_wndSplitter.SetRowInfo(0, SplitterHeight(static_cast<int>(GetProfileInt(u"Settings", u"splitter", 312)),
                                               client.bottom - client.top),
                             0);
    return TRUE;
}

int CMainFrame::SplitterHeight(int stored, int clientHeight)
{
    int height = stored <= 0 ? 312 : std::max(stored, 100);
    return std::min(height, clientHeight - 80);
}

LRESULT CMainFrame::OnCreateControl(WPARAM, LPARAM lParam)
{
    auto* request = reinterpret_cast<CREATECONTROLSTRUCT*>(lParam);
    if (!request || request->id != 32904 || request->barId != 128)
        return 0;
    m_pFindCombo = new CControlComboBox(32904, 100, u"Find Object");
    request->control = m_pFindCombo;
    request->beginGroup = FALSE;
    return 1;
}

LRESULT CMainFrame::OnDockingPaneNotify(WPARAM wParam, LPARAM)
{
    // The pane dialogs come later; until then the panes stay empty.
    return wParam == XTP_DPN_SHOWWINDOW ? 1 : 0;
}

void CMainFrame::OnCustomize()
{
    if (!GetCommandBars())
        return;
    CCustomizeSheet sheet(GetCommandBars());
    sheet.AddCategories(128);
    sheet.DoModal();
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    static const struct
    {
        LPCTSTR entry;
        int defaultValue;
    } keys[] = {{u"Status", -1}, {u"Top", -10}, {u"Left", -10}, {u"Bottom", -10}, {u"Right", -10}};
    int values[5] = {};
    bool missing = false;
    for (int i = 0; i < 5 && !missing; ++i)
    {
        values[i] = static_cast<int>(GetProfileInt(u"Frame", keys[i].entry, keys[i].defaultValue));
        missing = values[i] == keys[i].defaultValue;
    }
    if (missing)
    {
        m_showCommand = SW_SHOWMAXIMIZED;
        cs.x = DefaultRect.left;
        cs.y = DefaultRect.top;
        cs.cx = DefaultRect.right - DefaultRect.left;
        cs.cy = DefaultRect.bottom - DefaultRect.top;
    }
    else
    {
        const auto [status, top, left, bottom, right] = values;
        // A saved "hidden" would start a program nobody can see.
        m_showCommand = status == SW_HIDE ? SW_SHOWNORMAL : status;
        const RECT work = WorkArea();
        cs.cx = right - left;
        cs.cy = bottom - top;
        cs.x = std::min<int>(left + work.left, GetSystemMetrics(SM_CXSCREEN) - GetSystemMetrics(SM_CXICON));
        cs.y = std::min<int>(top + work.top, GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_CYICON));
    }
    cs.dwExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE);
    // The sizing frame stays, so the desktop keeps decorating the window.
    cs.style = (cs.style & ~static_cast<LONG>(WS_CAPTION)) | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    return TRUE;
}

BOOL CMainFrame::LoadFrame(LPCTSTR title)
{
    CREATESTRUCT cs{};
    cs.style = static_cast<LONG>(FrameStyle);
    cs.lpszName = title;
    if (!PreCreateWindow(cs))
        return FALSE;
    const RECT rect{cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy};
    if (!CreateEx(cs.dwExStyle, nullptr, title, static_cast<DWORD>(cs.style), rect, nullptr, 0))
        return FALSE;
    m_normal = rect;
    ShowWindow(m_showCommand);
    UpdateWindow();
    return TRUE;
}

void CMainFrame::NoteNormalRect()
{
    if (m_hWnd && !IsZoomed(m_hWnd) && !IsIconic(m_hWnd))
        GetWindowRect(&m_normal);
}

void CMainFrame::OnSize(UINT type, int, int)
{
    NoteNormalRect();
    if (type != SIZE_MINIMIZED)
        RecalcLayout();
}

LRESULT CMainFrame::OnMoveMessage(WPARAM, LPARAM)
{
    NoteNormalRect();
    return 0;
}

void CMainFrame::OnClose()
{
    // Written before anything may still cancel the close.
    if (GetCommandBars())
        GetCommandBars()->SaveBarState(u"CommandBars");
    m_paneManager.CreateLayout()->Save(u"NormalLayout");
    // A hidden row says nothing of the height the user gave the preview.
    if (m_wndSplitter.GetSafeHwnd() && m_wndSplitter.GetHiddenRow() < 0)
    {
        int height = 0, minimum = 0;
        m_wndSplitter.GetRowInfo(0, height, minimum);
        WriteProfileInt(u"Settings", u"splitter", height);
    }
    const int show = IsZoomed(m_hWnd) ? SW_SHOWMAXIMIZED : IsIconic(m_hWnd) ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
    const RECT work = WorkArea();
    WriteProfileInt(u"Frame", u"Status", show);
    WriteProfileInt(u"Frame", u"Top", m_normal.top - work.top);
    WriteProfileInt(u"Frame", u"Left", m_normal.left - work.left);
    WriteProfileInt(u"Frame", u"Bottom", m_normal.bottom - work.top);
    WriteProfileInt(u"Frame", u"Right", m_normal.right - work.left);
    DestroyWindow();
}

void CMainFrame::OnDestroy()
{
    PostQuitMessage(0);
}
