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
    return 0;
}

LRESULT CMultiControl::OnPaintMessage(WPARAM, LPARAM)
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    {
        RECT client;
        GetClientRect(&client);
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
    m_nScroll = std::max(std::min(m_nScrollMin, 0), std::min(m_nScroll, 0));
    CFont font;
    font.CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, u"Arial");
    HGDIOBJ oldFont = dc->SelectObject(font.m_hObject);
    dc->SetTextColor(RGB(0, 0, 0));
    dc->SetBkMode(TRANSPARENT);
    m_rcGroupButton = RECT{};
    const int count = std::min(m_nRowCount, static_cast<int>(kRows));
    // Text rows grow with their wrapped text, measured against the whole width.
    const auto measure = [&](const CString& text)
    {
        RECT calc{0, 0, client.right, 500};
        dc->DrawText(text, &calc, DT_CALCRECT | DT_WORDBREAK);
        return static_cast<int>(calc.bottom - calc.top);
    };
    int a = 0;
    for (int i = 0; i < count; ++i)
    {
        const int Y = client.top + 7 + m_nScroll + a;
        const int W = client.right - (m_bMarked[i] || i == m_nButtonRow ? 35 : 15);
        RECT& r = m_rcRow[i];
        r = RECT{};
        if (m_nType[i] == kPlaceholder)
            continue;
        const int type = BaseType(i);
        const BOOL greyed = !IsRowEnabled(i);
        const COLORREF ink = greyed ? kMcGrey : RGB(0, 0, 0);
        const CString& text = m_strText[i];
        dc->SetTextColor(ink);
        int advance = 0;
        switch (type)
        {
        case TYPE_SLIDER:
        case TYPE_EXPSLIDER:
        case TYPE_GAMMASLIDER:
        case TYPE_LOGSLIDER:
            DrawSliderRow(dc, i, type, Y, W, greyed, &advance);
            break;
        case TYPE_CHECKBOX:
        case TYPE_CHECKBOXDISABLENEXT:
        case TYPE_CHECKBOXDISABLENEXTUNTIL:
        {
            r = RECT{0, Y - 5, W, Y + 15};
            const bool nextIsBox = i + 1 < count && (m_nType[i + 1] == TYPE_CHECKBOX ||
                                                     m_nType[i + 1] == TYPE_CHECKBOX + kDisabledOffset);
            advance = nextIsBox ? 20 : 25;
            DrawCheckBox(dc, r, W, text, m_dValue[i] == m_dMax[i], greyed);
            break;
        }
        case TYPE_LABEL:
        {
            r = RECT{0, Y - 5, W, Y + 10};
            advance = 25;
            const int look = McTrunc(m_dValue[i]);
            COLORREF fill = m_clrLabelBack, colour = m_clrLabelText;
            if (greyed)
                fill = kMcGrey, colour = 0x968984;
            else if (look == 2)
                fill = 0x4F67D3, colour = 0xFAFAFA;
            else if (look == 1)
                fill = 0xDF9856, colour = 0xFAFAFA;
            dc->FillSolidRect(&r, fill);
            dc->SetTextColor(colour);
            dc->DrawText(text, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
            break;
        }
        case TYPE_ONEOFMANY:
        {
            const int n = McTrunc(m_dMax[i]) + 1;
            r = RECT{0, Y - 5, W, Y - 5 + 17 * n};
            advance = 17 * n + 10;
            const BOOL boxed = m_dSpecial[i] == 10;
            for (int k = 0; k < n; ++k)
            {
                const RECT item{0, Y - 5 + 17 * k, W, Y + 12 + 17 * k};
                DrawChoiceItem(dc, item, McPiece(text, k), k == McTrunc(m_dValue[i]), boxed, greyed, W);
            }
            if (boxed && 17 * n > 5)
                McFrame(dc, r, 0x5A5A5A);
            break;
        }
        case TYPE_COLOR:
        {
            r = RECT{0, Y - 5, W, Y + 10};
            advance = 25;
            dc->DrawText(text, &r, DT_SINGLELINE | DT_VCENTER);
            const COLORREF swatch =
                greyed ? kMcGrey : static_cast<COLORREF>(static_cast<long long>(m_dValue[i]));
            // A capsule: the swatch with a disc of the row's height on each end.
            dc->FillSolidRect(W - 70, r.top, 55, r.bottom - r.top, swatch);
            const int cy = (r.top + r.bottom) / 2;
            DrawDisc(dc, 15, W - 70, cy, swatch);
            DrawDisc(dc, 15, W - 15, cy, swatch);
            break;
        }
        case TYPE_IMGFILE:
            r = RECT{0, Y - 5, W, Y + 10};
            advance = 25;
            DrawFileRow(dc, i, Y, W, greyed);
            break;
        case TYPE_EDIT:
        {
            const int x0 = m_dSpecial[i] == 10 ? 0 : 60;
            r = RECT{x0, Y - 5, W, Y + 10};
            advance = 25;
            if (x0 == 60)
            {
                RECT caption{0, Y - 5, 55, Y + 10};
                dc->DrawText(u"Label", &caption, DT_SINGLELINE | DT_VCENTER);
            }
            const RECT box{r.left, r.top - 2, r.right, r.bottom + 2};
            if (!greyed)
                dc->FillSolidRect(&box, kMcField);
            McFrame(dc, box, greyed ? kMcGrey : kMcFieldFrame);
            RECT inner{box.left + 5, box.top, box.right - 5, box.bottom};
            dc->DrawText(text, &inner, DT_SINGLELINE | DT_VCENTER);
            break;
        }
        case TYPE_COMBO:
            r = RECT{0, Y - 5, W, Y + 15};
            advance = 26;
            DrawCombo(dc, i, r, W, McPiece(text, McTrunc(m_dValue[i])), greyed, m_dSpecial[i] == 1,
                      greyed ? 0xC7C0BE : RGB(0, 0, 0));
            break;
        case TYPE_FONTCOMBO:
            r = RECT{0, Y - 5, W, Y + 15};
            advance = 25;
            if (greyed)
                McFrame(dc, r, kMcGrey);
            else
                DrawCombo(dc, i, r, W, text, FALSE, FALSE, WindowEnabled() ? RGB(0, 0, 0) : 0xC7C0BE);
            break;
        case TYPE_TEXT:
        {
            CString lines = text;
            lines.Replace(u'|', u'\n');
            const int h = measure(lines);
            r = RECT{0, Y - 5, W, Y + 10 + h};
            advance = h + 25;
            dc->SetTextColor(greyed ? kMcGrey : 0x202020);
            dc->DrawText(lines, &r, DT_WORDBREAK);
            break;
        }
        case TYPE_PUSHBUTTON:
        {
            const int n = std::max(1, McTrunc(m_dMax[i]));
            const int b = W / n;
            const int gap = n > 1 ? 3 : 0;
            const int amp = text.Find(u'&');
            const bool tall = amp >= 0 && amp == text.GetLength() - 1;
            const int height = tall ? 40 : 20;
            r = RECT{0, Y - 5, W, Y + (tall ? 35 : 15)};
            advance = tall ? 50 : 30;
            for (int k = 0; k < n; ++k)
                DrawButton(dc, McPiece(text, k), k * b, Y - 5, b - gap, height, !greyed,
                           i == m_nPressedRow && m_dValue[i] == k + 1);
            break;
        }
        case TYPE_POSITION:
        case TYPE_POSITIONBALL:
        case ZV_POSITIONBALLFLAT:
            r = RECT{0, Y - 5, W, Y - 5 + W};
            advance = W + 10;
            if (type == TYPE_POSITION)
                DrawPositionPad(dc, i, r, greyed);
            else
                DrawBallPad(dc, i, type, r);
            break;
        case TYPE_INTEGER:
        {
            r = RECT{100, Y - 5, W, Y + 10};
            advance = 25;
            RECT caption{0, Y - 5, 95, Y + 10};
            dc->DrawText(text, &caption, DT_SINGLELINE | DT_VCENTER);
            const RECT box{r.left, r.top - 2, r.right, r.bottom + 2};
            if (!greyed)
                dc->FillSolidRect(&box, kMcField);
            McFrame(dc, box, greyed ? kMcGrey : kMcFieldFrame);
            CString number;
            number.Format(u"%d", McTrunc(m_dValue[i]));
            RECT inner{box.left + 5, box.top, box.right - 5, box.bottom};
            dc->DrawText(number, &inner, DT_SINGLELINE | DT_VCENTER);
            break;
        }
        case TYPE_MULTIEDIT:
        {
            const int h = std::max(measure(text), 40);
            r = RECT{0, Y - 5, W, Y - 5 + h};
            advance = h + 10;
            if (!greyed)
                dc->FillSolidRect(&r, kMcField);
            McFrame(dc, r, greyed ? kMcGrey : kMcFieldFrame);
            dc->SetTextColor(greyed ? kMcGrey : 0x202020);
            RECT inner{5, r.top + 2, W - 5, r.bottom};
            dc->DrawText(text, &inner, DT_WORDBREAK);
            break;
        }
        case TYPE_SPACE:
            r = RECT{0, Y - 5, W, McTrunc(Y - 5 + m_dMax[i])};
            advance = r.bottom - r.top;
            break;
        case ZV_POSITIONCLOSED:
        {
            r = RECT{0, Y - 5, W, Y + 15};
            advance = 30;
            CString caption;
            caption.Format(u"%s: %.2f, %.2f", text, m_dValue[i], m_dSpecial[i]);
            DrawButton(dc, caption, 0, Y - 5, W, 20, !greyed, i == m_nPressedRow);
            break;
        }
        case TYPE_IMGFILEBROWSER:
        {
            const int list = McTrunc(m_nCellHeight * m_dSpecial[i]);
            r = RECT{0, Y - 5, W, Y + 15 + list};
            advance = list + 30;
            DrawImageRow(dc, i, Y, W, greyed);
            break;
        }
        case kHorizontalOneOfMany:
            r = RECT{0, Y - 5, W, Y + 12};
            advance = 27;
            DrawRadioColumn(dc, i, Y, W, greyed);
            break;
        default:
            continue; // not a row type: no room, nothing drawn
        }
        a += advance;
        dc->SetTextColor(RGB(0, 0, 0));
        DrawRowMarks(dc, i, W);
    }

    const auto inflated = [](RECT r) { return RECT{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2}; };
    if (m_bHighlightCurrent && m_nCurrentRow >= 0 && m_nCurrentRow < count &&
        !::IsRectEmpty(&m_rcRow[m_nCurrentRow]))
        McTint(dc, inflated(m_rcRow[m_nCurrentRow]),
               [](COLORREF c)
               {
                   return RGB((200 * GetRValue(c) + 55 * 255) >> 8, (220 * GetGValue(c) + 35 * 255) >> 8,
                              (220 * GetBValue(c) + 35 * 255) >> 8);
               });
    if (m_nFlashRow >= 0 && m_nFlashRow < kRows && !::IsRectEmpty(&m_rcRow[m_nFlashRow]))
    {
        const int alpha = 247 - 8 * m_nFlashTicks;
        McTint(dc, inflated(m_rcRow[m_nFlashRow]),
               [alpha](COLORREF c) {
                   return RGB((alpha * GetRValue(c) + (255 - alpha) * 255) >> 8, GetGValue(c), GetBValue(c));
               });
    }
    m_nScrollMin = std::min(0, static_cast<int>(client.bottom) - a);
    m_rcThumb = RECT{};
    if (m_nScrollMin < 0)
        DrawScrollBar(dc, client);
    DrawLinkArrow(dc, client);
    dc->SelectObject(oldFont);
}

void CMultiControl::DrawSliderRow(CDC* dc, int row, int type, int Y, int W, BOOL greyed, int* advance)
{
    int style = 0;
    if (type == TYPE_SLIDER)
    {
        const double special = m_dSpecial[row];
        style = special == 10 ? 1 : special == 20 ? 2 : special == 30 ? 3 : special == 40 ? 4 : 0;
    }
    const bool compact = style == 1;
    m_rcRow[row] = compact ? RECT{0, Y + 6, W, Y + 17} : RECT{0, Y + 7, W, Y + 22};
    *advance = compact ? 32 : m_nSliderRowHeight;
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
    const int phase = row == m_nPressedRow && m_bDragging ? (m_ptPress[row].x - m_ptDrag[row].x) % 10 : 0;
    DrawSliderTrack(dc, 0, Y + 7, W, type == TYPE_SLIDER ? m_dValue[row] : m_dSpecial[row], min, max, !greyed,
                    style, phase);
}

void CMultiControl::DrawTypingBox(CDC* dc, int Y, int W)
{
    if (Y - 10 < 0)
        Y += 2; // a label cut by the top edge stays readable
    dc->FillSolidRect(W - 40, Y - 12, 44, 18, 0xDCDCDC);
    RECT label{0, Y - 10, W, Y + 10};
    const COLORREF ink = dc->GetTextColor();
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

void CMultiControl::DrawRadioColumn(CDC* dc, int row, int Y, int W, BOOL greyed)
{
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
}

void CMultiControl::DrawRowMarks(CDC* dc, int row, int W)
{
    const RECT& r = m_rcRow[row];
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
    m_rcThumb = RECT{body.left - 3, body.top - 2, body.right + 3, body.bottom + 2};
}

void CMultiControl::DrawLinkArrow(CDC* dc, const RECT& client)
{
    const int count = std::min(m_nRowCount, static_cast<int>(kRows));
    const int p = m_nPressedRow;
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
    McTint(dc, RECT{target.left - 2, target.top - 2, target.right + 2, target.bottom + 2},
           [](COLORREF c) { return RGB(GetRValue(c), GetGValue(c), (180 * GetBValue(c) + 75 * 255) >> 8); });
}
