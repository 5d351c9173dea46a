/*
 * Turns keystrokes, typed characters and mouse clicks into caret moves, selections and edits.
 * KeyDown handles the navigation and editing keys and the Ctrl shortcuts, and returns false for
 * keys it leaves to the default procedure. Char joins UTF-16 surrogate pairs, encodes the result
 * as UTF-8 and inserts it. The mouse handlers map a point to a text position through
 * PositionFromPoint, and a button press sets m_dragging and captures the mouse so MouseMove
 * extends the selection until the button is released or capture is lost.
 */
#include "platform/codeedit/CodeEditor.h"

#include "platform/base/String.h"
#include "platform/codeedit/CodeEditorChars.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"

#include <algorithm>

namespace gf::codeedit
{
// Keyboard and mouse

bool CodeEditor::KeyDown(UINT vk)
{
    // GetKeyState is negative when the key's high bit is set, that is, when the key is held down.
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const size_t line = m_doc.LineFromPosition(m_caret);
    const bool vertical = vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT;
    // Any key other than a vertical move forgets the remembered column.
    if (!vertical)
        m_desiredColumn = -1;
    const auto moveVertical = [&](long lines)
    {
        if (m_desiredColumn < 0)
            m_desiredColumn = Column(m_caret);
        const long target =
            std::clamp(static_cast<long>(line) + lines, 0L, static_cast<long>(m_doc.LineCount()) - 1);
        const int keep = m_desiredColumn;
        MoveCaret(PositionFromColumn(static_cast<size_t>(target), keep), shift);
        m_desiredColumn = keep;
    };
    switch (vk)
    {
    case VK_LEFT:
        // With a selection and no modifiers, Left collapses to the selection start instead of
        // stepping back one character.
        if (!shift && SelEnd() > SelStart() && !ctrl)
            MoveCaret(SelStart(), false);
        else
            MoveCaret(ctrl ? WordStartBefore(m_caret) : PreviousPosition(m_caret), shift);
        return true;
    case VK_RIGHT:
        // Mirror of Left: a plain Right with a selection collapses to its end.
        if (!shift && SelEnd() > SelStart() && !ctrl)
            MoveCaret(SelEnd(), false);
        else
            MoveCaret(ctrl ? WordEndAfter(m_caret) : NextPosition(m_caret), shift);
        return true;
    case VK_UP:
        moveVertical(-1);
        return true;
    case VK_DOWN:
        moveVertical(1);
        return true;
    case VK_PRIOR:
        // A page is one line less than the view, at least 1: 30 visible lines move 29.
        moveVertical(-std::max(1, VisibleLines() - 1));
        return true;
    case VK_NEXT:
        moveVertical(std::max(1, VisibleLines() - 1));
        return true;
    case VK_HOME:
        MoveCaret(ctrl ? 0 : m_doc.LineStart(line), shift);
        return true;
    case VK_END:
        MoveCaret(ctrl ? m_doc.Length() : m_doc.LineEnd(line), shift);
        return true;
    case VK_DELETE:
        // Shift+Delete acts as cut.
        if (shift)
        {
            Copy();
            ReplaceSelection("", false);
        }
        else if (SelEnd() > SelStart())
            ReplaceSelection("", false);
        else
        {
            m_doc.BreakUndoGroup();
            EraseText(m_caret, NextPosition(m_caret) - m_caret);
            SetSelection(m_caret, m_caret);
        }
        return true;
    case VK_BACK:
        if (SelEnd() > SelStart())
            ReplaceSelection("", false);
        else if (m_caret > 0)
        {
            const size_t p = PreviousPosition(m_caret);
            m_doc.BreakUndoGroup();
            EraseText(p, m_caret - p);
            SetSelection(p, p);
        }
        return true;
    case VK_RETURN:
    {
        // Each byte of EolString is reported on its own, so CRLF mode sends '\r' then '\n' to
        // NotifyChar.
        const std::string eol = EolString();
        m_doc.BreakUndoGroup();
        ReplaceSelection(eol, true);
        for (char c : eol)
            NotifyChar(c);
        return true;
    }
    case VK_TAB:
        // Tab inserts a tab, or m_tabWidth spaces (at least one) when tabs are off; Shift+Tab is
        // consumed and does nothing.
        if (!shift)
        {
            ReplaceSelection(m_useTabs ? std::string("\t")
                                       : std::string(static_cast<size_t>(std::max(1, m_tabWidth)), ' '),
                             true);
            NotifyChar('\t');
        }
        return true;
    case VK_INSERT:
        // Shift+Insert pastes, Ctrl+Insert copies, and plain Insert toggles overtype.
        if (shift)
            Paste();
        else if (ctrl)
            Copy();
        else
            m_overtype = !m_overtype;
        return true;
    default:
        break;
    }
    if (ctrl)
    {
        // Letter keys arrive as upper-case virtual-key codes whether or not Shift is held.
        switch (vk)
        {
        case 'A':
            SetSelection(0, m_doc.Length());
            return true;
        case 'C':
            Copy();
            return true;
        case 'X':
            Copy();
            ReplaceSelection("", false);
            return true;
        case 'V':
            Paste();
            return true;
        case 'Z':
            UndoRedo(false);
            return true;
        case 'Y':
            UndoRedo(true);
            return true;
        default:
            break;
        }
    }
    // false lets the window's default procedure handle the key.
    return false;
}

void CodeEditor::Char(char16_t ch)
{
    // Control characters and DEL are dropped here; Enter, Tab and Backspace are handled in
    // KeyDown.
    if (ch < 0x20 || ch == 0x7F)
        return;
    char32_t code = ch;
    // A high surrogate is only stored; nothing is inserted until its low half arrives.
    if (ch >= 0xD800 && ch < 0xDC00)
    {
        m_highSurrogate = ch;
        return;
    }
    if (ch >= 0xDC00 && ch < 0xE000)
    {
        // A low surrogate without a stored high half is dropped.
        if (!m_highSurrogate)
            return;
        // Example: U+1F600 arrives as D83D then DE00, giving 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        code = 0x10000 + ((static_cast<char32_t>(m_highSurrogate) - 0xD800) << 10) + (ch - 0xDC00);
        m_highSurrogate = 0;
    }
    const std::string bytes = CodeEditorUtf8(code);
    // In overtype mode with no selection, the next character is selected so the typed one replaces
    // it; at the line end the character is inserted and the line end is kept.
    if (m_overtype && SelEnd() == SelStart() && m_caret < m_doc.LineEnd(m_doc.LineFromPosition(m_caret)))
        SetSelection(m_caret, NextPosition(m_caret), false);
    ReplaceSelection(bytes, true);
    NotifyChar(static_cast<int>(code));
}

size_t CodeEditor::PositionFromPoint(POINT pt) const
{
    const RECT text = TextRect();
    const long line = std::clamp(m_topLine + (pt.y - text.top) / std::max(1, m_lineHeight), 0L,
                                 static_cast<long>(m_doc.LineCount()) - 1);
    const int x = pt.x - text.left - kTextPadding + m_xOffset;
    // Rounds x to the nearest cell boundary. With an 8-pixel character width, x = 11 gives (22 +
    // 8) / 16 = 1 and x = 12 gives (24 + 8) / 16 = 2.
    const int column = x < 0 ? 0 : (x * 2 + m_charWidth) / (2 * std::max(1, m_charWidth));
    // Columns are counted in whole cells; PositionFromColumn rounds to the nearer edge.
    return PositionFromColumn(static_cast<size_t>(line), column);
}

void CodeEditor::MouseDown(POINT pt, bool shift, bool dbl)
{
    SetFocus(m_hwnd);
    const int marginsWidth = MarginsWidth();
    // The margins fill x from 0 up to MarginsWidth, in index order.
    if (pt.x < marginsWidth)
    {
        int x = 0;
        for (int m = 0; m < 5; ++m)
        {
            if (pt.x >= x && pt.x < x + m_margins[m].width)
            {
                // The line is found by probing at the text's left edge at the same y.
                const size_t line = m_doc.LineFromPosition(PositionFromPoint({marginsWidth, pt.y}));
                if (m_margins[m].sensitive)
                {
                    SCNotification scn{};
                    scn.position = static_cast<sptr_t>(m_doc.LineStart(line));
                    scn.margin = m;
                    scn.modifiers =
                        (shift ? SCMOD_SHIFT : 0) | (GetKeyState(VK_CONTROL) < 0 ? SCMOD_CTRL : 0);
                    Notify(scn, SCN_MARGINCLICK);
                    return;
                }
                // A click in an insensitive margin selects the line.
                m_lineDrag = true;
                // The line's start is the fixed end of a line drag, and the first selection covers
                // the line with its line end.
                m_lineDragAnchor = m_doc.LineStart(line);
                SetSelection(m_doc.LineStart(line), m_doc.LineEndWithEol(line));
                m_dragging = true;
                SetCapture(m_hwnd);
                return;
            }
            x += m_margins[m].width;
        }
        return;
    }
    const size_t pos = PositionFromPoint(pt);
    // A double-click selects the run of word characters around pos; bytes of 0x80 and above count,
    // so UTF-8 letters stay inside the word. On a non-word character a == b == pos, giving an
    // empty selection.
    if (dbl)
    {
        size_t a = pos;
        size_t b = pos;
        const std::string& t = m_doc.Text();
        while (a > 0 && CodeEditorWordChar(static_cast<unsigned char>(t[a - 1])))
            --a;
        while (b < t.size() && CodeEditorWordChar(static_cast<unsigned char>(t[b])))
            ++b;
        SetSelection(a, b);
        return;
    }
    // A plain click leaves line-drag mode.
    m_lineDrag = false;
    MoveCaret(pos, shift);
    m_dragging = true;
    SetCapture(m_hwnd);
}

void CodeEditor::MouseMove(POINT pt)
{
    if (!m_dragging)
        return;
    const size_t pos = PositionFromPoint(pt);
    if (m_lineDrag)
    {
        const size_t line = m_doc.LineFromPosition(pos);
        // Dragging at or below the anchor line selects from its start to the end of the current
        // line. Dragging above it anchors at the end of the anchor line, so that line stays
        // selected.
        if (m_doc.LineStart(line) >= m_lineDragAnchor)
            SetSelection(m_lineDragAnchor, m_doc.LineEndWithEol(line));
        else
            SetSelection(m_doc.LineEndWithEol(m_doc.LineFromPosition(m_lineDragAnchor)),
                         m_doc.LineStart(line));
        return;
    }
    // An ordinary drag keeps the anchor and moves the caret.
    MoveCaret(pos, true);
}

// ---------------------------------------------------------------------------
} // namespace gf::codeedit
