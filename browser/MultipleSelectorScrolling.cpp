// CMultipleSelector: the cells' layout, the wheel, the thin bar.
#include "browser/MultipleSelector.h"
#include "browser/MultipleSelectorShared.h"

#include <algorithm>

using gf::selector::InRect;

// ---- Geometry ----

RECT CMultipleSelector::ContentRect() const
{
    RECT r{0, 0, 0, 0};
    if (m_hWnd)
        GetClientRect(&r);
    // 19 pixels above the cells make room for the 16-pixel search bar, and 9 pixels below leave
    // room for the handle.
    r.top += (!m_strSearch.IsEmpty() || m_bShowSearch) ? 19 : 2;
    r.left += 2;
    r.bottom -= 9;
    return r;
}

int CMultipleSelector::CellWidth() const
{
    RECT client{0, 0, 0, 0};
    if (m_hWnd)
        GetClientRect(&client);
    // 10 pixels are kept at the right for the bar; with no columns the width is 0.
    return m_nColumns > 0 ? (client.right - client.left - 10) / m_nColumns : 0;
}

int CMultipleSelector::CellHeight() const
{
    return m_bFixedHeight ? m_nFixedHeight : static_cast<int>(CellWidth() * m_fAspect);
}

int CMultipleSelector::RowCount() const
{
    const int columns = std::max(1, m_nColumns);
    // This is a rounded-up division over all items, whether filtered or not. 7 items in 3 columns
    // make 3 rows, and 0 items still make 1.
    return (GetItemCount() - 1) / columns + 1;
}

int CMultipleSelector::ComputeOverflow() const
{
    const RECT c = ContentRect();
    return (c.bottom - c.top) - RowCount() * CellHeight();
}

RECT CMultipleSelector::CellRect(int visible) const
{
    const RECT c = ContentRect();
    const int columns = std::max(1, m_nColumns);
    const int w = CellWidth(), h = CellHeight();
    const int col = visible % columns, row = visible / columns;
    const int left = c.left + col * w, top = c.top + m_nScroll + row * h;
    return RECT{left, top, left + w + 1, top + h + 1};
}

int CMultipleSelector::HitTest(POINT pt) const
{
    const RECT c = ContentRect();
    const int w = CellWidth(), h = CellHeight();
    const int columns = std::max(1, m_nColumns);
    if (w < 1 || h < 1)
        return m_nSelected;
    const int y = pt.y - (c.top + m_nScroll);
    if (y < 0)
        return m_nSelected;
    // An x past the last column is clamped into it. With cells 50 high and 60 wide in 3 columns, y
    // 120 below the first row's top and x 130 give 3 * 2 + 2 = 8. While searching, a position past
    // the filter keeps the current selection.
    const int index = columns * (y / h) + std::min(static_cast<int>(pt.x), columns * w - 1) / w;
    if (!m_strSearch.IsEmpty() && index >= static_cast<int>(m_arrFilter.size()))
        return m_nSelected;
    return index;
}

void CMultipleSelector::EnsureVisible()
{
    if (m_nSelected < 0)
        m_nScroll = 0;
    else
    {
        const RECT c = ContentRect();
        const int h = CellHeight();
        const int r = m_nSelected / std::max(1, m_nColumns);
        // The selected row is brought just inside the view: a row below the bottom is aligned to
        // the bottom edge, and a row above the top to the top edge.
        if (c.top + m_nScroll + (r + 1) * h > c.bottom)
            m_nScroll = c.bottom - c.top - (r + 1) * h;
        else if (m_nScroll + r * h < 0)
            m_nScroll = -r * h;
    }
    Repaint();
}

void CMultipleSelector::Repaint()
{
    if (m_hWnd)
        Invalidate(FALSE);
}

// ---- Scrolling ----

void CMultipleSelector::ScrollByWheel(short delta)
{
    SetFocus();
    // A wheel notch moves one whole fixed row, or three quarters of a cell's height, and never
    // less than one pixel.
    int step = m_bFixedHeight ? m_nFixedHeight : static_cast<int>(CellWidth() * m_fAspect * 0.75);
    step = std::max(1, step);
    if (delta > 0)
        m_nScroll += step;
    else if (delta < 0)
        m_nScroll -= step;
    m_nOverflow = ComputeOverflow();
    // The scroll is clamped between min(overflow, 0) and 0, so content that fits cannot be
    // scrolled at all.
    m_nScroll = std::max(std::min(m_nScroll, 0), std::min(m_nOverflow, 0));
    Repaint();
}

BOOL CMultipleSelector::WheelIfInside(UINT, short delta, POINT screen)
{
    // Returning FALSE lets the caller pass the wheel on when the control is hidden or disabled, or
    // the pointer is outside it.
    if (!m_hWnd || !IsWindowVisible() || !IsWindowEnabled())
        return FALSE;
    POINT pt = screen;
    ::ScreenToClient(m_hWnd, &pt);
    RECT client;
    GetClientRect(&client);
    if (!InRect(client, pt))
        return FALSE;
    ScrollByWheel(delta);
    return TRUE;
}

void CMultipleSelector::ThumbMetrics(int& length, int& track) const
{
    const RECT c = ContentRect();
    const int visible = c.bottom - c.top;
    // The thumb shrinks by the overflow but stays at least 16 pixels long; track is how far its
    // top can travel.
    length = std::max(16, visible + m_nOverflow);
    track = visible - length;
}

void CMultipleSelector::ScrollBarPress(POINT pt)
{
    m_bBarHovered = TRUE;
    m_bBarDragged = TRUE;
    int length, track;
    ThumbMetrics(length, track);
    if (InRect(m_rcThumb, pt))
        m_nGrab = (m_rcThumb.top + m_rcThumb.bottom) / 2 - pt.y;
    else
    {
        m_nGrab = 0;
        if (track > 0)
        {
            const RECT c = ContentRect();
            // A press off the thumb jumps so that the thumb's centre lands under the pointer. With
            // a track of 184 and an overflow of -300, a point 92 pixels down the track gives a
            // scroll of -150.
            const double at = static_cast<double>(pt.y - length / 2 - c.top) / track * m_nOverflow;
            m_nScroll = std::clamp(static_cast<int>(at), m_nOverflow, 0);
        }
    }
}

void CMultipleSelector::ScrollBarTo(int y)
{
    int length, track;
    ThumbMetrics(length, track);
    if (track <= 0 || m_nOverflow >= 0)
        return;
    const RECT c = ContentRect();
    // Negating both -m_nOverflow and the result gives the same mapping as ScrollBarPress.
    const double at = static_cast<double>(m_nGrab + y - length / 2 - c.top) / track * (-m_nOverflow);
    m_nScroll = std::clamp(-static_cast<int>(at), m_nOverflow, 0);
}
