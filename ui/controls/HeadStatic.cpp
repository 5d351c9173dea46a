/*
 * Paints a static control itself, as either a coloured caption band or a plain label depending on
 * m_bLabelMode. The band shows the window text, with " (Disabled)" added while the toggle is 0; it
 * wraps the text and centres it when it is too wide for one line. While the control is enabled, a
 * click flips the toggle between 0 and 1 and repaints. CaptionBounds measures the caption with the
 * same font and wrapping rule as PaintBand, on a memory DC. Each paint creates its font and
 * deletes it once the old one is back in place.
 */
#include "ui/controls/HeadStatic.h"

#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ControlsInternal.h"

namespace
{
constexpr COLORREF kCaptionText = RGB(255, 255, 255);
constexpr COLORREF kCaptionTextOff = RGB(89, 95, 114);
constexpr COLORREF kLabelText = RGB(71, 76, 91);

HFONT HeadCaptionFont()
{
    // A negative height asks for a character height of 10 logical units, in bold Arial.
    return ::CreateFont(-10, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        DEFAULT_QUALITY, FF_SWISS, u"Arial");
}

HFONT HeadLabelFont()
{
    // The system's menu font, set to a height of −10, so the label keeps the user's menu typeface.
    NONCLIENTMETRICS ncm{};
    ncm.cbSize = sizeof ncm;
    SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
    ncm.lfMenuFont.lfHeight = -10;
    return ::CreateFontIndirect(&ncm.lfMenuFont);
}
} // namespace

BEGIN_MESSAGE_MAP(CHeadStatic, CStatic)
ON_MESSAGE(WM_PAINT, OnPaintMessage)
ON_MESSAGE(WM_ERASEBKGND, OnErase)
ON_MESSAGE(WM_LBUTTONDOWN, OnButtonDown)
ON_MESSAGE(WM_REFLECT_BASE + WM_DRAWITEM, OnDrawItemReflect)
END_MESSAGE_MAP()

void CHeadStatic::PreSubclassWindow()
{
    const LONG style = GetWindowLong(m_hWnd, GWL_STYLE);
    // Replaces the static's type bits with owner-draw and keeps all other style bits.
    SetWindowLong(m_hWnd, GWL_STYLE, (style & ~SS_TYPEMASK) | SS_OWNERDRAW);
}

CString CHeadStatic::CaptionText() const
{
    CString text(gf::ui::detail::TextOf(m_hWnd).c_str());
    if (m_nToggle == 0)
        text += u" (Disabled)";
    return text;
}

void CHeadStatic::DrawItem(LPDRAWITEMSTRUCT dis)
{
    if (!dis || !dis->hDC)
        return;
    // Created on first use and kept in m_fontItem; this path only selects it and sets transparent
    // mode.
    if (!m_fontItem.m_hObject)
        m_fontItem.Attach(HeadCaptionFont());
    ::SelectObject(dis->hDC, m_fontItem.m_hObject);
    ::SetBkMode(dis->hDC, TRANSPARENT);
}

LRESULT CHeadStatic::OnDrawItemReflect(WPARAM, LPARAM lParam)
{
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    return TRUE;
}

LRESULT CHeadStatic::OnButtonDown(WPARAM wParam, LPARAM lParam)
{
    // Toggle values other than 0 and 1 are left as they are.
    if (m_bEnabled && (m_nToggle == 0 || m_nToggle == 1))
    {
        m_nToggle = 1 - m_nToggle;
        Invalidate(FALSE);
    }
    return DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
}

bool CHeadStatic::WrapsCaption(CDC* dc, const CString& text, const RECT& client, RECT& lines)
{
    const int width = client.right - client.left, height = client.bottom - client.top;
    // The caption fits on one line, so it is not wrapped.
    if (dc->GetTextExtent(text).cx <= width)
        return false;
    RECT wrapped{client.left, client.top, client.right, client.top};
    // DT_CALCRECT only measures: it moves the bottom down to the wrapped height without drawing.
    dc->DrawText(text, &wrapped, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    const int tall = wrapped.bottom - wrapped.top;
    if (tall > height || wrapped.right - wrapped.left > width)
        return false; // no room for the lines: the band keeps one, centred
    lines = RECT{client.left, client.top + (height - tall) / 2, client.right,
                 client.top + (height - tall) / 2 + tall};
    return true;
}

RECT CHeadStatic::CaptionBounds()
{
    RECT client;
    GetClientRect(&client);
    CDC dc;
    // A memory DC compatible with the screen, so the caption can be measured outside a paint.
    dc.CreateCompatibleDC(nullptr);
    HFONT font = HeadCaptionFont();
    HGDIOBJ old = dc.SelectObject(font);
    const CString text = CaptionText();
    RECT lines = client;
    if (!WrapsCaption(&dc, text, client, lines))
    {
        // One line, centred both ways as the band draws it.
        const CSize extent = dc.GetTextExtent(text);
        const int left = client.left + (client.right - client.left - extent.cx) / 2;
        const int top = client.top + (client.bottom - client.top - extent.cy) / 2;
        lines = RECT{left, top, left + extent.cx, top + extent.cy};
    }
    else
    {
        RECT calc{lines.left, lines.top, lines.right, lines.top};
        dc.DrawText(text, &calc, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
        // Centred horizontally on the width of the widest wrapped line.
        const int left = client.left + (client.right - client.left - (calc.right - calc.left)) / 2;
        lines = RECT{left, lines.top, left + (calc.right - calc.left), lines.bottom};
    }
    dc.SelectObject(old);
    ::DeleteObject(font);
    return lines;
}

void CHeadStatic::PaintBand(CDC* dc)
{
    RECT client;
    GetClientRect(&client);
    HFONT font = HeadCaptionFont();
    HGDIOBJ old = dc->SelectObject(font);
    dc->FillSolidRect(&client, m_crFill);
    // Dimmed caption text while the control is disabled.
    dc->SetTextColor(m_bEnabled ? kCaptionText : kCaptionTextOff);
    dc->SetBkMode(TRANSPARENT);
    const CString text = CaptionText();
    RECT lines = client;
    if (WrapsCaption(dc, text, client, lines))
        dc->DrawText(text, &lines, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    else
        dc->DrawText(text, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SelectObject(old);
    ::DeleteObject(font);
}

void CHeadStatic::PaintLabel(CDC* dc)
{
    RECT client;
    GetClientRect(&client);
    HFONT font = HeadLabelFont();
    HGDIOBJ old = dc->SelectObject(font);
    dc->FillSolidRect(&client, m_crFill);
    const RECT area{client.left + 1, client.top + 1, client.right, client.bottom - 1};
    dc->SetTextColor(kLabelText);
    dc->SetBkMode(TRANSPARENT);
    // Centred on the text's own height within the area.
    const CSize extent = dc->GetTextExtent(m_strLabel);
    const int y = area.top + (area.bottom - area.top - extent.cy) / 2;
    // Drawn from x 0, with y centred on the area. Example: area 18 high and text 13 high give y =
    // 1 + 2 = 3.
    dc->TextOut(0, y, m_strLabel);
    dc->SelectObject(old);
    ::DeleteObject(font);
}

LRESULT CHeadStatic::OnPaintMessage(WPARAM, LPARAM)
{
    PAINTSTRUCT ps;
    // BeginPaint validates the update region, so the paint does not repeat.
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    CDC* dc = CDC::FromHandle(hdc);
    if (m_bLabelMode == 1)
        PaintLabel(dc);
    else
        PaintBand(dc);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}
