// The colour picker button.

#include "platform/toolkit/ColorPicker.h"

#include "platform/gdi/Win32Gdi.h"
#include "platform/toolkit/ColorPopup.h"
#include "platform/ui/Paint.h"

// The paint and left-button-release handlers drive the button. WM_XTP_COLORSELECT is what the
// pop-up posts to this picker (its parent) once a colour is chosen.
BEGIN_MESSAGE_MAP(CColorPicker, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONUP()
ON_MESSAGE(WM_XTP_COLORSELECT, OnColourSelect)
END_MESSAGE_MAP()

BOOL CColorPicker::CreateOver(CWnd* dialog, int placeholderId, UINT id)
{
    // Without a dialog window, or without a placeholder with that id, this fails before anything
    // is hidden or created.
    if (!dialog || !dialog->GetSafeHwnd())
        return FALSE;
    HWND placeholder = ::GetDlgItem(dialog->GetSafeHwnd(), placeholderId);
    if (!placeholder)
        return FALSE;
    // GetWindowRect gives screen coordinates. Mapping both corners (2 points) into the dialog's
    // client space puts the new child exactly over the placeholder.
    RECT r;
    ::GetWindowRect(placeholder, &r);
    ::MapWindowPoints(nullptr, dialog->GetSafeHwnd(), reinterpret_cast<LPPOINT>(&r), 2);
    ::ShowWindow(placeholder, SW_HIDE);
    // It opens by the mouse only: it takes no keys, so Tab does not stop on it.
    return CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, r, dialog, id);
}

void CColorPicker::SetColor(COLORREF colour)
{
    m_colour = colour;
    // Before the window exists, only the value is stored. No erase is needed, because OnPaint
    // fills the whole client area.
    if (m_hWnd)
        Invalidate(FALSE);
}

void CColorPicker::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT r;
    GetClientRect(&r);
    // The three brushes are made for each paint and deleted at its end. The frame turns lighter
    // grey when the window is disabled.
    HBRUSH frame = CreateSolidBrush(IsWindowEnabled() ? RGB(40, 40, 40) : RGB(120, 120, 120));
    HBRUSH face = CreateSolidBrush(RGB(200, 200, 200));
    HBRUSH swatch = CreateSolidBrush(m_colour);
    FillRect(dc, &r, face);
    FrameRect(dc, &r, frame);
    // The colour, with room on the right for the arrow that says a list opens.
    RECT inner{r.left + 3, r.top + 3, r.right - 14, r.bottom - 3};
    // On a narrow button the swatch is skipped. For example, at 16 px wide, inner.right is 2 and
    // inner.left is 3, so only the face, frame and arrow are drawn.
    if (inner.right > inner.left && inner.bottom > inner.top)
    {
        FillRect(dc, &inner, swatch);
        FrameRect(dc, &inner, frame);
    }
    const int cx = r.right - 8, cy = (r.top + r.bottom) / 2;
    // Three rows, each two pixels narrower than the one above, make a down arrow 8 px from the
    // right edge. Row 0 spans cx-2..cx+3, row 1 spans cx-1..cx+2, and row 2 is the single pixel at
    // cx.
    for (int i = 0; i < 3; ++i)
    {
        const RECT line{cx - 2 + i, cy - 1 + i, cx + 3 - i, cy + i};
        FillRect(dc, &line, frame);
    }
    DeleteObject(frame);
    DeleteObject(face);
    DeleteObject(swatch);
    ::EndPaint(m_hWnd, &ps);
}

CColorPopup* CColorPicker::ShowPopup()
{
    RECT r;
    GetWindowRect(&r);
    auto* popup = new CColorPopup;
    // The pop-up is anchored to this button's screen rectangle and deletes itself with its window.
    // If Create fails, no window exists, so the object is deleted here instead.
    if (!popup->Create(r, this, CPS_XTP_SELFDELETE | CPS_XTP_MORECOLORS | CPS_XTP_DEFAULT, m_colour, m_default))
    {
        delete popup;
        return nullptr;
    }
    // Focus on the pop-up lets it receive Esc, and lets its kill-focus handler close it when focus
    // moves elsewhere.
    popup->SetFocus();
    return popup;
}

void CColorPicker::OnLButtonUp(UINT, CPoint)
{
    if (IsWindowEnabled())
        ShowPopup();
}

LRESULT CColorPicker::OnColourSelect(WPARAM wParam, LPARAM)
{
    // wParam carries the chosen COLORREF. The parent is told synchronously, so GetColor already
    // returns the new colour when it handles the WM_COMMAND.
    SetColor(static_cast<COLORREF>(wParam));
    if (HWND parent = ::GetParent(m_hWnd))
        ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(m_hWnd), CPN_COLOURCHANGED),
                      reinterpret_cast<LPARAM>(m_hWnd));
    return 0;
}
