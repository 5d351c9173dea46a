// The standard control "Edit": single- and multi-line text with a selection,
// a limit, read-only and password modes, one level of undo, EN_CHANGE and the
// clipboard (WM_CUT, WM_COPY, WM_PASTE and their keys).

#include "platform/ui/Controls.h"
#include "platform/ui/ControlsInternal.h"

#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Sound.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
using gf::ui::detail::NotifyParent;
using gf::ui::detail::StyleOf;
const char16_t kEdit[] = u"GfEdit";
// Default character limit; EM_LIMITTEXT changes it and Replace enforces it on each insertion.
constexpr size_t kDefaultLimit = 30000;

// Per-window state of one edit box; the selection runs between anchor and caret in either order,
// as indices into text.
struct EditState
{
    std::u16string text;
    size_t anchor = 0; // the fixed end of the selection
    size_t caret = 0; // the moving end
    size_t limit = kDefaultLimit;
    // The whole text and caret from before the last undoable change; canUndo says whether they
    // hold anything.
    std::u16string undoText;
    size_t undoCaret = 0;
    bool canUndo = false;
    // Set by each change through Changed, cleared by WM_SETTEXT, and read or written with
    // EM_GETMODIFY and EM_SETMODIFY.
    bool modified = false;
    // Zero shows the real text; any other character masks every character and makes Copy refuse.
    char16_t passwordChar = 0;
    // Null leaves the device context's current font in place for measuring and painting.
    HFONT font = nullptr;
    int scrollX = 0; // pixels of a single line scrolled out on the left
};

size_t SelStart(const EditState& s)
{
    return std::min(s.anchor, s.caret);
}

size_t SelEnd(const EditState& s)
{
    return std::max(s.anchor, s.caret);
}

// The text as shown: password characters in place of the text.
std::u16string Shown(const EditState& s)
{
    return s.passwordChar ? std::u16string(s.text.size(), s.passwordChar) : s.text;
}

// Measures text in the edit's font on a window DC; widths of prefixes of the shown text give the
// caret and selection offsets.
int TextWidth(HWND h, const EditState& s, const std::u16string& text)
{
    HDC dc = GetDC(h);
    HGDIOBJ old = s.font ? SelectObject(dc, s.font) : nullptr;
    SIZE size{};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(h, dc);
    return size.cx;
}

// Keeps the caret of a single-line edit inside the client area, and no more of the text
// scrolled out on the left than its end needs: a text that fits shows from its beginning.
void ScrollToCaret(HWND h, EditState& s)
{
    // Multi-line edits do not scroll sideways, so scrollX is left as it is.
    if (StyleOf(h) & ES_MULTILINE)
        return;
    RECT r;
    GetClientRect(h, &r);
    // Leaves two pixels of margin on each side, matching the x offset of 2 in Paint and IndexAt.
    const int width = std::max<int>(1, r.right - 4);
    const std::u16string shown = Shown(s);
    const int x = TextWidth(h, s, shown.substr(0, s.caret));
    // Example: text 300 wide, width 96 and scrollX 250 first drop scrollX to 204, so no space is
    // left after the end; a caret at x 100 then pulls it down to 100.
    s.scrollX = std::min(s.scrollX, std::max(0, TextWidth(h, s, shown) - width));
    if (x - s.scrollX > width)
        s.scrollX = x - width;
    if (x < s.scrollX)
        s.scrollX = x;
}

// Common tail of every content change: marks the text modified, keeps the caret in view, repaints,
// then sends EN_UPDATE before EN_CHANGE.
void Changed(HWND h, EditState& s)
{
    s.modified = true;
    ScrollToCaret(h, s);
    InvalidateRect(h, nullptr, TRUE);
    NotifyParent(h, EN_UPDATE);
    NotifyParent(h, EN_CHANGE);
}

// Replaces the selection with as much of text as the limit leaves room for;
// EN_MAXTEXT when some of it did not fit. Returns whether anything changed.
bool Replace(HWND h, EditState& s, std::u16string text, bool undoable)
{
    const LONG style = StyleOf(h);
    if (!(style & ES_MULTILINE))
    {
        // A single line ends at the first line break.
        const size_t br = text.find_first_of(u"\r\n");
        if (br != std::u16string::npos)
            text.resize(br);
    }
    // The case styles fold only ASCII letters, by the fixed distance of 32 between the cases.
    if (style & ES_UPPERCASE)
        for (char16_t& c : text)
            if (c >= u'a' && c <= u'z')
                c = static_cast<char16_t>(c - 32);
    if (style & ES_LOWERCASE)
        for (char16_t& c : text)
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c + 32);
    const size_t start = SelStart(s);
    const size_t end = SelEnd(s);
    // kept counts what survives once the selection goes, so a replacement reuses the selected
    // room. Example: limit 10, text 8, selection 2: kept 6, room 4, so pasting six characters
    // inserts four and sends EN_MAXTEXT.
    const size_t kept = s.text.size() - (end - start);
    const size_t room = s.limit > kept ? s.limit - kept : 0;
    const bool cut = text.size() > room;
    if (cut)
        text.resize(room);
    // An empty insertion over an empty selection changes nothing and leaves the undo copy alone,
    // though a full box still reports EN_MAXTEXT.
    if (text.empty() && start == end)
    {
        if (cut)
            NotifyParent(h, EN_MAXTEXT);
        return false;
    }
    // Undo keeps a copy of the whole previous text, not a difference.
    if (undoable)
    {
        s.undoText = s.text;
        s.undoCaret = s.caret;
        s.canUndo = true;
    }
    s.text.replace(start, end - start, text);
    // The selection collapses to just after the inserted text.
    s.anchor = s.caret = start + text.size();
    if (cut)
        NotifyParent(h, EN_MAXTEXT);
    Changed(h, s);
    return true;
}

void Select(HWND h, EditState& s, size_t anchor, size_t caret)
{
    // Both ends are clamped to the text length, so callers may pass any large index.
    s.anchor = std::min(anchor, s.text.size());
    s.caret = std::min(caret, s.text.size());
    ScrollToCaret(h, s);
    InvalidateRect(h, nullptr, TRUE);
}

size_t LineStart(const EditState& s, size_t at)
{
    // Searches back from the character before at, so a position just after a line feed starts a
    // new line; at 0 there is nothing to search.
    const size_t nl = at ? s.text.rfind(u'\n', at - 1) : std::u16string::npos;
    return nl == std::u16string::npos ? 0 : nl + 1;
}

size_t LineEnd(const EditState& s, size_t at)
{
    // The line ends before the first CR or LF at or after at, or at the end of the text.
    const size_t br = s.text.find_first_of(u"\r\n", at);
    return br == std::u16string::npos ? s.text.size() : br;
}

// One step left or right, a CR LF pair counting as one.
size_t Step(const EditState& s, size_t at, bool right)
{
    if (right)
    {
        if (at >= s.text.size())
            return s.text.size();
        return s.text.compare(at, 2, u"\r\n") == 0 ? at + 2 : at + 1;
    }
    if (at == 0)
        return 0;
    // Example: in "a\r\nb" a step left from 3 lands on 1, skipping the pair.
    return at >= 2 && s.text.compare(at - 2, 2, u"\r\n") == 0 ? at - 2 : at - 1;
}

// The selection onto the clipboard as text; a password is never copied. False when
// nothing was copied.
bool Copy(HWND h, const EditState& s)
{
    // An empty selection or a password box never opens the clipboard.
    if (s.passwordChar || SelStart(s) == SelEnd(s) || !OpenClipboard(h))
        return false;
    const std::u16string text = s.text.substr(SelStart(s), SelEnd(s) - SelStart(s));
    EmptyClipboard();
    const size_t bytes = (text.size() + 1) * sizeof(char16_t);
    bool copied = false;
    // With GMEM_FIXED the handle is the memory pointer, so the text is copied straight in. After
    // SetClipboardData succeeds the clipboard holds the block; only a refused block is freed here.
    if (HGLOBAL block = GlobalAlloc(GMEM_FIXED, bytes))
    {
        std::memcpy(block, text.c_str(), bytes);
        copied = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
        if (!copied)
            GlobalFree(block);
    }
    CloseClipboard();
    return copied;
}

void Paste(HWND h, EditState& s)
{
    if ((StyleOf(h) & ES_READONLY) || !OpenClipboard(h))
        return;
    std::u16string text;
    // Only CF_UNICODETEXT is read; without it text stays empty and nothing is inserted.
    if (const auto* block = static_cast<const char16_t*>(GetClipboardData(CF_UNICODETEXT)))
        text = block;
    CloseClipboard();
    if (StyleOf(h) & ES_MULTILINE)
    {
        // Lines from other programs end in a lone line feed; the edit's own in CR LF.
        std::u16string lines;
        for (size_t i = 0; i < text.size(); ++i)
        {
            // Example: "a\nb" becomes "a\r\nb", while an existing "\r\n" is left as it is.
            if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
                lines += u'\r';
            lines += text[i];
        }
        text.swap(lines);
    }
    // A single-line edit keeps only the part before the first break, which Replace cuts.
    if (!text.empty())
        Replace(h, s, text, true);
}

// The clipboard's keys, as every edit box of the desktop takes them; true when vk was one.
bool ClipboardKey(HWND h, UINT vk)
{
    // No combination with Alt held counts as a clipboard key.
    if (GetKeyState(VK_MENU) < 0)
        return false;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    UINT message = 0;
    // Ctrl+Insert copies, Shift+Delete cuts and Shift+Insert pastes, alongside Ctrl+C, Ctrl+X and
    // Ctrl+V; Ctrl+Z sends WM_UNDO.
    if ((ctrl && !shift && vk == 'C') || (ctrl && !shift && vk == VK_INSERT))
        message = WM_COPY;
    else if ((ctrl && !shift && vk == 'X') || (shift && !ctrl && vk == VK_DELETE))
        message = WM_CUT;
    else if ((ctrl && !shift && vk == 'V') || (shift && !ctrl && vk == VK_INSERT))
        message = WM_PASTE;
    else if (ctrl && !shift && vk == 'Z')
        message = WM_UNDO;
    if (!message)
        return false;
    // As messages, so that a window that subclasses the edit sees them too.
    SendMessage(h, message, 0, 0);
    return true;
}

void KeyDown(HWND h, EditState& s, UINT vk)
{
    if (ClipboardKey(h, vk))
        return;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool readOnly = StyleOf(h) & ES_READONLY;
    size_t to = s.caret;
    switch (vk)
    {
    case VK_LEFT:
        // Without Shift, Left and Right first collapse an existing selection onto its near edge
        // rather than moving past it.
        to = !shift && s.anchor != s.caret ? SelStart(s) : Step(s, s.caret, false);
        break;
    case VK_RIGHT:
        to = !shift && s.anchor != s.caret ? SelEnd(s) : Step(s, s.caret, true);
        break;
    case VK_HOME:
        // Home and End stay on the caret's line, so in a single line they reach the text's ends.
        to = LineStart(s, s.caret);
        break;
    case VK_END:
        to = LineEnd(s, s.caret);
        break;
    case 'A':
        // Ctrl+A selects the whole text.
        if (GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0)
            Select(h, s, 0, s.text.size());
        return;
    case VK_DELETE:
        if (readOnly)
            return;
        // With no selection, Delete widens it one step right (a whole CR LF pair) and removes
        // that. At the end the step stays put and Replace does nothing.
        if (s.anchor == s.caret)
            s.caret = Step(s, s.caret, true);
        Replace(h, s, u"", true);
        return;
    default:
        return;
    }
    // Shift keeps the anchor and extends the selection; otherwise both ends move to the new
    // position.
    Select(h, s, shift ? s.anchor : to, to);
}

void Char(HWND h, EditState& s, char16_t c)
{
    const LONG style = StyleOf(h);
    if (style & ES_READONLY)
        return;
    if (c == u'\b')
    {
        // Backspace selects one step to the left (a CR LF pair as one) and deletes it the same way
        // as Delete.
        if (s.anchor == s.caret)
            s.anchor = Step(s, s.caret, false);
        Replace(h, s, u"", true);
        return;
    }
    if (c == u'\r')
    {
        // Enter inserts a CR LF pair only in a multi-line edit; in a single line it is dropped
        // here.
        if (style & ES_MULTILINE)
            Replace(h, s, u"\r\n", true);
        return;
    }
    // Other control characters are dropped; Tab is typed only into a multi-line edit.
    if (c < u' ' && c != u'\t')
        return;
    if (c == u'\t' && !(style & ES_MULTILINE))
        return;
    // ES_NUMBER refuses a non-digit with a beep and leaves the text unchanged.
    if ((style & ES_NUMBER) && (c < u'0' || c > u'9'))
    {
        MessageBeep(0);
        return;
    }
    Replace(h, s, std::u16string(1, c), true);
}

// The character index under a client point of a single line.
size_t IndexAt(HWND h, EditState& s, POINT pt)
{
    const std::u16string shown = Shown(s);
    // Removes the 2-pixel margin and adds the scrolled-out width, giving a position within the
    // whole shown text.
    const int x = pt.x - 2 + s.scrollX;
    if (x <= 0)
        return 0;
    int before = 0;
    // Measures growing prefixes and returns the nearer boundary. Example: prefix widths 10 then 18
    // with x 13 give 3 < 5, so the index before the wider prefix.
    for (size_t i = 1; i <= shown.size(); ++i)
    {
        const int w = TextWidth(h, s, shown.substr(0, i));
        if (w > x)
            return x - before < w - x ? i - 1 : i;
        before = w;
    }
    return shown.size();
}

void Paint(HWND h, EditState& s, HDC dc)
{
    RECT r;
    GetClientRect(h, &r);
    const LONG style = StyleOf(h);
    const bool enabled = IsWindowEnabled(h);
    // A read-only or disabled edit asks for the colours of a static control.
    const bool editable = enabled && !(style & ES_READONLY);
    // The colour message and the default background follow editability: white when editable, light
    // grey otherwise.
    gf::ui::detail::ParentColours colours(h, dc, editable ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC, RGB(0, 0, 0),
                                          editable ? RGB(255, 255, 255) : RGB(240, 240, 240));
    colours.Fill(dc, r);
    HGDIOBJ old = s.font ? SelectObject(dc, s.font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    // Disabled text is set to grey after the colours are applied; the caret below is drawn in the
    // same text colour.
    if (!enabled)
        SetTextColor(dc, RGB(109, 109, 109));
    const COLORREF textColour = GetTextColor(dc);
    const std::u16string shown = Shown(s);
    const bool focused = GetFocus() == h;
    const size_t selStart = SelStart(s);
    const size_t selEnd = SelEnd(s);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    int y = 1;
    size_t lineStart = 0;
    while (true)
    {
        // A single-line edit draws the whole shown text as one line; a multi-line one splits it at
        // each CR or LF.
        size_t lineEnd = shown.find_first_of(u"\r\n", lineStart);
        if (!(style & ES_MULTILINE) || lineEnd == std::u16string::npos)
            lineEnd = shown.size();
        const std::u16string line = shown.substr(lineStart, lineEnd - lineStart);
        const int x0 = 2 - ((style & ES_MULTILINE) ? 0 : s.scrollX);
        // The selection shows only with focus unless ES_NOHIDESEL is set, and only on lines it
        // overlaps; a and b clip it to this line.
        if ((focused || (style & ES_NOHIDESEL)) && selStart < selEnd && selEnd > lineStart && selStart <= lineEnd)
        {
            const size_t a = std::max(selStart, lineStart) - lineStart;
            const size_t b = std::min(selEnd, lineEnd) - lineStart;
            RECT sel{x0 + TextWidth(h, s, line.substr(0, a)), y, x0 + TextWidth(h, s, line.substr(0, b)),
                     y + tm.tmHeight};
            HBRUSH hl = CreateSolidBrush(RGB(0, 120, 215));
            FillRect(dc, &sel, hl);
            DeleteObject(hl);
        }
        TextOut(dc, x0, y, line.c_str(), static_cast<int>(line.size()));
        // The caret is a 1-pixel bar in the text colour, drawn only while the edit has focus.
        if (focused && s.caret >= lineStart && s.caret <= lineEnd)
        {
            const int cx = x0 + TextWidth(h, s, line.substr(0, s.caret - lineStart));
            RECT caret{cx, y, cx + 1, y + tm.tmHeight};
            HBRUSH b = CreateSolidBrush(textColour);
            FillRect(dc, &caret, b);
            DeleteObject(b);
        }
        if (lineEnd >= shown.size())
            break;
        // A CR LF pair is skipped as one break, so it does not produce an extra empty line.
        lineStart = lineEnd + (shown.compare(lineEnd, 2, u"\r\n") == 0 ? 2 : 1);
        y += tm.tmHeight;
    }
    if (old)
        SelectObject(dc, old);
}

LRESULT EditCreated(HWND h, EditState& s, LPARAM lParam)
{
    // ES_PASSWORD at creation masks with '*'; EM_SETPASSWORDCHAR can change that later.
    if (StyleOf(h) & ES_PASSWORD)
        s.passwordChar = u'*';
    const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
    // The window name becomes the first text as it is, without Replace's limit or line-break
    // rules.
    if (cs && cs->lpszName)
        s.text = cs->lpszName;
    return TRUE;
}

LRESULT EditMessage(HWND h, EditState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    const LONG style = StyleOf(h);
    switch (message)
    {
    case WM_SETTEXT:
    {
        s.text = lParam ? reinterpret_cast<LPCTSTR>(lParam) : u"";
        // Only a single-line text is cut to the limit; a multi-line text is taken whole.
        if (!(style & ES_MULTILINE) && s.text.size() > s.limit)
            s.text.resize(s.limit);
        s.anchor = s.caret = 0;
        s.scrollX = 0;
        // New text discards the undo copy and clears modified; EN_UPDATE and EN_CHANGE go out only
        // for a single-line edit.
        s.canUndo = false;
        s.modified = false;
        InvalidateRect(h, nullptr, TRUE);
        if (!(style & ES_MULTILINE))
        {
            NotifyParent(h, EN_UPDATE);
            NotifyParent(h, EN_CHANGE);
        }
        return TRUE;
    }
    case WM_GETTEXT:
        return gf::ui::detail::CopyText(s.text, wParam, lParam);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(s.text.size());
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s.font);
    case WM_GETDLGCODE:
    {
        // Tells the dialog manager that the edit takes characters and arrows and handles
        // EM_SETSEL.
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (style & ES_MULTILINE)
        {
            code |= DLGC_WANTALLKEYS;
            // Tab, Esc and (without ES_WANTRETURN) Enter still belong to the dialog.
            const auto* msg = reinterpret_cast<const MSG*>(lParam);
            if (msg && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) &&
                (wParam == VK_TAB || wParam == VK_ESCAPE || (wParam == VK_RETURN && !(style & ES_WANTRETURN))))
                code &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
        }
        return code;
    }
    case EM_GETSEL:
    {
        const size_t a = SelStart(s);
        const size_t b = SelEnd(s);
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(a);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(b);
        // The return value packs each end into 16 bits, clamped at 0xFFFF; the pointers receive
        // the full values.
        return MAKELONG(std::min<size_t>(a, 0xFFFF), std::min<size_t>(b, 0xFFFF));
    }
    case EM_SETSEL:
    {
        // -1 as the start removes the selection; -1 as the end (or beyond) is the end.
        const auto start = static_cast<int>(static_cast<INT_PTR>(wParam));
        const auto end = static_cast<int>(lParam);
        // Example: (0, -1) selects everything; a start of -1 with any end collapses the selection
        // onto the caret.
        if (start < 0)
            Select(h, s, s.caret, s.caret);
        else
            Select(h, s, static_cast<size_t>(start), end < 0 ? s.text.size() : static_cast<size_t>(end));
        return 0;
    }
    case EM_REPLACESEL:
        Replace(h, s, lParam ? reinterpret_cast<LPCTSTR>(lParam) : u"", wParam != 0);
        return 0;
    case EM_LIMITTEXT:
        // Zero sets the largest limit this code allows. A new limit cuts no existing text and
        // applies only to later insertions.
        s.limit = wParam ? static_cast<size_t>(wParam) : 0x7FFFFFFE;
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(s.limit);
    case EM_CANUNDO:
        return s.canUndo;
    case EM_UNDO:
    case WM_UNDO:
    {
        if (!s.canUndo || (style & ES_READONLY))
            return FALSE;
        // Undo swaps, so a second undo redoes.
        std::swap(s.text, s.undoText);
        // The restored caret is clamped. The current caret is saved so that undoing again puts it
        // back.
        const size_t caret = std::min(s.undoCaret, s.text.size());
        s.undoCaret = s.caret;
        s.anchor = s.caret = caret;
        Changed(h, s);
        return TRUE;
    }
    case EM_EMPTYUNDOBUFFER:
        s.canUndo = false;
        return 0;
    case EM_GETMODIFY:
        return s.modified;
    case EM_SETMODIFY:
        s.modified = wParam != 0;
        return 0;
    case EM_SETREADONLY:
        SetWindowLong(h, GWL_STYLE, wParam ? (style | ES_READONLY) : (style & ~ES_READONLY));
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case EM_SETPASSWORDCHAR:
        s.passwordChar = static_cast<char16_t>(wParam);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case EM_GETPASSWORDCHAR:
        return s.passwordChar;
    case EM_GETLINECOUNT:
    {
        if (!(style & ES_MULTILINE))
            return 1;
        size_t lines = 1;
        // Counts breaks from the start, stepping over a CR LF pair as one. Example: "a\r\nb\nc"
        // gives 3.
        for (size_t at = LineEnd(s, 0); at < s.text.size(); at = LineEnd(s, Step(s, at, true)))
            ++lines;
        return static_cast<LRESULT>(lines);
    }
    case WM_CLEAR:
        if (!(style & ES_READONLY))
            Replace(h, s, u"", true);
        return 0;
    case WM_COPY:
        Copy(h, s);
        return 0;
    case WM_CUT:
        // Only what reached the clipboard leaves the box.
        if (!(style & ES_READONLY) && Copy(h, s))
            Replace(h, s, u"", true);
        return 0;
    case WM_PASTE:
        Paste(h, s);
        return 0;
    case WM_KEYDOWN:
        KeyDown(h, s, static_cast<UINT>(wParam));
        return 0;
    case WM_CHAR:
        Char(h, s, static_cast<char16_t>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
    {
        // A click takes focus and places the caret, with Shift extending from the anchor. It then
        // captures the mouse so that dragging extends the selection.
        SetFocus(h);
        const size_t at = IndexAt(h, s, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        Select(h, s, (wParam & MK_SHIFT) ? s.anchor : at, at);
        SetCapture(h);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (GetCapture() == h)
            Select(h, s, s.anchor, IndexAt(h, s, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == h)
            ReleaseCapture();
        return 0;
    case WM_SETFOCUS:
        InvalidateRect(h, nullptr, TRUE);
        NotifyParent(h, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        InvalidateRect(h, nullptr, TRUE);
        NotifyParent(h, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    default:
        // Other messages go to PaintOrDefault, which is given Paint to draw with.
        return gf::ui::detail::PaintOrDefault(h, message, wParam, lParam, [&](HDC dc) { Paint(h, s, dc); });
    }
}

LRESULT EditProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Passes EditCreated as the WM_NCCREATE handler and EditMessage for the other messages.
    return gf::ui::detail::StateProc<EditState>(kEdit, WM_NCCREATE, h, message, wParam, lParam, EditCreated,
                                                EditMessage);
}
} // namespace

namespace gf::ui
{
void RegisterEditClass()
{
    // Registers EditProc under the class name "Edit".
    detail::RegisterControlClass(u"Edit", EditProc);
}
} // namespace gf::ui
