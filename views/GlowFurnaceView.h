#pragma once
// CGlowFurnaceView: the preview view, the upper row of the main frame's
// splitter and the view of the document template. It shows the flow's result
// at screen scale: in the normal layout the monitor image (the selected or
// locked object's output) in the left half and the final output in the right
// half; in Large Preview the final output alone.
//
// The view owns the zoom and the scroll offset of the main image, measured from
// the centred position, and from them decides which region of the main image
// the document's preview run processes: it hands the region and the zoom to the
// document whenever the visible part settles (after a pan, a scroll, a zoom or
// a resize), and the same region as fractions of the main image to the
// navigator of the Images pane. Panning and scrolling never run the flow on
// every move: the preview input is invalidated at the start, the stretched main
// image is shown meanwhile, and one region update runs at the end.
//
// All its timers are one-shot: 1 repaint and 4 zoom fit after a Large Preview
// switch, 2 the start-up command line, 10 the region after a pan, 11 the layout
// after a resize.

#include "document/DocumentSeams.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/RuntimeClass.h"
#include "platform/ui/View.h"
#include "ui/controls/BlackScrollBar.h"
#include "ui/controls/PreviewWnd.h"
#include "views/PreviewSeams.h"
#include "views/ThreadProgressWnd.h"

#include <memory>

class CDC;
class CGlowFurnaceDoc;
class CQuickBitmap;

// Sent by the frame to its descendants once the document and its views are made.
#ifndef WM_INITIALUPDATE
#define WM_INITIALUPDATE 0x0364
#endif

class CGlowFurnaceView : public CView, public IPreviewView, public IPreviewNavigator
{
    DECLARE_DYNCREATE(CGlowFurnaceView)
public:
    enum
    {
        MENU_MONITOR_LEFT = 319,
        MENU_MONITOR_RIGHT = 320
    };
    enum
    {
        TIMER_REPAINT = 1,
        TIMER_COMMAND_LINE = 2,
        TIMER_ZOOM_FIT = 4,
        TIMER_REGION = 10,
        TIMER_LAYOUT = 11
    };
    static constexpr COLORREF kBackground = RGB(16, 16, 16);

    CGlowFurnaceView();
    ~CGlowFurnaceView() override;

    CGlowFurnaceDoc* GetDocument() const;

    // Removes the client edge and the border; the splitter's Create goes through it.
    static BOOL PreCreateWindow(CREATESTRUCT& cs);
    BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                LPVOID param = nullptr) override;
    // SB_VERT: the vertical themed bar; any other value the horizontal one.
    CWnd* GetScrollBarCtrl(int bar) const;
    virtual void OnInitialUpdate();
    // Draws the whole client area off-screen (straight onto a printer's page).
    void OnDraw(CDC* dc) override;
    // The framework's DoPreparePrinting.
    BOOL OnPreparePrinting(CPrintInfo* info) override;
    // The view as the screen shows it, across the printable width: drawn one printer dot a
    // pixel it would fill a corner of the page.
    void OnPrint(CDC* dc, CPrintInfo* info) override;

    // What the document calls.
    void SetLargePreview(int on) override;
    void CloseBrowser() override;
    void ZoomFit() override;
    void RedrawNow() override;
    void TakeFocus() override;
    void SetProgress(int percent) override;
    void HideProgress() override;
    // The navigator of the Images pane.
    void NavigateTo(double dx, double dy) override;
    void EndNavigate() override;
    // The browser dialog: a chosen file, or "" for its selected files.
    void OpenFromBrowser(const CString& path);

    // The view's own steps.
    void ScrollTo(int x, int y, BOOL now);
    void UpdateLayout();
    void UpdatePreviewRegion() override;
    void SyncNavigator();
    CPoint ClientToImage(POINT point) const;
    void PlaceProgress();
    void ShowHelp(const CString& topic);

    // Geometry of the current layout (client W x H).
    int VisibleWidth() const;
    int VisibleHeight() const;
    BOOL IsLargePreview() const;
    // A valid main image in the document.
    BOOL HasMainImage() const;

    double GetZoom() const { return m_dZoom; }
    int GetScrollX() const { return m_nScrollX; }
    int GetScrollY() const { return m_nScrollY; }
    CSize GetScaledSize() const { return m_szScaled; }
    BOOL IsRegionStale() const { return m_bRegionStale; }
    const RECT& GetUnlockRect() const { return m_rcUnlock; }
    // Where a caption `width` pixels wide goes in a caption bar: centred in `bar`, moved
    // as little as it must to stay within `room`, the part of the bar the other texts
    // on it leave; empty when it is wider than the room.
    static RECT CaptionPlace(int width, const RECT& bar, const RECT& room);
    IPreviewBrowser* GetBrowser() const { return m_pBrowser.get(); }
    CThreadProgressWnd& GetProgressStrip() { return m_wndProgress; }
    CBlackScrollBar& GetHScroll() { return m_wndHScroll; }
    CBlackScrollBar& GetVScroll() { return m_wndVScroll; }

    // Commands.
    void OnOpenMainImage();
    void OnActualPixels();
    void OnZoomIn();
    void OnZoomOut();
    void OnZoomFitCommand();
    void OnOpenQuickAccessFolder();
    void OnLockMonitor();

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    void OnPaint();
    BOOL OnEraseBkgnd(HDC) { return FALSE; }
    LRESULT OnHScroll(WPARAM wParam, LPARAM lParam);
    LRESULT OnVScroll(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR id);
    LRESULT OnSetCursor(WPARAM wParam, LPARAM lParam);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    LRESULT OnContextMenu(WPARAM wParam, LPARAM lParam);
    LRESULT OnDropFiles(WPARAM wParam, LPARAM lParam);
    LRESULT OnInitialUpdateMessage(WPARAM, LPARAM);
    void OnUpdateOpenMainImage(CCmdUI* cmdUI);
    void OnUpdateLockMonitor(CCmdUI* cmdUI);
    void OnUpdateZoom(CCmdUI*) {}
    DECLARE_MESSAGE_MAP()

private:
    // The frame among the ancestors (null: none).
    IPreviewFrame* Frame() const;
    IDocFrame* DocFrame() const;
    // One themed bar's offset after a scroll code.
    LRESULT OnScroll(CBlackScrollBar& bar, int& offset, UINT message, WPARAM wParam, LPARAM lParam);
    // Recomputes the scaled size and the offsets' limits; FALSE without a main image.
    BOOL ClampOffsets(int& ex, int& ey);
    // Zoom commands defer to an open mask editor (null: none).
    IPreviewZoomTarget* MaskZoom() const;
    void ZoomChanged();
    void DrawNormal(CDC* dc, int w, int h, CFont* font);
    void DrawLarge(CDC* dc, int w, int h, CFont* font);
    // Draws a bitmap at (x, y), on a black canvas of the preview size when its
    // size differs; returns its percent of the preview width.
    int DrawAtPreviewSize(CDC* dc, const CQuickBitmap& bitmap, int x, int y, int yCanvasOffset);
    int BitmapPercent(const CQuickBitmap& bitmap) const;
    // What DrawAtPreviewSize paints over at (x, y) when the bitmap has the preview size
    // (its own rectangle); empty otherwise.
    RECT PreviewSizeCover(const CQuickBitmap& bitmap, int x, int y) const;
    // A caption bar from y 0 over [left, right); returns its rectangle.
    RECT CaptionBar(CDC* dc, int left, int right, COLORREF colour) const;
    // Draws a caption centred in `bar` as CaptionPlace places it within `room`, shortened
    // with an ellipsis when it is wider than the room.
    static void DrawCaption(CDC* dc, const CString& text, const RECT& bar, const RECT& room);
    // The last run's time right-aligned in the bar, when it fits there; the room it takes
    // with the gap before it (0: none).
    int DrawRunTime(CDC* dc, const RECT& bar) const;
    // The width of one line of text in the selected font.
    static int TextWidth(CDC* dc, const CString& text);

    int m_bDragging = 0;
    CPoint m_ptLast{0, 0};
    CThreadProgressWnd m_wndProgress;
    int m_bSuspendStale = 0;
    RECT m_rcUnlock{};
    BYTE m_bOverUnlock = 0;
    int m_bRegionStale = 0;
    double m_dZoom = 1.0;
    CSize m_szScaled{0, 0};
    int m_nScrollY = 0;
    int m_nScrollX = 0;
    CBlackScrollBar m_wndHScroll;
    CBlackScrollBar m_wndVScroll;
    // The off-screen picture every paint draws on, kept from paint to paint while
    // the client area keeps its size.
    CBitmap m_bmpBack;
    std::unique_ptr<IPreviewBrowser> m_pBrowser;
    HCURSOR m_hHandCursor = nullptr;
};
