#pragma once
// The print preview: a window over the main frame's client area that shows the
// printed page as a sheet of paper, scaled to fit, with the printer's margins
// around what was drawn. Its bar has Print (closes the preview and prints the
// view), Zoom In and Zoom Out (the sheet at 1, 2 or 4 times the fitting size;
// a larger sheet is moved by dragging or with the wheel) and Close; Esc closes
// it too.

#include "platform/ui/Wnd.h"

#include <cairo.h>

#include <memory>

class CPrintPreviewWnd : public CWnd
{
public:
    enum
    {
        IDC_PREVIEW_PRINT = 0xE140,
        IDC_PREVIEW_ZOOM_IN = 0xE141,
        IDC_PREVIEW_ZOOM_OUT = 0xE142,
        IDC_PREVIEW_CLOSE = 0xE143
    };
    static constexpr int kBarHeight = 32;
    static constexpr COLORREF kBackground = RGB(128, 128, 128);

    // Shows the page drawn on printerDC over frame's client area for the view
    // (which Print asks to print); a preview already open is closed first.
    static CPrintPreviewWnd* Open(HWND frame, HWND view, HDC printerDC);
    // The preview that is open, or null.
    static CPrintPreviewWnd* Current();

    void Close();
    void ZoomIn();
    void ZoomOut();
    int GetZoom() const { return m_zoom; }
    // Where the sheet lies in the client area.
    CRect SheetRect() const;

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

private:
    CPrintPreviewWnd() = default;
    ~CPrintPreviewWnd() override;
    void Layout();
    void Paint(HDC dc);
    void SetZoom(int zoom);
    // Keeps a sheet larger than the area from leaving a gap at its edges.
    void ClampPan();

    HWND m_view = nullptr;
    cairo_surface_t* m_page = nullptr; // the printable area at printer resolution
    int m_physicalWidth = 0;
    int m_physicalHeight = 0;
    int m_offsetX = 0;
    int m_offsetY = 0;
    int m_zoom = 0;
    CPoint m_pan{0, 0};
    bool m_dragging = false;
    CPoint m_dragFrom{0, 0};
    // The sheet scaled for the current zoom and size, kept from paint to paint.
    cairo_surface_t* m_scaled = nullptr;
    CRect m_scaledFor;
};
