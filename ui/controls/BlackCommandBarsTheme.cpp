// The dark look of the command bars.

#include "ui/controls/BlackCommandBarsTheme.h"

#include "platform/toolkit/CommandBar.h"
#include "ui/controls/Palette.h"

#include <algorithm>

// Read by MakeBallBitmap: 255 becomes the mask colour and every other value is passed to
// BallColor.
const uint8_t CBlackCommandBarsTheme::kBallShades[16][16] = {
    {255, 255, 255, 255, 234, 234, 234, 198, 198, 198, 198, 252, 255, 255, 255, 255},
    {255, 255, 255, 234, 252, 252, 234, 234, 198, 180, 144, 144, 198, 255, 255, 255},
    {255, 255, 234, 252, 252, 252, 234, 234, 198, 180, 144, 126, 108, 180, 255, 255},
    {255, 234, 252, 252, 252, 252, 234, 234, 198, 180, 144, 126, 108, 108, 198, 255},
    {252, 234, 252, 252, 252, 252, 234, 198, 198, 180, 144, 126, 108, 90, 90, 252},
    {234, 234, 234, 234, 234, 234, 234, 198, 180, 180, 144, 126, 108, 90, 72, 180},
    {198, 234, 234, 234, 234, 234, 198, 198, 180, 144, 126, 108, 90, 90, 72, 108},
    {180, 198, 198, 198, 198, 198, 180, 180, 144, 126, 126, 108, 90, 72, 72, 72},
    {180, 180, 180, 180, 180, 180, 144, 144, 126, 126, 108, 90, 90, 72, 54, 54},
    {180, 144, 144, 144, 144, 144, 144, 126, 126, 108, 108, 90, 72, 54, 36, 90},
    {198, 126, 126, 126, 126, 126, 126, 126, 108, 90, 72, 54, 54, 36, 36, 126},
    {252, 126, 108, 108, 108, 108, 108, 72, 72, 54, 54, 36, 36, 18, 18, 234},
    {255, 198, 90, 90, 90, 72, 72, 54, 54, 36, 36, 18, 18, 0, 108, 255},
    {255, 255, 144, 54, 54, 54, 36, 36, 18, 18, 18, 0, 0, 54, 255, 255},
    {255, 255, 255, 126, 36, 36, 18, 18, 18, 0, 0, 0, 72, 255, 255, 255},
    {255, 255, 255, 255, 234, 90, 36, 18, 0, 0, 54, 180, 255, 255, 255, 255},
};

// Holds the same entries in the same order as the table inside WriteTable; the two lists are
// separate and must change together.
const int CBlackCommandBarsTheme::kTableOrder[14] = {44, 38, 39, 40, 41, 43, 31, 32, 50, 37, 33, 36, 30, 47};

CBlackCommandBarsTheme::CBlackCommandBarsTheme() : m_statusBar(std::make_unique<CBlackStatusBarTheme>())
{
    // Set before ApplyColors so every later RefreshMetrics call applies the theme colours as well;
    // until then RefreshMetrics runs only the base refresh.
    m_constructed = true;
    ApplyColors();
}

CBlackCommandBarsTheme::~CBlackCommandBarsTheme()
{
    m_glyphs.DeleteImageList();
}

// The constructed path needs no separate base call, because ApplyColors begins with the base
// refresh.
void CBlackCommandBarsTheme::RefreshMetrics()
{
    // The toolkit refreshes its metrics through here; the theme's colours follow.
    if (m_constructed)
        ApplyColors();
    else
        CPaintManager::RefreshMetrics();
}

void CBlackCommandBarsTheme::ApplyColors()
{
    // The base refresh comes first so the SetColor calls below are the last writes to those colour
    // roles.
    CPaintManager::RefreshMetrics();
    m_frameA = m_frameB = gf::theme::kFrame;
    m_panelA = m_panelB = gf::theme::kPanel;
    m_line = RGB(59, 59, 59);
    m_caption = RGB(42, 102, 201);
    m_button1 = m_button2 = gf::theme::kFrame;
    m_fill1 = m_fill2 = gf::theme::kPanel;
    // The base's own roles, in the dark colours: bar and dock faces, floating caption,
    // menu-bar text and the status bar (drawn by the status-bar look, its text by the base).
    SetColor(COLOR_BAR_FACE, m_panelA);
    SetColor(COLOR_DOCK_FACE, m_frameA);
    SetColor(COLOR_CAPTION, m_caption);
    SetColor(COLOR_CAPTION_TEXT, RGB(224, 224, 224));
    SetColor(COLOR_MENUBAR_TEXT, RGB(19, 20, 23));
    if (m_statusBar)
    {
        m_statusBar->ApplyColors();
        // The status-bar look refreshes its own colours first, and the base's status roles are
        // copied from it.
        SetColor(COLOR_STATUS_FACE, m_statusBar->GetBackColor());
        SetColor(COLOR_STATUS_BORDER, m_statusBar->GetBorderColor());
        SetColor(COLOR_STATUS_TEXT, m_statusBar->GetTextColor());
    }
    // WriteTable calls the lambda once per entry, so all 14 entries reach the base colour table
    // through SetColor.
    WriteTable([this](int entry, COLORREF c) { SetColor(entry, c); }, RGB(80, 85, 100), RGB(174, 176, 189));
    BuildBallGlyph();
}

COLORREF CBlackCommandBarsTheme::BallColor(uint8_t v)
{
    // Linear blend from kBallDark toward kBallLight. Red with v = 128: 129 - (129 - 227) * 128 /
    // 255 = 129 - (-49) = 178, the division truncating toward zero.
    auto ch = [v](int dark, int light) { return dark - (dark - light) * v / 255; };
    return RGB(ch(GetRValue(kBallDark), GetRValue(kBallLight)), ch(GetGValue(kBallDark), GetGValue(kBallLight)),
               ch(GetBValue(kBallDark), GetBValue(kBallLight)));
}

HBITMAP CBlackCommandBarsTheme::MakeBallBitmap()
{
    BITMAPINFO bi{};
    // A negative height makes a top-down DIB, so table row y is picture row y; 32 bits per pixel
    // matches writing one uint32_t per pixel.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!b)
        return nullptr;
    auto* out = static_cast<uint32_t*>(bits);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const uint8_t v = kBallShades[y][x];
            const COLORREF c = v == 255 ? kBallMask : BallColor(v);
            // DIB pixels hold blue in the low byte, the reverse of COLORREF, so the channels are
            // repacked, with alpha fully opaque.
            out[y * 16 + x] = 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) |
                              GetBValue(c);
        }
    return b;
}

void CBlackCommandBarsTheme::BuildBallGlyph()
{
    // Emptied first so each refresh leaves the ball as the only image, at index 0, where
    // PaintSpecialButton draws it.
    m_glyphs.DeleteImageList();
    HBITMAP ball = MakeBallBitmap();
    if (!ball)
        return;
    // ILC_MASK lets ImageList_AddMasked turn every kBallMask pixel transparent; the bitmap is
    // deleted afterwards even if Create failed.
    if (m_glyphs.Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 0))
        ImageList_AddMasked(m_glyphs.GetSafeHandle(), ball, kBallMask);
    DeleteObject(ball);
}

void CBlackCommandBarsTheme::ExcludeCorners(HDC dc, const RECT& r)
{
    // Each call clips one 1 x 1 pixel at a corner, so a fill that follows leaves the corners
    // unpainted.
    ExcludeClipRect(dc, r.left, r.top, r.left + 1, r.top + 1);
    ExcludeClipRect(dc, r.right - 1, r.top, r.right, r.top + 1);
    ExcludeClipRect(dc, r.left, r.bottom - 1, r.left + 1, r.bottom);
    ExcludeClipRect(dc, r.right - 1, r.bottom - 1, r.right, r.bottom);
}

bool CBlackCommandBarsTheme::IsMenuBar(CCommandBar* bar) const
{
    // A null or empty bar is never a menu bar; otherwise it counts as one when its first control
    // is a popup.
    return bar && bar->GetControlCount() && bar->GetControl(0)->GetType() == xtpControlPopup;
}

void CBlackCommandBarsTheme::FillPanelRect(HDC dc, const RECT& rect, BOOL panel)
{
    FillSolid(dc, rect, panel ? m_fill1 : m_frameA);
}

void CBlackCommandBarsTheme::PaintDockArea(HDC dc, const RECT& rect)
{
    // Reaching above the strip, so that a strip right under the frame's top shows no seam.
    FillSolid(dc, RECT{rect.left, rect.top - 100, rect.right, rect.bottom}, m_frameA);
}

void CBlackCommandBarsTheme::PaintBarBackground(HDC dc, CCommandBar* bar)
{
    if (!dc || !bar)
        return;
    RECT client;
    ::GetClientRect(bar->GetSafeHwnd(), &client);
    const int w = client.right, h = client.bottom;
    const BarPosition pos = bar->GetPosition();
    if (IsMenuBar(bar))
    {
        // Laid out over at least half the screen, so a narrow bar continues into its strip.
        const int width = std::max<int>(w, GetSystemMetrics(SM_CXSCREEN) / 2);
        FillSolid(dc, RECT{0, 0, width, h}, m_frameA);
        if (pos == xtpBarFloating)
        {
            // A floating menu bar gets two nested frames and a dot just inside each corner.
            const COLORREF edge = GetColor(COLOR_FRAME);
            Frame(dc, client, edge);
            Frame(dc, RECT{1, 1, w - 1, h - 1}, edge);
            for (const POINT p : {POINT{2, 2}, POINT{w - 2, 2}, POINT{2, h - 2}, POINT{w - 2, h - 2}})
                SetPixelV(dc, p.x, p.y, edge);
        }
        return;
    }
    switch (pos)
    {
    case xtpBarTop:
    case xtpBarBottom:
    case xtpBarLeft:
    case xtpBarRight:
    {
        PaintDockArea(dc, client);
        RECT body = bar->GetBodyRect();
        IntersectRect(&body, &body, &client);
        const bool vertical = pos == xtpBarLeft || pos == xtpBarRight;
        // The panel starts 3 pixels in along the bar's length and 1 pixel in across it.
        const RECT panel = vertical ? RECT{body.left + 1, body.top + 3, body.right, body.bottom}
                                    : RECT{body.left + 3, body.top + 1, body.right, body.bottom};
        // SaveDC and RestoreDC limit the corner clipping to the panel fill; the line after it is
        // drawn without it.
        const int saved = SaveDC(dc);
        ExcludeCorners(dc, panel);
        FillSolid(dc, panel, m_panelA);
        RestoreDC(dc, saved);
        // A 1-pixel line along the right edge of vertical bars or the bottom edge of horizontal
        // ones, shortened by 5 pixels at the start and 2 at the end.
        if (vertical)
            FillSolid(dc, RECT{body.right - 1, body.top + 5, body.right, body.bottom - 2}, m_line);
        else
            FillSolid(dc, RECT{body.left + 5, body.bottom - 1, body.right - 2, body.bottom}, m_line);
        break;
    }
    case xtpBarPopup:
    {
        FillSolid(dc, client, GetColor(COLOR_MENUBAR_FACE));
        Frame(dc, client, GetColor(COLOR_FRAME));
        // The popup's left strip, from x = 1 to 22 (16 plus 5 pixels), is filled in the frame
        // colour through FillPanelRect with FALSE.
        FillPanelRect(dc, RECT{1, 2, 1 + 16 + 5, h - 2}, FALSE);
        break;
    }
    default:
        FillSolid(dc, client, GetColor(COLOR_FLOATBAR_FACE));
        Frame(dc, client, GetColor(COLOR_FRAME));
        break;
    }
}

CSize CBlackCommandBarsTheme::PaintGripper(HDC dc, CCommandBar* bar, BOOL draw)
{
    // Menu bars and popups have no gripper and report size zero.
    if (!bar || IsMenuBar(bar) || bar->GetPosition() == xtpBarPopup)
        return CSize(0, 0);
    const BarPosition pos = bar->GetPosition();
    if (pos == xtpBarFloating)
    {
        RECT client{};
        ::GetClientRect(bar->GetSafeHwnd(), &client);
        HGDIOBJ old = dc ? SelectObject(dc, GetBoldFont()) : nullptr;
        TEXTMETRIC tm{};
        // When only measuring, with no DC given, a screen DC is borrowed to read the bold font's
        // metrics and released at once.
        HDC measure = dc ? dc : GetDC(nullptr);
        HGDIOBJ oldMeasure = dc ? nullptr : SelectObject(measure, GetBoldFont());
        GetTextMetrics(measure, &tm);
        if (!dc)
        {
            SelectObject(measure, oldMeasure);
            ReleaseDC(nullptr, measure);
        }
        // Caption height is the text height plus 3, at least 18: a height of 14 or 15 gives 18, a
        // height of 16 gives 19.
        const int h = tm.tmHeight < 15 ? 18 : tm.tmHeight + 3;
        const RECT caption{3, 3, client.right - 3, h};
        if (draw && dc)
        {
            FillSolid(dc, caption, m_caption);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(224, 224, 224));
            // The title stops 2 * h pixels before the caption's right end.
            RECT t{5, caption.top, caption.right - 2 * h, caption.bottom};
            const CString title = bar->GetTitle();
            DrawText(dc, title, title.GetLength(), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        if (old)
            SelectObject(dc, old);
        // The caption's size is returned, measuring or drawing: width client.right - 6, height h -
        // 3.
        return CSize(caption.right - caption.left, caption.bottom - caption.top);
    }
    const RECT body = bar->GetBodyRect();
    const int width = body.right - body.left, height = body.bottom - body.top;
    if (bar->IsVerticalBar())
    {
        // Measuring reports a 9-pixel gripper height for vertical bars and a 6-pixel width for
        // horizontal ones; drawing reports zero.
        if (!draw)
            return CSize(0, 9);
        // 2 x 2 dots every 4 pixels, stopping 8 pixels short of the body's end.
        for (int x = 5; x < width - 8; x += 4)
            FillSolid(dc, RECT{body.left + x, body.top + 6, body.left + x + 2, body.top + 8}, GetColor(38));
        return CSize(0, 0);
    }
    if (!draw)
        return CSize(6, 0);
    for (int y = 5; y < height - 8; y += 4)
        FillSolid(dc, RECT{body.left + 5, body.top + y, body.left + 7, body.top + y + 2}, GetColor(38));
    return CSize(0, 0);
}

CSize CBlackCommandBarsTheme::PaintSeparator(HDC dc, CCommandBar* bar, CBarControl* control, BOOL draw)
{
    // Measurement is left to the base; drawn separators appear only in popups, as two 1-pixel
    // lines from x = 30, just past the icon strip.
    if (!draw)
        return CPaintManager::PaintSeparator(dc, bar, control, draw);
    if (dc && bar && control && bar->GetPosition() == xtpBarPopup)
    {
        RECT client{};
        ::GetClientRect(bar->GetSafeHwnd(), &client);
        const RECT r = control->GetRect();
        const int left = 16 + 14;
        FillSolid(dc, RECT{left, r.top - 2, client.right - 1, r.top - 1}, GetColor(39));
        FillSolid(dc, RECT{left, r.top - 1, client.right - 1, r.top}, RGB(97, 104, 121));
    }
    return CSize(0, 0);
}

void CBlackCommandBarsTheme::PaintOverflowGlyph(HDC dc, CCommandBar* bar, const RECT& r, COLORREF c)
{
    const bool vertical = bar && bar->IsVerticalBar();
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    if (!vertical)
    {
        // Horizontal glyph: a 5-pixel bar 9 pixels above the bottom, a down triangle of rows 5, 3
        // and 1 below it, and two chevrons 4 pixels apart at the top left.
        const int y = r.bottom - 9;
        FillSolid(dc, RECT{cx - 2, y, cx + 3, y + 1}, c);
        for (int k = 0; k < 3; ++k)
            FillSolid(dc, RECT{cx - 2 + k, y + 3 + k, cx + 3 - k, y + 4 + k}, c);
        // The chevrons: the bar has controls that did not fit.
        for (int k = 0; k < 3; ++k)
            for (int dx : {0, 4})
            {
                SetPixelV(dc, r.left + 2 + dx + k, r.top + 3 + k, c);
                SetPixelV(dc, r.left + 2 + dx + k, r.top + 7 - k, c);
            }
        return;
    }
    // The vertical glyph is the same shape turned on its side, placed 9 pixels in from the right
    // edge.
    const int x = r.right - 9;
    FillSolid(dc, RECT{x, cy - 2, x + 1, cy + 3}, c);
    for (int k = 0; k < 3; ++k)
        FillSolid(dc, RECT{x + 3 + k, cy - 2 + k, x + 4 + k, cy + 3 - k}, c);
    for (int k = 0; k < 3; ++k)
        for (int dy : {0, 4})
        {
            SetPixelV(dc, r.left + 3 + k, r.top + 2 + dy + k, c);
            SetPixelV(dc, r.left + 7 - k, r.top + 2 + dy + k, c);
        }
    (void)cx;
}

CSize CBlackCommandBarsTheme::PaintSpecialButton(HDC dc, SpecialButton kind, CBarControl* control,
                                                  CCommandBar* bar, BOOL draw, const RECT& rect)
{
    if (kind == xtpButtonExpandToolbar)
    {
        if (draw && dc)
        {
            const bool pressed = control && control->GetPressed();
            const bool hot = control && control->IsHot();
            const int saved = SaveDC(dc);
            ExcludeCorners(dc, rect);
            FillSolid(dc, rect, pressed ? GetColor(36) : hot ? GetColor(31) : m_button1);
            RestoreDC(dc, saved);
            // The shadow is drawn one pixel right and down first, then the glyph over it.
            PaintOverflowGlyph(dc, bar, RECT{rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1},
                               GetColor(COLOR_BAR_SHADOW));
            PaintOverflowGlyph(dc, bar, rect, GetColor(hot && !pressed ? COLOR_GLYPH_HOT : COLOR_GLYPH));
        }
        // A fixed 12 x 12 size, whether drawn or only measured.
        return CSize(12, 12);
    }
    if (kind == xtpButtonExpandMenu)
    {
        if (draw && dc)
        {
            CPaintManager::PaintSpecialButton(dc, kind, control, bar, draw, rect);
            const int c = (rect.left + rect.right) / 2, y = rect.top;
            // The 16-pixel ball image starts at c - 7, so it is centred on c, one pixel below the
            // top.
            ImageList_Draw(m_glyphs.GetSafeHandle(), 0, dc, c - 7, y + 1, ILD_TRANSPARENT);
            HPEN pen = CreatePen(PS_SOLID, 1, GetColor(COLOR_TEXT));
            HGDIOBJ old = SelectObject(dc, pen);
            // Two pairs of tick-shaped polylines one pixel apart, giving two ticks two pixels
            // thick.
            for (int dy : {5, 6, 9, 10})
            {
                const POINT line[3] = {{c - 2, y + dy}, {c, y + dy + 2}, {c + 3, y + dy - 1}};
                Polyline(dc, line, 3);
            }
            SelectObject(dc, old);
            DeleteObject(pen);
        }
        return CSize(rect.right - rect.left, 18);
    }
    return CPaintManager::PaintSpecialButton(dc, kind, control, bar, draw, rect);
}

CRect CBlackCommandBarsTheme::GetBarMargins(CCommandBar* bar)
{
    // Docked top and bottom toolbars get a 4-pixel left margin and 2 pixels elsewhere; all other
    // bars use the base margins.
    if (bar && !IsMenuBar(bar) && (bar->GetPosition() == xtpBarTop || bar->GetPosition() == xtpBarBottom))
        return CRect(4, 2, 2, 2);
    return CPaintManager::GetBarMargins(bar);
}

CSize CBlackCommandBarsTheme::PaintStripElement(HDC dc, const RECT& rect, BOOL highlighted, BOOL draw)
{
    if (draw && dc)
    {
        // Drawn one pixel right and down; the inner rectangle sits one pixel inside the outer one,
        // which acts as its border.
        const RECT outer{rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1};
        FillSolid(dc, outer, GetColor(41));
        const RECT inner{outer.left + 1, outer.top + 1, outer.right - 1, outer.bottom - 1};
        if (highlighted)
        {
            FillSolid(dc, inner, GetColor(31));
            Frame(dc, inner, GetColor(32));
        }
        else
            FillSolid(dc, inner, GetColor(30));
    }
    return CSize(0, 9);
}

void CBlackCommandBarsTheme::PaintStatusBarBackground(HDC dc, const RECT& rect)
{
    m_statusBar->PaintBackground(dc, rect);
}

void CBlackCommandBarsTheme::PaintStatusPaneBorder(HDC dc, const RECT& rect)
{
    m_statusBar->PaintPaneBorder(dc, rect);
}

void CBlackCommandBarsTheme::PaintSizeGripper(HDC dc, const RECT& rect)
{
    m_statusBar->PaintSizeGripper(dc, rect);
}
