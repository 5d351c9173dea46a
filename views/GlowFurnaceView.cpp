/*
 * Shows the document's main image zoomed by m_dZoom and panned by two scroll offsets, which are
 * measured from the centred position. ClampOffsets recomputes the scaled size and limits each
 * offset to plus or minus half of the overflow. UpdateLayout copies these limits to the view's own
 * scroll bars, and UpdatePreviewRegion turns the visible client area into image coordinates, hands
 * them to the document for processing, and mirrors them to the navigator of the nearest frame
 * ancestor. Expensive updates are often postponed with one-shot timers. Zoom commands go to the
 * mask editor when it can take them. Browser, folder picking, help and menus go through a
 * process-wide table of callbacks filled by SetPreviewServices.
 */
#include "views/GlowFurnaceView.h"

#include "document/GlowFurnaceDoc.h"
#include "platform/files/Profile.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Input.h"
#include "platform/ui/Print.h"
#include "resources/CommandIds.h"
#include "ui/controls/MemDC2.h"

#include <algorithm>

namespace
{
// Resource id of the hand cursor that the constructor loads.
constexpr UINT kPreviewHandCursor = 147;
// GetScrollBarCtrl's bar numbers: SB_HORZ 0, SB_VERT 1.
constexpr int kPreviewVerticalBar = 1;
// Thickness of each scroll bar, which OnSize lays along the right and bottom edges.
constexpr int kPreviewBarThickness = 13;
// Subtracted from the visible width and height, and added to the width that ZoomFit fits into.
constexpr int kPreviewBarRoom = 12;
// Long names of dropped files are read up to this many characters.
constexpr UINT kPreviewDropNameLength = 520;

// The program's own resources are asked for with any instance other than null
// (null names the system's standard shapes).
HINSTANCE PreviewProgramResources()
{
    static const int tag = 0;
    // The address of a function-local static is non-null and stays the same for the whole run, so
    // every call returns the same value. It is only passed on and never read through.
    return reinterpret_cast<HINSTANCE>(const_cast<int*>(&tag));
}

PreviewServices& PreviewServiceTable()
{
    // Created on the first call. SetPreviewServices copies a whole table over it, so any callback
    // left empty there becomes empty here, and every caller tests a callback before using it.
    static PreviewServices services;
    return services;
}

// Does nothing before the bar has a window. With range FALSE only SIF_POS is set, so min and max
// are ignored; ScrollTo and OnScroll use this to move the thumb while keeping the range.
void SetPreviewBar(CBlackScrollBar& bar, int min, int max, int pos, BOOL range)
{
    if (!::IsWindow(bar.m_hWnd))
        return;
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_POS | (range ? SIF_RANGE : 0u);
    si.nMin = min;
    si.nMax = max;
    si.nPos = pos;
    bar.SendMessage(SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
}

// Returns an all-zero range and position when the bar has no window, so OnScroll then clamps every
// position to 0.
SCROLLINFO PreviewBarInfo(const CBlackScrollBar& bar)
{
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    if (::IsWindow(bar.m_hWnd))
        bar.SendMessage(SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&si));
    return si;
}
} // namespace

namespace gf::views
{
void SetPreviewServices(const PreviewServices& services)
{
    PreviewServiceTable() = services;
}

const PreviewServices& GetPreviewServices()
{
    return PreviewServiceTable();
}
} // namespace gf::views

IMPLEMENT_DYNCREATE(CGlowFurnaceView, CView)
BEGIN_MESSAGE_MAP(CGlowFurnaceView, CView)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_MESSAGE(WM_HSCROLL, OnHScroll)
ON_MESSAGE(WM_VSCROLL, OnVScroll)
ON_WM_TIMER()
ON_MESSAGE(WM_SETCURSOR, OnSetCursor)
ON_WM_MOUSEWHEEL()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_MESSAGE(WM_CONTEXTMENU, OnContextMenu)
ON_MESSAGE(WM_DROPFILES, OnDropFiles)
ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
ON_COMMAND(cmd::kOpenMainImage, OnOpenMainImage)
ON_COMMAND(cmd::kActualPixels, OnActualPixels)
ON_COMMAND(cmd::kZoomIn, OnZoomIn)
ON_COMMAND(cmd::kZoomOut, OnZoomOut)
ON_COMMAND(cmd::kZoomFit, OnZoomFitCommand)
ON_COMMAND(cmd::kOpenQuickAccessFolder, OnOpenQuickAccessFolder)
ON_COMMAND(cmd::kLockMonitor, OnLockMonitor)
ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_DIRECT, OnFilePrintDirect)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
ON_UPDATE_COMMAND_UI(cmd::kOpenMainImage, OnUpdateOpenMainImage)
ON_UPDATE_COMMAND_UI(cmd::kLockMonitor, OnUpdateLockMonitor)
ON_UPDATE_COMMAND_UI(cmd::kActualPixels, OnUpdateZoom)
ON_UPDATE_COMMAND_UI(cmd::kZoomIn, OnUpdateZoom)
ON_UPDATE_COMMAND_UI(cmd::kZoomOut, OnUpdateZoom)
END_MESSAGE_MAP()

CGlowFurnaceView::CGlowFurnaceView()
{
    // May be null if loading fails; the destructor checks before destroying it.
    m_hHandCursor = ::LoadCursor(PreviewProgramResources(), MAKEINTRESOURCE(kPreviewHandCursor));
}

CGlowFurnaceView::~CGlowFurnaceView()
{
    // The browser's window is destroyed before the browser object is released.
    if (m_pBrowser)
    {
        if (CWnd* w = m_pBrowser->GetWindow(); w && ::IsWindow(w->m_hWnd))
            w->DestroyWindow();
        m_pBrowser.reset();
    }
    if (m_hHandCursor)
        ::DestroyCursor(m_hHandCursor);
    m_wndProgress.DestroyWindow();
    m_wndHScroll.DestroyWindow();
    m_wndVScroll.DestroyWindow();
}

CGlowFurnaceDoc* CGlowFurnaceView::GetDocument() const
{
    // Null when the view has no document or the document is of another type. The geometry code
    // reaches the document only after HasMainImage has checked this.
    return dynamic_cast<CGlowFurnaceDoc*>(CView::GetDocument());
}

BOOL CGlowFurnaceView::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.dwExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
    cs.style &= ~static_cast<LONG>(WS_BORDER);
    return TRUE;
}

BOOL CGlowFurnaceView::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                              UINT id, LPVOID param)
{
    // Only the style travels through PreCreateWindow, so its removal of WS_BORDER reaches the
    // window that is created. Extended styles are not passed on.
    CREATESTRUCT cs{};
    cs.style = static_cast<LONG>(style);
    if (!PreCreateWindow(cs))
        return FALSE;
    return CView::Create(className, windowName, static_cast<DWORD>(cs.style), rect, parent, id, param);
}

CWnd* CGlowFurnaceView::GetScrollBarCtrl(int bar) const
{
    // Any bar number other than 1 gives the horizontal bar.
    return const_cast<CBlackScrollBar*>(bar == kPreviewVerticalBar ? &m_wndVScroll : &m_wndHScroll);
}

// --- Geometry ---

BOOL CGlowFurnaceView::IsLargePreview() const
{
    const CGlowFurnaceDoc* doc = GetDocument();
    return doc && doc->m_bLargePreview;
}

BOOL CGlowFurnaceView::HasMainImage() const
{
    const CGlowFurnaceDoc* doc = GetDocument();
    return doc && doc->m_MainImage.IsValid();
}

int CGlowFurnaceView::VisibleWidth() const
{
    RECT r{};
    if (::IsWindow(m_hWnd))
        GetClientRect(&r);
    // In normal mode only half of the client is used. For example, a client 1000 wide gives 1000 /
    // 2 - 12 = 488.
    return (IsLargePreview() ? r.right : r.right / 2) - kPreviewBarRoom;
}

int CGlowFurnaceView::VisibleHeight() const
{
    RECT r{};
    if (::IsWindow(m_hWnd))
        GetClientRect(&r);
    return r.bottom - kPreviewBarRoom;
}

BOOL CGlowFurnaceView::ClampOffsets(int& ex, int& ey)
{
    if (!HasMainImage())
        return FALSE;
    const CQuickBitmap& image = GetDocument()->m_MainImage;
    // m_szScaled is cached here. ClientToImage reads it, so ClampOffsets must have run after the
    // last change of zoom or image.
    m_szScaled = CSize(static_cast<int>(image.GetWidth() * m_dZoom), static_cast<int>(image.GetHeight() * m_dZoom));
    // Example: an image 2000 wide at zoom 0.5 scales to 1000. With 488 visible, ex = (1000 - 488)
    // / 2 = 256, so the offset ranges from -256 to 256 and 0 centres the image. An image that fits
    // gives 0, which pins the offset at 0.
    ex = std::max(0, (m_szScaled.cx - VisibleWidth()) / 2);
    ey = std::max(0, (m_szScaled.cy - VisibleHeight()) / 2);
    m_nScrollX = std::clamp(m_nScrollX, -ex, ex);
    m_nScrollY = std::clamp(m_nScrollY, -ey, ey);
    return TRUE;
}

CPoint CGlowFurnaceView::ClientToImage(POINT p) const
{
    const double inverse = 1.0 / m_dZoom;
    // (visible - scaled) / 2 is where the left edge of the centred image lies. The scroll offset
    // is added and the sum is divided by the zoom. With the numbers above, client x 0 and offset 0
    // give (0 + 256) / 0.5 = image x 512.
    const int x = static_cast<int>((m_nScrollX + p.x - (VisibleWidth() - m_szScaled.cx) / 2) * inverse);
    const int y = static_cast<int>((m_nScrollY + p.y - (VisibleHeight() - m_szScaled.cy) / 2) * inverse);
    return CPoint(x, y);
}

// --- Creation and layout ---

int CGlowFurnaceView::OnCreate(LPCREATESTRUCT cs)
{
    // Made from a document template or a splitter with a creation context: the
    // view joins the context's document.
    if (cs && cs->lpCreateParams)
    {
        auto* context = static_cast<CCreateContext*>(cs->lpCreateParams);
        // A view is added only when it has no document yet, so it is never attached twice.
        if (auto* doc = static_cast<CDocument*>(context->m_pCurrentDoc); doc && !CView::GetDocument())
            doc->AddView(this);
    }
    const RECT none{0, 0, 0, 0};
    // The bars start with an empty rectangle; OnSize places them.
    m_wndHScroll.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, none, this, 0);
    m_wndVScroll.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, none, this, 0);
    ::SetWindowLongPtr(m_hWnd, GWL_STYLE, ::GetWindowLongPtr(m_hWnd, GWL_STYLE) | WS_CLIPCHILDREN);
    return 0;
}

LRESULT CGlowFurnaceView::OnInitialUpdateMessage(WPARAM, LPARAM)
{
    OnInitialUpdate();
    return 0;
}

void CGlowFurnaceView::OnInitialUpdate()
{
    CView::OnUpdate(nullptr, 0, nullptr);
    ::DragAcceptFiles(m_hWnd, TRUE);
    UpdateLayout();
    if (IDocFrame* frame = DocFrame())
        frame->SetDocument(GetDocument());
    // The file is opened later from TIMER_COMMAND_LINE, where the path is taken and cleared.
    const CString* commandLine = PreviewServiceTable().commandLine;
    if (commandLine && !commandLine->IsEmpty())
        SetTimer(TIMER_COMMAND_LINE, 200, nullptr);
}

void CGlowFurnaceView::OnSize(UINT, int cx, int cy)
{
    if (!::IsWindow(m_hWnd))
        return;
    // The vertical bar stops 13 px above the bottom edge, so it does not overlap the horizontal
    // bar, which spans the full width.
    if (::IsWindow(m_wndVScroll.m_hWnd))
        m_wndVScroll.MoveWindow(cx - kPreviewBarThickness, 0, kPreviewBarThickness, cy - kPreviewBarThickness);
    if (::IsWindow(m_wndHScroll.m_hWnd))
        m_wndHScroll.MoveWindow(0, cy - kPreviewBarThickness, cx, kPreviewBarThickness);
    // Resizing restarts the same 300 ms timer, so a run of size messages ends in one UpdateLayout.
    // SetLargePreview turns this off while it reshapes the views.
    if (!m_bSuspendStale)
    {
        m_bRegionStale = 1;
        SetTimer(TIMER_LAYOUT, 300, nullptr);
    }
    if (m_pBrowser)
    {
        if (CWnd* w = m_pBrowser->GetWindow(); w && ::IsWindow(w->m_hWnd))
            w->MoveWindow(0, 0, cx, cy);
    }
}

void CGlowFurnaceView::UpdateLayout()
{
    int ex = 0, ey = 0;
    if (ClampOffsets(ex, ey))
    {
        // The ranges are symmetric around 0, and the positions are the offsets just clamped.
        SetPreviewBar(m_wndHScroll, -ex, ex, m_nScrollX, TRUE);
        SetPreviewBar(m_wndVScroll, -ey, ey, m_nScrollY, TRUE);
        if (::IsWindow(m_wndHScroll.m_hWnd))
            m_wndHScroll.EnableWindow(TRUE);
        if (::IsWindow(m_wndVScroll.m_hWnd))
            m_wndVScroll.EnableWindow(TRUE);
        UpdatePreviewRegion();
        return;
    }
    // Without an image both bars collapse to 0..0 and are disabled.
    SetPreviewBar(m_wndHScroll, 0, 0, 0, TRUE);
    SetPreviewBar(m_wndVScroll, 0, 0, 0, TRUE);
    if (::IsWindow(m_wndHScroll.m_hWnd))
        m_wndHScroll.EnableWindow(FALSE);
    if (::IsWindow(m_wndVScroll.m_hWnd))
        m_wndVScroll.EnableWindow(FALSE);
}

void CGlowFurnaceView::ScrollTo(int x, int y, BOOL now)
{
    // The offsets are stored before clamping. Without an image, ClampOffsets returns FALSE and the
    // values stay unclamped.
    m_nScrollX = x;
    m_nScrollY = y;
    int ex = 0, ey = 0;
    if (ClampOffsets(ex, ey))
    {
        SetPreviewBar(m_wndHScroll, 0, 0, m_nScrollX, FALSE);
        SetPreviewBar(m_wndVScroll, 0, 0, m_nScrollY, FALSE);
    }
    if (!::IsWindow(m_hWnd))
        return;
    // now repaints at once, as dragging and navigation need; otherwise the view is only
    // invalidated.
    if (now)
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
    else
        Invalidate(TRUE);
}

void CGlowFurnaceView::UpdatePreviewRegion()
{
    CGlowFurnaceDoc* doc = GetDocument();
    if (!HasMainImage())
        return;
    const CPoint topLeft = ClientToImage(POINT{0, 0});
    // These corners can lie outside the image when the image is smaller than the visible area.
    const CPoint bottomRight = ClientToImage(POINT{VisibleWidth(), VisibleHeight()});
    doc->SetPreviewRegionAndProcess(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y, m_dZoom);
    m_bRegionStale = 0;
    SyncNavigator();
}

void CGlowFurnaceView::SyncNavigator()
{
    if (!HasMainImage())
        return;
    IPreviewFrame* frame = Frame();
    if (!frame)
        return;
    const CQuickBitmap& image = GetDocument()->m_MainImage;
    const double w = image.GetWidth(), h = image.GetHeight();
    const CPoint topLeft = ClientToImage(POINT{0, 0});
    const CPoint bottomRight = ClientToImage(POINT{VisibleWidth(), VisibleHeight()});
    // Converts the corners to fractions of the image size. For example, x 512 in an image 2000
    // wide gives 0.256.
    frame->SetNavigatorRect(this, topLeft.x / w, topLeft.y / h, bottomRight.x / w, bottomRight.y / h);
}

void CGlowFurnaceView::NavigateTo(double dx, double dy)
{
    CGlowFurnaceDoc* doc = GetDocument();
    if (!::IsWindow(m_hWnd) || !doc)
        return;
    doc->InvalidatePreviewInput();
    if (!HasMainImage())
        return;
    const CQuickBitmap& image = GetDocument()->m_MainImage;
    const int sw = static_cast<int>(image.GetWidth() * m_dZoom), sh = static_cast<int>(image.GetHeight() * m_dZoom);
    // dx and dy are fractions of the scaled image, used as offsets from the centre. For example,
    // 0.1 of a scaled width of 1000 is 100 px, which ScrollTo then clamps. EndNavigate rebuilds
    // the region when navigation ends.
    ScrollTo(static_cast<int>(sw * dx), static_cast<int>(sh * dy), TRUE);
    SyncNavigator();
}

void CGlowFurnaceView::EndNavigate()
{
    UpdatePreviewRegion();
    if (::IsWindow(m_hWnd))
        Invalidate(TRUE);
}

// --- Scrolling and panning ---

LRESULT CGlowFurnaceView::OnScroll(CBlackScrollBar& bar, int& offset, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (CGlowFurnaceDoc* doc = GetDocument())
        doc->InvalidatePreviewInput();
    const SCROLLINFO si = PreviewBarInfo(bar);
    int pos = si.nPos;
    switch (LOWORD(wParam))
    {
    case SB_LINELEFT:
        // A line step moves the offset by 5 and a page step by 20.
        pos -= 5;
        break;
    case SB_LINERIGHT:
        pos += 5;
        break;
    case SB_PAGELEFT:
        pos -= 20;
        break;
    case SB_PAGERIGHT:
        pos += 20;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // The high word is read as a signed short, so negative positions in the symmetric range
        // come back correctly.
        pos = static_cast<short>(HIWORD(wParam));
        break;
    case SB_ENDSCROLL:
        // When scrolling ends, the region is rebuilt once and the offset stays as it is.
        UpdatePreviewRegion();
        Invalidate(TRUE);
        return DefWindowProc(message, wParam, lParam);
    default:
        break;
    }
    // Using max(nMin, nMax) keeps the upper bound at or above the lower one, which std::clamp
    // needs.
    pos = std::clamp(pos, si.nMin, std::max(si.nMin, si.nMax));
    offset = pos;
    SetPreviewBar(bar, 0, 0, pos, FALSE);
    Invalidate(TRUE);
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CGlowFurnaceView::OnHScroll(WPARAM wParam, LPARAM lParam)
{
    return OnScroll(m_wndHScroll, m_nScrollX, WM_HSCROLL, wParam, lParam);
}

LRESULT CGlowFurnaceView::OnVScroll(WPARAM wParam, LPARAM lParam)
{
    return OnScroll(m_wndVScroll, m_nScrollY, WM_VSCROLL, wParam, lParam);
}

void CGlowFurnaceView::OnLButtonDown(UINT, CPoint point)
{
    CGlowFurnaceDoc* doc = GetDocument();
    if (!doc)
        return;
    // While the monitor is locked, a click inside m_rcUnlock clears the lock instead of starting a
    // drag.
    if (doc->m_nMonitorLockId && ::PtInRect(&m_rcUnlock, point))
    {
        doc->m_nMonitorLockId = 0;
        doc->UpdateMonitorImage();
        Invalidate(TRUE);
        return;
    }
    doc->InvalidatePreviewInput();
    // The mouse is captured so that dragging still pans outside the window. The capture is
    // released on button-up.
    SetCapture();
    m_bDragging = 1;
    m_ptLast = point;
}

void CGlowFurnaceView::OnMouseMove(UINT, CPoint point)
{
    if (m_bDragging)
    {
        // Moving the pointer 10 px to the right lowers the offset by 10, so the image follows the
        // pointer.
        ScrollTo(m_nScrollX + m_ptLast.x - point.x, m_nScrollY + m_ptLast.y - point.y, TRUE);
        m_ptLast = point;
        SyncNavigator();
    }
    const CGlowFurnaceDoc* doc = GetDocument();
    // OnSetCursor reads this flag.
    m_bOverUnlock = static_cast<BYTE>(doc && doc->m_nMonitorLockId && ::PtInRect(&m_rcUnlock, point));
}

void CGlowFurnaceView::OnLButtonUp(UINT, CPoint)
{
    ::ReleaseCapture();
    if (m_bDragging)
    {
        // After a drag, the region is rebuilt 100 ms later rather than on every move.
        SetTimer(TIMER_REGION, 100, nullptr);
        Invalidate(TRUE);
    }
    m_bDragging = 0;
}

LRESULT CGlowFurnaceView::OnSetCursor(WPARAM wParam, LPARAM lParam)
{
    // Over the unlock area the default cursor is shown; everywhere else the hand cursor is shown.
    if (m_bOverUnlock)
        return DefWindowProc(WM_SETCURSOR, wParam, lParam);
    ::SetCursor(m_hHandCursor);
    return TRUE;
}

BOOL CGlowFurnaceView::OnMouseWheel(UINT flags, short delta, CPoint point)
{
    // The browser gets the wheel first when it is open, and default processing runs in either
    // case.
    if (m_pBrowser)
        m_pBrowser->HandleMouseWheel(flags, delta, point);
    return static_cast<BOOL>(DefWindowProc(WM_MOUSEWHEEL, MAKEWPARAM(flags, static_cast<WORD>(delta)),
                                           MAKELPARAM(point.x, point.y)));
}

// --- Zoom ---

IPreviewZoomTarget* CGlowFurnaceView::MaskZoom() const
{
    const CGlowFurnaceDoc* doc = GetDocument();
    // Null unless the document has a mask editor that implements IPreviewZoomTarget.
    return doc ? dynamic_cast<IPreviewZoomTarget*>(doc->m_pMaskEditor) : nullptr;
}

void CGlowFurnaceView::ZoomChanged()
{
    UpdateLayout();
    if (::IsWindow(m_hWnd))
        Invalidate(TRUE);
}

void CGlowFurnaceView::OnActualPixels()
{
    if (IPreviewZoomTarget* mask = MaskZoom())
        return mask->ZoomActualPixels();
    m_dZoom = 1.0;
    ZoomChanged();
}

void CGlowFurnaceView::OnZoomIn()
{
    if (IPreviewZoomTarget* mask = MaskZoom())
        return mask->ZoomIn();
    // The test comes first, so the last step passes 16.
    if (m_dZoom < 16)
        m_dZoom *= 1.5;
    ZoomChanged();
}

void CGlowFurnaceView::OnZoomOut()
{
    if (IPreviewZoomTarget* mask = MaskZoom())
        return mask->ZoomOut();
    // For example, 0.132 is above 0.1 and becomes 0.088, so the zoom can end below 0.1.
    if (m_dZoom > 0.1)
        m_dZoom *= 0.6666666666666666;
    ZoomChanged();
}

void CGlowFurnaceView::OnZoomFitCommand()
{
    if (IPreviewZoomTarget* mask = MaskZoom())
        return mask->ZoomFit();
    ZoomFit();
}

void CGlowFurnaceView::ZoomFit()
{
    if (!HasMainImage() || !::IsWindow(m_hWnd))
        return;
    RECT client;
    GetClientRect(&client);
    // The area's left edge lies 12 px left of the half's (or the client's), so it
    // is 12 px wider than the half; 20 px stay free at the top, 12 at the bottom.
    const int areaW = (IsLargePreview() ? client.right : client.right / 2) + kPreviewBarRoom;
    const int areaH = client.bottom - 32;
    const CQuickBitmap& image = GetDocument()->m_MainImage;
    // The smaller of the two ratios makes the whole image fit. Example: a client 1000 by 600 gives
    // 512 by 568; for an image 2000 by 1000 that is min(0.256, 0.568) = 0.256.
    m_dZoom = std::min(static_cast<double>(areaW) / image.GetWidth(), static_cast<double>(areaH) / image.GetHeight());
    ZoomChanged();
}

// --- Large Preview ---

void CGlowFurnaceView::SetLargePreview(int on)
{
    // Stops OnSize from marking the region stale and starting timers while the frame rearranges
    // its views.
    m_bSuspendStale = 1;
    m_bRegionStale = 1;
    CloseBrowser();
    if (IPreviewFrame* frame = Frame())
    {
        if (on)
            frame->HideWorkspaceView();
        else
            frame->ShowAllViews();
    }
    if (::IsWindow(m_wndProgress.m_hWnd))
        m_wndProgress.Show(SW_HIDE);
    if (::IsWindow(m_hWnd))
    {
        // A pending region rebuild is dropped. A repaint follows after 10 ms and a zoom fit after
        // 50 ms.
        KillTimer(TIMER_REGION);
        m_bSuspendStale = 0;
        SetTimer(TIMER_REPAINT, 10, nullptr);
        SetTimer(TIMER_ZOOM_FIT, 50, nullptr);
    }
    m_bSuspendStale = 0;
}

// --- Timers ---

void CGlowFurnaceView::OnTimer(UINT_PTR id)
{
    // Every timer fires only once because it is killed before its work runs.
    KillTimer(id);
    switch (id)
    {
    case TIMER_REPAINT:
        Invalidate(TRUE);
        break;
    case TIMER_COMMAND_LINE:
    {
        CString* saved = PreviewServiceTable().commandLine;
        if (!saved)
            break;
        // Taken once: the application's copy is emptied before it is opened.
        CString path = *saved;
        *saved = CString();
        if (path.IsEmpty())
            break;
        // Surrounding double quotes are trimmed.
        path.Trim(u"\"");
        if (CGlowFurnaceDoc* doc = GetDocument())
            doc->OpenCommandLineFile(path);
        break;
    }
    case TIMER_ZOOM_FIT:
        ZoomFit();
        break;
    case TIMER_REGION:
        UpdatePreviewRegion();
        break;
    case TIMER_LAYOUT:
        UpdateLayout();
        break;
    default:
        break;
    }
}

// --- Monitor lock, browser and files ---

void CGlowFurnaceView::OnLockMonitor()
{
    CGlowFurnaceDoc* doc = GetDocument();
    if (!doc)
        return;
    // Toggles the lock. Locking stores the flow's selected id, and unlocking refreshes the monitor
    // image.
    if (doc->m_nMonitorLockId)
    {
        doc->m_nMonitorLockId = 0;
        doc->UpdateMonitorImage();
    }
    else
        doc->m_nMonitorLockId = doc->m_Flow.m_nSelectedID;
    Invalidate(TRUE);
}

void CGlowFurnaceView::OnUpdateLockMonitor(CCmdUI* cmdUI)
{
    const CGlowFurnaceDoc* doc = GetDocument();
    cmdUI->SetCheck(doc && doc->m_nMonitorLockId ? 1 : 0);
}

void CGlowFurnaceView::OnUpdateOpenMainImage(CCmdUI* cmdUI)
{
    cmdUI->SetCheck(m_pBrowser ? 1 : 0);
}

void CGlowFurnaceView::ShowHelp(const CString& topic)
{
    if (PreviewServiceTable().showHelpTopic)
        PreviewServiceTable().showHelpTopic(GetDocument(), topic);
}

void CGlowFurnaceView::OnOpenMainImage()
{
    CGlowFurnaceDoc* doc = GetDocument();
    if (!doc)
        return;
    // While a mask editor is open, this command applies the mask and crop edits instead of opening
    // the browser.
    if (doc->m_pMaskEditor)
    {
        doc->ApplyMaskEditing();
        doc->ApplyCropEditing();
        return;
    }
    // A second press closes the browser.
    if (m_pBrowser)
    {
        CloseBrowser();
        return;
    }
    // Any crop or mask editing is cancelled before the browser opens.
    doc->CancelCropEditing();
    doc->CancelMaskEditing();
    if (!PreviewServiceTable().makeBrowser)
        return;
    std::unique_ptr<IPreviewBrowser> browser = PreviewServiceTable().makeBrowser();
    if (!browser)
        return;
    // The bars stay hidden while the browser covers the view; CloseBrowser shows them again.
    m_wndHScroll.ShowWindow(SW_HIDE);
    m_wndVScroll.ShowWindow(SW_HIDE);
    browser->CreateOverView(this);
    m_pBrowser = std::move(browser);
    if (IPreviewFrame* frame = Frame())
        frame->InvalidateQuickAccess();
    ShowHelp(CString(u"sourcebrowser"));
}

void CGlowFurnaceView::CloseBrowser()
{
    if (!m_pBrowser)
        return;
    m_wndHScroll.ShowWindow(SW_SHOW);
    m_wndVScroll.ShowWindow(SW_SHOW);
    // m_pBrowser is already empty when the browser's window is destroyed.
    std::unique_ptr<IPreviewBrowser> browser = std::move(m_pBrowser);
    if (CWnd* w = browser->GetWindow(); w && ::IsWindow(w->m_hWnd))
        w->DestroyWindow();
    browser.reset();
    ShowHelp(CString(u"index"));
    if (IPreviewFrame* frame = Frame())
        frame->RefreshQuickAccess();
    if (::IsWindow(m_hWnd))
        SetFocus();
}

void CGlowFurnaceView::OpenFromBrowser(const CString& path)
{
    if (!m_pBrowser)
        return;
    CStringArray files;
    // An explicit path is used first; otherwise the browser's selection is used. Only the first
    // file is loaded.
    if (!path.IsEmpty())
        files.Add(path);
    else
        m_pBrowser->GetSelectedFiles(files);
    // The selection is read first because closing the browser destroys it.
    CloseBrowser();
    CGlowFurnaceDoc* doc = GetDocument();
    if (files.GetSize() > 0 && doc)
    {
        doc->ResetMainImageCrop();
        doc->LoadMainImage(files[0], 0);
    }
}

void CGlowFurnaceView::OnOpenQuickAccessFolder()
{
    CloseBrowser();
    const PreviewServices& services = PreviewServiceTable();
    if (!services.pickFolder)
        return;
    // The last chosen folder, read from the profile, is offered as the start.
    CString folder = ::GetProfileString(u"Settings", u"TempOut", u"");
    if (!services.pickFolder(this, CString(u"Select Directory"), CString(u"Input Images"), folder))
        return;
    ::WriteProfileString(u"Settings", u"TempOut", folder);
    CStringArray files;
    // Without a listFolder callback the file list stays empty and the chosen folder becomes the
    // current one.
    const CString current = services.listFolder ? services.listFolder(folder, files) : folder;
    if (IPreviewFrame* frame = Frame())
    {
        frame->SetQuickAccessFiles(files, current);
        frame->RefreshQuickAccess();
    }
    ::WriteProfileString(u"browser", u"init", current);
}

LRESULT CGlowFurnaceView::OnDropFiles(WPARAM wParam, LPARAM)
{
    HDROP drop = reinterpret_cast<HDROP>(wParam);
    // Each name is compared by its last four characters in lower case, so four-letter endings such
    // as ".jpeg" never match.
    static const char16_t* const kEndings[] = {u".jpg", u".png", u".bmp", u".tif", u".tga", u".pcx", u".psd"};
    CStringArray files;
    // The index 0xFFFFFFFF asks for the number of dropped files.
    const UINT count = ::DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i)
    {
        char16_t name[kPreviewDropNameLength + 1]{};
        ::DragQueryFile(drop, i, name, kPreviewDropNameLength);
        const CString path(name);
        CString ending = path.Right(4);
        ending.MakeLower();
        if (std::any_of(std::begin(kEndings), std::end(kEndings), [&](const char16_t* e) { return ending == e; }))
            files.Add(path);
    }
    ::DragFinish(drop);
    // A drop that takes nothing changes nothing, so it does not mark the document modified.
    CGlowFurnaceDoc* doc = GetDocument();
    if (files.GetSize() > 0 && doc)
    {
        // A file that fails to load is told and leaves the document as it was.
        const BOOL wasModified = doc->IsModified();
        doc->SetModifiedFlag(TRUE);
        if (!doc->OpenDroppedImage(files, 0))
            doc->SetModifiedFlag(wasModified);
    }
    return 0;
}

LRESULT CGlowFurnaceView::OnContextMenu(WPARAM, LPARAM lParam)
{
    if (m_pBrowser)
        return 0;
    POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    POINT client = screen;
    ::ScreenToClient(m_hWnd, &client);
    RECT r;
    GetClientRect(&r);
    // The right menu is used in large preview or when the click falls in the right half of the
    // client.
    const UINT menu = IsLargePreview() || client.x > r.right / 2 ? MENU_MONITOR_RIGHT : MENU_MONITOR_LEFT;
    if (PreviewServiceTable().showContextMenu)
        PreviewServiceTable().showContextMenu(menu, screen, this);
    return 0;
}

BOOL CGlowFurnaceView::OnPreparePrinting(CPrintInfo* info)
{
    return DoPreparePrinting(info);
}

void CGlowFurnaceView::OnPrint(CDC* dc, CPrintInfo* info)
{
    PrintScreenPicture(dc, info);
}

// --- The document's other calls ---

void CGlowFurnaceView::RedrawNow()
{
    if (::IsWindow(m_hWnd))
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

void CGlowFurnaceView::TakeFocus()
{
    if (::IsWindow(m_hWnd))
        SetFocus();
}

// --- Progress strip ---

void CGlowFurnaceView::SetProgress(int percent)
{
    // The strip is placed when it does not exist yet or is hidden.
    if (!m_wndProgress.IsCreated() || !m_wndProgress.IsWindowVisible())
        PlaceProgress();
    if (m_wndProgress.IsCreated())
        m_wndProgress.SetPercent(percent);
}

void CGlowFurnaceView::PlaceProgress()
{
    if (!::IsWindow(m_hWnd))
        return;
    if (!m_wndProgress.IsCreated())
        m_wndProgress.CreateStrip(RECT{1, 1, 10, 10}, this);
    if (!m_wndProgress.IsCreated())
        return;
    RECT client;
    GetClientRect(&client);
    // Covers the right half, or the whole client in large preview, and keeps 14 px at the right
    // and 15 px at the bottom clear for the scroll bars.
    const int left = IsLargePreview() ? 0 : client.right / 2;
    m_wndProgress.Reposition(RECT{left, 0, client.right - 14, client.bottom - 15});
    m_wndProgress.Show(SW_SHOW);
}

void CGlowFurnaceView::HideProgress()
{
    if (m_wndProgress.IsCreated())
        m_wndProgress.Show(SW_HIDE);
}

// --- Ancestors ---

IPreviewFrame* CGlowFurnaceView::Frame() const
{
    // Walks up the parents to the first window whose permanent wrapper implements the interface,
    // and returns null when there is none.
    for (HWND w = ::GetParent(m_hWnd); w; w = ::GetParent(w))
    {
        if (auto* frame = dynamic_cast<IPreviewFrame*>(CWnd::FromHandlePermanent(w)))
            return frame;
    }
    return nullptr;
}

IDocFrame* CGlowFurnaceView::DocFrame() const
{
    for (HWND w = ::GetParent(m_hWnd); w; w = ::GetParent(w))
    {
        if (auto* frame = dynamic_cast<IDocFrame*>(CWnd::FromHandlePermanent(w)))
            return frame;
    }
    return nullptr;
}
