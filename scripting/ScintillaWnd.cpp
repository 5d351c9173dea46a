/*
 * Wraps the code editing control that serves as the script editor's text pane, driving it with
 * SCI_ messages through the direct function and pointer that Init fetches. SendEditor answers 0
 * whenever HasControl is false. Init sets the look: C++ lexing with three keyword lists for the
 * script language, fonts, margins for line numbers, bookmarks and folding, and the markers that
 * MarkErrorLines and MarkWarningLines use. The other methods cover text in and out, files through
 * CScriptFile, bookmarks, search and replace, highlighting every match with an indicator, and
 * auto-indent, which OnNotify drives from each typed character. GotoLine, GetCurrentLine, the
 * bookmark methods and the marker methods take or give 1-based lines, while the control's own
 * lines are 0-based.
 */
#include "scripting/ScintillaWnd.h"

#include "scripting/ScriptFile.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace
{
// The control library's handle, shared by every wrapper of the program.
HINSTANCE g_scintillaWndLibrary = nullptr;

// Keyword list 0 for the C++ lexer: the script language's types and reserved words, styled
// SCE_C_WORD (blue).
const char kScintillaWndKeywords0[] =
    "int rndgen image fimage @fimage @image pixel fpixel RGBQUAD and bool break case cast class const "
    "continue "
    "default do double else enum false final float for from funcdef get if import in inout"
    " interface int8 int16 int32 int64 is namespace not null or out override private return set shared super "
    "switch this true typedef uint uint8 uint16 uint32 uint64 void while xor";
// Keyword list 1: the script's functions and pixel members, styled SCE_C_WORD2.
const char kScintillaWndKeywords1[] =
    "Copy Resize SetOutput Alpha Red Blue Green Channel Pixel Randomize SetSeed GetSeed GetFloat SetRGB Blur "
    "Sharpen SetR SetG SetB SetA Luma rgbBlue rgbGreen rgbRed rgbAlpha"
    " Fill YUV2RGB RGB2YUV traceint tracefloat sin cos sqrt asin acos tan atan atan2 cosh sinh tanh log "
    "log10 pow "
    "ceil abs floor fraction min max clamp clamp255";
// Keyword list 3: the script's predefined globals, which the C++ lexer styles as
// SCE_C_GLOBALCLASS.
const char kScintillaWndKeywords3[] =
    "INPUT INPUT1 INPUT2 main VAR1 VAR2 VAR3 VAR4 VAR5 VAR6 ZOOM FULLWIDTH FULLHEIGHT";
} // namespace

// Registers the control's window class only while no handle is cached. Create names
// gf::codeedit::kClassName, so the class has to be registered before it.
HINSTANCE LoadEditorLibrary()
{
    if (!g_scintillaWndLibrary)
        g_scintillaWndLibrary = gf::codeedit::RegisterCodeEditClass();
    return g_scintillaWndLibrary;
}

CScintillaWnd::CScintillaWnd()
    : m_strKeywords0(kScintillaWndKeywords0), m_strKeywords1(kScintillaWndKeywords1),
      m_strKeywords3(kScintillaWndKeywords3)
{
}

CScintillaWnd::~CScintillaWnd()
{
    // The control's class stays registered; the next dialog "loads" it again.
    g_scintillaWndLibrary = nullptr;
}

sptr_t CScintillaWnd::SendEditor(unsigned int message, uptr_t wParam, sptr_t lParam)
{
    if (!HasControl())
        return 0;
    // Each call goes straight to the control's direct function, bypassing the message queue. The
    // answer to the SCI_GETSTATUS call that follows is discarded, and the first answer is
    // returned.
    const sptr_t answer = m_fnDirect(m_pDirect, message, wParam, lParam);
    m_fnDirect(m_pDirect, SCI_GETSTATUS, 0, 0);
    return answer;
}

BOOL CScintillaWnd::Create(LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // WS_EX_CLIENTEDGE gives the sunken border. Init still has to run afterwards to fetch the
    // direct function.
    return CWnd::CreateEx(WS_EX_CLIENTEDGE, gf::codeedit::kClassName, windowName, style, rect, parent, id);
}

void CScintillaWnd::SetText(const char* text)
{
    // A null text leaves the document as it is but still moves the caret to the start and takes
    // focus.
    if (text)
        SendEditor(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text));
    GotoPosition(0);
    if (m_hWnd)
        ::SetFocus(m_hWnd);
}

char* CScintillaWnd::GetTextBuffer()
{
    if (!HasControl())
        return nullptr;
    // The caller owns the buffer and frees it with delete[]. The result is null when there is no
    // control, when the length does not fit in an int, or when allocation fails.
    const sptr_t length = SendEditor(SCI_GETLENGTH);
    if (length >= INT_MAX || length < 0)
        return nullptr;
    char* buffer = new (std::nothrow) char[static_cast<size_t>(length) + 1];
    if (!buffer)
        return nullptr;
    // SCI_GETTEXT's wParam counts the terminating zero, hence length + 1; the last byte is then
    // set to zero so the buffer ends there whatever the control wrote.
    SendEditor(SCI_GETTEXT, static_cast<uptr_t>(length) + 1, reinterpret_cast<sptr_t>(buffer));
    buffer[length] = '\0';
    return buffer;
}

void CScintillaWnd::GetText(std::string& text)
{
    std::unique_ptr<char[]> buffer(GetTextBuffer());
    // When no buffer comes back, text keeps what it held.
    if (buffer)
        text = buffer.get();
}

BOOL CScintillaWnd::LoadFile(const CString& path)
{
    // An empty path counts as success without loading anything.
    if (path.IsEmpty())
        return TRUE;
    const int result = LoadScriptFile(path);
    return result == CScriptFile::kRead || result == CScriptFile::kEmpty;
}

int CScintillaWnd::LoadScriptFile(const CString& path)
{
    std::string text;
    const CScriptFile::ReadResult result = CScriptFile::Read(path, text);
    if (result == CScriptFile::kRead)
    {
        SetText(text.c_str());
        // The loaded text becomes the save point, so the document counts as unmodified until it is
        // edited.
        SendEditor(SCI_SETSAVEPOINT);
    }
    // An empty file sets no text but still puts the caret at the start.
    if (result == CScriptFile::kRead || result == CScriptFile::kEmpty)
        GotoPosition(0);
    return result;
}

BOOL CScintillaWnd::SaveFile(const CString& path)
{
    std::string text;
    GetText(text);
    return CScriptFile::Write(path, text);
}

int CScintillaWnd::GetLineNumberDigits()
{
    long count = static_cast<long>(SendEditor(SCI_GETLINECOUNT));
    int digits = 1;
    // Counts the decimal digits of the line count and adds one spare; for example 250 lines give 3
    // digits and a result of 4.
    while (count >= 10)
    {
        count /= 10;
        ++digits;
    }
    return 1 + digits;
}

int CScintillaWnd::GetLineNumberWidth()
{
    const int width =
        static_cast<int>(SendEditor(SCI_TEXTWIDTH, STYLE_LINENUMBER, reinterpret_cast<sptr_t>("9")));
    // The width of one "9" in the line-number style times digits + 1. With 250 lines that is five
    // digit widths, and ShowLineNumbers adds 4 pixels.
    return width * (GetLineNumberDigits() + 1);
}

void CScintillaWnd::ShowLineNumbers(BOOL on)
{
    // Compares the flags as booleans, so any nonzero BOOL counts as on. A repeated call with the
    // same state sends nothing, so the margin is sized only when it is switched on.
    if (!on == !m_bLinenumbers)
        return;
    m_bLinenumbers = on ? TRUE : FALSE;
    SendEditor(SCI_SETMARGINWIDTHN, 0, on ? GetLineNumberWidth() + 4 : 0);
}

void CScintillaWnd::ShowSelectionMargin(BOOL on)
{
    m_bSelection = on ? TRUE : FALSE;
    SendEditor(SCI_SETMARGINWIDTHN, 1, on ? 16 : 0);
}

void CScintillaWnd::ShowFoldMargin(BOOL on)
{
    m_bFolding = on ? TRUE : FALSE;
    SendEditor(SCI_SETMARGINWIDTHN, 2, on ? 16 : 0);
}

void CScintillaWnd::Cut()
{
    SendEditor(SCI_CUT);
}
void CScintillaWnd::Copy()
{
    SendEditor(SCI_COPY);
}
void CScintillaWnd::Paste()
{
    SendEditor(SCI_PASTE);
}
void CScintillaWnd::Clear()
{
    SendEditor(SCI_CLEAR);
}
void CScintillaWnd::Undo()
{
    SendEditor(SCI_UNDO);
}
void CScintillaWnd::Redo()
{
    SendEditor(SCI_REDO);
}
BOOL CScintillaWnd::CanUndo()
{
    return SendEditor(SCI_CANUNDO) != 0;
}
BOOL CScintillaWnd::CanRedo()
{
    return SendEditor(SCI_CANREDO) != 0;
}
BOOL CScintillaWnd::CanPaste()
{
    return SendEditor(SCI_CANPASTE) != 0;
}
void CScintillaWnd::SelectAll()
{
    SendEditor(SCI_SELECTALL);
}

long CScintillaWnd::GetCurrentLine()
{
    if (!HasControl())
        return 0;
    // The control's line is 0-based; adding 1 makes it 1-based, like GotoLine and the bookmark
    // methods.
    return 1 + static_cast<long>(SendEditor(SCI_LINEFROMPOSITION, static_cast<uptr_t>(GetCurrentPosition())));
}

long CScintillaWnd::GetCurrentColumn()
{
    if (!HasControl())
        return 0;
    return 1 + static_cast<long>(SendEditor(SCI_GETCOLUMN, static_cast<uptr_t>(GetCurrentPosition())));
}

long CScintillaWnd::GetCurrentPosition()
{
    return static_cast<long>(SendEditor(SCI_GETCURRENTPOS));
}

int CScintillaWnd::GetCurrentStyle()
{
    return static_cast<int>(SendEditor(SCI_GETSTYLEAT, static_cast<uptr_t>(GetCurrentPosition())));
}

void CScintillaWnd::SetFontName(int style, const char* name)
{
    SendEditor(SCI_STYLESETFONT, static_cast<uptr_t>(style), reinterpret_cast<sptr_t>(name));
}
void CScintillaWnd::SetFontSize(int style, int size)
{
    SendEditor(SCI_STYLESETSIZE, static_cast<uptr_t>(style), size);
}
void CScintillaWnd::SetForeColor(int style, COLORREF color)
{
    SendEditor(SCI_STYLESETFORE, static_cast<uptr_t>(style), color);
}
void CScintillaWnd::SetBackColor(int style, COLORREF color)
{
    SendEditor(SCI_STYLESETBACK, static_cast<uptr_t>(style), color);
}
void CScintillaWnd::SetBold(int style, BOOL on)
{
    SendEditor(SCI_STYLESETBOLD, static_cast<uptr_t>(style), on);
}
void CScintillaWnd::SetItalic(int style, BOOL on)
{
    SendEditor(SCI_STYLESETITALIC, static_cast<uptr_t>(style), on);
}
void CScintillaWnd::SetUnderline(int style, BOOL on)
{
    SendEditor(SCI_STYLESETUNDERLINE, static_cast<uptr_t>(style), on);
}
BOOL CScintillaWnd::GetOvertype()
{
    return SendEditor(SCI_GETOVERTYPE) != 0;
}
void CScintillaWnd::SetOvertype(BOOL on)
{
    SendEditor(SCI_SETOVERTYPE, static_cast<uptr_t>(on));
}

void CScintillaWnd::Init()
{
    if (!m_hWnd)
        return;
    // These must come first, because every SendEditor call below goes through them.
    m_fnDirect = reinterpret_cast<SciFnDirect>(::SendMessage(m_hWnd, SCI_GETDIRECTFUNCTION, 0, 0));
    m_pDirect = static_cast<sptr_t>(::SendMessage(m_hWnd, SCI_GETDIRECTPOINTER, 0, 0));

    // The selection is drawn as white text on black.
    SendEditor(SCI_SETSELBACK, 1, RGB(0, 0, 0));
    SendEditor(SCI_SETSELFORE, 1, RGB(255, 255, 255));

    // Indicator 8 is a translucent yellow rounded box with no outline.
    SendEditor(SCI_INDICSETSTYLE, 8, INDIC_ROUNDBOX);
    SendEditor(SCI_INDICSETFORE, 8, RGB(240, 212, 28));
    SendEditor(SCI_INDICSETALPHA, 8, 80);
    SendEditor(SCI_INDICSETOUTLINEALPHA, 8, 0);

    SendEditor(SCI_CLEARDOCUMENTSTYLE);
    // Seven style bits give the 128 styles that the font loop below covers.
    SendEditor(SCI_SETSTYLEBITS, 7);
    SendEditor(SCI_SETINDENTATIONGUIDES, 0);
    SendEditor(SCI_SETTABWIDTH, 3);
    SendEditor(SCI_SETINDENT, 3);
    SendEditor(SCI_SETCARETPERIOD, 400);

    // Turns on folding and related lexer properties by setting each to "1".
    for (const char* key :
         {"fold", "fold.html", "fold.html.preprocessor", "fold.comment", "fold.at.else", "fold.flags",
          "fold.preprocessor", "styling.within.preprocessor", "asp.default.language"})
        SendEditor(SCI_SETPROPERTY, reinterpret_cast<uptr_t>(key), reinterpret_cast<sptr_t>("1"));

    SendEditor(SCI_SETFOLDFLAGS, 16);
    // Margin 2 shows only fold markers and is made click-sensitive.
    SendEditor(SCI_SETMARGINMASKN, 2, static_cast<sptr_t>(SC_MASK_FOLDERS));
    // Only text inserts and deletes raise SCN_MODIFIED, which OnNotify turns into m_bChanged.
    SendEditor(SCI_SETMODEVENTMASK, SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT);
    SendEditor(SCI_SETMARGINSENSITIVEN, 2, 1);

    // Open folds show a minus and closed ones a plus; the other fold markers draw nothing.
    SendEditor(SCI_MARKERDEFINE, SC_MARKNUM_FOLDEROPEN, SC_MARK_MINUS);
    SendEditor(SCI_MARKERDEFINE, SC_MARKNUM_FOLDER, SC_MARK_PLUS);
    SendEditor(SCI_MARKERDEFINE, SC_MARKNUM_FOLDERSUB, SC_MARK_EMPTY);
    SendEditor(SCI_MARKERDEFINE, SC_MARKNUM_FOLDERTAIL, SC_MARK_EMPTY);
    SendEditor(SCI_MARKERDEFINE, SC_MARKNUM_FOLDEREND, SC_MARK_EMPTY);
    SendEditor(SCI_MARKERDEFINE, SC_MARKNUM_FOLDEROPENMID, SC_MARK_EMPTY);
    SendEditor(SCI_MARKERDEFINE, SC_MARKNUM_FOLDERMIDTAIL, SC_MARK_EMPTY);

    SetForeColor(SCE_C_DEFAULT, RGB(0, 0, 0));
    SetForeColor(SCE_C_COMMENT, RGB(0, 128, 0));
    SetForeColor(SCE_C_COMMENTLINE, RGB(0, 128, 0));
    SetForeColor(SCE_C_NUMBER, RGB(0, 0, 0));
    SetForeColor(SCE_C_WORD, RGB(0, 0, 255));
    SetForeColor(SCE_C_STRING, RGB(200, 20, 0));
    SetForeColor(SCE_C_PREPROCESSOR, RGB(0, 0, 255));
    SetForeColor(SCE_C_OPERATOR, RGB(0, 0, 0));
    SetForeColor(SCE_C_IDENTIFIER, RGB(128, 128, 128));
    SetForeColor(SCE_C_WORD2, RGB(140, 4, 0));
    SetForeColor(SCE_C_GLOBALCLASS, RGB(160, 0, 160));

    SetBold(STYLE_BRACELIGHT, TRUE);

    // Converts existing line ends to CR LF and makes new ones CR LF too, so AutoIndent reacts to
    // '\n'.
    SendEditor(SCI_CONVERTEOLS, SC_EOL_CRLF);
    SendEditor(SCI_SETEOLMODE, SC_EOL_CRLF);

    // Marker 0 (circle) is the bookmark that HasBookmark tests as bit 0. Markers 1 (arrow) and 2
    // (pale red line background) mark errors, and marker 3 (pale blue background) marks warnings.
    SendEditor(SCI_MARKERDEFINE, 0, SC_MARK_CIRCLE);
    SendEditor(SCI_MARKERDEFINE, 1, SC_MARK_ARROW);
    SendEditor(SCI_MARKERDEFINE, 2, SC_MARK_BACKGROUND);
    SendEditor(SCI_MARKERDEFINE, 3, SC_MARK_BACKGROUND);
    SendEditor(SCI_MARKERSETBACK, 2, RGB(255, 230, 230));
    SendEditor(SCI_MARKERSETBACK, 3, RGB(230, 230, 255));

    // Courier 10 for every style. This runs before ShowLineNumbers, so the line-number margin is
    // measured with this font.
    for (int style = 0; style < 128; ++style)
    {
        SetFontName(style, "Courier");
        SetFontSize(style, 10);
    }

    // The lexer is set before the keyword lists, which belong to it.
    SetLexer(SCLEX_CPP);
    SendEditor(SCI_SETKEYWORDS, 0, reinterpret_cast<sptr_t>(m_strKeywords0.c_str()));
    SendEditor(SCI_SETKEYWORDS, 1, reinterpret_cast<sptr_t>(m_strKeywords1.c_str()));
    SendEditor(SCI_SETKEYWORDS, 3, reinterpret_cast<sptr_t>(m_strKeywords3.c_str()));

    ShowLineNumbers(TRUE);
    ShowFoldMargin(FALSE);
    ShowSelectionMargin(TRUE);
}

void CScintillaWnd::HighlightBraces()
{
    const long caret = GetCurrentPosition();
    // Matches the character just before the caret, which is the one just typed. When there is no
    // brace there or it has no partner, -1 for both positions removes the highlight.
    const long match = static_cast<long>(SendEditor(SCI_BRACEMATCH, static_cast<uptr_t>(caret - 1)));
    if (match < 0)
        SendEditor(SCI_BRACEHIGHLIGHT, static_cast<uptr_t>(-1), -1);
    else
        SendEditor(SCI_BRACEHIGHLIGHT, static_cast<uptr_t>(caret - 1), match);
}

void CScintillaWnd::OnMarginClick(int margin, long position)
{
    // Only clicks in the fold margin toggle the fold at the clicked line.
    if (margin == 2)
        SendEditor(SCI_TOGGLEFOLD,
                   static_cast<uptr_t>(SendEditor(SCI_LINEFROMPOSITION, static_cast<uptr_t>(position))));
}

void CScintillaWnd::Refresh()
{
    // Restyles the whole document; 0 to -1 means to its end.
    SendEditor(SCI_COLOURISE, 0, -1);
}

void CScintillaWnd::AddBookmark(long line)
{
    // A bookmark is marker 0, placed on the 0-based index of the 1-based line.
    SendEditor(SCI_MARKERADD, static_cast<uptr_t>(line - 1), 0);
}

void CScintillaWnd::RemoveBookmark(long line)
{
    if (HasBookmark(line))
        SendEditor(SCI_MARKERDELETE, static_cast<uptr_t>(line - 1), 0);
}

BOOL CScintillaWnd::HasBookmark(long line)
{
    return (SendEditor(SCI_MARKERGET, static_cast<uptr_t>(line - 1)) & 1) != 0;
}

void CScintillaWnd::NextBookmark()
{
    const long n = static_cast<long>(SendEditor(SCI_MARKERNEXT, static_cast<uptr_t>(GetCurrentLine()), 1));
    if (n >= 0)
        SendEditor(SCI_GOTOLINE, static_cast<uptr_t>(n));
}

void CScintillaWnd::PreviousBookmark()
{
    const long n =
        static_cast<long>(SendEditor(SCI_MARKERPREVIOUS, static_cast<uptr_t>(GetCurrentLine() - 2), 1));
    if (n >= 0)
        SendEditor(SCI_GOTOLINE, static_cast<uptr_t>(n));
}

void CScintillaWnd::GotoLine(long line)
{
    SendEditor(SCI_GOTOLINE, static_cast<uptr_t>(line - 1));
}

void CScintillaWnd::GotoPosition(long position)
{
    SendEditor(SCI_GOTOPOS, static_cast<uptr_t>(position));
}

BOOL CScintillaWnd::SearchForward(const char* text)
{
    if (!text || !HasControl())
        return FALSE;
    const long length = static_cast<long>(SendEditor(SCI_GETLENGTH));
    // Searches from one past the caret to the end of the text; chrgText receives the range of the
    // match.
    Sci_TextToFind find{{GetCurrentPosition() + 1, length}, text, {0, 0}};
    long found = static_cast<long>(
        SendEditor(SCI_FINDTEXT, static_cast<uptr_t>(m_nSearchFlags), reinterpret_cast<sptr_t>(&find)));
    if (found < 0)
    {
        // The wrap starts at 1: a match at the very start is never found again.
        find.chrg = {1, length};
        found = static_cast<long>(
            SendEditor(SCI_FINDTEXT, static_cast<uptr_t>(m_nSearchFlags), reinterpret_cast<sptr_t>(&find)));
    }
    if (found < 0)
        return FALSE;
    ::SetFocus(m_hWnd);
    GotoPosition(found);
    // Selects the match, leaving the caret at its end.
    SendEditor(SCI_SETSEL, static_cast<uptr_t>(find.chrgText.cpMin), find.chrgText.cpMax);
    return TRUE;
}

BOOL CScintillaWnd::SearchBackward(const char* text)
{
    if (!text || !HasControl())
        return FALSE;
    // Searches from one before the selection start down to 0, because a range whose start lies
    // after its end makes SCI_FINDTEXT search backward. There is no wrap, and the result is FALSE
    // when the selection starts at 0.
    const long start = GetSelectionStart() - 1;
    if (start < 0)
        return FALSE;
    Sci_TextToFind find{{start, 0}, text, {0, 0}};
    const long found = static_cast<long>(
        SendEditor(SCI_FINDTEXT, static_cast<uptr_t>(m_nSearchFlags), reinterpret_cast<sptr_t>(&find)));
    if (found < 0)
        return FALSE;
    ::SetFocus(m_hWnd);
    GotoPosition(found);
    SendEditor(SCI_SETSEL, static_cast<uptr_t>(find.chrgText.cpMin), find.chrgText.cpMax);
    return TRUE;
}

void CScintillaWnd::ReplaceSelection(const char* text)
{
    if (!text)
        return;
    // The selection becomes the target. With SCFIND_REGEXP in the flags, the replacement can refer
    // to the groups of the last regular-expression search.
    SendEditor(SCI_TARGETFROMSELECTION);
    SendEditor((m_nSearchFlags & SCFIND_REGEXP) ? SCI_REPLACETARGETRE : SCI_REPLACETARGET, std::strlen(text),
               reinterpret_cast<sptr_t>(text));
}

void CScintillaWnd::SetLexer(int lexer)
{
    SendEditor(SCI_SETLEXER, static_cast<uptr_t>(lexer));
}

long CScintillaWnd::GetSelectionStart()
{
    return static_cast<long>(SendEditor(SCI_GETSELECTIONSTART));
}

long CScintillaWnd::GetSelectionEnd()
{
    return static_cast<long>(SendEditor(SCI_GETSELECTIONEND));
}

std::string CScintillaWnd::GetSelectedText()
{
    const long start = GetSelectionStart();
    const long end = GetSelectionEnd();
    if (end < start || !HasControl())
        return std::string();
    // Two bytes more than the selection length, so the terminating zero fits; the resize then
    // drops the unused zeros.
    std::string buffer(static_cast<size_t>(end - start + 2), '\0');
    SendEditor(SCI_GETSELTEXT, 0, reinterpret_cast<sptr_t>(buffer.data()));
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

int CScintillaWnd::ReplaceAll(const char* find, const char* replace, BOOL inSelection)
{
    // A null or empty find text, or no control, replaces nothing and returns 0.
    if (!find || !replace || !*find || !HasControl())
        return 0;
    const long findLength = static_cast<long>(std::strlen(find));
    const long replaceLength = static_cast<long>(std::strlen(replace));
    long start = inSelection ? GetSelectionStart() : 0;
    long end = inSelection ? GetSelectionEnd() : static_cast<long>(SendEditor(SCI_GETTEXTLENGTH));
    // The distance from the range's end to the document's end stays fixed while replacements
    // change the length, so the end is recomputed from it. Example: 100 characters, range 10..40,
    // afterEnd 60; replacing "ab" with "xyz" at 15 makes 101 characters, so end becomes 41 and the
    // next search starts at 18.
    const long afterEnd = static_cast<long>(SendEditor(SCI_GETTEXTLENGTH)) - end;
    int count = 0;
    for (;;)
    {
        SendEditor(SCI_SETTARGETSTART, static_cast<uptr_t>(start));
        SendEditor(SCI_SETTARGETEND, static_cast<uptr_t>(end));
        const long found = static_cast<long>(
            SendEditor(SCI_SEARCHINTARGET, static_cast<uptr_t>(findLength), reinterpret_cast<sptr_t>(find)));
        if (found < 0 || found >= end)
            break;
        SendEditor((m_nSearchFlags & SCFIND_REGEXP) ? SCI_REPLACETARGETRE : SCI_REPLACETARGET,
                   static_cast<uptr_t>(replaceLength), reinterpret_cast<sptr_t>(replace));
        ++count;
        // Continuing after the inserted text keeps a replacement that contains the find text from
        // being matched again.
        start = found + replaceLength;
        end = static_cast<long>(SendEditor(SCI_GETTEXTLENGTH)) - afterEnd;
    }
    return count;
}

BOOL CScintillaWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result)
{
    auto* scn = reinterpret_cast<SCNotification*>(lParam);
    if (!scn)
        return FALSE;
    // Each non-null notification is claimed with result 0; only typed characters and text changes
    // lead to any action.
    if (scn->nmhdr.code == SCN_CHARADDED)
        OnCharAdded(scn);
    else if (scn->nmhdr.code == SCN_MODIFIED)
        m_bChanged = TRUE;
    if (result)
        *result = 0;
    return TRUE;
}

void CScintillaWnd::OnCharAdded(SCNotification* notification)
{
    if (!notification)
        return;
    const long caret = GetCurrentPosition();
    // Skips when there is a selection, when the caret is at the document start, or when the
    // character before the caret is styled SCE_C_COMMENT.
    if (GetSelectionStart() != GetSelectionEnd() || caret <= 0)
        return;
    if (SendEditor(SCI_GETSTYLEAT, static_cast<uptr_t>(caret - 1)) == SCE_C_COMMENT)
        return;
    AutoIndent(notification->ch);
}

void CScintillaWnd::AutoIndent(int ch)
{
    const int eolMode = static_cast<int>(SendEditor(SCI_GETEOLMODE));
    // Reacts only to the character that ends a line in the current EOL mode: '\r' when the mode is
    // CR alone, otherwise '\n'.
    if (ch != (eolMode == SC_EOL_CR ? '\r' : '\n'))
        return;
    const long caretLine =
        static_cast<long>(SendEditor(SCI_LINEFROMPOSITION, static_cast<uptr_t>(GetCurrentPosition())));
    // Walks up from the line above the caret to the nearest line with content; when there is none,
    // nothing changes.
    long line = caretLine - 1;
    // A line of blanks counts: its length is not zero.
    while (line >= 0 && SendEditor(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(line)) -
                                SendEditor(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line)) ==
                            0)
        --line;
    if (line < 0)
        return;
    // The new indent starts from that line's indentation in columns; width is one indent step,
    // which Init sets to 3.
    int indent = static_cast<int>(SendEditor(SCI_GETLINEINDENTATION, static_cast<uptr_t>(line)));
    const int width = static_cast<int>(SendEditor(SCI_GETINDENT));
    const long length = static_cast<long>(SendEditor(SCI_LINELENGTH, static_cast<uptr_t>(line)));
    std::string text(static_cast<size_t>(std::max(0L, length)) + 1, '\0');
    SendEditor(SCI_GETLINE, static_cast<uptr_t>(line), reinterpret_cast<sptr_t>(text.data()));
    text.resize(static_cast<size_t>(std::max(0L, length)));
    // Trims leading blanks and trailing line ends and lowercases the text, so "Else" matches too.
    const size_t first = text.find_first_not_of(" \t\r\n\v\f");
    text = first == std::string::npos ? std::string() : text.substr(first);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Examples with a step of 3: after "{" at indent 3 the new line gets 6; a "}" line at 6 moves
    // to 3 and the new line gets 3; an "else" line at 6 moves to 3 while the new line keeps 6.
    if (text.rfind('{', 0) == 0)
        indent += width;
    else if (text.rfind('}', 0) == 0)
    {
        indent -= width;
        // When the dedent would go below 0, the "}" line stays where it is, and the negative
        // indent leaves the new line alone as well.
        if (indent >= 0)
            SetLineIndentation(line, indent);
    }
    else if (text.rfind("else ", 0) == 0 || text == "else")
    {
        if (indent - width >= 0)
            SetLineIndentation(line, indent - width);
    }
    // An indent of 0 leaves the new line as the control made it.
    if (indent > 0)
        SetLineIndentation(caretLine, indent);
}

void CScintillaWnd::SetLineIndentation(long line, int indent)
{
    if (indent < 0)
        return;
    // Keeps the selection on the same text while the indentation changes.
    long s = GetSelectionStart();
    long e = GetSelectionEnd();
    const long p0 = static_cast<long>(SendEditor(SCI_GETLINEINDENTPOSITION, static_cast<uptr_t>(line)));
    SendEditor(SCI_SETLINEINDENTATION, static_cast<uptr_t>(line), indent);
    const long p1 = static_cast<long>(SendEditor(SCI_GETLINEINDENTPOSITION, static_cast<uptr_t>(line)));
    const long d = p1 - p0;
    // When the indent grows, each selection end at or after the old indent position moves by d.
    // When it shrinks, ends inside the removed blanks go to the new indent position and later ones
    // move by d. Example: the indent position goes from 10 to 6 (d = -4), so 8 becomes 6, 15
    // becomes 11, and 5 stays.
    if (p1 > p0)
    {
        if (s >= p0)
            s += d;
        if (e >= p0)
            e += d;
    }
    else if (p1 < p0)
    {
        if (s >= p1)
            s = s < p0 ? p1 : s + d;
        if (e >= p1)
            e = e < p0 ? p1 : e + d;
    }
    SendEditor(SCI_SETSEL, static_cast<uptr_t>(s), e);
}

long CScintillaWnd::FindHighlightText(long a, bool backward)
{
    const auto n = static_cast<uptr_t>(m_strHighlightText.size());
    // Texts of one or two characters match whole words only, so they do not light up inside longer
    // identifiers.
    SendEditor(SCI_SETSEARCHFLAGS, (n == 1 || n == 2) ? SCFIND_WHOLEWORD : 0);
    const long length = static_cast<long>(SendEditor(SCI_GETLENGTH));
    const auto search = [&](long from, long to)
    {
        SendEditor(SCI_SETTARGETSTART, static_cast<uptr_t>(from));
        SendEditor(SCI_SETTARGETEND, static_cast<uptr_t>(to));
        return static_cast<long>(
            SendEditor(SCI_SEARCHINTARGET, n, reinterpret_cast<sptr_t>(m_strHighlightText.c_str())));
    };
    // Searches from a to the end (backward: from the end down to a), then over the whole text, so
    // a match before a is still found. SCI_SEARCHINTARGET leaves the target on the match, and
    // HighlightAll reads its end.
    long found = backward ? search(length, a) : search(a, length);
    if (found < 0)
        found = backward ? search(length, 0) : search(0, length);
    return found;
}

int CScintillaWnd::HighlightAll(const char* text)
{
    if (!HasControl())
        return 0;
    // A null text counts as empty.
    m_strHighlightText = text ? text : "";
    const long caret = GetCurrentPosition();
    SendEditor(SCI_SETINDICATORCURRENT, static_cast<uptr_t>(m_nHighlightIndicator));
    // Clears the old highlights over the whole text first, so an empty text only removes them.
    SendEditor(SCI_INDICATORCLEARRANGE, 0, SendEditor(SCI_GETLENGTH));
    if (m_strHighlightText.empty())
        return 0;
    const long n = static_cast<long>(m_strHighlightText.size());
    const long first = FindHighlightText(0);
    long p = first;
    int count = 0;
    // Fills each match from its start to the target end that the search left. The next search
    // starts one text length further on and wraps, so the loop ends when it comes back to the
    // first match. Example: "ab" at 3 and at 20 fills 3..5 and 20..22; the search from 22 wraps to
    // 3, and 2 is returned.
    while (p != -1)
    {
        const long end = static_cast<long>(SendEditor(SCI_GETTARGETEND));
        SendEditor(SCI_INDICATORFILLRANGE, static_cast<uptr_t>(p), end - p);
        p = FindHighlightText(p + n);
        ++count;
        if (p == first)
            break;
    }
    SendEditor(SCI_SETCURRENTPOS, static_cast<uptr_t>(caret));
    return count;
}

void CScintillaWnd::MarkErrorLines(const std::vector<int>& lines)
{
    for (int line : lines)
    {
        // Each 1-based error line gets marker 1 (arrow) and marker 2 (pale red background).
        SendEditor(SCI_MARKERADD, static_cast<uptr_t>(line - 1), 1);
        SendEditor(SCI_MARKERADD, static_cast<uptr_t>(line - 1), 2);
    }
    // Mask 1 << 1 selects marker 1. The caret goes to the first marked error line in the document,
    // which can be a line marked by an earlier call that ClearLineMarkers has not cleared.
    const long first = static_cast<long>(SendEditor(SCI_MARKERNEXT, 0, 1 << 1));
    if (first >= 0)
        SendEditor(SCI_GOTOLINE, static_cast<uptr_t>(first));
}

void CScintillaWnd::MarkWarningLines(const std::vector<int>& lines)
{
    // Warning lines get marker 3, the pale blue background, and the caret does not move.
    for (int line : lines)
        SendEditor(SCI_MARKERADD, static_cast<uptr_t>(line - 1), 3);
}

void CScintillaWnd::ClearLineMarkers()
{
    // Removes markers 1 to 3 and leaves the bookmarks (marker 0).
    for (int marker : {1, 2, 3})
        SendEditor(SCI_MARKERDELETEALL, static_cast<uptr_t>(marker));
}
