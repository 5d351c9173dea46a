/*
 * A child window laid over a dialog placeholder, showing a scaled copy of an image centred on a
 * dark background. SetImage fills m_bmpShown, fitted to the size recorded by CreateOver or
 * UpdateClientSize. SetViewRect turns fractions of that bitmap into m_rcView, which is drawn as a
 * red frame, so it needs an image already shown. When interactive, pressing or dragging converts
 * the mouse position into an offset from the image centre for the view's IPreviewNavigator. Hover
 * and press states draw coloured frames and post WM_HSCROLL codes to the parent.
 */
#include "ui/controls/PreviewWnd.h"

#include "imaging/2PassScale.h"
#include "imaging/GaussianBlur.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Input.h"
#include "platform/ui/Controls.h"
#include "platform/ui/View.h"
#include "ui/controls/MemDC2.h"

#include <cstring>
#include <vector>

namespace gf
{
// Uses the full fit width first and shrinks to the fit height only if the result is too tall. For
// example, 400x300 into 199x199 gives 199x149, and 300x400 gives a height of 265, which falls back
// to 149x199. A non-positive source size yields 0x0.
void PreviewFitSize(int w, int h, int fitW, int fitH, int& targetW, int& targetH)
{
    targetW = targetH = 0;
    if (w <= 0 || h <= 0)
        return;
    const double ratio = static_cast<double>(h) / w;
    targetW = fitW;
    targetH = static_cast<int>(fitW * ratio);
    if (targetH > fitH)
    {
        targetH = fitH;
        targetW = static_cast<int>(fitH / ratio);
    }
}

// Returns FALSE, leaving nothing shown, when the fit size or source is unusable or the target
// cannot be created. Otherwise it rescales the RGBA pixels bilinearly into target.
BOOL ScalePreviewBitmap(const CQuickBitmap& source, CQuickBitmap& target, int targetW, int targetH)
{
    // A window whose creation failed has no fit size: scaling into nothing would
    // leave an image without pixels that still claims a size.
    if (targetW < 1 || targetH < 1 || !source.IsValid())
    {
        target.Free();
        return FALSE;
    }
    target.Create(targetW, targetH);
    if (!target.IsValid())
        return FALSE;
    C2PassScale<CBilinearFilter, CDataRGBA_UBYTE> scaler;
    scaler.Scale(source.GetBits(), source.GetWidth(), source.GetHeight(), target.GetBits(), targetW, targetH);
    target.DropCache();
    return TRUE;
}

// The frame is two pixels thick: the rectangle is framed once, shrunk by one pixel, and framed
// again.
void DrawPreviewFrame(HDC dc, const RECT& rect, COLORREF colour)
{
    HBRUSH brush = ::CreateSolidBrush(colour);
    RECT r = rect;
    ::FrameRect(dc, &r, brush);
    ::InflateRect(&r, -1, -1);
    ::FrameRect(dc, &r, brush);
    ::DeleteObject(brush);
}
} // namespace gf

namespace
{
constexpr COLORREF kPreviewNavigatorColour = RGB(255, 0, 0);
constexpr COLORREF kPreviewHoverColour = RGB(178, 115, 117);
constexpr COLORREF kPreviewPressedColour = RGB(208, 145, 147);
} // namespace

// WM_MOUSELEAVE arrives only while OnMouseMove has tracking registered with TrackMouseEvent.
BEGIN_MESSAGE_MAP(CPreviewWnd, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
END_MESSAGE_MAP()

BOOL CPreviewWnd::CreateOver(CWnd* dialog, CWnd* placeholder)
{
    if (!dialog || !placeholder)
        return FALSE;
    RECT r;
    placeholder->GetWindowRect(&r);
    ::MapWindowPoints(nullptr, dialog->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    if (!CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, r, dialog, kId))
        return FALSE;
    // The fit size is one pixel less than the placeholder, so a 200x150 placeholder fits images to
    // 199x149.
    m_nFitWidth = (r.right - r.left) - 1;
    m_nFitHeight = (r.bottom - r.top) - 1;
    ShowWindow(SW_SHOW);
    return TRUE;
}

// Returns whether an image is now shown. A null or invalid image clears the preview. With fit
// FALSE the image is copied at its own size and centred by OnPaint, even if larger than the
// window.
BOOL CPreviewWnd::SetImage(const CQuickBitmap* image, BOOL fit)
{
    BOOL shown = FALSE;
    if (!image || !image->IsValid())
        m_bmpShown.Free();
    else if (fit)
    {
        int tw = 0, th = 0;
        gf::PreviewFitSize(image->GetWidth(), image->GetHeight(), m_nFitWidth, m_nFitHeight, tw, th);
        shown = gf::ScalePreviewBitmap(*image, m_bmpShown, tw, th);
    }
    else
    {
        m_bmpShown.CopyFrom(image);
        shown = TRUE;
    }
    // This may be called before the window exists.
    if (::IsWindow(m_hWnd))
        Invalidate(TRUE);
    return shown;
}

void CPreviewWnd::UpdateClientSize()
{
    RECT r{};
    if (::IsWindow(m_hWnd))
        GetClientRect(&r);
    // Without a window the fit size becomes -1 by -1, which ScalePreviewBitmap refuses.
    m_nFitWidth = r.right - 1;
    m_nFitHeight = r.bottom - 1;
}

void CPreviewWnd::SetViewRect(CView* view, double left, double top, double right, double bottom)
{
    m_pView = view;
    // NaN and any fraction outside 0..1 clear the frame. A valid rectangle with no image shown
    // returns here, keeping the old frame and skipping the redraw.
    if (!(left >= 0) || !(top >= 0) || right > 1 || bottom > 1)
        m_rcView = RECT{};
    else
    {
        if (!m_bmpShown.IsValid())
            return;
        const int bw = m_bmpShown.GetWidth(), bh = m_bmpShown.GetHeight();
        // For example, a 200x100 bitmap with fractions 0.25, 0.5, 0.75, 1 gives {50, 50, 150,
        // 100}.
        m_rcView = RECT{static_cast<int>(left * bw), static_cast<int>(top * bh), static_cast<int>(right * bw),
                        static_cast<int>(bottom * bh)};
    }
    if (::IsWindow(m_hWnd))
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CPreviewWnd::SharpenImage(double amount)
{
    if (!m_bmpShown.IsValid())
        return;
    const int w = m_bmpShown.GetWidth(), h = m_bmpShown.GetHeight();
    const size_t bytes = static_cast<size_t>(w) * h * 4;
    // The unsharp mask reads the copy while writing into the shown bits, at 4 bytes per pixel.
    // Repeated calls sharpen already-sharpened pixels again.
    std::vector<BYTE> copy(m_bmpShown.GetBits(), m_bmpShown.GetBits() + bytes);
    UnsharpMaskBuffer(copy.data(), m_bmpShown.GetBits(), w, h, 0.9, amount, 0, 4);
    m_bmpShown.DropCache();
}

void CPreviewWnd::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    {
        CDC paint;
        paint.Attach(hdc);
        RECT client;
        GetClientRect(&client);
        {
            CMemDC2 dc(&paint, client);
            dc.FillSolidRect(&client, kBackground);
            const int cw = client.right, ch = client.bottom;
            int x = 0, y = 0;
            if (m_bmpShown.IsValid())
            {
                // Without an image x and y stay 0, so the navigator frame offset below assumes an
                // image is present.
                x = cw / 2 - m_bmpShown.GetWidth() / 2;
                y = ch / 2 - m_bmpShown.GetHeight() / 2;
                m_bmpShown.Blit(&dc, x, y);
            }
            HBRUSH edge = ::CreateSolidBrush(kBackground);
            ::FrameRect(dc, &client, edge);
            ::DeleteObject(edge);
            if (!::IsRectEmpty(&m_rcView))
            {
                RECT nav = m_rcView;
                ::OffsetRect(&nav, x, y);
                gf::DrawPreviewFrame(dc, nav, kPreviewNavigatorColour);
            }
            // The hover frame wins over the pressed frame.
            if (m_bHover)
                gf::DrawPreviewFrame(dc, client, kPreviewHoverColour);
            else if (m_bPressed)
                gf::DrawPreviewFrame(dc, client, kPreviewPressedColour);
        }
        // The inner braces end dc before the wrapper is detached from the BeginPaint DC that
        // EndPaint releases.
        paint.Detach();
    }
    ::EndPaint(m_hWnd, &ps);
}

IPreviewNavigator* CPreviewWnd::Navigator() const
{
    if (!m_bInteractive || !m_pView || ::IsRectEmpty(&m_rcView) || !m_bmpShown.IsValid())
        return nullptr;
    // Returns null unless the preview is interactive, has a view, a non-empty frame and an image,
    // and the view implements IPreviewNavigator.
    return dynamic_cast<IPreviewNavigator*>(m_pView);
}

void CPreviewWnd::Navigate(CPoint point)
{
    IPreviewNavigator* navigator = Navigator();
    if (!navigator)
        return;
    RECT client;
    GetClientRect(&client);
    const int bw = m_bmpShown.GetWidth(), bh = m_bmpShown.GetHeight();
    // The offset is measured from the image centre as a fraction of the image size. For example,
    // client width 220 and bitmap 200 put the image at 10, so x 160 gives 150/200 - 0.5 = 0.25.
    const double dx = static_cast<double>(point.x - (client.right - bw) / 2) / bw - 0.5;
    const double dy = static_cast<double>(point.y - (client.bottom - bh) / 2) / bh - 0.5;
    navigator->NavigateTo(dx, dy);
}

void CPreviewWnd::NotifyParent(int code) const
{
    if (HWND parent = ::GetParent(m_hWnd))
        ::PostMessage(parent, WM_HSCROLL, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(m_hWnd));
}

void CPreviewWnd::OnLButtonDown(UINT flags, CPoint point)
{
    if (m_bInteractive)
    {
        m_bPressed = 1;
        // Capture keeps mouse moves coming during a drag outside the window.
        SetCapture();
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        Navigate(point);
        NotifyParent(SB_ENDSCROLL);
    }
    DefWindowProc(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
}

void CPreviewWnd::OnMouseMove(UINT flags, CPoint point)
{
    if (m_bInteractive)
    {
        const int wasHover = m_bHover;
        // Tracking is requested once per entry, since m_bHover stays set until OnMouseLeave clears
        // it.
        if (!wasHover)
        {
            TRACKMOUSEEVENT tme{};
            tme.cbSize = sizeof(tme);
            tme.dwFlags = TME_LEAVE;
            tme.hwndTrack = m_hWnd;
            ::TrackMouseEvent(&tme);
        }
        m_bHover = 1;
        if (wasHover != 1)
        {
            NotifyParent(SB_LINELEFT);
            Invalidate(TRUE);
        }
        if (m_bPressed)
            Navigate(point);
    }
    DefWindowProc(WM_MOUSEMOVE, flags, MAKELPARAM(point.x, point.y));
}

void CPreviewWnd::OnLButtonUp(UINT flags, CPoint point)
{
    ::ReleaseCapture();
    // EndNavigate is called only for a press that started in interactive mode.
    if (m_bPressed)
    {
        if (IPreviewNavigator* navigator = Navigator())
            navigator->EndNavigate();
    }
    m_bPressed = 0;
    Invalidate(TRUE);
    DefWindowProc(WM_LBUTTONUP, flags, MAKELPARAM(point.x, point.y));
}

LRESULT CPreviewWnd::OnMouseLeave(WPARAM, LPARAM)
{
    if (m_bHover)
        Invalidate(TRUE);
    // The parent is notified on every leave, even when no hover was shown.
    NotifyParent(SB_LINELEFT);
    m_bHover = 0;
    return 0;
}
