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

BEGIN_MESSAGE_MAP(CPreviewWndSimple, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
END_MESSAGE_MAP()

BOOL CPreviewWndSimple::CreateOver(CWnd* dialog, CWnd* placeholder)
{
    if (!dialog || !placeholder)
        return FALSE;
    RECT r;
    placeholder->GetWindowRect(&r);
    ::MapWindowPoints(nullptr, dialog->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    if (!CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, r, dialog, kId))
        return FALSE;
    m_nFitWidth = (r.right - r.left) - 1;
    m_nFitHeight = (r.bottom - r.top) - 1;
    ShowWindow(SW_SHOW);
    return TRUE;
}

void CPreviewWndSimple::SetImage(const CQuickBitmap* image, BOOL fit)
{
    if (!image || !image->IsValid())
        m_bmpShown.Free();
    else if (fit)
    {
        int tw = 0, th = 0;
        gf::PreviewFitSize(image->GetWidth(), image->GetHeight(), m_nFitWidth, m_nFitHeight, tw, th);
        const BOOL scaled = gf::ScalePreviewBitmap(*image, m_bmpShown, tw, th);
        if (scaled)
            m_dScale = tw * (1.0 / image->GetWidth());
        if (scaled && !::IsWindow(m_hWnd))
            return;
    }
    else
    {
        m_bmpShown.CopyFrom(image);
        m_dScale = 1.0;
        if (!::IsWindow(m_hWnd))
            return;
    }
    if (::IsWindow(m_hWnd))
        Invalidate(TRUE);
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
            CMemDC2 dc(&paint, client);
            dc.FillSolidRect(&client, kBackground);
            if (m_bmpShown.IsValid())
                m_bmpShown.Blit(&dc, client.right / 2 - m_bmpShown.GetWidth() / 2,
                                client.bottom / 2 - m_bmpShown.GetHeight() / 2);
            HBRUSH edge = ::CreateSolidBrush(kBackground);
            ::FrameRect(dc, &client, edge);
            ::DeleteObject(edge);
            if (m_pProcessingFlow && m_nProcessingId > 0)
            {
                if (m_pProcessingFlow->FindNode(m_nProcessingId))
                    m_pProcessingFlow->DrawNodeWithStatus(&dc, m_nProcessingId, client.left + 40, client.bottom - 20,
                                                          1.0f, FALSE, TRUE);
                RECT strip{client.left, client.top, client.right, client.top + 16};
                dc.FillSolidRect(&strip, kPreviewProcessingStrip);
                NONCLIENTMETRICS metrics{};
                metrics.cbSize = sizeof(metrics);
                ::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
                LOGFONT lf = metrics.lfMenuFont;
                lf.lfHeight = -11;
                HFONT font = ::CreateFontIndirect(&lf);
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

void CPreviewWndSimple::NotifyParent(int code) const
{
    if (HWND parent = ::GetParent(m_hWnd))
        ::PostMessage(parent, WM_HSCROLL, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(m_hWnd));
}

void CPreviewWndSimple::OnLButtonDown(UINT flags, CPoint point)
{
    if (m_bInteractive)
    {
        m_bPressed = 1;
        SetCapture();
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        NotifyParent(SB_ENDSCROLL);
    }
    DefWindowProc(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
}

void CPreviewWndSimple::OnMouseMove(UINT flags, CPoint point)
{
    if (m_bInteractive)
    {
        const int wasHover = m_bHover;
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
    }
    DefWindowProc(WM_MOUSEMOVE, flags, MAKELPARAM(point.x, point.y));
}

void CPreviewWndSimple::OnLButtonUp(UINT flags, CPoint point)
{
    ::ReleaseCapture();
    m_bPressed = 0;
    Invalidate(TRUE);
    DefWindowProc(WM_LBUTTONUP, flags, MAKELPARAM(point.x, point.y));
}

LRESULT CPreviewWndSimple::OnMouseLeave(WPARAM, LPARAM)
{
    if (m_bHover)
        Invalidate(TRUE);
    NotifyParent(SB_LINELEFT);
    m_bHover = 0;
    return 0;
}
