#pragma once
// CBlackDockingPaneTheme: the dark look of the docking panes (captions, their
// close and auto-hide buttons, frames and the tabs of auto-hidden panes). The
// main frame hands it to its docking-pane manager.

#include "platform/toolkit/DockingPaneTheme.h"

class CBlackDockingPaneTheme : public CDockingPaneTheme
{
public:
    CBlackDockingPaneTheme();
    ~CBlackDockingPaneTheme() override = default;

    void RefreshMetrics() override;
    // The colour refresh: the base's, the caption height, then this theme's colours.
    virtual void ApplyColors();
    void PaintCaptionButton(HDC dc, const RECT& rect, UINT button, BOOL hot, BOOL pinned) override;
    void PaintAutoHideTab(HDC dc, const RECT& rect, LPCTSTR title, BOOL vertical, BOOL hot) override;
    // The colour-table entry a caption button's glyph is drawn in: 44 when pressed or hot, else 40.
    virtual int GetCaptionButtonColor(BOOL hot, BOOL pressed) const;

private:
    bool m_constructed = false;
};
