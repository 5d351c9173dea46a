/*
 * Draws and drives the wide button under the Adjustment pane's editor, using the toggle row's
 * shared helpers for creation, buffered painting and leave tracking. A press sends WM_COMMAND at
 * once to the notify window, which is the parent after CreateAtPlaceholder; where the press lands
 * picks the main or the second command. A double click sends the second command. Each mouse move
 * sets a hover flag that Paint uses once and then clears.
 */
#include "app/MiniButton.h"
#include "app/MiniButtons.h"

#include "platform/gdi/Fonts.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CMiniButton, CWnd)
ON_MESSAGE(WM_PAINT, OnPaintMessage)
ON_MESSAGE(WM_ERASEBKGND, OnErase)
ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
ON_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
ON_MESSAGE(WM_LBUTTONUP, OnLButtonUp)
ON_MESSAGE(WM_MOUSEMOVE, OnMouseMove)
ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
END_MESSAGE_MAP()

BOOL CMiniButton::CreateAtPlaceholder(CWnd* parent, CWnd* placeholder)
{
    return gf::minibutton::CreateAtPlaceholder(*this, parent, placeholder, kControlId, m_pNotify);
}

void CMiniButton::SetIcon(const CQuickBitmap* picture)
{
    if (m_Icon.IsValid() || !picture || !picture->IsValid())
        return;
    RECT client{0, 0, 0, 22};
    if (m_hWnd)
        GetClientRect(&client);
    // Without a window the height falls back to 22, so the icon is fitted to 20 pixels high; a
    // client only 1 or 2 pixels high still gets 1.
    const int maxH = std::max(1, static_cast<int>(client.bottom - client.top) - 2);
    m_Icon.FitFromBGRAInRect(picture->GetBits(), picture->GetWidth(), picture->GetHeight(), 100, maxH);
    BYTE* p = m_Icon.GetBits();
    const size_t n = static_cast<size_t>(m_Icon.GetWidth()) * m_Icon.GetHeight();
    // The first three bytes of each 4-byte pixel are scaled to 70% and lifted, and the fourth is
    // left alone: in the first byte, 0 becomes 68 and 100 becomes 138.
    for (size_t i = 0; i < n; ++i, p += 4)
    {
        p[0] = static_cast<BYTE>(std::min(255, static_cast<int>(0.7 * p[0] + 68)));
        p[1] = static_cast<BYTE>(std::min(255, static_cast<int>(0.7 * p[1] + 62)));
        p[2] = static_cast<BYTE>(std::min(255, static_cast<int>(0.7 * p[2] + 59)));
    }
}

UINT CMiniButton::CommandAt(POINT p) const
{
    RECT client{};
    if (m_hWnd)
        GetClientRect(&client);
    // With the zone on, the rightmost kZoneWidth pixels pick the second command, so on a 200-pixel
    // button x runs from 180 to 199. Without a window the rectangle stays all zero, so any x of
    // -20 or more counts as in the zone.
    return m_bSecondZone && p.x >= client.right - kZoneWidth ? m_nSecondCommand : m_nCommand;
}

LRESULT CMiniButton::OnLButtonDown(WPARAM, LPARAM lParam)
{
    m_bPressed = TRUE;
    SetCapture();
    const UINT command = CommandAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    // The command goes out on the press, not on the release, and a zero command is never sent.
    if (m_pNotify && m_pNotify->m_hWnd && command != 0)
        m_pNotify->SendMessage(WM_COMMAND, MAKEWPARAM(command, 0), reinterpret_cast<LPARAM>(m_hWnd));
    // The notify window's handler runs inside SendMessage, so the window is checked again before
    // it is repainted.
    if (m_hWnd && ::IsWindow(m_hWnd))
        Invalidate(FALSE);
    return 0;
}

LRESULT CMiniButton::OnLButtonDblClk(WPARAM, LPARAM)
{
    // A double click sends the second command wherever it lands, even with the zone off, as long
    // as that command is not 0.
    if (m_pNotify && m_pNotify->m_hWnd && m_nSecondCommand != 0)
        m_pNotify->SendMessage(WM_COMMAND, MAKEWPARAM(m_nSecondCommand, 0), reinterpret_cast<LPARAM>(m_hWnd));
    return 0;
}

LRESULT CMiniButton::OnLButtonUp(WPARAM, LPARAM)
{
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    m_bPressed = FALSE;
    return 0;
}

LRESULT CMiniButton::OnMouseMove(WPARAM wParam, LPARAM lParam)
{
    m_ptMouse = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    m_bHover = TRUE;
    Invalidate(FALSE);
    gf::minibutton::TrackLeave(*this, m_bTracking);
    return DefWindowProc(WM_MOUSEMOVE, wParam, lParam);
}

LRESULT CMiniButton::OnMouseLeave(WPARAM, LPARAM)
{
    m_bHover = FALSE;
    m_bTracking = FALSE;
    Invalidate(FALSE);
    return 0;
}

LRESULT CMiniButton::OnPaintMessage(WPARAM, LPARAM)
{
    return gf::minibutton::PaintBuffered(*this, [this](CDC* dc, const RECT& client) { Paint(dc, client); });
}

void CMiniButton::Paint(CDC* dc, const RECT& client)
{
    dc->FillSolidRect(&client, m_clrBack);
    dc->FillSolidRect(client.left, client.top, client.right - client.left, 1, RGB(112, 117, 131));
    LOGFONT lf = gf::SystemFont();
    lf.lfHeight = -12;
    CFont font;
    font.CreateFontIndirect(&lf);
    HGDIOBJ oldFont = dc->SelectObject(font.m_hObject);
    dc->SetBkMode(TRANSPARENT);
    RECT text{client.left, client.top + 1, client.right, client.bottom - 1};
    const RECT zone{client.right - kZoneWidth, text.top, client.right, text.bottom};
    const bool inZone = m_bHover && m_ptMouse.x >= zone.left;
    // This is the arrows' top row: in a 22-pixel client the text runs from 1 to 21, y is 9, and
    // the five rows 9 to 13 centre on 11.
    const int y = (text.top + text.bottom - 4) / 2;
    if (m_bSecondZone)
    {
        dc->FillSolidRect(&text, RGB(59, 62, 68));
        dc->SetTextColor(m_bHover && !inZone ? RGB(255, 255, 255) : RGB(200, 200, 200));
        int left = 4;
        if (m_Icon.IsValid())
        {
            m_Icon.Blit(dc, 0, text.top);
            left = m_Icon.GetWidth() + 4;
        }
        RECT caption{left, text.top, zone.left, text.bottom};
        dc->DrawText(m_strCaption, &caption, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        COLORREF ink = RGB(200, 200, 200);
        if (inZone)
        {
            dc->FillSolidRect(&zone, RGB(27, 92, 160));
            ink = RGB(255, 255, 255);
        }
        // A right-pointing arrow of columns 5, 3 and 1 pixels tall is centred in the zone: at
        // right 200 the zone spans 180 to 200 and x is 189.
        const int x = (zone.left + zone.right - 2) / 2;
        dc->FillSolidRect(x, y, 1, 5, ink);
        dc->FillSolidRect(x + 1, y + 1, 1, 3, ink);
        dc->FillSolidRect(x + 2, y + 2, 1, 1, ink);
    }
    else
    {
        dc->SetTextColor(RGB(80, 80, 80));
        if (m_bHover)
        {
            dc->FillSolidRect(&text, RGB(82, 155, 231));
            dc->SetTextColor(RGB(255, 255, 255));
        }
        // Without the zone, a left-pointing arrow sits near the left edge: at left 0, x is 10 and
        // the tip is at 8.
        const int x = (2 * client.left + 18) / 2 + 1;
        const COLORREF ink = RGB(80, 80, 80);
        dc->FillSolidRect(x, y, 1, 5, ink);
        dc->FillSolidRect(x - 1, y + 1, 1, 3, ink);
        dc->FillSolidRect(x - 2, y + 2, 1, 1, ink);
        dc->DrawText(u"Add Parameters Group", &text, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    dc->SelectObject(oldFont);
    // The hover look lasts until the next repaint.
    m_bHover = FALSE;
}
