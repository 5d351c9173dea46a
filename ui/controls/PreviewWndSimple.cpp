/*
 * Adds a display scale to the preview window and, while a flow object is processed, an overlay
 * drawn over the image. SetImage defers to CPreviewWnd::SetImage and records the scale only when
 * the base reports the image as shown, so an emptied window keeps the previous scale. OnPaint
 * draws into a memory DC in a fixed order: background, the centred image, a border in the
 * background colour, and the overlay last. The overlay appears when m_pProcessingFlow is set and
 * m_nProcessingId is above 0.
 */
#include "ui/controls/PreviewWndSimple.h"

#include "flow/GraphMaster.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Input.h"
#include "ui/controls/MemDC2.h"
#include "ui/controls/PreviewWnd.h"

namespace
{
constexpr COLORREF kPreviewProcessingStrip = RGB(119, 49, 65);
} // namespace

BEGIN_MESSAGE_MAP(CPreviewWndSimple, CPreviewWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CPreviewWndSimple::SetImage(const CQuickBitmap* image, BOOL fit)
{
    // The base returns TRUE only for a shown image, so image is not null here. A 4000-pixel-wide
    // image fitted to 400 pixels gives 400 * (1 / 4000) = 0.1.
    if (CPreviewWnd::SetImage(image, fit))
        m_dScale = fit ? m_bmpShown.GetWidth() * (1.0 / image->GetWidth()) : 1.0;
}

void CPreviewWndSimple::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    {
        CDC paint;
        paint.Attach(hdc);
        RECT client;
        GetClientRect(&client);
        {
            // The inner scope ends dc before paint is detached and EndPaint runs.
            CMemDC2 dc(&paint, client);
            dc.FillSolidRect(&client, kBackground);
            if (m_bmpShown.IsValid())
                m_bmpShown.Blit(&dc, client.right / 2 - m_bmpShown.GetWidth() / 2,
                                client.bottom / 2 - m_bmpShown.GetHeight() / 2);
            // The border is the background colour, so it paints over the client's outermost pixels
            // even where the image reaches the edge.
            HBRUSH edge = ::CreateSolidBrush(kBackground);
            ::FrameRect(dc, &client, edge);
            ::DeleteObject(edge);
            if (m_pProcessingFlow && m_nProcessingId > 0)
            {
                // The node is drawn only while the flow still has it, but the strip and its text
                // are drawn either way.
                if (m_pProcessingFlow->FindNode(m_nProcessingId))
                    m_pProcessingFlow->DrawNodeWithStatus(&dc, m_nProcessingId, client.left + 40, client.bottom - 20,
                                                          1.0f, FALSE, TRUE);
                RECT strip{client.left, client.top, client.right, client.top + 16};
                dc.FillSolidRect(&strip, kPreviewProcessingStrip);
                NONCLIENTMETRICS metrics{};
                metrics.cbSize = sizeof(metrics);
                ::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
                LOGFONT lf = metrics.lfMenuFont;
                // The menu font's face at a fixed character height of 11 (a negative height), so
                // the text fits the 16-pixel strip.
                lf.lfHeight = -11;
                HFONT font = ::CreateFontIndirect(&lf);
                // The old font is put back and the created one deleted after the text, so each
                // paint releases its font.
                HGDIOBJ old = ::SelectObject(dc, font);
                dc.SetBkMode(TRANSPARENT);
                dc.SetTextColor(RGB(255, 255, 255));
                dc.DrawText(CString(u"Processing... Wait..."), &strip, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
                ::SelectObject(dc, old);
                ::DeleteObject(font);
            }
        }
        paint.Detach();
    }
    ::EndPaint(m_hWnd, &ps);
}
