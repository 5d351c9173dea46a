// CMultipleSelector: the grid, the pop-out of the selected cell, the bar, the search line and the arrow.
#include "browser/MultipleSelector.h"
#include "browser/MultipleSelectorShared.h"

#include "ui/controls/Gradient.h"
#include "ui/controls/MemDC2.h"

#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/Controls.h"

#include <algorithm>
#include <cmath>

using gf::selector::SelectorLower;

namespace
{
// Timer periods in milliseconds, one for the spring-back of an over-scrolled grid and one for each
// step of the selected cell's pop-out growth.
constexpr UINT kSpringMs = 15;
constexpr UINT kPopMs = 20;

// Colours of the grid: the background, the top of each row's gradient band, the cell frames, and
// the text shades for disabled, selected and hovered cells.
constexpr COLORREF kSelBack = RGB(132, 137, 150);
constexpr COLORREF kSelRowTop = RGB(172, 177, 190);
constexpr COLORREF kSelFrame = RGB(120, 120, 120);
constexpr COLORREF kSelGrey = RGB(120, 120, 120);
constexpr COLORREF kSelLightText = RGB(220, 220, 220);
constexpr COLORREF kSelDarkText = RGB(64, 64, 64);

// The names font: the menu font of the non-client metrics at the given height.
void MakeSelectorFont(CFont& font, int height)
{
    // If SystemParametersInfo fails, lf stays zeroed, so CreateFontIndirect gets the default face
    // at the requested height.
    NONCLIENTMETRICS metrics{};
    metrics.cbSize = sizeof metrics;
    LOGFONT lf{};
    if (::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        lf = metrics.lfMenuFont;
    // A negative height asks GDI for that character height in pixels rather than a cell height;
    // callers pass -10 and -12.
    lf.lfHeight = height;
    font.CreateFontIndirect(&lf);
}

// A capsule: the rectangle with discs of its width at both ends (pulled in by that width).
void DrawCapsuleV(CDC* dc, RECT r, COLORREF c)
{
    // A width above 8 loses a pixel on each side, and an odd width is made even so that the centre
    // column cx is a whole pixel.
    int width = r.right - r.left;
    if (width > 8)
    {
        ++r.left;
        --r.right;
        width -= 2;
    }
    if (width % 2)
    {
        --r.right;
        --width;
    }
    if (width > 3)
    {
        // The straight part is shortened by the width at each end, and the two discs sit just
        // outside it. A 6-wide, 40-tall rectangle from y 0 fills y 6 to 34 and puts its discs at y
        // 5 and 35. Widths of 3 or less get a plain fill instead.
        r.top += width;
        r.bottom -= width;
        if (r.bottom > r.top)
            dc->FillSolidRect(&r, c);
        const int cx = (r.left + r.right) / 2;
        DrawDisc(dc, width, cx, r.top - 1, c);
        DrawDisc(dc, width, cx, r.bottom + 1, c);
    }
    else if (r.bottom > r.top && width > 0)
        dc->FillSolidRect(&r, c);
}
} // namespace

// ---- Painting ----

LRESULT CMultipleSelector::OnPaintMessage(WPARAM, LPARAM)
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    {
        RECT client;
        GetClientRect(&client);
        // The inner block ends the CMemDC2 before EndPaint releases hdc. All drawing goes through
        // it, and Paint covers the whole client area.
        CMemDC2 dc(CDC::FromHandle(hdc), client);
        Paint(&dc);
    }
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

void CMultipleSelector::MakeDimmed(const CISImageEx& src, CISImageEx& dst)
{
    // If the copy or the conversion fails, dst is cleared; DrawItem checks for that and then draws
    // no icon.
    if (dst.CopyFrom(&src) != 0 || (dst.m_nBpp != 24 && dst.ConvertTo24() != 0))
    {
        dst.Clear();
        return;
    }
    BYTE* bits = dst.GetBits();
    const int row = dst.GetRowBytes();
    for (int y = 0; y < dst.m_nHeight; ++y)
    {
        // Rows are stepped by GetRowBytes rather than width * 3, so any padding at the end of a
        // row is skipped.
        BYTE* p = bits + static_cast<size_t>(y) * row;
        for (int x = 0; x < dst.m_nWidth; ++x, p += 3)
        {
            // Each pixel becomes its grey level pulled halfway toward a fixed blue-grey. White
            // (255) gives 191, 196 and 209 in the three bytes.
            const int a = (p[0] + p[1] + p[2]) / 3;
            p[0] = static_cast<BYTE>((a + 128) / 2);
            p[1] = static_cast<BYTE>((a + 138) / 2);
            p[2] = static_cast<BYTE>((a + 164) / 2);
        }
    }
}

void CMultipleSelector::DrawItem(CDC* dc, const RECT& cell, int visible, COLORREF text)
{
    const int item = ToItemIndex(visible);
    if (item < 0)
        return;
    const SelectorItem& it = *m_items[static_cast<size_t>(item)];
    RECT nameRect = cell;
    // With a fixed row height, the icon sits on the left and the name starts after a box
    // m_nFixedHeight / m_fAspect wide plus 10 pixels. Otherwise the name takes a 13-pixel strip at
    // the bottom.
    if (m_bFixedHeight)
        nameRect.left += static_cast<int>(m_nFixedHeight / m_fAspect + 10);
    else
        nameRect.top = cell.bottom - 13;
    if (!m_bHideNames)
    {
        CString name = it.m_strName;
        if (m_bFileTitles)
        {
            // File titles keep only the bare name. "C:\art\old_paper.png" loses ".png", then
            // "C:\art\", and its underscore becomes a space, giving "old paper".
            const int dot = name.ReverseFind(u'.');
            if (dot >= 0)
                name = name.Left(dot);
            const int slash = std::max(name.ReverseFind(u'\\'), name.ReverseFind(u'/'));
            if (slash >= 0)
                name = name.Mid(slash + 1);
            name.Replace(u"_", u" ");
        }
        dc->SetTextColor(text);
        // Drawn with prefix processing, as the kinds' names expect: "Brightness && Contrast"
        // shows one ampersand.
        dc->DrawText(name, &nameRect, DT_SINGLELINE | DT_VCENTER | (m_bFixedHeight ? DT_LEFT : DT_CENTER));
    }
    const CISImageEx& icon = it.m_imgIcon;
    if (icon.IsEmpty() || icon.m_nWidth < 1 || icon.m_nHeight < 1)
        return;
    // Below the icon, 10 pixels are kept for the name unless names are hidden or sit beside the
    // icon.
    const int bottom = (m_bFixedHeight || m_bHideNames) ? cell.bottom - 2 : cell.bottom - 10;
    const int availW = cell.right - cell.left - 8, availH = bottom - cell.top - 4;
    const CISImageEx* shown = &icon;
    CISImageEx scaled;
    // Icons are only shrunk, never enlarged, and keep their proportions. With 92 x 60 of room, a
    // 120 x 80 icon first gets 92 x 61, then, being too tall, 90 x 60. A failed resize draws
    // nothing.
    if (icon.m_nWidth > availW || icon.m_nHeight > availH)
    {
        if (availW < 1 || availH < 1)
            return;
        int tw = availW, th = availW * icon.m_nHeight / icon.m_nWidth;
        if (th > availH)
        {
            th = availH;
            tw = availH * icon.m_nWidth / icon.m_nHeight;
        }
        if (tw < 1 || th < 1 || scaled.ResizeFrom(&icon, tw, th, 20, 0) != 0)
            return;
        shown = &scaled;
    }
    CISImageEx dimmed;
    // A disabled control draws a dimmed copy. scaled and dimmed are locals, so both copies last
    // only for this call.
    if (!IsWindowEnabled())
    {
        MakeDimmed(*shown, dimmed);
        if (dimmed.IsEmpty())
            return;
        shown = &dimmed;
    }
    // The icon is centred vertically in the space above the name. It is centred horizontally too,
    // except when names sit beside it, where it keeps a 5-pixel margin.
    const int x = m_bFixedHeight ? cell.left + 5 : cell.left + (cell.right - cell.left - shown->m_nWidth) / 2;
    const int y = cell.top + (bottom - cell.top - shown->m_nHeight) / 2 + 1;
    const POINT at{x, y};
    // Draw takes a non-const image, hence the cast.
    const_cast<CISImageEx*>(shown)->Draw(dc, &at, 0);
}

void CMultipleSelector::DrawPointerArrow(CDC* dc, const RECT& r, int direction)
{
    // Directions 0 and 1 point up and down, 2 and 3 point left and right; w is the rectangle's
    // extent across the arrow.
    const int w = (direction <= 1) ? r.right - r.left : r.bottom - r.top;
    POINT p[7];
    if (direction <= 1)
    {
        const int L = r.left, R = r.right, mid = L + w / 2;
        // Pointing up; pointing down mirrors top and bottom.
        const int T = r.top, B = r.bottom;
        // For direction 1 the lambda reflects y about the rectangle's centre, so one set of points
        // serves both vertical directions.
        auto y = [&](int v) { return direction == 0 ? v : T + B - v; };
        // The seven points are the tip, a head whose base lies w / 2 from the tip and spans the
        // whole width, and a shaft 2 * (w / 5) wide running to the far edge. In a 50 x 50 box, the
        // shaft runs 10 pixels either side of the middle.
        p[0] = {mid, y(T)};
        p[1] = {R, y(T + w / 2)};
        p[2] = {mid + w / 5, y(T + w / 2)};
        p[3] = {mid + w / 5, y(B)};
        p[4] = {mid - w / 5, y(B)};
        p[5] = {mid - w / 5, y(T + w / 2)};
        p[6] = {L, y(T + w / 2)};
    }
    else
    {
        const int T = r.top, B = r.bottom, mid = T + w / 2;
        const int L = r.left, R = r.right;
        // For direction 3, x is reflected about the centre, so the tip moves from the left edge to
        // the right edge.
        auto x = [&](int v) { return direction == 2 ? v : L + R - v; };
        p[0] = {x(L), mid};
        p[1] = {x(L + w / 2), B};
        p[2] = {x(L + w / 2), mid + w / 5};
        p[3] = {x(R), mid + w / 5};
        p[4] = {x(R), mid - w / 5};
        p[5] = {x(L + w / 2), mid - w / 5};
        p[6] = {x(L + w / 2), T};
    }
    CBrush brush(RGB(200, 185, 160));
    // The brush is selected only for Polygon, and the previous object is restored before brush is
    // destroyed.
    HGDIOBJ old = dc->SelectObject(brush.m_hObject);
    dc->Polygon(p, 7);
    dc->SelectObject(old);
}

void CMultipleSelector::PaintScrollBar(CDC* dc, const RECT& c)
{
    m_rcBar = RECT{c.right - 10, c.top, c.right, c.bottom};
    // m_nOverflow is 0 or more when all rows fit. The bar is then drawn flat and m_rcThumb is
    // emptied, so no point falls in a thumb.
    if (m_nOverflow >= 0)
    {
        dc->FillSolidRect(&m_rcBar, RGB(112, 117, 130));
        m_rcThumb = RECT{0, 0, 0, 0};
        return;
    }
    const BOOL enabled = IsWindowEnabled();
    dc->FillSolidRect(&m_rcBar, !enabled                           ? RGB(132, 137, 150)
                                : (m_bBarHovered || m_bBarDragged) ? RGB(52, 57, 70)
                                                                   : RGB(82, 87, 100));
    int length, track;
    ThumbMetrics(length, track);
    // Here both m_nScroll and m_nOverflow are 0 or below, so the ratio runs from 0 at the top to 1
    // at the end. With a 200-pixel view and an overflow of -300, length is 16 and track is 184,
    // and a scroll of -150 puts the thumb 92 pixels down.
    int top = c.top + static_cast<int>(static_cast<double>(track) * m_nScroll / m_nOverflow);
    top = std::max(top, static_cast<int>(c.top));
    int bottom = top + length;
    bottom = std::min(bottom, static_cast<int>(c.bottom));
    // The thumb is held inside the content's height even when the scroll has sprung past either
    // end.
    top = std::max(static_cast<int>(c.top), std::min(top, bottom - length));
    const RECT thumb{m_rcBar.left + 2, top + 1, m_rcBar.right - 2, bottom - 1};
    if (enabled)
        DrawCapsuleV(dc, thumb,
                     m_bBarDragged   ? RGB(212, 217, 230)
                     : m_bBarHovered ? RGB(192, 197, 210)
                                     : RGB(162, 167, 180));
    // m_rcThumb is the drawn capsule grown back by its insets, so a press on its margin still
    // counts as a thumb hit in ScrollBarPress.
    m_rcThumb = RECT{thumb.left - 2, thumb.top - 1, thumb.right + 2, thumb.bottom + 1};
}

void CMultipleSelector::PaintSearchBar(CDC* dc, int W)
{
    const COLORREF bar = RGB(212, 217, 230);
    // The bar is a 16-pixel strip with round ends made by two discs; m_rcSearch keeps only its
    // straight middle part.
    RECT r{9, 0, W - 9, 16};
    dc->FillSolidRect(&r, bar);
    DrawDisc(dc, 16, 9, 8, bar);
    DrawDisc(dc, 16, W - 9, 8, bar);
    m_rcSearch = r;
    r = RECT{3, 0, W - 3, 16};
    CFont small, big;
    MakeSelectorFont(small, -10);
    MakeSelectorFont(big, -12);
    // m_rcClear is emptied on each paint and set to the clear label only while there is search
    // text, so with no text it covers nothing.
    m_rcClear = RECT{0, 0, 0, 0};
    if (!m_strSearch.IsEmpty())
    {
        const COLORREF pill = RGB(82, 87, 100);
        RECT b, label;
        // With the bar always shown, the clear button is a small "x". With a bar that appears only
        // while typing, it is a wider "Esc" pill.
        if (m_bShowSearch)
        {
            b = RECT{W - 15, 2, W - 12, 14};
            label = RECT{W - 18, 1, W - 8, 12};
        }
        else
        {
            b = RECT{W - 25, 2, W - 11, 14};
            label = RECT{W - 33, 1, W - 3, 15};
        }
        dc->FillSolidRect(&b, pill);
        DrawDisc(dc, 12, b.left, 8, pill);
        DrawDisc(dc, 12, b.right, 8, pill);
        HGDIOBJ old = dc->SelectObject(small.m_hObject);
        dc->SetTextColor(RGB(255, 255, 255));
        dc->DrawText(m_bShowSearch ? CString(u"x") : CString(u"Esc"), &label,
                     DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
        dc->SelectObject(old);
        m_rcClear = label;
    }
    HGDIOBJ old = dc->SelectObject(big.m_hObject);
    dc->SetTextColor(RGB(80, 80, 80));
    RECT labelRect{8, r.top, r.right, r.bottom};
    dc->DrawText(CString(u"Search:  "), &labelRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    // The search text starts at x 56, just after the "Search:" label drawn at x 8, and stops 30
    // pixels short of the right end, before the clear button.
    RECT textRect{56, r.top, r.right - 30, r.bottom};
    // When the text is selected and the control has focus, the text is drawn white on a dark box
    // sized by its measured extent. Empty text shows a 1-pixel caret at x 56 instead.
    if (m_bSearchSelected && m_bFocus)
    {
        SIZE extent{0, 0};
        ::GetTextExtentPoint32(dc->m_hDC, m_strSearch, m_strSearch.GetLength(), &extent);
        if (m_strSearch.IsEmpty())
        {
            const RECT caret{56, 1, 57, 15};
            dc->FillSolidRect(&caret, RGB(82, 87, 100));
        }
        else
        {
            const int top = (16 - extent.cy) / 2 + 1;
            const RECT box{56 - 2, top, 56 + extent.cx + 2, top + extent.cy};
            dc->FillSolidRect(&box, RGB(82, 87, 100));
        }
        dc->SetTextColor(RGB(255, 255, 255));
    }
    else
        dc->SetTextColor(RGB(0, 0, 0));
    dc->DrawText(m_strSearch, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    dc->SelectObject(old);
}

void CMultipleSelector::PaintHandle(CDC* dc, const RECT& client)
{
    const int cx = (client.right - client.left) / 2;
    const int height = 5;
    RECT h{cx - 14, client.bottom - height, cx - 14 + 25, client.bottom};
    // The dots spread wider, with a gap of 10 instead of 4, when the control is expanded with
    // m_nHandle not 2, or collapsed with m_nHandle equal to 2.
    const BOOL wide = (m_bExpanded && m_nHandle != 2) || (!m_bExpanded && m_nHandle == 2);
    int gap = 4;
    if (wide)
    {
        h.left -= 10;
        h.right += 10;
        gap = 10;
    }
    // m_rcHandle reaches 2 pixels above the dots.
    m_rcHandle = RECT{h.left, h.top - 2, h.right, h.bottom};
    const COLORREF c = m_nHandle ? RGB(220, 220, 220) : RGB(80, 85, 100);
    const int y = h.top + height / 2 - 1;
    int x = h.left + 4 + height / 2;
    for (int i = 0; i < 4; ++i, x += gap)
        dc->FillSolidRect(x, y, 2, 2, c);
}

void CMultipleSelector::PaintPopOut(CDC* dc, const RECT& c)
{
    // The pop-out is drawn only over a selected cell painted in this pass, and never while
    // pressing or while disabled.
    if (!m_bSelectedDrawn || m_bPressed || !IsWindowEnabled())
        return;
    const RECT cell = m_rcSelected;
    // This is the same visibility test Paint uses for the selected cell: the cell must lie within
    // the content, allowing 5 pixels past the bottom.
    if (!(cell.bottom < c.bottom + 5 && cell.top > c.top - 1))
        return;
    // When the bar is hovered or dragged, or the handle overlaps the cell, the growth is reset and
    // the cell is cut at the bar so it does not cover them.
    const BOOL handleOver = m_nHandle != 0 && m_nExpandHeight > 0 && m_rcHandle.top < cell.bottom &&
                            m_rcHandle.bottom > cell.top && m_rcHandle.left < cell.right &&
                            m_rcHandle.right > cell.left;
    const BOOL barActive = m_bBarHovered || m_bBarDragged;
    if (barActive || handleOver)
        m_nPop = 0;
    // The cell grows by one pixel on each side per pop step, up to m_nPopSteps.
    const int grow = std::min(m_nPop, m_nPopSteps);
    RECT r{cell.left - grow, cell.top - grow, cell.right + grow, cell.bottom + grow};
    if (barActive || handleOver)
        r.right = std::min(r.right, static_cast<int>(m_rcBar.left) + 1);
    else if (m_nPop > 0)
    {
        // A soft shadow below and to the right: 40 % at the edge, fading out.
        const int width = 2 * m_nPop + 1;
        // The shadow covers the band right of and below the grown cell, shifted down and right by
        // width, and skips pixels inside the cell. Each pixel is scaled by k, from 0.4 up to 1
        // with its distance past the edge. With m_nPop 2 and width 5, a pixel one column right of
        // the edge has d 0.2 and keeps 52 % of its colour.
        for (int y = r.top + width; y < r.bottom + width; ++y)
            for (int x = r.left + width; x < r.right + width; ++x)
            {
                if (x < r.right && y < r.bottom)
                    continue;
                const int dx = std::max(0, x - static_cast<int>(r.right) + 1);
                const int dy = std::max(0, y - static_cast<int>(r.bottom) + 1);
                const double d = std::min(1.0, std::sqrt(double(dx * dx + dy * dy)) / width);
                if (d >= 1.0)
                    continue;
                const double k = 0.4 + 0.6 * d;
                const COLORREF p = dc->GetPixel(x, y);
                // Pixels are read and written one at a time, so the shadow darkens whatever the
                // grid already painted there.
                dc->SetPixelV(x, y, RGB(int(GetRValue(p) * k), int(GetGValue(p) * k), int(GetBValue(p) * k)));
            }
    }
    const BOOL hovered = m_nHovered == m_nSelected;
    RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    DrawGradient(dc, inner, hovered ? RGB(106, 172, 243) : RGB(96, 162, 233), RGB(46, 112, 183), 0);
    OutlineRect(dc, r, RGB(64, 64, 64));
    // The item is drawn at the original cell, not the grown one, so its icon and name stay in
    // place.
    DrawItem(dc, cell, m_nSelected, kSelLightText);
    // The pop timer is re-armed on each paint until m_nPop reaches m_nPopSteps.
    if (m_nPop < m_nPopSteps && !barActive && !handleOver)
        SetTimer(kPopTimer, kPopMs, nullptr);
}

void CMultipleSelector::Paint(CDC* dc)
{
    RECT client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, kSelBack);
    // This flag is reset on each pass and set only when the selected cell is actually painted.
    // PaintPopOut and the arrow rely on it together with m_rcSelected.
    m_bSelectedDrawn = FALSE;
    const int h = CellHeight();
    // A zero cell height, as with no columns or a window too narrow, leaves only the background.
    if (h < 1)
        return;
    const RECT c = ContentRect();
    const int columns = std::max(1, m_nColumns);
    const int w = CellWidth();
    const int rows = RowCount();
    // The result is negative when the rows are taller than the content. Five rows of 60 in a
    // 200-pixel view give -100, so m_nScroll may range from -100 to 0.
    m_nOverflow = (c.bottom - c.top) - rows * h;
    // Out of range: past the top, or past the last row when the content is taller
    // than the window (content that fits has no far end to spring back from).
    if (!m_bPressed && (m_nScroll > 0 || m_nScroll < std::min(m_nOverflow, 0)))
        SetTimer(kSpringTimer, kSpringMs, nullptr);
    CFont font;
    MakeSelectorFont(font, -10);
    HGDIOBJ oldFont = dc->SelectObject(font.m_hObject);
    dc->SetBkMode(TRANSPARENT);
    const BOOL enabled = IsWindowEnabled();
    const BOOL searching = !m_strSearch.IsEmpty();
    const int visibleCount = GetVisibleCount();
    const CString find = m_strFind;
    for (int row = 0; row < rows; ++row)
    {
        // m_nScroll is 0 or below and moves the rows up; rows lying wholly outside the content are
        // skipped by the tests below.
        const int top = c.top + m_nScroll + row * h;
        // While searching, rows past the last filtered position get no band, though row 0 always
        // gets one. RowCount counts all items, not just the filtered ones.
        if (!(searching && row > 0 && row * columns >= visibleCount))
        {
            const RECT band{c.left, top, c.right, top + h + 1};
            if (band.bottom > c.top && band.top < c.bottom)
                DrawGradient(dc, band, kSelRowTop, kSelBack, 0);
        }
        for (int col = 0; col < columns; ++col)
        {
            const int v = row * columns + col;
            if (searching && v >= visibleCount)
                continue;
            // Each cell is one pixel wider and taller than the step, so neighbouring cells share
            // their frame lines.
            const RECT cell{c.left + col * w, top, c.left + col * w + w + 1, top + h + 1};
            if (!(cell.bottom > c.top && cell.top < c.bottom))
                continue;
            const int item = ToItemIndex(v);
            BOOL match = FALSE;
            // A match needs the lower-cased find text inside the item's lower-cased name or tags.
            // Matching cells get a reddish tint in every state below.
            if (!find.IsEmpty() && item >= 0)
            {
                const SelectorItem& it = *m_items[static_cast<size_t>(item)];
                match = SelectorLower(it.m_strName).Find(find) >= 0 ||
                        SelectorLower(it.m_strTags).Find(find) >= 0;
            }
            const RECT inner{cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1};
            COLORREF frame = kSelFrame, text = RGB(0, 0, 0);
            // The first state that fits decides the colours, in this order: selected and disabled;
            // selected and fully in view; selected but partly out of view or while the bar is
            // dragged; hovered; hovered while pressed; the cell selected at the press; and all
            // others.
            if (v == m_nSelected && !enabled)
                text = kSelGrey;
            else if (v == m_nSelected && cell.bottom < c.bottom + 5 && cell.top > c.top - 1 && !m_bBarDragged)
            {
                if (match)
                    DrawGradient(dc, inner, RGB(163, 131, 149), RGB(145, 115, 126), 0);
                else
                    DrawGradient(dc, inner, RGB(131, 165, 207), RGB(93, 129, 170), 0);
                text = kSelLightText;
            }
            else if (v == m_nSelected)
            {
                if (match)
                    DrawGradient(dc, inner, RGB(163, 131, 149), RGB(145, 115, 126), 0);
                else
                    dc->FillSolidRect(&inner, RGB(56, 122, 193));
                text = kSelLightText;
            }
            else if (v == m_nHovered && !m_bPressed)
            {
                if (match)
                    DrawGradient(dc, inner, RGB(212, 197, 192), RGB(182, 167, 162), 0);
                else
                    DrawGradient(dc, inner, RGB(192, 197, 210), RGB(162, 167, 180), 0);
                text = kSelDarkText;
            }
            else if (v == m_nHovered && m_bPressed)
            {
                if (match)
                    DrawGradient(dc, inner, RGB(166, 180, 222), RGB(128, 144, 185), 0);
                else
                    DrawGradient(dc, inner, RGB(146, 180, 222), RGB(108, 144, 185), 0);
                text = kSelLightText;
            }
            else if (v == m_nSelAtPress && m_bPressed)
            {
                if (match)
                    DrawGradient(dc, inner, RGB(212, 197, 210), RGB(182, 167, 180), 0);
                else
                    DrawGradient(dc, inner, RGB(192, 197, 210), RGB(162, 167, 180), 0);
                frame = RGB(80, 80, 80);
                text = kSelDarkText;
            }
            else
            {
                if (match)
                    dc->FillSolidRect(&inner, RGB(152, 137, 150));
                text = enabled ? RGB(0, 0, 0) : kSelGrey;
            }
            OutlineRect(dc, cell, frame);
            DrawItem(dc, cell, v, text);
            if (v == m_nSelected)
            {
                // m_rcSelected records where the selected cell was drawn, for the pop-out and the
                // arrow.
                m_rcSelected = cell;
                m_bSelectedDrawn = TRUE;
            }
        }
    }
    dc->SelectObject(oldFont);
    // The bar is drawn after the cells, so any part of a cell under it is covered.
    PaintScrollBar(dc, c);
    // Rows partly scrolled out end at the content's edges.
    dc->FillSolidRect(client.left, client.top, client.right - client.left, c.top - client.top, kSelBack);
    dc->FillSolidRect(client.left, c.bottom, client.right - client.left, client.bottom - c.bottom, kSelBack);
    if (m_bBorder)
        OutlineRect(dc, c, RGB(80, 80, 80));
    if (m_nExpandHeight > 0)
        PaintHandle(dc, client);
    // The pop-out's font is selected here because the grid's font has already been released.
    if (m_nPopSteps > 0)
    {
        CFont popFont;
        MakeSelectorFont(popFont, -10);
        HGDIOBJ old = dc->SelectObject(popFont.m_hObject);
        PaintPopOut(dc, c);
        dc->SelectObject(old);
    }
    // The search bar is drawn late so that it covers the top strip cleared above.
    if (searching || m_bShowSearch)
        PaintSearchBar(dc, client.right - client.left);
    if (m_nArrow >= 0 && m_bSelectedDrawn)
    {
        const int cx = (m_rcSelected.left + m_rcSelected.right) / 2;
        const int cy = (m_rcSelected.top + m_rcSelected.bottom) / 2;
        // When the cell's centre is above y 80, the arrow is drawn below the cell pointing up;
        // otherwise it is drawn above the cell pointing down. m_nArrow is its gap from the cell's
        // centre.
        if (cy >= 80)
            DrawPointerArrow(dc, RECT{cx - 25, cy - m_nArrow - 50, cx + 25, cy - m_nArrow}, 1);
        else
            DrawPointerArrow(dc, RECT{cx - 25, cy + m_nArrow, cx + 25, cy + m_nArrow + 50}, 0);
    }
}
