// The mask editor's canvas: zoom, scrolling and the scroll bars.

#include "views/MaskWnd.h"

#include <algorithm>

// Zoom and scrolling

void CMaskWnd::ClientToImage(POINT pt, int& x, int& y) const
{
    // Converts a client point to image pixels by undoing ImageToClient: the picture is centred in
    // the client area less a 12 px margin, and the scroll offset is added back before dividing by
    // the zoom. For example, with a 412-wide client, a 200-wide image at zoom 1 and no scroll, the
    // offset is (400 − 200) / 2 = 100, so client x 150 becomes image x 50.
    const int W = m_nClientW - 12, H = m_nClientH - 12;
    const double z = m_dZoom;
    x = static_cast<int>((m_nScrollX + pt.x - (W - static_cast<int>(Width() * z)) / 2) * (1 / z) + 0.5);
    y = static_cast<int>((m_nScrollY + pt.y - (H - static_cast<int>(Height() * z)) / 2) * (1 / z) + 0.5);
}

POINT CMaskWnd::ImageToClient(int x, int y) const
{
    const int W = m_nClientW - 12, H = m_nClientH - 12;
    const double z = m_dZoom;
    return POINT{(W - static_cast<int>(Width() * z)) / 2 + static_cast<int>(x * z) - m_nScrollX,
                 (H - static_cast<int>(Height() * z)) / 2 + static_cast<int>(y * z) - m_nScrollY};
}

void CMaskWnd::SetZoom(double zoom)
{
    zoom = std::clamp(zoom, 0.01, 40.0);
    m_dZoom = static_cast<int>(zoom * 100 + 0.5) * 0.01;
    UpdateScrollRanges();
    Invalidate(FALSE);
}

void CMaskWnd::ZoomActualPixels()
{
    if (m_hWnd)
        SetZoom(1.0);
}

void CMaskWnd::ZoomIn()
{
    // The check only blocks a start at 16 or more, so a step from 15.9 still lands on 23.85.
    if (m_hWnd && m_dZoom < 16)
        SetZoom(m_dZoom * 1.5);
}

void CMaskWnd::ZoomOut()
{
    if (m_hWnd && m_dZoom > 0.1)
        SetZoom(m_dZoom * 2 / 3);
}

// Fits the image plus a 24 px margin on each axis and takes the smaller ratio. For example, an
// 800×600 client and a 1000×500 image give min(800/1024, 600/524), which rounds to 0.78.
void CMaskWnd::ZoomFit()
{
    if (!m_hWnd)
        return;
    if (HasPicture())
        SetZoom(std::min(double(m_nClientW) / (Width() + 24), double(m_nClientH) / (Height() + 24)));
    else
    {
        UpdateScrollRanges();
        Invalidate(FALSE);
    }
}

// Scroll offsets are measured from the centred position, so each axis may move by plus or minus
// half of the scaled image's overflow. For example, a 1000-wide image at zoom 1 in an 813 client
// with room 13 gives (1000 − 800) / 2 = 100, so the offset ranges over −100..100. An image that
// fits is pinned to offset 0.
void CMaskWnd::ClampOffsets(int room)
{
    const int bx = std::max(0, (static_cast<int>(Width() * m_dZoom) - (m_nClientW - room)) / 2);
    const int by = std::max(0, (static_cast<int>(Height() * m_dZoom) - (m_nClientH - room)) / 2);
    m_nScrollX = std::clamp(m_nScrollX, -bx, bx);
    m_nScrollY = std::clamp(m_nScrollY, -by, by);
}

void CMaskWnd::UpdateScrollRanges()
{
    if (!m_wndHBar.GetSafeHwnd() || !m_wndVBar.GetSafeHwnd())
        return;
    // With no picture, both bars are reset to an empty range and disabled.
    if (!HasPicture())
    {
        m_nScrollX = m_nScrollY = 0;
        for (CBlackScrollBar* bar : {&m_wndHBar, &m_wndVBar})
        {
            bar->SendMessage(SBM_SETRANGE, 0, 0);
            bar->SendMessage(SBM_SETPOS, 0, TRUE);
            bar->EnableWindow(FALSE);
        }
        return;
    }
    // Clamping first keeps the positions set below inside the new ranges.
    ClampOffsets(13);
    const int bx = std::max(0, (static_cast<int>(Width() * m_dZoom) - (m_nClientW - 13)) / 2);
    const int by = std::max(0, (static_cast<int>(Height() * m_dZoom) - (m_nClientH - 13)) / 2);
    m_wndHBar.SendMessage(SBM_SETRANGE, static_cast<WPARAM>(-bx), bx);
    m_wndHBar.SendMessage(SBM_SETPOS, static_cast<WPARAM>(m_nScrollX), TRUE);
    m_wndVBar.SendMessage(SBM_SETRANGE, static_cast<WPARAM>(-by), by);
    m_wndVBar.SendMessage(SBM_SETPOS, static_cast<WPARAM>(m_nScrollY), TRUE);
    m_wndHBar.EnableWindow(TRUE);
    m_wndVBar.EnableWindow(TRUE);
}

void CMaskWnd::LayoutScrollBars()
{
    if (!m_wndHBar.GetSafeHwnd())
        return;
    const int cw = m_nClientW, ch = m_nClientH;
    // Each bar is 13 px thick along the right and bottom edges. The corner square is full size
    // only when the scaled image overflows either axis.
    m_wndVBar.MoveWindow(cw - 13, 0, 13, std::max(0, ch - 13));
    m_wndHBar.MoveWindow(0, ch - 13, std::max(0, cw - 13), 13);
    const bool scrolls = HasPicture() && (static_cast<int>(Width() * m_dZoom) > cw - 13 ||
                                          static_cast<int>(Height() * m_dZoom) > ch - 13);
    if (scrolls)
        m_wndCorner.MoveWindow(cw - 13, ch - 13, 13, 13);
    else
        m_wndCorner.MoveWindow(cw - 7, ch - 7, 7, 7);
}

void CMaskWnd::OnSize(UINT, int cx, int cy)
{
    // The new size must be stored before layout and ranges are computed, because both read it.
    m_nClientW = cx;
    m_nClientH = cy;
    LayoutScrollBars();
    UpdateScrollRanges();
}

void CMaskWnd::ScrollTo(POINT pt)
{
    // Panning moves the offset against the mouse, relative to the anchor m_ptPan. The anchor is
    // then set to pt, so the next call counts only new movement. For example, anchor (100,100) and
    // pt (110,95) change scrollX by −10 and scrollY by +5.
    m_nScrollX -= pt.x - m_ptPan.x;
    m_nScrollY -= pt.y - m_ptPan.y;
    m_ptPan = pt;
    ClampOffsets(12);
    if (m_wndHBar.GetSafeHwnd())
    {
        m_wndHBar.SendMessage(SBM_SETPOS, static_cast<WPARAM>(m_nScrollX), TRUE);
        m_wndVBar.SendMessage(SBM_SETPOS, static_cast<WPARAM>(m_nScrollY), TRUE);
    }
    Invalidate(FALSE);
    UpdateWindow();
}

namespace
{
// Applies a scroll code to the bar's current position: 5 per line, 20 per page, or the thumb
// position as given. The result is clamped to the bar's range, written back to the bar and
// returned.
int MaskBarPosition(CBlackScrollBar& bar, int code, int thumb)
{
    int pos = static_cast<int>(bar.SendMessage(SBM_GETPOS));
    int min = 0, max = 0;
    bar.SendMessage(SBM_GETRANGE, reinterpret_cast<WPARAM>(&min), reinterpret_cast<LPARAM>(&max));
    switch (code)
    {
    case SB_LINEUP: pos -= 5; break;
    case SB_LINEDOWN: pos += 5; break;
    case SB_PAGEUP: pos -= 20; break;
    case SB_PAGEDOWN: pos += 20; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = thumb; break;
    default: break;
    }
    pos = std::clamp(pos, min, std::max(min, max));
    bar.SendMessage(SBM_SETPOS, static_cast<WPARAM>(pos), TRUE);
    return pos;
}
} // namespace

LRESULT CMaskWnd::OnHScroll(WPARAM wParam, LPARAM)
{
    // The thumb position is cast to short so that negative positions in the symmetric range keep
    // their sign.
    m_nScrollX = MaskBarPosition(m_wndHBar, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
    Invalidate(FALSE);
    return 0;
}

LRESULT CMaskWnd::OnVScroll(WPARAM wParam, LPARAM)
{
    m_nScrollY = MaskBarPosition(m_wndVBar, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
    Invalidate(FALSE);
    return 0;
}
