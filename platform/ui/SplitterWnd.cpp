// The static splitter window.

#include "platform/ui/SplitterWnd.h"

#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"

#include <algorithm>

namespace
{
// The face colour that OnDrawSplitter fills each bar with.
constexpr COLORREF kBarFace = RGB(212, 208, 200);
}

const GfMessageMap* CSplitterWnd::GetMessageMap() const
{
    return StaticMessageMap();
}

const GfMessageMap* CSplitterWnd::StaticMessageMap()
{
    using ThisClass = CSplitterWnd;
    // The list ends with the {0, nullptr} entry. Messages not listed here go to CWnd's map, which
    // is linked in as the base.
    static const GfMessageMapEntry entries[] = {
        ON_WM_PAINT() ON_WM_LBUTTONDOWN() ON_WM_MOUSEMOVE() ON_WM_LBUTTONUP()
        ON_MESSAGE(WM_SIZE, OnSizeMessage)
        ON_MESSAGE(WM_SETCURSOR, OnSetCursorMessage)
        ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChanged){0, nullptr}};
    static const GfMessageMap map{&CWnd::StaticMessageMap, entries};
    return &map;
}

// Each created view's window is destroyed first; clearing the unique_ptrs then deletes the
// objects.
CSplitterWnd::~CSplitterWnd()
{
    // The views go before the splitter's own window.
    for (auto& v : m_views)
        if (v)
            v->DestroyWindow();
    m_views.clear();
}

BOOL CSplitterWnd::CreateStatic(CWnd* parent, int rows, int columns, DWORD style, UINT id)
{
    // Rows and columns are each limited to 1..16, and a splitter that already has a window cannot
    // be created again.
    if (!parent || rows < 1 || columns < 1 || rows > 16 || columns > 16 || m_hWnd)
        return FALSE;
    m_rows.assign(static_cast<size_t>(rows), Track{});
    m_columns.assign(static_cast<size_t>(columns), Track{});
    // There is one slot per pane in row-major order, at index row × columns + column.
    m_views.resize(static_cast<size_t>(rows * columns));
    RECT r{};
    parent->GetClientRect(&r);
    // The splitter fills the parent's client area. WS_CLIPCHILDREN keeps the bar painting off the
    // panes.
    return CreateEx(0, nullptr, u"", style | WS_CHILD | WS_CLIPCHILDREN, r, parent, id);
}

BOOL CSplitterWnd::CreateView(int row, int column, const CRuntimeClass* viewClass, SIZE size,
                              CCreateContext* context)
{
    if (!m_hWnd || row < 0 || column < 0 || row >= GetRowCount() || column >= GetColumnCount() || !viewClass)
        return FALSE;
    auto& slot = m_views[static_cast<size_t>(row * GetColumnCount() + column)];
    // Each pane can be created only once.
    if (slot)
        return FALSE;
    // The unique_ptr deletes the object if Create fails.
    std::unique_ptr<CWnd> view(viewClass->CreateObject());
    if (!view)
        return FALSE;
    // The row and column take their ideal sizes from this pane. A later pane in the same row or
    // column overwrites them.
    m_rows[static_cast<size_t>(row)].ideal = size.cy;
    m_columns[static_cast<size_t>(column)].ideal = size.cx;
    const RECT r{0, 0, size.cx, size.cy};
    // The pane's child id comes from IdFromRowCol, which is how GetPane finds panes by handle.
    if (!view->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, r, this, static_cast<UINT>(IdFromRowCol(row, column)),
                      context))
        return FALSE;
    slot = std::move(view);
    return TRUE;
}

CWnd* CSplitterWnd::GetPane(int row, int column) const
{
    if (row < 0 || column < 0 || row >= GetRowCount() || column >= GetColumnCount())
        return nullptr;
    if (CWnd* own = m_views[static_cast<size_t>(row * GetColumnCount() + column)].get())
        return own;
    // A pane that the splitter does not own is found by its child id.
    return FromHandlePermanent(::GetDlgItem(m_hWnd, IdFromRowCol(row, column)));
}

CWnd* CSplitterWnd::GetActivePane(int* row, int* column) const
{
    // The active view is known only when the parent is a CFrameWnd.
    auto* frame = dynamic_cast<CFrameWnd*>(FromHandlePermanent(::GetParent(m_hWnd)));
    CWnd* active = frame ? frame->GetActiveView() : nullptr;
    for (int r = 0; active && r < GetRowCount(); ++r)
        for (int c = 0; c < GetColumnCount(); ++c)
            if (GetPane(r, c) == active)
            {
                if (row)
                    *row = r;
                if (column)
                    *column = c;
                // The frame's active view is returned only if it is one of these panes.
                return active;
            }
    return nullptr;
}

void CSplitterWnd::SetActivePane(int row, int column)
{
    CWnd* pane = GetPane(row, column);
    if (!pane)
        return;
    if (auto* frame = dynamic_cast<CFrameWnd*>(FromHandlePermanent(::GetParent(m_hWnd))))
        frame->SetActiveView(pane);
    // Focus moves to the pane even when there is no frame.
    pane->SetFocus();
}

void CSplitterWnd::ActivateNext(BOOL prev)
{
    const int columns = GetColumnCount();
    const int count = GetRowCount() * columns;
    if (count == 0)
        return;
    const HWND focus = ::GetFocus();
    int from = -1;
    // The pane holding the focus is found, whether the focus is on the pane itself or on a window
    // inside it.
    for (int i = 0; i < count && from < 0; ++i)
        if (CWnd* pane = GetPane(i / columns, i % columns))
            if (focus && (focus == pane->GetSafeHwnd() || ::IsChild(pane->GetSafeHwnd(), focus)))
                from = i;
    // When the focus is outside every pane, the active pane (or row 0, column 0) is activated
    // instead of stepping.
    if (from < 0)
    {
        int row = 0, column = 0;
        if (!GetActivePane(&row, &column))
            row = column = 0;
        SetActivePane(row, column);
        return;
    }
    // The step wraps around. For example, with 4 panes, going back from 0 gives (0 + 3) % 4 = 3,
    // and going forward from 3 gives 0.
    const int to = (from + (prev ? count - 1 : 1)) % count;
    SetActivePane(to / columns, to % columns);
}

void CSplitterWnd::SetRowInfo(int row, int ideal, int minimum)
{
    if (row >= 0 && row < GetRowCount())
    {
        // Negative sizes become 0. The layout changes only at the next RecalcLayout.
        m_rows[static_cast<size_t>(row)].ideal = std::max(0, ideal);
        m_rows[static_cast<size_t>(row)].minimum = std::max(0, minimum);
    }
}

void CSplitterWnd::GetRowInfo(int row, int& current, int& minimum) const
{
    // A row out of range reports 0 for both values.
    current = minimum = 0;
    if (row >= 0 && row < GetRowCount())
    {
        current = m_rows[static_cast<size_t>(row)].current;
        minimum = m_rows[static_cast<size_t>(row)].minimum;
    }
}

void CSplitterWnd::Lay(std::vector<Track>& tracks, int extent) const
{
    int pos = 0;
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        Track& t = tracks[i];
        const bool last = i + 1 == tracks.size();
        const int room = std::max(0, extent - pos);
        // Every track but the last gets its ideal size, up to the room left less one bar, and the
        // last takes all the rest. For example, with extent 300, a bar of 6 and ideals of 100, the
        // first track is 0..100, the bar 100..106, and the last starts at 106 with size 194.
        int size = last ? room : std::min(t.ideal, std::max(0, room - m_barSize));
        if (!last && size < t.minimum)
            size = 0; // too small to be of use: collapsed
        t.start = pos;
        t.current = size;
        pos += size + (last ? 0 : m_barSize);
    }
}

void CSplitterWnd::RecalcLayout()
{
    if (!m_hWnd)
        return;
    RECT client;
    GetClientRect(&client);
    // Rows are laid along the height and columns along the width.
    Lay(m_rows, client.bottom);
    Lay(m_columns, client.right);
    for (int r = 0; r < GetRowCount(); ++r)
        for (int c = 0; c < GetColumnCount(); ++c)
            if (CWnd* pane = GetPane(r, c))
            {
                const Track& row = m_rows[static_cast<size_t>(r)];
                const Track& col = m_columns[static_cast<size_t>(c)];
                ::SetWindowPos(pane->GetSafeHwnd(), nullptr, col.start, row.start, col.current, row.current,
                               SWP_NOZORDER | SWP_NOACTIVATE);
                ::ShowWindow(pane->GetSafeHwnd(), row.current > 0 && col.current > 0 ? SW_SHOWNA : SW_HIDE);
            }
    // The whole splitter is invalidated so that the bars are redrawn at their new places.
    Invalidate(FALSE);
}

int CSplitterWnd::HitTestBar(POINT pt) const
{
    // Bar i lies just after track i. Row bars are tested first, so a point where two bars cross
    // picks the row bar.
    for (size_t i = 0; i + 1 < m_rows.size(); ++i)
    {
        const int top = m_rows[i].start + m_rows[i].current;
        if (pt.y >= top && pt.y < top + m_barSize)
            return static_cast<int>(i);
    }
    for (size_t i = 0; i + 1 < m_columns.size(); ++i)
    {
        const int left = m_columns[i].start + m_columns[i].current;
        if (pt.x >= left && pt.x < left + m_barSize)
            return 100 + static_cast<int>(i);
    }
    return -1;
}

void CSplitterWnd::OnDrawSplitter(HDC dc, SplitType, const RECT& rect)
{
    // The SplitType is ignored, so every bar looks the same.
    HBRUSH b = CreateSolidBrush(kBarFace);
    FillRect(dc, &rect, b);
    DeleteObject(b);
}

void CSplitterWnd::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    for (size_t i = 0; i + 1 < m_rows.size(); ++i)
    {
        const int top = m_rows[i].start + m_rows[i].current;
        // Row bars span the full width. Column bars are drawn after them, so they cover the
        // crossings.
        OnDrawSplitter(dc, splitBar, RECT{0, top, client.right, top + m_barSize});
    }
    for (size_t i = 0; i + 1 < m_columns.size(); ++i)
    {
        const int left = m_columns[i].start + m_columns[i].current;
        OnDrawSplitter(dc, splitBar, RECT{left, 0, left + m_barSize, client.bottom});
    }
    EndPaint(m_hWnd, &ps);
}

LRESULT CSplitterWnd::OnSizeMessage(WPARAM, LPARAM)
{
    RecalcLayout();
    return 0;
}

LRESULT CSplitterWnd::OnSetCursorMessage(WPARAM wParam, LPARAM)
{
    POINT pt;
    GetCursorPos(&pt);
    ScreenToClient(m_hWnd, &pt);
    // During a drag the cursor stays that of the dragged bar, even when the pointer has left it.
    const int bar = m_dragBar >= 0 ? m_dragBar : HitTestBar(pt);
    // The sizing cursor is used only over the splitter's own bars; over a pane, or away from any
    // bar, the default handling applies.
    if (reinterpret_cast<HWND>(wParam) != m_hWnd || bar < 0)
        return DefWindowProc(WM_SETCURSOR, wParam, 0);
    SetCursor(LoadCursor(nullptr, bar >= 100 ? IDC_SIZEWE : IDC_SIZENS));
    return TRUE;
}

void CSplitterWnd::OnLButtonDown(UINT, CPoint pt)
{
    const int bar = HitTestBar(pt);
    if (bar < 0)
        return;
    m_dragBar = bar;
    // This is the distance from the bar's start to the click, so the bar does not jump when the
    // drag begins.
    m_dragOffset = bar >= 100 ? pt.x - (m_columns[static_cast<size_t>(bar - 100)].start +
                                        m_columns[static_cast<size_t>(bar - 100)].current)
                              : pt.y - (m_rows[static_cast<size_t>(bar)].start + m_rows[static_cast<size_t>(bar)].current);
    SetCapture();
}

void CSplitterWnd::OnMouseMove(UINT, CPoint pt)
{
    if (m_dragBar < 0)
        return;
    // The track before the bar ends where the bar now starts; the layout keeps
    // it inside the window.
    if (m_dragBar >= 100)
    {
        Track& t = m_columns[static_cast<size_t>(m_dragBar - 100)];
        // Only the track before the bar gets a new ideal: the pointer less the grab offset less
        // the track's start. Lay then limits it to the room there is.
        t.ideal = std::max(0, static_cast<int>(pt.x) - m_dragOffset - t.start);
    }
    else
    {
        Track& t = m_rows[static_cast<size_t>(m_dragBar)];
        t.ideal = std::max(0, static_cast<int>(pt.y) - m_dragOffset - t.start);
    }
    RecalcLayout();
}

void CSplitterWnd::OnLButtonUp(UINT flags, CPoint pt)
{
    if (m_dragBar < 0)
        return;
    // The last mouse position is applied before the drag ends.
    OnMouseMove(flags, pt);
    m_dragBar = -1;
    ReleaseCapture();
}

LRESULT CSplitterWnd::OnCaptureChanged(WPARAM, LPARAM)
{
    // When capture is lost the drag ends where the last move left it.
    m_dragBar = -1;
    return 0;
}
