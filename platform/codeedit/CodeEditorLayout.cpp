/*
 * Works out where the text sits in the client area and keeps the scroll state, the scroll bars and
 * invalidation in step. The text rectangle is the client area minus the scroll-bar strips at the
 * right and bottom and the margins at the left, and VisibleLines, ScrollTo and InvalidateLines all
 * derive from it. ScrollTo clamps the new position and repaints, and EnsureCaretVisible computes a
 * top line and offset and passes them to it. RestartCaret and the caret timer repaint only the
 * caret's line.
 */
#include "platform/codeedit/CodeEditor.h"

#include "platform/base/String.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"

#include <algorithm>

namespace gf::codeedit
{
// Layout and scrolling

int CodeEditor::MarginsWidth() const
{
    int w = 0;
    for (const Margin& m : m_margins)
        w += m.width;
    return w;
}

RECT CodeEditor::TextRect() const
{
    RECT r;
    GetClientRect(m_hwnd, &r);
    // Room for both scroll bars is always reserved; the max keeps the rectangle from inverting
    // when the window is tiny.
    r.right = std::max(r.left, r.right - GetSystemMetrics(SM_CXVSCROLL));
    r.bottom = std::max(r.top, r.bottom - GetSystemMetrics(SM_CYHSCROLL));
    // Left is capped at right, so margins wider than the window give an empty text area.
    r.left = std::min(r.right, static_cast<LONG>(MarginsWidth()));
    return r;
}

int CodeEditor::VisibleLines() const
{
    const RECT r = TextRect();
    // Whole lines only, at least 1: 100 pixels at 15 per line gives 6.
    return std::max(1, static_cast<int>((r.bottom - r.top) / std::max(1, m_lineHeight)));
}

void CodeEditor::Layout()
{
    RECT c;
    GetClientRect(m_hwnd, &c);
    const int cx = GetSystemMetrics(SM_CXVSCROLL);
    const int cy = GetSystemMetrics(SM_CYHSCROLL);
    if (m_vbar)
        MoveWindow(m_vbar, std::max(0, static_cast<int>(c.right) - cx), 0, cx,
                   std::max(0, static_cast<int>(c.bottom) - cy), TRUE);
    if (m_hbar)
        MoveWindow(m_hbar, 0, std::max(0, static_cast<int>(c.bottom) - cy),
                   std::max(0, static_cast<int>(c.right) - cx), cy, TRUE);
    UpdateScrollBars();
}

void CodeEditor::UpdateScrollBars()
{
    // The highest top line still fills the view: 100 lines with 30 visible gives 70.
    const long maxTop = std::max(0L, static_cast<long>(m_doc.LineCount()) - VisibleLines());
    if (m_topLine > maxTop)
        m_topLine = maxTop;
    const RECT r = TextRect();
    if (m_vbar)
    {
        // The vertical bar's range is the line indices, its page the visible line count and its
        // position the top line.
        SCROLLINFO si{sizeof si,
                      SIF_ALL,
                      0,
                      static_cast<int>(m_doc.LineCount()) - 1,
                      static_cast<UINT>(VisibleLines()),
                      static_cast<int>(m_topLine),
                      0};
        SendMessage(m_vbar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
    }
    if (m_hbar)
    {
        // The horizontal range is 0..m_scrollWidth - 1 pixels, and the page is the text width.
        SCROLLINFO si{sizeof si,
                      SIF_ALL,
                      0,
                      m_scrollWidth - 1,
                      static_cast<UINT>(std::max<long>(1, r.right - r.left)),
                      static_cast<int>(m_xOffset),
                      0};
        SendMessage(m_hbar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
    }
}

void CodeEditor::ScrollTo(long topLine, long xOffset)
{
    const long maxTop = std::max(0L, static_cast<long>(m_doc.LineCount()) - VisibleLines());
    const RECT r = TextRect();
    topLine = std::clamp(topLine, 0L, maxTop);
    // The offset may go up to the scroll width minus the text width, and no lower than 0.
    xOffset = std::clamp(xOffset, 0L, std::max(0L, static_cast<long>(m_scrollWidth) - (r.right - r.left)));
    // An unchanged position returns without touching the bars or repainting.
    if (topLine == m_topLine && xOffset == m_xOffset)
        return;
    m_topLine = topLine;
    m_xOffset = xOffset;
    UpdateScrollBars();
    RECT all;
    GetClientRect(m_hwnd, &all);
    // The repaint covers the margins and the text but not the scroll bars.
    all.right = r.right;
    all.bottom = r.bottom;
    InvalidateRect(m_hwnd, &all, FALSE);
}

void CodeEditor::EnsureCaretVisible()
{
    const long line = static_cast<long>(m_doc.LineFromPosition(m_caret));
    long top = m_topLine;
    const long visible = VisibleLines();
    // The view moves by as few lines as possible, so the caret ends on the top or the bottom row.
    if (line < top)
        top = line;
    else if (line >= top + visible)
        top = line - visible + 1;
    const RECT r = TextRect();
    const long width = std::max<long>(1, r.right - r.left - kTextPadding);
    const long x = static_cast<long>(Column(m_caret)) * m_charWidth;
    long xo = m_xOffset;
    // Horizontal scrolls jump by half the text width. With a width of 400 and the caret at x =
    // 800, the offset becomes 600.
    if (x < xo)
        xo = std::max(0L, x - width / 2);
    else if (x >= xo + width)
        xo = x - width / 2;
    // Near the end of the scroll range, the range is widened to eight characters past the caret.
    if (x + m_charWidth > m_scrollWidth)
    {
        m_scrollWidth = static_cast<int>(x + m_charWidth * 8);
        UpdateScrollBars();
    }
    ScrollTo(top, xo);
}

void CodeEditor::InvalidateLines(size_t first, size_t last)
{
    RECT r;
    GetClientRect(m_hwnd, &r);
    const RECT text = TextRect();
    r.right = text.right;
    r.bottom = text.bottom;
    const long top = static_cast<long>(first) - m_topLine;
    // last == SIZE_MAX repaints from first down to the bottom of the view.
    if (last != SIZE_MAX)
    {
        const long bottom = static_cast<long>(last) - m_topLine + 1;
        // Nothing is done when the range ends above the view or starts below its last, partly
        // shown line.
        if (bottom <= 0 || top >= VisibleLines() + 1)
            return;
        r.bottom = std::min(r.bottom, static_cast<LONG>(text.top + bottom * m_lineHeight));
    }
    r.top = std::max(text.top, static_cast<LONG>(text.top + top * m_lineHeight));
    if (r.bottom > r.top)
        InvalidateRect(m_hwnd, &r, FALSE);
}

void CodeEditor::RestartCaret()
{
    m_caretShown = true;
    // Re-setting the timer restarts its period, so the caret stays shown for a full period after
    // each move.
    if (m_focused && m_caretPeriod > 0)
        SetTimer(m_hwnd, kCaretTimer, static_cast<UINT>(m_caretPeriod), nullptr);
    const size_t line = m_doc.LineFromPosition(m_caret);
    InvalidateLines(line, line);
}

// ---------------------------------------------------------------------------
} // namespace gf::codeedit
