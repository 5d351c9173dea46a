// The parameter editor's input: the notifications to the parent, typing a
// number into a slider row, clicks by row type, dragging, the scroll bar, the
// wheel and its flash.
#include "ui/controls/MultiControl.h"
#include "ui/controls/MultiControlShared.h"

#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
// Half-open hit test: the left and top edges count as inside, the right and bottom edges do not.
// For example, with r = {0,0,10,10}, x = 9 hits and x = 10 misses. An all-zero RECT matches no
// point.
bool McHit(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Id of the one-shot flash timer that OnWheel arms; OnTimerMessage tells it apart from every other
// timer id.
constexpr UINT_PTR kMcFlashTimer = 1;
// Interval in milliseconds for each flash tick. The flash fades and re-arms once per tick.
constexpr UINT kMcFlashTick = 100;
// The commit fires on the eleventh tick, so about 1100 ms after the last wheel step that changed a
// value.
constexpr int kMcFlashTicksToCommit = 10; // committed on the tick after the tenth
// Cap on typed characters. TypeKey drops keys past it, and TypedNumber reads no further.
constexpr int kMcTypedLimit = 6;
} // namespace

// Posts WM_HSCROLL to the parent. The low word carries the code, the high word carries the pressed
// row's truncated value, and lParam carries this control's handle. Code 5 goes out during live
// changes and code 8 when an edit ends. The parent reads the control's state later, because the
// message is posted, not sent.
void CMultiControl::NotifyParent(int code)
{
    if (!m_hWnd)
        return;
    const HWND parent = ::GetParent(m_hWnd);
    if (!parent)
        return;
    // With no pressed row the high word is 0. A negative value keeps only its low 16 bits, so -1
    // becomes 0xFFFF.
    int high = 0;
    if (m_nPressedRow >= 0 && m_nPressedRow < kRows)
        high = McTrunc(m_dValue[m_nPressedRow]) & 0xFFFF;
    ::PostMessage(parent, WM_HSCROLL, MAKEWPARAM(code, high), reinterpret_cast<LPARAM>(m_hWnd));
}

// Read-and-clear: a second call returns -1 until a group-button click in OnLButtonDown sets the
// row again.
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
    // The value saved here is what Escape restores.
    m_dTypingSaved = m_dValue[row];
    m_strTyped = GetValueText(row);
    // Fresh means the first digit replaces the seeded text instead of appending to it.
    m_bTypingFresh = TRUE;
}

void CMultiControl::EndTyping()
{
    // -1 is the not-typing state that PreTranslateMessage and OnLButtonDown test.
    m_nTypingRow = -1;
    m_strTyped.Empty();
    m_bTypingFresh = FALSE;
}

// Copies the buffer into a narrow string and parses its leading number. Non-ASCII characters
// become '?', where strtod stops. For example, "-3.5" gives -3.5 and "1.2.3" gives 1.2. Both ""
// and "-" give 0.
double CMultiControl::TypedNumber() const
{
    // The buffer never holds more than the typing limit; read only that much.
    std::string digits;
    const int n = std::min(m_strTyped.GetLength(), kMcTypedLimit);
    for (int i = 0; i < n; ++i)
        digits.push_back(static_cast<char>(m_strTyped[i] < 128 ? m_strTyped[i] : '?'));
    return std::strtod(digits.c_str(), nullptr);
}

// Each accepted keystroke applies the parsed number at once through SetValue, so the row previews
// live. Return keeps the value and Escape restores the saved one. Both end typing and post code 8.
void CMultiControl::TypeKey(UINT vk)
{
    const int row = m_nTypingRow;
    if (vk == VK_RETURN)
    {
        // Set before EndTyping clears the typing row, so the row stays current.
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
    // Backspace clears the fresh flag, so the seeded text is edited rather than replaced. Emptying
    // the buffer applies 0.
    if (vk == VK_BACK)
    {
        if (!m_strTyped.IsEmpty())
            m_strTyped = m_strTyped.Left(m_strTyped.GetLength() - 1);
        m_bTypingFresh = FALSE;
        SetValue(row, TypedNumber());
        return;
    }
    // Only digits, '-' and '.' are accepted. Any other key changes nothing here, but
    // PreTranslateMessage still swallows it.
    const UINT ch = ::MapVirtualKey(vk, MAPVK_VK_TO_CHAR);
    if ((ch >= '0' && ch <= '9') || ch == '-' || ch == '.')
    {
        if (m_bTypingFresh)
        {
            m_strTyped.Empty();
            m_bTypingFresh = FALSE;
        }
        // Past the limit the key is dropped, but the unchanged number is applied again.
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
    // While a row is typing, every key goes to TypeKey and is consumed.
    const UINT vk = static_cast<UINT>(msg->wParam);
    if (m_nTypingRow >= 0 && m_nTypingRow < kRows)
    {
        TypeKey(vk);
        Invalidate(FALSE);
        return TRUE;
    }
    const int row = m_nCurrentRow;
    // Any key except Escape on the current enabled slider row starts typing. Only a character key
    // also becomes the first typed character; an arrow key just opens the box with the seeded
    // text.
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

// Records the press point and the base that OnMouseMove adds the pointer offset to. Exponential,
// gamma and log sliders use m_dSpecial as the base; other rows use the value.
void CMultiControl::StartDrag(int row, POINT p)
{
    const int type = BaseType(row);
    m_bDragging = TRUE;
    m_ptPress[row] = m_ptDrag[row] = p;
    if (type == TYPE_SLIDER && (m_dSpecial[row] == 20 || m_dSpecial[row] == 40))
    {
        // Hue strips jump to the pointer first.
        const RECT& r = m_rcRow[row];
        // The floor of 1 keeps the division defined on an empty rect.
        const int width = std::max(1, static_cast<int>(r.right - r.left));
        // For example, with left 0, width 200, range 0..360 and x 50, the value is 360 / 200 * 50
        // = 90.
        const double v = m_dMin[row] + (m_dMax[row] - m_dMin[row]) / width * (p.x - r.left);
        m_dValue[row] = std::clamp(v, m_dMin[row], m_dMax[row]);
        m_dDragStart = m_dValue[row];
        NotifyParent(5);
        Redraw();
    }
    else
        m_dDragStart = type == TYPE_EXPSLIDER || type == TYPE_GAMMASLIDER || type == TYPE_LOGSLIDER
                           ? m_dSpecial[row]
                           : m_dValue[row];
    // Capture keeps moves outside the window flowing to OnMouseMove. OnLButtonUp releases it.
    SetCapture();
}

// Maps the point inside a 10-pixel margin to the two values. For example, with a width of 220 and
// x at 115, the inner width is 200 and fx = 105 / 200 = 0.525. The outer clamp handles a pointer
// beyond the pad.
void CMultiControl::SetPadFromPoint(int row, POINT p, BOOL ctrl)
{
    const RECT& r = m_rcRow[row];
    const double min = m_dMin[row], max = m_dMax[row];
    const double w = static_cast<double>(r.right - r.left - 20), h = static_cast<double>(r.bottom - r.top - 20);
    const double fx = w != 0 ? (p.x - r.left - 10) / w : 0.0;
    const double fy = h != 0 ? (p.y - r.top - 10) / h : 0.0;
    // The fraction is capped at 0.999 so it never rolls over into the next integer. For example,
    // 3.7 with fx 0.25 becomes 3.25.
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

// Dispatches by base type. Rows that open an editor or popup clear m_nPressedRow, so the release
// that follows posts no code 8.
void CMultiControl::ClickRow(int row, POINT p, BOOL ctrl)
{
    const RECT& r = m_rcRow[row];
    const int type = BaseType(row);
    switch (type)
    {
    case TYPE_SPACE:
        break;
    case TYPE_POSITION:
    case TYPE_POSITIONBALL:
    case ZV_POSITIONBALLFLAT:
        SetPadFromPoint(row, p, ctrl);
        NotifyParent(5);
        Redraw();
        StartDrag(row, p);
        break;
    case TYPE_COLOR:
        // Only the rightmost 85 pixels open the colour popup.
        if (McHit(RECT{r.right - 85, r.top, r.right, r.bottom}, p))
        {
            m_nPressedRow = -1;
            OpenColorPopup(row);
        }
        break;
    case TYPE_EDIT:
        m_nPressedRow = -1;
        OpenEdit(row, RECT{r.left, r.top - 2, r.right, r.bottom + 2}, m_strText[row], FALSE, FALSE);
        break;
    case TYPE_MULTIEDIT:
        m_nPressedRow = -1;
        OpenEdit(row, r, m_strText[row], FALSE, m_dMax[row] > 0);
        break;
    case TYPE_INTEGER:
    {
        m_nPressedRow = -1;
        CString number;
        number.Format(u"%d", McTrunc(m_dValue[row]));
        OpenEdit(row, RECT{r.left, r.top - 2, r.right, r.bottom + 2}, number, TRUE, FALSE);
        break;
    }
    case TYPE_COMBO:
        // The stepper is 30 pixels wide, spanning 47 to 17 pixels from the right edge. With right
        // = 300, x 253..267 decrements (floored at 0) and x 268..282 increments (capped at
        // m_dMax). m_nStepperHalf remembers which half was pressed until the button is released.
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
            // Splits on '|' at most m_dMax times and keeps the rest as one item. With "a|b|c", max
            // 2 gives a, b, c, but max 1 gives "a" and "b|c". A trailing '|' adds no empty item.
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
    case TYPE_FONTCOMBO:
        LoadFontList();
        m_nPressedRow = -1;
        OpenCombo(row, m_arrFonts, McTrunc(m_dValue[row]));
        break;
    case TYPE_CHECKBOX:
    case TYPE_CHECKBOXDISABLENEXT:
    case TYPE_CHECKBOXDISABLENEXTUNTIL:
        // Toggles between min and max; any value other than max becomes max. The enabled state of
        // rows is recomputed after each toggle.
        m_dValue[row] = m_dValue[row] == m_dMax[row] ? m_dMin[row] : m_dMax[row];
        UpdateEnabledRows();
        Redraw();
        break;
    case TYPE_PUSHBUTTON:
    {
        // Splits the width into n equal buttons and stores the button's 1-based index. For
        // example, width 300 and n = 3 give buttons 100 wide, so x = 250 stores 3. The clamp
        // catches the leftover pixels at the right.
        const int n = std::max(1, McTrunc(m_dMax[row]));
        const int width = std::max(1, static_cast<int>(r.right - r.left) / n);
        const int k = std::clamp(static_cast<int>(p.x - r.left) / width, 0, n - 1);
        m_dValue[row] = k + 1;
        Redraw();
        break;
    }
    // The pad opens on release in OnLButtonUp, not here.
    case ZV_POSITIONCLOSED:
        Redraw();
        StartDrag(row, p);
        break;
    case TYPE_ONEOFMANY:
    case kHorizontalOneOfMany:
    {
        const int max = McTrunc(m_dMax[row]);
        int v;
        if (type == TYPE_ONEOFMANY)
        {
            const double height = std::max(1, static_cast<int>(r.bottom - r.top));
            // For example, height 68 and max 3 give 4 items, so a click 40 pixels down picks 40 /
            // 68 * 4 = 2.35, which truncates to 2.
            v = McTrunc((p.y - r.top) / height * (m_dMax[row] + 1));
        }
        else
        {
            const int column = std::max(1, McTrunc((r.right - r.left) / (m_dMax[row] + 1)));
            v = static_cast<int>(p.x - r.left) / column;
        }
        // Results below 0 become 0, and anything at or past max becomes max.
        m_dValue[row] = v < 0 ? 0 : v >= m_dMax[row] ? max : v;
        Redraw();
        break;
    }
    case TYPE_IMGFILE:
    case TYPE_IMGFILEBROWSER:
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
    // A click while typing commits the typed value and is consumed: it selects nothing and starts
    // nothing else.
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
    // A press arriving while a drag is still flagged goes straight to default handling.
    if (m_bDragging)
        return DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
    RECT client;
    GetClientRect(&client);
    // The right-hand strip is a scroll bar only when the content overflows. Grabbing the thumb
    // stores the pointer's offset from the thumb centre. A click elsewhere centres the thumb on
    // the pointer: with height 400 and m_nScrollMin -200, L = 200 and free = 200, so y = 200
    // scrolls to (200 - 100) / 200 * -200 = -100.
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
            // With no free travel the thumb fills the track and nothing moves.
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
        // Stored for TakeChangedRow.
        m_nChangedRow = m_nButtonRow;
        m_nCurrentRow = m_nButtonRow;
        m_nButtonRow = -1;
        NotifyParent(8);
        Invalidate(FALSE);
        return 0;
    }
    // Any other click hides the group button.
    m_nButtonRow = -1;
    const int count = std::min(m_nRowCount, static_cast<int>(kRows));
    for (int i = 0; i < count; ++i)
    {
        const RECT& r = m_rcRow[i];
        // A select-only control edits nothing: its value text starts no typing, and
        // a click anywhere on a row, its label included, selects it.
        if (!m_bSelectOnly && IsRowEnabled(i) && McIsSliderType(BaseType(i)) &&
            McHit(RECT{r.right - 40, r.top - 17, r.right, r.top - 3}, p))
        {
            StartTyping(i);
            Invalidate(FALSE);
            return 0;
        }
        // Select-only rows use the area rect, which DrawRows stretches up over a slider's label.
        if (!McHit(m_bSelectOnly ? m_rcRowArea[i] : r, p))
            continue;
        m_nHoverRow = i;
        const int before = m_nCurrentRow;
        m_nCurrentRow = i;
        if (m_bHighlightCurrent)
        {
            if (m_nGroupButton > 0 && m_bSelectOnly)
                m_nButtonRow = i;
            // Code 8 goes out only when the selection changes.
            if (before != i)
                NotifyParent(8);
            Invalidate(FALSE);
        }
        if (m_bSelectOnly)
            break;
        // A disabled row becomes current but is never pressed. The first matching row ends the
        // loop.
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
        // For example, range 0..100 on a row 199 pixels wide gives 0.5 per pixel, so a 30-pixel
        // move adds 15 to the base.
        const double perPixel = (max - min) / (static_cast<int>(r.right - r.left) + 1);
        switch (m_nType[row])
        {
        case TYPE_IMGFILEBROWSER:
            ScrollListTo(row, p);
            Redraw();
            break;
        case TYPE_SLIDER:
        {
            double v = perPixel * (p.x - m_ptPress[row].x) + m_dDragStart;
            // Wide ranges step by whole units, and ranges of 99 up to 250 step by tenths. For
            // example, 12.37 becomes 12.3. The base is quantised the same way, so moves within one
            // step post nothing. trunc rounds toward zero.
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
        case TYPE_POSITION:
        case TYPE_POSITIONBALL:
        case ZV_POSITIONBALLFLAT:
            SetPadFromPoint(row, p, (wParam & MK_CONTROL) != 0);
            NotifyParent(5);
            Redraw();
            break;
        case TYPE_EXPSLIDER:
        case TYPE_GAMMASLIDER:
        case TYPE_LOGSLIDER:
        {
            // This is a position, not a value; SetPositionFromDrag turns it into the row's value.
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
        // Without a drag, only the hover row and the scroll-bar hover are tracked. Each repaints
        // only when it changes.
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
    // Capture is released only if this window holds it.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    m_nStepperHalf = 0;
    const int row = m_nPressedRow;
    if ((row >= 0 && row < kRows) || m_bSelectOnly)
    {
        if (row >= 0 && row < kRows && m_nType[row] == ZV_POSITIONCLOSED)
        {
            // A closed pad opens on release and stays open until the next press ends.
            m_nExpandedRow = row;
            m_nType[row] = TYPE_POSITION;
            // This Redraw lays the pad out at full height first, so m_rcRow[row].bottom below is
            // the opened size.
            Redraw();
            RECT client;
            GetClientRect(&client);
            // Scrolls just far enough to show the pad's bottom plus 5 pixels, then redraws at the
            // new offset.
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
                m_nType[m_nExpandedRow] = ZV_POSITIONCLOSED;
                m_nExpandedRow = -1;
                Redraw();
            }
            // Releasing a list drag posts nothing. A select-only release posts code 8 even without
            // a pressed row.
            const bool listScroll =
                m_bDragging && row >= 0 && row < kRows && m_nType[row] == TYPE_IMGFILEBROWSER;
            if (!listScroll)
                NotifyParent(8);
        }
    }
    // All drag and scroll state resets on every release.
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
    // Right-clicks do nothing special without group buttons. When a button is shown, a right-click
    // hides it and is consumed. Otherwise the row under the pointer gets the button and becomes
    // hovered and current.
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

// Returns FALSE, leaving the wheel unhandled, when the control is hidden or disabled, or when the
// screen point falls outside the client area.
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
    // WM_MOUSEWHEEL carries screen coordinates in lParam.
    const POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (HandleMouseWheel(LOWORD(wParam), GET_WHEEL_DELTA_WPARAM(wParam), screen))
        return 0;
    return DefWindowProc(WM_MOUSEWHEEL, wParam, lParam);
}

void CMultiControl::OnWheel(short delta, POINT screen)
{
    // Clearing the flash here stops any earlier row's tint.
    m_nFlashRow = -1;
    POINT p = screen;
    ::ScreenToClient(m_hWnd, &p);
    // Rows that a click only selects are not stepped by the wheel either: it scrolls them.
    for (int i = 0; !m_bSelectOnly && i < kRows && i < m_nRowCount; ++i)
    {
        if (!McHit(m_rcRow[i], p))
            continue;
        if (m_nType[i] == TYPE_SLIDER)
        {
            if (delta == 0)
                return;
            const double min = m_dMin[i], max = m_dMax[i];
            // The step is 1% of the range, for example 2 on 0..200, and 0.1 when the range is
            // empty or inverted. The upper bound max(min, max) keeps std::clamp's lo <= hi.
            const double step = max > min ? (max - min) * 0.01 : 0.1;
            const double before = m_dValue[i];
            // Turning the wheel toward the user (delta < 0) raises the value.
            m_dValue[i] = std::clamp(delta < 0 ? before + step : before - step, min, std::max(min, max));
            m_nFlashRow = i;
            Redraw();
            if (m_dValue[i] != before)
            {
                // Restarting the count pushes the code-8 commit to about 1.1 s after the last
                // change.
                m_nFlashTicks = 0;
                SetTimer(kMcFlashTimer, kMcFlashTick, nullptr);
            }
            return;
        }
        if (m_nType[i] == TYPE_IMGFILEBROWSER)
        {
            ScrollImageList(i, delta < 0 ? 1 : -1);
            Redraw();
            return;
        }
    }
    // A wheel not taken by a row scrolls the content by 30 pixels, clamped to [m_nScrollMin, 0]. A
    // zero delta over a slider returns earlier without scrolling.
    if (m_nScrollMin < 0)
    {
        SetFocus();
        m_nScroll = std::clamp(m_nScroll + (delta > 0 ? 30 : -30), m_nScrollMin, 0);
        Invalidate(FALSE);
    }
}

LRESULT CMultiControl::OnTimerMessage(WPARAM wParam, LPARAM lParam)
{
    // Every timer is killed on arrival, so each acts once. The flash timer re-arms itself below
    // until the commit.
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
    // Redrawing on each tick lets DrawRowTints deepen the red as m_nFlashTicks grows.
    Redraw();
    return 0;
}
