/*
 * Implements the workspace view's window: its creation, the scroll bars, painting and printing
 * through the flow engine, the one-shot timers, centring on an object, the crop and mask editors
 * laid over the client area, and requests from objects. The scroll position (m_nScrollX,
 * m_nScrollY) is the workspace point shown at the client origin. OnDraw passes it negated to the
 * flow's Draw, so UpdateScrollRanges, ScrollTo and the scroll handlers keep it within the
 * workspace size less the client area. A Begin*Editing call records the editor window and hides
 * the bars and the preview row, and the matching End*Editing call clears those records and shows
 * them again. Timers, editors and in-place edits are followed by the document's UpdatePanels and
 * ProcessPreview.
 */
#include "views/ImageConnectionView.h"

#include "document/GlowFurnaceDoc.h"
#include "flow/GraphConstants.h"
#include "flow/GraphGroup.h"
#include "flow/GraphMaster.h"
#include "flow/WorkspaceServices.h"
#include "objects/compose/sources/CropEditing.h"
#include "objects/compose/compositing/GraphMask.h"
#include "objects/compose/sources/SourceHosts.h"
#include "platform/gdi/Gdi.h"
#include "platform/ui/AppMessages.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Print.h"
#include "platform/ui/Window.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/ControlComboBox.h"
#include "resources/CommandIds.h"
#include "views/ViewFrame.h"
#include "views/WorkspaceSurface.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CImageConnectionView, CView)

// clang-format off
BEGIN_MESSAGE_MAP(CImageConnectionView, CView)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_MESSAGE(WM_HSCROLL, OnHScroll)
ON_MESSAGE(WM_VSCROLL, OnVScroll)
ON_WM_TIMER()
ON_MESSAGE(WM_SETCURSOR, OnSetCursorMessage)
ON_WM_MOUSEWHEEL()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_MESSAGE(WM_CONTEXTMENU, OnContextMenuMessage)
ON_MESSAGE(WM_DROPFILES, OnDropFilesMessage)
ON_MESSAGE(WM_DROP_OBJECT, OnDropObject)
ON_MESSAGE(WM_DROP_IMAGEFILE, OnDropImageFile)
ON_MESSAGE(WM_GRAPHNODE_REQUEST, OnGraphNodeRequest)
ON_MESSAGE(WM_INPLACE_CHANGE, OnInplaceChange)
ON_NOTIFY(CBN_XTP_EXECUTE, cmd::kFindObjectBox, OnFindNotify)
ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_DIRECT, OnFilePrintDirect)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
ON_COMMAND(cmd::kHandTool, OnHandTool)
ON_COMMAND(cmd::kNormalMode, OnNormalMode)
ON_COMMAND(cmd::kTearMode, OnTearMode)
ON_COMMAND(cmd::kShowMainFlow, OnShowMainFlow)
ON_COMMAND(cmd::kShowInsideGroup, OnShowInsideGroup)
ON_COMMAND(cmd::kFinishMaskEditing, OnFinishMaskEditing)
ON_COMMAND(cmd::kApplyCrop, OnApplyCrop)
ON_COMMAND(cmd::kCancelCrop, OnCancelCrop)
ON_COMMAND(cmd::kCropResetAll, OnResetCrop)
ON_COMMAND(cmd::kFindNext, OnFindNextCommand)
ON_COMMAND(cmd::kClearSearch, OnClearSearch)
ON_COMMAND(cmd::kWhiteBackground, OnWhiteBackground)
ON_COMMAND(cmd::kAutoBump, OnAutoBump)
ON_UPDATE_COMMAND_UI(cmd::kHandTool, OnUpdateHandTool)
ON_UPDATE_COMMAND_UI(cmd::kNormalMode, OnUpdateNormalMode)
ON_UPDATE_COMMAND_UI(cmd::kTearMode, OnUpdateTearMode)
ON_UPDATE_COMMAND_UI(cmd::kShowInsideGroup, OnUpdateShowInsideGroup)
ON_UPDATE_COMMAND_UI(cmd::kWhiteBackground, OnUpdateWhiteBackground)
ON_UPDATE_COMMAND_UI(cmd::kAutoBump, OnUpdateAutoBump)
ON_UPDATE_COMMAND_UI(cmd::kFindObjectBox, OnUpdateFindBox)
END_MESSAGE_MAP()
// clang-format on

IViewFrame* FindViewFrame(const CWnd* window, CWnd** frame)
{
    // The climb starts at the window's parent, so the window itself is never returned, and a null
    // window finds no frame.
    HWND h = window ? ::GetParent(window->GetSafeHwnd()) : nullptr;
    for (; h; h = ::GetParent(h))
    {
        // Only ancestors that have a permanent MFC object can match; the climb passes over the
        // others and goes on.
        CWnd* object = CWnd::FromHandlePermanent(h);
        if (auto* found = dynamic_cast<IViewFrame*>(object))
        {
            // frame is optional and receives the same window, as a CWnd.
            if (frame)
                *frame = object;
            return found;
        }
    }
    return nullptr;
}

CImageConnectionView::CImageConnectionView() = default;

namespace
{
// The program's own cursors are those of a non-null instance.
HCURSOR ProgramCursor(UINT id)
{
    return ::LoadCursor(reinterpret_cast<HINSTANCE>(1), MAKEINTRESOURCE(id));
}
} // namespace

// Cancelling stores no crop result, so tearing the view down never applies an edit the user did
// not confirm.
CImageConnectionView::~CImageConnectionView()
{
    // The crop session owns its window; closing it without storing frees it.
    if (m_pCropWindow)
        EndCropEditing(TRUE);
    // Each bar is destroyed only if its window still exists, so a view whose children never got
    // created or are already gone passes through.
    if (m_wndHScroll.GetSafeHwnd())
        m_wndHScroll.DestroyWindow();
    if (m_wndVScroll.GetSafeHwnd())
        m_wndVScroll.DestroyWindow();
}

CGlowFurnaceDoc* CImageConnectionView::GetDocument() const
{
    // dynamic_cast gives null when no document is attached or it is of another class, so every
    // caller checks the result.
    return dynamic_cast<CGlowFurnaceDoc*>(CView::GetDocument());
}

CGraphMaster* CImageConnectionView::GetFlow() const
{
    CGlowFurnaceDoc* doc = GetDocument();
    // The flow is a member of the document, so this pointer is good only as long as the document
    // is.
    return doc ? &doc->m_Flow : nullptr;
}

BOOL CImageConnectionView::PreCreateWindow(CREATESTRUCT& cs)
{
    // Removing the sunken edge and the border lets the themed bars sit flush against the client
    // edges.
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    cs.style &= ~WS_BORDER;
    return TRUE;
}

CWnd* CImageConnectionView::GetScrollBarCtrl(int bar) const
{
    // The framework asks by SB_ code: SB_VERT (1) gets the vertical child, and every other code,
    // SB_HORZ included, gets the horizontal one.
    constexpr int kVerticalBar = 1; // SB_VERT
    return bar == kVerticalBar ? const_cast<CBlackScrollBar*>(&m_wndVScroll)
                               : const_cast<CBlackScrollBar*>(&m_wndHScroll);
}

BOOL CImageConnectionView::OnPreparePrinting(CPrintInfo* info)
{
    return DoPreparePrinting(info);
}

IViewFrame* CImageConnectionView::Frame() const
{
    return FindViewFrame(this);
}

CWnd* CImageConnectionView::MainFrameWnd() const
{
    // The nearest IViewFrame ancestor comes first; without one, the climb goes to the top-level
    // window, whose permanent object may be null.
    CWnd* frame = nullptr;
    if (FindViewFrame(this, &frame))
        return frame;
    HWND top = m_hWnd;
    while (HWND parent = ::GetParent(top))
        top = parent;
    return CWnd::FromHandlePermanent(top);
}

void CImageConnectionView::SetTabValue(int tab, int value)
{
    // Outside a view frame this does nothing.
    if (IViewFrame* frame = Frame())
        frame->SetTabValue(tab, value);
}

void CImageConnectionView::SetStatusText(const CString& text)
{
    // The text goes to pane 0 of the document frame's status bar; without a document or frame it
    // is dropped.
    if (CGlowFurnaceDoc* doc = GetDocument())
        if (IDocFrame* frame = doc->GetFrame())
            frame->SetStatusText(0, text);
}

// Creation and layout

int CImageConnectionView::OnCreate(LPCREATESTRUCT)
{
    // The four mode cursors are loaded once, at creation, and kept for the window's life.
    m_hHandCursor = ProgramCursor(147);
    m_hSocketCursor = ProgramCursor(219);
    m_hTearCursor = ProgramCursor(224);
    m_hTearCopyCursor = ProgramCursor(225);
    // The bars start with an empty rectangle; OnSize places them once the client size is known.
    const RECT empty{0, 0, 0, 0};
    m_wndHScroll.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, empty, this, 0);
    m_wndVScroll.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, empty, this, 0);
    ::SetWindowLongPtr(m_hWnd, GWL_STYLE, ::GetWindowLongPtr(m_hWnd, GWL_STYLE) | WS_CLIPCHILDREN);
    // Files are taken from the first moment, whether or not the frame runs the initial update.
    DragAcceptFiles(m_hWnd, TRUE);
    // The workspace is painted on a surface kept from paint to paint.
    SetOffscreenSurfaceMaker(CWorkspaceSurface::Make);
    // Returning 0 lets creation go on.
    return 0;
}

void CImageConnectionView::OnInitialUpdate()
{
    DragAcceptFiles(m_hWnd, TRUE);
    CRect client;
    GetClientRect(&client);
    // OnSize is called by hand so the bars are laid out from the real client size before the first
    // paint.
    OnSize(0, client.Width(), client.Height());
    // The ranges are set here even when OnSize moved an open editor instead of updating them.
    UpdateScrollRanges();
    SetTabValue(1, 0);
    // The document frame is told which document it shows.
    if (CGlowFurnaceDoc* doc = GetDocument())
        if (IDocFrame* frame = doc->GetFrame())
            frame->SetDocument(doc);
}

void CImageConnectionView::OnSize(UINT, int, int)
{
    // Size messages can arrive before OnCreate has made the bars; until then there is nothing to
    // lay out.
    if (!m_hWnd || !m_wndVScroll.GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    // For an 800 x 600 client and kBarThickness 13, the vertical bar goes to x 787, y 0, 13 wide,
    // 587 high, and the horizontal bar goes to y 587, 800 wide, 13 high.
    m_wndVScroll.MoveWindow(client.Width() - kBarThickness, client.top, kBarThickness,
                            client.Height() - kBarThickness - client.top);
    m_wndHScroll.MoveWindow(0, client.Height() - kBarThickness, client.Width(), kBarThickness);
    // An open crop or mask editor covers the whole client area and follows its size. The scroll
    // ranges are recomputed only when neither is open, because the bars are hidden while an editor
    // is up.
    if (m_pCropWindow && ::IsWindow(m_pCropWindow->GetSafeHwnd()))
        m_pCropWindow->MoveWindow(0, 0, client.Width(), client.Height());
    else if (CWnd* mask = LiveMaskEditor())
        mask->MoveWindow(0, 0, client.Width(), client.Height());
    else
        UpdateScrollRanges();
}

BOOL CImageConnectionView::OnEraseBkgnd(HDC)
{
    // Nothing is erased: OnDraw paints the whole client area itself, so the background never shows
    // between erase and paint.
    return 0;
}

// Scrolling

void CImageConnectionView::ClampScroll()
{
    CRect client;
    GetClientRect(&client);
    // With a workspace 3000 wide and a client 800 wide, maxX = 3000 - (800 - 12) = 2212. A client
    // wider than the workspace gives 0 and pins the scroll to 0.
    const int maxX = std::max(0, m_szWorkspace.cx - (client.Width() - kBarRoom));
    const int maxY = std::max(0, m_szWorkspace.cy - (client.Height() - kBarRoom));
    m_nScrollX = std::clamp(m_nScrollX, 0, maxX);
    m_nScrollY = std::clamp(m_nScrollY, 0, maxY);
}

void CImageConnectionView::SetBarRange(CBlackScrollBar& bar, int max, int pos)
{
    // A bar that has not been created yet is left alone.
    if (!bar.GetSafeHwnd())
        return;
    // The range is set before the position, so SBM_SETPOS checks the position against the new
    // range; the minimum is always 0 and TRUE redraws the bar.
    bar.SendMessage(SBM_SETRANGE, 0, max);
    bar.SendMessage(SBM_SETPOS, static_cast<WPARAM>(pos), TRUE);
}

void CImageConnectionView::UpdateScrollRanges()
{
    if (!m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    // The size is read from the flow engine each time, so a change there is picked up.
    m_szWorkspace = CSize(CGraphMaster::GetWorkspaceWidth(), CGraphMaster::GetWorkspaceHeight());
    const int maxX = std::max(0, m_szWorkspace.cx - (client.Width() - kBarRoom));
    const int maxY = std::max(0, m_szWorkspace.cy - (client.Height() - kBarRoom));
    // The scroll position is pulled into range before it is sent to the bars.
    ClampScroll();
    SetBarRange(m_wndHScroll, maxX, m_nScrollX);
    SetBarRange(m_wndVScroll, maxY, m_nScrollY);
    // The bars are enabled here because HideForEditor disabled them.
    if (m_wndHScroll.GetSafeHwnd())
        m_wndHScroll.EnableWindow(TRUE);
    if (m_wndVScroll.GetSafeHwnd())
        m_wndVScroll.EnableWindow(TRUE);
}

void CImageConnectionView::ScrollTo(int x, int y, BOOL now)
{
    // The position is stored even before the window exists; the next UpdateScrollRanges clamps it.
    m_nScrollX = x;
    m_nScrollY = y;
    if (!m_hWnd)
        return;
    m_szWorkspace = CSize(CGraphMaster::GetWorkspaceWidth(), CGraphMaster::GetWorkspaceHeight());
    ClampScroll();
    if (m_wndHScroll.GetSafeHwnd())
        m_wndHScroll.SendMessage(SBM_SETPOS, static_cast<WPARAM>(m_nScrollX), TRUE);
    if (m_wndVScroll.GetSafeHwnd())
        m_wndVScroll.SendMessage(SBM_SETPOS, static_cast<WPARAM>(m_nScrollY), TRUE);
    // With now set, the view paints before returning; otherwise it waits for the next WM_PAINT.
    if (now)
        RedrawNow();
    else
        Invalidate(FALSE);
}

namespace
{
// The position a scroll code asks for on a bar, clamped to its range.
int ScrolledPosition(const CBlackScrollBar& bar, int code, int thumb)
{
    // The bar's own position and range are read, not the view's members.
    int pos = static_cast<int>(bar.SendMessage(SBM_GETPOS));
    int min = 0, max = 0;
    bar.SendMessage(SBM_GETRANGE, reinterpret_cast<WPARAM>(&min), reinterpret_cast<LPARAM>(&max));
    switch (code)
    {
    case SB_LINEUP:
        // A line step moves 5 units and a page step 20, whatever the client size.
        pos -= 5;
        break;
    case SB_LINEDOWN:
        pos += 5;
        break;
    case SB_PAGEUP:
        pos -= 20;
        break;
    case SB_PAGEDOWN:
        pos += 20;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // thumb is the 16-bit track position, which the caller has sign-extended.
        pos = thumb;
        break;
    default:
        break;
    }
    // In range 0..2212, 2230 becomes 2212 and -5 becomes 0. An inverted range collapses to its
    // minimum.
    return std::clamp(pos, min, std::max(min, max));
}
} // namespace

LRESULT CImageConnectionView::OnHScroll(WPARAM wParam, LPARAM lParam)
{
    // Focus is taken back from the bar, so keys and the wheel keep reaching the view.
    SetFocus();
    const int code = LOWORD(wParam);
    if (code == SB_ENDSCROLL)
        Invalidate(FALSE);
    else if (code <= SB_THUMBTRACK)
    {
        // Line, page and thumb codes (SB_THUMBTRACK and below) move the view. SB_TOP and SB_BOTTOM
        // lie above SB_THUMBTRACK and change nothing.
        m_nScrollX = ScrolledPosition(m_wndHScroll, code, static_cast<short>(HIWORD(wParam)));
        m_wndHScroll.SendMessage(SBM_SETPOS, static_cast<WPARAM>(m_nScrollX), TRUE);
        Invalidate(FALSE);
    }
    // The message still goes on to the default procedure after it is handled here.
    return DefWindowProc(WM_HSCROLL, wParam, lParam);
}

LRESULT CImageConnectionView::OnVScroll(WPARAM wParam, LPARAM lParam)
{
    SetFocus();
    const int code = LOWORD(wParam);
    if (code == SB_ENDSCROLL)
        Invalidate(FALSE);
    else if (code <= SB_THUMBTRACK)
    {
        // Same as the horizontal handler, for the vertical bar and m_nScrollY.
        m_nScrollY = ScrolledPosition(m_wndVScroll, code, static_cast<short>(HIWORD(wParam)));
        m_wndVScroll.SendMessage(SBM_SETPOS, static_cast<WPARAM>(m_nScrollY), TRUE);
        Invalidate(FALSE);
    }
    return DefWindowProc(WM_VSCROLL, wParam, lParam);
}

// Drawing

void CImageConnectionView::OnPaint()
{
    PAINTSTRUCT ps;
    // CView's paint path is bypassed. The CDC only wraps the paint handle, so it is detached
    // before EndPaint releases that handle.
    HDC hdc = BeginPaint(m_hWnd, &ps);
    CDC dc;
    dc.Attach(hdc);
    OnDraw(&dc);
    dc.Detach();
    EndPaint(m_hWnd, &ps);
}

void CImageConnectionView::OnDraw(CDC* dc)
{
    CGraphMaster* flow = GetFlow();
    CRect client;
    GetClientRect(&client);
    // Without a flow the client area gets a plain fill and nothing more.
    if (!flow)
    {
        dc->FillSolidRect(client, 0x796B66);
        return;
    }
    // The surface and the shrunk picture stay for the next paint.
    const CWorkspaceSurface::KeepScope keep;
    // The negated scroll offsets bring the workspace point at the scroll position to the client
    // origin. The factor 3.0 is also OnPrint's upper limit.
    flow->Draw(dc, -m_nScrollX, -m_nScrollY, client, 3.0f, m_bWhiteBackground);
}

void CImageConnectionView::OnPrint(CDC* dc, CPrintInfo* info)
{
    CGraphMaster* flow = GetFlow();
    CRect client;
    GetClientRect(&client);
    // With no flow or an empty client area the screen drawing is used, which also keeps the
    // divisions below from dividing by a zero width or height.
    if (!flow || client.IsRectEmpty())
    {
        OnDraw(dc);
        return;
    }
    const CRect page = info->m_rectDraw;
    // Client 800 x 600 on a 4800 x 3000 page: min(3, 6, 5) = 3. On a 2000 x 1500 page: min(3, 2.5,
    // 2.5) = 2.5.
    const float f = std::min({3.0f, static_cast<float>(page.Width()) / client.Width(),
                              static_cast<float>(page.Height()) / client.Height()});
    // The engine draws links and objects that reach into the view whole: on paper,
    // whatever lies beyond the view's picture is cut off, as the window cuts it off.
    const int saved = dc->SaveDC();
    // The clip is the client area scaled by f from its top-left corner: at f = 2.5 and 800 x 600
    // it is 0,0 to 2000,1500.
    dc->IntersectClipRect(client.left, client.top, static_cast<int>(client.right * f),
                          static_cast<int>(client.bottom * f));
    const CWorkspaceSurface::KeepScope keep;
    flow->Draw(dc, -m_nScrollX, -m_nScrollY, client, f, m_bWhiteBackground);
    // The saved DC state is restored so the clip does not carry over to what is drawn next.
    dc->RestoreDC(saved);
}

void CImageConnectionView::RedrawNow()
{
    // RDW_UPDATENOW paints before the call returns, unlike Invalidate.
    if (m_hWnd)
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

// Timers

void CImageConnectionView::StartRefreshTimer(UINT delayMs)
{
    // SetTimer with an id already running replaces it, so repeated calls push the refresh back by
    // the latest delay.
    if (m_hWnd)
        SetTimer(kRefreshTimer, delayMs, nullptr);
}

void CImageConnectionView::OnTimer(UINT_PTR id)
{
    // Each timer fires once: it is killed here, and only the pointer timer sets itself again.
    KillTimer(id);
    CGlowFurnaceDoc* doc = GetDocument();
    if (id == kRefreshTimer)
    {
        if (doc)
        {
            doc->UpdatePanels(0);
            RunPreviewIfChanged();
        }
    }
    else if (id == kPointerTimer)
    {
        if (CGraphMaster* flow = GetFlow())
        {
            // The step is a third of m_nPointerAnim but never under 5: 60 gives 20, and 9 gives 5.
            const int step = std::max(flow->m_nPointerAnim / 3, 5);
            // As long as StepPointerAnimation returns true, the timer is set again at 60 ms.
            if (flow->StepPointerAnimation(step))
                SetTimer(kPointerTimer, 60, nullptr);
        }
        Invalidate(FALSE);
    }
}

void CImageConnectionView::RunPreviewIfChanged()
{
    CGlowFurnaceDoc* doc = GetDocument();
    // The preview runs only when the flow changed or the document owes one.
    if (doc && (doc->m_Flow.IsChanged() || doc->IsPreviewOwed()))
        doc->ProcessPreview();
}

// Centring on an object

void CImageConnectionView::ScrollToObject(int id, int flash)
{
    CGraphMaster* flow = GetFlow();
    CGraphNode* node = flow ? flow->FindNode(id) : nullptr;
    if (!node || !m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    CRect visible = client;
    // The visible rectangle, in workspace coordinates.
    visible.OffsetRect(m_nScrollX, m_nScrollY);
    // The view scrolls only when the node is not wholly visible, and then centres it. A node at
    // 1000,400 of size 100 x 50 in an 800 x 600 client gives 1050 - 400 = 650 and 425 - 300 = 125,
    // before clamping.
    if (node->m_nX < visible.left || node->m_nY < visible.top ||
        visible.right < node->m_nX + node->m_nWidth || visible.bottom < node->m_nY + node->m_nHeight)
        ScrollTo(node->m_nX + node->m_nWidth / 2 - client.Width() / 2,
                 node->m_nY + node->m_nHeight / 2 - client.Height() / 2, TRUE);
    // With flash set, the pointer animation starts, and OnTimer steps it with kPointerTimer.
    if (flash)
    {
        flow->StartPointerAnimation();
        SetTimer(kPointerTimer, 100, nullptr);
    }
    Invalidate(FALSE);
}

// Crop and mask editors over the view

CWnd* CImageConnectionView::LiveMaskEditor()
{
    // A pointer whose window has been destroyed is cleared. Callers that only want that tidying
    // call this and ignore the result.
    CGlowFurnaceDoc* doc = GetDocument();
    if (!doc || !doc->m_pMaskEditor)
        return nullptr;
    if (!::IsWindow(doc->m_pMaskEditor->GetSafeHwnd()))
    {
        doc->m_pMaskEditor = nullptr;
        return nullptr;
    }
    return doc->m_pMaskEditor;
}

void CImageConnectionView::HideForEditor()
{
    // Each bar gets a zero range and is disabled, so a hidden bar takes no input;
    // UpdateScrollRanges restores both.
    for (CBlackScrollBar* bar : {&m_wndHScroll, &m_wndVScroll})
    {
        if (!bar->GetSafeHwnd())
            continue;
        bar->SendMessage(SBM_SETRANGE, 0, 0);
        bar->EnableWindow(FALSE);
        bar->ShowWindow(SW_HIDE);
    }
    if (IViewFrame* frame = Frame())
        frame->HidePreviewView();
    if (CGlowFurnaceDoc* doc = GetDocument())
        doc->UpdatePanels(1);
}

void CImageConnectionView::ShowAfterEditor()
{
    // The bars are only shown here; enabling them and their ranges come from UpdateScrollRanges.
    for (CBlackScrollBar* bar : {&m_wndHScroll, &m_wndVScroll})
        if (bar->GetSafeHwnd())
            bar->ShowWindow(SW_SHOW);
    if (IViewFrame* frame = Frame())
        frame->ShowAllViews();
}

namespace
{
// The editor window a crop or mask session just laid over the view: its child
// other than the two scroll bars.
CWnd* EditorChild(CWnd* view, const CWnd* h, const CWnd* v)
{
    // The children are walked in z order. The first with a permanent object that is neither bar is
    // returned; temporary wrappers are passed over.
    for (HWND child = ::GetWindow(view->GetSafeHwnd(), GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT))
    {
        if (child == h->GetSafeHwnd() || child == v->GetSafeHwnd())
            continue;
        if (CWnd* object = CWnd::FromHandlePermanent(child))
            return object;
    }
    return nullptr;
}
} // namespace

void CImageConnectionView::BeginCropEditing(CGraphNode* image)
{
    CGlowFurnaceDoc* doc = GetDocument();
    // Nothing happens without a document, while a crop session is open, or when the main image is
    // not valid.
    if (!doc || m_pCropWindow || IsCropEditing() || !doc->GetMainImage()->IsValid())
        return;
    CGraphNode* target = image;
    // A node that is given must be an input object; a null node means the main image's node, found
    // by id.
    if (target && target->m_nType != NODE_INPUT)
        return;
    if (!target)
        target = doc->m_Flow.FindNode(doc->m_Flow.m_nMainImageID);
    if (!target)
        return;
    CString message;
    // ToggleCropEditing may fail and leave a message for the user. Success is also checked against
    // IsCropEditing, so a toggle that closed a session is not taken for an opening.
    if (!ToggleCropEditing(target, this, &message) || !IsCropEditing())
    {
        if (!message.IsEmpty())
            AfxMessageBox(message, MB_OK);
        return;
    }
    // The session's window is found among the view's children, and the document is given the same
    // pointer.
    m_pCropWindow = EditorChild(this, &m_wndHScroll, &m_wndVScroll);
    doc->m_pCropEditor = m_pCropWindow;
    HideForEditor();
}

void CImageConnectionView::EndCropEditing(BOOL cancel)
{
    // The call returns at once when neither the view nor the crop module has a session, so mode
    // commands and the destructor can call it freely.
    if (!m_pCropWindow && !IsCropEditing())
        return;
    ::EndCropEditing(cancel ? 1 : 0);
    // The global EndCropEditing has closed the session (1 cancels, 0 stores). The window belonged
    // to it, so both pointers are cleared.
    m_pCropWindow = nullptr;
    CGlowFurnaceDoc* doc = GetDocument();
    if (doc)
        doc->m_pCropEditor = nullptr;
    // When called from the destructor after the window is gone, nothing is shown or updated.
    if (!m_hWnd)
        return;
    ShowAfterEditor();
    // Only an applied crop recomputes the ranges and refreshes panels and the image.
    if (!cancel)
    {
        UpdateScrollRanges();
        if (doc)
        {
            doc->UpdatePanels(1);
            // A registered crop document has reloaded it already.
            if (!GetMainImageDocument())
                doc->ReloadMainImage();
        }
    }
    // After either outcome, an open large preview is toggled.
    if (doc && doc->m_bLargePreview)
        doc->ToggleLargePreview();
}

void CImageConnectionView::BeginMaskEditing(CGraphNode* node)
{
    CGlowFurnaceDoc* doc = GetDocument();
    if (!doc)
        return;
    // This call only clears a dead editor pointer, before the check below reads it.
    LiveMaskEditor();
    auto* mask = dynamic_cast<CGraphMask*>(node);
    // It needs a mask object, no mask editor already open, and a valid main image.
    if (!mask || doc->m_pMaskEditor || !doc->GetMainImage()->IsValid())
        return;
    IMaskWindow* window = mask->BeginMaskEditing(this, doc->GetMainImage());
    if (!window)
        return;
    // The returned interface is used as the window when it is one; otherwise the window is found
    // among the view's children.
    doc->m_pMaskEditor = dynamic_cast<CWnd*>(window);
    if (!doc->m_pMaskEditor)
        doc->m_pMaskEditor = EditorChild(this, &m_wndHScroll, &m_wndVScroll);
    HideForEditor();
}

void CImageConnectionView::EndMaskEditing(BOOL cancel)
{
    CGlowFurnaceDoc* doc = GetDocument();
    if (!doc)
        return;
    CWnd* editor = LiveMaskEditor();
    if (!editor)
        return;
    // The mask whose editor is the open window is found by object, or else by window handle, and
    // only that first match ends its editing.
    for (CGraphNode* node : doc->m_Flow.m_Nodes)
    {
        auto* mask = dynamic_cast<CGraphMask*>(node);
        if (!mask || !mask->m_pEditor)
            continue;
        auto* window = dynamic_cast<CWnd*>(mask->m_pEditor.get());
        if (window == editor || (window && window->GetSafeHwnd() == editor->GetSafeHwnd()))
        {
            mask->EndMaskEditing(cancel ? 1 : 0);
            break;
        }
    }
    // The document pointer is cleared even when no mask matched.
    doc->m_pMaskEditor = nullptr;
    ShowAfterEditor();
    // Unlike crop, the large preview is toggled only when the edit is applied.
    if (!cancel)
    {
        UpdateScrollRanges();
        doc->UpdatePanels(1);
        doc->ProcessPreview();
        if (doc->m_bLargePreview)
            doc->ToggleLargePreview();
    }
}

// Requests from objects and in-place editors

LRESULT CImageConnectionView::OnObjectNotify(CGraphNode* sender, int code)
{
    CGlowFurnaceDoc* doc = GetDocument();
    if (!doc)
        return 0;
    // A dead mask editor is cleared first, so the toggles below see the true state.
    LiveMaskEditor();
    switch (code)
    {
    // Each request toggles: an open editor is applied; otherwise one is begun for the sender.
    case kRequestMaskEditing:
        if (sender)
        {
            if (doc->m_pMaskEditor)
                EndMaskEditing(FALSE);
            else
                BeginMaskEditing(sender);
        }
        break;
    case kRequestCropEditing:
    {
        // A sender that is not an input object is ignored, and cropping falls back to the main
        // image.
        CGraphNode* target = sender && sender->m_nType == NODE_INPUT ? sender : nullptr;
        if (m_pCropWindow || IsCropEditing())
            EndCropEditing(FALSE);
        else
            BeginCropEditing(target);
        break;
    }
    case kRequestRefresh:
        doc->UpdatePanels(1);
        doc->ProcessPreview();
        break;
    default:
        break;
    }
    return 0;
}

LRESULT CImageConnectionView::OnGraphNodeRequest(WPARAM wParam, LPARAM lParam)
{
    // wParam is the sending object; one that is not in the flow is not looked at.
    CGraphMaster* flow = GetFlow();
    // The sender is compared only as an address against the flow's nodes before it is used.
    // Without a flow it goes through unchecked, and OnObjectNotify then finds no document.
    auto* sender = reinterpret_cast<CGraphNode*>(wParam);
    if (sender && flow)
    {
        bool found = false;
        // The loop does not stop at a match; once found is true it stays true.
        for (CGraphNode* node : flow->m_Nodes)
            found = found || node == sender;
        if (!found)
            return 0;
    }
    return OnObjectNotify(sender, static_cast<int>(lParam));
}

LRESULT CImageConnectionView::OnInplaceChange(WPARAM wParam, LPARAM lParam)
{
    CGlowFurnaceDoc* doc = GetDocument();
    const int id = static_cast<int>(wParam);
    // Id 0 stands for no node.
    CGraphNode* node = doc && id ? doc->m_Flow.FindNode(id) : nullptr;
    if (!node)
        return 0;
    // lParam is the editor window. Only a change that the node reports marks the document
    // modified, refreshes the panels and runs the preview.
    if (node->UpdateFromEditor(reinterpret_cast<CWnd*>(lParam)))
    {
        doc->SetModifiedFlag(TRUE);
        doc->UpdatePanels(1);
        doc->ProcessPreview();
    }
    return 0;
}
