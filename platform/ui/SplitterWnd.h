#pragma once
// CSplitterWnd: a static splitter of rows and columns of panes (views), each
// pane the child with id AFX_IDW_PANE_FIRST + 16 * row + column. Between rows
// (columns) lies a splitter bar the mouse drags to change the row (column)
// above (left of) it; the last row (column) takes what the others leave. A row
// whose size falls below its minimum is collapsed to nothing.
//
// For a derived splitter: the bar thickness (SetBarSize), the tracks of the rows
// and columns and the panes (protected below), the drag (m_dragBar) and the
// active pane, which is the parent frame's active view.

#include "platform/ui/RuntimeClass.h"
#include "platform/ui/Wnd.h"

#include <memory>
#include <vector>

class CSplitterWnd : public CWnd
{
public:
    CSplitterWnd() = default;
    ~CSplitterWnd() override;

    // The splitter window itself, with rows x columns empty places.
    virtual BOOL CreateStatic(CWnd* parent, int rows, int columns, DWORD style = WS_CHILD | WS_VISIBLE,
                              UINT id = 0xE900);
    // Makes a pane of the class at (row, column), owned by the splitter; size is its
    // ideal size (width for the column, height for the row). The context goes to the
    // view's WM_CREATE as its creation parameter.
    virtual BOOL CreateView(int row, int column, const CRuntimeClass* viewClass, SIZE size,
                            CCreateContext* context);
    CWnd* GetPane(int row, int column) const;
    int IdFromRowCol(int row, int column) const { return 0xE900 + row * 16 + column; }
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }

    void SetRowInfo(int row, int ideal, int minimum);
    // The current height (after the last layout) and the minimum.
    void GetRowInfo(int row, int& current, int& minimum) const;
    // Places the panes and bars over the client area.
    virtual void RecalcLayout();

    // The thickness of a splitter bar unless a derived splitter sets its own.
    static constexpr int kBarSize = 7;
    int GetBarSize() const { return m_barSize; }
    // The pane that is the parent frame's active view (its row and column when asked),
    // or null; SetActivePane makes the pane at (row, column) active and gives it the focus.
    CWnd* GetActivePane(int* row = nullptr, int* column = nullptr) const;
    void SetActivePane(int row, int column);
    // The keyboard's move between the panes: from the pane with the focus to the
    // next one (the previous with prev), row by row and round; with the focus
    // outside every pane, back to the active pane (the first without one).
    virtual void ActivateNext(BOOL prev = FALSE);
    enum SplitType
    {
        splitBar = 1,
        splitBorder = 2
    };
    // Paints a splitter bar; a derived splitter gives it its own look.
    virtual void OnDrawSplitter(HDC dc, SplitType type, const RECT& rect);
    // The bar under a client point: 0.. for the bar below row i (rows) or
    // right of column i (100 + i); -1 for none.
    int HitTestBar(POINT pt) const;

    static const GfMessageMap* StaticMessageMap();

protected:
    const GfMessageMap* GetMessageMap() const override;
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint pt);
    void OnMouseMove(UINT flags, CPoint pt);
    void OnLButtonUp(UINT flags, CPoint pt);
    LRESULT OnSizeMessage(WPARAM, LPARAM);
    LRESULT OnSetCursorMessage(WPARAM, LPARAM);
    LRESULT OnCaptureChanged(WPARAM, LPARAM);

    void SetBarSize(int size) { m_barSize = size > 0 ? size : 1; }

    struct Track
    {
        int ideal = 0;
        int minimum = 0;
        int current = 0;
        int start = 0; // position after the last layout
    };
    void Lay(std::vector<Track>& tracks, int extent) const;

    // One track per shown row (column); a pane's slot is row * columns + column.
    std::vector<Track> m_rows;
    std::vector<Track> m_columns;
    std::vector<std::unique_ptr<CWnd>> m_views;
    int m_dragBar = -1;   // the bar being dragged
    int m_dragOffset = 0; // from the bar's start to the press
    int m_barSize = kBarSize;
};
