/*
 * Implements the helpers the toggle row shares with the wide button, then the toggle row itself.
 * AddButton appends to three parallel vectors together: command id, toggle flag and state. A
 * disabled button's state carries kDisabled on top, so 11 means a toggle that is on but disabled.
 * A press on an enabled button flips a toggle, records the index for TakeClickedButton and sends
 * the button's id to the notify window. Releases only end the capture.
 */
#include "app/MiniButtons.h"

#include "ui/controls/MemDC2.h"

#include "platform/gdi/GdiObjects.h"
#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Resource.h"

BEGIN_MESSAGE_MAP(CMiniButtons, CWnd)
ON_MESSAGE(WM_PAINT, OnPaintMessage)
ON_MESSAGE(WM_ERASEBKGND, OnErase)
ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
ON_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDown)
ON_MESSAGE(WM_LBUTTONUP, OnLButtonUp)
ON_MESSAGE(WM_MOUSEMOVE, OnMouseMove)
ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
END_MESSAGE_MAP()

BOOL gf::minibutton::CreateAtPlaceholder(CWnd& wnd, CWnd* parent, CWnd* placeholder, UINT id, CWnd*& notify)
{
    if (!parent || !placeholder || !placeholder->m_hWnd)
        return FALSE;
    RECT r;
    placeholder->GetWindowRect(&r);
    ::MapWindowPoints(nullptr, parent->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    if (!wnd.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, r, parent, id))
        return FALSE;
    // The placeholder is hidden and the notify window is set only after creation succeeded; on
    // failure both stay as they were.
    placeholder->ShowWindow(SW_HIDE);
    notify = parent;
    return TRUE;
}

LRESULT gf::minibutton::PaintBuffered(CWnd& wnd, const std::function<void(CDC*, const RECT&)>& paint)
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(wnd.m_hWnd, &ps);
    {
        RECT client;
        wnd.GetClientRect(&client);
        CMemDC2 dc(CDC::FromHandle(hdc), client);
        paint(&dc, client);
    }
    ::EndPaint(wnd.m_hWnd, &ps);
    return 0;
}

void gf::minibutton::TrackLeave(CWnd& wnd, BOOL& tracking)
{
    if (tracking)
        return;
    TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, wnd.m_hWnd, 0};
    // A failed request leaves tracking FALSE, so the next move tries again.
    tracking = ::TrackMouseEvent(&tme);
}

BOOL CMiniButtons::CreateAtPlaceholder(CWnd* parent, CWnd* placeholder)
{
    return gf::minibutton::CreateAtPlaceholder(*this, parent, placeholder, kControlId, m_pNotify);
}

void CMiniButtons::LoadImages(UINT bitmapId, int imageWidth)
{
    const HBITMAP handle = ::LoadBitmap(nullptr, MAKEINTRESOURCE(bitmapId));
    // If the bitmap does not load, the previous pictures and image height stay.
    if (!handle)
        return;
    CBitmap strip;
    strip.Attach(handle);
    BITMAP info{};
    strip.GetBitmap(&info);
    m_images.DeleteImageList();
    m_images.Create(imageWidth, info.bmHeight, ILC_COLOR8 | ILC_MASK, 0, 1);
    m_images.Add(&strip, RGB(255, 0, 255));
    m_nImageHeight = info.bmHeight;
}

void CMiniButtons::AddButton(LPCTSTR tooltip, UINT command, BOOL toggle)
{
    m_arrIds.push_back(static_cast<int>(command));
    m_arrToggle.push_back(toggle ? 1 : 0);
    m_arrState.push_back(0);
    // Buttons added before the window exists get no tooltip. The tool rectangle is the new
    // button's slot, and its id is the new count, starting at 1.
    if (!m_hWnd)
        return;
    if (!m_tips.m_hWnd)
    {
        m_tips.Create(this);
        m_tips.Activate(TRUE);
    }
    const RECT r = GetButtonRect(GetButtonCount() - 1);
    m_tips.AddTool(this, tooltip, &r, static_cast<UINT_PTR>(GetButtonCount()));
}

void CMiniButtons::EnableButton(int index, BOOL enable)
{
    if (!InRange(index))
        return;
    int& state = m_arrState[index];
    // The marker is added or removed only when needed, so repeated calls do no harm: disabling
    // state 1 gives 11, disabling again keeps 11, enabling gives 1.
    if (enable && state >= kDisabled)
        state -= kDisabled;
    else if (!enable && state < kDisabled)
        state += kDisabled;
}

void CMiniButtons::SetButtonState(int index, int value)
{
    if (!InRange(index))
        return;
    // The disabled marker survives, so setting 0 on a disabled button stores 10.
    m_arrState[index] = value + (m_arrState[index] >= kDisabled ? kDisabled : 0);
}

int CMiniButtons::GetButtonState(int index) const
{
    if (!InRange(index))
        return -1;
    const int state = m_arrState[index];
    return state >= kDisabled ? state - kDisabled : state;
}

BOOL CMiniButtons::IsButtonEnabled(int index) const
{
    return InRange(index) && m_arrState[index] < kDisabled;
}

int CMiniButtons::TakeClickedButton()
{
    const int index = m_nClicked;
    m_nClicked = -1;
    return index;
}

RECT CMiniButtons::GetButtonRect(int index) const
{
    // Buttons sit 3 pixels apart. With width 16 and left margin 5, button 2 spans x 43 to 59 and y
    // 0 to 2 + 12 + 1 = 15.
    const int left = index * (m_nButtonWidth + 3) + m_nLeftMargin;
    return RECT{left, 0, left + m_nButtonWidth, m_nTopMargin + m_nImageHeight + 1};
}

int CMiniButtons::HitTest(POINT p) const
{
    for (int i = 0; i < GetButtonCount(); ++i)
    {
        const RECT r = GetButtonRect(i);
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
            return IsButtonEnabled(i) ? i : -1;
    }
    return -1;
}

BOOL CMiniButtons::PreTranslateMessage(MSG* msg)
{
    if (m_tips.m_hWnd)
        m_tips.RelayEvent(msg);
    return CWnd::PreTranslateMessage(msg);
}

LRESULT CMiniButtons::OnLButtonDown(WPARAM, LPARAM lParam)
{
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    m_nPressed = HitTest(p);
    if (m_nPressed >= 0)
    {
        SetCapture();
        // HitTest returns only enabled buttons, so this state has no marker; a toggle goes from 0
        // to 1, and from anything else to 0.
        if (m_arrToggle[m_nPressed])
        {
            int& state = m_arrState[m_nPressed];
            state = state == 0 ? 1 : 0;
        }
        m_nClicked = m_nPressed;
        if (m_pNotify && m_pNotify->m_hWnd)
            m_pNotify->SendMessage(WM_COMMAND, MAKEWPARAM(m_arrIds[m_nPressed], 0),
                                   reinterpret_cast<LPARAM>(m_hWnd));
    }
    if (m_hWnd && ::IsWindow(m_hWnd))
        Invalidate(FALSE);
    return 0;
}

LRESULT CMiniButtons::OnLButtonUp(WPARAM, LPARAM)
{
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    m_nPressed = -1;
    return 0;
}

LRESULT CMiniButtons::OnMouseMove(WPARAM wParam, LPARAM lParam)
{
    // While a button is held the hover index stays where it was, so a drag keeps the press look.
    if (m_nPressed < 0)
    {
        m_nHover = HitTest(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        Invalidate(FALSE);
        gf::minibutton::TrackLeave(*this, m_bTracking);
    }
    return DefWindowProc(WM_MOUSEMOVE, wParam, lParam);
}

LRESULT CMiniButtons::OnMouseLeave(WPARAM, LPARAM)
{
    m_bTracking = FALSE;
    m_nHover = -1;
    Invalidate(FALSE);
    return 0;
}

LRESULT CMiniButtons::OnPaintMessage(WPARAM, LPARAM)
{
    return gf::minibutton::PaintBuffered(*this, [this](CDC* dc, const RECT& client) { Paint(dc, client); });
}

void CMiniButtons::Paint(CDC* dc, const RECT& client)
{
    dc->FillSolidRect(&client, m_clrBack);
    const int R0 = GetRValue(m_clrBack), G0 = GetGValue(m_clrBack), B0 = GetBValue(m_clrBack);
    for (int i = 0; i < GetButtonCount(); ++i)
    {
        const RECT r = GetButtonRect(i);
        const int state = GetButtonState(i);
        const bool on = m_arrToggle[i] && state == 1;
        if (i == m_nHover && m_nPressed < 0)
            dc->FillSolidRect(&r, !m_arrToggle[i] || on ? RGB(124, 191, 255) : RGB(176, 188, 202));
        else if (on || i == m_nPressed)
            dc->FillSolidRect(&r, RGB(85, 152, 233));
        if (m_images.GetSafeHandle() && i < m_images.GetImageCount())
        {
            const int space = r.bottom - r.top - m_nTopMargin;
            // A picture shorter than the space below the top margin is centred in it; a taller one
            // starts at the margin.
            const int y = m_nImageHeight < space ? r.top + m_nTopMargin + (space - m_nImageHeight) / 2
                                                 : r.top + m_nTopMargin;
            m_images.Draw(dc, i, POINT{r.left, y}, ILD_TRANSPARENT);
        }
        if (!IsButtonEnabled(i))
        {
            for (int y = r.top + m_nTopMargin; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                {
                    const COLORREF c = dc->GetPixel(x, y);
                    // Pixels still in the background colour, with neither picture nor highlight,
                    // are skipped, so empty parts of a slot stay as they are.
                    if (c == CLR_INVALID || c == m_clrBack)
                        continue;
                    // Each channel mixes 166/256 of the background with 90/256 of the pixel, and
                    // the three results are averaged. On the default background a white pixel
                    // gives 162, 165 and 174, so g is 167.
                    const int g = ((R0 * 166 + GetRValue(c) * 90) / 256 + (G0 * 166 + GetGValue(c) * 90) / 256 +
                                   (B0 * 166 + GetBValue(c) * 90) / 256) /
                                  3;
                    // The grey gets a blue cast, green +10 and blue +20, capped at 255, so 167
                    // becomes RGB(167, 177, 187).
                    dc->SetPixel(x, y, RGB(g, g > 245 ? 255 : g + 10, g > 235 ? 255 : g + 20));
                }
        }
    }
    // The top line is drawn last because button slots start at y 0 and their fills would otherwise
    // cover it.
    dc->FillSolidRect(client.left, client.top, client.right - client.left, 1, RGB(80, 85, 100));
}
