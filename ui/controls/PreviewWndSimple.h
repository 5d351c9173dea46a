#pragma once
// CPreviewWndSimple: the effect player's preview, a child window laid over a
// placeholder control that shows one 32-bit image fitted or at its own size.
// During a full-size run the player names the object about to be processed;
// the window then draws that object and a "Processing... Wait..." strip over
// the image. When interactive it reports hovering and clicks to its parent as
// CPreviewWnd does (WM_HSCROLL SB_LINELEFT and SB_ENDSCROLL).

#include "ui/controls/PreviewWnd.h"

class CGraphMaster;

class CPreviewWndSimple : public CPreviewWnd
{
public:
    CPreviewWndSimple() { m_bInteractive = 0; }

    // As CPreviewWnd::SetImage; a shown image also sets the display scale
    // (fitted width / source width, or 1.0 at its own size).
    void SetImage(const CQuickBitmap* image, BOOL fit);

    // What the window shows; the player copies it after every SetImage.
    using CPreviewWnd::m_bmpShown;
    // Preview pixels per source pixel.
    double m_dScale = 1.0;
    // The flow whose object m_nProcessingId is processed now (not owned); an id
    // above 0 turns the processing overlay on.
    CGraphMaster* m_pProcessingFlow = nullptr;
    int m_nProcessingId = -1;

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};
