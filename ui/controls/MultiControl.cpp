#include "ui/controls/MultiControl.h"

#include "imaging/ControlColors.h"
#include "ui/controls/BlackXYSliderInline.h"
#include "ui/controls/Gradient.h"
#include "ui/controls/MemDC2.h"

#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr COLORREF kMcGrey = 0xB4A7A2;  // text and frames of greyed rows
constexpr COLORREF kMcInk = 0x201F1E;   // check boxes, radio items
constexpr COLORREF kMcField = 0xDACFCB; // edit, number and drop-down boxes
constexpr COLORREF kMcFieldFrame = 0x404040;
constexpr COLORREF kMcMark = 0x525CE7; // Parameters Group marks
constexpr COLORREF kMcTrack = 0x968984;
constexpr int kMcScrollBar = 12;
constexpr int kMcMinThumb = 16;

int McTrunc(double v)
{
    return static_cast<int>(v);
}

// Piece k of a '|'-separated text; past the last piece the last one again.
CString McPiece(const CString& text, int k)
{
    int start = 0;
    for (int i = 0; i < k; ++i)
    {
        const int bar = text.Find(u'|', start);
        if (bar < 0)
            break;
        start = bar + 1;
    }
    const int end = text.Find(u'|', start);
    return end < 0 ? text.Mid(start) : text.Mid(start, end - start);
}

// Removes a final `mark` when it is also the first one; TRUE when it did.
BOOL McStripFinal(CString& caption, TCHAR mark)
{
    const int at = caption.Find(mark);
    if (at < 0 || at != caption.GetLength() - 1)
        return FALSE;
    caption = caption.Left(at);
    return TRUE;
}

void McFrame(CDC* dc, const RECT& r, COLORREF c)
{
    OutlineRect(dc, r, c);
}

// Recolours every pixel of r through `lift`, leaving pixels outside the surface alone.
template <typename F> void McTint(CDC* dc, const RECT& r, F lift)
{
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
        {
            const COLORREF c = dc->GetPixel(x, y);
            if (c == CLR_INVALID)
                continue;
            dc->SetPixel(x, y, lift(c));
        }
}
} // namespace

IMPLEMENT_DYNCREATE(CMultiControl, CWnd)

BEGIN_MESSAGE_MAP(CMultiControl, CWnd)
ON_MESSAGE(WM_PAINT, OnPaintMessage)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgndMessage)
END_MESSAGE_MAP()

CMultiControl::CMultiControl()
{
    for (int i = 0; i < kRows; ++i)
    {
        m_dMin[i] = 0;
        m_dMax[i] = 100;
        m_dSpecial[i] = 0;
        m_dValue[i] = 50;
        m_nType[i] = 0;
        m_bEnabled[i] = 1;
        m_bMarked[i] = 0;
    }
    m_strText[0] = u"Default";
}

CMultiControl::~CMultiControl() = default;

BOOL CMultiControl::CreateChild(const RECT& rect, CWnd* parent)
{
    if (!CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, kControlId))
        return FALSE;
    ShowWindow(SW_SHOW);
    m_szCreated = SIZE{rect.right - rect.left, rect.bottom - rect.top};
    m_pParent = parent;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Rows

void CMultiControl::SetRowCount(int n)
{
    if (n >= kRows)
        return;
    m_nRowCount = n;
    UpdateEnabledRows();
}

void CMultiControl::SetRowMarked(int row, BYTE marked)
{
    if (row >= 0 && row < kRows)
        m_bMarked[row] = marked ? 1 : 0;
}

void CMultiControl::SetRow(int row, LPCTSTR text, double value, double min, double max, BYTE type,
                           double special)
{
    if (row < 0 || row >= kRows)
        return;
    m_nHoverRow = -1;
    m_nButtonRow = -1;
    m_nTypingRow = -1;
    m_dTypingSaved = 0;
    m_nExpandedRow = -1;
    if (min == max)
        min = max - 0.1;
    m_dMin[row] = min;
    m_dMax[row] = max;
    m_dSpecial[row] = special;
    const int base = type >= kDisabledOffset ? type - kDisabledOffset : type;
    if (base == 13)
    {
        m_dMin[row] = 0;
        m_dMax[row] = 10;
    }
    m_strText[row] = text;
    m_nType[row] = type;
    m_bEnabled[row] = 1;
    if (base == 12)
        value = 0;
    SetValue(row, value);
    if (base == 5)
    {
        m_dValue[row] = 0;
        m_dMin[row] = 0;
        m_dMax[row] = 1;
    }
    else if (base == 23)
    {
        // The image browser keeps its entry and its visible count as given.
        m_dValue[row] = value;
        m_dSpecial[row] = special;
        m_dMin[row] = m_dMax[row] = 0;
    }
}

void CMultiControl::SetValue(int row, double value)
{
    if (row < 0 || row >= kRows)
        return;
    const double min = m_dMin[row], max = m_dMax[row];
    double r = max - min;
    if (value < min)
        value = min;
    if (value > max)
        value = max;
    const int type = m_nType[row];
    if (type == 14)
    {
        m_dValue[row] = value;
        m_dSpecial[row] = min + r * (std::log10(9.9 * (value - min) / r + 0.1) + 1.0) / 2.0;
    }
    else if (type == 13)
    {
        if (value == 0)
            value = 1;
        m_dValue[row] = value;
        m_dSpecial[row] = min + r * (std::log10(1.0 / value) + 1.0) / 2.0;
    }
    else if (type == 11)
    {
        if (max == min)
            r = 1;
        m_dValue[row] = value;
        m_dSpecial[row] = min + r * std::sqrt((value - min) / r);
    }
    else
    {
        m_dValue[row] = type == 12 ? 0 : value;
        if (type == 0 && m_dSpecial[row] > 999)
        {
            // Linked sliders follow, each within its own range.
            const int n = static_cast<int>(std::floor(m_dSpecial[row] * 0.001));
            for (int k = row + 1; k <= row + n && k < kRows; ++k)
                if (m_nType[k] == 0)
                    m_dValue[k] = std::max(m_dMin[k], std::min(value, m_dMax[k]));
        }
    }
}

void CMultiControl::SetPositionFromDrag(int row, double p)
{
    if (row < 0 || row >= kRows)
        return;
    const double min = m_dMin[row], max = m_dMax[row];
    double r = max - min;
    p = std::max(min, std::min(p, max));
    const int type = m_nType[row];
    if (type != 11 && type != 13 && type != 14)
    {
        m_dValue[row] = p;
        return;
    }
    m_dSpecial[row] = p;
    const double t = 2.0 * (p - min) / r - 1.0;
    const auto hundredths = [](double x) { return std::floor(100.0 * x + 0.5) / 100.0; };
    if (type == 14)
        m_dValue[row] = min + r * (hundredths(std::pow(10.0, t)) - 0.1) / 9.9;
    else if (type == 13)
        m_dValue[row] = hundredths(std::pow(10.0, -t));
    else
    {
        if (max == min)
            r = 1;
        const double f = (p - min) / r;
        m_dValue[row] = min + r * f * f;
    }
}

double CMultiControl::GetValue(int row) const
{
    return row >= 0 && row < kRows ? m_dValue[row] : 0.0;
}

BYTE CMultiControl::GetRowType(int row) const
{
    return row >= 0 && row < kRows ? m_nType[row] : 0;
}

CString CMultiControl::GetRowText(int row) const
{
    return row >= 0 && row < kRows ? m_strText[row] : CString();
}

double CMultiControl::GetRowSpecial(int row) const
{
    return row >= 0 && row < kRows ? m_dSpecial[row] : 0.0;
}

void CMultiControl::SetCurrentRow(int row)
{
    if (row >= 0 && row < m_nRowCount)
        m_nCurrentRow = row;
}

int CMultiControl::BaseType(int row) const
{
    const int type = m_nType[row];
    return type >= kDisabledOffset ? type - kDisabledOffset : type;
}

CString CMultiControl::GetValueText(int row) const
{
    CString text;
    if (row < 0 || row >= m_nRowCount || row >= kRows)
        return text;
    const int type = BaseType(row);
    const double v = m_dValue[row], min = m_dMin[row], max = m_dMax[row];
    if (type == 0)
    {
        if (m_dSpecial[row] == 1 || max >= 100)
            text.Format(u"%d", McTrunc(v));
        else
            text.Format(max - min > 1 ? u"%.2f" : u"%.3f", v);
    }
    else if (type == 11 || type == 13 || type == 14)
        text.Format(max - min > 1 ? u"%.2f" : u"%.3f", v);
    return text;
}

void CMultiControl::UpdateEnabledRows()
{
    const int count = std::min(m_nRowCount, static_cast<int>(kRows));
    for (int i = 0; i < count; ++i)
        m_bEnabled[i] = 1;
    for (int j = 0; j < count; ++j)
    {
        const int type = BaseType(j);
        const bool ticked = m_dValue[j] == m_dMax[j];
        if (type == 6 && j < kRows - 1)
        {
            const BYTE on = (ticked != (m_dSpecial[j] < 0)) ? 1 : 0;
            for (int k = j + 1; k < count; ++k)
                m_bEnabled[k] = on;
        }
        else if (type == 18 || type == 1)
        {
            int n = McTrunc(m_dSpecial[j]);
            if (n == 0)
                continue;
            const bool inverted = n < 0;
            n = std::abs(n);
            const int last = n - 1;
            if (last < 0 || last >= kRows || last == j)
                continue;
            const BYTE on = (ticked != inverted) ? 1 : 0;
            if (type == 1)
                m_bEnabled[last] = on;
            else
                for (int k = j + 1; k <= last; ++k)
                    m_bEnabled[k] = on;
        }
    }
}

BOOL CMultiControl::WindowEnabled() const
{
    return !m_hWnd || IsWindowEnabled();
}

BOOL CMultiControl::IsRowEnabled(int row) const
{
    if (row < 0 || row >= kRows || m_nType[row] == kPlaceholder)
        return FALSE;
    return WindowEnabled() && m_bEnabled[row] && m_nType[row] < kDisabledOffset;
}

void CMultiControl::EnsureCurrentRowVisible()
{
    if (!m_hWnd)
        return;
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    if (m_nCurrentRow < 0 || m_nCurrentRow >= kRows)
        return;
    RECT client;
    GetClientRect(&client);
    const int height = client.bottom - client.top;
    // The rectangle is where the last paint put the row, already scrolled: move
    // the content up by the part below the client area, and 10 pixels more.
    const int bottom = m_rcRow[m_nCurrentRow].bottom;
    if (bottom > height)
        m_nScroll = std::clamp(m_nScroll + height - bottom - 10, std::min(m_nScrollMin, 0), 0);
}

void CMultiControl::Redraw()
{
    if (!m_hWnd)
        return;
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    InvalidateRect(nullptr);
}

// ---------------------------------------------------------------------------
// Painting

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
        case 0:
        case 11:
        case 13:
        case 14:
            DrawSliderRow(dc, i, type, Y, W, greyed, &advance);
            break;
        case 1:
        case 6:
        case 18:
        {
            r = RECT{0, Y - 5, W, Y + 15};
            const bool nextIsBox = i + 1 < count && (m_nType[i + 1] == 1 || m_nType[i + 1] == 151);
            advance = nextIsBox ? 20 : 25;
            DrawCheckBox(dc, r, W, text, m_dValue[i] == m_dMax[i], greyed);
            break;
        }
        case 2:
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
        case 3:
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
        case 4:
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
        case 5:
            r = RECT{0, Y - 5, W, Y + 10};
            advance = 25;
            break;
        case 7:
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
        case 8:
            r = RECT{0, Y - 5, W, Y + 15};
            advance = 26;
            DrawCombo(dc, i, r, W, McPiece(text, McTrunc(m_dValue[i])), greyed, m_dSpecial[i] == 1,
                      greyed ? 0xC7C0BE : RGB(0, 0, 0));
            break;
        case 9:
            r = RECT{0, Y - 5, W, Y + 15};
            advance = 25;
            if (greyed)
                McFrame(dc, r, kMcGrey);
            else
                DrawCombo(dc, i, r, W, text, FALSE, FALSE, WindowEnabled() ? RGB(0, 0, 0) : 0xC7C0BE);
            break;
        case 10:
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
        case 12:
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
        case 15:
        case 20:
        case 21:
            r = RECT{0, Y - 5, W, Y - 5 + W};
            advance = W + 10;
            if (type == 15)
                DrawPositionPad(dc, i, r, greyed);
            else
                DrawBallPad(dc, i, type, r);
            break;
        case 16:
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
        case 17:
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
        case 19:
            r = RECT{0, Y - 5, W, McTrunc(Y - 5 + m_dMax[i])};
            advance = r.bottom - r.top;
            break;
        case 22:
        {
            r = RECT{0, Y - 5, W, Y + 15};
            advance = 30;
            CString caption;
            caption.Format(u"%s: %.2f, %.2f", text, m_dValue[i], m_dSpecial[i]);
            DrawButton(dc, caption, 0, Y - 5, W, 20, !greyed, i == m_nPressedRow);
            break;
        }
        case 23:
        {
            const int list = McTrunc(m_nCellHeight * m_dSpecial[i]);
            r = RECT{0, Y - 5, W, Y + 15 + list};
            advance = list + 30;
            break;
        }
        case 24:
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
    if (type == 0)
    {
        const double special = m_dSpecial[row];
        style = special == 10 ? 1 : special == 20 ? 2 : special == 30 ? 3 : special == 40 ? 4 : 0;
    }
    const bool compact = style == 1;
    m_rcRow[row] = compact ? RECT{0, Y + 6, W, Y + 17} : RECT{0, Y + 7, W, Y + 22};
    *advance = compact ? 32 : m_nSliderRowHeight;
    const double min = m_dMin[row], max = m_dMax[row];
    // A symmetric slider near its centre shows exactly 0.
    if (type == 0 && -min == max && m_dValue[row] > -0.01 && m_dValue[row] < 0.01)
        m_dValue[row] = 0;
    RECT label{0, Y - 10, W, Y + 10};
    dc->DrawText(m_strText[row], &label, DT_SINGLELINE);
    dc->DrawText(GetValueText(row), &label, DT_SINGLELINE | DT_RIGHT);
    const int phase = row == m_nPressedRow && m_bDragging ? (m_ptPress[row].x - m_ptDrag[row].x) % 10 : 0;
    DrawSliderTrack(dc, 0, Y + 7, W, type == 0 ? m_dValue[row] : m_dSpecial[row], min, max, !greyed, style,
                    phase);
}

void CMultiControl::BuildHueStrip(int width)
{
    if (width <= 9 || width == m_nHueStripWidth)
        return;
    m_HueStrip.assign(static_cast<size_t>(width) * 3, 0);
    for (int i = 0; i < width; ++i)
    {
        float r, g, b;
        HSLToRGB(static_cast<float>(i) * 360.0f / static_cast<float>(width), 300.0f, 220.0f, r, g, b);
        // Mixed 60/40 with the control's background, so the strip sits in the theme.
        BYTE* p = &m_HueStrip[static_cast<size_t>(i) * 3];
        p[0] = static_cast<BYTE>(r * 0.6 + 52.8);
        p[1] = static_cast<BYTE>(g * 0.6 + 54.8);
        p[2] = static_cast<BYTE>(b * 0.6 + 60.0);
    }
    m_nHueStripWidth = width;
}

void CMultiControl::DrawSliderTrack(CDC* dc, int x, int y, int width, double value, double min, double max,
                                    BOOL enabled, int style, int phase)
{
    int h = 15;
    if (style == 1)
    {
        h = 11;
        --y;
    }
    dc->FillSolidRect(x, y, width, h, kMcTrack);
    if (enabled && (style == 2 || style == 4))
    {
        BuildHueStrip(width);
        if (m_nHueStripWidth == width)
        {
            // The shifted strip's upper half shows the hue turned by the value (degrees).
            const int shift = style == 4 ? McTrunc(value * (-1.0 / 180.0) * (width / 2)) : 0;
            for (int line = 0; line < h; ++line)
            {
                if (style == 4 && line == 7)
                {
                    dc->FillSolidRect(x, y + 7, width, 1, RGB(80, 85, 100));
                    continue;
                }
                const int s = style == 4 && line < 7 ? shift : 0;
                for (int col = 0; col < width; ++col)
                {
                    const int at = ((width + col + s) % width + width) % width;
                    const BYTE* p = &m_HueStrip[static_cast<size_t>(at) * 3];
                    dc->SetPixel(x + col, y + line, RGB(p[0], p[1], p[2]));
                }
            }
        }
    }
    else if (enabled)
    {
        const COLORREF edge = style == 0 ? 0x65554E : 0xB18764;
        const COLORREF centre = style == 0 ? 0xC8BCB9 : 0xDCBCB9;
        const int mid = x + width / 2;
        const auto band = [&](int top, int bottom, COLORREF e, COLORREF c)
        {
            DrawGradient(dc, RECT{x, top, mid, bottom}, e, c, 1);
            DrawGradient(dc, RECT{mid, top, x + width, bottom}, c, e, 1);
        };
        band(y, y + 2, 0x8D7D76, 0xDCD0CD);
        band(y + 2, y + h - 1, edge, centre);
        band(y + h - 1, y + h, 0x51413A, 0xA09491);
    }
    const double span = max - min == 0 ? 1.0 : max - min;
    int knob = x + 1 + McTrunc((width - 2) / span * (value - min));
    knob = std::max(x + 1, std::min(knob, x + width - 2));
    if (enabled && (style == 0 || style == 1 || style == 3))
    {
        // Seventeen grooves around a half turn of a drum; they roll with the drag.
        for (int k = 5; k <= 165; k += 10)
        {
            const double phi = (k + phase) * 3.1415926535 / 180.0;
            const int col = McTrunc(x + std::cos(phi) * width * 0.5 + width / 2);
            if (col <= x || col >= x + width - 1)
                continue;
            const int g = std::max(0, McTrunc(std::sin(phi) * 128));
            dc->FillSolidRect(col, y + 1, 1, h - 2, RGB(g, g, g));
        }
    }
    dc->FillSolidRect(knob, y + 1, 1, h - 1, enabled ? 0x0000FF : 0x796962);
    if (-min == max && style != 2)
    {
        // Symmetric range: a bar from the centre to the knob shows the sign.
        const int c = x + width / 2;
        const int end = knob == c + 1 ? c + 2 : knob;
        const COLORREF bar = !enabled ? 0x796962 : knob > c ? 0x527464 : knob < c ? 0x616174 : 0x695952;
        const int from = std::min(c + 1, end), to = std::max(c + 1, end);
        dc->FillSolidRect(from, y - 4, to - from, 2, bar);
        dc->FillSolidRect(c, y - 5, 1, 3, 0x55453E);
    }
    if (enabled)
        McFrame(dc, RECT{x, y - 1, x + width, y + h + 1}, 0x19191C);
    else
        McFrame(dc, RECT{x, y, x + width, y + h}, 0xAA9E9B);
}

void CMultiControl::DrawCheckBox(CDC* dc, const RECT& row, int right, const CString& text, BOOL ticked,
                                 BOOL greyed)
{
    const COLORREF ink = greyed ? kMcGrey : kMcInk;
    const RECT box{row.left, row.top + 2, row.left + 12, row.top + 14};
    if (!greyed)
        DrawGradient(dc, box, ticked ? 0xF3CAA9 : 0xBFB6B3, ticked ? 0xB77944 : 0x948884, 0);
    McFrame(dc, box, ink);
    if (ticked)
    {
        static constexpr POINT tick[] = {{2, 3}, {2, 4}, {2, 5}, {3, 4}, {3, 5}, {3, 6}, {4, 5},
                                         {4, 6}, {4, 7}, {5, 4}, {5, 5}, {5, 6}, {6, 3}, {6, 4},
                                         {6, 5}, {7, 2}, {7, 3}, {7, 4}, {8, 1}, {8, 2}, {8, 3}};
        for (const POINT& p : tick)
            dc->SetPixel(box.left + 1 + p.x, box.top + 1 + p.y, ink);
    }
    dc->SetTextColor(ink);
    RECT caption{24, row.top + 1, right - 5, row.bottom};
    dc->DrawText(text, &caption, DT_SINGLELINE);
}

void CMultiControl::DrawRadioBox(CDC* dc, int x, int top, BOOL selected, BOOL greyed, COLORREF ink)
{
    // Draws into r without touching its four corner pixels.
    const auto cornersKept = [dc](const RECT& r, auto draw)
    {
        const POINT at[4] = {
            {r.left, r.top}, {r.right - 1, r.top}, {r.left, r.bottom - 1}, {r.right - 1, r.bottom - 1}};
        COLORREF kept[4];
        for (int k = 0; k < 4; ++k)
            kept[k] = dc->GetPixel(at[k].x, at[k].y);
        draw();
        for (int k = 0; k < 4; ++k)
            if (kept[k] != CLR_INVALID)
                dc->SetPixel(at[k].x, at[k].y, kept[k]);
    };
    const RECT box{x + 1, top + 3, x + 11, top + 13};
    cornersKept(box,
                [&]
                {
                    if (!greyed)
                        DrawGradient(dc, box, selected ? 0xF3CAA9 : 0xBFB6B3, selected ? 0xB77944 : 0x948884,
                                     0);
                    McFrame(dc, box, ink);
                });
    if (selected)
    {
        const RECT dot{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
        cornersKept(dot, [&] { dc->FillSolidRect(&dot, ink); });
    }
}

void CMultiControl::DrawChoiceItem(CDC* dc, const RECT& item, const CString& caption, BOOL selected,
                                   BOOL boxed, BOOL greyed, int right)
{
    const COLORREF ink = greyed ? kMcGrey : kMcInk;
    if (!boxed)
    {
        DrawRadioBox(dc, item.left, item.top, selected, greyed, ink);
        dc->SetTextColor(ink);
        RECT text{24, item.top + 1, right - 5, item.bottom};
        dc->DrawText(caption, &text, DT_SINGLELINE);
        return;
    }
    if (greyed)
    {
        McFrame(dc, item, kMcGrey);
        dc->SetTextColor(kMcGrey);
        RECT text{0, item.top + 1, right - 5, item.bottom};
        dc->DrawText(caption, &text, DT_SINGLELINE);
        return;
    }
    dc->FillSolidRect(&item, selected ? 0xB27B4B : 0xE6D9D4);
    dc->SetTextColor(selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
    RECT text{5, item.top + 1, right - 13, item.bottom};
    dc->DrawText(caption, &text, DT_SINGLELINE);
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

void CMultiControl::DrawCombo(CDC* dc, int row, const RECT& r, int W, const CString& caption, BOOL greyed,
                              BOOL stepper, COLORREF arrow)
{
    const RECT box{r.left, r.top, r.right - ::GetSystemMetrics(SM_CXVSCROLL), r.bottom};
    if (!greyed)
        dc->FillSolidRect(&box, kMcField);
    McFrame(dc, box, greyed ? kMcGrey : kMcFieldFrame);
    dc->SetTextColor(greyed ? kMcGrey : RGB(0, 0, 0));
    RECT text{box.left + 4, r.top + 1, box.right - 5, r.bottom + 1};
    dc->DrawText(caption, &text, DT_SINGLELINE | DT_VCENTER);

    const RECT drop{box.right + 4, r.top, W, r.bottom};
    if (!greyed)
        dc->FillSolidRect(&drop, 0xE99856);
    const int cx = (drop.left + drop.right - 4) / 2, cy = (drop.top + drop.bottom - 2) / 2;
    dc->FillSolidRect(cx, cy, 5, 1, arrow);
    dc->FillSolidRect(cx + 1, cy + 1, 3, 1, arrow);
    dc->FillSolidRect(cx + 2, cy + 2, 1, 1, arrow);
    McFrame(dc, drop, greyed ? kMcGrey : kMcFieldFrame);
    if (!stepper)
        return;

    const int w = drop.right - drop.left;
    const RECT step{drop.left - w - 11, r.top, drop.right - w + 1, r.bottom};
    const int mid = (step.left + step.right) / 2;
    if (!greyed)
    {
        dc->FillSolidRect(&step, 0xB6AEAC);
        if (row == m_nPressedRow && (m_nStepperHalf == 1 || m_nStepperHalf == 2))
        {
            const RECT half = m_nStepperHalf == 1 ? RECT{step.left, step.top, mid, step.bottom}
                                                  : RECT{mid, step.top, step.right, step.bottom};
            dc->FillSolidRect(&half, 0xC7A884);
        }
        dc->Draw3dRect(&step, 0x414140, 0x404040);
    }
    const int ay = (step.top + step.bottom) / 2;
    const int lx = (step.left + mid) / 2, rx = (mid + step.right) / 2;
    for (int k = 0; k < 3; ++k)
    {
        const int half = k; // columns 1, 3 and 5 pixels high
        dc->FillSolidRect(lx - 1 + k, ay - half, 1, 2 * half + 1, 0x404040);
        dc->FillSolidRect(rx + 1 - k, ay - half, 1, 2 * half + 1, 0x404040);
    }
    dc->FillSolidRect(mid, step.top + 1, 1, step.bottom - step.top - 2, 0x787878);
}

void CMultiControl::DrawButton(CDC* dc, CString caption, int x, int y, int width, int height, BOOL enabled,
                               BOOL pressed)
{
    enum
    {
        Plain,
        Blue,
        Red
    };
    int look = Plain;
    if (McStripFinal(caption, u'*'))
        look = Red;
    if (McStripFinal(caption, u'~'))
        look = Blue;
    if (McStripFinal(caption, u'&'))
        look = Blue;
    struct Scheme
    {
        COLORREF top, bottom, outer, inner;
        bool hasInner;
    };
    static constexpr Scheme disabled{0xA79B97, 0x82746F, 0x4C433F, 0x948580, true};
    static constexpr Scheme up[3] = {{0xD5CFCD, 0x8B817D, 0x201F1E, 0xB0A39F, true},
                                     {0xEFD8C0, 0xB08C62, 0x201F1E, 0xE6BC8C, true},
                                     {0xB6B5E7, 0x7673BD, 0x201F1E, 0x8C8FE7, true}};
    static constexpr Scheme down[3] = {{0xEFD8C0, 0xB08C62, 0x201F1E, 0, false},
                                       {0xE0CDAE, 0xB77844, 0x201F1E, 0xECA56A, true},
                                       {0xA5A9DE, 0x5952BD, 0x201F1E, 0x6B6DEF, true}};
    const Scheme& s = !enabled ? disabled : pressed ? down[look] : up[look];
    const RECT outer{x, y, x + width, y + height};
    RECT inner{x + 1, y + 1, x + width - 1, y + height - 1};
    DrawGradient(dc, outer, s.top, s.bottom, 0);
    McFrame(dc, outer, s.outer);
    if (s.hasInner)
        McFrame(dc, inner, s.inner);
    dc->SetTextColor(enabled ? RGB(0, 0, 0) : 0xAAA09C);
    dc->DrawText(caption, &inner, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

void CMultiControl::DrawRoundBox(CDC* dc, const RECT& r, COLORREF fill, COLORREF pen)
{
    CBrush brush(fill);
    CPen line(PS_SOLID, 1, pen);
    HGDIOBJ oldBrush = dc->SelectObject(brush.m_hObject);
    HGDIOBJ oldPen = dc->SelectObject(line.m_hObject);
    dc->RoundRect(r.left, r.top, r.right, r.bottom, 15, 15);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

void CMultiControl::DrawPositionPad(CDC* dc, int row, const RECT& r, BOOL greyed)
{
    const bool pressed = row == m_nPressedRow;
    const COLORREF border = greyed ? kMcGrey : 0x462C12;
    DrawRoundBox(dc, r, greyed ? kMcGrey : pressed ? 0xA68C72 : 0x9C8268, border);
    if (greyed)
        return;
    const double min = m_dMin[row], max = m_dMax[row];
    const double fx = (m_dValue[row] - min) / (max - min);
    const double fy = (m_dSpecial[row] - min) / (max - min);
    const int width = r.right - r.left, height = r.bottom - r.top;
    const int px = McTrunc(r.left + 10 + (width - 20) * fx);
    const int py = McTrunc(r.top + 10 + (height - 20) * fy);
    {
        CPen dots(PS_DOT, 1, 0x363636);
        HGDIOBJ oldPen = dc->SelectObject(dots.m_hObject);
        dc->MoveTo(r.left, py);
        dc->LineTo(r.right, py);
        dc->MoveTo(px, r.top);
        dc->LineTo(px, r.bottom);
        dc->SelectObject(oldPen);
    }
    const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    if (pressed)
    {
        dc->SetTextColor(ctrl ? 0x30284A : RGB(0, 0, 0));
        CString text;
        text.Format(u"%.2f", m_dValue[row]);
        RECT at = fy < 0.2 ? RECT{r.left + 10, py + 5, r.right, py + 25}
                           : RECT{r.left + 10, py - 25, r.right, py - 5};
        dc->DrawText(text, &at, DT_SINGLELINE | DT_VCENTER);
        text.Format(u"%.2f", m_dSpecial[row]);
        at = RECT{fx > 0.85 ? px - 35 : px + 10, r.top + 5, r.right, r.top + 25};
        dc->DrawText(text, &at, DT_SINGLELINE | DT_VCENTER);
        if (!ctrl && fy < 0.85 && max > 1)
        {
            dc->SetTextColor(0x715F4D);
            RECT pad = r;
            dc->DrawText(u"Ctrl - Edit Fractions", &pad, DT_SINGLELINE | DT_BOTTOM | DT_CENTER);
        }
        dc->SetTextColor(RGB(0, 0, 0));
    }
    if (ctrl)
    {
        // The fractional parts, for fine placement within one unit.
        const int qx = McTrunc(r.left + 10 + (width - 20) * (m_dValue[row] - McTrunc(m_dValue[row])));
        const int qy = McTrunc(r.top + 10 + (height - 20) * (m_dSpecial[row] - McTrunc(m_dSpecial[row])));
        DrawRoundBox(dc, RECT{qx - 8, qy - 8, qx + 8, qy + 8}, 0x9C8259, border);
    }
    DrawRoundBox(dc, RECT{px - 8, py - 8, px + 8, py + 8}, 0x9C82BD, border);
}

void CMultiControl::DrawBallPad(CDC* dc, int row, int type, const RECT& r)
{
    CBlackXYSliderInline pad;
    pad.AddMarker(0, 255, 0x0000FF);
    pad.AddMarker(255, 255, 0xFF0000);
    pad.AddMarker(127, 0, 0x00FF00);
    pad.m_bColorFromPosition = 1;
    pad.m_bSphere = type == 20 ? 1 : 0;
    pad.m_bCrossHair = type == 21 ? 1 : 0;
    const double span = m_dMax[row] - m_dMin[row];
    const int width = r.right - r.left, height = r.bottom - r.top;
    pad.SetBitmapSize(width, height);
    pad.SetValue(McTrunc((m_dValue[row] - m_dMin[row]) / span * 255),
                 McTrunc((m_dSpecial[row] - m_dMin[row]) / span * 255));
    pad.Draw(dc, r.left, r.top, width, height);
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
    if (p < 0 || p >= count || BaseType(p) != 24 || m_dSpecial[p] < 50 || m_dSpecial[p] >= 70)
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
