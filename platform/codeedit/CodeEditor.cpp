/*
 * Implements the "Scintilla" window class: the window procedure creates a CodeEditor for each
 * window and deletes it when the window is destroyed, and passes editor message numbers to Message
 * and all other messages to WindowMessage. Every edit goes from InsertText or EraseText into the
 * CodeDocument and then through AfterChange, which moves the caret and anchor, relexes and
 * repaints the changed lines and sends SCN_MODIFIED to the parent. Undo and redo feed the
 * document's replayed changes through the same AfterChange with a different performed flag.
 * Position helpers step over CR LF pairs and over bytes that CodeEditorContinuation accepts, and
 * measure columns with the tab width.
 */
#include "platform/codeedit/CodeEditor.h"

#include "platform/base/Memory.h"
#include "platform/base/String.h"
#include "platform/codeedit/CodeEditorChars.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"

#include <algorithm>
#include <cstring>

namespace gf::codeedit
{
namespace
{
LRESULT CodeEditorProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Before WM_NCCREATE the user data is still 0, so early messages reach DefWindowProc through
    // the null check below.
    auto* editor = reinterpret_cast<CodeEditor*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (message == WM_NCCREATE)
    {
        editor = new CodeEditor(hwnd);
        SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(editor));
        return TRUE;
    }
    if (!editor)
        return DefWindowProc(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY)
    {
        SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
        delete editor;
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    // The editor messages in CodeEdit.h, 2005 to 2558 and 4001 to 4005, all fall in this range.
    if (message >= 2000 && message < 5000)
        return editor->Message(message, wParam, lParam);
    LRESULT result = 0;
    if (editor->WindowMessage(message, wParam, lParam, &result))
        return result;
    return DefWindowProc(hwnd, message, wParam, lParam);
}
} // namespace

HINSTANCE RegisterCodeEditClass()
{
    // A static local initialized by a lambda, so the classes are registered only on the first call
    // and later calls return the same value.
    static const HINSTANCE module = []
    {
        gf::ui::RegisterScrollBarClass();
        WNDCLASS wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = CodeEditorProc;
        wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
        wc.lpszClassName = kClassName;
        RegisterClass(&wc);
        // Stands for the control library; any non-null value names it.
        return reinterpret_cast<HINSTANCE>(&CodeEditorProc);
    }();
    return module;
}

CodeEditor::CodeEditor(HWND hwnd) : m_hwnd(hwnd)
{
    m_styles[STYLE_LINENUMBER].back = RGB(224, 224, 224);
    m_margins[0].numbers = true;
    m_margins[1].width = 16;
    // SC_MASK_FOLDERS covers marker numbers 25 to 31, so margin 1 shows every other marker; those
    // seven get an empty symbol and the rest a circle.
    m_margins[1].mask = ~static_cast<uint32_t>(SC_MASK_FOLDERS);
    for (int i = 0; i < 32; ++i)
        m_markers[i].symbol = i >= SC_MARKNUM_FOLDEREND ? SC_MARK_EMPTY : SC_MARK_CIRCLE;
    m_indicators[0].style = INDIC_PLAIN;
}

CodeEditor::~CodeEditor()
{
    // The editor owns the fonts it created and releases each one here.
    for (const FontEntry& f : m_fonts)
        DeleteObject(f.font);
}

sptr_t CodeEditor::DirectFunction(sptr_t ptr, unsigned int message, uptr_t wParam, sptr_t lParam)
{
    // ptr must be the CodeEditor itself, so the direct pointer handed out has to be the editor
    // object.
    return reinterpret_cast<CodeEditor*>(ptr)->Message(message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Edits

void CodeEditor::Relex(size_t firstLine, size_t lastLine)
{
    if (m_lexerId == SCLEX_CPP)
        m_lexer.Lex(m_doc, firstLine, lastLine);
    else
    {
        // Without the C-like lexer, every byte of the lines, their line ends included, gets style
        // 0; lastLine is clamped to the last line.
        const size_t a = m_doc.LineStart(firstLine);
        const size_t b = m_doc.LineEndWithEol(std::min(lastLine, m_doc.LineCount() - 1));
        std::fill(m_doc.Styles().begin() + static_cast<std::ptrdiff_t>(a),
                  m_doc.Styles().begin() + static_cast<std::ptrdiff_t>(b), uint8_t{0});
    }
}

void CodeEditor::AfterChange(const CodeDocument::Change& change, int performed)
{
    if (change.text.empty())
        return;
    const size_t n = change.text.size();
    // Insert: positions after the insertion point move on by n, and one exactly at it stays. Erase
    // of 3 bytes at 10: 15 becomes 12, 12 becomes 10 (inside the removed range), and 10 stays.
    const auto shift = [&](size_t& p)
    {
        if (change.insert)
        {
            if (p > change.position)
                p += n;
        }
        else if (p > change.position + n)
            p -= n;
        else if (p > change.position)
            p = change.position;
    };
    shift(m_caret);
    shift(m_anchor);
    // Clamping keeps the caret and anchor within the text even if a shifted value passed its end.
    m_caret = m_doc.Clamp(static_cast<long long>(m_caret));
    m_anchor = m_doc.Clamp(static_cast<long long>(m_anchor));
    m_braceA = m_braceB = -1;
    const size_t line = m_doc.LineFromPosition(change.position);
    // Lines the change removed still leave the changed line to relex, so a negative count is
    // treated as 0.
    Relex(line, line + static_cast<size_t>(std::max(0L, change.linesAdded)));
    // A change in line count moves every later line, so the scroll bars and everything from the
    // changed line down are redone; otherwise only that line is repainted.
    if (change.linesAdded != 0)
    {
        UpdateScrollBars();
        InvalidateLines(line, SIZE_MAX);
    }
    else
        InvalidateLines(line, line);
    const int type = (change.insert ? SC_MOD_INSERTTEXT : SC_MOD_DELETETEXT) | performed;
    // The parent is told only if the mask holds the insert or delete bit of this change; text
    // points into the change's string and is not zero-terminated.
    if (type & m_modEventMask & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT))
    {
        SCNotification scn{};
        scn.position = static_cast<sptr_t>(change.position);
        scn.modificationType = type;
        scn.text = change.text.data();
        scn.length = static_cast<sptr_t>(n);
        scn.linesAdded = change.linesAdded;
        Notify(scn, SCN_MODIFIED);
    }
}

void CodeEditor::InsertText(size_t pos, std::string_view text, bool coalesce)
{
    if (text.empty())
        return;
    AfterChange(m_doc.Insert(pos, text, coalesce), SC_PERFORMED_USER);
}

void CodeEditor::EraseText(size_t pos, size_t length)
{
    if (length == 0)
        return;
    AfterChange(m_doc.Erase(pos, length), SC_PERFORMED_USER);
}

void CodeEditor::ReplaceSelection(std::string_view text, bool coalesce)
{
    const size_t start = SelStart();
    const size_t end = SelEnd();
    if (end > start)
    {
        // Typing over a selection is undone as one step.
        m_doc.BeginAction();
        EraseText(start, end - start);
        InsertText(start, text, false);
        m_doc.EndAction();
    }
    else
        InsertText(start, text, coalesce);
    // The caret is left just after the new text, with no selection.
    SetSelection(start + text.size(), start + text.size());
}

void CodeEditor::Notify(SCNotification& scn, UINT code)
{
    HWND parent = GetParent(m_hwnd);
    // A window without a parent gets no notifications.
    if (!parent)
        return;
    scn.nmhdr.hwndFrom = m_hwnd;
    scn.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(m_hwnd));
    scn.nmhdr.code = code;
    SendMessage(parent, WM_NOTIFY, scn.nmhdr.idFrom, reinterpret_cast<LPARAM>(&scn));
}

void CodeEditor::NotifyChar(int ch)
{
    SCNotification scn{};
    scn.ch = ch;
    Notify(scn, SCN_CHARADDED);
}

void CodeEditor::UndoRedo(bool redo)
{
    size_t caret = m_caret;
    // caret begins as the current caret, so it is unchanged when nothing is undone or redone.
    const std::vector<CodeDocument::Change> changes = redo ? m_doc.Redo(&caret) : m_doc.Undo(&caret);
    for (const CodeDocument::Change& c : changes)
        AfterChange(c, redo ? SC_PERFORMED_REDO : SC_PERFORMED_UNDO);
    if (!changes.empty())
        SetSelection(caret, caret);
}

std::string CodeEditor::EolString() const
{
    return m_eolMode == SC_EOL_CR ? "\r" : m_eolMode == SC_EOL_LF ? "\n" : "\r\n";
}

void CodeEditor::ConvertEols(int mode)
{
    // Each CR LF, CR or LF becomes the mode's line end: "a\r\nb\rc" in LF mode gives "a\nb\nc".
    const std::string eol = mode == SC_EOL_CR ? "\r" : mode == SC_EOL_LF ? "\n" : "\r\n";
    const std::string& t = m_doc.Text();
    std::string out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i)
    {
        if (t[i] == '\r' || t[i] == '\n')
        {
            if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n')
                ++i;
            out += eol;
        }
        else
            out += t[i];
    }
    // Text already in the mode is left as is and adds no undo step.
    if (out == t)
        return;
    // Byte positions move when line ends change length, so the caret is kept by line number and
    // put at the start of that line afterward.
    const size_t caretLine = m_doc.LineFromPosition(m_caret);
    m_doc.BeginAction();
    EraseText(0, m_doc.Length());
    InsertText(0, out, false);
    m_doc.EndAction();
    const size_t p = m_doc.LineStart(caretLine);
    SetSelection(p, p, false);
}

// ---------------------------------------------------------------------------
// Positions

size_t CodeEditor::NextPosition(size_t pos) const
{
    const std::string& t = m_doc.Text();
    if (pos >= t.size())
        return t.size();
    // A CR LF pair is passed over as one step, and the caret never lands between CR and LF.
    if (t[pos] == '\r' && pos + 1 < t.size() && t[pos + 1] == '\n')
        return pos + 2;
    ++pos;
    // Following bytes that CodeEditorContinuation accepts belong to the same character and are
    // passed over.
    while (pos < t.size() && CodeEditorContinuation(static_cast<unsigned char>(t[pos])))
        ++pos;
    return pos;
}

size_t CodeEditor::PreviousPosition(size_t pos) const
{
    const std::string& t = m_doc.Text();
    pos = std::min(pos, t.size());
    if (pos == 0)
        return 0;
    if (pos >= 2 && t[pos - 1] == '\n' && t[pos - 2] == '\r')
        return pos - 2;
    --pos;
    while (pos > 0 && CodeEditorContinuation(static_cast<unsigned char>(t[pos])))
        --pos;
    return pos;
}

size_t CodeEditor::WordStartBefore(size_t pos) const
{
    const std::string& t = m_doc.Text();
    // Non-word bytes before pos are passed over first, but not past an LF, and then the word
    // itself, so "ab  |" goes back to before "a".
    while (pos > 0 && !CodeEditorWordChar(static_cast<unsigned char>(t[pos - 1])) && t[pos - 1] != '\n')
        --pos;
    while (pos > 0 && CodeEditorWordChar(static_cast<unsigned char>(t[pos - 1])))
        --pos;
    return pos;
}

size_t CodeEditor::WordEndAfter(size_t pos) const
{
    const std::string& t = m_doc.Text();
    while (pos < t.size() && CodeEditorWordChar(static_cast<unsigned char>(t[pos])))
        ++pos;
    // After the word, trailing spaces and tabs are passed over too.
    while (pos < t.size() && (t[pos] == ' ' || t[pos] == '\t'))
        ++pos;
    return pos;
}

int CodeEditor::Column(size_t pos) const
{
    const std::string& t = m_doc.Text();
    pos = std::min(pos, t.size());
    const size_t line = m_doc.LineFromPosition(pos);
    int col = 0;
    const int tab = std::max(1, m_tabWidth);
    for (size_t i = m_doc.LineStart(line); i < pos; ++i)
    {
        const auto c = static_cast<unsigned char>(t[i]);
        if (c == '\t')
            col = (col / tab + 1) * tab;
        else if (!CodeEditorContinuation(c))
            ++col;
    }
    return col;
}

size_t CodeEditor::PositionFromColumn(size_t line, int column) const
{
    const std::string& t = m_doc.Text();
    const size_t end = m_doc.LineEnd(line);
    size_t i = m_doc.LineStart(line);
    int col = 0;
    const int tab = std::max(1, m_tabWidth);
    while (i < end)
    {
        const auto c = static_cast<unsigned char>(t[i]);
        const int next = c == '\t' ? (col / tab + 1) * tab : col + 1;
        // Nearer to this character's left edge or its right one.
        if (column < next && (column - col) * 2 < (next - col))
            break;
        if (column < next)
        {
            i = NextPosition(i);
            break;
        }
        col = next;
        i = NextPosition(i);
    }
    // A column past the line's text gives the end of the line, before its line end.
    return std::min(i, end);
}

int CodeEditor::LineIndentation(size_t line) const
{
    const std::string& t = m_doc.Text();
    const size_t end = m_doc.LineEnd(line);
    int col = 0;
    const int tab = std::max(1, m_tabWidth);
    for (size_t i = m_doc.LineStart(line); i < end; ++i)
    {
        if (t[i] == ' ')
            ++col;
        else if (t[i] == '\t')
            col = (col / tab + 1) * tab;
        else
            break;
    }
    return col;
}

size_t CodeEditor::LineIndentPosition(size_t line) const
{
    const std::string& t = m_doc.Text();
    const size_t end = m_doc.LineEnd(line);
    size_t i = m_doc.LineStart(line);
    while (i < end && (t[i] == ' ' || t[i] == '\t'))
        ++i;
    return i;
}

void CodeEditor::SetLineIndentation(size_t line, int indent)
{
    if (line >= m_doc.LineCount())
        return;
    indent = std::max(0, indent);
    std::string blanks;
    const int tab = std::max(1, m_tabWidth);
    // With tabs, the indentation is made of as many tabs as fit and spaces for the rest: indent 10
    // with width 4 is two tabs and two spaces.
    if (m_useTabs)
        blanks.assign(static_cast<size_t>(indent / tab), '\t');
    blanks.append(static_cast<size_t>(m_useTabs ? indent % tab : indent), ' ');
    const size_t start = m_doc.LineStart(line);
    const size_t end = LineIndentPosition(line);
    // When the blanks are already as wanted, nothing is edited and no undo step is made.
    if (m_doc.Text().compare(start, end - start, blanks) == 0)
        return;
    m_doc.BeginAction();
    EraseText(start, end - start);
    InsertText(start, blanks, false);
    m_doc.EndAction();
}

long CodeEditor::FindText(size_t from, size_t to, std::string_view what, int flags) const
{
    const std::string& t = m_doc.Text();
    from = std::min(from, t.size());
    to = std::min(to, t.size());
    const size_t n = what.size();
    // An empty search string never matches.
    if (n == 0)
        return -1;
    const bool matchCase = flags & SCFIND_MATCHCASE;
    const bool wholeWord = flags & SCFIND_WHOLEWORD;
    const bool wordStart = flags & SCFIND_WORDSTART;
    const auto matches = [&](size_t p)
    {
        if (p + n > t.size())
            return false;
        for (size_t k = 0; k < n; ++k)
        {
            const auto a = static_cast<unsigned char>(t[p + k]);
            const auto b = static_cast<unsigned char>(what[k]);
            // Without SCFIND_MATCHCASE, bytes are compared after CodeEditorLower.
            if (matchCase ? a != b : CodeEditorLower(a) != CodeEditorLower(b))
                return false;
        }
        // A match's edge is a word edge when the text ends there or the byte beyond is not a word
        // character; whole-word needs both edges, word-start only the first.
        const bool startOk = p == 0 || !CodeEditorWordChar(static_cast<unsigned char>(t[p - 1]));
        const bool endOk = p + n >= t.size() || !CodeEditorWordChar(static_cast<unsigned char>(t[p + n]));
        if (wholeWord && !(startOk && endOk))
            return false;
        if (wordStart && !startOk)
            return false;
        return true;
    };
    if (from <= to)
    {
        // Forward, a match must lie entirely within from to to.
        for (size_t p = from; p + n <= to; ++p)
            if (matches(p))
                return static_cast<long>(p);
    }
    else
    {
        // Backwards: the last match that ends at or before `from`.
        for (size_t p = from - 1 + 1; p-- > to;)
            if (p + n <= from && matches(p))
                return static_cast<long>(p);
    }
    return -1;
}

long CodeEditor::BraceMatch(size_t pos) const
{
    const std::string& t = m_doc.Text();
    if (pos >= t.size())
        return -1;
    const char c = t[pos];
    const char* opens = "([{<";
    const char* closes = ")]}>";
    const char* o = std::strchr(opens, c);
    const char* cl = std::strchr(closes, c);
    // strchr also finds the string's terminating zero, so a zero byte is rejected here.
    if (!c || (!o && !cl))
        return -1;
    const char partner = o ? closes[o - opens] : opens[cl - closes];
    const int dir = o ? 1 : -1;
    const uint8_t style = m_doc.Styles()[pos];
    int depth = 0;
    for (long p = static_cast<long>(pos); p >= 0 && p < static_cast<long>(t.size()); p += dir)
    {
        // Only bytes of the same style as the starting brace count, so braces in text of another
        // style do not pair with it.
        if (m_doc.Styles()[static_cast<size_t>(p)] != style)
            continue;
        // The starting brace counts itself, so depth is 1 after it: in "(a(b))" from 0, depth goes
        // 1, 2, 1, 0 and 5 is returned.
        if (t[static_cast<size_t>(p)] == c)
            ++depth;
        else if (t[static_cast<size_t>(p)] == partner && --depth == 0)
            return p;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Caret and selection

void CodeEditor::SetSelection(size_t anchor, size_t caret, bool scroll)
{
    anchor = m_doc.Clamp(static_cast<long long>(anchor));
    caret = m_doc.Clamp(static_cast<long long>(caret));
    const size_t oldA = m_doc.LineFromPosition(std::min(m_anchor, m_caret));
    const size_t oldB = m_doc.LineFromPosition(std::max(m_anchor, m_caret));
    m_anchor = anchor;
    m_caret = caret;
    // The lines of both the old and the new selection are repainted, so the old highlight is
    // cleared.
    InvalidateLines(oldA, oldB);
    InvalidateLines(m_doc.LineFromPosition(SelStart()), m_doc.LineFromPosition(SelEnd()));
    if (scroll)
        EnsureCaretVisible();
    RestartCaret();
}

void CodeEditor::MoveCaret(size_t pos, bool extend)
{
    // Extending keeps the anchor, so the selection grows or shrinks to pos; otherwise the
    // selection collapses at pos.
    SetSelection(extend ? m_anchor : pos, pos);
}

// ---------------------------------------------------------------------------
// Clipboard

void CodeEditor::Copy()
{
    // With an empty selection the clipboard is left untouched.
    if (SelEnd() == SelStart() || !OpenClipboard(m_hwnd))
        return;
    EmptyClipboard();
    const std::string text = m_doc.Text().substr(SelStart(), SelEnd() - SelStart());
    // The block holds the text and its terminating zero; once SetClipboardData takes it the
    // clipboard owns it, and it is freed here only when that fails.
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, text.size() + 1);
    if (block)
    {
        std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
        if (!SetClipboardData(CF_TEXT, block))
            GlobalFree(block);
    }
    CloseClipboard();
}

bool CodeEditor::CanPaste() const
{
    // One question: the two text forms are made from each other.
    return IsClipboardFormatAvailable(CF_UNICODETEXT);
}

void CodeEditor::Paste()
{
    if (!OpenClipboard(m_hwnd))
        return;
    std::string text;
    if (HANDLE data = GetClipboardData(CF_TEXT))
        text = static_cast<const char*>(GlobalLock(data));
    CloseClipboard();
    // Pasted line ends take the editor's line-end mode.
    std::string converted;
    const std::string eol = EolString();
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\r' || text[i] == '\n')
        {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            converted += eol;
        }
        else
            converted += text[i];
    }
    // Breaking the undo group on both sides keeps the paste out of the typing before and after it,
    // so it is undone as its own step.
    m_doc.BreakUndoGroup();
    ReplaceSelection(converted, false);
    m_doc.BreakUndoGroup();
}

// ---------------------------------------------------------------------------
} // namespace gf::codeedit
