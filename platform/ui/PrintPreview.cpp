/*
 * Shows a page drawn through a printer DC as a sheet of paper over the frame window's client area,
 * with a row of Print, Zoom In, Zoom Out and Close buttons. Open copies the page image and the
 * sheet's physical size and offsets, then creates the child window and makes it the one current
 * preview, closing any earlier one. SheetRect places the sheet from the client size, zoom level
 * and pan; ClampPan keeps the pan within reach; Paint draws through an off-screen bitmap, reusing
 * a scaled copy of the page until the sheet size changes. Close destroys the window, which deletes
 * the object, then repaints the frame and gives focus back to the view.
 */
#include "platform/ui/PrintPreview.h"

#include "platform/gdi/DC.h"
#include "platform/gdi/PrinterDC.h"
#include "platform/gdi/SurfaceDC.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Print.h"

#include <algorithm>
#include <cmath>

namespace
{
// The one open preview, or null; cleared by Close and by the destructor.
CPrintPreviewWnd* g_current = nullptr;

// The zoom level is used as a shift: scale = fit × (1 << zoom).
constexpr int kMaxZoom = 2; // the sheet at 1, 2 and 4 times the fitting size
constexpr int kGap = 12;    // grey around the fitted sheet

struct ButtonSpec
{
    int id;
    const char16_t* text;
};
// A button's position in this array sets its x: 8 + i × 88.
constexpr ButtonSpec kButtons[] = {
    {CPrintPreviewWnd::IDC_PREVIEW_PRINT, u"&Print..."},
    {CPrintPreviewWnd::IDC_PREVIEW_ZOOM_IN, u"Zoom &In"},
    {CPrintPreviewWnd::IDC_PREVIEW_ZOOM_OUT, u"Zoom &Out"},
    {CPrintPreviewWnd::IDC_PREVIEW_CLOSE, u"&Close"},
};
} // namespace

CPrintPreviewWnd* CPrintPreviewWnd::Current()
{
    return g_current;
}

CPrintPreviewWnd* CPrintPreviewWnd::Open(HWND frame, HWND view, HDC printerDC)
{
    // Returns null, leaving any open preview alone, when the frame is not a window or the DC has
    // no drawing surface.
    cairo_surface_t* drawn = gf::PrinterSurface(printerDC);
    if (!::IsWindow(frame) || !drawn)
        return nullptr;
    if (g_current)
        g_current->Close();
    auto* preview = new CPrintPreviewWnd;
    preview->m_view = view;
    // A copy of the page: the printer DC goes with the printing that made it.
    const int w = cairo_image_surface_get_width(drawn), h = cairo_image_surface_get_height(drawn);
    // CAIRO_OPERATOR_SOURCE copies the pixels as they are rather than blending them onto the new
    // surface.
    preview->m_page = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(preview->m_page);
    cairo_set_source_surface(cr, drawn, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Device-pixel sheet size and printable-area offset; SheetRect and Paint use them to place the
    // printed area on the white sheet.
    preview->m_physicalWidth = ::GetDeviceCaps(printerDC, PHYSICALWIDTH);
    preview->m_physicalHeight = ::GetDeviceCaps(printerDC, PHYSICALHEIGHT);
    preview->m_offsetX = ::GetDeviceCaps(printerDC, PHYSICALOFFSETX);
    preview->m_offsetY = ::GetDeviceCaps(printerDC, PHYSICALOFFSETY);

    RECT client;
    ::GetClientRect(frame, &client);
    CWndHandle parent(frame);
    if (!preview->CreateEx(0, nullptr, u"Print Preview", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, client,
                           parent.Get(), 0xE800))
    {
        delete preview;
        return nullptr;
    }
    // Set only after the window exists, so a failed open never becomes Current.
    g_current = preview;
    const HFONT font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    for (size_t i = 0; i < std::size(kButtons); ++i)
    {
        // e.g. the third button (i = 2) sits at x 184, 80 wide.
        const HWND button =
            ::CreateWindowEx(0, u"Button", kButtons[i].text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                             8 + static_cast<int>(i) * 88, 5, 80, 22, preview->m_hWnd,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtons[i].id)), nullptr, nullptr);
        ::SendMessage(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    ::SetWindowPos(preview->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Starts at the fitting size, centred, and sets which zoom buttons are enabled.
    preview->SetZoom(0);
    ::SetFocus(preview->m_hWnd);
    return preview;
}

CPrintPreviewWnd::~CPrintPreviewWnd()
{
    if (g_current == this)
        g_current = nullptr;
    if (m_page)
        cairo_surface_destroy(m_page);
    if (m_scaled)
        cairo_surface_destroy(m_scaled);
}

void CPrintPreviewWnd::PostNcDestroy()
{
    delete this;
}

void CPrintPreviewWnd::Close()
{
    if (g_current == this)
        g_current = nullptr;
    // Both handles are read before DestroyWindow, because the object is gone once it returns.
    const HWND view = m_view;
    const HWND frame = ::GetParent(m_hWnd);
    DestroyWindow(); // deletes this
    // The frame's own windows show again where the preview was.
    if (::IsWindow(frame))
        ::RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
    if (::IsWindow(view))
        ::SetFocus(view);
}

void CPrintPreviewWnd::ZoomIn()
{
    SetZoom(m_zoom + 1);
}

void CPrintPreviewWnd::ZoomOut()
{
    SetZoom(m_zoom - 1);
}

void CPrintPreviewWnd::SetZoom(int zoom)
{
    // e.g. ZoomIn at level 2 stays at 2. Resetting the pan centres the sheet again.
    m_zoom = std::clamp(zoom, 0, kMaxZoom);
    m_pan = CPoint(0, 0);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PREVIEW_ZOOM_IN), m_zoom < kMaxZoom);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PREVIEW_ZOOM_OUT), m_zoom > 0);
    Invalidate(FALSE);
}

CRect CPrintPreviewWnd::SheetRect() const
{
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // The sheet's area is the client area below the button bar.
    const int areaW = client.right, areaH = client.bottom - kBarHeight;
    if (m_physicalWidth <= 0 || m_physicalHeight <= 0 || areaW <= 2 * kGap || areaH <= 2 * kGap)
        return CRect(0, 0, 0, 0);
    // Scales the sheet to fit inside the area minus a gap on each side. e.g. a 2000 × 3000 sheet
    // in a 600 × 400 area: fit = min(576/2000, 376/3000) ≈ 0.125, so at zoom 0 the sheet is about
    // 250 × 376 and x = (600 - 250) / 2 = 175. A sheet with no size, or an area no wider or taller
    // than two gaps, gives an empty rect.
    const double fit = std::min(double(areaW - 2 * kGap) / m_physicalWidth, double(areaH - 2 * kGap) / m_physicalHeight);
    const double scale = fit * (1 << m_zoom);
    const int w = std::max(1, static_cast<int>(m_physicalWidth * scale));
    const int h = std::max(1, static_cast<int>(m_physicalHeight * scale));
    const int x = (areaW - w) / 2 + m_pan.x;
    const int y = kBarHeight + (areaH - h) / 2 + m_pan.y;
    return CRect(x, y, x + w, y + h);
}

void CPrintPreviewWnd::ClampPan()
{
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    const CRect sheet = SheetRect();
    // Takes the pan back out to get the centred sheet.
    const CRect centred(sheet.left - m_pan.x, sheet.top - m_pan.y, sheet.right - m_pan.x, sheet.bottom - m_pan.y);
    const int areaW = client.right, areaH = client.bottom - kBarHeight;
    // How far the sheet may move each way: half of what does not fit, and a gap.
    const int roomX = std::max(0, (centred.Width() - areaW) / 2 + kGap);
    const int roomY = std::max(0, (centred.Height() - areaH) / 2 + kGap);
    // An axis may pan only while the sheet plus two gaps overflows it. e.g. a centred width of 800
    // in a 600-wide area gives roomX = 100 + 12 = 112, so pan.x is held to ±112; a sheet that fits
    // has its pan set to 0.
    m_pan.x = centred.Width() + 2 * kGap > areaW ? std::clamp(m_pan.x, -roomX, roomX) : 0;
    m_pan.y = centred.Height() + 2 * kGap > areaH ? std::clamp(m_pan.y, -roomY, roomY) : 0;
}

void CPrintPreviewWnd::Paint(HDC target)
{
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    const int w = client.right, h = client.bottom;
    if (w <= 0 || h <= 0)
        return;
    // Everything is drawn into a memory bitmap and copied in one BitBlt, so the window never shows
    // a half-drawn frame.
    const HDC mem = ::CreateCompatibleDC(target);
    const HBITMAP bitmap = ::CreateCompatibleBitmap(target, w, h);
    const HGDIOBJ old = ::SelectObject(mem, bitmap);
    cairo_surface_t* surface = gf::BitmapSurface(bitmap);
    const CRect sheet = SheetRect();
    if (surface)
    {
        // The scaled page is rebuilt only when the sheet's size changes; panning moves it without
        // rescaling.
        if (!m_scaled || m_scaledFor.Width() != sheet.Width() || m_scaledFor.Height() != sheet.Height())
        {
            // The sheet at this size: white paper, the printed area at its place.
            if (m_scaled)
                cairo_surface_destroy(m_scaled);
            m_scaled = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(1, sheet.Width()),
                                                  std::max(1, sheet.Height()));
            cairo_t* cr = cairo_create(m_scaled);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
            // The page is placed at its physical offsets, so the unprintable margins show as white
            // paper; one factor serves both axes because SheetRect keeps the sheet's proportions.
            const double scale = double(sheet.Width()) / m_physicalWidth;
            cairo_scale(cr, scale, scale);
            cairo_set_source_surface(cr, m_page, m_offsetX, m_offsetY);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
            cairo_paint(cr);
            cairo_destroy(cr);
            m_scaledFor = sheet;
        }
        cairo_t* cr = cairo_create(surface);
        const auto grey = [&](COLORREF c) {
            cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
        };
        grey(RGB(240, 240, 240));
        cairo_rectangle(cr, 0, 0, w, kBarHeight);
        cairo_fill(cr);
        grey(kBackground);
        cairo_rectangle(cr, 0, kBarHeight, w, h - kBarHeight);
        cairo_fill(cr);
        cairo_rectangle(cr, 0, kBarHeight, w, h - kBarHeight);
        // The clip keeps the shadow and outline of a panned sheet off the button bar.
        cairo_clip(cr);
        // A shadow, a thin outline, then the sheet.
        grey(RGB(64, 64, 64));
        // Shadow 4 pixels down and right, then a black rectangle 1 pixel larger on every side,
        // which the sheet then covers except for its edge.
        cairo_rectangle(cr, sheet.left + 4, sheet.top + 4, sheet.Width(), sheet.Height());
        cairo_fill(cr);
        grey(RGB(0, 0, 0));
        cairo_rectangle(cr, sheet.left - 1, sheet.top - 1, sheet.Width() + 2, sheet.Height() + 2);
        cairo_fill(cr);
        cairo_set_source_surface(cr, m_scaled, sheet.left, sheet.top);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_mark_dirty(surface);
    }
    ::BitBlt(target, 0, 0, w, h, mem, 0, 0, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(mem);
}

BOOL CPrintPreviewWnd::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)
    {
        Close();
        return TRUE;
    }
    return CWnd::PreTranslateMessage(msg);
}

LRESULT CPrintPreviewWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        // Painting between BeginPaint and EndPaint validates the update region, so WM_PAINT is not
        // sent again for it.
        const HDC dc = ::BeginPaint(m_hWnd, &ps);
        Paint(dc);
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        // Paint covers the whole client area, so skipping the erase avoids a flash of background.
        return 1;
    case WM_SIZE:
        // A new size can change how far the sheet may pan.
        ClampPan();
        Invalidate(FALSE);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE)
        {
            Close();
            return 0;
        }
        break;
    case WM_COMMAND:
        switch (LOWORD(wParam))
        {
        case IDC_PREVIEW_PRINT:
        {
            // The view is read before Close deletes this object; posting the print command lets it
            // run after the preview is gone.
            const HWND view = m_view;
            Close();
            if (::IsWindow(view))
                ::PostMessage(view, WM_COMMAND, ID_FILE_PRINT, 0);
            return 0;
        }
        case IDC_PREVIEW_ZOOM_IN:
            ZoomIn();
            return 0;
        case IDC_PREVIEW_ZOOM_OUT:
            ZoomOut();
            return 0;
        case IDC_PREVIEW_CLOSE:
            Close();
            return 0;
        default:
            break;
        }
        break;
    case WM_LBUTTONDOWN:
        ::SetFocus(m_hWnd);
        m_dragging = true;
        m_dragFrom = CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        ::SetCapture(m_hWnd);
        return 0;
    case WM_MOUSEMOVE:
        if (m_dragging)
        {
            const CPoint at(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            // Each move adds its step to the pan: going from (100, 50) to (110, 45) moves the
            // sheet 10 right and 5 up, then ClampPan bounds it.
            m_pan.x += at.x - m_dragFrom.x;
            m_pan.y += at.y - m_dragFrom.y;
            m_dragFrom = at;
            ClampPan();
            Invalidate(FALSE);
        }
        return 0;
    case WM_LBUTTONUP:
        if (m_dragging)
        {
            m_dragging = false;
            ::ReleaseCapture();
        }
        return 0;
    case WM_MOUSEWHEEL:
        // One wheel notch (120) moves the sheet 40 pixels; turning the wheel away moves the sheet
        // down.
        m_pan.y += GET_WHEEL_DELTA_WPARAM(wParam) / 3;
        ClampPan();
        Invalidate(FALSE);
        return 0;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
