/*
 * Runs the program's main window. Creation builds the status bar, a tab bar, the command bars and
 * four docking panes, and splits the client area into a preview view over a workspace view.
 * Placement, bar state, pane layout and splitter height are read from the profile at start and
 * written back in OnClose. Commands, keys, wheel bursts, drops and the flow run's notifications go
 * on to the document's views. Calls meant for a pane go to the dialog that a registered factory
 * builds the first time the pane shows; until then those calls are dropped. The factories, the
 * welcome and tutorial page showers and the mask key handler live in function-local statics set
 * through static setters, so they can be registered before any frame exists.
 */
#include "app/MainFrame.h"
#include "app/HelpPaneDlg.h"
#include "app/Pane2Dlg.h"
#include "app/PaneBottom.h"
#include "app/PaneDlg.h"
#include "app/GlowFurnaceApp.h"
#include "app/SplashWnd.h"
#include "document/GlowFurnaceDoc.h"
#include "flow/GraphConstants.h"
#include "platform/base/Time.h"
#include "platform/files/Profile.h"
#include "platform/files/Programs.h"
#include "platform/toolkit/CustomizeSheet.h"
#include "platform/toolkit/ImageManager.h"
#include "platform/ui/AppMessages.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Print.h"
#include "resources/CommandIds.h"
#include "ui/controls/BlackCommandBarsTheme.h"
#include "ui/controls/BlackDlg.h"
#include "ui/controls/BlackDockingPaneTheme.h"
#include "ui/controls/ToolbarBitmapIcons.h"
#include "views/GlowFurnaceView.h"
#include "views/ImageConnectionView.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace
{
// The style LoadFrame starts from. PreCreateWindow then clears WS_CAPTION, so the window is
// created with the sizing frame and system menu but no caption bar.
constexpr DWORD FrameStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
// The rectangle a maximised frame returns to when it is restored.
constexpr RECT DefaultRect{100, 100, 1124, 868};

// Windows fill the whole screen here: the work area is the screen.
RECT WorkArea()
{
    // Because the origin is always 0,0, the work-area offsets added in PreCreateWindow and
    // subtracted in OnClose change nothing, and the saved frame values are screen coordinates.
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// Two text panes with id 0 come first, then the lock-key indicators. OnCreate makes pane 0 the
// stretching message pane and gives pane 1 a fixed width of 200.
constexpr UINT kIndicators[] = {0, 0, cmd::kIndicatorCapsLock, cmd::kIndicatorNumLock,
                                cmd::kIndicatorScrollLock};
// The position of an id in this array is its slot in m_paneDialogs. PaneSlot and SetPaneOptions
// both walk this same order.
constexpr UINT kPaneIds[] = {CMainFrame::kImagesPane, CMainFrame::kAdjustmentPane, CMainFrame::kBrowserPane,
                             CMainFrame::kQuickHelpPane};
// A wheel message closer than this to the one before belongs to the same burst.
constexpr DWORD kWheelBurstMs = 30;

// The map is a function-local static, so it is built on first use and a factory registered at any
// time, even during static initialisation, finds it ready.
std::map<UINT, CMainFrame::PaneFactory>& PaneFactories()
{
    static std::map<UINT, CMainFrame::PaneFactory> factories;
    return factories;
}
CMainFrame::PageShower& WelcomeShower()
{
    static CMainFrame::PageShower shower;
    return shower;
}
CMainFrame::PageShower& TutorialShower()
{
    static CMainFrame::PageShower shower;
    return shower;
}
CMainFrame::MaskKeyHandler& MaskKeys()
{
    static CMainFrame::MaskKeyHandler handler;
    return handler;
}

// Gives the m_paneDialogs slot for a pane id, or -1 for any id outside kPaneIds. The bound 4 is
// the count of kPaneIds.
int PaneSlot(UINT id)
{
    for (int i = 0; i < 4; ++i)
        if (kPaneIds[i] == id)
            return i;
    return -1;
}

// Some part of the rectangle lies on the screen.
bool OnScreen(const RECT& r)
{
    // Example: the saved rectangle -500,-500,-10,-10 has right -10, which is not greater than
    // work.left 0, so it is off screen. An empty or inverted rectangle fails the first two tests.
    const RECT work = WorkArea();
    return r.right > r.left && r.bottom > r.top && r.left < work.right && r.right > work.left &&
           r.top < work.bottom && r.bottom > work.top;
}
} // namespace

BEGIN_MESSAGE_MAP(CMainFrame, CCommandFrameWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_MESSAGE(WM_MOVE, OnMoveMessage)
ON_COMMAND(cmd::kResetLayout, OnResetLayout)
ON_MESSAGE(WM_DROPFILES, OnDropFiles)
ON_COMMAND(cmd::kShowQuickHelpPane, OnShowQuickHelpPane)
ON_UPDATE_COMMAND_UI(cmd::kShowQuickHelpPane, OnUpdateShowQuickHelpPane)
ON_COMMAND(cmd::kShowImagesPane, OnShowImagesPane)
ON_UPDATE_COMMAND_UI(cmd::kShowImagesPane, OnUpdateShowImagesPane)
ON_COMMAND(cmd::kShowAdjustmentPane, OnShowAdjustmentPane)
ON_UPDATE_COMMAND_UI(cmd::kShowAdjustmentPane, OnUpdateShowAdjustmentPane)
ON_WM_TIMER()
ON_COMMAND(cmd::kShowTutorial, OnShowTutorial)
ON_UPDATE_COMMAND_UI(cmd::kShowTutorial, OnUpdateShowTutorial)
ON_WM_MOUSEWHEEL()
ON_COMMAND(PROCESSFINISHED, OnProcessFinished)
ON_COMMAND(PROCESSABORTED, OnProcessAborted)
ON_COMMAND(cmd::kShowQuickAccessPane, OnShowQuickAccessPane)
ON_UPDATE_COMMAND_UI(cmd::kShowQuickAccessPane, OnUpdateShowQuickAccessPane)
ON_COMMAND(cmd::kLockLayout, OnLockLayout)
ON_UPDATE_COMMAND_UI(cmd::kLockLayout, OnUpdateLockLayout)
ON_COMMAND(cmd::kCustomize, OnCustomize)
ON_MESSAGE(WM_DOCKINGPANE_NOTIFY, OnDockingPaneNotify)
ON_MESSAGE(WM_PROCESS_PROGRESS, OnProcessProgress)
ON_MESSAGE(WM_GRAPHNODE_REQUEST, OnGraphNodeRequestMessage)
ON_MESSAGE(WM_CREATECONTROL, OnCreateControl)
ON_COMMAND(cmd::kShowWelcome, OnShowWelcome)
ON_MESSAGE(kUserFoldersFilled, OnUserFoldersFilled)
END_MESSAGE_MAP()

void CMainFrame::RegisterPaneFactory(UINT paneId, PaneFactory factory)
{
    // This replaces any earlier factory for the id. A pane that already has a dialog keeps it,
    // because OnDockingPaneNotify calls a factory only while the slot is empty.
    PaneFactories()[paneId] = std::move(factory);
}

void CMainFrame::SetWelcomeShower(PageShower shower)
{
    WelcomeShower() = std::move(shower);
}

void CMainFrame::SetTutorialShower(PageShower shower)
{
    TutorialShower() = std::move(shower);
}

void CMainFrame::SetMaskKeyHandler(MaskKeyHandler handler)
{
    MaskKeys() = std::move(handler);
}

// An entry holding an empty function counts as no factory, just as it does in OnDockingPaneNotify.
bool CMainFrame::HasPaneFactory(UINT paneId)
{
    const auto found = PaneFactories().find(paneId);
    return found != PaneFactories().end() && static_cast<bool>(found->second);
}

bool CMainFrame::HasWelcomeShower()
{
    return static_cast<bool>(WelcomeShower());
}

bool CMainFrame::HasTutorialShower()
{
    return static_cast<bool>(TutorialShower());
}

bool CMainFrame::HasMaskKeyHandler()
{
    return static_cast<bool>(MaskKeys());
}

CMainFrame::~CMainFrame()
{
    DestroyWindow();
}

// --- Creation ---

int CMainFrame::OnCreate(LPCREATESTRUCT cs)
{
    // The flow's objects ask for their editors through the main frame.
    SetFrameRequestReceiver(this);
    // Every system this runs on shows the splash (it shows only when the application enabled it).
    CSplashWnd::ShowSplashScreen(this);
    // The client splitter first (the framework frame's creation).
    if (CCommandFrameWnd::OnCreateMessage(0, reinterpret_cast<LPARAM>(cs)) == -1)
        return -1;
    // If the status bar or its five indicators cannot be made, returning -1 makes the window's
    // creation fail.
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_BOTTOM,
                               AFX_IDW_STATUS_BAR) ||
        !m_wndStatusBar.SetIndicators(kIndicators, 5))
        return -1;
    // Pane 0 stretches with no border and takes the message text (SetMessageText in OnClose writes
    // there). Pane 1 keeps a fixed width.
    m_wndStatusBar.SetPaneInfo(0, 0, SBPS_STRETCH | SBPS_NOBORDERS, 500);
    m_wndStatusBar.SetPaneInfo(1, 0, SBPS_NORMAL, 200);
    // Made after the status bar, so that the layout places it just above. Without it the
    // frame still opens, plain: no tabs, arrangement, layouts, themes, drops or welcome page.
    const BOOL tabs = m_wndTabBar.Create(this, CBRS_BOTTOM | CBRS_HIDE_INPLACE, 260);
    if (tabs)
    {
        // The second argument is the command each tab sends, and the third is its index.
        m_wndTabBar.AddTab(u"Main Flow", cmd::kShowMainFlow, 0);
        m_wndTabBar.AddTab(u"Edit Inside", cmd::kShowInsideGroup, 1);
    }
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
    // Runs after the default bars are loaded, so a bar state that OnClose saved under the same key
    // overrides them.
    bars->LoadBarState(u"CommandBars");
    LoadAccelTable(128);
    m_paneManager.InstallDockingPanes(this);
    // Starts locked, to match the no-close, no-hide options set on the images and adjustment panes
    // below and the hidden captions. OnLockLayout toggles it from here.
    m_bLayoutLocked = 1;
    m_paneManager.CreatePane(kBrowserPane, RECT{0, 0, 400, 80}, xtpPaneDockBottom);
    CDockingPane* images = m_paneManager.CreatePane(kImagesPane, RECT{0, 0, 200, 500}, xtpPaneDockLeft);
    // Wide enough for the longest check box row of the built-in objects beside its margin.
    CDockingPane* adjust = m_paneManager.CreatePane(kAdjustmentPane, RECT{0, 0, 212, 250}, xtpPaneDockRight);
    // Quick Help is docked below the adjustment pane, which is passed as its neighbour.
    m_paneManager.CreatePane(kQuickHelpPane, RECT{0, 0, 100, 80}, xtpPaneDockBottom, adjust);
    images->SetOptions(xtpPaneNoCloseable | xtpPaneNoHideable);
    adjust->SetOptions(xtpPaneNoCloseable | xtpPaneNoHideable);
    // Without the tab bar the frame stops here. The browser pane keeps its default options, no
    // saved layout is loaded, no dark theme is set, drops are not accepted and no welcome timer
    // starts.
    if (!tabs)
    {
        RecalcLayout();
        return 0;
    }
    m_paneManager.FindPane(kBrowserPane)->SetOptions(xtpPaneNoCloseable | xtpPaneNoHideable);
    m_paneManager.ShowPane(kImagesPane, FALSE);
    m_paneManager.ShowPane(kAdjustmentPane);
    m_paneManager.HidePane(kBrowserPane);
    // The menus show the pictures of "Find First Error" and "Find Selected Object" too.
    CImageManager::Instance().SetIcons(243);
    // The arrangement of the first start is what "Reset Layout" returns to.
    if (GetProfileInt(u"Settings", u"Layoutsave", 0) == 0)
    {
        // The Layoutsave flag keeps later starts from overwriting "Default", so OnResetLayout
        // always returns to the arrangement of the first start.
        m_paneManager.CreateLayout()->Save(u"Default");
        WriteProfileInt(u"Settings", u"Layoutsave", 1);
    }
    // "NormalLayout" is written by OnClose. If it is missing, as on a first start, the arrangement
    // built above stays.
    CDockingPaneLayout layout(&m_paneManager);
    if (layout.Load(u"NormalLayout"))
        m_paneManager.SetLayout(&layout);
    // The dark look: the toolbar pictures recoloured for it, then the bars' and the panes' themes
    // (the toolkit and the pane manager own them from here).
    for (UINT bitmap : {128u, 306u, 243u})
        LoadToolbarBitmapIcons(bitmap);
    CCommandBars::SetPaintManager(new CBlackCommandBarsTheme);
    m_paneManager.SetTheme(new CBlackDockingPaneTheme);
    // Pane captions stay hidden while the layout is locked, as it is at every start.
    m_paneManager.GetCurrentTheme()->SetShowCaption(FALSE);
    // Dropped files then arrive as WM_DROPFILES and are handled by OnDropFiles.
    DragAcceptFiles(m_hWnd, TRUE);
    // The welcome page only for a start without a file to open.
    const auto* app = dynamic_cast<CGlowFurnaceApp*>(AfxGetApp());
    // WelcomeStart defaults to on. Having no application object counts as having no command line.
    // OnTimer kills the timer before acting, so the page is shown once, kWelcomeDelay after
    // creation.
    if (GetProfileInt(u"Settings", u"WelcomeStart", 1) != 0 && (!app || app->m_strCmdLine.IsEmpty()))
        SetTimer(kWelcomeTimer, kWelcomeDelay, nullptr);
    RecalcLayout();
    return 0;
}

// Takes the document from the creation context and tells it about this frame. Then it builds a
// two-row static splitter: the preview view (CGlowFurnaceView) in row 0 and the workspace view
// (CImageConnectionView) in row 1.
BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* context)
{
    if (context)
        m_pDocument = dynamic_cast<CGlowFurnaceDoc*>(context->m_pCurrentDoc);
    if (m_pDocument)
        m_pDocument->SetFrame(this);
    if (!m_wndSplitter.CreateStatic(this, 2, 1, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST) ||
        !m_wndSplitter.CreateView(0, 0, RUNTIME_CLASS(CGlowFurnaceView), SIZE{0, 0}, context) ||
        !m_wndSplitter.CreateView(1, 0, RUNTIME_CLASS(CImageConnectionView), SIZE{0, 0}, context))
        return FALSE;
    RECT client{};
    GetClientRect(&client);
    // Row 0's height comes from the profile, bounded by SplitterHeight against the current client
    // height. Row 1 takes the rest.
    m_wndSplitter.SetRowInfo(0, SplitterHeight(static_cast<int>(GetProfileInt(u"Settings", u"splitter", 312)),
                                               client.bottom - client.top),
                             0);
    return TRUE;
}

// Missing or non-positive values give 312, and small values are raised to 100, with 80 pixels kept
// free below. Examples: stored 0 with client 600 gives 312; stored 50 gives 100; stored 400 with
// client 300 gives 220. The cap is applied last, so a client of 150 gives 70.
int CMainFrame::SplitterHeight(int stored, int clientHeight)
{
    int height = stored <= 0 ? 312 : std::max(stored, 100);
    return std::min(height, clientHeight - 80);
}

// The command bars ask here for a custom control. Only the find box on toolbar 128 is supplied,
// and the frame keeps it in m_pFindCombo. Returning 1 says a control was given; returning 0 leaves
// any other request to the toolkit.
LRESULT CMainFrame::OnCreateControl(WPARAM, LPARAM lParam)
{
    auto* request = reinterpret_cast<CREATECONTROLSTRUCT*>(lParam);
    if (!request || request->id != cmd::kFindObjectBox || request->barId != 128)
        return 0;
    m_pFindCombo = new CControlComboBox(cmd::kFindObjectBox, 100, u"Find Object");
    request->control = m_pFindCombo;
    request->beginGroup = FALSE;
    return 1;
}

// Only show-window notifications are handled. A pane that already holds a child is left alone.
// Otherwise it gets the dialog in its slot, and that dialog is built through the registered
// factory the first time the pane shows.
LRESULT CMainFrame::OnDockingPaneNotify(WPARAM wParam, LPARAM lParam)
{
    if (wParam != XTP_DPN_SHOWWINDOW)
        return 0;
    auto* pane = reinterpret_cast<CDockingPane*>(lParam);
    if (!pane || pane->GetChild())
        return 1;
    const int slot = PaneSlot(pane->GetID());
    if (slot < 0)
        return 1;
    if (!m_paneDialogs[slot])
    {
        auto found = PaneFactories().find(pane->GetID());
        if (found == PaneFactories().end() || !found->second)
            return 1; // no dialog for this pane yet: it stays empty
        // The factory receives the frame and the pane id. If it returns null, the slot stays empty
        // and the next show tries again.
        m_paneDialogs[slot].reset(found->second(this, pane->GetID()));
        if (!m_paneDialogs[slot])
            return 1;
    }
    pane->Attach(m_paneDialogs[slot].get());
    return 1;
}

// Returns null for an id outside kPaneIds, or for a pane whose dialog has not been built yet.
// Every forwarder below relies on this to drop calls quietly.
CWnd* CMainFrame::GetPaneDialog(UINT paneId) const
{
    const int slot = PaneSlot(paneId);
    return slot >= 0 ? m_paneDialogs[slot].get() : nullptr;
}

void CMainFrame::OnCustomize()
{
    if (!GetCommandBars())
        return;
    CCustomizeSheet sheet(GetCommandBars());
    sheet.AddCategories(128);
    sheet.DoModal();
}

// --- Placement ---

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    // Each default is a sentinel. A stored value equal to its default counts as missing, so a real
    // saved Top of -10 is treated as no placement too. The loop stops at the first missing entry.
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
    // The binding order follows keys: Status, Top, Left, Bottom, Right.
    const auto [status, top, left, bottom, right] = values;
    const RECT work = WorkArea();
    // A rectangle that lies off every screen (a screen since removed) is no placement either.
    if (!missing && !OnScreen(RECT{left + work.left, top + work.top, right + work.left, bottom + work.top}))
        missing = true;
    if (missing)
    {
        // With no placement the window opens maximised, and DefaultRect becomes the rectangle it
        // restores to.
        m_showCommand = SW_SHOWMAXIMIZED;
        cs.x = DefaultRect.left;
        cs.y = DefaultRect.top;
        cs.cx = DefaultRect.right - DefaultRect.left;
        cs.cy = DefaultRect.bottom - DefaultRect.top;
    }
    else
    {
        // A saved "hidden" or "minimised" would start a program nobody can see.
        m_showCommand = status == SW_HIDE || status == SW_SHOWMINIMIZED || status == SW_MINIMIZE ? SW_SHOWNORMAL
                                                                                                 : status;
        cs.cx = right - left;
        cs.cy = bottom - top;
        // Only the right-hand limit is enforced. It keeps at least an icon's width on screen: with
        // a 1920-pixel screen and 32-pixel icons, x is at most 1888. Top is limited the same way.
        cs.x = std::min<int>(left + work.left, GetSystemMetrics(SM_CXSCREEN) - GetSystemMetrics(SM_CXICON));
        cs.y = std::min<int>(top + work.top, GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_CYICON));
    }
    if (CWinApp* app = AfxGetApp())
        app->m_nCmdShow = m_showCommand;
    // Seeds the restore rectangle, so OnClose has one even if the window is never seen in its
    // normal state.
    m_normal = RECT{cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy};
    cs.dwExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE);
    // The sizing frame stays, so the desktop keeps decorating the window.
    cs.style = (cs.style & ~static_cast<LONG>(WS_CAPTION)) | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    return TRUE;
}

// Creates the window directly from the rectangle that PreCreateWindow computes. For that reason
// PreCreateWindow must run first: it fills cs and sets m_showCommand, which is used for the first
// show.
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
    ShowWindow(m_showCommand);
    UpdateWindow();
    return TRUE;
}

void CMainFrame::NoteNormalRect()
{
    // Records only while the window is normal and visible, so m_normal keeps the restore rectangle
    // while the window is maximised, minimised or hidden. It is called on every size change and
    // move.
    if (m_hWnd && !IsZoomed(m_hWnd) && !IsIconic(m_hWnd) && IsWindowVisible())
        GetWindowRect(&m_normal);
}

void CMainFrame::OnSize(UINT type, int, int)
{
    NoteNormalRect();
    // A minimised frame has no client area to lay out.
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
    // The pane layout is saved under the name that OnCreate loads at the next start.
    m_paneManager.CreateLayout()->Save(u"NormalLayout");
    // A hidden row says nothing of the height the user gave the preview.
    if (m_wndSplitter.GetSafeHwnd() && m_wndSplitter.GetHiddenRow() < 0)
    {
        int height = 0, minimum = 0;
        m_wndSplitter.GetRowInfo(0, height, minimum);
        WriteProfileInt(u"Settings", u"splitter", height);
    }
    // This state is written as "Status". PreCreateWindow turns a saved minimised state back into a
    // normal one.
    const int show = IsZoomed(m_hWnd) ? SW_SHOWMAXIMIZED : IsIconic(m_hWnd) ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
    // In the normal state the window's own rectangle is the one to keep.
    if (show == SW_SHOWNORMAL)
        GetWindowRect(&m_normal);
    RECT normal = m_normal;
    // The rectangle is invalid when NoteNormalRect never ran in the normal state and
    // PreCreateWindow gave no size.
    if (normal.right <= normal.left || normal.bottom <= normal.top)
        normal = DefaultRect; // never shown in its normal state: the rectangle it would restore to
    const RECT work = WorkArea();
    WriteProfileInt(u"Frame", u"Status", show);
    // Saved relative to the work area. PreCreateWindow adds work.left and work.top back when it
    // reads the values.
    WriteProfileInt(u"Frame", u"Top", normal.top - work.top);
    WriteProfileInt(u"Frame", u"Left", normal.left - work.left);
    WriteProfileInt(u"Frame", u"Bottom", normal.bottom - work.top);
    WriteProfileInt(u"Frame", u"Right", normal.right - work.left);
    // A close asked for while the print jobs are waited for is the one already going on.
    static bool s_waitingForPrint = false;
    if (s_waitingForPrint)
        return;
    // The document may still keep the program open (unsaved changes, cancelled).
    if (m_pDocument && !m_pDocument->SaveModified())
        return;
    // A job still being handed to the printer is finished, not cut off with the program.
    if (gf::print::RunningJobs() > 0)
    {
        SetMessageText(u"Waiting for the print job to be sent to the printer...");
        s_waitingForPrint = true;
        gf::print::FinishJobs();
        s_waitingForPrint = false;
        // The window may have been destroyed while the jobs were finished. If so, there is nothing
        // left to close.
        if (!m_hWnd)
            return;
    }
    // The layout written above and the recent files (written as they change) last beyond
    // the run only where the settings file took them; no box stands in the way of the exit.
    gf::ProfileStore& settings = gf::GetProfileStore();
    if (settings.Unsaved())
        std::fprintf(stderr, "glowfurnace: the window layout and the recent files could not be saved to %s: %s\n",
                     settings.GetFilePath().ToUtf8().c_str(),
                     gf::SystemErrorText(settings.LastWriteError()).ToUtf8().c_str());
    // The document is closed before the window is destroyed, while the frame and its views still
    // exist.
    if (m_pDocument)
        m_pDocument->OnCloseDocument();
    if (m_hWnd)
        DestroyWindow();
}

void CMainFrame::OnDestroy()
{
    // Each link is cleared only if it still points at this frame, so a registration made by
    // another frame is kept. PostQuitMessage then ends the message loop.
    if (GetFrameRequestReceiver() == this)
        SetFrameRequestReceiver(nullptr);
    if (m_pDocument && m_pDocument->GetFrame() == this)
        m_pDocument->SetFrame(nullptr);
    PostQuitMessage(0);
}

// --- Routing ---

CGlowFurnaceDoc* CMainFrame::GetActiveGlowDocument() const
{
    // Falls back to the document given at creation when there is no active document or it is of
    // another type.
    if (auto* doc = dynamic_cast<CGlowFurnaceDoc*>(GetActiveDocument()))
        return doc;
    return m_pDocument;
}

// Lists the document's workspace views in the document's view order. The list is empty without a
// document.
std::vector<CImageConnectionView*> CMainFrame::WorkspaceViews() const
{
    std::vector<CImageConnectionView*> views;
    if (CGlowFurnaceDoc* doc = GetActiveGlowDocument())
        for (CView* view : doc->GetViews())
            if (auto* workspace = dynamic_cast<CImageConnectionView*>(view))
                views.push_back(workspace);
    return views;
}

// These qualified calls use CWnd's OnCmdMsg without virtual dispatch, so any override in the view
// classes is skipped. The frame's own handlers are tried last.
BOOL CMainFrame::OnCmdMsg(UINT id, int code, void* extra)
{
    // The active view (the one last clicked or focused) first; a command of a view
    // that is not active still works: the document's other views come next.
    if (CGlowFurnaceDoc* doc = GetActiveGlowDocument())
    {
        CWnd* active = GetActiveView();
        if (active && active->CWnd::OnCmdMsg(id, code, extra))
            return TRUE;
        const std::vector<CView*> views = doc->GetViews();
        for (CView* view : views)
            if (view != active && view->CWnd::OnCmdMsg(id, code, extra))
                return TRUE;
    }
    return CCommandFrameWnd::OnCmdMsg(id, code, extra);
}

BOOL CMainFrame::PreTranslateMessage(MSG* msg)
{
    // F3 is consumed even when there is no workspace view at all.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F3)
    {
        // Find Next in every workspace view; F3 is taken also without a document.
        for (CImageConnectionView* view : WorkspaceViews())
            view->CWnd::OnCmdMsg(cmd::kFindNext, CN_COMMAND, nullptr);
        return TRUE;
    }
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE && LeaveFindBox(msg->hwnd))
        return TRUE;
    return CCommandFrameWnd::PreTranslateMessage(msg);
}

// Acts only when the key came from the find combo or one of its children, such as its edit field.
// It then moves focus to the first visible workspace view, or else to the active view. FALSE lets
// Escape go on to normal handling.
BOOL CMainFrame::LeaveFindBox(HWND from)
{
    HWND box = m_pFindCombo ? m_pFindCombo->GetComboWindow() : nullptr;
    if (!box || !from || (from != box && !::IsChild(box, from)))
        return FALSE;
    // An open list closes first, as Escape does in any combo box.
    if (::SendMessage(box, CB_GETDROPPEDSTATE, 0, 0))
        return FALSE;
    CWnd* target = nullptr;
    for (CImageConnectionView* view : WorkspaceViews())
        if (view->IsWindowVisible())
        {
            target = view;
            break;
        }
    if (!target)
        target = GetActiveView();
    if (!target || !target->GetSafeHwnd())
        return FALSE;
    target->SetFocus();
    return TRUE;
}

// --- The flow run's notifications, sent by its worker while it waits ---

LRESULT CMainFrame::OnProcessProgress(WPARAM wParam, LPARAM lParam)
{
    // The progress values arrive in wParam and lParam and reach the document as ints.
    if (CGlowFurnaceDoc* doc = GetActiveGlowDocument())
        doc->OnProcessProgress(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

void CMainFrame::OnProcessFinished()
{
    if (CGlowFurnaceDoc* doc = GetActiveGlowDocument())
        doc->OnProcessFinished();
}

void CMainFrame::OnProcessAborted()
{
    if (CGlowFurnaceDoc* doc = GetActiveGlowDocument())
        doc->OnProcessAborted();
}

// wParam carries the node pointer and lParam the request code.
LRESULT CMainFrame::OnGraphNodeRequestMessage(WPARAM wParam, LPARAM lParam)
{
    return OnGraphNodeRequest(reinterpret_cast<CGraphNode*>(wParam), static_cast<int>(lParam));
}

LRESULT CMainFrame::OnGraphNodeRequest(CGraphNode* node, int code)
{
    // SendMessage is synchronous, so every workspace view has handled the request before this
    // returns 0.
    for (CImageConnectionView* view : WorkspaceViews())
        ::SendMessage(view->GetSafeHwnd(), WM_GRAPHNODE_REQUEST, reinterpret_cast<WPARAM>(node),
                      static_cast<LPARAM>(code));
    return 0;
}

LRESULT CMainFrame::OnDropFiles(WPARAM wParam, LPARAM)
{
    auto drop = reinterpret_cast<HDROP>(wParam);
    const std::vector<CImageConnectionView*> views = WorkspaceViews();
    // Passing 0xFFFFFFFF as the index asks DragQueryFile for the number of dropped files. Only the
    // first workspace view receives the drop.
    if (drop && DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0) > 0 && !views.empty() && GetActiveGlowDocument())
    {
        // The workspace view reads the drop and finishes it.
        ::SendMessage(views.front()->GetSafeHwnd(), WM_DROPFILES, wParam, 0);
        return 0;
    }
    // The drop was not passed on, so the frame finishes it itself to release the handle.
    if (drop)
        DragFinish(drop);
    return 0;
}

BOOL CMainFrame::OnMouseWheel(UINT flags, short delta, CPoint point)
{
    const DWORD now = GetTickCount();
    const WPARAM wParam = MAKEWPARAM(flags, static_cast<WORD>(delta));
    const LPARAM lParam = MAKELPARAM(point.x, point.y);
    // Only the first step of a burst reaches the panes. The time is kept first: a pane
    // that passes the wheel up to its parent brings it back here, inside the same burst.
    const bool first = now - m_dwLastWheel > kWheelBurstMs;
    m_dwLastWheel = now;
    if (first)
    {
        for (UINT id : {kImagesPane, kBrowserPane})
            if (CWnd* pane = GetPaneDialog(id); pane && pane->GetSafeHwnd())
                ::SendMessage(pane->GetSafeHwnd(), WM_MOUSEWHEEL, wParam, lParam);
    }
    // Every step, first or not, ends in the default window procedure.
    return static_cast<BOOL>(DefWindowProc(WM_MOUSEWHEEL, wParam, lParam));
}

void CMainFrame::OnTimer(UINT_PTR id)
{
    // Any timer is killed as it fires, so each one acts only once.
    KillTimer(id);
    if (id == kWelcomeTimer)
        OnShowWelcome();
}

// --- Pane commands ---

void CMainFrame::TogglePane(UINT id)
{
    CDockingPane* pane = m_paneManager.FindPane(id);
    if (!pane)
        return;
    // Only the browser and Quick Help panes use this toggle. The images and adjustment commands
    // only show their panes, because those panes cannot be closed.
    if (pane->IsClosed())
        m_paneManager.ShowPane(pane);
    else
        m_paneManager.ClosePane(pane);
}

void CMainFrame::UpdatePaneCheck(UINT id, CCmdUI* cmdUI)
{
    CDockingPane* pane = m_paneManager.FindPane(id);
    // A pane that does not exist shows unchecked.
    cmdUI->SetCheck(pane && !pane->IsClosed() ? 1 : 0);
}

void CMainFrame::OnShowImagesPane()
{
    m_paneManager.ShowPane(kImagesPane);
}
void CMainFrame::OnUpdateShowImagesPane(CCmdUI* cmdUI)
{
    UpdatePaneCheck(kImagesPane, cmdUI);
}
void CMainFrame::OnShowAdjustmentPane()
{
    m_paneManager.ShowPane(kAdjustmentPane);
}
void CMainFrame::OnUpdateShowAdjustmentPane(CCmdUI* cmdUI)
{
    UpdatePaneCheck(kAdjustmentPane, cmdUI);
}
void CMainFrame::OnShowQuickAccessPane()
{
    TogglePane(kBrowserPane);
}
void CMainFrame::OnUpdateShowQuickAccessPane(CCmdUI* cmdUI)
{
    UpdatePaneCheck(kBrowserPane, cmdUI);
}
void CMainFrame::OnShowQuickHelpPane()
{
    TogglePane(kQuickHelpPane);
}
void CMainFrame::OnUpdateShowQuickHelpPane(CCmdUI* cmdUI)
{
    UpdatePaneCheck(kQuickHelpPane, cmdUI);
}

void CMainFrame::OnShowTutorial()
{
    if (const PageShower& shower = TutorialShower())
        shower(this);
}

void CMainFrame::OnUpdateShowTutorial(CCmdUI*) {}

void CMainFrame::OnShowWelcome()
{
    if (const PageShower& shower = WelcomeShower())
        shower(this);
}

// Applies to all four panes in kPaneIds. Locked panes can be neither closed nor hidden and show no
// captions. Unlocked panes still cannot be closed, but they can be hidden and show their captions.
// The frame is then redrawn and laid out again.
void CMainFrame::SetPaneOptions(int locked)
{
    const DWORD options = locked ? xtpPaneNoCloseable | xtpPaneNoHideable : xtpPaneNoCloseable;
    for (UINT id : kPaneIds)
        if (CDockingPane* pane = m_paneManager.FindPane(id))
            pane->SetOptions(options);
    m_bLayoutLocked = locked ? 1 : 0;
    if (CDockingPaneTheme* theme = m_paneManager.GetCurrentTheme())
        theme->SetShowCaption(locked ? FALSE : TRUE);
    m_paneManager.RedrawPanes();
    m_paneManager.RecalcFrameLayout();
}

void CMainFrame::OnLockLayout()
{
    // Flips between the two states, starting from the locked state set in OnCreate.
    SetPaneOptions(!m_bLayoutLocked);
}

void CMainFrame::OnUpdateLockLayout(CCmdUI* cmdUI)
{
    cmdUI->SetCheck(m_bLayoutLocked);
}

void CMainFrame::OnResetLayout()
{
    CDockingPaneLayout layout(&m_paneManager);
    // Uses the "Default" layout saved at the first start. If it cannot be loaded, the panes stay
    // as they are.
    if (layout.Load(u"Default"))
        m_paneManager.SetLayout(&layout);
    if (m_wndSplitter.GetSafeHwnd())
    {
        // The preview row goes back to a plain 312 pixels, without the bounds that SplitterHeight
        // applies at start.
        m_wndSplitter.SetRowInfo(0, 312, 0);
        m_wndSplitter.RecalcLayout();
    }
}

// --- Forwarders ---
// The pane dialogs come later; until a pane has one, what is meant for it is dropped.

void CMainFrame::SetDocument(CGlowFurnaceDoc* document)
{
    // The Quick Help pane shows no document.
    for (UINT id : {kImagesPane, kAdjustmentPane, kBrowserPane})
        if (auto* pane = dynamic_cast<CBlackPaneDlg*>(GetPaneDialog(id)))
            pane->SetDocument(document);
}

// Returns the pane only while its dialog has a window. Otherwise it returns null, and the callers
// below do nothing.
CPane2Dlg* CMainFrame::AdjustmentPane() const
{
    auto* adjustment = dynamic_cast<CPane2Dlg*>(GetPaneDialog(kAdjustmentPane));
    return adjustment && adjustment->GetSafeHwnd() ? adjustment : nullptr;
}

void CMainFrame::ShowObjectParameters(CGraphNode* node, int flag)
{
    if (CPane2Dlg* adjustment = AdjustmentPane())
        adjustment->SetObject(node, flag);
}

void CMainFrame::ShowGroupParameters(CGraphGroup* group)
{
    if (CPane2Dlg* adjustment = AdjustmentPane())
        adjustment->SetGroup(group);
}

void CMainFrame::RefreshObjectHistogram(int id)
{
    if (CPane2Dlg* adjustment = AdjustmentPane())
        adjustment->RefreshHistogram(id);
}
void CMainFrame::ShowObjectHelp(const CString& description, const CString& name, const CString& helpList)
{
    // TRUE marks the help text as an object's help for the Quick Help pane.
    ShowHelp(description, name, helpList, TRUE);
}
void CMainFrame::RefreshMainImagePreview()
{
    if (CPaneDlg* images = ImagesPane())
        images->RefreshMainImagePreview();
}
// Returns the browser pane's dialog, but only once it has a window.
CPaneBottom* CMainFrame::QuickAccessPane() const
{
    auto* quick = dynamic_cast<CPaneBottom*>(GetPaneDialog(kBrowserPane));
    return quick && quick->GetSafeHwnd() ? quick : nullptr;
}

void CMainFrame::SelectMainImageName(const CString& path)
{
    if (CPaneBottom* quick = QuickAccessPane())
        quick->SelectByName(path);
}

void CMainFrame::SetQuickAccessTitle(const CString& text)
{
    if (CPaneBottom* quick = QuickAccessPane())
        quick->SetTitle(text);
}
// The third argument is not used. The object goes to the first workspace view, if there is one.
void CMainFrame::AddObject(int type, const CString& text, const CString&)
{
    const std::vector<CImageConnectionView*> views = WorkspaceViews();
    if (!views.empty())
        views.front()->AddObjectFromPanel(type, text);
}
// Returns the images pane's dialog, but only once it has a window.
CPaneDlg* CMainFrame::ImagesPane() const
{
    auto* images = dynamic_cast<CPaneDlg*>(GetPaneDialog(kImagesPane));
    return images && images->GetSafeHwnd() ? images : nullptr;
}

void CMainFrame::SetPanelSearchText(const CString& text, int flag)
{
    if (CPaneDlg* images = ImagesPane())
        images->SetSearchText(text, flag);
}

void CMainFrame::ImportComponent(const CString& path)
{
    if (CPaneDlg* images = ImagesPane())
        images->ImportComponent(path);
}

void CMainFrame::RefreshUserLibrary()
{
    if (CPaneDlg* images = ImagesPane())
        images->RefreshUserLibrary();
}

LRESULT CMainFrame::OnUserFoldersFilled(WPARAM, LPARAM)
{
    RefreshUserLibrary();
    return 0;
}

void CMainFrame::RefreshObjectLists()
{
    if (CPaneDlg* images = ImagesPane())
        images->FillObjectLists();
}

void CMainFrame::SetNavigatorRect(CView* view, double left, double top, double right, double bottom)
{
    if (CPaneDlg* images = ImagesPane())
        images->m_wndPreview.SetViewRect(view, left, top, right, bottom);
}

void CMainFrame::SetQuickAccessFiles(const CStringArray& files, const CString& folder)
{
    if (CPaneDlg* images = ImagesPane())
        images->SetQuickAccessFiles(files, folder);
}
void CMainFrame::ShowHelp(const CString& topic, const CString& title, const CString& text, int objectHelp)
{
    // Only while the Quick Help pane is open.
    CDockingPane* pane = m_paneManager.FindPane(kQuickHelpPane);
    // Only a pane that exists and is closed blocks the help. If the pane is not found, the dialog
    // lookup below still runs.
    if (pane && pane->IsClosed())
        return;
    if (auto* help = dynamic_cast<CHelpPaneDlg*>(GetPaneDialog(kQuickHelpPane)))
        help->Show(topic, title, text, objectHelp);
}

void CMainFrame::RefreshQuickAccess()
{
    // Copies the images pane's file list and its changed flag into the browser strip. The strip is
    // then redrawn even when the images pane has no dialog yet.
    if (CPaneBottom* quick = QuickAccessPane())
        if (CPaneDlg* images = ImagesPane())
            quick->SetFileList(images->GetQuickAccessFiles(), images->IsQuickAccessChanged());
    InvalidateQuickAccess(TRUE);
}

void CMainFrame::InvalidateQuickAccess(BOOL erase)
{
    CPaneBottom* quick = QuickAccessPane();
    if (!quick)
        return;
    // The strip looks busy while the folder browser lies over a preview view.
    BOOL browsing = FALSE;
    // The strip is busy if any preview view of the active document has a browser open.
    if (CGlowFurnaceDoc* doc = GetActiveGlowDocument())
        for (CView* view : doc->GetViews())
            if (auto* preview = dynamic_cast<CGlowFurnaceView*>(view); preview && preview->GetBrowser())
                browsing = TRUE;
    quick->SetBusy(browsing);
    quick->InvalidateStrip(erase);
}

void CMainFrame::SetStatusText(int pane, const CString& text)
{
    // Text sent before the status bar exists is dropped.
    if (m_wndStatusBar.GetSafeHwnd())
        m_wndStatusBar.SetPaneText(pane, text);
}

void CMainFrame::OpenExample(const CString& name)
{
    if (CGlowFurnaceDoc* doc = GetActiveGlowDocument())
        doc->OpenExample(name);
}

// Reads the find box and keeps its history in order. Typed text with nothing selected is inserted
// at the top and selected, whether or not the list already holds it. Selected text that differs
// from the first entry is either selected where the history finds it or inserted at the top. Text
// equal to the first entry simply selects it. An empty box returns empty and leaves the list
// alone.
CString CMainFrame::GetFindText()
{
    if (!m_pFindCombo)
        return CString();
    const CString text = m_pFindCombo->GetEditText();
    if (text.IsEmpty())
        return CString();
    if (m_pFindCombo->GetCurSel() < 0)
    {
        m_pFindCombo->InsertString(0, text);
        m_pFindCombo->SetCurSel(0);
    }
    else if (text != m_pFindCombo->GetLBText(0))
    {
        // The history's own search ignores letter case.
        const int found = m_pFindCombo->FindStringExact(-1, text);
        if (found < 0)
            m_pFindCombo->InsertString(0, text);
        else
            m_pFindCombo->SetCurSel(found);
    }
    else
        m_pFindCombo->SetCurSel(0);
    // All the text is selected, so the next thing typed replaces it.
    if (m_pFindCombo->GetEditCtrl())
        m_pFindCombo->SelectAllEditText();
    // Returns the text as read before the list was changed, even when the history matched an entry
    // with different letter case.
    return text;
}

void CMainFrame::SetFindText(const CString& text)
{
    if (m_pFindCombo)
        m_pFindCombo->SetEditText(text);
}

void CMainFrame::SelectTab(int index)
{
    m_wndTabBar.SetCurSel(index);
}

void CMainFrame::SetTabValue(int index, int value)
{
    m_wndTabBar.SetTabValue(index, static_cast<UINT>(value));
}

void CMainFrame::HidePreviewView()
{
    // While a row is hidden, OnClose does not save the splitter height.
    m_wndSplitter.HideRow(0);
}

void CMainFrame::HideWorkspaceView()
{
    m_wndSplitter.HideRow(1);
}

void CMainFrame::ShowAllViews()
{
    m_wndSplitter.ShowRow();
}

BOOL CMainFrame::IsProcessing()
{
    CGlowFurnaceDoc* doc = GetActiveGlowDocument();
    // Busy only while the active document's flow reports a long process.
    return doc && doc->m_Flow.IsLongProcessBusy();
}

void CMainFrame::AfterNewProject()
{
    CGlowFurnaceDoc* doc = GetActiveGlowDocument();
    if (!doc)
        return;
    // After a new project the browser title and the host output path are cleared, and the document
    // refreshes itself for the changed flow.
    SetQuickAccessTitle(CString());
    doc->m_strHostOutputPath.Empty();
    doc->RefreshAfterFlowChange();
}

BOOL CMainFrame::RouteKeyToMaskEditor(UINT key)
{
    CGlowFurnaceDoc* doc = GetActiveGlowDocument();
    if (!doc || !doc->m_pMaskEditor)
        return FALSE;
    const MaskKeyHandler& handler = MaskKeys();
    // Returns FALSE when there is no document, no mask editor or no handler. Otherwise it returns
    // what the handler returns.
    return handler && handler(doc->m_pMaskEditor, key);
}
