// The parameter editor's paint: the layout of the rows from the top, the
// painters of each row type, the group marks, the tints, the scroll bar and
// the link arrow.
#include "ui/controls/MultiControl.h"
#include "ui/controls/MultiControlShared.h"
#include "ui/controls/MemDC2.h"

#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/Paint.h"

#include <algorithm>

LRESULT CMultiControl::OnEraseBkgndMessage(WPARAM, LPARAM)
{
    // The background is not erased, because OnPaintMessage fills the whole client area itself.
    return 0;
}

LRESULT CMultiControl::OnPaintMessage(WPARAM, LPARAM)
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    {
        RECT client;
        GetClientRect(&client);
        // The inner scope ends dc's lifetime before EndPaint, while the paint DC is still valid.
        CMemDC2 dc(CDC::FromHandle(hdc), client);
        dc.FillSolidRect(&client, m_clrBack);
        DrawRows(&dc, client);
    }
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

// ---------------------------------------------------------------------------
// Layout and drawing of the rows

void CMultiControl::DrawRows(CDC* dc, const RECT& client)
{
    // Clamps the offset to [min(m_nScrollMin, 0), 0] using the previous frame's limit. With a
    // limit of -200, -250 becomes -200 and 10 becomes 0.
    m_nScroll = std::max(std::min(m_nScrollMin, 0), std::min(m_nScroll, 0));
    CFont font;
    // A negative height asks for a character height of 11. The font is deselected before CFont
    // goes out of scope.
    font.CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, u"Arial");
    HGDIOBJ oldFont = dc->SelectObject(font.m_hObject);
    dc->SetTextColor(RGB(0, 0, 0));
    dc->SetBkMode(TRANSPARENT);
    // Only DrawRowMarks sets this rect. When no button is drawn, it stays all zero, which McHit
    // never matches.
    m_rcGroupButton = RECT{};
    const int count = std::min(m_nRowCount, static_cast<int>(kRows));
    int a = 0;
    for (int i = 0; i < count; ++i)
    {
        const int Y = client.top + 7 + m_nScroll + a;
        // Rows that are marked or carry the group button stop 35 pixels short of the edge, leaving
        // room for the marks drawn at W + 12.
        const int W = client.right - (m_bMarked[i] || i == m_nButtonRow ? 35 : 15);
        // Placeholders and unknown types keep empty rects, so no click can hit them.
        m_rcRow[i] = m_rcRowArea[i] = RECT{};
        if (m_nType[i] == kPlaceholder)
            continue;
        const BOOL greyed = !IsRowEnabled(i);
        dc->SetTextColor(greyed ? kMcGrey : RGB(0, 0, 0));
        const int advance = DrawRow(dc, i, client, Y, W, greyed);
        if (advance < 0)
            continue; // not a row type: no room, nothing drawn
        m_rcRowArea[i] = m_rcRow[i];
        if (McIsSliderType(BaseType(i)))
            m_rcRowArea[i].top = std::min(static_cast<int>(m_rcRowArea[i].top), Y - 10);
        a += advance;
        dc->SetTextColor(RGB(0, 0, 0));
        DrawRowMarks(dc, i, W);
    }
    DrawRowTints(dc, count);
    // For example, a 400-pixel client holding 600 pixels of rows gives -200. A value of 0 means
    // everything fits.
    m_nScrollMin = std::min(0, static_cast<int>(client.bottom) - a);
    m_rcThumb = RECT{};
    // Clearing the thumb rect when no bar is drawn keeps OnLButtonDown's thumb test false.
    if (m_nScrollMin < 0)
        DrawScrollBar(dc, client);
    DrawLinkArrow(dc, client);
    dc->SelectObject(oldFont);
}

// Each painter fixes the row's rect and returns the vertical advance. -1 marks a type with no
// painter.
int CMultiControl::DrawRow(CDC* dc, int row, const RECT& client, int Y, int W, BOOL greyed)
{
    const int type = BaseType(row);
    switch (type)
    {
    case TYPE_SLIDER:
    case TYPE_EXPSLIDER:
    case TYPE_GAMMASLIDER:
    case TYPE_LOGSLIDER:
        return DrawSliderRow(dc, row, type, Y, W, greyed);
    case TYPE_CHECKBOX:
    case TYPE_CHECKBOXDISABLENEXT:
    case TYPE_CHECKBOXDISABLENEXTUNTIL:
        return DrawSwitchRow(dc, row, Y, W, greyed);
    case TYPE_LABEL:
        return DrawLabelRow(dc, row, Y, W, greyed);
    case TYPE_ONEOFMANY:
        return DrawOneOfManyRow(dc, row, Y, W, greyed);
    case kHorizontalOneOfMany:
        return DrawRadioColumn(dc, row, Y, W, greyed);
    case TYPE_COLOR:
        return DrawColorRow(dc, row, Y, W, greyed);
    case TYPE_IMGFILE:
        return DrawFileRow(dc, row, Y, W, greyed);
    case TYPE_IMGFILEBROWSER:
        return DrawImageRow(dc, row, Y, W, greyed);
    case TYPE_EDIT:
        return DrawEditRow(dc, row, Y, W, greyed);
    case TYPE_INTEGER:
        return DrawIntegerRow(dc, row, Y, W, greyed);
    case TYPE_COMBO:
        return DrawComboRow(dc, row, Y, W, greyed);
    case TYPE_FONTCOMBO:
        return DrawFontRow(dc, row, Y, W, greyed);
    case TYPE_TEXT:
        return DrawTextRow(dc, row, Y, W, greyed, client.right);
    case TYPE_MULTIEDIT:
        return DrawMultiEditRow(dc, row, Y, W, greyed, client.right);
    case TYPE_PUSHBUTTON:
        return DrawPushButtonRow(dc, row, Y, W, greyed);
    case TYPE_POSITION:
    case TYPE_POSITIONBALL:
    case ZV_POSITIONBALLFLAT:
        return DrawPadRow(dc, row, type, Y, W, greyed);
    case ZV_POSITIONCLOSED:
        return DrawClosedPadRow(dc, row, Y, W, greyed);
    case TYPE_SPACE:
        return DrawSpaceRow(row, Y, W);
    default:
        return -1;
    }
}

namespace
{
// The height of text wrapped at `width`.
int McWrappedHeight(CDC* dc, const CString& text, int width)
{
    RECT calc{0, 0, width, 500};
    // DT_CALCRECT measures without drawing, and DrawText replaces the 500-pixel bottom with the
    // measured one.
    dc->DrawText(text, &calc, DT_CALCRECT | DT_WORDBREAK);
    return static_cast<int>(calc.bottom - calc.top);
}
} // namespace

int CMultiControl::DrawSwitchRow(CDC* dc, int row, int Y, int W, BOOL greyed)
{
    const RECT r = m_rcRow[row] = RECT{0, Y - 5, W, Y + 15};
    const int count = std::min(m_nRowCount, static_cast<int>(kRows));
    // Checked means equal to max, the same test ClickRow toggles on.
    DrawCheckBox(dc, r, W, m_strText[row], m_dValue[row] == m_dMax[row], greyed);
    // A check box right below another sits closer to it.
    const bool nextIsBox = row + 1 < count && (m_nType[row + 1] == TYPE_CHECKBOX ||
                                               m_nType[row + 1] == TYPE_CHECKBOX + kDisabledOffset);
    return nextIsBox ? 20 : 25;
}

int CMultiControl::DrawLabelRow(CDC* dc, int row, int Y, int W, BOOL greyed)
{
    const RECT r = m_rcRow[row] = RECT{0, Y - 5, W, Y + 10};
    const int look = McTrunc(m_dValue[row]);
    COLORREF fill = m_clrLabelBack, colour = m_clrLabelText;
    // The greyed colours take precedence over looks 1 and 2.
    if (greyed)
        fill = kMcGrey, colour = 0x968984;
    else if (look == 2)
        fill = 0x4F67D3, colour = 0xFAFAFA;
    else if (look == 1)
        fill = 0xDF9856, colour = 0xFAFAFA;
    dc->FillSolidRect(&r, fill);
    dc->SetTextColor(colour);
    RECT text = r;
    dc->DrawText(m_strText[row], &text, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    return 25;
}

int CMultiControl::DrawOneOfManyRow(CDC* dc, int row, int Y, int W, BOOL greyed)
{
    // For example, max 2 gives 3 items of 17 pixels, a 51-pixel rect and an advance of 61.
    // ClickRow divides the height by the same max + 1.
    const int n = McTrunc(m_dMax[row]) + 1;
    const RECT r = m_rcRow[row] = RECT{0, Y - 5, W, Y - 5 + 17 * n};
    const BOOL boxed = m_dSpecial[row] == 10;
    for (int k = 0; k < n; ++k)
    {
        const RECT item{0, Y - 5 + 17 * k, W, Y + 12 + 17 * k};
        DrawChoiceItem(dc, item, McPiece(m_strText[row], k), k == McTrunc(m_dValue[row]), boxed, greyed, W);
    }
    if (boxed && 17 * n > 5)
        McFrame(dc, r, 0x5A5A5A);
    return 17 * n + 10;
}

int CMultiControl::DrawColorRow(CDC* dc, int row, int Y, int W, BOOL greyed)
{
    const RECT r = m_rcRow[row] = RECT{0, Y - 5, W, Y + 10};
    RECT text = r;
    dc->DrawText(m_strText[row], &text, DT_SINGLELINE | DT_VCENTER);
    const COLORREF swatch = greyed ? kMcGrey : static_cast<COLORREF>(static_cast<long long>(m_dValue[row]));
    // A capsule: the swatch with a disc of the row's height on each end.
    dc->FillSolidRect(W - 70, r.top, 55, r.bottom - r.top, swatch);
    const int cy = (r.top + r.bottom) / 2;
    DrawDisc(dc, 15, W - 70, cy, swatch);
    DrawDisc(dc, 15, W - 15, cy, swatch);
    return 25;
}

void CMultiControl::DrawFieldBox(CDC* dc, const RECT& r, const CString& text, BOOL greyed)
{
    // Grown 2 pixels up and down, the same rect ClickRow hands to OpenEdit, so the editor covers
    // the box.
    const RECT box{r.left, r.top - 2, r.right, r.bottom + 2};
    if (!greyed)
        dc->FillSolidRect(&box, kMcField);
    McFrame(dc, box, greyed ? kMcGrey : kMcFieldFrame);
    RECT inner{box.left + 5, box.top, box.right - 5, box.bottom};
    dc->DrawText(text, &inner, DT_SINGLELINE | DT_VCENTER);
}

int CMultiControl::DrawEditRow(CDC* dc, int row, int Y, int W, BOOL greyed)
{
    // Special 10 gives a full-width field without the caption; otherwise the field starts at x =
    // 60.
    const int x0 = m_dSpecial[row] == 10 ? 0 : 60;
    const RECT r = m_rcRow[row] = RECT{x0, Y - 5, W, Y + 10};
    if (x0 == 60)
    {
        RECT caption{0, Y - 5, 55, Y + 10};
        dc->DrawText(u"Label", &caption, DT_SINGLELINE | DT_VCENTER);
    }
    DrawFieldBox(dc, r, m_strText[row], greyed);
    return 25;
}

int CMultiControl::DrawIntegerRow(CDC* dc, int row, int Y, int W, BOOL greyed)
{
    // The field starts at x = 100, with the row text as its caption in the first 95 pixels.
    const RECT r = m_rcRow[row] = RECT{100, Y - 5, W, Y + 10};
    RECT caption{0, Y - 5, 95, Y + 10};
    dc->DrawText(m_strText[row], &caption, DT_SINGLELINE | DT_VCENTER);
    CString number;
    number.Format(u"%d", McTrunc(m_dValue[row]));
    DrawFieldBox(dc, r, number, greyed);
    return 25;
}

int CMultiControl::DrawComboRow(CDC* dc, int row, int Y, int W, BOOL greyed)
{
    const RECT r = m_rcRow[row] = RECT{0, Y - 5, W, Y + 15};
    // The shown text is the '|' piece chosen by the value. Special 1 draws the stepper that
    // ClickRow tests.
    DrawCombo(dc, row, r, W, McPiece(m_strText[row], McTrunc(m_dValue[row])), greyed, m_dSpecial[row] == 1,
              greyed ? 0xC7C0BE : RGB(0, 0, 0));
    return 26;
}

int CMultiControl::DrawFontRow(CDC* dc, int row, int Y, int W, BOOL greyed)
{
    const RECT r = m_rcRow[row] = RECT{0, Y - 5, W, Y + 15};
    if (greyed)
        McFrame(dc, r, kMcGrey);
    else
        DrawCombo(dc, row, r, W, m_strText[row], FALSE, FALSE, WindowEnabled() ? RGB(0, 0, 0) : 0xC7C0BE);
    return 25;
}

// Text rows grow with their wrapped text, measured against the whole width.
int CMultiControl::DrawTextRow(CDC* dc, int row, int Y, int W, BOOL greyed, int wrapWidth)
{
    CString lines = m_strText[row];
    lines.Replace(u'|', u'\n');
    const int h = McWrappedHeight(dc, lines, wrapWidth);
    RECT r = m_rcRow[row] = RECT{0, Y - 5, W, Y + 10 + h};
    dc->SetTextColor(greyed ? kMcGrey : 0x202020);
    dc->DrawText(lines, &r, DT_WORDBREAK);
    return h + 25;
}

int CMultiControl::DrawMultiEditRow(CDC* dc, int row, int Y, int W, BOOL greyed, int wrapWidth)
{
    const CString& text = m_strText[row];
    const int h = std::max(McWrappedHeight(dc, text, wrapWidth), 40);
    const RECT r = m_rcRow[row] = RECT{0, Y - 5, W, Y - 5 + h};
    if (!greyed)
        dc->FillSolidRect(&r, kMcField);
    McFrame(dc, r, greyed ? kMcGrey : kMcFieldFrame);
    dc->SetTextColor(greyed ? kMcGrey : 0x202020);
    RECT inner{5, r.top + 2, W - 5, r.bottom};
    dc->DrawText(text, &inner, DT_WORDBREAK);
    return h + 10;
}

int CMultiControl::DrawPushButtonRow(CDC* dc, int row, int Y, int W, BOOL greyed)
{
    const CString& text = m_strText[row];
    // For example, W = 300 and n = 3 give buttons at 0, 100 and 200, each drawn 97 pixels wide
    // because of the gap.
    const int n = std::max(1, McTrunc(m_dMax[row]));
    const int b = W / n;
    const int gap = n > 1 ? 3 : 0;
    // A caption ending in '&' makes the buttons twice as tall.
    const int amp = text.Find(u'&');
    // Only the first '&' is checked, so "a&b&" is not tall.
    const bool tall = amp >= 0 && amp == text.GetLength() - 1;
    const int height = tall ? 40 : 20;
    m_rcRow[row] = RECT{0, Y - 5, W, Y + (tall ? 35 : 15)};
    for (int k = 0; k < n; ++k)
        DrawButton(dc, McPiece(text, k), k * b, Y - 5, b - gap, height, !greyed,
                   row == m_nPressedRow && m_dValue[row] == k + 1);
    return tall ? 50 : 30;
}

int CMultiControl::DrawPadRow(CDC* dc, int row, int type, int Y, int W, BOOL greyed)
{
    // The pad is a W-by-W square.
    const RECT r = m_rcRow[row] = RECT{0, Y - 5, W, Y - 5 + W};
    if (type == TYPE_POSITION)
        DrawPositionPad(dc, row, r, greyed);
    else
        DrawBallPad(dc, row, type, r);
    return W + 10;
}

int CMultiControl::DrawClosedPadRow(CDC* dc, int row, int Y, int W, BOOL greyed)
{
    m_rcRow[row] = RECT{0, Y - 5, W, Y + 15};
    CString caption;
    caption.Format(u"%s: %.2f, %.2f", m_strText[row], m_dValue[row], m_dSpecial[row]);
    DrawButton(dc, caption, 0, Y - 5, W, 20, !greyed, row == m_nPressedRow);
    return 30;
}

int CMultiControl::DrawSpaceRow(int row, int Y, int W)
{
    // The height is m_dMax pixels; for example, 12 gives an advance of 12.
    const RECT r = m_rcRow[row] = RECT{0, Y - 5, W, McTrunc(Y - 5 + m_dMax[row])};
    return r.bottom - r.top;
}

void CMultiControl::DrawRowTints(CDC* dc, int count)
{
    const auto inflated = [](RECT r) { return RECT{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2}; };
    if (m_bHighlightCurrent && m_nCurrentRow >= 0 && m_nCurrentRow < count &&
        !::IsRectEmpty(&m_rcRow[m_nCurrentRow]))
        McTint(dc, inflated(m_rcRow[m_nCurrentRow]),
               [](COLORREF c)
               {
                   // Lightens toward white, with more weight on red. Black becomes (54, 34, 34),
                   // and 255 stays at 254.
                   return RGB((200 * GetRValue(c) + 55 * 255) >> 8, (220 * GetGValue(c) + 35 * 255) >> 8,
                              (220 * GetBValue(c) + 35 * 255) >> 8);
               });
    if (m_nFlashRow >= 0 && m_nFlashRow < kRows && !::IsRectEmpty(&m_rcRow[m_nFlashRow]))
    {
        // Alpha falls 8 per tick, from 247 to 167 by tick 10. Red over black rises from 7 to 87 in
        // that span.
        const int alpha = 247 - 8 * m_nFlashTicks;
        McTint(dc, inflated(m_rcRow[m_nFlashRow]),
               [alpha](COLORREF c) {
                   return RGB((alpha * GetRValue(c) + (255 - alpha) * 255) >> 8, GetGValue(c), GetBValue(c));
               });
    }
}

int CMultiControl::DrawSliderRow(CDC* dc, int row, int type, int Y, int W, BOOL greyed)
{
    int style = 0;
    if (type == TYPE_SLIDER)
    {
        const double special = m_dSpecial[row];
        // Special 10, 20, 30 and 40 map to styles 1 to 4, and any other value maps to 0. Only
        // plain sliders get a style. Style 1 is the compact layout.
        style = special == 10 ? 1 : special == 20 ? 2 : special == 30 ? 3 : special == 40 ? 4 : 0;
    }
    const bool compact = style == 1;
    m_rcRow[row] = compact ? RECT{0, Y + 6, W, Y + 17} : RECT{0, Y + 7, W, Y + 22};
    const double min = m_dMin[row], max = m_dMax[row];
    // A symmetric slider near its centre shows exactly 0.
    if (type == TYPE_SLIDER && -min == max && m_dValue[row] > -0.01 && m_dValue[row] < 0.01)
        m_dValue[row] = 0;
    // The first row's label starts above the control; unscrolled, it is drawn from the
    // top edge so that no line of its letters is cut off.
    RECT label{0, m_nScroll == 0 ? std::max(Y - 10, 0) : Y - 10, W, Y + 10};
    dc->DrawText(m_strText[row], &label, DT_SINGLELINE);
    if (row == m_nTypingRow)
        DrawTypingBox(dc, Y, W);
    else
        dc->DrawText(GetValueText(row), &label, DT_SINGLELINE | DT_RIGHT);
    // C++ % keeps the sign of the left operand, so the phase ranges from -9 to 9.
    const int phase = row == m_nPressedRow && m_bDragging ? (m_ptPress[row].x - m_ptDrag[row].x) % 10 : 0;
    // Exponential, gamma and log sliders draw the position, the same quantity their drag moves.
    DrawSliderTrack(dc, 0, Y + 7, W, type == TYPE_SLIDER ? m_dValue[row] : m_dSpecial[row], min, max, !greyed,
                    style, phase);
    return compact ? 32 : m_nSliderRowHeight;
}

void CMultiControl::DrawTypingBox(CDC* dc, int Y, int W)
{
    if (Y - 10 < 0)
        Y += 2; // a label cut by the top edge stays readable
    dc->FillSolidRect(W - 40, Y - 12, 44, 18, 0xDCDCDC);
    RECT label{0, Y - 10, W, Y + 10};
    const COLORREF ink = dc->GetTextColor();
    // While fresh, non-empty text is drawn white on a dark block, and empty text shows a 1-pixel
    // bar at the box's left edge.
    if (m_bTypingFresh)
    {
        if (m_strTyped.IsEmpty())
            dc->FillSolidRect(W - 40, Y - 12, 1, 18, 0x645752);
        else
        {
            RECT extent{0, 0, W, 20};
            dc->DrawText(m_strTyped, &extent, DT_SINGLELINE | DT_CALCRECT);
            const int width = extent.right - extent.left, height = extent.bottom - extent.top;
            dc->FillSolidRect(W - width - 2, Y - 12 + 2, width + 4, height, 0x645752);
            dc->SetTextColor(RGB(255, 255, 255));
        }
    }
    dc->DrawText(m_strTyped, &label, DT_SINGLELINE | DT_RIGHT);
    dc->SetTextColor(ink);
}

int CMultiControl::DrawRadioColumn(CDC* dc, int row, int Y, int W, BOOL greyed)
{
    // Columns are W / (max + 1) wide, the division ClickRow reverses. For example, W = 300 and max
    // 2 give columns at 0, 100 and 200, with text 14 pixels right of each box.
    m_rcRow[row] = RECT{0, Y - 5, W, Y + 12};
    const COLORREF ink = greyed ? kMcGrey : kMcInk;
    const int n = std::max(0, McTrunc(m_dMax[row])) + 1;
    const int cw = W / n;
    dc->SetTextColor(ink);
    for (int k = 0; k < n; ++k)
    {
        const int left = k * cw;
        DrawRadioBox(dc, left, Y - 5, k == McTrunc(m_dValue[row]), greyed, ink);
        RECT text{left + 14, Y - 4, left + cw, Y + 12};
        dc->DrawText(McPiece(m_strText[row], k), &text, DT_SINGLELINE);
    }
    return 27;
}

void CMultiControl::DrawRowMarks(CDC* dc, int row, int W)
{
    const RECT& r = m_rcRow[row];
    // The centre W + 12 falls in the margin DrawRows reserves. A bar is drawn across the disc;
    // with m_nGroupButton == 1 a vertical bar joins it to make a plus. The 20-pixel rect is what
    // OnLButtonDown hit-tests.
    const int cx = W + 12, cy = (r.top + r.bottom) / 2;
    if (row == m_nButtonRow)
    {
        DrawDisc(dc, 16, cx, cy, m_bMarked[row] ? kMcMark : m_clrLabelBack);
        dc->FillSolidRect(cx - 5, cy - 1, 10, 2, m_clrLabelText);
        if (m_nGroupButton == 1)
            dc->FillSolidRect(cx - 1, cy - 5, 2, 10, m_clrLabelText);
        m_rcGroupButton = RECT{W, r.top, W + 20, r.bottom};
    }
    else if (m_bMarked[row])
        DrawDisc(dc, 8, cx, cy, kMcMark);
}

void CMultiControl::DrawScrollBar(CDC* dc, const RECT& client)
{
    const int height = client.bottom - client.top;
    const RECT track{client.right - kMcScrollBar, client.top, client.right, client.bottom};
    dc->FillSolidRect(&track, m_bScrollHover || m_bScrollDrag ? 0x5A4D48 : 0x6E615C);
    const int length = std::max(kMcMinThumb, height + m_nScrollMin);
    // DrawRows calls this only when m_nScrollMin < 0, so the division is defined. For example,
    // height 400, limit -200 and scroll -100 give a 200-pixel thumb at top 100.
    const int top = McTrunc(static_cast<double>(height - length) * m_nScroll / m_nScrollMin);
    RECT body{track.left + 3, std::max(0, top) + 2, track.right - 3, std::min(height, top + length) - 2};
    const COLORREF colour = m_bScrollDrag ? 0xE6D9D4 : m_bScrollHover ? 0xD2C5C0 : 0xB4A7A2;
    int w = body.right - body.left;
    if (w > 3)
    {
        // Round ends: a disc of the thumb's width fills each end.
        if (w % 2)
            ++w, ++body.right;
        DrawDisc(dc, w, body.left + w / 2, body.top + w / 2, colour);
        DrawDisc(dc, w, body.left + w / 2, body.bottom - w + w / 2, colour);
        const RECT middle{body.left, body.top + w, body.right, body.bottom - w};
        if (middle.bottom > middle.top)
            dc->FillSolidRect(&middle, colour);
    }
    else if (body.bottom > body.top)
        dc->FillSolidRect(&body, colour);
    // Padded back out to the track edges so OnLButtonDown's thumb test covers the full strip
    // width.
    m_rcThumb = RECT{body.left - 3, body.top - 2, body.right + 3, body.bottom + 2};
}

void CMultiControl::DrawLinkArrow(CDC* dc, const RECT& client)
{
    const int count = std::min(m_nRowCount, static_cast<int>(kRows));
    const int p = m_nPressedRow;
    // Drawn only while a horizontal one-of-many row is pressed with a special value in [50, 70).
    // The target row is that value minus 50; for example, 53 points at row 3.
    if (p < 0 || p >= count || BaseType(p) != kHorizontalOneOfMany || m_dSpecial[p] < 50 ||
        m_dSpecial[p] >= 70)
        return;
    const int t = McTrunc(m_dSpecial[p]) - 50;
    if (t >= count)
        return;
    const int right = client.right;
    const int ys = (m_rcRow[p].top + m_rcRow[p].bottom) / 2;
    const int yt = (m_rcRow[t].top + m_rcRow[t].bottom) / 2;
    {
        // A bracket on the right edge joins the two rows' centres, and two short strokes at the
        // target make the arrowhead. The pen is deselected before CPen leaves scope.
        CPen pen(PS_SOLID, 1, 0xC8221F);
        HGDIOBJ oldPen = dc->SelectObject(pen.m_hObject);
        dc->MoveTo(right - 14, ys);
        dc->LineTo(right - 6, ys);
        dc->LineTo(right - 6, yt);
        dc->LineTo(right - 14, yt);
        dc->MoveTo(right - 12, yt - 1);
        dc->LineTo(right - 12, yt + 2);
        dc->MoveTo(right - 11, yt - 2);
        dc->LineTo(right - 11, yt + 3);
        dc->SelectObject(oldPen);
    }
    const RECT& target = m_rcRow[t];
    // Tints the target row toward blue: blue becomes (180B + 75 * 255) >> 8.
    McTint(dc, RECT{target.left - 2, target.top - 2, target.right + 2, target.bottom + 2},
           [](COLORREF c) { return RGB(GetRValue(c), GetGValue(c), (180 * GetBValue(c) + 75 * 255) >> 8); });
}
