#include "ui/controls/MultiControl.h"

#include "imaging/ColorModel.h"
#include "ui/controls/BlackXYSliderInline.h"
#include "ui/controls/Gradient.h"
#include "ui/controls/InPlaceComboBox.h"
#include "ui/controls/InplaceEdit.h"
#include "ui/controls/MemDC2.h"

#include "imaging/FileProblem.h"
#include "imaging/ISImageEx.h"
#include "platform/files/Paths.h"
#include "platform/gdi/Fonts.h"
#include "platform/ui/FileDialog.h"
#include "platform/toolkit/ColorPopup.h"
#include "platform/ui/AppMessages.h"

#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/Input.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Paint.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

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
ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
ON_MESSAGE(WM_MOUSEMOVE, OnMouseMove)
ON_MESSAGE(WM_LBUTTONUP, OnLButtonUp)
ON_MESSAGE(WM_RBUTTONDOWN, OnRButtonDown)
ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheelMessage)
ON_MESSAGE(WM_TIMER, OnTimerMessage)
ON_MESSAGE(WM_INPLACE_CHANGE, OnInplaceChange)
ON_MESSAGE(WM_INPLACE_ENDEDIT, OnInplaceEndEdit)
ON_MESSAGE(WM_INPLACE_SELECT, OnInplaceSelect)
ON_MESSAGE(WM_XTP_COLORSELECT, OnColorSelected)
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
        // The image browser keeps its visible count as given, lists its folder
        // and selects its file there; a file not among the entries selects none.
        m_dSpecial[row] = special;
        m_dMin[row] = m_dMax[row] = 0;
        m_nFirstEntry = m_nFirstVisibleEntry = 0;
        m_strText[row] = ResolveImageFile(m_strText[row]);
        m_dValue[row] = -1;
        SelectBrowserEntry(row);
        m_dMax[row] = static_cast<double>(m_arrImageFiles.GetSize());
        if (m_dValue[row] > m_dMax[row] - 1)
            m_dValue[row] = -1;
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
            DrawFileRow(dc, i, Y, W, greyed);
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
            DrawImageRow(dc, i, Y, W, greyed);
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
    // The first row's label starts above the control; unscrolled, it is drawn from the
    // top edge so that no line of its letters is cut off.
    RECT label{0, m_nScroll == 0 ? std::max(Y - 10, 0) : Y - 10, W, Y + 10};
    dc->DrawText(m_strText[row], &label, DT_SINGLELINE);
    if (row == m_nTypingRow)
        DrawTypingBox(dc, Y, W);
    else
        dc->DrawText(GetValueText(row), &label, DT_SINGLELINE | DT_RIGHT);
    const int phase = row == m_nPressedRow && m_bDragging ? (m_ptPress[row].x - m_ptDrag[row].x) % 10 : 0;
    DrawSliderTrack(dc, 0, Y + 7, W, type == 0 ? m_dValue[row] : m_dSpecial[row], min, max, !greyed, style,
                    phase);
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

// ---------------------------------------------------------------------------
// Input and notifications

namespace
{
bool McHit(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool McIsSliderType(int type)
{
    return type == 0 || type == 11 || type == 13 || type == 14;
}

constexpr UINT_PTR kMcFlashTimer = 1;
constexpr UINT kMcFlashTick = 100;
constexpr int kMcFlashTicksToCommit = 10; // committed on the tick after the tenth
constexpr int kMcTypedLimit = 6;
} // namespace

void CMultiControl::NotifyParent(int code)
{
    if (!m_hWnd)
        return;
    const HWND parent = ::GetParent(m_hWnd);
    if (!parent)
        return;
    int high = 0;
    if (m_nPressedRow >= 0 && m_nPressedRow < kRows)
        high = McTrunc(m_dValue[m_nPressedRow]) & 0xFFFF;
    ::PostMessage(parent, WM_HSCROLL, MAKEWPARAM(code, high), reinterpret_cast<LPARAM>(m_hWnd));
}

int CMultiControl::TakeChangedRow()
{
    const int row = m_nChangedRow;
    m_nChangedRow = -1;
    return row;
}

void CMultiControl::StartTyping(int row)
{
    m_nCurrentRow = row;
    m_nTypingRow = row;
    m_dTypingSaved = m_dValue[row];
    m_strTyped = GetValueText(row);
    m_bTypingFresh = TRUE;
}

void CMultiControl::EndTyping()
{
    m_nTypingRow = -1;
    m_strTyped.Empty();
    m_bTypingFresh = FALSE;
}

double CMultiControl::TypedNumber() const
{
    // The buffer never holds more than the typing limit; read only that much.
    std::string digits;
    const int n = std::min(m_strTyped.GetLength(), kMcTypedLimit);
    for (int i = 0; i < n; ++i)
        digits.push_back(static_cast<char>(m_strTyped[i] < 128 ? m_strTyped[i] : '?'));
    return std::strtod(digits.c_str(), nullptr);
}

void CMultiControl::TypeKey(UINT vk)
{
    const int row = m_nTypingRow;
    if (vk == VK_RETURN)
    {
        m_nCurrentRow = row;
        EndTyping();
        NotifyParent(8);
        return;
    }
    if (vk == VK_ESCAPE)
    {
        SetValue(row, m_dTypingSaved);
        EndTyping();
        NotifyParent(8);
        return;
    }
    if (vk == VK_BACK)
    {
        if (!m_strTyped.IsEmpty())
            m_strTyped = m_strTyped.Left(m_strTyped.GetLength() - 1);
        m_bTypingFresh = FALSE;
        SetValue(row, TypedNumber());
        return;
    }
    const UINT ch = ::MapVirtualKey(vk, MAPVK_VK_TO_CHAR);
    if ((ch >= '0' && ch <= '9') || ch == '-' || ch == '.')
    {
        if (m_bTypingFresh)
        {
            m_strTyped.Empty();
            m_bTypingFresh = FALSE;
        }
        if (m_strTyped.GetLength() < kMcTypedLimit)
            m_strTyped += static_cast<TCHAR>(ch);
        SetValue(row, TypedNumber());
    }
}

BOOL CMultiControl::PreTranslateMessage(MSG* msg)
{
    // Only keys meant for the control itself: its in-place editors keep theirs.
    if (msg->message != WM_KEYDOWN || !m_hWnd || msg->hwnd != m_hWnd || !IsWindowEnabled())
        return CWnd::PreTranslateMessage(msg);
    const UINT vk = static_cast<UINT>(msg->wParam);
    if (m_nTypingRow >= 0 && m_nTypingRow < kRows)
    {
        TypeKey(vk);
        Invalidate(FALSE);
        return TRUE;
    }
    const int row = m_nCurrentRow;
    if (vk != VK_ESCAPE && row >= 0 && row < m_nRowCount && IsRowEnabled(row) && McIsSliderType(BaseType(row)))
    {
        StartTyping(row);
        const UINT ch = ::MapVirtualKey(vk, MAPVK_VK_TO_CHAR);
        if ((ch >= '0' && ch <= '9') || ch == '-' || ch == '.')
            TypeKey(vk);
        Invalidate(FALSE);
        return TRUE;
    }
    return CWnd::PreTranslateMessage(msg);
}

void CMultiControl::StartDrag(int row, POINT p)
{
    const int type = BaseType(row);
    m_bDragging = TRUE;
    m_ptPress[row] = m_ptDrag[row] = p;
    if (type == 0 && (m_dSpecial[row] == 20 || m_dSpecial[row] == 40))
    {
        // Hue strips jump to the pointer first.
        const RECT& r = m_rcRow[row];
        const int width = std::max(1, static_cast<int>(r.right - r.left));
        const double v = m_dMin[row] + (m_dMax[row] - m_dMin[row]) / width * (p.x - r.left);
        m_dValue[row] = std::clamp(v, m_dMin[row], m_dMax[row]);
        m_dDragStart = m_dValue[row];
        NotifyParent(5);
        Redraw();
    }
    else
        m_dDragStart = type == 11 || type == 13 || type == 14 ? m_dSpecial[row] : m_dValue[row];
    SetCapture();
}

void CMultiControl::SetPadFromPoint(int row, POINT p, BOOL ctrl)
{
    const RECT& r = m_rcRow[row];
    const double min = m_dMin[row], max = m_dMax[row];
    const double w = static_cast<double>(r.right - r.left - 20), h = static_cast<double>(r.bottom - r.top - 20);
    const double fx = w != 0 ? (p.x - r.left - 10) / w : 0.0;
    const double fy = h != 0 ? (p.y - r.top - 10) / h : 0.0;
    if (ctrl)
    {
        // Ctrl edits the fractional parts only.
        m_dValue[row] = std::clamp(std::trunc(m_dValue[row]) + std::clamp(fx, 0.0, 0.999), min, max);
        m_dSpecial[row] = std::clamp(std::trunc(m_dSpecial[row]) + std::clamp(fy, 0.0, 0.999), min, max);
    }
    else
    {
        m_dValue[row] = std::clamp(min + (max - min) * fx, min, max);
        m_dSpecial[row] = std::clamp(min + (max - min) * fy, min, max);
    }
}

void CMultiControl::OpenEdit(int row, const RECT& rect, const CString& text, BOOL numeric, BOOL multiline)
{
    auto* edit = new CInplaceEdit;
    edit->m_nRowId = row;
    edit->m_bNumeric = numeric ? 1 : 0;
    edit->m_nMin = 0;
    edit->m_nMax = 0; // no upper limit while typing; the row's range applies at the end
    m_nEditRow = row;
    const BOOL made = multiline ? edit->CreateMultiline(rect, this, text) : edit->Create(rect, this, text);
    if (!made)
    {
        delete edit;
        m_nEditRow = -1;
    }
}

void CMultiControl::OpenCombo(int row, const CStringArray& items, int current)
{
    m_nComboRow = row;
    new CInPlaceComboBox(this, m_rcRow[row], items, current);
}

void CMultiControl::OpenColorPopup(int row)
{
    const RECT& r = m_rcRow[row];
    POINT corners[2] = {{r.right - 85, r.top}, {r.right, r.bottom}};
    ::ClientToScreen(m_hWnd, &corners[0]);
    ::ClientToScreen(m_hWnd, &corners[1]);
    m_nColorRow = row;
    auto* popup = new CColorPopup;
    const RECT area{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    const auto colour = [](double v) { return static_cast<COLORREF>(static_cast<long long>(v)); };
    if (!popup->Create(area, this, CPS_XTP_SELFDELETE | CPS_XTP_MORECOLORS, colour(m_dValue[row]),
                       colour(m_dSpecial[row])))
    {
        delete popup;
        return;
    }
    popup->SetFocus();
}

void CMultiControl::LoadFontList()
{
    if (m_arrFonts.GetSize() > 0)
        return;
    std::vector<CString> names;
    for (CString face : gf::InstalledFontFamilies())
    {
        face.Remove(u'@');
        if (face.IsEmpty())
            continue;
        const bool known = std::any_of(names.begin(), names.end(),
                                       [&](const CString& n) { return n.CompareNoCase(face) == 0; });
        if (!known)
            names.push_back(face);
    }
    std::stable_sort(names.begin(), names.end(), [](const CString& a, const CString& b) { return a.Compare(b) < 0; });
    m_arrFonts.Add(u"Default");
    for (const CString& n : names)
        m_arrFonts.Add(n);
}

void CMultiControl::ClickRow(int row, POINT p, BOOL ctrl)
{
    const RECT& r = m_rcRow[row];
    const int type = BaseType(row);
    switch (type)
    {
    case 19:
        break;
    case 15:
    case 20:
    case 21:
        SetPadFromPoint(row, p, ctrl);
        NotifyParent(5);
        Redraw();
        StartDrag(row, p);
        break;
    case 4:
        if (McHit(RECT{r.right - 85, r.top, r.right, r.bottom}, p))
        {
            m_nPressedRow = -1;
            OpenColorPopup(row);
        }
        break;
    case 7:
        m_nPressedRow = -1;
        OpenEdit(row, RECT{r.left, r.top - 2, r.right, r.bottom + 2}, m_strText[row], FALSE, FALSE);
        break;
    case 17:
        m_nPressedRow = -1;
        OpenEdit(row, r, m_strText[row], FALSE, m_dMax[row] > 0);
        break;
    case 16:
    {
        m_nPressedRow = -1;
        CString number;
        number.Format(u"%d", McTrunc(m_dValue[row]));
        OpenEdit(row, RECT{r.left, r.top - 2, r.right, r.bottom + 2}, number, TRUE, FALSE);
        break;
    }
    case 8:
        if (m_dSpecial[row] == 1 && McHit(RECT{r.right - 47, r.top, r.right - 17, r.bottom}, p))
        {
            if (p.x < r.right - 32)
            {
                m_nStepperHalf = 1;
                m_dValue[row] = std::max(0.0, m_dValue[row] - 1);
            }
            else
            {
                m_nStepperHalf = 2;
                m_dValue[row] = std::min(m_dMax[row], m_dValue[row] + 1);
            }
            NotifyParent(5);
            Redraw();
        }
        else
        {
            CStringArray items;
            const CString& text = m_strText[row];
            int start = 0;
            const int max = McTrunc(m_dMax[row]);
            for (int k = 0; k < max; ++k)
            {
                const int bar = text.Find(u'|', start);
                if (bar < 0)
                    break;
                items.Add(text.Mid(start, bar - start));
                start = bar + 1;
            }
            if (start < text.GetLength())
                items.Add(text.Mid(start));
            m_nPressedRow = -1;
            OpenCombo(row, items, McTrunc(m_dValue[row]));
        }
        break;
    case 9:
        LoadFontList();
        m_nPressedRow = -1;
        OpenCombo(row, m_arrFonts, McTrunc(m_dValue[row]));
        break;
    case 1:
    case 6:
    case 18:
        m_dValue[row] = m_dValue[row] == m_dMax[row] ? m_dMin[row] : m_dMax[row];
        UpdateEnabledRows();
        Redraw();
        break;
    case 12:
    {
        const int n = std::max(1, McTrunc(m_dMax[row]));
        const int width = std::max(1, static_cast<int>(r.right - r.left) / n);
        const int k = std::clamp(static_cast<int>(p.x - r.left) / width, 0, n - 1);
        m_dValue[row] = k + 1;
        Redraw();
        break;
    }
    case 22:
        Redraw();
        StartDrag(row, p);
        break;
    case 3:
    case 24:
    {
        const int max = McTrunc(m_dMax[row]);
        int v;
        if (type == 3)
        {
            const double height = std::max(1, static_cast<int>(r.bottom - r.top));
            v = McTrunc((p.y - r.top) / height * (m_dMax[row] + 1));
        }
        else
        {
            const int column = std::max(1, McTrunc((r.right - r.left) / (m_dMax[row] + 1)));
            v = static_cast<int>(p.x - r.left) / column;
        }
        m_dValue[row] = v < 0 ? 0 : v >= m_dMax[row] ? max : v;
        Redraw();
        break;
    }
    case 5:
    case 23:
        ClickImageRow(row, p);
        break;
    default:
        StartDrag(row, p);
        break;
    }
}

LRESULT CMultiControl::OnLButtonDown(WPARAM wParam, LPARAM lParam)
{
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    m_nChangedRow = -1;
    SetFocus();
    if (m_nTypingRow >= 0)
    {
        m_nCurrentRow = m_nTypingRow;
        NotifyParent(8);
        EndTyping();
        Redraw();
        return 0;
    }
    m_nPressedRow = m_nColorRow = m_nEditRow = m_nComboRow = m_nFileButtonRow = -1;
    m_nThumbGrab = 0;
    if (m_bDragging)
        return DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
    RECT client;
    GetClientRect(&client);
    if (m_nScrollMin < 0 && p.x >= client.right - kMcScrollBar)
    {
        m_bScrollHover = m_bScrollDrag = TRUE;
        if (McHit(m_rcThumb, p))
            m_nThumbGrab = (m_rcThumb.top + m_rcThumb.bottom) / 2 - p.y;
        else
        {
            const int height = client.bottom - client.top;
            const int L = std::max(kMcMinThumb, height + m_nScrollMin);
            const int free = height - L;
            if (free > 0)
                m_nScroll = std::clamp(McTrunc(static_cast<double>(p.y - L / 2) / free * m_nScrollMin),
                                       m_nScrollMin, 0);
        }
        SetCapture();
        Invalidate(FALSE);
        return 0;
    }
    if (m_nButtonRow >= 0 && McHit(m_rcGroupButton, p))
    {
        m_nChangedRow = m_nButtonRow;
        m_nCurrentRow = m_nButtonRow;
        m_nButtonRow = -1;
        NotifyParent(8);
        Invalidate(FALSE);
        return 0;
    }
    m_nButtonRow = -1;
    const int count = std::min(m_nRowCount, static_cast<int>(kRows));
    for (int i = 0; i < count; ++i)
    {
        const RECT& r = m_rcRow[i];
        if (IsRowEnabled(i) && McIsSliderType(BaseType(i)) && McHit(RECT{r.right - 40, r.top - 17, r.right, r.top - 3}, p))
        {
            StartTyping(i);
            Invalidate(FALSE);
            return 0;
        }
        if (!McHit(r, p))
            continue;
        m_nHoverRow = i;
        const int before = m_nCurrentRow;
        m_nCurrentRow = i;
        if (m_bHighlightCurrent)
        {
            if (m_nGroupButton > 0 && m_bSelectOnly)
                m_nButtonRow = i;
            if (before != i)
                NotifyParent(8);
            Invalidate(FALSE);
        }
        if (m_bSelectOnly)
            break;
        if (IsRowEnabled(i))
        {
            m_nPressedRow = i;
            ClickRow(i, p, (wParam & MK_CONTROL) != 0);
        }
        break;
    }
    return 0;
}

LRESULT CMultiControl::OnMouseMove(WPARAM wParam, LPARAM lParam)
{
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT client;
    GetClientRect(&client);
    const int row = m_nPressedRow;
    if (m_bDragging && row >= 0 && row < kRows)
    {
        m_ptDrag[row] = p;
        const RECT& r = m_rcRow[row];
        const double min = m_dMin[row], max = m_dMax[row];
        const double perPixel = (max - min) / (static_cast<int>(r.right - r.left) + 1);
        switch (m_nType[row])
        {
        case 23:
            ScrollListTo(row, p);
            Redraw();
            break;
        case 0:
        {
            double v = perPixel * (p.x - m_ptPress[row].x) + m_dDragStart;
            if (max - min >= 250)
            {
                v = std::trunc(v);
                m_dDragStart = std::trunc(m_dDragStart);
            }
            else if (max - min >= 99)
            {
                v = std::trunc(v * 10) * 0.1;
                m_dDragStart = std::trunc(m_dDragStart * 10) * 0.1;
            }
            if (v != m_dDragStart)
            {
                SetValue(row, v);
                NotifyParent(5);
                Redraw();
            }
            break;
        }
        case 15:
        case 20:
        case 21:
            SetPadFromPoint(row, p, (wParam & MK_CONTROL) != 0);
            NotifyParent(5);
            Redraw();
            break;
        case 11:
        case 13:
        case 14:
        {
            const double k = perPixel * (p.x - m_ptPress[row].x) + m_dDragStart;
            if (k != m_dDragStart)
            {
                SetPositionFromDrag(row, k);
                NotifyParent(5);
                Redraw();
            }
            break;
        }
        default:
            break;
        }
    }
    else if (m_bScrollDrag)
    {
        const int height = client.bottom - client.top;
        const int L = std::max(kMcMinThumb, height + m_nScrollMin);
        const int free = height - L;
        if (free > 0)
            m_nScroll = std::clamp(McTrunc(static_cast<double>(m_nThumbGrab - L / 2 + p.y) / free * m_nScrollMin),
                                   m_nScrollMin, 0);
        Invalidate(FALSE);
    }
    else
    {
        const BOOL hover = m_nScrollMin < 0 && p.x >= client.right - kMcScrollBar;
        int under = -1;
        const int count = std::min(m_nRowCount, static_cast<int>(kRows));
        for (int i = 0; i < count; ++i)
            if (McHit(m_rcRow[i], p))
                under = i;
        if (under != m_nHoverRow)
        {
            m_nHoverRow = under;
            Invalidate(FALSE);
        }
        if (hover != m_bScrollHover)
        {
            m_bScrollHover = hover;
            Invalidate(FALSE);
        }
    }
    return DefWindowProc(WM_MOUSEMOVE, wParam, lParam);
}

LRESULT CMultiControl::OnLButtonUp(WPARAM wParam, LPARAM lParam)
{
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    m_nStepperHalf = 0;
    const int row = m_nPressedRow;
    if ((row >= 0 && row < kRows) || m_bSelectOnly)
    {
        if (row >= 0 && row < kRows && m_nType[row] == 22)
        {
            // A closed pad opens on release and stays open until the next press ends.
            m_nExpandedRow = row;
            m_nType[row] = 15;
            Redraw();
            RECT client;
            GetClientRect(&client);
            const int below = m_rcRow[row].bottom + 5 - client.bottom;
            if (below > 0)
            {
                m_nScroll -= below;
                Redraw();
            }
        }
        else
        {
            if (m_nExpandedRow >= 0 && m_nExpandedRow < kRows)
            {
                m_nType[m_nExpandedRow] = 22;
                m_nExpandedRow = -1;
                Redraw();
            }
            const bool listScroll = m_bDragging && row >= 0 && row < kRows && m_nType[row] == 23;
            if (!listScroll)
                NotifyParent(8);
        }
    }
    m_bScrollHover = m_bScrollDrag = FALSE;
    m_bDragging = FALSE;
    m_dDragStart = 0;
    m_nPressedRow = -1;
    m_nFileButtonRow = -1;
    Invalidate(FALSE);
    return DefWindowProc(WM_LBUTTONUP, wParam, lParam);
}

LRESULT CMultiControl::OnRButtonDown(WPARAM wParam, LPARAM lParam)
{
    if (m_nGroupButton <= 0)
        return DefWindowProc(WM_RBUTTONDOWN, wParam, lParam);
    if (m_nButtonRow >= 0)
    {
        m_nButtonRow = -1;
        Invalidate(FALSE);
        return 0;
    }
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const int count = std::min(m_nRowCount, static_cast<int>(kRows));
    for (int i = 0; i < count; ++i)
        if (McHit(m_rcRow[i], p))
        {
            m_nButtonRow = m_nHoverRow = m_nCurrentRow = i;
            break;
        }
    Invalidate(FALSE);
    return DefWindowProc(WM_RBUTTONDOWN, wParam, lParam);
}

BOOL CMultiControl::HandleMouseWheel(UINT, short delta, POINT screen)
{
    if (!m_hWnd || !IsWindowVisible() || !IsWindowEnabled())
        return FALSE;
    POINT p = screen;
    ::ScreenToClient(m_hWnd, &p);
    RECT client;
    GetClientRect(&client);
    if (!McHit(client, p))
        return FALSE;
    OnWheel(delta, screen);
    return TRUE;
}

LRESULT CMultiControl::OnMouseWheelMessage(WPARAM wParam, LPARAM lParam)
{
    const POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (HandleMouseWheel(LOWORD(wParam), GET_WHEEL_DELTA_WPARAM(wParam), screen))
        return 0;
    return DefWindowProc(WM_MOUSEWHEEL, wParam, lParam);
}

void CMultiControl::OnWheel(short delta, POINT screen)
{
    m_nFlashRow = -1;
    POINT p = screen;
    ::ScreenToClient(m_hWnd, &p);
    for (int i = 0; i < kRows && i < m_nRowCount; ++i)
    {
        if (!McHit(m_rcRow[i], p))
            continue;
        if (m_nType[i] == 0)
        {
            if (delta == 0)
                return;
            const double min = m_dMin[i], max = m_dMax[i];
            const double step = max > min ? (max - min) * 0.01 : 0.1;
            const double before = m_dValue[i];
            m_dValue[i] = std::clamp(delta < 0 ? before + step : before - step, min, std::max(min, max));
            m_nFlashRow = i;
            Redraw();
            if (m_dValue[i] != before)
            {
                m_nFlashTicks = 0;
                SetTimer(kMcFlashTimer, kMcFlashTick, nullptr);
            }
            return;
        }
        if (m_nType[i] == 23)
        {
            ScrollImageList(i, delta < 0 ? 1 : -1);
            Redraw();
            return;
        }
    }
    if (m_nScrollMin < 0)
    {
        SetFocus();
        m_nScroll = std::clamp(m_nScroll + (delta > 0 ? 30 : -30), m_nScrollMin, 0);
        Invalidate(FALSE);
    }
}

LRESULT CMultiControl::OnTimerMessage(WPARAM wParam, LPARAM lParam)
{
    KillTimer(wParam);
    if (wParam != kMcFlashTimer)
    {
        Invalidate(FALSE);
        return DefWindowProc(WM_TIMER, wParam, lParam);
    }
    if (++m_nFlashTicks > kMcFlashTicksToCommit)
    {
        m_nFlashRow = -1;
        m_nFlashTicks = 0;
        NotifyParent(8);
    }
    else
        SetTimer(kMcFlashTimer, kMcFlashTick, nullptr);
    Redraw();
    return 0;
}

void CMultiControl::TakeEditText(int row, LPCTSTR text)
{
    if (row < 0 || row >= kRows || row >= m_nRowCount)
        return;
    const CString value = text ? CString(text) : CString();
    const int type = BaseType(row);
    if (type == 7 || type == 17)
    {
        if (m_strText[row] != value)
            m_strText[row] = value;
    }
    else if (type == 16)
    {
        const std::string digits = value.ToUtf8();
        const long n = std::strtol(digits.c_str(), nullptr, 10);
        // Lowered to the maximum first, so a minimum above it wins.
        m_dValue[row] = static_cast<double>(std::max(std::min(n, static_cast<long>(McTrunc(m_dMax[row]))),
                                                     static_cast<long>(McTrunc(m_dMin[row]))));
    }
}

LRESULT CMultiControl::OnInplaceChange(WPARAM wParam, LPARAM lParam)
{
    TakeEditText(static_cast<int>(wParam), reinterpret_cast<LPCTSTR>(lParam));
    return 0;
}

LRESULT CMultiControl::OnInplaceEndEdit(WPARAM wParam, LPARAM lParam)
{
    TakeEditText(static_cast<int>(wParam), reinterpret_cast<LPCTSTR>(lParam));
    m_nEditRow = -1;
    Redraw();
    NotifyParent(8);
    return 0;
}

LRESULT CMultiControl::OnInplaceSelect(WPARAM, LPARAM lParam)
{
    const int row = m_nComboRow;
    if (row >= 0 && row < kRows && row < m_nRowCount)
    {
        int index = static_cast<int>(lParam);
        index = std::max(index, McTrunc(m_dMin[row]));
        const int type = BaseType(row);
        if (type == 8)
            index = std::min(index, McTrunc(m_dMax[row]));
        else if (type == 9)
        {
            index = std::min(index, static_cast<int>(m_arrFonts.GetSize()) - 1);
            if (index >= 0)
                m_strText[row] = m_arrFonts[index];
        }
        m_dValue[row] = index;
    }
    Redraw();
    NotifyParent(8);
    return 0;
}

LRESULT CMultiControl::OnColorSelected(WPARAM wParam, LPARAM)
{
    const int row = m_nColorRow;
    if (row >= 0 && row < kRows && row < m_nRowCount)
        m_dValue[row] = static_cast<double>(static_cast<uint32_t>(wParam));
    Redraw();
    NotifyParent(8);
    return 0;
}

// ---------------------------------------------------------------------------
// Image rows

namespace
{
constexpr COLORREF kMcButtonFace = 0x968984;
constexpr COLORREF kMcLight = 0x969696;
constexpr COLORREF kMcDark = 0x202020;
constexpr int kMcFileButton = 20;
constexpr int kMcNameStrip = 15;
constexpr int kMcListScrollBar = 10;

// The last path separator ('/' or '\\'), -1 when none.
int McLastSeparator(const CString& path)
{
    return std::max(path.ReverseFind(u'/'), path.ReverseFind(u'\\'));
}

// The name after the last separator, when that separator is not the first character.
CString McFileName(const CString& path)
{
    const int at = McLastSeparator(path);
    return at > 0 ? path.Mid(at + 1) : path;
}

bool McIsListedPicture(const CString& path)
{
    CString ending = path.Right(4);
    ending.MakeLower();
    for (const char16_t* e : {u".jpg", u".bmp", u".png", u".gif", u".tga", u".tif", u".pcx", u".pn1", u".pt1", u".pn0"})
        if (ending == e)
            return true;
    return false;
}

std::filesystem::path McFsPath(const CString& path)
{
    return std::filesystem::path(path.ToUtf8());
}
} // namespace

BOOL CMultiControl::FileExists(const CString& path)
{
    if (path.IsEmpty())
        return FALSE;
    std::error_code ec;
    return std::filesystem::exists(McFsPath(path), ec) ? TRUE : FALSE;
}

CString CMultiControl::DefaultThumbFolder()
{
    return gf::GetDocumentsFolder() + u"/GlowFurnace/Thumbnails";
}

CString CMultiControl::GetThumbnailPath(const CString& path) const
{
    CString prefix;
    if (!m_strImageFolder.IsEmpty())
    {
        const int at = McLastSeparator(m_strImageFolder);
        prefix = (at > 0 ? m_strImageFolder.Mid(at + 1) : CString()) + u"/";
        prefix.Trim();
        prefix.Replace(u'/', u'_');
        prefix.Replace(u'\\', u'_');
        prefix.Replace(u' ', u'_');
    }
    // Thumbnails never go beside the user's pictures: without a folder of the
    // owner's they go to the per-user one.
    const CString folder = m_strThumbFolder.IsEmpty() ? DefaultThumbFolder() : m_strThumbFolder;
    if (McLastSeparator(path) > 0 && !folder.IsEmpty())
        return folder + u"/TMB_" + prefix + McFileName(path) + u".tmb";
    return path + u".tmb";
}

CString CMultiControl::ResolveImageFile(const CString& path)
{
    CString name = McFileName(path);
    name.MakeLower();
    CString result = FileExists(path) ? path : CString();
    m_arrImageFiles.RemoveAll();
    std::vector<CString> found;
    CString match;
    if (!m_strImageFolder.IsEmpty())
    {
        std::error_code ec;
        for (std::filesystem::directory_iterator it(McFsPath(m_strImageFolder), ec), end; !ec && it != end;
             it.increment(ec))
        {
            std::error_code kind;
            if (it->is_directory(kind))
                continue;
            const CString file = CString::FromUtf8(it->path().filename().string());
            if (file.IsEmpty() || file == u"." || file == u"..")
                continue;
            const CString full = m_strImageFolder + u"/" + file;
            if (!McIsListedPicture(full))
                continue;
            found.push_back(full);
            CString lower = file;
            lower.MakeLower();
            if (lower == name)
                match = full;
        }
    }
    // By the lower-case path without its extension; equal keys keep their order.
    const auto key = [](const CString& p)
    {
        CString k = p.Left(std::max(0, p.GetLength() - 4));
        k.MakeLower();
        return k;
    };
    std::stable_sort(found.begin(), found.end(),
                     [&](const CString& a, const CString& b) { return key(a).Compare(key(b)) < 0; });
    for (const CString& f : found)
        m_arrImageFiles.Add(f);
    if (result.IsEmpty() && !match.IsEmpty())
        result = match;
    if (result.IsEmpty() && !name.IsEmpty())
        result = CString(u"Missing: ") + name;
    return result;
}

void CMultiControl::SelectBrowserEntry(int row)
{
    if (row < 0 || row >= kRows)
        return;
    const int visible = McTrunc(m_dSpecial[row]);
    const int n = static_cast<int>(m_arrImageFiles.GetSize());
    CString text = m_strText[row];
    text.MakeLower();
    for (int i = 0; i < n; ++i)
    {
        CString entry = m_arrImageFiles[i];
        entry.MakeLower();
        if (entry != text)
            continue;
        m_dValue[row] = i;
        if (i < m_nFirstEntry || i >= m_nFirstEntry + visible + 1)
            m_nFirstEntry = i - visible / 2;
        m_nFirstEntry = std::max(std::min(m_nFirstEntry, n - visible), 0);
        return;
    }
}

void CMultiControl::ScrollImageList(int row, int step)
{
    const int n = static_cast<int>(m_arrImageFiles.GetSize());
    const int last = std::max(0, n - McTrunc(m_dSpecial[row]));
    m_nFirstEntry = std::clamp(m_nFirstEntry + step, 0, last);
}

void CMultiControl::ScrollListTo(int row, POINT p)
{
    const int n = static_cast<int>(m_arrImageFiles.GetSize());
    const double special = m_dSpecial[row];
    const int free = McTrunc(n - special);
    if (n <= 0 || free <= 0)
        return;
    const int top = m_rcRow[row].top;
    const int H = McTrunc(m_nCellHeight * special);
    const int L = McTrunc(special / n * H);
    if (H - L <= 0)
        return;
    const int first = McTrunc(static_cast<double>(p.y - L / 2 - top) / (H - L) * (free + 1));
    m_nFirstEntry = std::max(std::min(first, free), 0);
}

BOOL CMultiControl::AskImageFile(int mode, CString* chosen)
{
    const bool program = mode == 10;
    // A program is chosen by its run bit: programs here have no ".exe".
    CFileDialog dialog(TRUE, program ? nullptr : u"*.Png;*.Jpg;*.Bmp;*.Pcx;*.Tga;*.Tif;*.Psd;*.Pcd", nullptr,
                       program ? OFN_FILEMUSTEXIST | GF_OFN_PROGRAMS : OFN_FILEMUSTEXIST,
                       program ? u"Application|*||"
                               : u"All Supported Image Files|*.BMP;*.JPG;*.PCX;*.PNG;*.TGA;*.TIF;*.PSD;*.PCD|"
                                 u"PNG Files (*.PNG)|*.PNG|JPEG Files (*.JPG)|*.JPG|All files (*.*)|*.*||",
                       this);
    dialog.m_ofn.lpstrTitle = u"Load image file";
    if (!program)
        dialog.m_ofn.lpstrInitialDir = m_strImageFolder;
    if (dialog.DoModal() != IDOK)
        return FALSE;
    *chosen = dialog.GetPathName();
    return TRUE;
}

void CMultiControl::PickImageFile(int mode, int row)
{
    CString chosen;
    if (!AskImageFile(mode, &chosen) || chosen.IsEmpty())
        return;
    // A picture row refuses a file that cannot be a picture, and says why; the
    // row keeps its file.
    if (mode != 10)
        if (const FileProblem problem = CheckPictureFile(chosen); problem != FileProblem::None)
        {
            AfxMessageBox(FileProblemText(chosen, problem), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    const int at = McLastSeparator(chosen);
    if (mode != 10 && mode != 100 && at >= 0)
        m_strImageFolder = chosen.Left(at);
    if (mode != 10)
    {
        // The next paint makes the thumbnail anew.
        const CString thumb = GetThumbnailPath(chosen);
        std::error_code ec;
        if (FileExists(thumb))
            std::filesystem::remove(McFsPath(thumb), ec);
    }
    // The row whose button was pressed, by its own number: while the dialog was
    // up, the press state may have been reset by whatever the window saw.
    if (row >= 0 && row < kRows)
    {
        m_strText[row] = chosen;
        m_dValue[row] = mode == 100 ? -1 : 1;
        m_nCurrentRow = row;
    }
}

void CMultiControl::ClickImageRow(int row, POINT p)
{
    const RECT r = m_rcRow[row];
    const int type = BaseType(row);
    const bool fileButton =
        type == 5 ? p.x >= r.right - kMcFileButton
                  : p.x >= r.right - kMcFileButton && p.y >= r.bottom - kMcNameStrip && p.y < r.bottom;
    if (fileButton)
    {
        m_nFileButtonRow = row;
        Redraw();
        PickImageFile(type == 5 ? McTrunc(m_dSpecial[row]) : 100, row);
        if (type == 23)
            m_dValue[row] = -1;
        m_nFileButtonRow = m_nPressedRow = -1;
        Redraw();
        NotifyParent(8);
        return;
    }
    if (type != 23 || p.y >= r.bottom - kMcFileButton)
        return;
    const int n = static_cast<int>(m_arrImageFiles.GetSize());
    if (p.x < r.right - kMcListScrollBar)
    {
        const int entry = (p.y - r.top) / std::max(1, m_nCellHeight) + m_nFirstVisibleEntry;
        if (entry >= 0 && entry < n)
        {
            m_dValue[row] = entry;
            m_strText[row] = m_arrImageFiles[entry];
        }
        Redraw();
        NotifyParent(8);
        return;
    }
    if (n > 0 && McTrunc(n - m_dSpecial[row]) > 0)
    {
        ScrollListTo(row, p);
        m_bDragging = TRUE;
        Redraw();
        SetCapture();
    }
}

void CMultiControl::DrawFileButton(CDC* dc, const RECT& r, BOOL held, BOOL greyed, COLORREF ink, COLORREF heldFill)
{
    dc->FillSolidRect(&r, held ? heldFill : kMcButtonFace);
    if (greyed)
        McFrame(dc, r, kMcGrey);
    else if (held)
        dc->Draw3dRect(&r, kMcDark, kMcLight);
    else
        dc->Draw3dRect(&r, kMcLight, kMcDark);
    dc->SetTextColor(ink);
    RECT text = r;
    dc->DrawText(u"...", &text, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

void CMultiControl::DrawFileRow(CDC* dc, int row, int Y, int W, BOOL greyed)
{
    const RECT field{0, Y - 5, W - 24, Y + 10};
    if (greyed)
        McFrame(dc, field, kMcGrey);
    else
    {
        if (McTrunc(m_dSpecial[row]) == 1)
            dc->FillSolidRect(&field, 0x9997D4);
        McFrame(dc, field, kMcFieldFrame);
    }
    const COLORREF ink = greyed ? kMcGrey : RGB(0, 0, 0);
    dc->SetTextColor(ink);
    RECT name{field.left + 5, field.top, field.right - 5, field.bottom};
    dc->DrawText(McFileName(m_strText[row]), &name, DT_SINGLELINE | DT_VCENTER);
    DrawFileButton(dc, RECT{W - kMcFileButton, Y - 5, W, Y + 10}, m_nFileButtonRow == row, greyed, ink,
                   kMcButtonFace);
}

void CMultiControl::DrawImageRow(CDC* dc, int row, int Y, int W, BOOL greyed)
{
    const int h = McTrunc(m_nCellHeight * m_dSpecial[row]);
    DrawImageBrowser(dc, row, RECT{0, Y - 5, W, Y - 5 + h}, greyed);
    const int bottom = Y - 5 + h + 20;
    const RECT strip{0, bottom - kMcNameStrip, W - 24, bottom};
    if (greyed)
        McFrame(dc, strip, kMcGrey);
    else
    {
        dc->FillSolidRect(&strip, 0xD6D0CD);
        McFrame(dc, strip, kMcFieldFrame);
    }
    const COLORREF ink = greyed ? kMcGrey : RGB(0, 0, 0);
    dc->SetTextColor(ink);
    RECT name{strip.left + 5, strip.top, strip.right - 5, strip.bottom};
    dc->DrawText(McFileName(m_strText[row]), &name, DT_SINGLELINE | DT_VCENTER);
    DrawFileButton(dc, RECT{W - kMcFileButton, bottom - kMcNameStrip, W, bottom}, m_nFileButtonRow == row, greyed,
                   ink, 0xA39D9A);
}

void CMultiControl::DrawImageBrowser(CDC* dc, int row, const RECT& list, BOOL greyed)
{
    CFont font;
    font.CreateFont(-9, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, FF_SWISS, u"Arial");
    HGDIOBJ oldFont = dc->SelectObject(font.m_hObject);
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(&list);
    m_nFirstVisibleEntry = -1;
    const int n = static_cast<int>(m_arrImageFiles.GetSize());
    const int cell = m_nCellHeight;
    for (int i = 0; i < n; ++i)
    {
        const int y = list.top + cell * (i - m_nFirstEntry);
        if (y >= list.bottom || y + cell <= list.top)
            continue;
        if (m_nFirstVisibleEntry < 0)
            m_nFirstVisibleEntry = i;
        DrawBrowserEntry(dc, row, i, RECT{list.left, y, list.right, y + cell}, greyed);
    }
    const double special = m_dSpecial[row];
    const int free = McTrunc(n - special);
    if (free > 0)
    {
        const int h = list.bottom - list.top;
        const RECT bar{list.right - kMcListScrollBar, list.top, list.right, list.bottom};
        dc->FillSolidRect(&bar, 0x635952);
        const RECT inside{bar.left + 1, bar.top + 1, bar.right - 1, bar.bottom - 1};
        const int m = McTrunc(h * special / n);
        const int centre = list.top + 1 + McTrunc(m_nFirstEntry * static_cast<double>(h - m) / free + m / 2.0);
        const RECT thumb{inside.left, std::max(inside.top, centre - m / 2), inside.right,
                         std::min(inside.bottom, centre - m / 2 + m)};
        if (thumb.bottom > thumb.top)
            dc->FillSolidRect(&thumb, 0xAFA9A6);
    }
    dc->RestoreDC(saved);
    dc->SelectObject(oldFont);
}

void CMultiControl::DrawBrowserEntry(CDC* dc, int row, int entry, const RECT& cell, BOOL greyed)
{
    if (greyed)
    {
        dc->FillSolidRect(&cell, 0x968984);
        dc->SetTextColor(0x808080);
    }
    else if (McTrunc(m_dValue[row]) == entry && m_dValue[row] >= 0)
    {
        dc->FillSolidRect(&cell, 0xB8916D);
        dc->SetTextColor(RGB(255, 255, 255));
    }
    else
    {
        dc->FillSolidRect(&cell, 0xDACFCB);
        dc->SetTextColor(RGB(0, 0, 0));
        dc->FillSolidRect(cell.left, cell.bottom - 1, cell.right - cell.left, 1, 0xB7B1AE);
    }
    DrawBrowserCell(dc, cell, m_arrImageFiles[entry], !greyed);
}

BOOL CMultiControl::LoadThumbnail(const CString& path, CISImageEx* thumb)
{
    const int ch = m_nCellHeight - 5;
    const int cw = McTrunc(ch * 1.5);
    const CString thumbPath = GetThumbnailPath(path);
    std::error_code ec;
    if (FileExists(thumbPath))
    {
        // A thumbnail older than its picture shows a picture that changed since: made again.
        const auto made = std::filesystem::last_write_time(McFsPath(thumbPath), ec);
        std::error_code ec2;
        const auto changed = std::filesystem::last_write_time(McFsPath(path), ec2);
        const bool stale = !ec && !ec2 && made < changed;
        if (!stale && thumb->Load(thumbPath, IMAGEFILE_BMP, 0) == 0 && !thumb->IsEmpty())
            return TRUE;
    }
    if (!FileExists(path) || thumb->Load(path, IMAGEFILE_AUTO, 0) != 0 || thumb->IsEmpty())
        return FALSE;
    if (thumb->m_nBpp != 24 && thumb->ConvertTo24() != 0)
        return FALSE;
    if (thumb->m_nWidth <= 0 || thumb->m_nHeight <= 0)
        return FALSE;
    // Scaled to cover cw x ch, then its top-left part kept.
    const double a = static_cast<double>(thumb->m_nHeight) / thumb->m_nWidth;
    int w = McTrunc(ch / a), h = ch;
    if (w < cw)
    {
        w = cw;
        h = McTrunc(cw * a);
    }
    if (w != thumb->m_nWidth || h != thumb->m_nHeight)
    {
        const SIZE size{w, h};
        if (thumb->Resize(&size, 0, 0) != 0)
            return FALSE;
    }
    thumb->CropTo(cw, ch, FALSE);
    const std::filesystem::path target = McFsPath(thumbPath);
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    thumb->Save(thumbPath, IMAGEFILE_BMP); // a failed save is made again at the next paint
    return TRUE;
}

void CMultiControl::DrawBrowserCell(CDC* dc, const RECT& cell, const CString& path, BOOL enabled)
{
    const int ch = m_nCellHeight - 5;
    const int cw = McTrunc(ch * 1.5);
    if (!path.IsEmpty())
    {
        CISImageEx image;
        if (LoadThumbnail(path, &image))
        {
            if (image.m_nWidth > cw || image.m_nHeight > ch)
                image.CropTo(cw, ch, FALSE);
            const POINT at{cell.left + 1, cell.top + 1};
            if (enabled)
                image.Draw(dc, &at, 0);
            else
                DrawImageGreyed(dc, &image, at);
        }
    }
    CString caption = McFileName(path);
    const int dot = caption.ReverseFind(u'.');
    if (dot >= 0)
        caption = caption.Left(dot);
    caption = CString(u" ") + caption + u" ";
    const int mode = dc->SetBkMode(TRANSPARENT);
    RECT text{cell.left + cw + 5, cell.top, cell.right, cell.bottom - 2};
    dc->DrawText(caption, &text, DT_SINGLELINE | DT_VCENTER);
    dc->SetBkMode(mode);
}

void CMultiControl::DrawImageGreyed(CDC* dc, const CISImageEx* image, POINT topLeft)
{
    CISImageEx copy;
    if (!image || image->ConvertTo24Into(&copy) != 0 || copy.IsEmpty())
        return;
    const int rowBytes = copy.GetRowBytes();
    for (int y = 0; y < copy.m_nHeight; ++y)
    {
        BYTE* p = copy.GetBits() + static_cast<size_t>(y) * rowBytes;
        for (int x = 0; x < copy.m_nWidth; ++x, p += 3)
        {
            const int e = (p[0] + p[1] + p[2]) / 3;
            p[0] = static_cast<BYTE>(std::min((e + 132) / 2, 132));
            p[1] = static_cast<BYTE>(std::min((e + 137) / 2, 137));
            p[2] = static_cast<BYTE>(std::min((e + 150) / 2, 150));
        }
    }
    copy.Draw(dc, &topLeft, 0);
}
