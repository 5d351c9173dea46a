#include "platform/codeedit/CodeEditor.h"

#include "platform/base/Memory.h"
#include "platform/base/String.h"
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
constexpr UINT_PTR kCaretTimer = 1;
constexpr int kTextPadding = 1; // pixels between the margins and the text

bool CodeEditorWordChar(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c >= 0x80;
}

unsigned char CodeEditorLower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

bool CodeEditorContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

COLORREF CodeEditorBlend(COLORREF over, COLORREF under, int alpha)
{
    alpha = std::clamp(alpha, 0, 255);
    const auto mix = [alpha](int a, int b)
    { return static_cast<BYTE>((a * alpha + b * (255 - alpha) + 127) / 255); };
    return RGB(mix(GetRValue(over), GetRValue(under)), mix(GetGValue(over), GetGValue(under)),
               mix(GetBValue(over), GetBValue(under)));
}

void CodeEditorFill(HDC dc, const RECT& r, COLORREF c)
{
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

std::string CodeEditorUtf8(char32_t c)
{
    std::string out;
    if (c < 0x80)
        out += static_cast<char>(c);
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

LRESULT CodeEditorProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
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
    m_margins[1].mask = ~static_cast<uint32_t>(SC_MASK_FOLDERS);
    for (int i = 0; i < 32; ++i)
        m_markers[i].symbol = i >= SC_MARKNUM_FOLDEREND ? SC_MARK_EMPTY : SC_MARK_CIRCLE;
    m_indicators[0].style = INDIC_PLAIN;
}

CodeEditor::~CodeEditor()
{
    for (const FontEntry& f : m_fonts)
        DeleteObject(f.font);
}

sptr_t CodeEditor::DirectFunction(sptr_t ptr, unsigned int message, uptr_t wParam, sptr_t lParam)
{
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
    m_caret = m_doc.Clamp(static_cast<long long>(m_caret));
    m_anchor = m_doc.Clamp(static_cast<long long>(m_anchor));
    m_braceA = m_braceB = -1;
    const size_t line = m_doc.LineFromPosition(change.position);
    Relex(line, line + static_cast<size_t>(std::max(0L, change.linesAdded)));
    if (change.linesAdded != 0)
    {
        UpdateScrollBars();
        InvalidateLines(line, SIZE_MAX);
    }
    else
        InvalidateLines(line, line);
    const int type = (change.insert ? SC_MOD_INSERTTEXT : SC_MOD_DELETETEXT) | performed;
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
    SetSelection(start + text.size(), start + text.size());
}

void CodeEditor::Notify(SCNotification& scn, UINT code)
{
    HWND parent = GetParent(m_hwnd);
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
    if (out == t)
        return;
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
    if (t[pos] == '\r' && pos + 1 < t.size() && t[pos + 1] == '\n')
        return pos + 2;
    ++pos;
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
    if (m_useTabs)
        blanks.assign(static_cast<size_t>(indent / tab), '\t');
    blanks.append(static_cast<size_t>(m_useTabs ? indent % tab : indent), ' ');
    const size_t start = m_doc.LineStart(line);
    const size_t end = LineIndentPosition(line);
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
            if (matchCase ? a != b : CodeEditorLower(a) != CodeEditorLower(b))
                return false;
        }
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
    if (!c || (!o && !cl))
        return -1;
    const char partner = o ? closes[o - opens] : opens[cl - closes];
    const int dir = o ? 1 : -1;
    const uint8_t style = m_doc.Styles()[pos];
    int depth = 0;
    for (long p = static_cast<long>(pos); p >= 0 && p < static_cast<long>(t.size()); p += dir)
    {
        if (m_doc.Styles()[static_cast<size_t>(p)] != style)
            continue;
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
    InvalidateLines(oldA, oldB);
    InvalidateLines(m_doc.LineFromPosition(SelStart()), m_doc.LineFromPosition(SelEnd()));
    if (scroll)
        EnsureCaretVisible();
    RestartCaret();
}

void CodeEditor::MoveCaret(size_t pos, bool extend)
{
    SetSelection(extend ? m_anchor : pos, pos);
}

// ---------------------------------------------------------------------------
// Clipboard

void CodeEditor::Copy()
{
    if (SelEnd() == SelStart() || !OpenClipboard(m_hwnd))
        return;
    EmptyClipboard();
    const std::string text = m_doc.Text().substr(SelStart(), SelEnd() - SelStart());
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
    return IsClipboardFormatAvailable(CF_TEXT) || IsClipboardFormatAvailable(CF_UNICODETEXT);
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
    m_doc.BreakUndoGroup();
    ReplaceSelection(converted, false);
    m_doc.BreakUndoGroup();
}

// ---------------------------------------------------------------------------
// Keyboard and mouse

bool CodeEditor::KeyDown(UINT vk)
{
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const size_t line = m_doc.LineFromPosition(m_caret);
    const bool vertical = vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT;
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
        if (!shift && SelEnd() > SelStart() && !ctrl)
            MoveCaret(SelStart(), false);
        else
            MoveCaret(ctrl ? WordStartBefore(m_caret) : PreviousPosition(m_caret), shift);
        return true;
    case VK_RIGHT:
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
        const std::string eol = EolString();
        m_doc.BreakUndoGroup();
        ReplaceSelection(eol, true);
        for (char c : eol)
            NotifyChar(c);
        return true;
    }
    case VK_TAB:
        if (!shift)
        {
            ReplaceSelection(m_useTabs ? std::string("\t")
                                       : std::string(static_cast<size_t>(std::max(1, m_tabWidth)), ' '),
                             true);
            NotifyChar('\t');
        }
        return true;
    case VK_INSERT:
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
    return false;
}

void CodeEditor::Char(char16_t ch)
{
    if (ch < 0x20 || ch == 0x7F)
        return;
    char32_t code = ch;
    if (ch >= 0xD800 && ch < 0xDC00)
    {
        m_highSurrogate = ch;
        return;
    }
    if (ch >= 0xDC00 && ch < 0xE000)
    {
        if (!m_highSurrogate)
            return;
        code = 0x10000 + ((static_cast<char32_t>(m_highSurrogate) - 0xD800) << 10) + (ch - 0xDC00);
        m_highSurrogate = 0;
    }
    const std::string bytes = CodeEditorUtf8(code);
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
    const int column = x < 0 ? 0 : (x * 2 + m_charWidth) / (2 * std::max(1, m_charWidth));
    // Columns are counted in whole cells; PositionFromColumn rounds to the nearer edge.
    return PositionFromColumn(static_cast<size_t>(line), column);
}

void CodeEditor::MouseDown(POINT pt, bool shift, bool dbl)
{
    SetFocus(m_hwnd);
    const int marginsWidth = MarginsWidth();
    if (pt.x < marginsWidth)
    {
        int x = 0;
        for (int m = 0; m < 5; ++m)
        {
            if (pt.x >= x && pt.x < x + m_margins[m].width)
            {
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
        if (m_doc.LineStart(line) >= m_lineDragAnchor)
            SetSelection(m_lineDragAnchor, m_doc.LineEndWithEol(line));
        else
            SetSelection(m_doc.LineEndWithEol(m_doc.LineFromPosition(m_lineDragAnchor)),
                         m_doc.LineStart(line));
        return;
    }
    MoveCaret(pos, true);
}

// ---------------------------------------------------------------------------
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
    r.right = std::max(r.left, r.right - GetSystemMetrics(SM_CXVSCROLL));
    r.bottom = std::max(r.top, r.bottom - GetSystemMetrics(SM_CYHSCROLL));
    r.left = std::min(r.right, static_cast<LONG>(MarginsWidth()));
    return r;
}

int CodeEditor::VisibleLines() const
{
    const RECT r = TextRect();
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
    const long maxTop = std::max(0L, static_cast<long>(m_doc.LineCount()) - VisibleLines());
    if (m_topLine > maxTop)
        m_topLine = maxTop;
    const RECT r = TextRect();
    if (m_vbar)
    {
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
    xOffset = std::clamp(xOffset, 0L, std::max(0L, static_cast<long>(m_scrollWidth) - (r.right - r.left)));
    if (topLine == m_topLine && xOffset == m_xOffset)
        return;
    m_topLine = topLine;
    m_xOffset = xOffset;
    UpdateScrollBars();
    RECT all;
    GetClientRect(m_hwnd, &all);
    all.right = r.right;
    all.bottom = r.bottom;
    InvalidateRect(m_hwnd, &all, FALSE);
}

void CodeEditor::EnsureCaretVisible()
{
    const long line = static_cast<long>(m_doc.LineFromPosition(m_caret));
    long top = m_topLine;
    const long visible = VisibleLines();
    if (line < top)
        top = line;
    else if (line >= top + visible)
        top = line - visible + 1;
    const RECT r = TextRect();
    const long width = std::max<long>(1, r.right - r.left - kTextPadding);
    const long x = static_cast<long>(Column(m_caret)) * m_charWidth;
    long xo = m_xOffset;
    if (x < xo)
        xo = std::max(0L, x - width / 2);
    else if (x >= xo + width)
        xo = x - width / 2;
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
    if (last != SIZE_MAX)
    {
        const long bottom = static_cast<long>(last) - m_topLine + 1;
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
    if (m_focused && m_caretPeriod > 0)
        SetTimer(m_hwnd, kCaretTimer, static_cast<UINT>(m_caretPeriod), nullptr);
    const size_t line = m_doc.LineFromPosition(m_caret);
    InvalidateLines(line, line);
}

// ---------------------------------------------------------------------------
// Painting

HFONT CodeEditor::Font(int style)
{
    Style& s = m_styles[std::clamp(style, 0, STYLE_MAX)];
    if (s.hfont)
        return s.hfont;
    // Styles that look alike share one font, so their text can be drawn in one go.
    const auto same = [&s](const FontEntry& f)
    {
        return f.size == s.size && f.bold == s.bold && f.italic == s.italic && f.underline == s.underline &&
               f.face == s.font;
    };
    const auto it = std::find_if(m_fonts.begin(), m_fonts.end(), same);
    if (it != m_fonts.end())
        return s.hfont = it->font;
    s.hfont = CreateFont(-(s.size * 96 + 36) / 72, 0, 0, 0, s.bold ? FW_BOLD : FW_NORMAL, s.italic,
                         s.underline, 0, DEFAULT_CHARSET, 0, 0, 0, 0, s.font.c_str());
    m_fonts.push_back({s.size, s.bold, s.italic, s.underline, s.font, s.hfont});
    return s.hfont;
}

void CodeEditor::Measure()
{
    if (!m_metricsDirty)
        return;
    m_metricsDirty = false;
    HDC dc = GetDC(m_hwnd);
    int height = 1;
    int ascent = 1;
    // Every style shares the line height of the tallest of the default and text styles.
    for (int style : {STYLE_DEFAULT, 0})
    {
        HGDIOBJ old = SelectObject(dc, Font(style));
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        height = std::max(height, static_cast<int>(tm.tmHeight + tm.tmExternalLeading));
        ascent = std::max(ascent, static_cast<int>(tm.tmAscent));
        if (style == 0)
        {
            SIZE size{};
            GetTextExtentPoint32(dc, u"9", 1, &size);
            m_charWidth = std::max(1, static_cast<int>(size.cx));
        }
        SelectObject(dc, old);
    }
    ReleaseDC(m_hwnd, dc);
    m_lineHeight = height;
    m_ascent = ascent;
}

void CodeEditor::PaintMarker(HDC dc, const Marker& marker, const RECT& cell)
{
    const int w = cell.right - cell.left;
    const int h = cell.bottom - cell.top;
    const int size = std::max(3, std::min(w, h) - 4);
    const int cx = cell.left + w / 2;
    const int cy = cell.top + h / 2;
    const int half = size / 2;
    HPEN pen = CreatePen(PS_SOLID, 1, marker.fore);
    HBRUSH brush = CreateSolidBrush(marker.back);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    switch (marker.symbol)
    {
    case SC_MARK_CIRCLE:
        Ellipse(dc, cx - half, cy - half, cx + half + 1, cy + half + 1);
        break;
    case SC_MARK_ROUNDRECT:
        RoundRect(dc, cx - half, cy - half / 2, cx + half + 1, cy + half / 2 + 1, 4, 4);
        break;
    case SC_MARK_ARROW:
    {
        const POINT pts[3] = {
            {cx - half / 2, cy - half}, {cx - half / 2 + half, cy}, {cx - half / 2, cy + half}};
        Polygon(dc, pts, 3);
        break;
    }
    case SC_MARK_SMALLRECT:
        Rectangle(dc, cx - half / 2, cy - half / 2, cx + half / 2 + 1, cy + half / 2 + 1);
        break;
    case SC_MARK_MINUS:
    case SC_MARK_PLUS:
        Rectangle(dc, cx - half, cy - half, cx + half + 1, cy + half + 1);
        MoveToEx(dc, cx - half + 2, cy, nullptr);
        LineTo(dc, cx + half - 1, cy);
        if (marker.symbol == SC_MARK_PLUS)
        {
            MoveToEx(dc, cx, cy - half + 2, nullptr);
            LineTo(dc, cx, cy + half - 1);
        }
        break;
    default:
        break; // empty and background markers draw nothing in a margin
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

void CodeEditor::PaintLine(HDC dc, size_t line, int y, const RECT& text)
{
    const std::string& t = m_doc.Text();
    const std::vector<uint8_t>& styles = m_doc.Styles();
    const uint32_t markers = m_doc.Markers(line);

    // Line background: the highest background marker, else the default style's.
    COLORREF back = m_styles[STYLE_DEFAULT].back;
    for (int k = 0; k < 32; ++k)
        if ((markers & (1u << k)) && m_markers[k].symbol == SC_MARK_BACKGROUND)
            back = m_markers[k].back;
    const RECT row{text.left, y, text.right, y + m_lineHeight};
    CodeEditorFill(dc, row, back);

    const int x0 = text.left + kTextPadding - m_xOffset;
    const size_t start = m_doc.LineStart(line);
    const size_t end = m_doc.LineEnd(line);
    const size_t endEol = m_doc.LineEndWithEol(line);
    const size_t selA = SelStart();
    const size_t selB = SelEnd();
    const int tab = std::max(1, m_tabWidth);

    // Column of each byte boundary of the line.
    std::vector<int> cols(end - start + 1);
    {
        int col = 0;
        for (size_t i = start; i < end; ++i)
        {
            cols[i - start] = col;
            const auto c = static_cast<unsigned char>(t[i]);
            if (c == '\t')
                col = (col / tab + 1) * tab;
            else if (!CodeEditorContinuation(c))
                ++col;
        }
        cols[end - start] = col;
    }
    const auto xAt = [&](size_t pos) { return x0 + cols[std::min(pos, end) - start] * m_charWidth; };

    // Indicators drawn as boxes under the text.
    for (int ind = 0; ind <= INDIC_MAX; ++ind)
    {
        const Indicator& indicator = m_indicators[ind];
        if (indicator.style != INDIC_ROUNDBOX && indicator.style != INDIC_BOX)
            continue;
        const uint32_t bit = 1u << ind;
        size_t i = start;
        while (i < end)
        {
            if (!(m_doc.IndicatorsAt(i) & bit))
            {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < end && (m_doc.IndicatorsAt(j) & bit))
                ++j;
            const RECT box{xAt(i), y, xAt(j), y + m_lineHeight};
            const COLORREF fill = CodeEditorBlend(indicator.fore, back, indicator.alpha);
            const COLORREF edge = CodeEditorBlend(indicator.fore, back, indicator.outlineAlpha);
            HBRUSH brush = CreateSolidBrush(fill);
            HPEN pen = CreatePen(PS_SOLID, 1, indicator.outlineAlpha > 0 ? edge : fill);
            HGDIOBJ oldB = SelectObject(dc, brush);
            HGDIOBJ oldP = SelectObject(dc, pen);
            if (indicator.style == INDIC_ROUNDBOX)
                RoundRect(dc, box.left, box.top, box.right, box.bottom, 4, 4);
            else
                Rectangle(dc, box.left, box.top, box.right, box.bottom);
            SelectObject(dc, oldB);
            SelectObject(dc, oldP);
            DeleteObject(brush);
            DeleteObject(pen);
            i = j;
        }
    }

    // Selection background, one cell past the line's text when its end is selected.
    if (m_selBackSet && selB > selA && selA < endEol && selB > start)
    {
        const int a = xAt(std::max(selA, start));
        int b = xAt(std::min(selB, end));
        if (selB > end && endEol > end)
            b += m_charWidth;
        CodeEditorFill(dc, RECT{a, y, b, y + m_lineHeight}, m_selBack);
    }

    // Text in runs of one font and colour, one selection state and one brace state;
    // blanks join any run and start none.
    SetBkMode(dc, TRANSPARENT);
    const int visibleFrom = static_cast<int>(m_xOffset / std::max(1, m_charWidth)) - 1;
    const int visibleTo = visibleFrom + (text.right - text.left) / std::max(1, m_charWidth) + 2;
    const auto isBrace = [this](size_t k)
    { return static_cast<long>(k) == m_braceA || static_cast<long>(k) == m_braceB; };
    size_t i = start;
    std::u16string run;
    while (i < end)
    {
        if (t[i] == '\t' || t[i] == ' ')
        {
            ++i;
            continue;
        }
        const bool brace = isBrace(i);
        const bool selected = i >= selA && i < selB;
        const int style = brace ? STYLE_BRACELIGHT : styles[i];
        const HFONT font = Font(style);
        const COLORREF fore = selected && m_selForeSet ? m_selFore : m_styles[style].fore;
        size_t j = i + 1;
        size_t last = i + 1; // the end of the run's last character that is not a blank
        while (!brace && j < end && t[j] != '\t' && (j >= selA && j < selB) == selected && !isBrace(j))
        {
            if (t[j] != ' ')
            {
                const int sj = styles[j];
                if (Font(sj) != font || (!(selected && m_selForeSet) && m_styles[sj].fore != fore))
                    break;
                last = j + 1;
            }
            ++j;
        }
        j = last;
        const size_t runEnd = j;
        // Nothing is drawn past the text area's right edge.
        while (j > i && cols[j - start] > visibleTo)
            --j;
        while (j > i && j < end && CodeEditorContinuation(static_cast<unsigned char>(t[j])))
            --j;
        if (j > i && cols[j - start] >= visibleFrom && cols[i - start] <= visibleTo)
        {
            run = gf::Utf8ToUtf16(std::string_view(t).substr(i, j - i));
            HGDIOBJ old = SelectObject(dc, font);
            SetTextColor(dc, fore);
            if (run.size() == static_cast<size_t>(cols[j - start] - cols[i - start]))
                TextOut(dc, xAt(i), y, run.c_str(), static_cast<int>(run.size()));
            else
            {
                // Characters outside the basic plane: one cell each, drawn one by one.
                int col = cols[i - start];
                for (size_t k = 0; k < run.size(); ++k)
                {
                    const bool pair = run[k] >= 0xD800 && run[k] < 0xDC00 && k + 1 < run.size();
                    TextOut(dc, x0 + col * m_charWidth, y, &run[k], pair ? 2 : 1);
                    k += pair ? 1 : 0;
                    ++col;
                }
            }
            SelectObject(dc, old);
        }
        i = runEnd;
    }

    // The caret.
    if (m_focused && m_caretShown && m_doc.LineFromPosition(m_caret) == line)
    {
        const int x = xAt(m_caret);
        CodeEditorFill(dc, RECT{x, y, x + 1, y + m_lineHeight}, m_styles[STYLE_DEFAULT].fore);
    }

    // The margins last: they cover whatever text was scrolled out on the left.
    int mx = 0;
    for (int m = 0; m < 5; ++m)
    {
        const Margin& margin = m_margins[m];
        if (margin.width <= 0)
            continue;
        const RECT cell{mx, y, mx + margin.width, y + m_lineHeight};
        mx += margin.width;
        if (margin.numbers && m == 0)
        {
            CodeEditorFill(dc, cell, m_styles[STYLE_LINENUMBER].back);
            const std::u16string number = gf::Utf8ToUtf16(std::to_string(line + 1));
            HGDIOBJ old = SelectObject(dc, Font(STYLE_LINENUMBER));
            SetTextColor(dc, m_styles[STYLE_LINENUMBER].fore);
            SIZE size{};
            GetTextExtentPoint32(dc, number.c_str(), static_cast<int>(number.size()), &size);
            // Clipped only when the number is wider than the margin.
            const bool wide = size.cx + 3 > margin.width;
            const int saved = wide ? SaveDC(dc) : 0;
            if (wide)
                IntersectClipRect(dc, cell.left, cell.top, cell.right, cell.bottom);
            TextOut(dc, cell.right - 3 - size.cx, y, number.c_str(), static_cast<int>(number.size()));
            if (wide)
                RestoreDC(dc, saved);
            SelectObject(dc, old);
            continue;
        }
        CodeEditorFill(dc, cell, (margin.mask & SC_MASK_FOLDERS) ? RGB(240, 240, 240) : RGB(232, 232, 232));
        for (int k = 0; k < 32; ++k)
            if ((markers & margin.mask & (1u << k)) && m_markers[k].symbol != SC_MARK_BACKGROUND)
                PaintMarker(dc, m_markers[k], cell);
    }
}

void CodeEditor::Paint(HDC dc, const RECT& area)
{
    Measure();
    const RECT text = TextRect();
    RECT client;
    GetClientRect(m_hwnd, &client);
    const long first = std::max<long>(0, (area.top - text.top) / std::max(1, m_lineHeight));
    const long last = (area.bottom - text.top + m_lineHeight - 1) / std::max(1, m_lineHeight);
    for (long k = first; k <= last; ++k)
    {
        const long line = m_topLine + k;
        const int y = static_cast<int>(text.top + k * m_lineHeight);
        if (y >= text.bottom)
            break;
        if (line >= static_cast<long>(m_doc.LineCount()))
        {
            // Below the text: the margins' and the text's backgrounds.
            int mx = 0;
            for (int m = 0; m < 5; ++m)
            {
                if (m_margins[m].width <= 0)
                    continue;
                const COLORREF c = m_margins[m].numbers && m == 0          ? m_styles[STYLE_LINENUMBER].back
                                   : (m_margins[m].mask & SC_MASK_FOLDERS) ? RGB(240, 240, 240)
                                                                           : RGB(232, 232, 232);
                CodeEditorFill(dc, RECT{mx, y, mx + m_margins[m].width, static_cast<int>(text.bottom)}, c);
                mx += m_margins[m].width;
            }
            CodeEditorFill(dc, RECT{text.left, y, text.right, text.bottom}, m_styles[STYLE_DEFAULT].back);
            break;
        }
        PaintLine(dc, static_cast<size_t>(line), y, text);
    }
    // The corner between the scroll bars.
    CodeEditorFill(dc, RECT{text.right, text.bottom, client.right, client.bottom}, RGB(240, 240, 240));
}

// ---------------------------------------------------------------------------
// Window messages

bool CodeEditor::WindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    *result = 0;
    switch (message)
    {
    case WM_CREATE:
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
        *result = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB | DLGC_HASSETSEL;
        return true;
    case WM_KEYDOWN:
        return KeyDown(static_cast<UINT>(wParam));
    case WM_CHAR:
        Char(static_cast<char16_t>(wParam));
        return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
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
        m_dragging = false;
        return true;
    case WM_MOUSEWHEEL:
    {
        const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
        ScrollTo(m_topLine - delta * 3 / WHEEL_DELTA, m_xOffset);
        return true;
    }
    case WM_MOUSEHWHEEL:
    {
        const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
        ScrollTo(m_topLine, m_xOffset + delta * 3 * m_charWidth / WHEEL_DELTA);
        return true;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
    {
        const bool vertical = message == WM_VSCROLL;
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
            SendMessage(vertical ? m_vbar : m_hbar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&si));
            pos = si.nTrackPos;
            break;
        }
        case SB_TOP:
            pos = 0;
            break;
        case SB_BOTTOM:
            pos = vertical ? static_cast<long>(m_doc.LineCount()) : m_scrollWidth;
            break;
        default:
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
    const auto pos = [this](long long p) { return m_doc.Clamp(p); };
    const auto lineArg = [this](long long l) {
        return static_cast<size_t>(
            std::clamp<long long>(l, 0, static_cast<long long>(m_doc.LineCount()) - 1));
    };
    const auto colour = [](sptr_t v) { return static_cast<COLORREF>(v & 0xFFFFFF); };
    const auto str = [](sptr_t p)
    { return p ? std::string_view(reinterpret_cast<const char*>(p)) : std::string_view(); };
    const auto w = static_cast<long long>(static_cast<sptr_t>(wParam));
    switch (message)
    {
    case SCI_CLEARDOCUMENTSTYLE:
        std::fill(m_doc.Styles().begin(), m_doc.Styles().end(), uint8_t{0});
        std::fill(m_doc.LineStates().begin(), m_doc.LineStates().end(), 0);
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return 0;
    case SCI_GETLENGTH:
    case SCI_GETTEXTLENGTH:
        return static_cast<sptr_t>(m_doc.Length());
    case SCI_GETCURRENTPOS:
        return static_cast<sptr_t>(m_caret);
    case SCI_GETSTYLEAT:
        return w >= 0 && static_cast<size_t>(w) < m_doc.Length() ? m_doc.Styles()[static_cast<size_t>(w)] : 0;
    case SCI_REDO:
        UndoRedo(true);
        return 0;
    case SCI_UNDO:
        UndoRedo(false);
        return 0;
    case SCI_SELECTALL:
        SetSelection(0, m_doc.Length());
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
    case SCI_GOTOLINE:
    {
        const size_t p = m_doc.LineStart(lineArg(w));
        SetSelection(p, p);
        return 0;
    }
    case SCI_GOTOPOS:
        SetSelection(pos(w), pos(w));
        return 0;
    case SCI_SETCURRENTPOS:
        SetSelection(m_anchor, pos(w), false);
        return 0;
    case SCI_CONVERTEOLS:
        ConvertEols(static_cast<int>(std::clamp<long long>(w, 0, 2)));
        return 0;
    case SCI_GETEOLMODE:
        return m_eolMode;
    case SCI_SETEOLMODE:
        if (w >= 0 && w <= 2)
            m_eolMode = static_cast<int>(w);
        return 0;
    case SCI_SETTABWIDTH:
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
    case SCI_MARKERDEFINE:
        if (w >= 0 && w < 32)
            m_markers[w].symbol = static_cast<int>(lParam);
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return 0;
    case SCI_MARKERSETFORE:
    case SCI_MARKERSETBACK:
        if (w >= 0 && w < 32)
            (message == SCI_MARKERSETFORE ? m_markers[w].fore : m_markers[w].back) = colour(lParam);
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return 0;
    case SCI_MARKERADD:
    {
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
        for (long long line = std::max(0LL, w); line < static_cast<long long>(m_doc.LineCount()); ++line)
            if (m_doc.Markers(static_cast<size_t>(line)) & mask)
                return static_cast<sptr_t>(line);
        return -1;
    }
    case SCI_MARKERPREVIOUS:
    {
        const auto mask = static_cast<uint32_t>(lParam);
        for (long long line = std::min(w, static_cast<long long>(m_doc.LineCount()) - 1); line >= 0; --line)
            if (m_doc.Markers(static_cast<size_t>(line)) & mask)
                return static_cast<sptr_t>(line);
        return -1;
    }
    case SCI_STYLESETFORE:
    case SCI_STYLESETBACK:
    case SCI_STYLESETBOLD:
    case SCI_STYLESETITALIC:
    case SCI_STYLESETSIZE:
    case SCI_STYLESETFONT:
    case SCI_STYLESETUNDERLINE:
    {
        if (w < 0 || w > STYLE_MAX)
            return 0;
        Style& s = m_styles[w];
        bool font = true;
        switch (message)
        {
        case SCI_STYLESETFORE:
            s.fore = colour(lParam);
            font = false;
            break;
        case SCI_STYLESETBACK:
            s.back = colour(lParam);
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
            if (lParam > 0 && lParam < 1000)
                s.size = static_cast<int>(lParam);
            break;
        default:
            if (lParam)
                s.font = gf::Utf8ToUtf16(str(lParam));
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
        m_selFore = colour(lParam);
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return 0;
    case SCI_SETSELBACK:
        m_selBackSet = wParam != 0;
        m_selBack = colour(lParam);
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return 0;
    case SCI_SETCARETPERIOD:
        m_caretPeriod = static_cast<int>(std::clamp<long long>(w, 0, 60000));
        if (m_caretPeriod == 0)
            KillTimer(m_hwnd, kCaretTimer);
        RestartCaret();
        return 0;
    case SCI_INDICSETSTYLE:
    case SCI_INDICSETFORE:
    case SCI_INDICSETALPHA:
    case SCI_INDICSETOUTLINEALPHA:
    {
        if (w < 0 || w > INDIC_MAX)
            return 0;
        Indicator& ind = m_indicators[w];
        if (message == SCI_INDICSETSTYLE)
            ind.style = static_cast<int>(lParam);
        else if (message == SCI_INDICSETFORE)
            ind.fore = colour(lParam);
        else if (message == SCI_INDICSETALPHA)
            ind.alpha = static_cast<int>(std::clamp<sptr_t>(lParam, 0, 255));
        else
            ind.outlineAlpha = static_cast<int>(std::clamp<sptr_t>(lParam, 0, 255));
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return 0;
    }
    case SCI_SETSTYLEBITS:
    case SCI_SETINDENTATIONGUIDES:
    case SCI_SETFOLDFLAGS:
    case SCI_TOGGLEFOLD:
        // Styles are whole bytes, and the control shows neither guides nor folds.
        return 0;
    case SCI_SETLINEINDENTATION:
        if (w >= 0 && w < static_cast<long long>(m_doc.LineCount()) && lParam >= 0)
            SetLineIndentation(static_cast<size_t>(w), static_cast<int>(std::min<sptr_t>(lParam, 100000)));
        return 0;
    case SCI_GETLINEINDENTATION:
        return w >= 0 && w < static_cast<long long>(m_doc.LineCount())
                   ? LineIndentation(static_cast<size_t>(w))
                   : 0;
    case SCI_GETLINEINDENTPOSITION:
        return w >= 0 ? static_cast<sptr_t>(LineIndentPosition(lineArg(w))) : 0;
    case SCI_GETCOLUMN:
        return Column(pos(w));
    case SCI_GETLINEENDPOSITION:
        return static_cast<sptr_t>(m_doc.LineEnd(lineArg(w)));
    case SCI_GETSELECTIONSTART:
        return static_cast<sptr_t>(SelStart());
    case SCI_GETSELECTIONEND:
        return static_cast<sptr_t>(SelEnd());
    case SCI_FINDTEXT:
    {
        auto* ft = reinterpret_cast<Sci_TextToFind*>(lParam);
        if (!ft || !ft->lpstrText)
            return -1;
        const std::string_view what(ft->lpstrText);
        const long found =
            FindText(pos(ft->chrg.cpMin),
                     pos(ft->chrg.cpMax < 0 ? static_cast<long long>(m_doc.Length()) : ft->chrg.cpMax), what,
                     static_cast<int>(wParam));
        if (found >= 0)
        {
            ft->chrgText.cpMin = found;
            ft->chrgText.cpMax = found + static_cast<long>(what.size());
        }
        return found;
    }
    case SCI_GETFIRSTVISIBLELINE:
        return m_topLine;
    case SCI_GETLINE:
    {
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
    case SCI_SETSEL:
    {
        const size_t caret = lParam < 0 ? m_doc.Length() : pos(lParam);
        const size_t anchor = w < 0 ? caret : pos(w);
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
        return static_cast<sptr_t>(n + 1);
    }
    case SCI_LINEFROMPOSITION:
        return static_cast<sptr_t>(m_doc.LineFromPosition(pos(w)));
    case SCI_POSITIONFROMLINE:
        if (w < 0)
            return static_cast<sptr_t>(m_doc.LineStart(m_doc.LineFromPosition(m_caret)));
        if (w >= static_cast<long long>(m_doc.LineCount()))
            return -1;
        return static_cast<sptr_t>(m_doc.LineStart(static_cast<size_t>(w)));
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
        if (SelEnd() > SelStart())
            ReplaceSelection("", false);
        else
            EraseText(m_caret, NextPosition(m_caret) - m_caret);
        return 0;
    case SCI_SETTEXT:
    {
        if (!lParam)
            return 0;
        m_doc.BeginAction();
        EraseText(0, m_doc.Length());
        InsertText(0, str(lParam), false);
        m_doc.EndAction();
        m_xOffset = 0;
        SetSelection(0, 0, false);
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return 1;
    }
    case SCI_GETTEXT:
    {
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
    case SCI_SETTARGETSTART:
        m_targetStart = pos(w);
        return 0;
    case SCI_GETTARGETSTART:
        return static_cast<sptr_t>(m_targetStart);
    case SCI_SETTARGETEND:
        m_targetEnd = pos(w);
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
        const size_t a =
            std::min(pos(static_cast<long long>(m_targetStart)), pos(static_cast<long long>(m_targetEnd)));
        const size_t b =
            std::max(pos(static_cast<long long>(m_targetStart)), pos(static_cast<long long>(m_targetEnd)));
        std::string text;
        if (lParam)
            text = w < 0 ? std::string(str(lParam))
                         : std::string(reinterpret_cast<const char*>(lParam), static_cast<size_t>(w));
        m_doc.BeginAction();
        EraseText(a, b - a);
        InsertText(a, text, false);
        m_doc.EndAction();
        m_targetStart = a;
        m_targetEnd = a + text.size();
        return static_cast<sptr_t>(text.size());
    }
    case SCI_SEARCHINTARGET:
    {
        if (!lParam || w <= 0)
            return -1;
        const std::string_view what(reinterpret_cast<const char*>(lParam), static_cast<size_t>(w));
        const long found = FindText(pos(static_cast<long long>(m_targetStart)),
                                    pos(static_cast<long long>(m_targetEnd)), what, m_searchFlags);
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
    case SCI_SETMARGINWIDTHN:
    case SCI_SETMARGINMASKN:
    case SCI_SETMARGINSENSITIVEN:
    {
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
    case SCI_TEXTWIDTH:
    {
        if (w < 0 || w > STYLE_MAX || !lParam)
            return 0;
        const std::u16string text = gf::Utf8ToUtf16(str(lParam));
        HDC dc = GetDC(m_hwnd);
        HGDIOBJ old = SelectObject(dc, Font(static_cast<int>(w)));
        SIZE size{};
        GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(m_hwnd, dc);
        return size.cx;
    }
    case SCI_BRACEHIGHLIGHT:
    {
        m_braceA = w >= 0 && static_cast<size_t>(w) < m_doc.Length() ? static_cast<long>(w) : -1;
        m_braceB =
            lParam >= 0 && static_cast<size_t>(lParam) < m_doc.Length() ? static_cast<long>(lParam) : -1;
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return 0;
    }
    case SCI_BRACEMATCH:
        return w >= 0 ? BraceMatch(static_cast<size_t>(w)) : -1;
    case SCI_SETMODEVENTMASK:
        m_modEventMask = static_cast<int>(wParam);
        return 0;
    case SCI_GETSTATUS:
        return 0;
    case SCI_SETINDICATORCURRENT:
        if (w >= 0 && w <= INDIC_MAX)
            m_indicatorCurrent = static_cast<int>(w);
        return 0;
    case SCI_INDICATORFILLRANGE:
    case SCI_INDICATORCLEARRANGE:
    {
        const size_t a = pos(w);
        const size_t n = lParam > 0 ? static_cast<size_t>(lParam) : 0;
        m_doc.FillIndicator(m_indicatorCurrent, a, n, message == SCI_INDICATORFILLRANGE);
        InvalidateLines(m_doc.LineFromPosition(a), m_doc.LineFromPosition(std::min(a + n, m_doc.Length())));
        return 0;
    }
    case SCI_INDICATORVALUEAT:
        return w >= 0 && w <= INDIC_MAX && lParam >= 0
                   ? ((m_doc.IndicatorsAt(static_cast<size_t>(lParam)) >> w) & 1)
                   : 0;
    case SCI_SETLEXER:
        m_lexerId = static_cast<int>(wParam);
        Relex(0, m_doc.LineCount());
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return 0;
    case SCI_COLOURISE:
        std::fill(m_doc.LineStates().begin(), m_doc.LineStates().end(), -1);
        Relex(0, m_doc.LineCount());
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return 0;
    case SCI_SETPROPERTY:
        m_lexer.SetProperty(str(static_cast<sptr_t>(wParam)), str(lParam));
        return 0;
    case SCI_SETKEYWORDS:
        m_lexer.SetKeywords(static_cast<int>(w), str(lParam));
        Relex(0, m_doc.LineCount());
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return 0;
    default:
        return 0;
    }
}
} // namespace gf::codeedit
