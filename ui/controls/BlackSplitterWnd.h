#pragma once
// CBlackSplitterWnd: the main frame's splitter with dark 6-pixel bars, live
// resizing while the desktop drags full windows (a ghost tracker otherwise),
// and a whole row of panes that can be hidden and shown again. One row at most
// is hidden; its panes keep their windows, hidden, under ids past the shown rows.

#include "platform/ui/SplitterWnd.h"

class CBlackSplitterWnd : public CSplitterWnd
{
public:
    CBlackSplitterWnd();

    // Shows the hidden row again (nothing when no row is hidden).
    virtual void ShowRow();
    // Hides a row (showing an earlier hidden one first); the active pane moves to the next row.
    virtual void HideRow(int row);
    // The hidden row's index, or -1.
    virtual int GetHiddenRow() const { return m_hiddenRow; }
    // The ghost tracker: nothing during a live drag; else its 4-pixel strip inverted with brush.
    virtual void DrawTracker(HDC dc, const RECT& rect, HBRUSH brush);

    void OnDrawSplitter(HDC dc, SplitType type, const RECT& rect) override;
    BOOL GetFullDrag() const { return m_fullDrag; }
    // Fixes full drag to a value that settings changes leave alone.
    void SetFullDrag(BOOL fullDrag)
    {
        m_fullDrag = fullDrag;
        m_fullDragFixed = TRUE;
    }

    static constexpr COLORREF kFace = RGB(74, 78, 91);
    static constexpr COLORREF kShadow = RGB(64, 64, 64);
    static constexpr COLORREF kLight = RGB(160, 160, 160);

    static const GfMessageMap* StaticMessageMap();

protected:
    const GfMessageMap* GetMessageMap() const override;
    void OnLButtonDownBlack(UINT flags, CPoint pt);
    void OnMouseMoveBlack(UINT flags, CPoint pt);
    void OnLButtonUpBlack(UINT flags, CPoint pt);
    LRESULT OnSettingChange(WPARAM wParam, LPARAM lParam);

private:
    // The tracker rectangle of the dragged bar with its start at pos.
    RECT TrackerAt(int pos) const;
    void InvertTracker(const RECT& rect);

    int m_hiddenRow = -1;
    BOOL m_fullDrag = TRUE;
    BOOL m_fullDragFixed = FALSE;
    BOOL m_noFullDragStyle = TRUE;
    POINT m_lastDrag{-1, -1};
    BOOL m_clipRemoved = FALSE;
    Track m_hiddenTrack;    // the hidden row's track, its current size kept
    RECT m_tracker{};       // the ghost tracker drawn now (empty: none)
};
