#pragma once
// CDockingPaneTheme: how docking panes look (captions and their buttons, the
// frames around panes, the tab strips of auto-hidden panes, floating frames).
// The docking-pane manager draws every element through its theme; a theme
// derives from this class (the plain look), overrides what it draws otherwise
// and sets its colours, and is handed to CDockingPaneManager::SetTheme.
//
// The caption-display flag says whether docked panes show their captions (and
// with them their close and auto-hide buttons); it is on after construction.

#include "platform/base/String.h"
#include "platform/gdi/Win32Gdi.h"
#include "platform/toolkit/PaintManager.h"

#include <array>

// Caption buttons.
#define XTP_IDS_DOCKINGPANE_AUTOHIDE 9488
#define XTP_IDS_DOCKINGPANE_CLOSE 9489

class CDockingPaneTheme
{
public:
    CDockingPaneTheme();
    virtual ~CDockingPaneTheme();
    CDockingPaneTheme(const CDockingPaneTheme&) = delete;
    CDockingPaneTheme& operator=(const CDockingPaneTheme&) = delete;

    // The colour table, numbered as the command bars' (BarColor).
    COLORREF GetColor(int entry) const;
    void SetColor(int entry, COLORREF colour);
    // Fills the colour table and the caption height; themes call the base first.
    virtual void RefreshMetrics();

    BOOL GetShowCaption() const { return m_showCaption; }
    void SetShowCaption(BOOL show) { m_showCaption = show; }
    // The height of a docked pane's caption (0 while captions are off).
    int GetCaptionHeight() const { return m_showCaption ? m_captionHeight : 0; }
    // The caption height of floating frames (always shown).
    int GetFloatingCaptionHeight() const { return m_captionHeight; }
    virtual HFONT GetCaptionFont();

    virtual void PaintCaption(HDC dc, const RECT& rect, LPCTSTR title, BOOL active);
    // button: XTP_IDS_DOCKINGPANE_CLOSE or XTP_IDS_DOCKINGPANE_AUTOHIDE; pinned: the
    // auto-hide button of a docked (not auto-hidden) pane.
    virtual void PaintCaptionButton(HDC dc, const RECT& rect, UINT button, BOOL hot, BOOL pinned);
    // The 1-pixel frame around a pane's window.
    virtual void PaintPaneFrame(HDC dc, const RECT& rect);
    virtual void PaintAutoHideStrip(HDC dc, const RECT& rect);
    virtual void PaintAutoHideTab(HDC dc, const RECT& rect, LPCTSTR title, BOOL vertical, BOOL hot);

protected:
    std::array<COLORREF, COLOR_COUNT> m_colors{};
    int m_captionHeight = 20;
    BOOL m_showCaption = TRUE;
    HFONT m_font = nullptr;
};
