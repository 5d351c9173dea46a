#pragma once
// CPreviewWndSimple: the effect player's preview, a child window laid over a
// placeholder control that shows one 32-bit image fitted or at its own size.
// During a full-size run the player names the object about to be processed;
// the window then draws that object and a "Processing... Wait..." strip over
// the image. When interactive it reports hovering and clicks to its parent as
// CPreviewWnd does (WM_HSCROLL SB_LINELEFT and SB_ENDSCROLL).

#include "imaging/QuickBitmap.h"
#include "platform/ui/Wnd.h"

class CGraphMaster;

class CPreviewWndSimple : public CWnd
{
public:
    static constexpr UINT kId = 1234567;
    static constexpr COLORREF kBackground = RGB(16, 16, 16);

    CPreviewWndSimple() = default;

    // As CPreviewWnd::CreateOver: the fit size is the placeholder's less one
    // pixel each way, the placeholder stays as it is.
    BOOL CreateOver(CWnd* dialog, CWnd* placeholder);
    // As CPreviewWnd::SetImage; a shown image also sets the display scale
    // (fitted width / source width, or 1.0 at its own size).
    void SetImage(const CQuickBitmap* image, BOOL fit);

    int GetFitWidth() const { return m_nFitWidth; }
    int GetFitHeight() const { return m_nFitHeight; }

    // What the window shows; the player copies it after every SetImage.
    CQuickBitmap m_bmpShown;
    int m_bInteractive = 0;
    // Preview pixels per source pixel.
    double m_dScale = 1.0;
    // The flow whose object m_nProcessingId is processed now (not owned); an id
    // above 0 turns the processing overlay on.
    CGraphMaster* m_pProcessingFlow = nullptr;
    int m_nProcessingId = -1;

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(HDC) { return FALSE; }
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void NotifyParent(int code) const;

    int m_nFitWidth = 0;
    int m_nFitHeight = 0;
    int m_bPressed = 0;
    int m_bHover = 0;
};
