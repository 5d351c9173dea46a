// The parameter editor's window and its row model: the rows' values, ranges
// and types, the slider mappings and which rows the switch rows enable.
#include "ui/controls/MultiControl.h"
#include "ui/controls/MultiControlShared.h"

#include "platform/toolkit/ColorPopup.h"
#include "platform/ui/AppMessages.h"
#include "platform/ui/Paint.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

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
    // Each row starts as a slider over 0..100 with value 50, enabled and unmarked.
    for (int i = 0; i < kRows; ++i)
    {
        m_dMin[i] = 0;
        m_dMax[i] = 100;
        m_dSpecial[i] = 0;
        m_dValue[i] = 50;
        m_nType[i] = TYPE_SLIDER;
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
    // A count of kRows or more is ignored. Any other count recomputes the enabled flags.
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
    // Changing any row clears hover, button, typing and expanded-row state, since those indexes
    // refer to the old contents.
    m_nHoverRow = -1;
    m_nButtonRow = -1;
    m_nTypingRow = -1;
    m_dTypingSaved = 0;
    m_nExpandedRow = -1;
    // An empty range is widened downward so later divisions by max − min never see zero. Example:
    // 5..5 becomes 4.9..5.
    if (min == max)
        min = max - 0.1;
    m_dMin[row] = min;
    m_dMax[row] = max;
    m_dSpecial[row] = special;
    // Types at or above kDisabledOffset are disabled variants. The range rules here use the base
    // type, while m_nType keeps the full value.
    const int base = type >= kDisabledOffset ? type - kDisabledOffset : type;
    // The gamma range is forced to 0..10 before SetValue clamps the value.
    if (base == TYPE_GAMMASLIDER)
    {
        m_dMin[row] = 0;
        m_dMax[row] = 10;
    }
    m_strText[row] = text;
    m_nType[row] = type;
    m_bEnabled[row] = 1;
    if (base == TYPE_PUSHBUTTON)
        value = 0;
    // SetValue clamps and, for nonlinear sliders, stores the slider position in m_dSpecial. It
    // tests the full type, so a disabled variant is stored as a plain value.
    SetValue(row, value);
    if (base == TYPE_IMGFILE)
    {
        m_dValue[row] = 0;
        m_dMin[row] = 0;
        m_dMax[row] = 1;
    }
    else if (base == TYPE_IMGFILEBROWSER)
    {
        // The image browser keeps its visible count as given, lists its folder
        // and selects its file there; a file not among the entries selects none.
        m_dSpecial[row] = special;
        m_dMin[row] = m_dMax[row] = 0;
        m_nFirstEntry = m_nFirstVisibleEntry = 0;
        m_strText[row] = ResolveImageFile(m_strText[row]);
        // −1 means no entry is selected until SelectBrowserEntry finds the file.
        m_dValue[row] = -1;
        SelectBrowserEntry(row);
        // The range becomes the entry count, so an index past the last entry is reset to none.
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
    if (type == TYPE_LOGSLIDER)
    {
        m_dValue[row] = value;
        // Example: range 0..100, value 50: 9.9·0.5 + 0.1 = 5.05 and log10 ≈ 0.703, giving position
        // ≈ 85.2. Values 0 and 100 map to 0 and 100.
        m_dSpecial[row] = min + r * (std::log10(9.9 * (value - min) / r + 0.1) + 1.0) / 2.0;
    }
    else if (type == TYPE_GAMMASLIDER)
    {
        if (value == 0)
            value = 1;
        m_dValue[row] = value;
        // The position runs opposite to the value. Over 0..10, value 1 sits at 5, 10 at 0 and 0.1
        // at 10; a value of 0 is taken as 1.
        m_dSpecial[row] = min + r * (std::log10(1.0 / value) + 1.0) / 2.0;
    }
    else if (type == TYPE_EXPSLIDER)
    {
        if (max == min)
            r = 1;
        m_dValue[row] = value;
        // Example: range 0..100, value 25 gives position 100·√0.25 = 50.
        m_dSpecial[row] = min + r * std::sqrt((value - min) / r);
    }
    else
    {
        m_dValue[row] = type == TYPE_PUSHBUTTON ? 0 : value;
        // The thousands digit of the special value counts linked rows. Example: 2000 makes the
        // next two rows that are sliders take the value.
        if (type == TYPE_SLIDER && m_dSpecial[row] > 999)
        {
            // Linked sliders follow, each within its own range.
            const int n = static_cast<int>(std::floor(m_dSpecial[row] * 0.001));
            for (int k = row + 1; k <= row + n && k < kRows; ++k)
                if (m_nType[k] == TYPE_SLIDER)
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
    // Linear types take the dragged position as the value itself.
    if (type != TYPE_EXPSLIDER && type != TYPE_GAMMASLIDER && type != TYPE_LOGSLIDER)
    {
        m_dValue[row] = p;
        return;
    }
    m_dSpecial[row] = p;
    // t maps the position onto −1..1; the log and gamma values are rounded to hundredths of 10^t,
    // so dragging snaps.
    const double t = 2.0 * (p - min) / r - 1.0;
    const auto hundredths = [](double x) { return std::floor(100.0 * x + 0.5) / 100.0; };
    if (type == TYPE_LOGSLIDER)
        m_dValue[row] = min + r * (hundredths(std::pow(10.0, t)) - 0.1) / 9.9;
    else if (type == TYPE_GAMMASLIDER)
        m_dValue[row] = hundredths(std::pow(10.0, -t));
    else
    {
        if (max == min)
            r = 1;
        const double f = (p - min) / r;
        // Example: position 50 on 0..100 gives f = 0.5 and value 25, the inverse of SetValue.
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
    if (type == TYPE_SLIDER)
    {
        // Integers, truncated by McTrunc, when the special value is 1 or the maximum reaches 100.
        // Otherwise two decimals for a span above 1 and three for a span up to 1, so 0..1 with 0.5
        // shows "0.500". Types not handled here give an empty string.
        if (m_dSpecial[row] == 1 || max >= 100)
            text.Format(u"%d", McTrunc(v));
        else
            text.Format(max - min > 1 ? u"%.2f" : u"%.3f", v);
    }
    else if (type == TYPE_EXPSLIDER || type == TYPE_GAMMASLIDER || type == TYPE_LOGSLIDER)
        text.Format(max - min > 1 ? u"%.2f" : u"%.3f", v);
    return text;
}

void CMultiControl::UpdateEnabledRows()
{
    // All rows below the count start enabled. Each switch row then applies in order, so a later
    // switch overwrites an earlier one on the same rows.
    const int count = std::min(m_nRowCount, static_cast<int>(kRows));
    for (int i = 0; i < count; ++i)
        m_bEnabled[i] = 1;
    for (int j = 0; j < count; ++j)
    {
        const int type = BaseType(j);
        // A switch counts as ticked only when its value equals its maximum.
        const bool ticked = m_dValue[j] == m_dMax[j];
        if (type == TYPE_CHECKBOXDISABLENEXT && j < kRows - 1)
        {
            // A negative special value inverts the switch: rows stay enabled while it is unticked.
            const BYTE on = (ticked != (m_dSpecial[j] < 0)) ? 1 : 0;
            for (int k = j + 1; k < count; ++k)
                m_bEnabled[k] = on;
        }
        else if (type == TYPE_CHECKBOXDISABLENEXTUNTIL || type == TYPE_CHECKBOX)
        {
            // The special value is the 1-based number of the last affected row. Example: 5 at row
            // 1 gives index 4: the UNTIL type sets rows 2 to 4, a plain checkbox only row 4, and
            // −5 does the same inverted.
            int n = McTrunc(m_dSpecial[j]);
            if (n == 0)
                continue;
            const bool inverted = n < 0;
            n = std::abs(n);
            const int last = n - 1;
            // Zero, out-of-range or self-referring targets change nothing, so a row never switches
            // itself.
            if (last < 0 || last >= kRows || last == j)
                continue;
            const BYTE on = (ticked != inverted) ? 1 : 0;
            if (type == TYPE_CHECKBOX)
                m_bEnabled[last] = on;
            else
                for (int k = j + 1; k <= last; ++k)
                    m_bEnabled[k] = on;
        }
    }
}

BOOL CMultiControl::WindowEnabled() const
{
    // Without a window the control counts as enabled, so model queries work before creation.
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
    // Example: height 300, row bottom 350, scroll 0 gives 0 + 300 − 350 − 10 = −60, clamped
    // between min(m_nScrollMin, 0) and 0.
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
