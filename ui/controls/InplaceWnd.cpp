/*
 * The pop-up that hosts a curve editor. Create stores the editor, object id, fill colour and
 * title, then creates the visible child window; the owner places the curve editor inside
 * GetInnerRect. Every way of closing posts WM_CLOSE through PostClose: Enter or Esc, a click on
 * the pop-up's own surface, or the focus leaving for a window outside it. PostNcDestroy then
 * destroys and deletes the curve editor and the pop-up. Only the end of a scroll is reported to
 * the parent, and painting goes through an off-screen CMemDC2 while erasing does nothing.
 */
#include "ui/controls/InplaceWnd.h"

#include "ui/controls/BlackProfile.h"
#include "ui/controls/MemDC2.h"

#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/AppMessages.h"
#include "platform/ui/Controls.h"

namespace
{
constexpr UINT kInplaceWndId = 123456;
// The title band's height. GetInnerRect starts the inner area below it, and the paint code draws
// the divider line at this offset.
constexpr int kTitleBand = 18;
} // namespace

BEGIN_MESSAGE_MAP(CInplaceWnd, CWnd)
ON_MESSAGE(WM_PAINT, OnPaintMessage)
ON_MESSAGE(WM_ERASEBKGND, OnErase)
ON_MESSAGE(WM_KILLFOCUS, OnKillFocusMessage)
ON_MESSAGE(WM_LBUTTONDOWN, OnLeftDown)
ON_MESSAGE(WM_HSCROLL, OnScroll)
END_MESSAGE_MAP()

BOOL CInplaceWnd::Create(const RECT& rect, CWnd* parent, CBlackProfile* editor, int objectId, COLORREF fill,
                         LPCTSTR title)
{
    m_pProfile = editor;
    m_nObjectId = objectId;
    m_crFill = fill;
    // A null title becomes an empty string, so DrawText always gets a valid string.
    m_strTitle = title ? title : u"";
    if (!CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, kInplaceWndId))
        return FALSE;
    ShowWindow(SW_SHOW);
    return TRUE;
}

void CInplaceWnd::GetInnerRect(RECT* rect) const
{
    GetClientRect(rect);
    rect->left += 2;
    // Example: a 200×150 client area gives an inner rectangle of (2,20)-(198,148).
    rect->top += 2 + kTitleBand;
    rect->right -= 2;
    rect->bottom -= 2;
}

void CInplaceWnd::PostNcDestroy()
{
    if (m_pProfile)
    {
        // The curve editor is a child: its window went with this one's.
        if (m_pProfile->m_hWnd)
            m_pProfile->DestroyWindow();
        // The editor's window is destroyed before the object is deleted, so the object outlives
        // its window.
        delete m_pProfile;
        m_pProfile = nullptr;
    }
    delete this;
}

void CInplaceWnd::PostClose() const
{
    // Posting defers the close until the current handler has returned, so the caller never runs on
    // a destroyed window. The IsWindow test skips the post once the window is gone.
    if (m_hWnd && ::IsWindow(m_hWnd))
        ::PostMessage(m_hWnd, WM_CLOSE, 0, 0);
}

BOOL CInplaceWnd::PreTranslateMessage(MSG* msg)
{
    // Both keys close the pop-up and are swallowed (TRUE), so neither reaches the curve editor or
    // the dialog below.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
    {
        PostClose();
        return TRUE;
    }
    return CWnd::PreTranslateMessage(msg);
}

LRESULT CInplaceWnd::OnKillFocusMessage(WPARAM wParam, LPARAM lParam)
{
    // The default handling runs first; the close decision comes after it, from the window that
    // gains the focus.
    const LRESULT result = DefWindowProc(WM_KILLFOCUS, wParam, lParam);
    // The focus moving into the pop-up's own curve editor is no reason to close.
    const HWND to = reinterpret_cast<HWND>(wParam);
    // A null wParam means no window receives the focus, and that closes the pop-up too.
    if (!to || (to != m_hWnd && !::IsChild(m_hWnd, to)))
        PostClose();
    return result;
}

LRESULT CInplaceWnd::OnLeftDown(WPARAM, LPARAM)
{
    // Only clicks on the pop-up's own surface arrive here; clicks inside the curve editor go to
    // that child.
    PostClose();
    return 0;
}

LRESULT CInplaceWnd::OnScroll(WPARAM wParam, LPARAM lParam)
{
    // Only SB_ENDSCROLL is reported, so a whole drag sends one change. wParam carries the object
    // id and lParam the curve editor.
    if (LOWORD(wParam) == SB_ENDSCROLL)
        if (HWND parent = ::GetParent(m_hWnd))
            ::SendMessage(parent, WM_INPLACE_CHANGE, static_cast<WPARAM>(m_nObjectId),
                          reinterpret_cast<LPARAM>(m_pProfile));
    // The parent handles the change synchronously. If this window has no handle afterwards, 0 is
    // returned instead of the default handling.
    return m_hWnd ? DefWindowProc(WM_HSCROLL, wParam, lParam) : 0;
}

LRESULT CInplaceWnd::OnPaintMessage(WPARAM, LPARAM)
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    {
        RECT client;
        GetClientRect(&client);
        CMemDC2 dc(CDC::FromHandle(hdc), client);
        // The whole client area is filled first, so the corners outside the rounded rectangle are
        // not left as unpainted bitmap.
        dc.FillSolidRect(&client, RGB(102, 107, 121));
        CBrush fill;
        fill.Attach(::CreateSolidBrush(m_crFill));
        CBrush* oldBrush = dc.SelectObject(&fill);
        {
            CSmartPen pen(&dc, PS_SOLID, 3, RGB(32, 32, 32));
            dc.RoundRect(client.left, client.top, client.right, client.bottom, 12, 12);
            dc.MoveTo(client.left, client.top + kTitleBand);
            dc.LineTo(client.right - 1, client.top + kTitleBand);
        }
        dc.SelectObject(oldBrush);
        NONCLIENTMETRICS metrics{};
        metrics.cbSize = sizeof(metrics);
        ::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
        // A negative height asks for a character height of 12 pixels.
        metrics.lfMenuFont.lfHeight = -12;
        CFont font;
        font.CreateFontIndirect(&metrics.lfMenuFont);
        CFont* oldFont = dc.SelectObject(&font);
        // A grey that stands out from the fill, light on dark and dark on light.
        const int g = 255 - (GetRValue(m_crFill) + GetGValue(m_crFill) + GetBValue(m_crFill)) / 3;
        dc.SetTextColor(RGB(g, g, g));
        dc.SetBkMode(TRANSPARENT);
        // The text rectangle spans pixels 1 to 17, inside the 18-pixel title band.
        RECT band{client.left, client.top + 1, client.right, client.top + 17};
        dc.DrawText(m_strTitle, &band, DT_CENTER | DT_SINGLELINE);
        dc.SelectObject(oldFont);
    }
    ::EndPaint(m_hWnd, &ps);
    return 0;
}
