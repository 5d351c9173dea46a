// The plain look of docking panes.

#include "platform/toolkit/DockingPaneTheme.h"

#include <algorithm>

// Supplies the plain look of docking panes: a colour table copied from the command bars' plain
// paint manager, a caption height, and a caption font that the theme creates lazily and deletes in
// its destructor. Every paint method draws through CPaintManager's fill and frame helpers using
// colours looked up in that table, so a derived theme can restyle panes by changing the table
// alone. A theme can also override single paint methods. The constructor calls RefreshMetrics by
// qualified name, so the table is filled before any paint call.
CDockingPaneTheme::CDockingPaneTheme()
{
    CDockingPaneTheme::RefreshMetrics();
}

CDockingPaneTheme::~CDockingPaneTheme()
{
    if (m_font)
        DeleteObject(m_font);
}

COLORREF CDockingPaneTheme::GetColor(int entry) const
{
    // An entry outside the table yields black rather than reading past the array.
    return entry >= 0 && entry < COLOR_COUNT ? m_colors[static_cast<size_t>(entry)] : RGB(0, 0, 0);
}

void CDockingPaneTheme::SetColor(int entry, COLORREF colour)
{
    // An entry outside the table is ignored.
    if (entry >= 0 && entry < COLOR_COUNT)
        m_colors[static_cast<size_t>(entry)] = colour;
}

void CDockingPaneTheme::RefreshMetrics()
{
    // The command bars' plain colours are the panes' too.
    CPaintManager plain;
    // Each entry comes from a freshly built CPaintManager, so this overwrites any colour set
    // earlier with SetColor.
    for (int i = 0; i < COLOR_COUNT; ++i)
        m_colors[static_cast<size_t>(i)] = plain.GetColor(i);
    m_captionHeight = 20;
}

HFONT CDockingPaneTheme::GetCaptionFont()
{
    // The font is made once, on first use, with a character height of 11 (the negative height asks
    // GDI for character height, not cell height). It is reused until the destructor deletes it.
    if (!m_font)
        m_font = CreateFont(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
    return m_font;
}

void CDockingPaneTheme::PaintCaption(HDC dc, const RECT& rect, LPCTSTR title, BOOL active)
{
    CPaintManager::FillSolid(dc, rect, GetColor(active ? COLOR_CAPTION : COLOR_DOCK_FACE));
    HGDIOBJ old = SelectObject(dc, GetCaptionFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetColor(active ? COLOR_CAPTION_TEXT : COLOR_TEXT));
    // The title starts 4 pixels in and stops 40 pixels short of the right end.
    RECT t{rect.left + 4, rect.top, rect.right - 40, rect.bottom};
    DrawText(dc, title, -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The previous font goes back into the DC; the caption font stays owned by the theme.
    SelectObject(dc, old);
}

void CDockingPaneTheme::PaintCaptionButton(HDC dc, const RECT& rect, UINT button, BOOL hot, BOOL pinned)
{
    if (hot)
        CPaintManager::Frame(dc, rect, GetColor(COLOR_HIGHLIGHT_BORDER));
    const COLORREF ink = GetColor(COLOR_TEXT);
    // For example, a button rectangle from 0 to 16 gives a centre of (8, 8).
    const int cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
    if (button == XTP_IDS_DOCKINGPANE_CLOSE)
    {
        // Seven steps draw a 2x1 block on each diagonal; about a centre of (8, 8), the strokes run
        // from x 5 to 12.
        for (int k = -3; k <= 3; ++k)
        {
            CPaintManager::FillSolid(dc, RECT{cx + k, cy + k, cx + k + 2, cy + k + 1}, ink);
            CPaintManager::FillSolid(dc, RECT{cx + k, cy - k, cx + k + 2, cy - k + 1}, ink);
        }
        return;
    }
    // A pin: upright while pinned, lying while the pane hides itself.
    if (pinned)
    {
        CPaintManager::Frame(dc, RECT{cx - 2, cy - 4, cx + 3, cy + 2}, ink);
        CPaintManager::FillSolid(dc, RECT{cx - 4, cy + 1, cx + 5, cy + 2}, ink);
        CPaintManager::FillSolid(dc, RECT{cx, cy + 2, cx + 1, cy + 5}, ink);
    }
    else
    {
        // The lying pin has its head box right of centre, a crossbar upright at its left, and a
        // stem pointing left.
        CPaintManager::Frame(dc, RECT{cx - 2, cy - 2, cx + 4, cy + 3}, ink);
        CPaintManager::FillSolid(dc, RECT{cx - 3, cy - 4, cx - 2, cy + 5}, ink);
        CPaintManager::FillSolid(dc, RECT{cx - 6, cy, cx - 3, cy + 1}, ink);
    }
}

void CDockingPaneTheme::PaintPaneFrame(HDC dc, const RECT& rect)
{
    CPaintManager::Frame(dc, rect, GetColor(COLOR_STATUS_BORDER));
}

void CDockingPaneTheme::PaintAutoHideStrip(HDC dc, const RECT& rect)
{
    CPaintManager::FillSolid(dc, rect, GetColor(COLOR_DOCK_FACE));
}

void CDockingPaneTheme::PaintAutoHideTab(HDC dc, const RECT& rect, LPCTSTR title, BOOL vertical, BOOL hot)
{
    // A hot tab is filled with the highlight colour, otherwise with the bar face.
    CPaintManager::FillSolid(dc, rect, GetColor(hot ? COLOR_HIGHLIGHT : COLOR_BAR_FACE));
    CPaintManager::Frame(dc, rect, GetColor(COLOR_STATUS_BORDER));
    if (vertical)
        return; // the tab's frame marks the pane; there is no room for upright text
    HGDIOBJ old = SelectObject(dc, GetCaptionFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetColor(COLOR_TEXT));
    RECT t = rect;
    DrawText(dc, title, -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
}
