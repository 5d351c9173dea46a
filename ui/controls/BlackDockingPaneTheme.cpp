// The dark docking panes.

#include "ui/controls/BlackDockingPaneTheme.h"

#include "ui/controls/BlackCommandBarsTheme.h"
#include "ui/controls/Palette.h"

#include <algorithm>

CBlackDockingPaneTheme::CBlackDockingPaneTheme()
{
    // The flag is set before the first ApplyColors; until then RefreshMetrics only runs the base
    // refresh.
    m_constructed = true;
    ApplyColors();
}

void CBlackDockingPaneTheme::RefreshMetrics()
{
    if (m_constructed)
        ApplyColors();
    else
        CDockingPaneTheme::RefreshMetrics();
}

void CBlackDockingPaneTheme::ApplyColors()
{
    // The base refresh runs first, so the SetColor calls below are the last to write these
    // entries.
    CDockingPaneTheme::RefreshMetrics();
    // The caption font is measured on the screen DC; e.g. tmHeight 16 gives 18 and then the 20
    // minimum, while 24 gives 26.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetCaptionFont());
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    m_captionHeight = std::max<int>(20, tm.tmHeight + 2);
    // The base's roles in the dark colours: pane and strip faces, captions, tabs.
    SetColor(COLOR_BAR_FACE, gf::theme::kPanel);
    SetColor(COLOR_DOCK_FACE, gf::theme::kFrame);
    SetColor(COLOR_CAPTION, RGB(74, 78, 91));
    SetColor(COLOR_CAPTION_TEXT, RGB(255, 255, 255));
    SetColor(COLOR_STATUS_BORDER, RGB(0, 53, 145));
    SetColor(COLOR_HIGHLIGHT, RGB(124, 191, 255));
    // Further entries are filled by the command bars' table writer, each one through this theme's
    // SetColor.
    CBlackCommandBarsTheme::WriteTable([this](int entry, COLORREF c) { SetColor(entry, c); }, RGB(39, 65, 118),
                                       RGB(204, 206, 210));
}

int CBlackDockingPaneTheme::GetCaptionButtonColor(BOOL hot, BOOL pressed) const
{
    return hot || pressed ? 44 : 40;
}

void CBlackDockingPaneTheme::PaintCaptionButton(HDC dc, const RECT& rect, UINT button, BOOL hot, BOOL pinned)
{
    // Pressed is always passed as FALSE, so only hot changes the glyph colour.
    const COLORREF ink = GetColor(GetCaptionButtonColor(hot, FALSE));
    const int cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
    if (button == XTP_IDS_DOCKINGPANE_CLOSE)
    {
        // Two 1-pixel diagonals side by side make each stroke 2 pixels thick.
        HPEN pen = CreatePen(PS_SOLID, 1, ink);
        HGDIOBJ old = SelectObject(dc, pen);
        // Each pair is one diagonal plus its neighbour one pixel to the right; LineTo leaves out
        // the end point, so with cx = cy = 10 the first stroke covers x 6 to 12.
        const POINT lines[4][2] = {{{cx - 4, cy - 3}, {cx + 3, cy + 4}},
                                   {{cx - 3, cy - 3}, {cx + 4, cy + 4}},
                                   {{cx - 4, cy + 3}, {cx + 3, cy - 4}},
                                   {{cx - 3, cy + 3}, {cx + 4, cy - 4}}};
        for (const auto& l : lines)
        {
            MoveToEx(dc, l[0].x, l[0].y, nullptr);
            LineTo(dc, l[1].x, l[1].y);
        }
        // The pen is deselected before it is deleted.
        SelectObject(dc, old);
        DeleteObject(pen);
        return;
    }
    // The pin: upright while pinned, lying while the pane hides itself.
    if (pinned)
    {
        // Upright pin: a 5 by 6 head framed above, a 9-pixel crossbar, then a 1-pixel needle 3
        // pixels long.
        CPaintManager::Frame(dc, RECT{cx - 2, cy - 4, cx + 3, cy + 2}, ink);
        CPaintManager::FillSolid(dc, RECT{cx - 4, cy + 1, cx + 5, cy + 2}, ink);
        CPaintManager::FillSolid(dc, RECT{cx, cy + 2, cx + 1, cy + 5}, ink);
    }
    else
    {
        // Lying pin: the head framed right of centre, the crossbar upright at cx - 3, and the
        // needle pointing left.
        CPaintManager::Frame(dc, RECT{cx - 2, cy - 2, cx + 4, cy + 3}, ink);
        CPaintManager::FillSolid(dc, RECT{cx - 3, cy - 4, cx - 2, cy + 5}, ink);
        CPaintManager::FillSolid(dc, RECT{cx - 6, cy, cx - 3, cy + 1}, ink);
    }
}

void CBlackDockingPaneTheme::PaintAutoHideTab(HDC dc, const RECT& rect, LPCTSTR title, BOOL vertical, BOOL hot)
{
    // Tabs: dark face and frame, the sky-blue highlight on the hot one.
    CPaintManager::FillSolid(dc, rect, hot ? RGB(124, 191, 255) : RGB(97, 104, 121));
    CPaintManager::Frame(dc, rect, RGB(19, 20, 23));
    // Vertical tabs get only their face and frame, no title.
    if (vertical)
        return;
    HGDIOBJ old = SelectObject(dc, GetCaptionFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(19, 20, 23));
    RECT t = rect;
    // DT_NOPREFIX shows an ampersand in a title as itself.
    DrawText(dc, title, -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
}
