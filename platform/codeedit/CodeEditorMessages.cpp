/*
 * Handles the window's Win32 messages and the control's SCI_* messages. WindowMessage creates the
 * two scroll bars on WM_CREATE, passes keyboard and mouse input to the input handlers, turns wheel
 * and scroll-bar actions into ScrollTo calls, and paints on WM_PAINT. Message asks each family
 * handler in a fixed order and returns the first answer, so a number handled by two families
 * reaches only the earlier one. The handlers check indices and clamp positions before changing
 * state, and most changes to what is shown invalidate the window.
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
#include <cstring>
#include <optional>
#include <string_view>

namespace gf::codeedit
{
namespace
{
// The arguments of editor messages as the messages read them.
long long SignedArg(uptr_t wParam)
{
    // wParam is reread as signed, so a -1 passed through uptr_t reads as -1.
    return static_cast<long long>(static_cast<sptr_t>(wParam));
}

size_t LineArg(const CodeDocument& doc, long long l)
{
    // Clamps a line number to [0, LineCount - 1]: on 10 lines, -5 gives 0 and 1000 gives 9.
    return static_cast<size_t>(std::clamp<long long>(l, 0, static_cast<long long>(doc.LineCount()) - 1));
}

COLORREF Colour(sptr_t v)
{
    // Keeps the low 24 bits, the red, green and blue bytes of a COLORREF.
    return static_cast<COLORREF>(v & 0xFFFFFF);
}

std::string_view Str(sptr_t p)
{
    // A zero pointer gives an empty view; otherwise the string runs to its NUL.
    return p ? std::string_view(reinterpret_cast<const char*>(p)) : std::string_view();
}
} // namespace

// Window messages

bool CodeEditor::WindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    *result = 0;
    switch (message)
    {
    case WM_CREATE:
        // The scroll bars are child windows. Measure runs before Layout so the line metrics are
        // ready when the bars are first sized.
        m_vbar = CreateWindowEx(0, u"ScrollBar", u"", WS_CHILD | WS_VISIBLE | SBS_VERT, 0, 0, 1, 1, m_hwnd,
                                nullptr, nullptr, nullptr);
        m_hbar = CreateWindowEx(0, u"ScrollBar", u"", WS_CHILD | WS_VISIBLE | SBS_HORZ, 0, 0, 1, 1, m_hwnd,
                                nullptr, nullptr, nullptr);
        Measure();
        Layout();
        return true;
    case WM_SIZE:
        Layout();
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return true;
    case WM_ERASEBKGND:
        *result = 1;
        return true;
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hwnd, &ps);
        Paint(dc, ps.rcPaint);
        EndPaint(m_hwnd, &ps);
        return true;
    }
    case WM_SETFOCUS:
        m_focused = true;
        RestartCaret();
        return true;
    case WM_KILLFOCUS:
        m_focused = false;
        KillTimer(m_hwnd, kCaretTimer);
        // The caret's line is repainted so the caret disappears when focus leaves.
        InvalidateLines(m_doc.LineFromPosition(m_caret), m_doc.LineFromPosition(m_caret));
        return true;
    case WM_TIMER:
        if (wParam == kCaretTimer)
        {
            m_caretShown = !m_caretShown;
            const size_t line = m_doc.LineFromPosition(m_caret);
            InvalidateLines(line, line);
        }
        return true;
    case WM_GETDLGCODE:
    {
        *result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB | DLGC_HASSETSEL;
        // Every key but Escape, which the editor has no use for: it stays the dialog's.
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        const bool escape = msg && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) &&
                            msg->wParam == VK_ESCAPE;
        if (!escape)
            *result |= DLGC_WANTALLKEYS;
        return true;
    }
    case WM_KEYDOWN:
        // A false return from KeyDown sends the key on to the default procedure.
        return KeyDown(static_cast<UINT>(wParam));
    case WM_CHAR:
        Char(static_cast<char16_t>(wParam));
        return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The short casts sign-extend the coordinates, so points left of or above the window come
        // out negative while the mouse is captured.
        MouseDown(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))},
                  (wParam & MK_SHIFT) != 0, message == WM_LBUTTONDBLCLK);
        return true;
    case WM_MOUSEMOVE:
        MouseMove(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return true;
    case WM_LBUTTONUP:
        if (m_dragging)
        {
            m_dragging = false;
            ReleaseCapture();
        }
        return true;
    case WM_CAPTURECHANGED:
        // Capture taken away elsewhere ends the drag; the capture is already gone, so
        // ReleaseCapture is not called.
        m_dragging = false;
        return true;
    case WM_MOUSEWHEEL:
    {
        const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
        // One notch (WHEEL_DELTA) scrolls 3 lines; a positive delta, turning the wheel away from
        // the user, moves toward the top.
        ScrollTo(m_topLine - delta * 3 / WHEEL_DELTA, m_xOffset);
        return true;
    }
    case WM_MOUSEHWHEEL:
    {
        const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
        // One horizontal notch scrolls three character widths.
        ScrollTo(m_topLine, m_xOffset + delta * 3 * m_charWidth / WHEEL_DELTA);
        return true;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
    {
        const bool vertical = message == WM_VSCROLL;
        // A page is the visible lines minus one, or the text width minus two characters; a line
        // step is one line, or three characters.
        const long page = vertical ? std::max(1, VisibleLines() - 1)
                                   : std::max<long>(1, TextRect().right - TextRect().left - 2 * m_charWidth);
        const long line = vertical ? 1 : m_charWidth * 3;
        long pos = vertical ? m_topLine : m_xOffset;
        switch (LOWORD(wParam))
        {
        case SB_LINEUP:
            pos -= line;
            break;
        case SB_LINEDOWN:
            pos += line;
            break;
        case SB_PAGEUP:
            pos -= page;
            break;
        case SB_PAGEDOWN:
            pos += page;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
        {
            SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
            // The drag position is read back from the bar whose message this is.
            SendMessage(vertical ? m_vbar : m_hbar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&si));
            pos = si.nTrackPos;
            break;
        }
        case SB_TOP:
            pos = 0;
            break;
        case SB_BOTTOM:
            // Bottom sets a position past the end; ScrollTo clamps it to the last full page.
            pos = vertical ? static_cast<long>(m_doc.LineCount()) : m_scrollWidth;
            break;
        default:
            // Other codes, such as SB_ENDSCROLL, change nothing.
            return true;
        }
        if (vertical)
            ScrollTo(pos, m_xOffset);
        else
            ScrollTo(m_topLine, pos);
        return true;
    }
    case WM_GETTEXTLENGTH:
        *result = static_cast<LRESULT>(gf::Utf8ToUtf16(m_doc.Text()).size());
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Editor messages

sptr_t CodeEditor::Message(unsigned int message, uptr_t wParam, sptr_t lParam)
{
    // Each family answers the messages it knows; a number none knows gives 0.
    using Family = std::optional<sptr_t> (CodeEditor::*)(unsigned int, uptr_t, sptr_t);
    // Order matters only when two families know the same number: the earlier entry answers.
    static constexpr Family kFamilies[] = {
        &CodeEditor::TextMessage,   &CodeEditor::SelectionMessage, &CodeEditor::EditMessage,
        &CodeEditor::IndentMessage, &CodeEditor::SearchMessage,    &CodeEditor::MarkerMessage,
        &CodeEditor::StyleMessage,  &CodeEditor::IndicatorMessage, &CodeEditor::MarginMessage,
        &CodeEditor::LexerMessage,
    };
    for (const Family family : kFamilies)
        if (const std::optional<sptr_t> result = (this->*family)(message, wParam, lParam))
            return *result;
    return 0;
}

// The text and its lines, and what the control reports of itself.
std::optional<sptr_t> CodeEditor::TextMessage(unsigned int message, uptr_t wParam, sptr_t lParam)
{
    const auto w = SignedArg(wParam);
    switch (message)
    {
    case SCI_GETLENGTH:
    case SCI_GETTEXTLENGTH:
        return static_cast<sptr_t>(m_doc.Length());
    case SCI_GETSTYLEAT:
        // A position outside the text reads as style 0.
        return w >= 0 && static_cast<size_t>(w) < m_doc.Length() ? m_doc.Styles()[static_cast<size_t>(w)] : 0;
    case SCI_GETCOLUMN:
        return Column(m_doc.Clamp(w));
    case SCI_GETLINEENDPOSITION:
        return static_cast<sptr_t>(m_doc.LineEnd(LineArg(m_doc, w)));
    case SCI_GETLINE:
    {
        // SCI_GETLINE copies the line with its line end and no terminating NUL; with no buffer it
        // only returns that length, and a bad line number returns 0.
        if (w < 0 || w >= static_cast<long long>(m_doc.LineCount()))
            return 0;
        const size_t line = static_cast<size_t>(w);
        const size_t a = m_doc.LineStart(line);
        const size_t b = m_doc.LineEndWithEol(line);
        if (lParam)
            std::memcpy(reinterpret_cast<char*>(lParam), m_doc.Text().data() + a, b - a);
        return static_cast<sptr_t>(b - a);
    }
    case SCI_LINELENGTH:
        if (w < 0 || w >= static_cast<long long>(m_doc.LineCount()))
            return 0;
        return static_cast<sptr_t>(m_doc.LineEndWithEol(static_cast<size_t>(w)) -
                                   m_doc.LineStart(static_cast<size_t>(w)));
    case SCI_GETLINECOUNT:
        return static_cast<sptr_t>(m_doc.LineCount());
    case SCI_LINEFROMPOSITION:
        return static_cast<sptr_t>(m_doc.LineFromPosition(m_doc.Clamp(w)));
    case SCI_POSITIONFROMLINE:
        // A negative line means the caret's line; a line past the end gives -1.
        if (w < 0)
            return static_cast<sptr_t>(m_doc.LineStart(m_doc.LineFromPosition(m_caret)));
        if (w >= static_cast<long long>(m_doc.LineCount()))
            return -1;
        return static_cast<sptr_t>(m_doc.LineStart(static_cast<size_t>(w)));
    case SCI_SETTEXT:
    {
        if (!lParam)
            return 0;
        // Erase and insert run inside one action. The view then returns to column 0 and the caret
        // to position 0 without scrolling.
        m_doc.BeginAction();
        EraseText(0, m_doc.Length());
        InsertText(0, Str(lParam), false);
        m_doc.EndAction();
        m_xOffset = 0;
        SetSelection(0, 0, false);
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return 1;
    }
    case SCI_GETTEXT:
    {
        // wParam is the buffer size including the NUL. With w = 5 on a 10-byte text, 4 bytes and a
        // NUL are written and 4 is returned; with no buffer or size, the length is returned.
        if (!lParam || w <= 0)
            return static_cast<sptr_t>(m_doc.Length());
        const size_t n = std::min(static_cast<size_t>(w) - 1, m_doc.Length());
        std::memcpy(reinterpret_cast<char*>(lParam), m_doc.Text().data(), n);
        reinterpret_cast<char*>(lParam)[n] = '\0';
        return static_cast<sptr_t>(n);
    }
    case SCI_GETDIRECTFUNCTION:
        return reinterpret_cast<sptr_t>(&CodeEditor::DirectFunction);
    case SCI_GETDIRECTPOINTER:
        return reinterpret_cast<sptr_t>(this);
    case SCI_SETOVERTYPE:
        m_overtype = wParam != 0;
        return 0;
    case SCI_GETOVERTYPE:
        return m_overtype;
    case SCI_SETMODEVENTMASK:
        m_modEventMask = static_cast<int>(wParam);
        return 0;
    case SCI_GETSTATUS:
        return 0;
    default:
        return std::nullopt;
    }
}

// The caret, the selection and the first visible line.
std::optional<sptr_t> CodeEditor::SelectionMessage(unsigned int message, uptr_t wParam, sptr_t lParam)
{
    const auto w = SignedArg(wParam);
    switch (message)
    {
    case SCI_GETCURRENTPOS:
        return static_cast<sptr_t>(m_caret);
    case SCI_SELECTALL:
        SetSelection(0, m_doc.Length());
        return 0;
    case SCI_GOTOLINE:
    {
        const size_t p = m_doc.LineStart(LineArg(m_doc, w));
        SetSelection(p, p);
        return 0;
    }
    case SCI_GOTOPOS:
        SetSelection(m_doc.Clamp(w), m_doc.Clamp(w));
        return 0;
    case SCI_SETCURRENTPOS:
        // Only the caret moves; the anchor stays, so this can extend the selection.
        SetSelection(m_anchor, m_doc.Clamp(w), false);
        return 0;
    case SCI_GETSELECTIONSTART:
        return static_cast<sptr_t>(SelStart());
    case SCI_GETSELECTIONEND:
        return static_cast<sptr_t>(SelEnd());
    case SCI_GETFIRSTVISIBLELINE:
        return m_topLine;
    case SCI_SETSEL:
    {
        // A negative caret means the end of the text, and a negative anchor collapses the
        // selection onto the caret.
        const size_t caret = lParam < 0 ? m_doc.Length() : m_doc.Clamp(lParam);
        const size_t anchor = w < 0 ? caret : m_doc.Clamp(w);
        SetSelection(anchor, caret);
        return 0;
    }
    case SCI_GETSELTEXT:
    {
        const size_t n = SelEnd() - SelStart();
        if (lParam)
        {
            std::memcpy(reinterpret_cast<char*>(lParam), m_doc.Text().data() + SelStart(), n);
            reinterpret_cast<char*>(lParam)[n] = '\0';
        }
        // The return value counts the NUL, so the buffer needs SelEnd - SelStart + 1 bytes.
        return static_cast<sptr_t>(n + 1);
    }
    default:
        return std::nullopt;
    }
}

// Undo and the clipboard.
std::optional<sptr_t> CodeEditor::EditMessage(unsigned int message, uptr_t, sptr_t)
{
    switch (message)
    {
    case SCI_REDO:
        UndoRedo(true);
        return 0;
    case SCI_UNDO:
        UndoRedo(false);
        return 0;
    case SCI_SETSAVEPOINT:
        m_doc.SetSavePoint();
        return 0;
    case SCI_CANREDO:
        return m_doc.CanRedo();
    case SCI_CANUNDO:
        return m_doc.CanUndo();
    case SCI_EMPTYUNDOBUFFER:
        m_doc.EmptyUndoBuffer();
        return 0;
    case SCI_CANPASTE:
        return CanPaste();
    case SCI_CUT:
        Copy();
        ReplaceSelection("", false);
        return 0;
    case SCI_COPY:
        Copy();
        return 0;
    case SCI_PASTE:
        Paste();
        return 0;
    case SCI_CLEAR:
        // Clear deletes the selection, or else the single character after the caret.
        if (SelEnd() > SelStart())
            ReplaceSelection("", false);
        else
            EraseText(m_caret, NextPosition(m_caret) - m_caret);
        return 0;
    default:
        return std::nullopt;
    }
}

// Line ends, tabs and indentation.
std::optional<sptr_t> CodeEditor::IndentMessage(unsigned int message, uptr_t wParam, sptr_t lParam)
{
    const auto w = SignedArg(wParam);
    switch (message)
    {
    case SCI_CONVERTEOLS:
        // An out-of-range mode is clamped into 0..2 rather than ignored, unlike SCI_SETEOLMODE.
        ConvertEols(static_cast<int>(std::clamp<long long>(w, 0, 2)));
        return 0;
    case SCI_GETEOLMODE:
        return m_eolMode;
    case SCI_SETEOLMODE:
        if (w >= 0 && w <= 2)
            m_eolMode = static_cast<int>(w);
        return 0;
    case SCI_SETTABWIDTH:
        // Widths outside 1..256 are ignored.
        if (w > 0 && w <= 256)
        {
            m_tabWidth = static_cast<int>(w);
            InvalidateRect(m_hwnd, nullptr, FALSE);
        }
        return 0;
    case SCI_SETINDENT:
        if (w >= 0 && w <= 256)
            m_indent = static_cast<int>(w);
        return 0;
    case SCI_GETINDENT:
        return m_indent;
    case SCI_SETLINEINDENTATION:
        if (w >= 0 && w < static_cast<long long>(m_doc.LineCount()) && lParam >= 0)
            SetLineIndentation(static_cast<size_t>(w), static_cast<int>(std::min<sptr_t>(lParam, 100000)));
        return 0;
    case SCI_GETLINEINDENTATION:
        return w >= 0 && w < static_cast<long long>(m_doc.LineCount())
                   ? LineIndentation(static_cast<size_t>(w))
                   : 0;
    case SCI_GETLINEINDENTPOSITION:
        // A negative line gives 0; a line past the end is clamped to the last line.
        return w >= 0 ? static_cast<sptr_t>(LineIndentPosition(LineArg(m_doc, w))) : 0;
    default:
        return std::nullopt;
    }
}

// Finding text, the target and brace matching.
std::optional<sptr_t> CodeEditor::SearchMessage(unsigned int message, uptr_t wParam, sptr_t lParam)
{
    const auto w = SignedArg(wParam);
    switch (message)
    {
    case SCI_FINDTEXT:
    {
        auto* ft = reinterpret_cast<Sci_TextToFind*>(lParam);
        if (!ft || !ft->lpstrText)
            return -1;
        const std::string_view what(ft->lpstrText);
        // A negative cpMax means the end of the text, and wParam carries the search flags.
        const long found = FindText(
            m_doc.Clamp(ft->chrg.cpMin),
            m_doc.Clamp(ft->chrg.cpMax < 0 ? static_cast<long long>(m_doc.Length()) : ft->chrg.cpMax), what,
            static_cast<int>(wParam));
        if (found >= 0)
        {
            ft->chrgText.cpMin = found;
            // On a match, chrgText covers the found text: its start plus the length of the search
            // string.
            ft->chrgText.cpMax = found + static_cast<long>(what.size());
        }
        return found;
    }
    case SCI_SETTARGETSTART:
        m_targetStart = m_doc.Clamp(w);
        return 0;
    case SCI_GETTARGETSTART:
        return static_cast<sptr_t>(m_targetStart);
    case SCI_SETTARGETEND:
        m_targetEnd = m_doc.Clamp(w);
        return 0;
    case SCI_GETTARGETEND:
        return static_cast<sptr_t>(m_targetEnd);
    case SCI_TARGETFROMSELECTION:
        m_targetStart = SelStart();
        m_targetEnd = SelEnd();
        return 0;
    case SCI_REPLACETARGET:
    case SCI_REPLACETARGETRE:
    {
        // The target ends may come in either order and are clamped again, since the text may have
        // shrunk after they were set.
        const size_t a = std::min(m_doc.Clamp(static_cast<long long>(m_targetStart)),
                                  m_doc.Clamp(static_cast<long long>(m_targetEnd)));
        const size_t b = std::max(m_doc.Clamp(static_cast<long long>(m_targetStart)),
                                  m_doc.Clamp(static_cast<long long>(m_targetEnd)));
        std::string text;
        if (lParam)
            text = w < 0 ? std::string(Str(lParam))
                         : std::string(reinterpret_cast<const char*>(lParam), static_cast<size_t>(w));
        m_doc.BeginAction();
        EraseText(a, b - a);
        InsertText(a, text, false);
        m_doc.EndAction();
        // Afterwards the target covers the inserted text, and its length is returned.
        m_targetStart = a;
        m_targetEnd = a + text.size();
        return static_cast<sptr_t>(text.size());
    }
    case SCI_SEARCHINTARGET:
    {
        // The string is w bytes with no NUL needed. On a match, the target narrows to the match:
        // searching "ab" in a target of 0..50 that holds it at 12 leaves the target at 12..14.
        if (!lParam || w <= 0)
            return -1;
        const std::string_view what(reinterpret_cast<const char*>(lParam), static_cast<size_t>(w));
        const long found = FindText(m_doc.Clamp(static_cast<long long>(m_targetStart)),
                                    m_doc.Clamp(static_cast<long long>(m_targetEnd)), what, m_searchFlags);
        if (found >= 0)
        {
            m_targetStart = static_cast<size_t>(found);
            m_targetEnd = static_cast<size_t>(found) + what.size();
        }
        return found;
    }
    case SCI_SETSEARCHFLAGS:
        m_searchFlags = static_cast<int>(wParam);
        return 0;
    case SCI_BRACEHIGHLIGHT:
    {
        // Positions outside the text become -1.
        m_braceA = w >= 0 && static_cast<size_t>(w) < m_doc.Length() ? static_cast<long>(w) : -1;
        m_braceB =
            lParam >= 0 && static_cast<size_t>(lParam) < m_doc.Length() ? static_cast<long>(lParam) : -1;
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return 0;
    }
    case SCI_BRACEMATCH:
        return w >= 0 ? BraceMatch(static_cast<size_t>(w)) : -1;
    default:
        return std::nullopt;
    }
}

// Markers on lines.
std::optional<sptr_t> CodeEditor::MarkerMessage(unsigned int message, uptr_t wParam, sptr_t lParam)
{
    const auto w = SignedArg(wParam);
    switch (message)
    {
    case SCI_MARKERDEFINE:
        // Marker numbers outside 0..31 are ignored, though the window is still repainted.
        if (w >= 0 && w < 32)
            m_markers[w].symbol = static_cast<int>(lParam);
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return 0;
    case SCI_MARKERSETFORE:
    case SCI_MARKERSETBACK:
        if (w >= 0 && w < 32)
            (message == SCI_MARKERSETFORE ? m_markers[w].fore : m_markers[w].back) = Colour(lParam);
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return 0;
    case SCI_MARKERADD:
    {
        // The line must exist and the marker number must be 0..31; otherwise -1 is returned.
        if (w < 0 || w >= static_cast<long long>(m_doc.LineCount()) || lParam < 0 || lParam >= 32)
            return -1;
        const size_t line = static_cast<size_t>(w);
        m_doc.SetMarkers(line, m_doc.Markers(line) | (1u << lParam));
        InvalidateLines(line, line);
        return static_cast<sptr_t>(line) + 1; // a handle: any non-negative number
    }
    case SCI_MARKERDELETE:
    {
        if (w < 0 || w >= static_cast<long long>(m_doc.LineCount()))
            return 0;
        const size_t line = static_cast<size_t>(w);
        // lParam -1 clears every marker on the line, 0..31 clears that one bit, and any other
        // value leaves the line unchanged.
        const uint32_t mask = lParam == -1 ? 0u : (lParam >= 0 && lParam < 32 ? ~(1u << lParam) : ~0u);
        m_doc.SetMarkers(line, m_doc.Markers(line) & mask);
        InvalidateLines(line, line);
        return 0;
    }
    case SCI_MARKERDELETEALL:
        for (size_t line = 0; line < m_doc.LineCount(); ++line)
            m_doc.SetMarkers(
                line,
                w == -1 ? 0u : (w >= 0 && w < 32 ? m_doc.Markers(line) & ~(1u << w) : m_doc.Markers(line)));
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return 0;
    case SCI_MARKERGET:
        return w >= 0 ? m_doc.Markers(static_cast<size_t>(w)) : 0;
    case SCI_MARKERNEXT:
    {
        const auto mask = static_cast<uint32_t>(lParam);
        // Searches forward from line max(0, w) for a line whose markers share a bit with lParam's
        // mask; -1 if none.
        for (long long line = std::max(0LL, w); line < static_cast<long long>(m_doc.LineCount()); ++line)
            if (m_doc.Markers(static_cast<size_t>(line)) & mask)
                return static_cast<sptr_t>(line);
        return -1;
    }
    case SCI_MARKERPREVIOUS:
    {
        const auto mask = static_cast<uint32_t>(lParam);
        // Searches backward from line w, capped at the last line; -1 if none.
        for (long long line = std::min(w, static_cast<long long>(m_doc.LineCount()) - 1); line >= 0; --line)
            if (m_doc.Markers(static_cast<size_t>(line)) & mask)
                return static_cast<sptr_t>(line);
        return -1;
    }
    default:
        return std::nullopt;
    }
}

// Text styles, the selection's colours, the caret's blink and what the control does not show.
std::optional<sptr_t> CodeEditor::StyleMessage(unsigned int message, uptr_t wParam, sptr_t lParam)
{
    const auto w = SignedArg(wParam);
    switch (message)
    {
    case SCI_STYLESETFORE:
    case SCI_STYLESETBACK:
    case SCI_STYLESETBOLD:
    case SCI_STYLESETITALIC:
    case SCI_STYLESETSIZE:
    case SCI_STYLESETFONT:
    case SCI_STYLESETUNDERLINE:
    {
        // Style numbers outside 0..STYLE_MAX are ignored.
        if (w < 0 || w > STYLE_MAX)
            return 0;
        Style& s = m_styles[w];
        // Colour changes keep the font. The other attributes clear hfont and mark the metrics
        // dirty, since the font sets the line height and character width.
        bool font = true;
        switch (message)
        {
        case SCI_STYLESETFORE:
            s.fore = Colour(lParam);
            font = false;
            break;
        case SCI_STYLESETBACK:
            s.back = Colour(lParam);
            font = false;
            break;
        case SCI_STYLESETBOLD:
            s.bold = lParam != 0;
            break;
        case SCI_STYLESETITALIC:
            s.italic = lParam != 0;
            break;
        case SCI_STYLESETUNDERLINE:
            s.underline = lParam != 0;
            break;
        case SCI_STYLESETSIZE:
            // Sizes outside 1..999 are ignored.
            if (lParam > 0 && lParam < 1000)
                s.size = static_cast<int>(lParam);
            break;
        default:
            // A zero pointer leaves the face name unchanged; otherwise the UTF-8 name becomes
            // UTF-16.
            if (lParam)
                s.font = gf::Utf8ToUtf16(Str(lParam));
            break;
        }
        if (font)
        {
            s.hfont = nullptr;
            m_metricsDirty = true;
        }
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return 0;
    }
    case SCI_SETSELFORE:
        m_selForeSet = wParam != 0;
        m_selFore = Colour(lParam);
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return 0;
    case SCI_SETSELBACK:
        m_selBackSet = wParam != 0;
        m_selBack = Colour(lParam);
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return 0;
    case SCI_SETCARETPERIOD:
        // The period is clamped to 0..60000 ms, and 0 stops the timer. RestartCaret then shows the
        // caret and sets the timer again only when the window has focus and the period is
        // non-zero.
        m_caretPeriod = static_cast<int>(std::clamp<long long>(w, 0, 60000));
        if (m_caretPeriod == 0)
            KillTimer(m_hwnd, kCaretTimer);
        RestartCaret();
        return 0;
    case SCI_SETSTYLEBITS:
    case SCI_SETINDENTATIONGUIDES:
    case SCI_SETFOLDFLAGS:
    case SCI_TOGGLEFOLD:
        // Styles are whole bytes, and the control shows neither guides nor folds.
        return 0;
    case SCI_TEXTWIDTH:
    {
        if (w < 0 || w > STYLE_MAX || !lParam)
            return 0;
        const std::u16string text = gf::Utf8ToUtf16(Str(lParam));
        HDC dc = GetDC(m_hwnd);
        // The UTF-8 text is measured as UTF-16 in the given style's font, and the width is
        // returned in pixels.
        HGDIOBJ old = SelectObject(dc, Font(static_cast<int>(w)));
        SIZE size{};
        GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(m_hwnd, dc);
        return size.cx;
    }
    default:
        return std::nullopt;
    }
}

// Indicators over ranges of text.
std::optional<sptr_t> CodeEditor::IndicatorMessage(unsigned int message, uptr_t wParam, sptr_t lParam)
{
    const auto w = SignedArg(wParam);
    switch (message)
    {
    case SCI_INDICSETSTYLE:
    case SCI_INDICSETFORE:
    case SCI_INDICSETALPHA:
    case SCI_INDICSETOUTLINEALPHA:
    {
        // Indicator numbers outside 0..INDIC_MAX are ignored.
        if (w < 0 || w > INDIC_MAX)
            return 0;
        Indicator& ind = m_indicators[w];
        if (message == SCI_INDICSETSTYLE)
            ind.style = static_cast<int>(lParam);
        else if (message == SCI_INDICSETFORE)
            ind.fore = Colour(lParam);
        else if (message == SCI_INDICSETALPHA)
            ind.alpha = static_cast<int>(std::clamp<sptr_t>(lParam, 0, 255));
        else
            ind.outlineAlpha = static_cast<int>(std::clamp<sptr_t>(lParam, 0, 255));
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return 0;
    }
    case SCI_SETINDICATORCURRENT:
        // Out-of-range numbers leave the current indicator unchanged.
        if (w >= 0 && w <= INDIC_MAX)
            m_indicatorCurrent = static_cast<int>(w);
        return 0;
    case SCI_INDICATORFILLRANGE:
    case SCI_INDICATORCLEARRANGE:
    {
        const size_t a = m_doc.Clamp(w);
        // A length of 0 or less fills or clears nothing. The repaint spans the lines from a to a +
        // n, capped at the end of the text.
        const size_t n = lParam > 0 ? static_cast<size_t>(lParam) : 0;
        m_doc.FillIndicator(m_indicatorCurrent, a, n, message == SCI_INDICATORFILLRANGE);
        InvalidateLines(m_doc.LineFromPosition(a), m_doc.LineFromPosition(std::min(a + n, m_doc.Length())));
        return 0;
    }
    case SCI_INDICATORVALUEAT:
        // Returns bit w of the indicator mask at position lParam; a bad number or negative
        // position gives 0.
        return w >= 0 && w <= INDIC_MAX && lParam >= 0
                   ? ((m_doc.IndicatorsAt(static_cast<size_t>(lParam)) >> w) & 1)
                   : 0;
    default:
        return std::nullopt;
    }
}

// The margins.
std::optional<sptr_t> CodeEditor::MarginMessage(unsigned int message, uptr_t wParam, sptr_t lParam)
{
    const auto w = SignedArg(wParam);
    switch (message)
    {
    case SCI_SETMARGINWIDTHN:
    case SCI_SETMARGINMASKN:
    case SCI_SETMARGINSENSITIVEN:
    {
        // Margin numbers outside 0..4 are ignored.
        if (w < 0 || w >= 5)
            return 0;
        Margin& m = m_margins[w];
        if (message == SCI_SETMARGINWIDTHN)
            m.width = static_cast<int>(std::clamp<sptr_t>(lParam, 0, 4000));
        else if (message == SCI_SETMARGINMASKN)
            m.mask = static_cast<uint32_t>(lParam);
        else
            m.sensitive = lParam != 0;
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return 0;
    }
    case SCI_GETMARGINWIDTHN:
        return w >= 0 && w < 5 ? m_margins[w].width : 0;
    default:
        return std::nullopt;
    }
}

// Lexing and styling the text.
std::optional<sptr_t> CodeEditor::LexerMessage(unsigned int message, uptr_t wParam, sptr_t lParam)
{
    const auto w = SignedArg(wParam);
    switch (message)
    {
    case SCI_CLEARDOCUMENTSTYLE:
        // Every style byte and line state is reset to 0.
        std::fill(m_doc.Styles().begin(), m_doc.Styles().end(), uint8_t{0});
        std::fill(m_doc.LineStates().begin(), m_doc.LineStates().end(), 0);
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return 0;
    case SCI_SETLEXER:
        m_lexerId = static_cast<int>(wParam);
        // A lexer change relexes the whole text.
        Relex(0, m_doc.LineCount());
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return 0;
    case SCI_COLOURISE:
        // Unlike SCI_CLEARDOCUMENTSTYLE, this fills the line states with -1 and then relexes every
        // line.
        std::fill(m_doc.LineStates().begin(), m_doc.LineStates().end(), -1);
        Relex(0, m_doc.LineCount());
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return 0;
    case SCI_SETPROPERTY:
        // The property name comes from the pointer in wParam and its value from lParam.
        m_lexer.SetProperty(Str(static_cast<sptr_t>(wParam)), Str(lParam));
        return 0;
    case SCI_SETKEYWORDS:
        // w selects the keyword set; the text is relexed because the keywords change its styles.
        m_lexer.SetKeywords(static_cast<int>(w), Str(lParam));
        Relex(0, m_doc.LineCount());
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return 0;
    default:
        return std::nullopt;
    }
}
} // namespace gf::codeedit
