// The dark splitter with rows that hide.

#include "ui/controls/BlackSplitterWnd.h"

#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/ControlBar.h"
#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CBlackSplitterWnd, CSplitterWnd)
GF_ON_MOUSE(WM_LBUTTONDOWN, OnLButtonDownBlack)
GF_ON_MOUSE(WM_MOUSEMOVE, OnMouseMoveBlack)
GF_ON_MOUSE(WM_LBUTTONUP, OnLButtonUpBlack)
ON_MESSAGE(WM_SETTINGCHANGE, OnSettingChange)
END_MESSAGE_MAP()

CBlackSplitterWnd::CBlackSplitterWnd()
{
    // The bars are 6 pixels. Full drag follows the desktop setting and stays TRUE if the query
    // fails.
    SetBarSize(6);
    BOOL full = TRUE;
    if (SystemParametersInfo(SPI_GETDRAGFULLWINDOWS, 0, &full, 0))
        m_fullDrag = full;
}

void CBlackSplitterWnd::HideRow(int row)
{
    // Only one row can be hidden: hiding the same row again does nothing, and hiding another row
    // shows the earlier one first.
    if (m_hiddenRow >= 0)
    {
        if (m_hiddenRow == row)
            return;
        ShowRow();
    }
    const int rows = GetRowCount(), columns = GetColumnCount();
    // A row can be hidden only while at least two rows exist, so one row always stays shown.
    if (row < 0 || row >= rows || rows < 2)
        return;
    int activeRow = -1, activeColumn = 0;
    // The active pane cannot stay in a hidden row, so it moves to the next row or, from the last
    // row, to row 0.
    if (GetActivePane(&activeRow, &activeColumn) && activeRow == row)
        SetActivePane(row + 1 < rows ? row + 1 : 0, activeColumn);
    m_hiddenRow = row;
    for (int c = 0; c < columns; ++c)
    {
        // The hidden panes get ids outside the shown grid, and every later row takes the ids of
        // the row above it.
        if (CWnd* pane = GetPane(row, c))
        {
            ::ShowWindow(pane->GetSafeHwnd(), SW_HIDE);
            ::SetWindowLongPtr(pane->GetSafeHwnd(), GWLP_ID, AFX_IDW_PANE_FIRST + c * 16 + rows);
        }
        for (int r = row + 1; r < rows; ++r)
            if (CWnd* pane = GetPane(r, c))
                ::SetWindowLongPtr(pane->GetSafeHwnd(), GWLP_ID, IdFromRowCol(r - 1, c));
    }
    // The hidden row's panes move past the shown rows, its track aside with its size.
    std::vector<std::unique_ptr<CWnd>> views;
    // With 3 rows and 2 columns, hiding row 1 orders the slots as r0c0, r0c1, r2c0, r2c1, r1c0,
    // r1c1.
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c < columns && r != row; ++c)
            if (r < rows)
                views.push_back(std::move(m_views[static_cast<size_t>(r * columns + c)]));
    for (int c = 0; c < columns; ++c)
        views.push_back(std::move(m_views[static_cast<size_t>(row * columns + c)]));
    m_views = std::move(views);
    // The hidden row's track is kept whole, so ShowRow can restore its size.
    m_hiddenTrack = m_rows[static_cast<size_t>(row)];
    m_rows.erase(m_rows.begin() + row);
    RecalcLayout();
}

void CBlackSplitterWnd::ShowRow()
{
    if (m_hiddenRow < 0)
        return;
    const int row = m_hiddenRow;
    const int shown = GetRowCount(), columns = GetColumnCount();
    m_hiddenRow = -1;
    // The hidden panes sit in the slots just past the shown rows.
    std::vector<std::unique_ptr<CWnd>> views;
    for (int r = 0; r <= shown; ++r)
        for (int c = 0; c < columns; ++c)
        {
            // This reverses HideRow: with 2 shown rows and row 1 hidden, slot row 1 takes the
            // panes from the end and slot row 2 takes those of the old row 1.
            const int from = r < row ? r : r == row ? shown : r - 1;
            views.push_back(std::move(m_views[static_cast<size_t>(from * columns + c)]));
        }
    m_views = std::move(views);
    Track kept = m_hiddenTrack;
    // The restored row and every row after it restart their ideal size from their current size.
    kept.ideal = kept.current;
    m_rows.insert(m_rows.begin() + row, kept);
    for (int r = row + 1; r <= shown; ++r)
        m_rows[static_cast<size_t>(r)].ideal = m_rows[static_cast<size_t>(r)].current;
    for (int c = 0; c < columns; ++c)
    {
        // Ids are renumbered from the bottom up, so each id is already free when it is assigned.
        for (int r = shown; r > row; --r)
            if (CWnd* pane = m_views[static_cast<size_t>(r * columns + c)].get())
                ::SetWindowLongPtr(pane->GetSafeHwnd(), GWLP_ID, IdFromRowCol(r, c));
        HWND hidden = m_views[static_cast<size_t>(row * columns + c)]
                          ? m_views[static_cast<size_t>(row * columns + c)]->GetSafeHwnd()
                          : ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST + c * 16 + shown);
        if (hidden)
        {
            ::SetWindowLongPtr(hidden, GWLP_ID, IdFromRowCol(row, c));
            ::ShowWindow(hidden, SW_SHOWNA);
        }
    }
    RecalcLayout();
}

void CBlackSplitterWnd::OnDrawSplitter(HDC dc, SplitType type, const RECT& rect)
{
    // Without a DC only the splitter's own area is invalidated, not its children, to be painted
    // later.
    if (!dc)
    {
        ::RedrawWindow(m_hWnd, &rect, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
        return;
    }
    if (type == splitBorder)
    {
        CRect r = rect;
        auto frame = [dc](const RECT& f, COLORREF c) {
            HBRUSH b = CreateSolidBrush(c);
            FrameRect(dc, &f, b);
            DeleteObject(b);
        };
        // The border gets a face-coloured frame with a dark line at the top and left and a light
        // line at the bottom and right inside it, so it looks sunken.
        frame(r, kFace);
        r.DeflateRect(1, 1);
        auto line = [dc](int l, int t, int rr, int bb, COLORREF c) {
            HBRUSH b = CreateSolidBrush(c);
            const RECT f{l, t, rr, bb};
            FillRect(dc, &f, b);
            DeleteObject(b);
        };
        line(r.left, r.top, r.right, r.top + 1, kShadow);
        line(r.left, r.top, r.left + 1, r.bottom, kShadow);
        line(r.left, r.bottom - 1, r.right, r.bottom, kLight);
        line(r.right - 1, r.top, r.right, r.bottom, kLight);
        return;
    }
    // Bars and every other part are filled flat with the face colour.
    HBRUSH b = CreateSolidBrush(kFace);
    FillRect(dc, &rect, b);
    DeleteObject(b);
}

void CBlackSplitterWnd::DrawTracker(HDC dc, const RECT& rect, HBRUSH brush)
{
    if (m_fullDrag || !dc || IsRectEmpty(&rect))
        return;
    RECT r = rect;
    if (r.right - r.left < r.bottom - r.top)
        r.left = r.right - 4; // an upright tracker keeps its right 4 pixels
    else
        r.bottom = r.top + 4; // a lying one its top 4
    // PATINVERT makes drawing the same strip twice restore the pixels, which is how the ghost is
    // erased.
    HGDIOBJ old = SelectObject(dc, brush);
    PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATINVERT);
    SelectObject(dc, old);
}

RECT CBlackSplitterWnd::TrackerAt(int pos) const
{
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // A bar value of 100 or more gives an upright strip at x = pos spanning the whole client
    // height; smaller values give a lying strip at y = pos.
    if (m_dragBar >= 100)
        return RECT{pos, 0, pos + GetBarSize(), client.bottom};
    return RECT{0, pos, client.right, pos + GetBarSize()};
}

void CBlackSplitterWnd::InvertTracker(const RECT& rect)
{
    HDC dc = ::GetDC(m_hWnd);
    // With a white brush, PATINVERT inverts every pixel of the strip.
    DrawTracker(dc, rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ::ReleaseDC(m_hWnd, dc);
}

void CBlackSplitterWnd::OnLButtonDownBlack(UINT flags, CPoint pt)
{
    CSplitterWnd::OnLButtonDown(flags, pt);
    // The base press sets m_dragBar first; with no bar hit, or during a live drag, no ghost is
    // needed.
    if (m_dragBar < 0 || m_fullDrag)
        return;
    // A ghost drag draws over the panes, so the splitter may not clip them away meanwhile.
    const LONG style = GetWindowLong(m_hWnd, GWL_STYLE);
    if (style & WS_CLIPCHILDREN)
    {
        SetWindowLong(m_hWnd, GWL_STYLE, style & ~static_cast<LONG>(WS_CLIPCHILDREN | WS_CLIPSIBLINGS));
        m_clipRemoved = TRUE;
    }
    // The first ghost sits at the pointer less the grab offset, on the axis the bar moves along.
    m_tracker = TrackerAt((m_dragBar >= 100 ? pt.x : pt.y) - m_dragOffset);
    InvertTracker(m_tracker);
}

void CBlackSplitterWnd::OnMouseMoveBlack(UINT flags, CPoint pt)
{
    if (m_dragBar < 0)
        return;
    if (!m_fullDrag)
    {
        // The old ghost is erased before the new one is drawn, so only one strip is ever inverted.
        InvertTracker(m_tracker);
        m_tracker = TrackerAt((m_dragBar >= 100 ? pt.x : pt.y) - m_dragOffset);
        InvertTracker(m_tracker);
        return;
    }
    CSplitterWnd::OnMouseMove(flags, pt);
    // The panes are repainted only when the pointer really moved.
    if (pt.x != m_lastDrag.x || pt.y != m_lastDrag.y)
    {
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        m_lastDrag = pt;
    }
}

void CBlackSplitterWnd::OnLButtonUpBlack(UINT flags, CPoint pt)
{
    if (m_dragBar < 0)
        return;
    if (!m_fullDrag)
    {
        // The ghost is erased before the base release lays the panes out again; otherwise an
        // inverted strip would stay on screen.
        InvertTracker(m_tracker);
        m_tracker = RECT{};
    }
    CSplitterWnd::OnLButtonUp(flags, pt);
    if (m_clipRemoved)
    {
        SetWindowLong(m_hWnd, GWL_STYLE, GetWindowLong(m_hWnd, GWL_STYLE) | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
        m_clipRemoved = FALSE;
    }
    // Resetting the last point makes the first move of the next drag repaint.
    m_lastDrag = POINT{-1, -1};
    Invalidate(TRUE);
}

LRESULT CBlackSplitterWnd::OnSettingChange(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = DefWindowProc(WM_SETTINGCHANGE, wParam, lParam);
    // A value fixed by SetFullDrag is kept. Otherwise the desktop setting is read again, and
    // m_noFullDragStyle forces ghost dragging while it is set.
    if (!m_fullDragFixed)
    {
        BOOL full = TRUE;
        if (SystemParametersInfo(SPI_GETDRAGFULLWINDOWS, 0, &full, 0))
            m_fullDrag = full;
        if (m_noFullDragStyle)
            m_fullDrag = FALSE;
    }
    return result;
}
