#pragma once
// CPreviewWnd24: a child window laid over a placeholder control that shows one
// 24-bit image of the imaging library. It loads an image file itself (a camera
// RAW file through its embedded thumbnail, a JPEG decoded at a reduced scale when
// the window is much smaller) and shrinks it to the window, or shows a 32-bit
// bitmap converted to 24 bits, fitted or at its own size.

#include "imaging/ISImageEx.h"
#include "platform/ui/Wnd.h"

class CQuickBitmap;

class CPreviewWnd24 : public CWnd
{
public:
    static constexpr UINT kId = 1234567;

    CPreviewWnd24() = default;

    // Creates the window with the placeholder's rectangle (dialog client
    // coordinates) as a visible child of dialog, the fit size that rectangle's
    // size, and hides the placeholder (also when creation failed).
    BOOL CreateOver(CWnd* dialog, CWnd* placeholder);
    // Loads the file and shrinks it to the client area (never enlarging it). 0,
    // with the image left empty and no repaint, when the file gives no pixels.
    BOOL LoadFile(const CString& path);
    // Shows bitmap as 24 bits: fit nonzero scales it (bilinear) into the fit
    // size keeping its aspect ratio, fit 0 shows it at its own size. Null or an
    // invalid bitmap empties the window.
    void SetBitmap(const CQuickBitmap* bitmap, BOOL fit);

    const CISImageEx& GetImage() const { return m_image; }
    int GetFitWidth() const { return m_nFitWidth; }
    int GetFitHeight() const { return m_nFitHeight; }

    // The colour around the image; an owner may change it before the first paint.
    COLORREF m_crBackground = RGB(16, 16, 16);

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(HDC) { return FALSE; }
    DECLARE_MESSAGE_MAP()

private:
    int m_nFitWidth = 0;
    int m_nFitHeight = 0;
    CISImageEx m_image;
};
