#pragma once
// The thin bar at the bottom of the main frame whose slanted tabs switch the
// workspace between the main flow and the inside of the open group. Clicking a
// tab posts its command to the top-level window; the views set the selection and
// which tabs show. It draws itself, off screen, in the dark palette.

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/ui/ControlBar.h"

#include <vector>

class CTabBar : public CControlBar
{
public:
    static constexpr int kHeight = 21;
    static constexpr int kFirstTabX = 20; // the first tab's left edge, and a tab's width past its text

    CTabBar();
    CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
    virtual void DoPaint(CDC* dc);
    virtual BOOL Create(CWnd* parent, DWORD style, UINT id);

    void AddTab(LPCTSTR text, UINT command, UINT style);
    void SetCurSel(int index);
    void SetTabValue(int index, UINT value);
    int GetCurSel() const { return m_nSelected; }
    int GetTabCount() const { return static_cast<int>(m_texts.size()); }
    // The tab's shown flag (0 for an index without a tab).
    UINT GetTabValue(int index) const
    {
        return index >= 0 && index < GetTabCount() ? m_shown[static_cast<size_t>(index)] : 0;
    }
    // Entry 0 is 0, entry i + 1 the summed widths of the shown tabs 0..i (as last painted).
    const std::vector<UINT>& TabEdges() const { return m_edges; }

    static const GfMessageMap* StaticMessageMap();

protected:
    const GfMessageMap* GetMessageMap() const override;
    // Colour depth of the display the bar paints on; 8 or fewer bits get solid fills.
    virtual int BitsPerPixel(CDC* dc) const;

    void OnPaint();
    BOOL OnEraseBkgnd(HDC) { return FALSE; }
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    LRESULT OnWindowPosChanging(WPARAM wParam, LPARAM lParam);

private:
    void DrawTabs(CDC* dc, const RECT& rect);
    void DrawTab(CDC* dc, int tab, const RECT& rect, int orientation);
    COLORREF FillTabShape(CDC* dc, const POINT* pts, int count, COLORREF top, COLORREF bottom);
    void FillGradient(CDC* dc, const RECT& rect, COLORREF top, COLORREF bottom);
    void DrawPolyline(CDC* dc, POINT start, const std::vector<POINT>& points, COLORREF colour);
    void DrawTabText(CDC* dc, int tab, const RECT& rect);

    int m_bTracking = 0;
    std::vector<CString> m_texts;
    std::vector<UINT> m_commands;
    std::vector<UINT> m_styles;
    std::vector<UINT> m_edges;
    std::vector<UINT> m_shown;
    CFont m_font;
    int m_nPressed = -1;
    int m_nSelected = 0;
    int m_nOrientation = 3;
    bool m_lowColour = false; // while painting
};
