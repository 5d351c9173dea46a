#pragma once
// The thin progress strip the preview shows along the bottom of its output area
// while a worker reports progress: a dark frame, a grey track and a blue fill.

#include "platform/ui/Wnd.h"

class CThreadProgressWnd : public CWnd
{
public:
    static constexpr UINT kId = 123456;

    // Creates the strip hidden in the 6 px at the bottom of rect, 3 px in from its sides.
    BOOL CreateStrip(const RECT& rect, CWnd* parent);
    // Moves the strip to the 8 px at the bottom of rect, 1 px in from its sides.
    void Reposition(const RECT& rect);
    // Shows or hides the strip and empties the fill.
    void Show(int showCommand);
    // percent of 0..100; repaints at once.
    void SetPercent(int percent);
    BOOL IsCreated() const { return m_hWnd != nullptr && ::IsWindow(m_hWnd); }
    const RECT& StripRect() const { return m_rcStrip; }
    // The state of the last Show: nonzero while shown.
    int IsShown() const { return m_bShown; }

    static const GfMessageMap* StaticMessageMap();

protected:
    const GfMessageMap* GetMessageMap() const override;
    void OnPaint();
    BOOL OnEraseBkgnd(HDC) { return FALSE; }

private:
    int m_nFillWidth = 0;
    RECT m_rcStrip{};
    int m_bShown = 0;
    double m_dFraction = 0.0;
};
