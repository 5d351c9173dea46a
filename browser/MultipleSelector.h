#pragma once
// CMultipleSelector: a custom-drawn list of items (icon and name each), laid out
// as a grid of cells or as a one-column list. It scrolls by its own thin bar, by
// the wheel its owner forwards and by dragging the content (which springs back
// past either end); typing narrows it to the items whose name or tags hold the
// typed text; a click selects and a double click opens an item (both reported to
// the parent as WM_HSCROLL SB_ENDSCROLL, lParam the selector's handle); with drag-out
// on, an item dragged onto another window is sent there as WM_DROP_OBJECT.
// HighlightMatches tints the items matching a find text and points at the first.
//
// Indices: an item index is a position in the order of AddItem; while a search
// text is set the visible items are the filter's, and selection, hover, hit tests
// and the getters work in positions of the filter (visible indices).

#include "browser/SelectorItem.h"

#include "platform/base/Collections.h"
#include "platform/base/String.h"
#include "platform/gdi/DC.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Wnd.h"

#include <memory>
#include <vector>

class CMultipleSelector : public CWnd
{
public:
    static constexpr UINT kId = 123456;
    static constexpr UINT_PTR kSpringTimer = 1;
    static constexpr UINT_PTR kPopTimer = 10;
    static constexpr UINT_PTR kArrowTimer = 20;
    static constexpr int kMaxSearch = 10;

    CMultipleSelector();
    ~CMultipleSelector() override;

    // Takes the placeholder's rectangle (in parent client coordinates) unless the
    // window exists, shows the selector and hides the placeholder.
    BOOL CreateAtPlaceholder(CWnd* parent, CWnd* placeholder);

    // Clears the search text and appends an item. The icon is copied as it is, or
    // with fit set resampled to the cell's width (at most the cell height less 17);
    // a null icon leaves the picture empty. Nothing is repainted.
    void AddItem(const CISImageEx* icon, const CString& name, const CString& tags, const CString& description,
                 int id, BOOL fit);
    // Clears the search text and deletes every item; selection and offset stay.
    void RemoveAll();

    CString GetItemName(int visible) const;
    CString GetItemDescription(int visible) const;
    int GetItemId(int visible) const; // -1 outside the visible range
    int GetSelectedIndex() const { return m_nSelected; }
    void SetExpandHeight(int height) { m_nExpandHeight = height; }
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    // Visible items: the filter's while a search text is set, else all.
    int GetVisibleCount() const;
    // The item index of a visible index (-1 outside the range).
    int ToItemIndex(int visible) const;

    // Selects the first item named name (ignoring case) and scrolls it into view.
    void SelectByName(const CString& name);
    // Tints the items whose name or tags hold text, selects the first match and
    // points at it with the arrow. Nothing when text equals the last one and
    // onlyIfChanged is set.
    void HighlightMatches(const CString& text, BOOL onlyIfChanged);
    // One wheel step when the point (screen) lies in the enabled, visible window.
    BOOL WheelIfInside(UINT flags, short delta, POINT screen);
    // The search text becomes empty (no repaint).
    void ClearSearch();
    const CString& GetSearchText() const { return m_strSearch; }
    const std::vector<int>& GetFilter() const { return m_arrFilter; }

    BOOL PreTranslateMessage(MSG* msg) override;

    // Geometry from the current client rectangle.
    RECT ContentRect() const;
    int CellWidth() const;
    int CellHeight() const;
    int RowCount() const;
    // Visible height minus content height.
    int ComputeOverflow() const;
    RECT CellRect(int visible) const;
    int HitTest(POINT pt) const;
    void EnsureVisible();

    // Settings.
    int m_nColumns = 4;
    float m_fAspect = 0.75f;
    BOOL m_bFixedHeight = FALSE;
    int m_nFixedHeight = 60;
    int m_nPopSteps = 2;
    BOOL m_bBorder = FALSE;
    BOOL m_bHideNames = FALSE;
    BOOL m_bFileTitles = FALSE;
    BOOL m_bDragOut = FALSE;
    BOOL m_bShowSearch = FALSE;
    UINT m_nMenuId = 0;
    BOOL m_bTypeSearch = TRUE;
    int m_nExpandHeight = 0;

    // State.
    std::vector<std::unique_ptr<SelectorItem>> m_items;
    std::vector<int> m_arrFilter;
    CString m_strSearch;
    CString m_strFind;
    CString m_strSelName;
    CString m_strDrop;
    int m_nSelected = 0;
    int m_nHovered = -1;
    int m_nSelAtPress = -1;
    BOOL m_bPressed = FALSE;
    POINT m_ptPress{0, 0};
    POINT m_ptLast{0, 0};
    int m_nScroll = 0;
    int m_nOverflow = 0;
    BOOL m_bDoubleClicked = FALSE;
    BOOL m_bSearchSelected = FALSE;
    // The search bar has the keys: the last press went into it, or a search was typed since;
    // the editing keys (Ctrl+C, Ctrl+V...) are then the bar's, not the flow's.
    BOOL m_bSearchKeys = FALSE;
    BOOL m_bFocus = FALSE;
    int m_nArrow = -1;
    int m_nPop = 0;
    BOOL m_bBarHovered = FALSE;
    BOOL m_bBarDragged = FALSE;
    BOOL m_bTrackingLeave = FALSE;
    BOOL m_bContentDragged = FALSE;
    int m_nGrab = 0;
    int m_nHandle = 0;
    BOOL m_bExpanded = FALSE;
    BOOL m_bDragging = FALSE;
    RECT m_rcBar{0, 0, 0, 0};
    RECT m_rcThumb{0, 0, 0, 0};
    RECT m_rcSearch{0, 0, 0, 0};
    RECT m_rcClear{0, 0, 0, 0};
    RECT m_rcHandle{0, 0, 0, 0};
    RECT m_rcSelected{0, 0, 0, 0};
    BOOL m_bSelectedDrawn = FALSE;
    CImageList m_dragImage;
    HCURSOR m_hHand = nullptr;
    // Expanding: the window's height before, and the siblings hidden meanwhile.
    int m_nNormalHeight = 0;
    std::vector<HWND> m_covered;

    // Drawing, public so that the owner's tests and pictures can reach them.
    void Paint(CDC* dc);
    void DrawItem(CDC* dc, const RECT& cell, int visible, COLORREF text);
    static void DrawPointerArrow(CDC* dc, const RECT& r, int direction); // 0 up, 1 down, 2 left, 3 right
    static void MakeDimmed(const CISImageEx& src, CISImageEx& dst);

protected:
    LRESULT OnPaintMessage(WPARAM, LPARAM);
    LRESULT OnLButtonDownMessage(WPARAM, LPARAM);
    LRESULT OnLButtonUpMessage(WPARAM, LPARAM);
    LRESULT OnLButtonDblClkMessage(WPARAM, LPARAM);
    LRESULT OnRButtonDownMessage(WPARAM, LPARAM);
    LRESULT OnMouseMoveMessage(WPARAM, LPARAM);
    LRESULT OnMouseLeaveMessage(WPARAM, LPARAM);
    LRESULT OnSetCursorMessage(WPARAM, LPARAM);
    LRESULT OnSetFocusMessage(WPARAM, LPARAM);
    LRESULT OnKillFocusMessage(WPARAM, LPARAM);
    LRESULT OnTimerMessage(WPARAM, LPARAM);
    LRESULT OnEraseMessage(WPARAM, LPARAM) { return 0; }
    LRESULT OnGetDlgCodeMessage(WPARAM, LPARAM);
    // Copy, cut, paste and select-all on the search text; the search keeps no undo.
    void EditSearch(UINT vk);
    DECLARE_MESSAGE_MAP()

private:
    void ApplySearch();
    void SelectIndex(int visible);
    void ScrollByWheel(short delta);
    void ScrollBarPress(POINT pt);
    void ScrollBarTo(int y);
    // The thumb's length L and the track T for the current geometry.
    void ThumbMetrics(int& length, int& track) const;
    void NotifyParent(int visible);
    BOOL MakeDragImage(const CISImageEx& icon);
    void StartDrag(POINT pt);
    void EndDrag(BOOL drop);
    void ShowContextMenu(POINT pt);
    void ToggleExpand();
    void PaintSearchBar(CDC* dc, int width);
    void PaintScrollBar(CDC* dc, const RECT& content);
    void PaintHandle(CDC* dc, const RECT& client);
    void PaintPopOut(CDC* dc, const RECT& content);
    void Repaint();
};
