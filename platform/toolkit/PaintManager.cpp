// The plain look of the command bars and the status bar.

#include "platform/toolkit/PaintManager.h"

#include "platform/toolkit/CommandBar.h"
#include "platform/toolkit/ImageManager.h"

#include <algorithm>

// The constructor fills the colour table only; both fonts stay null until GetRegularFont or
// GetBoldFont first asks for them.
CPaintManager::CPaintManager()
{
    // Constructors call no virtual refresh of a derived theme; a theme refreshes in its own.
    CPaintManager::RefreshMetrics();
}

CPaintManager::~CPaintManager()
{
    // Each font exists only once its getter has been called, so each handle is checked before it
    // is deleted.
    if (m_regularFont)
        DeleteObject(m_regularFont);
    if (m_boldFont)
        DeleteObject(m_boldFont);
}

COLORREF CPaintManager::GetColor(int entry) const
{
    // Out-of-range entries give black rather than indexing past the table; the cast is safe once
    // the range test has passed.
    return entry >= 0 && entry < COLOR_COUNT ? m_colors[static_cast<size_t>(entry)] : RGB(0, 0, 0);
}

void CPaintManager::SetColor(int entry, COLORREF colour)
{
    if (entry >= 0 && entry < COLOR_COUNT)
        m_colors[static_cast<size_t>(entry)] = colour;
}

void CPaintManager::RefreshMetrics()
{
    // The grey goes into every entry first, so entries with no name below still hold a defined
    // colour; the named entries are then overwritten. A second call resets any colours set since
    // the last one.
    m_colors.fill(RGB(212, 208, 200));
    SetColor(COLOR_BAR_SHADOW, RGB(255, 255, 255));
    SetColor(COLOR_HIGHLIGHT, RGB(193, 210, 238));
    SetColor(COLOR_HIGHLIGHT_CHECKED, RGB(152, 181, 226));
    SetColor(COLOR_HIGHLIGHT_BORDER, RGB(49, 106, 197));
    SetColor(COLOR_HIGHLIGHT_PUSHED, RGB(152, 181, 226));
    SetColor(COLOR_HIGHLIGHT_CHECKED_BORDER, RGB(49, 106, 197));
    SetColor(COLOR_HIGHLIGHT_TEXT, RGB(0, 0, 0));
    SetColor(COLOR_CHECKED, RGB(225, 230, 232));
    SetColor(COLOR_PUSHED_BORDER, RGB(49, 106, 197));
    SetColor(COLOR_GRIPPER, RGB(128, 128, 128));
    SetColor(COLOR_SEPARATOR, RGB(166, 166, 166));
    SetColor(COLOR_DISABLED, RGB(141, 141, 141));
    SetColor(COLOR_MENUBAR_FACE, RGB(252, 252, 249));
    SetColor(COLOR_MENUBAR_TEXT, RGB(0, 0, 0));
    SetColor(COLOR_FRAME, RGB(102, 102, 102));
    SetColor(COLOR_TEXT_HOT, RGB(0, 0, 0));
    SetColor(COLOR_GLYPH_HOT, RGB(0, 0, 0));
    SetColor(COLOR_GLYPH, RGB(0, 0, 0));
    SetColor(COLOR_TEXT, RGB(0, 0, 0));
    SetColor(COLOR_BAR_FACE, RGB(239, 237, 222));
    SetColor(COLOR_DOCK_FACE, RGB(212, 208, 200));
    SetColor(COLOR_CHECKED_BORDER, RGB(49, 106, 197));
    SetColor(COLOR_FLOATBAR_FACE, RGB(239, 237, 222));
    SetColor(COLOR_STATUS_FACE, RGB(212, 208, 200));
    SetColor(COLOR_STATUS_BORDER, RGB(128, 128, 128));
    SetColor(COLOR_STATUS_TEXT, RGB(0, 0, 0));
    SetColor(COLOR_CAPTION, RGB(10, 36, 106));
    SetColor(COLOR_CAPTION_TEXT, RGB(255, 255, 255));
}

HFONT CPaintManager::GetRegularFont()
{
    // The font is created on first use and cached until the destructor. A negative height asks
    // CreateFont for a character height of 11 logical units instead of a cell height.
    if (!m_regularFont)
        m_regularFont = CreateFont(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
    return m_regularFont;
}

HFONT CPaintManager::GetBoldFont()
{
    if (!m_boldFont)
        m_boldFont = CreateFont(-11, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
    return m_boldFont;
}

void CPaintManager::FillSolid(HDC dc, const RECT& rect, COLORREF colour)
{
    // A null DC, or a rectangle that is empty or inverted, draws nothing. Callers such as the
    // inset body fill can pass such rectangles when the bar is tiny.
    if (!dc || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    // Each fill creates a brush and deletes it straight after, so no GDI object outlives the call.
    HBRUSH b = CreateSolidBrush(colour);
    FillRect(dc, &rect, b);
    DeleteObject(b);
}

void CPaintManager::Frame(HDC dc, const RECT& rect, COLORREF colour)
{
    if (!dc || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    HBRUSH b = CreateSolidBrush(colour);
    FrameRect(dc, &rect, b);
    DeleteObject(b);
}

void CPaintManager::GradientFill(HDC dc, const RECT& rect, COLORREF from, COLORREF to, BOOL horizontal)
{
    // n is the number of one-pixel strips: columns when horizontal, rows otherwise. An empty
    // rectangle gives n of 0 and no drawing.
    const int n = horizontal ? rect.right - rect.left : rect.bottom - rect.top;
    for (int i = 0; i < n; ++i)
    {
        // Integer blend, so that both ends are exact.
        const int d = n > 1 ? n - 1 : 1;
        // For example, with n = 3 going from 0 to 255, d is 2, and i = 0, 1, 2 gives 0, 127, 255.
        // The divisor of 1 for a single strip only prevents a division by zero.
        auto mix = [&](int a, int b) { return a + (b - a) * i / d; };
        const COLORREF c = RGB(mix(GetRValue(from), GetRValue(to)), mix(GetGValue(from), GetGValue(to)),
                               mix(GetBValue(from), GetBValue(to)));
        const RECT line = horizontal ? RECT{rect.left + i, rect.top, rect.left + i + 1, rect.bottom}
                                     : RECT{rect.left, rect.top + i, rect.right, rect.top + i + 1};
        FillSolid(dc, line, c);
    }
}

void CPaintManager::FillPanelRect(HDC dc, const RECT& rect, BOOL panel)
{
    FillSolid(dc, rect, GetColor(panel ? COLOR_BAR_FACE : COLOR_DOCK_FACE));
}

void CPaintManager::PaintDockArea(HDC dc, const RECT& rect)
{
    FillSolid(dc, rect, GetColor(COLOR_DOCK_FACE));
}

void CPaintManager::PaintBarBackground(HDC dc, CCommandBar* bar)
{
    RECT client;
    ::GetClientRect(bar->GetSafeHwnd(), &client);
    // The whole client is first painted in the dock colour, and the body, clipped to the client,
    // is painted over it. Floating and pop-up bars then cover everything, including that dock
    // fill.
    PaintDockArea(dc, client);
    RECT body = bar->GetBodyRect();
    IntersectRect(&body, &body, &client);
    switch (bar->GetPosition())
    {
    case xtpBarFloating:
        FillSolid(dc, client, GetColor(COLOR_FLOATBAR_FACE));
        Frame(dc, client, GetColor(COLOR_FRAME));
        break;
    case xtpBarPopup:
        FillSolid(dc, client, GetColor(COLOR_MENUBAR_FACE));
        Frame(dc, client, GetColor(COLOR_FRAME));
        break;
    default:
        // A bar whose first control is a pop-up is treated as a menu bar and keeps the plain dock
        // colour. A toolbar's body is filled in the bar face, inset by one pixel.
        if (bar->GetControlCount() && bar->GetControl(0)->GetType() == xtpControlPopup)
            break; // a menu bar lies on the dock strip
        FillPanelRect(dc, RECT{body.left + 1, body.top + 1, body.right - 1, body.bottom - 1}, TRUE);
        break;
    }
}

CSize CPaintManager::PaintGripper(HDC dc, CCommandBar* bar, BOOL draw)
{
    // Menu bars, pop-ups and floating bars get no gripper and reserve no room; the zero size tells
    // the layout so.
    if (!bar || (bar->GetControlCount() && bar->GetControl(0)->GetType() == xtpControlPopup) ||
        bar->GetPosition() == xtpBarPopup || bar->GetPosition() == xtpBarFloating)
        return CSize(0, 0);
    const RECT body = bar->GetBodyRect();
    // A vertical bar gets a horizontal row of 2x2 squares every 4 pixels and reserves 6 pixels of
    // height. A horizontal bar gets a column of squares at x 4..6 and reserves 6 pixels of width.
    if (bar->IsVerticalBar())
    {
        if (draw)
            for (int x = 5; x < body.right - 6; x += 4)
                FillSolid(dc, RECT{x, 4, x + 2, 6}, GetColor(COLOR_GRIPPER));
        return CSize(0, 6);
    }
    if (draw)
        for (int y = 5; y < body.bottom - 6; y += 4)
            FillSolid(dc, RECT{4, y, 6, y + 2}, GetColor(COLOR_GRIPPER));
    return CSize(6, 0);
}

CSize CPaintManager::PaintSeparator(HDC dc, CCommandBar* bar, CBarControl* control, BOOL draw)
{
    // The line is drawn 3 to 4 pixels before the control's rectangle: above it on a vertical bar,
    // left of it otherwise. Measuring always gives 8x8, whatever the orientation.
    if (draw && control)
    {
        const RECT r = control->GetRect();
        if (bar->IsVerticalBar())
            FillSolid(dc, RECT{r.left + 2, r.top - 4, r.right - 2, r.top - 3}, GetColor(COLOR_SEPARATOR));
        else
            FillSolid(dc, RECT{r.left - 4, r.top + 2, r.left - 3, r.bottom - 2}, GetColor(COLOR_SEPARATOR));
    }
    return CSize(8, 8);
}

void CPaintManager::PaintButton(HDC dc, CCommandBar* bar, CBarControl* control)
{
    const RECT r = control->GetRect();
    if (control->GetType() == xtpControlComboBox || control->GetType() == xtpControlCustom)
        return; // its own window draws it
    // A disabled control is never hot. Down also covers a hot control while the bar holds the
    // mouse capture, so it shows pressed while the button is held before release.
    const bool hot = control->IsHot() && control->GetEnabled();
    const bool down = control->GetPressed() || (hot && bar->GetHotIndex() >= 0 && GetCapture() == bar->GetSafeHwnd());
    const bool checked = control->GetChecked();
    if (down || checked)
    {
        // The fill is chosen in this order: pressed, then hot and checked, then checked only. The
        // frame is the pushed border when pressed and the checked border otherwise.
        FillSolid(dc, r, GetColor(down ? COLOR_HIGHLIGHT_PUSHED : hot ? COLOR_HIGHLIGHT_CHECKED : COLOR_CHECKED));
        Frame(dc, r, GetColor(down ? COLOR_PUSHED_BORDER : COLOR_CHECKED_BORDER));
    }
    else if (hot)
    {
        FillSolid(dc, r, GetColor(COLOR_HIGHLIGHT));
        Frame(dc, r, GetColor(COLOR_HIGHLIGHT_BORDER));
    }
    // Menu-bar items show only their centred caption, with no icon, in the hot text colour while
    // lit.
    if (control->GetType() == xtpControlPopup)
    {
        SetTextColor(dc, GetColor(hot ? COLOR_TEXT_HOT : COLOR_MENUBAR_TEXT));
        RECT t = r;
        const CString caption = control->GetCaption();
        DrawText(dc, caption, caption.GetLength(), &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        return;
    }
    // The icon in the middle; a button without one shows its caption.
    const int x = (r.left + r.right - 16) / 2 + (down ? 1 : 0);
    const int y = (r.top + r.bottom - 15) / 2 + (down ? 1 : 0);
    if (!CImageManager::Instance().Draw(control->GetID(), dc, x, y, control->GetEnabled(), GetColor(COLOR_BAR_FACE)))
    {
        SetTextColor(dc, GetColor(control->GetEnabled() ? COLOR_TEXT : COLOR_DISABLED));
        RECT t = r;
        const CString caption = control->GetCaption();
        DrawText(dc, caption, caption.GetLength(), &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

CSize CPaintManager::PaintSpecialButton(HDC dc, SpecialButton kind, CBarControl*, CCommandBar* bar, BOOL draw,
                                        const RECT& rect)
{
    // Only the toolbar overflow button is drawn or measured; any other kind takes no room.
    if (kind != xtpButtonExpandToolbar)
        return CSize(0, 0);
    if (draw && dc)
    {
        FillSolid(dc, rect, GetColor(COLOR_GRIPPER));
        const int cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
        const bool vertical = bar && bar->IsVerticalBar();
        // The glyph is three strips 5, 3 and 1 pixels long around the centre, forming a triangle.
        // They are rows on a horizontal bar and columns on a vertical one.
        for (int k = 0; k < 3; ++k)
        {
            if (vertical)
                FillSolid(dc, RECT{cx - 2 + k, cy - 2 + k, cx - 1 + k, cy + 3 - k}, GetColor(COLOR_GLYPH));
            else
                FillSolid(dc, RECT{cx - 2 + k, cy - 1 + k, cx + 3 - k, cy + k}, GetColor(COLOR_GLYPH));
        }
    }
    return CSize(12, 12);
}

CRect CPaintManager::GetBarMargins(CCommandBar* bar)
{
    // A menu bar has no top or bottom margin, so its items fill the menu-bar height; other bars
    // get 2 pixels on every side.
    if (bar && bar->GetControlCount() && bar->GetControl(0)->GetType() == xtpControlPopup)
        return CRect(2, 0, 2, 0);
    return CRect(2, 2, 2, 2);
}

PopupLook CPaintManager::GetPopupLook()
{
    return PopupLook{GetColor(COLOR_MENUBAR_FACE), GetColor(COLOR_FRAME),    GetColor(COLOR_DOCK_FACE),
                     GetColor(COLOR_HIGHLIGHT),    GetColor(COLOR_TEXT),     GetColor(COLOR_TEXT_HOT),
                     GetColor(COLOR_DISABLED),     GetColor(COLOR_SEPARATOR)};
}

void CPaintManager::PaintStatusBarBackground(HDC dc, const RECT& rect)
{
    FillSolid(dc, rect, GetColor(COLOR_STATUS_FACE));
    // A one-pixel border line runs across the top edge of the status bar face.
    FillSolid(dc, RECT{rect.left, rect.top, rect.right, rect.top + 1}, GetColor(COLOR_STATUS_BORDER));
}

void CPaintManager::PaintStatusPaneBorder(HDC dc, const RECT& rect)
{
    Frame(dc, rect, GetColor(COLOR_STATUS_BORDER));
}

void CPaintManager::PaintStatusPaneText(HDC dc, const RECT& rect, LPCTSTR text, BOOL enabled)
{
    // Disabled panes show no text at all, which is how an indicator such as Caps Lock vanishes
    // while its key is off.
    if (!text || !enabled)
        return;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetColor(COLOR_STATUS_TEXT));
    RECT t{rect.left + 3, rect.top, rect.right - 2, rect.bottom};
    DrawText(dc, text, -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void CPaintManager::PaintSizeGripper(HDC dc, const RECT& rect)
{
    // Three diagonal rows of small squares in the corner.
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k <= row; ++k)
        {
            // Within a row, the x and y offsets add up to a constant, so each row is a diagonal.
            // Row 0 is one square at right-6, bottom-6; the three rows give six 2x2 squares in
            // all.
            const int x = rect.right - 4 - 4 * (row - k) - 2;
            const int y = rect.bottom - 4 - 4 * k - 2;
            FillSolid(dc, RECT{x, y, x + 2, y + 2}, GetColor(COLOR_STATUS_BORDER));
        }
}
